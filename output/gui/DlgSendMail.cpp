// The send-by-mail dialog.
#include "output/gui/DlgSendMail.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "framework/XfRegistryKeys.h"
#include "framework/XfStringsManager.h"
#include "framework/XfViewProgress.h"
#include "host/ui/HostControls.h"
#include "host/uicore/HostMessageQueue.h"
#include "output/gui/FfConversionPrompt.h"
#include "output/gui/SfMapiSendMail.h"
#include "platform/XpFormat.h"
#include "platform/XpSingleLock.h"
#include "ui/DlgProgress.h"
#include "ui/SfBitmapResource.h"
#include "ui/SfProgressCtrl.h"
#include "ui/SfThemePixmapButton.h"

namespace {

constexpr const char16_t* kSettings = u"Settings";
constexpr const char16_t* kResizeValue = u"SendMail_resize";
constexpr int32_t kSizeCount = 10;  // n x n for n = 160, 320, ..., 1600
constexpr int32_t kSizeStep = 160;
constexpr std::array<int32_t, 6> kQualities = {100, 90, 80, 70, 60, 50};
constexpr int32_t kMaxRatio = 100;

// Packs a size into one item value, width above the low 16 bits and height in them, so 640 x 640
// becomes 640 * 65536 + 640 = 41943680. The height must be at least 0 and below 65536, or
// OnSizeListChange would unpack a different pair.
intptr_t SizeData(int32_t width, int32_t height) {
    return static_cast<intptr_t>(width) * 65536 + height;
}

}  // namespace

DlgSendMail::DlgSendMail(HostWindow* parent)
    : HostDialog(kTemplateId),
      parent_(parent),
      controller_(XfMakeSharedView<FfViewFileConversion>(FfViewFileConversion::Mode::kSendMail)),
      collapsedBitmap_(SfLoadBitmapResource(kBitmapCollapsed)),
      expandedBitmap_(SfLoadBitmapResource(kBitmapExpanded)) {
    progress_ = BindControl<SfProgressCtrl>(kIdProgress);
    detailsButton_ = BindControl<SfThemePixmapButton>(kIdDetails);
    // Bound last: callbacks come on dispatcher threads and read progress_, which must be assigned
    // by then.
    BindController(*controller_);
}

// The reset stands in the body because members are destroyed in reverse order of declaration: left
// to that, jobLock_ would be gone before controller_, while a callback may still want the lock.
DlgSendMail::~DlgSendMail() {
    // XfReleaseView unbinds the callbacks before the controller goes.
    controller_.Reset();
}

// Neither refreshes the controls nor starts an estimate; OnInitDialog does both, so the contents
// belong in place before DoModal.
void DlgSendMail::SetContents(const std::vector<XpSharedPtr<BbContents>>& contents) {
    controller_->SetContents(contents);
}

