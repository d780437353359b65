/*
 * Patches single values of a TIFF block in place in an open stream, so the block keeps its length
 * and no offset to other data has to move. The public functions read the header for the byte order
 * and IFD0, reach the wanted IFD through a pointer entry or the next-IFD offset, look the entry up
 * with XpTiffFindEntryInStream and overwrite its value. A tag that is not there is not added.
 * Nothing is kept between calls except the stream's content, and each helper seeks for itself.
 * Writes happen as entries are found and are not undone when a later step fails.
 */
#include "imaging/XpTiffTagRewrite.h"

#include <cstring>
#include <new>
#include <vector>

#include "imaging/XpTiffTagData.h"
#include "imaging/XpTiffTagManager.h"
#include "imaging/XpTiffTagText.h"
#include "platform/XpAbstractFile.h"

namespace {

constexpr uint16_t kTagOrientation = 274;
constexpr uint16_t kTagDateTime = 306;
constexpr uint16_t kTagDateTimeOriginal = 36867;
constexpr uint16_t kTagDateTimeDigitized = 36868;
constexpr uint16_t kTagColorSpace = 40961;
constexpr uint16_t kTagMakerNoteValue = 8194;
constexpr uint16_t kTagPreviewOffset = 136;
// Pointer entries are accepted as LONG or as this type; both hold one 32-bit offset in the value
// field.
constexpr uint16_t kTypeIfd = 13;
// 19 characters and the NUL. The searches accept kDateBytes - 1 as the lowest count, because an
// entry may lack the NUL.
constexpr uint32_t kDateBytes = 20;
// The longest date entry rewritten: camera firmware pads some with spaces or zeros.
constexpr uint32_t kMaxDateBytes = 32;
constexpr uint16_t kMaxIfd0Entries = 1000;
// SubIFDs followed below one IFD when turning the orientation.
constexpr int kMaxSubIfdDepth = 4;

XpResult ReadExact(XpAbstractFile& s, int64_t pos, void* out, int64_t n) {
    XpResult r = s.Seek(pos, kXpSeekBegin);
    if (r != kXpOk) {
        return r;
    }
    return s.ReadExact(out, n);
}

XpResult WriteExact(XpAbstractFile& s, int64_t pos, const void* data, int64_t n) {
    XpResult r = s.Seek(pos, kXpSeekBegin);
    if (r != kXpOk) {
        return r;
    }
    int64_t put = 0;
    r = s.Write(data, n, &put);
    if (r != kXpOk) {
        return r;
    }
    // A write that succeeds but stores fewer bytes than asked is reported as a full disk, so
    // callers need to check only the result.
    return put == n ? kXpOk : kXpErrDiskFull;
}

uint16_t Get16(const uint8_t* b, bool big) {
    return big ? static_cast<uint16_t>(b[0] << 8 | b[1]) : static_cast<uint16_t>(b[1] << 8 | b[0]);
}

uint32_t Get32(const uint8_t* b, bool big) {
    return big ? (uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3])
               : (uint32_t{b[3]} << 24 | uint32_t{b[2]} << 16 | uint32_t{b[1]} << 8 | b[0]);
}

void Put16(uint8_t* b, uint16_t v, bool big) {
    b[big ? 0 : 1] = static_cast<uint8_t>(v >> 8);
    b[big ? 1 : 0] = static_cast<uint8_t>(v);
}

