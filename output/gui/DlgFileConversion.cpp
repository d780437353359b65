// The file conversion dialog.
#include "output/gui/DlgFileConversion.h"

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
#include "platform/XpFileOperations.h"
#include "platform/XpFormat.h"
#include "platform/XpSingleLock.h"
#include "platform/XpSpecialFolder.h"
#include "ui/DlgProgress.h"
#include "ui/SfDlgSelectFolder.h"
#include "ui/SfProgressCtrl.h"

namespace {

constexpr const char16_t* kSettings = u"Settings";
constexpr const char16_t* kFolderListValue = u"FileConversion_TargetPathList";
constexpr int32_t kSizeCount = 10;  // n x n for n = 160, 320, ..., 1600
constexpr int32_t kSizeStep = 160;
constexpr std::array<int32_t, 6> kQualities = {100, 90, 80, 70, 60, 50};
constexpr int32_t kMaxRatio = 100;
constexpr int32_t kMaxStartNumber = 9999;
constexpr int kNumberLimit = 5;
constexpr int kNameLimit = 40;

// Packs a size into one item data value: 640 x 480 becomes 640 * 65536 + 480 = 41943520.
// OnSizeListChange takes it apart with / and %, which works only while the height stays below
// 65536.
intptr_t SizeData(int32_t width, int32_t height) {
    return static_cast<intptr_t>(width) * 65536 + height;
}

}  // namespace

DlgFileConversion::DlgFileConversion(HostWindow* parent)
    : HostDialog(kTemplateId),
      parent_(parent),
      controller_(
          XfMakeSharedView<FfViewFileConversion>(FfViewFileConversion::Mode::kFileConversion)) {
    progress_ = BindControl<SfProgressCtrl>(kIdProgress);
    BindController(*controller_);
}

// Releasing the controller in the destructor body, before the members are destroyed, keeps
// jobLock_ and jobError_ alive for a callback that is still running.
DlgFileConversion::~DlgFileConversion() {
    // XfReleaseView unbinds the callbacks before the controller goes.
    controller_.Reset();
}

void DlgFileConversion::SetContents(const std::vector<XpSharedPtr<BbContents>>& contents) {
    controller_->SetContents(contents);
}

HostComboBox* DlgFileConversion::Combo(uint32_t id) const {
    return dynamic_cast<HostComboBox*>(GetDlgItem(id));
}

