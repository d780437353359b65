/*
 * Turns edits of the date pickers or of the hour, minute and second fields into one offset in
 * seconds, lets the model shift its copies by it and shows them in an embedded thumbnail list.
 * OnInitDialog builds the preview and selects its first item before UpdateMode reads that
 * selection as the reference. From then on PickerChanged and Recompute each work out an offset for
 * their own mode and both end in ApplyOffset, which refreshes the preview and the restore button.
 * Switching the mode passes through Restore, so a pending offset never carries over. Apply alone
 * hands changes to the core, and OnDestroy takes the preview down in a fixed order.
 */
#include "app/DlgModifyDateTime.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "app/BaseView.h"
#include "app/FfViewModifyDateTime.h"
#include "app/ModifyDateTimeThumbnailView.h"
#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbCore.h"
#include "browser/core/BbDatabaseAccessor.h"
#include "browser/core/browsers/BbBrowser.h"
#include "browser/view/BbUIArranger.h"
#include "browser/view/BbUIViewThumbnailList.h"
#include "framework/FfApplication.h"
#include "framework/XfNotification.h"
#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostFont.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/qtdraw/HostTextLayout.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostDateTimeCtrl.h"
#include "host/uicore/HostMessageQueue.h"
#include "ui/DlgProgressForBbCore.h"
#include "ui/NumericEdit.h"

namespace {

using Seconds = ModifyDateTimeModel::Seconds;

// The pickers' fields of a date in seconds, and back.
HostSystemTime PickerTimeOf(int64_t seconds) {
    // When the date can't be split into parts, the result is a default HostSystemTime.
    const XpDateTime date = ModifyDateTimeModel::DateOf(seconds);
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    HostSystemTime time;
    if (date.GetParts(&year, &month, &day, &hour, &minute, &second)) {
        time.year = static_cast<uint16_t>(year);
        time.month = static_cast<uint16_t>(month);
        time.day = static_cast<uint16_t>(day);
        time.hour = static_cast<uint16_t>(hour);
        time.minute = static_cast<uint16_t>(minute);
        time.second = static_cast<uint16_t>(second);
    }
    return time;
}

// A date that SetDateTime rejects becomes an empty value instead of a wrong number of seconds;
// callers test for it before they subtract.
Seconds SecondsOfPicker(const HostSystemTime& time) {
    XpDateTime date;
    if (!date.SetDateTime(time.year, time.month, time.day, time.hour, time.minute, time.second)) {
        return std::nullopt;
    }
    return ModifyDateTimeModel::SecondsOf(date);
}

// Accepts null so that callers can pass the result of a dynamic_cast straight in: a missing
// control, a failed read and an invalid date all give the same empty value.
Seconds PickerValue(const HostDateTimeCtrl* picker) {
    HostSystemTime time;
    if (picker == nullptr || !picker->GetTime(&time)) {
        return std::nullopt;
    }
    return SecondsOfPicker(time);
}

// face + ((target - face) x k) / 256 in each channel.
XpColorRef Shade(XpColorRef face, XpColorRef target, int k) {
    // The channels are handled one by one at shifts 0, 8 and 16, and the division drops the
    // fraction toward zero. A channel of 240 toward 255 with k = 170 gives 240 + 2550 / 256 = 249;
    // toward 0 with k = 54 it gives 240 - 12960 / 256 = 190.
    XpColorRef out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int f = static_cast<int>((face >> shift) & 0xFF);
        const int t = static_cast<int>((target >> shift) & 0xFF);
        out |= static_cast<XpColorRef>((f + (t - f) * k / 256) & 0xFF) << shift;
    }
    return out;
}

}  // namespace

