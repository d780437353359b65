/*
 * Sends visitors to the slot of the button's own class and answers gestures with fixed commands.
 * The folder and year buttons each know one gesture and hand the others to the base, whose answer
 * is 0; plain and month buttons override neither getter, so they have no gesture command.
 */
#include "browser/view/BbUIObjectButton.h"

#include "browser/view/BbUIObjectVisitor.h"

BbUIObjectButton::~BbUIObjectButton() = default;

void BbUIObjectButton::Accept(BbUIObjectVisitor& visitor) {
    visitor.VisitButton(this);
}

BbUIObjectButtonRegisteredFolder::~BbUIObjectButtonRegisteredFolder() = default;

// The answer is a constant: SetGestureCommand is not overridden, so storing a command does not
// change it. The parameter getter has to test the same gesture as this one.
int32_t BbUIObjectButtonRegisteredFolder::GetGestureCommandId(int32_t gesture) const {
    return gesture == kBbUIGestureRightPress ? kBbUICommandContextMenu
                                             : BbUIObjectButton::GetGestureCommandId(gesture);
}

int32_t BbUIObjectButtonRegisteredFolder::GetGestureCommandParam(int32_t gesture) const {
    return gesture == kBbUIGestureRightPress ? 0
                                             : BbUIObjectButton::GetGestureCommandParam(gesture);
}

void BbUIObjectButtonRegisteredFolder::Accept(BbUIObjectVisitor& visitor) {
    visitor.VisitButtonRegisteredFolder(this);
}

BbUIObjectButtonYear::~BbUIObjectButtonYear() = default;

// A double click (4096) gives 31011; a right press (1024) falls through to the base and gives 0.
int32_t BbUIObjectButtonYear::GetGestureCommandId(int32_t gesture) const {
    return gesture == kBbUIGestureDoubleClick ? kBbUICommandExpand
                                              : BbUIObjectButton::GetGestureCommandId(gesture);
}

int32_t BbUIObjectButtonYear::GetGestureCommandParam(int32_t gesture) const {
    return gesture == kBbUIGestureDoubleClick ? 0
                                              : BbUIObjectButton::GetGestureCommandParam(gesture);
}

void BbUIObjectButtonYear::Accept(BbUIObjectVisitor& visitor) {
    visitor.VisitButtonYear(this);
}

BbUIObjectButtonMonth::~BbUIObjectButtonMonth() = default;

void BbUIObjectButtonMonth::Accept(BbUIObjectVisitor& visitor) {
    visitor.VisitButtonMonth(this);
}