void Put32(uint8_t* b, uint32_t v, bool big) {
    for (int i = 0; i < 4; ++i) {
        // Byte i of the value, counted from the lowest, goes to b[i] in little-endian and to b[3 -
        // i] in big-endian order; the lowest byte of a big-endian value lands in b[3].
        b[big ? 3 - i : i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

XpResult Read16(XpAbstractFile& s, int64_t pos, bool big, uint16_t* v) {
    uint8_t b[2];
    const XpResult r = ReadExact(s, pos, b, 2);
    if (r == kXpOk) {
        *v = Get16(b, big);
    }
    return r;
}

XpResult Read32(XpAbstractFile& s, int64_t pos, bool big, uint32_t* v) {
    uint8_t b[4];
    const XpResult r = ReadExact(s, pos, b, 4);
    if (r == kXpOk) {
        *v = Get32(b, big);
    }
    return r;
}

XpResult Write16(XpAbstractFile& s, int64_t pos, bool big, uint16_t v) {
    uint8_t b[2];
    Put16(b, v, big);
    return WriteExact(s, pos, b, 2);
}

XpResult Write32(XpAbstractFile& s, int64_t pos, bool big, uint32_t v) {
    uint8_t b[4];
    Put32(b, v, big);
    return WriteExact(s, pos, b, 4);
}

// An IFD is a 2-byte count followed by 12-byte entries, whose last 4 bytes hold the value or its
// offset. For an IFD at 8 and index 1 the field is at 8 + 2 + 12 + 8 = 30. A SHORT occupies the
// first two of the 4 bytes in either byte order, so Read16 and Write16 work at this position too.
int64_t ValueField(int64_t ifd, int index) {
    return ifd + 2 + 12 * int64_t{index} + 8;
}

// The header at base: the byte order and IFD0's absolute position.
XpResult ReadHeader(XpAbstractFile& s, int64_t base, bool* big, int64_t* ifd0) {
    uint8_t h[8];
    if (base < 0 || ReadExact(s, base, h, 8) != kXpOk) {
        return kXpErrImageDecode;
    }
    if (h[0] == 'I' && h[1] == 'I') {
        *big = false;
    } else if (h[0] == 'M' && h[1] == 'M') {
        *big = true;
    } else {
        return kXpErrImageDecode;
    }
    // The 42 is read in the byte order just found, so a block whose mark and content disagree is
    // refused here.
    if (Get16(h + 2, *big) != 42) {
        return kXpErrImageDecode;
    }
    *ifd0 = base + Get32(h + 4, *big);
    // Only the upper end needs a test: base is not negative and the offset is unsigned, added in
    // 64 bits.
    return *ifd0 < s.GetSize() ? kXpOk : kXpErrImageDecode;
}

bool InsideStream(XpAbstractFile& s, int64_t position) {
    return position >= 0 && position < s.GetSize();
}

// The IFD a one-offset pointer entry of `ifd` leads to: 0 and *pos set, 0x8601 without the
// entry, 0x8602 when it points beyond the stream.
XpResult FollowPointer(XpAbstractFile& s, int64_t ifd, bool big, int64_t origin, uint16_t tag,
                       int64_t* pos) {
    int index = 0;
    if (XpTiffFindEntryInStream(s, ifd, big, origin, tag, XpTiffTagTypeLong::kCode, kTypeIfd, 1, 1,
                                true, &index) == 0) {
        return kXpErrMarkerNotFound;
    }
    uint32_t offset = 0;
    const XpResult r = Read32(s, ValueField(ifd, index), big, &offset);
    if (r != kXpOk) {
        return r;
    }
    *pos = origin + offset;
    return InsideStream(s, *pos) ? kXpOk : kXpErrImageDecode;
}

// IFD1's position after IFD0, or 0 when there is none.
int64_t NextIfd(XpAbstractFile& s, int64_t ifd, bool big, int64_t base) {
    // The next-IFD offset stands right behind the last entry, so the count has to be read first. A
    // failed read counts as the end of the chain. The returned position is not compared with the
    // stream's size; the functions that rewrite an IFD do that on entry.
    uint16_t n = 0;
    uint32_t next = 0;
    if (Read16(s, ifd, big, &n) != kXpOk ||
        Read32(s, ifd + 2 + 12 * int64_t{n}, big, &next) != kXpOk || next == 0) {
        return 0;
    }
    return base + next;
}

// IFD0's result, replaced by IFD1's unless that is 0 or "missing".
XpResult Combine(XpResult ifd0, XpResult ifd1) {
    // A tag rewritten in IFD1 does not hide that IFD0 lacks it: "missing" and success give
    // "missing". A real failure in IFD1 is returned even when IFD0 has already been rewritten.
    return ifd1 != kXpOk && ifd1 != kXpErrMarkerNotFound ? ifd1 : ifd0;
}

// The orientation after turning `quarterTurns` counter-clockwise. Upright and mirrored
// orientations each form a cycle of quarter turns.
uint16_t TurnedOrientation(uint16_t current, int quarterTurns) {
    static constexpr uint16_t kUpright[4] = {1, 8, 3, 6};
    static constexpr uint16_t kMirrored[4] = {2, 5, 4, 7};
    const uint16_t* cycle = kUpright;
    // A value outside 1 to 8 matches neither cycle and is treated as upright, at index 0.
    int k = 0;
    for (int i = 0; i < 4; ++i) {
        if (kUpright[i] == current) {
            k = i;
        } else if (kMirrored[i] == current) {
            cycle = kMirrored;
            k = i;
        }
    }
    // The second modulo brings negative turns into 0 to 3. Orientation 6 (index 3) with one turn
    // gives (1 + 3) % 4 = 0, orientation 1; orientation 1 with -1 turns gives -1 + 4 = 3,
    // orientation 6. A mirrored 2 with one turn becomes 5 and stays in the mirrored cycle.
    const int turn = ((quarterTurns + k) % 4 + 4) % 4;
    return cycle[turn];
}

// Rewrites the orientation of one IFD, then follows its SubIFDs entry if that holds a single
// offset. An IFD without the tag ends the descent, so the sub-IFDs below it are not visited.
XpResult RewriteOrientationInIfd(XpAbstractFile& s, int64_t ifd, bool big, int64_t base,
                                 int quarterTurns, bool absolute, int depth) {
    if (!InsideStream(s, ifd)) {
        return kXpErrImageDecode;
    }
    int index = 0;
    if (XpTiffFindEntryInStream(s, ifd, big, base, kTagOrientation, XpTiffTagTypeShort::kCode, 0, 1,
                                1, true, &index) == 0) {
        return kXpErrMarkerNotFound;
    }
    // In absolute mode the stored value is not read: the turns count from upright, so the result
    // is 1, 8, 3 or 6.
    uint16_t current = 1;
    if (!absolute) {
        const XpResult r = Read16(s, ValueField(ifd, index), big, &current);
        if (r != kXpOk) {
            return r;
        }
    }
    const XpResult r =
        Write16(s, ValueField(ifd, index), big, TurnedOrientation(current, quarterTurns));
    if (r != kXpOk) {
        return r;
    }
    // The depth limit ends the recursion when sub-IFDs point back to one another, and the
    // comparison with ifd stops one that points to itself. The result of a sub-IFD is dropped,
    // since this IFD has already been written.
    int64_t sub = 0;
    if (depth < kMaxSubIfdDepth &&
        FollowPointer(s, ifd, big, base, kXpTiffTagSubIfds, &sub) == kXpOk && sub != ifd) {
        (void)RewriteOrientationInIfd(s, sub, big, base, quarterTurns, absolute, depth + 1);
    }
    return kXpOk;
}

// `text` must hold at least 19 characters, which the public callers check before they touch the
// stream. Count limits of 19 to 32 keep the write within the local buffer, and such a value is too
// long for the 4-byte field, so it is looked up by its offset.
XpResult RewriteDateInIfd(XpAbstractFile& s, int64_t ifd, bool big, int64_t base, uint16_t tag,
                          const XpStringA& text) {
    if (!InsideStream(s, ifd)) {
        return kXpErrImageDecode;
    }
    int index = 0;
    const int64_t at = XpTiffFindEntryInStream(s, ifd, big, base, tag, XpTiffTagTypeAscii::kCode, 0,
                                               kDateBytes - 1, kMaxDateBytes, false, &index);
    if (at == 0) {
        return kXpErrMarkerNotFound;
    }
    // The search returns only the position and the index, so the entry's count is read again, 4
    // bytes into the entry. It decides how many bytes are written: a 24-byte entry gets the 19
    // characters and 5 zeros.
    uint8_t count[4];
    const XpResult r = ReadExact(s, ifd + 2 + 12 * int64_t{index} + 4, count, 4);
    if (r != kXpOk) {
        return r;
    }
    // The 19 characters, then zero bytes to the entry's length: the NUL of a 20-byte entry;
    // an entry of 19 bytes (written without its NUL by some cameras) takes the characters only.
    uint8_t bytes[kMaxDateBytes] = {};
    std::memcpy(bytes, text.GetCStr(), kDateBytes - 1);
    return WriteExact(s, at, bytes, Get32(count, big));
}

XpResult RewriteDateTimeInIfd(XpAbstractFile& s, int64_t ifd, bool big, int64_t base,
                              const XpStringA& text) {
    return RewriteDateInIfd(s, ifd, big, base, kTagDateTime, text);
}

// The maker note of the EXIF IFD: its absolute position, whether it begins with the header and
// its version byte.
struct MakerNote {
    int64_t position = 0;
    bool header = false;
    uint8_t version = 0;
};

// Goes from the header through IFD0 and the EXIF IFD to the note, and hands the byte order back
// for the caller's own reads and writes. The lowest count is 5 because a value of up to 4 bytes
// would stand in the entry itself rather than at an offset.
XpResult FindMakerNote(XpAbstractFile& s, int64_t base, bool* big, MakerNote* note) {
    int64_t ifd0 = 0;
    XpResult r = ReadHeader(s, base, big, &ifd0);
    if (r != kXpOk) {
        return r;
    }
    int64_t exif = 0;
    r = FollowPointer(s, ifd0, *big, base, kXpTiffTagExifIfd, &exif);
    if (r != kXpOk) {
        return r;
    }
    int index = 0;
    note->position =
        XpTiffFindEntryInStream(s, exif, *big, base, kXpTiffTagMakerNote,
                                XpTiffTagTypeUndefined::kCode, 0, 5, 65536, false, &index);
    if (note->position == 0) {
        return kXpErrMarkerNotFound;
    }
    uint8_t head[kXpMakerNoteHeaderSize];
    // The first 10 bytes are the text and its zero; the version byte at index 10 is left out of
    // the comparison because it varies. A note too close to the end of the stream for a whole
    // header is still found, but counts as having none.
    if (ReadExact(s, note->position, head, sizeof head) == kXpOk &&
        std::memcmp(head, kXpMakerNoteHeader, 10) == 0) {
        note->header = true;
        note->version = head[10];
    }
    return kXpOk;
}

}  // namespace

// Returns the absolute position of the value of the first entry that fits tag, type and count, or
// 0 if there is none or the IFD cannot be read; `index` is set only on a match. With inlineValue
// the position is that of the entry's value field and `base` is not used. The flag is not derived
// from the count, so the caller must set it only for values of up to 4 bytes.
int64_t XpTiffFindEntryInStream(XpAbstractFile& stream, int64_t ifdPosition, bool bigEndian,
                                int64_t base, uint16_t tag, uint16_t type, uint16_t secondType,
                                uint32_t lowestCount, uint32_t highestCount, bool inlineValue,
                                int* index) {
    uint16_t n = 0;
    if (Read16(stream, ifdPosition, bigEndian, &n) != kXpOk) {
        return 0;
    }
    const int64_t size = stream.GetSize();
    uint8_t e[12];
    for (int i = 0; i < n; ++i) {
        if (ReadExact(stream, ifdPosition + 2 + 12 * int64_t{i}, e, 12) != kXpOk) {
            return 0;
        }
        const uint16_t entryTag = Get16(e, bigEndian);
        const uint16_t entryType = Get16(e + 2, bigEndian);
        const uint32_t count = Get32(e + 4, bigEndian);
        // An entry with the right tag but another type or count is passed over, and a later
        // duplicate can still match. A secondType of 0 means that only `type` is accepted.
        if (entryTag != tag || count < lowestCount || count > highestCount ||
            (entryType != type && (secondType == 0 || entryType != secondType))) {
            continue;
        }
        int64_t at = ifdPosition + 2 + 12 * int64_t{i} + 8;
        if (!inlineValue) {
            // The whole value must lie inside the stream.
            at = base + Get32(e + 8, bigEndian);
            // The product is formed in 64 bits and compared with the space left after `at`, so a
            // huge count cannot overflow the test.
            const int64_t bytes = int64_t{count} * XpTiffTypeValueSize(entryType);
            if (at < 0 || at > size || bytes > size - at) {
                continue;
            }
        }
        *index = i;
        return at;
    }
    return 0;
}

XpResult XpImageIoWriteOrientationTag(XpAbstractFile& stream, int64_t base, int quarterTurns,
                                      bool absolute) {
    bool big = false;
    int64_t ifd0 = 0;
    XpResult r = ReadHeader(stream, base, &big, &ifd0);
    if (r != kXpOk) {
        return r;
    }
    // IFD0 and IFD1 (usually the thumbnail) are turned separately, each from its own stored
    // orientation.
    r = RewriteOrientationInIfd(stream, ifd0, big, base, quarterTurns, absolute, 0);
    if (const int64_t ifd1 = NextIfd(stream, ifd0, big, base)) {
        r = Combine(r, RewriteOrientationInIfd(stream, ifd1, big, base, quarterTurns, absolute, 0));
    }
    return r;
}

XpResult XpImageIoWriteDateTimeTag(XpAbstractFile& stream, int64_t base, const XpDateTime& dateTime,
                                   bool setFileTime) {
    const XpStringA text = XpTiffFormatDateTime(dateTime);
    // Checked before the stream is touched, as RewriteDateInIfd copies exactly 19 characters.
    if (text.GetLength() != static_cast<int32_t>(kDateBytes) - 1) {
        return kXpErrGeneral;
    }
    bool big = false;
    int64_t ifd0 = 0;
    XpResult r = ReadHeader(stream, base, &big, &ifd0);
    if (r != kXpOk) {
        return r;
    }
    r = RewriteDateTimeInIfd(stream, ifd0, big, base, text);
    if (const int64_t ifd1 = NextIfd(stream, ifd0, big, base)) {
        r = Combine(r, RewriteDateTimeInIfd(stream, ifd1, big, base, text));
    }
    // The file time changes only after IFD0's tag has been rewritten and IFD1 has reported no real
    // failure; IFD1 merely lacking the tag does not prevent it.
    if (r == kXpOk && setFileTime) {
        r = stream.SetTimes(nullptr, &dateTime, nullptr);
    }
    return r;
}

XpResult XpImageIoWriteDateTag(XpAbstractFile& stream, int64_t base, uint16_t tag,
                               const XpDateTime& dateTime) {
    const XpStringA text = XpTiffFormatDateTime(dateTime);
    if (text.GetLength() != static_cast<int32_t>(kDateBytes) - 1) {
        return kXpErrGeneral;
    }
    bool big = false;
    int64_t ifd0 = 0;
    XpResult r = ReadHeader(stream, base, &big, &ifd0);
    if (r != kXpOk) {
        return r;
    }
    // A missing EXIF IFD or tag is reported: nothing can be written in place.
    int64_t exif = 0;
    r = FollowPointer(stream, ifd0, big, base, kXpTiffTagExifIfd, &exif);
    if (r != kXpOk) {
        return r;
    }
    return RewriteDateInIfd(stream, exif, big, base, tag, text);
}

XpResult XpImageIoWriteDateTimeOriginalTag(XpAbstractFile& stream, int64_t base,
                                           const XpDateTime& dateTime) {
    return XpImageIoWriteDateTag(stream, base, kTagDateTimeOriginal, dateTime);
}

XpResult XpImageIoWriteDateTimeDigitizedTag(XpAbstractFile& stream, int64_t base,
                                            const XpDateTime& dateTime) {
    return XpImageIoWriteDateTag(stream, base, kTagDateTimeDigitized, dateTime);
}

// Takes the GPS pointer entries out of IFD0 by closing the gap in a copy and writing that back at
// the same length. The GPS IFD they point to is not touched. An IFD0 without such an entry is left
// unwritten and gives kXpOk.
XpResult XpImageIoRemoveGpsPointer(XpAbstractFile& stream, int64_t base) {
    bool big = false;
    int64_t ifd0 = 0;
    XpResult r = ReadHeader(stream, base, &big, &ifd0);
    if (r != kXpOk) {
        return r;
    }
    uint16_t n = 0;
    r = Read16(stream, ifd0, big, &n);
    if (r != kXpOk) {
        return r;
    }
    // Limits the buffer to 2 + 12 * 1000 + 4 = 12006 bytes, whatever count the stream states.
    if (n > kMaxIfd0Entries) {
        return kXpErrImageDecode;
    }
    if (n == 0) {
        return kXpOk;
    }
    // Count, entries and the next-IFD offset.
    std::vector<uint8_t> ifd;
    try {
        ifd.resize(2 + 12 * size_t{n} + 4);
    } catch (const std::bad_alloc&) {
        return kXpErrOutOfMemory;
    }
    r = ReadExact(stream, ifd0, ifd.data(), static_cast<int64_t>(ifd.size()));
    if (r != kXpOk) {
        return r;
    }
    // `kept` never exceeds i, so entries move only towards the front and keep their order, which
    // TIFF requires to be ascending by tag.
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        uint8_t* entry = &ifd[2 + 12 * i];
        if (Get16(entry, big) == kXpTiffTagGpsIfd) {
            continue;
        }
        std::memmove(&ifd[2 + 12 * kept], entry, 12);
        ++kept;
    }
    if (kept == n) {
        return kXpOk;
    }
    // The next offset moves up behind the kept entries; the freed tail becomes zero.
    std::memmove(&ifd[2 + 12 * kept], &ifd[2 + 12 * size_t{n}], 4);
    // With 3 entries and one removed, the buffer has 42 bytes: the next offset moves from 38 to
    // 26, and the 12 bytes from 30 to the end are cleared. This must follow the move of the
    // offset, whose old place lies in the cleared part.
    std::memset(&ifd[2 + 12 * kept + 4], 0, 12 * (n - kept));
    Put16(ifd.data(), static_cast<uint16_t>(kept), big);
    return WriteExact(stream, ifd0, ifd.data(), static_cast<int64_t>(ifd.size()));
}

XpResult XpImageIoAccessMakerNoteValue(XpAbstractFile& stream, int64_t base, bool write,
                                       uint32_t* value) {
    bool big = false;
    MakerNote note;
    XpResult r = FindMakerNote(stream, base, &big, &note);
    if (r != kXpOk) {
        return r;
    }
    // The version is compared as a signed byte: with a header, versions 1 to 127 return kXpOk here
    // and `value` is neither read nor written.
    if (note.header && static_cast<int8_t>(note.version) > 0) {
        return kXpOk;
    }
    // The note's IFD follows the 12-byte header, or starts at the note's first byte when there is
    // no header.
    const int64_t ifd = note.position + (note.header ? int64_t{kXpMakerNoteHeaderSize} : 0);
    if (!InsideStream(stream, ifd)) {
        return kXpErrImageDecode;
    }
    int index = 0;
    if (XpTiffFindEntryInStream(stream, ifd, big, base, kTagMakerNoteValue,
                                XpTiffTagTypeLong::kCode, 0, 1, 1, true, &index) == 0) {
        return kXpErrMarkerNotFound;
    }
    return write ? Write32(stream, ValueField(ifd, index), big, *value)
                 : Read32(stream, ValueField(ifd, index), big, value);
}

XpResult XpImageIoSetMakerNotePreviewOffset(XpAbstractFile& stream, int64_t base, uint32_t offset) {
    bool big = false;
    MakerNote note;
    // A block without an EXIF IFD, a maker note or the note's header has no offset to adjust,
    // which counts as success; other failures are passed on.
    XpResult r = FindMakerNote(stream, base, &big, &note);
    if (r != kXpOk || !note.header) {
        return r == kXpErrMarkerNotFound ? kXpOk : r;
    }
    // From version 2 on, offsets inside the note count from the note's first byte, before that
    // from the block's header. The same origin serves for following the sub-IFD pointer and for
    // the value stored below.
    const bool relative = note.version >= 2;
    const int64_t origin = relative ? note.position : base;
    const int64_t ifd = note.position + int64_t{kXpMakerNoteHeaderSize};
    if (!InsideStream(stream, ifd)) {
        return kXpErrImageDecode;
    }
    int64_t sub = 0;
    r = FollowPointer(stream, ifd, big, origin, kXpTiffTagMakerNoteSubIfd, &sub);
    if (r != kXpOk) {
        return r == kXpErrMarkerNotFound ? kXpOk : r;
    }
    int index = 0;
    if (XpTiffFindEntryInStream(stream, sub, big, origin, kTagPreviewOffset,
                                XpTiffTagTypeLong::kCode, 0, 1, 1, true, &index) == 0) {
        return kXpOk;
    }
    // `offset` is relative to `base` and is converted to the note's origin. With base 12, offset
    // 5000 and the note at 1012, the stored value is 12 + 5000 - 1012 = 4000, and 1012 + 4000 is
    // again the absolute position 5012.
    const auto stored = static_cast<uint32_t>(relative ? base + offset - note.position : offset);
    return Write32(stream, ValueField(sub, index), big, stored);
}

XpResult XpImageIoWriteColorSpaceTag(XpAbstractFile& stream, int64_t base, uint16_t value) {
    bool big = false;
    int64_t ifd0 = 0;
    XpResult r = ReadHeader(stream, base, &big, &ifd0);
    if (r != kXpOk) {
        return r;
    }
    int64_t exif = 0;
    r = FollowPointer(stream, ifd0, big, base, kXpTiffTagExifIfd, &exif);
    if (r != kXpOk) {
        // Unlike the date functions, a missing EXIF IFD or ColorSpace entry is success here: there
        // is no value to bring up to date.
        return r == kXpErrMarkerNotFound ? kXpOk : r;
    }
    int index = 0;
    if (XpTiffFindEntryInStream(stream, exif, big, base, kTagColorSpace, XpTiffTagTypeShort::kCode,
                                0, 1, 1, true, &index) == 0) {
        return kXpOk;
    }
    return Write16(stream, ValueField(exif, index), big, value);
}
