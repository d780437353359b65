/*
 * Lets the user place a crop frame over a picture and hands the accepted rectangle to the
 * controller. The chosen preset and the orientation flag together give the view's aspect; the
 * combo box, tool bar and accelerators meet in OnCommand, which goes on to OnPresetChange or
 * OnZoomCommand. The view reports its own changes with kMsgTrimmingChanged, and UpdateSizeText
 * brings the zoom buttons and size text into line after each of these paths. LayoutControls and
 * UpdateSizeText do nothing until both the tool bar and the view exist.
 */
#include "viewer/ui/DlgContentsTrimming.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "framework/XfStringsManager.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostImageList.h"
#include "host/ui/HostMetrics.h"
#include "host/ui/HostToolBarCtrl.h"
#include "host/uicore/HostResourceLibrary.h"
#include "imaging/XpPixmap.h"
#include "platform/XpRectTemplate.h"
#include "ui/GripCtrl.h"
#include "ui/SfBitmapResource.h"
#include "viewer/FfContentsViewerController.h"
#include "viewer/ui/ContentsTrimmingView.h"
#include "viewer/ui/ViewerToolTip.h"

namespace {

// The side of one square image in the bitmap strips: cell n starts at x = n * 32.
constexpr int kCell = 32;
constexpr char16_t kPresetSection[] = u"Strings/Trimming/AspectRatio";
// The bottom row's distances from the client edges and between its controls.
constexpr int kGap = 10;

// Tolerates a null controller, because the constructor's initializer list calls it without a test.
XpSharedPtr<XpPixmapBase> PictureOf(FfContentsViewerController* controller) {
    return controller != nullptr ? controller->GetPixmap(false) : XpSharedPtr<XpPixmapBase>();
}

}  // namespace

DlgContentsTrimming::DlgContentsTrimming(HostWindow* viewer, FfContentsViewerController* controller)
    : DlgContentsEditTool(kTemplateId, controller, viewer),
      view_(std::make_unique<ContentsTrimmingView>(PictureOf(controller))) {}

DlgContentsTrimming::~DlgContentsTrimming() {
    // Run while view_, toolBar_ and the other members still exist; they are destroyed after this
    // body.
    Destroy();
}

HostComboBox* DlgContentsTrimming::GetPresetCombo() const {
    // Null when the item is absent or of another class, so callers test the result.
    return dynamic_cast<HostComboBox*>(GetDlgItem(kIdPreset));
}

