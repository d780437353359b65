// An event that stays signalled until it is reset: every lock succeeds while it is set. It has
// no owner; any thread may set, reset or wait on it. Used to signal stops. Safe from any thread.
#pragma once

#include "platform/XpComboSyncObject.h"

class XpManualEvent : public XpComboSyncObject {
  public:
    explicit XpManualEvent(bool initiallySignaled);

    // 0 as soon as the event is signalled (at once if it is), else kXpErrTimeout after that many
    // seconds. The event stays signalled.
    [[nodiscard]] XpResult LockWithTimeout(int seconds) override;
    // The same against a deadline, for waits shorter than a second.
    [[nodiscard]] XpResult LockUntil(XpSyncDeadline deadline);
    // Sets the event; always 0.
    [[nodiscard]] XpResult Unlock() override;
    // Sets (true) or resets (false) the event.
    void SetSignaled(bool signaled);

  private:
    bool signaled_;
};
