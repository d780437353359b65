/*
 * Fills, copies, blends, scales, mirrors and box-reduces plane 0 of 24-bit BGR and 32-bit BGRA
 * pixmaps. The planes come from XpPixmapPlane0, which yields null for an empty pixmap or another
 * depth, and the drawing functions then do nothing. Unscaled blits are cut to both pixmaps by
 * ClipBlit; scaled ones get their area from ScaledArea and precompute source positions per axis
 * before the pixel loops. Scaled calls with equal source and destination sizes pass to the
 * unscaled functions, and the Draw functions choose between nothing, copy and blend by opacity. No
 * state is kept between calls.
 */
#include "imaging/XpPixmapBlit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/XpPixmapAccess.h"

namespace {

// The drawn part of a blit rectangle: columns c0..c1-1 and rows r0..r1-1.
struct BlitSpan {
    // Offsets count from the corner of the blit rectangle, so the same c and r serve both pixmaps:
    // column dx + c in the destination, sx + c in the source.
    int c0, c1, r0, r1;
};

// Clips a rectangle of size w x h at (dx, dy) in the destination and (sx, sy) in the
// source to both pixmaps; false when nothing is left. 64-bit sums, so that positions
// near the int limits cannot wrap.
bool ClipBlit(const XpPlaneBase& d, const XpPlaneBase& s, int dx, int dy, int w, int h, int sx,
              int sy, BlitSpan& span) {
    if (w <= 0 || h <= 0) {
        return false;
    }
    // Each trim is the larger of what the two pixmaps demand. With dx = -10, sx = 0, w = 50, a
    // destination 100 wide and a source 45 wide, left is 10 and right is max(0, -60, 5) = 5, so
    // columns 10..44 are drawn.
    const int64_t left = std::max<int64_t>({0, -int64_t{dx}, -int64_t{sx}});
    const int64_t right =
        std::max<int64_t>({0, int64_t{dx} + w - d.width, int64_t{sx} + w - s.width});
    const int64_t top = std::max<int64_t>({0, -int64_t{dy}, -int64_t{sy}});
    const int64_t bottom =
        std::max<int64_t>({0, int64_t{dy} + h - d.height, int64_t{sy} + h - s.height});
    // A rectangle wholly outside gives trims larger than its size, hence >= and not ==. Past this
    // test the span values lie within 0..w and 0..h, so the casts below lose nothing.
    if (left + right >= w || top + bottom >= h) {
        return false;
    }
    span = {static_cast<int>(left), static_cast<int>(w - right), static_cast<int>(top),
            static_cast<int>(h - bottom)};
    return true;
}

// Runs op(dstPixel, srcPixel) over the clipped rectangle.
template <int DstBytes, int SrcBytes, typename Op>
void ForEachPixel(XpPixmapBase& dst, int dx, int dy, int w, int h, const XpPixmapBase& src, int sx,
                  int sy, Op op) {
    // The depth asked for is tied to the template's byte count, so the pointer steps below always
    // match the real pixel size.
    XpPlaneBase* d = XpPixmapPlane0(dst, DstBytes * 8);
    XpPlaneBase* s = XpPixmapPlane0(src, SrcBytes * 8);
    BlitSpan span;
    if (d == nullptr || s == nullptr || !ClipBlit(*d, *s, dx, dy, w, h, sx, sy, span)) {
        return;
    }
    for (int r = span.r0; r < span.r1; ++r) {
        // dx and sx may be negative, but after clipping dx + c0 and sx + c0 are not. The pointers
        // are formed per row because the two row paddings can differ.
        uint8_t* dp = d->Row(dy + r) + static_cast<int64_t>(dx + span.c0) * DstBytes;
        const uint8_t* sp = s->Row(sy + r) + static_cast<int64_t>(sx + span.c0) * SrcBytes;
        for (int c = span.c0; c < span.c1; ++c, dp += DstBytes, sp += SrcBytes) {
            op(dp, sp);
        }
    }
}

// d + ((factor * (s - d)) >> shift), stored as its low 8 bits.
inline uint8_t Mix(uint8_t d, uint8_t s, int factor, int shift) {
    // For d = 100, s = 200, factor 128 and shift 8 this gives 100 + (12800 >> 8) = 150. Factor 255
    // does not quite reach s: from 0 towards 255 it gives 65025 >> 8 = 254. Callers that need an
    // exact copy at full strength therefore branch before mixing. The difference is taken in int,
    // as it may be negative.
    return static_cast<uint8_t>(d + ((factor * (int{s} - int{d})) >> shift));
}

// Shrinks a BGR pixmap by n in both directions. shift must be log2(n * n), and n must be even. A 5
// x 5 source with n = 2 gives 3 x 3: 2 x 2 full blocks, one partial column, one partial row and
// their corner. The two arguments must be different pixmaps, because Create releases the
// destination's block while s still points into the source.
XpResult BoxReduce(const XpPixmapBase& srcPixmap, XpPixmapBase& dstPixmap, int n, int shift) {
    const XpPlaneBase* s = XpPixmapPlane0(srcPixmap, 24);
    if (s == nullptr) {
        return kXpErrGeneral;
    }
    const int sw = s->width;
    const int sh = s->height;
    const int fullW = sw / n;
    const int fullH = sh / n;
    // The size is rounded up so that leftover pixels get a column or row of their own: (5 + 2 - 1)
    // / 2 = 3.
    XpResult result = dstPixmap.Create((sw + n - 1) / n, (sh + n - 1) / n);
    if (result != kXpOk) {
        return result;
    }
    // A destination class of another depth shows up only after Create. It is freed again, so that
    // the caller does not receive a pixmap of unset pixels together with an error.
    const XpPlaneBase* d = XpPixmapPlane0(dstPixmap, 24);
    if (d == nullptr) {
        dstPixmap.Free();
        return kXpErrGeneral;
    }
    // Full blocks: the N x N sum shifted right by log2(N * N). 16-bit sums suffice. The N rows
    // are first added column by column over contiguous bytes (a loop the compiler vectorizes),
    // then each block adds its N columns of those sums.
    const size_t fullBytes = static_cast<size_t>(fullW) * static_cast<size_t>(n) * 3;
    // One sum per channel of each full-block column, reused for every row of blocks. The largest
    // block total is 16 * 16 * 255 = 65280, which still fits 16 bits. A source narrower than n
    // leaves this empty, and the block loops then do nothing.
    std::vector<uint16_t> columns(fullBytes);
    for (int by = 0; by < fullH; ++by) {
        // N is even: the rows are read in pairs, the first pair setting the sums.
        for (int y = by * n; y < by * n + n; y += 2) {
            const uint8_t* sp0 = s->Row(y);
            const uint8_t* sp1 = s->Row(y + 1);
            uint16_t* cp = columns.data();
            // The first pair overwrites the sums of the previous block row, so the buffer needs no
            // clearing in between.
            if (y == by * n) {
                for (size_t i = 0; i < fullBytes; ++i) {
                    cp[i] = static_cast<uint16_t>(sp0[i] + sp1[i]);
                }
            } else {
                for (size_t i = 0; i < fullBytes; ++i) {
                    cp[i] = static_cast<uint16_t>(cp[i] + sp0[i] + sp1[i]);
                }
            }
        }
        const uint16_t* cp = columns.data();
        uint8_t* dp = d->Row(by);
        for (int bx = 0; bx < fullW; ++bx) {
            uint16_t sum[3] = {0, 0, 0};
            // cp is not reset per block: after n steps of three channels it stands at the first
            // column of the next block.
            for (int k = 0; k < n; ++k, cp += 3) {
                sum[0] = static_cast<uint16_t>(sum[0] + cp[0]);
                sum[1] = static_cast<uint16_t>(sum[1] + cp[1]);
                sum[2] = static_cast<uint16_t>(sum[2] + cp[2]);
            }
            // The shift rounds down: for n = 2 the samples 10, 11, 11 and 11 add up to 43, and 43
            // >> 2 = 10.
            dp[bx * 3] = static_cast<uint8_t>(sum[0] >> shift);
            dp[bx * 3 + 1] = static_cast<uint8_t>(sum[1] >> shift);
            dp[bx * 3 + 2] = static_cast<uint8_t>(sum[2] >> shift);
        }
        // A partial last column: the mean of the first leftover column over the N rows.
        if (sw % n != 0) {
            // The first column after the full blocks. For a width of 7 and n = 4 that is column 4;
            // columns 5 and 6 do not enter the result.
            const int x = fullW * n;
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int y = by * n; y < by * n + n; ++y) {
                    sum += s->Row(y)[x * 3 + c];
                }
                // Only n samples were added, not n * n, so this divides by n instead of using
                // shift.
                dp[fullW * 3 + c] = static_cast<uint8_t>(sum / n);
            }
        }
    }
    if (sh % n != 0) {
        // A partial last row: the mean of N samples of the first leftover row per block.
        const uint8_t* sp = s->Row(fullH * n);
        // fullH counts the complete block rows and so is also the index of the extra destination
        // row.
        uint8_t* dp = d->Row(fullH);
        for (int bx = 0; bx < fullW; ++bx) {
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int k = 0; k < n; ++k) {
                    sum += sp[(bx * n + k) * 3 + c];
                }
                dp[bx * 3 + c] = static_cast<uint8_t>(sum / n);
            }
        }
        // Both partial: the first leftover sample itself.
        if (sw % n != 0) {
            std::memcpy(dp + fullW * 3, sp + fullW * n * 3, 3);
        }
    }
    return kXpOk;
}

