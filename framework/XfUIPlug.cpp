/*
 * Lets one thread rebind the callbacks while others are calling them. A call copies the binding
 * under the lock through CallScope, which lists the thread with the binding's generation, and
 * calls out with the lock released. SetCallbacks raises the generation and waits until other
 * threads have left calls with an older one.
 */
#include "framework/XfUIPlug.h"

#include <algorithm>
#include <utility>

#include "framework/XfMessagePump.h"
#include "framework/XfNotification.h"
#include "platform/XpSingleLock.h"

XfUIPlug::~XfUIPlug() = default;

void XfUIPlug::SetCallbacks(NotifyCallback notify, UpdateCallback update, void* userData) {
    uint64_t generation = 0;
    {
        XpSingleLock lock(&lock_);
        notify_ = notify;
        update_ = update;
        userData_ = userData;
        generation = ++generation_;
    }
    // With generation_ going from 4 to 5, a caller listed with 4 is waited for; one that enters
    // later lists 5, has read the new binding and holds nobody up.
    if (HasOlderCallerElsewhere(generation)) {
        XfWaitServingPrompts([&] { return !HasOlderCallerElsewhere(generation); });
    }
}

bool XfUIPlug::HasOlderCallerElsewhere(uint64_t generation) {
    const pthread_t self = pthread_self();
    XpSingleLock lock(&lock_);
    return std::any_of(callers_.begin(), callers_.end(), [&](const Caller& caller) {
        // The asking thread's own entries are skipped, or a callback that rebinds its plug would
        // wait for itself.
        return caller.generation < generation && pthread_equal(caller.thread, self) == 0;
    });
}

uint64_t XfUIPlug::Enter(NotifyCallback* notify, UpdateCallback* update, void** userData) {
    XpSingleLock lock(&lock_);
    *notify = notify_;
    *update = update_;
    *userData = userData_;
    callers_.push_back({pthread_self(), generation_});
    return generation_;
}

void XfUIPlug::Leave(uint64_t generation) {
    const pthread_t self = pthread_self();
    XpSingleLock lock(&lock_);
    // The callback may have rebound the plug, so the entry is found by the generation Enter
    // returned, not the current one. Nested calls under one binding leave equal entries, and
    // either may go.
    auto it = std::find_if(callers_.begin(), callers_.end(), [&](const Caller& caller) {
        return caller.generation == generation && pthread_equal(caller.thread, self) != 0;
    });
    if (it != callers_.end()) {
        callers_.erase(it);
    }
}

// The binding as one call reads it; the calling thread counts as inside the plug until the
// scope ends, however the callback ends.
class XfUIPlug::CallScope {
  public:
    explicit CallScope(XfUIPlug* plug) : plug_(plug) {
        generation_ = plug->Enter(&notify, &update, &userData);
    }
    // Runs after the callback has returned, so the plug must outlive the call.
    ~CallScope() { plug_->Leave(generation_); }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    NotifyCallback notify = nullptr;
    UpdateCallback update = nullptr;
    void* userData = nullptr;

  private:
    XfUIPlug* plug_;
    uint64_t generation_ = 0;
};

bool XfUIPlug::SendToUI(XpSharedPtr<XfNotification> notification) {
    CallScope call(this);
    if (call.notify == nullptr) {
        return false;
    }
    const bool consumed = call.notify(notification, call.userData);
    if (consumed && notification) {
        notification->SetTaken();
    }
    return consumed;
}

int32_t XfUIPlug::RequestUpdate() {
    CallScope call(this);
    return call.update != nullptr ? call.update(call.userData) : 0;
}