bool DlgSendMail::OnInitDialog() {
    (void)HostDialog::OnInitDialog();
    if (progress_ != nullptr) {
        progress_->SetShowHideDelays(0, 1000);
        progress_->ShowWindow(HostShow::Hide);
    }
    if (detailsButton_ != nullptr) {
        detailsButton_->SetImageOffset(0, 0);
    }
    for (const auto& [edit, spin] :
         {std::pair{kIdWidth, kIdWidthSpin}, {kIdHeight, kIdHeightSpin}}) {
        auto* box = dynamic_cast<HostEdit*>(GetDlgItem(edit));
        auto* arrows = dynamic_cast<HostSpinCtrl*>(GetDlgItem(spin));
        if (box != nullptr) {
            // Five digits still allow 99999; ReadNumber does the real limiting to kConvertMaxSide.
            box->SetLimitText(5);
        }
        if (arrows != nullptr) {
            arrows->SetRange(1, kConvertMaxSide);
            arrows->SetBuddy(box, HostSpinCtrl::kSetBuddyInt | HostSpinCtrl::kArrowKeys);
        }
    }
    for (uint32_t id : {kIdCount, kIdSize}) {
        if (auto* box = dynamic_cast<HostEdit*>(GetDlgItem(id))) {
            box->SetReadOnly(true);
        }
    }

    // The details are what lies over their marker; the lower part is what lies over its
    // marker, the progress bar and the buttons.
    const HostWindow* detailArea = GetDlgItem(kIdDetailArea);
    const HostWindow* lowerArea = GetDlgItem(kIdLowerArea);
    // Both tests use screen rectangles, and the detail marker is asked first, so a control that
    // overlaps both markers is hidden with the details rather than moved. The lists must be
    // complete before SetExpanded runs below.
    for (HostWindow* control : GetControls()) {
        const HostRect rect = control->GetWindowRect();
        if (detailArea != nullptr && !rect.Intersected(detailArea->GetWindowRect()).IsEmpty()) {
            detailControls_.push_back(control);
        } else if (lowerArea != nullptr &&
                   !rect.Intersected(lowerArea->GetWindowRect()).IsEmpty()) {
            lowerControls_.push_back(control);
        }
    }
    // These must move even if they lie outside the lower marker. The search keeps a control from
    // entering lowerControls_ twice, which would shift it by twice the height on each toggle.
    for (uint32_t id : {kIdProgress, kIdSend, static_cast<uint32_t>(HostDialogId::kCancel)}) {
        if (HostWindow* control = GetDlgItem(id);
            control != nullptr && std::find(lowerControls_.begin(), lowerControls_.end(),
                                            control) == lowerControls_.end()) {
            lowerControls_.push_back(control);
        }
    }

    // The list position doubles as the preset number: UpdateControls selects by the result of
    // FindPreset, and OnCommand passes the selection to SetCurrentPreset. The entries must
    // therefore stay in the order of the keys.
    if (auto* presets = dynamic_cast<HostComboBox*>(GetDlgItem(kIdPreset))) {
        for (const char16_t* key : kConvertPresetNameKeys) {
            presets->AddString(XfGetString(key).GetView());
        }
    }
    if (auto* sizes = dynamic_cast<HostComboBox*>(GetDlgItem(kIdSizeList))) {
        for (int32_t i = 1; i <= kSizeCount; ++i) {
            const int32_t n = i * kSizeStep;
            const int index =
                sizes->AddString(XfFormatString(u"StringFormat/SizeTimesSize", n, n).GetView());
            sizes->SetItemData(index, SizeData(n, n));
        }
        // Must stay the last entry, since UpdateControls and OnSizeListChange recognise it by
        // GetCount() - 1. It gets its item data later, once a manual size is known.
        sizes->AddString(XfGetString(u"Strings/FileConversion/Size/ManualSetting").GetView());
    }
    if (auto* qualities = dynamic_cast<HostComboBox*>(GetDlgItem(kIdQuality))) {
        for (size_t i = 0; i < kQualities.size(); ++i) {
            // The string names count down while the index counts up: quality 100 at i = 0 takes
            // name "6", quality 50 at i = 5 takes name "1".
            const XpStringT name = XpFormat(u"%d", static_cast<int>(kQualities.size() - i));
            const int index = qualities->AddString(
                XfGetStringOrOther(u"Strings/FileConversion/Quality", name).GetView());
            qualities->SetItemData(index, kQualities[i]);
        }
    }

    // Without the key or the value the dialog opens with its details hidden.
    bool expand = false;
    if (const XfRegistryKeyPtr key(XfOpenRegistryKeyForRead(kSettings)); key != nullptr) {
        expand = key->GetDword(kResizeValue, 0) != 0;
    }
    // expanded_ starts as true, matching the template's full layout, so false really collapses the
    // dialog here, while true leaves the layout alone and just sets the button's picture.
    SetExpanded(expand);
    (void)SetTimer(kEstimateTimer, 10);
    // Shows the current settings at once; the timer set above brings the first estimate after the
    // dialog is up.
    UpdateControls();
    return true;
}

