// One TIFF or EXIF image file directory: an ordered list of owned entries with look-ups by tag
// number (optionally through the IFDs that pointer entries own), typed getters and setters, and
// the size the directory takes when written. A tag tree is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/XpTiffTagData.h"
#include "platform/XpResult.h"
#include "platform/XpStringT.h"

class XpGPSInfo;

class XpTiffTagIFD {
  public:
    XpTiffTagIFD() = default;
    XpTiffTagIFD(const XpTiffTagIFD&) = delete;
    XpTiffTagIFD& operator=(const XpTiffTagIFD&) = delete;
    virtual ~XpTiffTagIFD();

    int GetEntryCount() const { return static_cast<int>(entries_.size()); }
    // Null when the index is out of range.
    XpTiffTagDataBase* GetEntry(int index) const;

    // The first entry with the tag in list order; with `recursive`, the IFDs of each IFD-list
    // entry are searched, in order, before the next entry, except those of the maker note and
    // of its sub-IFD pointer, which are reached only through the tag manager.
    XpTiffTagDataBase* FindTag(uint16_t tag, bool recursive) const;
    bool HasTag(uint16_t tag, bool recursive) const { return FindTag(tag, recursive) != nullptr; }

    // Typed look-ups: the entry must have the look-up's own type; a missing entry, another type
    // or an index at or beyond the count give 0, 0.0 or the empty text. Rationals divide as
    // stored: a zero denominator gives an infinity or NaN.
    uint8_t FindByte(uint16_t tag, bool recursive, uint32_t index) const;
    uint8_t FindUndefined(uint16_t tag, bool recursive, uint32_t index) const;
    XpStringT FindAscii(uint16_t tag, bool recursive) const;
    XpStringT GetAsciiText(uint16_t tag, bool recursive) const;
    uint16_t FindShort(uint16_t tag, bool recursive, uint32_t index) const;
    uint32_t FindLong(uint16_t tag, bool recursive, uint32_t index) const;
    double FindRational(uint16_t tag, bool recursive, uint32_t index) const;
    int32_t FindSLong(uint16_t tag, bool recursive, uint32_t index) const;
    double FindSRational(uint16_t tag, bool recursive, uint32_t index) const;
    double FindFloat(uint16_t tag, bool recursive, uint32_t index) const;
    double FindDouble(uint16_t tag, bool recursive, uint32_t index) const;

    // Takes the entry; it replaces an entry of the same tag in its place, else it is appended.
    // -1 for a null entry, else 0.
    int SetTag(std::unique_ptr<XpTiffTagDataBase> entry);
    // Setters of one value (SetUndefined: `length` bytes; SetAscii: `size` bytes, -1 for the
    // text's length and its NUL, the text copied up to its first NUL and zero-filled). Each
    // returns 0, or 0x8401 when memory runs out (nothing changed).
    XpResult SetByte(uint16_t tag, uint8_t value);
    XpResult SetShort(uint16_t tag, uint16_t value);
    XpResult SetLong(uint16_t tag, uint32_t value);
    XpResult SetRational(uint16_t tag, uint32_t numerator, uint32_t denominator);
    XpResult SetSLong(uint16_t tag, int32_t value);
    XpResult SetSRational(uint16_t tag, int32_t numerator, int32_t denominator);
    XpResult SetFloat(uint16_t tag, float value);
    XpResult SetDouble(uint16_t tag, double value);
    XpResult SetUndefined(uint16_t tag, const void* bytes, uint32_t length);
    XpResult SetAscii(uint16_t tag, const char* text, int64_t size);

    // Out-of-range positions change nothing.
    void RemoveEntry(int position);
    void Clear();
    // Null when memory runs out.
    std::unique_ptr<XpTiffTagIFD> Clone() const;
    // Ascending tag numbers; the offsets of every IFD-list entry are reset. Sub-IFDs are not
    // sorted here.
    void SortEntries();
    // Bytes this IFD takes when written: 12 per entry, 6 (18 for a maker note with its header),
    // every out-of-line value rounded up to even; with `recursive`, the IFDs that its entries
    // lead to. An IFD-list entry counts by the IFDs it holds, and one that holds none is not
    // written.
    int64_t GetWriteSize(bool recursive) const;

    // The GPS record from this IFD (the GPS IFD), and back into it.
    void ReadGpsData(XpGPSInfo& info) const;
    [[nodiscard]] XpResult WriteGpsData(const XpGPSInfo& info);

    bool IsMakerNote() const { return isMakerNote_; }
    void SetMakerNote(bool isMakerNote) { isMakerNote_ = isMakerNote; }
    uint8_t GetMakerNoteVersion() const { return makerNoteVersion_; }
    void SetMakerNoteVersion(uint8_t version) { makerNoteVersion_ = version; }

    // Appends without looking for an entry of the same tag; for readers that know the tag is
    // new to this IFD.
    void AppendEntry(std::unique_ptr<XpTiffTagDataBase> entry);

  private:
    template <typename T>
    const XpTiffTagData<T>* FindTyped(uint16_t tag, bool recursive, uint32_t index) const;
    template <typename T>
    XpResult SetOne(uint16_t tag, const typename T::Value& value);

    std::vector<std::unique_ptr<XpTiffTagDataBase>> entries_;
    bool isMakerNote_ = false;
    uint8_t makerNoteVersion_ = 0;
};

// Whether an IFD-list entry is written, and the bytes its value takes when written (4 per IFD).
bool XpTiffIsWrittenEntry(const XpTiffTagDataBase& entry);
int64_t XpTiffWrittenDataSize(const XpTiffTagDataBase& entry);
// Whether the entry is a maker note of one IFD, written as UNDEFINED bytes holding that IFD; a
// maker note of several IFDs is written as a list of their offsets, as any other list.
bool XpTiffIsMakerNoteIfd(const XpTiffTagDataBase& entry);
// The first IFD of the IFD-list entry `tag` of `parent`, created (entry and IFD) when missing.
XpTiffTagIFD* XpTiffEnsureSubIfd(XpTiffTagIFD& parent, uint16_t tag);
