/*
 * Shows a single filmroll style and lets the user drag its time cursor. Pointer slots serve the
 * cursor first and leave other events to the base class. Scrolling is kept apart from the pointer:
 * each tick compares the cursor's place with the visible width and posts a scroll if it has
 * strayed too far. Outside a drag this happens only after RequestTimeCursorUpdate has set its
 * flag, which the next tick uses up.
 */
#include "browser/view/BbUIViewFilmroll.h"

#include <cstdlib>
#include <memory>

#include "browser/view/BbUIHitTestVisitor.h"
#include "browser/view/BbUIModifyFlagsVisitor.h"
#include "browser/view/BbUIObjectWidget.h"
#include "browser/view/BbUIStyleFilmroll.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "platform/XpSingleLock.h"

namespace {

constexpr uint32_t kWidgetHitOptions = BbUIHitCondition::kMouseTarget | BbUIHitKind::kWidget;
// The cursor keeps this far from the edges while dragged; playback scrolls only from this far
// off the middle.
constexpr int32_t kDragMargin = 112;
// The comparison is strict, so a cursor 112 off the middle stays and one 113 off scrolls.
constexpr int32_t kPlaybackSlack = 113;

}  // namespace

BbUIViewFilmroll::BbUIViewFilmroll(const XpSharedPtr<IBbUIBrowser>& browser) {
    SetViewKind(BbUIViewKind::kFilmroll);
    AddStyle(std::make_unique<BbUIStyleFilmroll>(), true);
    GetScreen().SetBackgroundColor(XpColor(0, 0, 0, 255));
    SetBrowser(browser);
}

BbUIViewFilmroll::~BbUIViewFilmroll() = default;

// Null when the style is not found or has another type; callers test for it.
BbUIStyleFilmroll* BbUIViewFilmroll::GetFilmrollStyle() const {
    return dynamic_cast<BbUIStyleFilmroll*>(FindStyle(BbUIStyleType::kFilmroll));
}

// A seek from this view's own browser goes to the UI and is marked handled before the base class
// sees it. The base class receives the notification in either case.
int32_t BbUIViewFilmroll::OnNotify(XpSharedPtr<XfNotification> notification) {
    if (notification && notification->GetId() == kBbUIFilmrollSeek) {
        const XpSharedPtr<IBbUIBrowser> browser = GetBrowser();
        if (browser &&
            notification->GetDocument().get() == dynamic_cast<const XfDocument*>(browser.get())) {
            (void)SendToUI(notification);
            notification->SetHandled(true);
        }
    }
    return BbUIView::OnNotify(notification);
}

// The base class ticks before the lock is taken here; FollowTimeCursor then needs the lock held.
void BbUIViewFilmroll::OnTick(const XpRect& visible) {
    BbUIView::OnTick(visible);
    XpSingleLock lock(&GetLock());
    FollowTimeCursor();
}

// Just sets a flag, so several requests between two ticks lead to one check.
void BbUIViewFilmroll::RequestTimeCursorUpdate() {
    XpSingleLock lock(&GetLock());
    updateRequested_ = true;
}

// Finds the widget under the point and keeps the hot marks up to date. The point is made relative
// to the corner of the view rectangle, the same frame in which FollowTimeCursor compares the
// cursor with 0 and the view width.
BbUIObject* BbUIViewFilmroll::MarkWidgetAt(BbUIStyleFilmroll& style, const XpPoint& point) {
    const XpSharedPtr<BbUIObjectComposite> widgets = style.GetWidgetLayer();
    if (!widgets) {
        return nullptr;
    }
    const XpRect& view = style.GetViewRect();
    BbUIHitTestVisitor hit(XpPoint(point.x - view.left, point.y - view.top));
    hit.SetFlags(kWidgetHitOptions);
    widgets->Accept(hit);
    BbUIObject* found = hit.GetTopHit();
    if (found == nullptr) {
        // With nothing hit, the hot mark is cleared through the whole layer, as there is no single
        // widget to clear it from.
        BbUIModifyFlagsVisitor clear(0, BbUIFlag::kHot, 0);
        widgets->Accept(clear);
    } else {
        found->ModifyFlags(BbUIFlag::kHot, 0, 0);
    }
    return found;
}

// A press on the cursor starts a drag and is consumed. On another widget it leaves the hot mark
// but goes on to the base class, after the lock of this scope is released.
BbUIInputResult BbUIViewFilmroll::OnLButtonDown(uint32_t& flags, const XpPoint& point) {
    {
        XpSingleLock lock(&GetLock());
        BbUIStyleFilmroll* style = GetFilmrollStyle();
        if (style != nullptr && style->IsReady()) {
            const auto* widget = dynamic_cast<const BbUIObjectWidget*>(MarkWidgetAt(*style, point));
            if (widget != nullptr && widget->GetWidgetId() == BbUIStyleFilmroll::kCursorId) {
                style->BeginTimeCursorDrag(point);
                BbUIInputResult taken;
                taken.action = BbUIInputResult::kConsumed;
                return taken;
            }
        }
    }
    return BbUIView::OnLButtonDown(flags, point);
}

