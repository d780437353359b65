// The contents viewer's film strip: the thumbnail strip (ThumbnailView) of the contents the
// viewer steps through, on the film-strip browser, whose selection the viewer follows and sets.
// Its notifications are the strip's own; the scroll bar scrolls it as any scrolling window.
// UI thread, as ThumbnailView.
#pragma once

#include "app/ThumbnailView.h"

class ContentsViewerThumbnailView : public ThumbnailView {
  public:
    explicit ContentsViewerThumbnailView(XpSharedPtr<BbUIView> view);
    ~ContentsViewerThumbnailView() override;

    bool OnControllerNotify(XpSharedPtr<XfNotification> notification) override;

  protected:
    void OnVScroll(HostScrollCode code, int trackPos, HostWindow* bar) override;
};
