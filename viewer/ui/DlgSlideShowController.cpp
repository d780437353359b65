/*
 * Runs the floating bar of a slide show: buttons, accelerator keys, the wheel and the seek slider
 * become calls on target_, while kMsgUpdate messages come back to move the slider. Open creates
 * the window and OnInitDialog restores its saved place, which OnDestroy writes again. LayoutBar
 * sets barWidth_ and barHeight_, and the slide timer counts slideOffset_ against that height. The
 * flags hidden_, sliding_ and placing_ tell OnWindowPosChanging when not to snap the bar to the
 * parent's edge.
 */
#include "viewer/ui/DlgSlideShowController.h"

#include <algorithm>

#include "framework/SfMenuUtilities.h"
#include "framework/XfRegistryKeys.h"
#include "framework/XfStringsManager.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostImageList.h"
#include "host/ui/HostInputState.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/HostToolBarCtrl.h"
#include "host/uicore/HostMenu.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostResourceLibrary.h"
#include "platform/XpRegistry.h"
#include "ui/SfBitmapResource.h"
#include "ui/SfSeekSliderCtrl.h"
#include "viewer/FfContentsViewerController.h"
#include "viewer/ui/ISlideShowControllerTarget.h"
#include "viewer/ui/ViewerToolTip.h"

namespace {

constexpr char16_t kSection[] = u"ContentsViewer";
constexpr char16_t kSide[] = u"ControllerPosition_Side";
constexpr char16_t kLeft[] = u"ControllerPosition_Left";
constexpr int kSliderHeight = 10;
constexpr int kBarStartWidth = 250;
constexpr int kBarStartHeight = 30;
// Upper end of the slider for a multi-picture content; OnHScroll also uses it to tell a frame
// number from a movie position.
constexpr int kBurstFrames = 16;
constexpr int kSeekRange = 1000;
// The cells of bitmap 255 that become images 0 to 10 (cell 3 is not used).
constexpr std::array<int, 11> kCells{0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11};
// These count in the image list built from kCells, not in the bitmap: image 5 is cell 6, because
// cell 3 is left out.
constexpr int kImagePlaying = 0;
constexpr int kImageStopped = 1;
constexpr int kImageSound = 5;
constexpr int kImageMuted = 6;
// Tool tips by button, and the mute button's while muted.
constexpr uint32_t kTipMuted = 5050;
// Pairs a button's command with the id of its tip string; a command without an entry gets an empty
// tip.
struct Tip {
    uint32_t command;
    uint32_t string;
};
constexpr std::array<Tip, 8> kTips{{{6015, 6015},
                                    {6016, 5018},
                                    {6017, 5019},
                                    {6018, 5034},
                                    {6019, 5035},
                                    {6020, 5036},
                                    {6021, 6021},
                                    {6022, 6022}}};

}  // namespace

DlgSlideShowController::DlgSlideShowController(HostWindow& parentWindow)
    : HostDialog(kTemplateId), parentWindow_(&parentWindow) {}

DlgSlideShowController::~DlgSlideShowController() {
    Close();
}

// A bar that already exists is left as it is and counts as success. The slider is bound before the
// window is created because OnInitDialog already works with seekSlider_.
bool DlgSlideShowController::Open() {
    if (IsCreated()) {
        return true;
    }
    seekSlider_ = BindControl<SfSeekSliderCtrl>(kIdSeek);
    HostWindow* owner = parentWindow_->GetTopLevel();
    if (!CreateModeless(owner)) {
        return false;
    }
    (void)ModifyStyle(0, HostStyle::kTopMost);
    // Shown without activation, so the window the user is working in stays active.
    Show(HostShow::NoActivate);
    return true;
}

// The mixer was opened with this window's handle, so it is closed while the window still exists.
// The slider pointer and the tool bar are dropped only after Destroy.
void DlgSlideShowController::Close() {
    mixer_.Close();
    if (IsCreated()) {
        Destroy();
    }
    seekSlider_ = nullptr;
    toolBar_.reset();
}

HostRect DlgSlideShowController::ParentRect() const {
    return parentWindow_->GetWindowRect();
}

