// The slide show's control bar (template 216): a small modeless topmost window over the content
// view window, flush with its bottom or top edge, with play or pause, previous, next, mute,
// volume down and up, the options menu and the end of the slide show (tool bar 6010), a seek
// slider for movies and burst photos (2011) and its own mixer. It slides out of view when the
// content view window says the mouse rests and back in when it moves; the user drags it along
// its edge or, a quarter of the height away, to the other edge. Its side and left edge are kept
// in the settings section "ContentsViewer". Everything it asks of the viewer goes through the
// viewer's ISlideShowControllerTarget. One object serves every slide show of the window; its
// window exists during one. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/SfSoundVolumeController.h"
#include "host/ui/HostDialog.h"
#include "host/uicore/HostAccelerators.h"
#include "host/uicore/HostMessage.h"

class HostImageList;
class HostToolBarCtrl;
class ISlideShowControllerTarget;
class SfSeekSliderCtrl;

class DlgSlideShowController : public HostDialog {
  public:
    static constexpr uint32_t kTemplateId = 216;
    static constexpr uint32_t kIdToolBar = 6010;
    static constexpr uint32_t kIdSeek = 2011;
    static constexpr uint32_t kBtnPlay = 6015;
    static constexpr uint32_t kBtnPrevious = 6016;
    static constexpr uint32_t kBtnNext = 6017;
    static constexpr uint32_t kBtnMute = 6018;
    static constexpr uint32_t kBtnVolumeDown = 6019;
    static constexpr uint32_t kBtnVolumeUp = 6020;
    static constexpr uint32_t kBtnOptions = 6021;
    static constexpr uint32_t kBtnEnd = 6022;
    static constexpr uint32_t kBitmapId = 255;
    static constexpr uint32_t kSeekPlayedBitmap = 268;
    static constexpr uint32_t kSeekRestBitmap = 270;
    static constexpr uint32_t kSeekThumbBitmap = 266;
    static constexpr uint32_t kOptionsMenuId = 280;
    static constexpr uint32_t kAcceleratorsId = 241;
    static constexpr uint32_t kTimerSlide = 234;
    static constexpr uint32_t kSlideMs = 20;
    static constexpr int kHideStep = 5;
    static constexpr int kShowStep = 20;
    static constexpr int kCell = 24;
    static constexpr size_t kTipMaxChars = 80;
    // From the viewer: wParam -1 refreshes the range and the buttons, another value is the
    // slider's position.
    static constexpr uint32_t kMsgUpdate = HostMsg::App(11);
    static constexpr uint32_t kMsgCreateToolTips = HostMsg::App(200);

    // `parentWindow` is the content view window the bar floats over.
    explicit DlgSlideShowController(HostWindow& parentWindow);
    ~DlgSlideShowController() override;

    void SetTarget(ISlideShowControllerTarget* target) { target_ = target; }
    // Creates the window over the parent (owned by the parent's top level) and shows it.
    bool Open();
    // The mixer closed, then the window destroyed.
    void Close();

    void SetAutoHidden(bool hidden);
    bool IsAutoHidden() const { return hidden_; }
    // Not dragged, no capture on the bar, no menu of the bar open.
    bool CanAutoHide() const;
    // After a size change of the viewer: to its edge, or out of view when hidden.
    void Reposition();
    void UpdatePlayButton();
    void UpdateButtons();

    // What tests read.
    HostToolBarCtrl* ToolBar() const { return toolBar_.get(); }
    SfSeekSliderCtrl* SeekSlider() const { return seekSlider_; }
    bool IsBottomSide() const { return bottomSide_; }
    bool IsSliderRowShown() const { return showSlider_; }
    int SlideOffset() const { return slideOffset_; }
    bool IsSliding() const { return sliding_; }
    int BarHeight() const { return barHeight_; }
    std::u16string ToolTipText(uint32_t id) const;

  protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    void OnOK() override;
    void OnCancel() override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
    bool OnNotify(HostNotification& notification, intptr_t& result) override;
    intptr_t OnMessage(HostMessage& message) override;
    void OnTimer(uint32_t id) override;
    void OnHScroll(HostScrollCode code, int trackPos, HostWindow* bar) override;
    void OnWindowPosChanging(HostWindowPos& pos) override;
    void OnMouseDown(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseMove(const HostMouse& mouse) override;
    void OnMouseUp(HostMouseButton button, const HostMouse& mouse) override;
    void OnCaptureLost() override;
    bool OnMouseWheel(const HostMouse& mouse, int delta) override;
    bool PreTranslateInput(HostInput& input) override;

  private:
    void CreateToolBar();
    void LayoutBar();
    void OnTogglePlay();
    void OnOptionsMenu();
    void OnMixerChange();
    void OnSlideTimer();
    void SetButtonImage(uint32_t id, int image);
    void EnableButton(uint32_t id, bool enable);
    HostRect ParentRect() const;  // the content view window, screen coordinates
    void MoveTo(int x, int y);

    HostWindow* parentWindow_;
    ISlideShowControllerTarget* target_ = nullptr;
    std::unique_ptr<HostToolBarCtrl> toolBar_;
    SfSeekSliderCtrl* seekSlider_ = nullptr;  // bound to the template's control
    std::array<std::shared_ptr<const HostImageList>, 2> images_;
    int barWidth_ = 0;
    int barHeight_ = 0;
    bool hidden_ = false;
    bool showSlider_ = false;
    bool menuOpen_ = false;
    bool muted_ = false;
    bool dragging_ = false;
    HostPoint pressPoint_;
    HostPoint pressBarPos_;
    bool bottomSide_ = true;
    bool bottomSideAtPress_ = true;
    bool sliding_ = false;
    int slideOffset_ = 0;
    bool placing_ = false;  // the bar moves itself: no edge rule
    SfSoundVolumeController mixer_;
    HostAccelerators accelerators_;
};
