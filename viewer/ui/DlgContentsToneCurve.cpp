/*
 * Turns curve editing into queued picture edits. The curves belong to the tone-curve object that
 * the editor window is built on; the dialog tells that object which channel to show or reset,
 * invalidates the editor and reads the curves back for the controller. Both reset buttons and the
 * kMsgToneCurveChanged message lead to ApplyCurves, while a channel change leads to a redraw
 * alone. OnDestroy unbinds the bus before the editor and its published handle go.
 */
#include "viewer/ui/DlgContentsToneCurve.h"

#include <algorithm>

#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "host/ui/HostControls.h"
#include "viewer/FfContentsViewerController.h"
#include "viewer/FfViewEditToneCurve.h"
#include "viewer/ui/ToneCurveEditWnd.h"

namespace {

// The combo box's items: the key of the text under "Strings/ToneCurveType" and the channel.
struct ToneCurveItem {
    const char16_t* key;
    int channel;
};
// The first entry is the one OnInitDialog selects, so the tool opens on RGB.
constexpr ToneCurveItem kToneCurveItems[] = {
    {u"RGB", ToneCurveChannel::kRgb},
    {u"R", ToneCurveChannel::kRed},
    {u"G", ToneCurveChannel::kGreen},
    {u"B", ToneCurveChannel::kBlue},
};
// The order of the curves in the queued text.
constexpr int kAppliedOrder[] = {ToneCurveChannel::kRed, ToneCurveChannel::kGreen,
                                 ToneCurveChannel::kBlue, ToneCurveChannel::kRgb};

}  // namespace

DlgContentsToneCurve::DlgContentsToneCurve(HostWindow* parent,
                                           FfContentsViewerController* controller)
    : DlgContentsFloatingEditTool(kTemplateId, controller, parent),
      toneCurve_(XfMakeSharedView<FfViewEditToneCurve>(controller)) {
    BindController(*toneCurve_);
}

DlgContentsToneCurve::~DlgContentsToneCurve() {
    // Destroyed here rather than in a base destructor, where virtual calls would no longer reach
    // this class's OnDestroy.
    Destroy();
    // The shared pointer hands the controller to XfReleaseView, which unbinds it.
}

bool DlgContentsToneCurve::OnInitDialog() {
    (void)DlgContentsFloatingEditTool::OnInitDialog();
    HostRect place{0, 0, 0, 0};
    // The rectangle has to be read before the placeholder is destroyed; without a placeholder the
    // editor gets an empty square.
    if (HostWindow* placeholder = GetDlgItem(kIdEditorPlaceholder)) {
        place = GetChildRect(*placeholder);
        placeholder->Destroy();
    }
    // The largest square centred in the placeholder.
    const int side = std::min(place.Width(), place.Height());
    // A placeholder 300 wide and 200 high at (10, 20) gives side 200, left 10 + 50 = 60 and top
    // 20.
    const int left = place.left + (place.Width() - side) / 2;
    const int top = place.top + (place.Height() - side) / 2;
    editor_ = std::make_unique<ToneCurveEditWnd>(*toneCurve_);
    HostCreateParams params;
    params.parent = this;
    params.rect = {left, top, left + side, top + side};
    params.style = HostStyle::kChild | HostStyle::kVisible;
    params.controlId = kIdEditor;
    // The handle is published after a successful creation; until then it is 0 and RequestRedraw
    // does nothing.
    if (editor_->Create(params)) {
        editorHandle_.store(editor_->Handle().Value());
    }

    channel_ = dynamic_cast<HostComboBox*>(GetDlgItem(kIdChannel));
    if (channel_ != nullptr) {
        for (const ToneCurveItem& item : kToneCurveItems) {
            const int index = channel_->AddString(
                XfGetString(XpStringT(u"Strings/ToneCurveType/") + item.key).GetView());
            // The channel travels as item data, so SelectedChannel does not depend on the item's
            // position in the list.
            channel_->SetItemData(index, item.channel);
        }
        channel_->SetCurSel(0);
    }
    return true;
}

void DlgContentsToneCurve::OnDestroy() {
    if (toneCurve_) {
        UnbindController(*toneCurve_);
    }
    DlgContentsFloatingEditTool::OnDestroy();
    // Zeroed before the editor is destroyed, so a redraw request from another thread that loads it
    // later finds 0 and stops.
    editorHandle_.store(0);
    if (editor_) {
        editor_->Destroy();
        editor_.reset();
    }
    channel_ = nullptr;
}

bool DlgContentsToneCurve::OnControllerNotify(XpSharedPtr<XfNotification> notification) {
    notification.Reset();
    return false;
}

void DlgContentsToneCurve::RequestRedraw() {
    // Loaded once, so the test and the use see the same value even if OnDestroy zeroes the handle
    // in between.
    const HostWindowHandle editor = HostWindowHandle::FromValue(editorHandle_.load());
    if (editor) {
        (void)HostWindow::InvalidateFromAnyThread(editor, true);
    }
}

void DlgContentsToneCurve::ApplyCurves() {
    if (!toneCurve_ || controller_ == nullptr) {
        return;
    }
    // Filled in kAppliedOrder, which puts the RGB curve in slot 3; unchanged curves are sent along
    // too.
    XpToneCurve curves[4];
    for (size_t i = 0; i < 4; ++i) {
        (void)toneCurve_->GetCurve(kAppliedOrder[i], &curves[i]);
    }
    (void)controller_->SetToneCurve(curves, 4);
}

bool DlgContentsToneCurve::SelectedChannel(int* key) const {
    if (channel_ == nullptr) {
        return false;
    }
    const int index = channel_->GetCurSel();
    if (index < 0) {
        return false;
    }
    *key = static_cast<int>(channel_->GetItemData(index));
    return true;
}

void DlgContentsToneCurve::OnChannelChange() {
    int key = 0;
    if (!SelectedChannel(&key) || !editor_ || !toneCurve_) {
        return;
    }
    // Choosing a channel changes no curve, so nothing is queued; the histograms are drawn before
    // the editor is asked to repaint.
    if (toneCurve_->SelectChannel(key)) {
        toneCurve_->DrawAllHistograms();
        editor_->Invalidate(nullptr, true);
    }
}

void DlgContentsToneCurve::OnResetChannel() {
    int key = 0;
    if (!SelectedChannel(&key) || !editor_) {
        return;
    }
    if (toneCurve_->ResetCurve(key)) {
        editor_->Invalidate(nullptr, true);
    }
    ApplyCurves();
}

void DlgContentsToneCurve::OnResetAll() {
    if (!editor_) {
        return;
    }
    // The redraw and the queued edit follow the loop, so four resets give one edit.
    for (const int key : kAppliedOrder) {
        (void)toneCurve_->ResetCurve(key);
    }
    editor_->Invalidate(nullptr, true);
    ApplyCurves();
}

void DlgContentsToneCurve::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    if (id == kIdChannel && code == HostNotify::kSelChange) {
        OnChannelChange();
        return;
    }
    if (id == kIdResetChannel && code == HostNotify::kClicked) {
        OnResetChannel();
        return;
    }
    if (id == kIdResetAll && code == HostNotify::kClicked) {
        OnResetAll();
        return;
    }
    DlgContentsFloatingEditTool::OnCommand(id, code, from);
}

intptr_t DlgContentsToneCurve::OnMessage(HostMessage& message) {
    if (message.id == kMsgToneCurveChanged) {
        ApplyCurves();
        return 0;
    }
    return DlgContentsFloatingEditTool::OnMessage(message);
}
