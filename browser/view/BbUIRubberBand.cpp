/*
 * An active drag rebuilds the rectangle from the kept anchor, because normalising may swap its
 * corners; without a Begin, drags leave it unchanged.
 */
#include "browser/view/BbUIRubberBand.h"

BbUIRubberBand::~BbUIRubberBand() = default;

void BbUIRubberBand::Begin(const XpPoint& point) {
    anchor_ = point;
    rect_ = XpRect(point.x, point.y, point.x, point.y);
    active_ = true;
}

void BbUIRubberBand::End() {
    anchor_ = XpPoint();
    rect_ = XpRect();
    active_ = false;
}

void BbUIRubberBand::Drag(const XpPoint& point) {
    if (!active_) {
        return;
    }
    rect_ = XpRect(anchor_.x, anchor_.y, point.x, point.y);
    rect_.Normalize();
}
