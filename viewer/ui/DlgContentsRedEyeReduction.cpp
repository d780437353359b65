/*
 * Runs the red-eye dialog around a picture view, a tool bar built in code and the viewer's
 * controller. OnInitDialog builds the tool bar and the view, lays them out and then gives the
 * window its opening size. Button clicks and accelerator keys meet in OnCommand, which changes the
 * view's mode or zoom or steps the controller through its corrections, and then refreshes the
 * button states where they can change. OnOK and OnCancel settle the edit with the controller
 * before the dialog ends.
 */
#include "viewer/ui/DlgContentsRedEyeReduction.h"

#include <algorithm>

#include "host/ui/HostApplication.h"
#include "host/ui/HostCursor.h"
#include "host/ui/HostImageList.h"
#include "host/ui/HostMetrics.h"
#include "host/ui/HostToolBarCtrl.h"
#include "host/uicore/HostResourceLibrary.h"
#include "platform/XpRectTemplate.h"
#include "ui/GripCtrl.h"
#include "ui/SfBitmapResource.h"
#include "viewer/FfContentsViewerController.h"
#include "viewer/ui/ContentsRedEyeReductionView.h"

namespace {

// The buttons' images in the list: the two modes, the four zoom cells, undo and redo.
enum RedEyeImage {
    // These values are indexes into the image list, so they must follow the order in which
    // CreateToolBar adds the cells.
    kImageMark = 0,
    kImageMove = 1,
    kImageZoomIn = 2,
    kImageZoomOut = 3,
    kImageFit = 4,
    kImageActualSize = 5,
    kImageUndo = 6,
    kImageRedo = 7
};

// Cell 3 of the viewer's strip is its zoom-in button; fit and actual size follow.
constexpr int kZoomFirstCell = 3;
constexpr int kZoomCells = 4;

// Distances of the layout: the dialog's margin, the gap between the buttons, the tool bar above
// the bottom edge and the view above the buttons.
constexpr int kMargin = 10;
constexpr int kButtonGap = 10;
constexpr int kToolBarBottom = 4;
constexpr int kViewAboveButtons = 20;
constexpr int kMinTrackExtraWidth = 30;
constexpr int kMinTrackViewHeight = 240;

// A missing child counts as an empty rectangle, which lets the layout sums run without a check for
// each control.
HostRect ChildRect(const DlgContentsEditTool& dialog, const HostWindow* child) {
    return child != nullptr ? dialog.GetChildRect(*child) : HostRect{};
}

}  // namespace

DlgContentsRedEyeReduction::DlgContentsRedEyeReduction(HostWindow* viewer,
                                                       FfContentsViewerController* controller)
    : DlgContentsEditTool(kTemplateId, controller, viewer) {}

DlgContentsRedEyeReduction::~DlgContentsRedEyeReduction() {
    // Destroyed while the members and overrides of this class still exist, since OnDestroy uses
    // toolBar_.
    Destroy();
}

HostSize DlgContentsRedEyeReduction::OpeningSize(const HostWindow* parent) {
    if (parent == nullptr || !parent->IsCreated()) {
        return {kOpenWidth, kOpenHeight};
    }
    const HostRect viewer = parent->GetWindowRect();
    int32_t width = 0;
    int32_t height = 0;
    // Multiplying first keeps the integer division useful: 9 / 10 alone would be 0. A 700 x 500
    // viewer leaves 630 x 450, too small for 640 x 480, so the fitted size is dropped and the
    // dialog opens at 640 x 480.
    XpFitSizeInside(kOpenWidth, kOpenHeight, viewer.Width() * 9 / 10, viewer.Height() * 9 / 10,
                    width, height);
    if (width < kOpenWidth || height < kOpenHeight) {
        return {kOpenWidth, kOpenHeight};
    }
    return {width, height};
}

