// The contents viewer's modal red-eye tool (template 3100): the picture in its own view, where
// each click on an eye queues one red-eye correction through the viewer's controller; the tool
// bar picks marking or moving the picture, zooms (x 1.5 up to 8, x 2/3 down to 0.05, fit,
// actual size) and steps back and forth through the corrections. OK keeps them as the picture's
// edit, Cancel restores the picture as it was. It opens at 640 x 480 scaled into nine tenths of
// the viewer, never smaller, and lays its controls out itself. While it is the active window
// the keys + and - zoom (accelerator table 243). UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "host/ui/HostResourceIds.h"
#include "host/uicore/HostAccelerators.h"
#include "viewer/ui/DlgContentsEditTool.h"

class ContentsRedEyeReductionView;
class GripCtrl;
class HostImageList;
class HostToolBarCtrl;

class DlgContentsRedEyeReduction : public DlgContentsEditTool {
  public:
    static constexpr uint32_t kTemplateId = 3100;
    static constexpr uint32_t kAcceleratorsId = 243;
    static constexpr uint32_t kIdToolBarPlaceholder = 1252;
    static constexpr uint32_t kIdToolBar = 0xE800;
    static constexpr uint32_t kIdGrip = 103;
    // The tool bar's commands.
    static constexpr uint32_t kCmdMark = 104;
    static constexpr uint32_t kCmdMove = 105;
    static constexpr uint32_t kCmdZoomIn = kCmdViewerZoomInButton;
    static constexpr uint32_t kCmdZoomOut = kCmdViewerZoomOutButton;
    static constexpr uint32_t kCmdFit = 5023;
    static constexpr uint32_t kCmdActualSize = 5024;
    static constexpr uint32_t kCmdUndo = 5070;
    static constexpr uint32_t kCmdRedo = 5071;
    // The bitmaps of the buttons: the modes, the viewer's strip (zoom cells 3 to 6), undo and
    // redo; 32 x 32 cells.
    static constexpr uint32_t kModeBitmapId = 273;
    static constexpr uint32_t kZoomBitmapId = 239;
    static constexpr uint32_t kUndoBitmapId = 282;
    static constexpr int kCell = 32;
    // The size the dialog opens at, before it is scaled into the viewer.
    static constexpr int kOpenWidth = 640;
    static constexpr int kOpenHeight = 480;
    static constexpr double kMaxZoom = 8.0;
    static constexpr double kMinZoom = 0.05;
    static constexpr double kZoomInStep = 1.5;
    static constexpr double kZoomOutStep = 0.6666666666666666;

    DlgContentsRedEyeReduction(HostWindow* viewer, FfContentsViewerController* controller);
    ~DlgContentsRedEyeReduction() override;

    // The window size the dialog opens at over a parent window of that size: 640 x 480 fitted
    // into nine tenths of it, but 640 x 480 when that is smaller either way (or without one).
    static HostSize OpeningSize(const HostWindow* parent);

    ContentsRedEyeReductionView* View() const { return view_.get(); }
    HostToolBarCtrl* ToolBar() const { return toolBar_.get(); }
    // The buttons' states: zoom in below 8, out above 0.05, undo and redo while steps are left.
    void UpdateButtons();

  protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    void OnOK() override;
    void OnCancel() override;
    void OnSize(HostSizeKind kind, int cx, int cy) override;
    void OnGetMinMaxInfo(HostMinMaxInfo& info) override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
    bool OnNotify(HostNotification& notification, intptr_t& result) override;
    bool PreTranslateInput(HostInput& input) override;
    intptr_t OnMessage(HostMessage& message) override;

  private:
    void CreateToolBar();
    void LayoutControls();
    void SetMode(int mode);
    void ZoomBy(double factor);
    void ActualSize();
    void Step(bool redo);

    HostAccelerators accelerators_;
    std::unique_ptr<ContentsRedEyeReductionView> view_;
    std::unique_ptr<GripCtrl> grip_;
    std::unique_ptr<HostToolBarCtrl> toolBar_;
    std::array<std::shared_ptr<HostImageList>, 2> imageLists_;  // normal, disabled
};
