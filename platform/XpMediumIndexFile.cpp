/*
 * Reads two small fixed-size records from the root of a volume and answers questions from the
 * bytes kept in memory. Setting a path stores it in the base class and at once runs Load, which
 * opens, reads and closes in one go, so no file stays open between queries. Load records its
 * outcome in loadResult_ and valid_; the section queries work on the record's version and bits
 * alone.
 */
#include "platform/XpMediumIndexFile.h"

#include "platform/XpPath.h"
#include "platform/XpPathFunctions.h"

namespace {

// A path without a root gives an empty result, not a bare file name that would be looked up in the
// current folder.
XpStringT PathOnVolume(const XpStringT& path, const char16_t* name) {
    const XpStringT root = XpPathGetRoot(path);
    return root.IsEmpty() ? XpStringT() : XpPathCombine(root, XpStringT(name));
}

}  // namespace

// ---- MODELCFG.IND --------------------------------------------------------------------------

Xp_MODELCFG_IND_File::Xp_MODELCFG_IND_File() = default;

// The result is dropped here but stays available through GetLoadResult.
Xp_MODELCFG_IND_File::Xp_MODELCFG_IND_File(const XpStringT& path) {
    (void)SetPathClosing(path);
}

XpStringT Xp_MODELCFG_IND_File::GetPathOnVolume(const XpStringT& path) {
    return PathOnVolume(path, u"MODELCFG.IND");
}

XpStringT Xp_MODELCFG_IND_File::GetPathOnVolume(const XpFile& file) {
    return GetPathOnVolume(file.GetPath());
}

XpResult Xp_MODELCFG_IND_File::SetPathClosing(const XpStringT& path) {
    // The base class must store the new path first, because Load opens whatever path is set.
    XpFile::SetPathClosing(path);
    return Load();
}

XpResult Xp_MODELCFG_IND_File::Load() {
    valid_ = false;
    loadResult_ = Open(kXpFileRead);
    if (loadResult_ != kXpOk) {
        return loadResult_;
    }
    // Clears the bytes of an earlier load, so a short read cannot leave old and new ones mixed.
    record_.fill(0);
    int64_t got = 0;
    loadResult_ = Read(record_.data(), kRecordSize, &got);
    valid_ = loadResult_ == kXpOk && got == kRecordSize && record_[0] == 'S' && record_[1] == 'M';
    const XpResult closed = Close();
    // A close error is reported only when the read went well; otherwise the earlier read error is
    // kept.
    if (loadResult_ == kXpOk && closed != kXpOk) {
        valid_ = false;
        loadResult_ = closed;
    }
    return loadResult_;
}

uint16_t Xp_MODELCFG_IND_File::GetWordAt4() const {
    // Low byte first: bytes 0x34, 0x12 give 0x1234.
    return valid_ ? static_cast<uint16_t>(record_[4] | (record_[5] << 8)) : 0;
}

XpResult Xp_MODELCFG_IND_File::CopyBytesAt8(uint8_t* bytes) const {
    if (bytes == nullptr) {
        return kXpErrFileInvalidArg;
    }
    // Depends on the load result and not on valid_, so a full record with another signature is
    // still copied. After a failed load the caller's bytes are left untouched.
    if (loadResult_ == kXpOk) {
        for (int i = 0; i < 4; ++i) {
            bytes[i] = record_[static_cast<size_t>(8 + i)];
        }
    }
    return loadResult_;
}

bool Xp_MODELCFG_IND_File::IsVersionNotBelow(uint8_t major, uint8_t minor) const {
    // The minor number counts only when the majors are equal: against 1.1, version 2.0 passes and
    // 1.0 does not.
    return record_[2] > major || (record_[2] == major && record_[3] >= minor);
}

bool Xp_MODELCFG_IND_File::HasSection(uint8_t absenceBit) const {
    // A set bit means the section is missing: in version 1.1 with 0x40 at offset 12, section B is
    // absent and A, C and D are present. A zeroed record reads as version 0.0 and so has no
    // sections.
    return IsVersionNotBelow(1, 1) && (record_[12] & absenceBit) == 0;
}

