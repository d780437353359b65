// The main frame's status bar over the real browser core, bus and content database: a main
// browser whose contents view holds 120 contents (118 rows the sqlite3 shell writes, and two
// pictures cjpeg and exiftool made, their rows carrying the sizes stat reads), the view engine's
// 30017 posted on the bus after each selection change, and the bar's window in a frame of the
// offscreen platform on the queue's virtual clock; its pixels as ImageMagick decodes the grab.
#include "app/TrevaneStatusBar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/tests/AppContentsBrowser.h"
#include "app/tests/AppTopFrame.h"
#include "app/tests/AppWindowPicture.h"
#include "browser/core/BbCore.h"
#include "framework/FfApplication.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "framework/XfStringsManager.h"
#include "host/qtdraw/HostCanvas.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "testing/OrvContentDbFixture.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"
#include "testing/OrvStringPrinters.h"
#include "testing/OrvWaitUntil.h"

namespace statusbartest {

// kDated and kUndated below are indexes counted from 0, 118 and 119. ContentID and the number in a
// file name are one higher: index 29 is the row with id 30 and the name p30.jpg.
constexpr int kContents = 120;
// The two real pictures are the last two rows: one with a date of shooting, one without.
constexpr int kDated = kContents - 2;
constexpr int kUndated = kContents - 1;
// Noon of 2024-05-06 as an OLE date.
constexpr double kShotDate = 45418.5;
// A date no calendar reaches: the record knows no date of shooting.
constexpr double kNoDate = 1e9;

std::string Text(const XpStringT& text) {
    return XpToUtf8(text);
}

// The bar writes a label as text, colon and blank, whereas the tips put a tab after it.
std::string Label(const char16_t* key) {
    return XpToUtf8(XfGetString(key)) + ": ";
}

// The database and its 120 records are made once for the suite and shared, so tests should not
// change them. The frame, the bar, the clock and the bus belong to each test, which calls MakeBar
// for the width it wants.
class TrevaneStatusBarTest : public apptest::ContentsDbTest {
  protected:
    // Order matters: the pictures must lie in the application's folder before the rows are
    // written, because their rows hold the sizes of those copies, and the rows must be there
    // before the contents are opened.
    static void SetUpTestSuite() {
        db_ = new OrvContentDbFixture;
        ASSERT_TRUE(apptest::CreateDbWithStrings(*db_));
        FfTestApplication& app = db_->App();
        const std::string dated = OrvFixtureFile(
            "status-dated.jpg",
            "convert -size 64x48 xc:gray ppm:- | cjpeg -quality 85 > %OUT% && exiftool -q "
            "-overwrite_original -DateTimeOriginal='2024:05:06 12:00:00' %OUT%");
        const std::string undated = OrvFixtureFile(
            "status-undated.jpg", "convert -size 32x24 xc:white ppm:- | cjpeg -quality 70 > %OUT%");
        ASSERT_FALSE(dated.empty() || undated.empty());
        const std::string root = app.Root();
        paths_[0] = root + "/dated.jpg";
        paths_[1] = root + "/undated.jpg";
        // The rows name these copies and not the cached fixtures, whose paths lie elsewhere and
        // whose names differ from the ones the panes are checked for.
        ASSERT_TRUE(OrvCopyFixture(dated, paths_[0]));
        ASSERT_TRUE(OrvCopyFixture(undated, paths_[1]));
        // Collects the value lists for a single INSERT. Each list but the last ends in a comma, so
        // the undated picture has to be appended last.
        std::string rows;
        // The sizes grow by 1000 a row, so a sum tells which rows went into it: indexes 0, 5 and 7
        // give 1000 + 6000 + 8000 = 15000.
        for (int i = 0; i < kDated; ++i) {
            // Records only: the bar reads sizes from the records, never the files.
            rows += "(" + std::to_string(i + 1) + ", " + std::to_string(kOrvJpegPicture) +
                    ", '/absent/p" + std::to_string(i + 1) + ".jpg', " +
                    std::to_string(1000 * (i + 1)) + ", " + std::to_string(kShotDate) +
                    ", 320, 240),";
        }
        // The shooting date in this row is the same noon that exiftool wrote into the picture, so
        // record and file agree.
        rows += "(" + std::to_string(kDated + 1) + ", " + std::to_string(kOrvJpegPicture) + ", '" +
                paths_[0] + "', " + OrvRunTool("stat -c %s " + OrvShellQuote(paths_[0])) + ", " +
                std::to_string(kShotDate) + ", 64, 48),";
        // Closes the list without a comma. kNoDate in the Date column is what makes the bar leave
        // out the date for this picture.
        rows += "(" + std::to_string(kUndated + 1) + ", " + std::to_string(kOrvJpegPicture) +
                ", '" + paths_[1] + "', " + OrvRunTool("stat -c %s " + OrvShellQuote(paths_[1])) +
                ", " + std::to_string(kNoDate) + ", 32, 24)";
        (void)db_->Shell(
            "INSERT INTO Content (ContentID, ContentType, FullPath, FileSize, Date, Width, "
            "Height) VALUES " +
            rows + ";");
        ASSERT_TRUE(db_->OpenAllContents(kContents, &contents_));
    }
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(apptest::ContentsDbTest::SetUp()); }
    // The bar is a window inside the frame, so it goes first, and both go before the base class
    // takes down the environment.
    void TearDown() override {
        bar_.reset();
        frame_.Destroy();
        HostUiTest::TearDown();
    }