DlgModifyDateTime::DlgModifyDateTime(const BbContentsVector& contents)
    : HostDialog(kTemplateId), controller_(XfMakeSharedView<FfViewModifyDateTime>()) {
    // Without an application or a core the model is still built, with an empty pixmap keeper.
    BbCore* core = FfGetApplication() != nullptr ? FfGetApplication()->GetCore() : nullptr;
    model_ = std::make_unique<ModifyDateTimeModel>(
        contents, core != nullptr ? core->GetPixmapKeeper() : XpSharedPtr<BbPixmapKeeper>());
    BindController(*controller_);
    hours_ = BindControl<NumericEdit>(kIdHours);
    minutes_ = BindControl<NumericEdit>(kIdMinutes);
    seconds_ = BindControl<NumericEdit>(kIdSeconds);
}

// The window has to go while this body runs: the object is still a DlgModifyDateTime here, so a
// virtual call reaches its own OnDestroy and the members that uses are alive. In the base
// destructor both would be gone.
DlgModifyDateTime::~DlgModifyDateTime() {
    Destroy();
    controller_.Reset();
}

// A missing control, or one that isn't a button, counts as unchecked.
bool DlgModifyDateTime::IsChecked(uint32_t id) const {
    const auto* button = dynamic_cast<const HostButton*>(GetDlgItem(id));
    return button != nullptr && button->GetCheck() != 0;
}

void DlgModifyDateTime::Check(uint32_t id, bool check) {
    if (auto* button = dynamic_cast<HostButton*>(GetDlgItem(id))) {
        button->SetCheck(check ? 1 : 0);
    }
}

void DlgModifyDateTime::EnableItem(uint32_t id, bool enable) {
    if (HostWindow* item = GetDlgItem(id)) {
        item->Enable(enable);
    }
}

bool DlgModifyDateTime::OnInitDialog() {
    (void)HostDialog::OnInitDialog();

    // The preview takes the placeholder's place; the divider stands at its right.
    HostRect place{0, 0, 0, 0};
    // The window rectangle is in screen coordinates, so its corner is converted to the dialog's
    // client area and the size added again. It must be read before the placeholder is destroyed.
    // Without a placeholder the preview's rectangle stays empty and the divider starts at x = 0.
    if (HostWindow* placeholder = GetDlgItem(kIdPlaceholder)) {
        const HostRect r = placeholder->GetWindowRect();
        const HostPoint topLeft = ScreenToClient({r.left, r.top});
        place = {topLeft.x, topLeft.y, topLeft.x + r.Width(), topLeft.y + r.Height()};
        placeholder->Destroy();
    }
    divider_ = {place.right, 0, place.right + kDividerWidth, GetClientRect().bottom};

    previewView_ = XfMakeSharedView<BbUIViewThumbnailList>();
    if (FfApplication* application = FfGetApplication();
        application != nullptr && application->GetBrowserManager() != nullptr) {
        browser_ = application->GetBrowserManager()->CreateBrowserForThumbnailList();
    }
    if (browser_) {
        // The browser gets the view before the dialog binds to it; its selection notices then
        // arrive in OnControllerNotify. All later uses of the browser allow for it being null.
        browser_->SetView(previewView_);
        BindController(*browser_);
    }
    previewView_->SetArrangeType(BbUIArrangeType::kDetail, false);
    preview_ = std::make_unique<ModifyDateTimeThumbnailView>(previewView_);
    (void)preview_->Create(place, this, kIdPreview);
    // The list shows the model's copies, so the content id of a selected item can be passed
    // straight back to the model as the reference.
    previewView_->SetContents(model_->Copies());

    // HH is the two-digit 24-hour form and the quoted colons are literal, which matches the
    // "23:59:59" that FitTimePicker measures. The format is therefore set before the fitting.
    if (auto* time = dynamic_cast<HostDateTimeCtrl*>(GetDlgItem(kIdTimePicker))) {
        (void)time->SetFormat(u"HH':'mm':'ss");
    }
    FitTimePicker();

    Check(kIdSetMode, true);
    Check(kIdLater, true);
    // Selecting the first item gives the UpdateMode call below a reference to read; that call
    // takes the selection directly and doesn't wait for the posted notice.
    preview_->SelectItem(0, true, true);
    struct Field {
        NumericEdit* edit;
        uint32_t spin;
        int maximum;
    };
    for (const Field& f : {Field{hours_, kIdHoursSpin, 23}, Field{minutes_, kIdMinutesSpin, 59},
                           Field{seconds_, kIdSecondsSpin, 59}}) {
        if (f.edit == nullptr) {
            continue;
        }
        // Setting the range and the value can raise change notices; the flag keeps OnCommand from
        // answering them with Recompute during the setup.
        writingFields_ = true;
        f.edit->AttachSpinButton(dynamic_cast<HostSpinCtrl*>(GetDlgItem(f.spin)));
        f.edit->SetMaxDigits(2);
        f.edit->SetRange(0, f.maximum);
        f.edit->SetValue(0);
        writingFields_ = false;
    }
    EnableItem(kIdRestore, false);
    // Has to come after the mode button is checked and the first item selected, since both are
    // read here.
    UpdateMode();
    return true;
}

