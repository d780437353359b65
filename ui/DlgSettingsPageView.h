// The settings dialog's view page (template 3106): whether photos align to the grid (1263) and
// the information shown under the thumbnails of the calendar view (1266) and of the folder view
// (1267), each a property id chosen among nothing, the file name, the date taken and the image
// size. A stored property outside these shows "nothing". UI thread only.
#pragma once

#include <cstdint>

#include "ui/DlgSettingsPage.h"

class HostComboBox;

class DlgSettingsPageView : public DlgSettingsPage {
  public:
    static constexpr uint32_t kTemplateId = 3106;
    static constexpr uint32_t kIdAlignToGrid = 1263;
    static constexpr uint32_t kIdCalendarInfo = 1266;
    static constexpr uint32_t kIdFolderInfo = 1267;

    DlgSettingsPageView();
    ~DlgSettingsPageView() override;

    bool Apply() override;

  protected:
    bool OnInitDialog() override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;

  private:
    void FillChoices(HostComboBox& combo, bool calendar, int32_t stored);
};