// Hides or shows the detail controls, shifts the lower controls by the height of the detail marker
// and changes the dialog's height by the same amount. With a marker 120 high, collapsing gives dy
// = -120 and expanding gives +120, so the two cancel out.
void DlgSendMail::SetExpanded(bool expanded) {
    // The shift is relative to where the controls are now, so repeating it for an unchanged state
    // would make them drift.
    if (expanded != expanded_) {
        const HostWindow* detailArea = GetDlgItem(kIdDetailArea);
        const int32_t h = detailArea != nullptr ? detailArea->GetWindowRect().Height() : 0;
        const int32_t dy = expanded ? h : -h;
        for (HostWindow* control : detailControls_) {
            control->Show(expanded ? HostShow::Show : HostShow::Hide);
        }
        for (HostWindow* control : lowerControls_) {
            // The window rectangle is in screen coordinates but a child is moved in client
            // coordinates, hence the conversion. The dialog itself, further down, moves by its
            // screen rectangle.
            const HostRect screen = control->GetWindowRect();
            const HostPoint topLeft = ScreenToClient(HostPoint{screen.left, screen.top});
            control->Move(HostRect{topLeft.x, topLeft.y + dy, topLeft.x + screen.Width(),
                                   topLeft.y + dy + screen.Height()});
        }
        const HostRect outer = GetWindowRect();
        Move(HostRect{outer.left, outer.top, outer.right, outer.bottom + dy});
        expanded_ = expanded;
    }
    // Outside the test above, so that the first call sets a picture even when the state does not
    // change.
    if (detailsButton_ != nullptr) {
        detailsButton_->SetPixmap(expanded_ ? expandedBitmap_.get() : collapsedBitmap_.get());
        detailsButton_->Invalidate();
    }
}

bool DlgSendMail::HasFocus(uint32_t id) const {
    const HostWindow* control = GetDlgItem(id);
    return control != nullptr && HostWindow::GetFocus() == control->Handle();
}

void DlgSendMail::EnableItem(uint32_t id, bool enable) {
    if (HostWindow* control = GetDlgItem(id)) {
        control->Enable(enable);
    }
}

void DlgSendMail::SetItemNumber(uint32_t id, int32_t value) {
    SetItemText(id, XpFormat(u"%d", value).GetView());
}

// Rewrites the controls from the controller's current preset and totals, so the controller holds
// the truth and the controls merely mirror it. Runs on the UI thread; other threads ask for it by
// kUpdateControls.
void DlgSendMail::UpdateControls() {
    if (refreshing_) {
        return;
    }
    // Setting texts can raise change notifications. The flag stops a nested refresh and makes
    // OnNumberChange ignore changes that did not come from the user.
    refreshing_ = true;
    SetItemNumber(kIdCount, controller_->GetContentCount());
    // A negative total means that no size is known. Otherwise bytes are rounded up to whole units
    // of 1024: 1 byte shows 1, 2049 bytes show 3.
    const int64_t total = controller_->GetTotalSize();
    SetItemText(kIdSize,
                total < 0
                    ? std::u16string_view(u"???")
                    : XpFormat(u"%lld", static_cast<long long>((total + 1023) / 1024)).GetView());
    const ConvertParameters& current = controller_->GetCurrentPreset();
    if (auto* presets = dynamic_cast<HostComboBox*>(GetDlgItem(kIdPreset))) {
        const int32_t found = controller_->FindPreset(current);
        // A negative result means that the settings match no preset, so the user-defined entry is
        // selected.
        presets->SetCurSel(found >= 0 ? found : kConvertPresetUserDefined);
    }
    // At most one of the two is true. With original set both are false, which clears both radio
    // buttons and disables the size, ratio and quality fields; the radio buttons stay enabled, and
    // clicking one leaves the original mode.
    const bool maxSize = !current.original && current.setMaxSize;
    const bool zoom = !current.original && !current.setMaxSize;
    for (uint32_t id : {kIdSizeList, kIdWidth, kIdHeight, kIdWidthSpin, kIdHeightSpin}) {
        EnableItem(id, maxSize);
    }
    EnableItem(kIdRatio, zoom);
    EnableItem(kIdQuality, !current.original);
    if (auto* radio = dynamic_cast<HostButton*>(GetDlgItem(kIdMaxSize))) {
        radio->SetCheck(maxSize ? 1 : 0);
    }
    if (auto* radio = dynamic_cast<HostButton*>(GetDlgItem(kIdZoom))) {
        radio->SetCheck(zoom ? 1 : 0);
    }
    for (const auto& [id, value] : {std::pair{kIdWidth, current.width},
                                    {kIdHeight, current.height},
                                    {kIdRatio, current.zoomRatio}}) {
        // The field being edited is left alone, or the clamped value would replace the text under
        // the user's caret: an emptied box would turn into 1 at once.
        if (!HasFocus(id)) {
            SetItemNumber(id, value);
        }
    }
    if (auto* sizes = dynamic_cast<HostComboBox*>(GetDlgItem(kIdSizeList))) {
        const int manual = sizes->GetCount() - 1;
        int selected = manual;
        // Searched only while presetSize is set. A 640 x 640 taken through the manual entry thus
        // stays on that entry instead of jumping to the listed size.
        for (int i = 0; current.presetSize && i < manual; ++i) {
            if (sizes->GetItemData(i) == SizeData(current.width, current.height)) {
                selected = i;
                break;
            }
        }
        sizes->SetCurSel(selected);
    }
    if (auto* qualities = dynamic_cast<HostComboBox*>(GetDlgItem(kIdQuality))) {
        // Stays -1, no selection, when the preset's quality is none of those listed.
        int selected = -1;
        for (int i = 0; i < qualities->GetCount(); ++i) {
            if (qualities->GetItemData(i) == current.quality) {
                selected = i;
            }
        }
        qualities->SetCurSel(selected);
    }
    for (uint32_t id : {kIdWidthSpin, kIdHeightSpin}) {
        if (HostWindow* spin = GetDlgItem(id)) {
            spin->Invalidate();
        }
    }
    refreshing_ = false;
}

