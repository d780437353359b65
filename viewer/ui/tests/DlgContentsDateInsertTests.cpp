// The contents viewer's date insert tool offscreen, over a grey picture of the content database
// whose shooting date is 2 May 2024 09:30: where it opens (centred on the viewer, then at the
// saved left and top), its tool-window title and lists, OK at once keeping the opening stamp,
// Cancel after several changes leaving "DatePrint" in the user hive as the sqlite3 shell read it
// before, OK after a change writing it, the swatch ring following the focused radio button in
// grabbed pixels, and a click on a swatch changing nothing. Beside it the windows' date drawing
// on pictures whose rows are padded: every row outside the stamp stays byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostResourceIds.h"
#include "host/uicore/HostMessageQueue.h"
#include "imaging/tests/PixmapTestUtil.h"
#include "output/DatePrintDateTexts.h"
#include "output/gui/DatePrintColorSwatch.h"
#include "output/gui/tests/DatePrintSwatchPixels.h"
#include "testing/OrvShellTools.h"
#include "testing/OrvTempFolder.h"
#include "viewer/FfContentsViewerPixmapKeeper.h"
#include "viewer/ui/ContentsViewerDateDrawer.h"
#include "viewer/ui/DlgContentsDateInsert.h"
#include "viewer/ui/tests/DlgContentsViewerTestSupport.h"

namespace {

using Insert = DlgContentsDateInsert;

const char kGreyPicture[] = "convert -size 640x480 xc:gray50 ppm:- | cjpeg -quality 95 > %P";
// 2 May 2024 09:30:00 as the database keeps a date (days since 30 December 1899).
const char kShootingDay[] = "45414.395833333336";
const std::string kDatePrintKey = "Software/Kivo Corporation/Orvanta/Browser/1.0/DatePrint";

class DlgContentsDateInsertTest : public viewertest::ViewerDbTest {
  protected:
    void SetUp() override {
        viewertest::ViewerDbTest::SetUp();
        AddPicture(1, "IMG_1.jpg", kGreyPicture, kXpFileTypeJpegPicture, 640, 480);
        (void)db_.Shell(std::string("UPDATE Content SET Date = ") + kShootingDay + ";");
        list_ = Contents(1);
    }
    // The edit menu's command, as menu 214 sends it; the tool it opened, once its first stamp
    // is drawn.
    Insert* Open(DlgContentsViewer& viewer) {
        (void)HostMessageQueue::Instance().Send(viewer.Handle(), HostMsg::kCommand,
                                                kCmdViewerDateInsert);
        driver_.Pump();
        auto* tool = dynamic_cast<Insert*>(viewer.FloatingTool());
        if (tool != nullptr) {
            EXPECT_TRUE(WaitIdle(viewer));
        }
        return tool;
    }
    bool WaitIdle(DlgContentsViewer& viewer) {
        return driver_.PumpUntil([&] {
            viewer.GetController()->GetThreadForTesting().WaitIdle();
            return !viewer.IsBusy();
        });
    }
    // Closes the tool with its button; true once the viewer let it go.
    bool Close(DlgContentsViewer& viewer, Insert& tool, uint32_t button) {
        driver_.Click(*tool.GetDlgItem(button));
        return driver_.PumpUntil([&] { return viewer.FloatingTool() == nullptr; }) &&
               WaitIdle(viewer);
    }
    // A key to the combo of the active tool, as the user presses it on a closed list.
    void KeyOnCombo(Insert& tool, uint32_t id, HostKey key) {
        HostWindow* combo = tool.GetDlgItem(id);
        ASSERT_NE(combo, nullptr);
        driver_.Activate(tool);
        combo->SetFocus();
        driver_.Pump();
        driver_.Key(tool, key);
    }
    // Every value of "DatePrint" in the user hive, as the sqlite3 shell reads them.
    std::string DatePrintValues() {
        return OrvSqliteShell(db_.App().UserHive(),
                              "SELECT name || ' ' || type || ' ' || hex(data) FROM value WHERE "
                              "key = " +
                                  OrvRegistryKeyIdSql(kDatePrintKey) + " ORDER BY name;");
    }
    // The blue, green and red of the picture on screen.
    static std::string ShownPixel(DlgContentsViewer& viewer, int x, int y) {
        const XpSharedPtr<XpPixmapBase> shown = viewer.GetController()->GetCurrentPixmap();
        if (!shown) {
            return "none";
        }
        const uint8_t* p = pixmap_test::Px(*shown, x, y);
        return std::to_string(p[2]) + "," + std::to_string(p[1]) + "," + std::to_string(p[0]);
    }
    // Whether any pixel of the quarter of the picture on screen at (left, top) is not grey.
    static bool Stamped(DlgContentsViewer& viewer, int left, int top) {
        const XpSharedPtr<XpPixmapBase> shown = viewer.GetController()->GetCurrentPixmap();
        for (int y = top; shown && y < top + 240; ++y) {
            for (int x = left; x < left + 320; ++x) {
                const uint8_t* p = pixmap_test::Px(*shown, x, y);
                if (p[0] != p[1] || p[1] != p[2]) {
                    return true;
                }
            }
        }
        return false;
    }
    HostButton* Radio(Insert& tool, uint32_t i) {
        return dynamic_cast<HostButton*>(tool.GetDlgItem(Insert::kIdFirstColorRadio + i));
    }