void DlgModifyDateTime::FitTimePicker() {
    // The time picker grows to the left, its right edge staying put, and the date picker loses the
    // same width at its right, so the gap between them is kept. With a text of 50, the margin of
    // 16 and arrows of 17, 83 is wanted; a picker 75 wide moves its left edge by 8 and the date
    // picker gets 8 narrower.
    auto* date = dynamic_cast<HostDateTimeCtrl*>(GetDlgItem(kIdDatePicker));
    auto* time = dynamic_cast<HostDateTimeCtrl*>(GetDlgItem(kIdTimePicker));
    if (date == nullptr || time == nullptr) {
        return;
    }
    HostSystemTime sample;
    sample.year = 2000;
    sample.month = 12;
    sample.day = 31;
    sample.hour = 23;
    sample.minute = 59;
    sample.second = 59;
    (void)time->SetTime(sample);
    const HostFont font = GetFont();
    const HostTextLayout layout([&font](std::u16string_view s) { return font.TextWidth(s); });
    const std::vector<HostTextLine> lines =
        layout.Lines(u"23:59:59", INT32_MAX, HostTextFlags::kSingleLine | HostTextFlags::kNoPrefix);
    const int text = lines.empty() ? 0 : lines.front().width;
    const int wanted = text + kTimeTextMargin + time->GetUpDownRect().Width();
    const HostRect t = time->GetWindowRect();
    const int more = wanted - t.Width();
    // A picker that is already wide enough is left as it is; it is never made narrower.
    if (more <= 0) {
        return;
    }
    const HostRect d = date->GetWindowRect();
    const HostPoint timeTopLeft = ScreenToClient({t.left, t.top});
    const HostPoint dateTopLeft = ScreenToClient({d.left, d.top});
    time->Move({timeTopLeft.x - more, timeTopLeft.y, timeTopLeft.x + t.Width(),
                timeTopLeft.y + t.Height()});
    date->Move({dateTopLeft.x, dateTopLeft.y, dateTopLeft.x + d.Width() - more,
                dateTopLeft.y + d.Height()});
}

// Runs at start, after Restore and on each posted selection change. When nothing is selected it
// still switches the controls but leaves the reference and the pickers unchanged.
void DlgModifyDateTime::UpdateMode() {
    const bool set = IsChecked(kIdSetMode);
    EnableItem(kIdDatePicker, set);
    EnableItem(kIdTimePicker, set);
    for (const uint32_t id : {kIdLater, kIdEarlier, kIdHours, kIdHoursSpin, kIdMinutes,
                              kIdMinutesSpin, kIdSeconds, kIdSecondsSpin}) {
        EnableItem(id, !set);
    }
    BbContentsVector selection;
    if (!previewView_ || !previewView_->GetSelection(selection) || selection.empty() ||
        !selection.front()) {
        return;
    }
    referenceId_ = selection.front()->GetContentId();
    int64_t first = 0;
    int64_t last = 0;
    // This is the date with the pending offset, not the old one, so choosing another reference
    // shows where that content stands now and keeps the offset already applied.
    const Seconds c = model_->CurrentDate(referenceId_);
    if (!c || !model_->ReferenceRange(referenceId_, &first, &last)) {
        return;
    }
    const HostSystemTime low = PickerTimeOf(first);
    const HostSystemTime high = PickerTimeOf(last);
    const HostSystemTime value = PickerTimeOf(*c);
    // Both pickers get the full date and time, not just the part they display. PickerChanged and
    // ApplyOffset rely on this, as each reads a complete value from a single picker.
    for (const uint32_t id : {kIdDatePicker, kIdTimePicker}) {
        if (auto* picker = dynamic_cast<HostDateTimeCtrl*>(GetDlgItem(id))) {
            (void)picker->SetRange(&low, &high);
            (void)picker->SetTime(value);
        }
    }
}

