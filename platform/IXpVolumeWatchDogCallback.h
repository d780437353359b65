// The listener of drive and medium arrivals and removals, each named by the volume's root (its
// mount point with a trailing "/"). Called on a watch-dog thread, never on the user-interface
// thread: a listener that touches windows posts to its own thread.
#pragma once

#include "platform/XpStringT.h"

class IXpVolumeWatchDogCallback {
  public:
    virtual ~IXpVolumeWatchDogCallback() = default;
    virtual void OnVolumeArrived(const XpStringT& root) = 0;
    virtual void OnVolumeRemoved(const XpStringT& root) = 0;
};