bool DlgContentsTrimming::OnInitDialog() {
    (void)DlgContentsEditTool::OnInitDialog();
    if (HostApplication* application = HostApplication::Instance()) {
        if (const HostAccelerators* table =
                application->Resources().Accelerators(kAcceleratorsId)) {
            // Copied into the dialog for PreTranslateInput; without a table the member keeps its
            // default.
            accelerators_ = *table;
        }
    }
    LoadPresets();
    AddToolTip(kIdHorizontal, u"Horizontal");
    AddToolTip(kIdVertical, u"Vertical");
    CreateToolBar();

    grip_ = std::make_unique<GripCtrl>();
    HostCreateParams grip;
    grip.parent = this;
    grip.rect = {0, 0, HostMetrics::Get(HostMetric::VScrollWidth),
                 HostMetrics::Get(HostMetric::HScrollHeight)};
    grip.style = HostStyle::kChild | HostStyle::kVisible;
    grip.controlId = kIdGrip;
    (void)grip_->Create(grip);

    // The tool cannot work without its view, so a failure ends the dialog with -1 before any
    // layout is tried.
    if (!view_->Create(*this)) {
        EndDialog(-1);
        return false;
    }
    const HostRect combo = GetDlgItemRect(kIdPreset);
    // Measured from the template's own positions, so it has to come before LayoutControls first
    // moves either control.
    labelOffsetY_ = GetDlgItemRect(kIdPresetLabel).top - combo.top;

    // 640 x 480, or larger: that size fitted into 90 % of the viewer window.
    int width = kOpeningWidth;
    int height = kOpeningHeight;
    if (parent_ != nullptr && parent_->IsCreated()) {
        const HostRect viewer = parent_->GetWindowRect();
        int fittedWidth = 0;
        int fittedHeight = 0;
        XpFitSizeInside(kOpeningWidth, kOpeningHeight, viewer.Width() * 9 / 10,
                        viewer.Height() * 9 / 10, fittedWidth, fittedHeight);
        // A viewer of 1600 x 1000 offers a box of 1440 x 900, which can hold more than the opening
        // size. One of 600 x 400 offers 540 x 360, too small for 640 x 480, so the opening size
        // stays.
        if (fittedWidth >= kOpeningWidth && fittedHeight >= kOpeningHeight) {
            width = fittedWidth;
            height = fittedHeight;
        }
    }

    int32_t presetIndex = 0;
    horizontal_ = true;
    if (controller_ != nullptr) {
        controller_->GetTrimmingChoice(&presetIndex, &horizontal_);
    }
    // The remembered index may not fit the presets just loaded; the first preset and the
    // horizontal orientation then replace both remembered values. An empty preset list ends here
    // too.
    if (presetIndex < 0 || presetIndex >= static_cast<int32_t>(presets_.size())) {
        presetIndex = 0;
        horizontal_ = true;
    }
    if (HostComboBox* presets = GetPresetCombo(); presets != nullptr && !presets_.empty()) {
        presets->SetCurSel(presetIndex);
    }
    toolBar_->CheckButton(kIdHorizontal, horizontal_);
    toolBar_->CheckButton(kIdVertical, !horizontal_);
    OnPresetChange();
    if (controller_ != nullptr) {
        // Set after OnPresetChange has given the view its aspect, so that the controller's
        // rectangle is the last one applied.
        view_->SetCropRect(controller_->GetDisplayRect());
    }
    LayoutControls();
    const HostRect outer = GetWindowRect();
    // The top left corner stays where it is; only the extent changes.
    Move({outer.left, outer.top, outer.left + width, outer.top + height});
    UpdateSizeText();
    return true;
}

void DlgContentsTrimming::LoadPresets() {
    HostComboBox* combo = GetPresetCombo();
    presets_.clear();
    // Reads Name0 and Value0, Name1 and Value1 and so on until a name is empty or a value is not
    // two numbers, so a gap in the numbering hides the entries after it.
    for (int n = 0;; ++n) {
        const XpStringT name =
            XfGetStringOrOther(kPresetSection, XpFromUtf8("Name" + std::to_string(n)));
        if (name.GetView().empty()) {
            break;
        }
        const std::string value =
            XpToUtf8(XfGetStringOrOther(kPresetSection, XpFromUtf8("Value" + std::to_string(n))));
        int first = 0;
        int second = 0;
        if (value.empty() || std::sscanf(value.c_str(), "%d:%d", &first, &second) != 2) {
            break;
        }
        // Added only once the value has parsed, which keeps the combo box's item index equal to
        // the index in presets_.
        if (combo != nullptr) {
            (void)combo->AddString(name.GetView());
        }
        // Stored swapped: "3:4" becomes (4, 3), so horizontal passes 4, 3 to the view and vertical
        // 3, 4. A value such as "0:0" parses as well and counts as no ratio in OnPresetChange.
        presets_.emplace_back(second, first);
    }
}

