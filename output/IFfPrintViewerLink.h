// The print preview's link to the contents viewer's controller, for printing the picture the
// viewer shows (with its unsaved edits): the preview waits through it until the viewer's command
// thread has no pending work and takes the viewer's current picture, before each print job and
// whenever the viewer reports a changed picture (notification 20035). The viewer's controller
// implements it; the viewer's print command hands it to the print dialog (which offers it as
// DlgPrintPreview::SetViewerImage with the picture, its display rectangle and its content, and
// DlgPrintPreview::SetWaitEvent with the controller's queue-drained event), and the dialog passes
// it on to FfViewPrintPreview::SetViewerLink. The viewer outlives the modal print dialog it
// opened, so the preview only borrows the link.
//
// Threads: WaitUntilIdle is called on the print thread (FfViewPrintPreview::PreparePages),
// GetCurrentPicture on the print thread and on a notification dispatcher thread; an
// implementation is safe from any thread.
#pragma once

#include "imaging/XpPixmap.h"
#include "platform/XpSharedPtr.h"

class IFfPrintViewerLink {
  public:
    virtual ~IFfPrintViewerLink() = default;

    // Returns once the viewer's command thread has nothing pending (its queue-drained event is
    // set); waits without a time limit.
    virtual void WaitUntilIdle() = 0;
    // The picture the viewer shows for its current content, as its pixmap keeper holds it (taken
    // under the keeper's lock); empty when it shows none. The preview copies it before it crops.
    virtual XpSharedPtr<XpPixmapBase> GetCurrentPicture() = 0;
};
