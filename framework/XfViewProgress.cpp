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

XfViewProgress::XfViewProgress() : m_startTime(Now()) {}

XfViewProgress::~XfViewProgress() = default;

void XfViewProgress::SetSteps(const XfProgressStep* steps, int32_t count) {
    if (steps == nullptr) {
        return;
    }
    XpSingleLock lock(&m_lock);
    m_steps.assign(steps, steps + (count > 0 ? count : 0));
    m_totalWeight = 0.0;
    for (const XfProgressStep& step : m_steps) {
        m_totalWeight += step.weight;
    }
}

void XfViewProgress::Start(bool active) {
    m_running.store(true);
    m_active.store(active);
    m_startTime.store(Now());
    if (active) {
        XfPostNotification(MakeNotification(kXfIdProgressStart, XpSharedPtr<XfObject>(), false));
    }
}

void XfViewProgress::StopRunning() {
    m_running.store(false);
    m_active.store(false);
}

void XfViewProgress::RequestCancel() {
    if (m_cancelRequested.exchange(true)) {
        return;
    }
    m_running.store(false);
    m_active.store(false);
    XfPostNotification(MakeNotification(
        kXfIdCancelRequest, XpSharedPtr<XfObject>(new XfData<int32_t>(m_jobId.load())), true));
}

double XfViewProgress::GetPercent() const {
    XpSingleLock lock(&m_lock);
    return m_percent;
}

XpResult XfViewProgress::WaitForEvent(int seconds) {
    return m_finished.LockWithTimeout(seconds);
}

int32_t XfViewProgress::GetStepId(int32_t index) const {
    XpSingleLock lock(&m_lock);
    if (index < 0 || index >= static_cast<int32_t>(m_steps.size())) {
        return -1;
    }
    return m_steps[index].progressId;
}

int64_t XfViewProgress::GetRemainingSeconds() const {
    const double percent = GetPercent();
    if (!(percent > 0.0)) {
        return -1;
    }
    if (percent >= 100.0) {
        return 1;
    }
    const double elapsed = static_cast<double>(Now() - m_startTime.load());
    return std::llround(elapsed * ((100.0 - percent) / percent));
}

int64_t XfViewProgress::GetRemainingMinutes() const {
    const int64_t seconds = GetRemainingSeconds();
    return seconds <= 0 ? -1 : (seconds + 59) / 60;
}

void XfViewProgress::SetCycleCount(int32_t count) {
    XpSingleLock lock(&m_lock);
    m_cycleCount = count;
}

int32_t XfViewProgress::GetCycleCount() const {
    XpSingleLock lock(&m_lock);
    return m_cycleCount;
}

int32_t XfViewProgress::GetFinishedCycles() const {
    XpSingleLock lock(&m_lock);
    return m_finishedCycles;
}

int32_t XfViewProgress::GetCurrentStep() const {
    XpSingleLock lock(&m_lock);
    return m_currentStep;
}

void XfViewProgress::UpdatePercent(int32_t subPercent) {
    m_lock.AssertHeld();
    const int32_t count = static_cast<int32_t>(m_steps.size());
    double done = 0.0;
    for (int32_t i = 0; i < m_currentStep && i < count; ++i) {
        done += m_steps[i].weight;
    }
    if (m_currentStep < count) {
        done += subPercent * 0.01 * m_steps[m_currentStep].weight;
    }
    // An empty or weightless list and a cycle count below 1 count nothing instead of dividing
    // by zero.
    const double cycles = m_cycleCount > 0 ? static_cast<double>(m_cycleCount) : 1.0;
    const double share = m_totalWeight > 0.0 ? done / m_totalWeight : 0.0;
    m_percent = (share / cycles + m_finishedCycles / cycles) * 100.0;
}

void XfViewProgress::AdvanceStep(bool forceCycleEnd) {
    bool cycleEnded = false;
    bool jobFinished = false;
    {
        XpSingleLock lock(&m_lock);
        m_currentStep += 1;
        if (m_currentStep >= static_cast<int32_t>(m_steps.size()) || forceCycleEnd) {
            m_currentStep = 0;
            m_finishedCycles += 1;
            cycleEnded = true;
            if (m_finishedCycles >= m_cycleCount) {
                m_running.store(false);
                m_active.store(false);
                jobFinished = true;
            }
        }
        UpdatePercent(0);
        if (jobFinished) {
            m_percent = 100.0;
        }
    }
    if (jobFinished) {
        SendToUI(MakeNotification(kXfIdJobFinished, XpSharedPtr<XfObject>(), true));
        m_finished.SetSignaled(true);
    } else {
        SendToUI(MakeNotification(cycleEnded ? kXfIdCycleFinished : kXfIdStepFinished,
                                  XpSharedPtr<XfObject>(), true));
    }
}

XpSharedPtr<XfNotification> XfViewProgress::MakeNotification(int32_t id, XpSharedPtr<XfObject> data,
                                                             bool withDocument) {
    return XpSharedPtr<XfNotification>(new XfNotificationInternal(
        withDocument ? GetDocument() : XpSharedPtr<XfDocument>(),
        XpSharedPtr<XfObject>(new XfPointer(this)), id, std::move(data), false, true));
}

int32_t XfViewProgress::OnNotify(XpSharedPtr<XfNotification> notification) {
    const int32_t id = notification->GetId();
    if (m_active.load()) {
        if (id == kXfIdJobDocument) {
            SetDocument(notification->GetDocument());
            SendToUI(notification);
        } else if (id == kXfIdForceCycleEnd) {
            AdvanceStep(true);
        }
    }

    if (notification->GetDocument().get() == GetDocument().get()) {
        std::vector<XfProgressStep> steps;
        int32_t current = 0;
        {
            XpSingleLock lock(&m_lock);
            steps = m_steps;
            current = m_currentStep;
        }
        const int32_t count = static_cast<int32_t>(steps.size());
        const int32_t kind = notification->GetKind();
        if (kind == kXfKindProgress) {
            if (m_running.load()) {
                if (m_cancelRequested.load()) {
                    notification->Suppress();
                }
                const auto* progress =
                    dynamic_cast<const XfNotificationProgress*>(notification.get());
                bool updated = false;
                {
                    XpSingleLock lock(&m_lock);
                    if (progress != nullptr &&
                        m_currentStep < static_cast<int32_t>(m_steps.size()) &&
                        id == m_steps[m_currentStep].progressId) {
                        UpdatePercent(progress->GetPercent());
                        updated = true;
                    }
                }
                if (updated) {
                    RequestUpdate();
                }
            }
            notification->SetHandled(true);
        } else if (current < count && id == steps[current].completionId) {
            AdvanceStep(false);
            notification->SetHandled(true);
        } else if (count > 0 && id == steps.back().completionId) {
            AdvanceStep(true);
            notification->SetHandled(true);
        } else if (m_jobId.load() == -1 || id != m_jobId.load()) {
            if (id == kXfIdProgressMessage) {
                SendToUI(notification);
                notification->SetHandled(true);
            }
        } else if (kind == kXfKindError) {
            m_failed.store(true);
            SendToUI(MakeNotification(kXfIdJobError, notification, true));
        } else if (kind == kXfKindWarning) {
            SendToUI(MakeNotification(kXfIdJobWarning, notification, true));
        }
    }

    if (id == kXfIdJobStopped) {
        m_running.store(false);
        m_active.store(false);
        SendToUI(notification);
    } else if (id == kXfIdProgressNotice) {
        SendToUI(notification);
        notification->SetHandled(true);
    }
    return 0;
}