// The common end of the user's edits: the record becomes the user preset, the controls follow, and
// the estimate is put off by delayMs. One timer id is used throughout, so no separate timer piles
// up for each change.
void DlgSendMail::ChangeSettings(ConvertParameters record, uint32_t delayMs) {
    controller_->SetUserPreset(record);
    UpdateControls();
    (void)SetTimer(kEstimateTimer, delayMs);
}

int32_t DlgSendMail::ReadNumber(uint32_t id, int32_t min, int32_t max) const {
    // strtol yields 0 for empty or non-numeric text, which the clamp raises to min: an empty width
    // reads as 1. Trailing characters are dropped, so "12ab" reads as 12.
    const long value = std::strtol(XpToUtf8(XpStringT(GetItemText(id))).c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long>(value, min, max));
}

// final is true when the field loses the focus and false for a change of its text. A text change
// counts only in the focused field and outside a refresh, which filters out numbers written by the
// dialog itself.
void DlgSendMail::OnNumberChange(uint32_t id, bool final) {
    if (!final && (!HasFocus(id) || refreshing_)) {
        return;
    }
    ConvertParameters record = controller_->GetCurrentPreset();
    record.original = false;
    if (id == kIdRatio) {
        record.zoomRatio = ReadNumber(id, 1, kMaxRatio);
    } else {
        const int32_t value = ReadNumber(id, 1, kConvertMaxSide);
        (id == kIdWidth ? record.width : record.height) = value;
        if (final) {
            if (auto* sizes = dynamic_cast<HostComboBox*>(GetDlgItem(kIdSizeList))) {
                // Keeps the finished size as the data of the manual entry, the last one in the
                // list.
                sizes->SetItemData(sizes->GetCount() - 1, SizeData(record.width, record.height));
            }
        }
    }
    // Writes the clamped number back, so the field shows what is really used: 0 becomes 1. While
    // typing goes on this is left out, to spare the text.
    if (final) {
        SetItemNumber(id, id == kIdRatio ? record.zoomRatio
                                         : (id == kIdWidth ? record.width : record.height));
    }
    // Typing gets the longer delay, as more digits are likely to follow.
    ChangeSettings(record, final ? 1000 : 2000);
}

void DlgSendMail::OnSizeListChange() {
    auto* sizes = dynamic_cast<HostComboBox*>(GetDlgItem(kIdSizeList));
    if (sizes == nullptr || sizes->GetCurSel() < 0) {
        return;
    }
    ConvertParameters record = controller_->GetCurrentPreset();
    record.original = false;
    const int selected = sizes->GetCurSel();
    // The manual entry takes its size from the two edits; the others carry theirs in the item
    // data.
    if (selected == sizes->GetCount() - 1) {
        record.width = ReadNumber(kIdWidth, 1, kConvertMaxSide);
        record.height = ReadNumber(kIdHeight, 1, kConvertMaxSide);
        sizes->SetItemData(selected, SizeData(record.width, record.height));
        record.presetSize = false;
    } else {
        // Reverses SizeData: 41943680 / 65536 = 640, and the remainder is 640.
        const intptr_t data = sizes->GetItemData(selected);
        record.width = static_cast<int32_t>(data / 65536);
        record.height = static_cast<int32_t>(data % 65536);
        // The edits do not have the focus while the list is in use, so OnNumberChange ignores the
        // changes these writes cause.
        SetItemNumber(kIdWidth, record.width);
        SetItemNumber(kIdHeight, record.height);
        record.presetSize = true;
    }
    ChangeSettings(record, 1000);
}

