/*
 * Asks the message queue whether this handle is still alive.
 */
#include "host/uicore/HostWindowHandle.h"

#include "host/uicore/HostMessageQueue.h"

bool HostWindowHandle::IsAlive() const {
    return HostMessageQueue::Instance().IsAlive(*this);
}
