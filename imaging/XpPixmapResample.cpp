#include "imaging/XpPixmapResample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numeric>
#include <type_traits>
#include <vector>

#include "imaging/XpPixmapAccess.h"

// Every pass works on whole rows: the horizontal pass maps each row on its own, the
// vertical pass combines whole input rows into each output row. Both use one plan
// per axis, so the two directions give the same integers for the same sizes.
namespace {

// How one axis of n input samples becomes m output samples.
struct AxisPlan {
    enum class Kind { Copy, Pair, Area, Repeat, Cubic } kind = Kind::Copy;

    // Area average: per output, the input `first` with weight `head` (when not 0), then
    // `middle` inputs of weight `unit` each, then one of weight `tail` (when not 0).
    struct AreaSpan {
        int first;
        uint32_t head;
        int middle;
        uint32_t tail;
    };
    std::vector<AreaSpan> spans;
    uint32_t unit = 0;
    uint64_t reciprocal = 0;  // floor(2^32 / c)

    // Cubic: per output, the mode and its sample index k, fraction t and weights.
    enum class Mode : uint8_t { Last, Linear, Cubic };
    std::vector<Mode> mode;
    std::vector<int> index;
    std::vector<double> fraction;
    std::vector<int32_t> weights;  // 4 per output
};

// Area weights: each input weighs m/g, each output covers c = n/g units; a carried
// weight e tells how much of the current input the previous output took.
void PlanArea(AxisPlan& plan, int n, int m) {
    const int64_t g = std::gcd(n, m);
    const int64_t unit = m / g;
    const int64_t c = n / g;
    plan.unit = static_cast<uint32_t>(unit);
    plan.reciprocal = (uint64_t{1} << 32) / static_cast<uint64_t>(c);
    plan.spans.reserve(static_cast<size_t>(m));
    int64_t e = 0;
    int idx = 0;
    for (int o = 0; o < m; ++o) {
        AxisPlan::AreaSpan span{idx, 0, 0, 0};
        if (e >= 1) {
            span.head = static_cast<uint32_t>(e);
            ++idx;
        }
        while (e + unit <= c) {
            ++span.middle;
            e += unit;
            ++idx;
        }
        if (e < c) {
            span.tail = static_cast<uint32_t>(c - e);
            e += unit;
        }
        e -= c;
        plan.spans.push_back(span);
    }
}

// Cubic Lagrange weights over the samples k-1..k+2 at position k + t, in 16.16 fixed
// point; the first and last intervals interpolate linearly, the last sample is copied.
void PlanCubic(AxisPlan& plan, int n, int m) {
    plan.mode.resize(static_cast<size_t>(m));
    plan.index.resize(static_cast<size_t>(m));
    plan.fraction.resize(static_cast<size_t>(m));
    plan.weights.resize(static_cast<size_t>(m) * 4);
    for (int i = 0; i < m; ++i) {
        const double p = static_cast<double>(i) * (n - 1) / (m - 1);
        const int k = static_cast<int>(std::floor(p));
        const double t = p - k;
        plan.index[i] = k;
        plan.fraction[i] = t;
        if (k >= n - 1) {
            plan.mode[i] = AxisPlan::Mode::Last;
        } else if (k == 0 || k == n - 2) {
            plan.mode[i] = AxisPlan::Mode::Linear;
        } else {
            plan.mode[i] = AxisPlan::Mode::Cubic;
            const double u = t + 1;
            const double w[4] = {-(u - 1) * (u - 2) * (u - 3) / 6, u * (u - 2) * (u - 3) / 2,
                                 -u * (u - 1) * (u - 3) / 2, u * (u - 1) * (u - 2) / 6};
            for (int j = 0; j < 4; ++j) {
                // Plus one half, then truncated toward zero.
                plan.weights[static_cast<size_t>(i) * 4 + j] =
                    static_cast<int32_t>(w[j] * 65536 + 0.5);
            }
        }
    }
}

AxisPlan PlanAxis(int n, int m) {
    AxisPlan plan;
    if (m == n) {
        plan.kind = AxisPlan::Kind::Copy;
    } else if (m * 2 == n) {
        plan.kind = AxisPlan::Kind::Pair;
    } else if (m < n) {
        plan.kind = AxisPlan::Kind::Area;
        PlanArea(plan, n, m);
    } else if (n == 1) {
        plan.kind = AxisPlan::Kind::Repeat;
    } else {
        plan.kind = AxisPlan::Kind::Cubic;
        PlanCubic(plan, n, m);
    }
    return plan;
}

inline uint8_t LinearSample(int a, int b, double t) {
    return static_cast<uint8_t>(static_cast<int>(a * (1 - t) + b * t + 0.5));
}

inline uint8_t CubicSample(int p0, int p1, int p2, int p3, const int32_t* w) {
    int32_t sum = w[0] * p0 + w[1] * p1 + w[2] * p2 + w[3] * p3 + 0x8000;
    sum = sum < 0 ? 0 : (sum > 0xFF0000 ? 0xFF0000 : sum);
    return static_cast<uint8_t>(sum >> 16);
}

// One row along the horizontal axis: n pixels of C bytes to m pixels.
template <int C>
void HorizontalRow(const AxisPlan& plan, const uint8_t* in, int n, uint8_t* out, int m) {
    switch (plan.kind) {
        case AxisPlan::Kind::Copy:
            std::memcpy(out, in, static_cast<size_t>(n) * C);
            break;
        case AxisPlan::Kind::Pair:
            for (int o = 0; o < m; ++o) {
                for (int c = 0; c < C; ++c) {
                    out[o * C + c] =
                        static_cast<uint8_t>((in[o * 2 * C + c] + in[o * 2 * C + C + c]) >> 1);
                }
            }
            break;
        case AxisPlan::Kind::Area:
            for (int o = 0; o < m; ++o) {
                const AxisPlan::AreaSpan& span = plan.spans[o];
                const uint8_t* px = in + static_cast<int64_t>(span.first) * C;
                uint64_t sum[C] = {};
                uint32_t middle[C] = {};
                if (span.head != 0) {
                    for (int c = 0; c < C; ++c) {
                        sum[c] = uint64_t{span.head} * px[c];
                    }
                    px += C;
                }
                for (int k = 0; k < span.middle; ++k, px += C) {
                    for (int c = 0; c < C; ++c) {
                        middle[c] += px[c];
                    }
                }
                for (int c = 0; c < C; ++c) {
                    sum[c] += uint64_t{plan.unit} * middle[c];
                }
                if (span.tail != 0) {  // the tail input is the last one the output touches
                    for (int c = 0; c < C; ++c) {
                        sum[c] += uint64_t{span.tail} * px[c];
                    }
                }
                for (int c = 0; c < C; ++c) {
                    out[o * C + c] = static_cast<uint8_t>((sum[c] * plan.reciprocal) >> 32);
                }
            }
            break;
        case AxisPlan::Kind::Repeat:
            for (int o = 0; o < m; ++o) {
                std::memcpy(out + static_cast<int64_t>(o) * C, in, C);
            }
            break;
        case AxisPlan::Kind::Cubic:
            for (int o = 0; o < m; ++o) {
                const int k = plan.index[o];
                uint8_t* px = out + static_cast<int64_t>(o) * C;
                switch (plan.mode[o]) {
                    case AxisPlan::Mode::Last:
                        std::memcpy(px, in + static_cast<int64_t>(n - 1) * C, C);
                        break;
                    case AxisPlan::Mode::Linear:
                        for (int c = 0; c < C; ++c) {
                            px[c] =
                                LinearSample(in[k * C + c], in[(k + 1) * C + c], plan.fraction[o]);
                        }
                        break;
                    case AxisPlan::Mode::Cubic: {
                        const int32_t* w = &plan.weights[static_cast<size_t>(o) * 4];
                        for (int c = 0; c < C; ++c) {
                            px[c] = CubicSample(in[(k - 1) * C + c], in[k * C + c],
                                                in[(k + 1) * C + c], in[(k + 2) * C + c], w);
                        }
                        break;
                    }
                }
            }
            break;
    }
}

// The vertical axis: rows of `bytes` bytes of the input plane to the output plane.
void VerticalPass(const AxisPlan& plan, const XpPlaneBase& in, XpPlaneBase& out, int bytes) {
    const int n = in.height;
    const int m = out.height;
    std::vector<uint64_t> sums;
    std::vector<uint32_t> middle;
    for (int o = 0; o < m; ++o) {
        uint8_t* dst = out.Row(o);
        switch (plan.kind) {
            case AxisPlan::Kind::Copy:
                std::memcpy(dst, in.Row(o), static_cast<size_t>(bytes));
                break;
            case AxisPlan::Kind::Pair: {
                const uint8_t* a = in.Row(o * 2);
                const uint8_t* b = in.Row(o * 2 + 1);
                for (int i = 0; i < bytes; ++i) {
                    dst[i] = static_cast<uint8_t>((a[i] + b[i]) >> 1);
                }
                break;
            }
            case AxisPlan::Kind::Area: {
                const AxisPlan::AreaSpan& span = plan.spans[o];
                int row = span.first;
                sums.assign(static_cast<size_t>(bytes), 0);
                middle.assign(static_cast<size_t>(bytes), 0);
                if (span.head != 0) {
                    const uint8_t* r = in.Row(row++);
                    for (int i = 0; i < bytes; ++i) {
                        sums[i] = uint64_t{span.head} * r[i];
                    }
                }
                for (int k = 0; k < span.middle; ++k) {
                    const uint8_t* r = in.Row(row++);
                    for (int i = 0; i < bytes; ++i) {
                        middle[i] += r[i];
                    }
                }
                const uint8_t* tail = span.tail != 0 ? in.Row(row) : nullptr;
                for (int i = 0; i < bytes; ++i) {
                    uint64_t sum = sums[i] + uint64_t{plan.unit} * middle[i];
                    if (tail != nullptr) {
                        sum += uint64_t{span.tail} * tail[i];
                    }
                    dst[i] = static_cast<uint8_t>((sum * plan.reciprocal) >> 32);
                }
                break;
            }
            case AxisPlan::Kind::Repeat:
                std::memcpy(dst, in.Row(0), static_cast<size_t>(bytes));
                break;
            case AxisPlan::Kind::Cubic: {
                const int k = plan.index[o];
                switch (plan.mode[o]) {
                    case AxisPlan::Mode::Last:
                        std::memcpy(dst, in.Row(n - 1), static_cast<size_t>(bytes));
                        break;
                    case AxisPlan::Mode::Linear: {
                        const uint8_t* a = in.Row(k);
                        const uint8_t* b = in.Row(k + 1);
                        for (int i = 0; i < bytes; ++i) {
                            dst[i] = LinearSample(a[i], b[i], plan.fraction[o]);
                        }
                        break;
                    }
                    case AxisPlan::Mode::Cubic: {
                        const int32_t* w = &plan.weights[static_cast<size_t>(o) * 4];
                        const uint8_t* r0 = in.Row(k - 1);
                        const uint8_t* r1 = in.Row(k);
                        const uint8_t* r2 = in.Row(k + 1);
                        const uint8_t* r3 = in.Row(k + 2);
                        for (int i = 0; i < bytes; ++i) {
                            dst[i] = CubicSample(r0[i], r1[i], r2[i], r3[i], w);
                        }
                        break;
                    }
                }
                break;
            }
        }
    }
}

// One output row of the exact 2:1 reduction from input rows a and b. The block sums are made
// at every byte of a run (the block's right pixel lies C bytes on), a flat loop the compiler
// vectorises, and every other pixel of the run is kept: twice the sums, far fewer steps than
// one pixel at a time.
template <int C>
void ReduceHalfRow(const uint8_t* a, const uint8_t* b, uint8_t* dst, int width) {
    constexpr int kRunPixels = 64;  // output pixels per run
    uint8_t run[2 * kRunPixels * C];
    for (int first = 0; first < width; first += kRunPixels) {
        const int count = std::min(kRunPixels, width - first);
        const uint8_t* ra = a + static_cast<ptrdiff_t>(first) * 2 * C;
        const uint8_t* rb = b + static_cast<ptrdiff_t>(first) * 2 * C;
        // Up to the last kept pixel, so that no sum reads past the input row.
        const int sums = (2 * count - 1) * C;
        for (int j = 0; j < sums; ++j) {
            run[j] = static_cast<uint8_t>((ra[j] + ra[j + C] + rb[j] + rb[j + C]) >> 2);
        }
        // Three-byte pixels are copied four bytes at a time, the fourth overwritten by the next
        // pixel; the last pixel of the run is copied alone, so that nothing passes the row.
        uint8_t* out = dst + static_cast<ptrdiff_t>(first) * C;
        constexpr int kCopy = C == 3 ? 4 : C;
        for (int p = 0; p + 1 < count; ++p) {
            std::memcpy(out + p * C, run + p * 2 * C, kCopy);
        }
        std::memcpy(out + (count - 1) * C, run + (count - 1) * 2 * C, C);
    }
}

// Exact 2:1 (sum >> 2) and 3:1 (sum / 9) reductions in one pass.
template <int C>
void ReduceExact(const XpPlaneBase& in, XpPlaneBase& out, int factor) {
    for (int y = 0; y < out.height; ++y) {
        uint8_t* dst = out.Row(y);
        if (factor == 2) {
            // The common case: a picture drawn at twice its size.
            ReduceHalfRow<C>(in.Row(y * 2), in.Row(y * 2 + 1), dst, out.width);
            continue;
        }
        for (int x = 0; x < out.width; ++x) {
            for (int c = 0; c < C; ++c) {
                int sum = 0;
                for (int j = 0; j < factor; ++j) {
                    const uint8_t* row = in.Row(y * factor + j);
                    for (int i = 0; i < factor; ++i) {
                        sum += row[(x * factor + i) * C + c];
                    }
                }
                dst[x * C + c] = static_cast<uint8_t>(sum / 9);
            }
        }
    }
}

void CopyRows(const XpPlaneBase& in, XpPlaneBase& out, int bytes) {
    for (int y = 0; y < out.height; ++y) {
        std::memcpy(out.Row(y), in.Row(y), static_cast<size_t>(bytes));
    }
}

// The pixmap class used for temporaries of each depth.
template <int C>
using Temporary = std::conditional_t<C == 3, XpPixmapBgr24NoHandle, XpPixmapBgra32>;

// Scales `in` into `out` (both created, sizes taken from them).
template <int C>
XpResult ScaleInto(const XpPlaneBase& in, XpPlaneBase& out) {
    const int W = in.width, H = in.height, w = out.width, h = out.height;
    if ((w * 2 == W && h * 2 == H) || (w * 3 == W && h * 3 == H)) {
        ReduceExact<C>(in, out, w * 2 == W ? 2 : 3);
        return kXpOk;
    }
    Temporary<C> temp;
    if (temp.Create(w, H) != kXpOk) {
        return kXpErrOutOfMemory;
    }
    XpPlaneBase& t = *temp.GetPlane(0);
    const AxisPlan horizontal = PlanAxis(W, w);
    for (int y = 0; y < H; ++y) {
        HorizontalRow<C>(horizontal, in.Row(y), W, t.Row(y), w);
    }
    VerticalPass(PlanAxis(H, h), t, out, w * C);
    return kXpOk;
}

template <int C>
XpResult Resize(XpPixmapBase& pixmap, int width, int height) {
    const XpPlaneBase* in = XpPixmapPlane0(pixmap, C * 8);
    if (in == nullptr || width <= 0 || height <= 0) {
        return kXpErrGeneral;
    }
    if (width == in->width && height == in->height) {
        return kXpOk;
    }
    // The picture is built beside the pixmap, which is re-created only at the end.
    Temporary<C> result;
    if (result.Create(width, height) != kXpOk) {
        return kXpErrOutOfMemory;
    }
    XpResult rc = ScaleInto<C>(*in, *result.GetPlane(0));
    if (rc != kXpOk) {
        return rc;
    }
    rc = pixmap.Create(width, height);
    if (rc != kXpOk) {
        return rc;
    }
    CopyRows(*result.GetPlane(0), *pixmap.GetPlane(0), width * C);
    return kXpOk;
}

template <int C>
XpResult ResampleInto(XpPixmapBase& dst, const XpPixmapBase& src) {
    const XpPlaneBase* in = XpPixmapPlane0(src, C * 8);
    XpPlaneBase* out = XpPixmapPlane0(dst, C * 8);
    if (in == nullptr || out == nullptr) {
        return kXpErrGeneral;
    }
    if (in->width == out->width && in->height == out->height) {
        CopyRows(*in, *out, in->width * C);
        return kXpOk;
    }
    return ScaleInto<C>(*in, *out);
}

// The windowed-sinc (Lanczos, three lobes) resampler: per output a run of taps with
// weights normalised to 65536.
struct SincTaps {
    int count = 0;                // taps per output
    std::vector<int> index;       // count per output, clamped to the input
    std::vector<int32_t> weight;  // count per output
};

double SincKernel(double x) {
    constexpr double kPi = 3.14159265358979323846;
    if (std::fabs(x) < 2.220446e-16) {
        return 1;
    }
    if (std::fabs(x) >= 3) {
        return 0;
    }
    return std::sin(kPi * x / 3) * std::sin(kPi * x) / (kPi * kPi * x * x / 3);
}

// Shrinking (distances in output samples, (m + 6n - 1) / m taps) or enlarging
// (distances in input samples, 6 taps).
SincTaps PlanSinc(int n, int m, bool shrinking) {
    SincTaps taps;
    taps.count = shrinking ? static_cast<int>((int64_t{m} + 6 * int64_t{n} - 1) / m) : 6;
    taps.index.resize(static_cast<size_t>(m) * taps.count);
    taps.weight.resize(static_cast<size_t>(m) * taps.count);
    std::vector<double> raw(static_cast<size_t>(taps.count));
    for (int i = 0; i < m; ++i) {
        const double centre = (i + 0.5) * n / m;
        const int64_t first = shrinking ? static_cast<int64_t>(std::floor((i - 2.5) * n / m + 0.5))
                                        : static_cast<int64_t>(std::floor(centre - 2.5));
        double sum = 0;
        for (int j = 0; j < taps.count; ++j) {
            const double at = static_cast<double>(first + j) + 0.5;
            raw[j] = shrinking ? SincKernel(at * m / n - (i + 0.5)) : SincKernel(at - centre);
            sum += raw[j];
            taps.index[static_cast<size_t>(i) * taps.count + j] =
                static_cast<int>(std::clamp<int64_t>(first + j, 0, n - 1));
        }
        for (int j = 0; j < taps.count; ++j) {
            // Truncated, the rounding the weights were designed with.
            taps.weight[static_cast<size_t>(i) * taps.count + j] =
                sum != 0 ? static_cast<int32_t>(raw[j] / sum * 65536) : (j == 0 ? 65536 : 0);
        }
    }
    return taps;
}

inline uint8_t SincSample(int64_t sum) {
    sum += 0x8000;
    if (sum <= 0xFFFF) {
        return 0;
    }
    return sum >= 0xFF0000 ? 255 : static_cast<uint8_t>(sum >> 16);
}

void SincRows(const SincTaps& taps, const XpPlaneBase& in, XpPlaneBase& out) {
    const int m = out.width;
    for (int y = 0; y < out.height; ++y) {
        const uint8_t* src = in.Row(y);
        uint8_t* dst = out.Row(y);
        for (int o = 0; o < m; ++o) {
            const size_t base = static_cast<size_t>(o) * taps.count;
            for (int c = 0; c < 3; ++c) {
                int64_t sum = 0;
                for (int j = 0; j < taps.count; ++j) {
                    sum += int64_t{taps.weight[base + j]} * src[taps.index[base + j] * 3 + c];
                }
                dst[o * 3 + c] = SincSample(sum);
            }
        }
    }
}

void SincColumns(const SincTaps& taps, const XpPlaneBase& in, XpPlaneBase& out) {
    const int bytes = out.width * 3;
    std::vector<int64_t> sums(static_cast<size_t>(bytes));
    for (int o = 0; o < out.height; ++o) {
        std::fill(sums.begin(), sums.end(), 0);
        const size_t base = static_cast<size_t>(o) * taps.count;
        for (int j = 0; j < taps.count; ++j) {
            const uint8_t* row = in.Row(taps.index[base + j]);
            const int64_t w = taps.weight[base + j];
            for (int i = 0; i < bytes; ++i) {
                sums[i] += w * row[i];
            }
        }
        uint8_t* dst = out.Row(o);
        for (int i = 0; i < bytes; ++i) {
            dst[i] = SincSample(sums[i]);
        }
    }
}

// Horizontal then vertical. By direction: the table follows each axis, an axis of equal
// size is copied; otherwise the shrinking table serves both axes.
XpResult SincInto(const XpPlaneBase& in, XpPlaneBase& out, bool byDirection) {
    const int W = in.width, H = in.height, w = out.width, h = out.height;
    XpPixmapBgr24NoHandle temp;
    if (temp.Create(w, H) != kXpOk) {
        return kXpErrOutOfMemory;
    }
    XpPlaneBase& t = *temp.GetPlane(0);
    if (byDirection && w == W) {
        CopyRows(in, t, W * 3);
    } else {
        SincRows(PlanSinc(W, w, !byDirection || w <= W), in, t);
    }
    if (byDirection && h == H) {
        CopyRows(t, out, w * 3);
    } else {
        SincColumns(PlanSinc(H, h, !byDirection || h <= H), t, out);
    }
    return kXpOk;
}

}  // namespace