void DlgModifyDateTime::PickerChanged(HostDateTimeCtrl& changed, const HostSystemTime& value) {
    const uint32_t otherId =
        changed.GetControlId() == kIdDatePicker ? kIdTimePicker : kIdDatePicker;
    auto* other = dynamic_cast<HostDateTimeCtrl*>(GetDlgItem(otherId));
    if (other != nullptr) {
        (void)other->SetTime(value);
    }
    // The time picker can be read whichever one changed: it is either the changed picker itself or
    // has just received the new value.
    const Seconds now = PickerValue(dynamic_cast<HostDateTimeCtrl*>(GetDlgItem(kIdTimePicker)));
    const Seconds old = model_->OldDate(referenceId_);
    if (!now || !old) {
        return;
    }
    // The offset is measured from the old date, so successive edits don't add up. With an old time
    // of 10:00:00, picking 10:05:00 gives 300 and then 10:07:00 gives 420, not 120.
    ApplyOffset(*now - *old);
}

void DlgModifyDateTime::Recompute() {
    if (!IsChecked(kIdShiftMode) || hours_ == nullptr || minutes_ == nullptr ||
        seconds_ == nullptr) {
        return;
    }
    int h = hours_->GetValue();
    int m = minutes_->GetValue();
    int s = seconds_->GetValue();
    const bool later = IsChecked(kIdLater);
    // The room left depends on the direction, so it is asked for again on every change. An
    // allowance of 5400 seconds, for example, sets the highest hour to 5400 / 3600 = 1.
    const std::optional<int64_t> allowed = model_->AllowedShift(later);
    // The writes below would otherwise come back through OnCommand as change notices and start
    // Recompute again from half-written fields.
    writingFields_ = true;
    if (!allowed) {
        hours_->SetMaximum(23);
    } else {
        hours_->SetMaximum(static_cast<int>(*allowed / 3600));
        // The fields are rewritten only when LimitFields returns true. It works on h, m and s
        // themselves, so the offset below is built from the same numbers the fields then show.
        if (ModifyDateTimeModel::LimitFields(*allowed, &h, &m, &s)) {
            hours_->SetValue(h);
            minutes_->SetValue(m);
            seconds_->SetValue(s);
        }
    }
    writingFields_ = false;
    // 1:30:05 becomes 3600 + 1800 + 5 = 5405, applied as -5405 when the earlier button is checked.
    const int64_t offset = static_cast<int64_t>(h) * 3600 + m * 60 + s;
    ApplyOffset(later ? offset : -offset);
}

void DlgModifyDateTime::ApplyOffset(int64_t offset) {
    model_->ApplyOffset(offset);
    if (preview_) {
        // The repaint is posted to the preview's window, so it happens after the current handler
        // has returned to the message loop.
        previewView_->UpdateContentsList(*model_->Copies());
        (void)HostMessageQueue::Instance().Post(preview_->Handle(), BaseView::kMsgLayoutRequest);
    }
    // Decides whether there is anything to restore: in the shift mode any field that isn't zero,
    // in the set mode a picker date that differs from the reference's old one.
    bool changed = false;
    if (IsChecked(kIdShiftMode)) {
        changed =
            hours_ != nullptr && minutes_ != nullptr && seconds_ != nullptr &&
            (hours_->GetValue() != 0 || minutes_->GetValue() != 0 || seconds_->GetValue() != 0);
    } else {
        // Two dates without a value are equal; a date and none differ.
        changed = PickerValue(dynamic_cast<HostDateTimeCtrl*>(GetDlgItem(kIdDatePicker))) !=
                  model_->OldDate(referenceId_);
    }
    EnableItem(kIdRestore, changed);
}

