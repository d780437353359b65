// The question before the content analysis starts on new contents (dialog template 4104,
// banner 330 above the text 4105), with the box 4106 that starts it from now on without
// asking. The choice lives in the program's registry key, section "ContentAnalysis", value
// "StartSetting": 1 starts without asking, 2 never starts, anything else asks. UI thread only.
#pragma once

#include <cstdint>

#include "framework/XfNotification.h"
#include "platform/XpSharedPtr.h"
#include "ui/DlgBannerDialog.h"

class DlgAnalysisConfirm : public DlgBannerDialog {
  public:
    static constexpr uint32_t kTemplateId = 4104;
    static constexpr uint32_t kBitmapBanner = 330;
    static constexpr uint32_t kIdText = 4105;
    static constexpr uint32_t kIdDoNotAsk = 4106;
    static constexpr uint32_t kStartWithoutAsking = 1;
    static constexpr uint32_t kNeverStart = 2;

    explicit DlgAnalysisConfirm(HostWindow* parent = nullptr);

    // The question this dialog answers (the main frame answers it after the dialog), and the
    // number that came with it.
    void SetDocument(XpSharedPtr<XfNotification> question, int32_t value = 0);
    XpSharedPtr<XfNotification> GetDocument() const { return question_; }
    int32_t GetValue() const { return value_; }

    // 1 (OK) or 2 (Cancel) without a window when the stored setting decides; else the
    // dialog's answer.
    int32_t DoModal();

  protected:
    void OnOK() override;

  private:
    XpSharedPtr<XfNotification> question_;
    int32_t value_ = 0;
};
