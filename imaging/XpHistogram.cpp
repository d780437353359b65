/*
 * Counts pixel brightness into 256 bins, stores the bins as bytes and draws them as bars.
 * XpHistogramFromPixmap fills the bins through Increment; Write and Read pass them through ToBytes
 * and FromBytes, which fix the byte order whatever the host's. XpHistogramDraw takes its scale
 * from Sum and its bar heights from GetMaxCount.
 */
#include "imaging/XpHistogram.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/XpPixmapAccess.h"

XpHistogram& XpHistogram::operator=(const XpHistogram& other) {
    Assign(other);
    return *this;
}

void XpHistogram::Assign(const XpHistogram& other) {
    if (this != &other) {
        bins_ = other.bins_;
    }
}

void XpHistogram::Clear() {
    bins_.fill(0);
}

int64_t XpHistogram::Sum(unsigned start, unsigned end) const {
    end = std::min<unsigned>(end, kBins);
    int64_t sum = 0;
    for (unsigned i = start; i < end; ++i) {
        sum += bins_[i];
    }
    return sum;
}

uint32_t XpHistogram::GetMaxCount(unsigned start, unsigned end) const {
    end = std::min<unsigned>(end, kBins);
    uint32_t max = 0;
    for (unsigned i = start; i < end; ++i) {
        max = std::max(max, bins_[i]);
    }
    return max;
}

// Bins are unsigned 32-bit counts, so a sum beyond that range wraps.
void XpHistogram::Add(const XpHistogram& other) {
    for (int i = 0; i < kBins; ++i) {
        bins_[i] += other.bins_[i];
    }
}

std::array<uint8_t, XpHistogram::kSerializedBytes> XpHistogram::ToBytes() const {
    std::array<uint8_t, kSerializedBytes> bytes{};
    for (int i = 0; i < kBins; ++i) {
        for (int b = 0; b < 4; ++b) {
            bytes[i * 4 + b] = static_cast<uint8_t>(bins_[i] >> (8 * b));
        }
    }
    return bytes;
}

// The caller must supply 1024 readable bytes; no length is checked here.
void XpHistogram::FromBytes(const uint8_t* bytes) {
    for (int i = 0; i < kBins; ++i) {
        const uint8_t* p = bytes + i * 4;
        bins_[i] =
            uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    }
}

XpResult XpHistogram::Write(XpAbstractFile& file) const {
    const auto bytes = ToBytes();
    return file.Write(bytes.data(), kSerializedBytes, nullptr);
}

XpResult XpHistogram::Read(XpAbstractFile& file) {
    std::array<uint8_t, kSerializedBytes> bytes{};
    int64_t got = 0;
    const XpResult rc = file.Read(bytes.data(), kSerializedBytes, &got);
    if (rc != kXpOk) {
        return rc;
    }
    // A read can succeed with fewer bytes than asked for. The bins are set only after this test,
    // from a local buffer.
    if (got != kSerializedBytes) {
        return kXpErrFileEof;
    }
    FromBytes(bytes.data());
    return kXpOk;
}

XpResult XpHistogramFromPixmap(const XpPixmapBase& pixmap, XpHistogram* histogram) {
    const XpPlaneBase* plane = XpPixmapPlane0(pixmap, 24);
    if (plane == nullptr) {
        return kXpErrGeneral;
    }
    if (histogram == nullptr) {
        return kXpErrNoHistogram;
    }
    histogram->Clear();
    for (int y = 0; y < plane->height; ++y) {
        const uint8_t* p = plane->Row(y);
        for (int x = 0; x < plane->width; ++x, p += 3) {
            // The pixel bytes are B, G, R. The weights add up to 1023, not 1024, so white gives
            // 255 * 1023 >> 10 = 254 and the index stays inside the bins.
            histogram->Increment((p[1] * 600 + p[2] * 306 + p[0] * 117) >> 10);
        }
    }
    return kXpOk;
}

std::unique_ptr<XpPixmapBgr24NoHandle> XpHistogramDraw(const XpHistogram& histogram, int width,
                                                       int height) {
    auto pixmap = std::make_unique<XpPixmapBgr24NoHandle>();
    if (pixmap->Create(width, height) != kXpOk) {
        return nullptr;
    }
    // Bin 255 is not counted; the scale is truncated.
    const int64_t root =
        static_cast<int64_t>(std::sqrt(static_cast<double>(histogram.Sum(0, 255))));
    // An empty sum would make the scale 0 and the division below fail, hence 1.
    const int64_t scale = root == 0 ? 1 : root * 3;
    // Bins per column in 1/256 steps, spreading 255 bins over width - 1 columns. Width 256 gives
    // 256, one bin a column; width 52 gives 1280, five bins.
    const int step = width > 1 ? 65280 / (width - 1) : 0;
    XpPlaneBase& plane = *pixmap->GetPlane(0);
    for (int i = 0; i < width; ++i) {
        // The last column covers no bins.
        const unsigned first = static_cast<unsigned>((int64_t{i} * step) >> 8);
        const unsigned last =
            i == width - 1 ? first : static_cast<unsigned>((int64_t{i + 1} * step) >> 8);
        const int64_t m = histogram.GetMaxCount(first, last);
        // First row of the bar. With height 101, scale 300 and m = 150 it is 101 - 50 - 1 = 50. A
        // count of 0 still leaves the bottom row grey, and counts above the scale are held to a
        // full column.
        const int64_t white = std::max<int64_t>(height - m * (height - 1) / scale - 1, 0);
        for (int y = 0; y < height; ++y) {
            std::memset(plane.Row(y) + i * 3, y < white ? 255 : 154, 3);
        }
    }
    return pixmap;
}
