// The progress dialog preset for the jobs the browser core runs for the main view: for the time
// of the job the main browser (the browser manager's first) follows a fresh document of its
// own, which the dialog follows too; the texts are "Messages/All-purpose", the one step ends
// with 40024 (its percent comes as 40021), and the dialog waits briefly before it shows itself,
// so that short jobs end without it. The browser gets its document back when the dialog is
// destroyed. UI thread only.
#pragma once

#include "framework/XfObject.h"
#include "platform/XpSharedPtr.h"
#include "ui/DlgProgress.h"

class BbBrowser;

class DlgProgressForBbCore : public DlgProgress {
  public:
    static constexpr int32_t kIdStepProgress = 40021;
    static constexpr int32_t kIdStepEnd = 40024;

    // Without a main browser (or an application) nothing is swapped.
    DlgProgressForBbCore();
    ~DlgProgressForBbCore() override;

    // The document the browser follows while the dialog lives.
    const XpSharedPtr<XfDocument>& JobDocument() const { return jobDocument_; }

  private:
    XpSharedPtr<BbBrowser> browser_;
    XpSharedPtr<XfDocument> jobDocument_;
    XpSharedPtr<XfDocument> savedDocument_;
};
