// The registered listeners of a volume watch-dog and the pass that reports one arrival or
// removal to them. Safe from any thread: one lock guards the list and is held for every pass,
// so a listener may register or unregister (itself or another) from its call.
#pragma once

#include <vector>

#include "platform/IXpVolumeWatchDogCallback.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpResult.h"
#include "platform/XpStringT.h"

class XpVolumeCallbackList {
  public:
    // kXpErrFileInvalidArg for a null listener, else 0.
    XpResult Register(IXpVolumeWatchDogCallback* callback);
    // 0, also for a listener that is not registered.
    XpResult Unregister(IXpVolumeWatchDogCallback* callback);
    // OnVolumeArrived or OnVolumeRemoved to each listener registered when the pass began and
    // still registered when its turn comes.
    void Report(const XpStringT& root, bool arrived);

  private:
    XpCriticalSection lock_;
    std::vector<IXpVolumeWatchDogCallback*> callbacks_;
};
