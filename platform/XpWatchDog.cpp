#include "platform/XpWatchDog.h"

#include <algorithm>
#include <chrono>

#include "platform/XpDriveEnumerator.h"
#include "platform/XpSingleLock.h"

// States of a polling watch-dog:
//   stopped - no thread; Start takes the first look and starts it.
//   running - the thread waits an interval on the stop event, then looks again.
//   stopping- Stop signalled the event; the thread ends at its next wait and is joined.

XpAbstractWatchDog::XpAbstractWatchDog(int32_t lowPriority) : lowPriority_(lowPriority) {}

XpAbstractWatchDog::~XpAbstractWatchDog() {
    (void)Stop();
}

XpResult XpAbstractWatchDog::SetInterval(int32_t milliseconds) {
    interval_ = milliseconds;
    return kXpOk;
}

int32_t XpAbstractWatchDog::GetInterval() const {
    return interval_;
}

XpResult XpAbstractWatchDog::Start() {
    if (thread_) {
        return kXpErrFileNotOpen;
    }
    stop_.SetSignaled(false);
    OnStart();
    thread_ = XpThreadHandle::Start([this]() -> uint32_t { return Run(); });
    if (!thread_) {
        return kXpErrOutOfMemory;
    }
    if (lowPriority_ != 0) {
        (void)thread_->LowerPriority();
    }
    return kXpOk;
}

XpResult XpAbstractWatchDog::Stop() {
    if (!thread_) {
        return kXpErrFileNotOpen;
    }
    stop_.SetSignaled(true);
    (void)thread_.Join();  // the thread's result is its own business
    return kXpOk;
}

void XpAbstractWatchDog::Reset() {
    (void)Stop();  // kXpErrFileNotOpen when no thread runs: nothing to stop
    interval_ = kDefaultInterval;
}

bool XpAbstractWatchDog::WaitInterval() {
    const int32_t milliseconds = std::max<int32_t>(interval_, 1);
    const XpSyncDeadline deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    return stop_.LockUntil(deadline) == kXpErrTimeout;
}

XpVolumeWatchDog::XpVolumeWatchDog(int32_t lowPriority) : XpAbstractWatchDog(lowPriority) {
    (void)SetInterval(kDefaultVolumeInterval);
}

XpVolumeWatchDog::~XpVolumeWatchDog() {
    (void)Stop();
}

XpResult XpVolumeWatchDog::RegisterCallback(IXpVolumeWatchDogCallback* callback) {
    return callbacks_.Register(callback);
}

XpResult XpVolumeWatchDog::UnregisterCallback(IXpVolumeWatchDogCallback* callback) {
    return callbacks_.Unregister(callback);
}

void XpVolumeWatchDog::OnStart() {
    last_ = GetReadyDrives();
}

uint32_t XpVolumeWatchDog::Run() {
    while (WaitInterval()) {
        CheckForChanges();
    }
    return 0;
}

std::vector<XpStringT> XpVolumeWatchDog::GetReadyDrives() const {
    std::vector<XpStringT> ready;
    for (const XpStringT& root : XpGetLogicalDriveRoots()) {
        if (XpDriveIsReady(root, false)) {
            ready.push_back(root);
        }
    }
    return ready;
}

void XpVolumeWatchDog::CheckForChanges() {
    std::vector<XpStringT> now = GetReadyDrives();
    std::vector<XpStringT> before = last_;
    std::sort(now.begin(), now.end());
    std::sort(before.begin(), before.end());
    std::vector<XpStringT> changed;
    std::set_symmetric_difference(before.begin(), before.end(), now.begin(), now.end(),
                                  std::back_inserter(changed));
    for (const XpStringT& root : changed) {
        callbacks_.Report(root, !std::binary_search(before.begin(), before.end(), root));
    }
    last_ = std::move(now);
}
