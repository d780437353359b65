// The surroundings of the curve editor's tests: a top-level parent that counts the editor's
// change messages, holding a 256 x 256 editor over a tool controller with its four channels, on
// the offscreen window layer with virtual time.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "host/ui/HostWindow.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "viewer/FfViewEditToneCurve.h"
#include "viewer/ui/ToneCurveEditWnd.h"

namespace tone_curve_test {

// Counts kMsgToneCurveChanged.
class ChangeCountingParent final : public HostWindow {
  public:
    int changes = 0;

  protected:
    intptr_t OnMessage(HostMessage& message) override {
        if (message.id == kMsgToneCurveChanged) {
            ++changes;
            return 0;
        }
        return HostWindow::OnMessage(message);
    }
};

class ToneCurveEditTest : public HostUiTest {
  protected:
    static constexpr int kSide = 256;
    static constexpr uint32_t kEditorId = 100;  // the tool's id of its editor

    void SetUp() override {
        HostUiTest::SetUp();
        HostCreateParams top;
        top.rect = {100, 100, 400, 400};
        top.style = HostStyle::kOverlapped;
        ASSERT_TRUE(parent_.Create(top));
        parent_.SetClientSize(300, 300);
        CreateEditor(editor_, kSide, kSide);
        driver_.Show(parent_);
    }
    void TearDown() override {
        editor_.Destroy();
        parent_.Destroy();
        HostUiTest::TearDown();
    }
    void CreateEditor(ToneCurveEditWnd& editor, int width, int height) {
        HostCreateParams child;
        child.parent = &parent_;
        child.rect = {10, 10, 10 + width, 10 + height};
        child.style = HostStyle::kChild | HostStyle::kVisible;
        child.controlId = kEditorId;
        ASSERT_TRUE(editor.Create(child));
    }

    // The client point of a curve position of the editor.
    static HostPoint At(double x, double y) {
        return {static_cast<int>(std::lround(x * (kSide - 1))),
                static_cast<int>(std::lround((1 - y) * (kSide - 1)))};
    }
    // The changes the parent has heard of once the queue is drained.
    int Changes() {
        driver_.Pump();
        return parent_.changes;
    }
    XpToneCurve& Current() { return controller_.GetCurrentCurve()->curve; }

    void Press(HostPoint p) {
        driver_.Press(editor_, HostMouseButton::Left, p, HostModifiers::kLeftButton);
    }
    void Drag(HostPoint p) { driver_.Move(editor_, p, HostModifiers::kLeftButton); }
    void Release(HostPoint p) { driver_.Release(editor_, HostMouseButton::Left, p); }

    HostTestDriver driver_;
    ChangeCountingParent parent_;
    FfViewEditToneCurve controller_{nullptr};
    ToneCurveEditWnd editor_{controller_};
};

}  // namespace tone_curve_test
