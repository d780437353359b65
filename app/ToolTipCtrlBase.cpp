/*
 * Answers tooltip requests for a view window and, for kinds that have a panel, shows the text
 * there instead of in the standard tip. A derived GetTipText turns the cursor into a view point,
 * finds what lies there and ends in GiveText or NoTip. These leave text_ and tipRect_ behind for
 * OnShowTip, so the request has to be answered before the show. OnPopTip then hides the panel
 * again.
 */
#include "app/ToolTipCtrlBase.h"

#include <algorithm>
#include <vector>

#include "app/FfViewProperty.h"
#include "app/ToolTipPanel.h"
#include "browser/view/BbUIHitTestVisitor.h"
#include "browser/view/BbUIObject.h"
#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIView.h"
#include "host/uicore/HostDisplay.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"

ToolTipCtrlBase::ToolTipCtrlBase(int initialDelay) : initialDelay_(initialDelay) {}

ToolTipCtrlBase::~ToolTipCtrlBase() {
    // The derived part is already gone here, so GetPanel resolves to the base version and returns
    // null. Kinds with a panel therefore call Destroy in their own destructors, while panel_ still
    // exists.
    Destroy();
}

bool ToolTipCtrlBase::CreateTip(HostWindow* owner) {
    XP_DCHECK(HostUiWait::IsUiThread());
    return CreateToolTip(owner, HostToolTipStyle::kAlwaysTip | HostToolTipStyle::kNoPrefix |
                                    HostToolTipStyle::kNoAnimate);
}

void ToolTipCtrlBase::Attach(HostWindow* owner, const XpSharedPtr<BbUIView>& view) {
    XP_DCHECK(HostUiWait::IsUiThread());
    owner_ = owner;
    // Held weakly, so an attached tip does not keep the view alive. Owner and view are stored
    // before the null test, so a null owner still replaces the old pair and adds no tool.
    view_ = view;
    if (owner == nullptr) {
        return;
    }
    HostToolInfo tool;
    tool.flags = HostToolFlags::kSubclass | HostToolFlags::kTransparent;
    tool.window = owner;
    tool.id = reinterpret_cast<uintptr_t>(this);
    tool.rect = owner->GetClientRect();
    tool.textCallback = true;
    AddTool(tool);
    SetMaxTipWidth(kMaxTipWidth);
    SetDelayTime(HostToolTipDelay::Initial, initialDelay_);
    if (ToolTipPanel* panel = GetPanel()) {
        SetDelayTime(HostToolTipDelay::AutoPop, kPanelAutoPopMs);
        (void)panel->CreatePanel();
    }
}

XpStringT ToolTipCtrlBase::GetDisplayPath(const XpStringT& stored) {
    return FfViewProperty::FormatFolderText(stored);
}

// With offset (0, 40), a cursor at client (120, 90) becomes (120, 50). Without a display or an
// owner the result is (-1, -1), which callers hit-test like any other point.
HostPoint ToolTipCtrlBase::CursorPoint(HostPoint offset) const {
    const IHostDisplay* display = IHostDisplay::Installed();
    if (display == nullptr || owner_ == nullptr) {
        return {-1, -1};
    }
    const HostPoint client = owner_->ScreenToClient(display->CursorPosition());
    return {client.x - offset.x, client.y - offset.y};
}

// The returned pointer carries no ownership. Callers copy what they need before they release the
// view's lock.
BbUIObject* ToolTipCtrlBase::HitTestLayer(BbUIView& view, HostPoint point, uint32_t flags,
                                          int layer) {
    BbUIStyle* style = view.GetStyle();
    if (style == nullptr) {
        return nullptr;
    }
    XpSharedPtr<BbUIObjectComposite> root;
    switch (layer) {
        case 2:
            root = style->GetLayer2();
            break;
        case 3:
            root = style->GetLayer3();
            break;
        case 4:
            root = style->GetLayer4();
            break;
        default:
            break;
    }
    if (!root) {
        return nullptr;
    }
    BbUIHitTestVisitor hit(XpPoint(point.x, point.y));
    hit.SetFlags(flags);
    root->Accept(hit);
    return hit.GetTopHit();
}

// Needs a non-null owner_. If client (10, 20) lies at screen (310, 220), a 100 by 50 rectangle
// with offset (0, 40) becomes (310, 260, 410, 310).
void ToolTipCtrlBase::SetTipRectFromClient(const XpRect& rect, HostPoint offset) {
    const HostPoint topLeft = owner_->ClientToScreen({rect.left, rect.top});
    tipRect_ = {topLeft.x + offset.x, topLeft.y + offset.y, topLeft.x + offset.x + rect.GetWidth(),
                topLeft.y + offset.y + rect.GetHeight()};
}

bool ToolTipCtrlBase::NoTip(HostToolTipNotification& request) {
    // The empty rectangle makes OnShowTip leave the panel alone, and the empty text keeps an old
    // answer from being reused.
    tipRect_ = {};
    text_ = XpStringT();
    request.text.clear();
    return false;
}

bool ToolTipCtrlBase::GiveText(HostToolTipNotification& request) {
    request.text = std::u16string(text_.GetView());
    return true;
}

bool ToolTipCtrlBase::OnShowTip(const HostToolInfo&) {
    ToolTipPanel* panel = GetPanel();
    if (panel == nullptr || tipRect_.IsEmpty()) {
        return true;
    }
    shown_ = true;
    // SetText comes first because its measured size decides how far the panel must move left.
    const HostSize size = panel->SetText(text_);
    const HostRect at = GetWindowRect();
    int left = at.left;
    if (const IHostDisplay* display = IHostDisplay::Installed()) {
        const std::vector<HostMonitor> monitors = display->Monitors();
        const int i = display->MonitorFromRect(at);
        if (i >= 0 && static_cast<size_t>(i) < monitors.size()) {
            const HostRect& monitor = monitors[static_cast<size_t>(i)].rect;
            if (left + size.cx > monitor.right) {
                // On a monitor spanning 0 to 1920, a panel 300 wide at 1800 moves to 1620. The max
                // below favours the left edge when the panel is wider than the monitor.
                left = monitor.right - size.cx;
            }
            left = std::max(left, monitor.left);
        }
    }
    // The standard tip stays up, at no size, so that the control's timing goes on.
    Move({left, at.top, left, at.top});
    panel->Move({left, at.top, left + size.cx, at.top + size.cy});
    (void)panel->ShowPanel(HostShow::NoActivate);
    return true;
}

void ToolTipCtrlBase::OnPopTip(const HostToolInfo&) {
    shown_ = false;
    if (ToolTipPanel* panel = GetPanel()) {
        (void)panel->ShowPanel(HostShow::Hide);
    }
}

void ToolTipCtrlBase::OnDestroy() {
    HostToolTipCtrl::OnDestroy();
    if (ToolTipPanel* panel = GetPanel()) {
        panel->Destroy();
    }
}
