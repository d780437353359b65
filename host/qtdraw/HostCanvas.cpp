/*
 * Draws a device context's shapes, pictures and text through a QPainter. The factories supply the
 * painter, either one opened over a pixmap's memory or the caller's, and the constructor saves its
 * state for the destructor to restore, so a save inside a method must be paired with a restore.
 * Colours, background mode, font and origin are kept in Impl and read when something is drawn.
 * Text is split into lines by HostTextLayout and painted line by line, while turned text is first
 * painted upright into a picture of its own. Rectangles exclude their right and bottom edges,
 * which the pixel arithmetic relies on.
 */
#include "host/qtdraw/HostCanvas.h"

#include <QBrush>
#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygon>
#include <QRegion>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "host/qtdraw/HostFontQt.h"
#include "host/qtdraw/HostPixmapImage.h"
#include "host/qtdraw/HostQtDeviceContext.h"
#include "platform/XpThreadChecker.h"

namespace {

// Red sits in the low byte: 0x102030 gives red 0x30, green 0x20 and blue 0x10. The top byte is
// ignored and the result is opaque.
QColor ToQColor(XpColorRef c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

// Passes width and height, not corners, because XpRect leaves out its right and bottom edge: left
// 2, right 5 becomes a width of 3, covering columns 2 to 4.
QRect ToQRect(const XpRect& r) {
    return QRect(r.left, r.top, r.GetWidth(), r.GetHeight());
}

// The length is passed along because a string view need not end in a null character.
QString ToQString(std::u16string_view s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// Shift 0 gives red, 8 green and 16 blue.
int Channel(XpColorRef c, int shift) {
    return static_cast<int>((c >> shift) & 0xFF);
}

}  // namespace

struct HostCanvas::Impl {
    XpThreadChecker thread;                // the thread that paints with the canvas
    // Declared before ownPainter so that it is destroyed after it: a QPainter must not outlive the
    // device it paints on.
    QImage image;                          // the pixmap's memory, for ForPixmap
    std::unique_ptr<QPainter> ownPainter;  // for ForPixmap
    // Set by the factories before the HostCanvas constructor runs, which uses it at once. It
    // points to ownPainter, or to the caller's painter, which the canvas does not own.
    QPainter* painter = nullptr;
    // SetOrigin builds on this and not on the current transform, so repeated calls do not add up.
    QTransform base;  // the painter's transform when the canvas began
    XpPoint origin;
    XpColorRef text = 0x000000;
    XpColorRef back = 0xFFFFFF;
    HostBackMode mode = HostBackMode::Opaque;
    HostFont font = HostFonts::Stock(HostStockFont::Gui);

    QFont QtFont() const { return HostToQFont(font); }
    // The measuring function holds its own copy of the font, so the layout stays usable after this
    // returns. It measures with the same Qt metrics that DrawLine uses, so the line widths fit the
    // glyphs drawn.
    HostTextLayout Layout() const {
        const QFont q = QtFont();
        return HostTextLayout([q](std::u16string_view s) {
            return static_cast<int32_t>(QFontMetrics(q).horizontalAdvance(ToQString(s)));
        });
    }

    // Takes its colour directly, whatever pen and brush the painter has. Callers may pass a span
    // of no width or height, such as a line of length zero, and nothing is painted.
    void Fill(const QRect& r, const QColor& c) const {
        if (!r.isEmpty()) {
            painter->fillRect(r, c);
        }
    }

    // One line of text with its box's top-left at (x, y).
    void DrawLine(int x, int y, const HostTextLine& line, const QFontMetrics& metrics,
                  const QRect* clip) {
        const QString s = ToQString(line.text);
        const int height = metrics.ascent() + metrics.descent();
        // The clip and the pen set below last for this line only.
        painter->save();
        if (clip) {
            painter->setClipRect(*clip, Qt::IntersectClip);
        }
        // Painted before the glyphs, which would otherwise be covered. Only the line's own width
        // is filled, not the whole rectangle given to DrawText.
        if (mode == HostBackMode::Opaque) {
            Fill(QRect(x, y, line.width, height), ToQColor(back));
        }
        painter->setPen(ToQColor(text));
        // Qt places text by its baseline, so the ascent is added: a box top of 10 with an ascent
        // of 12 puts the baseline at 22.
        painter->drawText(QPoint(x, y + metrics.ascent()), s);
        // The underline is a character index, and a negative one means none. For "Open" with index
        // 1 the bar starts after the width of "O" and is as wide as "p". It lies at least one
        // pixel below the baseline and is at least one pixel thick, whatever the font's metrics
        // say.
        if (line.underline >= 0 && line.underline < s.size()) {
            const int left = metrics.horizontalAdvance(s.left(line.underline));
            const int width = metrics.horizontalAdvance(s.mid(line.underline, 1));
            const int under = y + metrics.ascent() + std::max(1, metrics.underlinePos());
            Fill(QRect(x + left, under, width, std::max(1, metrics.lineWidth())), ToQColor(text));
        }
        painter->restore();
    }
};

// The save comes first, so the caller's transform, hints and font come back in the destructor.
// Antialiasing and smoothing are off from here on; an operation that wants them turns them on
// inside its own save and restore.
HostCanvas::HostCanvas(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
    impl_->painter->save();
    impl_->base = impl_->painter->transform();
    impl_->painter->setRenderHint(QPainter::Antialiasing, false);
    impl_->painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    impl_->painter->setFont(impl_->QtFont());
}

// Undoes the constructor's save. Only a painter the canvas opened itself is ended, while its image
// still exists; a caller's painter stays active.
HostCanvas::~HostCanvas() {
    impl_->painter->restore();
    if (impl_->ownPainter) {
        impl_->ownPainter->end();
    }
}

// Both failures return before a HostCanvas exists, so its constructor and destructor can count on
// an active painter.
std::unique_ptr<HostCanvas> HostCanvas::ForPixmap(XpPixmapBase& pixmap) {
    auto impl = std::make_unique<Impl>();
    impl->image = HostPixmapImage(pixmap);
    if (impl->image.isNull()) {
        return nullptr;
    }
    // The painter keeps the address of the image. Impl lives on the heap and only the pointer to
    // it is moved, so that address stays valid.
    impl->ownPainter = std::make_unique<QPainter>(&impl->image);
    if (!impl->ownPainter->isActive()) {
        return nullptr;
    }
    impl->painter = impl->ownPainter.get();
    return std::unique_ptr<HostCanvas>(new HostCanvas(std::move(impl)));
}

// An inactive painter has no state to save or restore, so it is refused. ownPainter stays null,
// which tells the destructor not to end the painter.
std::unique_ptr<HostCanvas> HostCanvas::OverPainter(QPainter& painter) {
    if (!painter.isActive()) {
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->painter = &painter;
    return std::unique_ptr<HostCanvas>(new HostCanvas(std::move(impl)));
}

void HostCanvas::DetachFromThread() {
    impl_->thread.DetachFromThread();
}

void HostCanvas::SetOrigin(XpPoint origin) {
    XP_DCHECK_ON_THREAD(impl_->thread);
    // Clips are kept in surface coordinates, so moving the origin does not move them.
    impl_->origin = origin;
    // Qt applies the left factor first: the origin is added, then the base transform. With a base
    // that scales by 2, origin (10, 5) puts logical (0, 0) at (20, 10). A later origin replaces
    // the earlier one: 10 and then 20 gives 20, not 30.
    impl_->painter->setTransform(QTransform::fromTranslate(origin.x, origin.y) * impl_->base);
}

XpPoint HostCanvas::Origin() const {
    XP_DCHECK_ON_THREAD(impl_->thread);
    return impl_->origin;
}

XpRect HostCanvas::ClipBox() const {
    XP_DCHECK_ON_THREAD(impl_->thread);
    return GetClipBox();
}

// An empty clip box gives an empty list, so a caller looping over the result paints nothing.
std::vector<XpRect> HostCanvas::ClipRects() const {
    XP_DCHECK_ON_THREAD(impl_->thread);
    const XpRect box = GetClipBox();
    const QPainter& p = *impl_->painter;
    if (box.IsEmpty() || !p.hasClipping()) {
        return box.IsEmpty() ? std::vector<XpRect>{} : std::vector<XpRect>{box};
    }
    std::vector<XpRect> rects;
    const QRegion region = p.clipRegion().intersected(ToQRect(box));
    for (const QRect& r : region) {
        // Right and bottom are computed from the size because QRect::right() is the last column
        // inside: for left 2 and width 3 it returns 4, where XpRect needs 5.
        rects.emplace_back(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    }
    return rects;
}

// With clipping off there is no region to cut, so the rectangle becomes the whole clip; an area
// left from before RemoveClip plays no part.
void HostCanvas::IntersectClip(const XpRect& rect) {
    XP_DCHECK_ON_THREAD(impl_->thread);
    QPainter& p = *impl_->painter;
    if (p.hasClipping()) {
        p.setClipRect(ToQRect(rect), Qt::IntersectClip);
    } else {
        p.setClipRect(ToQRect(rect), Qt::ReplaceClip);
    }
}

// On a canvas over a caller's painter this also switches off a clip the caller had set, until the
// canvas is destroyed and the painter's state restored.
void HostCanvas::RemoveClip() {
    XP_DCHECK_ON_THREAD(impl_->thread);
    impl_->painter->setClipping(false);
}

// Qt has no clip operation for subtracting, so the remaining region is computed here and set as a
// replacement. Without a clip the starting area is the clip box, as there must be something finite
// to subtract from.
void HostCanvas::ExcludeClip(const XpRect& rect) {
    XP_DCHECK_ON_THREAD(impl_->thread);
    QPainter& p = *impl_->painter;
    QRegion area;
    if (p.hasClipping()) {
        area = p.clipRegion();
    } else {
        const XpRect box = GetClipBox();
        area = QRegion(ToQRect(box));
    }
    p.setClipRegion(area.subtracted(QRegion(ToQRect(rect))), Qt::ReplaceClip);
}

void HostCanvas::SetTextColor(XpColorRef color) {
    XP_DCHECK_ON_THREAD(impl_->thread);
    // Drops the top byte, so TextColor returns a plain 24-bit value. The painter's pen is not
    // touched; it is set when text is drawn.
    impl_->text = color & 0xFFFFFF;
}

void HostCanvas::SetBackColor(XpColorRef color) {
    XP_DCHECK_ON_THREAD(impl_->thread);
    impl_->back = color & 0xFFFFFF;
}

void HostCanvas::SetBackMode(HostBackMode mode) {
    XP_DCHECK_ON_THREAD(impl_->thread);
    impl_->mode = mode;
}

XpColorRef HostCanvas::TextColor() const {
    XP_DCHECK_ON_THREAD(impl_->thread);
    return impl_->text;
}

XpColorRef HostCanvas::BackColor() const {
    XP_DCHECK_ON_THREAD(impl_->thread);
    return impl_->back;
}

HostBackMode HostCanvas::BackMode() const {
    XP_DCHECK_ON_THREAD(impl_->thread);
    return impl_->mode;
}

// The painter's font must change together with the stored one: DrawLine draws with the painter's
// font, while measuring and layout use the stored font. If they differed, widths, alignment and
// underlines would not fit the glyphs.
void HostCanvas::SelectFont(const HostFont& font) {
    XP_DCHECK_ON_THREAD(impl_->thread);
    impl_->font = font;
    impl_->painter->setFont(impl_->QtFont());
}

// The reference is to the canvas's own font, so its value changes with the next SelectFont and it
// ends with the canvas.
const HostFont& HostCanvas::Font() const {
    XP_DCHECK_ON_THREAD(impl_->thread);
    return impl_->font;
}

void HostCanvas::FillRect(const XpRect& rect, XpColorRef color) {
    XP_DCHECK_ON_THREAD(impl_->thread);
    impl_->Fill(ToQRect(rect), ToQColor(color));
}

void HostCanvas::FillRect(const XpRect& rect, HostSysColor color) {
    XP_DCHECK_ON_THREAD(impl_->thread);
    FillRect(rect, HostSysColors::Get(color));
}

// The upper and lower bands take the full width and the side bands only the hole's height, so no
// pixel is painted twice. Rectangle (0, 0, 10, 10) with hole (2, 3, 8, 7) gives (0, 0, 10, 3), (0,
// 7, 10, 10), (0, 3, 2, 7) and (8, 3, 10, 7). The hole is expected to lie inside the rectangle, as
// the bands are not cut to fit it.
void HostCanvas::FillAround(const XpRect& rect, const XpRect& hole, HostSysColor color) {
    XP_DCHECK_ON_THREAD(impl_->thread);
    const XpRect& c = rect;
    const XpRect& b = hole;
    for (const XpRect& r :
         {XpRect(c.left, c.top, c.right, b.top), XpRect(c.left, b.bottom, c.right, c.bottom),
          XpRect(c.left, b.top, b.left, b.bottom), XpRect(b.right, b.top, c.right, b.bottom)}) {
        if (!r.IsEmpty()) {
            FillRect(r, color);
        }
    }
}

void HostCanvas::FillPattern(const XpRect& rect, const std::array<uint8_t, 8>& rows,
                             XpPoint brushOrigin) {
    XP_DCHECK_ON_THREAD(impl_->thread);
    if (rect.IsEmpty()) {
        return;
    }
    QImage tile(8, 8, QImage::Format_RGB32);
    const QRgb set = ToQColor(impl_->text).rgb();
    const QRgb clear = ToQColor(impl_->back).rgb();
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The high bit is the leftmost pixel: a row of 0xA0 sets columns 0 and 2.
            tile.setPixel(x, y, (rows[static_cast<size_t>(y)] >> (7 - x)) & 1 ? set : clear);
        }
    }
    QPainter& p = *impl_->painter;
    p.save();
    // Anchors the tile at the given point and not at the rectangle's corner, so neighbouring fills
    // with the same origin join without a seam.
    p.setBrushOrigin(QPoint(brushOrigin.x, brushOrigin.y));
    p.fillRect(ToQRect(rect), QBrush(tile));
    p.restore();
}

void HostCanvas::FillGradientV(const XpRect& rect, XpColorRef top, XpColorRef bottom) {
    XP_DCHECK_ON_THREAD(impl_->thread);
    const int h = rect.GetHeight();
    if (rect.IsEmpty()) {
        return;
    }
    for (int i = 0; i < h; ++i) {
        int c[3];
        for (int k = 0; k < 3; ++k) {
            const int t = Channel(top, 8 * k), b = Channel(bottom, 8 * k);
            // Multiplies before dividing, or the fraction would be lost. Truncation goes towards
            // the top colour: from 10 to 0 over 4 rows gives 10, 7, 4, 0. A single row takes the
            // top colour, which also avoids dividing by zero.
            c[k] = h == 1 ? t : t + (b - t) * i / (h - 1);
        }
        impl_->Fill(QRect(rect.left, rect.top + i, rect.GetWidth(), 1), QColor(c[0], c[1], c[2]));
    }
}

void HostCanvas::FrameRect(const XpRect& r, XpColorRef color) {
    XP_DCHECK_ON_THREAD(impl_->thread);
    if (r.IsEmpty()) {
        return;
    }
    const QColor c = ToQColor(color);
    impl_->Fill(QRect(r.left, r.top, r.GetWidth(), 1), c);
    // The bottom and right edges lie outside the rectangle, hence the minus one here and below.
    impl_->Fill(QRect(r.left, r.bottom - 1, r.GetWidth(), 1), c);
    impl_->Fill(QRect(r.left, r.top, 1, r.GetHeight()), c);
    impl_->Fill(QRect(r.right - 1, r.top, 1, r.GetHeight()), c);
}

void HostCanvas::DrawFocusRect(const XpRect& r) {
    XP_DCHECK_ON_THREAD(impl_->thread);
    if (r.IsEmpty()) {
        return;
    }
    QPolygon dots;
    auto dot = [&](int x, int y) {
        // Counted from the rectangle's own corner, so the same rectangle gives the same dots
        // wherever it lies, and a second drawing hits exactly the pixels of the first.
        if (((x - r.left) + (y - r.top)) % 2 == 0) {
            dots << QPoint(x, y);
        }
    };
    for (int x = r.left; x < r.right; ++x) {
        dot(x, r.top);
        // In a rectangle one row high the top and bottom rows are the same; adding a dot twice
        // would invert it back and leave nothing to see. The check on the columns below does the
        // same for a width of one.
        if (r.bottom - 1 > r.top) {
            dot(x, r.bottom - 1);
        }
    }
    // The corner rows are left out because the loop above has already placed their dots.
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        dot(r.left, y);
        if (r.right - 1 > r.left) {
            dot(r.right - 1, y);
        }
    }
    QPainter& p = *impl_->painter;
    p.save();
    // Exclusive-or with white flips every colour bit, so black turns white and a second drawing
    // brings the old pixel back.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QPen(Qt::white, 0));
    p.drawPoints(dots);
    p.restore();
}

void HostCanvas::DrawEdge(const XpRect& rect, uint32_t edges) {
    XP_DCHECK_ON_THREAD(impl_->thread);
    struct Border {
        uint32_t raised, sunken;
        // The names tell the side and not the brightness: for a sunken border the "light" colour
        // at the top and left is the darker shade, which makes it look pressed in.
        HostSysColor raisedLight, raisedDark, sunkenLight, sunkenDark;
    };
    // Light colours go top and left, dark ones bottom and right.
    const Border borders[] = {
        {HostEdge::kRaisedOuter, HostEdge::kSunkenOuter, HostSysColor::Light,
         HostSysColor::DarkShadow, HostSysColor::ButtonShadow, HostSysColor::ButtonHighlight},
        {HostEdge::kRaisedInner, HostEdge::kSunkenInner, HostSysColor::ButtonHighlight,
         HostSysColor::ButtonShadow, HostSysColor::DarkShadow, HostSysColor::Light},
    };
    XpRect r = rect;
    for (const Border& b : borders) {
        if (r.IsEmpty()) {
            return;
        }
        // A border that is not asked for takes no space, so an inner border alone lies right on
        // the rectangle's edge.
        if ((edges & (b.raised | b.sunken)) == 0) {
            continue;
        }
        // If both bits of one border are set, raised wins.
        const bool raised = (edges & b.raised) != 0;
        const QColor light = ToQColor(HostSysColors::Get(raised ? b.raisedLight : b.sunkenLight));
        const QColor dark = ToQColor(HostSysColors::Get(raised ? b.raisedDark : b.sunkenDark));
        // The light strips stop one pixel short, leaving the top-right and bottom-left corners to
        // the dark strips, which run the full length.
        impl_->Fill(QRect(r.left, r.top, r.GetWidth() - 1, 1), light);
        impl_->Fill(QRect(r.left, r.top, 1, r.GetHeight() - 1), light);
        impl_->Fill(QRect(r.left, r.bottom - 1, r.GetWidth(), 1), dark);
        impl_->Fill(QRect(r.right - 1, r.top, 1, r.GetHeight()), dark);
        // The next border goes one pixel further in. If nothing is left, the check at the top of
        // the loop ends the drawing.
        r = XpRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    }
}

void HostCanvas::Line(XpPoint from, XpPoint to, XpColorRef color, int width) {
    XP_DCHECK_ON_THREAD(impl_->thread);
    width = std::max(width, 1);
    const QColor c = ToQColor(color);
    if (from.y == to.y || from.x == to.x) {
        // Pixel spans: the start included, the end left out.
        const int half = (width - 1) / 2;
        if (from.y == to.y) {
            // From 2 to 5 this fills columns 2, 3 and 4; from 5 to 2 it begins at to.x + 1 and
            // fills 3, 4 and 5, so the start is drawn in either direction. Equal points give
            // length 0, and Fill draws nothing.
            impl_->Fill(QRect(from.x <= to.x ? from.x : to.x + 1, from.y - half,
                              std::abs(to.x - from.x), width),
                        c);
        } else {
            impl_->Fill(QRect(from.x - half, from.y <= to.y ? from.y : to.y + 1, width,
                              std::abs(to.y - from.y)),
                        c);
        }
        return;
    }
    QPainter& p = *impl_->painter;
    p.save();
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPoint(from.x, from.y), QPoint(to.x, to.y));
    p.restore();
}

