/*
 * Shifts the rectangle of whichever object a visit hands over, in place, through the one helper
 * that all the visit methods share. A null object is skipped. Only the object passed in is moved;
 * nothing here goes on to its children.
 */
#include "browser/view/BbUIOffsetMoveVisitor.h"

#include "browser/view/BbUIObjectCalendar.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIObjectWidget.h"

void BbUIOffsetMoveVisitor::Move(BbUIObject* object) {
    if (object != nullptr) {
        object->GetRect().Offset(dx_, dy_);
    }
}

void BbUIOffsetMoveVisitor::VisitDay(BbUIObjectDay* object) {
    Move(object);
}
void BbUIOffsetMoveVisitor::VisitMonth(BbUIObjectMonth* object) {
    Move(object);
}
void BbUIOffsetMoveVisitor::VisitYear(BbUIObjectYear* object) {
    Move(object);
}
void BbUIOffsetMoveVisitor::VisitWidget(BbUIObjectWidget* object) {
    Move(object);
}
void BbUIOffsetMoveVisitor::VisitContents(BbUIObjectContents* object) {
    Move(object);
}
void BbUIOffsetMoveVisitor::VisitComposite(BbUIObjectComposite* object) {
    Move(object);
}
void BbUIOffsetMoveVisitor::VisitObject(BbUIObject* object) {
    Move(object);
}
