// The listener of the notification bus. The bus calls OnNotify on one of its two dispatcher
// threads, possibly on both at once (an ordinary and a waitable notification), never under a
// lock of its own: an observer guards its own state and may post, register, unregister or
// release views from inside OnNotify.
#pragma once

#include <cstdint>

#include "platform/XpSharedPtr.h"

class XfNotification;

class IXfNotificationObserver {
  public:
    virtual ~IXfNotificationObserver() = default;

    // Receives one notification; the result is ignored. An observer that consumed the
    // notification says so with XfNotification::SetHandled(true).
    virtual int32_t OnNotify(XpSharedPtr<XfNotification> notification) = 0;
};
