/*
 * Passes each visit on to a more general slot until VisitObject ends it. The calls are virtual, so
 * an override along the way takes the visit, and it goes no further unless the override calls the
 * base version. A year, for example, runs through VisitYear, VisitComposite and VisitObject. The
 * includes are needed because converting a pointer to its base class takes the complete type.
 */
#include "browser/view/BbUIObjectVisitor.h"

#include "browser/view/BbUIObjectButton.h"
#include "browser/view/BbUIObjectCalendar.h"
#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIObjectGroup.h"
#include "browser/view/BbUIObjectTreeNode.h"
#include "browser/view/BbUIObjectWidget.h"

BbUIObjectVisitor::~BbUIObjectVisitor() = default;

void BbUIObjectVisitor::VisitGroup(BbUIObjectGroup* object) {
    VisitObject(object);
}
// The arrow is not a BbUIObjectButton, so an override of VisitButton does not see it.
void BbUIObjectVisitor::VisitButtonTreeNodeExpand(BbUIObjectButtonTreeNodeExpand* object) {
    VisitObject(object);
}
void BbUIObjectVisitor::VisitTreeNode(BbUIObjectTreeNode* object) {
    VisitComposite(object);
}
void BbUIObjectVisitor::VisitReserved(BbUIObjectButton* object) {
    VisitButton(object);
}
void BbUIObjectVisitor::VisitButtonMonth(BbUIObjectButtonMonth* object) {
    VisitButton(object);
}
void BbUIObjectVisitor::VisitButtonYear(BbUIObjectButtonYear* object) {
    VisitButton(object);
}
void BbUIObjectVisitor::VisitButtonRegisteredFolder(BbUIObjectButtonRegisteredFolder* object) {
    VisitButton(object);
}
void BbUIObjectVisitor::VisitButton(BbUIObjectButton* object) {
    VisitObject(object);
}
void BbUIObjectVisitor::VisitDay(BbUIObjectDay* object) {
    VisitObject(object);
}
void BbUIObjectVisitor::VisitMonth(BbUIObjectMonth* object) {
    VisitComposite(object);
}
void BbUIObjectVisitor::VisitYear(BbUIObjectYear* object) {
    VisitComposite(object);
}
void BbUIObjectVisitor::VisitWidget(BbUIObjectWidget* object) {
    VisitObject(object);
}
// An override of VisitContents alone sees a movie with 2 scenes three times: once for the movie
// and once for each scene.
void BbUIObjectVisitor::VisitContentsMeta(BbUIObjectContentsMeta* object) {
    VisitContents(object);
}
void BbUIObjectVisitor::VisitContentsWithMetas(BbUIObjectContentsWithMetas* object) {
    VisitContents(object);
}
void BbUIObjectVisitor::VisitContents(BbUIObjectContents* object) {
    VisitObject(object);
}
void BbUIObjectVisitor::VisitComposite(BbUIObjectComposite* object) {
    VisitObject(object);
}
void BbUIObjectVisitor::VisitObject(BbUIObject*) {}
