/*
 * Tells the maker's two 'uuid' boxes apart by their extended type and reads them: the profile box
 * as a counted list of records, the metadata box as child boxes holding counted entries. Both
 * readers fill a local result and hand it over at the end, so a fatal flag leaves the caller's box
 * untouched. Damage is reported through the walker's flags, which the record and entry loops check
 * before they go on.
 */
#include "libs/mp4probe/Mp4MakerBoxes.h"

#include <algorithm>
#include <cstring>

namespace {

// The last twelve bytes that both maker boxes share.
constexpr uint8_t kMakerTail[12] = {0x21, 0xD2, 0x4F, 0xCE, 0xBB, 0x88,
                                    0x69, 0x5C, 0xFA, 0xC9, 0xC7, 0x40};

constexpr uint32_t kEntryHeader = 10;    // size, tag, two 16-bit values
constexpr uint32_t kFixedEntryMax = 42;  // an 'MTDF' entry keeps at most 32 data bytes
constexpr size_t kFixedDataKept = 31;    // ... of which 31 and a terminating zero

// Layout of one record type. `smallestSize` is the 8-byte header, 4 bytes of version and flags and
// 4 for each value: 'FPRF' has 2 values, so 12 + 2 * 4 = 20.
struct RecordKind {
    uint32_t type;
    uint32_t values;
    uint32_t smallestSize;
};
constexpr RecordKind kFileRecord{Mp4FourCc("FPRF"), 2, 20};
constexpr RecordKind kAudioRecord{Mp4FourCc("APRF"), 8, 44};
constexpr RecordKind kVideoRecord{Mp4FourCc("VPRF"), 10, 52};

// Returns the address of one of the three constants, so callers can tell kinds apart by comparing
// pointers.
const RecordKind* KindOf(uint32_t type) {
    for (const RecordKind* kind : {&kFileRecord, &kAudioRecord, &kVideoRecord}) {
        if (kind->type == type) {
            return kind;
        }
    }
    return nullptr;
}

// One record of the profile box, its size and type already read.
void ReadProfileRecord(Mp4BoxWalker& walker, const Mp4BoxHeader& record, Mp4ProfileBox& profile) {
    Mp4Stream& s = walker.Stream();
    const RecordKind* kind = KindOf(record.type);
    if (kind == nullptr) {
        walker.Flag(kMp4FlagUnknown);
        walker.Skip(record);
        return;
    }
    if (record.size <= 11) {
        walker.Flag(kMp4FlagTooSmall);
        return;
    }
    Mp4ProfileRecord r;
    r.size = record.size;
    r.type = record.type;
    r.version = s.U8();
    if (r.version != 0) {
        walker.Flag(kMp4FlagUnknown);
        walker.Skip(record);
        return;
    }
    if (record.size < kind->smallestSize) {
        walker.Flag(kMp4FlagTooSmall);
        return;
    }
    // Only one file record is allowed; the first stays, and a repeat still counts towards the
    // box's record count.
    if (kind == &kFileRecord && profile.hasFileRecord) {
        walker.Flag(kMp4FlagCountMismatch | kMp4FlagInconsistent);
        walker.Skip(record);
        return;
    }
    r.flags = s.U24();
    for (uint32_t i = 0; i < kind->values; ++i) {
        r.values[i] = s.U32();
    }
    // A failed read must not leave a half-filled record in the lists.
    if (walker.Fatal()) {
        return;
    }
    if (kind == &kFileRecord) {
        profile.hasFileRecord = true;
        profile.fileRecord = r;
    } else if (kind == &kAudioRecord) {
        profile.audioRecords.push_back(r);
    } else {
        profile.videoRecords.push_back(r);
    }
}

// One 'MTDF' or 'MTDT' child of the metadata box.
void ReadEntryList(Mp4BoxWalker& walker, const Mp4BoxHeader& box, bool fixed,
                   std::vector<Mp4MetadataEntry>& entries) {
    Mp4Stream& s = walker.Stream();
    // Here the ten bytes are the box's own 8-byte header and the 2-byte count, which happen to add
    // up to the size of an entry header.
    if (box.size < kEntryHeader) {
        walker.Flag(kMp4FlagTooSmall);
        return;
    }
    const uint16_t count = s.U16();
    for (uint32_t i = 0; i < count && !walker.Fatal(); ++i) {
        const uint64_t left = walker.Left(box.End());
        if (left < kEntryHeader) {
            walker.Flag(kMp4FlagTooSmall);
            return;
        }
        const uint64_t entryStart = s.Tell();
        Mp4MetadataEntry entry;
        const uint16_t size = s.U16();
        entry.tag = s.U32();
        entry.value1 = s.U16();
        entry.value2 = s.U16();
        // A size below the entry's own header gives no way to find the next entry, so the list
        // ends here: fatal in the text list, only inconsistent in the fixed one.
        if (size < kEntryHeader) {
            if (fixed) {
                walker.Flag(kMp4FlagInconsistent);
            } else {
                walker.Flag(kMp4FlagTooSmall);
            }
            return;
        }
        uint64_t dataLength = size - kEntryHeader;
        entry.size = size;
        if (fixed) {
            if (size > left) {
                walker.Flag(kMp4FlagTooSmall);
                return;
            }
            // An entry of 50 bytes is recorded as 42, keeps 31 data bytes and is then skipped to
            // its full 50, so the next entry is still found.
            if (size > kFixedEntryMax) {
                walker.Flag(kMp4FlagInconsistent);
                entry.size = kFixedEntryMax;
            }
            const size_t kept = std::min<size_t>(entry.size - kEntryHeader, kFixedDataKept);
            entry.data.resize(kept);
            s.Read(entry.data.data(), kept);
            s.SkipTo(entryStart + size);
        } else {
            // The cut applies to the data only: size 30 with 25 bytes left gives 15 data bytes,
            // while `entry.size` stays 30.
            if (dataLength > left - kEntryHeader) {
                walker.Flag(kMp4FlagInconsistent);
                dataLength = left - kEntryHeader;
            }
            entry.data.resize(dataLength);
            s.Read(entry.data.data(), dataLength);
        }
        if (walker.Fatal()) {
            return;
        }
        entries.push_back(std::move(entry));
    }
}

}  // namespace

