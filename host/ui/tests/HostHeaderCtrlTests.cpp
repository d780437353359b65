// The header control on the offscreen platform, driven with the mouse as a user would: a
// divider dragged wider than the parent allows ends at the parent's width at once, and a width
// change the parent's handler makes meanwhile arrives without nested notifications; a refused
// change keeps the old width; clicks and divider double clicks reach the parent with their
// items while the sort mark stays where the program put it; a right click reaches the control
// and the parent.
#include "host/ui/HostHeaderCtrl.h"

#include <gtest/gtest.h>

#include <QHeaderView>

#include <algorithm>
#include <functional>
#include <vector>

#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostUiTestWindows.h"

namespace {

// One record for each notification the parent gets. The defaulted equality lets a test compare a
// whole sequence, so an extra, missing or nested notification fails it as surely as a wrong width.
struct Heard {
    int32_t code;
    int item;
    int width;  // -1 when the record carries none
    bool operator==(const Heard&) const = default;
};

// Found by argument-dependent lookup when gtest prints a failed comparison, which would otherwise
// show raw bytes.
std::ostream& operator<<(std::ostream& os, const Heard& h) {
    return os << "{" << h.code << ", " << h.item << ", " << h.width << "}";
}

// The browser view's rule for its columns: widths kept within 30..240.
class View final : public uitest::RecordingWindow {
  public:
    std::vector<Heard> heard;
    bool refuse = false;
    bool refuseMove = false;
    // Runs once, inside the next kItemChanging, to act as a handler that changes the control while
    // being asked.
    std::function<void()> whileChanging;

  protected:
    bool OnNotify(HostNotification& n, intptr_t& result) override {
        auto& h = static_cast<HostHeaderNotification&>(n);
        // The width is noted before it is clamped below, so a record holds what was asked for: a
        // drag to 300 is heard as 300 although the column ends at 240. Without kWidth in the mask
        // the width field is not read.
        heard.push_back({n.code, h.item, (h.mask & HostHeaderNotification::kWidth) ? h.width : -1});
        result = 0;
        if (n.code == HostHeaderCtrl::kItemChanging) {
            // The limit is written into the notification itself, which is how the control learns
            // the adjusted width: 500 becomes 240 and 10 becomes 30.
            h.width = std::clamp(h.width, 30, 240);
            if (whileChanging) {
                // Taken out and cleared before the call, since the callback resizes a column and
                // could lead back here. The explicit nullptr is needed because a moved-from
                // std::function has no specified state.
                auto once = std::move(whileChanging);
                whileChanging = nullptr;
                once();
            }
            result = refuse ? 1 : 0;
        }
        // Nonzero refuses here too, but the move has already been made, so refusing means putting
        // the item back.
        if (n.code == HostHeaderCtrl::kEndDrag) {
            result = refuseMove ? 1 : 0;
        }
        return true;
    }
};

class Header final : public HostHeaderCtrl {
  public:
    Header() : HostHeaderCtrl(kButtons | kFullDrag | kDragDrop) {}
    std::vector<HostMouseButton> ups;

  protected:
    void OnMouseUp(HostMouseButton button, const HostMouse&) override { ups.push_back(button); }
};

class HostHeaderCtrlTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(view.CreateTop({100, 100, 900, 500}));
        driver.Show(view);
        HostCreateParams p;
        p.parent = &view;
        p.rect = {0, 0, 800, 24};
        p.style = HostStyle::kChild | HostStyle::kVisible;
        p.controlId = 1;
        ASSERT_TRUE(header.Create(p));
        for (int i = 0; i < 3; ++i) {
            // Three columns of 100: item 0 covers x 0 to 99, item 1 100 to 199, item 2 200 to 299.
            // The tests' mouse positions rest on this, with 99 and 199 grabbing the dividers.
            ASSERT_EQ(header.InsertItem(i, {u"Column", 100, 0x10001 + i, 0}), i);
        }
        driver.Pump();
        // Whatever the setup caused is dropped, so that each test can compare the list from its
        // start.
        view.heard.clear();
    }
    // The cast is unchecked and relies on the control's outer widget being a QHeaderView.
    // Qt::AscendingOrder still names the namespace, because lookup before :: ignores functions.
    QHeaderView& Qt() { return *static_cast<QHeaderView*>(header.OuterWidget()); }

    // Members are destroyed in reverse order, so the header goes before the view that is its
    // parent.
    View view;
    Header header;
    HostTestDriver driver;
};

