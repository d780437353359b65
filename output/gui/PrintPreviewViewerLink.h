// The print preview's link to a viewer that handed over its picture rather than itself: the
// picture is the viewer's shared pixmap, so edits the viewer's command thread still applies to
// it reach the print, and waiting means waiting on the viewer controller's queue-drained event.
// Threads: set up on the UI thread before the dialog runs; read on the print thread and on
// dispatcher threads (the pixmap is swapped under a lock).
#pragma once

#include "imaging/XpPixmap.h"
#include "output/IFfPrintViewerLink.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpSharedPtr.h"

class FfContentsViewDecodeEvent;

class PrintPreviewViewerLink final : public IFfPrintViewerLink {
  public:
    void SetPicture(const XpSharedPtr<XpPixmapBase>& picture);
    // The event stays the viewer's; null waits for nothing.
    void SetWaitEvent(FfContentsViewDecodeEvent* event);

    void WaitUntilIdle() override;
    XpSharedPtr<XpPixmapBase> GetCurrentPicture() override;

  private:
    mutable XpCriticalSection lock_;
    XpSharedPtr<XpPixmapBase> picture_;
    FfContentsViewDecodeEvent* event_ = nullptr;
};