XpResult XpPixmapResize(XpPixmapBase& pixmap, int width, int height) {
    return Resize<3>(pixmap, width, height);
}

XpResult XpPixmapResizeBgra(XpPixmapBase& pixmap, int width, int height) {
    return Resize<4>(pixmap, width, height);
}

XpResult XpPixmapResampleInto(XpPixmapBase& dst, const XpPixmapBase& src) {
    return ResampleInto<3>(dst, src);
}

XpResult XpPixmapResampleIntoBgra(XpPixmapBase& dst, const XpPixmapBase& src) {
    return ResampleInto<4>(dst, src);
}

XpResult XpPixmapResizeLanczos(XpPixmapBase& pixmap, int width, int height) {
    const XpPlaneBase* in = XpPixmapPlane0(pixmap, 24);
    if (in == nullptr || width <= 0 || height <= 0) {
        return kXpErrGeneral;
    }
    if (width == in->width && height == in->height) {
        return kXpOk;
    }
    XpPixmapBgr24NoHandle result;
    if (result.Create(width, height) != kXpOk) {
        return kXpErrOutOfMemory;
    }
    XpResult rc = SincInto(*in, *result.GetPlane(0), true);
    if (rc == kXpOk) {
        rc = pixmap.Create(width, height);
    }
    if (rc == kXpOk) {
        CopyRows(*result.GetPlane(0), *pixmap.GetPlane(0), width * 3);
    }
    return rc;
}

XpResult XpPixmapResampleLanczosInto(XpPixmapBase& dst, const XpPixmapBase& src) {
    const XpPlaneBase* in = XpPixmapPlane0(src, 24);
    XpPlaneBase* out = XpPixmapPlane0(dst, 24);
    if (in == nullptr || out == nullptr) {
        return kXpErrGeneral;
    }
    if (in->width == out->width && in->height == out->height) {
        CopyRows(*in, *out, in->width * 3);
        return kXpOk;
    }
    return SincInto(*in, *out, false);
}