    // Nothing lays the bar out in this plain frame, so it is moved by hand to the bottom of the
    // client area. The width is that of the frame's rectangle. Callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE, because a failed ASSERT here returns from this method alone.
    void MakeBar(int width) {
        ASSERT_TRUE(apptest::ShowTopFrame(frame_, driver_, {100, 100, 100 + width, 400}));
        bar_ = std::make_unique<TrevaneStatusBar>();
        ASSERT_TRUE(bar_->Create(frame_, 0xE801));
        const HostRect client = frame_.GetClientRect();
        const int height = bar_->GetPreferredHeight();
        bar_->Move({0, client.bottom - height, client.right, client.bottom});
        driver_.Pump();
    }
    void Select(std::initializer_list<int> indexes) { browser_.Select(indexes); }
    // Reads the record and not the file, so it also works for the rows whose paths do not exist.
    static uint64_t SizeOf(int index) {
        return static_cast<uint64_t>((*contents_)[static_cast<size_t>(index)]->GetFileSize());
    }
    std::string Pane(TrevaneStatusBar& bar, int pane) {
        return XpToUtf8(XpStringT(bar.GetText(pane).c_str()));
    }

    // Static because SetUpTestSuite fills it before the first test object exists.
    static std::string paths_[2];
    HostWindow frame_;
    std::unique_ptr<TrevaneStatusBar> bar_;
    HostTestDriver driver_;
    apptest::BusDrain bus_;
};

std::string TrevaneStatusBarTest::paths_[2];

