// States of the bar's reads:
//   waiting  - a 30017 of the main browser arrived: when the bar, its panel and the frame show,
//              an immediate update (after a date edit) asks the controller to read now, else the
//              300 ms timer is (re)started; a hidden bar marks the read as pending instead.
//   due      - the timer fired: the controller is asked to read (40012).
//   shown    - 40013 (new rows) while the frame shows: App(107) refreshes the panel and clears
//              pending.
//   caught   - the bar shown with a read pending starts the timer.
#include "app/DlgProperty.h"

#include <algorithm>

#include "framework/SfMonitorManager.h"
#include "framework/XfNotification.h"
#include "framework/XfRegistryKeys.h"
#include "host/ui/HostApplication.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostResourceLibrary.h"
#include "platform/XpRegistry.h"

// The controller exists and is bound before the window does. The matching unbind is in OnDestroy,
// so the binding ends with the window and not with this object.
DlgProperty::DlgProperty()
    : HostDialog(kTemplateId), controller_(XfMakeSharedView<FfViewProperty>()) {
    BindController(*controller_);
}

// Destroy must run here, while the object is still a DlgProperty, so that OnDestroy of this class
// is the one called. It still needs the controller, which is therefore released last.
DlgProperty::~DlgProperty() {
    Destroy();
    controller_.Reset();
}

bool DlgProperty::CreateBar(HostWindow& frame, uint32_t id, SfMonitorManager* monitors) {
    frame_ = &frame;
    monitors_ = monitors;
    barId_ = id;
    // OnInitDialog fills width_, height_ and panel_, which the placement below reads.
    if (!CreateModeless(&frame)) {
        return false;
    }
    // The stored size, once the template has placed the window; without one the template's
    // width and the panel's ideal height plus 4, as the bar's first layout is.
    const HostRect r = GetWindowRect();
    // Both sides must be positive, so a stored width with no stored height falls through to the
    // panel's preferred height. A preferred height of 200 then gives a bar 204 pixels tall.
    if (width_ > 0 && height_ > 0) {
        const int width = width_;
        const int height = height_;
        Move(HostRect{r.left, r.top, r.left + width, r.top + height});
    } else if (panel_) {
        Move(HostRect{r.left, r.top, r.right, r.top + panel_->GetPreferredHeight() + 4});
    }
    return true;
}

bool DlgProperty::OnInitDialog() {
    (void)HostDialog::OnInitDialog();
    if (const HostApplication* app = HostApplication::Instance()) {
        SetText(app->Resources().String(kCaptionString));
    }
    // The whole client area serves as the panel's place when the template has no placeholder.
    HostRect place = GetClientRect();
    if (HostWindow* placeholder = GetDlgItem(kPlaceholderId)) {
        const HostRect screen = placeholder->GetWindowRect();
        const HostPoint topLeft = ScreenToClient({screen.left, screen.top});
        // One pixel is left free on each side: a 200 by 100 placeholder at (10, 10) gives a panel
        // from (11, 11) to (209, 109).
        place = HostRect{topLeft.x + 1, topLeft.y + 1, topLeft.x + screen.Width() - 1,
                         topLeft.y + screen.Height() - 1};
        // The placeholder carries PropertyWnd's control id, so it goes before the panel is
        // created.
        placeholder->Destroy();
    }
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForRead(kPlacementKey));
    // Only the width is tested for presence; a missing height becomes 0.
    if (key && key->HasValue(XpStringT(kWidthValue))) {
        width_ = static_cast<int>(key->GetDword(XpStringT(kWidthValue), 0));
        height_ = static_cast<int>(key->GetDword(XpStringT(kHeightValue), 0));
    }
    // The panel gets a plain pointer to the controller, so the controller has to outlive it.
    // OnDestroy deletes the panel before the destructor releases the controller.
    panel_ = std::make_unique<PropertyWnd>(controller_.get());
    panel_->SetHost(this);
    if (!panel_->Create(*this, place)) {
        // The bar lives on without a body, which is why the other methods test panel_ before they
        // use it.
        panel_.reset();
    }
    return true;
}

void DlgProperty::OnDestroy() {
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(kPlacementKey));
    if (key) {
        (void)key->SetDword(XpStringT(kWidthValue), static_cast<uint32_t>(width_));
        (void)key->SetDword(XpStringT(kHeightValue), static_cast<uint32_t>(height_));
    }
    // Unbinding comes before the timer and the panel go, so the controller is cut off from the bar
    // before the parts that its notifications lead to are taken down.
    UnbindController(*controller_);
    if (timerRunning_) {
        (void)KillTimer(kTimerRefresh);
        timerRunning_ = false;
    }
    if (panel_) {
        panel_->Destroy();
        panel_.reset();
    }
    HostDialog::OnDestroy();
}