// A half-open rectangle: right and bottom lie just outside it. Intersecting two disjoint
// rectangles yields left >= right or top >= bottom, which IsEmpty recognises, so no separate
// overlap test is needed.
struct Rect64 {
    int64_t left, top, right, bottom;
    bool IsEmpty() const { return left >= right || top >= bottom; }
    Rect64 Intersect(const Rect64& o) const {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                std::min(bottom, o.bottom)};
    }
};

// The part V of the destination rectangle that a scaled blit draws: the destination
// rectangle clipped to the destination, intersected with the clipped source rectangle
// mapped into destination space. False when empty.
bool ScaledArea(const XpPlaneBase& d, const XpPlaneBase& s, int dx, int dy, int dw, int dh, int sx,
                int sy, int sw, int sh, Rect64& v) {
    // The edges are added in 64 bits, so dx + dw cannot wrap for positions near the int limits.
    const Rect64 dRect =
        Rect64{dx, dy, int64_t{dx} + dw, int64_t{dy} + dh}.Intersect({0, 0, d.width, d.height});
    const Rect64 sRect =
        Rect64{sx, sy, int64_t{sx} + sw, int64_t{sy} + sh}.Intersect({0, 0, s.width, s.height});
    // A zero or negative source size makes sRect empty and leaves here, so the divisions by sw and
    // sh below never see 0.
    if (dRect.IsEmpty() || sRect.IsEmpty()) {
        return false;
    }
    // Carries the source clipping over to the destination. With sx = -10, sw = 100, dx = 0 and dw
    // = 200, the clipped source starts at 0, which maps to (0 + 10) * 200 / 100 = 20, so
    // destination columns 0..19 stay untouched.
    const Rect64 mapped{(sRect.left - sx) * dw / sw + dx, (sRect.top - sy) * dh / sh + dy,
                        (sRect.right - sx) * dw / sw + dx, (sRect.bottom - sy) * dh / sh + dy};
    v = dRect.Intersect(mapped);
    return !v.IsEmpty();
}

// One axis of the bilinear tables: source index, its right/lower neighbour and the
// 11-bit fraction for each destination position of V.
struct BilinearAxis {
    // Three parallel arrays, entry i belonging to destination position first + i. frac is the
    // weight of next in 2048ths; index gets the rest.
    std::vector<int> index, next, frac;
};

