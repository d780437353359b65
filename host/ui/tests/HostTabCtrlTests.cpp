// The tab control on the offscreen platform: a tab the user clicks is announced before and
// after (and the announcement may refuse it), a tab the program selects is not; the display
// area and the control's rectangle follow from each other; the minimum tab width; and the
// control staying below the sibling that covers its display area.
#include "host/ui/HostTabCtrl.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <vector>

#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostUiTestWindows.h"

namespace {

class View final : public uitest::RecordingWindow {
  public:
    std::vector<std::pair<int32_t, int>> heard;  // code, selection when heard
    HostTabCtrl* tabs = nullptr;
    bool refuse = false;

  protected:
    bool OnNotify(HostNotification& n, intptr_t& result) override {
        heard.push_back({n.code, tabs->GetCurSel()});
        result = n.code == HostTabCtrl::kSelChanging && refuse ? 1 : 0;
        return true;
    }
};

class HostTabCtrlTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(view.CreateTop({100, 100, 700, 500}));
        ASSERT_TRUE(pane.CreateChild(view, {10, 40, 190, 390}, 101));
        HostCreateParams p;
        p.parent = &view;
        p.rect = {4, 2, 196, 396};
        p.style = HostStyle::kChild | HostStyle::kVisible;
        p.controlId = 208;
        ASSERT_TRUE(tabs.Create(p));
        view.tabs = &tabs;
        ASSERT_EQ(tabs.InsertItem(0, u"Folder"), 0);
        ASSERT_EQ(tabs.InsertItem(1, u"Calendar", 7), 1);
        driver.Show(view);
    }
    void ClickTab(int index) {
        const HostRect r = tabs.GetItemRect(index);
        const HostPoint centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        driver.Press(tabs, HostMouseButton::Left, centre);
        driver.Release(tabs, HostMouseButton::Left, centre);
    }

    View view;
    uitest::RecordingWindow pane;
    HostTabCtrl tabs{HostTabCtrl::kFocusNever | HostTabCtrl::kHotTrack};
    HostTestDriver driver;
};

TEST_F(HostTabCtrlTest, AUserSelectionIsAnnouncedAndMayBeRefused) {
    ASSERT_EQ(tabs.GetCurSel(), 0);
    ClickTab(1);
    EXPECT_EQ(tabs.GetCurSel(), 1);
    EXPECT_EQ(view.heard, (std::vector<std::pair<int32_t, int>>{{HostTabCtrl::kSelChanging, 1},
                                                                {HostTabCtrl::kSelChange, 1}}));
    view.heard.clear();
    view.refuse = true;
    ClickTab(0);
    EXPECT_EQ(tabs.GetCurSel(), 1);
    ASSERT_EQ(view.heard.size(), 1u);
    EXPECT_EQ(view.heard[0].first, HostTabCtrl::kSelChanging);

    view.heard.clear();
    EXPECT_EQ(tabs.SetCurSel(0), 1);
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_EQ(tabs.SetCurSel(5), -1);
    EXPECT_TRUE(view.heard.empty()) << "the program's selection is not announced";
    EXPECT_EQ(tabs.GetItemData(1), 7);
    EXPECT_EQ(tabs.GetItemText(1), u"Calendar");
}

TEST_F(HostTabCtrlTest, TheDisplayAreaLiesBelowTheTabsInsideTheFrame) {
    const HostRect window{4, 2, 196, 396};
    const HostRect display = tabs.DisplayRect(window);
    EXPECT_GE(display.top, window.top + tabs.GetItemRect(0).bottom);
    EXPECT_GT(display.left, window.left);
    EXPECT_LT(display.right, window.right);
    EXPECT_LT(display.bottom, window.bottom);
    EXPECT_EQ(tabs.WindowRect(display), window);
    EXPECT_EQ(tabs.HitTest({display.left + 10, display.top + 10}), -1);
    const HostRect second = tabs.GetItemRect(1);
    EXPECT_EQ(tabs.HitTest({second.left + 2, second.top + 2}), 1);
}

TEST_F(HostTabCtrlTest, TabsAreAtLeastTheMinimumWideAndStayBelowTheirSiblings) {
    EXPECT_EQ(tabs.SetMinTabWidth(94), 0);
    EXPECT_GE(tabs.GetItemRect(0).Width(), 94);
    EXPECT_GE(tabs.GetItemRect(1).Width(), 94);
    EXPECT_EQ(tabs.SetMinTabWidth(0), 94);
    // Stacking goes by the order of the parent's children: the first is at the bottom.
    const QObjectList& siblings = view.ClientWidget()->children();
    EXPECT_LT(siblings.indexOf(tabs.OuterWidget()), siblings.indexOf(pane.OuterWidget()));
}

}  // namespace
