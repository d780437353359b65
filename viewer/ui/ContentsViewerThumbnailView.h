// The contents viewer's film strip: a column of thumbnails of the contents the viewer steps
// through (a view-engine thumbnail list on the film-strip browser), whose selection the viewer
// follows and sets. Its back buffer is 600 pixels wide and as high as the largest monitor.
// UI thread, as BaseView.
#pragma once

#include <cstdint>

#include "app/BaseView.h"

class ContentsViewerThumbnailView : public BaseView {
  public:
    static constexpr int kBackBufferWidth = 600;

    explicit ContentsViewerThumbnailView(XpSharedPtr<BbUIView> view);
    ~ContentsViewerThumbnailView() override;

    // Selects (or clears) the item at the index, the only one selected, and scrolls it into
    // view when it becomes the current one; an index outside the list does nothing.
    void SelectItem(int32_t index, bool select, bool makeCurrent);

  protected:
    int OnCreate() override;
    void OnDisplayChange() override;
    void OnVScroll(HostScrollCode code, int trackPos, HostWindow* bar) override;

  private:
    bool CreateBackBuffer();
};
