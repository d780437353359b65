/*
 * Builds, copies and prints TIFF field entries held as owned value arrays. The factory works out
 * the byte size of a value, finds the bytes in the entry's 4-byte field or behind the offset
 * there, has the source check the range, then allocates an entry, fills it and swaps big-endian
 * data. Array allocations here use the non-throwing form, so an entry object can exist with a null
 * array; Create, Clone and the factory turn that into a null result. Arrays hold one zero value
 * past the count, which the text code relies on as a terminator.
 */
#include "imaging/XpTiffTagData.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "imaging/XpTiffByteSource.h"
#include "imaging/XpTiffTagIFD.h"
#include "platform/XpAbstractFile.h"
#include "platform/XpFormat.h"

namespace {

// Texts of single values are made in a 256-unit buffer, as the formatter cuts them.
template <typename... A>
XpStringT FormatShort(const char16_t* format, const A&... args) {
    const std::array<XpFormatArg, sizeof...(A)> packed{XpFormatArg(args)...};
    char16_t buffer[256];
    if (XpFormatToBuffer(buffer, 256, format, packed.data(), static_cast<int32_t>(packed.size())) <
        0) {
        return XpStringT();
    }
    return XpStringT(buffer);
}

// The bytes of a text value up to its first zero byte, at most `limit` of them, as a wide text.
XpStringT ByteText(const char* bytes, size_t available, size_t limit) {
    const size_t n = std::min(available, limit);
    const void* zero = std::memchr(bytes, 0, n);
    const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - bytes) : n;
    return XpStringA(bytes, static_cast<int32_t>(length)).ToWide();
}

// Picks the text form at compile time from the type tag. The two text types pass count + 1 bytes
// so that the spare zero is in reach: ASCII "abc" stored with count 3 searches 4 bytes and yields
// length 3.
template <typename T>
XpStringT FormatOne(const typename T::Value* values, uint32_t count, uint32_t index) {
    if constexpr (std::is_same_v<T, XpTiffTagTypeAscii>) {
        // The whole text; the spare zero value ends it.
        return ByteText(values, size_t{count} + 1, 255);
    } else if constexpr (std::is_same_v<T, XpTiffTagTypeUndefined>) {
        return ByteText(reinterpret_cast<const char*>(values), size_t{count} + 1, SIZE_MAX);
    } else {
        if (index >= count) {
            return XpStringT();
        }
        const auto& v = values[index];
        if constexpr (std::is_same_v<T, XpTiffTagTypeRational>) {
            return FormatShort(u"%lu/%lu", v.numerator, v.denominator);
        } else if constexpr (std::is_same_v<T, XpTiffTagTypeSRational>) {
            return FormatShort(u"%ld/%ld", v.numerator, v.denominator);
        } else if constexpr (std::is_same_v<T, XpTiffTagTypeFloat> ||
                             std::is_same_v<T, XpTiffTagTypeDouble>) {
            return FormatShort(u"%lf", static_cast<double>(v));
        } else {
            // Every integer type, LONG included, is printed as a signed 32-bit number.
            return FormatShort(u"%d", static_cast<int32_t>(v));
        }
    }
}

template <typename T>
std::unique_ptr<XpTiffTagDataBase> MakeEntry(uint16_t tag, uint32_t count) {
    return XpTiffTagData<T>::Create(tag, count);
}

}  // namespace

XpTiffTagDataBase::~XpTiffTagDataBase() = default;

int64_t XpTiffTagDataBase::GetDataSize() const {
    return static_cast<int64_t>(count_) * GetValueSize();
}

void XpTiffTagDataBase::DumpDebug() const {}

// The trailing () zeroes the array, spare value included. Adding 1 after widening to size_t keeps
// a count of 4294967295 from wrapping to 0 where size_t has 64 bits.
template <typename T>
XpTiffTagData<T>::XpTiffTagData(uint16_t tag, uint32_t count)
    : XpTiffTagDataBase(tag, count), values_(new (std::nothrow) Value[size_t{count} + 1]()) {}

// The base copy brings the tag, count, fixed offset and fixed tail. The new array starts
// uninitialized because a branch below fills it whole, spare value included.
template <typename T>
XpTiffTagData<T>::XpTiffTagData(const XpTiffTagData& other)
    : XpTiffTagDataBase(other), values_(new (std::nothrow) Value[size_t{other.count_} + 1]) {
    if (values_ && other.values_) {
        std::memcpy(values_.get(), other.values_.get(), (size_t{count_} + 1) * sizeof(Value));
    } else if (values_) {
        std::fill_n(values_.get(), size_t{count_} + 1, Value{});
    }
}

template <typename T>
std::unique_ptr<XpTiffTagData<T>> XpTiffTagData<T>::Create(uint16_t tag, uint32_t count) {
    std::unique_ptr<XpTiffTagData> entry(new (std::nothrow) XpTiffTagData(tag, count));
    if (!entry || !entry->values_) {
        return nullptr;
    }
    return entry;
}

