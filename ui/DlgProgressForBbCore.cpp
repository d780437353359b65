/*
 * Lends the main browser a fresh document for the dialog's lifetime: the constructor finds the
 * browser, keeps its current document and puts the job document in its place, and the destructor
 * undoes the swap.
 */
#include "ui/DlgProgressForBbCore.h"

#include "browser/core/BbBrowserManager.h"
#include "browser/core/browsers/BbBrowser.h"
#include "framework/FfApplication.h"

namespace {

constexpr XfProgressStep kStep{DlgProgressForBbCore::kIdStepProgress,
                               DlgProgressForBbCore::kIdStepEnd, 1.0};

XpSharedPtr<BbBrowser> MainBrowser() {
    FfApplication* app = FfGetApplication();
    if (app == nullptr || app->GetBrowserManager() == nullptr) {
        return XpSharedPtr<BbBrowser>();
    }
    return app->GetBrowserManager()->GetFirstBrowser();
}

}  // namespace

DlgProgressForBbCore::DlgProgressForBbCore()
    : browser_(MainBrowser()), jobDocument_(XpMakeShared<XfDocument>()) {
    if (browser_) {
        savedDocument_ = browser_->GetDocument();
        browser_->SetDocument(jobDocument_);
    }
    SetTitleKey(u"Messages/All-purpose");
    SetSteps(&kStep, 1);
    SetPreWait(true);
    SetDocument(jobDocument_);
}

DlgProgressForBbCore::~DlgProgressForBbCore() {
    // The pointer taken at construction is used again, so the old document returns to the same
    // browser even if another one has become the first.
    if (browser_) {
        browser_->SetDocument(savedDocument_);
    }
}
