// The content view window against a real X server and window manager: this program runs under
// xvfb-run with openbox. A small window holding the content view window over a JPEG (cjpeg,
// decoded by djpeg) is grabbed by ImageMagick's import; the grab equals the window layer's own
// grab of the same state within one level per channel, fitted and at actual size.
#include <gtest/gtest.h>

#include <string>

#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"
#include "viewer/ui/ContentViewWindow.h"
#include "viewer/ui/tests/ContentViewWindowTestSupport.h"

namespace {

using x11test::PollUntil;
using x11test::Shell;

const bool kUsesWindowSystem = x11test::UseOpenbox();

class ContentViewX11Test : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(kUsesWindowSystem);
        HostCreateParams top;
        top.rect = {100, 100, 740, 580};
        top.style = HostStyle::kOverlapped;
        top.text = u"ContentViewX11";
        ASSERT_TRUE(frame_.Create(top));
        frame_.SetClientSize(640, 400);
        HostCreateParams child;
        child.parent = &frame_;
        child.rect = {0, 0, 640, 400};
        child.style =
            HostStyle::kChild | HostStyle::kVisible | HostStyle::kHScroll | HostStyle::kVScroll;
        ASSERT_TRUE(window_.Create(child));
        window_.AttachViewer(&frame_, &target_);
        driver_.Show(frame_);
        id_ = std::to_string(frame_.NativeId());
        ASSERT_TRUE(PollUntil([&] {
            driver_.Pump();
            return Shell("xprop -id " + id_ + " _NET_FRAME_EXTENTS").find('=') != std::string::npos;
        })) << "openbox did not frame the window";
    }
    void TearDown() override {
        window_.Destroy();
        frame_.Destroy();
        HostUiTest::TearDown();
    }
    // Polls until the X server's grab of the window's client area matches the window layer's
    // grab of the content view window within one level per channel; the last peak error.
    bool ScreenMatchesGrab(double& peak, std::string& report) {
        const std::string own = folder_.Path("own.png");
        const std::string screen = folder_.Path("screen.png");
        const HostRect c = window_.GetClientRect();
        const std::string crop =
            std::to_string(c.Width()) + "x" + std::to_string(c.Height()) + "+0+0";
        return PollUntil([&] {
            driver_.Pump();
            window_.Invalidate(nullptr, true);
            window_.UpdateNow();
            if (!driver_.GrabToFile(window_, own)) {
                return false;
            }
            int status = 0;
            Shell("import -window " + id_ + " -crop " + crop + " +repage " + OrvShellQuote(screen),
                  &status);
            if (status != 0) {
                return false;
            }
            const std::string out = OrvRunForOutput("compare -metric PAE " + OrvShellQuote(own) +
                                                    " " + OrvShellQuote(screen) + " null: 2>&1");
            report =
                out + " " + Shell("identify " + OrvShellQuote(own) + " " + OrvShellQuote(screen));
            const size_t open = out.find('(');
            if (open == std::string::npos) {
                return false;
            }
            peak = std::stod(out.substr(open + 1));
            return peak <= 1.0 / 255 + 1e-6;
        });
    }

    OrvTempFolder folder_{"contentview-x11"};
    HostTestDriver driver_;
    HostWindow frame_;
    ContentViewWindow window_;
    SlideShowTargetRecorder target_;
    std::string id_;
};

TEST_F(ContentViewX11Test, TheScreenShowsWhatTheWindowPaintsFittedAndAtActualSize) {
    const std::string in =
        OrvFixtureFile("contentview-1200x900.ppm",
                       "ffmpeg -v error -f lavfi -i testsrc2=size=1200x900 -frames:v 1 "
                       "-f image2pipe -c:v ppm - | cjpeg -quality 90 | djpeg -pnm > %OUT%");
    const XpSharedPtr<XpPixmapBase> pixmap = content_view_test::ReadPpm(in);
    ASSERT_TRUE(pixmap);
    window_.SetContentForTesting(content_view_test::kStill, 0, pixmap, false, 1200, 900, 0, 0);
    window_.GetPainter().SetSourceRect(0, 0, 1200, 900);
    window_.GetPainter().SetFitToWindow(1);
    double peak = 1;
    std::string report;
    EXPECT_TRUE(ScreenMatchesGrab(peak, report)) << "peak error " << peak << ": " << report;
    window_.GetPainter().ShowActualSize();
    window_.ScrollBy(100, 80);
    EXPECT_TRUE(ScreenMatchesGrab(peak, report)) << "peak error " << peak << ": " << report;
}

}  // namespace
