/*
 * Turns bus notifications into the state of a progress display. OnNotify matches ids against the
 * step list: progress inside the current step goes to UpdatePercent, a completion id to
 * AdvanceStep, which counts steps and cycles and tells the window what ended. The getters read the
 * same counters under lock_, while the flags are atomics. Window callbacks and posts are made with
 * lock_ released.
 */
#include "framework/XfViewProgress.h"

#include <cmath>
#include <utility>

#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "platform/XpProcess.h"
#include "platform/XpSingleLock.h"

namespace {

int64_t Now() {
    return XpGetTime64();
}

}  // namespace

XfViewProgress::XfViewProgress() : startTime_(Now()) {}

XfViewProgress::~XfViewProgress() = default;

void XfViewProgress::SetSteps(const XfProgressStep* steps, int32_t count) {
    if (steps == nullptr) {
        return;
    }
    XpSingleLock lock(&lock_);
    // A count of zero or less empties the list. currentStep_ keeps its value, which is why its
    // users compare it with the list's size before indexing.
    steps_.assign(steps, steps + (count > 0 ? count : 0));
    totalWeight_ = 0.0;
    for (const XfProgressStep& step : steps_) {
        totalWeight_ += step.weight;
    }
}

void XfViewProgress::Start(bool active) {
    running_.store(true);
    active_.store(active);
    startTime_.store(Now());
    if (active) {
        // Carries no document, so XfView::OnNotify lets it through whichever document a view
        // shows.
        XfPostNotification(MakeNotification(kXfIdProgressStart, XpSharedPtr<XfObject>(), false));
    }
}

void XfViewProgress::StopRunning() {
    running_.store(false);
    active_.store(false);
}

void XfViewProgress::RequestCancel() {
    // The exchange picks one winner among concurrent callers, so a second click posts no second
    // request.
    if (cancelRequested_.exchange(true)) {
        return;
    }
    running_.store(false);
    active_.store(false);
    XfPostNotification(MakeNotification(
        kXfIdCancelRequest, XpSharedPtr<XfObject>(XpMakeShared<XfData<int32_t>>(jobId_.load())),
        true));
}

double XfViewProgress::GetPercent() const {
    XpSingleLock lock(&lock_);
    return percent_;
}

XpResult XfViewProgress::WaitForEvent(int seconds) {
    // AdvanceStep signals the event when the last cycle ends; StopRunning and RequestCancel do
    // not, so after them a wait can run to its timeout.
    return finished_.LockWithTimeout(seconds);
}

int32_t XfViewProgress::GetStepId(int32_t index) const {
    XpSingleLock lock(&lock_);
    if (index < 0 || index >= static_cast<int32_t>(steps_.size())) {
        return -1;
    }
    return steps_[index].progressId;
}

int64_t XfViewProgress::GetRemainingSeconds() const {
    const double percent = GetPercent();
    // Written as a negation so that a NaN also counts as no progress; it keeps the division below
    // from a zero divisor too.
    if (!(percent > 0.0)) {
        return -1;
    }
    if (percent >= 100.0) {
        return 1;
    }
    const double elapsed = static_cast<double>(Now() - startTime_.load());
    // Assumes the pace so far continues: 30 seconds spent for 25 percent give 30 * (75 / 25) = 90
    // seconds left.
    return std::llround(elapsed * ((100.0 - percent) / percent));
}

int64_t XfViewProgress::GetRemainingMinutes() const {
    const int64_t seconds = GetRemainingSeconds();
    // Adding 59 rounds up: 60 seconds give 119 / 60 = 1 minute, 61 give 120 / 60 = 2.
    return seconds <= 0 ? -1 : (seconds + 59) / 60;
}

void XfViewProgress::SetCycleCount(int32_t count) {
    XpSingleLock lock(&lock_);
    cycleCount_ = count;
}

int32_t XfViewProgress::GetCycleCount() const {
    XpSingleLock lock(&lock_);
    return cycleCount_;
}

int32_t XfViewProgress::GetFinishedCycles() const {
    XpSingleLock lock(&lock_);
    return finishedCycles_;
}

int32_t XfViewProgress::GetCurrentStep() const {
    XpSingleLock lock(&lock_);
    return currentStep_;
}

void XfViewProgress::UpdatePercent(int32_t subPercent) {
    lock_.AssertHeld();
    const int32_t count = static_cast<int32_t>(steps_.size());
    double done = 0.0;
    for (int32_t i = 0; i < currentStep_ && i < count; ++i) {
        done += steps_[i].weight;
    }
    if (currentStep_ < count) {
        done += subPercent * 0.01 * steps_[currentStep_].weight;
    }
    // An empty or weightless list and a cycle count below 1 count nothing instead of dividing
    // by zero.
    const double cycles = cycleCount_ > 0 ? static_cast<double>(cycleCount_) : 1.0;
    const double share = totalWeight_ > 0.0 ? done / totalWeight_ : 0.0;
    // With weights 1 and 3, two cycles, one of them finished, and the second step at 50: done is 1
    // + 1.5 = 2.5, share 0.625, and the percent (0.3125 + 0.5) * 100 = 81.25.
    percent_ = (share / cycles + finishedCycles_ / cycles) * 100.0;
}

