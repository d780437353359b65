// The progress dialog preset for the jobs the browser core runs for the main view: for the time
// of the job the browser follows a fresh document of its own, which the dialog follows too; the
// texts are "Messages/All-purpose", the one step ends with 40024 (its percent comes as 40021),
// and the dialog waits briefly before it shows itself, so that short jobs end without it. The
// browser gets its document back when the dialog is destroyed. UI thread only.
#pragma once

#include "framework/XfObject.h"
#include "framework/XfView.h"
#include "platform/XpSharedPtr.h"
#include "ui/DlgProgress.h"

class DlgProgressForBbCore : public DlgProgress {
  public:
    static constexpr int32_t kIdStepProgress = 40021;
    static constexpr int32_t kIdStepEnd = 40024;

    // `browser` is the main view's browser (may be empty: nothing is swapped).
    explicit DlgProgressForBbCore(XpSharedPtr<XfView> browser);
    ~DlgProgressForBbCore() override;

    // The document the browser follows while the dialog lives.
    const XpSharedPtr<XfDocument>& JobDocument() const { return jobDocument_; }

  private:
    XpSharedPtr<XfView> browser_;
    XpSharedPtr<XfDocument> jobDocument_;
    XpSharedPtr<XfDocument> savedDocument_;
};
