// The print dialog: opening, the settings, the printer's options and the handlers. Layout,
// painting and the window's behaviour are in DlgPrintPreviewLayout.cpp.
#include "output/gui/DlgPrintPreview.h"

#include <algorithm>
#include <vector>

#include "browser/core/BbBrowserManager.h"
#include "browser/core/browsers/BbBrowser.h"
#include "browser/view/BbUIView.h"
#include "framework/FfApplication.h"
#include "framework/XfNotification.h"
#include "framework/XfRegistryKeys.h"
#include "framework/XfViewProgress.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostCursor.h"
#include "host/ui/HostIcon.h"
#include "host/ui/HostToolBarCtrl.h"
#include "output/XpPrinter.h"
#include "output/XpPrinterManager.h"
#include "output/gui/DlgDatePrintSettings.h"
#include "platform/XpRegistry.h"
#include "viewer/DecodeCompleteResult.h"

namespace {

// All values lie in one section. LoadSettings and SaveSettings share the first six names,
// RestorePlacement and SavePlacement the last four; a name changed for one side alone would lose
// the user's saved value.
constexpr char16_t kSection[] = u"Print";
constexpr char16_t kPrinterName[] = u"PrinterName";
constexpr char16_t kPrintType[] = u"PrintType";
constexpr char16_t kDatePrint[] = u"DatePrint";
constexpr char16_t kExifPrint[] = u"ExifPrint";
constexpr char16_t kBorderLess[] = u"BorderLess";
constexpr char16_t kPaperSizeId[] = u"PaperSizeId";
constexpr char16_t kNormalLeft[] = u"NormalPosition_Left";
constexpr char16_t kNormalTop[] = u"NormalPosition_Top";
constexpr char16_t kNormalRight[] = u"NormalPosition_Right";
constexpr char16_t kNormalBottom[] = u"NormalPosition_Bottom";

}  // namespace

void DlgPrintPreview::SetStripMaker(StripMaker maker) {
    stripMaker_ = maker;
}

// The constructor of the older system saved the floating-point control word for the destructor
// to restore; the program keeps one rounding mode throughout, so neither does anything here.
DlgPrintPreview::DlgPrintPreview(XpPrinterManager& printers, HostWindow* parent)
    : HostDialog(kTemplateId),
      printers_(printers),
      parent_(parent),
      printManager_(std::make_unique<PrintManager>()),
      controller_(XfMakeSharedView<FfViewPrintPreview>()) {}

// Destroy comes first because OnDestroy works with controller_ and other members. It must also run
// here and not in a base destructor, where the call would no longer reach this class's OnDestroy.
DlgPrintPreview::~DlgPrintPreview() {
    Destroy();
    // The controller may outlive this release by a delivery under way; it no longer reaches the
    // dialog's own viewer link then.
    controller_->SetViewerLink(nullptr);
    // XfReleaseView takes the controller off the bus (and its plug's callbacks with it); the
    // renderer that borrows it goes first.
    printManager_.reset();
    controller_.Reset();
}

int32_t DlgPrintPreview::DoModal() {
    return static_cast<int32_t>(HostDialog::DoModal(Owner()));
}

// The parent given to the constructor wins, then the application's main window. Without either the
// result is null, so callers must test it, as RestorePlacement does.
HostWindow* DlgPrintPreview::Owner() const {
    if (parent_ != nullptr) {
        return parent_;
    }
    HostApplication* application = HostApplication::Instance();
    return application != nullptr ? application->MainWindow() : nullptr;
}

// ---- opening

void DlgPrintPreview::SetContents(BbContentsVector& contents) {
    pages_ = contents;
    controller_->SetContents(contents);
}

void DlgPrintPreview::SetViewerLink(IFfPrintViewerLink* link) {
    controller_->SetViewerLink(link);
}

void DlgPrintPreview::SetViewerPicture(const XpSharedPtr<BbContents>& contents,
                                       const XpSharedPtr<XpPixmapBase>& picture,
                                       const XpRect& rectangle) {
    controller_->SetViewerPicture(contents, picture, rectangle);
}

