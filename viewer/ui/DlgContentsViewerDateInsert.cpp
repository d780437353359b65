// The contents viewer's date insert command: the picture fitted to the window, then the floating
// date insert tool over a settings record loaded from its saved values, with the shooting date
// of the content on screen.
#include "output/FfDatePrintSettings.h"
#include "platform/XpDateTime.h"
#include "viewer/ui/DlgContentsDateInsert.h"
#include "viewer/ui/DlgContentsViewer.h"

void DlgContentsViewer::OnDateInsert() {
    if (floatingTool_ || !IsIdle()) {
        return;
    }
    const XpSharedPtr<BbContents> content = controller_->GetCurrentContents();
    if (!content) {
        return;
    }
    OnFitToWindow();
    XpSharedPtr<FfDatePrintSettings> settings(XpMakeShared<FfDatePrintSettings>());
    settings->Reset();
    (void)settings->Load();
    OpenFloatingTool(std::make_unique<DlgContentsDateInsert>(
        std::move(settings), content->GetOriginalDateTime(), controller_.get(), this));
}
