/*
 * Shows a print record in a dialog's controls and writes the choices back. OnInitDialog stores
 * each entry's id as item data in the lists, so OnOK can read the chosen id from the selection
 * without searching papers_ or mediaTypes_. Between the two the choices live only in the controls:
 * OnCommand changes just the buttons, and devMode_ is written in OnOK.
 */
#include "host/print/HostPrinterPropertiesDialog.h"

#include <string>

#include "host/ui/HostControls.h"
#include "platform/XpStringT.h"

namespace {

// The number at the start of a text of digits; 0 when it holds none.
int ReadCount(const std::u16string& text) {
    int count = 0;
    for (char16_t c : text) {
        // Reading stops at the first other character: "12a" gives 12, "a12" and an empty text give
        // 0.
        if (c < u'0' || c > u'9') {
            break;
        }
        count = count * 10 + (c - u'0');
        // Checked after each digit, so a long row of digits ends at the limit and cannot go on
        // growing until it overflows.
        if (count > HostPrinterPropertiesDialog::kMaxCopies) {
            return HostPrinterPropertiesDialog::kMaxCopies;
        }
    }
    return count;
}

}  // namespace

HostPrinterPropertiesDialog::HostPrinterPropertiesDialog(std::u16string_view printerName,
                                                         std::vector<HostPrintPaper> papers,
                                                         std::vector<HostPrintMediaType> mediaTypes,
                                                         HostPrintDevMode& devMode)
    : HostDialog(kTemplateId),
      printerName_(printerName),
      papers_(std::move(papers)),
      mediaTypes_(std::move(mediaTypes)),
      devMode_(devMode) {}

bool HostPrinterPropertiesDialog::OnInitDialog() {
    SetText(printerName_ + u" properties");
    // The cast gives null for a missing control or one of another type, and that part of the
    // dialog is then skipped.
    if (auto* paper = dynamic_cast<HostComboBox*>(GetDlgItem(kIdPaperSize))) {
        for (const HostPrintPaper& entry : papers_) {
            const int index = paper->AddString(entry.name);
            // The id is tied to the index that AddString returned, not to the position in papers_,
            // so it stays right if the list orders its entries differently.
            paper->SetItemData(index, entry.id);
            // If no entry has the record's paper, nothing is selected here, and OnOK keeps the old
            // value unless the user picks one.
            if (entry.id == devMode_.paperSize) {
                paper->SetCurSel(index);
            }
        }
    }
    if (auto* media = dynamic_cast<HostComboBox*>(GetDlgItem(kIdMediaType))) {
        for (const HostPrintMediaType& entry : mediaTypes_) {
            const int index = media->AddString(entry.name);
            media->SetItemData(index, static_cast<intptr_t>(entry.id));
            if (entry.id == devMode_.mediaType) {
                media->SetCurSel(index);
            }
        }
    }
    // A value other than portrait is shown as landscape, so one of the two buttons is always the
    // checked one.
    const bool landscape = devMode_.orientation != kHostPrintPortrait;
    if (auto* portrait = dynamic_cast<HostButton*>(GetDlgItem(kIdPortrait))) {
        portrait->SetCheck(landscape ? 0 : 1);
    }
    if (auto* button = dynamic_cast<HostButton*>(GetDlgItem(kIdLandscape))) {
        button->SetCheck(landscape ? 1 : 0);
    }
    XpStringT copies;
    copies.Format(u"%d", static_cast<int>(devMode_.copies));
    SetItemText(kIdCopies, copies.GetView());
    if (auto* edit = dynamic_cast<HostEdit*>(GetDlgItem(kIdCopies))) {
        edit->SetLimitText(kCopiesDigits);
    }
    return HostDialog::OnInitDialog();
}

void HostPrinterPropertiesDialog::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    // The two orientations are one choice.
    if ((id == kIdPortrait || id == kIdLandscape) && code == HostNotify::kClicked) {
        const bool landscape = id == kIdLandscape;
        if (auto* portrait = dynamic_cast<HostButton*>(GetDlgItem(kIdPortrait))) {
            portrait->SetCheck(landscape ? 0 : 1);
        }
        if (auto* button = dynamic_cast<HostButton*>(GetDlgItem(kIdLandscape))) {
            button->SetCheck(landscape ? 1 : 0);
        }
    }
    // The base class gets the command in either case, including the clicks handled above.
    HostDialog::OnCommand(id, code, from);
}

void HostPrinterPropertiesDialog::OnOK() {
    if (auto* paper = dynamic_cast<HostComboBox*>(GetDlgItem(kIdPaperSize))) {
        // A negative index means no selection; the record then keeps its paper. The media type
        // below follows the same rule.
        if (const int index = paper->GetCurSel(); index >= 0) {
            devMode_.paperSize = static_cast<uint16_t>(paper->GetItemData(index));
        }
    }
    if (auto* media = dynamic_cast<HostComboBox*>(GetDlgItem(kIdMediaType))) {
        if (const int index = media->GetCurSel(); index >= 0) {
            devMode_.mediaType = static_cast<uint32_t>(media->GetItemData(index));
        }
    }
    auto* landscape = dynamic_cast<HostButton*>(GetDlgItem(kIdLandscape));
    // Only the landscape button is read, as the other one mirrors it. Without that button the
    // result is portrait.
    devMode_.orientation = landscape != nullptr && landscape->GetCheck() == 1 ? kHostPrintLandscape
                                                                              : kHostPrintPortrait;
    // An empty field, a zero or a text without leading digits reads as 0 and leaves the previous
    // number of copies in place. Larger entries are already held to kMaxCopies.
    if (const int copies = ReadCount(GetItemText(kIdCopies)); copies > 0) {
        devMode_.copies = static_cast<int16_t>(copies);
    }
    // Comes last, so the record is complete before the base class handles OK.
    HostDialog::OnOK();
}