BilinearAxis BilinearTable(int64_t first, int64_t last, int origin, int src0, int step,
                           int srcSize) {
    BilinearAxis axis;
    const size_t count = static_cast<size_t>(last - first);
    axis.index.resize(count);
    axis.next.resize(count);
    axis.frac.resize(count);
    // The last index that still has a right or lower neighbour. For a source of one pixel it is 0,
    // and next is then held at 0 as well.
    const int64_t limit = std::max(srcSize - 2, 0);
    for (size_t i = 0; i < count; ++i) {
        // step is the source distance per destination pixel in 2048ths. Doubling the size gives
        // step 1024; position 3 from the origin is then 3 * 1024 + 5 = 3077, which splits into
        // source pixel 1 and fraction 1029, about half way to pixel 2.
        const int64_t pos = (first + static_cast<int64_t>(i) - origin) * step + 5;
        int64_t x = src0 + (pos >> 11);
        int f = static_cast<int>(pos & 2047);
        // Before the source, pixel 0 is taken with full weight instead of reading in front of the
        // row.
        if (x < 0) {
            x = 0;
            f = 0;
        } else if (x > limit) {
            // Beyond the last pair, the pair itself is kept and nearly all weight goes to its
            // second pixel. In a source of 4 pixels, position 3 becomes index 2, next 3, fraction
            // 2047.
            x = limit;
            f = 2047;
        }
        axis.index[i] = static_cast<int>(x);
        axis.next[i] = static_cast<int>(std::min<int64_t>(x + 1, srcSize - 1));
        axis.frac[i] = f;
    }
    return axis;
}

// The source columns (as byte offsets) and rows of the nearest-neighbour mapping over V, each
// index kept inside the source.
struct NearestTables {
    std::vector<int64_t> columns;  // byte offset of the source pixel in its row
    std::vector<int> rows;
};

NearestTables NearestTable(const Rect64& v, int dx, int dy, int sx, int sy, int dw, int dh, int sw,
                           int sh, const XpPlaneBase& s, int srcBytes) {
    NearestTables t;
    // Steps are 16.16 fixed point and count from the unclipped corner dx, so clipping does not
    // shift the picture. Scaling 100 columns to 200 gives step 32768, and destination columns 6
    // and 7 both read source column 3.
    const int64_t stepX = int64_t{sw} * 65536 / dw;
    const int64_t stepY = int64_t{sh} * 65536 / dh;
    t.columns.resize(static_cast<size_t>(v.right - v.left));
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const int64_t x = sx + (((v.left + static_cast<int64_t>(i) - dx) * stepX) >> 16);
        // The clamp works on pixel indexes and comes before the multiplication, so the byte offset
        // always falls on the start of a pixel.
        t.columns[i] = std::clamp<int64_t>(x, 0, s.width - 1) * srcBytes;
    }
    t.rows.resize(static_cast<size_t>(v.bottom - v.top));
    for (size_t i = 0; i < t.rows.size(); ++i) {
        const int64_t y = sy + (((v.top + static_cast<int64_t>(i) - dy) * stepY) >> 16);
        t.rows[i] = static_cast<int>(std::clamp<int64_t>(y, 0, s.height - 1));
    }
    return t;
}

// Runs compose(destinationPixel, sourcePixel) over the nearest-neighbour mapping of a scaled
// blit from a source of SrcBytes bytes per pixel into a 24-bit destination.
template <int SrcBytes, typename Compose>
void ScaledNearest(XpPixmapBase& dst, int dx, int dy, int dw, int dh, const XpPixmapBase& src,
                   int sx, int sy, int sw, int sh, Compose compose) {
    XpPlaneBase* d = XpPixmapPlane0(dst, 24);
    XpPlaneBase* s = XpPixmapPlane0(src, SrcBytes * 8);
    Rect64 v;
    // ScaledArea also returns false for sizes of 0 or less, so the divisions by dw and dh in
    // NearestTable are reached only with positive values.
    if (d == nullptr || s == nullptr || !ScaledArea(*d, *s, dx, dy, dw, dh, sx, sy, sw, sh, v)) {
        return;
    }
    const NearestTables t = NearestTable(v, dx, dy, sx, sy, dw, dh, sw, sh, *s, SrcBytes);
    for (size_t r = 0; r < t.rows.size(); ++r) {
        const uint8_t* row = s->Row(t.rows[r]);
        // v lies inside the destination, so its top and left are not negative and can be used
        // directly as row and column.
        uint8_t* dp = d->Row(static_cast<int>(v.top) + static_cast<int>(r)) + v.left * 3;
        for (size_t c = 0; c < t.columns.size(); ++c, dp += 3) {
            // compose gets a pointer straight into the source row; for SrcBytes 4 the alpha is its
            // fourth byte.
            compose(dp, row + t.columns[c]);
        }
    }
}

// Runs compose(destinationPixel, interpolatedPixel) over the bilinear mapping of a scaled blit;
// the interpolated pixel has SrcBytes channels (alpha too for BGRA sources).
template <int SrcBytes, typename Compose>
void ScaledBilinear(XpPixmapBase& dst, int dx, int dy, int dw, int dh, const XpPixmapBase& src,
                    int sx, int sy, int sw, int sh, Compose compose) {
    XpPlaneBase* d = XpPixmapPlane0(dst, 24);
    XpPlaneBase* s = XpPixmapPlane0(src, SrcBytes * 8);
    Rect64 v;
    if (d == nullptr || s == nullptr || !ScaledArea(*d, *s, dx, dy, dw, dh, sx, sy, sw, sh, v)) {
        return;
    }
    // Source pixels per destination pixel in 2048ths, the unit BilinearTable splits into index and
    // fraction: 300 source columns on 200 destination columns give 3072, or one and a half pixels.
    const int stepX = static_cast<int>(int64_t{sw} * 2048 / dw);
    const int stepY = static_cast<int>(int64_t{sh} * 2048 / dh);
    const BilinearAxis xs = BilinearTable(v.left, v.right, dx, sx, stepX, s->width);
    const BilinearAxis ys = BilinearTable(v.top, v.bottom, dy, sy, stepY, s->height);
    // Receives the interpolated pixel, so compose can read the unchanged destination and the
    // finished source value side by side.
    uint8_t px[SrcBytes];
    for (size_t r = 0; r < ys.index.size(); ++r) {
        const uint8_t* row0 = s->Row(ys.index[r]);
        const uint8_t* row1 = s->Row(ys.next[r]);
        const uint32_t fy = static_cast<uint32_t>(ys.frac[r]);
        uint8_t* dp = d->Row(static_cast<int>(v.top) + static_cast<int>(r)) + v.left * 3;
        for (size_t c = 0; c < xs.index.size(); ++c, dp += 3) {
            const uint32_t fx = static_cast<uint32_t>(xs.frac[c]);
            // The four weights add up to 2048 * 2048 = 2^22, which the shift by 22 below divides
            // out. With both fractions at 1024 each weight is 1048576, a quarter. The largest sum,
            // 255 * 2^22 = 1069547520, fits 32 bits.
            const uint32_t w00 = (2048 - fx) * (2048 - fy);
            const uint32_t w10 = fx * (2048 - fy);
            const uint32_t w01 = (2048 - fx) * fy;
            const uint32_t w11 = fx * fy;
            const uint8_t* p00 = row0 + xs.index[c] * SrcBytes;
            const uint8_t* p10 = row0 + xs.next[c] * SrcBytes;
            const uint8_t* p01 = row1 + xs.index[c] * SrcBytes;
            const uint8_t* p11 = row1 + xs.next[c] * SrcBytes;
            // For BGRA sources alpha is interpolated like a colour, so a position half way between
            // an opaque and a transparent pixel reaches compose with about half alpha.
            for (int k = 0; k < SrcBytes; ++k) {
                px[k] = static_cast<uint8_t>(
                    (p00[k] * w00 + p10[k] * w10 + p01[k] * w01 + p11[k] * w11) >> 22);
            }
            compose(dp, px);
        }
    }
}

