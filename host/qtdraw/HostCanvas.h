// The canvas that windows, back buffers and printing paint with: the device context of the
// program. It paints either into the memory of a 24-bit BGR or 32-bit BGRA pixmap (no copy) or
// through a painter that the window layer or the printer has opened. Colours are 0x00BBGGRR.
// It keeps the state of a device context: origin, clip, text and background colour, background
// mode and font. Pattern fills, vertical gradients and rectangles give exact pixels (the rules
// are given with each operation); lines, ellipses and text are Qt's. As an IXpDeviceContext it is
// the target of XpPixmapDrawToDC. A canvas belongs to the thread that first paints with it (debug
// builds stop a second thread); any thread may paint once the GUI application exists, and a
// canvas handed to another thread on purpose is detached first.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/qtdraw/HostFont.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/qtdraw/HostTextLayout.h"
#include "imaging/XpColor.h"
#include "imaging/XpPixmap.h"
#include "imaging/XpPixmapDraw.h"
#include "platform/XpPointTemplate.h"
#include "platform/XpRectTemplate.h"

class QPainter;

enum class HostBackMode { Opaque, Transparent };

// Edges of DrawEdge: the outer and inner border, raised or sunken (the program's values).
struct HostEdge {
    static constexpr uint32_t kRaisedOuter = 0x1;
    static constexpr uint32_t kSunkenOuter = 0x2;
    static constexpr uint32_t kRaisedInner = 0x4;
    static constexpr uint32_t kSunkenInner = 0x8;
    static constexpr uint32_t kRaised = kRaisedOuter | kRaisedInner;
    static constexpr uint32_t kSunken = kSunkenOuter | kSunkenInner;
    static constexpr uint32_t kEtched = kSunkenOuter | kRaisedInner;
    static constexpr uint32_t kBump = kRaisedOuter | kSunkenInner;
};

// Where a line's reference point lies on its box: left, right or centre; top, bottom or
// baseline (the program's text-alignment values).
struct HostTextAlign {
    static constexpr uint32_t kLeft = 0;
    static constexpr uint32_t kRight = 2;
    static constexpr uint32_t kCenter = 6;
    static constexpr uint32_t kTop = 0;
    static constexpr uint32_t kBottom = 8;
    static constexpr uint32_t kBaseline = 24;
};

struct HostTextResult {
    XpRect rect;          // the box the text takes
    std::u16string text;  // the text as drawn (shortened by an ellipsis), lines joined by "\n"
};

class HostCanvas final : public IXpDeviceContext {
  public:
    // A canvas over the pixmap's memory; null for an empty pixmap or another layout than
    // 24-bit BGR and 32-bit BGRA. The pixmap must outlive the canvas and keep its memory.
    static std::unique_ptr<HostCanvas> ForPixmap(XpPixmapBase& pixmap);
    // A canvas over an active painter (a widget's paint, a PDF page), which must outlive it.
    // The painter's state is restored when the canvas goes.
    static std::unique_ptr<HostCanvas> OverPainter(QPainter& painter);
    ~HostCanvas() override;

    // Forgets the thread the canvas belongs to: the next thread that paints with it owns it.
    void DetachFromThread();

    // Logical (0, 0) is at this point of the surface.
    void SetOrigin(XpPoint origin);
    XpPoint Origin() const;
    // The bounds of the area drawing may touch, in logical coordinates.
    XpRect ClipBox() const;
    // The rectangles the clip region is made of, inside the clip box, in logical coordinates
    // (the clip box alone without a region): what a paint of several invalidated parts covers.
    std::vector<XpRect> ClipRects() const;
    void IntersectClip(const XpRect& rect);
    void ExcludeClip(const XpRect& rect);
    // No clip: drawing may touch the whole surface again.
    void RemoveClip();

    void SetTextColor(XpColorRef color);
    void SetBackColor(XpColorRef color);
    void SetBackMode(HostBackMode mode);
    XpColorRef TextColor() const;
    XpColorRef BackColor() const;
    HostBackMode BackMode() const;
    void SelectFont(const HostFont& font);
    const HostFont& Font() const;

