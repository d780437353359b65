// The date stamp's settings dialog against a real X server and window manager (this program runs
// under Xvfb with openbox): xdotool finds the dialog by its name over an owner window; xwininfo
// and the frames openbox reports (_NET_FRAME_EXTENTS) put its left edge 240 pixels right of the
// owner's and its bottom 10 pixels above the owner's; Tab pressed by xdotool reaches the third
// colour's radio button, and the dialog as ImageMagick's `import -window` reads it shows the
// highlight ring around that colour's swatch only.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

#include "host/qtdraw/HostSysColor.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "output/FfDatePrintSettings.h"
#include "output/gui/DlgDatePrintSettings.h"
#include "output/gui/tests/DatePrintSwatchPixels.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvTempFolder.h"

namespace {

using x11test::PollUntil;
using x11test::Shell;
using x11test::Trim;

const bool kUsesWindowSystem = x11test::UseOpenbox();

// A window's outer rectangle as the X server and the window manager have it: the client
// window's place (xwininfo) widened by the frame openbox reports.
struct Outer {
    int left = 0, top = 0, right = 0, bottom = 0;
    int clientLeft = 0, clientTop = 0;
    bool known = false;
};

int Field(const std::string& info, const std::string& name) {
    const size_t at = info.find(name);
    return at == std::string::npos ? -100000 : std::atoi(info.c_str() + at + name.size());
}

Outer OuterOf(const std::string& window) {
    Outer o;
    const std::string info = Shell("xwininfo -id " + window);
    const std::string extents = Shell("xprop -id " + window + " _NET_FRAME_EXTENTS");
    int left = 0, right = 0, top = 0, bottom = 0;
    const size_t equals = extents.find('=');
    if (equals == std::string::npos || std::sscanf(extents.c_str() + equals + 1, " %d, %d, %d, %d",
                                                   &left, &right, &top, &bottom) != 4) {
        return o;
    }
    o.clientLeft = Field(info, "Absolute upper-left X:");
    o.clientTop = Field(info, "Absolute upper-left Y:");
    const int width = Field(info, "Width:");
    const int height = Field(info, "Height:");
    o.left = o.clientLeft - left;
    o.top = o.clientTop - top;
    o.right = o.clientLeft + width + right;
    o.bottom = o.clientTop + height + bottom;
    o.known = width > 0 && height > 0;
    return o;
}

class DatePrintOwner final : public HostWindow {};

class DlgDatePrintSettingsX11Test : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(kUsesWindowSystem);
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_NE(app_.Create(), nullptr);
        HostCreateParams p;
        p.rect = {200, 150, 1000, 750};
        p.style = HostStyle::kOverlapped;
        p.text = u"DatePrintOwnerCheck";
        ASSERT_TRUE(owner_.Create(p));
        owner_.Show(HostShow::Normal);
        ownerId_ = std::to_string(owner_.NativeId());
        ASSERT_TRUE(Until([&] { return OuterOf(ownerId_).known; })) << "the owner was not framed";
    }
    void TearDown() override {
        owner_.Destroy();
        app_.Destroy();
        HostUiTest::TearDown();
    }
    bool Until(const std::function<bool()>& done) {
        return PollUntil([&] {
            driver_.Pump();
            return done();
        });
    }

    FfTestApplication app_;
    HostTestDriver driver_;
    DatePrintOwner owner_;
    std::string ownerId_;
    OrvTempFolder folder_{"stamp-x11"};
};

TEST_F(DlgDatePrintSettingsX11Test, TheDialogStandsByItsOwnerAndTabRingsTheThirdSwatch) {
    FfDatePrintSettings record;
    DlgDatePrintSettings dialog(record, XpDateTime(2024, 2, 29, 7, 45, 0), &owner_);
    std::string found;
    std::string native;
    Outer own;
    Outer owner;
    std::string ring;
    std::string swatches[4];
    std::string centres[4];
    driver_.WhenModal(DlgDatePrintSettings::kTemplateId, [&](HostDialog& d) {
        const bool shown = Until([&] {
            found = Trim(Shell("xdotool search --onlyvisible --name '^Date Stamp$' | head -1"));
            return !found.empty();
        });
        native = std::to_string(d.NativeId());
        if (!shown) {
            d.EndDialog(HostDialogId::kCancel);
            return;
        }
        // Placed again once openbox has framed it.
        (void)Until([&] {
            own = OuterOf(found);
            owner = OuterOf(ownerId_);
            return own.known && owner.known && own.left == owner.left + 240 &&
                   own.bottom == owner.bottom - 10;
        });
        (void)Until([&] { return Trim(Shell("xdotool getactivewindow")) == found; });
        HostWindow* radio = d.GetDlgItem(DlgDatePrintSettings::kIdFirstColorRadio + 2);
        for (int presses = 0;
             presses < 8 && radio != nullptr && HostWindow::GetFocus() != radio->Handle();
             ++presses) {
            const HostWindowHandle before = HostWindow::GetFocus();
            Shell("xdotool key Tab");
            (void)Until([&] { return HostWindow::GetFocus() != before; });
        }
        // The picture of the dialog's window once it is painted with the focus there.
        ring = OrvColorRefHex(HostSysColors::Get(HostSysColor::Highlight));
        const std::string shot = folder_.Path("dialog.png");
        (void)Until([&] {
            Shell("import -window " + found + " " + OrvShellQuote(shot));
            for (uint32_t i = 0; i < 4; ++i) {
                HostWindow* swatch = d.GetDlgItem(DlgDatePrintSettings::kIdFirstColorSwatch + i);
                const HostPoint at = swatch->ClientToScreen(HostPoint{1, 1});
                const HostRect r = swatch->GetClientRect();
                const HostPoint centre =
                    swatch->ClientToScreen(HostPoint{r.right / 2, r.bottom / 2});
                swatches[i] = OrvPictureHexPixel(shot, at.x - own.clientLeft, at.y - own.clientTop);
                centres[i] =
                    OrvPictureHexPixel(shot, centre.x - own.clientLeft, centre.y - own.clientTop);
            }
            return swatches[2] == ring;
        });
        d.EndDialog(HostDialogId::kCancel);
    });
    (void)dialog.DoModal();
    ASSERT_FALSE(found.empty()) << "xdotool did not find the dialog";
    EXPECT_EQ(found, native);
    ASSERT_TRUE(own.known && owner.known);
    EXPECT_EQ(own.left, owner.left + 240);
    EXPECT_EQ(own.bottom, owner.bottom - 10);
    const char* palette[4] = {"#FF3926", "#0000FF", "#FFFFFF", "#FFFF00"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(centres[i], palette[i]) << "swatch " << i;
        EXPECT_EQ(swatches[i], i == 2 ? ring : std::string(palette[i])) << "swatch " << i;
    }
}

}  // namespace