// Besides passing the picture to the controller, as SetViewerPicture does, this puts it into the
// dialog's own viewer link. The controller reaches that link only after SetWaitEvent has handed it
// over.
void DlgPrintPreview::SetViewerImage(const XpSharedPtr<XpPixmapBase>& picture,
                                     const XpRect& rectangle,
                                     const XpSharedPtr<BbContents>& contents) {
    ownViewerLink_.SetPicture(picture);
    controller_->SetViewerPicture(contents, picture, rectangle);
}

// Stores the event and makes the dialog's own link the controller's viewer link, through the same
// setter that SetViewerLink uses for a caller's link. The link is a member of the dialog, which is
// why the destructor takes it away from the controller again.
void DlgPrintPreview::SetWaitEvent(FfContentsViewDecodeEvent* event) {
    ownViewerLink_.SetWaitEvent(event);
    controller_->SetViewerLink(&ownViewerLink_);
}

// ---- the adapter

bool DlgPrintPreview::OnControllerNotify(XpSharedPtr<XfNotification> notification) {
    if (!notification) {
        return false;
    }
    // A cancel request goes straight to the print manager without a detour through the window's
    // messages. A selection change is only posted: OnMessage receives it and calls
    // OnThumbnailSelected. The result is false in every case, handled or not.
    switch (notification->GetId()) {
        case kXfIdCancelRequest:
            printManager_->RequestCancel();
            break;
        case kFfNotifyDecodeComplete:
        case kFfNotifyPrintPreviewLoaded:
            (void)InvalidateWindow();
            break;
        case kBbUIViewSelectionChanged:
            (void)PostToWindow(kMsgThumbnailSelected);
            break;
        default:
            break;
    }
    return false;
}

void DlgPrintPreview::RequestRedraw() {
    (void)InvalidateWindow();
}

// ---- set-up

bool DlgPrintPreview::OnInitDialog() {
    (void)HostDialog::OnInitDialog();
    // The settings must come first: they name the current printer that SetPrinter fetches next,
    // and they fill the option members that ApplyPrinterOptions sends to it.
    LoadSettings();
    printManager_->SetPrinter(printers_.GetCurrentPrinter());
    ApplyPrinterOptions();
    printManager_->SetPageSource(controller_.get());
    printManager_->SetFillPage(printType_ == 1);
    printManager_->SetDatePrint(datePrint_);

    // Binding precedes the request, so that the notification of a preview that loads at once
    // already finds its way to OnControllerNotify.
    BindController(*controller_);
    controller_->RequestPreviewForCurrent();

    const HostIcon icon = HostIcon::FromResource(kIconId);
    SetIcons(icon, icon);

    CreateToolbarImages();
    CreateToolbar();
    CreateThumbnailList();
    // From here on a change of the client size moves the controls.
    const HostRect client = GetClientRect();
    // The size is recorded before controlsReady_ is set and before RestorePlacement changes the
    // window, so that the first change has a size to be compared with.
    lastClientSize_ = HostSize{client.Width(), client.Height()};
    controlsReady_ = true;
    RestorePlacement();
    LayoutInitial();

    // The order here must agree with the kShown... indices, because entry i is attached to
    // displayers_[i]. For example, kIdPaperList stands at position 3, so
    // displayers_[kShownPaperList] reaches the paper list only while kShownPaperList is 3.
    constexpr std::array<uint32_t, 6> kDisplayed{kIdMediaLabel, kIdMediaType,  kIdPaperName,
                                                 kIdPaperList,  kIdBorderless, kIdExifPrint};
    for (size_t i = 0; i < kDisplayed.size(); ++i) {
        displayers_[i].Attach(this, kDisplayed[i]);
    }
    // The paper list lies over the paper's name; one of the two shows.
    MoveControl(kIdPaperList, ClientRectOf(kIdPaperName));
    // The displayer was attached before the list was moved, so it is given the new rectangle
    // explicitly.
    if (HostWindow* list = GetDlgItem(kIdPaperList)) {
        displayers_[kShownPaperList].SetRect(list->GetWindowRect());
    }
    if (auto* name = dynamic_cast<HostEdit*>(GetDlgItem(kIdPaperName))) {
        name->SetReadOnly(true);
    }
    if (auto* media = dynamic_cast<HostEdit*>(GetDlgItem(kIdMediaType))) {
        media->SetReadOnly(true);
    }

    if (HostButton* fill = Check(kIdFillPage)) {
        fill->SetCheck(printType_ == 1 ? 1 : 0);
    }
    if (HostButton* date = Check(kIdDatePrint)) {
        date->SetCheck(datePrint_ ? 1 : 0);
    }
    // The button for the date settings is usable only while date printing is on; OnDatePrint keeps
    // the same rule after each click.
    if (HostWindow* settings = GetDlgItem(kIdDateSettings)) {
        settings->Enable(datePrint_);
    }

    // The list is filled before the controls are updated, because filling it can replace a saved
    // printer that is no longer present with the default one. The controls then describe the
    // printer that is finally current.
    FillPrinterList();
    UpdatePrinterControls();
    return true;
}

