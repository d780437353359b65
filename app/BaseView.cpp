/*
 * Joins an engine view to a child window: window messages become calls on the view, and the view's
 * notifications become messages posted to the window, which OnMessage carries out. The tick thread
 * starts with the object, waits for a window handle and then posts ticks, with pendingTicks_
 * counting those not yet handled. UpdateLayout hands the current scroll position to the view, lets
 * it arrange, and writes the resulting size and position back to the scroll bars. Teardown unbinds
 * the controller and joins the thread in OnDestroy; the destructor does the same for a window that
 * was never created.
 */
#include "app/BaseView.h"

#include "app/ToolTipCtrlBase.h"

#include <cstdlib>

#include "browser/core/browsers/BbBrowser.h"
#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/BbUIScreen.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIView.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "framework/XfObject.h"
#include "host/qtdraw/HostCanvas.h"
#include "host/ui/HostMetrics.h"
#include "host/uicore/HostClock.h"
#include "host/uicore/HostDisplay.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"
#include "platform/XpSingleLock.h"
#include "platform/XpThread.h"

namespace {

XpRect ToXp(const HostRect& r) {
    return XpRect(r.left, r.top, r.right, r.bottom);
}

// The engine's key codes; -1 for the keys it does not take.
int32_t EngineKey(HostKey key) {
    switch (key) {
        case HostKey::Return:
            return BbUIKey::kEnter;
        case HostKey::Space:
            return BbUIKey::kSpace;
        case HostKey::Left:
            return BbUIKey::kLeft;
        case HostKey::Right:
            return BbUIKey::kRight;
        case HostKey::Up:
            return BbUIKey::kUp;
        case HostKey::Down:
            return BbUIKey::kDown;
        case HostKey::PageUp:
            return BbUIKey::kPageUp;
        case HostKey::PageDown:
            return BbUIKey::kPageDown;
        case HostKey::Home:
            return BbUIKey::kHome;
        case HostKey::End:
            return BbUIKey::kEnd;
        case HostKey::Back:
            return BbUIKey::kBackspace;
        case HostKey::Escape:
            return BbUIKey::kEscape;
        default:
            return -1;
    }
}

// The object at `address` at or below `root`.
XpSharedPtr<BbUIObject> FindObject(const XpSharedPtr<BbUIObjectComposite>& root,
                                   const void* address) {
    if (!root) {
        return XpSharedPtr<BbUIObject>();
    }
    for (const XpSharedPtr<BbUIObject>& child : root->GetChildVector()) {
        // The address is only compared, never read through, so a pointer to an object that has
        // gone can still be passed in. Each child is tested before its own descendants.
        if (child.get() == address) {
            return child;
        }
        if (const auto composite = XpDynamicPointerCast<BbUIObjectComposite>(child)) {
            if (XpSharedPtr<BbUIObject> found = FindObject(composite, address)) {
                return found;
            }
        }
    }
    return XpSharedPtr<BbUIObject>();
}

}  // namespace

// Bits other than the five tested here are dropped.
uint32_t BaseViewInputFlags(uint32_t mouseKeys) {
    uint32_t flags = 0;
    if (mouseKeys & HostModifiers::kControl) {
        flags |= BbUIInputFlag::kCtrl;
    }
    if (mouseKeys & HostModifiers::kShift) {
        flags |= BbUIInputFlag::kShift;
    }
    if (mouseKeys & HostModifiers::kLeftButton) {
        flags |= BbUIInputFlag::kLeftButton;
    }
    if (mouseKeys & HostModifiers::kMiddleButton) {
        flags |= BbUIInputFlag::kMiddleButton;
    }
    if (mouseKeys & HostModifiers::kRightButton) {
        flags |= BbUIInputFlag::kRightButton;
    }
    return flags;
}

BaseView::BaseView(XpSharedPtr<BbUIView> view) : VScrollWnd(false), view_(std::move(view)) {
    // The view must not be null: it is dereferenced here, before any window exists.
    BindController(*view_);
    // Started in the body, not in the initializer list: stop_ and the counters are declared after
    // tickThread_ and must be constructed before TickLoop reads them.
    tickThread_ = XpThreadHandle::Start([this] { return TickLoop(); });
}

