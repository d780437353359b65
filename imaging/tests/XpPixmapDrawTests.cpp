/*
 * Checks how a pixmap is clipped, scaled and drawn onto a device context, and that scaling into a
 * pixmap gives the same picture. CanvasContext stands in for the device: it accepts finished 1:1
 * copies, checks their bounds and keeps the result in a canvas whose background is known. Expected
 * pictures are built by calling the lower-level scalers directly, so the tests pin down which
 * scaler is chosen for given sizes and modes, not how each one computes its pixels.
 */
#include "imaging/XpPixmapDraw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "imaging/XpPixmapBlit.h"
#include "imaging/tests/PixmapTestUtil.h"

namespace {

using pixmap_test::MakeNoise;
using pixmap_test::Px;
using Rect = XpRectTemplate<int32_t>;

// A device context over a canvas pixmap that records the 1:1 copies it is asked for.
class CanvasContext : public IXpDeviceContext {
  public:
    CanvasContext(int w, int h, Rect clip) : clip_(clip) {
        EXPECT_EQ(canvas.Create(w, h), kXpOk);
        // A known background shows where nothing was drawn: the tests expect byte 0 of an
        // untouched pixel to be 3.
        XpPixmapFillBgr(canvas, 1, 2, 3);
    }
    Rect GetClipBox() const override { return clip_; }
    void DrawPixmap(int x, int y, int w, int h, const XpPixmapBase& p, int sx, int sy) override {
        ++draws;
        // The drawing code must have clipped already: a copy may neither read outside the source
        // pixmap nor write outside the clip box.
        EXPECT_TRUE(sx >= 0 && sy >= 0 && sx + w <= p.GetWidth() && sy + h <= p.GetHeight());
        EXPECT_TRUE(x >= clip_.left && y >= clip_.top && x + w <= clip_.right &&
                    y + h <= clip_.bottom);
        XpPixmapCopyRectBGR24(canvas, x, y, w, h, p, sx, sy);
    }
    XpPixmapBgr24 canvas;
    int draws = 0;