// The compositing rules of the scaled blits.
struct BlendBgr {
    // Opacity 0..255, already masked by the functions that create this rule; Mix weighs it in
    // 256ths.
    int o;
    void operator()(uint8_t* d, const uint8_t* s) const {
        d[0] = Mix(d[0], s[0], o, 8);
        d[1] = Mix(d[1], s[1], o, 8);
        d[2] = Mix(d[2], s[2], o, 8);
    }
};
// Source alpha is the only weight. The two ends have branches of their own: 0 leaves the
// destination alone, and 255 copies exactly, which Mix with 255/256 would not.
struct CopyBgra {
    void operator()(uint8_t* d, const uint8_t* s) const {
        const int a = s[3];
        if (a == 0) {
            return;
        }
        if (a == 255) {
            std::memcpy(d, s, 3);
            return;
        }
        d[0] = Mix(d[0], s[0], a, 8);
        d[1] = Mix(d[1], s[1], a, 8);
        d[2] = Mix(d[2], s[2], a, 8);
    }
};
// Alpha and opacity are multiplied first and divided out together by the shift of 16, so rounding
// happens once. Alpha 128 with opacity 128 gives 16384 / 65536, a quarter of the way to the
// source. The product is at most 65025, and times 255 it still fits an int.
struct BlendBgra {
    int o;
    void operator()(uint8_t* d, const uint8_t* s) const {
        const int k = s[3] * o;
        d[0] = Mix(d[0], s[0], k, 16);
        d[1] = Mix(d[1], s[1], k, 16);
        d[2] = Mix(d[2], s[2], k, 16);
    }
};

// Tested before any scaling function compares sizes or divides by them; a flipped rectangle with a
// negative size is not drawn.
bool Drawable(int dw, int dh, int sw, int sh) {
    return dw > 0 && dh > 0 && sw > 0 && sh > 0;
}

// A copy of the pixmap (of `bytes` per pixel) with every row reversed.
std::unique_ptr<XpPixmapBase> Mirrored(const XpPixmapBase& pixmap, int bytes) {
    const XpPlaneBase* s = XpPixmapPlane0(pixmap, bytes * 8);
    if (s == nullptr) {
        return nullptr;
    }
    // Clone supplies a pixmap of the same class and size. Its pixels are then overwritten from the
    // original, which stays unchanged, so no pixel is read after it was replaced.
    std::unique_ptr<XpPixmapBase> copy = pixmap.Clone();
    XpPlaneBase* d = copy ? XpPixmapPlane0(*copy, bytes * 8) : nullptr;
    if (d == nullptr) {
        return nullptr;
    }
    for (int r = 0; r < s->height; ++r) {
        const uint8_t* sp = s->Row(r);
        // dp starts at the last pixel of the row and walks back while sp walks forward: in a row
        // of 3, source pixel 0 lands at 2. Padding bytes after the last pixel are not moved.
        uint8_t* dp = d->Row(r) + static_cast<int64_t>(s->width - 1) * bytes;
        for (int c = 0; c < s->width; ++c, sp += bytes, dp -= bytes) {
            std::memcpy(dp, sp, static_cast<size_t>(bytes));
        }
    }
    return copy;
}

}  // namespace

// The arguments come as red, green, blue, alpha but are stored as B, G, R, A. Each keeps only its
// low 8 bits, so 256 is stored as 0.
void XpPixmapBgra32Fill(XpPixmapBase& pixmap, int red, int green, int blue, int alpha) {
    XpPlaneBase* p = XpPixmapPlane0(pixmap, 32);
    if (p == nullptr) {
        return;
    }
    const uint8_t px[4] = {static_cast<uint8_t>(blue), static_cast<uint8_t>(green),
                           static_cast<uint8_t>(red), static_cast<uint8_t>(alpha)};
    for (int y = 0; y < p->height; ++y) {
        uint8_t* row = p->Row(y);
        for (int x = 0; x < p->width; ++x) {
            std::memcpy(row + x * 4, px, 4);
        }
    }
}

void XpPixmapFillBgr(XpPixmapBase& pixmap, int red, int green, int blue) {
    XpPlaneBase* p = XpPixmapPlane0(pixmap, 24);
    if (p == nullptr) {
        return;
    }
    const uint8_t px[3] = {static_cast<uint8_t>(blue), static_cast<uint8_t>(green),
                           static_cast<uint8_t>(red)};
    // Only width * 3 bytes of a row are written; the padding up to rowBytes keeps what it held.
    for (int y = 0; y < p->height; ++y) {
        uint8_t* row = p->Row(y);
        for (int x = 0; x < p->width; ++x) {
            std::memcpy(row + x * 3, px, 3);
        }
    }
}

void XpPixmapFillRectBGR24(XpPixmapBase& pixmap, int x, int y, int width, int height, int red,
                           int green, int blue) {
    XpPlaneBase* p = XpPixmapPlane0(pixmap, 24);
    if (p == nullptr || width <= 0 || height <= 0) {
        return;
    }
    // Clips to the pixmap in 64 bits: x = -5 with width 20 gives columns 0..14. A rectangle
    // completely outside ends with left >= right or top >= bottom and draws nothing.
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t{x} + width, p->width);
    const int64_t bottom = std::min<int64_t>(int64_t{y} + height, p->height);
    if (left >= right || top >= bottom) {
        return;
    }
    const uint8_t px[3] = {static_cast<uint8_t>(blue), static_cast<uint8_t>(green),
                           static_cast<uint8_t>(red)};
    for (int64_t row = top; row < bottom; ++row) {
        uint8_t* dp = p->Row(static_cast<int>(row)) + left * 3;
        for (int64_t col = left; col < right; ++col, dp += 3) {
            std::memcpy(dp, px, 3);
        }
    }
}