void DlgModifyDateTime::ZeroFields() {
    writingFields_ = true;
    for (NumericEdit* field : {hours_, minutes_, seconds_}) {
        if (field != nullptr) {
            field->SetValue(0);
        }
    }
    writingFields_ = false;
}

// The model goes back first, because UpdateMode then reads the reference's current date and must
// find the old one to put in the pickers. The button is disabled last, whatever the steps before
// it did.
void DlgModifyDateTime::Restore() {
    ZeroFields();
    model_->Restore();
    if (preview_) {
        previewView_->UpdateContentsList(*model_->Copies());
        (void)HostMessageQueue::Instance().Post(preview_->Handle(), BaseView::kMsgLayoutRequest);
    }
    UpdateMode();
    EnableItem(kIdRestore, false);
}

void DlgModifyDateTime::Apply() {
    const std::vector<ModifyDateTimeModel::Change> changes = model_->Changes();
    BbCore* core = FfGetApplication() != nullptr ? FfGetApplication()->GetCore() : nullptr;
    if (changes.empty() || core == nullptr) {
        return;
    }
    // The two lists run in parallel: the date at an index belongs to the content at the same
    // index, so they must be filled together.
    auto contents = XpMakeShared<BbContentsVector>();
    auto dates = XpMakeShared<BbDateTimeList>();
    for (const ModifyDateTimeModel::Change& change : changes) {
        contents->push_back(change.source);
        dates->push_back(change.date);
    }
    // The dialog follows the job's document before the job is queued.
    DlgProgressForBbCore progress;
    progress.SetNoCancel(true);
    core->ModifyDateTimes(contents, dates, kPropertyDateTaken);
    (void)progress.DoModal();
}

void DlgModifyDateTime::OnOK() {}

void DlgModifyDateTime::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    switch (id) {
        case kIdSetMode:
        case kIdShiftMode:
            if (code == HostNotify::kClicked) {
                Restore();
            }
            return;
        case kIdRestore:
            if (code == HostNotify::kClicked) {
                Restore();
                if (HostWindow* apply = GetDlgItem(kIdApply)) {
                    // Restore has just disabled the button that was clicked, so the focus moves on
                    // to the apply button instead of staying on a disabled control.
                    GotoControl(*apply);
                }
            }
            return;
        case kIdLater:
        case kIdEarlier:
            if (code == HostNotify::kClicked) {
                // The new direction has its own limit, so the fields start again from zero.
                // Recompute then sets the highest hour for that direction and applies an offset of
                // 0, which also disables the restore button.
                ZeroFields();
                Recompute();
            }
            return;
        case kIdHours:
        case kIdMinutes:
        case kIdSeconds:
            if (code == HostNotify::kChange && !writingFields_) {
                Recompute();
            }
            return;
        case kIdApply:
            if (code == HostNotify::kClicked) {
                // Apply returns early when nothing changed, yet the dialog still closes with OK.
                Apply();
                EndDialog(HostDialogId::kOk);
            }
            return;
        default:
            HostDialog::OnCommand(id, code, from);
    }
}

bool DlgModifyDateTime::OnNotify(HostNotification& notification, intptr_t& result) {
    if (notification.code == HostDateTimeCtrl::kDateTimeChange) {
        if (auto* picker = dynamic_cast<HostDateTimeCtrl*>(notification.from)) {
            PickerChanged(*picker, static_cast<HostDateTimeNotification&>(notification).time);
            return true;
        }
    }
    return HostDialog::OnNotify(notification, result);
}

