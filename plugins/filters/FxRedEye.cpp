#include "plugins/filters/FxRedEye.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "imaging/XpPixmap.h"
#include "platform/XpFormat.h"
#include "plugins/filters/FxParameterText.h"

namespace {

// Half the side of the square searched around a point.
constexpr int kReach = 50;
// Redness thresholds tried for the blob, from the middle outward.
constexpr int kThresholdPasses = 20;
// Smallest region side for which blobs are labelled.
constexpr int kMinLabelSide = 8;
constexpr int kMaxOutlineSteps = 1000;
constexpr int kMaxFallbackRadius = 30;

// An 8-bit plane of the region, row stride equal to its width, all 0 at first.
class Plane8 {
  public:
    Plane8(int width, int height)
        : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height) {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    uint8_t& At(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    uint8_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    std::vector<uint8_t>& Pixels() { return pixels_; }
    const std::vector<uint8_t>& Pixels() const { return pixels_; }
    void Clear() { std::fill(pixels_.begin(), pixels_.end(), uint8_t{0}); }

  private:
    int width_;
    int height_;
    std::vector<uint8_t> pixels_;
};

// One dilation (maximum) or erosion (minimum) of the 3 x 3 neighbourhood; the outer frame of the
// written plane stays 0.
void Morph(const Plane8& in, Plane8& out, bool dilate) {
    out.Clear();
    for (int y = 1; y < in.Height() - 1; ++y) {
        for (int x = 1; x < in.Width() - 1; ++x) {
            uint8_t v = in.At(x, y);
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const uint8_t n = in.At(x + dx, y + dy);
                    v = dilate ? std::max(v, n) : std::min(v, n);
                }
            }
            out.At(x, y) = v;
        }
    }
}

// Closing, then opening, with a 3 x 3 square, each step twice; the result is back in mask.
void Smooth(Plane8& mask, Plane8& scratch, Plane8& temp) {
    static constexpr bool kDilate[8] = {true, true, false, false, false, false, true, true};
    Plane8* planes[9] = {&mask, &scratch, &temp, &scratch, &temp, &scratch, &temp, &scratch, &mask};
    for (int pass = 0; pass < 8; ++pass) {
        Morph(*planes[pass], *planes[pass + 1], kDilate[pass]);
    }
}

// Keeps the blob under the point (cx, cy), dropping blobs that reach the frame three pixels
// inside the region; returns its pixel count.
int KeepBlobAtPoint(Plane8& mask, int cx, int cy) {
    const int w = mask.Width();
    const int h = mask.Height();
    if (w < kMinLabelSide || h < kMinLabelSide) {
        return 0;
    }
    int table[256];
    for (int i = 0; i < 255; ++i) {
        table[i] = 0;
    }
    table[255] = 255;
    int next = 1;
    for (int y = 0; y < h - 1; ++y) {
        for (int x = 0; x < w - 1; ++x) {
            uint8_t& pixel = mask.At(x, y);
            if (pixel == 255) {
                pixel = static_cast<uint8_t>(next);
                table[next] = next;
                if (next < 254) {
                    ++next;
                }
            }
            const int a = pixel;
            if (a == 0) {
                continue;
            }
            for (uint8_t* neighbour : {&mask.At(x + 1, y), &mask.At(x, y + 1)}) {
                const int b = *neighbour;
                if (b != 0 && table[b] != table[a]) {
                    if (b != 255) {
                        table[a] = table[b];
                    }
                    *neighbour = static_cast<uint8_t>(a);
                }
            }
        }
    }
    auto drop = [&](int x, int y) {
        const int c = table[mask.At(x, y)];
        if (c != 0) {
            for (int& entry : table) {
                if (entry == c) {
                    entry = 0;
                }
            }
        }
    };
    for (int y = 3; y < h - 4; ++y) {
        drop(3, y);
        drop(w - 4, y);
    }
    for (int x = 3; x < w - 4; ++x) {
        drop(x, 3);
        drop(x, h - 4);
    }
    const int probes[5][2] = {{cx, cy}, {cx, cy - 1}, {cx, cy + 1}, {cx - 1, cy}, {cx + 1, cy}};
    int chosen = 0;
    for (const auto& probe : probes) {
        const int x = probe[0];
        const int y = probe[1];
        if (x > 0 && x < w - 1 && y > 0 && y < h - 1 && table[mask.At(x, y)] > 0) {
            chosen = table[mask.At(x, y)];
            break;
        }
    }
    if (chosen == 0) {
        mask.Clear();
        return 0;
    }
    int area = 0;
    for (uint8_t& pixel : mask.Pixels()) {
        if (pixel != 0) {
            pixel = table[pixel] == chosen ? 255 : 0;
            area += pixel == 255 ? 1 : 0;
        }
    }
    return area;
}