TEST_F(TrevaneStatusBarTest, ThePanesTellTheShownTheSelectedOrTheOneSelectedContent) {
    ASSERT_NO_FATAL_FAILURE(MakeBar(1200));
    // With nothing selected the second pane shows the size of all contents, so the first case
    // needs the sum over every row.
    uint64_t all = 0;
    for (int i = 0; i < kContents; ++i) {
        all += SizeOf(i);
    }
    // The two blanks at the end separate one field from the next, so joining these strings gives
    // the pane's text up to the date.
    const std::string type = Label(u"InformationPanel/1") + "JPEG image  ";
    const std::string dated = Label(u"InformationPanel/0") + "dated.jpg  " + type;
    const std::string undated = Label(u"InformationPanel/0") + "undated.jpg  " + type;
    const std::string shot = Label(u"InformationPanel/2");
    struct Case {
        std::vector<int> selection;
        std::string first;     // pane 0 starts so
        std::string contains;  // and holds this ("" nothing more)
        std::string lacks;     // and not this
        std::string end;       // and ends so
        uint64_t size;
    } const cases[] = {
        {{}, "120 items", "", "", "120 items", all},
        {{0, 5, 7}, "3 / 120", "", "", "3 / 120", SizeOf(0) + SizeOf(5) + SizeOf(7)},
        {{kDated},
         dated,
         shot + Text(XpDateTime(2024, 5, 6, 12, 0, 0).FormatDateTime(0, 2, false)),
         "",
         Label(u"InformationPanel/33") + "64 x 48",
         SizeOf(kDated)},
        {{kUndated},
         undated + Label(u"InformationPanel/33"),
         "",
         shot,
         Label(u"InformationPanel/33") + "32 x 24",
         SizeOf(kUndated)},
    };
    for (const Case& c : cases) {
        // Select takes an initializer list, which cannot be built from a vector, so each length is
        // spelled out. The table uses 0, 1 and 3; a case of another length needs its own branch,
        // or it would select nothing.
        if (c.selection.size() == 3) {
            Select({c.selection[0], c.selection[1], c.selection[2]});
        } else if (c.selection.size() == 1) {
            Select({c.selection[0]});
        } else {
            Select({});
        }
        // First the change must travel over the bus to the bar, then the delay may pass. Advancing
        // the clock before the bus is drained would leave the old texts in the panes.
        ASSERT_TRUE(bus_.Drain(driver_));
        driver_.AdvanceTime(TrevaneStatusBar::kRefreshDelayMs);
        const std::string first = Pane(*bar_, 0);
        SCOPED_TRACE(first);
        EXPECT_EQ(first.substr(0, c.first.size()), c.first);
        if (!c.contains.empty()) {
            EXPECT_NE(first.find(c.contains), std::string::npos);
        }
        // Empty strings are skipped here since find("") succeeds at position 0 and the check would
        // fail for every pane text.
        if (!c.lacks.empty()) {
            EXPECT_EQ(first.find(c.lacks), std::string::npos);
        }
        // Both sizes are unsigned: with a pane shorter than the expected end, the subtraction
        // below would wrap around and substr would throw.
        ASSERT_GE(first.size(), c.end.size());
        EXPECT_EQ(first.substr(first.size() - c.end.size()), c.end);
        EXPECT_EQ(Pane(*bar_, 1), Text(FfViewStatusBar::FormatFileSize(c.size)));
        EXPECT_EQ(Pane(*bar_, 2), "");
        EXPECT_EQ(bar_->GetTextFlags(0), HostStatusBarCtrl::kOwnerDraw);
    }
}

TEST_F(TrevaneStatusBarTest, ThePicturesFileSizesAreStatsSum) {
    ASSERT_NO_FATAL_FAILURE(MakeBar(900));
    Select({kDated, kUndated});
    ASSERT_TRUE(bus_.Drain(driver_));
    driver_.AdvanceTime(TrevaneStatusBar::kRefreshDelayMs);
    // Asks stat again instead of adding SizeOf, so the pane is compared with the files on disk and
    // not with the records it was built from.
    const uint64_t sum = std::stoull(OrvRunTool("stat -c %s " + OrvShellQuote(paths_[0]))) +
                         std::stoull(OrvRunTool("stat -c %s " + OrvShellQuote(paths_[1])));
    EXPECT_EQ(Pane(*bar_, 0), "2 / 120");
    EXPECT_EQ(Pane(*bar_, 1), Text(FfViewStatusBar::FormatFileSize(sum)));
}

TEST_F(TrevaneStatusBarTest, RotatingTheOneSelectedPictureRebuildsRotatingAnotherDoesNot) {
    ASSERT_NO_FATAL_FAILURE(MakeBar(900));
    Select({kDated});
    ASSERT_TRUE(bus_.Drain(driver_));
    driver_.AdvanceTime(TrevaneStatusBar::kRefreshDelayMs);
    FfViewStatusBar& controller = bar_->GetController();
    // Selecting the picture has already caused rebuilds, so the cases count from here.
    const int built = controller.GetRebuildCountForTesting();
    // A rebuild needs both the index of the selected picture and one of the parameters 0x401 and
    // 0x402. Index 5 fails on the first, 0x123 on the second.
    const struct {
        int index;
        int32_t param;
        int rebuilds;
    } cases[] = {{kDated, 0x401, 1}, {5, 0x401, 0}, {kDated, 0x402, 1}, {kDated, 0x123, 0}};
    int expected = built;
    for (const auto& c : cases) {
        db_->Core()->GetNotificationSender().Post(std::make_unique<BbContentsNotification>(
            kBbNotifyUpdated, kBbCodeDone, (*contents_)[static_cast<size_t>(c.index)], c.param,
            XpStringT()));
        // The sender runs on its own thread: a marker behind the case tells it has passed.
        if (c.rebuilds > 0) {
            // The running timer is the sign that the notification has reached the bar. If the
            // clock moved before that, the delay would begin too late and the count would still be
            // the old one.
            ASSERT_TRUE(driver_.PumpUntil([&] { return bar_->IsRefreshTimerRunning(); }));
        } else {
            driver_.Pump();
        }
        driver_.AdvanceTime(TrevaneStatusBar::kRefreshDelayMs);
        // The expected count adds up over the cases: built + 1, + 1, + 2 and + 2. A rebuild that
        // comes late therefore shows up in the next case.
        expected += c.rebuilds;
        EXPECT_EQ(controller.GetRebuildCountForTesting(), expected) << c.index << " " << c.param;
    }
}

