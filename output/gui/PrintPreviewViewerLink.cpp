// The print preview's link to a viewer's handed-over picture.
#include "output/gui/PrintPreviewViewerLink.h"

#include "platform/XpSingleLock.h"
#include "viewer/FfContentsViewerControllerEvent.h"

void PrintPreviewViewerLink::SetPicture(const XpSharedPtr<XpPixmapBase>& picture) {
    XpSingleLock lock(&lock_);
    picture_ = picture;
}

void PrintPreviewViewerLink::SetWaitEvent(FfContentsViewDecodeEvent* event) {
    XpSingleLock lock(&lock_);
    event_ = event;
}

// The pointer is copied under the lock but waited on outside it, so a long wait never holds up
// SetPicture, SetWaitEvent or GetCurrentPicture on other threads. The event is only borrowed here
// and must outlive any wait begun on it.
void PrintPreviewViewerLink::WaitUntilIdle() {
    FfContentsViewDecodeEvent* event = nullptr;
    {
        XpSingleLock lock(&lock_);
        event = event_;
    }
    if (event != nullptr) {
        (void)event->WaitDrained(-1);
    }
}

XpSharedPtr<XpPixmapBase> PrintPreviewViewerLink::GetCurrentPicture() {
    XpSingleLock lock(&lock_);
    return picture_;
}
