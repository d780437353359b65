/*
 * Applies one set, clear and toggle change to each object visited, buttons and others alike,
 * counting those that report a change.
 */
#include "browser/view/BbUIModifyFlagsVisitor.h"

#include "browser/view/BbUIObjectButton.h"

void BbUIModifyFlagsVisitor::Apply(BbUIObject* object) {
    if (object != nullptr && object->ModifyFlagsChanged(set_, clear_, toggle_)) {
        ++changed_;
    }
}

void BbUIModifyFlagsVisitor::VisitButton(BbUIObjectButton* object) {
    Apply(object);
}

void BbUIModifyFlagsVisitor::VisitObject(BbUIObject* object) {
    Apply(object);
}
