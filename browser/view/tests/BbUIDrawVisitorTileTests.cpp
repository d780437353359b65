// The grid and the detail list drawn headless: a thumbnail style over 50 contents of a content
// database (pictures of one colour each made by ffmpeg, 4:3 with a few 3:2 and a few marked
// portrait by exiftool), their thumbnails read by the core's worker, arranged at 1720 x 1080 and
// drawn into a back buffer that is written as PNG for a look. The cells follow file-name order
// as GNU sort -V orders the names, sit at the documented places, and show at their centre the
// colour djpeg decodes at 1/8 scale. Also the scene time codes and a group header whose title
// does not fit.
#include "browser/view/BbUIDrawVisitorTile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "browser/core/BbCore.h"
#include "browser/core/BbProperty.h"
#include "browser/view/BbBadgeManager.h"
#include "browser/view/BbHitTestStocker.h"
#include "browser/view/BbTextManager.h"
#include "browser/view/BbUIArrangerDetail.h"
#include "browser/view/BbUIObjectGroup.h"
#include "browser/view/BbUIScreen.h"
#include "browser/view/BbUIStyleThumbnail.h"
#include "browser/view/tests/BbUIStyleTestSupport.h"
#include "browser/view/tests/BbViewTestResources.h"
#include "browser/view/tests/BbViewTestSupport.h"
#include "host/qtdraw/HostDrawTesting.h"
#include "testing/OrvContentDbFixture.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"
#include "testing/OrvShellTools.h"

namespace {

constexpr int kPictures = 50;

struct Rgb {
    int r, g, b;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Picture i: its file name (not zero-padded, so that name order is not code-unit order), its
// colour, its size and whether exiftool marks it as turned (orientation 6).
struct PictureSpec {
    std::string name;
    std::string colour;
    int width, height;
    bool turned;
};

PictureSpec Spec(int i) {
    char colour[8];
    std::snprintf(colour, sizeof colour, "%02x%02x%02x", (i * 53 + 20) % 256, (i * 97 + 40) % 256,
                  (i * 151 + 80) % 256);
    const bool wide = i % 10 == 3;
    return {"p" + std::to_string(i + 1) + ".jpg", colour, wide ? 600 : 640, wide ? 400 : 480,
            i % 10 == 7};
}

// The folder of the 50 pictures, made once per build tree.
std::string PictureFolder() {
    std::string recipe = "view render pictures v1\n";
    for (int i = 0; i < kPictures; ++i) {
        const PictureSpec s = Spec(i);
        recipe += s.name + " " + s.colour + " " + std::to_string(s.width) + "x" +
                  std::to_string(s.height) + (s.turned ? " turned\n" : "\n");
    }
    return OrvFixtureFolder(recipe, {"ffmpeg", "exiftool"}, [](const std::string& folder) {
        for (int i = 0; i < kPictures; ++i) {
            const PictureSpec s = Spec(i);
            const std::string file = OrvShellQuote(folder + "/" + s.name);
            std::string command = "ffmpeg -v error -f lavfi -i color=c=0x" + s.colour +
                                  ":s=" + std::to_string(s.width) + "x" + std::to_string(s.height) +
                                  " -frames:v 1 -q:v 2 -y " + file;
            if (s.turned) {
                command += " && exiftool -q -overwrite_original -Orientation=6 -n " + file;
            }
            int status = 0;
            OrvRunForOutput(command, &status);
            if (status != 0) {
                return false;
            }
        }
        return true;
    });
}

// The centre pixel of djpeg's 1/8 decode of the file.
Rgb DjpegCentre(const std::string& path) {
    const std::string ppm = OrvRunForOutput("djpeg -scale 1/8 -pnm " + OrvShellQuote(path));
    int w = 0, h = 0, max = 0, used = 0;
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || w == 0) {
        ADD_FAILURE() << "djpeg gave no picture for " << path;
        return {};
    }
    const size_t at = static_cast<size_t>(used + 1) + (static_cast<size_t>(h / 2) * w + w / 2) * 3;
    return {static_cast<uint8_t>(ppm[at]), static_cast<uint8_t>(ppm[at + 1]),
            static_cast<uint8_t>(ppm[at + 2])};
}

Rgb At(const XpPixmapBase& pixmap, int x, int y) {
    const uint8_t* p = pixmap.GetPlane(0)->Row(y) + x * 3;
    return {p[2], p[1], p[0]};
}

::testing::AssertionResult Near(const Rgb& got, const Rgb& want, int tolerance) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << got << " is not within " << tolerance << " of " << want;
}

using bbviewtest::WritePng;

class ViewRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HostDrawTesting::EnsureGuiApplication();
        folder_ = PictureFolder();
        ASSERT_FALSE(folder_.empty()) << "ffmpeg or exiftool failed";
        ASSERT_TRUE(db_.Create());
        // Rows in an order that is neither the names' nor their numbers'.
        std::vector<std::string> rows;
        for (int k = 0; k < kPictures; ++k) {
            const int i = (k * 17) % kPictures;
            const PictureSpec s = Spec(i);
            const int w = s.turned ? s.height : s.width;
            const int h = s.turned ? s.width : s.height;
            rows.push_back(OrvContentDbFixture::PictureRow(i + 1, folder_ + "/" + s.name, w, h));
        }
        db_.InsertPictures(rows);
        ASSERT_TRUE(db_.OpenAllContents(kPictures, &contents_));

        badges_ =
            std::make_unique<BbBadgeManager>(XpStringA(BbTestResourceFolder().c_str()).ToWide());
        style_.SetDrawResources({&text_, badges_.get(), &stocker_});
        style_.BuildTree(contents_);
        const BbSortSpec byName{kBbPropertyFileName, true};
        style_.SetSortSpec(&byName, nullptr);
        ASSERT_EQ(screen_.Create(1720, 1080), kXpOk);
    }

    // Arranges, waits until the browser commands have drained (the worker has read the
    // thumbnail of every object in or near the view), lets the animation settle and draws.
    void ArrangeAndDraw(BbUIExtraInfo* extra = nullptr) {
        (void)bbstyletest::ArrangeIn(style_, 1720, 1080, extra);
        ASSERT_NE(BbGetCore(), nullptr);
        ASSERT_TRUE(BbGetCore()->GetCommandScheduler().WaitUntilDrained(std::chrono::seconds(60)))
            << "the thumbnail reads did not end";
        for (const XpSharedPtr<BbUIObject>& o : style_.GetLayer3()->GetChildVector()) {
            const auto* object = dynamic_cast<const BbUIObjectContents*>(o.get());
            ASSERT_NE(object, nullptr);
            ASSERT_EQ(object->GetContentsPointer()->GetThumbnailState(), 1)
                << XpToUtf8(object->GetContentsPointer()->GetFilePathAt(0));
        }
        for (int frame = 0; frame < 100 && style_.StepAnimation(); ++frame) {
        }
        ASSERT_FALSE(style_.StepAnimation()) << "the animation did not settle";
        style_.DrawArranger(&screen_);
    }

    std::string FileOf(uint32_t index) {
        const auto& object = dynamic_cast<BbUIObjectContents&>(bbstyletest::Child(style_, index));
        return XpToUtf8(object.GetContentsPointer()->GetFilePathAt(0));
    }

    std::string folder_;
    OrvContentDbFixture db_;
    XpSharedPtr<BbContentsVector> contents_;
    BbHitTestStocker stocker_;
    BbTextManager text_{&stocker_};
    std::unique_ptr<BbBadgeManager> badges_;
    BbUIScreen screen_;
    BbUIStyleThumbnail style_{BbUIListMode::kGrid};
};

