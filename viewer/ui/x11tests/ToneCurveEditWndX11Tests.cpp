// The curve editor against a real X server and window manager (this program runs under Xvfb with
// openbox): xdotool presses on the middle of the identity curve, drags up and releases; the
// controller's curve then holds the new point, the parent heard of the change, and ImageMagick's
// grab of the window shows the current curve above the diagonal at that x.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11DrivenTest.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"
#include "viewer/FfViewEditToneCurve.h"
#include "viewer/ui/ToneCurveEditWnd.h"
#include "viewer/ui/tests/ToneCurveEditWndTestSupport.h"

namespace {

using x11test::PollUntil;
using x11test::Shell;

const bool kUsesWindowSystem = x11test::UseOpenbox();

constexpr int kSide = 256;
constexpr HostPoint kEditorAt{20, 20};

class ToneCurveEditX11Test : public HostX11DrivenTest {
  protected:
    void SetUp() override {
        HostX11DrivenTest::SetUp();
        ASSERT_TRUE(kUsesWindowSystem);
        HostCreateParams top;
        top.rect = {100, 100, 400, 400};
        top.style = HostStyle::kOverlapped;
        top.text = u"ToneCurveX11";
        ASSERT_TRUE(parent_.Create(top));
        parent_.SetClientSize(kSide + 2 * kEditorAt.x, kSide + 2 * kEditorAt.y);
        HostCreateParams child;
        child.parent = &parent_;
        child.rect = {kEditorAt.x, kEditorAt.y, kEditorAt.x + kSide, kEditorAt.y + kSide};
        child.style = HostStyle::kChild | HostStyle::kVisible;
        ASSERT_TRUE(editor_.Create(child));
        driver_.Show(parent_);
        id_ = std::to_string(parent_.NativeId());
        ASSERT_TRUE(PollUntil([&] {
            driver_.Pump();
            return Shell("xprop -id " + id_ + " _NET_FRAME_EXTENTS").find('=') != std::string::npos;
        })) << "openbox did not frame the window";
    }
    void TearDown() override {
        editor_.Destroy();
        parent_.Destroy();
        HostX11DrivenTest::TearDown();
    }
    // The rows of the editor's column x whose pixels on the screen are dark (every channel below
    // 100), read from ImageMagick's grab of the window.
    std::vector<int> DarkRowsOnScreen(int x) {
        const std::string png = folder_.Path("screen.png");
        int status = 0;
        Shell("import -window " + id_ + " -crop 1x" + std::to_string(kSide) + "+" +
                  std::to_string(kEditorAt.x + x) + "+" + std::to_string(kEditorAt.y) +
                  " +repage " + OrvShellQuote(png),
              &status);
        std::vector<int> rows;
        if (status != 0) {
            return rows;
        }
        std::istringstream text(Shell("convert " + OrvShellQuote(png) + " -depth 8 txt:-"));
        std::string line;
        while (std::getline(text, line)) {
            int px = 0;
            int py = 0;
            int r = 0;
            int g = 0;
            int b = 0;
            if (std::sscanf(line.c_str(), "%d,%d: (%d,%d,%d", &px, &py, &r, &g, &b) == 5 &&
                r < 100 && g < 100 && b < 100) {
                rows.push_back(py);
            }
        }
        return rows;
    }

    OrvTempFolder folder_{"tonecurve-x11"};
    tone_curve_test::ChangeCountingParent parent_;
    FfViewEditToneCurve controller_{nullptr};
    ToneCurveEditWnd editor_{controller_};
    std::string id_;
};

TEST_F(ToneCurveEditX11Test, ADragFromTheMiddleOfTheCurveRaisesANewPointThere) {
    ASSERT_EQ(controller_.GetChannelCount(), 4);
    // Each step waits until the program has seen the one before: events sent in one burst are
    // not always all delivered to a window the server has only just mapped.
    (void)PointAt(editor_, {128, 128});
    Xdotool("mousedown 1");
    ASSERT_TRUE(Until([&] { return editor_.IsDragging(); }))
        << "the press on the curve started no drag";
    (void)PointAt(editor_, {128, 98});
    (void)PointAt(editor_, {128, 51});
    ASSERT_TRUE(Until([&] {
        XpToneCurve now;
        return controller_.GetChannelCurve(ToneCurveChannel::kRgb, &now) &&
               now.GetPointCount() == 3 && now.GetPoint(1)->y > 1 - 60.0 / 255;
    })) << "the drag did not raise the point";
    Xdotool("mouseup 1");
    XpToneCurve curve;
    ASSERT_TRUE(PollUntil([&] {
        driver_.Pump();
        return parent_.changes >= 1 &&
               controller_.GetChannelCurve(ToneCurveChannel::kRgb, &curve) &&
               curve.GetPointCount() == 3 && !editor_.IsDragging();
    })) << "changes "
        << parent_.changes << ", points " << curve.GetPointCount();
    // Told once, at the release (the drag was too short for the resting timer's virtual time).
    EXPECT_EQ(parent_.changes, 1);
    EXPECT_NEAR(curve.GetPoint(1)->x, 128.0 / 255, 1.0 / 255);
    EXPECT_NEAR(curve.GetPoint(1)->y, 1 - 51.0 / 255, 1.0 / 255);
    // The other channels keep the identity.
    XpToneCurve red;
    ASSERT_TRUE(controller_.GetChannelCurve(ToneCurveChannel::kRed, &red));
    EXPECT_TRUE(red.IsIdentity());

    // On the screen, the dark pixels of that column are the raised point's and none lies on the
    // diagonal, where only the other channels' lightened lines pass.
    std::vector<int> dark;
    ASSERT_TRUE(PollUntil([&] {
        driver_.Pump();
        dark = DarkRowsOnScreen(128);
        return !dark.empty() && dark.front() >= 40 && dark.back() <= 62;
    })) << "dark rows "
        << (dark.empty() ? -1 : dark.front()) << " to " << (dark.empty() ? -1 : dark.back());
}

}  // namespace
