/*
 * Lets the user choose where an export goes and shows how much room it will take there.
 * RefreshVolumeList fills the combo box and volumes_ in step, so that selected_ indexes both, and
 * GetSelectedVolumePath turns it into the path given to the exporter. UpdateInfo rewrites the
 * figures, folds the resize controls in or out and ends in UpdateDiskUsage. Mount changes arrive
 * as a posted message and rebuild the list. OnOK copies the check boxes and the size into members,
 * so the getters need no window.
 */
#include "output/gui/DlgExportDCF.h"

#include <cmath>

#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "host/qtdraw/HostFont.h"
#include "host/qtdraw/HostTextLayout.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostCursor.h"
#include "host/uicore/HostMessageQueue.h"
#include "output/gui/FfDCFExporter.h"
#include "platform/XpDriveEnumerator.h"
#include "platform/XpFormat.h"
#include "platform/XpVolume.h"

namespace {

constexpr double kMegaByte = 1048576.0;

}  // namespace

DlgExportDCF::DlgExportDCF(FfDCFExporter* exporter, HostWindow* parent)
    : HostDialog(kTemplateId),
      XpVolumeWatchDogWrapper(1, true),
      parent_(parent),
      exporter_(exporter) {}

DlgExportDCF::~DlgExportDCF() {
    if (watching_) {
        (void)Stop();
        (void)UnregisterCallback(this);
    }
}

bool DlgExportDCF::OnInitDialog() {
    (void)HostDialog::OnInitDialog();
    // The order matters: the crop box must have its final height before resizeAreaHeight_ is
    // measured, and UpdateInfo at the end needs that height to fold the dialog up when resizing is
    // off.
    FitCropCheckHeight();
    HostWindow* resize = GetDlgItem(kIdResize);
    HostWindow* crop = GetDlgItem(kIdCrop);
    if (resize != nullptr && crop != nullptr) {
        // The distance between the two bottoms is what the size controls and the crop box add to
        // the dialog. With the resize box ending at 200 and the crop box at 260, UpdateInfo moves
        // the buttons by 60.
        resizeAreaHeight_ = crop->GetWindowRect().bottom - resize->GetWindowRect().bottom;
    }
    RefreshVolumeList();
    FillSizeList();
    if (exporter_ != nullptr) {
        exporter_->SetDestination(GetSelectedVolumePath());
    }
    UpdateInfo();
    // Registered until the destructor, which stops the watch-dog first.
    watching_ = true;
    (void)RegisterCallback(this);
    (void)Start();
    return true;
}

void DlgExportDCF::FitCropCheckHeight() {
    auto* crop = dynamic_cast<HostButton*>(GetDlgItem(kIdCrop));
    if (crop == nullptr) {
        return;
    }
    const HostFont font = GetFont();
    crop->SetFont(font);
    crop->SetMultiLine(true);
    const int32_t line = font.Metrics().height;
    const HostRect textRect = crop->GetTextRect();
    const int32_t text =
        font.TextExtent(crop->GetText(), textRect.Width(), HostTextFlags::kWordBreak).y;
    const HostRect screen = crop->GetWindowRect();
    int32_t height = screen.Height();
    // Whole lines are added until the text fits: a 16 pixel box with 39 pixels of text and a 13
    // pixel line goes 16, 29, 42, so the dialog grows by 26. The test for line > 0 keeps a font
    // without a height from looping for ever.
    while (line > 0 && height < text) {
        height += line;
    }
    const int32_t grow = height - screen.Height();
    if (grow == 0) {
        return;
    }
    const HostPoint topLeft = ScreenToClient(HostPoint{screen.left, screen.top});
    crop->Move(HostRect{topLeft.x, topLeft.y, topLeft.x + screen.Width(), topLeft.y + height});
    const HostRect client = GetClientRect();
    SetClientSize(client.Width(), client.Height() + grow);
    CenterOver(GetParent());
    MoveItemBy(HostDialogId::kOk, grow);
    MoveItemBy(HostDialogId::kCancel, grow);
}

