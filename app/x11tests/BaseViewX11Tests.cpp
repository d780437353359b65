// The content view window against a real X server and window manager: this program runs under
// Xvfb with openbox, and xdotool gives the input. Two clicks 80 ms apart are one double
// click and a third click a new single click (from the presses' times that the X server
// stamps); a wheel notch down scrolls by the wheel step; over a real thumbnail grid, a press, a
// move of 5 pixels and a release make the engine report a drag start, and 4 pixels do not.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/tests/BaseViewTestSupport.h"
#include "browser/view/tests/BbUIStyleTestSupport.h"
#include "host/ui/HostMetrics.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "testing/FfTestApplication.h"

namespace {

using baseviewtest::RecordingView;
using baseviewtest::Window;
using x11test::Shell;

const bool kUsesWindowSystem = x11test::UseOpenbox();

class BaseViewX11Test : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(kUsesWindowSystem);
        HostCreateParams top;
        top.rect = {100, 100, 520, 420};
        top.style = HostStyle::kOverlapped;
        top.text = u"BaseViewX11";
        ASSERT_TRUE(frame_.Create(top));
    }
    void TearDown() override {
        frame_.Destroy();
        HostUiTest::TearDown();
    }
    // Shows the frame and waits until the X server has it on screen.
    void ShowFrame() {
        driver_.Show(frame_);
        const std::string id = std::to_string(frame_.NativeId());
        ASSERT_TRUE(driver_.PumpUntil(
            [&] {
                return Shell("xdotool search --onlyvisible --name '^BaseViewX11$'").find(id) !=
                       std::string::npos;
            },
            60000));
    }
    // The xdotool command that moves the pointer to the client point of the window.
    static std::string MoveTo(const HostWindow& window, HostPoint client) {
        const HostPoint at = window.ClientToScreen(client);
        return "xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y);
    }

    HostWindow frame_;
    HostTestDriver driver_;
};

TEST_F(BaseViewX11Test, RealClicksAndWheelTurns) {
    auto view = XfMakeSharedView<RecordingView>();
    auto window = std::make_unique<Window>(view);
    ASSERT_TRUE(window->Create({0, 0, 400, 300}, &frame_, 1));
    window->UpdateScrollBars({380, 3000}, {380, 300}, {38, 30});
    ShowFrame();
    Shell(MoveTo(*window, {50, 50}));
    ASSERT_TRUE(driver_.PumpUntil([&] { return !view->inputs.empty(); }, 60000));
    view->inputs.clear();

    auto slots = [&] {
        std::vector<std::string> out;
        for (const baseviewtest::Input& i : view->inputs) {
            if (i.slot != "move") {
                out.push_back(i.slot);
            }
        }
        return out;
    };
    using V = std::vector<std::string>;
    Shell("xdotool click --repeat 2 --delay 80 1");
    ASSERT_TRUE(driver_.PumpUntil([&] { return slots().size() >= 4; }, 60000)) << slots().size();
    EXPECT_EQ(slots(), (V{"down", "up", "double", "up"}));
    Shell("xdotool click 1");
    ASSERT_TRUE(driver_.PumpUntil([&] { return slots().size() >= 6; }, 60000));
    EXPECT_EQ(slots(), (V{"down", "up", "double", "up", "down", "up"}));

    HostMetrics::OverrideWheelScrollLines(3);
    Shell("xdotool click 5");
    ASSERT_TRUE(driver_.PumpUntil([&] { return window->GetVertScrollPos() != 0; }, 60000));
    EXPECT_EQ(window->GetVertScrollPos(), 3 * 30);
}

// The window of a thumbnail grid that counts the drag starts the engine reports and the
// releases that reach it.
class DragWindow final : public BaseView {
  public:
    using BaseView::BaseView;
    ~DragWindow() override { Destroy(); }
    int drags = 0;
    int releases = 0;

  protected:
    bool BeginDrag(const HostMouse& mouse) override {
        ++drags;
        return BaseView::BeginDrag(mouse);
    }
    void OnMouseUp(HostMouseButton button, const HostMouse& mouse) override {
        ++releases;
        BaseView::OnMouseUp(button, mouse);
    }
};

TEST_F(BaseViewX11Test, FivePixelsWithTheButtonDownStartADragAndFourDoNot) {
    FfTestApplication app;
    ASSERT_NE(app.Create(), nullptr);
    {
        auto view = XfMakeSharedView<bbviewtest::TestView>(BbUIViewKind::kContentsPane);
        view->SetContents(bbstyletest::Pictures(12));
        auto window = std::make_unique<DragWindow>(view);
        ASSERT_TRUE(window->Create({0, 0, 400, 300}, &frame_, 1));
        ASSERT_EQ(view->CreateScreen(400, 300), kXpOk);
        window->UpdateLayout();
        ShowFrame();
        const auto centre = [&](int index) {
            const XpRect& r = bbstyletest::Child(*view->GetStyle(), index).GetRect();
            return HostPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        };
        // Two objects side by side, so that the second press is no double click.
        Shell(MoveTo(*window, centre(0)) + " mousedown 1 mousemove_relative 4 0 mouseup 1");
        ASSERT_TRUE(driver_.PumpUntil([&] { return window->releases >= 1; }, 60000));
        EXPECT_EQ(window->drags, 0);
        Shell(MoveTo(*window, centre(1)) + " mousedown 1 mousemove_relative 5 0 mouseup 1");
        ASSERT_TRUE(driver_.PumpUntil([&] { return window->releases >= 2; }, 60000));
        EXPECT_EQ(window->drags, 1);
    }
}

}  // namespace