void XfViewProgress::AdvanceStep(bool forceCycleEnd) {
    bool cycleEnded = false;
    bool jobFinished = false;
    {
        XpSingleLock lock(&lock_);
        currentStep_ += 1;
        // An empty list ends a cycle at every call, since 1 is already past its size.
        if (currentStep_ >= static_cast<int32_t>(steps_.size()) || forceCycleEnd) {
            currentStep_ = 0;
            finishedCycles_ += 1;
            cycleEnded = true;
            if (finishedCycles_ >= cycleCount_) {
                running_.store(false);
                active_.store(false);
                jobFinished = true;
            }
        }
        UpdatePercent(0);
        if (jobFinished) {
            // Pins the end at 100, since the formula goes above it when more cycles have finished
            // than cycleCount_ asks for, as after the count was lowered.
            percent_ = 100.0;
        }
    }
    if (jobFinished) {
        // Sent with the lock released, so a window that reads the percent or the step in response
        // is not blocked. The event follows the send: a thread woken from WaitForEvent finds the
        // window's callback already done.
        SendToUI(MakeNotification(kXfIdJobFinished, XpSharedPtr<XfObject>(), true));
        finished_.SetSignaled(true);
    } else {
        SendToUI(MakeNotification(cycleEnded ? kXfIdCycleFinished : kXfIdStepFinished,
                                  XpSharedPtr<XfObject>(), true));
    }
}

XpSharedPtr<XfNotification> XfViewProgress::MakeNotification(int32_t id, XpSharedPtr<XfObject> data,
                                                             bool withDocument) {
    return XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
        withDocument ? GetDocument() : XpSharedPtr<XfDocument>(),
        XpSharedPtr<XfObject>(XpMakeShared<XfPointer>(this)), id, std::move(data), false, true));
}

int32_t XfViewProgress::OnNotify(XpSharedPtr<XfNotification> notification) {
    const int32_t id = notification->GetId();
    if (active_.load()) {
        if (id == kXfIdJobDocument) {
            // Adopting the document here makes the comparison further down succeed for this same
            // notification.
            SetDocument(notification->GetDocument());
            SendToUI(notification);
        } else if (id == kXfIdForceCycleEnd) {
            AdvanceStep(true);
        }
    }

    // Compares identity, not content. Unlike in XfView::OnNotify, a notification without a
    // document matches only while the view has none either.
    if (notification->GetDocument().get() == GetDocument().get()) {
        std::vector<XfProgressStep> steps;
        int32_t current = 0;
        {
            XpSingleLock lock(&lock_);
            // The ids are compared on a copy because AdvanceStep takes the lock itself.
            steps = steps_;
            current = currentStep_;
        }
        const int32_t count = static_cast<int32_t>(steps.size());
        const int32_t kind = notification->GetKind();
        if (kind == kXfKindProgress) {
            if (running_.load()) {
                if (cancelRequested_.load()) {
                    notification->Suppress();
                }
                const auto* progress =
                    dynamic_cast<const XfNotificationProgress*>(notification.get());
                bool updated = false;
                {
                    XpSingleLock lock(&lock_);
                    // Checks the live list again instead of the copy: another dispatcher thread
                    // may have moved to the next step meanwhile, and late progress of the old step
                    // must not count for the new one.
                    if (progress != nullptr && currentStep_ < static_cast<int32_t>(steps_.size()) &&
                        id == steps_[currentStep_].progressId) {
                        UpdatePercent(progress->GetPercent());
                        updated = true;
                    }
                }
                if (updated) {
                    RequestUpdate();
                }
            }
            // Marked handled even when the view is not running or the id belongs to another step.
            notification->SetHandled(true);
        } else if (current < count && id == steps[current].completionId) {
            AdvanceStep(false);
            // The last step's completion ends the cycle even when earlier steps were skipped: with
            // completion ids 11, 12, 13 and the first step current, 13 ends the cycle, while 12 is
            // no completion here.
            notification->SetHandled(true);
        } else if (count > 0 && id == steps.back().completionId) {
            AdvanceStep(true);
            notification->SetHandled(true);
        } else if (jobId_.load() == -1 || id != jobId_.load()) {
            if (id == kXfIdProgressMessage) {
                SendToUI(notification);
                notification->SetHandled(true);
            }
        } else if (kind == kXfKindError) {
            // Set before the send, so the window already sees HasFailed when the error reaches it.
            // A warning leaves the flag alone.
            failed_.store(true);
            SendToUI(MakeNotification(kXfIdJobError, notification, true));
        } else if (kind == kXfKindWarning) {
            SendToUI(MakeNotification(kXfIdJobWarning, notification, true));
        }
    }

    // Outside the document test, so a stop or a notice counts whichever document it carries.
    if (id == kXfIdJobStopped) {
        running_.store(false);
        active_.store(false);
        SendToUI(notification);
    } else if (id == kXfIdProgressNotice) {
        SendToUI(notification);
        notification->SetHandled(true);
    }
    return 0;
}
