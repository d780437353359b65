#include "viewer/FfContentsViewerControllerEvent.h"

#include <chrono>

#include "framework/XfMessagePump.h"
#include "host/uicore/HostUiWait.h"

namespace {

// How long a UI-thread wait sleeps on the event between two looks at its prompts.
constexpr std::chrono::milliseconds kPromptPollInterval{5};

// 0 when the event is (or becomes) signalled before the deadline, else kXpErrTimeout. On the
// UI thread the prompts are served between short waits, as an answer wait does.
XpResult WaitOnEvent(XpManualEvent& event, int seconds) {
    if (!HostUiWait::IsUiThread()) {
        return event.LockWithTimeout(seconds);
    }
    const XpSyncDeadline deadline = XpSyncDeadlineFromSeconds(seconds);
    for (;;) {
        if (event.LockWithTimeout(0) == kXpOk) {
            return kXpOk;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return kXpErrTimeout;
        }
        if (!XfPumpPrivateMessages()) {
            const XpSyncDeadline next =
                deadline - now > kPromptPollInterval ? now + kPromptPollInterval : deadline;
            if (event.LockUntil(next) == kXpOk) {
                return kXpOk;
            }
        }
    }
}

}  // namespace

FfContentsViewerControllerEvent::FfContentsViewerControllerEvent(bool signaled)
    : event_(signaled) {}

FfContentsViewerControllerEvent::~FfContentsViewerControllerEvent() = default;

void FfContentsViewerControllerEvent::Set() {
    event_.SetSignaled(true);
}

void FfContentsViewerControllerEvent::Reset() {
    event_.SetSignaled(false);
}

bool FfContentsViewerControllerEvent::Wait() {
    return WaitFor(-1);
}

bool FfContentsViewerControllerEvent::WaitFor(int seconds) {
    const bool signaled = WaitOnEvent(event_, seconds) == kXpOk;
    Reset();
    return signaled;
}

bool FfContentsViewerControllerEvent::WaitUntilSignaled(int seconds) {
    return WaitOnEvent(event_, seconds) == kXpOk;
}

bool FfContentsViewerControllerEvent::IsNotSignaled() {
    return event_.LockWithTimeout(0) != kXpOk;
}

FfContentsViewDecodeEvent::FfContentsViewDecodeEvent(FfContentsViewerPixmapKeeper* keeper,
                                                     bool signaled)
    : keeper_(keeper), event_(signaled) {}

FfContentsViewDecodeEvent::~FfContentsViewDecodeEvent() = default;
