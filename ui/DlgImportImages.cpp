/*
 * Lets the user pick one importer module and shows its comment and picture. The constructor takes
 * the module list, OnInitDialog fills the combo box and preselects the remembered entry, and every
 * later change of selection passes through Update, which rebuilds and repaints the picture. A
 * position in the combo box is used directly as an index into modules_, so both must keep the same
 * order. chosen_ is at once the entry whose picture is built and the index behind
 * GetSelectedImporter. Erasing and painting share GetPictureRect, so the two cover the client area
 * without overlapping.
 */
#include "ui/DlgImportImages.h"

#include "framework/FfApplication.h"
#include "framework/XfRegistryKeys.h"
#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostControls.h"
#include "ui/SfBitmapResource.h"

DlgImportImages::DlgImportImages(HostWindow* parent) : HostDialog(kTemplateId), parent_(parent) {
    // Without an application or a manager modules_ stays empty, and the dialog then opens with an
    // empty list.
    if (FfApplication* application = FfGetApplication()) {
        if (SfImporterModuleManager* manager = application->GetImporterModuleManager()) {
            modules_ = manager->GetModules();
        }
    }
}

DlgImportImages::~DlgImportImages() = default;

SfImporterModulePtr DlgImportImages::GetSelectedImporter() const {
    return chosen_ >= 0 && chosen_ < static_cast<int>(modules_.size()) ? modules_[chosen_]
                                                                       : SfImporterModulePtr();
}

bool DlgImportImages::OnInitDialog() {
    (void)HostDialog::OnInitDialog();
    // The placeholder only marks a position: its centre is taken in client coordinates before the
    // control is destroyed.
    if (HostWindow* place = GetDlgItem(kIdPicturePlace)) {
        const HostRect r = place->GetWindowRect();
        const HostPoint topLeft = ScreenToClient({r.left, r.top});
        centre_ = {topLeft.x + r.Width() / 2, topLeft.y + r.Height() / 2};
        place->Destroy();
    }
    XpStringT last;
    if (const XfRegistryKeyPtr key{XfOpenRegistryKeyForRead(kSection)}) {
        last = key->GetString(kLastSelected, XpStringT());
    }
    list_ = dynamic_cast<HostComboBox*>(GetDlgItem(kIdList));
    if (list_ != nullptr) {
        int preselected = 0;
        for (size_t i = 0; i < modules_.size(); ++i) {
            (void)list_->AddString(modules_[i]->GetVisibleName().GetView());
            // Compares key names, which is what OnOK stores. A stored name that matches no module
            // leaves entry 0 selected.
            if (!last.IsEmpty() && modules_[i]->GetKeyName() == last) {
                preselected = static_cast<int>(i);
            }
        }
        list_->SetCurSel(modules_.empty() ? -1 : preselected);
    }
    // chosen_ is still -1 here, so this first call builds the picture whichever entry is
    // preselected.
    Update();
    if (list_ != nullptr) {
        GotoControl(*list_);
    }
    return false;  // the focus is set
}

void DlgImportImages::Update() {
    const int i = list_ != nullptr ? list_->GetCurSel() : -1;
    if (i < 0 || i >= static_cast<int>(modules_.size())) {
        return;
    }
    SetItemText(kIdComment, modules_[i]->GetComment().GetView());
    // A selection that lands on the same entry again costs neither a rebuild nor a repaint.
    if (i != chosen_) {
        (void)RebuildPicture(i);
        Invalidate(nullptr, true);
        chosen_ = i;
    }
}

XpResult DlgImportImages::RebuildPicture(int index) {
    // Dropped first, so a module without pixels leaves no picture of the previous one behind.
    picture_.reset();
    const XpSharedPtr<XpPixmapBase> image = modules_[index]->GetImage();
    if (!image || image->GetPixelMemory() == nullptr) {
        return kNoPicture;
    }
    picture_ = SfFlattenBitmap(*image, 0, 0, image->GetWidth(), image->GetHeight(),
                               HostSysColors::Get(HostSysColor::ButtonFace));
    return picture_ ? kXpOk : kNoPicture;
}

HostRect DlgImportImages::GetPictureRect() const {
    if (!picture_) {
        return {};
    }
    // With a centre of 100 and a picture 51 wide, left is 100 - 25 = 75 and right is 126.
    const int left = centre_.x - picture_->GetWidth() / 2;
    const int top = centre_.y - picture_->GetHeight() / 2;
    return {left, top, left + picture_->GetWidth(), top + picture_->GetHeight()};
}

void DlgImportImages::OnPaint(HostCanvas& canvas) {
    if (picture_) {
        const HostRect r = GetPictureRect();
        canvas.DrawPixmap(XpPoint(r.left, r.top), *picture_,
                          XpRect(0, 0, picture_->GetWidth(), picture_->GetHeight()));
    }
}

bool DlgImportImages::OnEraseBackground(HostCanvas& canvas) {
    // The face around the picture; the picture's own pixels are painted once, by OnPaint.
    const HostRect c = GetClientRect();
    // Without a picture the hole is an empty rectangle, so the whole client area is filled.
    const HostRect b = picture_ ? GetPictureRect() : HostRect{c.left, c.top, c.left, c.top};
    canvas.FillAround(XpRect(c.left, c.top, c.right, c.bottom),
                      XpRect(b.left, b.top, b.right, b.bottom), HostSysColor::ButtonFace);
    return true;
}

// The rebuild is done here because Update skips it while the selection equals chosen_.
void DlgImportImages::OnSettingChange() {
    HostDialog::OnSettingChange();
    // The picture is flattened on the face colour of now.
    if (chosen_ >= 0) {
        (void)RebuildPicture(chosen_);
    }
    Update();
    Invalidate(nullptr, true);
}

void DlgImportImages::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    if (id == kIdList && code == HostNotify::kSelChange) {
        Update();
        return;
    }
    HostDialog::OnCommand(id, code, from);
}

void DlgImportImages::OnOK() {
    // Read from the list once more; -1 yields no module, and the stored choice is then left as it
    // was.
    chosen_ = list_ != nullptr ? list_->GetCurSel() : -1;
    if (const SfImporterModulePtr module = GetSelectedImporter()) {
        if (const XfRegistryKeyPtr key{XfOpenRegistryKeyForWrite(kSection)}) {
            (void)key->SetString(kLastSelected, module->GetKeyName());
        }
    }
    HostDialog::OnOK();
}
