// The content view's tooltips: the in-place and contents tips it was asked for, after the
// subclass's own, each over the whole client area; the view relays its mouse input to them,
// re-arms one whose object the pointer left (and all of them when the view scrolls) and hands
// their text requests to the tip that asked.
#include <utility>

#include "app/BaseView.h"
#include "app/ToolTipCtrlBase.h"
#include "app/ToolTipCtrlForContents.h"
#include "app/ToolTipCtrlForInplace.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"

void BaseView::AddToolTip(std::unique_ptr<ToolTipCtrlBase> toolTip) {
    XP_DCHECK(HostUiWait::IsUiThread());
    if (toolTip) {
        toolTips_.push_back(std::move(toolTip));
    }
}

void BaseView::CreateToolTips() {
    if (inplaceToolTip_) {
        toolTips_.push_back(std::make_unique<ToolTipCtrlForInplace>());
    }
    if (contentsToolTip_) {
        toolTips_.push_back(std::make_unique<ToolTipCtrlForContents>());
    }
    for (const std::unique_ptr<ToolTipCtrlBase>& tip : toolTips_) {
        if (tip->CreateTip(this)) {
            tip->Attach(this, view_);
        }
    }
}

void BaseView::DestroyToolTips() {
    toolTips_.clear();
}

void BaseView::ResetToolTipRects() {
    const HostRect client = GetClientRect();
    for (const std::unique_ptr<ToolTipCtrlBase>& tip : toolTips_) {
        tip->SetToolRect(this, reinterpret_cast<uintptr_t>(tip.get()), client);
    }
}

void BaseView::RearmToolTips() {
    for (const std::unique_ptr<ToolTipCtrlBase>& tip : toolTips_) {
        tip->Activate(false);
        tip->Activate(true);
    }
}

bool BaseView::PreTranslateInput(HostInput& input) {
    const bool mouse =
        input.kind == HostInput::Kind::MouseMove || input.kind == HostInput::Kind::MouseDown ||
        input.kind == HostInput::Kind::MouseUp || input.kind == HostInput::Kind::MouseDoubleClick;
    if (mouse) {
        for (const std::unique_ptr<ToolTipCtrlBase>& tip : toolTips_) {
            if (!tip->Handle()) {
                continue;
            }
            if (!tip->GetTipRect().Contains(input.screen)) {
                tip->Activate(false);
                tip->Activate(true);
            }
            tip->RelayEvent(input);
        }
    }
    return VScrollWnd::PreTranslateInput(input);
}

bool BaseView::OnToolTipNeedText(HostPoint offset, HostToolTipNotification& request) {
    for (const std::unique_ptr<ToolTipCtrlBase>& tip : toolTips_) {
        if (request.from == tip.get()) {
            (void)tip->GetTipText(offset, request);
            return true;
        }
    }
    return false;
}

bool BaseView::OnNotify(HostNotification& notification, intptr_t& result) {
    if (notification.code == HostToolTipNotification::kGetDispInfo) {
        for (const std::unique_ptr<ToolTipCtrlBase>& tip : toolTips_) {
            if (notification.from == tip.get()) {
                (void)OnToolTipNeedText({0, 0},
                                        static_cast<HostToolTipNotification&>(notification));
                result = 0;
                return true;
            }
        }
    }
    return VScrollWnd::OnNotify(notification, result);
}
