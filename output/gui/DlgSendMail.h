// The send-by-mail dialog (template 215): the selected pictures converted by one of five presets
// or by the user's own size and quality into a private folder, then handed to the mail program
// (SfMapiSendMail), whose compose window has them attached. The size of the result is
// estimated in the background after each change. The details (size and quality) are shown or
// hidden by the button beside the preset list; the dialog grows or shrinks by their area and
// remembers the choice ("SendMail_resize" of "Settings").
//
// A failed hand-over shows "Errors/SendMail/NoMailProgram" and keeps the dialog with its
// copies; after a successful one the copies stay for the mail program, which may read them
// later. Pictures that could not be read are named in a warning before the mail goes; a failed
// write shows its error and returns to editing.
//
// Threads: everything on the UI thread except OnControllerNotify, which runs on the bus's
// dispatcher threads and only posts to the window.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/ui/HostDialog.h"
#include "output/FfViewFileConversion.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpSharedPtr.h"
#include "ui/UIAdapterForWin.h"

class SfProgressCtrl;
class SfThemePixmapButton;
class XpPixmapBase;

class DlgSendMail : public HostDialog, public UIAdapterForWin<DlgSendMail> {
  public:
    static constexpr uint32_t kTemplateId = 215;
    static constexpr uint32_t kIdCount = 4079;
    static constexpr uint32_t kIdSize = 4080;
    static constexpr uint32_t kIdProgress = 408;
    static constexpr uint32_t kIdPreset = 1161;
    static constexpr uint32_t kIdDetails = 1194;
    static constexpr uint32_t kIdDetailArea = 4090;
    static constexpr uint32_t kIdLowerArea = 4091;
    static constexpr uint32_t kIdMaxSize = 4082;
    static constexpr uint32_t kIdZoom = 4086;
    static constexpr uint32_t kIdSizeList = 4083;
    static constexpr uint32_t kIdWidth = 4092;
    static constexpr uint32_t kIdHeight = 4093;
    static constexpr uint32_t kIdWidthSpin = 4084;
    static constexpr uint32_t kIdHeightSpin = 4085;
    static constexpr uint32_t kIdRatio = 4087;
    static constexpr uint32_t kIdQuality = 4088;
    static constexpr uint32_t kIdSend = 4081;
    static constexpr uint32_t kBitmapCollapsed = 247;
    static constexpr uint32_t kBitmapExpanded = 248;
    static constexpr uint32_t kEstimateTimer = 1010;

    explicit DlgSendMail(HostWindow* parent = nullptr);
    // Releases the controller, which removes the copies unless a mail took them.
    ~DlgSendMail() override;

    void SetContents(const std::vector<XpSharedPtr<BbContents>>& contents);
    int32_t DoModal() { return static_cast<int32_t>(HostDialog::DoModal(parent_)); }

    bool IsExpanded() const { return expanded_; }
    FfViewFileConversion& Controller() { return *controller_; }

    // The controller's callbacks (dispatcher threads): progress and ends are posted to the
    // window; the redraw request does nothing.
    bool OnControllerNotify(XpSharedPtr<XfNotification> notification) override;
    void RequestRedraw() override {}

  protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
    void OnTimer(uint32_t id) override;
    void OnDestroy() override;
    intptr_t OnMessage(HostMessage& message) override;

  private:
    void SetExpanded(bool expanded);
    void UpdateControls();
    // Stores the changed copy of the current preset as the user's and estimates again.
    void ChangeSettings(ConvertParameters record, uint32_t delayMs);
    void OnSizeListChange();
    // The number the edit shows, clamped to [min, max].
    int32_t ReadNumber(uint32_t id, int32_t min, int32_t max) const;
    void OnNumberChange(uint32_t id, bool final);
    void Estimate();
    void Send();
    // A message box with the OK button over the dialog; returns when it is answered.
    void SetItemNumber(uint32_t id, int32_t value);
    bool HasFocus(uint32_t id) const;
    void EnableItem(uint32_t id, bool enable);

    HostWindow* parent_;
    XpSharedPtr<FfViewFileConversion> controller_;
    SfProgressCtrl* progress_ = nullptr;
    SfThemePixmapButton* detailsButton_ = nullptr;
    std::unique_ptr<XpPixmapBase> collapsedBitmap_;
    std::unique_ptr<XpPixmapBase> expandedBitmap_;
    std::vector<HostWindow*> detailControls_;
    std::vector<HostWindow*> lowerControls_;
    bool expanded_ = true;
    bool refreshing_ = false;
    std::atomic<bool> busy_{false};
    mutable XpCriticalSection jobLock_;  // guards the failed job's code below
    int32_t jobError_ = 0;               // the write error of the last real job, from its report
};
