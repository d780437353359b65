// A slider whose thumb jumps to the clicked point instead of moving by a page, drawn with the
// visual styles while a "TRACKBAR" theme is open (no ticks then) and by the window layer's own
// drawing otherwise. A press beside the thumb but above or below its rows is ignored
// altogether; a press on the channel sets the position over the span from channel left + w / 2
// to channel right - (w + 1) / 2 (w the thumb's width) and lets the press go on, which then
// drags the thumb; at the minimum or maximum no drag follows: the parent is posted
// kThumbPosition once and the press goes no further. The position arithmetic runs in 64 bits, so no
// range overflows it. The thumb looks hot while the pointer is over it. UI thread only.
#pragma once

#include <cstdint>

#include "host/ui/HostControls.h"
#include "ui/SfUxTheme.h"

class SfDirectSliderCtrl : public HostSlider {
  public:
    // The slider's styles; kDownIsLeft is always added.
    explicit SfDirectSliderCtrl(uint32_t sliderStyle = 0);

    // The position a press at (x) gives: min left of the span, max at and right of its end.
    int PositionAt(int x) const;
    bool IsThumbHot() const { return hover_; }

  protected:
    int OnCreate() override;
    bool PreTranslateInput(HostInput& input) override;
    void OnMouseLeave() override;
    bool OnCustomDraw(HostCanvas& canvas) override;
    void OnSettingChange() override;

    bool IsVertical() const { return (GetSliderStyle() & kVertical) != 0; }
    // The thumb's size along the channel.
    int ThumbWidth() const;
    // The span's ends along the channel.
    int SpanStart() const;
    int SpanEnd() const;

    SfUxTheme theme_;

  private:
    void SetHover(bool hover);

    bool hover_ = false;
};