void XpPixmapCopyRectBGR24(XpPixmapBase& dst, int dx, int dy, int width, int height,
                           const XpPixmapBase& src, int sx, int sy) {
    XpPlaneBase* d = XpPixmapPlane0(dst, 24);
    XpPlaneBase* s = XpPixmapPlane0(src, 24);
    BlitSpan span;
    if (d == nullptr || s == nullptr || !ClipBlit(*d, *s, dx, dy, width, height, sx, sy, span)) {
        return;
    }
    // Equal for all rows, because the clipped area is a rectangle; ClipBlit has ensured that c1 is
    // greater than c0.
    const size_t bytes = static_cast<size_t>(span.c1 - span.c0) * 3;
    for (int r = span.r0; r < span.r1; ++r) {
        // memmove: a pixmap may be copied onto itself.
        std::memmove(d->Row(dy + r) + static_cast<int64_t>(dx + span.c0) * 3,
                     s->Row(sy + r) + static_cast<int64_t>(sx + span.c0) * 3, bytes);
    }
}

// The result is kXpOk in every case, also when the rectangle was clipped away or a pixmap has the
// wrong depth, so it does not tell whether anything was drawn.
XpResult XpPixmapCopyRectBGR24Checked(XpPixmapBase& dst, int dx, int dy, int width, int height,
                                      const XpPixmapBase& src, int sx, int sy) {
    XpPixmapCopyRectBGR24(dst, dx, dy, width, height, src, sx, sy);
    return kXpOk;
}

void XpPixmapBlendBGR24(XpPixmapBase& dst, int dx, int dy, int width, int height,
                        const XpPixmapBase& src, int sx, int sy, int opacity) {
    // Only the low 8 bits count, so 256 acts as 0. At 255 the result can still be one step short
    // of the source; XpPixmapDrawBgrWithAlpha uses the plain copy for that case.
    const int k = opacity & 0xFF;
    ForEachPixel<3, 3>(dst, dx, dy, width, height, src, sx, sy, [k](uint8_t* d, const uint8_t* s) {
        d[0] = Mix(d[0], s[0], k, 8);
        d[1] = Mix(d[1], s[1], k, 8);
        d[2] = Mix(d[2], s[2], k, 8);
    });
}

// Uses the rule of CopyBgra without scaling. The scaled BGRA copies call this function when the
// sizes are equal, so a change to one rule must be made in the other too.
void XpPixmapBlendBgraOverBgr(XpPixmapBase& dst, int dx, int dy, int width, int height,
                              const XpPixmapBase& src, int sx, int sy) {
    ForEachPixel<3, 4>(dst, dx, dy, width, height, src, sx, sy, [](uint8_t* d, const uint8_t* s) {
        const int a = s[3];
        if (a == 0) {
            return;
        }
        if (a == 255) {
            std::memcpy(d, s, 3);
            return;
        }
        d[0] = Mix(d[0], s[0], a, 8);
        d[1] = Mix(d[1], s[1], a, 8);
        d[2] = Mix(d[2], s[2], a, 8);
    });
}

// The unscaled counterpart of BlendBgra and its stand-by for equal sizes; the two must keep the
// same arithmetic, or the picture would change in tone when its scale reaches 1.
void XpPixmapBlendWithAlpha(XpPixmapBase& dst, int dx, int dy, int width, int height,
                            const XpPixmapBase& src, int sx, int sy, int opacity) {
    const int o = opacity & 0xFF;
    ForEachPixel<3, 4>(dst, dx, dy, width, height, src, sx, sy, [o](uint8_t* d, const uint8_t* s) {
        const int k = s[3] * o;
        d[0] = Mix(d[0], s[0], k, 16);
        d[1] = Mix(d[1], s[1], k, 16);
        d[2] = Mix(d[2], s[2], k, 16);
    });
}

void XpPixmapBlendBgraOverBgra(XpPixmapBase& dst, int dx, int dy, int width, int height,
                               const XpPixmapBase& src, int sx, int sy) {
    ForEachPixel<4, 4>(dst, dx, dy, width, height, src, sx, sy, [](uint8_t* d, const uint8_t* s) {
        const int a = s[3];
        if (a == 0) {
            return;
        }
        if (a == 255) {
            std::memcpy(d, s, 4);
            return;
        }
        d[0] = Mix(d[0], s[0], a, 8);
        d[1] = Mix(d[1], s[1], a, 8);
        d[2] = Mix(d[2], s[2], a, 8);
        // Closes part of the gap to 255: destination alpha 100 and source alpha 128 give 100 +
        // ((155 * 128) >> 8) = 177. The added part never exceeds the gap, so the byte cannot
        // overflow.
        d[3] = static_cast<uint8_t>(d[3] + (((255 - d[3]) * a) >> 8));
    });
}

// Returns kXpOk whether or not a pixel was drawn.
XpResult XpPixmapBlendBgraOverBgraChecked(XpPixmapBase& dst, int dx, int dy, int width, int height,
                                          const XpPixmapBase& src, int sx, int sy) {
    XpPixmapBlendBgraOverBgra(dst, dx, dy, width, height, src, sx, sy);
    return kXpOk;
}

void XpPixmapBlendBgraOverBgraWithAlpha(XpPixmapBase& dst, int dx, int dy, int width, int height,
                                        const XpPixmapBase& src, int sx, int sy, int opacity) {
    const int o = opacity & 0xFF;
    ForEachPixel<4, 4>(dst, dx, dy, width, height, src, sx, sy, [o](uint8_t* d, const uint8_t* s) {
        const int k = s[3] * o;
        // A fully transparent destination pixel has no visible colour to mix with, so the source
        // colour is taken whole and only its alpha is scaled: source alpha 255 and opacity 128
        // give 32640 >> 8 = 127.
        if (d[3] == 0) {
            std::memcpy(d, s, 3);
            d[3] = static_cast<uint8_t>(k >> 8);
            return;
        }
        d[0] = Mix(d[0], s[0], k, 16);
        d[1] = Mix(d[1], s[1], k, 16);
        d[2] = Mix(d[2], s[2], k, 16);
        // k is a product of two bytes, hence the shift of 16. This is the step towards 255 used by
        // XpPixmapBlendBgraOverBgra, weakened by the opacity.
        d[3] = static_cast<uint8_t>(d[3] + (((255 - d[3]) * k) >> 16));
    });
}

