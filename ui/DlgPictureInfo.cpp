/*
 * Turns the supported type codes into readable rows: OnInitDialog fills the list box with what
 * CollectTexts returns, and CollectTexts looks up each code's text under its decimal number as
 * key.
 */
#include "ui/DlgPictureInfo.h"

#include <algorithm>

#include "framework/SfSuiteEnvironment.h"
#include "framework/XfApplication.h"
#include "framework/XfStringsManager.h"
#include "host/ui/HostListBox.h"
#include "imaging/XpFormatCheckerContent.h"

DlgPictureInfo::DlgPictureInfo(HostWindow* parent) : HostDialog(kTemplateId), parent_(parent) {}

std::vector<XpStringT> DlgPictureInfo::CollectTexts() {
    std::vector<XpFileType> codes;
    XpFormatCheckerGetSupportedTypes(&codes, SfGetSharedFolder());
    std::vector<XpStringT> texts;
    XfApplication* application = XfGetApplication();
    // Without an application object there is no string table to ask, so the list stays empty.
    if (application == nullptr) {
        return texts;
    }
    for (const XpFileType code : codes) {
        XpStringT name;
        name.Format(u"%d", static_cast<int>(code));
        const XpStringT text = application->GetCommonStrings()->GetStringOrOther(
            XpStringT(u"FileTypeForVersionDialog"), name);
        // The linear search keeps the order of the codes: two codes with the same text give one
        // row, at the place of the first.
        if (!text.IsEmpty() && std::find(texts.begin(), texts.end(), text) == texts.end()) {
            texts.push_back(text);
        }
    }
    return texts;
}

bool DlgPictureInfo::OnInitDialog() {
    const bool result = HostDialog::OnInitDialog();
    if (auto* list = dynamic_cast<HostListBox*>(GetDlgItem(kIdList))) {
        for (const XpStringT& text : CollectTexts()) {
            (void)list->AddString(text.GetView());
        }
    }
    return result;
}