BaseView::~BaseView() {
    // The thread is joined first because TickLoop uses members that end with this object.
    StopTickThread();
    Destroy();
    // A window that was never created never ran WM_DESTROY: its callbacks go here.
    if (bound_) {
        UnbindController(*view_);
    }
}

int BaseView::TickThreadId() const {
    XP_DCHECK(HostUiWait::IsUiThread());
    return tickThread_ ? static_cast<int>(tickThread_->GetThreadId()) : 0;
}

XpSharedPtr<BbUIObject> BaseView::FindViewObject(const void* address) const {
    // Held for the whole walk through the layers; the shared pointer returned keeps the object
    // alive after the lock is released.
    XpSingleLock lock(&view_->GetLock());
    BbUIStyle* style = view_->GetStyle();
    if (style == nullptr || address == nullptr) {
        return XpSharedPtr<BbUIObject>();
    }
    const XpSharedPtr<BbUIObjectComposite> layers[] = {style->GetLayer0(), style->GetLayer1(),
                                                       style->GetLayer2(), style->GetLayer3(),
                                                       style->GetLayer4()};
    for (const XpSharedPtr<BbUIObjectComposite>& root : layers) {
        if (XpSharedPtr<BbUIObject> found = FindObject(root, address)) {
            return found;
        }
    }
    return XpSharedPtr<BbUIObject>();
}

bool BaseView::Create(const HostRect& rect, HostWindow* parent, uint32_t id) {
    XP_DCHECK(HostUiWait::IsUiThread());
    HostCreateParams p;
    p.parent = parent;
    p.rect = rect;
    p.controlId = id;
    p.style = HostStyle::kChild | HostStyle::kVisible | HostStyle::kHScroll | HostStyle::kVScroll |
              HostStyle::kOpaquePaint;
    // In a right-to-left layout the view is not mirrored: its vertical bar moves to the left.
    const IHostDisplay* display = IHostDisplay::Installed();
    if (display != nullptr && display->IsRightToLeft()) {
        p.style |= HostStyle::kLeftScrollBar;
    }
    return HostWindow::Create(p);
}

uint32_t BaseView::TickLoop() {
    IHostClock& clock = HostMessageQueue::Instance().Clock();
    HostMessageQueue& queue = HostMessageQueue::Instance();
    // The thread runs from the constructor on, so it may have to wait for Create; a stop request
    // ends this wait too.
    while (!stop_.load() && !Handle()) {
        (void)clock.SleepUnless(kHandleWaitMs, stop_);
    }
    while (clock.SleepUnless(kTickMs, stop_)) {
        const HostWindowHandle handle = Handle();  // none once the window is gone
        // A busy UI thread is not flooded: if it handles nothing for 330 ms, about ten periods
        // pass but at most five ticks wait for it.
        if (!handle || pendingTicks_.load() >= kMaxPendingTicks) {
            continue;
        }
        // Counted before the post, because the UI thread may handle the tick and count it down
        // before Post returns; a failed post is taken back.
        pendingTicks_.fetch_add(1);
        if (!queue.Post(handle, kMsgTick)) {
            pendingTicks_.fetch_sub(1);
        }
    }
    // Set before the wake, so that a waiter that wakes finds the condition already true.
    tickFinished_.store(true);
    HostUiWait::WakeWaiters();
    return 0;
}

void BaseView::StopTickThread() {
    // Both OnDestroy and the destructor come here; after the first join the handle is empty and
    // the second call does nothing.
    if (!tickThread_) {
        return;
    }
    // The flag goes up before the sleepers are woken, otherwise a woken TickLoop could find it
    // clear and sleep again.
    stop_.store(true);
    HostMessageQueue::Instance().Clock().WakeSleepers();
    // The UI thread waits on tickFinished_, which TickLoop sets as it ends, and joins through
    // HostUiWait; another thread joins directly.
    if (HostUiWait::IsUiThread()) {
        HostUiWait::JoinServingSends([this] { return tickFinished_.load(); },
                                     [this] { (void)tickThread_.Join(); });
    } else {
        (void)tickThread_.Join();
    }
}