void DlgExportDCF::RefreshVolumeList() {
    XpStringT prior;
    // The choice is remembered by path, not by index, because indexes shift when a volume comes or
    // goes. On the first call volumes_ is empty, so prior stays empty and removable media are
    // preferred instead.
    if (!volumes_.empty() && selected_ >= 0 && selected_ < static_cast<int>(volumes_.size())) {
        prior = volumes_[static_cast<size_t>(selected_)]->GetPath();
    }
    volumes_.clear();
    auto* list = dynamic_cast<HostComboBox*>(GetDlgItem(kIdVolumes));
    if (list != nullptr) {
        list->ResetContent();
    }
    int sel = 0;
    int card = -1;
    int compactFlash = -1;
    XpDriveEnumerator drives;
    drives.Start(true);
    while (XpSharedPtr<XpAbstractFSObj> next = drives.Next()) {
        XpSharedPtr<XpVolume> volume = XpDynamicPointerCast<XpVolume>(next);
        if (!volume || volume->IsRemote() || (volume->IsCdRom() && !volume->IsWritableCd())) {
            continue;
        }
        const int32_t media = volume->GetMediaType();
        if (media == kXpMediaBuiltInMemory) {
            continue;
        }
        const int index = static_cast<int>(volumes_.size());
        if (!prior.IsEmpty()) {
            if (volume->GetPath() == prior) {
                sel = index;
            }
        } else if (volume->IsRemovable()) {
            // Each removable volume overwrites sel, so the last one wins, unless a card or a
            // CompactFlash was noted. With a fixed disk, a stick, a memory card and a CompactFlash
            // at 0 to 3, sel ends at 3 but card is 2, and 2 is chosen.
            sel = index;
            if (media == kXpMediaMemoryCard) {
                card = index;
            } else if (media == kXpMediaCompactFlash) {
                compactFlash = index;
            }
        }
        if (list != nullptr) {
            list->AddString(volume->GetTitle().GetView());
        }
        // Added in the same pass and after the same filter as the combo box entry, so that a combo
        // box index is also an index into volumes_; OnVolumeSelChange and UpdateDiskUsage rely on
        // that.
        volumes_.push_back(volume);
    }
    // card and compactFlash are set only without a previous choice, so they do not override one. A
    // sel of 0 can mean that the previous choice stands first or that it was not found.
    // IsDrivePresent tells these apart: a volume still mounted stays chosen, while a vanished one
    // falls to the last entry.
    if (card >= 0) {
        sel = card;
    } else if (compactFlash >= 0) {
        sel = compactFlash;
    } else if (sel == 0 && (prior.IsEmpty() || !IsDrivePresent(prior))) {
        sel = volumes_.empty() ? 0 : static_cast<int>(volumes_.size()) - 1;
    }
    const bool any = !volumes_.empty();
    if (any && list != nullptr) {
        list->SetCurSel(sel);
    }
    if (any) {
        selected_ = sel;
    }
    if (HostWindow* ok = GetDlgItem(HostDialogId::kOk)) {
        ok->Enable(any);
    }
    if (list != nullptr) {
        list->Enable(any);
    }
}

void DlgExportDCF::FillSizeList() {
    if (auto* sizes = dynamic_cast<HostComboBox*>(GetDlgItem(kIdSizeList))) {
        // The order is fixed by OnOK, which reads index 1 as HDTV and anything else as VGA.
        sizes->AddString(XfGetString(FfDCFExporterWithResizeConfig::kSizeNameVgaKey).GetView());
        sizes->AddString(XfGetString(FfDCFExporterWithResizeConfig::kSizeNameHdtvKey).GetView());
        sizes->SetCurSel(0);
    }
}

void DlgExportDCF::OnVolumeSelChange() {
    if (auto* list = dynamic_cast<HostComboBox*>(GetDlgItem(kIdVolumes))) {
        selected_ = list->GetCurSel();
    }
    if (exporter_ != nullptr) {
        exporter_->SetDestination(GetSelectedVolumePath());
    }
    UpdateInfo();
}

void DlgExportDCF::OnVolumesChanged() {
    HostWaitCursor wait;
    SetRedraw(false);
    RefreshVolumeList();
    SetRedraw(true);
    Invalidate();
}

void DlgExportDCF::MoveItemBy(uint32_t id, int32_t dy) {
    if (HostWindow* item = GetDlgItem(id)) {
        const HostRect screen = item->GetWindowRect();
        const HostPoint topLeft = ScreenToClient(HostPoint{screen.left, screen.top});
        item->Move(HostRect{topLeft.x, topLeft.y + dy, topLeft.x + screen.right - screen.left,
                            topLeft.y + dy + screen.bottom - screen.top});
    }
}

