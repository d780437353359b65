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
        XpSingleLock lock(&m_lock);
        m_notify = notify;
        m_update = update;
        m_userData = userData;
        generation = ++m_generation;
    }
    if (HasOlderCallerElsewhere(generation)) {
        XfWaitServingPrompts([&] { return !HasOlderCallerElsewhere(generation); });
    }
}

bool XfUIPlug::HasOlderCallerElsewhere(uint64_t generation) {
    const pthread_t self = pthread_self();
    XpSingleLock lock(&m_lock);
    return std::any_of(m_callers.begin(), m_callers.end(), [&](const Caller& caller) {
        return caller.generation < generation && pthread_equal(caller.thread, self) == 0;
    });
}

uint64_t XfUIPlug::Enter(NotifyCallback* notify, UpdateCallback* update, void** userData) {
    XpSingleLock lock(&m_lock);
    *notify = m_notify;
    *update = m_update;
    *userData = m_userData;
    m_callers.push_back({pthread_self(), m_generation});
    return m_generation;
}

void XfUIPlug::Leave(uint64_t generation) {
    const pthread_t self = pthread_self();
    XpSingleLock lock(&m_lock);
    auto it = std::find_if(m_callers.begin(), m_callers.end(), [&](const Caller& caller) {
        return caller.generation == generation && pthread_equal(caller.thread, self) != 0;
    });
    if (it != m_callers.end()) {
        m_callers.erase(it);
    }
}

// The binding as one call reads it; the calling thread counts as inside the plug until the
// scope ends, however the callback ends.
class XfUIPlug::CallScope {
  public:
    explicit CallScope(XfUIPlug* plug) : m_plug(plug) {
        m_generation = plug->Enter(&notify, &update, &userData);
    }
    ~CallScope() { m_plug->Leave(m_generation); }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    NotifyCallback notify = nullptr;
    UpdateCallback update = nullptr;
    void* userData = nullptr;

  private:
    XfUIPlug* m_plug;
    uint64_t m_generation = 0;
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
