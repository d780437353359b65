// The panel in which the calendar, contents and folder tips show their two-column text (per
// line a label, a tab, a value, a line feed): a popup that never takes the focus or the mouse,
// with a thin white frame and white text. Where a compositing manager runs it is translucent
// (a black background at alpha 128, the frame and the text opaque, the text's smoothing in
// between) and fades in and out through the window opacity on timers 401 and 402 when the
// desktop's tip fading is on; without one it is drawn opaque on black and shown and hidden at
// once. UI thread only.
#pragma once

#include <cstdint>

#include "host/qtdraw/HostFont.h"
#include "host/ui/HostPopupWindow.h"
#include "imaging/XpPixmap.h"
#include "platform/XpStringT.h"

class ToolTipPanel : public HostPopupWindow {
  public:
    static constexpr uint32_t kFadeInTimer = 401;
    static constexpr uint32_t kFadeOutTimer = 402;
    static constexpr uint32_t kFadeInMs = 20;
    static constexpr uint32_t kFadeOutMs = 12;
    static constexpr int kFadeStep = 32;

    // Reads the fade setting and makes the status font scaled by `fontScale` (2.0 for the
    // calendar tip, 1.0 for the others).
    explicit ToolTipPanel(double fontScale);
    ~ToolTipPanel() override;
    ToolTipPanel(const ToolTipPanel&) = delete;
    ToolTipPanel& operator=(const ToolTipPanel&) = delete;

    // Creates the hidden panel; translucent while a compositing manager runs.
    bool CreatePanel();
    // Stores and measures the text, sizes the window (position kept) and renders it; the size,
    // which the caller uses to place and show the panel.
    HostSize SetText(const XpStringT& text);
    // HostShow::Hide fades out (unless it already does), the showing commands fade in from the
    // current opacity; without fading, or for other commands, at once. 1 when a fade runs or
    // started, else 0.
    int ShowPanel(HostShow command);

    // The size the text takes: label and value widths at their maxima, each line as high as
    // its taller part plus 4; width = value + label + 32, height = lines + 4.
    HostSize Measure();
    // Draws the panel into the pixmap at the window's size, the text from the rectangle's
    // origin; nothing while no line has a label.
    void Render(const HostRect& rect);
    // Puts the pixmap on screen at the current opacity.
    void Present();

    bool IsLayered() const { return layered_; }
    bool IsFadeEnabled() const { return fadeEnabled_; }
    const HostFont& GetFont() const { return font_; }
    const XpStringT& GetPanelText() const { return text_; }
    const XpPixmapBgra32& GetPixmap() const { return pixmap_; }
    uint8_t GetAlpha() const { return alpha_; }
    // 0, kFadeInTimer or kFadeOutTimer.
    uint32_t GetFadeTimer() const { return fadeTimer_; }
    int GetLabelWidth() const { return labelWidth_; }
    int GetValueWidth() const { return valueWidth_; }
    int GetLineHeight() const { return lineHeight_; }

    // The status font with its height scaled.
    static HostFont ScaledStatusFont(double scale);

  protected:
    void OnPaint(HostCanvas& canvas) override;
    bool OnEraseBackground(HostCanvas& canvas) override;
    void OnTimer(uint32_t id) override;
    void OnSettingChange() override;
    void OnDestroy() override;

  private:
    struct Line {
        std::u16string label;
        std::u16string value;
    };
    // The lines that end with a line feed, empty ones left out.
    std::vector<Line> Lines() const;
    void StopFade();

    bool fadeEnabled_ = false;
    double fontScale_ = 1.0;
    HostFont font_;
    bool layered_ = false;
    int labelWidth_ = 0;
    int valueWidth_ = 0;
    int lineHeight_ = 0;
    XpStringT text_;
    XpPixmapBgra32 pixmap_;
    uint8_t alpha_ = 255;
    uint32_t fadeTimer_ = 0;
};