// Without a saved section the default printer is chosen and the option members keep their initial
// values. A saved printer name is taken over unchecked; FillPrinterList later falls back to the
// default if the name is not among the installed ones.
void DlgPrintPreview::LoadSettings() {
    const XfRegistryKeyPtr key{XfOpenRegistryKeyForRead(kSection)};
    if (!key) {
        printers_.SetCurrentPrinterName(printers_.GetDefaultPrinterName());
        return;
    }
    XpStringT name;
    (void)XfRegistryReadString(key.get(), kPrinterName, &name);
    printers_.SetCurrentPrinterName(name);
    (void)XfRegistryReadULong(key.get(), kPrintType, &printType_);
    (void)XfRegistryReadBool(key.get(), kDatePrint, &datePrint_);
    (void)XfRegistryReadBool(key.get(), kExifPrint, &exifPrint_);
    (void)XfRegistryReadBool(key.get(), kBorderLess, &borderless_);
    uint32_t paper = 0;
    // The registry holds 32 bits but the member only 16, so the value is read into a local first.
    // The cast keeps the low 16 bits: 9 stays 9, and 65545 would also become 9. If the read fails,
    // paperSizeId_ keeps its value.
    if (XfRegistryReadULong(key.get(), kPaperSizeId, &paper)) {
        paperSizeId_ = static_cast<uint16_t>(paper);
    }
}

// Writes the members, not the state of the controls, so every handler has to bring its member up
// to date. OnDestroy calls this last, when the strip is already gone. If the key cannot be opened,
// nothing is saved and no error is shown.
void DlgPrintPreview::SaveSettings() {
    const XfRegistryKeyPtr key{XfOpenRegistryKeyForWrite(kSection)};
    if (!key) {
        return;
    }
    (void)key->SetString(kPrinterName, printers_.GetCurrentPrinterName());
    (void)key->SetDword(kPrintType, printType_);
    (void)key->SetBool(kDatePrint, datePrint_);
    (void)key->SetBool(kExifPrint, exifPrint_);
    (void)key->SetBool(kBorderLess, borderless_);
    (void)key->SetDword(kPaperSizeId, paperSizeId_);
}

void DlgPrintPreview::SavePlacement() {
    const XfRegistryKeyPtr key{XfOpenRegistryKeyForWrite(kSection)};
    if (!key) {
        return;
    }
    // The normal rectangle is the one the window has when neither maximized nor minimized, so a
    // maximized dialog does not store the full screen as its size. Coordinates can be negative on
    // a monitor left of or above the primary one; -8 is stored as 4294967288 and turns back into
    // -8 when RestorePlacement casts it.
    const HostRect normal = GetPlacement().normalRect;
    (void)key->SetDword(kNormalLeft, static_cast<uint32_t>(normal.left));
    (void)key->SetDword(kNormalTop, static_cast<uint32_t>(normal.top));
    (void)key->SetDword(kNormalRight, static_cast<uint32_t>(normal.right));
    (void)key->SetDword(kNormalBottom, static_cast<uint32_t>(normal.bottom));
}

