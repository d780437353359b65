// The file conversion dialog (template 3101): the selected pictures converted into JPEG copies
// fitted into a maximum size or scaled by a ratio, with a quality, into a folder of the user's
// choice, under their own names or names composed of two parts and a number. The size of the
// result is estimated in the background after each change. The folder box keeps the last ten
// folders, the latest first ("FileConversion_TargetPathList" of "Settings"); an empty list
// offers the user's pictures folder.
//
// Pictures that could not be read are named in a warning before the dialog closes; a failed
// write shows its error with the target and returns to editing.
//
// Threads: everything on the UI thread except OnControllerNotify, which runs on the bus's
// dispatcher threads and only posts to the window.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "host/ui/HostDialog.h"
#include "output/FfViewFileConversion.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpSharedPtr.h"
#include "ui/UIAdapterForWin.h"

class HostComboBox;
class SfProgressCtrl;

class DlgFileConversion : public HostDialog, public UIAdapterForWin<DlgFileConversion> {
  public:
    static constexpr uint32_t kTemplateId = 3101;
    static constexpr uint32_t kIdCount = 1143;
    static constexpr uint32_t kIdSize = 1144;
    static constexpr uint32_t kIdProgress = 1153;
    static constexpr uint32_t kIdMaxSize = 1186;
    static constexpr uint32_t kIdZoom = 1187;
    static constexpr uint32_t kIdSizeList = 1160;
    static constexpr uint32_t kIdWidth = 1189;
    static constexpr uint32_t kIdWidthSpin = 1190;
    static constexpr uint32_t kIdHeight = 1191;
    static constexpr uint32_t kIdHeightSpin = 1192;
    static constexpr uint32_t kIdRatio = 1193;
    static constexpr uint32_t kIdQuality = 4095;
    static constexpr uint32_t kIdFolder = 1188;
    static constexpr uint32_t kIdBrowse = 4094;
    static constexpr uint32_t kIdModifyName = 1163;
    static constexpr uint32_t kIdPreType = 1197;
    static constexpr uint32_t kIdPreText = 1199;
    static constexpr uint32_t kIdPostType = 1198;
    static constexpr uint32_t kIdPostText = 1128;
    static constexpr uint32_t kIdStartLabel = 1230;
    static constexpr uint32_t kIdStartNumber = 1231;
    static constexpr uint32_t kIdStartSpin = 1232;
    static constexpr uint32_t kIdSample = 1201;
    static constexpr uint32_t kIdStart = 1253;
    static constexpr uint32_t kEstimateTimer = 1010;
    static constexpr int kMaxFolders = 10;

    explicit DlgFileConversion(HostWindow* parent = nullptr);
    // Releases the controller, which saves the user's settings.
    ~DlgFileConversion() override;

    void SetContents(const std::vector<XpSharedPtr<BbContents>>& contents);
    int32_t DoModal() { return static_cast<int32_t>(HostDialog::DoModal(parent_)); }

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
    void UpdateControls();
    // Stores the changed copy of the current preset as the user's; a delay (ms) estimates
    // again after it, 0 does not (names, folder and start number leave the size alone).
    void ChangeSettings(const ConvertParameters& record, uint32_t delayMs);
    void OnSizeListChange();
    // The number the edit shows, clamped to [min, max].
    int32_t ReadNumber(uint32_t id, int32_t min, int32_t max) const;
    void OnNumberChange(uint32_t id, bool final);
    void OnNameChange(uint32_t id, HostNotifyCode code);
    void OnStartNumberChange(bool final);
    // The folder as typed (or browsed): it becomes the destination and goes to the top of
    // the list.
    void OnFolderTyped();
    void OnFolderChosen();
    // Moves the entry to the top and selects it; a new one is inserted and the eleventh goes.
    void MoveFolderToTop(const XpStringT& folder);
    void Browse();
    void Estimate();
    void Start();
    // A message box with the OK button over the dialog; returns when it is answered.
    HostComboBox* Combo(uint32_t id) const;
    void SetItemNumber(uint32_t id, int32_t value);
    bool HasFocus(uint32_t id) const;
    void EnableItem(uint32_t id, bool enable);

    HostWindow* parent_;
    XpSharedPtr<FfViewFileConversion> controller_;
    SfProgressCtrl* progress_ = nullptr;
    bool refreshing_ = false;
    std::atomic<bool> busy_{false};
    mutable XpCriticalSection jobLock_;  // guards the failed job's code below
    int32_t jobError_ = 0;               // the write error of the last real job, from its report
};