    void FillRect(const XpRect& rect, XpColorRef color);
    void FillRect(const XpRect& rect, HostSysColor color);
    // The rectangle without the hole (at most four bands: above, below, left and right of it),
    // so that a picture painted into the hole afterwards is never painted over first.
    void FillAround(const XpRect& rect, const XpRect& hole, HostSysColor color);
    // An 8 x 8 pattern: row (y - origin.y) mod 8, bit 7 - (x - origin.x) mod 8; set bits in
    // the text colour, clear bits in the background colour (both painted whatever the mode).
    void FillPattern(const XpRect& rect, const std::array<uint8_t, 8>& rows, XpPoint brushOrigin);
    // Row i of the h rows: top + (bottom - top) x i / (h - 1) per channel, truncated.
    void FillGradientV(const XpRect& rect, XpColorRef top, XpColorRef bottom);
    // The four one-pixel edges inside the rectangle.
    void FrameRect(const XpRect& rect, XpColorRef color);
    // A dotted frame drawn by inverting every other pixel (drawn twice, it is gone).
    void DrawFocusRect(const XpRect& rect);
    // Three-dimensional borders inside the rectangle, of the system colours.
    void DrawEdge(const XpRect& rect, uint32_t edges);
    // Horizontal and vertical lines end before `to`, as in the program's device contexts.
    void Line(XpPoint from, XpPoint to, XpColorRef color, int width = 1);
    // Cubic pieces: start, then three points per piece.
    void Bezier(std::span<const XpPoint> points, XpColorRef color, int width = 1);
    void Ellipse(const XpRect& rect, XpColorRef fill);
    void Ellipse(const XpRect& rect, XpColorRef fill, XpColorRef outline);
    // A rectangle with corners rounded by `radius`, its edge `width` pixels wide inside the
    // rectangle in the outline colour (none for width 0), filled inside; never antialiased, so
    // the pixels beyond the rounded corners stay as they were.
    void RoundRect(const XpRect& rect, int radius, XpColorRef fill, XpColorRef outline, int width);
    // The rectangle of a 24-bit BGR or 32-bit BGRA pixmap 1:1 at `to`, at an opacity (255
    // opaque), over what lies beneath; BGRA pixels blend by their alpha.
    void DrawPixmap(XpPoint to, const XpPixmapBase& source, const XpRect& sourceRect,
                    uint8_t opacity = 255);
    // The rectangle of a 24-bit BGR pixmap stretched into `to` in one drawing, smoothed or by
    // nearest pixels, turned by quarter turns clockwise (1 or 3) on the way, so that `to` takes
    // the turned picture; a PDF page keeps the source's pixels at their own resolution.
    void StretchPixmap(const XpRect& to, const XpPixmapBase& source, const XpRect& sourceRect,
                       bool smooth, int quarterTurns = 0);

    // (sum of the advances, ascent + descent) in the selected font.
    XpPoint MeasureText(std::u16string_view text) const;
    // Draws (or with kCalcRect only measures) the text in the rectangle under HostTextFlags.
    HostTextResult DrawText(std::u16string_view text, const XpRect& rect, uint32_t flags);
    // One line with its top-left corner at the point, unclipped.
    void TextOut(XpPoint topLeft, std::u16string_view text);
    // One line placed by its reference point (HostTextAlign: one horizontal and one vertical
    // value) and turned by quarter turns counter-clockwise about that point. The line is drawn
    // upright and its pixels turned, so a turned line is exactly the upright one turned.
    void DrawTextTurned(XpPoint reference, std::u16string_view text, uint32_t align,
                        int quarterTurns);
    // The outline of one line: the glyphs' path in the selected font stroked `width` pixels
    // wide with round joins and filled, in the colour, never antialiased (the edge of outlined
    // numbers); placed and turned as DrawTextTurned places it.
    void StrokeAndFillTextPath(XpPoint reference, std::u16string_view text, uint32_t align,
                               int quarterTurns, XpColorRef color, int width);
    // The same with its top-left corner at the point, upright.
    void StrokeAndFillTextPath(XpPoint topLeft, std::u16string_view text, XpColorRef color,
                               int width);

    // IXpDeviceContext: the clip box, and copies of pixmap rectangles that replace the pixels
    // beneath.
    XpRectTemplate<int32_t> GetClipBox() const override;
    void DrawPixmap(int x, int y, int width, int height, const XpPixmapBase& pixmap, int sx,
                    int sy) override;

  private:
    struct Impl;
    explicit HostCanvas(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};
