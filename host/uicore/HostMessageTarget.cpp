/*
 * Ties a receiver to the process's message queue. OpenHandle registers the object and keeps the
 * handle's value in an atomic, and the timer calls pass whatever that atomic holds at the moment.
 */
#include "host/uicore/HostMessageTarget.h"

#include <utility>

#include "host/uicore/HostMessageQueue.h"

HostMessageTarget::~HostMessageTarget() {
    // Runs after the derived destructor; with the handle already closed it does nothing.
    CloseHandle();
}

bool HostMessageTarget::SetTimer(uint32_t id, uint32_t periodMs) {
    return HostMessageQueue::Instance().SetTimer(Handle(), id, periodMs);
}

bool HostMessageTarget::SetTimer(uint32_t id, uint32_t periodMs,
                                 std::function<void(uint32_t)> procedure) {
    return HostMessageQueue::Instance().SetTimer(Handle(), id, periodMs, std::move(procedure));
}

bool HostMessageTarget::KillTimer(uint32_t id) {
    return HostMessageQueue::Instance().KillTimer(Handle(), id);
}

HostWindowHandle HostMessageTarget::OpenHandle() {
    if (HostWindowHandle open = Handle()) {
        return open;
    }
    const HostWindowHandle handle = HostMessageQueue::Instance().OpenHandle(*this);
    handle_.store(handle.Value(), std::memory_order_release);
    return handle;
}

void HostMessageTarget::CloseHandle() {
    const HostWindowHandle handle = Handle();
    if (!handle) {
        return;
    }
    // Cleared only after the queue has let go, so Handle still names this receiver while its
    // messages are dropped.
    HostMessageQueue::Instance().CloseHandle(handle);
    handle_.store(0, std::memory_order_release);
}

intptr_t HostMessageTarget::OnMessage(HostMessage&) {
    return 0;
}