Mp4MakerBox Mp4ClassifyExtendedType(const uint8_t extendedType[16]) {
    // The last twelve bytes decide first; only then do the leading four, read big-endian, name the
    // box.
    if (std::memcmp(extendedType + 4, kMakerTail, sizeof kMakerTail) != 0) {
        return Mp4MakerBox::kNone;
    }
    const uint32_t code = uint32_t{extendedType[0]} << 24 | uint32_t{extendedType[1]} << 16 |
                          uint32_t{extendedType[2]} << 8 | extendedType[3];
    if (code == Mp4FourCc("PROF")) {
        return Mp4MakerBox::kProfile;
    }
    if (code == Mp4FourCc("USMT")) {
        return Mp4MakerBox::kMetadata;
    }
    return Mp4MakerBox::kNone;
}

void Mp4ReadProfileBox(Mp4BoxWalker& walker, const Mp4BoxHeader& box, Mp4ProfileBox& profile) {
    Mp4Stream& s = walker.Stream();
    // 24 bytes of header, 4 of version and flags and 4 of record count make 32.
    if (box.size < 32) {
        walker.Flag(kMp4FlagTooSmall);
        return;
    }
    const uint8_t version = s.U8();
    if (version != 0) {
        walker.Flag(kMp4FlagUnknown);
        walker.Skip(box);
        return;
    }
    Mp4ProfileBox read;
    read.size = box.size;
    read.version = version;
    read.flags = s.U24();
    read.recordCount = s.U32();
    if (walker.Fatal()) {
        return;
    }
    uint32_t records = 0;
    // Stops at the count, or when no 8-byte record header fits any more.
    while (records < read.recordCount && walker.Left(box.End()) >= 8) {
        Mp4BoxHeader record;
        record.start = s.Tell();
        const uint64_t left = box.End() - record.start;
        record.size = s.U32();
        record.type = s.U32();
        if (walker.Fatal()) {
            return;
        }
        if (record.size < 8) {
            // A record that cannot even hold its header ends the list; the
            // rest of the box is left to the walk's end-of-box rule.
            walker.Flag(kMp4FlagInconsistent);
            break;
        }
        if (record.size > left) {
            walker.Flag(kMp4FlagInconsistent);
            record.size = static_cast<uint32_t>(left);
        }
        ReadProfileRecord(walker, record, read);
        if (walker.Fatal()) {
            return;
        }
        walker.FinishBox(record);
        ++records;
    }
    // Too few records and bytes left over are flagged alike; the skip then keeps the walk from
    // judging the box's end again.
    if (records < read.recordCount || walker.Left(box.End()) > 0) {
        walker.Flag(kMp4FlagInconsistent);
    }
    walker.Skip(box);
    profile = std::move(read);
}

void Mp4ReadMetadataBox(Mp4BoxWalker& walker, const Mp4BoxHeader& box, Mp4MetadataBox& metadata) {
    Mp4MetadataBox read;
    read.size = box.size;
    walker.WalkChildren(box.End(), [&](const Mp4BoxHeader& child) {
        if (child.type == Mp4FourCc("MTDF")) {
            if (walker.Once(child, read.hasFixedList)) {
                ReadEntryList(walker, child, true, read.fixedEntries);
            }
        } else if (child.type == Mp4FourCc("MTDT")) {
            if (walker.Once(child, read.hasTextList)) {
                ReadEntryList(walker, child, false, read.textEntries);
            }
        } else {
            walker.Flag(kMp4FlagUnknown);
            walker.Skip(child);
        }
        return true;
    });
    if (!walker.Fatal()) {
        metadata = std::move(read);
    }
}
