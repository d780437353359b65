// The content view window over a thumbnail-style view of a content database (rows written by the
// sqlite3 shell, pictures that ffmpeg makes): the window's tick thread drives the engine on
// virtual time until its frames stop, and the settled window's grab equals the back buffer's
// client-sized block (ImageMagick's compare counts no differing pixel).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/BaseView.h"
#include "app/tests/AppTopFrame.h"
#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbCore.h"
#include "browser/core/browsers/BbBrowser.h"
#include "browser/view/BbUIView.h"
#include "browser/view/tests/BbViewTestSupport.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostClock.h"
#include "testing/OrvContentDbFixture.h"
#include "testing/OrvShell.h"

namespace {

constexpr int kCount = 6;

class DbView final : public BaseView {
  public:
    using BaseView::BaseView;
    ~DbView() override { Destroy(); }
};

class BaseViewDbTest : public HostUiTest {};

TEST_F(BaseViewDbTest, TheSettledWindowShowsTheBackBuffer) {
    OrvContentDbFixture db;
    ASSERT_TRUE(db.Create());
    const std::string dir = ::testing::TempDir() + "base-view-db";
    std::vector<std::string> rows;
    std::string make = "mkdir -p " + OrvShellQuote(dir);
    for (int i = 1; i <= kCount; ++i) {
        const std::string file = dir + "/p" + std::to_string(i) + ".jpg";
        make += " && " + OrvContentDbFixture::PictureCommand(file, "320x240");
        rows.push_back(OrvContentDbFixture::PictureRow(i, file, 320, 240));
    }
    int status = 0;
    (void)OrvRunForOutput(make, &status);
    ASSERT_EQ(status, 0);
    db.InsertPictures(rows);
    XpSharedPtr<BbContentsVector> contents;
    ASSERT_TRUE(db.OpenAllContents(kCount, &contents));

    BbBrowserManager* manager = FfGetApplication()->GetBrowserManager();
    const XpSharedPtr<BbBrowser> browser = manager->CreateBrowser();
    const auto view = XfMakeSharedView<bbviewtest::TestView>(BbUIViewKind::kContentsPane);
    browser->SetView(view);
    HostWindow frame;
    HostTestDriver driver;
    ASSERT_TRUE(apptest::ShowTopFrame(frame, driver, {0, 0, 420, 320}));
    {
        DbView window(view);
        ASSERT_TRUE(window.Create({0, 0, 400, 300}, &frame, 1));
        ASSERT_EQ(view->CreateScreen(400, 300), kXpOk);
        view->SetContents(contents);
        ASSERT_TRUE(view->HasReadyStyle());
        window.UpdateLayout();
        HostManualClock& clock = HostUiTestEnvironment::Clock();
        // The layout asked for the thumbnails; the browser commands' worker reads them on its own
        // time. Once it has drained every picture is there, and the view, asked to draw again,
        // ticks until its frames stop (at most 30 s of virtual time).
        ASSERT_TRUE(BbGetCore()->GetCommandScheduler().WaitUntilDrained(std::chrono::seconds(60)))
            << "the thumbnail reads did not end";
        for (const XpSharedPtr<BbContents>& one : *contents) {
            ASSERT_EQ(one->GetThumbnailState(), 1) << XpToUtf8(one->GetFilePathAt(0));
        }
        view->Invalidate(true);
        const HostRect c = window.GetClientRect();
        bool settled = false;
        for (int tick = 0; tick < 1000 && !settled; ++tick) {
            ASSERT_TRUE(clock.WaitForSleepers(1, 5000));
            driver.AdvanceTime(BaseView::kTickMs);
            driver.Pump();
            settled = view->IsSettled() && !view->IsRedrawPending();
        }
        ASSERT_TRUE(settled) << "the view never settled";

        ASSERT_TRUE(driver.GrabToFile(window, dir + "/window.png"));
        ASSERT_TRUE(bbviewtest::WritePng(*view->GetScreen().GetPixmap(), dir + "/buffer.png"));
        const std::string differing = OrvRunForOutput(
            "cd " + OrvShellQuote(dir) + " && convert buffer.png -crop " +
            std::to_string(c.Width()) + "x" + std::to_string(c.Height()) +
            "+0+0 +repage block.png && compare -metric AE window.png block.png null: 2>&1");
        EXPECT_EQ(differing, "0");
        // The frame is not blank: the pictures' cells differ from the background.
        const std::string colours = OrvRunForOutput("cd " + OrvShellQuote(dir) +
                                                    " && convert block.png -unique-colors "
                                                    "-format %w info:");
        EXPECT_GT(std::stoi(colours), 10);
    }
    frame.Destroy();
    manager->RemoveBrowser(browser.get());
}

}  // namespace
