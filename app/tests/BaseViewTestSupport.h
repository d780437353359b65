// A view that records what its window hands its input slots (the slot, the engine's flags, and
// the x of the point or the key code), and that reports a drag start at a chosen x. Shared by
// the offscreen and the X server tests of the content view window. Test thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/BaseView.h"
#include "browser/view/BbUIView.h"
#include "browser/view/tests/BbViewTestSupport.h"

namespace baseviewtest {

struct Input {
    std::string slot;
    uint32_t flags = 0;
    int32_t value = 0;  // x of a point, or the key code

    friend bool operator==(const Input&, const Input&) = default;
};

class RecordingView final : public bbviewtest::TestView {
  public:
    RecordingView() : TestView(BbUIViewKind::kThumbnailList) {}
    BbUIInputResult OnLButtonDown(uint32_t& flags, const XpPoint& p) override {
        return Record("down", flags, p.x);
    }
    BbUIInputResult OnLButtonDblClk(uint32_t& flags, const XpPoint& p) override {
        return Record("double", flags, p.x);
    }
    BbUIInputResult OnLButtonUp(uint32_t& flags, const XpPoint& p) override {
        return Record("up", flags, p.x);
    }
    BbUIInputResult OnMouseMove(uint32_t& flags, const XpPoint& p) override {
        BbUIInputResult r = Record("move", flags, p.x);
        r.action = dragAt == p.x ? BbUIInputResult::kStartDrag : BbUIInputResult::kNothing;
        return r;
    }
    bool OnKeyDown(const uint32_t& flags, int32_t key) override {
        inputs.push_back({"key", flags, key});
        return true;
    }
    BbUIInputResult Record(const char* slot, uint32_t flags, int32_t x) {
        inputs.push_back({slot, flags, x});
        return {};
    }
    std::vector<Input> inputs;
    int dragAt = -1;
};

class Window final : public BaseView {
  public:
    using BaseView::BaseView;
    ~Window() override { Destroy(); }
};

}  // namespace baseviewtest