  private:
    Rect clip_;
};

bool SameRegion(const XpPixmapBase& a, int ax, int ay, const XpPixmapBase& b, int bx, int by, int w,
                int h) {
    for (int y = 0; y < h; ++y)
        if (std::memcmp(Px(a, ax, ay + y), Px(b, bx, by + y), static_cast<size_t>(w) * 3) != 0)
            return false;
    return true;
}

// release() gives up the unique_ptr's ownership, so the pixmap isn't deleted twice.
XpSharedPtr<XpPixmapBase> Share(std::unique_ptr<XpPixmapBgr24> p) {
    return XpSharedPtr<XpPixmapBase>(p.release());
}

TEST(PixmapDraw, UnscaledDrawsTheVisiblePartOfTheSource) {
    auto source = Share(MakeNoise<XpPixmapBgr24>(5, 4, 3));
    CanvasContext full(20, 10, Rect(0, 0, 20, 10));
    XpPixmapDrawToDC(full, 3, 2, 5, 4, source, 0, 0, 5, 4, 3, 0);
    EXPECT_TRUE(SameRegion(full.canvas, 3, 2, *source, 0, 0, 5, 4));
    EXPECT_EQ(Px(full.canvas, 8, 2)[0], 3);  // nothing beside it

    // The clip box cuts the picture; the source rectangle may also reach past the pixmap.
    CanvasContext clipped(20, 10, Rect(5, 3, 20, 10));
    // The picture starts at (3, 2) and the clip box at (5, 3), so two columns and one row are cut.
    // What remains is 3x3 pixels from source position (2, 1).
    XpPixmapDrawToDC(clipped, 3, 2, 5, 4, source, 0, 0, 5, 4, 3, 0);
    EXPECT_TRUE(SameRegion(clipped.canvas, 5, 3, *source, 2, 1, 3, 3));
    EXPECT_EQ(Px(clipped.canvas, 4, 3)[0], 3);
    CanvasContext beyond(20, 10, Rect(0, 0, 20, 10));
    // Source columns 2 to 6 and rows -1 to 2 are asked for, but the pixmap has columns 0 to 4 and
    // rows 0 to 3. The 3x3 pixels that exist land at (0, 1), and the rest keeps the background.
    XpPixmapDrawToDC(beyond, 0, 0, 5, 4, source, 2, -1, 5, 4, 3, 0);
    EXPECT_TRUE(SameRegion(beyond.canvas, 0, 1, *source, 2, 0, 3, 3));
    EXPECT_EQ(Px(beyond.canvas, 0, 0)[0], 3);
    EXPECT_EQ(Px(beyond.canvas, 3, 1)[0], 3);
}

struct ModeCase {
    const char* what;
    int sw, sh, dw, dh, shrink, enlarge;
    int boxFactor;  // 0: bilinear from the source, -1: nearest
};

// What the drawing must equal: the chosen scaler into a pixmap of the destination size.
void ExpectedPicture(const XpPixmapBase& src, const ModeCase& c, XpPixmapBase& out) {
    ASSERT_EQ(out.Create(c.dw, c.dh), kXpOk);
    if (c.boxFactor == -1) {
        XpPixmapStretchCopyRectBGR24(out, 0, 0, c.dw, c.dh, src, 0, 0, c.sw, c.sh, 0);
        return;
    }
    if (c.boxFactor == 0) {
        XpPixmapStretchBlt(out, 0, 0, c.dw, c.dh, src, 0, 0, c.sw, c.sh);
        return;
    }
    // The box reduction goes first, and the bilinear step then covers what is left between the
    // reduced size and the destination.
    XpPixmapBgr24NoHandle reduced;
    using Reduce = XpResult (*)(const XpPixmapBase&, XpPixmapBase&);
    const Reduce reduce = c.boxFactor == 2   ? XpPixmapBoxReduce2
                          : c.boxFactor == 4 ? XpPixmapBoxReduce4
                          : c.boxFactor == 8 ? XpPixmapBoxReduce8
                                             : XpPixmapBoxReduce16;
    ASSERT_EQ(reduce(src, reduced), kXpOk);
    XpPixmapStretchBlt(out, 0, 0, c.dw, c.dh, reduced, 0, 0, reduced.GetWidth(),
                       reduced.GetHeight());
}

TEST(PixmapDraw, ModesAndBoxFactorsFollowTheSizes) {
    // The side that shrinks less decides the factor. In the first four rows the height shrinks
    // about 21 times, yet 4000 / 1500 = 2.67 gives 2, and 4000 / 2001, just below 2, gives no
    // reduction. 16 is the largest factor used, even for a ratio of 40.
    const ModeCase cases[] = {
        {"4000 to 200 reduces by 16", 4000, 64, 200, 3, 3, 0, 16},
        {"4000 to 100 still reduces by 16", 4000, 64, 100, 3, 3, 0, 16},
        {"4000 to 1500 reduces by 2", 4000, 64, 1500, 3, 3, 0, 2},
        {"4000 to 2001 needs no reduction", 4000, 64, 2001, 3, 3, 0, 0},
        {"64 to 16 reduces by 4", 64, 48, 16, 12, 3, 0, 4},
        {"shrink mode 0 is nearest", 64, 48, 16, 12, 0, 3, -1},
        {"shrink mode 1 is bilinear", 64, 48, 16, 12, 1, 3, 0},
        {"growing uses the enlarge mode", 16, 12, 40, 30, 3, 0, -1},
        {"mixed: the smaller mode", 64, 12, 16, 30, 3, 0, -1},
        {"mixed: mode 3 counts as bilinear", 64, 12, 16, 30, 3, 3, 0},
        {"one side unchanged counts as mixed", 64, 12, 16, 12, 3, 7, 0},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto source = Share(MakeNoise<XpPixmapBgr24>(c.sw, c.sh, 17));
        XpPixmapBgr24NoHandle expected;
        ExpectedPicture(*source, c, expected);
        // The canvas is larger than the picture, so the clip box cuts nothing and the whole
        // picture is compared.
        CanvasContext dc(c.dw + 4, c.dh + 2, Rect(0, 0, c.dw + 4, c.dh + 2));
        XpPixmapDrawToDC(dc, 2, 1, c.dw, c.dh, source, 0, 0, c.sw, c.sh, c.shrink, c.enlarge);
        EXPECT_EQ(dc.draws, 1);
        EXPECT_TRUE(SameRegion(dc.canvas, 2, 1, expected, 0, 0, c.dw, c.dh));
    }
}

// Only the visible part is scaled, and it holds the same pixels as a full drawing.
TEST(PixmapDraw, ClippedScaledDrawingMatchesTheFullOne) {
    auto source = Share(MakeNoise<XpPixmapBgr24>(90, 70, 5));
    for (int shrink : {0, 1, 3}) {
        SCOPED_TRACE(shrink);
        CanvasContext full(40, 30, Rect(0, 0, 40, 30));
        XpPixmapDrawToDC(full, -5, -3, 40, 30, source, 0, 0, 90, 70, shrink, 0);
        CanvasContext part(40, 30, Rect(10, 8, 25, 20));
        // Canvas pixel (10, 8) is pixel (15, 11) of the scaled picture. Sampling positions must
        // therefore come from the whole destination rectangle; starting again at the clip edge
        // would shift them, since the ratios 90 / 40 and 70 / 30 aren't whole numbers.
        XpPixmapDrawToDC(part, -5, -3, 40, 30, source, 0, 0, 90, 70, shrink, 0);
        EXPECT_TRUE(SameRegion(part.canvas, 10, 8, full.canvas, 10, 8, 15, 12));
        EXPECT_EQ(Px(part.canvas, 9, 8)[0], 3);
    }
}

// Scaling into a pixmap gives the picture drawn onto a context of the pixmap's size.
TEST(PixmapDraw, ScaledIntoAPixmapIsWhatADrawingOfItsSizeHolds) {
    // Here 90 / 20 = 4.5 gives a reduction by 4, and 60 / 25 = 2.4 one by 2. In the last case only
    // 20 of 40 source columns and 10 of 30 rows lie inside the pixmap.
    const struct {
        const char* what;
        int sx, sy, sw, sh, dw, dh, shrink, enlarge;
    } cases[] = {
        {"reduced by 4 then bilinear", 0, 0, 90, 70, 20, 15, 3, 0},
        {"a part reduced by 2", 10, 6, 60, 50, 25, 20, 3, 0},
        {"nearest", 0, 0, 90, 70, 31, 17, 0, 3},
        {"bilinear", 0, 0, 90, 70, 50, 40, 1, 3},
        {"grown", 5, 5, 20, 10, 60, 35, 3, 0},
        {"unscaled", 7, 9, 30, 20, 30, 20, 3, 0},
        {"reaching outside", 70, 60, 40, 30, 20, 15, 3, 0},
    };
    auto source = Share(MakeNoise<XpPixmapBgr24>(90, 70, 23));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CanvasContext dc(c.dw, c.dh, Rect(0, 0, c.dw, c.dh));
        XpPixmapDrawToDC(dc, 0, 0, c.dw, c.dh, source, c.sx, c.sy, c.sw, c.sh, c.shrink, c.enlarge);
        XpPixmapBgr24NoHandle scaled;
        ASSERT_EQ(scaled.Create(c.dw, c.dh), kXpOk);
        ASSERT_EQ(XpPixmapDrawScaled(scaled, *source, c.sx, c.sy, c.sw, c.sh, c.shrink, c.enlarge),
                  kXpOk);
        EXPECT_TRUE(SameRegion(scaled, 0, 0, dc.canvas, 0, 0, c.dw, c.dh));
    }
    // A destination that was never created has no size to scale to.
    XpPixmapBgr24NoHandle none;
    EXPECT_EQ(XpPixmapDrawScaled(none, *source, 0, 0, 90, 70, 3, 0), kXpErrGeneral);
}

