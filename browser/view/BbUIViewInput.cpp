// The view's pointer and key input: selection changes, focus moves, drag starts, rubber-band
// selection, hover marks and object commands. Every slot runs on the UI thread under the view
// lock.
//
// Input states between press and release: a deferred object (a Ctrl press in a multi-selection
// view, or a plain press on an object already selected) whose selection change waits for the
// release, and a drag candidate with its press point (views that drag) that a move of more than
// 4 pixels turns into a drag (dropping both). The rubber band is begun by a left press on empty
// space of a multi-selection view and ended by every left release. While a grid awaits the rest
// of its rows, a key move, a press past the rows there are and the keys and presses behind them
// wait for the rest (BbUIView::afterRows_) and run in order once it has joined.
#include "browser/view/BbUIView.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "browser/view/BbUIHitTestVisitor.h"
#include "browser/view/BbUIModifyFlagsVisitor.h"
#include "browser/view/BbUIObjectButton.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIRowTable.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIStyleThumbnail.h"
#include "framework/XfData.h"
#include "platform/XpSingleLock.h"

namespace {

// Option words of the hit tests.
constexpr uint32_t kHitCommandWidgets = 0x800FFFF;
constexpr uint32_t kHitSelection = 0x300FFFF;
constexpr uint32_t kHitDoubleClick = 0xB00FFFF;
constexpr uint32_t kHitHover = 0x900FFFF;
constexpr uint32_t kHitRightSelection = 0x3000004;
constexpr uint32_t kHitRightWidgets = 0x1000FFFF;

// The pointer may move this far from the press point without starting a drag.
constexpr int32_t kDragThreshold = 4;

bool Has(uint32_t flags, uint32_t bit) {
    return (flags & bit) != 0;
}

// Rectangles that share at least an edge point.
bool Touches(const XpRect& a, const XpRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The width is widened before the multiplication: 50000 by 50000 is 2,500,000,000, more than a
// signed 32-bit product can hold.
int64_t Area(const XpRect& r) {
    return static_cast<int64_t>(r.GetWidth()) * r.GetHeight();
}

}  // namespace

// Subtracts the origin of the style's view rectangle: with the view at (20, 100), the point (50,
// 130) becomes (30, 30). Object rectangles are in these coordinates, so a pointer position must
// pass through here before it is compared with one.
XpPoint BbUIView::ToStyle(const XpPoint& point) const {
    BbUIStyle* style = CurrentStyle();
    const XpRect view = style != nullptr ? style->GetViewRect() : XpRect();
    return XpPoint(point.x - view.left, point.y - view.top);
}

// Layer 2 is searched when asked for; any other number means layer 4. The result is a bare
// pointer, which callers turn into an owning one with LookUp before they store or return it.
BbUIObject* BbUIView::HitTest(int32_t layer, const XpPoint& point, uint32_t options) const {
    BbUIStyle* style = CurrentStyle();
    if (style == nullptr) {
        return nullptr;
    }
    const XpSharedPtr<BbUIObjectComposite> composite =
        layer == 2 ? style->GetLayer2() : style->GetLayer4();
    if (!composite) {
        return nullptr;
    }
    BbUIHitTestVisitor visitor(ToStyle(point));
    visitor.SetFlags(options);
    composite->Accept(visitor);
    return visitor.GetTopHit();
}

// Finds the owning pointer for a bare one by searching the given layer, so the layer must be the
// one the object was hit in. Numbers other than 0 to 3 mean layer 4, and a null object or a
// missing style gives an empty pointer.
XpSharedPtr<BbUIObject> BbUIView::LookUp(int32_t layer, BbUIObject* object) const {
    BbUIStyle* style = CurrentStyle();
    if (style == nullptr || object == nullptr) {
        return XpSharedPtr<BbUIObject>();
    }
    XpSharedPtr<BbUIObjectComposite> composite;
    switch (layer) {
        case 0:
            composite = style->GetLayer0();
            break;
        case 1:
            composite = style->GetLayer1();
            break;
        case 2:
            composite = style->GetLayer2();
            break;
        case 3:
            composite = style->GetLayer3();
            break;
        default:
            composite = style->GetLayer4();
            break;
    }
    return style->FindObject(composite, object);
}

// Sets the focus and stores the press point relative to the object's top left corner; MoveKey
// later starts its search from that point. The caller must have checked that there is a current
// style and that the object is not null.
void BbUIView::MakeFocus(BbUIObject* object, const XpPoint& point) {
    BbUIStyle* style = CurrentStyle();
    (void)style->SetFocusObjectByPointer(object, false);
    const XpPoint inStyle = ToStyle(point);
    style->SetFocusPoint(
        XpPoint(inStyle.x - object->GetRect().left, inStyle.y - object->GetRect().top));
}

// Makes the selection exactly the range from the selection base to the focus, clearing what lies
// outside. The focus must be set beforehand, and the base is only read, so repeated Shift presses
// or moves extend from the same start. Needs a current style.
void BbUIView::SelectBaseToFocus() {
    BbUIStyle* style = CurrentStyle();
    const XpSharedPtr<BbUIObjectComposite> layer4 = style->GetLayer4();
    if (!layer4) {
        return;
    }
    const XpSharedPtr<BbUIObject> base = style->GetSelectionBase();
    const XpSharedPtr<BbUIObject> focus = style->GetFocusObject();
    if (BbUIRowTable* table = BbUIRowTable::Of(style->GetLayer1())) {
        // Between two rows: every row between them, with or without an object.
        const int64_t from = table->IndexOfObject(base.get());
        const int64_t to = table->IndexOfObject(focus.get());
        // Both ends must be rows of the table. If either has a negative index, the range is worked
        // out over the children of layer 4 below.
        if (from >= 0 && to >= 0) {
            const int64_t lo = std::min(from, to);
            const int64_t hi = std::max(from, to);
            for (uint32_t i = 0; i < table->GetRowCount(); ++i) {
                const bool inside = i >= lo && i <= hi;
                (void)table->ModifyFlags(i, inside ? BbUIFlag::kSelected : 0,
                                         inside ? 0 : BbUIFlag::kSelected, 0);
                auto* movie = dynamic_cast<BbUIObjectContentsWithMetas*>(table->GetObjectAt(i));
                for (uint32_t m = 0; movie != nullptr && m < movie->GetMetaCount(); ++m) {
                    // The metas of a row count as lying between it and the next row, so those of
                    // the last row stay out: for rows 3 to 5 the metas of 3 and 4 are selected and
                    // those of 5 are not.
                    movie->GetMetaPtr(m)->SetSelected(inside && i != hi);
                }
            }
            return;
        }
    }
    // The range opens at whichever end comes first and closes at the other, so the direction does
    // not matter: among A B C D E with base D and focus B, the flag turns on at B and off at D,
    // which selects B, C and D. When both ends are the same child the two flips cancel and only
    // that child is selected.
    bool inRange = false;
    for (const XpSharedPtr<BbUIObject>& child : layer4->GetChildVector()) {
        if (!child) {
            continue;
        }
        const bool isBase = child == base;
        const bool isFocus = child == focus;
        child->SetSelected(isBase || isFocus || inRange);
        if (isBase) {
            inRange = !inRange;
        }
        if (isFocus) {
            inRange = !inRange;
        }
    }
}

// Tries the layer 2 widgets first and the objects of layer 4 after them, and only a press that
// hits none of the latter counts as empty space. State left from an earlier press is dropped
// before anything else, so a stale deferred object cannot be toggled by this press's release.
BbUIInputResult BbUIView::OnLButtonDown(uint32_t& flags, const XpPoint& point) {
    XpSingleLock lock(&lock_);
    ClearInputState();
    BbUIStyle* style = ReadyStyle();
    if (style == nullptr) {
        return BbUIInputResult();
    }
    // Comes before the hit tests because a queued press must be tested against the rows present
    // when it is run, not against those present now.
    if (QueueClickForRows(flags, point, false)) {
        return BbUIInputResult{BbUIInputResult::kConsumed, XpSharedPtr<BbUIObject>(), 0};
    }
    // Command widgets post on the press.
    if (BbUIObject* widget = HitTest(2, point, kHitCommandWidgets)) {
        MakeFocus(widget, point);
        if (widget->TestFlags(BbUIFlag::kCommandButton)) {
            if (widget->TestFlags(BbUIFlag::kMouseTarget)) {
                SetAllSelected(false);
                widget->SetSelected(true);
                Invalidate(true);
            }
            // MakeFocus above made the widget the focus, and the release takes this mark off again
            // through the focus object.
            if (widget->TestFlags(BbUIFlag::kSelectedWhilePressed)) {
                widget->SetSelected(true);
                Invalidate(true);
            }
            PostCommand(widget);
            return BbUIInputResult{BbUIInputResult::kConsumed, LookUp(2, widget), 0};
        }
    }
    SaveSelection();
    const bool multi = IsMulti();
    const bool shift = Has(flags, BbUIInputFlag::kShift);
    const bool ctrl = Has(flags, BbUIInputFlag::kCtrl);
    // Modifiers count only in a multi-selection view; elsewhere a Ctrl or Shift press replaces the
    // selection like a plain one.
    const bool replace = (!shift && !ctrl) || !multi;
    bool changed = false;
    BbUIObject* hit = HitTest(4, point, kHitSelection);
    if (multi && shift && QueueCalendarRange(hit, point)) {
        return BbUIInputResult();
    }
    if (hit == nullptr) {
        if (replace && TestViewKind(BbUIViewKind::kKeepSelectionOnEmptyClick) == 0) {
            changed = SetAllSelected(false) > 0;
        }
        if (multi) {
            // The list holds the children the current band has toggled. It must start empty, or a
            // child left from the last band would be taken as already toggled.
            bandList_.clear();
            rubberBand_.Begin(point);
        }
    } else {
        const bool wasSelected = hit->IsSelected();
        MakeFocus(hit, point);
        bool toDrag = true;
        if (multi && shift) {
            SelectBaseToFocus();
            changed = true;
        } else if (multi && ctrl) {
            // Nothing is toggled yet: the release does that, or a move turns the press into a drag
            // that includes the object.
            deferred_ = LookUp(4, hit);
        } else {
            (void)style->SetSelectionBaseByPointer(hit);
            if (multi) {
                if (!wasSelected) {
                    SetAllSelected(false);
                    hit->ToggleSelected();
                    changed = true;
                } else {
                    // The press lands on a selected object, so the whole selection is kept for a
                    // possible drag. Only a release without a drag reduces it to this object.
                    deferred_ = LookUp(4, hit);
                }
            } else {
                const int32_t cleared = SetAllSelected(false);
                hit->ToggleSelected();
                // The clearing counts the hit itself if it was selected. A count of 1 with the hit
                // selected before means the selection ends as it began; a count of 2 means another
                // object lost its mark, which is a change.
                changed = !wasSelected || cleared > 1;
            }
            toDrag = hit->IsSelected();
        }
        if (toDrag) {
            if (TestViewKind(BbUIViewKind::kDragsObjects) != 0) {
                candidate_ = LookUp(4, hit);
                pressPoint_ = point;
            }
            // With a deferred object the view does not scroll, so the content stays put under the
            // pointer until the release or the drag.
            if (TestViewKind(BbUIViewKind::kScrollsClickedObject) != 0 && !deferred_) {
                ScrollToObject(hit);
            }
        }
    }
    if (changed) {
        selectionDirty_ = true;
        NotifySelectionChanged();
    }
    Invalidate(true);
    return BbUIInputResult();
}

// Finishes what the press left open. A deferred object is settled first, and a mere drag candidate
// only if there was none; then the pressed mark, the notices and the rubber band follow.
BbUIInputResult BbUIView::OnLButtonUp(uint32_t& flags, const XpPoint& /*point*/) {
    XpSingleLock lock(&lock_);
    // Reading and clearing the flag in one step swallows just the release that belongs to the
    // queued press; the next one is handled normally.
    if (std::exchange(clickForRows_, false)) {
        return BbUIInputResult();  // the queued click releases itself
    }
    bool redraw = false;
    if (BbUIStyle* style = ReadyStyle()) {
        const bool shift = Has(flags, BbUIInputFlag::kShift);
        const bool ctrl = Has(flags, BbUIInputFlag::kCtrl);
        bool changed = false;
        if (deferred_) {
            // The modifiers at the release decide, not those at the press. With A and B selected,
            // a click on A without Ctrl clears both and toggles A back on, leaving A; with Ctrl, A
            // is toggled off and B stays.
            if (!ctrl) {
                SetAllSelected(false);
            }
            // Must come before ClearInputState, which drops the deferred object.
            deferred_->ToggleSelected();
            ClearInputState();
            changed = true;
            redraw = true;
        } else if (candidate_) {
            if (!shift && !ctrl) {
                // After a plain press the candidate is normally the only selected object, so the
                // count is 1 and nothing new is reported. More than 1 means others were still
                // selected, for instance when Shift was let go before the button.
                changed = SetAllSelected(false) > 1;
            }
            candidate_->SetSelected(true);
            candidate_.Reset();
            redraw = true;
        }
        if (const XpSharedPtr<BbUIObject> focus = style->GetFocusObject()) {
            if (focus->TestFlags(BbUIFlag::kSelectedWhilePressed)) {
                focus->SetSelected(false);
            }
        }
        if (changed) {
            selectionDirty_ = true;
            NotifySelectionChanged();
        }
        // The press only notifies the change; its post is left to the release. It is therefore
        // made here whether or not the release itself changed anything.
        PostSelectionSetChanged(false);
    }
    // Outside the style check, so the band ends even if the style is no longer ready at the
    // release.
    rubberBand_.End();
    Invalidate(redraw);
    return BbUIInputResult();
}

BbUIInputResult BbUIView::OnLButtonDblClk(uint32_t& flags, const XpPoint& point) {
    XpSingleLock lock(&lock_);
    // The readiness test comes first, so a double click on a view without a ready style is dropped
    // and not queued.
    if (ReadyStyle() == nullptr || QueueClickForRows(flags, point, true)) {
        return BbUIInputResult();
    }
    BbUIObject* hit = HitTest(4, point, kHitDoubleClick);
    if (hit == nullptr) {
        return BbUIInputResult();
    }
    // The object's own command has priority over its double-click gesture command. An object with
    // kCommandButton is passed over here and can post only through the gesture below.
    if (hit->GetCommandId() != 0 && !hit->TestFlags(BbUIFlag::kCommandButton)) {
        PostCommand(hit);
        return BbUIInputResult{BbUIInputResult::kNothing, LookUp(4, hit), 0};
    }
    if (hit->TestFlags(BbUIFlag::kDoubleClickCommand) &&
        hit->GetGestureCommandId(kBbUIGestureDoubleClick) != 0) {
        Post(hit->GetGestureCommandId(kBbUIGestureDoubleClick),
             XpSharedPtr<XfObject>(XpMakeShared<XfData<int32_t>>(
                 hit->GetGestureCommandParam(kBbUIGestureDoubleClick))),
             hit);
        return BbUIInputResult{BbUIInputResult::kNothing, LookUp(4, hit), kBbUIGestureDoubleClick};
    }
    return BbUIInputResult();
}

// An object already selected keeps the whole selection, so a menu or drag applies to all of it;
// any other becomes the sole selection. The layer must be the one the object was hit in, as LookUp
// searches there. Unlike a left press this posts the selection change at once, without waiting for
// a release.
void BbUIView::RightPressSelect(BbUIObject& object, int32_t layer, const XpPoint& point) {
    MakeFocus(&object, point);
    bool changed = false;
    if (!object.IsSelected()) {
        SetAllSelected(false);
        object.SetSelected(true);
        changed = true;
    }
    candidate_ = LookUp(layer, &object);
    pressPoint_ = point;
    Invalidate(true);
    if (changed) {
        selectionDirty_ = true;
        NotifySelectionChanged();
        PostSelectionSetChanged(true);
    }
}

// Looks for contents in layer 4 first, if the view selects them by right press, then for a widget
// in layer 2, and treats the rest as empty space. The result's action tells the caller which menu
// to show, if any.
BbUIInputResult BbUIView::OnRButtonDown(uint32_t& /*flags*/, const XpPoint& point) {
    XpSingleLock lock(&lock_);
    candidate_.Reset();
    if (ReadyStyle() == nullptr) {
        return BbUIInputResult();
    }
    const bool selectsContents = TestViewKind(BbUIViewKind::kRightSelectsContents) != 0;
    if (selectsContents) {
        if (BbUIObject* hit = HitTest(4, point, kHitRightSelection)) {
            RightPressSelect(*hit, 4, point);
            return BbUIInputResult{BbUIInputResult::kObjectMenu, LookUp(4, hit), 0};
        }
    }
    BbUIObject* widget = HitTest(2, point, kHitRightWidgets);
    if (widget == nullptr) {
        if (selectsContents) {
            SaveSelection();
            if (TestViewKind(BbUIViewKind::kKeepSelectionOnEmptyClick) == 0 &&
                SetAllSelected(false) > 0) {
                needsLayout_.store(true);
                selectionDirty_ = true;
                NotifySelectionChanged();
                PostSelectionSetChanged(false);
            }
        }
    } else if (TestViewKind(BbUIViewKind::kRightButtonGestures) != 0) {
        int32_t action = BbUIInputResult::kObjectMenu;
        // A right-press command consumes the press, so no object menu follows. Other widgets keep
        // the menu action, and mouse targets among them are also selected.
        if (widget->TestFlags(BbUIFlag::kRightPressCommand)) {
            Post(widget->GetGestureCommandId(kBbUIGestureRightPress),
                 XpSharedPtr<XfObject>(XpMakeShared<XfData<int32_t>>(
                     widget->GetGestureCommandParam(kBbUIGestureRightPress))),
                 widget);
            action = BbUIInputResult::kConsumed;
        } else if (widget->TestFlags(BbUIFlag::kMouseTarget)) {
            // The widget's command is posted before RightPressSelect changes the selection, so it
            // goes out ahead of the selection notices.
            if (widget->TestFlags(BbUIFlag::kCommandButton) && widget->GetCommandId() != 0) {
                PostCommand(widget);
            }
            RightPressSelect(*widget, 2, point);
        }
        return BbUIInputResult{action, LookUp(2, widget), kBbUIGestureRightPress};
    }
    // Also reached when a widget was hit but the view has no right-button gestures: the press then
    // counts as one on the view itself.
    return BbUIInputResult{selectsContents ? BbUIInputResult::kViewMenu : BbUIInputResult::kNothing,
                           XpSharedPtr<BbUIObject>(), 0};
}

BbUIInputResult BbUIView::OnPointerReserved(uint32_t& /*flags*/, const XpPoint& /*point*/) {
    XpSingleLock lock(&lock_);
    return BbUIInputResult();
}

// Handles one thing per move, in order of priority: a pending drag, then a rubber band, then the
// hover mark. While a candidate exists, the other two do not run.
BbUIInputResult BbUIView::OnMouseMove(uint32_t& flags, const XpPoint& point) {
    XpSingleLock lock(&lock_);
    if (candidate_) {
        // Both distances must exceed nothing beyond the threshold to stay put: from a press at
        // (100, 100), a move to (104, 96) is ignored and one to (105, 100) starts the drag.
        if (std::abs(point.x - pressPoint_.x) <= kDragThreshold &&
            std::abs(point.y - pressPoint_.y) <= kDragThreshold) {
            return BbUIInputResult();
        }
        // A Ctrl press has not yet toggled its object. Dragging it selects it, so that it is part
        // of what is dragged, rather than toggling it, which would take out an object already
        // selected.
        if (deferred_ && Has(flags, BbUIInputFlag::kCtrl)) {
            const bool wasSelected = deferred_->IsSelected();
            deferred_->SetSelected(true);
            if (!wasSelected) {
                selectionDirty_ = true;
                NotifySelectionChanged();
                Invalidate(true);
            }
        }
        // The lookup must precede ClearInputState, which drops the candidate. If none of the
        // layers 4, 1 and 0 holds it, the drag is still reported, with an empty object.
        XpSharedPtr<BbUIObject> found = LookUp(4, candidate_.get());
        if (!found) {
            found = LookUp(1, candidate_.get());
        }
        if (!found) {
            found = LookUp(0, candidate_.get());
        }
        ClearInputState();
        return BbUIInputResult{BbUIInputResult::kStartDrag, found, 0};
    }
    BbUIStyle* style = CurrentStyle();
    if (IsMulti()) {
        XpRect before = rubberBand_.GetRect();
        before.Normalize();
        rubberBand_.Drag(point);
        XpRect after = rubberBand_.GetRect();
        after.Normalize();
        XpRect swept;
        // The union of the old and new band covers each place the band could have gained or lost,
        // so children outside it need no check.
        swept.Union(before, after);
        swept.Normalize();
        if (!swept.IsEmpty()) {
            const XpRect view = style != nullptr ? style->GetViewRect() : XpRect();
            // The band is kept in view coordinates and the children in style coordinates. The old
            // rectangle is not shifted because it is not used again.
            swept.Offset(-view.left, -view.top);
            after.Offset(-view.left, -view.top);
            bool changed = false;
            const XpSharedPtr<BbUIObjectComposite> layer4 =
                style != nullptr ? style->GetLayer4() : XpSharedPtr<BbUIObjectComposite>();
            if (layer4) {
                for (const XpSharedPtr<BbUIObject>& child : layer4->GetChildVector()) {
                    if (!child || !Touches(child->GetRect(), swept)) {
                        continue;
                    }
                    const bool inside = XpRect::Intersects(child->GetRect(), after);
                    auto listed = std::find(bandList_.begin(), bandList_.end(), child);
                    // The list tells whether the band has already toggled the child, so a child is
                    // toggled once on entering and once on leaving. One that was selected before a
                    // Ctrl band goes off while covered and comes back on when the band shrinks
                    // away from it.
                    if (inside == (listed != bandList_.end())) {
                        continue;
                    }
                    child->ToggleSelected();
                    changed = true;
                    if (inside) {
                        bandList_.push_back(child);
                    } else {
                        bandList_.erase(listed);
                    }
                }
            }
            Invalidate(changed);
            if (changed) {
                selectionDirty_ = true;
                NotifySelectionChanged();
            }
            return BbUIInputResult{BbUIInputResult::kConsumed, XpSharedPtr<BbUIObject>(), 0};
        }
    }
    if (TestViewKind(BbUIViewKind::kHover) != 0 && style != nullptr) {
        if (const XpSharedPtr<BbUIObjectComposite> layer2 = style->GetLayer2()) {
            BbUIObject* hit = HitTest(2, point, kHitHover);
            // A move within the widget that is already hot changes nothing. Otherwise the mark is
            // cleared throughout layer 2 before it is set on the hit, so two widgets are not left
            // hot together, and moves over empty space redraw only if a mark was removed.
            if (hit == nullptr || !hit->TestFlags(BbUIFlag::kHot)) {
                BbUIModifyFlagsVisitor clear(0, BbUIFlag::kHot, 0);
                layer2->Accept(clear);
                if (hit != nullptr) {
                    hit->ModifyFlags(BbUIFlag::kHot, 0, 0);
                }
                if (clear.HasChanged() || hit != nullptr) {
                    Invalidate(true);
                }
            }
        }
    }
    return BbUIInputResult();
}

// Input that has to wait for rows is queued before the key is interpreted, so the focus and
// selection are read when the key is finally run.
bool BbUIView::OnKeyDown(const uint32_t& flags, int32_t key) {
    XpSingleLock lock(&lock_);
    BbUIStyle* style = ReadyStyle();
    if (style == nullptr) {
        return false;
    }
    if (QueueKeyForRows(flags, key)) {
        return true;
    }
    switch (key) {
        case BbUIKey::kEnter: {
            XpSharedPtr<BbUIObject> target = style->GetFocusObject();
            // Without a focus, Enter goes to the first selected visible child, in layer 3 before
            // layer 1. Once a target is found, the remaining layer is skipped.
            if (!target && HasSelection()) {
                for (const XpSharedPtr<BbUIObjectComposite>& layer :
                     {style->GetLayer3(), style->GetLayer1()}) {
                    if (!layer || target) {
                        continue;
                    }
                    for (const XpSharedPtr<BbUIObject>& child : layer->GetChildVector()) {
                        if (child && child->IsSelected() && child->IsVisible()) {
                            target = child;
                            break;
                        }
                    }
                }
            }
            if (target && target->GetCommandId() != 0) {
                PostCommand(target.get());
            }
            return true;
        }
        case BbUIKey::kSpace: {
            const XpSharedPtr<BbUIObject> focus = style->GetFocusObject();
            // Ctrl with an arrow key moves only the focus, and Ctrl with Space then toggles the
            // object it reached. Other Space presses are consumed without effect.
            if (IsMulti() && focus && Has(flags, BbUIInputFlag::kCtrl)) {
                focus->ToggleSelected();
                selectionDirty_ = true;
                NotifySelectionChanged();
                PostSelectionSetChanged(true);
                needsLayout_.store(true);
            }
            return true;
        }
        case BbUIKey::kBackspace:
            Post(kBbUIViewLevelUp, XpSharedPtr<XfObject>());
            return true;
        case BbUIKey::kEscape:
            return false;
        default:
            break;
    }
    // Relies on the navigation keys having consecutive codes from kLeft to kEnd. MoveKey treats
    // whatever it does not name as Page Down, so no other key may be given a code in this range.
    if (key >= BbUIKey::kLeft && key <= BbUIKey::kEnd) {
        return MoveKey(flags, key);
    }
    return false;
}

bool BbUIView::QueueKeyForRows(uint32_t flags, int32_t key) {
    // A move goes among every row, which are not all there while the rest is awaited: it waits
    // for them. Enter and Space act on the focus a waiting move will set: they wait behind it.
    const bool move = key >= BbUIKey::kLeft && key <= BbUIKey::kEnd;
    const bool onFocus = key == BbUIKey::kEnter || key == BbUIKey::kSpace;
    // Enter or Space runs at once if nothing is queued, even while rows are awaited, because no
    // waiting input can then change the focus. Keys outside both groups do not wait.
    if (!(move && awaitingRows_) && !((move || onFocus) && !afterRows_.empty())) {
        return false;
    }
    // The flags are captured by value, as the caller's are gone by then. OnKeyDown repeats the
    // queue test when this runs, so the rows must have joined and the queue must be empty by then,
    // or the key would be queued anew.
    afterRows_.emplace_back([this, flags, key] { (void)OnKeyDown(flags, key); });
    return true;
}

bool BbUIView::QueueClickForRows(uint32_t flags, const XpPoint& point, bool doubleClick) {
    // The row a press past the rows there are lands on is known once they have joined: the
    // arrangement places them where the awaited extent was laid out.
    const auto* grid = dynamic_cast<const BbUIStyleThumbnail*>(CurrentStyle());
    const bool past = awaitingRows_ && grid != nullptr && grid->IsPastRows(point);
    // A press on a row already present also waits if anything is queued, since running it at once
    // would overtake earlier input.
    if (!past && afterRows_.empty()) {
        return false;
    }
    // Tells OnLButtonUp to ignore the real release, because the queued press brings its own.
    clickForRows_ = true;
    afterRows_.emplace_back([this, flags, point, doubleClick] {
        // Cleared before the replay; otherwise the OnLButtonUp called below would take itself for
        // the ignored release and leave the press unfinished.
        clickForRows_ = false;
        // The slots take the flags by non-const reference, while the captured copy is const inside
        // the lambda.
        uint32_t inputFlags = flags;
        if (doubleClick) {
            (void)OnLButtonDblClk(inputFlags, point);
        } else {
            (void)OnLButtonDown(inputFlags, point);
            (void)OnLButtonUp(inputFlags, point);
        }
    });
    return true;
}

// Stays true after the rows have joined for as long as queued input has not been run.
bool BbUIView::IsWaitingForRows() const {
    XpSingleLock lock(&lock_);
    return awaitingRows_ || !afterRows_.empty();
}

// True means the command was queued and will run in its turn after earlier input. On false it has
// been neither stored nor run, and the caller must carry it out itself.
bool BbUIView::WaitForRows(std::function<void()> command) {
    XpSingleLock lock(&lock_);
    if (!awaitingRows_ && afterRows_.empty()) {
        return false;
    }
    afterRows_.push_back(std::move(command));
    return true;
}

// Chooses a target, moves the focus to it, scrolls and then adjusts the selection. Home and End
// take the first and last child, other keys search from the focus, and without a focus the first
// object in view is taken. The caller must have checked that there is a current style.
bool BbUIView::MoveKey(const uint32_t& flags, int32_t key) {
    BbUIStyle* style = CurrentStyle();
    const XpSharedPtr<BbUIObjectComposite> layer4 = style->GetLayer4();
    if (!layer4) {
        return false;
    }
    const XpSharedPtr<BbUIObject> oldFocus = style->GetFocusObject();
    const XpRect view = style->GetViewRect();
    BbUIObject* target = nullptr;
    bool hasPoint = false;
    XpPoint found;
    if (key == BbUIKey::kHome || key == BbUIKey::kEnd) {
        const BbUIObjectVector& children = layer4->GetChildVector();
        // Keeps the first child offered that is not fully transparent. The loops run on to the
        // end, but later calls leave the target alone.
        const auto pick = [&target](const XpSharedPtr<BbUIObject>& child) {
            if (target == nullptr && child && child->GetOpacity() > 0) {
                target = child.get();
            }
        };
        if (key == BbUIKey::kHome) {
            for (auto it = children.begin(); it != children.end(); ++it) {
                pick(*it);
            }
        } else {
            for (auto it = children.rbegin(); it != children.rend(); ++it) {
                pick(*it);
            }
        }
    } else if (oldFocus) {
        // On a button, Left and Right do not move the focus: they post the expand command with
        // false for Left and true for Right.
        if (dynamic_cast<BbUIObjectButton*>(oldFocus.get()) != nullptr &&
            (key == BbUIKey::kLeft || key == BbUIKey::kRight)) {
            Post(kBbUICommandExpand,
                 XpSharedPtr<XfObject>(XpMakeShared<XfData<bool>>(key == BbUIKey::kRight)),
                 oldFocus.get());
            return false;
        }
        const XpRect r = oldFocus->GetRect();
        const int32_t t = std::min(r.GetWidth(), r.GetHeight());
        const bool wide = r.GetHeight() < r.GetWidth();
        const XpPoint c((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        // The search reaches at least 1000 pixels sideways and up or down, twice this minimum, so
        // a small view can still find neighbours well outside it.
        const int32_t w = std::max(500, view.GetWidth());
        const int32_t h = std::max(500, view.GetHeight());
        const XpPoint focusPoint = style->GetFocusPoint();
        // (-1, -1) means that no point inside the focus object is stored, and its centre is used.
        // A stored point keeps repeated moves in the same column or row.
        XpPoint p = focusPoint == XpPoint(-1, -1)
                        ? c
                        : XpPoint(r.left + focusPoint.x, r.top + focusPoint.y);
        // The coordinate along the shorter side is always centred; only the one along the longer
        // side follows the stored point.
        if (wide) {
            p.y = c.y;
        } else {
            p.x = c.x;
        }
        XpRect s;
        // A square of the shorter side's length around the start point, from which each key
        // derives its search area. For a 100 by 80 object at the origin without a stored point it
        // spans 10 to 90 across and 0 to 80 down.
        s.left = p.x - t / 2;
        s.top = p.y - t / 2;
        s.right = s.left + t;
        s.bottom = s.top + t;
        int32_t wx = 2;
        int32_t wy = 2;
        switch (key) {
            case BbUIKey::kLeft:
                // In each direction the near edge is derived from an edge that the next line
                // moves, so the order matters. With the square from 10 to 90, t of 80 and w of
                // 500, Right searches from 130 to 1090.
                s.right = s.left - t / 2;
                s.left -= 2 * w;
                s.Inflate(0, 2 * t);
                // Distance across the direction of travel costs 3 per pixel against 2 along it, so
                // an object in the same row is preferred to one equally far off in another.
                wy = 3;
                break;
            case BbUIKey::kRight:
                s.left = s.right + t / 2;
                s.right += 2 * w;
                s.Inflate(0, 2 * t);
                wy = 3;
                break;
            case BbUIKey::kUp:
                s.bottom = s.top - t / 2;
                s.top -= 2 * h;
                s.Inflate(2 * t, 0);
                wx = 3;
                break;
            case BbUIKey::kDown:
                s.top = s.bottom + t / 2;
                s.bottom += 2 * h;
                s.Inflate(2 * t, 0);
                wx = 3;
                break;
            case BbUIKey::kPageUp:
                // Moves the point the cost is measured from, not the search area, whose square is
                // already set. With a view height of 600 and t of 80, a start at 700 aims for 180,
                // one view height less one object away.
                p.y = p.y + t - view.GetHeight();
                s.bottom = s.top - 4;
                s.top -= 3 * h;
                s.Inflate(4 * t, 0);
                wx = 3;
                break;
            default:  // Page Down
                p.y = p.y + view.GetHeight() - t;
                s.top = s.bottom + 4;
                s.bottom += 3 * h;
                s.Inflate(4 * t, 0);
                wx = 3;
                break;
        }
        target = FindNearestObject(s, p, kHitSelection, wx, wy, found);
        hasPoint = target != nullptr;
    } else {
        // Shifts the view rectangle to its own origin, which puts it in the coordinates of the
        // object rectangles.
        XpRect origin = view;
        origin.Offset(-view.left, -view.top);
        target = FindFirstVisibleObject(layer4.get(), origin);
    }
    if (target == nullptr) {
        return false;
    }
    (void)style->SetFocusObjectByPointer(target, false);
    if (hasPoint) {
        style->SetFocusPoint(found);
    }
    ScrollToObject(target);
    const bool multi = IsMulti();
    const bool ctrl = Has(flags, BbUIInputFlag::kCtrl);
    // A Shift move leaves the selection base where it is, so the range grows or shrinks from
    // there; a plain move below makes the target the new base.
    if (multi && Has(flags, BbUIInputFlag::kShift)) {
        SelectBaseToFocus();
    } else if (multi && ctrl) {
        // Only the focus moves.
    } else if (multi) {
        (void)style->SetSelectionBase(LookUp(4, target));
        SetAllSelected(false);
        target->SetSelected(true);
    } else {
        // Only the old focus is cleared here, so a single selection holds as long as the selected
        // object is also the focus.
        if (oldFocus) {
            oldFocus->SetSelected(false);
        }
        target->SetSelected(true);
    }
    // A Ctrl move leaves the selection as it was, so there is nothing to report; the layout is
    // still requested for the new focus.
    if (!(multi && ctrl)) {
        selectionDirty_ = true;
        NotifySelectionChanged();
        PostSelectionSetChanged(true);
    }
    needsLayout_.store(true);
    return false;
}

// Collects what lies in the search rectangle and returns the hit with the lowest weighted distance
// from the point, or null if there is none. outPoint is written only when there is a result, and
// is relative to that object's top left corner.
BbUIObject* BbUIView::FindNearestObject(const XpRect& searchRect, const XpPoint& point,
                                        uint32_t options, int32_t weightX, int32_t weightY,
                                        XpPoint& outPoint) {
    BbUIStyle* style = CurrentStyle();
    const XpSharedPtr<BbUIObjectComposite> layer4 =
        style != nullptr ? style->GetLayer4() : XpSharedPtr<BbUIObjectComposite>();
    if (!layer4) {
        return nullptr;
    }
    BbUIHitTestVisitor visitor(searchRect);
    visitor.SetFlags(options);
    layer4->Accept(visitor);
    BbUIObject* best = nullptr;
    int64_t bestCost = 0;
    for (int32_t i = 0; i < visitor.GetHitCount(); ++i) {
        BbUIObject* hit = visitor.GetHit(i);
        const XpRect& r = hit->GetRect();
        int32_t dx = (r.left + r.right) / 2 - point.x;
        // An object that spans the point's column counts as having no sideways distance. For one
        // from 100 to 200 and a point at 130, the distance of 20 to its centre is under 50 and
        // becomes 0.
        if (std::abs(dx) < r.GetWidth() / 2) {
            dx = 0;
        }
        int32_t dy = (r.top + r.bottom) / 2 - point.y;
        if (std::abs(dy) < r.GetHeight() / 2) {
            dy = 0;
        }
        const int64_t cost = static_cast<int64_t>(weightX) * std::abs(dx) +
                             static_cast<int64_t>(weightY) * std::abs(dy);
        // Strictly less, so of two equally distant hits the one the visitor lists first is kept.
        if (best == nullptr || cost < bestCost) {
            best = hit;
            bestCost = cost;
            // Keeps the column where the object spans it and uses the centre where it does not:
            // for an object from 100 to 200, a point at 130 gives 30, while one at 20 has a
            // distance of 130 and gives 50.
            outPoint = XpPoint(point.x - r.left + dx, point.y - r.top + dy);
        }
    }
    return best;
}

// Searches depth first in child order. A child that is a visible mouse target in the rectangle is
// judged itself; others are searched inside if they are composites.
BbUIObject* BbUIView::FindFirstVisibleObject(BbUIObjectComposite* composite, const XpRect& rect) {
    if (composite == nullptr) {
        return nullptr;
    }
    for (const XpSharedPtr<BbUIObject>& child : composite->GetChildVector()) {
        if (!child) {
            continue;
        }
        XpRect common;
        if (child->GetOpacity() > 0 && child->TestFlags(BbUIFlag::kMouseTarget) &&
            common.Intersect(child->GetRect(), rect)) {
            // At least half the object must be in view. Of a 100 by 100 object with 40 rows
            // showing, 2 * 4000 is less than 10000 and it is passed over, along with its children;
            // with 50 rows showing it is taken.
            if (2 * Area(common) < Area(child->GetRect())) {
                continue;
            }
            return child.get();
        }
        if (auto* inner = dynamic_cast<BbUIObjectComposite*>(child.get())) {
            if (BbUIObject* found = FindFirstVisibleObject(inner, rect)) {
                return found;
            }
        }
    }
    return nullptr;
}
