// The detail list's column chooser in its popup over the real application's configuration: the
// shown columns first with their checks, the thumbnail column's row kept checked and drawn grey
// (its pixels read from the grabbed list), the move buttons disabled at the ends, the parent told
// only of changes among checked rows, and OK storing the checked columns (Cancel nothing).
#include "app/DlgBrowserViewHeaderSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/BrowserViewHeader.h"
#include "app/tests/AppWindowPicture.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostListCtrl.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostMessageQueue.h"
#include "testing/FfTestApplication.h"

namespace chooser {

constexpr int32_t kThumbnail = 0x30001;
constexpr int32_t kFileName = 0x10001;
constexpr int32_t kFileType = 0x10002;
constexpr int32_t kFileSize = 0x10008;

class HeaderSettingsTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_NE(app_.Create(), nullptr);
        Config().SetColumns({{kThumbnail, 90}, {kFileSize, 70}, {kFileName, 200}});
    }
    static FfConfiguration& Config() { return *FfGetApplication()->GetConfiguration(); }

    // Runs the popup; `inside` sees its chooser while it runs and names the button that ends
    // it (1 OK, 2 Cancel).
    intptr_t Run(const std::function<uint32_t(DlgPopupBrowserViewHeaderSettings&,
                                              DlgBrowserViewHeaderSettings&)>& inside) {
        driver_.WhenModal(DlgPopupBrowserViewHeaderSettings::kTemplate, [&](HostDialog& d) {
            auto& popup = dynamic_cast<DlgPopupBrowserViewHeaderSettings&>(d);
            ASSERT_NE(popup.Chooser(), nullptr);
            ASSERT_NE(popup.Chooser()->List(), nullptr);
            const uint32_t button = inside(popup, *popup.Chooser());
            dynamic_cast<HostButton&>(*d.GetDlgItem(button)).Click();
        });
        DlgPopupBrowserViewHeaderSettings popup;
        return popup.DoModal();
    }
    // Whether the chooser told its parent since the last look (the popup ignores it).
    bool Told(const HostDialog& popup) {
        const bool pending = HostMessageQueue::Instance().IsPending(
            popup.Handle(), DlgBrowserViewHeaderSettings::kMsgCheckedColumnsChanged);
        driver_.Pump();
        return pending;
    }
    static std::vector<int32_t> Rows(const HostListCtrl& list) {
        std::vector<int32_t> rows;
        for (int i = 0; i < list.GetItemCount(); ++i) {
            rows.push_back(static_cast<int32_t>(list.GetItemData(i)) * (list.GetCheck(i) ? 1 : -1));
        }
        return rows;
    }

    FfTestApplication app_;
    HostTestDriver driver_;
};

TEST_F(HeaderSettingsTest, TheShownColumnsComeFirstCheckedThenTheOthersInTheirOrder) {
    const intptr_t result = Run([&](DlgPopupBrowserViewHeaderSettings&,
                                    DlgBrowserViewHeaderSettings& chooser) {
        const HostListCtrl& list = *chooser.List();
        std::vector<int32_t> expected = {kThumbnail, kFileSize, kFileName};
        for (const BrowserViewHeader::Toggle& t : BrowserViewHeader::ColumnProperties()) {
            if (t.property != kThumbnail && t.property != kFileSize && t.property != kFileName) {
                expected.push_back(-t.property);
            }
        }
        EXPECT_EQ(Rows(list), expected);
        EXPECT_EQ(list.GetItemText(0, 0), u"Thumbnail");
        EXPECT_EQ(list.GetItemText(1, 0), u"File Size");
        EXPECT_EQ(list.GetNextItem(-1, HostListCtrl::kNextFocused), 0);
        EXPECT_EQ(list.GetNextItem(-1, HostListCtrl::kNextSelected), 0);
        EXPECT_FALSE(chooser.GetDlgItem(DlgBrowserViewHeaderSettings::kIdMoveUp)->IsEnabled());
        EXPECT_TRUE(chooser.GetDlgItem(DlgBrowserViewHeaderSettings::kIdMoveDown)->IsEnabled());
        return 2u;
    });
    EXPECT_EQ(result, 2);
}

