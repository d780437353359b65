// The licence dialog against a real X server and window manager: this program runs under Xvfb
// with openbox. xdotool resizes the shown dialog below and beyond its limits and reads the size
// the window manager gave it (the limits hold for the framed window); ImageMagick finds the page's
// logo, a picture of the "license" folder beside the program, in a grab of the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShell.h"
#include "ui/DlgLicenseInfo.h"

namespace {

using x11test::PollUntil;
using x11test::Shell;
using x11test::Trim;

const bool kUsesWindowSystem = x11test::UseOpenbox();

struct Size {
    int width = 0;
    int height = 0;
};

// The window's outer size, as its limits count it: the client area xdotool reports and the frame
// openbox puts around it (_NET_FRAME_EXTENTS: left, right, top, bottom).
Size Geometry(const std::string& window) {
    std::istringstream lines(Shell("xdotool getwindowgeometry --shell " + window));
    Size size;
    std::string extents = Shell("xprop -id " + window + " _NET_FRAME_EXTENTS");
    for (char& c : extents) {
        if (c == ',' || c == '=') {
            c = ' ';
        }
    }
    std::istringstream frame(extents.substr(std::min(extents.find("CARDINAL"), extents.size())));
    std::string word;
    int left = 0, right = 0, top = 0, bottom = 0;
    frame >> word >> left >> right >> top >> bottom;
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("WIDTH=", 0) == 0) {
            size.width = std::stoi(line.substr(6)) + left + right;
        } else if (line.rfind("HEIGHT=", 0) == 0) {
            size.height = std::stoi(line.substr(7)) + top + bottom;
        }
    }
    return size;
}

// Asks for a size and waits until the window's size has changed from what it was.
Size ResizedTo(const std::string& window, int width, int height) {
    const Size before = Geometry(window);
    Shell("xdotool windowsize " + window + " " + std::to_string(width) + " " +
          std::to_string(height));
    Size after = before;
    (void)PollUntil([&] {
        after = Geometry(window);
        return after.width != before.width || after.height != before.height;
    });
    return after;
}

class DlgLicenseInfoX11Test : public HostUiTest {};

TEST_F(DlgLicenseInfoX11Test, TheWindowStaysWithinItsLimitsAndShowsTheLogoOfTheLicenceFolder) {
    ASSERT_TRUE(kUsesWindowSystem);
    FfTestApplication app;
    ASSERT_TRUE(app.CopyProgramFile("Strings.xml"));
    ASSERT_NE(app.Create(), nullptr);
    const std::string license = app.ProgramFolder() + "/license";
    std::filesystem::create_directories(license);
    // An unusual green no theme draws, 30 x 20, referenced relatively by the page.
    ASSERT_EQ(OrvRunTool("convert -size 30x20 xc:'#12c034' " +
                         OrvShellQuote(license + "/logo.png") + " && echo ok"),
              "ok");
    DlgLicenseInfo dialog(nullptr, [](XpStringT* page) {
        *page = XpStringT(
            u"<html><body><p><img src=\"logo.png\"></p><p>Notice of the JPEG "
            u"library</p></body></html>");
        return true;
    });

    HostTestDriver driver;
    const std::string grab = app.Root() + "/license-grab.png";
    std::atomic<bool> done{false};
    std::string found;
    Size small, large, logo;
    std::string logoAt;
    std::thread tools;
    driver.WhenModal(DlgLicenseInfo::kTemplateId, [&](HostDialog& d) {
        tools = std::thread([&, id = d.NativeId()] {
            found =
                Trim(Shell("timeout 60 xdotool search --sync --onlyvisible --name "
                           "'^Licence notices$'"));
            const std::string window = std::to_string(id);
            small = ResizedTo(window, 200, 100);
            large = ResizedTo(window, 2000, 2000);
            (void)ResizedTo(window, 600, 450);
            // The logo: the only pixels of its colour, a 30 x 20 block inside the view's inset.
            (void)PollUntil([&] {
                Shell("import -window " + window + " " + OrvShellQuote(grab));
                logoAt = Trim(Shell("convert " + OrvShellQuote(grab) +
                                    " -fill black +opaque '#12c034' -trim -format '%w %h %X %Y' "
                                    "info:"));
                std::istringstream(logoAt) >> logo.width >> logo.height;
                return logo.width == 30 && logo.height == 20;
            });
            done = true;
        });
        EXPECT_TRUE(driver.PumpUntil([&] { return done.load(); }, 300000));
        d.EndDialog(HostDialogId::kOk);
    });
    (void)dialog.DoModal();
    if (tools.joinable()) {
        tools.join();
    }
    EXPECT_FALSE(found.empty()) << "xdotool did not find the dialog by its title";
    EXPECT_GE(small.width, DlgLicenseInfo::kMinWidth);
    EXPECT_GE(small.height, DlgLicenseInfo::kMinHeight);
    EXPECT_LE(large.width, DlgLicenseInfo::kMaxWidth);
    EXPECT_LE(large.height, DlgLicenseInfo::kMaxHeight);
    EXPECT_GT(large.width, small.width);
    EXPECT_EQ(logo.width, 30) << logoAt;
    EXPECT_EQ(logo.height, 20) << logoAt;
    int x = 0, y = 0;
    std::istringstream(logoAt) >> logo.width >> logo.height >> x >> y;
    EXPECT_GE(x, 15) << logoAt;
    EXPECT_GE(y, 20) << logoAt;
}

}  // namespace
