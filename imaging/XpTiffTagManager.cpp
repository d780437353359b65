#include "imaging/XpTiffTagManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

#include "imaging/XpGPSInfo.h"
#include "imaging/XpIccProfile.h"
#include "imaging/XpTiffByteSource.h"
#include "imaging/XpTiffTagText.h"
#include "platform/XpMemoryFile.h"

const uint8_t kXpMakerNoteHeader[kXpMakerNoteHeaderSize] = {'K', 'I', 'V', 'O', ' ', 'D',
                                                            'S', 'C', ' ', 0,   0,   0};

namespace {

constexpr uint16_t kTagExposureTime = 33434;
constexpr uint16_t kTagFNumber = 33437;
constexpr uint16_t kTagShutterSpeedValue = 37377;
constexpr uint16_t kTagApertureValue = 37378;
constexpr uint16_t kTagMakerNoteFlag = 4096;
constexpr uint16_t kTagImageUniqueId = 42016;
constexpr uint16_t kTagInterColorProfile = 34675;
constexpr uint16_t kTagColorSpace = 40961;
constexpr uint16_t kTagInteropIndex = 1;
constexpr uint16_t kTagStripOffsets = 273;
constexpr uint16_t kTagJpegInterchangeFormat = 513;
// The most bytes kept after a maker note that keeps its place: what one EXIF segment holds.
constexpr uint64_t kMaxFixedTail = 65536;

// The state of one block being read.
struct ReadContext {
    ReadContext(const XpTiffByteSource& s, uint64_t b, bool big, int m)
        : source(s), base(b), bigEndian(big), mode(m) {}