// The order matters: SetMode uses both the view and the tool bar without checking them, and
// LayoutControls does nothing until both exist.
bool DlgContentsRedEyeReduction::OnInitDialog() {
    (void)DlgContentsEditTool::OnInitDialog();
    if (HostApplication* application = HostApplication::Instance()) {
        if (const HostAccelerators* table =
                application->Resources().Accelerators(kAcceleratorsId)) {
            // The table is copied into the member; without an application or a table,
            // accelerators_ keeps its default state.
            accelerators_ = *table;
        }
    }
    // The tool bar's buttons are not controls of the template, so OnNotify looks these texts up by
    // command id when a tip is asked for.
    AddToolTip(kCmdMark, u"RedEyeReduction");
    AddToolTip(kCmdMove, u"MoveImage");
    CreateToolBar();

    view_ = std::make_unique<ContentsRedEyeReductionView>(controller_);
    if (!view_->Create(*this)) {
        // The tool is of no use without its picture view, so the dialog ends at once with -1.
        EndDialog(-1);
        return false;
    }
    SetMode(ContentsRedEyeReductionView::kModeMark);

    const HostSize size = OpeningSize(parent_);
    view_->SetFit(true);

    grip_ = std::make_unique<GripCtrl>();
    const HostRect client = GetClientRect();
    const int gripWidth = HostMetrics::Get(HostMetric::VScrollWidth);
    const int gripHeight = HostMetrics::Get(HostMetric::HScrollHeight);
    HostCreateParams grip;
    grip.parent = this;
    // The grip fills the bottom right corner of the client area, as wide as a vertical scroll bar
    // and as high as a horizontal one.
    grip.rect = {client.right - gripWidth, client.bottom - gripHeight, client.right, client.bottom};
    grip.style = HostStyle::kChild | HostStyle::kVisible;
    grip.controlId = kIdGrip;
    (void)grip_->Create(grip);

    LayoutControls();
    const HostRect window = GetWindowRect();
    // The top left corner stays and only the size changes; OnSize then lays the controls out again
    // for the new size.
    Move({window.left, window.top, window.left + size.cx, window.top + size.cy});
    UpdateButtons();
    return true;
}

void DlgContentsRedEyeReduction::CreateToolBar() {
    // Only the left edge lasts, because LayoutControls works out the top again. Without the
    // placeholder the bar starts at the margin.
    HostRect place{kMargin, 0, kMargin, 0};
    if (HostWindow* placeholder = GetDlgItem(kIdToolBarPlaceholder)) {
        // The rectangle must be read before the placeholder's window is destroyed.
        place = GetChildRect(*placeholder);
        placeholder->Destroy();
    }
    auto normal = std::make_shared<HostImageList>(kCell, kCell);
    const std::unique_ptr<XpPixmapBase> modes = SfLoadBitmapResource(kModeBitmapId);
    const std::unique_ptr<XpPixmapBase> zoom = SfLoadBitmapResource(kZoomBitmapId);
    const std::unique_ptr<XpPixmapBase> steps = SfLoadBitmapResource(kUndoBitmapId);
    // Takes one cell out of a strip by its horizontal offset: cell 3 starts at x = 96.
    const auto add = [&](const std::unique_ptr<XpPixmapBase>& strip, int cell) {
        if (strip) {
            (void)normal->Add(*strip, cell * kCell, 0);
        }
    };
    // The order of these calls gives the indexes of RedEyeImage: modes 0 and 1, strip cells 3 to 6
    // as images 2 to 5, undo and redo as 6 and 7.
    add(modes, 0);
    add(modes, 1);
    for (int i = 0; i < kZoomCells; ++i) {
        add(zoom, kZoomFirstCell + i);
    }
    add(steps, 0);
    add(steps, 1);
    imageLists_[0] = normal;
    // Made after the last cell is added, so that a button's image index means the same picture in
    // both lists.
    imageLists_[1] = std::make_shared<HostImageList>(normal->MakeDisabled());

    toolBar_ = std::make_unique<HostToolBarCtrl>();
    (void)toolBar_->CreateBar(*this, kIdToolBar);
    toolBar_->SetOwner(this);
    toolBar_->SetImageList(imageLists_[0]);
    toolBar_->SetDisabledImageList(imageLists_[1]);
    // Gives 39 x 38 pixels, the 32 pixel image with room around it.
    toolBar_->SetButtonSize(HostSize{kCell + 7, kCell + 6});
    const auto button = [this](uint32_t command, int image, uint8_t style) {
        HostToolButton b;
        b.command = command;
        b.image = image;
        b.style = style;
        toolBar_->AddButton(b);
    };
    const auto separator = [this] {
        HostToolButton b;
        b.style = HostToolStyle::kSeparator;
        toolBar_->AddButton(b);
    };
    separator();
    button(kCmdMark, kImageMark, HostToolStyle::kCheckGroup);
    button(kCmdMove, kImageMove, HostToolStyle::kCheckGroup);
    separator();
    button(kCmdZoomIn, kImageZoomIn, HostToolStyle::kButton);
    button(kCmdZoomOut, kImageZoomOut, HostToolStyle::kButton);
    button(kCmdFit, kImageFit, HostToolStyle::kButton);
    button(kCmdActualSize, kImageActualSize, HostToolStyle::kButton);
    separator();
    button(kCmdUndo, kImageUndo, HostToolStyle::kButton);
    button(kCmdRedo, kImageRedo, HostToolStyle::kButton);
    // As large as its buttons.
    toolBar_->Move({place.left, place.top, place.left + toolBar_->GetRowWidth(),
                    place.top + toolBar_->GetButtonSize().cy});
}

