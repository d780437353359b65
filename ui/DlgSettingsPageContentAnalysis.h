// The settings dialog's content-analysis page (template 4107), shown only while the analyzer
// is installed: whether the analysis of new contents starts without asking (4110, stored 1),
// asks each time (4111, stored 0, also for a missing or any other value) or does not start
// (4112, stored 2), as "StartSetting" under "ContentAnalysis", the value the analysis question
// reads too. UI thread only.
#pragma once

#include <cstdint>

#include "ui/DlgSettingsPage.h"

class DlgSettingsPageContentAnalysis : public DlgSettingsPage {
  public:
    static constexpr uint32_t kTemplateId = 4107;
    static constexpr uint32_t kIdStartWithoutAsking = 4110;
    static constexpr uint32_t kIdAskEachTime = 4111;
    static constexpr uint32_t kIdDoNotStart = 4112;

    DlgSettingsPageContentAnalysis();
    ~DlgSettingsPageContentAnalysis() override;

    bool Apply() override;

  protected:
    bool OnInitDialog() override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
};