    const XpTiffByteSource& source;
    uint64_t base;
    bool bigEndian;
    int mode;
    int ifdsRead = 0;
    // Where the block's known parts begin (from the base): every IFD, every out-of-line value
    // and the data that strip and thumbnail offsets point at. What lies between a maker note's
    // counted bytes and the next of them is the maker note's own.
    std::vector<uint64_t> starts;
    // Positions of the IFDs from the top of the tree down to the one being read.
    std::vector<uint64_t> path;
    // Tags met in the IFD whose entries are being read (one bit per tag number).
    std::array<uint64_t, 1024> seen{};
};

bool Seen(const ReadContext& ctx, uint16_t tag) {
    return (ctx.seen[tag >> 6] >> (tag & 63)) & 1;
}
void MarkSeen(ReadContext& ctx, uint16_t tag, bool on) {
    const uint64_t bit = uint64_t{1} << (tag & 63);
    ctx.seen[tag >> 6] = on ? (ctx.seen[tag >> 6] | bit) : (ctx.seen[tag >> 6] & ~bit);
}

// Later entries of a tag replace the first one in its place, as XpTiffTagIFD::SetTag would.
void KeepLastOfEachTag(std::vector<std::unique_ptr<XpTiffTagDataBase>>& entries) {
    std::vector<int32_t> position(65536, -1);
    std::vector<std::unique_ptr<XpTiffTagDataBase>> kept;
    kept.reserve(entries.size());
    for (auto& entry : entries) {
        int32_t& at = position[entry->GetTag()];
        if (at < 0) {
            at = static_cast<int32_t>(kept.size());
            kept.push_back(std::move(entry));
        } else {
            kept[static_cast<size_t>(at)] = std::move(entry);
        }
    }
    entries = std::move(kept);
}

bool OnPath(const ReadContext& ctx, uint64_t position) {
    return std::find(ctx.path.begin(), ctx.path.end(), position) != ctx.path.end();
}

// Reads the IFD at `offset` (absolute) into `ifd`. On return `offset` is the absolute position
// of the next IFD of the chain, or 0. False when the IFD could not be read completely; its
// sub-IFDs are then not read.
bool ReadIfd(ReadContext& ctx, XpTiffTagIFD& ifd, uint64_t& offset) {
    const uint64_t p = offset;
    offset = 0;
    const XpTiffByteSource& src = ctx.source;
    const uint64_t size = src.GetSize();
    if (p >= size || size - p <= 2) {
        return false;
    }
    ++ctx.ifdsRead;
    ctx.starts.push_back(p - ctx.base);
    uint16_t n = 0;
    if (!src.ReadU16(p, ctx.bigEndian, &n)) {
        return false;
    }

    std::vector<std::unique_ptr<XpTiffTagDataBase>> entries;
    entries.reserve(n);
    bool complete = true;
    bool duplicates = false;
    bool makerNoteHeader = false;
    for (uint32_t i = 0; i < n; ++i) {
        const uint64_t at = p + 2 + 12 * uint64_t{i};
        uint16_t tag = 0;
        uint16_t type = 0;
        uint32_t count = 0;
        if (!src.ReadU16(at, ctx.bigEndian, &tag) || !src.ReadU16(at + 2, ctx.bigEndian, &type) ||
            !src.ReadU32(at + 4, ctx.bigEndian, &count)) {
            complete = false;
            break;
        }
        const int valueSize = XpTiffTypeValueSize(type);
        const uint64_t dataSize = uint64_t{count} * static_cast<uint64_t>(valueSize);
        if (valueSize == 0 || dataSize + ctx.base > size) {
            complete = false;
            break;
        }
        uint16_t entryType = type;
        uint32_t entryCount = count;
        if (tag == kXpTiffTagMakerNote) {
            if (count == 0) {
                continue;
            }
            if (ctx.mode != kXpMakerNoteBytes) {
                uint32_t valueOffset = 0;
                uint8_t head[kXpMakerNoteHeaderSize];
                if (dataSize >= kXpMakerNoteHeaderSize &&
                    src.ReadU32(at + 8, ctx.bigEndian, &valueOffset) &&
                    src.ReadAt(ctx.base + valueOffset, head, sizeof head) &&
                    std::memcmp(head, kXpMakerNoteHeader, sizeof head) == 0) {
                    makerNoteHeader = true;
                }
                // Only a value stored out of line has an offset at which an IFD can stand.
                if (makerNoteHeader || (ctx.mode == kXpMakerNoteAlwaysIfd && dataSize > 4)) {
                    entryType = XpTiffTagTypeLong::kCode;
                    entryCount = 1;
                }
            }
        }
        std::unique_ptr<XpTiffTagDataBase> entry =
            XpTiffTagDataFactory(tag, entryType, entryCount, ctx.base, src, at + 8, ctx.bigEndian);
        if (!entry) {
            complete = false;
            break;
        }
        uint32_t valueOffset = 0;
        if ((dataSize > 4 || tag == kTagStripOffsets || tag == kTagJpegInterchangeFormat) &&
            src.ReadU32(at + 8, ctx.bigEndian, &valueOffset)) {
            ctx.starts.push_back(valueOffset);
        }
        // A maker note kept as bytes keeps its place: its own offsets may count from the
        // TIFF header.
        if (tag == kXpTiffTagMakerNote && !entry->IsIfdList() && dataSize > 4 &&
            src.ReadU32(at + 8, ctx.bigEndian, &valueOffset)) {
            entry->SetFixedOffset(valueOffset);
        }
        duplicates = duplicates || Seen(ctx, tag);
        MarkSeen(ctx, tag, true);
        entries.push_back(std::move(entry));
    }
    for (const auto& entry : entries) {
        MarkSeen(ctx, entry->GetTag(), false);
    }
    if (duplicates) {
        KeepLastOfEachTag(entries);
    }
    for (auto& entry : entries) {
        ifd.AppendEntry(std::move(entry));
    }
    if (!complete) {
        return false;
    }

    uint32_t next = 0;
    if (src.ReadU32(p + 2 + 12 * uint64_t{n}, ctx.bigEndian, &next) && next != 0) {
        offset = ctx.base + next;
        if (offset == p) {
            offset = 0;
        }
    }

    ctx.path.push_back(p);
    for (int e = 0; e < ifd.GetEntryCount(); ++e) {
        XpTiffTagDataBase* entry = ifd.GetEntry(e);
        if (!entry->IsIfdList()) {
            continue;
        }
        auto& list = static_cast<XpTiffTagDataIFD&>(*entry);
        const bool isMakerNote = entry->GetTag() == kXpTiffTagMakerNote;
        const uint32_t* offsets = list.GetValues();
        for (uint32_t j = 0; j < list.GetCount(); ++j) {
            if (offsets[j] == 0) {
                continue;
            }
            uint64_t start = ctx.base + offsets[j];
            if (isMakerNote && makerNoteHeader) {
                start += kXpMakerNoteHeaderSize;
            }
            if (OnPath(ctx, start) || ctx.ifdsRead >= kXpTiffMaxIfdsPerBlock ||
                static_cast<int>(ctx.path.size()) >= kXpTiffMaxIfdDepth) {
                break;
            }
            std::unique_ptr<XpTiffTagIFD> sub(new (std::nothrow) XpTiffTagIFD);
            if (!sub) {
                break;
            }
            sub->SetMakerNote(isMakerNote);
            uint64_t subOffset = start;
            const bool read = ReadIfd(ctx, *sub, subOffset);
            if (read || (isMakerNote && ctx.mode != kXpMakerNoteAlwaysIfd)) {
                list.AddIfd(std::move(sub));
            }
        }
        // Only a maker note of one IFD is written as one: the IFDs of a longer list are
        // written as the IFDs of any list, so that none is dropped.
        for (int j = 0; isMakerNote && j < list.GetIfdCount(); ++j) {
            list.GetIfd(j)->SetMakerNote(list.GetIfdCount() == 1);
        }
    }
    ctx.path.pop_back();
    return true;
}

// Gives every value of the tree that keeps its place the bytes after it up to the next known
// part of the block (ctx.starts), at most kMaxFixedTail: the values a maker note keeps beyond
// its declared count stay with it.
void KeepFixedTails(const ReadContext& ctx, XpTiffTagIFD& ifd) {
    for (int e = 0; e < ifd.GetEntryCount(); ++e) {
        XpTiffTagDataBase& entry = *ifd.GetEntry(e);
        if (entry.IsIfdList()) {
            auto& list = static_cast<XpTiffTagDataIFD&>(entry);
            for (int i = 0; i < list.GetIfdCount(); ++i) {
                KeepFixedTails(ctx, *list.GetIfd(i));
            }
            continue;
        }
        if (entry.GetFixedOffset() == 0) {
            continue;
        }
        const uint64_t from = uint64_t{entry.GetFixedOffset()} + entry.GetDataSize();
        const uint64_t size = ctx.source.GetSize();
        if (ctx.base + from >= size) {
            continue;
        }
        uint64_t to = std::min(size - ctx.base, from + kMaxFixedTail);
        for (const uint64_t start : ctx.starts) {
            if (start >= from && start < to) {
                to = start;
            }
        }
        std::vector<uint8_t> tail(static_cast<size_t>(to - from));
        if (!tail.empty() && ctx.source.ReadAt(ctx.base + from, tail.data(), tail.size())) {
            entry.SetFixedTail(std::move(tail));
        }
    }
}

// Free space of a block being laid out: everything from the first byte after the header, less
// the places of the values that keep theirs. Space is taken first-fit at even offsets, so that a
// block without such values is laid out in one run, in the order asked.
class BlockSpace {
  public:
    BlockSpace(uint64_t from, uint64_t to) { free_.push_back({from, to}); }