void HostCanvas::Bezier(std::span<const XpPoint> points, XpColorRef color, int width) {
    XP_DCHECK_ON_THREAD(impl_->thread);
    if (points.size() < 4) {
        return;
    }
    QPainterPath path(QPointF(points[0].x, points[0].y));
    // Each piece starts where the last one ended, so 4 points make one piece and 7 make two.
    // Points left over are ignored: with 6, the last two are not used.
    for (size_t i = 1; i + 2 < points.size(); i += 3) {
        path.cubicTo(QPointF(points[i].x, points[i].y), QPointF(points[i + 1].x, points[i + 1].y),
                     QPointF(points[i + 2].x, points[i + 2].y));
    }
    // The flattened curve is stroked in stretches of at most kStretchRows rows: Qt's raster engine
    // hands the spans of one large fill to its thread pool, whose dispatch costs more than
    // the drawing of a thin line; the stretches share their end points, so the line is unbroken.
    constexpr qreal kStretchRows = 24;
    QPainter& p = *impl_->painter;
    p.save();
    p.setPen(QPen(ToQColor(color), std::max(width, 1), Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    for (const QPolygonF& line : path.toSubpathPolygons()) {
        qsizetype start = 0;
        while (start + 1 < line.size()) {
            qreal top = line[start].y();
            qreal bottom = top;
            qsizetype end = start + 1;
            // Extends the stretch while its height fits. With point heights 0, 10, 20, 30 the
            // fourth makes it 30 rows, so the stretch ends at 20 and the next runs from 20 to 30.
            // For 0, 40 the single segment is kept whole, so end is past start and the outer loop
            // moves on.
            for (; end < line.size(); ++end) {
                top = std::min(top, line[end].y());
                bottom = std::max(bottom, line[end].y());
                if (bottom - top > kStretchRows) {
                    // The stretch ends at the last point that kept it low enough (a single
                    // segment taller than that is a stretch of its own).
                    if (end > start + 1) {
                        --end;
                    }
                    break;
                }
            }
            // When the loop ran out without a break, end is one past the last point.
            end = std::min(end, line.size() - 1);
            p.drawPolyline(line.constData() + start, static_cast<int>(end - start + 1));
            start = end;
        }
    }
    p.restore();
}

void HostCanvas::Ellipse(const XpRect& rect, XpColorRef fill) {
    XP_DCHECK_ON_THREAD(impl_->thread);
    if (rect.IsEmpty()) {
        return;
    }
    QPainter& p = *impl_->painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(ToQColor(fill));
    p.drawEllipse(QRectF(rect.left, rect.top, rect.GetWidth(), rect.GetHeight()));
    p.restore();
}

void HostCanvas::Ellipse(const XpRect& rect, XpColorRef fill, XpColorRef outline) {
    XP_DCHECK_ON_THREAD(impl_->thread);
    if (rect.IsEmpty()) {
        return;
    }
    QPainter& p = *impl_->painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(ToQColor(outline), 1));
    p.setBrush(ToQColor(fill));
    // A one-pixel pen is centred on its path, so the path is moved in by half a pixel: for 0 to 10
    // it runs from 0.5 to 9.5 and the stroke stays within the rectangle.
    p.drawEllipse(
        QRectF(rect.left + 0.5, rect.top + 0.5, rect.GetWidth() - 1, rect.GetHeight() - 1));
    p.restore();
}

void HostCanvas::DrawPixmap(XpPoint to, const XpPixmapBase& source, const XpRect& sourceRect,
                            uint8_t opacity) {
    XP_DCHECK_ON_THREAD(impl_->thread);
    const QImage image = HostPixmapConstImage(source);
    if (image.isNull() || sourceRect.IsEmpty() || opacity == 0) {
        return;
    }
    QPainter& p = *impl_->painter;
    if (opacity == 255) {
        p.drawImage(QPoint(to.x, to.y), image, ToQRect(sourceRect));
        return;
    }
    const qreal previous = p.opacity();
    // Scales the opacity the painter already has instead of replacing it: 128 on a painter at 0.5
    // gives about 0.25. The old value is put back afterwards.
    p.setOpacity(previous * opacity / 255.0);
    p.drawImage(QPoint(to.x, to.y), image, ToQRect(sourceRect));
    p.setOpacity(previous);
}

void HostCanvas::StretchPixmap(const XpRect& to, const XpPixmapBase& source,
                               const XpRect& sourceRect, bool smooth, int quarterTurns) {
    XP_DCHECK_ON_THREAD(impl_->thread);
    const QImage image = HostPixmapConstImage(source);
    if (image.isNull() || sourceRect.IsEmpty() || to.IsEmpty()) {
        return;
    }
    QPainter& p = *impl_->painter;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    // Brings any count into 0 to 3, negative ones included: -1 becomes 3 and 5 becomes 1.
    const int turns = ((quarterTurns % 4) + 4) % 4;
    if (turns == 0) {
        p.drawImage(ToQRect(to), image, ToQRect(sourceRect));
    } else {
        // About the target's centre; an odd turn swaps the sides the picture fills.
        const bool odd = (turns & 1) != 0;
        const qreal width = odd ? to.GetHeight() : to.GetWidth();
        const qreal height = odd ? to.GetWidth() : to.GetHeight();
        // The picture is drawn around (0, 0), so the centre is moved there before turning;
        // positive angles turn clockwise in Qt. For a target 40 wide and 20 high, one turn draws a
        // box 20 wide and 40 high, which lands as 40 by 20.
        p.translate((to.left + to.right) / 2.0, (to.top + to.bottom) / 2.0);
        p.rotate(90.0 * turns);
        p.drawImage(QRectF(-width / 2, -height / 2, width, height), image,
                    QRectF(ToQRect(sourceRect)));
    }
    p.restore();
}

XpPoint HostCanvas::MeasureText(std::u16string_view text) const {
    XP_DCHECK_ON_THREAD(impl_->thread);
    return impl_->font.TextExtent(text);
}

// Lays the text out once for both measuring and drawing, so the returned text and size match what
// is painted. The returned width is that of the widest line.
HostTextResult HostCanvas::DrawText(std::u16string_view text, const XpRect& rect, uint32_t flags) {
    XP_DCHECK_ON_THREAD(impl_->thread);
    const QFontMetrics metrics(impl_->QtFont());
    const int lineHeight = metrics.ascent() + metrics.descent();
    const std::vector<HostTextLine> lines = impl_->Layout().Lines(text, rect.GetWidth(), flags);
    int width = 0;
    std::u16string shown;
    for (size_t i = 0; i < lines.size(); ++i) {
        width = std::max(width, lines[i].width);
        if (i > 0) {
            shown += u'\n';
        }
        shown += lines[i].text;
    }
    const int height = lineHeight * static_cast<int>(lines.size());
    const bool single = (flags & HostTextFlags::kSingleLine) != 0;
    int top = rect.top;
    // Vertical placement applies to single-line text only, and bottom wins over centre. Text
    // taller than the rectangle starts above it when centred: height 16 in 10 gives an offset of
    // -3.
    if (single && (flags & HostTextFlags::kBottom) != 0) {
        top = rect.bottom - height;
    } else if (single && (flags & HostTextFlags::kVCenter) != 0) {
        top = rect.top + (rect.GetHeight() - height) / 2;
    }
    // Called for each line, so lines of different width are each aligned on their own. Right wins
    // over centre.
    auto leftOf = [&](int lineWidth) {
        if ((flags & HostTextFlags::kRight) != 0) {
            return rect.right - lineWidth;
        }
        if ((flags & HostTextFlags::kCenter) != 0) {
            return rect.left + (rect.GetWidth() - lineWidth) / 2;
        }
        return rect.left;
    };
    HostTextResult result;
    result.text = std::move(shown);
    // The measured box starts at the rectangle's top-left corner whatever the alignment flags say,
    // and nothing is drawn.
    if ((flags & HostTextFlags::kCalcRect) != 0) {
        result.rect = XpRect(rect.left, rect.top, rect.left + width, rect.top + height);
        return result;
    }
    const QRect clip = ToQRect(rect);
    const bool clipped = (flags & HostTextFlags::kNoClip) == 0;
    // Ends as the leftmost start of a line, which is that of the widest one, so left + width below
    // spans them all.
    int left = rect.right;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int x = leftOf(lines[i].width);
        left = std::min(left, x);
        impl_->DrawLine(x, top + lineHeight * static_cast<int>(i), lines[i], metrics,
                        clipped ? &clip : nullptr);
    }
    result.rect = lines.empty() ? XpRect(rect.left, top, rect.left, top)
                                : XpRect(left, top, left + width, top + height);
    return result;
}

