// What the content view window hands its view of the user's input, over a view that records
// its input slots: a second press within the double-click time and rectangle is a double click
// and a third a new single click (from the presses' times, not the window system's double
// clicks), the engine's flags from the mouse keys, a drag start that ends the press, and the
// twelve keys with Ctrl and Shift while other keys reach only the default processing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/tests/AppTopFrame.h"
#include "app/tests/BaseViewTestSupport.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"

namespace {

using baseviewtest::Input;
using baseviewtest::RecordingView;
using baseviewtest::Window;

class BaseViewInputTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(apptest::ShowTopFrame(frame_, driver_, {0, 0, 420, 320}));
        view_ = XfMakeSharedView<RecordingView>();
        window_ = std::make_unique<Window>(view_);
        ASSERT_TRUE(window_->Create({0, 0, 400, 300}, &frame_, 1));
    }
    void TearDown() override {
        window_.reset();
        view_.Reset();
        frame_.Destroy();
        HostUiTest::TearDown();
    }
    void Click(int x, uint32_t time, uint32_t keys = 0) {
        driver_.Press(*window_, HostMouseButton::Left, {x, 20}, HostModifiers::kLeftButton | keys,
                      time);
        driver_.Release(*window_, HostMouseButton::Left, {x, 20}, keys, time + 1);
    }
    std::vector<std::string> Slots() const {
        std::vector<std::string> out;
        for (const Input& i : view_->inputs) {
            out.push_back(i.slot);
        }
        return out;
    }

    HostWindow frame_;
    XpSharedPtr<RecordingView> view_;
    std::unique_ptr<Window> window_;
    HostTestDriver driver_;
};

TEST_F(BaseViewInputTest, DoubleClicksComeFromThePressTimes) {
    using V = std::vector<std::string>;
    Click(10, 1000);
    Click(13, 1400);  // within 500 ms and 4 pixels
    Click(13, 1450);  // a third click starts afresh
    EXPECT_EQ(Slots(), (V{"down", "up", "double", "up", "down", "up"}));
    view_->inputs.clear();
    Click(100, 5000);
    Click(104, 5100);  // 4 pixels away: not within the rectangle
    Click(104, 5700);  // 600 ms later: not within the time
    EXPECT_EQ(Slots(), (V{"down", "up", "down", "up", "down", "up"}));
    EXPECT_TRUE(window_->HasCapture() == false);
}

TEST_F(BaseViewInputTest, MouseKeysBecomeTheEnginesFlagsAndADragStartEndsThePress) {
    driver_.Press(*window_, HostMouseButton::Left, {30, 20},
                  HostModifiers::kLeftButton | HostModifiers::kShift | HostModifiers::kControl,
                  9000);
    ASSERT_EQ(view_->inputs.size(), 1u);
    EXPECT_EQ(view_->inputs[0].flags,
              BbUIInputFlag::kLeftButton | BbUIInputFlag::kShift | BbUIInputFlag::kCtrl);
    EXPECT_TRUE(window_->HasCapture());
    view_->inputs.clear();
    view_->dragAt = 36;
    driver_.Move(*window_, {36, 20}, HostModifiers::kLeftButton, 9010);
    EXPECT_EQ(view_->inputs, (std::vector<Input>{{"move", BbUIInputFlag::kLeftButton, 36},
                                                 {"up", BbUIInputFlag::kLeftButton, 36}}));
}

TEST_F(BaseViewInputTest, TheTwelveKeysReachTheViewWithCtrlAndShift) {
    struct Case {
        HostKey key;
        int32_t code;
    };
    const Case cases[] = {
        {HostKey::Return, BbUIKey::kEnter},   {HostKey::Space, BbUIKey::kSpace},
        {HostKey::Left, BbUIKey::kLeft},      {HostKey::Right, BbUIKey::kRight},
        {HostKey::Up, BbUIKey::kUp},          {HostKey::Down, BbUIKey::kDown},
        {HostKey::PageUp, BbUIKey::kPageUp},  {HostKey::PageDown, BbUIKey::kPageDown},
        {HostKey::Home, BbUIKey::kHome},      {HostKey::End, BbUIKey::kEnd},
        {HostKey::Back, BbUIKey::kBackspace}, {HostKey::Escape, BbUIKey::kEscape},
    };
    window_->SetFocus();
    for (const Case& c : cases) {
        view_->inputs.clear();
        driver_.Key(*window_, c.key, HostModifiers(HostModifiers::kShift));
        ASSERT_EQ(view_->inputs.size(), 1u) << static_cast<int>(c.key);
        EXPECT_EQ(view_->inputs[0], (Input{"key", BbUIInputFlag::kShift, c.code}));
    }
    view_->inputs.clear();
    driver_.Key(*window_, HostKey::Down, HostModifiers(HostModifiers::kControl));
    driver_.Key(*window_, HostFunctionKey(5));
    driver_.Key(*window_, HostKey::Delete);
    EXPECT_EQ(view_->inputs, (std::vector<Input>{{"key", BbUIInputFlag::kCtrl, BbUIKey::kDown}}));
    EXPECT_EQ(window_->GetStyle() & HostStyle::kVScroll, HostStyle::kVScroll);
}

}  // namespace