    // Takes [at, at + size) out of the free space; false when any of it is taken already.
    bool Reserve(uint64_t at, uint64_t size) {
        for (size_t i = 0; i < free_.size(); ++i) {
            const Range r = free_[i];
            if (at < r.start || at + size > r.end) {
                continue;
            }
            free_.erase(free_.begin() + static_cast<std::ptrdiff_t>(i));
            if (at + size < r.end) {
                free_.insert(free_.begin() + static_cast<std::ptrdiff_t>(i), {at + size, r.end});
            }
            if (r.start < at) {
                free_.insert(free_.begin() + static_cast<std::ptrdiff_t>(i), {r.start, at});
            }
            Extend(at + size);
            return true;
        }
        return false;
    }
    // The first free even offset with room for `size` bytes, taken.
    uint64_t Take(uint64_t size) {
        for (size_t i = 0; i < free_.size(); ++i) {
            const uint64_t at = (free_[i].start + 1) & ~uint64_t{1};
            if (at <= free_[i].end && size <= free_[i].end - at) {
                free_[i].start = at + size;
                Extend(at + size);
                return at;
            }
        }
        return UINT64_MAX;
    }
    uint64_t GetEnd() const { return end_; }

  private:
    struct Range {
        uint64_t start;
        uint64_t end;
    };
    void Extend(uint64_t to) { end_ = std::max(end_, to); }

    std::vector<Range> free_;
    uint64_t end_ = 0;
};

// Writes values in the block's byte order into a buffer whose byte `start` is the TIFF header;
// the buffer grows, zero-filled, to what is written.
class BlockWriter {
  public:
    BlockWriter(std::vector<uint8_t>& out, bool bigEndian)
        : out_(out), start_(out.size()), bigEndian_(bigEndian) {}

