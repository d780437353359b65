// XpHistogram: a 256-bin count of 8-bit levels (the luma of a picture for the
// tone-curve editor and the disk cache), and its drawing as a bar picture. Plain
// values owned by their user; no locking.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "imaging/XpPixmap.h"
#include "platform/XpAbstractFile.h"
#include "platform/XpResult.h"

// The result of XpHistogramFromPixmap when no histogram is given.
constexpr XpResult kXpErrNoHistogram = 0x8002;

class XpHistogram {
  public:
    static constexpr int kBins = 256;
    // The stored form: the bins as 32-bit little-endian integers, no header.
    static constexpr int kSerializedBytes = kBins * 4;

    XpHistogram() = default;
    XpHistogram(const XpHistogram& other) = default;
    XpHistogram& operator=(const XpHistogram& other);
    virtual ~XpHistogram() = default;

    void Assign(const XpHistogram& other);
    void Clear();
    int GetBinCount() const { return kBins; }
    uint32_t GetBin(int index) const { return bins_[static_cast<size_t>(index)]; }
    void SetBin(int index, uint32_t count) { bins_[static_cast<size_t>(index)] = count; }
    void Increment(int index) { ++bins_[static_cast<size_t>(index)]; }

    // Sum and largest bin of start .. end - 1 (end held to 256); 0 when start >= end.
    int64_t Sum(unsigned start, unsigned end) const;
    uint32_t GetMaxCount(unsigned start, unsigned end) const;
    // Adds the other histogram bin by bin.
    void Add(const XpHistogram& other);

    // The 1024-byte stored form, and back.
    std::array<uint8_t, kSerializedBytes> ToBytes() const;
    void FromBytes(const uint8_t* bytes);
    // The stored form written to or read from a stream; a short read is kXpErrFileEof
    // and leaves the bins unchanged.
    [[nodiscard]] XpResult Write(XpAbstractFile& file) const;
    [[nodiscard]] XpResult Read(XpAbstractFile& file);

  private:
    std::array<uint32_t, kBins> bins_{};
};

// Clears the histogram and counts the luma (G * 600 + R * 306 + B * 117) >> 10 of every
// pixel of a 24-bit BGR pixmap. 0x8000 for a pixmap without pixels (or not 24-bit),
// 0x8002 when no histogram is given.
[[nodiscard]] XpResult XpHistogramFromPixmap(const XpPixmapBase& pixmap, XpHistogram* histogram);

// Bars of the histogram in a new width x height pixmap: white above, grey (154) below,
// heights growing with the square root of the total. A width of 1 gives one empty
// column; null when the pixmap cannot be created.
std::unique_ptr<XpPixmapBgr24NoHandle> XpHistogramDraw(const XpHistogram& histogram, int width,
                                                       int height);