XpResult XpPixmapDrawWithAlpha(XpPixmapBase& dst, int dx, int dy, int width, int height,
                               const XpPixmapBase& src, int sx, int sy, int opacity) {
    // opacity is compared here without masking. A value such as 256 goes on to
    // XpPixmapBlendWithAlpha, is masked to 0 there and leaves the pixels as they are.
    if (opacity == 0) {
        return kXpOk;
    }
    // At 255 the opacity is left out of the arithmetic. Multiplied in, it would give an opaque
    // pixel the weight 65025 / 65536 and so miss an exact copy.
    if (opacity == 255) {
        XpPixmapBlendBgraOverBgr(dst, dx, dy, width, height, src, sx, sy);
    } else {
        XpPixmapBlendWithAlpha(dst, dx, dy, width, height, src, sx, sy, opacity);
    }
    return kXpOk;
}

XpResult XpPixmapDrawBgrWithAlpha(XpPixmapBase& dst, int dx, int dy, int width, int height,
                                  const XpPixmapBase& src, int sx, int sy, int opacity) {
    // Masked before the comparisons, so 256 draws nothing and 511 is a plain copy.
    opacity &= 0xFF;
    if (opacity == 0) {
        return kXpOk;
    }
    if (opacity == 255) {
        XpPixmapCopyRectBGR24(dst, dx, dy, width, height, src, sx, sy);
    } else {
        XpPixmapBlendBGR24(dst, dx, dy, width, height, src, sx, sy, opacity);
    }
    return kXpOk;
}

void XpPixmapCopyBgrToBgra(XpPixmapBase& dst, int dx, int dy, int width, int height,
                           const XpPixmapBase& src, int sx, int sy) {
    ForEachPixel<4, 3>(dst, dx, dy, width, height, src, sx, sy, [](uint8_t* d, const uint8_t* s) {
        std::memcpy(d, s, 3);
        // The source has no alpha; 255 marks the copied pixels as opaque whatever the destination
        // held.
        d[3] = 255;
    });
}

void XpPixmapBlendBgrOverBgra(XpPixmapBase& dst, int dx, int dy, int width, int height,
                              const XpPixmapBase& src, int sx, int sy, int opacity) {
    const int k = opacity & 0xFF;
    ForEachPixel<4, 3>(dst, dx, dy, width, height, src, sx, sy, [k](uint8_t* d, const uint8_t* s) {
        d[0] = Mix(d[0], s[0], k, 8);
        d[1] = Mix(d[1], s[1], k, 8);
        d[2] = Mix(d[2], s[2], k, 8);
        // Opacity plays the part of the source alpha: a transparent destination pixel drawn with
        // opacity 128 ends with alpha (255 * 128) >> 8 = 127.
        d[3] = static_cast<uint8_t>(d[3] + (((255 - d[3]) * k) >> 8));
    });
}

// Null when the pixmap is empty, is not 32-bit or cannot be copied, so the result has to be tested
// before use.
std::unique_ptr<XpPixmapBase> XpPixmapMirrorBgra(const XpPixmapBase& pixmap) {
    return Mirrored(pixmap, 4);
}

std::unique_ptr<XpPixmapBase> XpPixmapMirrorBgr(const XpPixmapBase& pixmap) {
    return Mirrored(pixmap, 3);
}

// The last argument is the shift that divides by the number of samples in a block: 2 * 2 = 4 =
// 2^2. The variants below follow the same rule, with 8 * 8 = 64 = 2^6 for instance.
XpResult XpPixmapBoxReduce2(const XpPixmapBase& src, XpPixmapBase& dst) {
    return BoxReduce(src, dst, 2, 2);
}
XpResult XpPixmapBoxReduce4(const XpPixmapBase& src, XpPixmapBase& dst) {
    return BoxReduce(src, dst, 4, 4);
}
XpResult XpPixmapBoxReduce8(const XpPixmapBase& src, XpPixmapBase& dst) {
    return BoxReduce(src, dst, 8, 6);
}
// 16 is the largest power of two that BoxReduce can take: a 32 x 32 block could add up to 1024 *
// 255 = 261120, too much for its 16-bit sums.
XpResult XpPixmapBoxReduce16(const XpPixmapBase& src, XpPixmapBase& dst) {
    return BoxReduce(src, dst, 16, 8);
}

