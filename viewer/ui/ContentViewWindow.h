// The large display area of the contents viewer: it shows the current content through an
// exchangeable painter, lets the user drag a zoomed picture and scroll it with the wheel, and
// turns a double click or Esc into the viewer's close request (App(101)). It reaches the viewer
// only through its ISlideShowControllerTarget and that posted message, and reads the viewer
// controller's state word and slide-show flag through the controller the target returns.
// Its scroll bars exist when it is created with the styles HostStyle::kHScroll and kVScroll.
// UI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "app/VScrollWnd.h"
#include "host/uicore/HostMessage.h"
#include "imaging/XpPixmap.h"
#include "platform/XpSharedPtr.h"
#include "viewer/ui/ContentViewWindowPainter.h"

class DlgSlideShowController;
class ISlideShowControllerTarget;

// Posted to the viewer on a double click or Esc; the viewer ends a running slide show.
constexpr uint32_t kMsgContentViewCloseRequest = HostMsg::App(101);

class ContentViewWindow : public VScrollWnd {
  public:
    ContentViewWindow();
    ~ContentViewWindow() override;

    // The viewer window (receiver of App(101)) and its slide-show interface; null detaches.
    void AttachViewer(HostWindow* viewer, ISlideShowControllerTarget* target);
    // Installs the painter that suits the content the controller now shows; it is laid out by
    // the caller (the painter's SetSourceRect, then SetFitToWindow or Relayout).
    void SetContent(const XpSharedPtr<XpPixmapBase>& pixmap, bool reduced, int width, int height,
                    int aspectX, int aspectY);
    // The same choice for a given state word and placeholder kind (tests without a controller).
    void SetContentForTesting(int32_t state, int placeholderKind,
                              const XpSharedPtr<XpPixmapBase>& pixmap, bool reduced, int width,
                              int height, int aspectX, int aspectY);
    // A Null painter that keeps the display mode and the zoom.
    void ClearContent();
    void Relayout(bool invalidate);
    // Content size with the page step a quarter and the line step an eighth of the view.
    void SetContentSize(int width, int height);
    void FitContentSizeToView();
    void ScrollToPosition(int x, int y);
    void ScrollBy(int dx, int dy) override;

    ContentViewWindowPainter& GetPainter() const { return *painter_; }
    bool IsDragging() const { return dragging_; }

    // The slide show's bar (ContentViewWindowSlideShow.cpp): shown with the hide timer (345,
    // 1000 ms) running; after three ticks in which the pointer rested outside it the bar slides
    // out and the pointer hides, a move of more than 10 pixels brings both back.
    static constexpr uint32_t kTimerHide = 345;
    static constexpr uint32_t kHideTickMs = 1000;
    static constexpr uint32_t kRestedTicks = 3;
    static constexpr int kWakeDistance = 10;
    void ShowSlideShowController();
    void HideSlideShowController();
    // The slide show's context menu (224) at the pointer; only while the bar exists.
    void ShowContextMenu();
    DlgSlideShowController* SlideShowBar() const { return slideShowBar_.get(); }
    bool IsBarAutoHidden() const;

  protected:
    int OnCreate() override;
    void OnPaint(HostCanvas& canvas) override;
    void OnMouseDown(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseUp(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseDoubleClick(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseMove(const HostMouse& mouse) override;
    void OnCaptureLost() override;
    bool OnMouseWheel(const HostMouse& mouse, int delta) override;
    bool OnKeyDown(HostKey key, HostModifiers modifiers) override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
    void OnTimer(uint32_t id) override;
    void OnDestroy() override;

  private:
    void PostCloseRequest();
    void OnHideTimer();
    // A pointer move or right press while the bar exists (screen coordinates).
    void WakeBar(HostPoint cursor, bool show);
    int32_t ControllerState() const;
    void InstallFor(int32_t state, int placeholderKind, const XpSharedPtr<XpPixmapBase>& pixmap,
                    bool reduced, int width, int height, int aspectX, int aspectY);

    std::unique_ptr<ContentViewWindowPainter> painter_;
    HostWindow* viewer_ = nullptr;
    ISlideShowControllerTarget* target_ = nullptr;
    bool menuOpen_ = false;  // the slide show's context menu is tracked
    std::unique_ptr<DlgSlideShowController> slideShowBar_;
    HostPoint previousCursor_;
    HostPoint currentCursor_;
    bool hideTimerRunning_ = false;
    uint32_t idleTicks_ = 0;
    bool dragging_ = false;
    HostPoint dragAnchor_;
};