// Moves the bar to exactly this place: placing_ keeps OnWindowPosChanging from snapping it back to
// the edge, and must be cleared again for later moves.
void DlgSlideShowController::MoveTo(int x, int y) {
    const HostRect r = GetWindowRect();
    placing_ = true;
    Move(HostRect{x, y, x + r.Width(), y + r.Height()});
    placing_ = false;
}

bool DlgSlideShowController::OnInitDialog() {
    (void)HostDialog::OnInitDialog();
    if (HostApplication* application = HostApplication::Instance()) {
        if (const HostAccelerators* table =
                application->Resources().Accelerators(kAcceleratorsId)) {
            accelerators_ = *table;
        }
    }
    // The same object can be opened again after Close, so what an earlier slide left behind is
    // reset here.
    hidden_ = false;
    slideOffset_ = 0;
    sliding_ = false;
    // Without a saved value the bar starts at the parent's left edge, and bottomSide_ keeps the
    // value it had.
    uint32_t left = 0;
    if (const XfRegistryKeyPtr key{XfOpenRegistryKeyForRead(kSection)}) {
        bool side = true;
        if (XfRegistryReadBool(key.get(), kSide, &side)) {
            bottomSide_ = side;
        }
        (void)XfRegistryReadULong(key.get(), kLeft, &left);
    }
    const HostRect parent = ParentRect();
    // The saved value is an offset from the parent, not a screen position: a parent at 200 with 50
    // saved gives x = 250.
    const int x = parent.left + static_cast<int>(left);
    // Top and size are provisional. OnWindowPosChanging moves the bar to its edge, and LayoutBar
    // gives it the real size once UpdateButtons finds a controller.
    Move(HostRect{x, 0, x + kBarStartWidth, kBarStartHeight});
    SetText(XfGetString(u"Strings/ApplicationName").GetView());
    CreateToolBar();
    UpdateButtons();
    if (seekSlider_ != nullptr) {
        const bool burst = target_ != nullptr && target_->IsMultiPicture();
        seekSlider_->SetRange(0, burst ? kBurstFrames : kSeekRange, false);
        seekSlider_->LoadBitmaps(kSeekPlayedBitmap, kSeekRestBitmap, kSeekThumbBitmap);
    }
    // Later changes to the mixer reach OnMessage as kMixerControlChange. Without a mixer the three
    // sound buttons are disabled; a mute state that cannot be read counts as not muted.
    if (mixer_.Open(Handle())) {
        bool muted = false;
        muted_ = mixer_.GetMute(muted) && muted;
        SetButtonImage(kBtnMute, muted_ ? kImageMuted : kImageSound);
    } else {
        EnableButton(kBtnMute, false);
        EnableButton(kBtnVolumeDown, false);
        EnableButton(kBtnVolumeUp, false);
    }
    (void)HostMessageQueue::Instance().Post(Handle(), kMsgCreateToolTips, 0, 0);
    if (seekSlider_ != nullptr) {
        seekSlider_->SetFocus();
    }
    return false;
}

// LayoutBar relies on the order and number of items here: item 0 is a separator, item 1 a button,
// and there are three separators and eight buttons in all. Adding or removing one means changing
// its width sum too.
void DlgSlideShowController::CreateToolBar() {
    toolBar_ = std::make_unique<HostToolBarCtrl>();
    HostToolBarCtrl& bar = *toolBar_;
    (void)bar.CreateBar(*this, kIdToolBar);
    bar.SetOwner(this);
    auto normal = std::make_shared<HostImageList>(kCell, kCell);
    // When the bitmap cannot be loaded the image lists stay empty, but the buttons are still added
    // and keep their commands.
    if (const std::unique_ptr<XpPixmapBase> strip = SfLoadBitmapResource(kBitmapId)) {
        for (const int cell : kCells) {
            (void)normal->Add(*strip, cell * kCell, 0);
        }
    }
    // Derived from the normal images, so it has to come after they have all been added.
    auto disabled = std::make_shared<HostImageList>(normal->MakeDisabled());
    images_ = {normal, disabled};
    bar.SetImageList(normal);
    bar.SetDisabledImageList(disabled);
    bar.SetButtonSize(HostSize{kCell + 7, kCell + 6});
    const auto separator = [&bar] {
        HostToolButton button;
        button.style = HostToolStyle::kSeparator;
        bar.AddButton(button);
    };
    const auto add = [&bar](uint32_t command, int image) {
        HostToolButton button;
        button.command = command;
        button.image = image;
        button.state = HostToolState::kEnabled;
        button.style = HostToolStyle::kAutoSize;
        bar.AddButton(button);
    };
    separator();
    add(kBtnPlay, kImagePlaying);
    separator();
    add(kBtnPrevious, 3);
    add(kBtnNext, 4);
    separator();
    add(kBtnMute, kImageSound);
    add(kBtnVolumeDown, 7);
    add(kBtnVolumeUp, 8);
    add(kBtnOptions, 9);
    add(kBtnEnd, 10);
    bar.Move(HostRect{0, 0, kBarStartWidth, kBarStartHeight});
}

