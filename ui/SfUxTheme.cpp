/*
 * Passes theme calls on to HostTheme while the wrapper is loaded and gives a fixed fallback answer
 * otherwise. loaded_ is settled by the constructor and does not change later, so an unloaded
 * wrapper never touches the theme it holds. Being loaded is not the same as having an open theme:
 * Open can still fail, and IsOpen tells the two apart. The buffered painting and animation entries
 * ignore loaded_ and report that nothing was begun.
 */
#include "ui/SfUxTheme.h"

#include "host/qtdraw/HostCanvas.h"

namespace {

// A negative count means the whole text, and one past the end is cut to the length: "Button" with
// 3 gives "But", with 10 all of "Button". The result is a view, so the caller's text must outlive
// it.
std::u16string_view Counted(std::u16string_view text, int count) {
    return count < 0 ? text : text.substr(0, static_cast<size_t>(count));
}

}  // namespace

// The result of Open is dropped here, so a caller has to ask IsOpen.
SfUxTheme::SfUxTheme(HostWindow* window, std::u16string_view classList) {
    Open(window, classList);
}

bool SfUxTheme::Open(HostWindow* window, std::u16string_view classList) {
    return loaded_ && theme_.Open(window, classList);
}

bool SfUxTheme::Reopen() {
    return loaded_ && theme_.Reopen();
}

int32_t SfUxTheme::Close() {
    return loaded_ ? theme_.Close() : kNotImpl;
}

int32_t SfUxTheme::DrawThemeBackground(HostCanvas& canvas, int part, int state, const XpRect& rect,
                                       const XpRect* clip) const {
    return loaded_ ? theme_.DrawBackground(canvas, part, state, rect, clip) : kNotImpl;
}

// Draws with the canvas alone, so it works without an open theme; the part, the state and the
// flags have no effect.
int32_t SfUxTheme::DrawThemeEdge(HostCanvas& canvas, int, int, const XpRect& rect, uint32_t edge,
                                 uint32_t, XpRect* content) const {
    if (!loaded_) {
        return kNotImpl;
    }
    canvas.DrawEdge(rect, edge);
    if (content != nullptr) {
        // Each border counts as one pixel even if both its raised and sunken bits are set. With an
        // outer and an inner border, a rectangle of 0, 0, 100, 40 leaves 2, 2, 98, 38 as content.
        const int outer = (edge & (HostEdge::kRaisedOuter | HostEdge::kSunkenOuter)) != 0 ? 1 : 0;
        const int inner = (edge & (HostEdge::kRaisedInner | HostEdge::kSunkenInner)) != 0 ? 1 : 0;
        const int in = outer + inner;
        *content = {rect.left + in, rect.top + in, rect.right - in, rect.bottom - in};
    }
    return kOk;
}

// The fallback 0 is also a real colour, so the result alone does not show that the wrapper is
// unloaded.
XpColorRef SfUxTheme::GetThemeSysColor(HostSysColor color) const {
    return loaded_ ? theme_.GetSysColor(color) : 0;
}

int32_t SfUxTheme::GetThemeBackgroundContentRect(HostCanvas&, int part, int state,
                                                 const XpRect& bounds, XpRect* content) const {
    return loaded_ ? theme_.GetBackgroundContentRect(part, state, bounds, content) : kNotImpl;
}

int32_t SfUxTheme::DrawThemeText(HostCanvas& canvas, int part, int state, std::u16string_view text,
                                 int count, uint32_t flags, uint32_t, const XpRect& rect) const {
    return loaded_ ? theme_.DrawText(canvas, part, state, Counted(text, count), flags, rect)
                   : kNotImpl;
}

// There are two different negative answers, kFalse and kNotImpl, so callers should compare with
// kOk.
int32_t SfUxTheme::IsThemeBackgroundPartiallyTransparent(int part, int state) const {
    if (!loaded_) {
        return kNotImpl;
    }
    return theme_.IsBackgroundPartiallyTransparent(part, state) ? kOk : kFalse;
}

// Goes to a static function of HostTheme, so the theme held here plays no part.
int32_t SfUxTheme::DrawThemeParentBackground(HostWindow& window, HostCanvas& canvas,
                                             const XpRect* rect) const {
    return loaded_ ? HostTheme::DrawParentBackground(window, canvas, rect) : kNotImpl;
}

int32_t SfUxTheme::GetThemeTextExtent(HostCanvas& canvas, int part, int state,
                                      std::u16string_view text, int count, uint32_t flags,
                                      const XpRect* bounds, XpRect* extent) const {
    return loaded_ ? theme_.GetTextExtent(canvas, part, state, Counted(text, count), flags, bounds,
                                          extent)
                   : kNotImpl;
}

int32_t SfUxTheme::SetWindowTheme(HostWindow& window, std::u16string_view subAppName,
                                  std::u16string_view idList) const {
    return loaded_ ? HostTheme::SetWindowTheme(window, subAppName, idList) : kNotImpl;
}

// The canvas pointer is cleared so that a caller who tests it does not read a leftover value;
// passing null for it is allowed.
SfUxBuffer* SfUxTheme::BeginBufferedPaint(HostCanvas&, const XpRect&, int, const void*,
                                          HostCanvas** canvas) const {
    if (canvas != nullptr) {
        *canvas = nullptr;
    }
    return nullptr;
}

int32_t SfUxTheme::EndBufferedPaint(SfUxBuffer*, bool) const {
    return kNotImpl;
}

// Neither output is written, so the result must be checked before they are read.
int32_t SfUxTheme::GetBufferedPaintBits(SfUxBuffer*, void**, int*) const {
    return kNotImpl;
}

HostCanvas* SfUxTheme::GetBufferedPaintTargetDC(SfUxBuffer*) const {
    return nullptr;
}

// Both canvas pointers are optional and are cleared separately, as a caller may pass just one.
SfUxBuffer* SfUxTheme::BeginBufferedAnimation(HostWindow&, HostCanvas&, const XpRect&, int,
                                              const void*, const void*, HostCanvas** from,
                                              HostCanvas** to) const {
    if (from != nullptr) {
        *from = nullptr;
    }
    if (to != nullptr) {
        *to = nullptr;
    }
    return nullptr;
}

int32_t SfUxTheme::EndBufferedAnimation(SfUxBuffer*, bool) const {
    return kNotImpl;
}

bool SfUxTheme::BufferedPaintRenderAnimation(HostWindow&, HostCanvas&) const {
    return false;
}

// Unlike the animation calls, this one is forwarded while loaded; when unloaded, the duration is
// left unwritten.
int32_t SfUxTheme::GetThemeTransitionDuration(int part, int fromState, int toState, int propertyId,
                                              uint32_t* duration) const {
    return loaded_ ? theme_.GetTransitionDuration(part, fromState, toState, propertyId, duration)
                   : kNotImpl;
}

int32_t SfUxTheme::BufferedPaintInit() {
    return kNotImpl;
}

int32_t SfUxTheme::BufferedPaintUnInit() {
    return kNotImpl;
}
