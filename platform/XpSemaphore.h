// A counting semaphore: each lock takes one unit, each unlock gives one back, up to an optional
// maximum. It has no owner; any thread may lock or unlock it. Queues count their items with it,
// and multi-object waits use one as their wake signal. Safe from any thread.
#pragma once

#include <cstdint>

#include "platform/XpComboSyncObject.h"

class XpSemaphore : public XpComboSyncObject {
  public:
    static constexpr uint32_t kNoMaximum = 0xFFFFFFFF;

    // The initial count is not limited by the maximum.
    XpSemaphore(uint32_t initialCount, uint32_t maximum);

    // Takes one unit, waiting at most that many seconds for one: 0 or kXpErrTimeout.
    [[nodiscard]] XpResult LockWithTimeout(int seconds) override;
    // The same against a deadline.
    [[nodiscard]] XpResult LockUntil(XpSyncDeadline deadline);
    // Gives one unit back; at the maximum the count stays as it is. Always 0.
    [[nodiscard]] XpResult Unlock() override;

  private:
    uint64_t count_;
    uint32_t maximum_;
};