TEST_F(HostHeaderCtrlTest, TheParentsAdjustedWidthHoldsAtOnceWithoutNestedNotifications) {
    // The handler also resizes another column while it is being asked.
    view.whileChanging = [this] { header.SetItemWidth(2, 77); };
    driver.Press(header, HostMouseButton::Left, {99, 12});
    // 200 to the right of the press asks for 100 + 200 = 300, which the parent cuts to 240.
    driver.Move(header, {299, 12}, HostModifiers::kLeftButton);
    // Before anything else runs, the divider stands at the adjusted width.
    EXPECT_EQ(header.GetItemWidth(0), 240);
    EXPECT_EQ(Qt().sectionSize(0), 240);
    EXPECT_EQ(header.GetItemWidth(2), 77);
    // Column 2 took its 77 but left no record of its own: only the outer change is told.
    EXPECT_EQ(view.heard, (std::vector<Heard>{{HostHeaderCtrl::kItemChanging, 0, 300},
                                              {HostHeaderCtrl::kItemChanged, 0, 240}}));
    view.heard.clear();
    // 90 to the left of the press asks for 10, below the minimum of 30.
    driver.Move(header, {9, 12}, HostModifiers::kLeftButton);
    driver.Release(header, HostMouseButton::Left, {9, 12});
    EXPECT_EQ(header.GetItemWidth(0), 30);
    ASSERT_FALSE(view.heard.empty());
    EXPECT_EQ(view.heard.back(), (Heard{HostHeaderCtrl::kItemChanged, 0, 30}));
    for (const Heard& h : view.heard) {
        EXPECT_NE(h.code, HostHeaderCtrl::kItemClick) << "a divider drag is no click";
    }
}

TEST_F(HostHeaderCtrlTest, ProgramWidthsGoThroughTheSameNotificationsAndMayBeRefused) {
    EXPECT_TRUE(header.SetItemWidth(1, 500));
    EXPECT_EQ(header.GetItemWidth(1), 240);
    EXPECT_EQ(view.heard, (std::vector<Heard>{{HostHeaderCtrl::kItemChanging, 1, 500},
                                              {HostHeaderCtrl::kItemChanged, 1, 240}}));
    view.refuse = true;
    view.heard.clear();
    // 60 lies within 30 to 240, so only the refusal can keep the width at 240.
    EXPECT_FALSE(header.SetItemWidth(1, 60));
    EXPECT_EQ(header.GetItemWidth(1), 240);
    // A refused user drag snaps back too.
    driver.Press(header, HostMouseButton::Left, {99, 12});
    driver.Move(header, {149, 12}, HostModifiers::kLeftButton);
    driver.Release(header, HostMouseButton::Left, {149, 12});
    EXPECT_EQ(header.GetItemWidth(0), 100);
    // Inserting tells nothing.
    view.heard.clear();
    header.InsertItem(3, {u"More", 80, 0, 0});
    EXPECT_TRUE(view.heard.empty());
    EXPECT_EQ(header.GetItemWidth(3), 80);
}

TEST_F(HostHeaderCtrlTest, ClicksAndDividerDoubleClicksNameTheirItemsAndLeaveTheSortMark) {
    header.SetItemFormat(0, HostHeaderCtrl::kSortUp);
    ASSERT_EQ(Qt().sortIndicatorSection(), 0);
    driver.Press(header, HostMouseButton::Left, {150, 12});
    driver.Release(header, HostMouseButton::Left, {150, 12});
    EXPECT_EQ(view.heard, (std::vector<Heard>{{HostHeaderCtrl::kItemClick, 1, -1}}));
    EXPECT_EQ(Qt().sortIndicatorSection(), 0) << "the program moves the mark, not the click";
    EXPECT_EQ(Qt().sortIndicatorOrder(), Qt::AscendingOrder);

    // The parent moves it as the browser view does.
    header.SetItemFormat(0, 0);
    header.SetItemFormat(1, HostHeaderCtrl::kSortDown);
    EXPECT_EQ(Qt().sortIndicatorSection(), 1);
    EXPECT_EQ(Qt().sortIndicatorOrder(), Qt::DescendingOrder);

    view.heard.clear();
    driver.Press(header, HostMouseButton::Left, {199, 12});
    driver.Release(header, HostMouseButton::Left, {199, 12});
    // A full click comes first, as from a real mouse, so other records may precede the double
    // click and the list is searched for it.
    driver.DoubleClick(header, HostMouseButton::Left, {199, 12});
    driver.Release(header, HostMouseButton::Left, {199, 12});
    ASSERT_FALSE(view.heard.empty());
    const auto dbl = std::find_if(view.heard.begin(), view.heard.end(), [](const Heard& h) {
        return h.code == HostHeaderCtrl::kDividerDblClick;
    });
    ASSERT_NE(dbl, view.heard.end());
    EXPECT_EQ(dbl->item, 1) << "the item left of the divider";
}