void DlgPrintPreview::RestorePlacement() {
    const XfRegistryKeyPtr key{XfOpenRegistryKeyForRead(kSection)};
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t right = 0;
    uint32_t bottom = 0;
    // The left edge alone decides whether a saved position exists; the results of the other three
    // reads are not tested.
    if (key && XfRegistryReadULong(key.get(), kNormalLeft, &left)) {
        (void)XfRegistryReadULong(key.get(), kNormalTop, &top);
        (void)XfRegistryReadULong(key.get(), kNormalRight, &right);
        (void)XfRegistryReadULong(key.get(), kNormalBottom, &bottom);
        // The current placement is fetched and only its normal rectangle replaced, so the other
        // fields keep what the window has now.
        HostPlacement placement = GetPlacement();
        placement.normalRect = HostRect{static_cast<int32_t>(left), static_cast<int32_t>(top),
                                        static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
        SetPlacement(placement);
    } else {
        // With no saved position the dialog gets its minimum size, centred over the owner if that
        // window exists, otherwise at the origin. If the minimum width were 600, an owner at left
        // 100 with width 1000 would give 100 + (1000 - 600) / 2 = 300. An owner narrower than the
        // dialog gives a negative offset, so the dialog overhangs it on both sides.
        HostRect rect{0, 0, kMinWidth, kMinHeight};
        if (const HostWindow* owner = Owner(); owner != nullptr && owner->IsCreated()) {
            const HostRect o = owner->GetWindowRect();
            rect.left = o.left + (o.Width() - kMinWidth) / 2;
            rect.top = o.top + (o.Height() - kMinHeight) / 2;
            rect.right = rect.left + kMinWidth;
            rect.bottom = rect.top + kMinHeight;
        }
        Move(rect);
    }
    // The controls follow the new size now, not when the window layer reports it.
    const HostRect client = GetClientRect();
    FollowClientSize(client.Width(), client.Height());
}

// ---- the printer

HostButton* DlgPrintPreview::Check(uint32_t id) const {
    // Null if the control is missing or is not a button; callers have to test the result before
    // using it.
    return dynamic_cast<HostButton*>(GetDlgItem(id));
}

// Carries the option members to the current printer; the Update... methods carry the printer's
// state back to the members and controls. Options the printer does not support are left out. Paper
// and borderless printing alter the page, so the print manager recomputes its geometry at the end.
// Without a printer nothing happens, not even that.
void DlgPrintPreview::ApplyPrinterOptions() {
    XpPrinter* printer = printers_.GetCurrentPrinter();
    if (printer == nullptr) {
        return;
    }
    if (printer->SupportsExifPrint()) {
        printer->SetExifPrint(exifPrint_);
    }
    if (printer->SupportsBorderless()) {
        printer->SetBorderless(borderless_);
    }
    // The same test decides in UpdatePaperSizes whether the user gets a paper list at all; without
    // the extension the paper's name is only displayed.
    if (printer->HasDriverExtension()) {
        printer->SetPaperSize(paperSizeId_);
    }
    printManager_->UpdatePageGeometry();
}

void DlgPrintPreview::FillPrinterList() {
    auto* list = dynamic_cast<HostComboBox*>(GetDlgItem(kIdPrinter));
    if (list == nullptr) {
        return;
    }
    std::vector<XpStringT> names;
    printers_.GetPrinterNames(names);
    list->ResetContent();
    for (const XpStringT& name : names) {
        (void)list->AddString(name.GetView());
    }
    // Finds a name regardless of case and returns its position, or -1. The position counts entries
    // of names, so it fits the combo box only as long as the box keeps the order in which they
    // were added.
    const auto indexOf = [&](const XpStringT& wanted) {
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i].CompareNoCase(wanted.GetCStr()) == 0) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    // A current printer that is not in the list, for instance one removed since the last session,
    // is replaced by the default printer. If that is missing too, the index stays -1 and no entry
    // is selected.
    int index = indexOf(printers_.GetCurrentPrinterName());
    if (index < 0) {
        printers_.SetCurrentPrinterName(printers_.GetDefaultPrinterName());
        index = indexOf(printers_.GetCurrentPrinterName());
        // The renderer and the options follow the printer that is now current.
        printManager_->SetPrinter(printers_.GetCurrentPrinter());
        ApplyPrinterOptions();
    }
    list->SetCurSel(index);
}

