// The contents viewer's red-eye command: the modal red-eye tool over the picture on screen,
// opened once the command thread has worked out everything queued, so that the tool sees the
// final picture.
#include "viewer/ui/DlgContentsRedEyeReduction.h"
#include "viewer/ui/DlgContentsViewer.h"

void DlgContentsViewer::OnRedEye() {
    if (floatingTool_ || !IsIdle()) {
        return;
    }
    WaitForDrainedQueue();
    DlgContentsRedEyeReduction tool(this, controller_.get());
    (void)tool.DoModal(this);
    UpdateUiState();
}
