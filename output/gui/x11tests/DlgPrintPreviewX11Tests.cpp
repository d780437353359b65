// The print dialog against a real X server and window manager (this program runs under Xvfb with
// openbox), over a main window and a spooler that answers from a table: xdotool finds the dialog
// by its name and cannot size it below 650 by 500 (xwininfo and the frame openbox reports);
// minimizing it with xdotool hides the main window too (_NET_WM_STATE_HIDDEN in xprop), and
// activating the dialog again maps both, the main window at its former rectangle; the wheel
// turned by xdotool over the page strip scrolls the strip and nothing else.
#include <gtest/gtest.h>

#include <chrono>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "app/ThumbnailView.h"
#include "browser/core/BbContents.h"
#include "browser/view/BbUIView.h"
#include "host/print/testing/HostPrintSpoolerFake.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "output/XpPrinterManager.h"
#include "output/gui/DlgPrintPreview.h"
#include "platform/XpFileTypeCodes.h"
#include "testing/FfTestApplication.h"

namespace {

using x11test::PollUntil;
using x11test::Shell;
using x11test::Trim;

const bool kUsesWindowSystem = x11test::UseOpenbox();

std::unique_ptr<HostWindow> MakeStrip(const XpSharedPtr<BbUIView>& view, HostWindow& parent,
                                      uint32_t id, const HostRect& rect) {
    auto strip = std::make_unique<ThumbnailView>(view);
    if (!strip->Create(rect, &parent, id)) {
        return nullptr;
    }
    return strip;
}

int Field(const std::string& info, const std::string& name) {
    const size_t at = info.find(name);
    return at == std::string::npos ? -100000 : std::atoi(info.c_str() + at + name.size());
}

// The outer rectangle of a window as xwininfo and openbox's frame extents give it, as
// "left,top,width,height"; empty while the window is not framed.
struct Outer {
    int left = 0, top = 0, width = 0, height = 0;
    bool known = false;
    friend bool operator==(const Outer&, const Outer&) = default;
};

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
    o.left = Field(info, "Absolute upper-left X:") - left;
    o.top = Field(info, "Absolute upper-left Y:") - top;
    o.width = Field(info, "Width:") + left + right;
    o.height = Field(info, "Height:") + top + bottom;
    o.known = Field(info, "Map State:") != -100000 && o.width > left + right;
    return o;
}

bool IsHidden(const std::string& window) {
    return Shell("xprop -id " + window + " _NET_WM_STATE").find("_NET_WM_STATE_HIDDEN") !=
           std::string::npos;
}

class DlgPrintPreviewX11Test : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(kUsesWindowSystem);
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_NE(app_.Create(), nullptr);
        DlgPrintPreview::SetStripMaker(&MakeStrip);
        HostPrintSpoolerFake::Printer printer;
        printer.name = u"Alpha";
        printer.devMode.paperSize = 9;
        printer.papers = {{9, u"A4"}};
        printer.geometry = {4960, 7016, {100, 200, 4860, 6816}};
        spooler_.printers = {printer};
        HostCreateParams p;
        p.rect = {60, 50, 900, 700};
        p.style = HostStyle::kOverlapped;
        p.text = u"PrintOwnerCheck";
        ASSERT_TRUE(owner_.Create(p));
        owner_.Show(HostShow::Normal);
        ownerId_ = std::to_string(owner_.NativeId());
        ASSERT_TRUE(Until([&] { return OuterOf(ownerId_).known; })) << "the owner was not framed";
        // Placed again once framed, so that its outer rectangle is the one asked for.
        owner_.Move(p.rect);
        ASSERT_TRUE(Until([&] {
            const Outer o = OuterOf(ownerId_);
            return o.known && o.width == p.rect.Width() && o.height == p.rect.Height();
        })) << Shell("xwininfo -id " + ownerId_);
    }
    void TearDown() override {
        DlgPrintPreview::SetStripMaker(nullptr);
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
    // Runs the dialog over `count` pages; `look` gets it with its X window once xdotool finds it
    // and ends it.
    void Run(int count, const std::function<void(DlgPrintPreview&, const std::string&)>& look) {
        XpPrinterManager printers(spooler_);
        DlgPrintPreview dialog(printers, &owner_);
        BbContentsVector pages;
        for (int i = 0; i < count; ++i) {
            const XpStringT name(u"page" + std::u16string(1, static_cast<char16_t>(u'a' + i)));
            auto page = XpMakeShared<BbContentsItem>(name, nullptr, XpStringT(u"/pages/") + name);
            page->SetFileTypeAt(kXpFileTypeJpegPicture, 0);
            pages.push_back(page);
        }
        dialog.SetContents(pages);
        driver_.WhenModal(DlgPrintPreview::kTemplateId, [&](HostDialog& d) {
            std::string found;
            const bool shown = Until([&] {
                found = Trim(Shell("xdotool search --onlyvisible --name '^Print$' | head -1"));
                if (found.empty()) {
                    return false;
                }
                // Settled: framed at the default size the window layer makes good, and active.
                const Outer o = OuterOf(found);
                return o.known && o.width == DlgPrintPreview::kMinWidth &&
                       o.height == DlgPrintPreview::kMinHeight &&
                       Trim(Shell("xdotool getactivewindow")) == found;
            });
            if (shown) {
                EXPECT_EQ(found, std::to_string(d.NativeId()));
                look(dialog, found);
            } else {
                ADD_FAILURE() << "xdotool did not find the dialog";
            }
            d.EndDialog(HostDialogId::kCancel);
        });
        (void)dialog.DoModal();
    }

    FfTestApplication app_;
    HostTestDriver driver_;
    HostPrintSpoolerFake spooler_;
    HostWindow owner_;
    std::string ownerId_;
};