template <typename T>
XpStringT XpTiffTagData<T>::FormatValue(uint32_t index) const {
    if (!values_) {
        return XpStringT();
    }
    return FormatOne<T>(values_.get(), count_, index);
}

template <typename T>
std::unique_ptr<XpTiffTagDataBase> XpTiffTagData<T>::Clone() const {
    std::unique_ptr<XpTiffTagData> copy(new (std::nothrow) XpTiffTagData(*this));
    if (!copy || !copy->values_) {
        return nullptr;
    }
    return copy;
}

// The member functions of the template are defined only in this source file, so each field type
// needs its instantiation here to match the extern declaration in the header; without it, users of
// that type fail to link.
template class XpTiffTagData<XpTiffTagTypeByte>;
template class XpTiffTagData<XpTiffTagTypeAscii>;
template class XpTiffTagData<XpTiffTagTypeShort>;
template class XpTiffTagData<XpTiffTagTypeLong>;
template class XpTiffTagData<XpTiffTagTypeRational>;
template class XpTiffTagData<XpTiffTagTypeSByte>;
template class XpTiffTagData<XpTiffTagTypeUndefined>;
template class XpTiffTagData<XpTiffTagTypeSShort>;
template class XpTiffTagData<XpTiffTagTypeSLong>;
template class XpTiffTagData<XpTiffTagTypeSRational>;
template class XpTiffTagData<XpTiffTagTypeFloat>;
template class XpTiffTagData<XpTiffTagTypeDouble>;

// Starts with count 0 and just the spare value. AddIfd and RemoveIfd do not touch the count;
// ResetOffsets brings it into line with the IFDs.
XpTiffTagDataIFD::XpTiffTagDataIFD(uint16_t tag) : XpTiffTagData(tag, 0) {}

XpTiffTagDataIFD::XpTiffTagDataIFD(uint16_t tag, uint32_t count) : XpTiffTagData(tag, count) {}

XpTiffTagDataIFD::~XpTiffTagDataIFD() {
    // The sub-IFDs go before the offsets.
    ifds_.clear();
}

// Copies the offsets, then clones the owned IFDs in order. Those clone their own entries, so the
// copy goes down through nested lists; a null anywhere drops the partial copy and gives null.
std::unique_ptr<XpTiffTagDataBase> XpTiffTagDataIFD::Clone() const {
    std::unique_ptr<XpTiffTagDataIFD> copy(new (std::nothrow) XpTiffTagDataIFD(tag_, count_));
    if (!copy || !copy->values_) {
        return nullptr;
    }
    std::memcpy(copy->values_.get(), values_.get(), (size_t{count_} + 1) * sizeof(Value));
    for (const auto& ifd : ifds_) {
        std::unique_ptr<XpTiffTagIFD> sub = ifd->Clone();
        if (!sub) {
            return nullptr;
        }
        copy->ifds_.push_back(std::move(sub));
    }
    return copy;
}

XpTiffTagIFD* XpTiffTagDataIFD::GetIfd(int index) const {
    if (index < 0 || index >= GetIfdCount()) {
        return nullptr;
    }
    return ifds_[static_cast<size_t>(index)].get();
}

// Dropping null here keeps ifds_ free of null pointers, which Clone and FindTag dereference
// without a test.
void XpTiffTagDataIFD::AddIfd(std::unique_ptr<XpTiffTagIFD> ifd) {
    if (ifd) {
        ifds_.push_back(std::move(ifd));
    }
}

// Destroys the IFD and moves later ones down by one, so a loop that removes while counting up
// would skip an element.
void XpTiffTagDataIFD::RemoveIfd(int index) {
    if (index >= 0 && index < GetIfdCount()) {
        ifds_.erase(ifds_.begin() + index);
    }
}

XpTiffTagDataBase* XpTiffTagDataIFD::FindTag(uint16_t tag, bool recursive) const {
    for (const auto& ifd : ifds_) {
        if (XpTiffTagDataBase* entry = ifd->FindTag(tag, recursive)) {
            return entry;
        }
    }
    return nullptr;
}

void XpTiffTagDataIFD::ResetOffsets() {
    const auto n = static_cast<uint32_t>(ifds_.size());
    // The new array is made before the old one is dropped, so a failed allocation leaves array and
    // count still matching each other.
    std::unique_ptr<Value[]> fresh(new (std::nothrow) Value[size_t{n} + 1]());
    if (!fresh) {
        return;
    }
    values_ = std::move(fresh);
    count_ = n;
}

void XpSwapElementBytes(bool swap, void* start, void* end, int elementSize) {
    if (!swap || elementSize <= 1) {
        return;
    }
    auto* p = static_cast<uint8_t*>(start);
    auto* e = static_cast<uint8_t*>(end);
    const auto size = static_cast<size_t>(elementSize);
    // Needs end at or after start, since the distance is converted to an unsigned size. With 10
    // bytes and elements of 4, bytes 0-3 and 4-7 are reversed and 8-9 stay.
    for (; static_cast<size_t>(e - p) >= size; p += size) {
        std::reverse(p, p + size);
    }
}

