/*
 * Answers a right press on a group with the context-menu command; the id and parameter getters
 * test the same gesture, so a change to one needs the same change in the other.
 */
#include "browser/view/BbUIObjectGroup.h"

#include "browser/view/BbUIObjectVisitor.h"

BbUIObjectGroup::~BbUIObjectGroup() = default;

int32_t BbUIObjectGroup::GetGestureCommandId(int32_t gesture) const {
    return gesture == kBbUIGestureRightPress ? kBbUICommandContextMenu
                                             : BbUIObject::GetGestureCommandId(gesture);
}

int32_t BbUIObjectGroup::GetGestureCommandParam(int32_t gesture) const {
    return gesture == kBbUIGestureRightPress ? 0 : BbUIObject::GetGestureCommandParam(gesture);
}

void BbUIObjectGroup::Accept(BbUIObjectVisitor& visitor) {
    visitor.VisitGroup(this);
}