    void U16(uint64_t at, uint16_t v) {
        const uint8_t b[2] = {static_cast<uint8_t>(bigEndian_ ? v >> 8 : v),
                              static_cast<uint8_t>(bigEndian_ ? v : v >> 8)};
        Bytes(at, b, 2);
    }
    void U32(uint64_t at, uint32_t v) {
        uint8_t b[4];
        for (int i = 0; i < 4; ++i) {
            b[bigEndian_ ? 3 - i : i] = static_cast<uint8_t>(v >> (8 * i));
        }
        Bytes(at, b, 4);
    }
    void Bytes(uint64_t at, const uint8_t* data, size_t n) {
        const size_t end = start_ + static_cast<size_t>(at) + n;
        if (out_.size() < end) {
            out_.resize(end, 0);
        }
        std::copy(data, data + n, out_.begin() + static_cast<std::ptrdiff_t>(start_ + at));
    }
    void Grow(uint64_t to) {
        if (out_.size() < start_ + to) {
            out_.resize(start_ + static_cast<size_t>(to), 0);
        }
    }
    bool BigEndian() const { return bigEndian_; }

  private:
    std::vector<uint8_t>& out_;
    size_t start_;
    bool bigEndian_;
};

// Reserves the places of the values of the tree that keep theirs; a value whose place is taken
// already, or lies where it cannot, goes where there is room instead.
void ReserveFixedValues(const XpTiffTagIFD& ifd, BlockSpace& space,
                        std::vector<const XpTiffTagDataBase*>& fixed) {
    for (int e = 0; e < ifd.GetEntryCount(); ++e) {
        const XpTiffTagDataBase& entry = *ifd.GetEntry(e);
        if (entry.IsIfdList()) {
            const auto& list = static_cast<const XpTiffTagDataIFD&>(entry);
            for (int i = 0; i < list.GetIfdCount(); ++i) {
                ReserveFixedValues(*list.GetIfd(i), space, fixed);
            }
            continue;
        }
        const auto size = static_cast<uint64_t>(entry.GetDataSize());
        if (entry.GetFixedOffset() == 0 || size <= 4) {
            continue;
        }
        // With the bytes that went with it, else with its pad byte, as a value laid out anew
        // is, where the next byte is free: a block written and read back then writes to the
        // same bytes again.
        const uint64_t at = entry.GetFixedOffset();
        const uint64_t tail = entry.GetFixedTail().size();
        if (tail > 0 ? space.Reserve(at, size + tail)
                     : space.Reserve(at, size + (size & 1)) || space.Reserve(at, size)) {
            fixed.push_back(&entry);
        }
    }
}

bool IsFixed(const XpTiffTagDataBase& entry, const std::vector<const XpTiffTagDataBase*>& fixed) {
    return std::find(fixed.begin(), fixed.end(), &entry) != fixed.end();
}

// Lays out and writes the IFD (sorted) with its values and its sub-IFD trees in the free space:
// the IFD, its out-of-line values in entry order, then its sub-IFDs in entry order. A maker-note
// IFD takes one run of its whole size, since its entry gives it as the maker note's length.
// Offsets are written relative to `origin` (the TIFF header, or the start of a maker note of
// version 2 or more, for everything inside it). Returns the IFD's offset, UINT64_MAX when the
// block has no room; `nextField` receives the offset of its next-IFD field.
uint64_t WriteIfd(BlockWriter& w, BlockSpace& space, XpTiffTagIFD& ifd,
                  const std::vector<const XpTiffTagDataBase*>& fixed, uint64_t origin,
                  uint64_t* nextField) {
    uint16_t n = 0;
    for (int e = 0; e < ifd.GetEntryCount(); ++e) {
        n += XpTiffIsWrittenEntry(*ifd.GetEntry(e)) ? 1 : 0;
    }
    const uint64_t header = ifd.IsMakerNote() ? kXpMakerNoteHeaderSize : 0;
    const uint64_t at = space.Take(header + 2 + 12 * uint64_t{n} + 4);
    if (at == UINT64_MAX) {
        return at;
    }
    // The offsets inside a maker note of version 2 or more count from its first byte.
    const uint64_t inner = ifd.IsMakerNote() && ifd.GetMakerNoteVersion() >= 2 ? at : origin;
    if (ifd.IsMakerNote()) {
        uint8_t bytes[kXpMakerNoteHeaderSize];
        std::memcpy(bytes, kXpMakerNoteHeader, sizeof bytes);
        bytes[10] = ifd.GetMakerNoteVersion();
        w.Bytes(at, bytes, sizeof bytes);
    }
    w.U16(at + header, n);
    // Sub-IFDs with the field (or array slot) that receives each one's offset.
    std::vector<std::pair<XpTiffTagIFD*, uint64_t>> subs;
    std::vector<uint8_t> value;
    uint64_t field = at + header + 2;
    for (int e = 0; e < ifd.GetEntryCount(); ++e) {
        XpTiffTagDataBase& entry = *ifd.GetEntry(e);
        if (!XpTiffIsWrittenEntry(entry)) {
            continue;
        }
        w.U16(field, entry.GetTag());
        if (entry.IsIfdList()) {
            auto& list = static_cast<XpTiffTagDataIFD&>(entry);
            if (XpTiffIsMakerNoteIfd(entry)) {
                XpTiffTagIFD* sub = list.GetIfd(0);
                sub->SortEntries();
                w.U16(field + 2, XpTiffTagTypeUndefined::kCode);
                w.U32(field + 4, static_cast<uint32_t>(sub->GetWriteSize(true)));
                subs.emplace_back(sub, field + 8);
            } else {
                const int k = list.GetIfdCount();
                w.U16(field + 2, XpTiffTagTypeLong::kCode);
                w.U32(field + 4, static_cast<uint32_t>(k));
                uint64_t slot = field + 8;
                if (k != 1) {
                    slot = space.Take(4 * static_cast<uint64_t>(k));
                    if (slot == UINT64_MAX) {
                        return slot;
                    }
                    w.U32(field + 8, static_cast<uint32_t>(slot - inner));
                }
                for (int i = 0; i < k; ++i) {
                    XpTiffTagIFD* sub = list.GetIfd(i);
                    sub->SortEntries();
                    subs.emplace_back(sub, slot + 4 * static_cast<uint64_t>(i));
                }
            }
            field += 12;
            continue;
        }
        w.U16(field + 2, static_cast<uint16_t>(entry.GetType() & 0x7FFF));
        w.U32(field + 4, entry.GetCount());
        const auto dataSize = static_cast<size_t>(entry.GetDataSize());
        const size_t even = (dataSize + 1) & ~size_t{1};
        // The spare zero value after the last one supplies the pad byte.
        value.assign(static_cast<const uint8_t*>(entry.GetData()),
                     static_cast<const uint8_t*>(entry.GetData()) + even);
        XpSwapElementBytes(w.BigEndian(), value.data(), value.data() + dataSize,
                           entry.GetComponentSize());
        if (even > 4) {
            // A value that keeps its place writes only its own bytes there.
            const bool keeps = IsFixed(entry, fixed);
            const uint64_t to = keeps ? entry.GetFixedOffset() : space.Take(even);
            if (to == UINT64_MAX) {
                return to;
            }
            w.U32(field + 8, static_cast<uint32_t>(to - inner));
            w.Bytes(to, value.data(), keeps ? dataSize : even);
            if (keeps && !entry.GetFixedTail().empty()) {
                w.Bytes(to + dataSize, entry.GetFixedTail().data(), entry.GetFixedTail().size());
            }
        } else {
            value.resize(4, 0);
            w.Bytes(field + 8, value.data(), 4);
        }
        field += 12;
    }
    *nextField = field;
    w.U32(field, 0);

    for (const auto& [sub, slot] : subs) {
        uint64_t ignored = 0;
        uint64_t where = UINT64_MAX;
        if (sub->IsMakerNote()) {
            // The whole maker note in one run, laid out in order inside it.
            const auto size = static_cast<uint64_t>(sub->GetWriteSize(true));
            const uint64_t run = space.Take(size);
            if (run != UINT64_MAX) {
                BlockSpace inside(run, run + size);
                where = WriteIfd(w, inside, *sub, fixed, inner, &ignored);
            }
        } else {
            where = WriteIfd(w, space, *sub, fixed, inner, &ignored);
        }
        if (where == UINT64_MAX) {
            return where;
        }
        w.U32(slot, static_cast<uint32_t>(where - inner));
    }
    return at;
}

// The first numerator and denominator of any entry (bytes beyond its data read as 0).
bool FirstPair(const XpTiffTagDataBase* entry, uint32_t* numerator, uint32_t* denominator) {
    if (!entry) {
        return false;
    }
    uint32_t pair[2] = {0, 0};
    const auto dataSize = static_cast<size_t>(entry->GetDataSize());
    std::memcpy(pair, entry->GetData(), std::min(dataSize, sizeof pair));
    *numerator = pair[0];
    *denominator = pair[1];
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// One coordinate in degrees from a reference letter and degrees, minutes and seconds; each part
// is its own rational. A part stored as 0/0 counts as 0; any other zero denominator, an absent
// part or another reference letter leave the coordinate unknown.
double Coordinate(const XpGPSRef& ref, const XpGPSRational3& dms, char positive, char negative) {
    if (!ref.present || !dms.present || (ref.value != positive && ref.value != negative)) {
        return XpGeoPosition::kUnknown;
    }
    static constexpr double kScale[3] = {1.0, 60.0, 3600.0};
    double degrees = 0.0;
    for (int i = 0; i < 3; ++i) {
        const uint32_t num = dms.numerators[i];
        const uint32_t den = dms.denominators[i];
        if (den == 0) {
            if (num != 0) {
                return XpGeoPosition::kUnknown;
            }
            continue;
        }
        degrees += static_cast<double>(num) / static_cast<double>(den) / kScale[i];
    }
    return ref.value == negative ? -degrees : degrees;
}

}  // namespace

XpTiffTagManager::XpTiffTagManager() = default;

XpTiffTagManager::~XpTiffTagManager() = default;

bool XpTiffTagManager::CreateEmpty() {
    Clear();
    root_.reset(new (std::nothrow) XpTiffTagDataIFD(0));
    return root_ != nullptr;
}

void XpTiffTagManager::Clear() {
    root_.reset();
}

std::unique_ptr<XpTiffTagManager> XpTiffTagManager::Clone() const {
    std::unique_ptr<XpTiffTagManager> copy(new (std::nothrow) XpTiffTagManager);
    if (!copy) {
        return nullptr;
    }
    copy->bigEndian_ = bigEndian_;
    if (root_) {
        std::unique_ptr<XpTiffTagDataBase> root = root_->Clone();
        if (!root) {
            return nullptr;
        }
        copy->root_.reset(static_cast<XpTiffTagDataIFD*>(root.release()));
    }
    return copy;
}

bool XpTiffTagManager::HasTags() const {
    return root_ && root_->GetIfdCount() > 0;
}

bool XpTiffTagManager::ReadBlock(const XpTiffByteSource& source, uint64_t base, int makerNoteMode) {
    Clear();
    uint8_t header[8];
    if (!source.ReadAt(base, header, sizeof header)) {
        return false;
    }
    bool bigEndian;
    if (header[0] == 'I' && header[1] == 'I') {
        bigEndian = false;
    } else if (header[0] == 'M' && header[1] == 'M') {
        bigEndian = true;
    } else {
        return false;
    }
    uint16_t magic = 0;
    uint32_t ifd0 = 0;
    if (!source.ReadU16(base + 2, bigEndian, &magic) || magic != 42 ||
        !source.ReadU32(base + 4, bigEndian, &ifd0) || base + ifd0 >= source.GetSize()) {
        return false;
    }
    bigEndian_ = bigEndian;
    root_.reset(new (std::nothrow) XpTiffTagDataIFD(0));
    if (!root_) {
        return false;
    }

    ReadContext ctx(source, base, bigEndian, makerNoteMode);
    std::vector<uint64_t> chain;
    uint64_t position = base + ifd0;
    while (ctx.ifdsRead < kXpTiffMaxIfdsPerBlock) {
        std::unique_ptr<XpTiffTagIFD> ifd(new (std::nothrow) XpTiffTagIFD);
        if (!ifd) {
            break;
        }
        XpTiffTagIFD& target = *ifd;
        root_->AddIfd(std::move(ifd));
        chain.push_back(position);
        uint64_t next = position;
        if (!ReadIfd(ctx, target, next) || next == 0 ||
            std::find(chain.begin(), chain.end(), next) != chain.end()) {
            break;
        }
        position = next;
    }
    for (int i = 0; i < root_->GetIfdCount(); ++i) {
        KeepFixedTails(ctx, *root_->GetIfd(i));
    }
    return true;
}

bool XpTiffTagManager::Read(XpAbstractFile& stream, int makerNoteMode) {
    const int64_t base = stream.Tell();
    if (base < 0) {
        Clear();
        return false;
    }
    return ReadBlock(XpTiffStreamSource(stream), static_cast<uint64_t>(base), makerNoteMode);
}

int64_t XpTiffTagManager::Write(XpAbstractFile& stream) {
    std::vector<uint8_t> block;
    const int64_t size = WriteToBuffer(block);
    if (size == 0) {
        return 0;
    }
    int64_t written = 0;
    if (stream.Write(block.data(), size, &written) != kXpOk) {
        return 0;
    }
    return written;
}

bool XpTiffTagManager::ReadMemory(const void* data, size_t size, int makerNoteMode) {
    return ReadBlock(XpTiffMemorySource(data, size), 0, makerNoteMode);
}

int64_t XpTiffTagManager::WriteToBuffer(std::vector<uint8_t>& out) {
    if (!root_) {
        return 0;
    }
    const int count = root_->GetIfdCount();
    for (int i = 0; i < count; ++i) {
        root_->GetIfd(i)->SortEntries();
    }
    BlockSpace space(8, uint64_t{UINT32_MAX} + 1);
    std::vector<const XpTiffTagDataBase*> fixed;
    for (int i = 0; i < count; ++i) {
        ReserveFixedValues(*root_->GetIfd(i), space, fixed);
    }
    const size_t before = out.size();
    BlockWriter w(out, bigEndian_);
    w.Bytes(0, reinterpret_cast<const uint8_t*>(bigEndian_ ? "MM" : "II"), 2);
    w.U16(2, 42);
    uint64_t link = 4;  // the header's offset of IFD0, then each IFD's next-IFD field
    for (int i = 0; i < count; ++i) {
        uint64_t next = 0;
        const uint64_t at = WriteIfd(w, space, *root_->GetIfd(i), fixed, 0, &next);
        if (at == UINT64_MAX) {
            out.resize(before);
            return 0;
        }
        w.U32(link, static_cast<uint32_t>(at));
        link = next;
    }
    if (count == 0) {
        w.U32(4, 8);
    }
    // Space inside the block that nothing took stays zero, the last value included.
    w.Grow(std::max<uint64_t>(space.GetEnd(), 8));
    if (space.GetEnd() > UINT32_MAX) {
        out.resize(before);
        return 0;
    }
    return static_cast<int64_t>(out.size() - before);
}

int64_t XpTiffTagManager::GetWrittenSize() {
    std::vector<uint8_t> block;
    return WriteToBuffer(block);
}

int XpTiffTagManager::GetIfdCount() const {
    return root_ ? root_->GetIfdCount() : 0;
}

XpTiffTagIFD* XpTiffTagManager::GetIfd(int index) const {
    return root_ ? root_->GetIfd(index) : nullptr;
}

XpTiffTagDataBase* XpTiffTagManager::FindTag(uint16_t tag, bool recursive) const {
    return root_ ? root_->FindTag(tag, recursive) : nullptr;
}

namespace {

XpTiffTagIFD* FirstSubIfd(const XpTiffTagIFD* ifd, uint16_t tag) {
    if (!ifd) {
        return nullptr;
    }
    XpTiffTagDataBase* entry = ifd->FindTag(tag, false);
    if (!entry || !entry->IsIfdList()) {
        return nullptr;
    }
    return static_cast<XpTiffTagDataIFD*>(entry)->GetIfd(0);
}

}  // namespace

XpTiffTagIFD* XpTiffTagManager::GetExifIfd() const {
    return FirstSubIfd(GetIfd(0), kXpTiffTagExifIfd);
}

XpTiffTagIFD* XpTiffTagManager::GetGpsIfd() const {
    return FirstSubIfd(GetIfd(0), kXpTiffTagGpsIfd);
}

XpTiffTagIFD* XpTiffTagManager::GetMakerNoteIfd() const {
    return FirstSubIfd(GetExifIfd(), kXpTiffTagMakerNote);
}

XpTiffTagIFD* XpTiffTagManager::GetMakerNoteSubIfd() const {
    return FirstSubIfd(GetMakerNoteIfd(), kXpTiffTagMakerNoteSubIfd);
}

bool XpTiffTagManager::IsMakerNoteFlagSet() const {
    const XpTiffTagIFD* makerNote = GetMakerNoteIfd();
    return makerNote && makerNote->FindUndefined(kTagMakerNoteFlag, true, 0) != 0;
}

bool XpTiffTagManager::GetIccDescription() const {
    const XpTiffTagIFD* exif = GetExifIfd();
    if (!exif || exif->FindShort(kTagColorSpace, false, 0) != 0xFFFF) {
        return false;
    }
    // "Uncalibrated" alone does not say Adobe RGB: cameras write it for sRGB pictures too.
    // A profile decides when there is one (a profile that cannot be read never counts as
    // Adobe RGB); without one, the interoperability index "R03" of the DCF Adobe RGB option.
    const XpTiffTagDataBase* profile = GetIfd(0)->FindTag(kTagInterColorProfile, false);
    if (!profile) {
        const XpTiffTagIFD* interop = FirstSubIfd(exif, kXpTiffTagInteropIfd);
        return interop && interop->FindAscii(kTagInteropIndex, false) == u"R03";
    }
    // The profile is read in place from the entry's bytes.
    XpMemoryFile stream(const_cast<void*>(profile->GetData()), profile->GetDataSize(),
                        XpBufferOwnership::kBorrowed);
    icc_profile icc;
    if (icc.Read(stream) != kXpOk) {
        return false;
    }
    return icc.GetDescriptionText().CompareNoCase(
               XpStringA(kXpIccAdobeRgbDescription).ToWide().GetCStr()) == 0;
}

XpResult XpTiffTagManager::GetImageUniqueId(uint64_t* high, uint64_t* low) const {
    const XpTiffTagIFD* exif = GetExifIfd();
    if (!exif) {
        return kXpErrMarkerNotFound;
    }
    const XpTiffTagDataBase* entry = exif->FindTag(kTagImageUniqueId, false);
    if (!entry || entry->GetType() != XpTiffTagTypeAscii::kCode) {
        return kXpErrMarkerNotFound;
    }
    const char* text = static_cast<const char*>(entry->GetData());
    const size_t length = std::strlen(text);
    if (length == 0) {
        return kXpErrMarkerNotFound;
    }
    if (length != 32) {
        return kXpErrUnsupportedLayout;
    }
    uint64_t halves[2] = {0, 0};
    for (size_t i = 0; i < 32; ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0) {
            return kXpErrUnsupportedLayout;
        }
        halves[i / 16] = halves[i / 16] << 4 | static_cast<uint64_t>(digit);
    }
    *high = halves[0];
    *low = halves[1];
    return kXpOk;
}