// Runs off the UI thread, so it only posts and leaves the work to OnMessage. It returns false for
// every notification, handled or not.
bool BaseView::OnControllerNotify(XpSharedPtr<XfNotification> notification) {
    switch (notification->GetId()) {
        case kBbUIViewContentsChanged:
        case kBbUIViewConfigurationChanged:
            (void)PostToWindow(kMsgLayoutRequest);
            break;
        case kBbUIRequestArrangeType: {
            const XpSharedPtr<XfPointer> sender(notification->GetSender());
            const XpSharedPtr<XfData<BbUIUpdateArrangerData>> data(notification->GetData());
            // Requests from any object but the view's current style are dropped. The type travels
            // in wParam and the flag in lParam as 1 or 0.
            if (sender && data && sender->GetPointer() == view_->GetStyle()) {
                (void)PostToWindow(kMsgArrangerUpdate, static_cast<uintptr_t>(data->value.type),
                                   data->value.flag ? 1 : 0);
            }
            break;
        }
        case kBbUIViewScrollTo: {
            const XpSharedPtr<XfData<XpPointTemplate<int32_t>>> data(notification->GetData());
            // x is widened to wParam and cut back to 32 bits in OnMessage, so a negative value
            // survives the trip: -5 arrives as -5.
            if (data) {
                (void)PostToWindow(kMsgScrollRequest, static_cast<uintptr_t>(data->value.x),
                                   data->value.y);
            }
            break;
        }
        case kBbUIViewSelectById: {
            const XpSharedPtr<XfData<int32_t>> data(notification->GetData());
            if (data) {
                (void)PostToWindow(kMsgSelectRequest, static_cast<uintptr_t>(data->value));
            }
            break;
        }
        default:
            break;
    }
    return false;
}

void BaseView::RequestRedraw() {
    (void)InvalidateWindow();
}

void BaseView::OnTick() {
    XP_DCHECK(HostUiWait::IsUiThread());
    // Counted down before the early return; if it were not, five ticks without a ready style would
    // stop the tick thread from posting for good.
    pendingTicks_.fetch_sub(1);
    if (!view_->HasReadyStyle()) {
        return;
    }
    const HostRect c = GetClientRect();
    const HostPoint s = GetScrollPosition();
    // The visible part in content coordinates: scrolled to (0, 300) with an 800 x 600 client area,
    // it is (0, 300, 800, 900).
    view_->OnTick(XpRect(s.x, s.y, s.x + c.Width(), s.y + c.Height()));
}

void BaseView::OnPaint(HostCanvas& canvas) {
    BbUIScreen& screen = view_->GetScreen();
    const XpPixmapBgr24* pixmap = screen.GetPixmap();
    // Without a back buffer nothing is drawn and the pending redraw stays marked.
    if (screen.GetDC() == nullptr || pixmap == nullptr) {
        return;
    }
    const HostRect c = GetClientRect();
    // The buffer is drawn from its own (0, 0) whatever the scroll position, so it holds the
    // visible part and not the whole content.
    canvas.DrawPixmap(XpPoint(0, 0), *pixmap, XpRect(0, 0, c.Width(), c.Height()));
    view_->SetRedrawPending(false);
}

void BaseView::UpdateLayout() {
    XP_DCHECK(HostUiWait::IsUiThread());
    // Only the outermost call lays out. Changing the scroll bars may resize the client area and
    // lead back here through OnSize; that inner call sees a depth of 1 and just counts itself out
    // again.
    if (layoutDepth_.fetch_add(1) == 0 && view_->HasReadyStyle()) {
        const HostRect r = GetViewRect();
        const HostRect r2 = GetViewRectWithoutScrollBars();
        XpRect content;
        XpRect scroll;
        // A scroll since the last tick is where the layout keeps the view.
        const HostRect c = GetClientRect();
        const HostPoint s = GetScrollPosition();
        view_->FollowScroll(XpRect(s.x, s.y, s.x + c.Width(), s.y + c.Height()));
        view_->Arrange(ToXp(r), ToXp(r2), content, scroll, extraArrangeInfo_);
        const HostSize size{content.GetWidth(), content.GetHeight()};
        // The bars are left alone unless the content size or the view rectangle changed. For an
        // 800 x 600 view rectangle the last argument is {80, 60}.
        if (size != ContentSize() || r != lastViewRect_) {
            UpdateScrollBars(size, {r.Width(), r.Height()}, {r.Width() / 10, r.Height() / 10});
            lastViewRect_ = r;
        }
        // Set even when the sizes stayed the same, as arranging may move the view, and after the
        // bars so that the position meets the new range.
        SetScrollPosition({scroll.left, scroll.top});
    }
    layoutDepth_.fetch_sub(1);
}

