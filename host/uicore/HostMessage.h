// Messages of the window-system layer: the record that posts and sends carry, its owned typed
// payload and the message numbers. The numbers are the conventional ones, so that the tables of
// the windows keep their values: standard messages posted or sent as data below 0x0300, the
// layer's own from 0x0300 to 0x03CF, private messages of a window class from 0x0400 (User),
// of the application from 0x8000 (App), registered names from 0xC000. Plain values: a message
// belongs to whoever holds it; the payload is destroyed with the message.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "host/uicore/HostWindowHandle.h"

// A move-only box owning one object of any type. Get<T> answers null when the box is empty or
// holds another type, so a handler that expects one kind of payload never misreads another.
// One pointer wide, so that messages stay small.
class HostPayload {
  public:
    HostPayload() = default;
    HostPayload(HostPayload&&) noexcept = default;
    HostPayload& operator=(HostPayload&&) noexcept = default;
    HostPayload(const HostPayload&) = delete;
    HostPayload& operator=(const HostPayload&) = delete;

    template <class T, class... A>
    static HostPayload Make(A&&... args) {
        HostPayload p;
        auto box = std::make_unique<Inline<T>>(std::forward<A>(args)...);
        box->object = &box->value;
        p.box_ = std::move(box);
        return p;
    }
    // Takes over an object made elsewhere; an empty pointer gives an empty box.
    template <class T>
    static HostPayload Adopt(std::unique_ptr<T> object) {
        HostPayload p;
        if (object) {
            auto box = std::make_unique<Owned<T>>();
            box->object = object.get();
            box->value = std::move(object);
            p.box_ = std::move(box);
        }
        return p;
    }

    template <class T>
    T* Get() const {
        return box_ && box_->type == &kTypeTag<T> ? static_cast<T*>(box_->object) : nullptr;
    }
    bool HasValue() const { return box_ != nullptr; }
    void Reset() { box_.reset(); }

  private:
    template <class T>
    static constexpr char kTypeTag = 0;

    struct Box {
        explicit Box(const char* t) : type(t) {}
        virtual ~Box() = default;
        const char* type;
        void* object = nullptr;
    };
    template <class T>
    struct Inline final : Box {
        template <class... A>
        explicit Inline(A&&... args) : Box(&kTypeTag<T>), value(std::forward<A>(args)...) {}
        T value;
    };
    template <class T>
    struct Owned final : Box {
        Owned() : Box(&kTypeTag<T>) {}
        std::unique_ptr<T> value;
    };

    std::unique_ptr<Box> box_;
};

// The fields are ordered so that a message takes 40 bytes.
struct HostMessage {
    HostWindowHandle target;
    uint32_t id = 0;
    uint32_t time = 0;  // the queue clock's milliseconds at posting, or the input event's time
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    HostPayload payload;
};
static_assert(sizeof(HostMessage) == 40);

// Message numbers and ranges.
struct HostMsg {
    // Standard messages that windows post or send as data.
    static constexpr uint32_t kClose = 0x0010;
    static constexpr uint32_t kCancelMode = 0x001F;
    static constexpr uint32_t kGetMinMaxInfo = 0x0024;
    static constexpr uint32_t kContextMenu = 0x007B;
    static constexpr uint32_t kNcActivate = 0x0086;
    static constexpr uint32_t kCommand = 0x0111;
    static constexpr uint32_t kSysCommand = 0x0112;
    static constexpr uint32_t kTimer = 0x0113;  // wParam: the timer id
    static constexpr uint32_t kHScroll = 0x0114;
    static constexpr uint32_t kVScroll = 0x0115;
    static constexpr uint32_t kInitMenuPopup = 0x0117;
    static constexpr uint32_t kMenuChar = 0x0120;
    static constexpr uint32_t kMouseMove = 0x0200;
    static constexpr uint32_t kPowerBroadcast = 0x0218;  // wParam: HostPowerEvent
    static constexpr uint32_t kSessionChange = 0x02B1;   // wParam: HostSessionEvent

    // The layer's own messages stay in 0x0300 to 0x03CF.
    static constexpr uint32_t kInternalFirst = 0x0300;
    static constexpr uint32_t kCall = 0x0300;  // payload: std::function<void()>, run by the queue
    static constexpr uint32_t kInvalidate = 0x0301;
    static constexpr uint32_t kActivateFromInstance = 0x0302;
    static constexpr uint32_t kVideoFrame = 0x0303;
    static constexpr uint32_t kInternalLast = 0x03CF;
    // The mixer's control-change message, posted by the sound service.
    static constexpr uint32_t kMixerControlChange = 0x03D1;

    static constexpr uint32_t kUserFirst = 0x0400;
    static constexpr uint32_t kAppFirst = 0x8000;
    static constexpr uint32_t kRegisteredFirst = 0xC000;

    static constexpr uint32_t User(uint32_t n) { return kUserFirst + n; }
    static constexpr uint32_t App(uint32_t n) { return kAppFirst + n; }

    // The GUI windows' request to bring their controls up to date, posted to the window that
    // shows them (a pull-down menu closed, a controller changed or has new data, a refresh after
    // an estimate); each receiver's header tells what its parameters carry.
    static constexpr uint32_t kUpdateControls = kAppFirst + 107;

    // The private messages by which the GUI shows the bus's prompts: App(5000) to App(5010).
    static constexpr uint32_t kPromptFirst = kAppFirst + 5000;
    static constexpr uint32_t kPromptLast = kAppFirst + 5010;
    static constexpr bool IsPrompt(uint32_t id) { return id >= kPromptFirst && id <= kPromptLast; }
};

static_assert(HostMsg::kPromptFirst == 0x9388 && HostMsg::kPromptLast == 0x9392);
static_assert(HostMsg::kUpdateControls == HostMsg::App(107));
static_assert(HostMsg::kCall >= HostMsg::kInternalFirst &&
              HostMsg::kVideoFrame <= HostMsg::kInternalLast &&
              HostMsg::kInternalLast < HostMsg::kMixerControlChange);
