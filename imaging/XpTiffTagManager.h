// Every TIFF tag of one picture as a tree of IFDs, moved between that tree and a TIFF block:
// reading (IFD chain, EXIF, GPS, interoperability and SubIFDs, the maker note in one of three
// modes) with every count and offset checked against the block and the tree bounded in size and
// depth, writing with offsets computed before anything is written, and the look-ups the rest of
// the system needs (exposure, F-number, GPS position, the Adobe RGB test, the image unique id).
// A manager is used by one thread at a time; it travels between threads in an XpSharedPtr.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/XpTiffTagData.h"
#include "imaging/XpTiffTagIFD.h"
#include "platform/XpGeoPosition.h"
#include "platform/XpResult.h"
#include "platform/XpStringT.h"

class XpAbstractFile;
class XpTiffByteSource;

// How a maker note (37500) is read.
enum XpMakerNoteMode : int {
    kXpMakerNoteIfdWithHeader = 0,  // as an IFD when it begins with the maker-note header
    kXpMakerNoteBytes = 1,          // never: it stays UNDEFINED bytes
    kXpMakerNoteAlwaysIfd = 2,      // always; a maker-note IFD that cannot be read is dropped
};

// The maker-note header: "KIVO DSC ", 0, the version byte, 0.
constexpr size_t kXpMakerNoteHeaderSize = 12;
extern const uint8_t kXpMakerNoteHeader[kXpMakerNoteHeaderSize];

// Bounds of the tree read from one block: IFDs in all, and IFDs on one path from the root.
constexpr int kXpTiffMaxIfdsPerBlock = 64;
constexpr int kXpTiffMaxIfdDepth = 8;

class XpTiffTagManager {
  public:
    XpTiffTagManager();
    XpTiffTagManager(const XpTiffTagManager&) = delete;
    XpTiffTagManager& operator=(const XpTiffTagManager&) = delete;
    virtual ~XpTiffTagManager();

    // Clear, then a root without IFDs. Always true.
    [[nodiscard]] virtual bool CreateEmpty();
    virtual void Clear();
    // The same byte order and a clone of the tree; null when memory runs out.
    virtual std::unique_ptr<XpTiffTagManager> Clone() const;
    // A root with at least one IFD.
    virtual bool HasTags() const;

    // Reads the block whose header stands at the stream's position (offsets are relative to it;
    // the whole stream is the block's extent).
    [[nodiscard]] virtual bool Read(XpAbstractFile& stream, int makerNoteMode);
    // Writes the block at the stream's position (WriteToBuffer); the bytes written, 0 when
    // nothing could be written.
    virtual int64_t Write(XpAbstractFile& stream);

    // Reads the block whose header stands at `base` in `source` (offsets are relative to it).
    // False only for a bad header (no root is kept); damaged entries end the IFD they are in,
    // and the chain, and what was read stays.
    [[nodiscard]] bool ReadBlock(const XpTiffByteSource& source, uint64_t base, int makerNoteMode);
    // The block held in memory, its header at the first byte.
    [[nodiscard]] bool ReadMemory(const void* data, size_t size, int makerNoteMode);

    // Appends the block to `out`: header, IFD0 at 8, every IFD sorted and followed by its values
    // and its sub-IFDs. A value that keeps its place (XpTiffTagDataBase::GetFixedOffset, a maker
    // note of another maker) is written where it stood and the rest laid out around it, so that
    // IFD0 may then stand further on. Returns the bytes appended, which end with the last byte
    // written: what follows the block (a thumbnail) starts there. 0 without a root or when the
    // block would not fit 32-bit offsets (nothing appended).
    int64_t WriteToBuffer(std::vector<uint8_t>& out);
    // The bytes WriteToBuffer would append now.
    int64_t GetWrittenSize();

    // Big-endian for 1, little-endian for any other value.
    void SetByteOrder(int order) { bigEndian_ = order == 1; }
    bool IsBigEndian() const { return bigEndian_; }

    XpTiffTagDataIFD* GetRoot() const { return root_.get(); }
    int GetIfdCount() const;
    XpTiffTagIFD* GetIfd(int index) const;
    // IFD0 (with its sub-IFDs when recursive) before IFD1.
    XpTiffTagDataBase* FindTag(uint16_t tag, bool recursive) const;

    XpTiffTagIFD* GetExifIfd() const;
    XpTiffTagIFD* GetGpsIfd() const;
    XpTiffTagIFD* GetMakerNoteIfd() const;
    XpTiffTagIFD* GetMakerNoteSubIfd() const;
    // Tag 4096 of the maker note (searched through its sub-IFDs) with a nonzero first byte.
    bool IsMakerNoteFlagSet() const;

    // The Adobe RGB test: the EXIF ColorSpace is 0xFFFF (uncalibrated) and either IFD0's
    // InterColorProfile can be read (version 2 or 4) and its description is the maker's Adobe
    // RGB profile (ignoring case), or there is no profile and the interoperability index is
    // "R03" (the DCF mark of the Adobe RGB option; "R98" is sRGB).
    [[nodiscard]] bool GetIccDescription() const;

    // ImageUniqueID (42016) of the EXIF IFD as two 64-bit halves: 0x8601 without an EXIF IFD or
    // with an empty text, 0x8603 unless it is exactly 32 hexadecimal digits.
    [[nodiscard]] XpResult GetImageUniqueId(uint64_t* high, uint64_t* low) const;

    // The exposure time of the EXIF IFD: ExposureTime as stored, else the nominal time of the
    // ShutterSpeedValue.
    [[nodiscard]] bool GetExposureTime(uint32_t* numerator, uint32_t* denominator) const;
    // FNumber, else the F-number of the ApertureValue, searched through the whole tree; an
    // ApertureValue whose F-number is not finite counts as absent.
    [[nodiscard]] bool GetFNumber(double* fNumber) const;
    // The exposure text of GetExposureTime, empty without one.
    XpStringT FormatExposureText() const;

    // The position of the GPS IFD; false, and `position` untouched, unless both coordinates are
    // there and in range.
    [[nodiscard]] bool GetGeoPosition(XpGeoPosition* position) const;

  private:
    std::unique_ptr<XpTiffTagDataIFD> root_;
    bool bigEndian_ = false;
};
