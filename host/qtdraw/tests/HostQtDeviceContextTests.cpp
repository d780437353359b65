/*
 * Checks Qt drawing against memory and arithmetic worked out in the tests: image views over pixmap
 * storage, the clip box read from a painter, and scaled drawing through a device context. The
 * scaling test draws a Pattern source through a painter that may be translated and clipped, then
 * recomputes each target pixel with Channel, Nearest or Bilinear and compares. Painters that draw
 * live in inner blocks, so drawing has ended before pixels are read. Expected colour triples are
 * held blue first, as the pixmaps store them.
 */
#include "host/qtdraw/HostQtDeviceContext.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "host/qtdraw/HostDrawTesting.h"
#include "host/qtdraw/HostPixmapImage.h"
#include "imaging/XpPixmapBlit.h"

namespace {

using Rect = XpRectTemplate<int32_t>;

void EnsureGui() {
    HostDrawTesting::EnsureGuiApplication();
}

// A BGR picture whose every byte differs from its neighbours in a known way.
std::unique_ptr<XpPixmapBgr24> Pattern(int w, int h) {
    auto p = std::make_unique<XpPixmapBgr24>();
    EXPECT_EQ(p->Create(w, h), kXpOk);
    // The cast keeps the sum modulo 256: x = 7, y = 0, c = 0 gives 259 and stores 3. Unequal steps
    // make a swapped channel or shifted row show up.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                p->GetPlane(0)->Row(y)[x * 3 + c] = static_cast<uint8_t>(x * 37 + y * 91 + c * 53);
    return p;
}

// For 3-byte pixels only, c = 0 being blue. Indices are not checked, so callers must stay inside
// the picture.
int Channel(const XpPixmapBase& p, int x, int y, int c) {
    return p.GetPlane(0)->Row(y)[x * 3 + c];
}

TEST(HostPixmapImage, ViewsSharePixmapMemoryInTheDocumentedLayout) {
    EnsureGui();
    struct Case {
        const char* what;
        std::function<std::unique_ptr<XpPixmapBase>()> make;
        QImage::Format format;  // Format_Invalid: no view
        int bytesPerPixel;
    };
    const std::vector<Case> cases = {
        {"24-bit, padded rows", [] { return std::make_unique<XpPixmapBgr24>(); },
         QImage::Format_BGR888, 3},
        {"24-bit without handle", [] { return std::make_unique<XpPixmapBgr24NoHandle>(); },
         QImage::Format_BGR888, 3},
        {"32-bit", [] { return std::make_unique<XpPixmapBgra32>(); }, QImage::Format_ARGB32, 4},
        {"32-bit heap", [] { return std::make_unique<XpPixmapBgraHeap>(); }, QImage::Format_ARGB32,
         4},
        {"interleaved YCbCr", [] { return std::make_unique<XpPixmapYCbCrHeap>(); },
         QImage::Format_Invalid, 3},
        {"planar YCbCr", [] { return std::make_unique<XpPixmapYCbCr420>(); },
         QImage::Format_Invalid, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto pixmap = c.make();
        EXPECT_TRUE(HostPixmapImage(*pixmap).isNull());  // still empty
        ASSERT_EQ(pixmap->Create(5, 3), kXpOk);
        // Zeroed so that the neighbour check at the end of the loop has a known value.
        std::memset(pixmap->GetPixelMemory(), 0, static_cast<size_t>(pixmap->GetByteCount()));
        QImage view = HostPixmapImage(*pixmap);
        if (c.format == QImage::Format_Invalid) {
            EXPECT_TRUE(view.isNull());
            continue;
        }
        const XpPlaneBase* plane = pixmap->GetPlane(0);
        ASSERT_EQ(view.format(), c.format);
        EXPECT_EQ(view.width(), 5);
        EXPECT_EQ(view.height(), 3);
        // Five 24-bit pixels take 15 bytes, so a view that assumed tightly packed rows would
        // misread any padding counted in rowBytes.
        EXPECT_EQ(view.bytesPerLine(), plane->rowBytes);
        EXPECT_EQ(view.constBits(), plane->data);  // no copy
        EXPECT_EQ(HostPixmapConstImage(*pixmap).constBits(), plane->data);
        {
            QPainter painter(&view);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(QRect(4, 2, 1, 1),
                             QColor(10, 20, 30, c.bytesPerPixel == 4 ? 200 : 255));
        }
        // QImage copies its data when written to while shared or read-only; an unchanged pointer
        // shows that the paint went into the pixmap itself.
        EXPECT_EQ(view.constBits(), plane->data);  // painting did not detach
        const uint8_t* px = plane->Row(2) + 4 * c.bytesPerPixel;
        EXPECT_EQ(px[0], 30);  // blue first
        EXPECT_EQ(px[1], 20);
        EXPECT_EQ(px[2], 10);
        if (c.bytesPerPixel == 4) {
            EXPECT_EQ(px[3], 200);
        }
        EXPECT_EQ(plane->Row(2)[3 * c.bytesPerPixel], 0);  // its neighbour untouched
    }
}

TEST(HostQtDeviceContext, ClipBoxIsThePaintersClipInLogicalCoordinates) {
    EnsureGui();
    struct Case {
        const char* what;
        std::function<void(QPainter&)> setUp;
        Rect expected;
    };
    // The box is cut to the 40 x 30 device and given in the painter's coordinates, right and
    // bottom exclusive. A clip over x 30 to 50 and y -5 to 5 becomes (30, 0, 40, 5); a translation
    // by (5, 4) turns the whole device into (-5, -4, 35, 26).
    const std::vector<Case> cases = {
        {"no clip: the whole device", [](QPainter&) {}, Rect(0, 0, 40, 30)},
        {"clip rectangle", [](QPainter& p) { p.setClipRect(QRect(5, 3, 10, 10)); },
         Rect(5, 3, 15, 13)},
        {"clip reaching past the device", [](QPainter& p) { p.setClipRect(QRect(30, -5, 20, 10)); },
         Rect(30, 0, 40, 5)},
        {"moved origin", [](QPainter& p) { p.translate(5, 4); }, Rect(-5, -4, 35, 26)},
        {"moved origin and clip",
         [](QPainter& p) {
             // Translating first puts the clip in moved coordinates, so it reads back unchanged;
             // the other order would give (-5, -4, 5, 4).
             p.translate(5, 4);
             p.setClipRect(QRect(0, 0, 10, 8));
         },
         Rect(0, 0, 10, 8)},
        {"clip of two rectangles: their bounds",
         [](QPainter& p) {
             p.setClipRegion(QRegion(QRect(2, 2, 3, 3)).united(QRect(20, 10, 5, 5)));
         },
         Rect(2, 2, 25, 15)},
        {"empty clip", [](QPainter& p) { p.setClipRect(QRect(50, 50, 4, 4)); }, Rect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage image(40, 30, QImage::Format_RGB32);
        QPainter painter(&image);
        c.setUp(painter);
        const Rect box = HostQtDeviceContext(painter).GetClipBox();
        EXPECT_EQ(box.left, c.expected.left);
        EXPECT_EQ(box.top, c.expected.top);
        EXPECT_EQ(box.right, c.expected.right);
        EXPECT_EQ(box.bottom, c.expected.bottom);
    }
    // A painter never begun on a device has no area to report.
    QPainter inactive;
    EXPECT_TRUE(HostQtDeviceContext(inactive).GetClipBox().IsEmpty());
}

// The scaled pictures expected at destination offset (j, i), from the documented
// formulas: nearest neighbour in 16.16 steps, bilinear in 11-bit fixed point, and the
// bilinear after a box reduction by 2 (each output the truncated mean of 2 x 2).
int Nearest(const XpPixmapBase& s, int sw, int sh, int dw, int dh, int j, int i, int c) {
    // The truncated step can put an exact boundary on the pixel before it: 8 columns drawn as 20
    // give 26214, and j = 5 gives 131070 >> 16 = 1, though 5 * 8 / 20 is 2. It also keeps the
    // index below sw while j is below dw.
    const int64_t stepX = int64_t{sw} * 65536 / dw, stepY = int64_t{sh} * 65536 / dh;
    return Channel(s, static_cast<int>((j * stepX) >> 16), static_cast<int>((i * stepY) >> 16), c);
}

// Splits a position into a pixel and an 11-bit fraction. Past the last pair of pixels it is pinned
// to that pair at 2047, so reading pos + 1 stays in range; size must be at least 2. For 8 columns
// drawn as 20 the step is 819: n = 3 gives 2462, so pos 1 and frac 414; n = 19 gives 15566, whose
// pos 7 is pinned to 6.
void Sample(int n, int step, int size, int& pos, int& frac) {
    const int p = n * step + 5;
    pos = p >> 11;
    frac = p & 2047;
    if (pos > size - 2) {
        pos = size - 2;
        frac = 2047;
    }
}

int Bilinear(const std::function<int(int, int)>& at, int width, int height, int sw, int sh, int dw,
             int dh, int j, int i) {
    int x, fx, y, fy;
    Sample(j, sw * 2048 / dw, width, x, fx);
    Sample(i, sh * 2048 / dh, height, y, fy);
    // The four weights add up to 2048 * 2048 = 2^22, which the final shift divides out, truncating
    // the result.
    const int64_t sum =
        int64_t{at(x, y)} * (2048 - fx) * (2048 - fy) + int64_t{at(x + 1, y)} * fx * (2048 - fy) +
        int64_t{at(x, y + 1)} * (2048 - fx) * fy + int64_t{at(x + 1, y + 1)} * fx * fy;
    return static_cast<int>(sum >> 22);
}

TEST(HostQtDeviceContext, DrawToDCScalesTheVisiblePartIntoThePainter) {
    EnsureGui();
    enum Kind { kCopy, kNearest, kBilinear, kBoxThenBilinear };
    struct Case {
        const char* what;
        int sw, sh, dw, dh, shrink, enlarge;
        Kind kind;
        QRect clip;         // logical; null: none
        QPoint origin;      // painter translation
        bool pixmapTarget;  // draw into the view of a BGR pixmap, else into an RGB32 image
    };
    // The expected kind is written by hand, not derived from the modes. In the mixed case 24 to 10
    // shrinks and 4 to 12 grows, so the smaller of shrink 3 and enlarge 0 decides: nearest
    // neighbour.
    const std::vector<Case> cases = {
        {"unscaled, clipped", 12, 9, 12, 9, 3, 0, kCopy, QRect(6, 5, 40, 40), {}, true},
        {"enlarged, nearest", 8, 6, 20, 15, 3, 0, kNearest, {}, {}, true},
        {"enlarged, bilinear", 8, 6, 20, 15, 3, 1, kBilinear, QRect(7, 4, 9, 8), {}, false},
        {"shrunk, box by 2 then bilinear", 32, 24, 10, 7, 3, 0, kBoxThenBilinear, {}, {}, true},
        {"shrunk, bilinear", 32, 24, 10, 7, 2, 0, kBilinear, {}, {}, false},
        {"one side shrinks, the other grows: the smaller mode",
         24,
         4,
         10,
         12,
         3,
         0,
         kNearest,
         {},
         {},
         true},
        {"moved origin and clip", 8, 6, 20, 15, 3, 0, kNearest, QRect(-1, 0, 12, 9), {5, 4}, false},
    };
    const int xDest = 3, yDest = 2;
    const uint8_t bg[3] = {1, 2, 3};  // blue, green, red
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto source = Pattern(c.sw, c.sh);
        const XpPixmapBase& src = *source;
        // Ownership moves to the shared pointer here; src, bound before the release, stays usable
        // while shared lives.
        XpSharedPtr<XpPixmapBase> shared(source.release());

        XpPixmapBgr24 canvas;
        ASSERT_EQ(canvas.Create(40, 30), kXpOk);
        // The fill takes red, green, blue, so the blue-first bg is passed backwards.
        XpPixmapFillBgr(canvas, bg[2], bg[1], bg[0]);
        // The view paints straight into canvas memory; the converted image is a separate RGB32
        // copy, so results are read from image in both cases.
        QImage image = c.pixmapTarget
                           ? HostPixmapImage(canvas)
                           : HostPixmapConstImage(canvas).convertToFormat(QImage::Format_RGB32);
        {
            QPainter painter(&image);
            painter.translate(c.origin);
            if (!c.clip.isNull())
                painter.setClipRect(c.clip);
            HostQtDeviceContext dc(painter);
            XpPixmapDrawToDC(dc, xDest, yDest, c.dw, c.dh, shared, 0, 0, c.sw, c.sh, c.shrink,
                             c.enlarge);
        }
        if (c.pixmapTarget) {
            ASSERT_EQ(image.constBits(), canvas.GetPlane(0)->data);
        }

        // The box reduction of the source by 2, for the pre-reduced case.
        const int rw = c.sw / 2, rh = c.sh / 2;
        // Filled for every case but read only by kBoxThenBilinear. Blue of the first output is (0
        // + 37 + 91 + 128) >> 2 = 64.
        std::vector<int> reduced(static_cast<size_t>(rw * rh * 3));
        for (int y = 0; y < rh; ++y)
            for (int x = 0; x < rw; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    reduced[(y * rw + x) * 3 + ch] =
                        (Channel(src, 2 * x, 2 * y, ch) + Channel(src, 2 * x + 1, 2 * y, ch) +
                         Channel(src, 2 * x, 2 * y + 1, ch) +
                         Channel(src, 2 * x + 1, 2 * y + 1, ch)) >>
                        2;

        // The logical area that must change. In the first case the destination spans x 3 to 15 and
        // y 2 to 11, and the clip leaves x 6 to 15 and y 5 to 11. Without a clip the device limits
        // it, shifted by the origin.
        const QRect drawn =
            QRect(xDest, yDest, c.dw, c.dh)
                .intersected(c.clip.isNull() ? QRect(-c.origin, image.size()) : c.clip);
        int mismatches = 0;
        for (int dy = 0; dy < image.height(); ++dy) {
            for (int dx = 0; dx < image.width(); ++dx) {
                // Undoes the painter's translation. Outside drawn, j and i may be negative, but
                // then only bg is used and the source is not read.
                const QPoint logical = QPoint(dx, dy) - c.origin;
                const int j = logical.x() - xDest, i = logical.y() - yDest;
                int want[3];
                for (int ch = 0; ch < 3; ++ch) {
                    if (!drawn.contains(logical)) {
                        want[ch] = bg[ch];
                    } else if (c.kind == kCopy) {
                        want[ch] = Channel(src, j, i, ch);
                    } else if (c.kind == kNearest) {
                        want[ch] = Nearest(src, c.sw, c.sh, c.dw, c.dh, j, i, ch);
                    } else if (c.kind == kBilinear) {
                        want[ch] = Bilinear([&](int x, int y) { return Channel(src, x, y, ch); },
                                            c.sw, c.sh, c.sw, c.sh, c.dw, c.dh, j, i);
                    } else {
                        want[ch] =
                            Bilinear([&](int x, int y) { return reduced[(y * rw + x) * 3 + ch]; },
                                     rw, rh, rw, rh, c.dw, c.dh, j, i);
                    }
                }
                const QRgb got = image.pixel(dx, dy);
                if (qBlue(got) != want[0] || qGreen(got) != want[1] || qRed(got) != want[2]) {
                    // Prints three pixels per case at most, while the count goes on for the final
                    // check.
                    if (++mismatches <= 3) {
                        ADD_FAILURE() << "pixel (" << dx << ", " << dy << "): got " << qBlue(got)
                                      << "," << qGreen(got) << "," << qRed(got) << " want "
                                      << want[0] << "," << want[1] << "," << want[2];
                    }
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

}  // namespace
