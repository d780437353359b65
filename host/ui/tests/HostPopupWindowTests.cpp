// Popups offscreen: shown without taking the activation or the focus from the window that has
// them, above it, transparent for the mouse, translucent on request and faded through the
// window opacity; no compositing manager offscreen, unless a test says there is one.
#include "host/ui/HostPopupWindow.h"

#include <gtest/gtest.h>

#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"

namespace {

class HostPopupWindowTest : public HostUiTest {};

TEST_F(HostPopupWindowTest, APopupShowsWithoutTakingTheFocusAndFadesByItsOpacity) {
    HostTestDriver driver;
    HostWindow owner;
    HostCreateParams p;
    p.rect = {100, 100, 500, 400};
    p.style = HostStyle::kOverlapped | HostStyle::kTabStop;
    ASSERT_TRUE(owner.Create(p));
    driver.Show(owner);
    owner.SetFocus();
    driver.Pump();
    ASSERT_EQ(HostWindow::GetFocus(), owner.Handle());

    for (const HostPopupLook look : {HostPopupLook::Opaque, HostPopupLook::Translucent}) {
        HostPopupWindow popup;
        ASSERT_TRUE(popup.CreatePopup(&owner, {150, 150, 250, 200}, look));
        EXPECT_FALSE(popup.IsVisible());
        EXPECT_EQ(popup.IsTranslucent(), look == HostPopupLook::Translucent);
        popup.ShowPopup();
        driver.Pump();
        EXPECT_TRUE(popup.IsVisible());
        EXPECT_EQ(HostWindow::GetFocus(), owner.Handle());
        EXPECT_EQ(popup.ClientToScreen({0, 0}), (HostPoint{150, 150}));
        for (const uint8_t alpha : {uint8_t{0}, uint8_t{96}, uint8_t{255}}) {
            popup.SetOpacity(alpha);
            EXPECT_EQ(popup.GetOpacity(), alpha);
        }
        popup.HidePopup();
        EXPECT_FALSE(popup.IsVisible());
        popup.Destroy();
    }
    owner.Destroy();
}

TEST_F(HostPopupWindowTest, OffscreenNothingCompositesUnlessATestSaysSo) {
    EXPECT_FALSE(HostPopupWindow::IsCompositing());
    HostPopupWindow::OverrideCompositingForTesting(true);
    EXPECT_TRUE(HostPopupWindow::IsCompositing());
    HostPopupWindow::ClearCompositingOverride();
    EXPECT_FALSE(HostPopupWindow::IsCompositing());
}

}  // namespace
