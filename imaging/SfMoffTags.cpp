/*
 * Turns the tree of a side file's header part into bytes and back by sending visitors through it.
 * Accept walks depth first: the file header, the group list, then for each group its index list,
 * which is also the order of the records in the file. The list visits write or read the fixed-size
 * records of all their children in one go, so the later visits of single groups and frames move no
 * bytes. Writing needs the total length beforehand, since stored offsets point past the header
 * part into the pixel data; a HeaderSizeCounter walk over the same tree supplies it.
 */
#include "imaging/SfMoffTags.h"

#include <cstring>

namespace {

XpResult WriteAll(XpAbstractFile& stream, const void* bytes, int64_t count) {
    int64_t written = 0;
    return stream.Write(bytes, count, &written);
}

// A short read counts as a failure, so callers may decode the whole buffer once this returns
// kXpOk.
XpResult ReadAll(XpAbstractFile& stream, void* bytes, int64_t count) {
    int64_t read = 0;
    const XpResult result = stream.Read(bytes, count, &read);
    if (result != kXpOk) {
        return result;
    }
    return read == count ? kXpOk : kXpErrFileEof;
}

// The size field covers the header alone, not the records that follow it.
XpResult WriteListHeader(XpAbstractFile& stream, uint32_t tag, size_t count) {
    uint8_t header[TagCompositeBase::kHeaderSize] = {};
    XpMoffStoreU32(header, tag);
    XpMoffStoreU32(header + 4, TagCompositeBase::kHeaderSize);
    XpMoffStoreU32(header + 8, static_cast<uint32_t>(count));
    return WriteAll(stream, header, sizeof(header));
}

}  // namespace

template <typename Child, uint32_t Tag>
XpResult TagComposite<Child, Tag>::Accept(TagVisitor& visitor) {
    XpResult result = VisitSelf(visitor);
    // The child count is looked up after VisitSelf, because a reading visitor fills children
    // inside that call; a size saved before it would leave the new children unread.
    for (size_t i = 0; result == kXpOk && i < children.size(); ++i) {
        result = children[i]->Accept(visitor);
    }
    return result;
}

// Accept is defined in this source file, so other sources link against these two instantiations. A
// further list type needs its own line here, below the definition.
template class TagComposite<IndexData, XpMoffTag('I', 'N', 'D', 'X')>;
template class TagComposite<GroupData, XpMoffTag('G', 'R', 'U', 'P')>;

XpResult IndexData::Accept(TagVisitor& visitor) {
    return visitor.VisitIndex(*this);
}

XpResult IndexDataHeader::VisitSelf(TagVisitor& visitor) {
    return visitor.VisitIndexList(*this);
}

XpResult GroupData::Accept(TagVisitor& visitor) {
    const XpResult result = visitor.VisitGroup(*this);
    // A null child is no error; the branch just ends. While reading, VisitGroupList has already
    // given each group an empty index list, and that is what leads the walk on to the "INDX"
    // records.
    return result != kXpOk || !child ? result : child->Accept(visitor);
}

XpResult GroupDataHeader::VisitSelf(TagVisitor& visitor) {
    return visitor.VisitGroupList(*this);
}

XpResult FileHeader::Accept(TagVisitor& visitor) {
    const XpResult result = visitor.VisitFileHeader(*this);
    // VisitFileHeader does not create the child, so a tree to be read must already hold an empty
    // group list. Without one, only the file header is read and the result is still kXpOk.
    return result != kXpOk || !child ? result : child->Accept(visitor);
}

XpResult PixmapDataHeader::Accept(TagVisitor& visitor) {
    return visitor.VisitPixmapHeader(*this);
}

// The default visits of TagVisitor all end up here, so one override counts every node. One group
// with two frames gives 824 + 16 + 28 + 16 + 2 * 16 = 916. The total is never reset, so each count
// needs a new counter.
XpResult HeaderSizeCounter::VisitNode(TagBase& node) {
    total += node.GetSize();
    return kXpOk;
}

