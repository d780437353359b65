#include "framework/XfMessagePump.h"

#include <memory>
#include <mutex>
#include <utility>

#include "host/uicore/HostMessage.h"
#include "platform/XpThread.h"

// The window layer numbers the prompt messages as the bus does.
static_assert(kXfPromptMessageFirst == HostMsg::kPromptFirst &&
              kXfPromptMessageLast == HostMsg::kPromptLast);

namespace {

// The hook is replaced rarely and called often: callers copy the shared pointer under the mutex
// and call it outside, so a hook may be replaced while another thread is inside it.
std::mutex& HookMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<XfPumpHook>& HookSlot() {
    static std::shared_ptr<XfPumpHook> slot;
    return slot;
}

// Pause of a wait between two tries when nothing was pumped.
constexpr uint32_t kWaitPauseMilliseconds = 1;

}  // namespace

XfPumpHook XfSetPumpHook(XfPumpHook hook) {
    std::shared_ptr<XfPumpHook> next =
        hook ? std::make_shared<XfPumpHook>(std::move(hook)) : nullptr;
    std::lock_guard<std::mutex> lock(HookMutex());
    std::shared_ptr<XfPumpHook> previous = std::exchange(HookSlot(), std::move(next));
    return previous ? *previous : XfPumpHook();
}

bool XfPumpPrivateMessages() {
    std::shared_ptr<XfPumpHook> hook;
    {
        std::lock_guard<std::mutex> lock(HookMutex());
        hook = HookSlot();
    }
    return hook && (*hook)();
}

void XfWaitServingPrompts(const std::function<bool()>& done) {
    while (!done()) {
        if (!XfPumpPrivateMessages()) {
            XpSleep(kWaitPauseMilliseconds);
        }
    }
}
