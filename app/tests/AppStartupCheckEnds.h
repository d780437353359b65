// Counts the bus's notifications of the start-up check's end (a dispatcher thread tells them),
// for the tests of the main frame's starts.
#pragma once

#include <atomic>

#include "contentdb/HxContentNotifications.h"
#include "framework/IXfNotificationObserver.h"
#include "framework/XfNotification.h"
#include "platform/XpSharedPtr.h"

namespace apptest {

class StartupCheckEnds final : public IXfNotificationObserver {
  public:
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override {
        if (notification && notification->GetId() == kHxIdStartupUpdateDone) {
            ++done;
        }
        return 0;
    }
    std::atomic<int> done{0};
};

}  // namespace apptest
