/*
 * Hosts a content view in a window and keeps the view's back buffer matched to the display,
 * passing selection, notifications and redraws straight through.
 */
#include "app/ThumbnailView.h"

#include "app/MainFrameMetrics.h"
#include "browser/view/BbUIView.h"

ThumbnailView::ThumbnailView(XpSharedPtr<BbUIView> view) : BaseView(std::move(view)) {
    SetToolTipsWanted(true, true);
}

ThumbnailView::~ThumbnailView() {
    // Once a base destructor runs, virtual calls no longer reach this class's overrides.
    Destroy();
}

void ThumbnailView::SelectItem(int32_t index, bool select, bool makeCurrent) {
    View().SelectItem(index, select, makeCurrent);
}

bool ThumbnailView::OnControllerNotify(XpSharedPtr<XfNotification> notification) {
    return BaseView::OnControllerNotify(std::move(notification));
}

void ThumbnailView::RequestRedraw() {
    BaseView::RequestRedraw();
}

bool ThumbnailView::CreateBackBuffer() {
    return View().CreateScreen(kBackBufferWidth, MainFrameMetrics::LargestMonitor().cy) == kXpOk;
}

int ThumbnailView::OnCreate() {
    if (BaseView::OnCreate() == -1) {
        return -1;
    }
    (void)CreateBackBuffer();
    // A failed back buffer does not fail the window's creation.
    return 0;
}

void ThumbnailView::OnDestroy() {
    BaseView::OnDestroy();
}

// The buffer is remade before the base reacts.
void ThumbnailView::OnDisplayChange() {
    (void)CreateBackBuffer();
    BaseView::OnDisplayChange();
}