void DlgSendMail::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    if (code == HostNotify::kClicked && id == kIdDetails) {
        SetExpanded(!expanded_);
    } else if (code == HostNotify::kClicked && (id == kIdMaxSize || id == kIdZoom)) {
        ConvertParameters record = controller_->GetCurrentPreset();
        record.original = false;
        record.setMaxSize = id == kIdMaxSize;
        ChangeSettings(record, 1000);
    } else if (code == HostNotify::kSelChange && id == kIdSizeList) {
        OnSizeListChange();
    } else if ((code == HostNotify::kChange || code == HostNotify::kKillFocus) &&
               (id == kIdWidth || id == kIdHeight || id == kIdRatio)) {
        // Losing the focus is the final change; it normalises the text and shortens the delay.
        OnNumberChange(id, code == HostNotify::kKillFocus);
    } else if (code == HostNotify::kSelChange && id == kIdQuality) {
        auto* qualities = dynamic_cast<HostComboBox*>(GetDlgItem(kIdQuality));
        if (qualities != nullptr && qualities->GetCurSel() >= 0) {
            ConvertParameters record = controller_->GetCurrentPreset();
            record.original = false;
            record.quality = static_cast<int32_t>(qualities->GetItemData(qualities->GetCurSel()));
            ChangeSettings(record, 1000);
        }
    } else if (code == HostNotify::kSelChange && id == kIdPreset) {
        if (auto* presets = dynamic_cast<HostComboBox*>(GetDlgItem(kIdPreset))) {
            // Goes straight to the controller, not through ChangeSettings, which would overwrite
            // the user preset with the chosen one.
            controller_->SetCurrentPreset(presets->GetCurSel());
        }
        UpdateControls();
        (void)SetTimer(kEstimateTimer, 1000);
    } else if (code == HostNotify::kClicked && id == kIdSend) {
        Send();
    } else {
        HostDialog::OnCommand(id, code, from);
    }
}

void DlgSendMail::OnTimer(uint32_t id) {
    if (id != kEstimateTimer) {
        HostDialog::OnTimer(id);
        return;
    }
    Estimate();
}

// Starts a background conversion that only measures. The result arrives through
// OnControllerNotify, which posts the refresh that shows it. The timer is stopped first, so that
// one change leads to one run.
void DlgSendMail::Estimate() {
    (void)KillTimer(kEstimateTimer);
    ConvertParameters record = controller_->GetCurrentPreset();
    // Marks the job so that OnControllerNotify does not record its error code as a failure of the
    // real conversion.
    record.estimateOnly = true;
    if (controller_->PrepareBatch(record) == 0) {
        controller_->Enqueue(record);
    }
    UpdateControls();
}