bool DlgFileConversion::OnInitDialog() {
    (void)HostDialog::OnInitDialog();
    if (progress_ != nullptr) {
        progress_->SetShowHideDelays(0, 1000);
        progress_->ShowWindow(HostShow::Hide);
    }
    // The folder box completes typed folder names (Tab takes the offer).
    if (HostComboBox* folders = Combo(kIdFolder)) {
        folders->EnableFolderCompletion();
    }
    struct Pair {
        uint32_t edit;
        uint32_t spin;
        int32_t min;
        int32_t max;
    };
    // The ranges set here are for the arrows; typed numbers are clamped separately by ReadNumber.
    for (const Pair& pair : {Pair{kIdWidth, kIdWidthSpin, 1, kConvertMaxSide},
                             Pair{kIdHeight, kIdHeightSpin, 1, kConvertMaxSide},
                             Pair{kIdStartNumber, kIdStartSpin, 0, kMaxStartNumber}}) {
        auto* box = dynamic_cast<HostEdit*>(GetDlgItem(pair.edit));
        auto* arrows = dynamic_cast<HostSpinCtrl*>(GetDlgItem(pair.spin));
        if (box != nullptr) {
            box->SetLimitText(kNumberLimit);
        }
        if (arrows != nullptr) {
            arrows->SetRange(pair.min, pair.max);
            arrows->SetBuddy(box, HostSpinCtrl::kSetBuddyInt | HostSpinCtrl::kArrowKeys);
        }
    }
    for (uint32_t id : {kIdPreText, kIdPostText}) {
        if (auto* box = dynamic_cast<HostEdit*>(GetDlgItem(id))) {
            box->SetLimitText(kNameLimit);
        }
    }
    for (uint32_t id : {kIdCount, kIdSize, kIdSample}) {
        if (auto* box = dynamic_cast<HostEdit*>(GetDlgItem(id))) {
            box->SetReadOnly(true);
        }
    }

    if (HostComboBox* sizes = Combo(kIdSizeList)) {
        for (int32_t i = 1; i <= kSizeCount; ++i) {
            const int32_t n = i * kSizeStep;
            const int index =
                sizes->AddString(XfFormatString(u"StringFormat/SizeTimesSize", n, n).GetView());
            sizes->SetItemData(index, SizeData(n, n));
        }
        // The manual entry must stay last, because UpdateControls and OnSizeListChange find it as
        // GetCount() - 1. It gets its item data later, from the numbers in the width and height
        // boxes.
        sizes->AddString(XfGetString(u"Strings/FileConversion/Size/ManualSetting").GetView());
    }
    if (HostComboBox* qualities = Combo(kIdQuality)) {
        for (size_t i = 0; i < kQualities.size(); ++i) {
            // The name number counts down while the index goes up, so quality 100 gets 6 and
            // quality 50 gets 1. The item data holds the quality itself.
            const XpStringT name = XpFormat(u"%d", static_cast<int>(kQualities.size() - i));
            const int index = qualities->AddString(
                XfGetStringOrOther(u"Strings/FileConversion/Quality", name).GetView());
            qualities->SetItemData(index, kQualities[i]);
        }
    }
    for (uint32_t id : {kIdPreType, kIdPostType}) {
        if (HostComboBox* types = Combo(id)) {
            for (const char16_t* key : kConvertFileNameKeys) {
                types->AddString(XfGetString(key).GetView());
            }
        }
    }

    // Stored folders come back in their saved order, latest first, so selecting entry 0 offers the
    // folder used last. Empty strings are dropped and the count stops at kMaxFolders. Only a list
    // left empty falls back to the pictures folder, and only if that exists.
    if (HostComboBox* folders = Combo(kIdFolder)) {
        if (const XfRegistryKeyPtr key(XfOpenRegistryKeyForRead(kSettings)); key != nullptr) {
            for (const XpStringT& folder : key->GetStringList(kFolderListValue, {})) {
                if (!folder.IsEmpty() && folders->GetCount() < kMaxFolders) {
                    folders->AddString(folder.GetView());
                }
            }
        }
        if (folders->GetCount() == 0) {
            const XpStringT pictures = XpGetSpecialFolderPath(kXpSpecialFolderPictures, false);
            if (!pictures.IsEmpty() && XpDirectoryExists(pictures)) {
                folders->AddString(pictures.GetView());
            }
        }
        if (folders->GetCount() > 0) {
            folders->SetCurSel(0);
        }
    }

    (void)SetTimer(kEstimateTimer, 10);
    // Fills the controls at once with what the controller knows so far; the timer set above brings
    // the first estimate once the dialog handles messages.
    UpdateControls();
    return true;
}

bool DlgFileConversion::HasFocus(uint32_t id) const {
    const HostWindow* control = GetDlgItem(id);
    return control != nullptr && HostWindow::GetFocus() == control->Handle();
}

void DlgFileConversion::EnableItem(uint32_t id, bool enable) {
    if (HostWindow* control = GetDlgItem(id)) {
        control->Enable(enable);
    }
}

void DlgFileConversion::SetItemNumber(uint32_t id, int32_t value) {
    SetItemText(id, XpFormat(u"%d", value).GetView());
}