void DlgExportDCF::UpdateInfo() {
    if (exporter_ != nullptr) {
        SetItemText(kIdCount,
                    XpFormat(u"%ld", static_cast<int32_t>(exporter_->GetCount())).GetView());
        const double x = static_cast<double>(exporter_->GetTotalSize()) / kMegaByte;
        XpStringT size;
        // Truncated before formatting, because the rounding of the format could push a value out
        // of its band: 9.999 shows as 9.99 and 99.97 as 99.9, not as 10.00 and 100.0.
        if (x < 10.0) {
            size = XpFormat(u"%.2f ", std::trunc(x * 100.0) * 0.01);
        } else if (x < 100.0) {
            size = XpFormat(u"%.1f ", std::trunc(x * 10.0) * 0.1);
        } else {
            size = XpFormat(u"%d ", static_cast<int>(x));
        }
        SetItemText(kIdSize, (size + XfGetString(u"Strings/MegaByte")).GetView());
    }
    const bool checked = IsChecked(kIdResize);
    HostWindow* crop = GetDlgItem(kIdCrop);
    // The enabled state of the crop box serves as the record of the current layout. The dialog is
    // folded or unfolded only when it differs from the resize box, so further calls, such as after
    // another volume is picked, do not shift the buttons again.
    if (crop != nullptr && checked != crop->IsEnabled()) {
        for (uint32_t id : {kIdCrop, kIdSizeLabel, kIdSizeList}) {
            if (HostWindow* item = GetDlgItem(id)) {
                item->Enable(checked);
                item->Show(checked ? HostShow::Normal : HostShow::Hide);
            }
        }
        const int32_t dy = checked ? resizeAreaHeight_ : -resizeAreaHeight_;
        MoveItemBy(HostDialogId::kOk, dy);
        MoveItemBy(HostDialogId::kCancel, dy);
        const HostRect client = GetClientRect();
        SetClientSize(client.right - client.left, client.bottom - client.top + dy);
    }
    UpdateDiskUsage();
}

void DlgExportDCF::UpdateDiskUsage() {
    HostWindow* text = GetDlgItem(kIdDiskUsage);
    if (text == nullptr) {
        return;
    }
    const auto* list = dynamic_cast<HostComboBox*>(GetDlgItem(kIdVolumes));
    const int i = list != nullptr ? list->GetCurSel() : -1;
    if (i < 0 || i >= static_cast<int>(volumes_.size()) ||
        volumes_[static_cast<size_t>(i)]->GetTotalBytes() < 0) {
        text->Show(HostShow::Hide);
        return;
    }
    const XpVolume& volume = *volumes_[static_cast<size_t>(i)];
    // Without an exporter nothing is to be written.
    const double total = exporter_ != nullptr ? static_cast<double>(exporter_->GetTotalSize()) : 0;
    // Used space after the export, in tenths of a megabyte. Just under a tenth is added before the
    // floor, so the figure tends upward: 1,098,576 bytes give 11.45 tenths, thus 1.1, where plain
    // truncation would give 1.0.
    const double used = std::floor((static_cast<double>(volume.GetUsedBytes()) + total + 102399.0) /
                                   kMegaByte * 10.0) *
                        0.1;
    const auto size =
        static_cast<int>(std::floor(static_cast<double>(volume.GetTotalBytes()) / kMegaByte));
    const XpStringT usage = XfFormatString(u"StringFormat/DiskUsedPerTotal", used, size) + u" " +
                            XfGetString(u"Strings/MegaByte");
    SetItemText(kIdDiskUsage, usage.GetView());
    text->Show(HostShow::Normal);
}

bool DlgExportDCF::IsDrivePresent(const XpStringT& path) {
    if (path.IsEmpty()) {
        return false;
    }
    const XpStringT root = XpVolume(path).GetPath();
    for (const XpStringT& drive : XpGetLogicalDriveRoots()) {
        if (drive == root) {
            return true;
        }
    }
    return false;
}