// Sizes the bar from the tool bar's own items. With separators 8 wide and buttons 23 by 22,
// toolWidth is 24 + 184 = 208, barWidth_ 220, and barHeight_ 36 with the slider or 26 without.
void DlgSlideShowController::LayoutBar() {
    if (!toolBar_) {
        return;
    }
    const int s = toolBar_->GetItemRect(0).Width();
    const HostRect button = toolBar_->GetItemRect(1);
    const int b = button.Width();
    const int h = button.Height();
    const int toolWidth = 3 * s + 8 * b;
    barWidth_ = toolWidth + 12;
    barHeight_ = showSlider_ ? h + 14 : h + 4;
    int toolY = 2;
    // Without the slider this puts it just below the bar's bottom edge, besides hiding it.
    int sliderY = barHeight_;
    if (showSlider_) {
        // The slider lies on the side facing the picture: above the buttons when the bar is at the
        // bottom, below them when it is at the top. At height 36 that is y = 0 or y = 26.
        if (bottomSide_) {
            sliderY = 0;
            toolY = 12;
        } else {
            sliderY = barHeight_ - kSliderHeight;
        }
    }
    toolBar_->Move(HostRect{10, toolY, 10 + toolWidth, toolY + h});
    if (seekSlider_ != nullptr) {
        seekSlider_->Move(HostRect{0, sliderY, barWidth_, sliderY + kSliderHeight});
        seekSlider_->Show(showSlider_ ? HostShow::Show : HostShow::Hide);
    }
    // Only the size is meant to change; when the bar is not hidden or sliding, OnWindowPosChanging
    // corrects the top, so a bar at the bottom stays on its edge when its height changes.
    const HostRect r = GetWindowRect();
    Move(HostRect{r.left, r.top, r.left + barWidth_, r.top + barHeight_});
}

void DlgSlideShowController::EnableButton(uint32_t id, bool enable) {
    if (toolBar_) {
        (void)toolBar_->EnableButton(id, enable);
    }
}

// An unknown command is ignored, and an image that is already set is not written again.
void DlgSlideShowController::SetButtonImage(uint32_t id, int image) {
    if (!toolBar_) {
        return;
    }
    const int index = toolBar_->CommandToIndex(id);
    HostToolButton button;
    if (index >= 0 && toolBar_->GetButton(index, button) && button.image != image) {
        button.image = image;
        (void)toolBar_->SetButton(index, button);
    }
}

// Decides from the controller's state which buttons work and whether the slider shows. Without a
// controller nothing changes, not even the layout.
void DlgSlideShowController::UpdateButtons() {
    FfContentsViewerController* controller = target_ ? target_->GetController() : nullptr;
    if (controller == nullptr) {
        return;
    }
    const int32_t n = controller->GetCount();
    EnableButton(kBtnPrevious, n > 1);
    EnableButton(kBtnNext, n > 1);
    switch (controller->GetState()) {
        case 0x110:
        case 0x210:
            // In these two states playing needs at least two contents, and there is no position to
            // seek, so the slider goes.
            EnableButton(kBtnPlay, n > 1);
            showSlider_ = false;
            break;
        case 0x120:
        case 0x160:
        case 0x190:
        case 0x1A0:
        case 0x220:
        case 0x260:
        case 0x290:
        case 0x2A0:
            EnableButton(kBtnPlay, true);
            // The slider shows here only when the target reports placeholder kind 0.
            showSlider_ = target_->GetPlaceholderKind() == 0;
            break;
        case 0x150:
        case 0x250:
            EnableButton(kBtnPlay, true);
            showSlider_ = false;
            break;
        // Any other state leaves the play button and showSlider_ as they were.
        default:
            break;
    }
    // Has to follow the switch, since showSlider_ decides the height and the rows.
    LayoutBar();
}

