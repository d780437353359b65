// The base of the layout tree's containers: the rectangle of the last placement, which every
// container stores first in its SetRect and returns from GetRect. UI thread only.
#pragma once

#include "ui/layout/SfDLItem.h"

class SfDLLayout : public SfDLItem {
  public:
    XpRect GetRect() override { return rect_; }

  protected:
    SfDLLayout() = default;
    explicit SfDLLayout(const XpRect& rect) : rect_(rect) {}

    void StoreRect(const XpRect& rect) { rect_ = rect; }
    const XpRect& StoredRect() const { return rect_; }

  private:
    XpRect rect_;
};
