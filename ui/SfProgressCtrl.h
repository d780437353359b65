// The progress bar of the progress, conversion and mail dialogs: the window layer's bar with a
// delayed show and hide (a short operation never shows it, a finished one keeps it a moment), a
// smooth glide to each new position, and a marquee for work of unknown length, drawn as five
// highlight blocks sliding right across the button face. Timers 3001 (show), 3002 (hide), 3003
// (glide) and 3004 (marquee) are the bar's own and die with it. UI thread only: callers on
// other threads reach the bar through their window's posted calls.
#pragma once

#include <cstdint>
#include <memory>

#include "host/ui/HostControls.h"

class HostCanvas;
class SfProgressMarquee;

class SfProgressCtrl : public HostProgressCtrl {
  public:
    static constexpr uint32_t kTimerShow = 3001;
    static constexpr uint32_t kTimerHide = 3002;
    static constexpr uint32_t kTimerGlide = 3003;
    static constexpr uint32_t kTimerMarquee = 3004;
    // The target before anything was asked: the bar's own position is read at first use.
    static constexpr int kUnknownTarget = static_cast<int>(0x80000000u);

    SfProgressCtrl();
    ~SfProgressCtrl() override;

    // Delays in milliseconds; 0 changes the visibility at once.
    void SetShowHideDelays(uint32_t showDelayMs, uint32_t hideDelayMs);
    // The glide runs only when enabled with a total time above 0; fewer than 1 step is 1.
    void SetSmoothAnimation(bool enable, uint32_t totalMs, int steps);
    // Moves to `pos` (gliding while visible); the previous target.
    int SetPos(int pos);
    // The same with `pos` first brought into the bar's range.
    int SetPosClamped(int pos);
    // The target position.
    int GetPos();
    // Shows or hides the bar, each after its delay; a show drops a pending hide.
    void ShowWindow(HostShow how);
    void CancelPendingHide();
    // Starts or stops the drawn marquee, stepping every `intervalMs`.
    void SetMarquee(bool on, uint32_t intervalMs);

    // The drawn marquee's state (tests and its painter).
    bool IsMarqueeRunning() const { return marqueeRunning_; }
    int MarqueePhase() const { return phase_; }
    // The bar's visibility as asked of it, whatever its parent shows.
    bool IsShownFlag() const { return shown_; }

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnTimer(uint32_t id) override;

  private:
    friend class SfProgressMarquee;

    void Apply(bool show);
    void PaintMarquee(HostCanvas& canvas);
    // The block pitch and the number of slots across the bar.
    int BlockPitch() const;
    int SlotCount() const;

    uint32_t showDelayMs_ = 0;
    uint32_t hideDelayMs_ = 0;
    uint32_t pendingTimer_ = 0;  // kTimerShow, kTimerHide or 0
    int selfChange_ = 0;         // inside a show or hide the bar's timer asked for
    bool shown_ = true;

    bool glide_ = true;
    uint32_t glideTotalMs_ = 200;
    int glideSteps_ = 5;
    int glideStep_ = 1;
    int target_ = kUnknownTarget;

    bool marqueeRunning_ = false;
    int phase_ = 0;
    std::unique_ptr<SfProgressMarquee> marquee_;
};