void DlgSlideShowController::UpdatePlayButton() {
    FfContentsViewerController* controller = target_ ? target_->GetController() : nullptr;
    if (controller != nullptr) {
        SetButtonImage(kBtnPlay,
                       controller->IsSlideShowMoviePlayback() ? kImagePlaying : kImageStopped);
    }
}

// The target switches first, so the image is chosen from the state after the change. A
// multi-picture content reports its own stopped state; otherwise the controller is asked.
void DlgSlideShowController::OnTogglePlay() {
    if (target_ == nullptr) {
        return;
    }
    target_->TogglePlay();
    if (target_->IsMultiPicture()) {
        SetButtonImage(kBtnPlay, target_->IsMultiStopped() ? kImageStopped : kImagePlaying);
    } else {
        UpdatePlayButton();
    }
    UpdateButtons();
}

void DlgSlideShowController::OnOptionsMenu() {
    HostApplication* application = HostApplication::Instance();
    HostMenu menu;
    if (application == nullptr || target_ == nullptr ||
        !application->Resources().LoadMenu(kOptionsMenuId, menu) || menu.SubMenuAt(0) == nullptr) {
        return;
    }
    HostMenu& popup = *menu.SubMenuAt(0);
    // The menu is loaded afresh for each opening, so the check mark has to be set each time.
    if (HostMenuItem* item = popup.Find(kCmdSlideShowFitMode)) {
        item->checked = target_->IsFitOff();
    }
    HostRect r = toolBar_->GetItemRect(toolBar_->CommandToIndex(kBtnOptions));
    // The popup is placed on the screen, so the button's rectangle is converted from tool bar
    // coordinates first.
    const HostPoint topLeft = toolBar_->ClientToScreen(HostPoint{r.left, r.top});
    r = HostRect{topLeft.x, topLeft.y, topLeft.x + r.Width(), topLeft.y + r.Height()};
    (void)toolBar_->PressButton(kBtnOptions, true);
    // While this is set CanAutoHide answers false, so the bar does not count as free to hide under
    // its open menu.
    menuOpen_ = true;
    const uint32_t command = SfTrackPopupMenu(popup, HostTrack::kVertical | HostTrack::kRightButton,
                                              XpRect(r.left, r.top, r.right, r.bottom), Handle());
    menuOpen_ = false;
    // Tested again because Close may have run while the menu was open and released the tool bar.
    if (toolBar_) {
        (void)toolBar_->PressButton(kBtnOptions, false);
    }
    // Zero means nothing was chosen. A chosen command takes the same path as a button or a key.
    if (command != 0) {
        OnCommand(command, HostNotify::kMenu, nullptr);
    }
}

// Enter toggles play instead of closing the bar, which is why the base is not called.
void DlgSlideShowController::OnOK() {
    OnTogglePlay();
}

// Asks the target to end the show and does not close the window itself; without a target nothing
// happens.
void DlgSlideShowController::OnCancel() {
    if (target_ != nullptr) {
        target_->EndSlideShow();
    }
}