    BbContentsVector list_;
    OrvTempFolder folder_{"dateinsert"};
};

TEST_F(DlgContentsDateInsertTest, TheFirstOpeningIsCentredOnTheViewerAndALaterOneWhereItWas) {
    Run(list_, 0, "IMG_1.jpg", [&](DlgContentsViewer& viewer) {
        Insert* tool = Open(viewer);
        ASSERT_NE(tool, nullptr);
        // The title of the strings, not the template's caption.
        EXPECT_EQ(viewertest::Text(tool->GetText()), "Insert Date Stamp");
        EXPECT_NE(tool->GetStyle() & HostStyle::kToolWindow, 0u);
        const HostRect viewerRect = viewer.GetWindowRect();
        const HostRect first = tool->GetWindowRect();
        EXPECT_EQ(first.left, viewerRect.left + viewerRect.Width() / 2 - first.Width() / 2);
        EXPECT_EQ(first.top, viewerRect.top + viewerRect.Height() / 2 - first.Height() / 2);
        // The lists: the date in each form, the corners, the record's colour checked.
        auto* formats = dynamic_cast<HostComboBox*>(tool->GetDlgItem(Insert::kIdFormat));
        auto* positions = dynamic_cast<HostComboBox*>(tool->GetDlgItem(Insert::kIdPosition));
        ASSERT_NE(formats, nullptr);
        ASSERT_NE(positions, nullptr);
        const std::vector<XpStringT> texts = DatePrintDateTexts(XpDateTime(2024, 5, 2, 9, 30, 0));
        ASSERT_EQ(formats->GetCount(), static_cast<int>(texts.size()));
        EXPECT_EQ(XpStringT(formats->GetItemText(2).c_str()), texts[2]);
        EXPECT_EQ(formats->GetCurSel(), 2);
        EXPECT_EQ(positions->GetCount(), 4);
        EXPECT_EQ(positions->GetCurSel(), 3);
        EXPECT_EQ(Radio(*tool, 0)->GetCheck(), 1);

        tool->Move({40, 50, 40 + first.Width(), 50 + first.Height()});
        driver_.Pump();
        ASSERT_TRUE(Close(viewer, *tool, HostDialogId::kCancel));
        Insert* again = Open(viewer);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetWindowRect().left, 40);
        EXPECT_EQ(again->GetWindowRect().top, 50);
        ASSERT_TRUE(Close(viewer, *again, HostDialogId::kCancel));
    });
}