void DlgPrintPreview::UpdateExifPrintOption() {
    XpPrinter* printer = printers_.GetCurrentPrinter();
    if (printer == nullptr) {
        return;
    }
    // The printer's own answer replaces the member, so the box and the value saved later show what
    // the printer really has set, not what was asked of it.
    exifPrint_ = printer->GetExifPrint();
    if (printer->SupportsExifPrint()) {
        displayers_[kShownExifPrint].Show();
        if (HostButton* box = Check(kIdExifPrint)) {
            box->SetCheck(exifPrint_ ? 1 : 0);
        }
    } else {
        displayers_[kShownExifPrint].Hide();
    }
}

void DlgPrintPreview::UpdateBorderlessOption() {
    XpPrinter* printer = printers_.GetCurrentPrinter();
    if (printer == nullptr) {
        return;
    }
    // Works like the EXIF option: the member follows the printer. Support decides only whether the
    // box is shown; whether it can be clicked is settled by EnableBorderlessBox.
    borderless_ = printer->GetBorderless();
    if (printer->SupportsBorderless()) {
        displayers_[kShownBorderless].Show();
        if (HostButton* box = Check(kIdBorderless)) {
            box->SetCheck(borderless_ ? 1 : 0);
        }
    } else {
        displayers_[kShownBorderless].Hide();
    }
}

// Support and availability are separate questions: a printer may support borderless printing and
// still not offer it at the moment. The box is therefore tested again after each change of paper.
void DlgPrintPreview::EnableBorderlessBox(XpPrinter& printer) {
    if (printer.SupportsBorderless()) {
        if (HostWindow* box = GetDlgItem(kIdBorderless)) {
            box->Enable(printer.IsBorderlessAvailable());
        }
    }
}

void DlgPrintPreview::UpdatePaperSizes() {
    XpPrinter* printer = printers_.GetCurrentPrinter();
    if (printer == nullptr) {
        return;
    }
    if (printer->HasDriverExtension()) {
        displayers_[kShownPaperList].Show();
        displayers_[kShownPaperName].Hide();
        if (auto* list = dynamic_cast<HostComboBox*>(GetDlgItem(kIdPaperList))) {
            list->ResetContent();
            std::vector<XpPrinterPaper> papers;
            printer->GetPaperList(papers);
            const XpStringT current = printer->GetPaperName();
            int selected = -1;
            for (const XpPrinterPaper& paper : papers) {
                const int index = list->AddString(paper.name.GetView());
                // The paper's id travels with the entry, so OnPaperSizeChanged can read it back
                // without looking up the name. The index returned by AddString is used, so this
                // also holds if the box orders its entries itself.
                list->SetItemData(index, paper.id);
                // The first entry with the current name is kept; later entries with the same name
                // do not replace it.
                if (selected < 0 && paper.name == current) {
                    selected = index;
                }
            }
            // If no name matches, the first entry is shown as selected. An empty list leaves -1,
            // which selects nothing.
            if (selected < 0 && list->GetCount() > 0) {
                selected = 0;
            }
            list->SetCurSel(selected);
        }
    } else {
        displayers_[kShownPaperList].Hide();
        displayers_[kShownPaperName].Show();
        SetItemText(kIdPaperName, printer->GetPaperName().GetView());
    }
    // The id comes from the printer and not from the selected entry, so it is also right when only
    // the paper's name is shown.
    paperSizeId_ = printer->GetPaperSize();
    EnableBorderlessBox(*printer);
}

void DlgPrintPreview::UpdateMediaType() {
    XpPrinter* printer = printers_.GetCurrentPrinter();
    if (printer == nullptr) {
        return;
    }
    const XpStringT name = printer->GetMediaTypeName();
    // An empty name means there is no media type to show, so the label disappears together with
    // the field.
    if (name.IsEmpty()) {
        displayers_[kShownMediaLabel].Hide();
        displayers_[kShownMediaType].Hide();
    } else {
        displayers_[kShownMediaLabel].Show();
        displayers_[kShownMediaType].Show();
        SetItemText(kIdMediaType, name.GetView());
    }
}

// Overwrites the option members with the printer's values. Choices of the user that are to survive
// must therefore have been sent with ApplyPrinterOptions before, as OnPrinterChanged does.
void DlgPrintPreview::UpdatePrinterControls() {
    UpdateExifPrintOption();
    UpdateBorderlessOption();
    UpdatePaperSizes();
    UpdateMediaType();
}

