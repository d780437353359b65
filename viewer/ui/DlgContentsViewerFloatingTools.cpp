// The contents viewer's floating edit tools: brightness and contrast, sharpness, colour and the
// tone curve, each opened by its command of the edit menu beside the viewer inside its monitor's
// work area, one at a time; what an open tool disables; the caption's active look shared with
// the tool; and the tool's closing message, which releases it.
#include "host/ui/HostToolBarCtrl.h"
#include "host/uicore/HostMessageQueue.h"
#include "viewer/ui/ContentsViewerThumbnailView.h"
#include "viewer/ui/DlgContentsBrightnessContrast.h"
#include "viewer/ui/DlgContentsColorManagement.h"
#include "viewer/ui/DlgContentsSharpness.h"
#include "viewer/ui/DlgContentsToneCurve.h"
#include "viewer/ui/DlgContentsViewer.h"

void DlgContentsViewer::OnBrightnessContrast() {
    OpenFloatingTool(std::make_unique<DlgContentsBrightnessContrast>(this, controller_.get()));
}

void DlgContentsViewer::OnSharpness() {
    OpenFloatingTool(std::make_unique<DlgContentsSharpness>(this, controller_.get()));
}

void DlgContentsViewer::OnColorManagement() {
    OpenFloatingTool(std::make_unique<DlgContentsColorManagement>(this, controller_.get()));
}

void DlgContentsViewer::OnToneCurve() {
    OpenFloatingTool(std::make_unique<DlgContentsToneCurve>(this, controller_.get()));
}

void DlgContentsViewer::OpenFloatingTool(std::unique_ptr<DlgContentsFloatingEditTool> tool) {
    if (floatingTool_ || !IsIdle()) {
        return;
    }
    // Read before the tool opens: a tool may queue its first preview as it opens.
    const bool edited = (State() & kFfStateEditing) != 0;
    const XpRect work = GetMonitorRect(true);
    if (!tool->CreateAndPlace({work.left, work.top, work.right, work.bottom})) {
        return;
    }
    floatingTool_ = std::move(tool);
    editedWhenToolOpened_ = edited;
    UpdateUiState();
}

bool DlgContentsViewer::OnFloatingToolMessage(const HostMessage& message, intptr_t& result) {
    if (message.id == 0) {
        return false;
    }
    if (message.id == DlgContentsFloatingEditTool::ClosedMessage()) {
        result = OnFloatingToolClosed();
        return true;
    }
    if (message.id == DlgContentsFloatingEditTool::RedrawActivateStateMessage()) {
        result = OnFloatingToolRedraw(message.wParam);
        return true;
    }
    return false;
}

intptr_t DlgContentsViewer::OnFloatingToolRedraw(uintptr_t active) {
    // The caption's look itself is the window manager's; the state is what it was told.
    captionActive_ = active != 0;
    return 1;
}

intptr_t DlgContentsViewer::OnFloatingToolClosed() {
    if (floatingTool_) {
        floatingTool_->Destroy();
        floatingTool_.reset();
        UpdateUiState();
    }
    return 0;
}

void DlgContentsViewer::OnNcActivate(bool /*active*/) {
    const HostWindow* front = HostWindow::GetActiveWindow();
    const bool active =
        IsEnabled() && (front == this || (floatingTool_ && front == floatingTool_.get()));
    if (floatingTool_ && floatingTool_->IsCreated()) {
        (void)HostMessageQueue::Instance().Send(
            floatingTool_->Handle(), DlgContentsFloatingEditTool::RedrawActivateStateMessage(),
            active ? 1 : 0, 0);
    }
    captionActive_ = active;
}

bool DlgContentsViewer::ShowsEditMark(int32_t state) const {
    return floatingTool_ ? editedWhenToolOpened_ : (state & kFfStateEditing) != 0;
}

void DlgContentsViewer::ApplyFloatingToolState() {
    if (!floatingTool_) {
        return;
    }
    for (uint32_t id : {kBtnPlay, kBtnPrevious, kBtnNext, kBtnFullScreen, kBtnRotateRight,
                        kBtnRotateLeft, kBtnProgram, kBtnRevert, kBtnSave}) {
        EnableButton(id, false);
    }
    filmStrip_->Enable(false);
    EnableClose(false);
}