XpResult WriteHeaderVisitor::VisitFileHeader(FileHeader& node) {
    uint8_t start[8];
    XpMoffStoreU32(start, FileHeader::kTag);
    XpMoffStoreU32(start + 4, FileHeader::kSize);
    const XpResult result = WriteAll(stream_, start, sizeof(start));
    return result != kXpOk ? result
                           : WriteAll(stream_, node.data.bytes.data(), FileHeaderFields::kBytes);
}

XpResult WriteHeaderVisitor::VisitGroupList(GroupDataHeader& node) {
    // Positions from Tell are set against total_, which is a length, so the header part must start
    // at position 0 of the stream.
    node.filePosition = stream_.Tell();
    XpResult result = WriteListHeader(stream_, GroupDataHeader::kTag, node.children.size());
    // Every group record is written here, before the first "INDX" list.
    const int64_t firstGroup = node.filePosition + TagCompositeBase::kHeaderSize;
    for (const XpSharedPtr<GroupData>& group : node.children) {
        if (result != kXpOk) {
            break;
        }
        // The same value for each group, as it is measured from the first record and not from the
        // group's own. With one group of two frames, total_ is 916 and the list starts at 824, so
        // firstGroup is 840 and the offset 76.
        group->data.dataOffset = static_cast<uint32_t>(total_ - firstGroup);
        // Bytes 4 to 7 have no field: they are written as zero and passed over when reading.
        uint8_t record[GroupData::kSize] = {};
        const GroupFields& f = group->data;
        XpMoffStoreU32(record, static_cast<uint32_t>(f.key));
        XpMoffStoreU32(record + 8, f.dataOffset);
        XpMoffStoreU32(record + 12, static_cast<uint32_t>(f.maxWidth));
        XpMoffStoreU32(record + 16, static_cast<uint32_t>(f.maxHeight));
        XpMoffStoreU32(record + 20, static_cast<uint32_t>(f.attribute1));
        XpMoffStoreU32(record + 24, static_cast<uint32_t>(f.attribute2));
        result = WriteAll(stream_, record, sizeof(record));
    }
    return result;
}

XpResult WriteHeaderVisitor::VisitGroup(GroupData&) {
    return kXpOk;  // written with the list
}

XpResult WriteHeaderVisitor::VisitIndexList(IndexDataHeader& node) {
    node.filePosition = stream_.Tell();
    XpResult result = WriteListHeader(stream_, IndexDataHeader::kTag, node.children.size());
    for (const XpSharedPtr<IndexData>& index : node.children) {
        if (result != kXpOk) {
            break;
        }
        uint8_t record[IndexData::kSize] = {};
        // Rebases the offset from the temporary data file to this list's header. In the example
        // above the list starts at 868, so a frame at 0 in the data file is stored as 0 + 916 -
        // 868 = 48. The tree keeps the old offset, so writing it again does not shift it twice.
        XpMoffStoreU32(record,
                       static_cast<uint32_t>(index->data.offset + total_ - node.filePosition));
        result = WriteAll(stream_, record, sizeof(record));
    }
    return result;
}

ReadHeaderVisitor::ReadHeaderVisitor(XpAbstractFile& stream)
    : stream_(stream), streamSize_(stream.GetSize()) {}

XpResult ReadHeaderVisitor::ReadRecordStart(uint32_t tag, uint32_t* size) {
    uint8_t start[8];
    const XpResult result = ReadAll(stream_, start, sizeof(start));
    if (result != kXpOk) {
        return result;
    }
    *size = XpMoffLoadU32(start + 4);
    // Refusing a size below 8 keeps the unsigned size - 8 in the callers from wrapping round.
    return XpMoffLoadU32(start) == tag && *size >= 8 ? kXpOk : kXpErrInvalidRecord;
}

XpResult ReadHeaderVisitor::Skip(int64_t bytes) {
    // Callers pass the record's size less the part they know. That is zero or negative for a
    // record of the known length or shorter, which needs no seek.
    return bytes > 0 ? stream_.Seek(bytes, kXpSeekCurrent) : kXpOk;
}

