// The two index files in the root of a camera medium whose bytes the platform reads: the
// model-configuration file "MODELCFG.IND" (a 32-byte record of version, values and section
// bits) and the volume-identity file "VOLUMEID.IND" (9 bytes of identity). Each object loads
// its file when its path is set and then answers from what it read; nothing is ever written to
// either file. An object is used by one thread at a time.
#pragma once

#include <array>
#include <cstdint>

#include "platform/XpFile.h"

class Xp_MODELCFG_IND_File : public XpFile {
  public:
    static constexpr int kRecordSize = 32;

    // Closed and invalid.
    Xp_MODELCFG_IND_File();
    // Closes, stores the path and loads.
    explicit Xp_MODELCFG_IND_File(const XpStringT& path);

    // The file's place on a volume: the root of the path (XpPathGetRoot) joined with
    // "MODELCFG.IND"; the second form uses the file's path.
    static XpStringT GetPathOnVolume(const XpStringT& path);
    static XpStringT GetPathOnVolume(const XpFile& file);

    // Closes the file, stores the path and loads it; the load's result.
    XpResult SetPathClosing(const XpStringT& path);

    // The last load read 32 bytes that begin with the signature "SM".
    bool IsValid() const { return valid_; }
    // The little-endian 16-bit value at offset 4 when valid, else 0.
    uint16_t GetWordAt4() const;
    // Copies the 4 bytes at offset 8 when the last load read the record (whatever its
    // signature); returns the load result. kXpErrFileInvalidArg for a null pointer.
    XpResult CopyBytesAt8(uint8_t* bytes) const;
    // Bit 0x80 of offset 16 (0 or 1) when section A is present, else 2.
    int GetSectionABit7() const;
    bool IsSectionBBit7Clear() const;
    bool IsSectionCBit7Clear() const;
    bool IsSectionCBit6Clear() const;
    bool IsSectionCBit5Clear() const;
    bool IsSectionDBit7Clear() const;
    bool IsSectionDBit6Clear() const;
    bool IsSectionDBit5Clear() const;
    // Opens, reads the 32-byte record and closes; the first failure (kXpErrFileEof for a
    // shorter file). A failed close makes the file invalid.
    [[nodiscard]] XpResult Load();
    // The file's version is major.minor or above.
    bool IsVersionNotBelow(uint8_t major, uint8_t minor) const;
    // The sections exist from version 1.1 on, unless their absence bit at offset 12 is set.
    bool HasSectionA() const;
    bool HasSectionB() const;
    bool HasSectionC() const;
    bool HasSectionD() const;

    XpResult GetLoadResult() const { return loadResult_; }

  private:
    bool HasSection(uint8_t absenceBit) const;
    bool IsBitClear(bool present, int offset, uint8_t bit) const;

    std::array<uint8_t, kRecordSize> record_{};
    bool valid_ = false;
    XpResult loadResult_ = kXpErrFileNotOpen;
};

class Xp_VOLUMEID_IND_File : public XpFile {
  public:
    static constexpr int kIdentitySize = 9;

    Xp_VOLUMEID_IND_File();
    explicit Xp_VOLUMEID_IND_File(const XpStringT& path);

    // The root of the path joined with "VOLUMEID.IND".
    static XpStringT GetPathOnVolume(const XpStringT& path);
    static XpStringT GetPathOnVolume(const XpFile& file);

    XpResult SetPathClosing(const XpStringT& path);

    bool IsValid() const { return valid_; }
    // The 9 bytes as 18 lower-case hexadecimal digits, high half first (kept from the last
    // successful read).
    const XpStringT& GetIdText() const { return idText_; }
    // Opens, reads the 9 bytes and closes; kXpErrFileEof for a shorter file, which gives no
    // identity. A failed close makes the file invalid.
    [[nodiscard]] XpResult Load();

    XpResult GetLoadResult() const { return loadResult_; }

  private:
    XpStringT idText_;
    bool valid_ = false;
    XpResult loadResult_ = kXpErrFileNotOpen;
};