void XpPixmapStretchBlt(XpPixmapBase& dst, int dx, int dy, int dw, int dh, const XpPixmapBase& src,
                        int sx, int sy, int sw, int sh) {
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) {
        return;
    }
    // Equal sizes are copied exactly. The interpolation would not reproduce the source, because
    // BilinearTable adds 5 to each position and so mixes in a little of the neighbour even at step
    // 2048.
    if (dw == sw && dh == sh) {
        XpPixmapCopyRectBGR24(dst, dx, dy, dw, dh, src, sx, sy);
        return;
    }
    XpPlaneBase* d = XpPixmapPlane0(dst, 24);
    XpPlaneBase* s = XpPixmapPlane0(src, 24);
    Rect64 v;
    if (d == nullptr || s == nullptr || !ScaledArea(*d, *s, dx, dy, dw, dh, sx, sy, sw, sh, v)) {
        return;
    }
    const int stepX = static_cast<int>(int64_t{sw} * 2048 / dw);
    const int stepY = static_cast<int>(int64_t{sh} * 2048 / dh);
    // The tables cover only the visible area v but measure from dx and dy, so a partly hidden
    // picture is sampled exactly as if it were drawn whole.
    const BilinearAxis xs = BilinearTable(v.left, v.right, dx, sx, stepX, s->width);
    const BilinearAxis ys = BilinearTable(v.top, v.bottom, dy, sy, stepY, s->height);
    for (size_t r = 0; r < ys.index.size(); ++r) {
        const uint8_t* row0 = s->Row(ys.index[r]);
        // In a source of one row, next equals index, so both pointers name the same row and the
        // vertical weights have no effect.
        const uint8_t* row1 = s->Row(ys.next[r]);
        const uint32_t fy = static_cast<uint32_t>(ys.frac[r]);
        uint8_t* dp = d->Row(static_cast<int>(v.top) + static_cast<int>(r)) + v.left * 3;
        for (size_t c = 0; c < xs.index.size(); ++c, dp += 3) {
            const uint32_t fx = static_cast<uint32_t>(xs.frac[c]);
            const uint32_t w00 = (2048 - fx) * (2048 - fy);
            const uint32_t w10 = fx * (2048 - fy);
            const uint32_t w01 = (2048 - fx) * fy;
            const uint32_t w11 = fx * fy;
            const uint8_t* p00 = row0 + xs.index[c] * 3;
            const uint8_t* p10 = row0 + xs.next[c] * 3;
            const uint8_t* p01 = row1 + xs.index[c] * 3;
            const uint8_t* p11 = row1 + xs.next[c] * 3;
            for (int k = 0; k < 3; ++k) {
                // Weights and shift work as in ScaledBilinear, but the result goes straight into
                // the destination, as nothing has to be mixed with the old pixel.
                dp[k] = static_cast<uint8_t>(
                    (p00[k] * w00 + p10[k] * w10 + p01[k] * w01 + p11[k] * w11) >> 22);
            }
        }
    }
}

// The status is constant: sizes of 0 or less and unsuitable pixmaps also return kXpOk, with
// nothing drawn.
XpResult XpPixmapStretchBltChecked(XpPixmapBase& dst, int dx, int dy, int dw, int dh,
                                   const XpPixmapBase& src, int sx, int sy, int sw, int sh) {
    XpPixmapStretchBlt(dst, dx, dy, dw, dh, src, sx, sy, sw, sh);
    return kXpOk;
}

void XpPixmapStretchCopyRectBGR24(XpPixmapBase& dst, int dx, int dy, int dw, int dh,
                                  const XpPixmapBase& src, int sx, int sy, int sw, int sh,
                                  int /*flag*/) {
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) {
        return;
    }
    // Without scaling, whole rows can be moved at once by the copy function, with the same result
    // as stepping pixel by pixel.
    if (dw == sw && dh == sh) {
        XpPixmapCopyRectBGR24(dst, dx, dy, dw, dh, src, sx, sy);
        return;
    }
    XpPlaneBase* d = XpPixmapPlane0(dst, 24);
    XpPlaneBase* s = XpPixmapPlane0(src, 24);
    Rect64 v;
    if (d == nullptr || s == nullptr || !ScaledArea(*d, *s, dx, dy, dw, dh, sx, sy, sw, sh, v)) {
        return;
    }
    // Source pixels per destination pixel in 65536ths: shrinking 300 columns to 200 gives 98304,
    // so destination columns 0, 1, 2 and 3 read source columns 0, 1, 3 and 4.
    const int64_t stepX = int64_t{sw} * 65536 / dw;
    const int64_t stepY = int64_t{sh} * 65536 / dh;
    // The mapped area is rounded down, so its first column can map just before the
    // clipped source; keep every read inside the source.
    std::vector<int> xs(static_cast<size_t>(v.right - v.left));
    for (size_t i = 0; i < xs.size(); ++i) {
        const int64_t x = sx + (((v.left + static_cast<int64_t>(i) - dx) * stepX) >> 16);
        // xs holds pixel indexes, not byte offsets as in NearestTables; the factor 3 is applied in
        // the copy loop.
        xs[i] = static_cast<int>(std::clamp<int64_t>(x, 0, s->width - 1));
    }
    for (int64_t y = v.top; y < v.bottom; ++y) {
        // The source row is computed once per destination row, and when enlarging, several
        // destination rows read the same one.
        const int64_t sy2 = sy + (((y - dy) * stepY) >> 16);
        const uint8_t* sp = s->Row(static_cast<int>(std::clamp<int64_t>(sy2, 0, s->height - 1)));
        uint8_t* dp = d->Row(static_cast<int>(y)) + v.left * 3;
        for (size_t i = 0; i < xs.size(); ++i, dp += 3) {
            std::memcpy(dp, sp + xs[i] * 3, 3);
        }
    }
}

XpResult XpPixmapStretchCopyRectBGR24Checked(XpPixmapBase& dst, int dx, int dy, int dw, int dh,
                                             const XpPixmapBase& src, int sx, int sy, int sw,
                                             int sh) {
    // The 0 fills the flag parameter, which the called function ignores.
    XpPixmapStretchCopyRectBGR24(dst, dx, dy, dw, dh, src, sx, sy, sw, sh, 0);
    return kXpOk;
}

void XpPixmapScaleBlendNearestBGR24(XpPixmapBase& dst, int dx, int dy, int dw, int dh,
                                    const XpPixmapBase& src, int sx, int sy, int sw, int sh,
                                    int opacity) {
    if (!Drawable(dw, dh, sw, sh)) {
        return;
    }
    // At scale 1 the nearest pixel is the pixel itself, so the unscaled blend gives the picture
    // without building tables. It masks opacity on its own.
    if (dw == sw && dh == sh) {
        XpPixmapBlendBGR24(dst, dx, dy, dw, dh, src, sx, sy, opacity);
        return;
    }
    // BlendBgr expects 0..255, so the mask has to be applied here; ScaledNearest passes the rule
    // on without looking at it.
    ScaledNearest<3>(dst, dx, dy, dw, dh, src, sx, sy, sw, sh, BlendBgr{opacity & 0xFF});
}

void XpPixmapScaleBlendBilinearBGR24(XpPixmapBase& dst, int dx, int dy, int dw, int dh,
                                     const XpPixmapBase& src, int sx, int sy, int sw, int sh,
                                     int opacity) {
    if (!Drawable(dw, dh, sw, sh)) {
        return;
    }
    // Going through the bilinear tables at scale 1 would blur slightly, as their positions are not
    // exact whole pixels; the unscaled blend keeps the source sharp.
    if (dw == sw && dh == sh) {
        XpPixmapBlendBGR24(dst, dx, dy, dw, dh, src, sx, sy, opacity);
        return;
    }
    ScaledBilinear<3>(dst, dx, dy, dw, dh, src, sx, sy, sw, sh, BlendBgr{opacity & 0xFF});
}

