// The read-only folder view on a folder made with ImageMagick and FFmpeg: it lists the
// sub-folder, the picture and the movie (not the text file or the hidden folder), a picture's
// tile has the colour `convert -resize 1x1` gives, a second navigation to the shown folder
// lists nothing again, a folder that cannot be read keeps the old contents, the accepted types
// follow the movie-code rule, and clicks, keys and menus change nothing while the focused view
// shows the "no" cursor.
#include "ui/ShellView.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "host/ui/HostCursor.h"
#include "ui/ShellItem.h"
#include "ui/ShellItemFilter.h"
#include "ui/tests/ShellTestSupport.h"

namespace {

using shelltest::ShellTest;

// Every test gets a fresh folder with the entries sub, .hidden, b.txt, a.jpg and c.mp4, and a 400
// x 300 view shown in a top-level window with its filter set. SetUp does not navigate, so each
// test opens its own folder first and the listing count starts from that call. Entry order matters
// to the tests: the index in Names() is also the index given to GetTileRect, so in this folder 1
// is a.jpg and 2 is c.mp4.
class ShellViewTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        folder_ = Folder("view");
        Folder("view/sub");
        Folder("view/.hidden");
        std::ofstream(folder_ + "/b.txt") << "text";
        // The echo runs only if convert succeeds, so the exact "ok\n" proves both that the tool is
        // there and that it wrote the file. A failed assertion here ends SetUp and skips the test
        // body, but TearDown still runs, with view_ possibly null.
        ASSERT_EQ(OrvRunForOutput("convert -size 320x240 xc:red " +
                                  OrvShellQuote(folder_ + "/a.jpg") + " && echo ok"),
                  "ok\n");
        ASSERT_EQ(OrvRunForOutput("ffmpeg -v error -f lavfi -i testsrc -t 1 -y " +
                                  OrvShellQuote(folder_ + "/c.mp4") + " && echo ok"),
                  "ok\n");
        HostCreateParams p;
        p.rect = {40, 40, 440, 340};
        p.style = HostStyle::kOverlapped;
        ASSERT_TRUE(window_.Create(p));
        filter_.AddStandardExclusions();
        filter_.HideHiddenAndBrowsable();
        view_ = std::make_unique<ShellView>();
        ASSERT_TRUE(view_->Create({0, 0, 400, 300}, &window_));
        // The filter is passed by address. filter_ is declared before view_, so it outlives the
        // view even if TearDown is not reached.
        view_->SetFilter(&filter_);
        driver_.Show(window_);
    }
    void TearDown() override {
        // The child view goes before its parent window, and both go before the base class takes
        // down what they were built on.
        view_.reset();
        window_.Destroy();
        ShellTest::TearDown();
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const XpStringT& name : view_->GetItemNames()) {
            names.push_back(XpToUtf8(name));
        }
        return names;
    }
    // The view painted once every visible picture is there.
    QImage Painted() {
        (void)driver_.Grab(*view_);
        // A timeout is recorded as a failure but does not stop the helper, so the caller still
        // gets an image to compare.
        EXPECT_TRUE(driver_.PumpUntil([&] { return view_->GetPendingThumbnailCount() == 0; }));
        return driver_.Grab(*view_);
    }

    std::string folder_;
    HostWindow window_;
    ShellItemFilter filter_;
    std::unique_ptr<ShellView> view_;  // made once the plug-ins are linked
};

TEST_F(ShellViewTest, ItListsTheSubFolderThenThePictureAndTheMovie) {
    ASSERT_EQ(view_->NavigateToPath(W(folder_)), kShellOk);
    EXPECT_EQ(Names(), (std::vector<std::string>{"sub", "a.jpg", "c.mp4"}));
    // Asked by bare name, the view gives the same verdict as the listing above: false for what was
    // left out, ok for what was kept.
    EXPECT_EQ(view_->IncludeObject("b.txt"), kShellFalse);
    EXPECT_EQ(view_->IncludeObject(".hidden"), kShellFalse);
    EXPECT_EQ(view_->IncludeObject("a.jpg"), kShellOk);
}

