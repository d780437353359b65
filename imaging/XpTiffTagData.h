// One TIFF field in memory: its tag number, its value count and an owned array of values of one
// TIFF field type, plus the entry kind whose values are IFD offsets and which owns the IFDs they
// lead to. The entry factory reads an entry of a block being read, with every offset and size
// checked against the block. A tag tree is used by one thread at a time; nothing here locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/XpStringT.h"

class XpAbstractFile;
class XpTiffTagIFD;
class XpTiffByteSource;

// The type code of an entry whose LONG values are IFD offsets (written as LONG).
constexpr uint16_t kXpTiffTypeIfdList = 0x8004;

// Tags that lead to IFDs, and the maker note.
constexpr uint16_t kXpTiffTagSubIfds = 330;
constexpr uint16_t kXpTiffTagExifIfd = 34665;
constexpr uint16_t kXpTiffTagGpsIfd = 34853;
constexpr uint16_t kXpTiffTagMakerNote = 37500;
constexpr uint16_t kXpTiffTagInteropIfd = 40965;
constexpr uint16_t kXpTiffTagMakerNoteSubIfd = 45096;

struct XpTiffRational {
    uint32_t numerator;
    uint32_t denominator;
};
struct XpTiffSRational {
    int32_t numerator;
    int32_t denominator;
};

// One type tag per TIFF field type: the C++ type of one value, the type code and the size of the
// unit that byte swapping reverses.
struct XpTiffTagTypeByte {
    using Value = uint8_t;
    static constexpr uint16_t kCode = 1;
    static constexpr int kComponentSize = 1;
};
struct XpTiffTagTypeAscii {
    using Value = char;
    static constexpr uint16_t kCode = 2;
    static constexpr int kComponentSize = 1;
};
struct XpTiffTagTypeShort {
    using Value = uint16_t;
    static constexpr uint16_t kCode = 3;
    static constexpr int kComponentSize = 2;
};
struct XpTiffTagTypeLong {
    using Value = uint32_t;
    static constexpr uint16_t kCode = 4;
    static constexpr int kComponentSize = 4;
};
struct XpTiffTagTypeRational {
    using Value = XpTiffRational;
    static constexpr uint16_t kCode = 5;
    static constexpr int kComponentSize = 4;
};
struct XpTiffTagTypeSByte {
    using Value = int8_t;
    static constexpr uint16_t kCode = 6;
    static constexpr int kComponentSize = 1;
};
struct XpTiffTagTypeUndefined {
    using Value = uint8_t;
    static constexpr uint16_t kCode = 7;
    static constexpr int kComponentSize = 1;
};
struct XpTiffTagTypeSShort {
    using Value = int16_t;
    static constexpr uint16_t kCode = 8;
    static constexpr int kComponentSize = 2;
};
struct XpTiffTagTypeSLong {
    using Value = int32_t;
    static constexpr uint16_t kCode = 9;
    static constexpr int kComponentSize = 4;
};
struct XpTiffTagTypeSRational {
    using Value = XpTiffSRational;
    static constexpr uint16_t kCode = 10;
    static constexpr int kComponentSize = 4;
};
struct XpTiffTagTypeFloat {
    using Value = float;
    static constexpr uint16_t kCode = 11;
    static constexpr int kComponentSize = 4;
};
struct XpTiffTagTypeDouble {
    using Value = double;
    static constexpr uint16_t kCode = 12;
    static constexpr int kComponentSize = 8;
};

class XpTiffTagDataBase {
  public:
    XpTiffTagDataBase(uint16_t tag, uint32_t count) : tag_(tag), count_(count) {}
    virtual ~XpTiffTagDataBase();
    XpTiffTagDataBase& operator=(const XpTiffTagDataBase&) = delete;

    // 1 to 12, or kXpTiffTypeIfdList.
    virtual uint16_t GetType() const = 0;
    virtual int GetValueSize() const = 0;
    virtual int GetComponentSize() const = 0;
    // The value array: count values and one spare zero value after them.
    virtual void* GetData() = 0;
    virtual const void* GetData() const = 0;
    // count x value size.
    virtual int64_t GetDataSize() const;
    // Diagnostics hook; has no effect.
    virtual void DumpDebug() const;
    // The text of one value: numbers in the C locale, rationals as "n/d"; ASCII and UNDEFINED
    // give the whole text up to its first zero byte (ASCII at most 255 bytes) and ignore the
    // index. An index at or beyond the count gives the empty text.
    virtual XpStringT FormatValue(uint32_t index) const = 0;
    // A new entry of the same class, tag, count and values (an IFD list clones its IFDs); null
    // when memory runs out.
    virtual std::unique_ptr<XpTiffTagDataBase> Clone() const = 0;

    uint16_t GetTag() const { return tag_; }
    uint32_t GetCount() const { return count_; }
    bool IsIfdList() const { return GetType() == kXpTiffTypeIfdList; }

