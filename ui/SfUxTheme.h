// The visual-styles wrapper the themed controls draw with: the window layer's HostTheme under
// the names the controls use, with a fallback answer for every call while the wrapper is
// unloaded (kNotImpl, colour 0, no buffer), so that a control then draws its classic look. The
// window layer's styles are always there, so a wrapper is loaded unless it was built unloaded
// on purpose (tests of the classic paths). One wrapper holds at most one open theme; a style
// change reaches the windows as OnSettingChange, where the controls call Reopen. Buffered
// painting and animation do not exist here: those entries give their "nothing" answers. Owned
// by the control that draws with it; UI thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/ui/HostTheme.h"

class HostCanvas;
class HostWindow;

// What a buffered paint or animation would hand back; never made here.
struct SfUxBuffer;

class SfUxTheme {
  public:
    static constexpr int32_t kOk = HostTheme::kOk;
    static constexpr int32_t kFalse = HostTheme::kFalse;
    static constexpr int32_t kNotImpl = HostTheme::kNotImpl;

    // Builds a wrapper that stays unloaded for its whole life.
    struct UnloadedTag {};
    static constexpr UnloadedTag kUnloaded{};

    SfUxTheme() = default;
    SfUxTheme(HostWindow* window, std::u16string_view classList);
    explicit SfUxTheme(UnloadedTag) : loaded_(false) {}
    SfUxTheme(const SfUxTheme&) = delete;
    SfUxTheme& operator=(const SfUxTheme&) = delete;

    bool IsLoaded() const { return loaded_; }
    // Closes the open theme, then opens the class list for the window; true when a theme is
    // open afterwards (false while unloaded).
    bool Open(HostWindow* window, std::u16string_view classList);
    // Opens the remembered class list for the remembered window again.
    bool Reopen();
    // kNotImpl while unloaded.
    int32_t Close();
    bool IsOpen() const { return loaded_ && theme_.IsOpen(); }
    bool HasBufferedPaint() const { return false; }
    bool HasBufferedAnimation() const { return false; }

    int32_t DrawThemeBackground(HostCanvas& canvas, int part, int state, const XpRect& rect,
                                const XpRect* clip = nullptr) const;
    // The classic edge (HostEdge bits) in the rectangle; `content` gets the inside, 1 pixel in
    // per border drawn.
    int32_t DrawThemeEdge(HostCanvas& canvas, int part, int state, const XpRect& rect,
                          uint32_t edge, uint32_t flags, XpRect* content) const;
    // 0 (black) while unloaded or without a theme.
    XpColorRef GetThemeSysColor(HostSysColor color) const;
    int32_t GetThemeBackgroundContentRect(HostCanvas& canvas, int part, int state,
                                          const XpRect& bounds, XpRect* content) const;
    // `count` -1: the whole text.
    int32_t DrawThemeText(HostCanvas& canvas, int part, int state, std::u16string_view text,
                          int count, uint32_t flags, uint32_t flags2, const XpRect& rect) const;
    // kOk when the part in the state lets what lies beneath show through, kFalse when not.
    int32_t IsThemeBackgroundPartiallyTransparent(int part, int state) const;
    int32_t DrawThemeParentBackground(HostWindow& window, HostCanvas& canvas,
                                      const XpRect* rect) const;
    int32_t GetThemeTextExtent(HostCanvas& canvas, int part, int state, std::u16string_view text,
                               int count, uint32_t flags, const XpRect* bounds,
                               XpRect* extent) const;
    int32_t SetWindowTheme(HostWindow& window, std::u16string_view subAppName,
                           std::u16string_view idList) const;

    // Buffered painting and animation: never available.
    SfUxBuffer* BeginBufferedPaint(HostCanvas& target, const XpRect& rect, int format,
                                   const void* parameters, HostCanvas** canvas) const;
    int32_t EndBufferedPaint(SfUxBuffer* buffer, bool updateTarget) const;
    int32_t GetBufferedPaintBits(SfUxBuffer* buffer, void** bits, int* rowWidth) const;
    HostCanvas* GetBufferedPaintTargetDC(SfUxBuffer* buffer) const;
    SfUxBuffer* BeginBufferedAnimation(HostWindow& window, HostCanvas& target, const XpRect& rect,
                                       int format, const void* paintParameters,
                                       const void* animationParameters, HostCanvas** from,
                                       HostCanvas** to) const;
    int32_t EndBufferedAnimation(SfUxBuffer* animation, bool updateTarget) const;
    bool BufferedPaintRenderAnimation(HostWindow& window, HostCanvas& target) const;
    int32_t GetThemeTransitionDuration(int part, int fromState, int toState, int propertyId,
                                       uint32_t* duration) const;

    // The process-wide start and end of buffered painting: kNotImpl, there is none.
    static int32_t BufferedPaintInit();
    static int32_t BufferedPaintUnInit();

  private:
    bool loaded_ = true;
    HostTheme theme_;
};
