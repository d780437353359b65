// The zoom bar of the main frame: a tool bar (zoom out, three buttons its slider covers, zoom in)
// whose slider (id 100, 0 .. 1000, never keeping the focus) shows the thumbnail zoom of the main
// browser and follows the frame's ZoomController. Position 500 is the ratio 1.0; below it the
// ratio runs linearly down to 0.5 at 0, above it up to 4.0 at 1000. While the thumb is dragged
// within 40 positions of the middle it snaps to 500; a move of the slider starts a 50 ms timer
// (unless one is pending) whose end gives the ratio to the controller, so a drag changes the zoom
// at most once per 50 ms and the bar is not told its own change back.
//
// Threads: OnZoomChanged may run on a bus dispatcher and only posts to the bar's window;
// everything else on the UI thread.
#pragma once

#include <cstdint>

#include "app/TrevaneToolBar.h"
#include "app/ZoomController.h"
#include "ui/SfNonFocusSliderCtrl.h"

class ToolBarZoomSlider : public TrevaneToolBar, public IZoomObserver {
  public:
    static constexpr uint32_t kIdSlider = 100;
    static constexpr uint32_t kTimerApply = 1122;
    static constexpr uint32_t kApplyDelayMs = 50;
    static constexpr int kPositionMax = 1000;
    static constexpr int kPositionMiddle = 500;
    static constexpr int kSnapDistance = 40;
    // The buttons the slider spans, by index.
    static constexpr int kFirstCoveredItem = 1;
    static constexpr int kLastCoveredItem = 3;

    // The ratio of a slider position, and the position of a ratio (truncated toward zero).
    static double RatioOfPosition(int position);
    static int PositionOfRatio(double ratio);

    ToolBarZoomSlider();
    ~ToolBarZoomSlider() override;

    // The base's images, then the slider over items 1 to 3 and SyncWithZoomController.
    bool LoadButtonImages(uint32_t bitmapId, int pageCount, int paddingX, int paddingY,
                          const uint32_t* imageFlags, int imageFlagCount) override;
    // The slider at the controller's ratio (unless the user drags it), enabled exactly while
    // the controller says zoom is available. Nothing without a controller.
    void SyncWithZoomController();

    // IZoomObserver: the sync is posted to the bar.
    void OnZoomChanged(double zoom) override;

    SfNonFocusSliderCtrl& Slider() { return slider_; }
    bool IsApplyPending() const { return applyTimer_ != 0; }

  protected:
    void OnDestroy() override;
    void OnHScroll(HostScrollCode code, int trackPos, HostWindow* bar) override;
    void OnTimer(uint32_t id) override;

  private:
    SfNonFocusSliderCtrl slider_;
    uint32_t applyTimer_ = 0;
};