void HostCanvas::TextOut(XpPoint topLeft, std::u16string_view text) {
    XP_DCHECK_ON_THREAD(impl_->thread);
    const QFontMetrics metrics(impl_->QtFont());
    // The -1 means no character is underlined.
    HostTextLine line{std::u16string(text), metrics.horizontalAdvance(ToQString(text)), -1};
    impl_->DrawLine(topLeft.x, topLeft.y, line, metrics, nullptr);
}

namespace {

// The top-left corner of a line's box (width, ascent + descent) from its reference point.
QPoint BoxOffset(uint32_t align, int width, int ascent, int descent) {
    int x = 0;
    // The centre value contains the right bit (6 and 2), and the baseline value the bottom bit (24
    // and 8). So the whole value is compared, and before the single bit; the other way round,
    // centred text would be taken as right-aligned.
    if ((align & HostTextAlign::kCenter) == HostTextAlign::kCenter) {
        x = -width / 2;
    } else if ((align & HostTextAlign::kRight) != 0) {
        x = -width;
    }
    int y = 0;
    if ((align & HostTextAlign::kBaseline) == HostTextAlign::kBaseline) {
        y = -ascent;
    } else if ((align & HostTextAlign::kBottom) != 0) {
        y = -(ascent + descent);
    }
    return {x, y};
}

// Paints a line's box upright into a transparent picture with `margin` pixels around it (for
// what reaches past the box), turns the picture by quarter turns counter-clockwise and draws it
// about the reference point.
template <typename Paint>
void DrawTurnedBox(QPainter& target, XpPoint reference, uint32_t align, int quarterTurns,
                   const QFontMetrics& metrics, int width, int margin, Paint paint) {
    const int height = metrics.ascent() + metrics.descent();
    const QPoint box = BoxOffset(align, width, metrics.ascent(), metrics.descent());
    QImage upright(width + 2 * margin, height + 2 * margin, QImage::Format_ARGB32_Premultiplied);
    upright.fill(Qt::transparent);
    {
        // The inner block ends this painter before the picture is read below.
        QPainter p(&upright);
        paint(p, QPoint(margin, margin));
    }
    const int turns = ((quarterTurns % 4) + 4) % 4;
    QTransform turn;
    turn.rotate(-90.0 * turns);
    // QImage::transformed drops the translation, so the place is worked out here. An unmargined 30
    // by 10 box at offset (0, 0), turned once, covers x 0 to 10 and y -30 to 0, so its picture is
    // drawn 30 pixels above the reference point.
    const QRectF area =
        turn.mapRect(QRectF(box.x() - margin, box.y() - margin, upright.width(), upright.height()));
    const QImage turned = turns == 0 ? upright : upright.transformed(turn);
    target.drawImage(QPoint(reference.x + static_cast<int>(std::lround(area.left())),
                            reference.y + static_cast<int>(std::lround(area.top()))),
                     turned);
}

}  // namespace

