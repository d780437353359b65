// A slider that never keeps the keyboard focus (it goes straight back to the window that had
// it) and whose position the program sets without disturbing a drag: SetPosUnlessTracking does
// nothing from a press until the slider reports kEndScroll. Three marks in the grey-text
// colour, 1 x 2 pixels, at the span's ends and the channel's middle: 2 pixels above the thumb
// with kTop, else at the thumb's bottom. UI thread only.
#pragma once

#include "ui/SfDirectSliderCtrl.h"

class SfNonFocusSliderCtrl : public SfDirectSliderCtrl {
  public:
    using SfDirectSliderCtrl::SfDirectSliderCtrl;

    void SetPosUnlessTracking(int pos);
    bool IsTracking() const { return tracking_; }

  protected:
    void OnSetFocus() override;
    void OnPostPaint(HostCanvas& canvas) override;
    void OnReflectedScroll(HostScrollCode code, int pos) override;

  private:
    bool tracking_ = false;
};