TEST_F(HostHeaderCtrlTest, ARightClickReachesTheControlAndTheParent) {
    driver.Press(header, HostMouseButton::Right, {250, 12});
    driver.Release(header, HostMouseButton::Right, {250, 12});
    EXPECT_EQ(header.ups, std::vector<HostMouseButton>{HostMouseButton::Right});
    EXPECT_EQ(view.heard, (std::vector<Heard>{{HostHeaderCtrl::kRightClick, 2, -1}}));
}

TEST_F(HostHeaderCtrlTest, ItemsKeepTheirDataThroughOrderAndDeletion) {
    // The array lists items by position: item 2 comes first, at x 0, and item 0 follows at 100.
    ASSERT_TRUE(header.SetOrderArray({2, 0, 1}));
    EXPECT_EQ(header.GetOrderArray(), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(header.GetItemRect(2), (HostRect{0, 0, 100, Qt().height()}));
    EXPECT_EQ(header.GetItemRect(0).left, 100);
    EXPECT_EQ(header.HitTest({50, 5}), 2);
    // Item 0 twice and item 2 missing is no permutation.
    EXPECT_FALSE(header.SetOrderArray({0, 0, 1}));
    EXPECT_TRUE(view.heard.empty()) << "the program's order change tells nothing";
    ASSERT_TRUE(header.DeleteItem(0));
    EXPECT_EQ(header.GetItemCount(), 2);
    // Indexes close up after the deletion, so the data of the former item 1 is now at 0.
    EXPECT_EQ(header.GetItemData(0), 0x10002);
    EXPECT_EQ(header.GetItemData(1), 0x10003);
    EXPECT_GT(header.GetPreferredHeight(), 0);
}

TEST_F(HostHeaderCtrlTest, AnItemDraggedElsewhereIsToldAfterTheMoveAndMayBePutBack) {
    auto drag = [this](int from, int to) {
        driver.Press(header, HostMouseButton::Left, {from, 12});
        // The distance must be a multiple of 10, or x steps past the target and the loop does not
        // end; 50 to 280 takes 23 steps.
        for (int x = from; x != to; x += (to > from ? 10 : -10)) {
            driver.Move(header, {x, 12}, HostModifiers::kLeftButton);
        }
        driver.Move(header, {to, 12}, HostModifiers::kLeftButton);
        driver.Release(header, HostMouseButton::Left, {to, 12});
    };
    drag(50, 280);
    EXPECT_EQ(header.GetOrderArray(), (std::vector<int>{1, 2, 0}));
    ASSERT_FALSE(view.heard.empty());
    EXPECT_EQ(view.heard.back(), (Heard{HostHeaderCtrl::kEndDrag, 0, -1}));
    for (const Heard& h : view.heard) {
        EXPECT_NE(h.code, HostHeaderCtrl::kItemClick) << "a drag is no click";
    }

    view.heard.clear();
    view.refuseMove = true;
    // Item 1 is now at x 50. Left at the end it would give {2, 0, 1}, so the unchanged order shows
    // the refusal.
    drag(50, 280);
    EXPECT_EQ(header.GetOrderArray(), (std::vector<int>{1, 2, 0})) << "put back where it was";
    ASSERT_FALSE(view.heard.empty());
    EXPECT_EQ(view.heard.back().code, HostHeaderCtrl::kEndDrag);
}

}  // namespace
