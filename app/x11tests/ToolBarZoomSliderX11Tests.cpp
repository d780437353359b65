// The main frame's zoom band and the date and time change dialog against a real X server with
// openbox, driven by xdotool from a thread of its own while the frame's thread runs, over six
// grey pictures ImageMagick made and a first start registered: the band's slider shows on the
// screen (its thumb's pixels, read with ImageMagick's import, differ from the bar's face); a
// press, moves and a release along it zoom the thumbnails (in the next grab a picture's grey runs
// more than two and a half times as wide), and after the close the sqlite3 shell reads the new
// "BrowserView_ZoomRatio"; Return in the date dialog leaves it open (xdotool still finds its
// window) until Escape cancels it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/DlgModifyDateTime.h"
#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/tests/AppMainFramePlacement.h"
#include "browser/core/browsers/BbBrowserForMainView.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "host/uicore/HostMessageQueue.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShell.h"
#include "ui/DlgInitDBConfirm.h"

namespace zoombarx11test {

using x11test::Shell;

const bool kZoomUsesWindowSystem = x11test::UseOpenbox();

// The root's row of pixels from (x, y), `width` long, as 0xRRGGBB values.
std::vector<long> RootRow(int x, int y, int width) {
    const std::string hex = x11test::Trim(
        Shell("import -window root -crop " + std::to_string(width) + "x1+" + std::to_string(x) +
              "+" + std::to_string(y) + " -depth 8 rgb:- | od -An -v -tx1 | tr -d ' \\n'"));
    std::vector<long> row;
    for (size_t at = 0; at + 6 <= hex.size(); at += 6) {
        row.push_back(std::strtol(hex.substr(at, 6).c_str(), nullptr, 16));
    }
    return row;
}

long Rgb(XpColorRef colour) {
    return static_cast<long>((colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF));
}

class ToolBarZoomSliderX11Test : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(kZoomUsesWindowSystem);
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(app_.CopyProgramFile("CommonStrings.xml"));
    }
    // Runs `user` on a thread of its own while this thread pumps; its failures are reported.
    void RunUser(const std::function<void(std::vector<std::string>&)>& user) {
        std::atomic<bool> done{false};
        std::vector<std::string> failures;
        std::thread thread([&] {
            user(failures);
            done = true;
        });
        const bool finished = driver_.PumpUntil([&] { return done.load(); }, 600000);
        thread.join();
        EXPECT_TRUE(finished);
        for (const std::string& failure : failures) {
            ADD_FAILURE() << failure;
        }
        driver_.Pump();
    }

    FfTestApplication app_;
    HostTestDriver driver_;
};