void HostCanvas::RoundRect(const XpRect& rect, int radius, XpColorRef fill, XpColorRef outline,
                           int width) {
    XP_DCHECK_ON_THREAD(impl_->thread);
    if (rect.IsEmpty()) {
        return;
    }
    QPainter& p = *impl_->painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    const int r = std::max(radius, 0);
    // The edge takes at most half the shorter side: width 5 in a 10 by 6 rectangle becomes 3,
    // leaving no inside. The empty check above keeps the upper limit from being negative, which
    // std::clamp requires.
    const int w = std::clamp(width, 0, std::min(rect.GetWidth(), rect.GetHeight()) / 2);
    QPainterPath outer;
    outer.addRoundedRect(QRectF(rect.left, rect.top, rect.GetWidth(), rect.GetHeight()), r, r);
    QPainterPath inner;
    // The inner radius shrinks by the edge width so that both curves share a centre: radius 6 with
    // width 2 gives 4, and never less than 0.
    inner.addRoundedRect(
        QRectF(rect.left + w, rect.top + w, rect.GetWidth() - 2 * w, rect.GetHeight() - 2 * w),
        std::max(r - w, 0), std::max(r - w, 0));
    // The inside is always filled, so the edge is the whole shape in the outline colour with the
    // inside painted over it (no path subtraction, which costs more than both fills).
    if (w > 0) {
        p.setBrush(ToQColor(outline));
        p.drawPath(outer);
    }
    p.setBrush(ToQColor(fill));
    p.drawPath(inner);
    p.restore();
}

