// The contents viewer's red-eye command: the modal red-eye tool over the picture on screen,
// opened once the command thread has worked out everything queued, so that the tool sees the
// final picture.
#include "host/ui/HostCursor.h"
#include "viewer/FfContentsViewerControllerEvent.h"
#include "viewer/ui/DlgContentsRedEyeReduction.h"
#include "viewer/ui/DlgContentsViewer.h"

void DlgContentsViewer::OnRedEye() {
    if (floatingTool_ || !IsIdle()) {
        return;
    }
    {
        // The drained event stands for the queue's state: signalled while nothing is queued
        // or runs (before the first command too), and left so for other waiters. The wait
        // serves the bus's prompts, so a worker's question is answered meanwhile.
        HostWaitCursor wait;
        FfContentsViewDecodeEvent* drained = controller_->GetDrainedEvent();
        (void)drained->WaitDrained(-1);
        drained->GetEvent().Set();
    }
    DlgContentsRedEyeReduction tool(this, controller_.get());
    (void)tool.DoModal(this);
    UpdateUiState();
}
