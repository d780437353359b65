// The drag-selection rectangle of a view: begun at a point (the anchor), stretched by drags to the
// normalised rectangle between the anchor and the pointer, ended empty. Used on the view's thread.
#pragma once

#include "platform/XpPointTemplate.h"
#include "platform/XpRectTemplate.h"

class BbUIRubberBand {
  public:
    BbUIRubberBand() = default;
    virtual ~BbUIRubberBand();

    virtual void Begin(const XpPoint& point);
    virtual void End();
    // Only while active.
    virtual void Drag(const XpPoint& point);
    virtual const XpRect& GetRect() const { return rect_; }
    virtual const XpPoint& GetAnchor() const { return anchor_; }
    bool IsActive() const { return active_; }

  private:
    bool active_ = false;
    XpPoint anchor_;
    XpRect rect_;
};