void DlgExportDCF::Warn(const XpStringT& key) {
    XpSharedPtr<XfNotificationWarning> warning(
        XpMakeShared<XfNotificationWarning>(XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(),
                                            FfDCFExporter::kIdProgress, XpSharedPtr<XfObject>()));
    warning->SetButtons(kXfButtonOk);
    warning->SetMessage(XfGetString(key));
    XfPostNotification(XpSharedPtr<XfNotification>(warning));
    (void)warning->WaitForAnswer(-1);
}

// The drive is checked again here, since the list can be older than the last mount change while
// the rebuild waits in the message queue. Either warning returns without calling the base class,
// which leaves the dialog open for another choice.
void DlgExportDCF::OnOK() {
    const XpStringT path = GetSelectedVolumePath();
    if (!IsDrivePresent(path)) {
        Warn(u"Warnings/ExportDCF/DestMediaNotFound");
        return;
    }
    const XpVolume volume(path);
    if (exporter_ != nullptr &&
        volume.GetFreeBytesForCaller() <= static_cast<int64_t>(exporter_->GetTotalSize())) {
        Warn(u"Warnings/ExportDCF/NotEnoughDestFreeSpace");
        return;
    }
    resize_ = IsChecked(kIdResize);
    // The crop and size controls are read only with resizing on; otherwise the members keep what
    // they held, at first no cropping and VGA.
    if (resize_) {
        crop_ = IsChecked(kIdCrop);
        const auto* sizes = dynamic_cast<HostComboBox*>(GetDlgItem(kIdSizeList));
        sizeKind_ = sizes != nullptr && sizes->GetCurSel() == 1
                        ? FfDCFExporterWithResizeConfig::kSizeKindHdtv
                        : FfDCFExporterWithResizeConfig::kSizeKindVga;
    }
    HostDialog::OnOK();
}

bool DlgExportDCF::IsChecked(uint32_t id) const {
    const auto* box = dynamic_cast<HostButton*>(GetDlgItem(id));
    return box != nullptr && box->GetCheck() != 0;
}

bool DlgExportDCF::IsResizeChecked() const {
    return resize_;
}

bool DlgExportDCF::IsCropChecked() const {
    return crop_;
}

int32_t DlgExportDCF::GetSizeKind() const {
    return sizeKind_;
}

XpStringT DlgExportDCF::GetSelectedVolumePath() const {
    if (volumes_.empty() || selected_ < 0 || selected_ >= static_cast<int>(volumes_.size())) {
        return XpStringT();
    }
    return volumes_[static_cast<size_t>(selected_)]->GetPath();
}

// The path follows the current selection, but crop and size come from what OnOK stored, so this
// reflects the user's answers only after the dialog was confirmed with resizing on.
XpSharedPtr<FfDCFExporterWithResizeConfig> DlgExportDCF::CreateResizeConfig() {
    return XpMakeShared<FfDCFExporterWithResizeConfig>(GetSelectedVolumePath(), IsCropChecked(),
                                                       GetSizeKind());
}

void DlgExportDCF::PostVolumesChanged() {
    HostMessageQueue::Instance().Post(Handle(), kMsgVolumesChanged);
}

void DlgExportDCF::OnVolumeArrived(const XpStringT& root) {
    (void)root;
    PostVolumesChanged();
}

void DlgExportDCF::OnVolumeRemoved(const XpStringT& root) {
    (void)root;
    PostVolumesChanged();
}

std::vector<XpStringT> DlgExportDCF::VolumePathsForTesting() const {
    std::vector<XpStringT> paths;
    for (const XpSharedPtr<XpVolume>& volume : volumes_) {
        paths.push_back(volume->GetPath());
    }
    return paths;
}

void DlgExportDCF::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    if (id == kIdVolumes && code == HostNotify::kSelChange) {
        OnVolumeSelChange();
        return;
    }
    // No layout code is needed for the click: UpdateInfo sees that the resize box and the crop box
    // disagree and folds the area.
    if (id == kIdResize && code == HostNotify::kClicked) {
        UpdateInfo();
        return;
    }
    HostDialog::OnCommand(id, code, from);
}

intptr_t DlgExportDCF::OnMessage(HostMessage& message) {
    if (message.id == kMsgVolumesChanged) {
        OnVolumesChanged();
        return 0;
    }
    return HostDialog::OnMessage(message);
}