void DlgContentsTrimming::CreateToolBar() {
    toolBar_ = std::make_unique<HostToolBarCtrl>();
    (void)toolBar_->CreateBar(*this, kIdToolBar);
    toolBar_->SetOwner(this);
    images_ = std::make_shared<HostImageList>(kCell, kCell);
    const std::unique_ptr<XpPixmapBase> orientation = SfLoadBitmapResource(kOrientationBitmapId);
    const std::unique_ptr<XpPixmapBase> zoom = SfLoadBitmapResource(kZoomBitmapId);
    // Images 0 and 1 the orientations, 2 to 5 the zoom cells 3 to 6.
    for (int cell = 0; cell < 2; ++cell) {
        if (orientation) {
            (void)images_->Add(*orientation, cell * kCell, 0);
        }
    }
    // The zoom cells are cut from x = 96 to x = 192 of their strip.
    for (int cell = 3; cell <= 6; ++cell) {
        if (zoom) {
            (void)images_->Add(*zoom, cell * kCell, 0);
        }
    }
    // Derived after the last cell has been added, so that normal and disabled images share the
    // same indices.
    disabledImages_ = std::make_shared<HostImageList>(images_->MakeDisabled());
    toolBar_->SetImageList(images_);
    toolBar_->SetDisabledImageList(disabledImages_);
    toolBar_->SetButtonSize(HostSize{kCell + 7, kCell + 6});
    const auto add = [this](uint32_t command, int image, uint8_t style) {
        HostToolButton button;
        button.command = command;
        button.image = image;
        button.style = style;
        toolBar_->AddButton(button);
    };
    // A separator carries no command and no image.
    add(0, -1, HostToolStyle::kSeparator);
    add(kIdHorizontal, 0, HostToolStyle::kCheckGroup);
    add(kIdVertical, 1, HostToolStyle::kCheckGroup);
    add(0, -1, HostToolStyle::kSeparator);
    add(kCmdZoomIn, 2, HostToolStyle::kButton);
    add(kCmdZoomOut, 3, HostToolStyle::kButton);
    add(kCmdFit, 4, HostToolStyle::kButton);
    add(kCmdActualSize, 5, HostToolStyle::kButton);
    const HostSize button = toolBar_->GetButtonSize();
    // Given its final extent here; LayoutControls later moves the bar and keeps this width and
    // height.
    toolBar_->Move({0, 0, toolBar_->GetRowWidth(), button.cy});
}

void DlgContentsTrimming::OnPresetChange() {
    const HostComboBox* combo = GetPresetCombo();
    const int selected = combo != nullptr ? combo->GetCurSel() : -1;
    // Without a valid selection the view's aspect and the buttons stay as they are.
    if (selected < 0 || selected >= static_cast<int>(presets_.size())) {
        return;
    }
    const auto [p0, p1] = presets_[static_cast<size_t>(selected)];
    // A preset with a number below 1 has no orientation, so both buttons are disabled and
    // unchecked. horizontal_ is left alone and applies again when a real ratio is chosen.
    const bool ratio = p0 >= 1 && p1 >= 1;
    toolBar_->EnableButton(kIdHorizontal, ratio);
    toolBar_->EnableButton(kIdVertical, ratio);
    toolBar_->CheckButton(kIdHorizontal, ratio && horizontal_);
    toolBar_->CheckButton(kIdVertical, ratio && !horizontal_);
    if (horizontal_ || !ratio) {
        view_->SetAspect(p0, p1);
    } else {
        view_->SetAspect(p1, p0);
    }
    UpdateSizeText();
}

void DlgContentsTrimming::OnZoomCommand(uint32_t command) {
    const double zoom = view_->GetZoom();
    switch (command) {
        case kCmdZoomIn:
        case kCmdZoomOut: {
            // From 1.0 zooming in gives 1.5; from 6.0 it would give 9.0 and stops at 8.0. From
            // 0.06 zooming out would give 0.04 and stops at 0.05.
            const double next = command == kCmdZoomIn
                                    ? std::min(zoom * 1.5, kMaxZoom)
                                    : std::max(zoom * 0.6666666666666666, kMinZoom);
            // At a limit nothing changes, and a view that is fitted stays fitted.
            if (next != zoom) {
                view_->SetFit(false);
                view_->SetZoom(next);
            }
            break;
        }
        case kCmdActualSize:
            if (zoom != 1.0) {
                view_->SetFit(false);
                view_->SetZoom(1.0);
            }
            break;
        // OnCommand passes four commands here, so this branch is kCmdFit.
        default:
            view_->SetFit(true);
            break;
    }
    UpdateSizeText();
}

