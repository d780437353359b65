// HxContentTask, the worker object of one long piece of content work (registering folders,
// bringing the database in line with the disk, importing from XML documents). A task is
// configured and run by its command on one thread (normally the content-command thread); only
// Cancel and ResetCancel may be called from another thread. A run that meets a failed database
// write ends with the task's error notification instead of reporting success.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "contentdb/DBAccessCommandRec.h"
#include "contentdb/HxContentCmdKind.h"
#include "contentdb/HxDBContentData.h"
#include "platform/XpThreadChecker.h"

class HxContentTask {
  public:
    HxContentTask() = default;
    virtual ~HxContentTask() = default;
    HxContentTask(const HxContentTask&) = delete;
    HxContentTask& operator=(const HxContentTask&) = delete;

    // False skips the run and every notification of the command.
    virtual bool Prepare() = 0;
    // True when anything was changed.
    [[nodiscard]] virtual bool Run() = 0;
    // Ask the running work to stop at its next check / allow it to run again; safe from any
    // thread.
    [[nodiscard]] virtual bool Cancel() = 0;
    virtual bool ResetCancel() = 0;
    // The command kind: it selects the progress channel and the events the task posts.
    virtual void SetKind(HxContentCmdKind kind) {
        XP_DCHECK_ON_THREAD(threadChecker_);
        kind_ = kind;
    }
    // The contents found by the task that are offered for the content analysis.
    virtual std::list<HxDBContentData>* GetContentList() {
        XP_DCHECK_ON_THREAD(threadChecker_);
        return &contents_;
    }

    HxContentCmdKind GetKind() const { return kind_; }
    // The database failure that ended the last run (code 0: none).
    const HxDBFailure& GetFailure() const { return failure_; }

  protected:
    // A database write (or a read the run depends on) failed: the run ends at its next check,
    // reports no change and no completion, and ReportFailure tells the user once. Only the
    // first failure of a run is kept.
    void Fail(const HxDBFailure& failure);
    bool HasFailed() const { return failure_.IsSet(); }
    // Posts the error notification of the failure, once per run (nothing without one).
    void ReportFailure();
    // Forgets the failure of an earlier run.
    void ClearFailure();

    HxContentCmdKind kind_ = HxContentCmdKind::kNone;
    std::list<HxDBContentData> contents_;
    XpThreadChecker threadChecker_;  // the thread that configures and runs the task

  private:
    HxDBFailure failure_;
    bool failureReported_ = false;
};