TEST_F(ShellViewTest, APicturesTileHasTheColourConvertGivesIt) {
    ASSERT_EQ(view_->NavigateToPath(W(folder_)), kShellOk);
    const QImage shot = Painted();
    // The thumbnail is the picture fitted into the tile: 96 x 72, centred.
    const HostRect tile = view_->GetTileRect(1);
    // The 320 x 240 picture scaled to 96 wide is 72 high. For a thumbnail square of 96 that leaves
    // (96 - 72) / 2 = 12 empty rows above it, which must be skipped or the background would enter
    // the mean.
    const int top = tile.top + (ShellView::kThumbnailSize - 72) / 2;
    double sum[3] = {0, 0, 0};
    int count = 0;
    // Two pixels are left out on each side, so blended edge pixels do not shift the mean; of the
    // 72 rows, 68 are summed.
    for (int y = top + 2; y < top + 70; ++y) {
        for (int x = tile.left + 2; x < tile.right - 2; ++x) {
            const QColor c = shot.pixelColor(x, y);
            sum[0] += c.red();
            sum[1] += c.green();
            sum[2] += c.blue();
            ++count;
        }
    }
    int r = 0;
    int g = 0;
    int b = 0;
    const std::string txt =
        OrvRunForOutput("convert " + OrvShellQuote(folder_ + "/a.jpg") + " -resize 1x1 txt:");
    const size_t at = txt.find("0,0: (");
    // This has to stop the test: the next line adds the position to the text pointer, and npos
    // would point outside the string.
    ASSERT_NE(at, std::string::npos) << txt;
    ASSERT_EQ(std::sscanf(txt.c_str() + at, "0,0: (%d,%d,%d", &r, &g, &b), 3) << txt;
    // The tolerance of 3 levels per channel leaves room for two different decoders and scalers
    // rounding a JPEG differently.
    EXPECT_NEAR(sum[0] / count, r, 3);
    EXPECT_NEAR(sum[1] / count, g, 3);
    EXPECT_NEAR(sum[2] / count, b, 3);
    // The movie shows an icon, not a red tile.
    const HostRect movie = view_->GetTileRect(2);
    EXPECT_NE(shot.pixelColor((movie.left + movie.right) / 2, (movie.top + movie.bottom) / 2),
              QColor(r, g, b));
}

TEST_F(ShellViewTest, TheShownFolderAgainListsNothingAndOneThatCannotBeReadKeepsTheContents) {
    ASSERT_EQ(view_->NavigateToPath(W(folder_)), kShellOk);
    // Asserted before the second navigation, so that the unchanged count below means one listing
    // in total and not a counter that stands still.
    ASSERT_EQ(view_->GetListingCount(), 1);
    EXPECT_EQ(view_->NavigateToPath(W(folder_)), kShellOk);
    EXPECT_EQ(view_->GetListingCount(), 1);

    // Made beside the view folder, not in it, so it does not turn up among the names expected
    // below.
    const std::string gone = Folder("gone");
    // The item is built while the folder still exists. After the removal it still names the
    // folder, so navigating by item and navigating by path test two different ways to fail.
    ShellItem item(nullptr, nullptr, W(gone));
    std::filesystem::remove_all(gone);
    EXPECT_EQ(view_->NavigateToItem(&item), kShellFail);
    EXPECT_EQ(view_->NavigateToPath(W(gone)), kShellFail);  // no longer parses
    EXPECT_EQ(XpToUtf8(view_->GetCurrentPath()), folder_);
    EXPECT_EQ(Names(), (std::vector<std::string>{"sub", "a.jpg", "c.mp4"}));
    // Once it is there again, it is tried again.
    std::filesystem::create_directories(gone);
    // The same item object is used again: its earlier failure must not be remembered. The folder
    // is empty now, so success replaces the three old names with none.
    EXPECT_EQ(view_->NavigateToItem(&item), kShellOk);
    EXPECT_EQ(XpToUtf8(view_->GetCurrentPath()), gone);
    EXPECT_TRUE(Names().empty());
}

TEST_F(ShellViewTest, OnTheRootTheProgramAndSystemFoldersAreNotShown) {
    ASSERT_EQ(view_->NavigateToPath(u"/"), kShellOk);
    const std::vector<std::string> names = Names();
    for (const char* hidden : {"usr", "opt", "boot", "dev", "etc", "proc", "run", "sys"}) {
        EXPECT_EQ(std::find(names.begin(), names.end(), hidden), names.end()) << hidden;
    }
    // Without this check an empty listing would pass the loop above, since that one looks for
    // absent names.
    EXPECT_NE(std::find(names.begin(), names.end(), "tmp"), names.end());
}

TEST_F(ShellViewTest, TheWheelScrollsTheTilesAlongTheViewsOwnBar) {
    const std::string many = Folder("many");
    // One picture is drawn and copied 39 times, p01 to p39, which with p00 makes the 40 items
    // asserted below.
    ASSERT_EQ(OrvRunForOutput("cd " + OrvShellQuote(many) +
                              " && convert -size 32x24 xc:blue p00.jpg && for i in $(seq 1 39); "
                              "do cp p00.jpg p$(printf %02d $i).jpg; done && echo ok"),
              "ok\n");
    ASSERT_EQ(view_->NavigateToPath(W(many)), kShellOk);
    ASSERT_EQ(view_->GetItemNames().size(), 40u);
    const HostScrollInfo bar = view_->GetScrollInfo(HostBar::Vertical);
    // The view is 300 high, so a larger maximum means that the rows do not fit and there is
    // something to scroll.
    EXPECT_GT(bar.max, 300);
    EXPECT_EQ(bar.pos, 0);
    const int top = view_->GetTileRect(0).top;
    driver_.Wheel(*view_, {100, 100}, -2);
    EXPECT_EQ(view_->GetScrollInfo(HostBar::Vertical).pos, ShellView::kTileHeight);
    // Tile rectangles are relative to the visible area: when the bar moves down by one tile
    // height, the first tile moves up by the same amount.
    EXPECT_EQ(view_->GetTileRect(0).top, top - ShellView::kTileHeight);
    // The pictures of the rows now shown arrive too.
    (void)Painted();
    EXPECT_EQ(view_->GetPendingThumbnailCount(), 0);
}

