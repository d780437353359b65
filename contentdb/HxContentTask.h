// HxContentTask, the worker object of one long piece of content work (registering folders,
// bringing the database in line with the disk, importing from XML documents). A task is
// configured and run by its command on one thread (normally the content-command thread); only
// Cancel and ResetCancel may be called from another thread.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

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
    virtual bool Run() = 0;
    // Ask the running work to stop at its next check / allow it to run again; safe from any
    // thread.
    virtual bool Cancel() = 0;
    virtual bool ResetCancel() = 0;
    // The command kind: it selects the progress channel and the events the task posts.
    virtual void SetKind(int32_t kind) {
        XP_DCHECK_ON_THREAD(threadChecker_);
        kind_ = kind;
    }
    // The contents found by the task that are offered for the content analysis.
    virtual std::list<HxDBContentData>* GetContentList() {
        XP_DCHECK_ON_THREAD(threadChecker_);
        return &contents_;
    }

    int32_t GetKind() const { return kind_; }

  protected:
    int32_t kind_ = 0;
    std::list<HxDBContentData> contents_;
    XpThreadChecker threadChecker_;  // the thread that configures and runs the task
};