void XpPixmapScaleCopyNearestBGRA(XpPixmapBase& dst, int dx, int dy, int dw, int dh,
                                  const XpPixmapBase& src, int sx, int sy, int sw, int sh) {
    if (!Drawable(dw, dh, sw, sh)) {
        return;
    }
    if (dw == sw && dh == sh) {
        // Despite being a copy in name, this respects source alpha at every scale: transparent
        // pixels leave the destination as it is, on this path as in CopyBgra.
        XpPixmapBlendBgraOverBgr(dst, dx, dy, dw, dh, src, sx, sy);
        return;
    }
    ScaledNearest<4>(dst, dx, dy, dw, dh, src, sx, sy, sw, sh, CopyBgra{});
}

void XpPixmapScaleCopyBilinearBGRA(XpPixmapBase& dst, int dx, int dy, int dw, int dh,
                                   const XpPixmapBase& src, int sx, int sy, int sw, int sh) {
    if (!Drawable(dw, dh, sw, sh)) {
        return;
    }
    if (dw == sw && dh == sh) {
        XpPixmapBlendBgraOverBgr(dst, dx, dy, dw, dh, src, sx, sy);
        return;
    }
    // CopyBgra sees interpolated alpha here, so hard edges of the source become soft ones:
    // intermediate values take the Mix branch even if the source holds only 0 and 255.
    ScaledBilinear<4>(dst, dx, dy, dw, dh, src, sx, sy, sw, sh, CopyBgra{});
}

void XpPixmapScaleBlendNearestBGRA(XpPixmapBase& dst, int dx, int dy, int dw, int dh,
                                   const XpPixmapBase& src, int sx, int sy, int sw, int sh,
                                   int opacity) {
    if (!Drawable(dw, dh, sw, sh)) {
        return;
    }
    // The unscaled blend applies alpha times opacity just as BlendBgra does, so both paths agree
    // in strength.
    if (dw == sw && dh == sh) {
        XpPixmapBlendWithAlpha(dst, dx, dy, dw, dh, src, sx, sy, opacity);
        return;
    }
    ScaledNearest<4>(dst, dx, dy, dw, dh, src, sx, sy, sw, sh, BlendBgra{opacity & 0xFF});
}

void XpPixmapScaleBlendBilinearBGRA(XpPixmapBase& dst, int dx, int dy, int dw, int dh,
                                    const XpPixmapBase& src, int sx, int sy, int sw, int sh,
                                    int opacity) {
    if (!Drawable(dw, dh, sw, sh)) {
        return;
    }
    if (dw == sw && dh == sh) {
        XpPixmapBlendWithAlpha(dst, dx, dy, dw, dh, src, sx, sy, opacity);
        return;
    }
    // Colour and alpha are interpolated first and the opacity is applied afterwards, once per
    // destination pixel.
    ScaledBilinear<4>(dst, dx, dy, dw, dh, src, sx, sy, sw, sh, BlendBgra{opacity & 0xFF});
}

void XpPixmapDrawScaledNearestBGR24(XpPixmapBase& dst, int dx, int dy, int dw, int dh,
                                    const XpPixmapBase& src, int sx, int sy, int sw, int sh,
                                    int opacity) {
    // Masking first makes the two tests below cover the full byte range: 0 draws nothing, 255
    // replaces the destination, and 1..254 blend.
    const int o = opacity & 0xFF;
    if (o == 0) {
        return;
    }
    // The copy is needed for an exact result; blending with 255 would stop short of the source by
    // up to one step per channel.
    if (o == 255) {
        XpPixmapStretchCopyRectBGR24(dst, dx, dy, dw, dh, src, sx, sy, sw, sh, 0);
    } else {
        XpPixmapScaleBlendNearestBGR24(dst, dx, dy, dw, dh, src, sx, sy, sw, sh, o);
    }
}

void XpPixmapDrawScaledBilinearBGR24(XpPixmapBase& dst, int dx, int dy, int dw, int dh,
                                     const XpPixmapBase& src, int sx, int sy, int sw, int sh,
                                     int opacity) {
    const int o = opacity & 0xFF;
    if (o == 0) {
        return;
    }
    // The full-strength path writes the interpolated pixels directly, while the blend path mixes
    // them with the destination; both use the same positions and weights.
    if (o == 255) {
        XpPixmapStretchBlt(dst, dx, dy, dw, dh, src, sx, sy, sw, sh);
    } else {
        XpPixmapScaleBlendBilinearBGR24(dst, dx, dy, dw, dh, src, sx, sy, sw, sh, o);
    }
}

void XpPixmapDrawScaledNearestBGRA(XpPixmapBase& dst, int dx, int dy, int dw, int dh,
                                   const XpPixmapBase& src, int sx, int sy, int sw, int sh,
                                   int opacity) {
    const int o = opacity & 0xFF;
    if (o == 0) {
        return;
    }
    // Full opacity does not mean an opaque picture here: the called function still weighs each
    // pixel by its own alpha, and only the opacity factor drops out.
    if (o == 255) {
        XpPixmapScaleCopyNearestBGRA(dst, dx, dy, dw, dh, src, sx, sy, sw, sh);
    } else {
        XpPixmapScaleBlendNearestBGRA(dst, dx, dy, dw, dh, src, sx, sy, sw, sh, o);
    }
}

void XpPixmapDrawScaledBilinearBGRA(XpPixmapBase& dst, int dx, int dy, int dw, int dh,
                                    const XpPixmapBase& src, int sx, int sy, int sw, int sh,
                                    int opacity) {
    const int o = opacity & 0xFF;
    if (o == 0) {
        return;
    }
    // Leaving out the factor 255 matters for opaque pixels, which CopyBgra then copies exactly;
    // BlendBgra would give them the weight 65025 / 65536.
    if (o == 255) {
        XpPixmapScaleCopyBilinearBGRA(dst, dx, dy, dw, dh, src, sx, sy, sw, sh);
    } else {
        XpPixmapScaleBlendBilinearBGRA(dst, dx, dy, dw, dh, src, sx, sy, sw, sh, o);
    }
}