// Writes the controller's current preset into the controls. Setting them can send change
// notifications back into OnCommand, so refreshing_ makes a nested refresh return here and the
// change handlers ignore what was not typed. It is cleared at the very end; a return added in
// between would have to clear it too, or the dialog would stop refreshing.
void DlgFileConversion::UpdateControls() {
    if (refreshing_) {
        return;
    }
    refreshing_ = true;
    SetItemNumber(kIdCount, controller_->GetContentCount());
    const int64_t total = controller_->GetTotalSize();
    // Shown in units of 1024 bytes, rounded up: 1 byte gives 1 and 2049 bytes give 3. The
    // formatted temporary lives until the end of this statement, so its view must not be kept in a
    // variable.
    SetItemText(kIdSize,
                total < 0
                    ? std::u16string_view(u"???")
                    : XpFormat(u"%lld", static_cast<long long>((total + 1023) / 1024)).GetView());

    const ConvertParameters& current = controller_->GetCurrentPreset();
    // A preset with original set matches neither radio button, which leaves both unticked and the
    // size, ratio and quality controls disabled until one of the buttons is clicked.
    const bool maxSize = !current.original && current.setMaxSize;
    const bool zoom = !current.original && !current.setMaxSize;
    if (auto* radio = dynamic_cast<HostButton*>(GetDlgItem(kIdMaxSize))) {
        radio->SetCheck(maxSize ? 1 : 0);
    }
    if (auto* radio = dynamic_cast<HostButton*>(GetDlgItem(kIdZoom))) {
        radio->SetCheck(zoom ? 1 : 0);
    }
    for (uint32_t id : {kIdSizeList, kIdWidth, kIdHeight, kIdWidthSpin, kIdHeightSpin}) {
        EnableItem(id, maxSize);
    }
    EnableItem(kIdRatio, zoom);
    EnableItem(kIdQuality, !current.original);

    for (const auto& [id, value] : {std::pair{kIdWidth, current.width},
                                    {kIdHeight, current.height},
                                    {kIdRatio, current.zoomRatio},
                                    {kIdStartNumber, current.startNumber}}) {
        // The box being typed in is left alone. Emptying the width box makes the record hold 1,
        // and writing that back at once would get in the way of the next digit; OnNumberChange
        // writes the number when the focus leaves.
        if (!HasFocus(id)) {
            SetItemNumber(id, value);
        }
    }

    if (HostComboBox* sizes = Combo(kIdSizeList)) {
        const int manual = sizes->GetCount() - 1;
        int selected = manual;
        // With presetSize off the loop does not run and the manual entry is shown even if the size
        // equals a listed one, so a manual 320 x 320 stays manual. A preset size that matches no
        // entry ends there too.
        for (int i = 0; current.presetSize && i < manual; ++i) {
            if (sizes->GetItemData(i) == SizeData(current.width, current.height)) {
                selected = i;
                break;
            }
        }
        sizes->SetCurSel(selected);
    }
    if (HostComboBox* qualities = Combo(kIdQuality)) {
        int selected = -1;
        for (int i = 0; i < qualities->GetCount(); ++i) {
            if (qualities->GetItemData(i) == current.quality) {
                selected = i;
            }
        }
        qualities->SetCurSel(selected);
    }

    const bool compose = current.modifyFileName;
    if (auto* check = dynamic_cast<HostButton*>(GetDlgItem(kIdModifyName))) {
        check->SetCheck(compose ? 1 : 0);
    }
    for (uint32_t id : {kIdPreType, kIdPostType}) {
        EnableItem(id, compose);
    }
    EnableItem(kIdPreText, compose && current.preFileNameType == kConvertFileNameFixed);
    EnableItem(kIdPostText, compose && current.postFileNameType == kConvertFileNameFixed);
    if (HostComboBox* types = Combo(kIdPreType)) {
        types->SetCurSel(current.preFileNameType);
    }
    if (HostComboBox* types = Combo(kIdPostType)) {
        types->SetCurSel(current.postFileNameType);
    }
    if (!HasFocus(kIdPreText)) {
        SetItemText(kIdPreText, current.preFileName.GetView());
    }
    if (!HasFocus(kIdPostText)) {
        SetItemText(kIdPostText, current.postFileName.GetView());
    }
    const bool numbered = compose && (current.preFileNameType == kConvertFileNameNumber ||
                                      current.postFileNameType == kConvertFileNameNumber);
    for (uint32_t id : {kIdStartLabel, kIdStartNumber, kIdStartSpin}) {
        EnableItem(id, numbered);
    }

    const XpSharedPtr<BbContents> first =
        controller_->GetContentCount() > 0 ? controller_->GetContent(0) : XpSharedPtr<BbContents>();
    SetItemText(kIdSample, FfConvertParametersMakeFileName(
                               current, first ? first->GetFilePath() : XpStringT(), 0)
                               .GetView());

    for (uint32_t id : {kIdWidthSpin, kIdHeightSpin}) {
        if (HostWindow* spin = GetDlgItem(id)) {
            spin->Invalidate();
        }
    }
    refreshing_ = false;
}

