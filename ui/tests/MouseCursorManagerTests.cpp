// The cursor stack and busy count over the window layer's cursors: the working arrow for the
// arrow while busy and the arrow back at once after, pops in order and the arrow from an empty
// stack, a scope that pops only what it pushed, and the drop-target helper's registration.
#include <gtest/gtest.h>

#include "host/ui/HostCursor.h"
#include "host/ui/HostWindow.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "ui/MouseCursorManager.h"
#include "ui/SfDropTargetHelper.h"

namespace {

using Shape = HostCursorShape;

class MouseCursorManagerTest : public HostUiTest {};

TEST_F(MouseCursorManagerTest, BusyShowsTheWorkingArrowForTheArrowOnly) {
    MouseCursorManager m;
    m.SetBusy(true);
    EXPECT_EQ(HostCursor::Current().Shape(), Shape::AppStarting);
    m.SetCursorHandle(HostCursor(Shape::Arrow));
    EXPECT_EQ(HostCursor::Current().Shape(), Shape::AppStarting);
    m.SetCursorHandle(HostCursor(Shape::Hand));
    EXPECT_EQ(HostCursor::Current().Shape(), Shape::Hand);
    m.SetBusy(false);
    EXPECT_EQ(HostCursor::Current().Shape(), Shape::Arrow);
    EXPECT_FALSE(m.IsBusy());
}

TEST_F(MouseCursorManagerTest, PushesPopInOrderAndAnEmptyStackShowsTheArrow) {
    MouseCursorManager m;
    EXPECT_TRUE(m.PushStandardCursor(MouseCursorManager::kWait));
    EXPECT_TRUE(m.PushStandardCursor(MouseCursorManager::kHand));
    EXPECT_FALSE(m.PushStandardCursor(7));
    EXPECT_FALSE(m.PushCursor(HostCursor::Null()));
    EXPECT_FALSE(m.PushCursorResource(1));  // no such cursor
    EXPECT_EQ(HostCursor::Current().Shape(), Shape::Hand);
    m.PopCursor();
    EXPECT_EQ(HostCursor::Current().Shape(), Shape::Wait);
    m.PopCursor();
    EXPECT_EQ(HostCursor::Current().Shape(), Shape::Arrow);
    HostCursor::Set(HostCursor(Shape::Cross));
    m.PopCursor();
    EXPECT_EQ(HostCursor::Current().Shape(), Shape::Arrow);
    EXPECT_EQ(m.Depth(), 0u);
}

TEST_F(MouseCursorManagerTest, AScopePopsOnlyWhatItPushed) {
    MouseCursorManager m;
    MouseCursorManager::InstallMain(&m);
    ASSERT_TRUE(m.PushStandardCursor(MouseCursorManager::kWait));
    {
        MouseCursorScope missing(MouseCursorResourceId{1});
        EXPECT_EQ(m.Depth(), 1u);
    }
    EXPECT_EQ(m.Depth(), 1u);
    EXPECT_EQ(m.Current().Shape(), Shape::Wait);
    {
        MouseCursorScope hand(MouseCursorManager::kHand);
        EXPECT_EQ(HostCursor::Current().Shape(), Shape::Hand);
    }
    EXPECT_EQ(HostCursor::Current().Shape(), Shape::Wait);
    MouseCursorManager::InstallMain(nullptr);
    EXPECT_NE(&MouseCursorManager::Main(), &m);
}

TEST_F(MouseCursorManagerTest, TheDropTargetHelperRegistersACreatedWindow) {
    SfDropTargetHelper helper;
    HostWindow window;
    EXPECT_FALSE(helper.Register(window));
    HostCreateParams p;
    p.rect = {0, 0, 100, 100};
    p.style = HostStyle::kOverlapped;
    ASSERT_TRUE(window.Create(p));
    EXPECT_TRUE(helper.Register(window));
    helper.Revoke();
    EXPECT_FALSE(helper.IsRegistered());
}

}  // namespace