TEST_F(DlgContentsDateInsertTest, OkAtOnceKeepsTheOpeningStampAsTheEdit) {
    Run(list_, 0, "IMG_1.jpg", [&](DlgContentsViewer& viewer) {
        const std::string grey = ShownPixel(viewer, 10, 10);
        Insert* tool = Open(viewer);
        ASSERT_NE(tool, nullptr);
        EXPECT_TRUE(Stamped(viewer, 320, 240));
        EXPECT_FALSE(Stamped(viewer, 0, 0));
        const XpSharedPtr<XpPixmapBase> stamped = viewer.GetController()->GetCurrentPixmap();
        ASSERT_TRUE(Close(viewer, *tool, HostDialogId::kOk));
        EXPECT_NE(viewer.GetController()->GetState() & kFfStateEditing, 0);
        EXPECT_TRUE(viewer.GetController()->GetKeeperForTesting().IsModified());
        EXPECT_EQ(viewer.GetController()->GetCurrentPixmap().get(), stamped.get());
        EXPECT_EQ(ShownPixel(viewer, 10, 10), grey);
    });
}

TEST_F(DlgContentsDateInsertTest, CancelLeavesTheSavedRecordAsItWasAndOkWritesTheChange) {
    FfDatePrintSettings stored;
    stored.charColor = XpColor(0, 0, 255, 255);  // palette entry 1
    ASSERT_EQ(stored.Save(), kXpOk);
    const std::string before = DatePrintValues();
    ASSERT_NE(before, "");
    Run(list_, 0, "IMG_1.jpg", [&](DlgContentsViewer& viewer) {
        Insert* tool = Open(viewer);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->GetColorIndex(), 1);
        KeyOnCombo(*tool, Insert::kIdFormat, HostKey::End);
        KeyOnCombo(*tool, Insert::kIdPosition, HostKey::Home);
        driver_.Click(*Radio(*tool, 3));
        ASSERT_TRUE(WaitIdle(viewer));
        EXPECT_EQ(tool->GetSettings()->formatIndex, 4);
        EXPECT_EQ(tool->GetSettings()->arrangement, kFfDatePrintUpperLeft);
        EXPECT_EQ(tool->GetColorIndex(), 3);
        // The yellow stamp moved to the upper left.
        EXPECT_TRUE(Stamped(viewer, 0, 0));
        EXPECT_FALSE(Stamped(viewer, 320, 240));
        ASSERT_TRUE(Close(viewer, *tool, HostDialogId::kCancel));
        EXPECT_EQ(viewer.GetController()->GetState() & kFfStateEditing, 0);
        EXPECT_EQ(DatePrintValues(), before);

        // The next tool starts from the saved record; OK after a change saves it.
        tool = Open(viewer);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->GetSettings()->formatIndex, 2);
        EXPECT_EQ(Radio(*tool, 1)->GetCheck(), 1);
        driver_.Click(*Radio(*tool, 3));
        ASSERT_TRUE(WaitIdle(viewer));
        ASSERT_TRUE(Close(viewer, *tool, HostDialogId::kOk));
    });
    const std::string after = DatePrintValues();
    EXPECT_NE(after, before);
    FfDatePrintSettings loaded;
    ASSERT_EQ(loaded.Load(), kXpOk);
    EXPECT_EQ(loaded.charColor.ToColorRef(), XpColor(255, 255, 0, 255).ToColorRef());
}

