// The curve editor's mouse: a press on the curve adds a point and drags it, a press elsewhere
// does nothing, an inner point leaves with the mouse and comes back with it, end points stay
// between their neighbours, a double click removes inner points only, the parent hears of the
// changes 300 ms after the last move (virtual time), at the release (or the loss of the mouse)
// and after a removal, and the cursor tells what a press would do.
#include <gtest/gtest.h>

#include "host/ui/HostCursor.h"
#include "viewer/ui/tests/ToneCurveEditWndTestSupport.h"

namespace {

using tone_curve_test::ToneCurveEditTest;

// Each test sends mouse input to the editor at client pixels, then reads the result back from the
// controller's current curve and from the count of changes the parent was told of. Curve units run
// from 0 to 1 with y upwards while client y runs downwards, so pixel (x, y) stands for (x/255, 1 -
// y/255). Time passes only through AdvanceTime, which makes the notification delay exact. The
// curve starts as the identity with its two end points, so an added point gets index 1.
constexpr double kCurvePixel = 1.0 / 255;  // one client pixel in curve units

TEST_F(ToneCurveEditTest, APressFarFromTheCurveAndItsPointsChangesNothing) {
    // The identity is the diagonal, so these lie well off it; the last is on the bottom edge, 0.3
    // away from the end point at the origin.
    for (const HostPoint p : {At(0.1, 0.9), At(0.9, 0.1), At(0.5, 0.2), At(0.3, 0.0)}) {
        Press(p);
        EXPECT_FALSE(editor_.IsDragging()) << p.x << "," << p.y;
        Release(p);
        EXPECT_TRUE(Current().IsIdentity()) << p.x << "," << p.y;
    }
    EXPECT_EQ(Changes(), 0);
}

TEST_F(ToneCurveEditTest, APressOnTheCurveAddsAPointThatAReleaseAtOnceKeeps) {
    Press(At(0.5, 0.5));
    ASSERT_EQ(Current().GetPointCount(), 3);
    EXPECT_NEAR(Current().GetPoint(1)->x, 0.5, kCurvePixel);
    EXPECT_NEAR(Current().GetPoint(1)->y, 0.5, kCurvePixel);
    EXPECT_TRUE(editor_.IsDragging());
    EXPECT_EQ(editor_.GetSelectedPoint(), 1);
    EXPECT_EQ(HostCursor::Current().ResourceId(), ToneCurveEditWnd::kCursorDraggingId);
    Release(At(0.5, 0.5));
    EXPECT_FALSE(editor_.IsDragging());
    EXPECT_EQ(Current().GetPointCount(), 3);
    EXPECT_EQ(Changes(), 1);
    // The mouse still rests on the new point, so the cursor goes from dragging to hovering over a
    // point, not back to the arrow.
    EXPECT_EQ(HostCursor::Current().ResourceId(), ToneCurveEditWnd::kCursorOverPointId);
    // The other channels' curves are not touched.
    EXPECT_TRUE(controller_.FindChannel(ToneCurveChannel::kRed)->curve.IsIdentity());
}

TEST_F(ToneCurveEditTest, AnInnerPointDraggedOutIsRemovedAndComesBackInTheSameDrag) {
    Press(At(0.5, 0.5));
    const struct {
        HostPoint mouse;
        int count;
        double x, y;  // of point 1 when there are three
    } steps[] = {
        {{128, 100}, 3, 128.0 / 255, 1 - 100.0 / 255},
        {{-20, 128}, 2, 0, 0},
        {At(0.7, 0.2), 3, 0.7, 0.2},
        {{128, 300}, 2, 0, 0},
        {{300, 10}, 2, 0, 0},
        {{64, 64}, 3, 64.0 / 255, 1 - 64.0 / 255},
    };
    // No release comes between the steps, so every return happens within one drag. The fourth and
    // fifth both lie outside, which checks that a further move outside leaves the two end points
    // alone. In the first, y 100 gives 1 - 100/255, about 0.608.
    for (const auto& step : steps) {
        Drag(step.mouse);
        ASSERT_EQ(Current().GetPointCount(), step.count) << step.mouse.x << "," << step.mouse.y;
        // While the point is out, nothing is selected, yet the drag must live on for a later step
        // to bring the point back.
        EXPECT_EQ(editor_.GetSelectedPoint(), step.count == 3 ? 1 : -1);
        if (step.count == 3) {
            EXPECT_NEAR(Current().GetPoint(1)->x, step.x, kCurvePixel);
            EXPECT_NEAR(Current().GetPoint(1)->y, step.y, kCurvePixel);
        }
    }
    Release({64, 64});
    EXPECT_EQ(Current().GetPointCount(), 3);
    // No virtual time passes during the drag, so the delayed notice never fires and the release
    // alone accounts for the one change.
    EXPECT_EQ(Changes(), 1);
}

TEST_F(ToneCurveEditTest, EndPointsFollowTheMouseAnywhereButKeepTheirXBetweenTheirLimits) {
    // The inner point is the neighbour that limits both end points: index 0 stays within 0.001 to
    // 0.499 and index 2 within 0.501 to 0.999. Mouse x 200 would be 0.784, so the first case stops
    // at 0.499.
    Current().AddPoint({0.5, 0.5});
    const struct {
        HostPoint press;
        int index;
        HostPoint mouse;
        double x, y;
    } cases[] = {
        {At(0, 0), 0, {200, 100}, 0.5 - 0.001, 1 - 100.0 / 255},
        {At(0, 0), 0, {-50, 300}, 0.001, 0},
        {At(0, 0), 0, {400, -50}, 0.5 - 0.001, 1},
        {At(0, 0), 0, {30, 128}, 30.0 / 255, 1 - 128.0 / 255},
        {At(1, 1), 2, {-100, 300}, 0.5 + 0.001, 0},
        {At(1, 1), 2, {300, -10}, 1 - 0.001, 1},
    };
    for (const auto& c : cases) {
        // The previous case left the end point elsewhere; back in its corner, the press at that
        // corner finds it again.
        Current().SetPoint(c.index, {c.index == 0 ? 0.0 : 1.0, c.index == 0 ? 0.0 : 1.0});
        Press(c.press);
        ASSERT_EQ(editor_.GetSelectedPoint(), c.index);
        Drag(c.mouse);
        ASSERT_EQ(Current().GetPointCount(), 3) << c.mouse.x << "," << c.mouse.y;
        EXPECT_NEAR(Current().GetPoint(c.index)->x, c.x, 1e-9) << c.mouse.x << "," << c.mouse.y;
        EXPECT_NEAR(Current().GetPoint(c.index)->y, c.y, 1e-9) << c.mouse.x << "," << c.mouse.y;
        Release(c.mouse);
    }
}

TEST_F(ToneCurveEditTest, ADoubleClickRemovesAnInnerPointOnlyAndTellsTheParentOnce) {
    Current().AddPoint({0.5, 0.5});
    for (const HostPoint end : {At(0, 0), At(1, 1)}) {
        driver_.DoubleClick(editor_, HostMouseButton::Left, end);
        EXPECT_EQ(Current().GetPointCount(), 3);
    }
    EXPECT_EQ(Changes(), 0);
    // As a user clicks twice: the first click drags the point without moving it.
    Press(At(0.5, 0.5));
    // A release tells the parent even though the point never moved, hence one change before the
    // double click.
    Release(At(0.5, 0.5));
    ASSERT_EQ(Changes(), 1);
    driver_.DoubleClick(editor_, HostMouseButton::Left, At(0.5, 0.5));
    // The second click's release comes after the point is gone and must add no notice: one from
    // the first release and one from the removal make two.
    Release(At(0.5, 0.5));
    EXPECT_EQ(Current().GetPointCount(), 2);
    EXPECT_EQ(editor_.GetSelectedPoint(), -1);
    EXPECT_EQ(Changes(), 2);
    driver_.AdvanceTime(1000);
    EXPECT_EQ(Changes(), 2);
}

TEST_F(ToneCurveEditTest, WhileDraggingTheParentHearsThreeHundredMillisecondsAfterTheLastMove) {
    Press(At(0.5, 0.5));
    driver_.AdvanceTime(200);
    Drag(At(0.5, 0.7));
    // By now 499 ms have passed since the press but only 299 since the move, so a delay counted
    // from the press would already have told the parent.
    driver_.AdvanceTime(299);
    EXPECT_EQ(Changes(), 0);
    driver_.AdvanceTime(1);
    EXPECT_EQ(Changes(), 1);
    // The timer stopped itself: a resting mouse is told of once.
    driver_.AdvanceTime(1000);
    EXPECT_EQ(Changes(), 1);
    Drag(At(0.5, 0.8));
    // Only half the delay has passed, so the second change comes from the release and not from the
    // timer.
    driver_.AdvanceTime(150);
    Release(At(0.5, 0.8));
    EXPECT_EQ(Changes(), 2);
    // The release stopped the timer of the last move.
    driver_.AdvanceTime(1000);
    EXPECT_EQ(Changes(), 2);
}

TEST_F(ToneCurveEditTest, ADragThatLosesTheMouseToAnotherWindowEndsAsAtARelease) {
    Press(At(0.5, 0.5));
    Drag(At(0.5, 0.7));
    ASSERT_TRUE(editor_.IsDragging());
    // Another window taking the capture ends the drag without any button release.
    parent_.SetCapture();
    EXPECT_FALSE(editor_.IsDragging());
    EXPECT_EQ(Changes(), 1);
    EXPECT_EQ(editor_.GetCursorKind(), ToneCurveEditWnd::CursorKind::OverPoint);
    // The parent still holds the capture here, so it is given up before the test goes on.
    HostWindow::ReleaseCapture();
    // The drag's timer went with it.
    driver_.AdvanceTime(1000);
    EXPECT_EQ(Changes(), 1);
    EXPECT_EQ(Current().GetPointCount(), 3);
}

TEST_F(ToneCurveEditTest, HoveringSelectsThePointUnderTheMouseAndShowsWhatAPressWouldDo) {
    const struct {
        HostPoint mouse;
        int selected;
        ToneCurveEditWnd::CursorKind kind;
        uint32_t resource;  // 0: the system arrow
    } steps[] = {
        {At(0.5, 0.5), -1, ToneCurveEditWnd::CursorKind::OverCurve,
         ToneCurveEditWnd::kCursorOverCurveId},
        {At(0.02, 0.03), 0, ToneCurveEditWnd::CursorKind::OverPoint,
         ToneCurveEditWnd::kCursorOverPointId},
        {At(0.1, 0.9), -1, ToneCurveEditWnd::CursorKind::Arrow, 0},
        {At(0.97, 0.99), 1, ToneCurveEditWnd::CursorKind::OverPoint,
         ToneCurveEditWnd::kCursorOverPointId},
    };
    // The second and fourth positions are near the diagonal as well as near an end point, and the
    // point wins over the curve. With only two points, the right end has index 1.
    for (const auto& step : steps) {
        driver_.Move(editor_, step.mouse);
        EXPECT_EQ(editor_.GetSelectedPoint(), step.selected) << step.mouse.x << "," << step.mouse.y;
        EXPECT_EQ(editor_.GetCursorKind(), step.kind) << step.mouse.x << "," << step.mouse.y;
        const HostCursor cursor = HostCursor::Current();
        EXPECT_EQ(cursor.ResourceId(), step.resource) << step.mouse.x << "," << step.mouse.y;
        if (step.resource == 0) {
            EXPECT_EQ(cursor.Shape(), HostCursorShape::Arrow);
        } else {
            EXPECT_FALSE(cursor.IsNull()) << "cursor resource " << step.resource;
        }
    }
    EXPECT_TRUE(Current().IsIdentity());
    EXPECT_EQ(Changes(), 0);
}

TEST_F(ToneCurveEditTest, WithoutACurrentCurveOrInAWindowOnePixelWideTheMouseDoesNothing) {
    // The second editor works on the same controller, so an edit made through it would show in the
    // curve checked below.
    ToneCurveEditWnd thin(controller_);
    CreateEditor(thin, 1, 50);
    for (const HostPoint p : {HostPoint{0, 0}, HostPoint{0, 25}, HostPoint{0, 49}}) {
        driver_.Press(thin, HostMouseButton::Left, p, HostModifiers::kLeftButton);
        EXPECT_FALSE(thin.IsDragging());
        driver_.Release(thin, HostMouseButton::Left, p);
        driver_.DoubleClick(thin, HostMouseButton::Left, p);
    }
    thin.Destroy();
    EXPECT_TRUE(Current().IsIdentity());

    // With these channels gone there is no current curve, so from here the test looks only at the
    // drag state and the count of changes.
    for (int key : {4, 0, 1, 2}) {
        controller_.RemoveChannelForTesting(key);
    }
    Press(At(0.5, 0.5));
    EXPECT_FALSE(editor_.IsDragging());
    Drag(At(0.5, 0.8));
    Release(At(0.5, 0.8));
    driver_.DoubleClick(editor_, HostMouseButton::Left, At(0.5, 0.5));
    // Well past the 300 ms delay, so a timer started by the drag would have shown up in the count.
    driver_.AdvanceTime(1000);
    EXPECT_EQ(Changes(), 0);
}

}  // namespace