TEST_F(TrevaneStatusBarTest, ThirtyChangesWithinTheDelayRebuildOnce) {
    ASSERT_NO_FATAL_FAILURE(MakeBar(900));
    FfViewStatusBar& controller = bar_->GetController();
    // Lets a refresh left from creating the bar run out, so that it is not counted among those of
    // the changes.
    driver_.AdvanceTime(TrevaneStatusBar::kRefreshDelayMs);
    const int before = controller.GetRebuildCountForTesting();
    // The changes spread over 30 * 3 = 90 ms of virtual time. Each is drained from the bus at
    // once, so the bar sees thirty separate ones and not a single batch.
    for (int i = 0; i < 30; ++i) {
        Select({i});
        ASSERT_TRUE(bus_.Drain(driver_));
        driver_.AdvanceTime(3);
    }
    EXPECT_EQ(controller.GetRebuildCountForTesting(), before);
    EXPECT_TRUE(bar_->IsRefreshTimerRunning());
    driver_.AdvanceTime(TrevaneStatusBar::kRefreshDelayMs);
    EXPECT_EQ(controller.GetRebuildCountForTesting(), before + 1);
    EXPECT_FALSE(bar_->IsRefreshTimerRunning());
    // Ten further delays without a change must add nothing: the timer stops after its rebuild and
    // does not repeat.
    driver_.AdvanceTime(10 * TrevaneStatusBar::kRefreshDelayMs);
    EXPECT_EQ(controller.GetRebuildCountForTesting(), before + 1);
    // The last change selected index 29, so the name is p30.jpg. The 9 is the length of "p30.jpg"
    // and its two blanks; the rest of the expected text is taken from the pane itself, so just the
    // beginning is compared.
    EXPECT_EQ(Pane(*bar_, 0), Label(u"InformationPanel/0") + "p30.jpg  " +
                                  Pane(*bar_, 0).substr(Label(u"InformationPanel/0").size() + 9));

    // Hidden, the bar starts no timer; the texts wait, pending, for the next refresh of the
    // shown bar (its first paint asks for them).
    bar_->Show(HostShow::Hide);
    Select({40});
    ASSERT_TRUE(bus_.Drain(driver_));
    EXPECT_FALSE(bar_->IsRefreshTimerRunning());
    driver_.AdvanceTime(TrevaneStatusBar::kRefreshDelayMs);
    // Even after the delay the count stands still, so the hidden bar has not built its texts by
    // another way.
    EXPECT_EQ(controller.GetRebuildCountForTesting(), before + 1);
    bar_->Show(HostShow::Show);
    Select({41});
    ASSERT_TRUE(bus_.Drain(driver_));
    driver_.AdvanceTime(TrevaneStatusBar::kRefreshDelayMs);
    // Greater and not exactly one more, because showing the bar may ask for a refresh of its own
    // beside the one for the new selection. The name then has to be that of index 41, p42.jpg, and
    // not of the one selected while hidden.
    EXPECT_GT(controller.GetRebuildCountForTesting(), before + 1);
    EXPECT_NE(Pane(*bar_, 0).find("p42.jpg"), std::string::npos);
}