void DlgContentsRedEyeReduction::LayoutControls() {
    // OnSize can come before OnInitDialog has made these two, and they are used below without
    // further checks.
    if (!toolBar_ || !view_) {
        return;
    }
    const HostRect client = GetClientRect();
    const int cx = client.Width();
    const int cy = client.Height();
    if (grip_ && grip_->IsCreated()) {
        // A maximized window cannot be resized by its corner, so the grip is hidden.
        if (IsZoomed()) {
            grip_->Show(HostShow::Hide);
        } else {
            const HostRect g = grip_->GetWindowRect();
            grip_->Move({cx - g.Width(), cy - g.Height(), cx, cy});
            grip_->Show(HostShow::Normal);
        }
    }
    HostWindow* ok = GetDlgItem(HostDialogId::kOk);
    HostWindow* cancel = GetDlgItem(HostDialogId::kCancel);
    const HostRect okRect = ChildRect(*this, ok);
    const HostRect cancelRect = ChildRect(*this, cancel);
    // The view and both buttons hang on this line. With a client height of 480 and an OK button 24
    // high it is 446, and the view ends 20 above it, at 426.
    const int buttonTop = cy - okRect.Height() - kMargin;
    if (cancel != nullptr) {
        const int x = cx - okRect.Width() - kMargin;
        cancel->Move({x, buttonTop, x + cancelRect.Width(), buttonTop + cancelRect.Height()});
    }
    if (ok != nullptr) {
        const int x = cx - cancelRect.Width() - okRect.Width() - kMargin - kButtonGap;
        ok->Move({x, buttonTop, x + okRect.Width(), buttonTop + okRect.Height()});
    }
    const HostRect bar = ChildRect(*this, toolBar_.get());
    // The bar keeps its left edge and size and only follows the bottom edge: a height of 38 in a
    // client height of 480 puts its top at 438.
    const int barTop = cy - bar.Height() - kToolBarBottom;
    toolBar_->Move({bar.left, barTop, bar.right, barTop + bar.Height()});
    view_->Move({bar.left, kMargin, cx - kMargin, buttonTop - kViewAboveButtons});
}

void DlgContentsRedEyeReduction::OnSize(HostSizeKind kind, int cx, int cy) {
    DlgContentsEditTool::OnSize(kind, cx, cy);
    // A minimized window reports a size of 0 x 0, from which the layout would work out negative
    // positions.
    if (cx > 0 && cy > 0) {
        LayoutControls();
    }
}

void DlgContentsRedEyeReduction::OnGetMinMaxInfo(HostMinMaxInfo& info) {
    DlgContentsEditTool::OnGetMinMaxInfo(info);
    const HostWindow* ok = GetDlgItem(HostDialogId::kOk);
    // The limits can be asked for while the dialog is still being created, so the base's values
    // stand until the controls exist.
    if (!toolBar_ || ok == nullptr) {
        return;
    }
    const HostRect bar = ChildRect(*this, toolBar_.get());
    const HostRect okRect = ChildRect(*this, ok);
    // Keeps the tool bar and OK from overlapping. With the bar ending at 400 and OK starting at
    // 460 in a client width of 640, the minimum is 400 + 180 + 30 = 610. Neither part depends on
    // the current width, as the bar stays at the left and OK follows the right edge.
    info.minTrackSize.cx =
        bar.right + (GetClientRect().Width() - okRect.left) + kMinTrackExtraWidth;
    info.minTrackSize.cy = HostMetrics::Get(HostMetric::CaptionHeight) +
                           HostMetrics::Get(HostMetric::BorderHeight) + bar.Height() +
                           kMinTrackViewHeight;
}

void DlgContentsRedEyeReduction::UpdateButtons() {
    if (!toolBar_ || !view_) {
        return;
    }
    // ZoomBy stops exactly at kMaxZoom and kMinZoom, so the strict comparisons below disable a
    // button as soon as its limit is reached.
    const double zoom = view_->GetZoom();
    (void)toolBar_->EnableButton(kCmdZoomIn, zoom < kMaxZoom);
    (void)toolBar_->EnableButton(kCmdZoomOut, zoom > kMinZoom);
    (void)toolBar_->EnableButton(kCmdUndo, controller_ != nullptr && controller_->CanUndo());
    (void)toolBar_->EnableButton(kCmdRedo, controller_ != nullptr && controller_->CanRedo());
}

// Sets the view and both buttons together, so the checked button matches the mode however the
// command came. Needs view_ and toolBar_.
void DlgContentsRedEyeReduction::SetMode(int mode) {
    view_->SetMode(mode);
    (void)toolBar_->CheckButton(
        mode == ContentsRedEyeReductionView::kModeMark ? kCmdMark : kCmdMove, true);
    (void)toolBar_->CheckButton(
        mode == ContentsRedEyeReductionView::kModeMark ? kCmdMove : kCmdMark, false);
}