TEST_F(HeaderSettingsTest, TheThumbnailRowStaysCheckedAndGrey) {
    (void)Run([&](DlgPopupBrowserViewHeaderSettings& popup, DlgBrowserViewHeaderSettings& chooser) {
        HostListCtrl& list = *chooser.List();
        (void)list.SetCheck(0, false);
        EXPECT_TRUE(list.GetCheck(0));
        EXPECT_FALSE(Told(popup));
        // Its text is the grey of 128 (with the selection elsewhere); the next row's is darker.
        (void)list.SetItemState(5, HostListCtrl::kFocused | HostListCtrl::kSelected,
                                HostListCtrl::kFocused | HostListCtrl::kSelected);
        driver_.Pump();
        const apptest::WindowPicture picture =
            apptest::GrabWindowPicture(driver_, list, "chooser-list");
        const auto darkest = [&](int item, int* greys) {
            const HostRect r = list.GetItemRect(item);
            int dark = 255;
            *greys = 0;
            // Right of the check box, where the text is.
            for (int y = r.top; y < r.bottom; ++y) {
                for (int x = r.left + 24; x < r.right; ++x) {
                    const uint32_t p = picture.At(x, y);
                    const int lowest = std::min({p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF});
                    dark = std::min(dark, lowest);
                    *greys += p == 0x808080 ? 1 : 0;
                }
            }
            return dark;
        };
        int greys = 0;
        EXPECT_EQ(darkest(0, &greys), 128);
        EXPECT_GE(greys, 5);
        EXPECT_LT(darkest(1, &greys), 100);
        return 2u;
    });
}

TEST_F(HeaderSettingsTest, MovesStopAtTheEndsAndOnlyCheckedNeighboursTellTheParent) {
    struct Step {
        const char* what;
        int focus;
        bool up;
        bool told;
        std::vector<int32_t> rows;  // the first four afterwards
    };
    const std::vector<Step> steps = {
        {"first row up: nothing", 0, true, false, {kThumbnail, kFileSize, kFileName, -kFileType}},
        {"checked over checked", 1, false, true, {kThumbnail, kFileName, kFileSize, -kFileType}},
        {"checked over unchecked", 2, false, false, {kThumbnail, kFileName, -kFileType, kFileSize}},
    };
    (void)Run([&](DlgPopupBrowserViewHeaderSettings& popup, DlgBrowserViewHeaderSettings& chooser) {
        HostListCtrl& list = *chooser.List();
        HostWindow& up = *chooser.GetDlgItem(DlgBrowserViewHeaderSettings::kIdMoveUp);
        HostWindow& down = *chooser.GetDlgItem(DlgBrowserViewHeaderSettings::kIdMoveDown);
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            (void)list.SetItemState(s.focus, HostListCtrl::kFocused | HostListCtrl::kSelected,
                                    HostListCtrl::kFocused | HostListCtrl::kSelected);
            driver_.Pump();
            (void)Told(popup);
            chooser.MoveItem(s.up);
            EXPECT_EQ(Told(popup), s.told);
            std::vector<int32_t> rows = Rows(list);
            rows.resize(4);
            EXPECT_EQ(rows, s.rows);
        }
        // The moved row keeps the focus; at the last row moving down is disabled.
        EXPECT_EQ(list.GetNextItem(-1, HostListCtrl::kNextFocused), 3);
        (void)list.SetItemState(13, HostListCtrl::kFocused | HostListCtrl::kSelected,
                                HostListCtrl::kFocused | HostListCtrl::kSelected);
        driver_.Pump();
        EXPECT_FALSE(down.IsEnabled());
        EXPECT_TRUE(up.IsEnabled());
        const std::vector<int32_t> before = Rows(list);
        chooser.MoveItem(false);
        EXPECT_EQ(Rows(list), before);
        // Unticking a column tells the parent.
        (void)list.SetCheck(1, false);
        EXPECT_TRUE(Told(popup));
        return 2u;
    });
    // Cancel leaves the configuration as it was.
    std::vector<FfColumn> columns;
    Config().GetColumns(&columns);
    EXPECT_EQ(columns,
              (std::vector<FfColumn>{{kThumbnail, 90}, {kFileSize, 70}, {kFileName, 200}}));
}

TEST_F(HeaderSettingsTest, OkStoresTheCheckedColumnsWithTheirWidths) {
    const intptr_t result =
        Run([&](DlgPopupBrowserViewHeaderSettings&, DlgBrowserViewHeaderSettings& chooser) {
            HostListCtrl& list = *chooser.List();
            (void)list.SetCheck(1, false);  // the file size
            (void)list.SetCheck(3, true);   // the file type, the first of the others
            return 1u;
        });
    EXPECT_EQ(result, 1);
    std::vector<FfColumn> columns;
    Config().GetColumns(&columns);
    EXPECT_EQ(columns,
              (std::vector<FfColumn>{{kThumbnail, 90}, {kFileName, 200}, {kFileType, 140}}));
}

}  // namespace chooser