bool XpTiffTagManager::GetExposureTime(uint32_t* numerator, uint32_t* denominator) const {
    const XpTiffTagIFD* exif = GetExifIfd();
    if (!exif) {
        return false;
    }
    const XpTiffTagDataBase* time = exif->FindTag(kTagExposureTime, false);
    if (time && time->GetType() == XpTiffTagTypeRational::kCode && time->GetCount() >= 1) {
        const XpTiffRational& r =
            static_cast<const XpTiffTagData<XpTiffTagTypeRational>*>(time)->GetValues()[0];
        *numerator = r.numerator;
        *denominator = r.denominator;
        return true;
    }
    const XpTiffTagDataBase* speed = exif->FindTag(kTagShutterSpeedValue, false);
    if (speed && speed->GetType() == XpTiffTagTypeSRational::kCode && speed->GetCount() >= 1) {
        const XpTiffSRational& r =
            static_cast<const XpTiffTagData<XpTiffTagTypeSRational>*>(speed)->GetValues()[0];
        if (r.denominator != 0) {
            // Rounded half up by truncation toward zero, as the nominal speeds are indexed.
            const double index = static_cast<double>(r.numerator) / r.denominator + 0.5;
            if (index > -100.0 && index < 100.0) {
                return XpTiffShutterTable(static_cast<int>(std::trunc(index)), numerator,
                                          denominator);
            }
        }
    }
    return false;
}

