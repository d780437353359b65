// The seek bar of movie positions, drawn whole from three bitmaps: the played part stretched
// (smoothly) from the left to the thumb, the rest from the thumb to the right, and the thumb,
// a strip of three frames side by side (normal, hover, pressed; the thumb is a third of the
// strip's width). A press puts the thumb's middle at the pointer, captures the mouse and posts
// the parent kThumbTrack; each move while pressed does so again; the release posts kEndScroll.
// The notices are the conventional slider's (HostMsg::kHScroll with the bar as this window);
// the parent reads the whole position with GetPos, which like the range is kept in 64 bits, so
// a range in 100-ns units overflows nothing. Page Up, Page Down, End and Home do nothing;
// arrows and the wheel go on to the parent. Timer 1 re-checks the hover every 10 ms. UI thread
// only.
#pragma once

#include <cstdint>
#include <memory>

#include "host/ui/HostWindow.h"
#include "imaging/XpPixmap.h"

class SfSeekSliderCtrl : public HostWindow {
  public:
    static constexpr uint32_t kTimerHover = 1;
    static constexpr uint32_t kHoverMs = 10;

    SfSeekSliderCtrl();
    ~SfSeekSliderCtrl() override;

    // Replaces the three bitmaps by the resources; one that does not load stays undrawn.
    void LoadBitmaps(uint32_t leftId, uint32_t rightId, uint32_t thumbId);
    // max below min is taken as min.
    void SetRange(int64_t min, int64_t max, bool redraw = true);
    int64_t GetRangeMin() const { return min_; }
    int64_t GetRangeMax() const { return max_; }
    // Clamped to the range.
    void SetPos(int64_t pos, bool redraw = true);
    int64_t GetPos() const { return pos_; }
    int ThumbWidth() const { return thumbWidth_; }
    HostRect GetThumbRect() const;
    // The position a press at x gives.
    int64_t PositionAt(int x) const;
    bool IsPressed() const { return pressed_; }
    bool IsHovered() const { return hovered_; }

  protected:
    void OnDestroy() override;
    void OnPaint(HostCanvas& canvas) override;
    bool OnEraseBackground(HostCanvas& canvas) override;
    void OnMouseDown(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseMove(const HostMouse& mouse) override;
    void OnMouseUp(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseLeave() override;
    void OnCaptureLost() override;
    void OnTimer(uint32_t id) override;
    bool PreTranslateInput(HostInput& input) override;

  private:
    void SetHovered(bool hovered);
    void Notify(HostScrollCode code);

    std::unique_ptr<XpPixmapBgr24> left_;
    std::unique_ptr<XpPixmapBgr24> right_;
    std::unique_ptr<XpPixmapBgr24> thumb_;
    int thumbWidth_ = 0;
    int64_t min_ = 0;
    int64_t max_ = 100;
    int64_t pos_ = 0;
    bool pressed_ = false;
    bool hovered_ = false;
    HostPoint lastPoint_;
};
