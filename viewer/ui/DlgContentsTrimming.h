// The contents viewer's modal trimming tool: the picture being edited in a ContentsTrimmingView
// with its crop frame, the aspect presets of the string table ("Strings/Trimming/AspectRatio",
// "Name<n>" and "Value<n>" as "<a>:<b>"), the orientation of a ratio (3003 horizontal gives
// width : height = b : a, 3004 vertical a : b), the zoom buttons, the crop's size below the view
// and a size grip. OK queues the crop through the viewer's controller (Trim) when it differs
// from the current trimming, with the preset and orientation the controller keeps for the next
// time, then accepts the edit state; Cancel changes nothing. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "host/ui/HostResourceIds.h"
#include "host/uicore/HostAccelerators.h"
#include "viewer/ui/DlgContentsEditTool.h"

class ContentsTrimmingView;
class GripCtrl;
class HostComboBox;
class HostImageList;
class HostToolBarCtrl;

class DlgContentsTrimming : public DlgContentsEditTool {
  public:
    static constexpr uint32_t kTemplateId = 3000;
    static constexpr uint32_t kAcceleratorsId = kAcceleratorsEditTool;
    static constexpr uint32_t kIdPreset = 3001;
    static constexpr uint32_t kIdPresetLabel = 3002;
    static constexpr uint32_t kIdHorizontal = 3003;
    static constexpr uint32_t kIdVertical = 3004;
    static constexpr uint32_t kIdSizeText = 3005;
    static constexpr uint32_t kIdGrip = 103;
    static constexpr uint32_t kIdToolBar = 0xE800;
    // The zoom buttons, with the viewer's numbers.
    static constexpr uint32_t kCmdZoomIn = kCmdViewerZoomInButton;
    static constexpr uint32_t kCmdZoomOut = kCmdViewerZoomOutButton;
    static constexpr uint32_t kCmdFit = 5023;
    static constexpr uint32_t kCmdActualSize = 5024;
    // The orientation buttons' strip and the viewer's strip with the zoom cells 3 to 6.
    static constexpr uint32_t kOrientationBitmapId = 259;
    static constexpr uint32_t kZoomBitmapId = 239;
    static constexpr int kOpeningWidth = 640;
    static constexpr int kOpeningHeight = 480;
    static constexpr double kMaxZoom = 8.0;
    static constexpr double kMinZoom = 0.05;

    // Over the viewer dialog, on the controller's current picture.
    DlgContentsTrimming(HostWindow* viewer, FfContentsViewerController* controller);
    ~DlgContentsTrimming() override;

    ContentsTrimmingView* GetView() const { return view_.get(); }
    HostToolBarCtrl* GetToolBar() const { return toolBar_.get(); }
    HostComboBox* GetPresetCombo() const;
    bool IsHorizontal() const { return horizontal_; }
    // One (second, first) pair of the value's numbers per combo item.
    const std::vector<std::pair<int, int>>& GetPresets() const { return presets_; }

  protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
    bool OnNotify(HostNotification& notification, intptr_t& result) override;
    intptr_t OnMessage(HostMessage& message) override;
    void OnSize(HostSizeKind kind, int cx, int cy) override;
    void OnGetMinMaxInfo(HostMinMaxInfo& info) override;
    bool PreTranslateInput(HostInput& input) override;

  private:
    void LoadPresets();
    void CreateToolBar();
    void OnPresetChange();
    void OnZoomCommand(uint32_t command);
    void UpdateSizeText();
    void LayoutControls();

    HostAccelerators accelerators_;
    std::unique_ptr<ContentsTrimmingView> view_;
    std::unique_ptr<GripCtrl> grip_;
    std::unique_ptr<HostToolBarCtrl> toolBar_;
    std::shared_ptr<HostImageList> images_;
    std::shared_ptr<HostImageList> disabledImages_;
    bool horizontal_ = true;
    std::vector<std::pair<int, int>> presets_;
    // The label's place below the combo box's top, kept through the layouts.
    int labelOffsetY_ = 0;
};