bool XpTiffTagManager::GetFNumber(double* fNumber) const {
    uint32_t num = 0;
    uint32_t den = 0;
    if (FirstPair(FindTag(kTagFNumber, true), &num, &den) && den != 0) {
        *fNumber = static_cast<double>(num) / static_cast<double>(den);
        return true;
    }
    if (FirstPair(FindTag(kTagApertureValue, true), &num, &den) && den != 0) {
        // F-number = sqrt(2) ^ APEX value; a value beyond any lens overflows to infinity and
        // counts as no aperture at all.
        const double f = std::exp2(static_cast<double>(num) / static_cast<double>(den) / 2.0);
        if (std::isfinite(f)) {
            *fNumber = f;
            return true;
        }
    }
    return false;
}

XpStringT XpTiffTagManager::FormatExposureText() const {
    uint32_t num = 0;
    uint32_t den = 0;
    if (!GetExposureTime(&num, &den)) {
        return XpStringT();
    }
    return XpExifFormatExposureTime(num, den);
}

bool XpTiffTagManager::GetGeoPosition(XpGeoPosition* position) const {
    XpGeoPosition found;
    if (const XpTiffTagIFD* gps = GetGpsIfd()) {
        XpGPSInfo info;
        gps->ReadGpsData(info);
        found.Set(Coordinate(info.latitudeRef, info.latitude, 'N', 'S'),
                  Coordinate(info.longitudeRef, info.longitude, 'E', 'W'));
    }
    if (!found.IsValid()) {
        return false;
    }
    *position = found;
    return true;
}