// The common way out of the editing handlers: they copy the current preset, change some fields and
// pass the whole record here. A delay of 0, used for names and folders, which do not bear on the
// picture size, asks for no new estimate; otherwise one follows after delayMs.
void DlgFileConversion::ChangeSettings(const ConvertParameters& record, uint32_t delayMs) {
    controller_->SetUserPreset(record);
    UpdateControls();
    if (delayMs != 0) {
        (void)SetTimer(kEstimateTimer, delayMs);
    }
}

// strtol gives 0 for empty or non-numeric text, so with a range of 1 to 100 such input ends at 1.
// A number too large for long saturates and ends at max, as 250 ends at 100.
int32_t DlgFileConversion::ReadNumber(uint32_t id, int32_t min, int32_t max) const {
    const long value = std::strtol(XpToUtf8(XpStringT(GetItemText(id))).c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long>(value, min, max));
}

// Runs while the text changes (final is false) and when the focus leaves (final is true). A change
// counts only if the box has the focus and no refresh is running, since UpdateControls writes to
// the same boxes. The final call skips that test and puts the clamped number back into the box.
void DlgFileConversion::OnNumberChange(uint32_t id, bool final) {
    if (!final && (!HasFocus(id) || refreshing_)) {
        return;
    }
    ConvertParameters record = controller_->GetCurrentPreset();
    if (id == kIdRatio) {
        record.zoomRatio = ReadNumber(id, 1, kMaxRatio);
    } else {
        // presetSize is not touched here. After typing 640 over the width of a listed 320 x 320
        // the record holds 640 x 320, and UpdateControls finds no such entry and shows the manual
        // one.
        record.original = false;
        (id == kIdWidth ? record.width : record.height) = ReadNumber(id, 1, kConvertMaxSide);
        if (final) {
            if (HostComboBox* sizes = Combo(kIdSizeList)) {
                sizes->SetItemData(sizes->GetCount() - 1, SizeData(record.width, record.height));
            }
        }
    }
    if (final) {
        SetItemNumber(id, id == kIdRatio ? record.zoomRatio
                                         : (id == kIdWidth ? record.width : record.height));
    }
    ChangeSettings(record, final ? 1000 : 2000);
}

void DlgFileConversion::OnSizeListChange() {
    HostComboBox* sizes = Combo(kIdSizeList);
    if (sizes == nullptr || sizes->GetCurSel() < 0) {
        return;
    }
    ConvertParameters record = controller_->GetCurrentPreset();
    record.original = false;
    const int selected = sizes->GetCurSel();
    // The manual entry takes what stands in the two boxes, clamped, and remembers it as its item
    // data. A listed entry goes the other way and overwrites the boxes with its unpacked size.
    if (selected == sizes->GetCount() - 1) {
        record.width = ReadNumber(kIdWidth, 1, kConvertMaxSide);
        record.height = ReadNumber(kIdHeight, 1, kConvertMaxSide);
        sizes->SetItemData(selected, SizeData(record.width, record.height));
        record.presetSize = false;
    } else {
        const intptr_t data = sizes->GetItemData(selected);
        record.width = static_cast<int32_t>(data / 65536);
        record.height = static_cast<int32_t>(data % 65536);
        SetItemNumber(kIdWidth, record.width);
        SetItemNumber(kIdHeight, record.height);
        record.presetSize = true;
    }
    ChangeSettings(record, 1000);
}

void DlgFileConversion::OnNameChange(uint32_t id, HostNotifyCode code) {
    if (code == HostNotify::kChange && (!HasFocus(id) || refreshing_)) {
        return;
    }
    ConvertParameters record = controller_->GetCurrentPreset();
    (id == kIdPreText ? record.preFileName : record.postFileName) = XpStringT(GetItemText(id));
    ChangeSettings(record, 0);
}

