// The progress of a long edit as contents notifications of kind 12: begin, a percent per step,
// cancelled and end. Lives on the stack of the edit that reports; used on that edit's thread.
#pragma once

#include <cstdint>

#include "platform/XpThreadChecker.h"

class BbContentsNotificationSender;

class BbProgressNotifier {
  public:
    // A total of 0 makes Step silent.
    BbProgressNotifier(BbContentsNotificationSender* sender, int32_t total);
    virtual ~BbProgressNotifier();

    void Begin();
    // Posts current x 100 / total for the step reached.
    void Step(int32_t index);
    void Cancelled();
    void End();

  private:
    void Post(int32_t code, int32_t param);

    BbContentsNotificationSender* sender_;
    int32_t total_;
    int32_t current_ = 0;
    XpThreadChecker threadChecker_;  // the edit's thread
};