TEST_F(DlgPrintPreviewX11Test, TheWindowManagerCannotSizeTheDialogBelowItsMinimum) {
    Run(1, [&](DlgPrintPreview&, const std::string& id) {
        Outer outer;
        Shell("xdotool windowsize " + id + " 900 700");
        ASSERT_TRUE(Until([&] {
            outer = OuterOf(id);
            return outer.known && outer.width >= 900;
        }));
        Shell("xdotool windowsize " + id + " 300 200");
        // The size openbox settles on once it has asked for the limits.
        EXPECT_TRUE(Until([&] {
            outer = OuterOf(id);
            return outer.known && outer.width < 900;
        }));
        EXPECT_GE(outer.width, DlgPrintPreview::kMinWidth);
        EXPECT_GE(outer.height, DlgPrintPreview::kMinHeight);
    });
}

TEST_F(DlgPrintPreviewX11Test, MinimizingTheDialogHidesTheMainWindowAndActivatingBringsBothBack) {
    const Outer before = OuterOf(ownerId_);
    Run(1, [&](DlgPrintPreview&, const std::string& id) {
        // A window manager still taking the new dialog's hints may refuse the first request:
        // it is asked again while the dialog shows.
        const auto asked = std::chrono::steady_clock::now();
        int requests = 0;
        EXPECT_TRUE(Until([&] {
            if (requests == 0 || (!IsHidden(id) && std::chrono::steady_clock::now() - asked >
                                                       std::chrono::seconds(5 * requests))) {
                Shell("xdotool windowminimize " + id);
                ++requests;
            }
            return IsHidden(id) && IsHidden(ownerId_);
        })) << requests
            << " requests; dialog: "
            << Shell("xprop -id " + id + " _NET_WM_STATE WM_STATE WM_TRANSIENT_FOR")
            << "owner: " << Shell("xprop -id " + ownerId_ + " _NET_WM_STATE WM_STATE");
        Shell("xdotool windowactivate " + id);
        EXPECT_TRUE(Until([&] {
            return !IsHidden(id) && !IsHidden(ownerId_) &&
                   Shell("xwininfo -id " + ownerId_).find("IsViewable") != std::string::npos;
        })) << Shell("xprop -id " + ownerId_ + " _NET_WM_STATE");
        Outer after;
        EXPECT_TRUE(Until([&] {
            after = OuterOf(ownerId_);
            return after == before;
        })) << Shell("xwininfo -id " + ownerId_);
        EXPECT_EQ(after.left, before.left);
        EXPECT_EQ(after.top, before.top);
        EXPECT_EQ(after.width, before.width);
        EXPECT_EQ(after.height, before.height);
    });
}

TEST_F(DlgPrintPreviewX11Test, TheWheelOverTheStripScrollsTheStripOnly) {
    Run(20, [&](DlgPrintPreview& d, const std::string&) {
        HostWindow* strip = d.GetThumbnailStrip();
        ASSERT_NE(strip, nullptr);
        ASSERT_TRUE(Until([&] { return strip->GetScrollInfo(HostBar::Vertical).max > 0; }));
        const int index = d.GetController().GetCurrentIndex();
        const HostPoint middle = strip->ClientToScreen(HostPoint{65, 200});
        Shell("xdotool mousemove " + std::to_string(middle.x) + " " + std::to_string(middle.y) +
              " click 5");
        EXPECT_TRUE(Until([&] { return strip->GetScrollPos(HostBar::Vertical) > 0; }));
        EXPECT_EQ(d.GetController().GetCurrentIndex(), index);
        EXPECT_TRUE(d.GetTopLevel() == &d);
    });
}

}  // namespace