// ---- handlers

void DlgPrintPreview::OnOK() {
    // Enter prints nothing and closes nothing.
}

// Handled commands return at once; everything else, including other notifications from the same
// controls, goes on to the base class. The previous and next buttons arrive as clicks like the
// ordinary buttons.
void DlgPrintPreview::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    if (code == HostNotify::kSelChange) {
        if (id == kIdPrinter) {
            OnPrinterChanged();
            return;
        }
        if (id == kIdPaperList) {
            OnPaperSizeChanged();
            return;
        }
    }
    if (code == HostNotify::kClicked) {
        switch (id) {
            case kIdPrint:
                OnPrint();
                return;
            case kIdProperties:
                OnPrinterProperties();
                return;
            case kIdDateSettings:
                OnDateSettings();
                return;
            case kIdFillPage:
                OnFillPage();
                return;
            case kIdDatePrint:
                OnDatePrint();
                return;
            case kIdBorderless:
                OnBorderless();
                return;
            case kIdExifPrint:
                OnExifPrint();
                return;
            case kBtnPrevious:
                OnPreviousPage();
                return;
            case kBtnNext:
                OnNextPage();
                return;
            default:
                break;
        }
    }
    HostDialog::OnCommand(id, code, from);
}

// Receives the message OnControllerNotify posted for a new selection in the strip.
intptr_t DlgPrintPreview::OnMessage(HostMessage& message) {
    if (message.id == kMsgThumbnailSelected) {
        OnThumbnailSelected();
        return 0;
    }
    return HostDialog::OnMessage(message);
}

// Any answer but Yes leaves the dialog open as it was. The document name must be set before
// printing starts. Afterwards the close is posted, not carried out here, so this handler has
// returned before the window goes; OnDestroy then unbinds the controller a second time.
void DlgPrintPreview::OnPrint() {
    if (controller_->ConfirmPrint() != kXfButtonYes) {
        return;
    }
    printManager_->SetDocumentName(controller_->GetDocumentName());
    printManager_->PrintWithProgress(*controller_);
    // Finished or cancelled, the dialog's work is done.
    UnbindController(*controller_);
    (void)PostToWindow(HostMsg::kClose);
}

void DlgPrintPreview::OnPrinterProperties() {
    XpPrinter* printer = printers_.GetCurrentPrinter();
    // Only the result 1, the accepted dialog, has changed anything worth reading back. The
    // direction is from printer to controls: calling ApplyPrinterOptions here would put the old
    // members over the choices just made in the driver's dialog.
    if (printer != nullptr && printer->ShowPropertiesDialog(this) == 1) {
        const HostWaitCursor wait;
        UpdatePrinterControls();
        printManager_->UpdatePageGeometry();
    }
    Invalidate();
}

void DlgPrintPreview::OnDateSettings() {
    // The date of the current picture is passed to the dialog; with no current picture an empty
    // XpDateTime takes its place.
    const XpSharedPtr<BbContents> shown = controller_->GetCurrentContent();
    DlgDatePrintSettings dialog(printManager_->GetDatePrintSettings(),
                                shown ? shown->GetOriginalDateTime() : XpDateTime(), this);
    (void)dialog.DoModal();
    Invalidate();
}

void DlgPrintPreview::OnPrinterChanged() {
    const HostWaitCursor wait;
    const XpStringT name(GetItemText(kIdPrinter));
    // Choosing the current printer again ends here, which spares the driver calls and keeps its
    // settings untouched.
    if (name.CompareNoCase(printers_.GetCurrentPrinterName().GetCStr()) == 0) {
        return;
    }
    // The order matters: the name selects the printer, the print manager receives it, the user's
    // options are applied to it, and only then are its values read back. Reading first would
    // replace the user's options with the new printer's defaults.
    printers_.SetCurrentPrinterName(name);
    printManager_->SetPrinter(printers_.GetCurrentPrinter());
    ApplyPrinterOptions();
    UpdatePrinterControls();
    Invalidate();
}