TEST_F(TrevaneStatusBarTest, TheLastTwoPanesStayAHundredWideAndALongTextEndsInAnEllipsis) {
    ASSERT_NO_FATAL_FAILURE(MakeBar(500));
    // Goes through growing widths with one bar, so the parts must be worked out anew on each move
    // and not just at creation.
    for (const int width : {500, 760, 1300}) {
        frame_.Move({100, 100, 100 + width, 400});
        const HostRect client = frame_.GetClientRect();
        bar_->Move({0, client.bottom - 24, client.right, client.bottom});
        driver_.Pump();
        const int w = bar_->GetClientRect().Width();
        // The entries are right edges, and -1 stands for the end of the bar. A client width of 500
        // gives 300, 400 and -1: the first pane takes what the two fixed ones leave.
        EXPECT_EQ(bar_->GetParts(), (std::vector<int>{w - 200, w - 100, -1})) << width;
        EXPECT_EQ(bar_->GetPartRect(2).right - bar_->GetPartRect(1).right, 100) << width;
    }
    // One picture's details are far wider than the first pane of a 500-pixel bar.
    frame_.Move({100, 100, 600, 400});
    const HostRect client = frame_.GetClientRect();
    bar_->Move({0, client.bottom - 24, client.right, client.bottom});
    Select({kDated});
    ASSERT_TRUE(bus_.Drain(driver_));
    driver_.AdvanceTime(TrevaneStatusBar::kRefreshDelayMs);
    driver_.Pump();
    const apptest::WindowPicture picture =
        apptest::GrabWindowPicture(driver_, *bar_, "status-bar-ellipsis");
    ASSERT_GT(picture.width, 0);
    const HostRect item = bar_->GetItemRect(0);
    // Tells whether a column of the item holds a dark pixel, one whose three channels add up to
    // less than 200 of 765. The text colour 0x120000 adds up to 18, so the strokes are found while
    // a light background is not.
    const auto dark = [&](int x) {
        for (int y = item.top; y < item.bottom; ++y) {
            const uint32_t c = picture.At(x, y);
            if ((c >> 16) + ((c >> 8) & 0xFF) + (c & 0xFF) < 200) {
                return true;
            }
        }
        return false;
    };
    // The text does not fit: the shortened one, in the bar's font, ends in the ellipsis and
    // its dots reach the end of the item.
    const XpStringT text = bar_->GetController().GetPaneText(0);
    // The pixmap has the item's size and the canvas the bar's font, so the text is shortened here
    // under the same conditions as in the bar. kCalcRect asks for the measuring, and the shortened
    // text comes back in the result.
    XpPixmapBgr24 scratch;
    ASSERT_EQ(scratch.Create(item.Width(), item.Height()), kXpOk);
    const std::unique_ptr<HostCanvas> canvas = HostCanvas::ForPixmap(scratch);
    canvas->SelectFont(bar_->GetFont());
    const HostTextResult fitted = canvas->DrawText(
        std::u16string_view(text.GetCStr(), static_cast<size_t>(text.GetLength())),
        XpRect(0, 0, item.Width(), item.Height()),
        HostTextFlags::kCalcRect | HostTextFlags::kEndEllipsis | HostTextFlags::kSingleLine);
    // Keeps size() - 3 from wrapping around when the fitted text is shorter than the ellipsis.
    ASSERT_GE(fitted.text.size(), 3u);
    EXPECT_EQ(fitted.text.substr(fitted.text.size() - 3), u"...");
    // Stays -1 when no column is dark, so a bar that drew nothing fails the comparison after the
    // loop.
    int lastDark = -1;
    for (int x = item.left; x < item.right; ++x) {
        if (dark(x)) {
            lastDark = x;
        }
    }
    // The dots follow a whole character, so they can stop short of the edge by part of the one
    // that no longer fitted. 25 pixels leave room for that.
    EXPECT_GT(lastDark, item.right - 25);
    // The text colour is the bar's own dark red-black, not the system's text colour.
    bool ownColour = false;
    // One exact pixel is enough, since smoothed edges of the letters are blended with the
    // background. The break leaves the inner loop, and the condition on ownColour then ends the
    // outer one.
    for (int x = item.left; x < item.right && !ownColour; ++x) {
        for (int y = item.top; y < item.bottom; ++y) {
            if (picture.At(x, y) == 0x120000) {
                ownColour = true;
                break;
            }
        }
    }
    EXPECT_TRUE(ownColour);
}

}  // namespace statusbartest
