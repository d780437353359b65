// Windows of the window-layer tests: one that records what its handlers were called with, and
// a frame that picks up hand-over requests the way the browser's main frame does (at once when
// enabled, else when it is enabled again).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/ui/HostWindow.h"

namespace uitest {

class RecordingWindow : public HostWindow {
  public:
    struct Mouse {
        std::string what;  // "down", "up", "double", "move"
        HostMouseButton button;
        HostMouse mouse;
    };
    std::vector<Mouse> mice;
    std::vector<int> wheel;  // the deltas
    std::vector<bool> enables;
    std::vector<std::pair<HostScrollCode, int>> vscrolls;
    std::vector<std::pair<HostKey, uint32_t>> keys;
    std::u16string chars;
    std::vector<std::string> events;  // "destroy", "display", "setting", with the name
    std::vector<uint32_t> messages;   // the ids OnMessage saw
    HostMinMaxInfo limits;
    std::string name;
    int paints = 0;
    int captureLosses = 0;
    bool wheelHandled = true;
    std::function<void(uint32_t, HostNotifyCode, HostWindow*)> command;

    // A child window of the parent at the rectangle.
    bool CreateChild(HostWindow& parent, const HostRect& rect, uint32_t id, uint32_t style = 0) {
        HostCreateParams p;
        p.parent = &parent;
        p.rect = rect;
        p.controlId = id;
        p.style = HostStyle::kChild | HostStyle::kVisible | style;
        return Create(p);
    }
    bool CreateTop(const HostRect& rect, uint32_t style = HostStyle::kOverlapped,
                   HostWindow* owner = nullptr) {
        HostCreateParams p;
        p.parent = owner;
        p.rect = rect;
        p.style = style;
        p.text = u"test window";
        return Create(p);
    }

  protected:
    intptr_t OnMessage(HostMessage& m) override {
        messages.push_back(m.id);
        return HostWindow::OnMessage(m);
    }
    void OnGetMinMaxInfo(HostMinMaxInfo& info) override { info = limits; }
    void OnDestroy() override { events.push_back("destroy " + name); }
    void OnPaint(HostCanvas&) override { ++paints; }
    void OnMouseDown(HostMouseButton b, const HostMouse& m) override {
        mice.push_back({"down", b, m});
    }
    void OnMouseUp(HostMouseButton b, const HostMouse& m) override { mice.push_back({"up", b, m}); }
    void OnMouseDoubleClick(HostMouseButton b, const HostMouse& m) override {
        mice.push_back({"double", b, m});
    }
    bool OnMouseWheel(const HostMouse&, int delta) override {
        wheel.push_back(delta);
        return wheelHandled;
    }
    bool OnKeyDown(HostKey key, HostModifiers m) override {
        keys.push_back({key, m.Bits()});
        return true;
    }
    bool OnChar(char16_t c) override {
        chars.push_back(c);
        return true;
    }
    void OnEnable(bool enabled) override { enables.push_back(enabled); }
    void OnCaptureLost() override { ++captureLosses; }
    void OnVScroll(HostScrollCode code, int pos, HostWindow*) override {
        vscrolls.push_back({code, pos});
    }
    void OnDisplayChange() override { events.push_back("display " + name); }
    void OnSettingChange() override { events.push_back("setting " + name); }
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override {
        if (command) {
            command(id, code, from);
        }
    }
};

// Hand-over requests (App(400)) are picked up at once while the frame is enabled; one that
// comes while it is disabled waits for the frame to be enabled again, and several such wait as
// one.
class ImportFrame : public RecordingWindow {
  public:
    static constexpr uint32_t kMsgImportRequest = HostMsg::App(400);
    int pickUps = 0;
    bool importPending = false;

  protected:
    intptr_t OnMessage(HostMessage& m) override {
        if (m.id == kMsgImportRequest) {
            if (IsEnabled()) {
                importPending = false;
                ++pickUps;
            } else {
                importPending = true;
            }
            return 0;
        }
        return RecordingWindow::OnMessage(m);
    }
    void OnEnable(bool enabled) override {
        RecordingWindow::OnEnable(enabled);
        if (enabled && importPending) {
            importPending = false;
            ++pickUps;
        }
    }
};

}  // namespace uitest