void DlgPrintPreview::OnPaperSizeChanged() {
    auto* list = dynamic_cast<HostComboBox*>(GetDlgItem(kIdPaperList));
    // Without a selection paperSizeId_ stays as it is and is simply applied again.
    if (list != nullptr && list->GetCurSel() >= 0) {
        paperSizeId_ = static_cast<uint16_t>(list->GetItemData(list->GetCurSel()));
    }
    ApplyPrinterOptions();
    // The new paper can change whether borderless printing is available, so the box is updated
    // after the size has reached the printer.
    if (XpPrinter* printer = printers_.GetCurrentPrinter()) {
        EnableBorderlessBox(*printer);
    }
    Invalidate();
}

void DlgPrintPreview::OnFillPage() {
    const HostButton* box = Check(kIdFillPage);
    // The type is kept as a number for the registry: 1 fills the page, 0 does not. A missing box
    // counts as not ticked.
    printType_ = box != nullptr && box->GetCheck() != 0 ? 1 : 0;
    printManager_->SetFillPage(printType_ == 1);
    Invalidate();
}

void DlgPrintPreview::OnDatePrint() {
    const HostButton* box = Check(kIdDatePrint);
    datePrint_ = box != nullptr && box->GetCheck() != 0;
    printManager_->SetDatePrint(datePrint_);
    if (HostWindow* settings = GetDlgItem(kIdDateSettings)) {
        settings->Enable(datePrint_);
    }
    Invalidate();
}

void DlgPrintPreview::OnBorderless() {
    const HostButton* box = Check(kIdBorderless);
    borderless_ = box != nullptr && box->GetCheck() != 0;
    // Passes the choice to the printer and recomputes the page geometry, which must be done before
    // the repaint.
    ApplyPrinterOptions();
    Invalidate(nullptr, true);
}

void DlgPrintPreview::OnExifPrint() {
    const HostButton* box = Check(kIdExifPrint);
    exifPrint_ = box != nullptr && box->GetCheck() != 0;
    ApplyPrinterOptions();
    Invalidate();
}

void DlgPrintPreview::OnPreviousPage() {
    // The page before the first is the first: at index 0, max(0 - 1, 0) gives 0 again.
    ShowPage(std::max(controller_->GetCurrentIndex() - 1, 0));
}

void DlgPrintPreview::OnNextPage() {
    // With three pages the last index is 2, so at index 2 the result is min(3, 2) = 2. With no
    // pages the outer max turns -1 into 0, so the index is never negative.
    const int32_t last = std::max(controller_->GetPageCount() - 1, 0);
    ShowPage(std::min(controller_->GetCurrentIndex() + 1, last));
}

// The controller gets its new page before the page information and the repaint, since both are to
// show that page. The strip is marked here because the change did not come from it.
void DlgPrintPreview::ShowPage(int32_t index) {
    MarkStripItem(index);
    controller_->SetCurrentPage(index);
    UpdatePageInfo();
    Invalidate();
}

void DlgPrintPreview::OnThumbnailSelected() {
    BbContentsVector selected;
    // The strip's choice is passed on as a picture, not as an index, and only the first of several
    // counts. The message was posted, so the strip's browser may be gone by the time it arrives.
    if (stripBrowser_ && stripBrowser_->GetSelectedContents(selected) && !selected.empty()) {
        controller_->SetCurrentContent(selected.front());
        UpdatePageInfo();
        Invalidate();
    }
}

// The controllers are unbound first, so that no more notifications reach a window being taken
// down. The placement is saved while the window still exists to be asked for it.
void DlgPrintPreview::OnDestroy() {
    UnbindController(*controller_);
    SavePlacement();
    if (stripBrowser_) {
        UnbindController(*stripBrowser_);
    }
    // The strip's window goes before the browser whose contents it shows.
    if (strip_) {
        strip_->Destroy();
        strip_.reset();
    }
    if (stripBrowser_) {
        if (FfApplication* application = FfGetApplication();
            application != nullptr && application->GetBrowserManager() != nullptr) {
            // The manager must drop the browser while stripBrowser_ still holds it, because it is
            // told which one by plain pointer. At program end the application or its manager may
            // already be gone, hence the tests.
            application->GetBrowserManager()->RemoveBrowser(stripBrowser_.get());
        }
        stripBrowser_.Reset();
    }
    SaveSettings();
    HostDialog::OnDestroy();
}