TEST(PixmapDraw, NothingIsDrawnForEmptyOrUnsuitableInput) {
    CanvasContext dc(10, 10, Rect(0, 0, 10, 10));
    auto source = Share(MakeNoise<XpPixmapBgr24>(4, 4, 1));
    XpPixmapDrawToDC(dc, 0, 0, 0, 5, source, 0, 0, 4, 4, 3, 0);
    XpPixmapDrawToDC(dc, 0, 0, 5, 5, source, 0, 0, 4, -1, 3, 0);
    XpPixmapDrawToDC(dc, 20, 20, 5, 5, source, 0, 0, 4, 4, 3, 0);  // outside the clip box
    XpPixmapDrawToDC(dc, 0, 0, 5, 5, XpSharedPtr<XpPixmapBase>(), 0, 0, 4, 4, 3, 0);
    auto bgra = std::make_unique<XpPixmapBgra32>();
    ASSERT_EQ(bgra->Create(4, 4), kXpOk);
    XpPixmapDrawToDC(dc, 0, 0, 5, 5, XpSharedPtr<XpPixmapBase>(bgra.release()), 0, 0, 4, 4, 3, 0);
    // The counter runs over the five calls above, so a single copy from one of them fails the
    // test.
    EXPECT_EQ(dc.draws, 0);
}

}  // namespace
