/*
 * Adapts the thumbnail strip for the viewer, passing notifications and scrolling on to its base
 * classes.
 */
#include "viewer/ui/ContentsViewerThumbnailView.h"

#include <utility>

ContentsViewerThumbnailView::ContentsViewerThumbnailView(XpSharedPtr<BbUIView> view)
    : ThumbnailView(std::move(view)) {}

ContentsViewerThumbnailView::~ContentsViewerThumbnailView() {
    // Run here, while the overrides of this class can still be reached.
    Destroy();
}

bool ContentsViewerThumbnailView::OnControllerNotify(XpSharedPtr<XfNotification> notification) {
    return ThumbnailView::OnControllerNotify(std::move(notification));
}

void ContentsViewerThumbnailView::OnVScroll(HostScrollCode code, int trackPos, HostWindow* bar) {
    VScrollWnd::OnVScroll(code, trackPos, bar);
}