// A non-zero pixel with a 4-neighbour that is 0 (or lies outside the plane).
bool IsBorder(const Plane8& mask, int x, int y) {
    const int w = mask.Width();
    const int h = mask.Height();
    if (x < 0 || y < 0 || x >= w || y >= h || mask.At(x, y) == 0) {
        return false;
    }
    return x == 0 || y == 0 || x == w - 1 || y == h - 1 || mask.At(x - 1, y) == 0 ||
           mask.At(x + 1, y) == 0 || mask.At(x, y - 1) == 0 || mask.At(x, y + 1) == 0;
}

// The length of the blob's outline, traced along its border pixels from the first border pixel
// of the lowest row that has one; 0 when the trace does not close within 1000 steps.
double OutlineLength(const Plane8& mask) {
    static constexpr int kStep[8][2] = {{-1, 1}, {0, 1},  {1, 1},   {1, 0},
                                        {1, -1}, {0, -1}, {-1, -1}, {-1, 0}};
    const int w = mask.Width();
    const int h = mask.Height();
    int startX = -1;
    int startY = -1;
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            if (IsBorder(mask, x, y)) {
                startX = x;
                startY = y;
                break;
            }
        }
    }
    if (startX < 0) {
        return 0;
    }
    int x = startX;
    int y = startY;
    int direction = 0;
    double length = 0;
    for (int steps = 0; steps < kMaxOutlineSteps;) {
        int k = -1;
        for (int turn = 0; turn < 8; ++turn) {
            const int candidate = (direction + turn) % 8;
            if (IsBorder(mask, x + kStep[candidate][0], y + kStep[candidate][1])) {
                k = candidate;
                break;
            }
        }
        if (k < 0) {
            return 0;
        }
        length += (k % 2 == 1) ? 1.0 : 1.414;
        x += kStep[k][0];
        y += kStep[k][1];
        direction = (k + 6) % 8;
        if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
            return 0;
        }
        ++steps;
        if (x == startX && y == startY) {
            return length;
        }
    }
    return 0;
}

// The redness threshold of detection pass i: 2.0, then 2.2, 1.8, 2.4, 1.6, ...
double Threshold(int i) {
    if (i == 0) {
        return 2.0;
    }
    const int sign = (i % 2 == 1) ? 1 : -1;
    return 2.0 + 0.2 * sign * ((i - 1) / 2 + 1);
}

// Sum of 7 values centred on each position (the end values repeated) times 65536 / 7, for every
// row, then for every column.
void Feather(Plane8& mask, Plane8& scratch) {
    const int w = mask.Width();
    const int h = mask.Height();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int d = -3; d <= 3; ++d) {
                sum += mask.At(std::clamp(x + d, 0, w - 1), y);
            }
            scratch.At(x, y) = static_cast<uint8_t>((sum * 9362) >> 16);
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int d = -3; d <= 3; ++d) {
                sum += scratch.At(x, std::clamp(y + d, 0, h - 1));
            }
            mask.At(x, y) = static_cast<uint8_t>((sum * 9362) >> 16);
        }
    }
}

// A real value truncated toward zero, its low 8 bits.
uint8_t LowByte(double value) {
    if (!(value > -2147483648.0 && value < 2147483648.0)) {
        return 0;
    }
    return static_cast<uint8_t>(static_cast<int32_t>(value) & 0xFF);
}