// Buttons, menu entries and accelerators meet here. Without a target everything goes to the base.
// Volume goes straight to mixer_, but mute goes to the target, and the button's image changes only
// when OnMixerChange sees the new state.
void DlgSlideShowController::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    if (target_ == nullptr) {
        HostDialog::OnCommand(id, code, from);
        return;
    }
    switch (id) {
        case kBtnPlay:
        case kCmdViewerPlayPause:
            OnTogglePlay();
            return;
        case kBtnPrevious:
        case kCmdViewerPrevious:
        case kCmdViewerPreviousUp:
            target_->ShowPrevious();
            return;
        case kBtnNext:
        case kCmdViewerNext:
        case kCmdViewerNextDown:
            target_->ShowNext();
            return;
        case kBtnMute:
        case kCmdViewerMute:
            target_->ToggleMute();
            return;
        case kBtnVolumeDown:
            (void)mixer_.VolumeDown();
            return;
        case kBtnVolumeUp:
            (void)mixer_.VolumeUp();
            return;
        case kBtnOptions:
            OnOptionsMenu();
            return;
        case kBtnEnd:
        case kCmdViewerFullScreen:
            OnCancel();
            return;
        case kCmdSlideShowFitMode:
            target_->ToggleFitToWindow();
            return;
        case kCmdViewerContextMenu:
        case kCmdViewerContextMenuApps:
            target_->ShowContextMenu();
            return;
        default:
            HostDialog::OnCommand(id, code, from);
            return;
    }
}

std::u16string DlgSlideShowController::ToolTipText(uint32_t id) const {
    const auto tip =
        std::find_if(kTips.begin(), kTips.end(), [id](const Tip& t) { return t.command == id; });
    if (tip == kTips.end()) {
        return {};
    }
    return ViewerToolTip(id == kBtnMute && muted_ ? kTipMuted : tip->string, kTipMaxChars);
}

// A tool tip request is answered first; the base sees only what ViewerAnswerToolTip did not take.
bool DlgSlideShowController::OnNotify(HostNotification& notification, intptr_t& result) {
    return ViewerAnswerToolTip(notification, result,
                               [this](uint32_t command) { return ToolTipText(command); }) ||
           HostDialog::OnNotify(notification, result);
}

intptr_t DlgSlideShowController::OnMessage(HostMessage& message) {
    switch (message.id) {
        case kMsgUpdate:
            // The value -1 is no position but a request to set the range and buttons again, as
            // after a change of content. Any other value is the new slider position: 500 of 1000
            // is the middle.
            if (static_cast<intptr_t>(message.wParam) == -1) {
                const bool burst = target_ != nullptr && target_->IsMultiPicture();
                if (seekSlider_ != nullptr) {
                    seekSlider_->SetRange(0, burst ? kBurstFrames : kSeekRange);
                }
                UpdateButtons();
            } else if (seekSlider_ != nullptr && !seekSlider_->IsPressed()) {
                seekSlider_->SetPos(static_cast<int64_t>(message.wParam));
            }
            return 0;
        case kMsgCreateToolTips:
            // The tool bar asks for its tips through OnNotify.
            return 0;
        case HostMsg::kMixerControlChange:
            OnMixerChange();
            return 0;
        default:
            return HostDialog::OnMessage(message);
    }
}

void DlgSlideShowController::OnMixerChange() {
    bool muted = false;
    // A failed read keeps the last known state, and an unchanged one does not touch the button.
    if (mixer_.GetMute(muted) && muted != muted_) {
        muted_ = muted;
        SetButtonImage(kBtnMute, muted_ ? kImageMuted : kImageSound);
    }
}

void DlgSlideShowController::OnHScroll(HostScrollCode code, int trackPos, HostWindow* bar) {
    // Only dragging and the end of a scroll seek; other scroll codes just go on to the base.
    if (bar != nullptr && bar == seekSlider_ && target_ != nullptr &&
        (code == HostScrollCode::ThumbTrack || code == HostScrollCode::EndScroll)) {
        const int p = trackPos;  // as sent, not where the viewer's position moved it since
        const bool end = code == HostScrollCode::EndScroll;
        // With a multi-picture content, 12 asks for frame 12; a value above 16 is taken as a movie
        // position instead.
        if (target_->IsMultiPicture() && p <= kBurstFrames) {
            target_->SeekMultiFrame(p, false);
            // The end of a scroll seeks to its last position first and then closes the seek.
            if (end) {
                target_->EndMultiSeek();
            }
        } else {
            target_->SeekMovie(p, false);
            if (end) {
                target_->EndMovieSeek();
            }
        }
    }
    HostDialog::OnHScroll(code, trackPos, bar);
}

// ---- sliding in and out ----

