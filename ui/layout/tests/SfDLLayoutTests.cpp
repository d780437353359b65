// The layout engine on fake windows: the edge cases of each node as one table of cases, the
// centre-fixed border layout and the auto-align layout against numbers worked out by hand (odd
// widths, so the truncating halves show), the deferred pass with a failing add, and the caller
// limits that must neither fault nor change anything.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ui/layout/SfDLAbsoluteLayout.h"
#include "ui/layout/SfDLAlignLayout.h"
#include "ui/layout/SfDLBorderLayout.h"
#include "ui/layout/SfDLCfBorderLayout.h"
#include "ui/layout/SfDLExpansionLayout.h"
#include "ui/layout/SfDLFixedMarginLayout.h"
#include "ui/layout/SfDLHorizSplitLayout.h"
#include "ui/layout/SfDLRoot.h"
#include "ui/layout/tests/SfDLFakeWindow.h"

namespace {

// A node that answers a fixed size and counts how often it was asked.
class CountingItem final : public SfDLItem {
  public:
    explicit CountingItem(SfDLSize minimum) : minimum_(minimum) {}
    XpRect GetRect() override { return rect_; }
    // Answers like a plain window leaf, the larger of minimum and available on each axis, so it
    // can stand in for a pane while counting the queries.
    SfDLSize CalcSize(const SfDLSize& available) override {
        ++asked;
        return {std::max(minimum_.x, available.x), std::max(minimum_.y, available.y)};
    }
    void SetRect(const XpRect& rect, SfDLDeferHandle*) override { rect_ = rect; }
    int32_t CountWindows() override { return 0; }

    // Public so that a test can reset it to 0 just before the call it wants to measure.
    int asked = 0;

