// The contents pane against a real X server and window manager (this program runs under
// Xvfb with openbox, xdotool gives the input): Ctrl held while the wheel turns up over the
// grid zooms the browser from 1.0 to 1.5 without scrolling, and once the window is closed the
// settings store's user hive, read with the sqlite3 shell, holds "BrowserView_ZoomRatio" 1500.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/BrowserView.h"
#include "app/ZoomController.h"
#include "browser/core/BbBrowserManager.h"
#include "browser/core/browsers/BbBrowser.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIViewContents.h"
#include "browser/view/tests/BbCalendarTestSupport.h"
#include "framework/FfApplication.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "platform/XpRegistry.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShell.h"

namespace browserviewx11test {

using x11test::Shell;

class Pane final : public BrowserView {
  public:
    using BrowserView::BrowserView;
    ~Pane() override { Destroy(); }
};

class BrowserViewX11Test : public HostUiTest {};

TEST_F(BrowserViewX11Test, CtrlAndARealWheelTurnZoomAndTheRatioIsKept) {
    FfTestApplication app;
    ASSERT_TRUE(app.CopyProgramFile("Strings.xml"));
    ASSERT_NE(app.Create(), nullptr);
    // The section the frame's placement makes.
    XpRegistry::Close(
        XpRegistry::Open(FfGetApplication()->GetRegistryAppKey() + XpStringT(u"/WindowPlacement"),
                         kXpRegistryRootUser, kXpRegistryReadWrite));
    BbBrowserManager* manager = FfGetApplication()->GetBrowserManager();
    const XpSharedPtr<BbBrowser> browser = manager->CreateBrowser();
    const auto view =
        XfMakeSharedView<BbUIViewContents>(FfGetApplication()->GetContentsFilterManagerShared());
    browser->SetView(view);
    ASSERT_TRUE(view->SwitchStyle(BbUIStyleType::kThumbnail, true));
    {
        ZoomController zoom;
        zoom.Load();
        zoom.SetBrowser(browser);
        HostWindow frame;
        HostCreateParams top;
        top.rect = {100, 100, 720, 520};
        top.style = HostStyle::kOverlapped;
        top.text = u"BrowserViewX11";
        ASSERT_TRUE(frame.Create(top));
        auto pane = std::make_unique<Pane>(view);
        ASSERT_TRUE(pane->Create({0, 0, 600, 400}, &frame, 100));
        zoom.AddObserver(pane.get());
        view->SetContents(bbcalendartest::DatedPictures({{2007, 3, 1}, {2007, 3, 2}}));
        pane->UpdateLayout();
        HostTestDriver driver;
        driver.Show(frame);
        const std::string id = std::to_string(frame.NativeId());
        ASSERT_TRUE(driver.PumpUntil(
            [&] {
                return Shell("xdotool search --onlyvisible --name '^BrowserViewX11$'").find(id) !=
                       std::string::npos;
            },
            60000));
        ASSERT_EQ(browser->GetArrangeType(), 1);
        ASSERT_DOUBLE_EQ(view->GetZoom(), 1.0);
        const HostPoint at = pane->ClientToScreen({300, 200});
        Shell("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y));
        Shell("xdotool keydown ctrl click 4 keyup ctrl");
        ASSERT_TRUE(driver.PumpUntil([&] { return view->GetZoom() != 1.0; }, 60000));
        EXPECT_DOUBLE_EQ(view->GetZoom(), 1.5);
        EXPECT_EQ(pane->GetVertScrollPos(), 0);
        // The window closes; the frame's close saves the zoom.
        zoom.RemoveObserver(pane.get());
        pane.reset();
        frame.Destroy();
        zoom.Save();
    }
    manager->RemoveBrowser(browser.get());
    const std::string hive = std::string(std::getenv("ORV_REGISTRY_DIR")) + "/user.db";
    EXPECT_EQ(OrvSqliteShell(hive,
                             ".timeout 10000\nSELECT type, hex(data) FROM value WHERE "
                             "name = 'BrowserView_ZoomRatio';"),
              "4|DC050000\n");  // 1500, little-endian
}

}  // namespace browserviewx11test