bool DlgSlideShowController::CanAutoHide() const {
    // Capture held by a child, such as the slider during a drag, counts as much as the bar's own.
    const HostWindow* capture = HostWindow::GetCapture();
    const bool captured = capture != nullptr && (capture == this || capture->IsDescendantOf(*this));
    return !dragging_ && !captured && !menuOpen_;
}

// Starts a slide and lets OnSlideTimer do the moving. slideOffset_ is how far the bar is pushed
// out: 0 is fully in view, barHeight_ fully out. Showing starts from fully out, while hiding goes
// on from the present offset.
void DlgSlideShowController::SetAutoHidden(bool hidden) {
    if (hidden == hidden_ || !IsCreated()) {
        return;
    }
    hidden_ = hidden;
    if (!hidden) {
        slideOffset_ = barHeight_;
    }
    (void)KillTimer(kTimerSlide);
    sliding_ = SetTimer(kTimerSlide, kSlideMs);
    // A finished hide leaves the window invisible, so it has to be shown again before it can slide
    // in.
    if (!IsVisible()) {
        Show(HostShow::NoActivate);
    }
}

// Moves one step per tick and stops at 0 or barHeight_, never past them. At the bottom, height 36
// and offset 10 put the top 26 above the parent's lower edge; at the top the same offset puts it
// 10 above the upper edge.
void DlgSlideShowController::OnSlideTimer() {
    if (hidden_) {
        slideOffset_ = std::min(slideOffset_ + kHideStep, barHeight_);
    } else {
        slideOffset_ = slideOffset_ <= kShowStep ? 0 : slideOffset_ - kShowStep;
    }
    const bool done = hidden_ ? slideOffset_ >= barHeight_ : slideOffset_ == 0;
    if (done) {
        (void)KillTimer(kTimerSlide);
        sliding_ = false;
    }
    const HostRect parent = ParentRect();
    const int y =
        bottomSide_ ? parent.bottom - barHeight_ + slideOffset_ : parent.top - slideOffset_;
    MoveTo(GetWindowRect().left, y);
    if (slideOffset_ == 0) {
        Invalidate(nullptr, true);
    } else if (hidden_ && done) {
        // The window is hidden only after the last step, so the slide out stays visible to its
        // end.
        Show(HostShow::Hide);
    }
}

void DlgSlideShowController::OnTimer(uint32_t id) {
    if (id == kTimerSlide) {
        OnSlideTimer();
        return;
    }
    HostDialog::OnTimer(id);
}

void DlgSlideShowController::Reposition() {
    if (!IsCreated()) {
        return;
    }
    const HostRect parent = ParentRect();
    const HostRect r = GetWindowRect();
    if (!hidden_) {
        // The edge rule of OnWindowPosChanging places it.
        Move(r);
        return;
    }
    // A hidden bar waits just outside its edge: with the parent's top at 0 and a height of 36 it
    // goes to -36.
    MoveTo(r.left, bottomSide_ ? parent.bottom : parent.top - r.Height());
}

void DlgSlideShowController::OnWindowPosChanging(HostWindowPos& pos) {
    HostDialog::OnWindowPosChanging(pos);
    // The edge rule must not act during a slide, on a hidden bar or inside MoveTo, or it would
    // pull the bar back into view.
    if (hidden_ || sliding_ || placing_ || pos.rect.IsEmpty()) {
        return;
    }
    const HostRect parent = ParentRect();
    const int width = pos.rect.Width();
    const int height = pos.rect.Height();
    // Keeps the bar within the parent's width: in a parent from 0 to 800, a bar 220 wide asked to
    // 700 lands at 580. The right limit is applied last, so a bar wider than the parent lines up
    // with its right edge.
    int x = std::max(pos.rect.left, parent.left);
    x = std::min(x, parent.right - width);
    const int y = bottomSide_ ? parent.bottom - height : parent.top;
    pos.rect = HostRect{x, y, x + width, y + height};
}

// ---- dragging ----

void DlgSlideShowController::OnMouseDown(HostMouseButton button, const HostMouse& mouse) {
    if (button == HostMouseButton::Left && !hidden_) {
        // Kept in screen coordinates, because the bar moves under the mouse and its client
        // coordinates move along.
        pressPoint_ = ClientToScreen(mouse.point);
        const HostRect r = GetWindowRect();
        pressBarPos_ = HostPoint{r.left, r.top};
        bottomSideAtPress_ = bottomSide_;
        dragging_ = true;
        SetCapture();
    }
    HostDialog::OnMouseDown(button, mouse);
}

