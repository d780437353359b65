// The record tree of a movie thumbnail side file (".moff"): the file header, the "GRUP" list
// of groups, each group's "INDX" list of frame offsets, and the visitors that count, write and
// read the header part of the file. All integers of the file are little-endian. The tree
// belongs to one SfMoffFile and is used on that file's thread.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/XpAbstractFile.h"
#include "platform/XpResult.h"
#include "platform/XpSharedPtr.h"

class TagVisitor;
class TagCompositeBase;
class FileHeader;
class GroupDataHeader;
class GroupData;
class IndexDataHeader;
class IndexData;
class PixmapDataHeader;

class TagBase {
  public:
    virtual ~TagBase() = default;
    // Visits this node, then its children in order; the first failure ends the walk.
    [[nodiscard]] virtual XpResult Accept(TagVisitor& visitor) = 0;
    // The record's size in the header part of the file.
    virtual uint32_t GetSize() const = 0;
};

// A node holding the plain data of one record.
template <typename Data>
class TagData : public TagBase {
  public:
    Data data{};
};

// Data with one child node, visited after the node itself.
template <typename Data, typename Child>
class TagDataWithOneChild : public TagData<Data> {
  public:
    XpSharedPtr<Child> child;
};

// The same with a fixed tag and size.
template <typename Data, typename Child, uint32_t Tag, uint32_t Size>
class TagDataWithOneChildWithSignature : public TagDataWithOneChild<Data, Child> {
  public:
    static constexpr uint32_t kTag = Tag;
    static constexpr uint32_t kSize = Size;
    uint32_t GetSize() const override { return Size; }
};

// A list node: its 16-byte header (tag, size 16, count, zero) and its ordered children. The
// file position of the header is remembered while reading.
class TagCompositeBase : public TagBase {
  public:
    static constexpr uint32_t kHeaderSize = 16;
    uint32_t GetSize() const override { return kHeaderSize; }
    virtual size_t GetChildCount() const = 0;
    int64_t filePosition = 0;
};

template <typename Child, uint32_t Tag>
class TagComposite : public TagCompositeBase {
  public:
    static constexpr uint32_t kTag = Tag;
    size_t GetChildCount() const override { return children.size(); }
    [[nodiscard]] XpResult Accept(TagVisitor& visitor) override;
    std::vector<XpSharedPtr<Child>> children;

  protected:
    [[nodiscard]] virtual XpResult VisitSelf(TagVisitor& visitor) = 0;
};