// The bar's close button and Esc hide it; the frame deletes it.
void DlgProperty::OnClose() {
    Show(HostShow::Hide);
}

void DlgProperty::OnCancel() {
    Show(HostShow::Hide);
}

void DlgProperty::RegisterContentsObserver() {
    controller_->RegisterContentsObserver();
}

void DlgProperty::UnregisterContentsObserver() {
    controller_->UnregisterContentsObserver();
}

void DlgProperty::ShowBar() {
    if (IsVisible()) {
        return;
    }
    Show(HostShow::NoActivate);
    // The pending mark stays set here. OnMessage clears it once the panel has been refreshed with
    // new rows.
    if (refreshPending_) {
        StartTimer();
    }
}

void DlgProperty::SaveBarState() const {
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(kPlacementKey));
    // The state is read from the live window, so this has to be called before the bar is
    // destroyed.
    if (!key || !IsCreated()) {
        return;
    }
    (void)key->SetDword(XpStringT(kVisibleValue), IsVisible() ? 1U : 0U);
    // A bar that never floated leaves the rectangle values in the registry as they were.
    if (!floated_) {
        return;
    }
    // Coordinates can be negative on a monitor left of or above the primary one. The cast keeps
    // their bits: -100 is written as 4294967196.
    const HostRect r = GetWindowRect();
    (void)key->SetDword(XpStringT(kLeftValue), static_cast<uint32_t>(r.left));
    (void)key->SetDword(XpStringT(kTopValue), static_cast<uint32_t>(r.top));
    (void)key->SetDword(XpStringT(kRightValue), static_cast<uint32_t>(r.right));
    (void)key->SetDword(XpStringT(kBottomValue), static_cast<uint32_t>(r.bottom));
}

void DlgProperty::LoadBarState() {
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForRead(kPlacementKey));
    if (!key || !IsCreated()) {
        return;
    }
    XpRect r;
    // All four sides must be read and enclose an area. Otherwise the bar stays where it is and
    // does not count as floated.
    if (XfRegistryReadLong(key.get(), kLeftValue, &r.left) &&
        XfRegistryReadLong(key.get(), kTopValue, &r.top) &&
        XfRegistryReadLong(key.get(), kRightValue, &r.right) &&
        XfRegistryReadLong(key.get(), kBottomValue, &r.bottom) && r.right > r.left &&
        r.bottom > r.top) {
        if (monitors_ != nullptr && monitors_->GetVisibleFraction(r) < 0.1) {
            monitors_->FitIntoWorkArea(monitors_->GetPrimaryIndex(), r);
        }
        Move(HostRect{r.left, r.top, r.right, r.bottom});
        floated_ = true;
    }
    // Visibility comes last, so the bar is already in its place when it appears.
    if (key->GetDword(XpStringT(kVisibleValue), 0) != 0) {
        ShowBar();
    }
}

bool DlgProperty::PanelVisible() const {
    return IsCreated() && IsVisible() && panel_ && panel_->IsVisible() && frame_ != nullptr &&
           frame_->IsVisible();
}

void DlgProperty::StartTimer() {
    // A failed start leaves the flag false. With restarts, changes at 0, 100 and 200 ms lead to
    // one read at about 500 ms.
    timerRunning_ = SetTimer(kTimerRefresh, kRefreshDelayMs);
}

bool DlgProperty::OnControllerNotify(XpSharedPtr<XfNotification> notification) {
    if (!notification) {
        return false;
    }
    switch (notification->GetId()) {
        case kFfNotifyPropertyUpdateDue:
            // The exchange lets one notification of a burst through: the first finds false and
            // posts, the later ones find true and do nothing. If the post fails, the mark is taken
            // back, or no later change could post again.
            if (!changePosted_.exchange(true) &&
                !HostMessageQueue::Instance().PostCall(Handle(), [this] { SelectionChanged(); })) {
                changePosted_ = false;
            }
            break;
        case kFfNotifyPropertyPublished:
            (void)PostToWindow(kMsgControllerChanged);
            break;
        default:
            break;
    }
    return false;
}

void DlgProperty::SelectionChanged() {
    // Cleared before the work starts, so a change that arrives during this call queues another one
    // and is not lost.
    changePosted_ = false;
    if (!PanelVisible()) {
        refreshPending_ = true;
        return;
    }
    if (controller_->IsImmediateUpdate()) {
        // A timer left running would cause a second read after the immediate one.
        if (timerRunning_) {
            (void)KillTimer(kTimerRefresh);
            timerRunning_ = false;
        }
        controller_->PostDeferredUpdate();
        return;
    }
    StartTimer();
}