void HostCanvas::DrawTextTurned(XpPoint reference, std::u16string_view text, uint32_t align,
                                int quarterTurns) {
    XP_DCHECK_ON_THREAD(impl_->thread);
    if (text.empty()) {
        return;
    }
    const QFont font = impl_->QtFont();
    const QFontMetrics metrics(font);
    const QString s = ToQString(text);
    const int width = metrics.horizontalAdvance(s);
    const int height = metrics.ascent() + metrics.descent();
    const Impl& d = *impl_;
    // Half the line height serves as the margin, for glyph parts that reach past their box.
    DrawTurnedBox(*d.painter, reference, align, quarterTurns, metrics, width, height / 2,
                  [&](QPainter& p, QPoint at) {
                      if (d.mode == HostBackMode::Opaque) {
                          // Fills the box but not the margin, which stays transparent and leaves
                          // the surface around the text as it was.
                          p.fillRect(QRect(at.x(), at.y(), width, height), ToQColor(d.back));
                      }
                      // The picture's painter is a new one without the canvas's font or colours,
                      // so they are set here.
                      p.setFont(font);
                      p.setPen(ToQColor(d.text));
                      p.drawText(QPoint(at.x(), at.y() + metrics.ascent()), s);
                  });
}

void HostCanvas::StrokeAndFillTextPath(XpPoint reference, std::u16string_view text, uint32_t align,
                                       int quarterTurns, XpColorRef color, int width) {
    XP_DCHECK_ON_THREAD(impl_->thread);
    if (text.empty()) {
        return;
    }
    const QFont font = impl_->QtFont();
    const QFontMetrics metrics(font);
    const QString s = ToQString(text);
    const int pen = std::max(width, 1);
    DrawTurnedBox(
        *impl_->painter, reference, align, quarterTurns, metrics, metrics.horizontalAdvance(s),
        metrics.height() / 2 + pen, [&](QPainter& p, QPoint at) {
            QPainterPath path;
            path.addText(QPointF(at.x(), at.y() + metrics.ascent()), font, s);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(QPen(ToQColor(color), pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(ToQColor(color));
            p.drawPath(path);
        });
}

void HostCanvas::StrokeAndFillTextPath(XpPoint topLeft, std::u16string_view text, XpColorRef color,
                                       int width) {
    StrokeAndFillTextPath(topLeft, text, HostTextAlign::kLeft | HostTextAlign::kTop, 0, color,
                          width);
}

XpRectTemplate<int32_t> HostCanvas::GetClipBox() const {
    XP_DCHECK_ON_THREAD(impl_->thread);
    // The wrapper is made anew for each call around the canvas's painter, so the box reflects the
    // origin and clip in force now.
    return HostQtDeviceContext(*impl_->painter).GetClipBox();
}

void HostCanvas::DrawPixmap(int x, int y, int width, int height, const XpPixmapBase& pixmap, int sx,
                            int sy) {
    XP_DCHECK_ON_THREAD(impl_->thread);
    HostQtDeviceContext(*impl_->painter).DrawPixmap(x, y, width, height, pixmap, sx, sy);
}
