// The system metrics and settings the windows size and behave by, under their conventional
// numbers: scroll-bar extents, icon sizes and the frame width from the style, the menu height
// from the menu font, the double-click time and rectangle and the wheel scroll lines from the
// style hints. The wheel never scrolls by pages on these systems unless a test says so. Tests
// override any value; OnSettingChange follows a change of the real ones. UI thread, except
// Get and the wheel and double-click values, which are safe from any thread once read. The tip
// effects are the application's UI effect settings.
#pragma once

#include <cstdint>

enum class HostMetric : int {
    VScrollWidth = 2,   // width of a vertical scroll bar
    HScrollHeight = 3,  // height of a horizontal scroll bar
    CaptionHeight = 4,
    BorderWidth = 5,
    BorderHeight = 6,
    IconWidth = 11,
    IconHeight = 12,
    MenuHeight = 15,
    FrameWidth = 32,  // the sizing border
    FrameHeight = 33,
    DoubleClickWidth = 36,  // the rectangle a second press must fall in
    DoubleClickHeight = 37,
    SmallIconWidth = 49,
    SmallIconHeight = 50,
    MenuCheckWidth = 71,
    MouseWheelPresent = 75,
};

class HostMetrics {
  public:
    // The metric; 0 for one that is not known.
    static int Get(HostMetric metric);
    // Milliseconds within which a second press is a double click.
    static uint32_t DoubleClickTime();
    // Lines per wheel notch; kWheelPageScroll when the wheel scrolls by pages.
    static constexpr uint32_t kWheelPageScroll = 0xFFFFFFFF;
    static uint32_t WheelScrollLines();
    static bool IsRightToLeft();
    // Whether tips are animated at all, and whether they fade (else they slide) in: the
    // desktop's effect settings.
    static bool ToolTipAnimation();
    static bool ToolTipFade();

    static void Override(HostMetric metric, int value);
    static void OverrideDoubleClickTime(uint32_t ms);
    static void OverrideWheelScrollLines(uint32_t lines);
    static void OverrideToolTipEffects(bool animation, bool fade);
    static void ClearOverrides();
    // Reads the style's values again (after a setting change).
    static void Refresh();
};