BbUIInputResult BbUIViewFilmroll::OnLButtonDblClk(uint32_t& flags, const XpPoint& point) {
    XpSingleLock lock(&GetLock());
    // The base class must go first, since its result decides whether the time cursor moves.
    const BbUIInputResult result = BbUIView::OnLButtonDblClk(flags, point);
    // The base takes a double click on a scene (its command seeks to the scene's start); only
    // one beside the scenes seeks to the time under the pointer.
    if (result.action == BbUIInputResult::kNothing && !result.object) {
        if (BbUIStyleFilmroll* style = GetFilmrollStyle()) {
            style->DragTimeCursor(point);
        }
    }
    return result;
}

BbUIInputResult BbUIViewFilmroll::OnLButtonUp(uint32_t& flags, const XpPoint& point) {
    {
        XpSingleLock lock(&GetLock());
        BbUIStyleFilmroll* style = GetFilmrollStyle();
        // A drag ends wherever the pointer is released, even off the cursor, so the hot mark is
        // cleared from the layer without a hit test.
        if (style != nullptr && style->IsReady() && style->IsDraggingTimeCursor()) {
            style->EndTimeCursorDrag(point);
            if (const XpSharedPtr<BbUIObjectComposite> widgets = style->GetWidgetLayer()) {
                BbUIModifyFlagsVisitor clear(0, BbUIFlag::kHot, 0);
                widgets->Accept(clear);
            }
            BbUIInputResult taken;
            taken.action = BbUIInputResult::kConsumed;
            return taken;
        }
    }
    return BbUIView::OnLButtonUp(flags, point);
}

BbUIInputResult BbUIViewFilmroll::OnMouseMove(uint32_t& flags, const XpPoint& point) {
    {
        XpSingleLock lock(&GetLock());
        BbUIStyleFilmroll* style = GetFilmrollStyle();
        if (style != nullptr && style->IsReady()) {
            // During a drag the hit test is skipped, so the cursor stays hot when the pointer runs
            // ahead of it, and the base class does not see the move.
            if (style->IsDraggingTimeCursor()) {
                style->DragTimeCursor(point);
                BbUIInputResult taken;
                taken.action = BbUIInputResult::kConsumed;
                return taken;
            }
            (void)MarkWidgetAt(*style, point);
        }
    }
    return BbUIView::OnMouseMove(flags, point);
}

// Runs on request, and on every tick of a drag, so scrolling does not depend on new pointer moves.
void BbUIViewFilmroll::FollowTimeCursor() {
    GetLock().AssertHeld();
    BbUIStyleFilmroll* style = GetFilmrollStyle();
    if (style == nullptr || (!updateRequested_ && !style->IsDraggingTimeCursor())) {
        return;
    }
    // The request is used up before the checks below; one made while the style is not ready or not
    // arranged by time is not kept for later.
    updateRequested_ = false;
    if (!style->IsReady() || style->GetArrangeType() != BbUIArrangeType::kFilmrollByTime) {
        return;
    }
    const XpSharedPtr<BbUIObjectComposite> widgets = style->GetWidgetLayer();
    // The cursor is taken by position, as child 1, so the order of the widget layer matters here.
    const XpSharedPtr<BbUIObject> cursor = widgets ? widgets->GetChild(1) : nullptr;
    if (!cursor) {
        return;
    }
    const XpRect& v = style->GetViewRect();
    const int32_t w = v.GetWidth();
    const XpRect& c = cursor->GetRect();
    int32_t shift = 0;
    if (style->IsDraggingTimeCursor()) {
        // The shift brings the cursor just back to the margin. With a width of 1000, a left edge
        // at 100 gives -12 and a right edge at 900 gives 900 - 1000 + 112 = 12.
        if (c.left <= kDragMargin - 1) {
            shift = c.left - kDragMargin;
        } else if (c.right >= w - kDragMargin) {
            shift = c.right - w + kDragMargin;
        }
    } else {
        // Playback moves the cursor's left edge right back to the middle: with a width of 1000, an
        // edge at 620 scrolls by 120, while one at 600 is within the slack and stays.
        shift = c.left - w / 2;
        if (std::abs(shift) < kPlaybackSlack) {
            shift = 0;
        }
    }
    if (shift != 0) {
        // The posted point is an absolute position, the present left plus the shift, with the top
        // unchanged.
        Post(kBbUIViewScrollTo,
             XpSharedPtr<XfObject>(XpMakeShared<XfData<XpPoint>>(XpPoint(v.left + shift, v.top))));
    }
}