void DlgProperty::OnTimer(uint32_t id) {
    if (id == kTimerRefresh) {
        (void)KillTimer(kTimerRefresh);
        timerRunning_ = false;
        controller_->PostDeferredUpdate();
        return;
    }
    HostDialog::OnTimer(id);
}

intptr_t DlgProperty::OnMessage(HostMessage& message) {
    if (message.id == kMsgControllerChanged) {
        // Unlike PanelVisible, this does not ask whether the bar itself shows, so rows that arrive
        // for a hidden bar still reach the panel.
        if (frame_ != nullptr && frame_->IsVisible() && panel_) {
            panel_->Refresh();
            refreshPending_ = false;
        }
        return 0;
    }
    return HostDialog::OnMessage(message);
}

void DlgProperty::OnSize(HostSizeKind kind, int cx, int cy) {
    HostDialog::OnSize(kind, cx, cy);
    // A minimized or empty window must not overwrite the size that OnDestroy stores.
    if (kind == HostSizeKind::Minimized || cx <= 0 || cy <= 0) {
        return;
    }
    // The outer size is kept, not cx and cy, because CreateBar passes it to Move as a window
    // rectangle.
    const HostRect outer = GetWindowRect();
    width_ = outer.Width();
    height_ = outer.Height();
    if (panel_) {
        panel_->Move(HostRect{2, 2, cx - 2, cy - 2});
    }
}

void DlgProperty::OnSizing(uint32_t edges, HostRect& rect) {
    HostDialog::OnSizing(edges, rect);
    // Each direction is judged alone. With width_ at 250, a side dragged to 80 leaves 250 in
    // place, and the code below writes 250 back into rect, so the border stops following the
    // mouse.
    if ((edges & (HostSizingEdge::kTop | HostSizingEdge::kBottom)) != 0 &&
        rect.Height() > kMinLength) {
        height_ = rect.Height();
    }
    if ((edges & (HostSizingEdge::kLeft | HostSizingEdge::kRight)) != 0 &&
        rect.Width() > kMinLength) {
        width_ = rect.Width();
    }
    int width = width_;
    int height = height_;
    // No size is known yet, so the current width and the panel's preferred height are used.
    if (width == 0 && height == 0) {
        width = GetWindowRect().Width();
        height = (panel_ ? panel_->GetPreferredHeight() : 0) + 4;
    }
    // The sides that did not move stay where they are.
    if ((edges & HostSizingEdge::kLeft) != 0) {
        rect.left = rect.right - width;
    } else {
        rect.right = rect.left + width;
    }
    if ((edges & HostSizingEdge::kTop) != 0) {
        rect.top = rect.bottom - height;
    } else {
        rect.bottom = rect.top + height;
    }
}

void DlgProperty::FloatInRect(const HostRect& clientRect) {
    if (!panel_) {
        return;
    }
    // The panel's client coordinates become screen coordinates, so the content keeps its place on
    // the screen while the bar changes around it.
    const HostPoint topLeft = panel_->ClientToScreen({clientRect.left, clientRect.top});
    HostRect r{topLeft.x, topLeft.y, topLeft.x + clientRect.Width() + 4,
               topLeft.y + clientRect.Height() + 4};
    const uint32_t style = GetStyle();
    const int index = monitors_ != nullptr ? monitors_->GetIndexOfWindow(Handle()) : -1;
    if (index >= 0) {
        // Pulled inside the work area, and no taller or wider than it.
        const XpRect work = monitors_->GetWorkArea(index);
        const HostRect outer = AdjustWindowRect(r, style);
        int dx = 0;
        int dy = 0;
        // The right side is corrected first and the left side after it, so the left wins when the
        // window is too wide. With a work area of 0 to 1000, a window from -100 to 1100 ends with
        // dx 100 and spans 0 to 1200; the trim below then takes 200 off its right side. The
        // vertical direction works the same way.
        if (outer.right > work.right) {
            dx = work.right - outer.right;
        }
        if (outer.left + dx < work.left) {
            dx = work.left - outer.left;
        }
        if (outer.bottom > work.bottom) {
            dy = work.bottom - outer.bottom;
        }
        if (outer.top + dy < work.top) {
            dy = work.top - outer.top;
        }
        r = HostRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
        const HostRect moved = AdjustWindowRect(r, style);
        r.right -= std::max(0, moved.right - work.right);
        r.bottom -= std::max(0, moved.bottom - work.bottom);
    }
    HostRect outer = AdjustWindowRect(r, style);
    outer = HostRect{outer.left + 2, outer.top + 2, outer.right - 2, outer.bottom - 2};
    // The new size and the floated mark are what OnDestroy and SaveBarState later store.
    width_ = outer.Width();
    height_ = outer.Height();
    floated_ = true;
    Move(outer);
    Invalidate(nullptr, false);
}
