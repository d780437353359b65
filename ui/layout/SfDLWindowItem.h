// The leaves of the layout tree: one window each, with the window's outer size at the leaf's
// construction as its minimum. An auto-hide leaf hides its window while its rectangle is smaller
// than the minimum and asks for no space then; the show-controllable leaf also asks for none
// while its window is hidden. A leaf never destroys its window; once the window is gone the leaf
// keeps its last rectangle and moves nothing. UI thread only.
#pragma once

#include "platform/XpSharedPtr.h"
#include "ui/layout/SfDLItem.h"

class SfDLWindowItem : public SfDLItem {
  public:
    // `invalidateParent`: after a move at once, the window's new rectangle of the parent is
    // invalidated; otherwise the window itself is invalidated and repainted at once.
    SfDLWindowItem(XpSharedPtr<ISfDLWindow> window, bool invalidateParent, bool autoHide);

    XpRect GetRect() override;
    SfDLSize CalcSize(const SfDLSize& available) override;
    void SetRect(const XpRect& rect, SfDLDeferHandle* handle) override;
    int32_t CountWindows() override { return 1; }

  protected:
    // The window while it exists, else null.
    ISfDLWindow* LiveWindow() const;
    bool AutoHide() const { return autoHide_; }

  private:
    XpSharedPtr<ISfDLWindow> window_;
    int32_t minimumWidth_ = 0;
    int32_t minimumHeight_ = 0;
    bool autoHide_ = false;
    bool invalidateParent_ = false;
    XpRect lastRect_;
};

class SfDLWindowShowControllableItem : public SfDLWindowItem {
  public:
    SfDLWindowShowControllableItem(XpSharedPtr<ISfDLWindow> window, bool invalidateParent,
                                   bool autoHide);

    SfDLSize CalcSize(const SfDLSize& available) override;
};