constexpr uint32_t XpMoffTag(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

// Little-endian 32-bit values of the file.
inline uint32_t XpMoffLoadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline void XpMoffStoreU32(uint8_t* p, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// One frame: the offset of its pixel record (from the start of its "INDX" header when in the
// file; from the start of the temporary data file while writing). 16 bytes in the file.
struct IndexFields {
    uint32_t offset = 0;
};
class IndexData final : public TagData<IndexFields> {
  public:
    static constexpr uint32_t kSize = 16;
    [[nodiscard]] XpResult Accept(TagVisitor& visitor) override;
    uint32_t GetSize() const override { return kSize; }
};

class IndexDataHeader final : public TagComposite<IndexData, XpMoffTag('I', 'N', 'D', 'X')> {
  protected:
    [[nodiscard]] XpResult VisitSelf(TagVisitor& visitor) override;
};

// One group of frames: 28 bytes in the file.
struct GroupFields {
    int32_t key = 0;
    uint32_t dataOffset = 0;  // of the pixel data section, from the first group record
    int32_t maxWidth = 0;
    int32_t maxHeight = 0;
    int32_t attribute1 = 0;
    int32_t attribute2 = 0;
};
class GroupData final : public TagDataWithOneChild<GroupFields, IndexDataHeader> {
  public:
    static constexpr uint32_t kSize = 28;
    [[nodiscard]] XpResult Accept(TagVisitor& visitor) override;
    uint32_t GetSize() const override { return kSize; }
};

class GroupDataHeader final : public TagComposite<GroupData, XpMoffTag('G', 'R', 'U', 'P')> {
  protected:
    [[nodiscard]] XpResult VisitSelf(TagVisitor& visitor) override;
};

// The 816 bytes of the file header after its tag and size, kept as they are in the file.
struct FileHeaderFields {
    static constexpr size_t kBytes = 816;
    static constexpr size_t kVersion = 0, kName = 12, kCreated = 536, kModified = 544,
                            kMovieSize = 552, kText1 = 560, kText2 = 688, kText3 = 752;
    static constexpr size_t kNameUnits = 260, kText1Units = 63, kText2Units = 31, kText3Units = 31;
    std::array<uint8_t, kBytes> bytes{};
};
class FileHeader final
    : public TagDataWithOneChildWithSignature<FileHeaderFields, GroupDataHeader,
                                              XpMoffTag('M', 'O', 'F', 'F'), 824> {
  public:
    [[nodiscard]] XpResult Accept(TagVisitor& visitor) override;
};

// The 8 bytes before each JPEG stream of the pixel data section.
struct PixmapDataFields {
    uint32_t tag = XpMoffTag('J', 'P', 'E', 'G');
    uint32_t size = 8;  // 8 + the JPEG's length
};
class PixmapDataHeader final : public TagData<PixmapDataFields> {
  public:
    [[nodiscard]] XpResult Accept(TagVisitor& visitor) override;
    uint32_t GetSize() const override { return 8; }
};

class TagVisitor {
  public:
    virtual ~TagVisitor() = default;
    [[nodiscard]] virtual XpResult VisitFileHeader(FileHeader& node) { return VisitNode(node); }
    [[nodiscard]] virtual XpResult VisitGroupList(GroupDataHeader& node) { return VisitList(node); }
    [[nodiscard]] virtual XpResult VisitGroup(GroupData& node) { return VisitNode(node); }
    [[nodiscard]] virtual XpResult VisitIndexList(IndexDataHeader& node) { return VisitList(node); }
    [[nodiscard]] virtual XpResult VisitIndex(IndexData& node) { return VisitNode(node); }
    [[nodiscard]] virtual XpResult VisitPixmapHeader(PixmapDataHeader& node) {
        return VisitNode(node);
    }
    // A list's header is a record of its own.
    [[nodiscard]] virtual XpResult VisitList(TagCompositeBase& node) { return VisitNode(node); }
    [[nodiscard]] virtual XpResult VisitNode(TagBase&) { return kXpOk; }
};

// Adds up the header part's length.
class HeaderSizeCounter final : public TagVisitor {
  public:
    [[nodiscard]] XpResult VisitNode(TagBase& node) override;
    int64_t total = 0;
};

// Writes the header part to `stream`; `total` is its length (HeaderSizeCounter), by which the
// pixel data section's offsets are moved.
class WriteHeaderVisitor final : public TagVisitor {
  public:
    WriteHeaderVisitor(XpAbstractFile& stream, int64_t total) : stream_(stream), total_(total) {}
    [[nodiscard]] XpResult VisitFileHeader(FileHeader& node) override;
    [[nodiscard]] XpResult VisitGroupList(GroupDataHeader& node) override;
    [[nodiscard]] XpResult VisitGroup(GroupData& node) override;
    [[nodiscard]] XpResult VisitIndexList(IndexDataHeader& node) override;

  private:
    XpAbstractFile& stream_;
    int64_t total_;
};

// Reads the header part from `stream` into an empty tree. Counts are bounded by the bytes the
// stream has left, so a hostile count fails (0x8110) instead of allocating without end.
class ReadHeaderVisitor final : public TagVisitor {
  public:
    explicit ReadHeaderVisitor(XpAbstractFile& stream);
    [[nodiscard]] XpResult VisitFileHeader(FileHeader& node) override;
    [[nodiscard]] XpResult VisitGroupList(GroupDataHeader& node) override;
    [[nodiscard]] XpResult VisitGroup(GroupData& node) override;
    [[nodiscard]] XpResult VisitIndexList(IndexDataHeader& node) override;

  private:
    // Reads a record's tag and size and checks both; `size` is the record's size.
    [[nodiscard]] XpResult ReadRecordStart(uint32_t tag, uint32_t* size);
    // Reads a list header and its `count` records of `recordBytes` each; the count is bounded
    // by what the stream has left.
    [[nodiscard]] XpResult ReadList(uint32_t tag, uint32_t recordBytes, uint32_t* count,
                                    std::vector<uint8_t>* records);
    [[nodiscard]] XpResult Skip(int64_t bytes);

    XpAbstractFile& stream_;
    int64_t streamSize_;
};