void DlgFileConversion::OnStartNumberChange(bool final) {
    if (!final && (!HasFocus(kIdStartNumber) || refreshing_)) {
        return;
    }
    ConvertParameters record = controller_->GetCurrentPreset();
    if (final) {
        record.startNumber = ReadNumber(kIdStartNumber, 0, kMaxStartNumber);
        SetItemNumber(kIdStartNumber, record.startNumber);
    } else {
        // Taken unclamped while typing: 12345 stays as it is until the focus leaves, when it
        // becomes 9999. The box is limited to kNumberLimit characters, which keeps the value well
        // within 32 bits.
        record.startNumber = static_cast<int32_t>(
            std::strtol(XpToUtf8(XpStringT(GetItemText(kIdStartNumber))).c_str(), nullptr, 10));
    }
    ChangeSettings(record, 0);
}

// Moves the folder to the front instead of listing it twice: choosing C in A, B, C gives C, A, B.
// The old entry is deleted before the insertion, because inserting first would shift it to found +
// 1. The surplus is cut from the end, so the folder unused for longest goes first.
void DlgFileConversion::MoveFolderToTop(const XpStringT& folder) {
    HostComboBox* folders = Combo(kIdFolder);
    if (folders == nullptr || folder.IsEmpty()) {
        return;
    }
    int found = -1;
    for (int i = 0; i < folders->GetCount(); ++i) {
        if (XpStringT(folders->GetItemText(i)) == folder) {
            found = i;
            break;
        }
    }
    if (found == 0) {
        return;
    }
    if (found > 0) {
        folders->DeleteString(found);
    }
    (void)folders->InsertString(0, folder.GetView());
    folders->SetCurSel(0);
    while (folders->GetCount() > kMaxFolders) {
        folders->DeleteString(folders->GetCount() - 1);
    }
}

void DlgFileConversion::OnFolderTyped() {
    HostComboBox* folders = Combo(kIdFolder);
    if (folders == nullptr) {
        return;
    }
    const XpStringT folder(folders->GetText());
    ConvertParameters record = controller_->GetCurrentPreset();
    record.destinationFolder = folder;
    ChangeSettings(record, 0);
    MoveFolderToTop(folder);
}

void DlgFileConversion::OnFolderChosen() {
    HostComboBox* folders = Combo(kIdFolder);
    if (folders == nullptr || folders->GetCurSel() < 0) {
        return;
    }
    // The text comes from the chosen entry, not from the edit field as in OnFolderTyped, and it is
    // read before MoveFolderToTop changes the indexes.
    const XpStringT folder(folders->GetItemText(folders->GetCurSel()));
    ConvertParameters record = controller_->GetCurrentPreset();
    record.destinationFolder = folder;
    ChangeSettings(record, 0);
    MoveFolderToTop(folder);
}

void DlgFileConversion::Browse() {
    HostComboBox* folders = Combo(kIdFolder);
    if (folders == nullptr) {
        return;
    }
    SfDlgSelectFolder picker(this);
    picker.SetInitialFolder(XpStringT(folders->GetText()));
    picker.SetNewFolderButton(true);
    picker.SetAllowCameraMedia(false);
    if (picker.DoModal() == static_cast<int32_t>(HostDialogId::kOk)) {
        // The picked folder goes through the box, so OnFolderTyped handles it like a typed one; a
        // cancelled picker changes nothing.
        folders->SetText(picker.GetFolder().GetView());
        OnFolderTyped();
    }
}