// Takes the colour out of the destination pixel by the mask value m (255 removes all of it).
void RepairPixel(uint8_t* pixel, int m) {
    const double b = pixel[0];
    const double g = pixel[1];
    const double r = pixel[2];
    const double luma =
        g * 0.0023019607843137255 + b * 0.0004470588235294118 + r * 0.001172549019607843;
    const double cb =
        b * 0.00196078431372549 - (g * 0.0012990745098039216 + r * 0.0006617098039215687);
    const double cr =
        r * 0.00196078431372549 - g * 0.0016419137254901962 - b * 0.0003188705882352941;
    const double k = (255 - m) * 0.00392156862745098;
    const double cb2 = cb * k * 0.5;
    const double cr2 = cr * k * 0.5;
    pixel[2] = LowByte((luma + 1.402 * cr2) * 255);
    pixel[1] = LowByte((luma - 0.344136 * cb2 - 0.714136 * cr2) * 255);
    pixel[0] = LowByte((luma + 1.772 * cb2) * 255);
}

// Finds the pupil around pixel (px, py) and repairs it in dst. False when the scratch storage
// cannot be had.
bool RepairAround(int width, int height, const uint8_t* src, uint8_t* dst, int px, int py) {
    const int64_t stride = FxRowStride(width);
    const int left = std::max(px - kReach, 0);
    const int top = std::max(py - kReach, 0);
    const int right = std::min(px + kReach, width);
    const int bottom = std::min(py + kReach, height);
    const int w = right - left;
    const int h = bottom - top;
    const int cx = px - left;
    const int cy = py - top;

    XpPixmapBgr24NoHandle copy;
    if (copy.Create(w, h) != kXpOk) {
        return false;
    }
    const XpPlaneBase* pixels = copy.GetPlane(0);
    for (int j = 0; j < h; ++j) {
        std::memcpy(pixels->Row(j), src + (top + j) * stride + left * 3,
                    static_cast<size_t>(w) * 3);
    }
    Plane8 mask(w, h);
    Plane8 scratch(w, h);
    Plane8 temp(w, h);
    Plane8 edge(w, h);
    Plane8 grey(w, h);
    std::vector<double> redness(static_cast<size_t>(w) * h);
    for (int j = 0; j < h; ++j) {
        const uint8_t* row = pixels->Row(j);
        for (int i = 0; i < w; ++i) {
            const int b = row[3 * i];
            const int g = row[3 * i + 1];
            const int r = row[3 * i + 2];
            grey.At(i, j) = static_cast<uint8_t>((r * 19595 + g * 38469 + b * 7471) >> 16);
            redness[static_cast<size_t>(j) * w + i] = r * r / (b * b + g * g + 1.0);
        }
    }
    for (int j = 1; j < h - 1; ++j) {
        for (int i = 1; i < w - 1; ++i) {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    sum += grey.At(i + dx, j + dy);
                }
            }
            const int v = 9 * grey.At(i, j) - sum;  // 8 x the pixel minus its eight neighbours
            edge.At(i, j) = static_cast<uint8_t>(std::clamp(v, 0, 255));
        }
    }

    bool found = false;
    for (int pass = 0; pass < kThresholdPasses && !found; ++pass) {
        const double t = Threshold(pass);
        if (t < 0) {
            continue;
        }
        for (size_t n = 0; n < redness.size(); ++n) {
            const int m = redness[n] >= t ? 255 : 0;
            mask.Pixels()[n] = static_cast<uint8_t>(std::max(m - edge.Pixels()[n], 0));
        }
        Smooth(mask, scratch, temp);
        for (uint8_t& v : mask.Pixels()) {
            v = v > 128 ? 255 : 0;
        }
        const int area = KeepBlobAtPoint(mask, cx, cy);
        const double outline = OutlineLength(mask);
        const double areaRadius = std::sqrt(area * 0.3183099524062959);
        const double outlineRadius = outline * 0.15915497620314795;
        if (outlineRadius > 0) {
            const double ratio = areaRadius / outlineRadius;
            found = ratio > 0.800000011920929 && ratio < 1.2000000476837158 &&
                    static_cast<double>(area) / (static_cast<double>(w) * h) < 0.8;
        }
    }

    if (!found) {
        // Discs of growing radius around the point while most of each disc is red.
        for (int r = 1; r < kMaxFallbackRadius; r += 2) {
            mask.Clear();
            int count = 0;
            for (int j = std::max(0, cy - r); j <= std::min(h - 1, cy + r); ++j) {
                const int s = static_cast<int>(
                    std::sqrt(static_cast<double>(r * r - (j - cy) * (j - cy))) + 0.5);
                for (int i = std::max(0, cx - s); i <= std::min(w - 1, cx + s); ++i) {
                    mask.At(i, j) = 255;
                    count += redness[static_cast<size_t>(j) * w + i] > 1.0 ? 1 : 0;
                }
            }
            if (count / (r * r * 4.188789333333333) < 0.7) {
                break;
            }
        }
    }

    Feather(mask, scratch);
    for (int j = 0; j < h; ++j) {
        uint8_t* row = dst + (top + j) * stride + left * 3;
        for (int i = 0; i < w; ++i) {
            const int m = mask.At(i, j);
            if (m != 0) {
                RepairPixel(row + 3 * i, m);
            }
        }
    }
    return true;
}

}  // namespace

