// The thumbnail strip that dialogs embed (the viewer's film strip, the date dialog's preview,
// the print preview's pages): a content view window with both content tooltips, whose back
// buffer is 600 pixels wide and as high as the largest monitor, made again when the display
// changes. Its owner builds the model: a thumbnail-list view with a browser of its own
// (BbBrowserManager::CreateBrowserForThumbnailList, BbBrowser::SetView), the window created as
// a child with BaseView::Create, the contents given with BbUIView::SetContents; a subclass adds
// notification handling by overriding OnControllerNotify and calling this one.
//
//   auto view = XfMakeSharedView<BbUIViewThumbnailList>();
//   browser->SetView(view);
//   ThumbnailView strip(view);
//   strip.Create(rect, &dialog, id);
//   view->SetContents(contents);
//   strip.SelectItem(current, true, true);
//
// Threads: OnControllerNotify on bus dispatcher threads, RequestRedraw on any thread;
// everything else on the UI thread.
#pragma once

#include <cstdint>

#include "app/BaseView.h"
#include "platform/XpSharedPtr.h"

class ThumbnailView : public BaseView {
  public:
    static constexpr int kBackBufferWidth = 600;

    explicit ThumbnailView(XpSharedPtr<BbUIView> view);
    ~ThumbnailView() override;
    ThumbnailView(const ThumbnailView&) = delete;
    ThumbnailView& operator=(const ThumbnailView&) = delete;

    // BbUIView::SelectItem: an index outside the view's objects does nothing; selecting in a
    // single-selection style leaves only that object selected.
    void SelectItem(int32_t index, bool select, bool makeCurrent);

    bool OnControllerNotify(XpSharedPtr<XfNotification> notification) override;
    void RequestRedraw() override;

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnDisplayChange() override;

  private:
    bool CreateBackBuffer();
};
