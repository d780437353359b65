// The main window's folder pane: a content view window over the main browser's second view (the
// registered folders or the time navigator). Its back buffer is 600 pixels wide and as high as
// the largest monitor, made again when the display changes. A right click on a registered folder
// opens menu 279 with the external programs appended; the main view's grouping commands reach
// ApplyFolderGroupSort. Its tips: the registered folder's path and dates, and labels in place.
//
// Threads: OnControllerNotify (BaseView's) on bus dispatcher threads; everything else on the UI
// thread.
#pragma once

#include <cstdint>

#include "app/BaseView.h"
#include "platform/XpSharedPtr.h"

struct FfSortPair;

class FolderView : public BaseView {
  public:
    static constexpr int kBackBufferWidth = 600;

    explicit FolderView(XpSharedPtr<BbUIView> view);
    ~FolderView() override;
    FolderView(const FolderView&) = delete;
    FolderView& operator=(const FolderView&) = delete;

    // Stores the pair as the configuration's folder grouping and shows the pane sorted and
    // grouped by it; lays out again.
    void ApplyFolderGroupSort(const FfSortPair& pair);

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnDisplayChange() override;
    void OnMouseDown(HostMouseButton button, const HostMouse& mouse) override;

  private:
    bool CreateBackBuffer();
    void OnRButtonDown(const HostMouse& mouse);
};