TEST_F(ToolBarZoomSliderX11Test, ADragAlongTheBandsSliderChangesTheZoomThatTheFrameKeeps) {
    // Six grey pictures in the Pictures folder, registered by a first start the user confirmed.
    const std::string pictures = app_.HomeFolder() + "/Pictures";
    std::string make = "mkdir -p " + OrvShellQuote(pictures);
    for (int i = 1; i <= 6; ++i) {
        make += " && convert -size 64x48 xc:'#808080' " +
                OrvShellQuote(pictures + "/IMG_000" + std::to_string(i) + ".jpg");
    }
    ASSERT_EQ(x11test::Trim(Shell(make + " && echo ok")), "ok");
    auto frame = std::make_unique<MainFrame>();
    ASSERT_TRUE(frame->Created());
    ASSERT_TRUE(frame->OpenContentDatabase());
    driver_.WhenModal(DlgInitDBConfirm::kTemplateId,
                      [](HostDialog& d) { d.EndDialog(HostDialogId::kOk); });
    ASSERT_TRUE(frame->PrepareContentDatabase());
    ASSERT_TRUE(driver_.PumpUntil([&] { return !frame->IsRegistering(); }, 60000));
    ASSERT_TRUE(frame->CreateAndShow());
    frame->UnmarkInstance();
    const std::string id = std::to_string(frame->NativeId());
    ASSERT_TRUE(driver_.PumpUntil(
        [&] {
            return Shell("xdotool search --onlyvisible --name '^Orvanta Browser$'").find(id) !=
                   std::string::npos;
        },
        60000));
    Shell("xdotool windowactivate --sync " + id);
    ASSERT_TRUE(frame->GetReBar().IsBandVisible(kCmdZoomBar));
    SfNonFocusSliderCtrl& slider = frame->GetZoomToolBar().Slider();
    ASSERT_TRUE(slider.IsVisible());
    ZoomController& zoom = frame->GetZoomController();
    // The main browser shows the thumbnails of every content.
    MainView* mainView = frame->GetMainView();
    ASSERT_NE(mainView, nullptr);
    ASSERT_TRUE(mainView->GetBrowser());
    ASSERT_EQ(mainView->GetBrowser()->Navigate(u"hxdb:///AllContents/", false), kXpOk);
    ASSERT_TRUE(driver_.PumpUntil([&] { return zoom.IsZoomable() && slider.IsEnabled(); }, 60000))
        << XpToUtf8(mainView->GetBrowser()->GetLocation()) << " "
        << mainView->GetBrowser()->GetArrangeType();
    zoom.SetZoom(1.0, nullptr, true);
    frame->GetZoomToolBar().SyncWithZoomController();
    driver_.Pump();
    ASSERT_EQ(slider.GetPos(), 500);
    const HostRect thumb = slider.GetThumbRect();
    const HostRect channel = slider.GetChannelRect();
    const HostPoint origin = slider.ClientToScreen({0, 0});
    const int y = origin.y + (thumb.top + thumb.bottom) / 2;
    const int thumbX = origin.x + (thumb.left + thumb.right) / 2;
    const int endX = origin.x + channel.right - thumb.Width();
    const long face = Rgb(HostSysColors::Get(HostSysColor::ButtonFace));
    HostWindow* view = frame->GetView();
    ASSERT_NE(view, nullptr);
    const HostRect viewRect = view->GetWindowRect();
    // The widest run of the pictures' grey along any row of the view, as import reads the
    // screen: a cell's width, whatever number of cells the view holds.
    const auto grey = [&] {
        const std::string hex = x11test::Trim(Shell(
            "import -window root -crop " + std::to_string(viewRect.Width()) + "x" +
            std::to_string(viewRect.Height()) + "+" + std::to_string(viewRect.left) + "+" +
            std::to_string(viewRect.top) + " -depth 8 rgb:- | od -An -v -tx1 | tr -d ' \\n'"));
        const size_t width = static_cast<size_t>(viewRect.Width());
        int widest = 0;
        int run = 0;
        for (size_t pixel = 0; (pixel + 1) * 6 <= hex.size(); ++pixel) {
            if (pixel % width == 0) {
                run = 0;
            }
            run = hex.compare(pixel * 6, 6, "808080") == 0 ? run + 1 : 0;
            widest = std::max(widest, run);
        }
        return widest;
    };
    int before = 0;
    RunUser([&](std::vector<std::string>& failures) {
        const auto expect = [&](const char* what, const std::function<bool()>& check) {
            if (!x11test::PollUntil(check)) {
                Shell("import -window root " +
                      OrvShellQuote(::testing::TempDir() + "zoom-band-" +
                                    std::to_string(failures.size()) + ".png"));
                failures.push_back(what);
            }
        };
        expect("the slider's thumb shows on the band", [&] {
            for (const long pixel : RootRow(origin.x + thumb.left, y, thumb.Width())) {
                if (pixel != face) {
                    return true;
                }
            }
            return false;
        });
        // The pictures fade in: the width counts once three grabs in a row agree on it.
        int same = 0;
        expect("the thumbnails show", [&] {
            const int width = grey();
            same = width > 0 && width == before ? same + 1 : 0;
            before = width;
            return same == 2;
        });
        Shell("xdotool mousemove " + std::to_string(thumbX) + " " + std::to_string(y) +
              " mousedown 1");
        for (int x = thumbX; x <= endX; x += 20) {
            Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
        }
        Shell("xdotool mousemove " + std::to_string(endX) + " " + std::to_string(y) + " mouseup 1");
        expect("the drag zooms the thumbnails in", [&] { return zoom.GetZoom() > 3.0; });
        expect("the next grab shows wider cells", [&] { return grey() > before * 5 / 2; });
    });
    const double applied = zoom.GetZoom();
    (void)HostMessageQueue::Instance().Send(frame->Handle(), HostMsg::kClose);
    driver_.Pump();
    frame.reset();
    EXPECT_EQ(apptest::PlacementValue(app_.UserHive(), "BrowserView_ZoomRatio"),
              static_cast<int32_t>(applied * 1000));
}

TEST_F(ToolBarZoomSliderX11Test, ReturnLeavesTheDateDialogOpen) {
    ASSERT_NE(app_.Create(), nullptr);
    DlgModifyDateTime dialog(BbContentsVector{});
    // The dialog runs until the user's keys end it.
    driver_.WhenModal(DlgModifyDateTime::kTemplateId, [](HostDialog&) {});
    std::atomic<bool> sawOpen{false};
    std::atomic<bool> stayed{false};
    std::thread user([&] {
        const auto open = [] {
            return !x11test::Trim(Shell("xdotool search --onlyvisible --name "
                                        "'^Change Date and Time$'"))
                        .empty();
        };
        sawOpen = x11test::PollUntil(open);
        if (sawOpen) {
            const std::string window =
                x11test::Trim(Shell("xdotool search --onlyvisible --name '^Change Date and Time$' "
                                    "| head -1"));
            Shell("xdotool windowactivate --sync " + window + " key Return");
            Shell("xdotool key Return");
            stayed = open();
            Shell("xdotool windowactivate --sync " + window + " key Escape");
        }
    });
    const intptr_t result = dialog.DoModal();
    user.join();
    EXPECT_TRUE(sawOpen);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(result, HostDialogId::kCancel);
}

}  // namespace zoombarx11test