void BaseView::Activate() {
    XP_DCHECK(HostUiWait::IsUiThread());
    SetFocus();
    // A view without a browser takes the focus only.
    if (const XpSharedPtr<BbBrowser> browser{view_->GetBrowser()}) {
        browser->SetActiveViewByPointer(view_.get());
    }
}

void BaseView::ScrollBy(int dx, int dy) {
    const HostPoint before = GetScrollPosition();
    VScrollWnd::ScrollBy(dx, dy);
    // A tip that described a point that moved goes.
    if (GetScrollPosition() != before) {
        RearmToolTips();
    }
}

int BaseView::OnCreate() {
    // A result of -1 makes the creation fail, so nothing of this class is set up after a failed
    // base.
    if (VScrollWnd::OnCreate() == -1) {
        return -1;
    }
    CreateToolTips();
    (void)dropTarget_.Register(*this);
    // Creation succeeds even when the drop target could not be registered.
    return 0;
}

void BaseView::OnDestroy() {
    VScrollWnd::OnDestroy();
    // Unbound first, so that the engine stops notifying a window that is going; bound_ then keeps
    // the destructor from unbinding a second time.
    UnbindController(*view_);
    bound_ = false;
    StopTickThread();
    DestroyToolTips();
    dropTarget_.Revoke();
}

void BaseView::OnSize(HostSizeKind kind, int cx, int cy) {
    VScrollWnd::OnSize(kind, cx, cy);
    // An empty client area keeps the last layout instead of arranging the contents into nothing.
    if (cx == 0 || cy == 0) {
        return;
    }
    ResetToolTipRects();
    UpdateLayout();
}

// Adds the arranger's origin: with the arranger at (0, 300), client point (10, 20) becomes (10,
// 320).
XpPoint BaseView::ViewPoint(HostPoint client) const {
    const XpRect arranger = view_->GetArrangerRect();
    return XpPoint(client.x + arranger.left, client.y + arranger.top);
}

void BaseView::OnMouseDown(HostMouseButton button, const HostMouse& mouse) {
    uint32_t flags = BaseViewInputFlags(mouse.flags);
    if (button == HostMouseButton::Left) {
        const uint32_t t = mouse.time;
        // Both limits are exclusive: with a last press at 1000 and a double-click time of 500, a
        // press at 1499 is in time and one at 1500 is not.
        const bool inTime = t < lastClickTime_ + HostMetrics::DoubleClickTime();
        const bool near = std::abs(mouse.point.x - lastClickPos_.x) <
                              HostMetrics::Get(HostMetric::DoubleClickWidth) &&
                          std::abs(mouse.point.y - lastClickPos_.y) <
                              HostMetrics::Get(HostMetric::DoubleClickHeight);
        // Every left press is recorded, single or double, as the base for judging the next one;
        // the position also places the drag image.
        lastClickTime_ = t;
        lastClickPos_ = mouse.point;
        // The second press takes neither focus nor capture; the first has already activated the
        // view.
        if (inTime && near) {
            OnLButtonDblClk(flags, mouse.point);
            VScrollWnd::OnMouseDown(button, mouse);
            return;
        }
        Activate();
        // With the capture, moves and the release outside the window still come here, which the
        // rubber band and its auto-scroll need.
        SetCapture();
        (void)view_->OnLButtonDown(flags, ViewPoint(mouse.point));
    } else if (button == HostMouseButton::Right) {
        (void)view_->OnRButtonDown(flags, ViewPoint(mouse.point));
        Activate();
    }
    VScrollWnd::OnMouseDown(button, mouse);
}

void BaseView::OnLButtonDblClk(uint32_t flags, HostPoint point) {
    // Forgets the press, so that a quick third one counts as a new single click: its distance from
    // -1000 exceeds the double-click size.
    lastClickTime_ = 0;
    lastClickPos_ = {-1000, -1000};
    (void)view_->OnLButtonDblClk(flags, ViewPoint(point));
}