XpResult ReadHeaderVisitor::VisitFileHeader(FileHeader& node) {
    uint32_t size = 0;
    XpResult result = ReadRecordStart(FileHeader::kTag, &size);
    if (result != kXpOk) {
        return result;
    }
    // Headers of another length are accepted. A size of 100 reads 92 bytes and leaves the other
    // 724 zero; a size of 840 reads 816 and skips 16.
    const int64_t body = std::min<int64_t>(size - 8, FileHeaderFields::kBytes);
    node.data.bytes.fill(0);
    result = ReadAll(stream_, node.data.bytes.data(), body);
    return result != kXpOk ? result : Skip(static_cast<int64_t>(size) - FileHeader::kSize);
}

XpResult ReadHeaderVisitor::ReadList(uint32_t tag, uint32_t recordBytes, uint32_t* count,
                                     std::vector<uint8_t>* records) {
    uint32_t size = 0;
    XpResult result = ReadRecordStart(tag, &size);
    if (result != kXpOk) {
        return result;
    }
    // A header too short to hold a count, such as one of size 8, leaves zeros here and so reads as
    // an empty list.
    uint8_t rest[8] = {};
    result = ReadAll(stream_, rest, std::min<int64_t>(size - 8, sizeof(rest)));
    if (result == kXpOk) {
        result = Skip(static_cast<int64_t>(size) - TagCompositeBase::kHeaderSize);
    }
    if (result != kXpOk) {
        return result;
    }
    *count = XpMoffLoadU32(rest);
    // A count the rest of the file cannot hold is a broken record, not an allocation.
    const int64_t left = streamSize_ - stream_.Tell();
    // The product is formed in 64 bits, so a huge count cannot wrap to a small one; 3 groups need
    // 84 bytes left. A negative stream size fails too, since it gives no bound for the count.
    if (streamSize_ < 0 || static_cast<int64_t>(*count) * recordBytes > left) {
        return kXpErrInvalidRecord;
    }
    records->resize(static_cast<size_t>(*count) * recordBytes);
    return ReadAll(stream_, records->data(), static_cast<int64_t>(records->size()));
}

XpResult ReadHeaderVisitor::VisitGroupList(GroupDataHeader& node) {
    node.filePosition = stream_.Tell();
    uint32_t count = 0;
    std::vector<uint8_t> records;
    const XpResult result = ReadList(GroupDataHeader::kTag, GroupData::kSize, &count, &records);
    if (result != kXpOk) {
        return result;
    }
    node.children.clear();
    node.children.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = records.data() + static_cast<size_t>(i) * GroupData::kSize;
        auto group = XpMakeShared<GroupData>();
        group->data.key = static_cast<int32_t>(XpMoffLoadU32(record));
        group->data.dataOffset = XpMoffLoadU32(record + 8);
        group->data.maxWidth = static_cast<int32_t>(XpMoffLoadU32(record + 12));
        group->data.maxHeight = static_cast<int32_t>(XpMoffLoadU32(record + 16));
        group->data.attribute1 = static_cast<int32_t>(XpMoffLoadU32(record + 20));
        group->data.attribute2 = static_cast<int32_t>(XpMoffLoadU32(record + 24));
        group->child = XpMakeShared<IndexDataHeader>();
        node.children.push_back(group);
    }
    return kXpOk;
}

XpResult ReadHeaderVisitor::VisitGroup(GroupData&) {
    return kXpOk;  // read with the list
}

XpResult ReadHeaderVisitor::VisitIndexList(IndexDataHeader& node) {
    node.filePosition = stream_.Tell();
    uint32_t count = 0;
    std::vector<uint8_t> records;
    const XpResult result = ReadList(IndexDataHeader::kTag, IndexData::kSize, &count, &records);
    if (result != kXpOk) {
        return result;
    }
    node.children.clear();
    node.children.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        auto index = XpMakeShared<IndexData>();
        // Stays relative to the list header; adding node.filePosition gives the position in the
        // file, 868 + 48 = 916 in the writer's example.
        index->data.offset =
            XpMoffLoadU32(records.data() + static_cast<size_t>(i) * IndexData::kSize);
        node.children.push_back(index);
    }
    return kXpOk;
}