    // Where an out-of-line value stood in the block it was read from (from the TIFF header),
    // for a value that must stand there again when the block is written: a maker note of
    // another maker, whose own offsets count from the TIFF header. 0 when it may go anywhere.
    uint32_t GetFixedOffset() const { return fixedOffset_; }
    void SetFixedOffset(uint32_t offset) { fixedOffset_ = offset; }
    // The bytes that stood right after such a value and keep their place with it: the values
    // a maker note holds beyond the byte count its entry declares. Empty for most values.
    const std::vector<uint8_t>& GetFixedTail() const { return fixedTail_; }
    void SetFixedTail(std::vector<uint8_t> tail) { fixedTail_ = std::move(tail); }

  protected:
    XpTiffTagDataBase(const XpTiffTagDataBase&) = default;

    uint16_t tag_;
    uint32_t count_;
    uint32_t fixedOffset_ = 0;
    std::vector<uint8_t> fixedTail_;
};

template <typename T>
class XpTiffTagData : public XpTiffTagDataBase {
  public:
    using Value = typename T::Value;

    // count + 1 zero values; GetData() is null when they could not be allocated.
    XpTiffTagData(uint16_t tag, uint32_t count);
    XpTiffTagData(const XpTiffTagData& other);
    // The entry, or null when memory runs out.
    static std::unique_ptr<XpTiffTagData> Create(uint16_t tag, uint32_t count);

    uint16_t GetType() const override { return T::kCode; }
    int GetValueSize() const override { return static_cast<int>(sizeof(Value)); }
    int GetComponentSize() const override { return T::kComponentSize; }
    void* GetData() override { return values_.get(); }
    const void* GetData() const override { return values_.get(); }
    XpStringT FormatValue(uint32_t index) const override;
    std::unique_ptr<XpTiffTagDataBase> Clone() const override;

    Value* GetValues() { return values_.get(); }
    const Value* GetValues() const { return values_.get(); }

  protected:
    std::unique_ptr<Value[]> values_;
};

extern template class XpTiffTagData<XpTiffTagTypeByte>;
extern template class XpTiffTagData<XpTiffTagTypeAscii>;
extern template class XpTiffTagData<XpTiffTagTypeShort>;
extern template class XpTiffTagData<XpTiffTagTypeLong>;
extern template class XpTiffTagData<XpTiffTagTypeRational>;
extern template class XpTiffTagData<XpTiffTagTypeSByte>;
extern template class XpTiffTagData<XpTiffTagTypeUndefined>;
extern template class XpTiffTagData<XpTiffTagTypeSShort>;
extern template class XpTiffTagData<XpTiffTagTypeSLong>;
extern template class XpTiffTagData<XpTiffTagTypeSRational>;
extern template class XpTiffTagData<XpTiffTagTypeFloat>;
extern template class XpTiffTagData<XpTiffTagTypeDouble>;

// An entry whose LONG values are IFD offsets; it owns the IFDs they lead to, in order. The
// offsets mean something only while a block is read; writing uses fresh ones.
class XpTiffTagDataIFD : public XpTiffTagData<XpTiffTagTypeLong> {
  public:
    explicit XpTiffTagDataIFD(uint16_t tag);
    XpTiffTagDataIFD(uint16_t tag, uint32_t count);
    XpTiffTagDataIFD(const XpTiffTagDataIFD& other) = delete;
    ~XpTiffTagDataIFD() override;

    uint16_t GetType() const override { return kXpTiffTypeIfdList; }
    std::unique_ptr<XpTiffTagDataBase> Clone() const override;

    int GetIfdCount() const { return static_cast<int>(ifds_.size()); }
    XpTiffTagIFD* GetIfd(int index) const;
    void AddIfd(std::unique_ptr<XpTiffTagIFD> ifd);
    void RemoveIfd(int index);
    // The first match of XpTiffTagIFD::FindTag over the IFDs in order.
    XpTiffTagDataBase* FindTag(uint16_t tag, bool recursive) const;
    // count becomes the number of IFDs, every offset 0.
    void ResetOffsets();

  private:
    std::vector<std::unique_ptr<XpTiffTagIFD>> ifds_;
};

// Reverses the bytes of every element of `elementSize` bytes from start to end, when `swap` is
// set; a trailing part shorter than one element is left alone.
void XpSwapElementBytes(bool swap, void* start, void* end, int elementSize);

// Creates the entry of an IFD entry being read and reads its value. `valueField` is the absolute
// position of the entry's 4-byte value field in `source`, `base` that of the TIFF header, to
// which every offset is relative. Null for a type code outside 1 to 13, for a value that does
// not end inside the source and when memory runs out. LONG and type 13 entries of the IFD
// pointer tags become IFD lists; type 13 of any other tag becomes LONG.
std::unique_ptr<XpTiffTagDataBase> XpTiffTagDataFactory(uint16_t tag, uint16_t type, uint32_t count,
                                                        uint64_t base,
                                                        const XpTiffByteSource& source,
                                                        uint64_t valueField, bool bigEndian);

// The same, with the stream standing at the entry's value field.
std::unique_ptr<XpTiffTagDataBase> XpTiffTagDataFactory(uint16_t tag, uint16_t type, uint32_t count,
                                                        uint64_t base, XpAbstractFile& stream,
                                                        bool bigEndian);

// Bytes of one value of a type code (13 counts as LONG); 0 for an unknown code.
int XpTiffTypeValueSize(uint16_t type);
