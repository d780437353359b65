// The settings dialog's calendar page (template 218): the first day of the week (1162, the
// seven long weekday names of the user's locale, Sunday first, each with its number 0-6) and
// whether time spans without pictures are hidden (1264), both kept in the configuration. A
// stored weekday outside 0-6 shows Sunday. UI thread only.
#pragma once

#include <cstdint>

#include "ui/DlgSettingsPage.h"

class DlgSettingsPageCalendar : public DlgSettingsPage {
  public:
    static constexpr uint32_t kTemplateId = 218;
    static constexpr uint32_t kIdFirstWeekday = 1162;
    static constexpr uint32_t kIdHideEmptySpans = 1264;

    DlgSettingsPageCalendar();
    ~DlgSettingsPageCalendar() override;

    bool Apply() override;

  protected:
    bool OnInitDialog() override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
};