bool DlgModifyDateTime::OnControllerNotify(XpSharedPtr<XfNotification> notification) {
    if (!notification) {
        return false;
    }
    // UpdateMode touches controls, so it isn't called here but from OnMessage, once the posted
    // message reaches the UI thread.
    if (notification->GetId() == kNotifySelectionChanged) {
        (void)PostToWindow(kMsgSelectionChanged);
    }
    return false;
}

intptr_t DlgModifyDateTime::OnMessage(HostMessage& message) {
    if (message.id == kMsgSelectionChanged) {
        UpdateMode();
        return 0;
    }
    return HostDialog::OnMessage(message);
}

bool DlgModifyDateTime::PreTranslateInput(HostInput& input) {
    if (input.kind == HostInput::Kind::Wheel && input.target != nullptr && input.target != this &&
        input.target->IsDescendantOf(*this)) {
        // The child of the dialog under the pointer takes the wheel and the focus.
        HostWindow* child = input.target;
        // The target may lie several levels down, so the walk goes up to the dialog's direct
        // child, such as the preview as a whole.
        while (child->GetParent() != nullptr && child->GetParent() != this) {
            child = child->GetParent();
        }
        const HostWindowHandle focus = HostWindow::GetFocus();
        const HostWindow* focused = HostWindow::FromHandle(focus);
        // A focus already on that child or inside it is left alone, so turning the wheel doesn't
        // take it away from an inner window.
        if (focused == nullptr || (focused != child && !focused->IsDescendantOf(*child))) {
            child->SetFocus();
        }
    }
    return HostDialog::PreTranslateInput(input);
}

bool DlgModifyDateTime::OnEraseBackground(HostCanvas& canvas) {
    const HostRect c = GetClientRect();
    // The divider's rectangle is left out because DrawDivider covers it completely, which avoids
    // painting it twice on every redraw.
    canvas.FillAround(XpRect(c.left, c.top, c.right, c.bottom),
                      XpRect(divider_.left, divider_.top, divider_.right, divider_.bottom),
                      HostSysColor::ButtonFace);
    return true;
}

void DlgModifyDateTime::OnPaint(HostCanvas& canvas) {
    DrawDivider(canvas);
}

void DlgModifyDateTime::DrawDivider(HostCanvas& canvas) const {
    const XpRect r(divider_.left, divider_.top, divider_.right, divider_.bottom);
    if (r.IsEmpty()) {
        return;
    }
    const XpColorRef face = HostSysColors::Get(HostSysColor::ButtonFace);
    constexpr XpColorRef kWhite = 0xFFFFFF;
    constexpr XpColorRef kBlack = 0x000000;
    canvas.FillRect(r, face);
    const auto line = [&](int x, XpColorRef color) {
        canvas.FillRect(XpRect(x, r.top, x + 1, r.bottom), color);
    };
    // Two light columns on the left and two dark ones on the right make the bar look raised. With
    // the width of 10 they are columns 0, 1, 8 and 9, and columns 2 to 7 keep the face color.
    line(r.left, Shade(face, kWhite, 170));
    line(r.left + 1, Shade(face, kWhite, 29));
    line(r.right - 2, Shade(face, kBlack, 29));
    line(r.right - 1, Shade(face, kBlack, 54));
}

void DlgModifyDateTime::OnDestroy() {
    HostDialog::OnDestroy();
    // Unbinding comes first so that the browser's notices no longer reach the dialog while the
    // preview is taken down.
    if (browser_) {
        UnbindController(*browser_);
    }
    if (preview_) {
        preview_->Destroy();
        preview_.reset();
    }
    // The browser is removed from the manager that created it only after the preview window is
    // gone; the dialog's own references to the browser and the view are dropped last.
    if (browser_) {
        if (FfApplication* application = FfGetApplication();
            application != nullptr && application->GetBrowserManager() != nullptr) {
            application->GetBrowserManager()->RemoveBrowser(browser_.get());
        }
        browser_.Reset();
    }
    previewView_.Reset();
}