void DlgSlideShowController::OnMouseMove(const HostMouse& mouse) {
    const bool wasBottom = bottomSide_;
    if (dragging_) {
        const HostPoint at = ClientToScreen(mouse.point);
        const HostRect parent = ParentRect();
        const int q = parent.Height() / 4;
        // The limit depends on the side at the press, not the present one, so it stays fixed
        // during a drag. With the parent's top at 0 and a height of 800, a bar from the bottom
        // changes sides at 600, one from the top just past 200.
        bottomSide_ = bottomSideAtPress_ ? at.y > parent.top + 3 * q : at.y > parent.top + q;
        const HostRect r = GetWindowRect();
        // Counted from the press rather than from the last move, so clamping at a border does not
        // add up to a drift. Normally only x follows the mouse; the edge rule replaces y, using
        // the bottomSide_ just set.
        const int x = pressBarPos_.x + at.x - pressPoint_.x;
        const int y = pressBarPos_.y + at.y - pressPoint_.y;
        Move(HostRect{x, y, x + r.Width(), y + r.Height()});
    }
    // A change of side swaps the rows of buttons and slider, so the bar is laid out again.
    if (bottomSide_ != wasBottom) {
        LayoutBar();
        FfContentsViewerController* controller = target_ ? target_->GetController() : nullptr;
        if (controller != nullptr && (controller->GetState() & kFfStateMoviePart) != 0) {
            parentWindow_->Invalidate(nullptr, true);
        }
        if (showSlider_ && seekSlider_ != nullptr) {
            seekSlider_->Invalidate();
        }
    }
    HostDialog::OnMouseMove(mouse);
}

// The release of any button ends the drag, not just the left one.
void DlgSlideShowController::OnMouseUp(HostMouseButton button, const HostMouse& mouse) {
    if (dragging_) {
        dragging_ = false;
        ReleaseCapture();
    }
    HostDialog::OnMouseUp(button, mouse);
}

// Losing the capture ends the drag too; otherwise the bar would go on following the mouse.
void DlgSlideShowController::OnCaptureLost() {
    dragging_ = false;
    HostDialog::OnCaptureLost();
}

// One message moves one content whatever its size: a delta of -240 calls ShowNext once, just as
// -120 does. The wheel counts as handled even when nothing moves.
bool DlgSlideShowController::OnMouseWheel(const HostMouse& /*mouse*/, int delta) {
    if (target_ != nullptr && delta != 0) {
        if (delta < 0) {
            target_->ShowNext();
        } else {
            target_->ShowPrevious();
        }
        UpdateButtons();
    }
    return true;
}

bool DlgSlideShowController::PreTranslateInput(HostInput& input) {
    // The viewer keys work here only while the bar is the active window. They are looked up before
    // the base sees the key, and a result of 0 means no command belongs to it.
    if (input.kind == HostInput::Kind::KeyDown && GetActiveWindow() == this) {
        if (const uint32_t command = accelerators_.Find(input.key, input.modifiers)) {
            OnCommand(command, HostNotify::kAccelerator, nullptr);
            return true;
        }
    }
    return HostDialog::PreTranslateInput(input);
}

void DlgSlideShowController::OnDestroy() {
    if (dragging_) {
        dragging_ = false;
        ReleaseCapture();
    }
    if (const XfRegistryKeyPtr key{XfOpenRegistryKeyForWrite(kSection)}) {
        const HostRect r = GetWindowRect();
        // Stored relative to the parent, as OnInitDialog reads it. The value is unsigned, so a bar
        // left of the parent's client area is saved as 0.
        const HostPoint left = parentWindow_->ScreenToClient(HostPoint{r.left, r.top});
        (void)key->SetBool(kSide, bottomSide_);
        (void)key->SetDword(kLeft, static_cast<uint32_t>(std::max(0, left.x)));
    }
    (void)KillTimer(kTimerSlide);
    sliding_ = false;
    HostDialog::OnDestroy();
}