FxRedEye::FxRedEye() = default;

FxRedEye::~FxRedEye() = default;

bool FxRedEye::Apply(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst,
                     int32_t /*flags*/) {
    if (src == nullptr || dst == nullptr || width < 1 || height < 1) {
        return false;
    }
    bool repaired = false;
    for (const Point& point : points_) {
        const double fx = width * point.x;
        const double fy = height * point.y;
        // Truncated toward zero, the position must fall on a pixel of the picture.
        if (!(fx > -1.0 && fx < width && fy > -1.0 && fy < height)) {
            continue;
        }
        try {
            repaired |=
                RepairAround(width, height, src, dst, static_cast<int>(fx), static_cast<int>(fy));
        } catch (const std::bad_alloc&) {
            // A point whose scratch storage cannot be had stays as it is.
        }
    }
    return repaired;
}

const char* FxRedEye::GetParameterText() {
    try {
        XpStringA text("REDE");
        text.AppendFormat(" NUM%d", static_cast<int32_t>(points_.size()));
        for (const Point& point : points_) {
            text.AppendFormat(" PT%1.3lf:%1.3lf:%1.2lf", point.x, point.y, point.radius);
        }
        text += ";";
        FxUseUserDecimalSeparator(text);
        return KeepParameterText(text.GetCStr(), static_cast<size_t>(text.GetLength()));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

const char* FxRedEye::ParseParameterText(const char* text) {
    const char* end = FxFindCommandEnd(text);
    const char* next = FxNextCommand(end);
    if (end == nullptr || std::strncmp(text, "REDE", 4) != 0 ||
        std::strncmp(text + 4, " NUM", 4) != 0) {
        return next;
    }
    const char* p = text + 8;
    const int32_t count = FxReadInteger(p);
    p = FxSkipDigits(p);
    // Every item takes at least " PT" and ":", all before the end of the command.
    if (count < 0 || count > (end - p) / 4) {
        return next;
    }
    try {
        std::vector<Point> points;
        points.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            if (std::strncmp(p, " PT", 3) != 0) {
                return next;
            }
            Point point;
            point.x = FxReadReal(p + 3);
            p = FxSkipNumber(p + 3);
            if (*p != ':') {
                return next;
            }
            point.y = FxReadReal(p + 1);
            p = FxSkipNumber(p + 1);
            if (*p == ':') {
                point.radius = FxReadReal(p + 1);
                p = FxSkipNumber(p + 1);
            } else if (*p != ' ' && *p != ';') {
                return next;
            }
            points.push_back(point);
        }
        points_ = std::move(points);
    } catch (const std::bad_alloc&) {
        // Storage for the points cannot be had: the command is refused.
    }
    return next;
}