void BaseView::OnMouseDoubleClick(HostMouseButton button, const HostMouse& mouse) {
    if (button == HostMouseButton::Left) {
        // The double-click rule of OnMouseDown decides from the press times.
        OnMouseDown(button, mouse);
        return;
    }
    VScrollWnd::OnMouseDoubleClick(button, mouse);
}

void BaseView::OnMouseUp(HostMouseButton button, const HostMouse& mouse) {
    if (button == HostMouseButton::Left) {
        // The capture may already be gone, for instance when OnMouseMove released it after a drag.
        if (HasCapture()) {
            ReleaseCapture();
        }
        uint32_t flags = BaseViewInputFlags(mouse.flags);
        (void)view_->OnLButtonUp(flags, ViewPoint(mouse.point));
    }
    VScrollWnd::OnMouseUp(button, mouse);
}

void BaseView::OnMouseMove(const HostMouse& mouse) {
    uint32_t flags = BaseViewInputFlags(mouse.flags);
    const XpPoint p = ViewPoint(mouse.point);
    const BbUIInputResult hit = view_->OnMouseMove(flags, p);
    // The view gets a button-up before the drag starts, which ends its own press.
    if (hit.action == BbUIInputResult::kStartDrag) {
        (void)view_->OnLButtonUp(flags, p);
        // False means that there was nothing to drag: the capture is kept and the move goes on to
        // the base class.
        if (BeginDrag(mouse)) {
            if (HasCapture()) {
                ReleaseCapture();
            }
            return;
        }
    } else if (view_->IsRubberBandActive() && HasCapture()) {
        // An auto-scroll step posts a mouse move, which comes back here, so the band keeps growing
        // over the scrolled contents while the pointer rests.
        GetAutoScroll().Track(mouse.point);
    }
    VScrollWnd::OnMouseMove(mouse);
}

void BaseView::OnMouseLeave() {
    // The leave is passed on as a move to (-1, -1), without ViewPoint, so that the arranger's
    // offset cannot shift it onto an object.
    uint32_t flags = 0;
    (void)view_->OnMouseMove(flags, XpPoint(-1, -1));
    VScrollWnd::OnMouseLeave();
}

bool BaseView::OnKeyDown(HostKey key, HostModifiers modifiers) {
    const int32_t code = EngineKey(key);
    if (code < 0) {
        return VScrollWnd::OnKeyDown(key, modifiers);
    }
    uint32_t flags = 0;
    if (modifiers.Has(HostModifiers::kControl)) {
        flags |= BbUIInputFlag::kCtrl;
    }
    if (modifiers.Has(HostModifiers::kShift)) {
        flags |= BbUIInputFlag::kShift;
    }
    (void)view_->OnKeyDown(flags, code);
    (void)VScrollWnd::OnKeyDown(key, modifiers);
    // A key that the engine takes counts as handled whatever the view and the base class answered.
    return true;
}

uint32_t BaseView::WantedKeys() const {
    return HostWantedKeys::kArrows;
}

void BaseView::OnDisplayChange() {
    // Marks the layout as due; this override does not arrange at once.
    view_->SetNeedsLayout(true);
    VScrollWnd::OnDisplayChange();
}

intptr_t BaseView::OnMessage(HostMessage& m) {
    switch (m.id) {
        case kMsgTick:
            OnTick();
            return 0;
        case kMsgLayoutRequest:
            // Only the last of several waiting requests lays out: of three, the first two find
            // another one pending and return.
            if (!HostMessageQueue::Instance().IsPending(Handle(), kMsgLayoutRequest)) {
                UpdateLayout();
            }
            return 0;
        case kMsgArrangerUpdate:
            // The type is set before the layout, which then arranges with it.
            view_->SetArrangeType(static_cast<int32_t>(m.wParam), m.lParam != 0);
            UpdateLayout();
            return 0;
        case kMsgScrollRequest:
            SetScrollPosition({static_cast<int32_t>(m.wParam), static_cast<int32_t>(m.lParam)});
            return 0;
        case kMsgSelectRequest:
            (void)view_->SelectContentsById(static_cast<int32_t>(m.wParam), true, false);
            return 0;
        default:
            return VScrollWnd::OnMessage(m);
    }
}