// Turns control notifications into changes of the preset. Losing the focus is passed on as the
// final call, which for numbers means clamping. Clicking a radio button or choosing a quality also
// clears original, after which UpdateControls enables the matching controls. Whatever is not
// handled goes to the base class.
void DlgFileConversion::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    if (code == HostNotify::kClicked && (id == kIdMaxSize || id == kIdZoom)) {
        ConvertParameters record = controller_->GetCurrentPreset();
        record.original = false;
        record.setMaxSize = id == kIdMaxSize;
        ChangeSettings(record, 1000);
    } else if (code == HostNotify::kSelChange && id == kIdSizeList) {
        OnSizeListChange();
    } else if ((code == HostNotify::kChange || code == HostNotify::kKillFocus) &&
               (id == kIdWidth || id == kIdHeight || id == kIdRatio)) {
        OnNumberChange(id, code == HostNotify::kKillFocus);
    } else if (code == HostNotify::kSelChange && id == kIdQuality) {
        HostComboBox* qualities = Combo(kIdQuality);
        if (qualities != nullptr && qualities->GetCurSel() >= 0) {
            ConvertParameters record = controller_->GetCurrentPreset();
            record.original = false;
            record.quality = static_cast<int32_t>(qualities->GetItemData(qualities->GetCurSel()));
            ChangeSettings(record, 1000);
        }
    } else if (code == HostNotify::kClicked && id == kIdBrowse) {
        Browse();
    } else if (code == HostNotify::kSelChange && (id == kIdPreType || id == kIdPostType)) {
        HostComboBox* types = Combo(id);
        if (types != nullptr && types->GetCurSel() >= 0) {
            ConvertParameters record = controller_->GetCurrentPreset();
            (id == kIdPreType ? record.preFileNameType : record.postFileNameType) =
                types->GetCurSel();
            ChangeSettings(record, 0);
        }
    } else if ((code == HostNotify::kChange || code == HostNotify::kKillFocus) &&
               (id == kIdPreText || id == kIdPostText)) {
        OnNameChange(id, code);
    } else if (code == HostNotify::kClicked && id == kIdModifyName) {
        auto* check = dynamic_cast<HostButton*>(GetDlgItem(kIdModifyName));
        if (!refreshing_ && check != nullptr) {
            ConvertParameters record = controller_->GetCurrentPreset();
            record.modifyFileName = check->GetCheck() == 1;
            ChangeSettings(record, 0);
        }
    } else if (code == HostNotify::kComboKillFocus && id == kIdFolder) {
        OnFolderTyped();
    } else if (code == HostNotify::kSelEndOk && id == kIdFolder) {
        OnFolderChosen();
    } else if ((code == HostNotify::kChange || code == HostNotify::kKillFocus) &&
               id == kIdStartNumber) {
        OnStartNumberChange(code == HostNotify::kKillFocus);
    } else if (code == HostNotify::kClicked && id == kIdStart) {
        Start();
    } else {
        HostDialog::OnCommand(id, code, from);
    }
}

void DlgFileConversion::OnTimer(uint32_t id) {
    if (id != kEstimateTimer) {
        HostDialog::OnTimer(id);
        return;
    }
    Estimate();
}

// Estimates never write, so the folder box is not consulted.
void DlgFileConversion::Estimate() {
    (void)KillTimer(kEstimateTimer);
    // estimateOnly is set on a copy, so the preset in the controller does not turn into an
    // estimate. The result does not come back here: the notification at the end of the job posts a
    // refresh, which then shows the new total.
    ConvertParameters record = controller_->GetCurrentPreset();
    record.estimateOnly = true;
    if (controller_->PrepareBatch(record) == 0) {
        controller_->Enqueue(record);
    }
    UpdateControls();
}

