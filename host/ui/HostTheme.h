// Themed drawing of control parts through the application's widget style (Fusion in tests),
// for the controls that draw themselves with the platform's look when it has one and their
// classic look otherwise. The style is always there, so the wrapper is always loaded; a theme
// is open after Open with a class list that names a class drawn here (the first known one of a
// ";"-separated list) and while SetWindowTheme has not switched the window's styles off. Every
// drawing call paints the part in its state and answers kOk, or answers kNotImpl without
// drawing while no theme is open; the callers then draw the classic way. Buffered painting and
// animation do not exist here: HasBufferedPaint and HasBufferedAnimation are false, and the
// animation calls give their "nothing" answers, so a pulsing default button stays still. A
// style or palette change reaches the windows as OnSettingChange, where the controls call
// Reopen. Class lists and parts (the conventional numbers):
//   BUTTON   part 1 push button: states 1 normal, 2 hot, 3 pressed, 4 disabled, 5 default,
//            6 default (animating)
//   TRACKBAR part 1 track (channel); thumbs 3 both, 4 bottom, 5 top, 7 left, 8 right:
//            states 1 normal, 2 hot, 3 pressed, 4 focused, 5 disabled
//   COMBOBOX part 1 drop-down arrow: states 1 normal, 2 hot, 3 pressed, 4 disabled
//   EDIT     part 1 text field: states 1 normal, 2 hot, 3 selected, 4 disabled, 5 focused,
//            6 read-only
//   TREEVIEW part 1 item; part 2 expand glyph: states 1 closed, 2 open
// Owned by the control that draws with it; UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/qtdraw/HostSysColor.h"
#include "host/uicore/HostWindowHandle.h"
#include "imaging/XpColor.h"
#include "platform/XpRectTemplate.h"

class HostCanvas;
class HostWindow;

class HostTheme {
  public:
    // Results, with their conventional values.
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kFalse = 1;  // nothing was drawn
    static constexpr int32_t kNotImpl = static_cast<int32_t>(0x80004001u);

    HostTheme() = default;
    HostTheme(HostWindow* window, std::u16string_view classList);
    HostTheme(const HostTheme&) = delete;
    HostTheme& operator=(const HostTheme&) = delete;

    // The style is always present.
    bool IsLoaded() const { return true; }
    // Closes the open theme, then opens the class list for the window; true when a theme is
    // open afterwards.
    bool Open(HostWindow* window, std::u16string_view classList);
    // Opens the remembered class list for the remembered window again.
    bool Reopen();
    int32_t Close();
    bool IsOpen() const { return open_; }
    // The class the open theme draws ("BUTTON"), empty when none is open.
    const std::u16string& OpenClass() const { return class_; }

    bool HasBufferedPaint() const { return false; }
    bool HasBufferedAnimation() const { return false; }
    // No animation frame is ever drawn.
    bool BufferedPaintRenderAnimation(HostWindow&, HostCanvas&) const { return false; }
    int32_t GetTransitionDuration(int, int, int, int, uint32_t* duration) const;

    int32_t DrawBackground(HostCanvas& canvas, int part, int state, const XpRect& rect,
                           const XpRect* clip = nullptr) const;
    // The part's inside, where its content goes.
    int32_t GetBackgroundContentRect(int part, int state, const XpRect& bounds,
                                     XpRect* content) const;
    // Text in the part's text colour for the state, with HostTextFlags.
    int32_t DrawText(HostCanvas& canvas, int part, int state, std::u16string_view text,
                     uint32_t flags, const XpRect& rect) const;
    // The box the text takes (bounds: the width to break in; null for one line).
    int32_t GetTextExtent(HostCanvas& canvas, int part, int state, std::u16string_view text,
                          uint32_t flags, const XpRect* bounds, XpRect* extent) const;
    // True when the part in the state lets what lies beneath show through (rounded corners).
    bool IsBackgroundPartiallyTransparent(int part, int state) const;
    // The colour, or 0 (black) while no theme is open.
    XpColorRef GetSysColor(HostSysColor color) const;

    // Paints the parent's background behind the window's rectangle part (window client
    // coordinates; null: all of it): kOk, or kFalse when the parent paints no background.
    static int32_t DrawParentBackground(HostWindow& window, HostCanvas& canvas,
                                        const XpRect* rect = nullptr);
    // An empty name and list switch the styles off for the window (Open then opens nothing);
    // any other name switches them on again.
    static int32_t SetWindowTheme(HostWindow& window, std::u16string_view subAppName,
                                  std::u16string_view idList);
    static bool IsThemeActive() { return true; }

  private:
    HostWindowHandle window_;
    std::u16string classList_;
    std::u16string class_;
    bool open_ = false;
};