// The sizes must equal sizeof(Value) of the class NewEntryOfType picks for the code, because the
// factory copies count times this size into that class's array.
int XpTiffTypeValueSize(uint16_t type) {
    switch (type) {
        case 1:
        case 2:
        case 6:
        case 7:
            return 1;
        case 3:
        case 8:
            return 2;
        case 4:
        case 9:
        case 11:
        case 13:
            return 4;
        case 5:
        case 10:
        case 12:
            return 8;
        default:
            return 0;
    }
}

namespace {

// Only types 4 and 13 are tested against this list, so a maker note stored as UNDEFINED becomes
// plain bytes, not an IFD list.
bool IsIfdPointerTag(uint16_t tag) {
    switch (tag) {
        case kXpTiffTagSubIfds:
        case kXpTiffTagExifIfd:
        case kXpTiffTagGpsIfd:
        case kXpTiffTagMakerNote:
        case kXpTiffTagInteropIfd:
        case kXpTiffTagMakerNoteSubIfd:
            return true;
        default:
            return false;
    }
}

std::unique_ptr<XpTiffTagDataBase> NewEntryOfType(uint16_t tag, uint16_t type, uint32_t count) {
    switch (type) {
        case 1:
            return MakeEntry<XpTiffTagTypeByte>(tag, count);
        case 2:
            return MakeEntry<XpTiffTagTypeAscii>(tag, count);
        case 3:
            return MakeEntry<XpTiffTagTypeShort>(tag, count);
        case 4:
        case 13:
            if (IsIfdPointerTag(tag)) {
                std::unique_ptr<XpTiffTagDataIFD> list(new (std::nothrow)
                                                           XpTiffTagDataIFD(tag, count));
                // The constructor cannot report a failed array allocation, so the array is tested
                // here, as Create does for the other types.
                if (!list || !list->GetData()) {
                    return nullptr;
                }
                return list;
            }
            return MakeEntry<XpTiffTagTypeLong>(tag, count);
        case 5:
            return MakeEntry<XpTiffTagTypeRational>(tag, count);
        case 6:
            return MakeEntry<XpTiffTagTypeSByte>(tag, count);
        case 7:
            return MakeEntry<XpTiffTagTypeUndefined>(tag, count);
        case 8:
            return MakeEntry<XpTiffTagTypeSShort>(tag, count);
        case 9:
            return MakeEntry<XpTiffTagTypeSLong>(tag, count);
        case 10:
            return MakeEntry<XpTiffTagTypeSRational>(tag, count);
        case 11:
            return MakeEntry<XpTiffTagTypeFloat>(tag, count);
        case 12:
            return MakeEntry<XpTiffTagTypeDouble>(tag, count);
        default:
            return nullptr;
    }
}

}  // namespace

std::unique_ptr<XpTiffTagDataBase> XpTiffTagDataFactory(uint16_t tag, uint16_t type, uint32_t count,
                                                        uint64_t base,
                                                        const XpTiffByteSource& source,
                                                        uint64_t valueField, bool bigEndian) {
    const int valueSize = XpTiffTypeValueSize(type);
    if (valueSize == 0) {
        return nullptr;
    }
    // The product is taken in 64 bits: the largest count times 8 still fits, where 32 bits would
    // wrap and pass the range check with too small a size.
    const uint64_t dataSize = uint64_t{count} * static_cast<uint64_t>(valueSize);
    uint64_t at = valueField;
    // Up to 4 bytes stand in the value field itself. Two SHORTs make 4 bytes and are read in
    // place; three make 6, so the field holds an offset from base.
    if (dataSize > 4) {
        uint32_t offset = 0;
        if (!source.ReadU32(valueField, bigEndian, &offset)) {
            return nullptr;
        }
        at = base + offset;
    }
    // Checked before anything is allocated, so a count read from a file never sizes memory that
    // the block cannot fill.
    if (!source.Contains(at, dataSize)) {
        return nullptr;
    }
    std::unique_ptr<XpTiffTagDataBase> entry = NewEntryOfType(tag, type, count);
    if (!entry) {
        return nullptr;
    }
    auto* data = static_cast<uint8_t*>(entry->GetData());
    if (!source.ReadAt(at, data, static_cast<size_t>(dataSize))) {
        return nullptr;
    }
    // The data ends up little-endian. The swap unit is the component, not the value: a RATIONAL of
    // 8 bytes has its two 4-byte halves reversed separately, so the numerator stays first.
    if (bigEndian) {
        XpSwapElementBytes(true, data, data + dataSize, entry->GetComponentSize());
    }
    return entry;
}

std::unique_ptr<XpTiffTagDataBase> XpTiffTagDataFactory(uint16_t tag, uint16_t type, uint32_t count,
                                                        uint64_t base, XpAbstractFile& stream,
                                                        bool bigEndian) {
    const int64_t valueField = stream.Tell();
    if (valueField < 0) {
        return nullptr;
    }
    return XpTiffTagDataFactory(tag, type, count, base, XpTiffStreamSource(stream),
                                static_cast<uint64_t>(valueField), bigEndian);
}