void DlgContentsTrimming::UpdateSizeText() {
    if (!toolBar_ || !view_->IsCreated()) {
        return;
    }
    toolBar_->EnableButton(kCmdZoomIn, view_->GetZoom() < kMaxZoom);
    toolBar_->EnableButton(kCmdZoomOut, view_->GetZoom() > kMinZoom);
    const XpRect crop = view_->GetCropRect();
    const XpStringT text =
        XfFormatString(u"StringFormat/SizeTimesSize", crop.GetWidth(), crop.GetHeight());
    // An unchanged text is not set again, so a call that only concerns the zoom leaves the control
    // alone.
    if (GetItemText(kIdSizeText) != text.GetView()) {
        SetItemText(kIdSizeText, text.GetView());
    }
}

void DlgContentsTrimming::LayoutControls() {
    if (!toolBar_ || !view_->IsCreated()) {
        return;
    }
    // The bottom row is placed first, upwards from the client's lower edge, and the view gets what
    // remains. The order matters: the size text follows the OK button, the label follows the combo
    // box, and the tool bar starts to the right of the combo box.
    const HostRect client = GetClientRect();
    if (grip_) {
        const HostRect g = grip_->GetClientRect();
        // A maximised window is not resized by its corner, so the grip is hidden then.
        grip_->Show(IsZoomed() ? HostShow::Hide : HostShow::Show);
        grip_->Move(
            {client.right - g.Width(), client.bottom - g.Height(), client.right, client.bottom});
    }
    HostWindow* ok = GetDlgItem(HostDialogId::kOk);
    HostWindow* cancel = GetDlgItem(HostDialogId::kCancel);
    HostRect okRect = GetDlgItemRect(HostDialogId::kOk);
    const HostRect cancelRect = GetDlgItemRect(HostDialogId::kCancel);
    // With a client height of 480 and a button height of 25 the row's top is 480 - 25 - 10 = 445.
    const int buttonTop = client.Height() - okRect.Height() - kGap;
    if (cancel != nullptr) {
        const int x = client.Width() - okRect.Width() - kGap;
        cancel->Move({x, buttonTop, x + cancelRect.Width(), buttonTop + cancelRect.Height()});
    }
    if (ok != nullptr) {
        const int x = client.Width() - cancelRect.Width() - okRect.Width() - 2 * kGap;
        okRect = {x, buttonTop, x + okRect.Width(), buttonTop + okRect.Height()};
        ok->Move(okRect);
    }
    if (HostWindow* size = GetDlgItem(kIdSizeText)) {
        const HostRect r = GetChildRect(*size);
        // Centred on the button's height: a text 15 high beside a button 25 high sits 5 lower than
        // the button's top.
        const int top = buttonTop + (okRect.Height() - r.Height()) / 2;
        size->Move({okRect.left - kGap - r.Width(), top, okRect.left - kGap, top + r.Height()});
    }
    HostRect combo = GetDlgItemRect(kIdPreset);
    if (HostWindow* presets = GetDlgItem(kIdPreset)) {
        const int top = client.Height() - combo.Height() - kGap;
        combo = {combo.left, top, combo.right, top + combo.Height()};
        presets->Move(combo);
    }
    HostRect label = GetDlgItemRect(kIdPresetLabel);
    if (HostWindow* text = GetDlgItem(kIdPresetLabel)) {
        const int top = combo.top + labelOffsetY_;
        label = {label.left, top, label.right, top + label.Height()};
        text->Move(label);
    }
    const HostRect bar = GetChildRect(*toolBar_);
    const int barTop = client.Height() - bar.Height() - kGap;
    toolBar_->Move(
        {combo.right + kGap, barTop, combo.right + kGap + bar.Width(), barTop + bar.Height()});
    // With the label at 443 and the combo box at 440 the view ends at 440 - 20 = 420. The maximum
    // in the next step keeps the bottom from rising above the top in a very low window.
    const int viewBottom = std::min(label.top, combo.top) - 2 * kGap;
    view_->Move({label.left, kGap, client.Width() - label.left, std::max(kGap, viewBottom)});
}

