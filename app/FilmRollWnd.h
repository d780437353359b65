// The film roll's panel under the viewer's movie: a 32-pixel control band (the label, the mode
// combo box "by scene" or "at intervals", the follow button, the zoom picture and the zoom
// slider) above the strip (FilmRollView). The slider's 0 to 1000 map to the strip's zoom (500
// is 2.0, and a drag near the middle snaps to it); a drag re-zooms at most every 50 ms, from the
// position of that moment. A zoom change or a mode choice sets the film-roll filter manager's
// mode (the interval follows the zoom). The zoom is kept in "WindowPlacement" /
// "Filmroll_ZoomRatio" (x 1000) from one panel to the next.
//
//   FilmRollWnd panel;
//   panel.Create(rect, &viewerDialog, id);
//   panel.SetMovie(movie, 0.0, duration);   // App(20) seeks reach the viewer dialog
//   panel.SetCurrentTime(position);
//
// Threads: UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/ui/HostControls.h"
#include "host/ui/HostWindow.h"
#include "platform/XpSharedPtr.h"
#include "ui/SfNonFocusSliderCtrl.h"
#include "ui/SfPixmapStatic.h"

class BbContents;
class FilmRollView;
class HostFont;

// The five windows of the panel, in its client coordinates.
struct FilmRollLayout {
    HostRect combo;
    HostRect slider;
    HostRect bitmap;
    HostRect follow;
    HostRect strip;
};

class FilmRollWnd : public HostWindow {
  public:
    static constexpr uint32_t kIdStrip = 6000;
    static constexpr uint32_t kIdMode = 6001;
    static constexpr uint32_t kIdZoom = 6002;
    static constexpr uint32_t kIdBitmap = 6003;
    static constexpr uint32_t kIdFollow = 6004;
    static constexpr uint32_t kStringLabel = 10036;
    static constexpr uint32_t kStringByScene = 10037;
    static constexpr uint32_t kStringByInterval = 10038;
    static constexpr uint32_t kStringFollow = 10039;
    static constexpr uint32_t kBitmapZoom = 420;
    static constexpr uint32_t kTimerSlider = 1122;
    static constexpr uint32_t kSliderDelayMs = 50;
    static constexpr int kBandHeight = 32;
    static constexpr int kSnapDistance = 40;
    // The film-roll filter manager's modes: by scene type, and every n seconds (| n).
    static constexpr int32_t kModeByScene = 0x10000;
    static constexpr int32_t kModeByInterval = 0x20000;

    FilmRollWnd();
    ~FilmRollWnd() override;
    FilmRollWnd(const FilmRollWnd&) = delete;
    FilmRollWnd& operator=(const FilmRollWnd&) = delete;

    // A visible child.
    bool Create(const HostRect& rect, HostWindow* parent, uint32_t id);

    // Forwarded to the strip (nothing without one).
    void SetMovie(const XpSharedPtr<BbContents>& movie, double currentTime, double duration);
    void SetCurrentTime(double seconds);

    // Moves the slider to the zoom's position and, when that moved it, sets the mode for the
    // zoom's interval and the strip's zoom.
    void ApplyZoom(double zoom);
    // The five rectangles for a client rectangle.
    FilmRollLayout ComputeLayout(const HostRect& client) const;
    void Layout();

    FilmRollView* Strip() const { return strip_.get(); }
    HostComboBox& ModeCombo() { return mode_; }
    HostButton& FollowButton() { return follow_; }
    SfNonFocusSliderCtrl& ZoomSlider() { return slider_; }
    SfPixmapStatic& ZoomBitmap() { return bitmap_; }
    const std::u16string& Label() const { return label_; }
    HostSize LabelSize() const { return {labelWidth_, labelHeight_}; }
    int ControlHeight() const { return controlHeight_; }
    // The combo box's size with its list open (the closed box is ControlHeight high).
    HostSize ComboDroppedSize() const { return comboDropped_; }
    bool IsSliderTimerRunning() const { return sliderTimer_ != 0; }

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnPaint(HostCanvas& canvas) override;
    void OnSize(HostSizeKind kind, int cx, int cy) override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
    void OnHScroll(HostScrollCode code, int trackPos, HostWindow* bar) override;
    void OnTimer(uint32_t id) override;

  private:
    void OnModeChange();
    void OnFollow();
    // The committed mode with the interval of the zoom, committed without telling the windows.
    void UpdateModeForZoom(double zoom);

    std::unique_ptr<HostFont> font_;
    int controlHeight_ = 0;
    std::u16string label_;
    int labelWidth_ = 0;
    int labelHeight_ = 0;
    HostComboBox mode_;
    HostSize comboDropped_;
    HostButton follow_;
    int followWidth_ = 0;
    int followHeight_ = 0;
    SfNonFocusSliderCtrl slider_;
    SfPixmapStatic bitmap_;
    uint32_t sliderTimer_ = 0;
    std::unique_ptr<FilmRollView> strip_;
};