// Start: validate (the controller asks and tells), convert under a progress dialog, name the
// pictures that could not be read and close; a refusal, a cancel or a failed write returns to
// editing with the settings kept, a failed write after showing its error.
void DlgFileConversion::Start() {
    (void)KillTimer(kEstimateTimer);
    // Both buttons are off during the run, so that a second job cannot be started from here and
    // Cancel cannot close the dialog under the first. busy_ keeps the job's progress off this
    // dialog's own bar.
    EnableItem(kIdStart, false);
    EnableItem(static_cast<uint32_t>(HostDialogId::kCancel), false);
    busy_ = true;
    {
        // Dispatcher threads write jobError_ too, hence the lock. It is cleared so that an error
        // of an earlier run is not reported for this one.
        XpSingleLock lock(&jobLock_);
        jobError_ = 0;
    }
    bool done = false;
    ConvertParameters record = controller_->GetCurrentPreset();
    // The controls are read once more, because the record may lag behind them: the folder is
    // passed on only when its box loses the focus or an entry is chosen, and a start number still
    // being typed is not yet clamped.
    if (HostComboBox* folders = Combo(kIdFolder)) {
        record.destinationFolder = XpStringT(folders->GetText());
    }
    if (auto* check = dynamic_cast<HostButton*>(GetDlgItem(kIdModifyName))) {
        record.modifyFileName = check->GetCheck() == 1;
    }
    record.startNumber = ReadNumber(kIdStartNumber, 0, kMaxStartNumber);
    if (controller_->PrepareBatch(record) == 0) {
        static constexpr XfProgressStep kStep{kFfNotifyConversionProgress, kFfNotifyConversionEnded,
                                              1.0};
        const XpSharedPtr<XfDocument> document = XpMakeShared<XfDocument>();
        controller_->SetDocument(document);
        DlgProgress progress(nullptr);
        progress.SetTitleKey(u"Messages/FileConversion");
        progress.SetDocument(document);
        progress.SetSteps(&kStep, 1);
        progress.SetCycleCount(1);
        progress.SetWaitForCloseAtEnd(false);
        progress.SetShowDetails(false);
        // Enqueued before DoModal, which returns only once the progress dialog has closed. The
        // controller and the progress dialog were given the same document beforehand, which links
        // the job to the dialog that follows it.
        controller_->Enqueue(record);
        const int32_t ended = progress.DoModal();
        int32_t error = 0;
        {
            // The error is copied out in a block of its own, so that the lock is not held while
            // the messages below are shown.
            XpSingleLock lock(&jobLock_);
            error = jobError_;
        }
        // Only an end value of 1 without an error closes the dialog. Otherwise jobError_ decides:
        // a non-zero value shows the write error, and 0 returns to editing without a message.
        if (ended == 1 && !controller_->HasError()) {
            FfTellConversionSkipped(controller_->GetSkippedSources());
            done = true;
        } else if (error != 0) {
            FfTellConversionWriteError(error, record.targetPaths, controller_->GetProducedFiles());
        }
    }
    busy_ = false;
    if (done) {
        // Unbound before the dialog ends, so that notifications no longer come to a window that is
        // going away; OnDestroy does the same for the other ways of closing.
        UnbindController(*controller_);
        EndDialog(static_cast<intptr_t>(HostDialogId::kOk));
        return;
    }
    EnableItem(kIdStart, true);
    EnableItem(static_cast<uint32_t>(HostDialogId::kCancel), true);
    (void)SetTimer(kEstimateTimer, 1000);
}

// Dispatcher threads: the bar goes by posted calls, the refreshes by WM_APP+107. A real job's
// progress and end leave the dialog alone (the progress dialog follows them).
bool DlgFileConversion::OnControllerNotify(XpSharedPtr<XfNotification> notification) {
    const int32_t id = notification->GetId();
    SfProgressCtrl* bar = progress_;
    // The bar belongs to the window's thread, so only the posted lambda touches it. The lambda
    // captures the pointer by value, since this function may have returned by the time it runs.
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
        const bool real = data && !data->value.estimateOnly;
        if (real && data->value.errorCode != 0) {
            XpSingleLock lock(&jobLock_);
            // Stored for Start, which reads it after its progress dialog has closed.
            jobError_ = data->value.errorCode;
        }
        // An estimate refreshes the dialog however it ends, and so does a notification without
        // data. A real job does so only when cancelled; Start deals with one that finished.
        if (!real || id == kFfNotifyConversionCancelled) {
            hideBar();
            (void)PostToWindow(HostMsg::kUpdateControls);
        }
    }
    return false;
}

intptr_t DlgFileConversion::OnMessage(HostMessage& message) {
    // The refresh posted by OnControllerNotify arrives here, on the thread that owns the controls.
    if (message.id == HostMsg::kUpdateControls) {
        UpdateControls();
        return 0;
    }
    return HostDialog::OnMessage(message);
}

// Closing keeps the folder list in its order; the controller's release then saves the user's
// settings.
void DlgFileConversion::OnDestroy() {
    UnbindController(*controller_);
    (void)KillTimer(kEstimateTimer);
    if (HostComboBox* folders = Combo(kIdFolder)) {
        // The entries must be read before HostDialog::OnDestroy, while the box can still be used.
        // Their order is that of last use, which OnInitDialog relies on when it selects entry 0.
        std::vector<XpStringT> list;
        for (int i = 0; i < folders->GetCount(); ++i) {
            list.emplace_back(folders->GetItemText(i));
        }
        if (const XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(kSettings)); key != nullptr) {
            (void)key->SetStringList(kFolderListValue, list);
        }
    }
    HostDialog::OnDestroy();
}
