// The layout engine on real windows, offscreen: a leaf reads its child's rectangle in the
// parent's client coordinates, a deferred pass moves every child of a border layout with a
// split, the host's minimum size holds the tree's minimum and its frame, a leaf whose window was
// destroyed moves nothing, and a window of another kind cannot join a window-layer batch.
#include <gtest/gtest.h>

#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "ui/layout/SfDLBorderLayout.h"
#include "ui/layout/SfDLHorizSplitLayout.h"
#include "ui/layout/tests/SfDLFakeWindow.h"
#include "ui/layout/tests/SfDLTestWindows.h"

namespace {

class SfDLHostWindowTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(host_.CreateTop({100, 100, 700, 500}, u"SfDLHostWindowTest"));
        driver_.Show(host_);
    }
    void TearDown() override {
        host_.Destroy();
        HostUiTest::TearDown();
    }

    HostTestDriver driver_;
    SfDLLayoutHost host_;
};

HostRect RectOf(const HostWindow& w, const HostWindow& parent) {
    const HostRect screen = w.GetWindowRect();
    const HostPoint at = parent.ScreenToClient({screen.left, screen.top});
    return {at.x, at.y, at.x + screen.Width(), at.y + screen.Height()};
}

TEST_F(SfDLHostWindowTest, ALeafReadsItsChildInTheParentsClientCoordinates) {
    SfDLFlatWindow child(0x000000FF);
    ASSERT_TRUE(child.CreateChild(host_, {12, 34, 112, 84}));
    SfDLHostWindow window(child);
    EXPECT_TRUE(window.HasParent());
    EXPECT_EQ(window.GetOuterRect(), XpRect(12, 34, 112, 84));
    auto leaf = child.Leaf();
    EXPECT_EQ(leaf->CalcSize(SfDLSize(0, 0)), SfDLSize(100, 50));
    leaf->SetRect({20, 30, 220, 130}, nullptr);
    EXPECT_EQ(RectOf(child, host_), (HostRect{20, 30, 220, 130}));
    child.Destroy();
    EXPECT_FALSE(window.Exists());
    leaf->SetRect({0, 0, 10, 10}, nullptr);
    EXPECT_EQ(leaf->GetRect(), XpRect(20, 30, 220, 130));
}

TEST_F(SfDLHostWindowTest, ADeferredPassMovesEveryChildOfTheTree) {
    SfDLFlatWindow north(0x000000FF), left(0x0000FF00), right(0x00FF0000), south(0x0000FFFF);
    ASSERT_TRUE(north.CreateChild(host_, {0, 0, 200, 30}));
    ASSERT_TRUE(left.CreateChild(host_, {0, 0, 100, 50}));
    ASSERT_TRUE(right.CreateChild(host_, {0, 0, 150, 50}));
    ASSERT_TRUE(south.CreateChild(host_, {0, 0, 200, 40}));
    auto split = XpMakeShared<SfDLHorizSplitLayout>(6);
    split->SetLeft(left.Leaf(), 250, 0);
    split->SetRight(right.Leaf());
    auto border = XpMakeShared<SfDLBorderLayout>();
    border->SetItem(kSfDLNorth, north.Leaf(), 0);
    border->SetItem(kSfDLSouth, south.Leaf(), 0);
    border->SetItem(kSfDLCenter, split, 0);
    host_.SetTree(border);
    EXPECT_EQ(border->CountWindows(), 4);

    host_.SetClientSize(601, 401);
    driver_.Pump();
    EXPECT_EQ(RectOf(north, host_), (HostRect{0, 0, 601, 30}));
    EXPECT_EQ(RectOf(left, host_), (HostRect{0, 30, 250, 361}));
    EXPECT_EQ(RectOf(right, host_), (HostRect{256, 30, 601, 361}));
    EXPECT_EQ(RectOf(south, host_), (HostRect{0, 361, 601, 401}));

    // The outer size at which the client area holds the minimum: 100 + 6 + 150 by 30 + 50 + 40.
    const HostRect outer = host_.GetWindowRect();
    const HostRect client = host_.GetClientRect();
    EXPECT_EQ(
        host_.Root()->GetMinimumSize(SfDLHostWindow(host_)),
        SfDLSize(outer.Width() - client.Width() + 256, outer.Height() - client.Height() + 120));
}

TEST_F(SfDLHostWindowTest, AWindowOfAnotherKindCannotJoinTheBatch) {
    SfDLHostDeferBatch batch(1);
    SfDLFakeWindow fake(XpRect(0, 0, 10, 10));
    EXPECT_FALSE(batch.Add(fake, XpRect(0, 0, 20, 20)));
    SfDLFlatWindow child(0x000000FF);
    ASSERT_TRUE(child.CreateChild(host_, {0, 0, 10, 10}));
    SfDLHostWindow window(child);
    EXPECT_TRUE(batch.Add(window, XpRect(5, 5, 25, 25)));
    EXPECT_EQ(RectOf(child, host_), (HostRect{0, 0, 10, 10}));
    batch.Commit();
    EXPECT_EQ(RectOf(child, host_), (HostRect{5, 5, 25, 25}));
}

}  // namespace
