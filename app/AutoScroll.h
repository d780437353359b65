// The auto-scroller of a scrolling window: while the user drags beyond the window's edge (15
// pixels inside it), AutoScrollT keeps scrolling one line per timer firing, faster the farther
// the pointer lies outside (a period of 100, 60 or 20 ms by distance), until the pointer comes
// back, the left button is released or the window goes. AutoScroll scrolls one step at once.
// UI thread only.
#pragma once

#include <cstdint>

#include "host/uicore/HostGeometry.h"

class VScrollWnd;

class AutoScroll {
  public:
    static constexpr int kInset = 15;

    virtual ~AutoScroll() = default;

    virtual void Attach(VScrollWnd* target);
    virtual void Detach();
    // The cursor in the target's client coordinates.
    virtual void Track(HostPoint cursor);
    virtual void Scroll(int dx, int dy);

    VScrollWnd* Target() const { return target_; }

  protected:
    VScrollWnd* target_ = nullptr;
};

class AutoScrollT final : public AutoScroll {
  public:
    static constexpr uint32_t kTimerId = 111;
    static constexpr uint32_t kFirstPeriodMs = 60;

    void Attach(VScrollWnd* target) override;
    void Detach() override;
    void Scroll(int dx, int dy) override;

    bool IsTimerStarted() const { return timerStarted_; }

  private:
    bool timerStarted_ = false;
};

// The distances beyond the client rectangle inset by 15: positive left of or above it,
// negative right of or below it.
HostPoint AutoScrollDistance(const HostRect& client, HostPoint cursor);
// The timer period for the larger distance m (> 0).
uint32_t AutoScrollPeriod(int m);
// One step: a line scroll per non-zero axis, then a posted mouse move at the current pointer
// with the current mouse-key flags.
void AutoScrollStep(VScrollWnd& window, int dx, int dy);
