// The contents viewer's trimming command: the modal trimming tool over the picture on screen,
// opened once the command queue has drained (the picture it shows is then final), and the
// painter's fit to the window again after an edit.
#include "viewer/ui/ContentViewWindow.h"
#include "viewer/ui/DlgContentsTrimming.h"
#include "viewer/ui/DlgContentsViewer.h"

void DlgContentsViewer::OnTrimming() {
    if (floatingTool_ || !IsIdle()) {
        return;
    }
    WaitForDrainedQueue();
    if (!controller_->GetPixmap(false)) {
        return;
    }
    DlgContentsTrimming tool(this, controller_.get());
    (void)tool.DoModal(this);
    if ((State() & kFfStateEditing) != 0) {
        contentView_->GetPainter().SetFitToWindow(fitToWindow_ != 0 ? 1 : 0);
    }
    UpdateUiState();
}