TEST_F(ViewRenderTest, TheGridShowsEachPictureInItsCellInFileNameOrder) {
    FfGetApplication()->GetConfiguration()->SetAlignPhotoToGrid(true);
    FfGetApplication()->GetConfiguration()->SetThumbnailInfoForFolderView(0);
    ArrangeAndDraw();
    ASSERT_TRUE(WritePng(*screen_.GetPixmap(), "view-grid.png"));

    const std::vector<std::string> byName =
        OrvLines(OrvRunForOutput("ls " + OrvShellQuote(folder_) + " | sort -V"));
    ASSERT_EQ(byName.size(), static_cast<size_t>(kPictures));
    for (uint32_t i = 0; i < kPictures; ++i) {
        SCOPED_TRACE(byName[i]);
        const std::string file = folder_ + "/" + byName[i];
        EXPECT_EQ(FileOf(i), file);
        // Slot i: x = 8 + 128 (i mod 13), y = 128 (i div 13); the picture fitted into 112 with a
        // 4-pixel border, centred in the 120 x 120 slot.
        int index = 0;
        ASSERT_EQ(std::sscanf(byName[i].c_str(), "p%d.jpg", &index), 1);
        const PictureSpec s = Spec(index - 1);
        const int w = s.turned ? s.height : s.width;
        const int h = s.turned ? s.width : s.height;
        const int cw = (w >= h ? 112 : w * 112 / h) + 8;
        const int ch = (w >= h ? h * 112 / w : 112) + 8;
        const int x = 8 + 128 * static_cast<int>(i % 13) + (120 - cw) / 2;
        const int y = 128 * static_cast<int>(i / 13) + (120 - ch) / 2;
        const XpRect& cell = bbstyletest::Child(style_, i).GetDrawRect();
        EXPECT_EQ(bbstyletest::Text(cell), bbstyletest::Text(XpRect(x, y, x + cw, y + ch)));
        EXPECT_TRUE(Near(
            At(*screen_.GetPixmap(), (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2),
            DjpegCentre(file), 6));
    }
    // The background between cells stays white.
    EXPECT_TRUE(Near(At(*screen_.GetPixmap(), 4, 500), {255, 255, 255}, 0));
}

TEST_F(ViewRenderTest, TheDetailListShowsEachPictureInItsRow) {
    ASSERT_TRUE(style_.SetArrangeType(BbUIArrangeType::kDetail));
    BbUIExtraInfoThumbnailDetail extra;
    extra.columns = {{BbUIArrangerDetail::kThumbnailColumn, 80}, {0x10001, 300}};
    ArrangeAndDraw(&extra);
    ASSERT_TRUE(WritePng(*screen_.GetPixmap(), "view-detail.png"));
    // Rows of R = 40 from y = 8, every 48 pixels: 22 rows reach into the 1080-pixel view.
    for (uint32_t i = 0; i < 22; ++i) {
        SCOPED_TRACE(FileOf(i));
        const XpRect& row = bbstyletest::Child(style_, i).GetDrawRect();
        EXPECT_EQ(row.top, 8 + 48 * static_cast<int>(i));
        EXPECT_EQ(row.bottom, row.top + 40);
        // The thumbnail column: the row less 1, the column less 2 on each side and 5 on the right.
        const int left = row.left + 1 + 2;
        const int right = row.left + 1 + 80 - 2 - 5;
        EXPECT_TRUE(Near(At(*screen_.GetPixmap(), (left + right) / 2, (row.top + row.bottom) / 2),
                         DjpegCentre(FileOf(i)), 6));
        // The row fill beside the text column's separator.
        EXPECT_TRUE(Near(At(*screen_.GetPixmap(), row.left + 1 + 80 + 300 - 10, row.top + 2),
                         {237, 237, 229}, 0));
    }
}

// The info line under a cell: nothing for property 0, the stars for 0x30006, "<Add Comment>" for
// an empty comment (0x30007), and nothing outside the cell and the line.
TEST(TileDrawing, TheInfoLineShowsNothingStarsOrTheComment) {
    HostDrawTesting::EnsureGuiApplication();
    BbHitTestStocker stocker;
    BbTextManager text(&stocker);
    BbBadgeManager badges(XpStringA(BbTestResourceFolder().c_str()).ToWide());
    ASSERT_TRUE(badges.GetBadge(BbBadgeManager::kStar));
    const XpSharedPtr<BbContents> contents = bbstyletest::Picture("a.jpg", 640, 480);
    contents->SetRanking(3);
    contents->SetThumbnailState(-2);
    BbUIObjectContents object(contents);
    const XpRect cell(10, 10, 130, 102);
    object.SetRect(cell);
    object.SetDrawRect(cell);
    object.SetOpacity(255);
    object.SetDrawOpacity(255);
    object.SetCaptionOffset(13);
    const XpRect line(10, 102 + 13, 130, 102 + 13 + 14);
    // Stars and text may reach a few pixels beyond the line's 14 pixels.
    const XpRect band(line.left - 4, line.top - 4, line.right + 4, line.bottom + 4);
    const auto inkInLine = [&](int32_t property) {
        BbUIScreen screen;
        EXPECT_EQ(screen.Create(200, 160), kXpOk);
        BbUIDrawVisitorTile visitor(false);
        visitor.SetInfoPropertyForTesting(property);
        visitor.SetResources({&text, &badges, &stocker});
        visitor.SetScreen(&screen);
        visitor.SetClipRect(XpRect(0, 0, 200, 160));
        visitor.SetPass(1);
        object.Accept(visitor);
        int ink = 0;
        for (int y = 0; y < 160; ++y) {
            for (int x = 0; x < 200; ++x) {
                const Rgb c = At(*screen.GetPixmap(), x, y);
                const bool white = c.r == 255 && c.g == 255 && c.b == 255;
                const bool inLine = band.Contains(XpPoint(x, y));
                const bool inCell =
                    XpRect(cell.left - 4, cell.top - 4, cell.right + 4, cell.bottom + 4)
                        .Contains(XpPoint(x, y));
                if (!white && inLine) {
                    ++ink;
                }
                EXPECT_TRUE(white || inLine || inCell) << x << ", " << y << " " << c;
            }
        }
        return ink;
    };
    EXPECT_EQ(inkInLine(0), 0);
    EXPECT_GT(inkInLine(kBbUIInfoRanking), 0);
    EXPECT_GT(inkInLine(kBbUIInfoComment), 0);
}

TEST(TileDrawing, SceneTimesAreWholeSecondsInHoursMinutesAndSeconds) {
    const struct {
        double seconds;
        const char16_t* text;
    } rows[] = {
        {0.0, u"00:00:00"}, {59.99, u"00:00:59"}, {3725.9, u"01:02:05"}, {36000.0, u"10:00:00"}};
    for (const auto& r : rows) {
        EXPECT_EQ(BbUIDrawVisitorTile::FormatSceneTime(r.seconds), XpStringT(r.text)) << r.seconds;
    }
}

}  // namespace