// Send: convert into the private folder under a progress dialog, name the pictures that could
// not be read, hand the copies over; a refusal, a cancel, a failed write or a failed hand-over
// returns to editing with the copies kept.
void DlgSendMail::Send() {
    (void)KillTimer(kEstimateTimer);
    // The progress dialog and the prompts run while this dialog still exists; disabled buttons
    // keep a second Send or a cancel from starting meanwhile. Each path that does not close the
    // dialog enables them again below.
    EnableItem(kIdSend, false);
    EnableItem(static_cast<uint32_t>(HostDialogId::kCancel), false);
    SfMapiSendMail mail(this);
    // Keeps this dialog's own bar hidden while DlgProgress shows the same job.
    busy_ = true;
    {
        // Forgets the code of an earlier attempt, which would otherwise be reported again. The
        // lock is needed because dispatcher threads write the value.
        XpSingleLock lock(&jobLock_);
        jobError_ = 0;
    }
    bool sent = false;
    ConvertParameters record = controller_->GetCurrentPreset();
    if (controller_->PrepareBatch(record) == 0) {
        static constexpr XfProgressStep kStep{kFfNotifyConversionProgress, kFfNotifyConversionEnded,
                                              1.0};
        const XpSharedPtr<XfDocument> document = XpMakeShared<XfDocument>();
        // The controller and the progress dialog get the same new document, and both are set up
        // before the job is queued, so no early notification is missed.
        controller_->SetDocument(document);
        DlgProgress progress(nullptr);
        progress.SetTitleKey(u"Messages/FileConversion");
        progress.SetDocument(document);
        progress.SetSteps(&kStep, 1);
        progress.SetCycleCount(1);
        progress.SetWaitForCloseAtEnd(false);
        progress.SetShowDetails(false);
        controller_->Enqueue(record);
        const int32_t ended = progress.DoModal();
        int32_t error = 0;
        {
            // The code is copied out under the lock, so the lock is not held while a message box
            // waits for its answer.
            XpSingleLock lock(&jobLock_);
            error = jobError_;
        }
        const std::vector<XpStringT> produced = controller_->GetProducedFiles();
        // Both must hold: the progress dialog ended with 1 and the controller saw no error. A
        // cancel without a write error passes both branches and returns to editing silently.
        if (ended == 1 && !controller_->HasError()) {
            FfTellConversionSkipped(controller_->GetSkippedSources());
            for (const XpStringT& path : produced) {
                (void)mail.AddAttachment(path);
            }
            busy_ = false;
            if (!produced.empty() && mail.Send() == 0) {
                // Must come before the dialog closes: releasing the controller removes the copies,
                // which the mail program may still have to read.
                controller_->KeepTemporaryFolder();
                sent = true;
            } else {
                FfTellConversion(false, XfGetString(u"Errors/SendMail/NoMailProgram"));
            }
        } else if (error != 0) {
            FfTellConversionWriteError(error, record.targetPaths, produced);
        }
    }
    // Covers the paths that did not reach the hand-over, so that later estimates can show their
    // progress in this dialog's bar.
    busy_ = false;
    if (sent) {
        EndDialog(static_cast<intptr_t>(HostDialogId::kOk));
        return;
    }
    EnableItem(kIdSend, true);
    EnableItem(static_cast<uint32_t>(HostDialogId::kCancel), true);
    (void)SetTimer(kEstimateTimer, 1000);
}

// Dispatcher threads: the bar goes by posted calls, the refreshes by WM_APP+107.
bool DlgSendMail::OnControllerNotify(XpSharedPtr<XfNotification> notification) {
    const int32_t id = notification->GetId();
    // The posted calls capture the bar's pointer and not the dialog, as they run later on the UI
    // thread.
    SfProgressCtrl* bar = progress_;
    auto hideBar = [this, bar] {
        (void)HostMessageQueue::Instance().PostCall(Handle(), [bar] {
            if (bar != nullptr) {
                bar->ShowWindow(HostShow::Hide);
            }
        });
    };
    if (id == kFfNotifyConversionProgress) {
        auto progress = XpSharedPtr<XfNotificationProgress>(notification);
        if (progress && !busy_) {
            // Read here and captured by value, so the posted call does not depend on the
            // notification.
            const int percent = progress->GetPercent();
            (void)HostMessageQueue::Instance().PostCall(Handle(), [bar, percent] {
                if (bar != nullptr) {
                    bar->ShowWindow(HostShow::Show);
                    (void)bar->SetPos(percent);
                }
            });
        }
    } else if (id == kFfNotifyConversionFinished || id == kFfNotifyConversionCancelled) {
        auto data = XpSharedPtr<XfData<ConvertParameters>>(notification->GetData());
        // Estimates and successful jobs leave jobError_ untouched; Send clears it before each
        // attempt and reads it once the progress dialog has closed.
        if (data && !data->value.estimateOnly && data->value.errorCode != 0) {
            XpSingleLock lock(&jobLock_);
            jobError_ = data->value.errorCode;
        }
        hideBar();
        (void)PostToWindow(HostMsg::kUpdateControls);
    }
    return false;
}

intptr_t DlgSendMail::OnMessage(HostMessage& message) {
    // The UI-thread end of the refresh that OnControllerNotify posts.
    if (message.id == HostMsg::kUpdateControls) {
        UpdateControls();
        return 0;
    }
    return HostDialog::OnMessage(message);
}

void DlgSendMail::OnDestroy() {
    // Comes first, so that the controller stops calling into a dialog whose window is going away.
    UnbindController(*controller_);
    (void)KillTimer(kEstimateTimer);
    // If the key cannot be opened, the choice is simply not remembered.
    if (const XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(kSettings)); key != nullptr) {
        (void)key->SetDword(kResizeValue, expanded_ ? 1 : 0);
    }
    HostDialog::OnDestroy();
}