void DlgContentsRedEyeReduction::ZoomBy(double factor) {
    const double zoom = view_->GetZoom();
    // The step is cut at the limit: 6 x 1.5 = 9 becomes 8, and 0.06 x 2/3 = 0.04 becomes 0.05.
    const double next =
        factor > 1 ? std::min(zoom * factor, kMaxZoom) : std::max(zoom * factor, kMinZoom);
    // At a limit nothing is touched, so a fitted view stays fitted. The keys get here even when
    // the button is disabled.
    if (next != zoom) {
        view_->SetFit(false);
        view_->SetZoom(next);
    }
}

void DlgContentsRedEyeReduction::ActualSize() {
    // A fitted view that already shows the picture at 1.0 stays in fit mode.
    if (view_->GetZoom() != 1.0) {
        view_->SetFit(false);
        view_->SetZoom(1.0);
    }
}

void DlgContentsRedEyeReduction::Step(bool redo) {
    if (controller_ == nullptr) {
        return;
    }
    // The view is drawn again only when the controller returns 0; after another result it is left
    // as it is.
    if ((redo ? controller_->Redo() : controller_->Undo()) == 0) {
        view_->Refresh();
    }
}

void DlgContentsRedEyeReduction::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    // Commands that arrive before both controls exist go to the base, as the cases below use them
    // unchecked.
    if (!view_ || !toolBar_) {
        DlgContentsEditTool::OnCommand(id, code, from);
        return;
    }
    switch (id) {
        case kCmdMark:
            SetMode(ContentsRedEyeReductionView::kModeMark);
            // The two modes return at once because they change neither the zoom nor the undo
            // steps; the cases that break go on to UpdateButtons.
            return;
        case kCmdMove:
            SetMode(ContentsRedEyeReductionView::kModeMove);
            return;
        case kCmdZoomIn:
            ZoomBy(kZoomInStep);
            break;
        case kCmdZoomOut:
            ZoomBy(kZoomOutStep);
            break;
        case kCmdFit:
            view_->SetFit(true);
            break;
        case kCmdActualSize:
            ActualSize();
            break;
        case kCmdUndo:
            Step(false);
            break;
        case kCmdRedo:
            Step(true);
            break;
        default:
            DlgContentsEditTool::OnCommand(id, code, from);
            return;
    }
    UpdateButtons();
}

bool DlgContentsRedEyeReduction::OnNotify(HostNotification& notification, intptr_t& result) {
    // Code and sender are both checked before the cast, which is valid only for a tip request from
    // this tool bar.
    if (notification.code == HostToolBarNotification::kGetInfoTip && toolBar_ &&
        notification.from == toolBar_.get()) {
        auto& tip = static_cast<HostToolBarNotification&>(notification);
        tip.text = GetToolTipText(tip.command);
        result = 0;
        return true;
    }
    return DlgContentsEditTool::OnNotify(notification, result);
}

bool DlgContentsRedEyeReduction::PreTranslateInput(HostInput& input) {
    // Keys are turned into commands only while the dialog itself is the active window. Find gives
    // 0 for a key without a command, which then takes the base's normal way.
    if (input.kind == HostInput::Kind::KeyDown && GetActiveWindow() == this) {
        if (const uint32_t command = accelerators_.Find(input.key, input.modifiers)) {
            OnCommand(command, HostNotify::kAccelerator, nullptr);
            return true;
        }
    }
    return DlgContentsEditTool::PreTranslateInput(input);
}

intptr_t DlgContentsRedEyeReduction::OnMessage(HostMessage& message) {
    // Lets other code ask for a refresh by message; UpdateButtons checks for itself that the
    // controls exist.
    if (message.id == HostMsg::kUpdateControls) {
        UpdateButtons();
        return 0;
    }
    return DlgContentsEditTool::OnMessage(message);
}

void DlgContentsRedEyeReduction::OnOK() {
    if (controller_ != nullptr) {
        // The wait cursor lasts only for the commit and is gone before the dialog ends.
        HostWaitCursor wait;
        controller_->CommitEdit();
    }
    EndDialog(HostDialogId::kOk);
}

void DlgContentsRedEyeReduction::OnCancel() {
    if (controller_ != nullptr) {
        HostWaitCursor wait;
        // Drops the queued corrections before the dialog ends, so the caller finds the edit
        // already reverted.
        controller_->RevertEdit();
    }
    EndDialog(HostDialogId::kCancel);
}

void DlgContentsRedEyeReduction::OnDestroy() {
    if (toolBar_) {
        // Only the window goes here; the object stays until the destructor, so toolBar_ is still
        // not null afterwards.
        toolBar_->Destroy();
    }
    DlgContentsEditTool::OnDestroy();
}