TEST_F(ShellViewTest, AFileThatDoesNotDecodeShowsItsTypesIcon) {
    const std::string broken = Folder("broken");
    // The name ends in .jpg, so the file passes the filter and is listed; the failure comes later,
    // when its contents are decoded.
    std::ofstream(broken + "/x.jpg") << "not a picture at all";
    ASSERT_EQ(view_->NavigateToPath(W(broken)), kShellOk);
    ASSERT_EQ(Names(), (std::vector<std::string>{"x.jpg"}));
    const QImage shot = Painted();
    const HostRect tile = view_->GetTileRect(0);
    // Something other than the background is drawn in the middle of the tile: the icon.
    const QColor background = shot.pixelColor(2, 2);
    int drawn = 0;
    // A margin of 24 pixels keeps the tile's border area out of the count, and asking for over 100
    // differing pixels rules out a few stray ones.
    for (int y = tile.top + 24; y < tile.bottom - 24; ++y) {
        for (int x = tile.left + 24; x < tile.right - 24; ++x) {
            drawn += shot.pixelColor(x, y) != background ? 1 : 0;
        }
    }
    EXPECT_GT(drawn, 100);
}

TEST(ShellViewTypesTest, TheAcceptedTypesAddJpegKxaAndTheGenericMovieCodes) {
    // A row gives just the generic codes that its supported types bring in. JPEG and KXA belong to
    // every result, even for an empty list, so the loop adds them.
    struct Case {
        std::vector<XpFileType> supported;
        std::vector<XpFileType> added;
    };
    const Case cases[] = {
        {{}, {}},
        // A second MPEG code of kind 2 adds the M2TS family.
        {{kXpFileTypeMpeg1Ps, kXpFileTypeMpeg2Ps}, {kXpFileTypeMpeg, kXpFileTypeMpeg2}},
        {{kXpFileTypeMpeg2TsHdmv}, {kXpFileTypeMpeg}},
        {{kXpFileTypeMpeg1Ps, kXpFileTypeMpeg2TsTshv}, {kXpFileTypeMpeg, kXpFileTypeMpeg2}},
        {{kXpFileTypeMp4Avc, kXpFileTypeMp4Mpeg4}, {kXpFileTypeMp4}},
        {{kXpFileTypeAviDv, kXpFileTypeAviMjpeg}, {kXpFileTypeAvi}},
        {{kXpFileTypeWmv, kXpFileTypeGifAnimation}, {}},
    };
    for (const Case& c : cases) {
        std::vector<XpFileType> expected = c.supported;
        expected.push_back(kXpFileTypeJpeg);
        expected.push_back(kXpFileTypeKxa);
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        // The comparison is of whole vectors, so the result must be sorted and free of repeats.
        // For the two MP4 codes it is those two, JPEG, KXA and a single generic MP4, five entries
        // in all.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ShellView::BuildAcceptedTypes(c.supported), expected);
    }
}

TEST_F(ShellViewTest, ClicksKeysAndMenusChangeNothingAndTheFocusedViewShowsNo) {
    ASSERT_EQ(view_->NavigateToPath(W(folder_)), kShellOk);
    const QImage before = Painted();
    const HostRect tile = view_->GetTileRect(1);
    const HostPoint centre{(tile.left + tile.right) / 2, (tile.top + tile.bottom) / 2};
    driver_.Press(*view_, HostMouseButton::Left, centre);
    driver_.Release(*view_, HostMouseButton::Left, centre);
    driver_.DoubleClick(*view_, HostMouseButton::Left, centre);
    driver_.Key(*view_, HostFunctionKey(2));
    driver_.Key(*view_, HostKey::Return);
    driver_.Key(*view_, HostKey::Delete);
    driver_.Press(*view_, HostMouseButton::Right, centre);
    driver_.Release(*view_, HostMouseButton::Right, centre);
    // Reactions that were posted rather than run at once get their turn before the view is grabbed
    // again.
    driver_.Pump();
    // Comparing whole images also catches a selection mark, a focus frame or an edit box, which
    // the path and the names would not reveal.
    EXPECT_EQ(driver_.Grab(*view_), before);
    EXPECT_EQ(XpToUtf8(view_->GetCurrentPath()), folder_);
    // The cursor check below is about a focused view, so the focus is confirmed first.
    EXPECT_EQ(HostWindow::GetFocus(), view_->Handle());
    driver_.Move(*view_, centre);
    EXPECT_EQ(HostCursor::Current().Shape(), HostCursorShape::No);
}

}  // namespace