  private:
    SfDLSize minimum_;
    XpRect rect_;
};

// A split with a gap of 4 between a left pane of at least 10 and a right one of at least 50.
struct Split {
    SfDLFakeLeaf left = SfDLMakeFakeLeaf(10, 10);
    SfDLFakeLeaf right = SfDLMakeFakeLeaf(50, 10);
    SfDLHorizSplitLayout layout{4};
};

// The last argument of SetLeft is the maximum position; 0 sets none, which is why the clamp case
// below can reach 346 from a start at 100.
std::unique_ptr<Split> MakeSplit(int32_t position) {
    auto split = std::make_unique<Split>();
    split->layout.SetLeft(split->left.item, position, 0);
    split->layout.SetRight(split->right.item);
    return split;
}

// The name becomes part of the test's name, so it must be unique in the table and hold just
// letters, digits and underscores, as GoogleTest requires of parameter names.
struct EdgeCase {
    const char* name;
    std::function<void()> check;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name for the parameter;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << c.name;
}

class SfDLEdgeCaseTest : public ::testing::TestWithParam<EdgeCase> {};

// The checks use EXPECT macros inside the lambdas; their failures count against the test that is
// running, so one generic body serves the whole table.
TEST_P(SfDLEdgeCaseTest, Holds) {
    GetParam().check();
}

const EdgeCase kEdgeCases[] = {
    {"BorderWithOnlyACenterAnswersAsTheCenter",
     [] {
         SfDLFakeLeaf center = SfDLMakeFakeLeaf(50, 40);
         SfDLBorderLayout border;
         // The thickness of 99 has no effect on a center: offered (10, 10) the border still
         // answers the leaf's (50, 40).
         border.SetItem(kSfDLCenter, center.item, 99);
         for (SfDLSize available : {SfDLSize(200, 100), SfDLSize(10, 10), SfDLSize(0, 0)}) {
             EXPECT_EQ(border.CalcSize(available), center.item->CalcSize(available));
         }
         // The axes are settled separately: the width rises from 10 to the minimum of 50, while
         // the available height of 70 already exceeds 40.
         EXPECT_EQ(border.CalcSize(SfDLSize(10, 70)), SfDLSize(50, 70));
     }},
    {"BorderWithoutRegionsAnswersTheAvailableSize",
     [] {
         // With no region set there is no minimum to raise the answer, so the available size comes
         // back unchanged.
         SfDLBorderLayout border;
         EXPECT_EQ(border.CalcSize(SfDLSize(123, 45)), SfDLSize(123, 45));
         EXPECT_EQ(border.CountWindows(), 0);
     }},
    {"SplitPositionShrinksForGoodInANarrowRectangle",
     [] {
         // In 120 pixels the gap of 4 and the right pane's minimum of 50 leave 66 for the left
         // pane, so the wanted 100 is overwritten. Widening to 400 does not bring it back: the
         // right pane starts at 66 + 4 = 70 and takes all the new space.
         auto split = MakeSplit(100);
         split->layout.SetRect({0, 0, 120, 20}, nullptr);
         EXPECT_EQ(split->layout.GetSplitPosition(), 120 - 4 - 50);
         split->layout.SetRect({0, 0, 400, 20}, nullptr);
         EXPECT_EQ(split->layout.GetSplitPosition(), 66);
         EXPECT_EQ(split->left.window->Rect(), XpRect(0, 0, 66, 20));
         EXPECT_EQ(split->right.window->Rect(), XpRect(70, 0, 400, 20));
         EXPECT_EQ(split->layout.GetSplitterRect(), XpRect(66, 0, 70, 20));
     }},
    {"SplitPositionNeverBelowZero",
     [] {
         // The rectangle is 30 wide, and 30 - 4 - 50 = -24 is raised to 0. The left pane then gets
         // an empty width at x = 5, below its own minimum of 10: shrinking for the right pane does
         // not respect the left one's minimum.
         auto split = MakeSplit(20);
         split->layout.SetRect({5, 0, 35, 20}, nullptr);
         EXPECT_EQ(split->layout.GetSplitPosition(), 0);
         EXPECT_EQ(split->left.window->Rect(), XpRect(5, 0, 5, 20));
     }},
    {"ClampAtTheCurrentPositionAndBeyondTheMaximum",
     [] {
         SfDLFakeLeaf left = SfDLMakeFakeLeaf(10, 10);
         // A counting node instead of a window leaf, so the case can tell whether the clamp asks
         // the right pane for its minimum.
         XpSharedPtr<CountingItem> right = XpMakeShared<CountingItem>(SfDLSize(50, 10));
         SfDLHorizSplitLayout split(4);
         split.SetLeft(left.item, 100, 150);
         split.SetRight(right);
         split.SetRect({0, 0, 400, 20}, nullptr);
         EXPECT_EQ(split.ClampSplitPosition(100), 100);
         // SetRect and the first clamp may have asked already; the reset makes the count cover the
         // next call alone.
         right->asked = 0;
         // 200 lies beyond the maximum of 150, which is the answer without a query to the right
         // pane. The right pane would have allowed up to 400 - 4 - 50 = 346, so the maximum is the
         // tighter limit here.
         EXPECT_EQ(split.ClampSplitPosition(200), 150);
         EXPECT_EQ(right->asked, 0);
         EXPECT_EQ(split.ClampSplitPosition(5), 10);  // the left pane's minimum
     }},
    {"ClampMovingRightKeepsTheRightPanesMinimum",
     [] {
         auto split = MakeSplit(100);
         split->layout.SetRect({0, 0, 400, 20}, nullptr);
         // The right pane's minimum sets the limit at 346: 380 is pulled back to it, while 300
         // fits and passes unchanged.
         EXPECT_EQ(split->layout.ClampSplitPosition(380), 400 - 4 - 50);
         EXPECT_EQ(split->layout.ClampSplitPosition(300), 300);
         // With true the panes are placed within this call: the right one starts at 300 + 4
         // without another SetRect.
         split->layout.SetSplitPosition(300, true);
         EXPECT_EQ(split->right.window->Rect(), XpRect(304, 0, 400, 20));
     }},
    {"AutoHideLeafBelowItsMinimumIsHiddenAndAsksNothing",
     [] {
         SfDLFakeLeaf leaf = SfDLMakeFakeLeaf(50, 40, true);
         // The width of 30 is under the minimum of 50, so the ample height does not help; 60 by 45
         // covers both axes and is returned as offered.
         EXPECT_EQ(leaf.item->CalcSize(SfDLSize(30, 100)), SfDLSize(0, 0));
         EXPECT_EQ(leaf.item->CalcSize(SfDLSize(60, 45)), SfDLSize(60, 45));
         leaf.item->SetRect({0, 0, 30, 40}, nullptr);
         EXPECT_FALSE(leaf.window->visible);
         // Exactly the minimum counts as large enough. The list of shows has two entries, one per
         // SetRect, so the size queries above did not touch the visibility.
         leaf.item->SetRect({0, 0, 50, 40}, nullptr);
         EXPECT_TRUE(leaf.window->visible);
         EXPECT_EQ(leaf.window->shows, (std::vector<bool>{false, true}));
     }},
    {"HiddenShowControllableLeafTakesNoSpace",
     [] {
         // The window is 80 high, far above the center's 20. If the hidden leaf still counted, the
         // border's minimum would be 50 by 80 instead of the center's 20 by 20.
         auto window = XpMakeShared<SfDLFakeWindow>(XpRect(0, 0, 30, 80));
         auto west = XpMakeShared<SfDLWindowShowControllableItem>(window, true, false);
         SfDLFakeLeaf center = SfDLMakeFakeLeaf(20, 20);
         SfDLBorderLayout border;
         border.SetItem(kSfDLWest, west, 0);
         border.SetItem(kSfDLCenter, center.item, 0);
         EXPECT_EQ(border.GetSideThickness(kSfDLWest), 30);
         window->visible = false;
         EXPECT_EQ(border.GetSideThickness(kSfDLWest), 0);
         EXPECT_EQ(border.CalcSize(SfDLSize(0, 0)), SfDLSize(20, 20));
         border.SetRect({0, 0, 100, 50}, nullptr);
         EXPECT_EQ(center.window->Rect(), XpRect(0, 0, 100, 50));
         // Setting the region again replaces its entry, and a fixed thickness wins over the leaf's
         // answer: 25 is reserved though the window is still hidden.
         border.SetItem(kSfDLWest, west, 25);
         EXPECT_EQ(border.GetSideThickness(kSfDLWest), 25);
     }},
    {"AnchorOutsideTheCodesPlacesOnZeroToZero",
     [] {
         SfDLFakeLeaf leaf = SfDLMakeFakeLeaf(30, 20);
         SfDLAlignLayout align(10, 10);
         // The four distances run left, top, right, bottom. As 7 is no anchor, the two horizontal
         // 500s add nothing and the width stays at the layout's own 10; the height is the leaf's
         // 20 plus 5 from the top. Horizontally the leaf lands on a plain 0 to 0, not moved by the
         // rectangle's left edge of 40; vertically it starts at 50 + 5.
         align.Add(leaf.item, 7, kSfDLAnchorNear, 500, 5, 500, 0, 0, 0);
         EXPECT_EQ(align.CalcSize(SfDLSize(0, 0)), SfDLSize(10, 25));
         align.SetRect({40, 50, 140, 150}, nullptr);
         EXPECT_EQ(leaf.window->Rect(), XpRect(0, 55, 0, 75));
     }},
    {"MinimumSizeOfAnAllZeroWindowIsZero",
     [] {
         SfDLFakeLeaf center = SfDLMakeFakeLeaf(50, 40);
         SfDLRoot root(center.item);
         SfDLFakeWindow host(XpRect(0, 0, 0, 0), false);
         EXPECT_EQ(root.GetMinimumSize(host), SfDLSize(0, 0));
         // The frame is outer less client, 120 - 100 = 20 by 90 - 60 = 30, and the center's 50 by
         // 40 is added to it. The window's position of (300, 200) plays no part.
         SfDLFakeWindow framed(XpRect(300, 200, 420, 290), false);
         framed.client = {0, 0, 100, 60};
         EXPECT_EQ(root.GetMinimumSize(framed), SfDLSize(20 + 50, 30 + 40));
     }},
    {"LayoutBelowTheMinimumPlacesTheMinimumTreeFromTheOrigin",
     [] {
         SfDLFakeLeaf north = SfDLMakeFakeLeaf(80, 10);
         SfDLFakeLeaf center = SfDLMakeFakeLeaf(200, 100);
         auto border = XpMakeShared<SfDLBorderLayout>();
         border->SetItem(kSfDLNorth, north.item, 0);
         border->SetItem(kSfDLCenter, center.item, 0);
         SfDLRoot root(border);
         // The minimum is 200 wide, the larger of 80 and 200, and 10 + 100 = 110 high. The tree
         // gets that size instead of 50 by 50, so north is stretched to 200 as well.
         root.Layout(50, 50, false);
         EXPECT_EQ(north.window->Rect(), XpRect(0, 0, 200, 10));
         EXPECT_EQ(center.window->Rect(), XpRect(0, 10, 200, 110));
     }},
};

// The lambda replaces the numeric suffix GoogleTest would give, so a case can be picked by its
// name in a test filter.
INSTANTIATE_TEST_SUITE_P(Cases, SfDLEdgeCaseTest, ::testing::ValuesIn(kEdgeCases),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(SfDLCfBorderLayoutTest, CentreKeepsItsSizeAndTheBandsTakeTheTruncatedHalves) {
    SfDLFakeLeaf north = SfDLMakeFakeLeaf(40, 10);
    SfDLFakeLeaf south = SfDLMakeFakeLeaf(30, 12);
    SfDLFakeLeaf west = SfDLMakeFakeLeaf(20, 30);
    SfDLFakeLeaf east = SfDLMakeFakeLeaf(25, 35);
    SfDLFakeLeaf center = SfDLMakeFakeLeaf(61, 21);
    SfDLCfBorderLayout cf;
    cf.SetItem(kSfDLNorth, north.item, 7, 7);  // ignored outside the center
    cf.SetItem(kSfDLSouth, south.item, 0, 0);
    cf.SetItem(kSfDLWest, west.item, 0, 0);
    cf.SetItem(kSfDLEast, east.item, 0, 0);
    // The fixed width of 100 counts in the placement below, while the minimum size takes the
    // window's own 61.
    cf.SetItem(kSfDLCenter, center.item, 100, 0);  // height from the window: 21

    // Width 61 + 25 + 20 = 106 beats north's 40 and south's 30; height 21 + 10 + 12 = 43 beats
    // east's 35 and west's 30.
    EXPECT_EQ(cf.CalcSize(SfDLSize(0, 0)), SfDLSize(106, 43));
    // Each axis is raised on its own: 200 exceeds the minimum width of 106, but 30 is below the
    // minimum height of 43.
    EXPECT_EQ(cf.CalcSize(SfDLSize(200, 30)), SfDLSize(200, 43));
    EXPECT_EQ(cf.CountWindows(), 5);

    // 301 wide, 201 high: dx = (301 - 100) / 2 = 100, dy = (201 - 21) / 2 = 90.
    cf.SetRect({10, 20, 311, 221}, nullptr);
    EXPECT_EQ(cf.GetRect(), XpRect(10, 20, 311, 221));
    EXPECT_EQ(north.window->Rect(), XpRect(10, 20, 311, 110));
    EXPECT_EQ(south.window->Rect(), XpRect(10, 131, 311, 221));
    // West and east get the height between the bands, 21, though their windows ask for 30 and 35;
    // their width is dx, not their own 20 and 25.
    EXPECT_EQ(west.window->Rect(), XpRect(10, 110, 110, 131));
    EXPECT_EQ(east.window->Rect(), XpRect(211, 110, 311, 131));
    // The odd pixel of each axis goes to the center: 101 by 21.
    EXPECT_EQ(center.window->Rect(), XpRect(110, 110, 211, 131));
}

// In a deferred pass the windows report their old places until the commit: the bands are
// measured by the rectangles they were given, so the pass places as a pass at once does.
TEST(SfDLCfBorderLayoutTest, ADeferredPassPlacesAsAPassAtOnce) {
    SfDLFakeLeaf north = SfDLMakeFakeLeaf(40, 10);
    SfDLFakeLeaf west = SfDLMakeFakeLeaf(20, 30);
    SfDLFakeLeaf center = SfDLMakeFakeLeaf(61, 21);
    auto cf = XpMakeShared<SfDLCfBorderLayout>();
    cf->SetItem(kSfDLNorth, north.item, 0, 0);
    cf->SetItem(kSfDLWest, west.item, 0, 0);
    cf->SetItem(kSfDLCenter, center.item, 0, 0);
    // The batch factory keeps a reference to the log, so the log is declared before the root and
    // outlives it.
    SfDLFakeBatchLog log;
    SfDLRoot root(cf, SfDLFakeBeginDefer(log));
    // 301 by 201: dx = 120, dy = 90.
    root.Layout(301, 201, true);
    EXPECT_EQ(log.commits, 1);
    EXPECT_EQ(north.window->Rect(), XpRect(0, 0, 301, 90));
    // With no south region, west runs on to the bottom at 201. The center still stops dy above it,
    // 201 - 90 = 111, and dx before the right edge, 301 - 120 = 181.
    EXPECT_EQ(west.window->Rect(), XpRect(0, 90, 120, 201));
    EXPECT_EQ(center.window->Rect(), XpRect(120, 90, 181, 111));
}

TEST(SfDLCfBorderLayoutTest, AbsentRegionsLeaveTheirHalfToTheCenterEdges) {
    SfDLFakeLeaf north = SfDLMakeFakeLeaf(40, 10);
    SfDLFakeLeaf center = SfDLMakeFakeLeaf(33, 11);
    SfDLCfBorderLayout cf;
    cf.SetItem(kSfDLNorth, north.item, 0, 0);
    cf.SetItem(kSfDLCenter, center.item, 0, 0);  // 33 by 11 from the window
    // 100 by 51: dx = 67 / 2 = 33, dy = 40 / 2 = 20.
    cf.SetRect({0, 0, 100, 51}, nullptr);
    EXPECT_EQ(north.window->Rect(), XpRect(0, 0, 100, 20));
    // The center stays inset by dx and dy on the sides without a region too: 100 - 33 = 67 and 51
    // - 20 = 31. It is 34 wide, one more than its window, because halving 67 drops a pixel.
    EXPECT_EQ(center.window->Rect(), XpRect(33, 20, 67, 31));
}

TEST(SfDLAutoAlignLayoutTest, ItemsKeepTheirDistancesFromTheReferenceEdges) {
    const XpRect reference(10, 10, 211, 151);  // 201 by 141
    SfDLAutoAlignLayout align(reference);
    struct Placed {
        XpRect design;
        int32_t horizontal;
        int32_t vertical;
        XpRect expected;  // in {0, 0, 301, 181}
    };
    const Placed items[] = {
        // Near, near: 10 from the left, 20 from the top, 50 by 20.
        {{20, 30, 70, 50}, kSfDLAnchorNear, kSfDLAnchorNear, {10, 20, 60, 40}},
        // Far, far: 10 from the right and bottom, 51 by 41.
        {{150, 100, 201, 141}, kSfDLAnchorFar, kSfDLAnchorFar, {240, 130, 291, 171}},
        // Both, near: 20 from the left and 30 from the right; 50 from the top.
        {{30, 60, 181, 80}, kSfDLAnchorBoth, kSfDLAnchorNear, {20, 50, 271, 70}},
        // 7 on 0..0; both vertically: 30 from the top and 91 from the bottom.
        {{40, 40, 60, 60}, 7, kSfDLAnchorBoth, {0, 30, 0, 90}},
    };
    std::vector<SfDLFakeLeaf> leaves;
    for (const Placed& p : items) {
        SfDLFakeLeaf leaf = SfDLMakeFakeLeaf(1, 1);
        // Add is given no rectangle, so the window has to stand at its design place beforehand.
        // The leaf was made at 1 by 1 and keeps that as its minimum, whatever the window's size is
        // now.
        leaf.window->Move(p.design);
        align.Add(leaf.item, p.horizontal, p.vertical);
        leaves.push_back(leaf);
    }
    // The minimum is the size of the reference rectangle, not a sum over the leaves.
    EXPECT_EQ(align.CalcSize(SfDLSize(0, 0)), SfDLSize(201, 141));
    EXPECT_EQ(align.CalcSize(SfDLSize(300, 100)), SfDLSize(300, 141));
    EXPECT_EQ(align.CountWindows(), 4);
    // The new rectangle starts at (0, 0) rather than (10, 10) and is 100 wider and 40 higher than
    // the reference, so both the shift and the stretch show. The far item, for example, ends at
    // 301 - 10 = 291 and starts 51 before that, at 240.
    align.SetRect({0, 0, 301, 181}, nullptr);
    for (size_t i = 0; i < leaves.size(); ++i) {
        EXPECT_EQ(leaves[i].window->Rect(), items[i].expected) << i;
    }
}

TEST(SfDLAlignLayoutTest, PreferredSizeAndDistancesRaiseTheMinimum) {
    SfDLFakeLeaf leaf = SfDLMakeFakeLeaf(30, 20);
    SfDLAlignLayout align(10, 10);
    // Anchored far, the item uses its right distance of 7 and ignores the left one of 5. Anchored
    // on both sides, it counts top and bottom. The zeros at the end leave the preferred size to
    // the leaf, 30 by 20.
    align.Add(leaf.item, kSfDLAnchorFar, kSfDLAnchorBoth, 5, 3, 7, 4, 0, 0);
    EXPECT_EQ(align.CalcSize(SfDLSize(0, 0)), SfDLSize(30 + 7, 20 + 3 + 4));
    align.SetRect({0, 0, 100, 60}, nullptr);
    // Horizontally the leaf keeps its width: 100 - 7 = 93, less 30 is 63. Vertically it stretches
    // from 3 to 60 - 4 = 56.
    EXPECT_EQ(leaf.window->Rect(), XpRect(63, 3, 93, 56));
}

TEST(SfDLSingleChildLayoutTest, ExpansionMarginAndAbsoluteOffsets) {
    SfDLFakeLeaf inner = SfDLMakeFakeLeaf(60, 40);
    SfDLExpansionLayout expansion(inner.item, 2, 3, 4, 5);
    // The layout reports the inner rectangle without the expansion, 60 - 2 - 4 by 40 - 3 - 5. The
    // size query does not subtract it: its width below is the inner leaf's full 60.
    EXPECT_EQ(expansion.GetRect(), XpRect(0, 0, 54, 32));
    EXPECT_EQ(expansion.CalcSize(SfDLSize(10, 100)), SfDLSize(60, 100));
    expansion.SetRect({10, 10, 110, 60}, nullptr);
    // The inner window reaches past the given rectangle on all sides: 10 - 2, 10 - 3, 110 + 4 and
    // 60 + 5.
    EXPECT_EQ(inner.window->Rect(), XpRect(8, 7, 114, 65));
    expansion.SetExpansion(0, 0, 0, 0);
    // Starting from 1 makes sure the zeros come from the call and not from the initial values.
    int32_t l = 1, t = 1, r = 1, b = 1;
    expansion.GetExpansion(l, t, r, b);
    EXPECT_EQ(l + t + r + b, 0);
    EXPECT_EQ(inner.window->Rect(), XpRect(8, 7, 114, 65));  // stored, not placed

    SfDLFakeLeaf framed = SfDLMakeFakeLeaf(60, 40);
    SfDLFixedMarginLayout margin(framed.item, 1, 2, 3, 4);
    // The reverse of the expansion: the margins are added to the inner size, 60 + 1 + 3 by 40 + 2
    // + 4, and taken off again when placing.
    EXPECT_EQ(margin.GetRect(), XpRect(0, 0, 64, 46));
    EXPECT_EQ(margin.CalcSize(SfDLSize(0, 0)), SfDLSize(64, 46));
    EXPECT_EQ(margin.CalcSize(SfDLSize(100, 100)), SfDLSize(100, 100));
    margin.SetRect({0, 0, 100, 100}, nullptr);
    EXPECT_EQ(framed.window->Rect(), XpRect(1, 2, 97, 96));

    SfDLFakeLeaf fixed = SfDLMakeFakeLeaf(25, 15);
    SfDLAbsoluteLayout absolute(40, 30);
    absolute.Add(7, 9, fixed.item);
    EXPECT_EQ(absolute.GetRect(), XpRect(0, 0, 40, 30));
    EXPECT_EQ(absolute.CalcSize(SfDLSize(5, 50)), SfDLSize(40, 50));
    absolute.SetRect({100, 200, 300, 400}, nullptr);
    // The child keeps its own 25 by 15 at the offset (7, 9) from the rectangle's corner; the 200
    // by 200 given to the layout does not stretch it.
    EXPECT_EQ(fixed.window->Rect(), XpRect(107, 209, 132, 224));
}

TEST(SfDLWindowItemTest, AMoveAtOnceInvalidatesTheParentOrRepaintsTheWindow) {
    SfDLFakeLeaf parentSide = SfDLMakeFakeLeaf(10, 10, false, true);
    parentSide.item->SetRect({5, 6, 25, 36}, nullptr);
    EXPECT_EQ(parentSide.window->invalidatedInParent, (std::vector<XpRect>{{5, 6, 25, 36}}));
    EXPECT_EQ(parentSide.window->updates, 0);

    SfDLFakeLeaf own = SfDLMakeFakeLeaf(10, 10, false, false);
    own.item->SetRect({5, 6, 25, 36}, nullptr);
    EXPECT_TRUE(own.window->invalidatedInParent.empty());
    EXPECT_EQ(own.window->updates, 1);

    // A window without a parent is moved but neither invalidated nor repainted, even though the
    // leaf was made with invalidateParent set.
    auto top = XpMakeShared<SfDLFakeWindow>(XpRect(300, 200, 340, 230), false);
    SfDLWindowItem topItem(top, true, false);
    EXPECT_EQ(topItem.GetRect(), XpRect(0, 0, 40, 30));
    topItem.SetRect({300, 200, 350, 250}, nullptr);
    EXPECT_EQ(top->moves, 1);
    EXPECT_TRUE(top->invalidatedInParent.empty());
    EXPECT_EQ(top->updates, 0);
}

class SfDLDeferTest : public ::testing::Test {
  protected:
    void SetUp() override {
        border_ = XpMakeShared<SfDLBorderLayout>();
        // An auto-hide leaf prefers (0, 0): the band takes a fixed thickness.
        border_->SetItem(kSfDLNorth, north_.item, 10);
        border_->SetItem(kSfDLWest, west_.item, 0);
        border_->SetItem(kSfDLCenter, center_.item, 0);
    }

    SfDLFakeLeaf north_ = SfDLMakeFakeLeaf(10, 10, true);
    SfDLFakeLeaf west_ = SfDLMakeFakeLeaf(20, 10);
    SfDLFakeLeaf center_ = SfDLMakeFakeLeaf(30, 30);
    XpSharedPtr<SfDLBorderLayout> border_;
    // GoogleTest builds a new fixture for each test, so the log and the leaves start fresh. As a
    // member, the log also outlives the roots made in the test bodies, whose factories refer to
    // it.
    SfDLFakeBatchLog log_;
};

TEST_F(SfDLDeferTest, OneBatchSizedByTheWindowCountMovesEverythingAtCommit) {
    SfDLRoot root(border_, SfDLFakeBeginDefer(log_));
    root.Layout(200, 100, true);
    EXPECT_EQ(log_.begun, 1);
    EXPECT_EQ(log_.beginCount, 3);
    EXPECT_EQ(log_.added, 3);
    EXPECT_EQ(log_.commits, 1);
    // Moved once each, by the commit; the auto-hide show came at once.
    EXPECT_EQ(north_.window->moves, 1);
    EXPECT_EQ(north_.window->shows, (std::vector<bool>{true}));
    EXPECT_EQ(north_.window->Rect(), XpRect(0, 0, 200, 10));
    EXPECT_EQ(west_.window->Rect(), XpRect(0, 10, 20, 100));
    EXPECT_EQ(center_.window->Rect(), XpRect(20, 10, 200, 100));
    // The leaf returns right after a successful add, so a batched move brings no invalidation of
    // its own.
    EXPECT_TRUE(center_.window->invalidatedInParent.empty());
}

TEST_F(SfDLDeferTest, AFailedAddMovesTheRestAtOnceAndSkipsTheCommit) {
    // Indices count from 0. The failed add clears the shared handle, so west moves at once and
    // center does not try the batch at all: two adds are counted, not three, and there is nothing
    // left to commit.
    log_.failAdd = 1;  // the west's, after the north's went into the batch
    SfDLRoot root(border_, SfDLFakeBeginDefer(log_));
    root.Layout(200, 100, true);
    EXPECT_EQ(log_.added, 2);
    EXPECT_EQ(log_.commits, 0);
    EXPECT_EQ(north_.window->moves, 0);  // its move went down with the batch
    EXPECT_EQ(west_.window->Rect(), XpRect(0, 10, 20, 100));
    EXPECT_EQ(center_.window->Rect(), XpRect(20, 10, 200, 100));
    EXPECT_EQ(center_.window->invalidatedInParent.size(), 1u);
}

// Three ways to end up without a batch: no factory, defer off, and a factory that returns null.
// The widths of 200, 150 and 120 differ so that a pass that moved nothing would show.
TEST_F(SfDLDeferTest, WithoutDeferOrWithoutABatchTheWindowsMoveAtOnce) {
    SfDLRoot plain(border_);
    plain.Layout(200, 100, true);
    EXPECT_EQ(center_.window->moves, 1);
    SfDLRoot deferred(border_, SfDLFakeBeginDefer(log_));
    deferred.Layout(150, 100, false);
    EXPECT_EQ(log_.begun, 0);
    EXPECT_EQ(center_.window->Rect(), XpRect(20, 10, 150, 100));
    SfDLRoot none(border_, [](int32_t) { return std::unique_ptr<ISfDLDeferBatch>(); });
    none.Layout(120, 100, true);
    EXPECT_EQ(center_.window->Rect(), XpRect(20, 10, 120, 100));
}

TEST(SfDLCallerLimitsTest, BadRegionIndicesChangeNothingAndReadZero) {
    SfDLFakeLeaf leaf = SfDLMakeFakeLeaf(30, 20);
    SfDLBorderLayout border;
    border.SetItem(-1, leaf.item, 5);
    border.SetItem(5, leaf.item, 5);
    EXPECT_EQ(border.CountWindows(), 0);
    border.SetItem(kSfDLNorth, leaf.item, 0);
    for (int32_t region : {-1, 4, 5, 1000}) {
        EXPECT_EQ(border.GetSideThickness(region), 0) << region;
    }
    EXPECT_EQ(border.GetSideThickness(kSfDLNorth), 20);
    // A null item empties the region, so the count falls back to 0.
    border.SetItem(kSfDLNorth, XpSharedPtr<SfDLItem>(), 0);
    EXPECT_EQ(border.CountWindows(), 0);

    SfDLCfBorderLayout cf;
    cf.SetItem(9, leaf.item, 1, 1);
    EXPECT_EQ(cf.CountWindows(), 0);
}

TEST(SfDLCallerLimitsTest, ASplitWithoutPanesTreatsThemAsEmptySpace) {
    SfDLHorizSplitLayout split(6);
    // Without panes just the gap is left, 6 wide and 0 high. With no pane minimums to respect, the
    // clamp passes 40 through and merely raises -3 to 0.
    EXPECT_EQ(split.CalcSize(SfDLSize(0, 0)), SfDLSize(6, 0));
    EXPECT_EQ(split.CountWindows(), 0);
    split.SetRect({0, 0, 100, 50}, nullptr);
    EXPECT_EQ(split.ClampSplitPosition(40), 40);
    EXPECT_EQ(split.ClampSplitPosition(-3), 0);

    SfDLFakeLeaf left = SfDLMakeFakeLeaf(10, 10);
    SfDLHorizSplitLayout onlyLeft(6);
    onlyLeft.SetLeft(left.item, 30, 0);
    onlyLeft.SetRect({0, 0, 100, 50}, nullptr);
    EXPECT_EQ(left.window->Rect(), XpRect(0, 0, 30, 50));
    EXPECT_EQ(onlyLeft.CountWindows(), 1);
}

TEST(SfDLCallerLimitsTest, ALeafWhoseWindowIsGoneKeepsItsRectangleAndMovesNothing) {
    SfDLFakeLeaf leaf = SfDLMakeFakeLeaf(30, 20);
    leaf.item->SetRect({5, 5, 45, 35}, nullptr);
    leaf.window->exists = false;
    EXPECT_EQ(leaf.item->GetRect(), XpRect(5, 5, 45, 35));
    // The leaf returns before it stores the new rectangle, so the move count stays at 1 and (5, 5,
    // 45, 35) remains the answer. The leaf still counts as one window, so a batch is sized as if
    // the window were there.
    leaf.item->SetRect({0, 0, 90, 90}, nullptr);
    EXPECT_EQ(leaf.window->moves, 1);
    EXPECT_EQ(leaf.item->GetRect(), XpRect(5, 5, 45, 35));
    EXPECT_EQ(leaf.item->CountWindows(), 1);
}

}  // namespace
