// The layout engine against a real X server and window manager: this program runs under Xvfb
// with openbox. A window whose flat-coloured children sit in a border layout with a split is
// resized by xdotool; ImageMagick's grab of the window shows each colour exactly in the rectangle
// worked out below, and a size below the tree's minimum leaves the minimum tree cut at the right
// and bottom.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"
#include "ui/layout/SfDLBorderLayout.h"
#include "ui/layout/SfDLHorizSplitLayout.h"
#include "ui/layout/tests/SfDLTestWindows.h"

namespace {

using x11test::PollUntil;
using x11test::Shell;

const bool kUsesWindowSystem = x11test::UseOpenbox();

struct Band {
    const char* color;  // as ImageMagick writes it
    HostRect rect;
};

class SfDLLayoutX11Test : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(kUsesWindowSystem);
        ASSERT_TRUE(host_.CreateTop({100, 100, 800, 600}, u"SfDLLayoutX11"));
        // Each child's size now is its leaf's minimum: the tree needs 300 + 6 + 250 = 556 by
        // 30 + 200 + 40 = 270.
        ASSERT_TRUE(north_.CreateChild(host_, {0, 0, 200, 30}));
        ASSERT_TRUE(left_.CreateChild(host_, {0, 0, 300, 200}));
        ASSERT_TRUE(right_.CreateChild(host_, {0, 0, 250, 200}));
        ASSERT_TRUE(south_.CreateChild(host_, {0, 0, 200, 40}));
        auto split = XpMakeShared<SfDLHorizSplitLayout>(6);
        split->SetLeft(left_.Leaf(), 300, 0);
        split->SetRight(right_.Leaf());
        auto border = XpMakeShared<SfDLBorderLayout>();
        border->SetItem(kSfDLNorth, north_.Leaf(), 0);
        border->SetItem(kSfDLSouth, south_.Leaf(), 0);
        border->SetItem(kSfDLCenter, split, 0);
        host_.SetTree(border);
        driver_.Show(host_);
        id_ = std::to_string(host_.NativeId());
        // A size asked for before openbox manages the window would be undone by its framing.
        ASSERT_TRUE(PollUntil([&] {
            driver_.Pump();
            return Shell("xprop -id " + id_ + " _NET_FRAME_EXTENTS").find('=') != std::string::npos;
        })) << "openbox did not frame the window";
    }
    void TearDown() override {
        host_.Destroy();
        HostUiTest::TearDown();
    }

    // Resizes the window with xdotool and waits until its client area has the size; the request
    // is made again now and then, in case the window manager was still busy with the window.
    bool ResizeTo(int width, int height) {
        const std::string command = "xdotool windowsize " + id_ + " " + std::to_string(width) +
                                    " " + std::to_string(height);
        int looks = 0;
        return PollUntil([&] {
            if (looks++ % 50 == 0) {
                int status = 0;
                Shell(command, &status);
                EXPECT_EQ(status, 0);
            }
            driver_.Pump();
            return host_.GetClientRect() == HostRect{0, 0, width, height};
        });
    }
    // The colours of a part of the window's grab, one line each ("<count>: (...) #RRGGBB ...").
    std::string Histogram(const std::string& grab, const HostRect& r) {
        return Shell("convert " + OrvShellQuote(grab) + " -crop " + std::to_string(r.Width()) +
                     "x" + std::to_string(r.Height()) + "+" + std::to_string(r.left) + "+" +
                     std::to_string(r.top) + " +repage -format %c histogram:info:-");
    }
    static bool IsOneColour(const std::string& histogram, const Band& band) {
        const std::string count = std::to_string(band.rect.Width() * band.rect.Height()) + ":";
        const size_t lines = std::count(histogram.begin(), histogram.end(), '\n');
        return lines == 1 && histogram.find(count) != std::string::npos &&
               histogram.find(band.color) != std::string::npos;
    }
    // Grabs the window until every band shows its colour alone; the last grab's report on
    // failure.
    bool ShowsBands(const std::vector<Band>& bands, std::string& report) {
        const std::string grab = folder_.Path("grab.png");
        return PollUntil([&] {
            driver_.Pump();
            report.clear();
            int status = 0;
            Shell("import -window " + id_ + " " + OrvShellQuote(grab), &status);
            bool all = status == 0;
            for (const Band& band : bands) {
                const std::string histogram = Histogram(grab, band.rect);
                if (!IsOneColour(histogram, band)) {
                    all = false;
                    report += std::string(band.color) + ": " + histogram;
                }
            }
            return all;
        });
    }

    OrvTempFolder folder_{"sfdl-x11"};
    HostTestDriver driver_;
    SfDLLayoutHost host_;
    SfDLFlatWindow north_{0x000000FF};  // red
    SfDLFlatWindow left_{0x0000FF00};   // green
    SfDLFlatWindow right_{0x0000FFFF};  // yellow
    SfDLFlatWindow south_{0x00FF0000};  // blue
    std::string id_;
};

TEST_F(SfDLLayoutX11Test, EachColourFillsTheRectangleOfItsLeaf) {
    ASSERT_TRUE(ResizeTo(900, 600));
    // North 30 high and south 40 across the width; the split between them: the left pane 300
    // wide, the gap of 6 in the window's own grey, the right pane in the rest.
    std::string report;
    EXPECT_TRUE(ShowsBands({{"#FF0000", {0, 0, 900, 30}},
                            {"#0000FF", {0, 560, 900, 600}},
                            {"#00FF00", {0, 30, 300, 560}},
                            {"#404040", {300, 30, 306, 560}},
                            {"#FFFF00", {306, 30, 900, 560}}},
                           report))
        << report;
}

TEST_F(SfDLLayoutX11Test, BelowTheMinimumTheTreeIsCutAtTheRightAndBottom) {
    ASSERT_TRUE(ResizeTo(400, 200));
    // The tree keeps 556 by 270 from (0, 0): its right pane runs out at the window's right edge
    // and the south band (230 to 270) lies wholly below the window.
    std::string report;
    EXPECT_TRUE(ShowsBands({{"#FF0000", {0, 0, 400, 30}},
                            {"#00FF00", {0, 30, 300, 200}},
                            {"#404040", {300, 30, 306, 200}},
                            {"#FFFF00", {306, 30, 400, 200}}},
                           report))
        << report;
    EXPECT_EQ(right_.GetClientRect(), (HostRect{0, 0, 250, 200}));
    EXPECT_EQ(south_.GetClientRect(), (HostRect{0, 0, 556, 40}));
}

}  // namespace
