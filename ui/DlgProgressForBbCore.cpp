#include "ui/DlgProgressForBbCore.h"

namespace {

constexpr XfProgressStep kStep{DlgProgressForBbCore::kIdStepProgress,
                               DlgProgressForBbCore::kIdStepEnd, 1.0};

}  // namespace

DlgProgressForBbCore::DlgProgressForBbCore(XpSharedPtr<XfView> browser)
    : browser_(std::move(browser)), jobDocument_(XpMakeShared<XfDocument>()) {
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
    if (browser_) {
        browser_->SetDocument(savedDocument_);
    }
}
