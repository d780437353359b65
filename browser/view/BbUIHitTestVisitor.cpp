/*
 * Collects the objects that pass a point or rectangle test as a traversal calls the Visit methods.
 * Each of these hands its object and a kind bit to Test, which applies the filters and appends
 * what remains to the hits. The option word, the mode and the test shape are shared by all visits,
 * so they have to be set before the traversal starts.
 */
#include "browser/view/BbUIHitTestVisitor.h"

#include "browser/view/BbUIObjectButton.h"
#include "browser/view/BbUIObjectCalendar.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIObjectTreeNode.h"
#include "browser/view/BbUIObjectWidget.h"

BbUIHitTestVisitor::BbUIHitTestVisitor() = default;

BbUIHitTestVisitor::BbUIHitTestVisitor(const XpPoint& point) {
    SetTestPoint(point);
}

BbUIHitTestVisitor::BbUIHitTestVisitor(const XpRect& rect) {
    SetTestRect(rect);
}

void BbUIHitTestVisitor::SetTestPoint(const XpPoint& point) {
    mode_ = Mode::Point;
    point_ = point;
}

void BbUIHitTestVisitor::SetTestRect(const XpRect& rect) {
    mode_ = Mode::Rect;
    rect_ = rect;
}

BbUIObject* BbUIHitTestVisitor::GetHit(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= hits_.size()) {
        return nullptr;
    }
    return hits_[static_cast<size_t>(index)];
}

void BbUIHitTestVisitor::Test(BbUIObject* object, uint32_t kind) {
    // Kinds the option word leaves out are dropped before any geometry is looked at; the mask
    // keeps the condition bits out of this test. The default word, 0x1000004, admits contents
    // objects and asks for an opacity above 0.
    if (object == nullptr || (kind & flags_ & 0xFFFF) == 0) {
        return;
    }
    const XpRect& target = object->GetRect();
    XpRect common;
    switch (mode_) {
        // With no test set yet, nothing can be hit.
        case Mode::None:
            return;
        case Mode::Point:
            if (!target.Contains(point_)) {
                return;
            }
            break;
        case Mode::Rect:
            // The overlap is kept in common for the inside test further down.
            if (!common.Intersect(target, rect_)) {
                return;
            }
            break;
    }
    // This reads the target opacity, not the drawn one, so an object fading out toward 0 is passed
    // over while still partly visible.
    if ((flags_ & BbUIHitCondition::kOpaque) != 0 && object->GetOpacity() <= 0) {
        return;
    }
    if ((flags_ & BbUIHitCondition::kMouseTarget) != 0 &&
        !object->TestFlags(BbUIFlag::kMouseTarget)) {
        return;
    }
    if ((flags_ & BbUIHitCondition::kHasCommand) != 0 && object->GetCommandId() == 0) {
        return;
    }
    static constexpr struct {
        uint32_t condition;
        int32_t gesture;
    } kGestures[] = {{BbUIHitCondition::kGesture1024, kBbUIGestureRightPress},
                     {BbUIHitCondition::kGesture2048, kBbUIGesture2048},
                     {BbUIHitCondition::kGesture4096, kBbUIGestureDoubleClick}};
    // Each requested gesture must have a command; a single id of 0 is enough to reject the object.
    for (const auto& g : kGestures) {
        if ((flags_ & g.condition) != 0 && object->GetGestureCommandId(g.gesture) == 0) {
            return;
        }
    }
    // The overlap equals the test rectangle only when the object covers it wholly: a test of (0,
    // 0, 10, 10) passes for an object at (0, 0, 50, 50), not for one at (2, 2, 8, 8).
    if (mode_ == Mode::Rect && (flags_ & BbUIHitCondition::kInside) != 0 && !(common == rect_)) {
        return;
    }
    hits_.push_back(object);
}

void BbUIHitTestVisitor::VisitButtonTreeNodeExpand(BbUIObjectButtonTreeNodeExpand* object) {
    Test(object, BbUIHitKind::kButtonTreeNodeExpand);
}
void BbUIHitTestVisitor::VisitTreeNode(BbUIObjectTreeNode* object) {
    Test(object, BbUIHitKind::kTreeNode);
}
// Takes the same class as VisitButton but has its own kind bit, so the two can be chosen
// separately.
void BbUIHitTestVisitor::VisitReserved(BbUIObjectButton* object) {
    Test(object, BbUIHitKind::kReserved);
}
void BbUIHitTestVisitor::VisitButtonMonth(BbUIObjectButtonMonth* object) {
    Test(object, BbUIHitKind::kButtonMonth);
}
void BbUIHitTestVisitor::VisitButtonYear(BbUIObjectButtonYear* object) {
    Test(object, BbUIHitKind::kButtonYear);
}
void BbUIHitTestVisitor::VisitButtonRegisteredFolder(BbUIObjectButtonRegisteredFolder* object) {
    Test(object, BbUIHitKind::kButtonRegisteredFolder);
}
void BbUIHitTestVisitor::VisitButton(BbUIObjectButton* object) {
    Test(object, BbUIHitKind::kButton);
}
void BbUIHitTestVisitor::VisitDay(BbUIObjectDay* object) {
    Test(object, BbUIHitKind::kDay);
}
void BbUIHitTestVisitor::VisitMonth(BbUIObjectMonth* object) {
    Test(object, BbUIHitKind::kMonth);
}
void BbUIHitTestVisitor::VisitYear(BbUIObjectYear* object) {
    Test(object, BbUIHitKind::kYear);
}
void BbUIHitTestVisitor::VisitWidget(BbUIObjectWidget* object) {
    Test(object, BbUIHitKind::kWidget);
}
void BbUIHitTestVisitor::VisitContents(BbUIObjectContents* object) {
    Test(object, BbUIHitKind::kContents);
}
void BbUIHitTestVisitor::VisitComposite(BbUIObjectComposite* object) {
    Test(object, BbUIHitKind::kComposite);
}
void BbUIHitTestVisitor::VisitObject(BbUIObject* object) {
    Test(object, BbUIHitKind::kObject);
}