void DlgContentsTrimming::OnSize(HostSizeKind kind, int cx, int cy) {
    DlgContentsEditTool::OnSize(kind, cx, cy);
    // An empty client area would give negative positions, so the last layout is kept.
    if (cx > 0 && cy > 0) {
        LayoutControls();
    }
}

void DlgContentsTrimming::OnGetMinMaxInfo(HostMinMaxInfo& info) {
    DlgContentsEditTool::OnGetMinMaxInfo(info);
    // The limits may be asked for before the tool bar exists; the base class's answer then stands.
    if (!toolBar_) {
        return;
    }
    const HostRect bar = GetChildRect(*toolBar_);
    const int grip = grip_ ? grip_->GetClientRect().Width() : 0;
    // The bar's right edge already includes the label and combo box to its left. An edge at 400,
    // two buttons of 75 and a grip of 17 give 400 + 150 + 17 + 20 = 587.
    info.minTrackSize.cx = bar.right + GetDlgItemRect(HostDialogId::kOk).Width() +
                           GetDlgItemRect(HostDialogId::kCancel).Width() + grip + 20;
    info.minTrackSize.cy = HostMetrics::Get(HostMetric::CaptionHeight) +
                           HostMetrics::Get(HostMetric::BorderHeight) + bar.Height() + 240;
}

void DlgContentsTrimming::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    switch (id) {
        case kIdPreset:
            if (code == HostNotify::kSelChange) {
                OnPresetChange();
            }
            return;
        case kIdHorizontal:
        case kIdVertical:
            // OnPresetChange does the rest: it checks the matching button and swaps the aspect's
            // two numbers.
            horizontal_ = id == kIdHorizontal;
            OnPresetChange();
            return;
        case kCmdZoomIn:
        case kCmdZoomOut:
        case kCmdFit:
        case kCmdActualSize:
            OnZoomCommand(id);
            return;
        default:
            DlgContentsEditTool::OnCommand(id, code, from);
            return;
    }
}

bool DlgContentsTrimming::OnNotify(HostNotification& notification, intptr_t& result) {
    // Only the dialog's own bar is answered with the texts kept by command; other senders go to
    // the base class.
    if (toolBar_ && notification.from == toolBar_.get() &&
        ViewerAnswerToolTip(notification, result,
                            [this](uint32_t command) { return GetToolTipText(command); })) {
        return true;
    }
    return DlgContentsEditTool::OnNotify(notification, result);
}

intptr_t DlgContentsTrimming::OnMessage(HostMessage& message) {
    if (message.id == kMsgTrimmingChanged) {
        UpdateSizeText();
        return 0;
    }
    return DlgContentsEditTool::OnMessage(message);
}

bool DlgContentsTrimming::PreTranslateInput(HostInput& input) {
    if (input.kind == HostInput::Kind::KeyDown && GetActiveWindow() == this) {
        // Keys are translated only while this dialog is the active window. Find gives 0 for a key
        // without an entry, and the key then takes the base class's path.
        if (const uint32_t command = accelerators_.Find(input.key, input.modifiers)) {
            OnCommand(command, HostNotify::kAccelerator, nullptr);
            return true;
        }
    }
    return DlgContentsEditTool::PreTranslateInput(input);
}

void DlgContentsTrimming::OnOK() {
    if (controller_ != nullptr) {
        const XpRect crop = view_->GetCropRect();
        if (crop != controller_->GetDisplayRect()) {
            const HostComboBox* combo = GetPresetCombo();
            // A missing selection, -1, is handed on as preset 0.
            const int selected = combo != nullptr ? std::max(combo->GetCurSel(), 0) : 0;
            (void)controller_->Trim(crop, selected, horizontal_);
        }
        // Called even when the crop is unchanged and nothing was queued.
        controller_->CommitEdit();
    }
    EndDialog(HostDialogId::kOk);
}

void DlgContentsTrimming::OnCancel() {
    EndDialog(HostDialogId::kCancel);
}
