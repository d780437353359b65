#include "viewer/ui/ContentsViewerThumbnailView.h"

#include "app/MainFrameMetrics.h"
#include "browser/view/BbUIView.h"
#include "platform/XpResult.h"

ContentsViewerThumbnailView::ContentsViewerThumbnailView(XpSharedPtr<BbUIView> view)
    : BaseView(std::move(view)) {}

ContentsViewerThumbnailView::~ContentsViewerThumbnailView() {
    Destroy();
}

bool ContentsViewerThumbnailView::CreateBackBuffer() {
    return View().CreateScreen(kBackBufferWidth, MainFrameMetrics::LargestMonitor().cy) == kXpOk;
}

int ContentsViewerThumbnailView::OnCreate() {
    if (BaseView::OnCreate() == -1) {
        return -1;
    }
    (void)CreateBackBuffer();
    return 0;
}

void ContentsViewerThumbnailView::OnDisplayChange() {
    (void)CreateBackBuffer();
    BaseView::OnDisplayChange();
}

void ContentsViewerThumbnailView::OnVScroll(HostScrollCode code, int trackPos, HostWindow* bar) {
    VScrollWnd::OnVScroll(code, trackPos, bar);
}

void ContentsViewerThumbnailView::SelectItem(int32_t index, bool select, bool makeCurrent) {
    View().SetSelectedAt(index, select, makeCurrent);
}
