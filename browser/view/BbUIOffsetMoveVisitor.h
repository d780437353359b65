// The visitor that moves every object's target rectangle of a tree by (dx, dy) and leaves the
// current rectangles alone, so that the animation slides the objects to their new places (the
// arrangers use it when the view scrolls). A value of one pass, used on the thread that runs it.
#pragma once

#include <cstdint>

#include "browser/view/BbUIObjectVisitor.h"

class BbUIOffsetMoveVisitor : public BbUIObjectVisitor {
  public:
    BbUIOffsetMoveVisitor(int32_t dx, int32_t dy) : dx_(dx), dy_(dy) {}

    void VisitDay(BbUIObjectDay* object) override;
    void VisitMonth(BbUIObjectMonth* object) override;
    void VisitYear(BbUIObjectYear* object) override;
    void VisitWidget(BbUIObjectWidget* object) override;
    void VisitContents(BbUIObjectContents* object) override;
    void VisitComposite(BbUIObjectComposite* object) override;
    void VisitObject(BbUIObject* object) override;

  private:
    void Move(BbUIObject* object);

    int32_t dx_;
    int32_t dy_;
};