bool Xp_MODELCFG_IND_File::HasSectionA() const {
    return HasSection(0x80);
}
bool Xp_MODELCFG_IND_File::HasSectionB() const {
    return HasSection(0x40);
}
bool Xp_MODELCFG_IND_File::HasSectionC() const {
    return HasSection(0x20);
}
bool Xp_MODELCFG_IND_File::HasSectionD() const {
    return HasSection(0x10);
}

int Xp_MODELCFG_IND_File::GetSectionABit7() const {
    if (!HasSectionA()) {
        // 2 keeps a missing section apart from a bit that is 0 or 1.
        return 2;
    }
    return (record_[16] & 0x80) != 0 ? 1 : 0;
}

bool Xp_MODELCFG_IND_File::IsBitClear(bool present, int offset, uint8_t bit) const {
    // False means either that the section is absent or that the bit is set; callers that need to
    // tell these apart must ask for the section too.
    return present && (record_[static_cast<size_t>(offset)] & bit) == 0;
}

bool Xp_MODELCFG_IND_File::IsSectionBBit7Clear() const {
    return IsBitClear(HasSectionB(), 17, 0x80);
}
bool Xp_MODELCFG_IND_File::IsSectionCBit7Clear() const {
    return IsBitClear(HasSectionC(), 18, 0x80);
}
bool Xp_MODELCFG_IND_File::IsSectionCBit6Clear() const {
    return IsBitClear(HasSectionC(), 18, 0x40);
}
bool Xp_MODELCFG_IND_File::IsSectionCBit5Clear() const {
    return IsBitClear(HasSectionC(), 18, 0x20);
}
bool Xp_MODELCFG_IND_File::IsSectionDBit7Clear() const {
    return IsBitClear(HasSectionD(), 19, 0x80);
}
bool Xp_MODELCFG_IND_File::IsSectionDBit6Clear() const {
    return IsBitClear(HasSectionD(), 19, 0x40);
}
bool Xp_MODELCFG_IND_File::IsSectionDBit5Clear() const {
    return IsBitClear(HasSectionD(), 19, 0x20);
}

// ---- VOLUMEID.IND --------------------------------------------------------------------------

Xp_VOLUMEID_IND_File::Xp_VOLUMEID_IND_File() = default;

Xp_VOLUMEID_IND_File::Xp_VOLUMEID_IND_File(const XpStringT& path) {
    (void)SetPathClosing(path);
}

XpStringT Xp_VOLUMEID_IND_File::GetPathOnVolume(const XpStringT& path) {
    return PathOnVolume(path, u"VOLUMEID.IND");
}

XpStringT Xp_VOLUMEID_IND_File::GetPathOnVolume(const XpFile& file) {
    return GetPathOnVolume(file.GetPath());
}

XpResult Xp_VOLUMEID_IND_File::SetPathClosing(const XpStringT& path) {
    XpFile::SetPathClosing(path);
    return Load();
}

XpResult Xp_VOLUMEID_IND_File::Load() {
    valid_ = false;
    loadResult_ = Open(kXpFileRead);
    if (loadResult_ != kXpOk) {
        return loadResult_;
    }
    uint8_t bytes[kIdentitySize] = {};
    int64_t got = 0;
    loadResult_ = Read(bytes, kIdentitySize, &got);
    // The text is replaced only after all 9 bytes have arrived, so a failed read keeps the
    // previous one.
    if (loadResult_ == kXpOk && got == kIdentitySize) {
        static constexpr char16_t kDigits[] = u"0123456789abcdef";
        XpStringT text;
        for (const uint8_t byte : bytes) {
            // Byte 0x3A becomes "3a"; 9 bytes make 18 digits.
            const char16_t pair[2] = {kDigits[byte >> 4], kDigits[byte & 0xF]};
            text.AppendChars(pair, 2);
        }
        idText_ = text;
        valid_ = true;
    }
    const XpResult closed = Close();
    if (loadResult_ == kXpOk && closed != kXpOk) {
        valid_ = false;
        loadResult_ = closed;
    }
    return loadResult_;
}
