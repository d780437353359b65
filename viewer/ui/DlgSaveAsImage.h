// The name of the new file when the contents viewer saves an edited picture as a new JPEG file
// (dialog template 246): the name box (1233, editable, with the earlier names of the info's
// history section, most recent first) opens with the info's proposed free name; the type box
// (1235) holds the one JPEG entry. The save button (1236) has the info validate the name:
// accepted ends the dialog with OK, a rejected name keeps it open with the focus on the name,
// a declined replacement ends it cancelled. Enter does nothing. The dialog sets the info's
// quality; it neither owns the info nor writes a file. UI thread only.
#pragma once

#include <cstdint>

#include "host/ui/HostDialog.h"

class HostComboBox;
class SfSaveAsOperationInfo;

class DlgSaveAsImage : public HostDialog {
  public:
    static constexpr uint32_t kTemplateId = 246;
    static constexpr uint32_t kIdName = 1233;
    static constexpr uint32_t kIdType = 1235;
    static constexpr uint32_t kIdSave = 1236;
    static constexpr int kNameLimit = 259;
    static constexpr int32_t kQuality = 96;

    // `info` outlives the dialog.
    DlgSaveAsImage(SfSaveAsOperationInfo* info, HostWindow* parent);

    intptr_t DoModal() { return HostDialog::DoModal(parent_); }

  protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;

  private:
    void OnSave();

    SfSaveAsOperationInfo* info_;
    HostWindow* parent_;
    HostComboBox* nameBox_ = nullptr;
    HostComboBox* typeBox_ = nullptr;
};
