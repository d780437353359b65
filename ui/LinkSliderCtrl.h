// A slider paired with a numeric edit field: each move writes the value into the linked window
// as a decimal text and updates it at once. While the thumb is tracked or dropped, a position
// closer to 0 than the catch width (one channel pixel's worth of the range, rounded up; 0
// before the slider has a channel) snaps the slider to 0. End marks in the grey-text colour,
// 1 x 2 pixels, 2 pixels above the thumb, sit at the span's ends, and at the channel's middle
// when the range goes below 0. UI thread only.
#pragma once

#include "host/uicore/HostWindowHandle.h"
#include "ui/SfDirectSliderCtrl.h"

class LinkSliderCtrl : public SfDirectSliderCtrl {
  public:
    using SfDirectSliderCtrl::SfDirectSliderCtrl;

    // The edit field (not owned; null for none).
    void SetLinkedWindow(HostWindow* window);
    // Positions whose magnitude is below this snap to 0 while tracked.
    int CatchWidth() const;

  protected:
    void OnPostPaint(HostCanvas& canvas) override;
    void OnReflectedScroll(HostScrollCode code, int pos) override;

  private:
    HostWindowHandle linked_;
};
