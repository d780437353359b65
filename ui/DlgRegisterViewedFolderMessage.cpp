/*
 * Puts the application's name in the caption after the base has initialised the dialog, and
 * returns the base's answer unchanged.
 */
#include "ui/DlgRegisterViewedFolderMessage.h"

#include "framework/XfStringsManager.h"

DlgRegisterViewedFolderMessage::DlgRegisterViewedFolderMessage(HostWindow* parent)
    : HostDialog(kTemplateId), parent_(parent) {}

bool DlgRegisterViewedFolderMessage::OnInitDialog() {
    const bool result = HostDialog::OnInitDialog();
    SetText(XfGetString(u"Strings/ApplicationName").GetView());
    return result;
}