TEST_F(DlgContentsDateInsertTest, TheRingFollowsTheFocusedRadioAndASwatchClickChangesNothing) {
    Run(list_, 0, "IMG_1.jpg", [&](DlgContentsViewer& viewer) {
        Insert* tool = Open(viewer);
        ASSERT_NE(tool, nullptr);
        const std::string ring = OrvColorRefHex(HostSysColors::Get(HostSysColor::Highlight));
        driver_.Activate(*tool);
        for (uint32_t focused = 0; focused < 4; ++focused) {
            Radio(*tool, focused)->SetFocus();
            driver_.Pump();
            for (uint32_t i = 0; i < 4; ++i) {
                HostWindow* swatch = tool->GetDlgItem(Insert::kIdFirstColorSwatch + i);
                ASSERT_NE(dynamic_cast<DatePrintColorSwatch*>(swatch), nullptr);
                EXPECT_FALSE(swatch->IsEnabled());
                const std::string shot = folder_.Path("swatch" + std::to_string(focused) + "-" +
                                                      std::to_string(i) + ".png");
                ASSERT_TRUE(driver_.GrabToFile(*swatch, shot));
                const std::string colour = OrvColorRefHex(
                    dynamic_cast<DatePrintColorSwatch*>(swatch)->GetColor().ToColorRef());
                EXPECT_EQ(OrvPictureHexPixel(shot, 0, 0), "#000000");
                const HostRect r = swatch->GetClientRect();
                EXPECT_EQ(OrvPictureHexPixel(shot, r.right / 2, r.bottom / 2), colour);
                EXPECT_EQ(OrvPictureHexPixel(shot, 1, 1), i == focused ? ring : colour)
                    << "swatch " << i << " with radio " << focused << " focused";
            }
        }
        // A click on a swatch: no colour chosen, no radio button checked, nothing queued.
        const FfDatePrintSettings before = tool->GetSettings()->Clone();
        driver_.Click(*tool->GetDlgItem(Insert::kIdFirstColorSwatch + 2));
        driver_.Pump();
        EXPECT_EQ(viewer.GetController()->GetThreadForTesting().GetQueuedCountForTesting(), 0);
        ASSERT_TRUE(WaitIdle(viewer));
        EXPECT_EQ(tool->GetSettings()->charColor.ToColorRef(), before.charColor.ToColorRef());
        EXPECT_EQ(tool->GetColorIndex(), 0);
        EXPECT_EQ(Radio(*tool, 0)->GetCheck(), 1);
        EXPECT_EQ(Radio(*tool, 2)->GetCheck(), 0);
        ASSERT_TRUE(Close(viewer, *tool, HostDialogId::kCancel));
    });
}

TEST_F(DlgContentsDateInsertTest, RowsOutsideTheStampKeepTheirBytesAtPaddedStrides) {
    for (const int width : {640, 641, 643}) {
        FfContentsViewerPixmapKeeper keeper;
        keeper.SetIndex(0);
        const XpSharedPtr<XpPixmapBase> source(
            pixmap_test::MakeNoise<XpPixmapBgr24NoHandle>(width, 480, 9).release());
        keeper.SetBase(source);
        keeper.SetDateDrawer(std::make_shared<ContentsViewerDateDrawer>());
        FfDatePrintSettings settings;  // lower right, year, month and day
        settings.charColor = XpColor(255, 255, 255, 255);
        keeper.DrawDate(settings, XpDateTime(2024, 5, 2, 9, 30, 0));
        const XpSharedPtr<XpPixmapBase> stamped = keeper.GetPixmap(0, false);
        ASSERT_TRUE(stamped);
        ASSERT_NE(stamped.get(), source.get());
        const auto rowBytes = static_cast<size_t>(width) * 3;
        int first = -1;
        int last = -1;
        for (int y = 0; y < 480; ++y) {
            if (std::memcmp(pixmap_test::Px(*stamped, 0, y), pixmap_test::Px(*source, 0, y),
                            rowBytes) != 0) {
                first = first < 0 ? y : first;
                last = y;
            }
        }
        // One band of rows in the lower half holds the stamp; inside it the left half stays.
        ASSERT_GE(first, 240) << width;
        EXPECT_LT(last, 480 - 480 * 5 / 100) << width;
        for (int y = first; y <= last; ++y) {
            EXPECT_EQ(std::memcmp(pixmap_test::Px(*stamped, 0, y), pixmap_test::Px(*source, 0, y),
                                  rowBytes / 2),
                      0)
                << width << " row " << y;
        }
    }
}

}  // namespace
