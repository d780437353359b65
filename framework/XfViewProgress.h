// The controller behind the progress dialog of long jobs: a list of weighted steps run for a
// number of cycles, the percent done over them, the remaining time, cancel and failure. The job
// reports through the bus (progress notifications inside a step, a completion id at the end of
// each) and the view hands the results to its window. OnNotify runs on the dispatcher threads;
// the other calls come from the dialog on the UI thread. Steps, counters and the percent are
// guarded by the view's lock, the flags are atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "framework/XfView.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpManualEvent.h"
#include "platform/XpResult.h"

// Ids of the framework's progress family.
constexpr int32_t kXfIdJobDocument = 20001;      // in: the job announces its document
constexpr int32_t kXfIdStepFinished = 20024;     // out: a step ended
constexpr int32_t kXfIdCycleFinished = 20025;    // out: a cycle of the step list ended
constexpr int32_t kXfIdJobFinished = 20026;      // out: the whole job ended
constexpr int32_t kXfIdCancelRequest = 20027;    // posted: cancel, data XfData<int32_t> job id
constexpr int32_t kXfIdProgressMessage = 20028;  // in: handed to the window
constexpr int32_t kXfIdJobError = 20029;         // out: the job's error, data the error
constexpr int32_t kXfIdJobWarning = 20030;       // out: the job's warning, data the warning
constexpr int32_t kXfIdProgressNotice = 20031;   // in, any document: handed to the window
constexpr int32_t kXfIdProgressStart = 20032;    // posted: the progress display starts
constexpr int32_t kXfIdJobStopped = 20033;       // in, any document: the job stopped
constexpr int32_t kXfIdForceCycleEnd = 20034;    // in: ends the current cycle

struct XfProgressStep {
    int32_t progressId;    // id of the progress notifications inside the step
    int32_t completionId;  // id of the notification that ends the step
    double weight;
};

class XfViewProgress : public XfView {
  public:
    XfViewProgress();
    ~XfViewProgress() override;

    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override;

    // Replaces the steps by `count` records; a null array changes nothing.
    void SetSteps(const XfProgressStep* steps, int32_t count);
    // Starts running; `active` also makes the view follow the job's document announcement and
    // posts the start of the display.
    void Start(bool active);
    void StopRunning();
    // Stops and posts one cancel request with the job id; later calls do nothing.
    void RequestCancel();

    bool IsCancelRequested() const { return cancelRequested_.load(); }
    bool HasFailed() const { return failed_.load(); }
    double GetPercent() const;
    bool IsRunning() const { return running_.load(); }
    bool IsActive() const { return active_.load(); }

    // Waits for the end of the job; 0 or kXpErrTimeout.
    [[nodiscard]] XpResult WaitForEvent(int seconds);
    // The progress id of a step, -1 outside the list.
    int32_t GetStepId(int32_t index) const;
    // -1 before any progress, 1 once done, else the time so far scaled by what is left.
    int64_t GetRemainingSeconds() const;
    // -1 when the seconds are not above 0, else the seconds rounded up to minutes.
    int64_t GetRemainingMinutes() const;

    // The id under which the job posts its own errors and warnings, -1 for none.
    void SetJobId(int32_t jobId) { jobId_.store(jobId); }
    int32_t GetJobId() const { return jobId_.load(); }
    void SetCycleCount(int32_t count);
    int32_t GetCycleCount() const;
    int32_t GetFinishedCycles() const;
    int32_t GetCurrentStep() const;

    void SetStartTimeForTesting(int64_t secondsSince1970) { startTime_.store(secondsSince1970); }

  private:
    // With the lock held: the percent from the finished steps and cycles and the current
    // step's own percent.
    void UpdatePercent(int32_t subPercent);
    // Moves to the next step (or, forced, to the end of the cycle) under the lock, then tells
    // the window what ended.
    void AdvanceStep(bool forceCycleEnd);
    // A new internal notification of the view's document with the view as sender.
    XpSharedPtr<XfNotification> MakeNotification(int32_t id, XpSharedPtr<XfObject> data,
                                                 bool withDocument);

    mutable XpCriticalSection lock_;
    std::vector<XfProgressStep> steps_;
    double totalWeight_ = 0.0;
    int32_t cycleCount_ = 1;
    int32_t finishedCycles_ = 0;
    int32_t currentStep_ = 0;
    double percent_ = 0.0;
    std::atomic<bool> active_{false};
    std::atomic<bool> running_{false};
    std::atomic<bool> cancelRequested_{false};
    std::atomic<bool> failed_{false};
    std::atomic<int32_t> jobId_{-1};
    std::atomic<int64_t> startTime_;
    XpManualEvent finished_{false};
};
