// States of a side file object:
//   closed (0)  - no file, an empty tree.
//   reading (1) - Open read the header part of a side file into the tree; frames are read from
//                 it on request.
//   writing (2) - Create made the (empty) ".moff" file and a temporary data file that collects
//                 the pixel records of added frames; groups and frames live in the tree.
// Close leaves every state for closed: when writing, it either writes the side file (header
// part, then the data file's bytes, into a temporary file renamed over the ".moff" file) or
// deletes the empty ".moff" file that Create made; the temporary files never stay behind.
#include "imaging/SfMoffFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "imaging/XpImageIoJpeg.h"
#include "imaging/XpPixmapResample.h"
#include "platform/XpDateTime.h"
#include "platform/XpFileAvailableChecker.h"
#include "platform/XpFileOperations.h"
#include "platform/XpFileReplacement.h"
#include "platform/XpMemoryFile.h"
#include "platform/XpPath.h"
#include "platform/XpRectTemplate.h"

namespace {

constexpr int32_t kModeClosed = 0;
constexpr int32_t kModeReading = 1;
constexpr int32_t kModeWriting = 2;
// This is 1048576 bytes, the size of the buffer through which WriteSideFile copies the frame data.
constexpr int64_t kCopyPiece = 1 << 20;
constexpr int kMaxTempCounter = 100000;

// Encodes the frame at `quality` into `out` with the JPEG writer; 32-bit pixels are taken as
// their blue, green and red.
XpResult EncodeJpeg(const XpPixmapBase& pixmap, int quality, std::vector<uint8_t>* out) {
    const XpPlaneBase* plane = pixmap.GetPlane(0);
    // Only the first plane is looked at, and other pixel depths are refused instead of converted.
    if (plane == nullptr || (plane->GetBitsPerPixel() != 24 && plane->GetBitsPerPixel() != 32)) {
        return kXpErrFrameNotAdded;
    }
    const XpPixmapBase* source = &pixmap;
    XpPixmapBgr24NoHandle copy;
    // A 24-bit frame goes to the encoder as it is; just the 32-bit case pays for a copy.
    if (plane->GetBitsPerPixel() == 32) {
        if (copy.Create(plane->width, plane->height) != kXpOk) {
            return kXpErrOutOfMemory;
        }
        for (int y = 0; y < plane->height; ++y) {
            const uint8_t* from = plane->Row(y);
            uint8_t* to = copy.GetPlane(0)->Row(y);
            for (int x = 0; x < plane->width; ++x) {
                // Pixel x starts at byte 4x in the source and 3x in the copy, so pixel 2 moves
                // from bytes 8..10 to 6..8 and its fourth byte is dropped.
                std::memcpy(to + x * 3, from + x * 4, 3);
            }
        }
        source = &copy;
    }
    XpMemoryFile memory;
    const XpResult result = XpImageIoJpegEncode(*source, memory, quality);
    if (result != kXpOk) {
        return result;
    }
    // The earlier contents of `out` are replaced, not extended, and on the failure paths above
    // they are left alone.
    out->assign(memory.GetBuffer(), memory.GetBuffer() + memory.GetSize());
    return kXpOk;
}

// Reads the low word first and the high word second. The parts are joined as unsigned values, so a
// set top bit in the low word does not spread into the high one.
int64_t LoadI64(const uint8_t* p) {
    return static_cast<int64_t>(static_cast<uint64_t>(XpMoffLoadU32(p)) |
                                static_cast<uint64_t>(XpMoffLoadU32(p + 4)) << 32);
}

// The counterpart of LoadI64: 0x100000002 is stored as the word 2 followed by the word 1. Going
// through uint64_t keeps the shift well defined for negative values.
void StoreI64(uint8_t* p, int64_t value) {
    XpMoffStoreU32(p, static_cast<uint32_t>(static_cast<uint64_t>(value)));
    XpMoffStoreU32(p + 4, static_cast<uint32_t>(static_cast<uint64_t>(value) >> 32));
}

// A UTF-16 field of `fieldUnits` code units holding at most `units` of the text, zero-filled.
void StoreText(FileHeaderFields& fields, size_t offset, size_t fieldUnits, size_t units,
               const XpStringT& text) {
    // Longer text is cut at `units` without an error. If it fills the whole field there is no
    // terminating zero, which LoadText allows for.
    const size_t length = std::min(static_cast<size_t>(text.GetLength()), units);
    uint8_t* field = fields.bytes.data() + offset;
    // The whole field is cleared first, so a shorter text leaves no tail of a longer one behind. A
    // field of 64 units clears 128 bytes.
    std::memset(field, 0, fieldUnits * 2);
    for (size_t i = 0; i < length; ++i) {
        const char16_t unit = text.GetCStr()[i];
        field[i * 2] = static_cast<uint8_t>(unit);
        field[i * 2 + 1] = static_cast<uint8_t>(unit >> 8);
    }
}

XpStringT LoadText(const FileHeaderFields& fields, size_t offset, size_t units) {
    const uint8_t* field = fields.bytes.data() + offset;
    std::u16string text;
    // Stops at the first zero or after `units`, whichever comes first, so a completely filled
    // field is not read beyond its end.
    for (size_t i = 0; i < units; ++i) {
        const char16_t unit = static_cast<char16_t>(field[i * 2] | field[i * 2 + 1] << 8);
        if (unit == 0) {
            break;
        }
        text.push_back(unit);
    }
    return XpStringT(text.c_str());
}

XpResult WriteExact(XpAbstractFile& stream, const void* bytes, int64_t count) {
    int64_t written = 0;
    return stream.Write(bytes, count, &written);
}

// Deletes the file when it exists and holds nothing.
void DeleteIfEmpty(const XpStringT& path) {
    // The size test is what spares a side file with contents: closing without writing removes just
    // the placeholder made by Create.
    if (!path.IsEmpty() && XpGetFileSize64(path) == 0) {
        (void)XpFileDeletePermanently(path);
    }
}

}  // namespace

// A handle holds no frames, just the file and a position in it. Once the file is closed or the
// group removed, file_ is null and the handle answers with null, zero or an error.
std::unique_ptr<XpPixmapBase> SfMoffGroup::GetPixmap(int frameIndex) const {
    return file_ != nullptr ? file_->ReadFrame(position_, frameIndex) : nullptr;
}

int SfMoffGroup::GetFrameCount() const {
    return file_ != nullptr ? file_->GetFrameCount(position_) : 0;
}

XpResult SfMoffGroup::AddFrame(const XpPixmapBase& pixmap, int* frameIndex) {
    if (file_ == nullptr) {
        // Matches SfMoffFile::AddFrame, which also gives -1 for a frame that was not added.
        if (frameIndex != nullptr) {
            *frameIndex = -1;
        }
        return kXpErrMissingBuffer;
    }
    return file_->AddFrame(position_, pixmap, frameIndex);
}

SfMoffFile::SfMoffFile() {
    ResetTree();
}

// Groups and frames that were added but not yet written are dropped here. Handles may outlive the
// object, because Close detaches them.
SfMoffFile::~SfMoffFile() {
    (void)Close(SfMoffClose::kDiscard);
}

void SfMoffFile::ResetTree() {
    tree_ = std::make_unique<FileHeader>();
    // The child is made at once because the other methods follow tree_->child without a null
    // check. Every reset must keep this true.
    tree_->child = XpMakeShared<GroupDataHeader>();
}

// Handles point back with a plain pointer, which would dangle once this object is gone. The weak
// references let the file reach the handles still in use without keeping them alive.
void SfMoffFile::DetachHandles() {
    for (const XpWeakPtr<SfMoffGroup>& weak : handles_) {
        XpSharedPtr<SfMoffGroup> handle = weak.Lock();
        if (handle) {
            handle->file_ = nullptr;
        }
    }
    handles_.clear();
}

// The one range check for positions: negative and too large ones give null. The tree owns the
// result, so the pointer must not be kept across the removal of the group.
GroupData* SfMoffFile::Group(int position) const {
    const auto& groups = tree_->child->children;
    if (position < 0 || static_cast<size_t>(position) >= groups.size()) {
        return nullptr;
    }
    return groups[static_cast<size_t>(position)].get();
}

XpSharedPtr<SfMoffGroup> SfMoffFile::Handle(int position) {
    const GroupData* group = Group(position);
    if (group == nullptr) {
        return XpSharedPtr<SfMoffGroup>();
    }
    // Each call makes a new handle, so several may stand for one group. Key, sizes and attributes
    // are copied from the group at this moment.
    XpSharedPtr<SfMoffGroup> handle = XpMakeShared<SfMoffGroup>();
    handle->file_ = this;
    handle->position_ = position;
    handle->key_ = group->data.key;
    handle->maxWidth_ = group->data.maxWidth;
    handle->maxHeight_ = group->data.maxHeight;
    handle->attribute1_ = group->data.attribute1;
    handle->attribute2_ = group->data.attribute2;
    // Entries whose handles are gone are dropped whenever a new one is added, which keeps the list
    // from growing with each lookup.
    std::erase_if(handles_, [](const XpWeakPtr<SfMoffGroup>& weak) { return !weak.Lock(); });
    handles_.push_back(XpWeakPtr<SfMoffGroup>(handle));
    return handle;
}

XpResult SfMoffFile::Open(const XpStringT& sideFilePath) {
    // Whatever was open is closed first, and groups or frames not yet written are discarded with
    // it.
    XpResult result = Close(SfMoffClose::kDiscard);
    if (result != kXpOk) {
        return result;
    }
    XpSharedPtr<XpFile> file = XpMakeShared<XpFile>(sideFilePath);
    result = file->Open(kXpFileRead);
    if (result != kXpOk) {
        return result;
    }
    ReadHeaderVisitor reader(*file);
    result = tree_->Accept(reader);
    if (result != kXpOk) {
        // A failed parse may have filled part of the tree, so a new empty one takes its place
        // before the error is returned.
        ResetTree();
        return result;
    }
    // The movie must be the one beside the side file: a plain name, present, of that size.
    const XpStringT name =
        LoadText(tree_->data, FileHeaderFields::kName, FileHeaderFields::kNameUnits);
    const XpStringT movie = XpPathCombine(XpPathGetDirectory(sideFilePath), name);
    if (!XpPathIsValidFileName(name) ||
        XpGetFileSize64(movie) !=
            LoadI64(tree_->data.bytes.data() + FileHeaderFields::kMovieSize)) {
        ResetTree();
        return kXpErrFileNotFound;
    }
    // Set after all checks have passed, so a failed Open leaves the object closed. The file stays
    // open because ReadFrame fetches the pixel records from it later.
    mode_ = kModeReading;
    moviePath_ = movie;
    sideFilePath_ = sideFilePath;
    dataFile_ = file;
    return kXpOk;
}

// Shared by the data file and the replacement for the side file, so both kinds of temporary file
// follow one naming pattern.
XpReplacementNaming SfMoffFile::TempNaming() {
    return XpReplacementNaming::Counted(u".mofb", u".mof%d", kMaxTempCounter);
}

XpStringT SfMoffFile::MakeTempPath(const XpStringT& path) {
    XpResult result = kXpOk;
    return TempNaming().Claim(path, &result);  // any failure gives the empty path
}

XpResult SfMoffFile::Create(const XpStringT& moviePath, int32_t maxFrameBytes, int32_t quality) {
    XpResult result = Close(SfMoffClose::kDiscard);
    if (result != kXpOk) {
        return result;
    }
    XpStringT folder, title;
    XpPathSplit(moviePath, &folder, &title, nullptr);
    const XpStringT sidePath = XpPathCombine(folder, title + u".moff");
    result = XpFileCreateNew(sidePath);
    // An existing side file is accepted and keeps its contents for now; it is replaced in
    // WriteSideFile, not here.
    if (result == kXpErrAlreadyExists) {
        result = kXpOk;
    }
    XpStringT dataPath;
    XpSharedPtr<XpFile> data;
    XpDateTime created, modified;
    if (result == kXpOk) {
        result = XpFile(moviePath).GetTimes(&created, &modified, nullptr);
    }
    // Open compares this size with the movie's size at that time, so a movie whose length has
    // changed no longer matches its side file. The two times are recorded too, but Open does not
    // compare them.
    const int64_t movieSize = XpGetFileSize64(moviePath);
    if (result == kXpOk && movieSize < 0) {
        result = kXpErrFileNotFound;
    }
    if (result == kXpOk) {
        dataPath = MakeTempPath(sidePath);
        result = dataPath.IsEmpty() ? kXpErrOpenFailed : kXpOk;
    }
    if (result == kXpOk) {
        data = XpMakeShared<XpFile>(dataPath);
        result = data->Open(kXpFileReadWrite);
    }
    // The mode is still closed at this point, so a later Close would not remove these files; they
    // have to be cleaned up here.
    if (result != kXpOk) {
        if (!dataPath.IsEmpty()) {
            (void)XpFileDeletePermanently(dataPath);
        }
        DeleteIfEmpty(sidePath);
        return result;
    }
    // From here on Close is responsible for the placeholder and the data file.
    mode_ = kModeWriting;
    moviePath_ = moviePath;
    sideFilePath_ = sidePath;
    dataFilePath_ = dataPath;
    dataFile_ = data;
    quality_ = quality;
    // A value below 1 means that AddFrame applies no size limit.
    maxFrameBytes_ = maxFrameBytes;
    FileHeaderFields& header = tree_->data;
    XpMoffStoreU32(header.bytes.data() + FileHeaderFields::kVersion, 0x10000);
    StoreText(header, FileHeaderFields::kName, FileHeaderFields::kNameUnits,
              FileHeaderFields::kNameUnits, XpPathGetFileName(moviePath));
    StoreI64(header.bytes.data() + FileHeaderFields::kCreated, created.ToTime64());
    StoreI64(header.bytes.data() + FileHeaderFields::kModified, modified.ToTime64());
    StoreI64(header.bytes.data() + FileHeaderFields::kMovieSize, movieSize);
    return kXpOk;
}

XpResult SfMoffFile::WriteSideFile() {
    // Header part and data into a temporary file of the format's names, renamed over the side
    // file; on any failure the side file stays as it was and the temporary file goes.
    XpFileReplacement replacement(sideFilePath_, TempNaming());
    if (replacement.Begin() != kXpOk) {
        return kXpErrOpenFailed;  // no temporary name could be taken
    }
    XpFile& out = replacement.GetFile();
    XpResult result = kXpOk;
    {
        // The tree is walked twice: the writer needs the total size of the header part before it
        // starts, so the first walk just counts.
        HeaderSizeCounter counter;
        result = tree_->Accept(counter);
        if (result == kXpOk) {
            WriteHeaderVisitor writer(out, counter.total);
            result = tree_->Accept(writer);
        }
    }
    if (result == kXpOk) {
        // AddFrame leaves the position at the end of the data file, so the copy has to go back to
        // the start.
        result = dataFile_->Seek(0, kXpSeekBegin);
    }
    std::vector<uint8_t> piece(static_cast<size_t>(kCopyPiece));
    while (result == kXpOk) {
        int64_t read = 0;
        const XpResult status = dataFile_->Read(piece.data(), kCopyPiece, &read);
        // End of file is not an error here, and bytes delivered together with it are still written
        // below. With full reads, 2.5 MiB of data is copied as 1, 1 and 0.5 MiB, and a read of
        // nothing ends the loop.
        if (status != kXpOk && status != kXpErrFileEof) {
            result = status;
            break;
        }
        if (read <= 0) {
            break;
        }
        result = WriteExact(out, piece.data(), read);
    }
    if (result != kXpOk) {
        return result;  // the replacement removes its temporary file
    }
    return replacement.Commit();
}

// The cleanup below runs even if writing failed, and the write error is then returned. On a closed
// object this just resets the fields and gives kXpOk, which is why Open and Create can call it
// first.
XpResult SfMoffFile::Close(SfMoffClose how) {
    XpResult result = kXpOk;
    if (mode_ == kModeWriting) {
        if (how == SfMoffClose::kWrite) {
            // Must come before the data file is closed and deleted, because the frames' bytes are
            // copied from it.
            result = WriteSideFile();
        }
        // A side file that was never written is not left behind empty.
        DeleteIfEmpty(sideFilePath_);
        // Closed before it is deleted, since Windows can refuse to delete a file that is still
        // open.
        if (dataFile_) {
            (void)dataFile_->Close();
        }
        if (!dataFilePath_.IsEmpty()) {
            (void)XpFileDeletePermanently(dataFilePath_);
        }
    } else if (mode_ == kModeReading && dataFile_) {
        (void)dataFile_->Close();
    }
    // Handles still held by callers are cut off here; otherwise they would use their old positions
    // on whatever this object opens next.
    DetachHandles();
    ResetTree();
    mode_ = kModeClosed;
    moviePath_ = XpStringT();
    sideFilePath_ = XpStringT();
    dataFilePath_ = XpStringT();
    dataFile_.Reset();
    quality_ = kDefaultQuality;
    maxFrameBytes_ = -1;
    return result;
}

int SfMoffFile::GetGroupCount() const {
    return static_cast<int>(tree_->child->children.size());
}

int SfMoffFile::GetFrameCount(int groupPosition) const {
    const GroupData* group = Group(groupPosition);
    return group != nullptr ? static_cast<int>(group->child->children.size()) : 0;
}

XpSharedPtr<SfMoffGroup> SfMoffFile::GetGroup(int position) {
    return Handle(position);
}

XpSharedPtr<SfMoffGroup> SfMoffFile::FindGroup(int32_t key) {
    // Keys and positions are different things: the key belongs to the group, while its position
    // shifts when an earlier group is removed.
    for (int i = 0; i < GetGroupCount(); ++i) {
        if (Group(i)->data.key == key) {
            return Handle(i);
        }
    }
    return XpSharedPtr<SfMoffGroup>();
}

XpSharedPtr<SfMoffGroup> SfMoffFile::AddGroup(int32_t key, int32_t maxWidth, int32_t maxHeight,
                                              int32_t attribute1, int32_t attribute2) {
    // Keys stay unique among the groups added here, and a second group with the same key gives an
    // empty pointer. FindGroup and RemoveGroup stop at the first match.
    for (int i = 0; i < GetGroupCount(); ++i) {
        if (Group(i)->data.key == key) {
            return XpSharedPtr<SfMoffGroup>();
        }
    }
    XpSharedPtr<GroupData> group = XpMakeShared<GroupData>();
    group->data.key = key;
    group->data.maxWidth = maxWidth;
    group->data.maxHeight = maxHeight;
    group->data.attribute1 = attribute1;
    group->data.attribute2 = attribute2;
    // The index header must exist even without frames, because GetFrameCount and AddFrame use it
    // without a null check.
    group->child = XpMakeShared<IndexDataHeader>();
    tree_->child->children.push_back(group);
    return Handle(GetGroupCount() - 1);
}

bool SfMoffFile::RemoveGroupAt(int position) {
    if (Group(position) == nullptr) {
        return false;
    }
    auto& groups = tree_->child->children;
    // Just the tree entry goes. Records already in the data file stay there, and WriteSideFile
    // still copies them, so the offsets of the other groups' frames remain right.
    groups.erase(groups.begin() + position);
    // Handles follow their groups: the removed one loses its file, later ones move up.
    for (const XpWeakPtr<SfMoffGroup>& weak : handles_) {
        XpSharedPtr<SfMoffGroup> handle = weak.Lock();
        if (!handle || handle->file_ != this) {
            continue;
        }
        // If position 1 of three is removed, a handle on 1 loses its file, a handle on 2 moves to
        // 1 and a handle on 0 stays as it is.
        if (handle->position_ == position) {
            handle->file_ = nullptr;
        } else if (handle->position_ > position) {
            --handle->position_;
        }
    }
    return true;
}

bool SfMoffFile::RemoveGroup(int32_t key) {
    for (int i = 0; i < GetGroupCount(); ++i) {
        if (Group(i)->data.key == key) {
            // Returns at once, since the removal has shifted the positions the loop is counting
            // through.
            return RemoveGroupAt(i);
        }
    }
    return false;
}

bool SfMoffFile::RemoveAllGroups() {
    // Going from the back means that no remaining group has to move up.
    while (GetGroupCount() > 0) {
        (void)RemoveGroupAt(GetGroupCount() - 1);
    }
    return true;
}

std::unique_ptr<XpPixmapBase> SfMoffFile::ReadFrame(int groupPosition, int frameIndex) {
    const GroupData* group = Group(groupPosition);
    // Frames can be fetched just from an opened side file; those added after Create cannot be read
    // back before the file is written and opened.
    if (mode_ != kModeReading || group == nullptr || frameIndex < 0 ||
        static_cast<size_t>(frameIndex) >= group->child->children.size()) {
        return nullptr;
    }
    // The stored offset counts from the filePosition of the group's index header. The sum is made
    // in 64 bits, so it may pass the range of the 32-bit offset.
    const int64_t position =
        static_cast<int64_t>(group->child->children[static_cast<size_t>(frameIndex)]->data.offset) +
        group->child->filePosition;
    uint8_t start[8];
    // A record starts with a four-byte tag and a four-byte length. A wrong tag means that the
    // offset does not lead to a frame.
    if (dataFile_->Seek(position, kXpSeekBegin) != kXpOk ||
        dataFile_->ReadExact(start, sizeof(start)) != kXpOk ||
        XpMoffLoadU32(start) != XpMoffTag('J', 'P', 'E', 'G')) {
        return nullptr;
    }
    // The stored length includes these 8 bytes, so 5008 means 5000 bytes of JPEG. For a record at
    // 1000 the file must then have at least 6008 bytes; with 6007 the frame is refused.
    const int64_t length = static_cast<int64_t>(XpMoffLoadU32(start + 4)) - 8;
    if (length <= 0 || length > dataFile_->GetSize() - position - 8) {
        return nullptr;
    }
    XpImageIoJpeg jpeg;
    std::unique_ptr<XpPixmapBase> frame =
        jpeg.ReadReducedPixmap(*dataFile_, position + 8, 1, nullptr, false, false);
    const XpPlaneBase* plane = frame ? frame->GetPlane(0) : nullptr;
    // Anything but a 24-bit frame is dropped. The move is needed because the conditional
    // expression would otherwise have to copy the unique_ptr.
    return plane != nullptr && plane->GetBitsPerPixel() == 24 ? std::move(frame) : nullptr;
}

XpResult SfMoffFile::AddFrame(int groupPosition, const XpPixmapBase& pixmap, int* frameIndex) {
    // Set before the first check, so each failure below leaves -1 with the caller.
    if (frameIndex != nullptr) {
        *frameIndex = -1;
    }
    GroupData* group = Group(groupPosition);
    if (mode_ != kModeWriting || pixmap.IsEmpty() || group == nullptr) {
        return kXpErrFrameNotAdded;
    }
    // A frame larger than the group's size is stored fitted inside it.
    const XpPixmapBase* source = &pixmap;
    std::unique_ptr<XpPixmapBase> fitted;
    // One side over the limit is enough, and smaller frames are not enlarged. In a group of 112 x
    // 112, a frame of 224 x 126 is stored as 112 x 63.
    if (pixmap.GetWidth() > group->data.maxWidth || pixmap.GetHeight() > group->data.maxHeight) {
        int32_t width = 0, height = 0;
        XpFitSizeInside(pixmap.GetWidth(), pixmap.GetHeight(), group->data.maxWidth,
                        group->data.maxHeight, width, height);
        fitted = std::make_unique<XpPixmapBgr24NoHandle>();
        // A very long, thin frame can end up with a side below one pixel, and is then refused.
        if (width < 1 || height < 1 || fitted->Create(width, height) != kXpOk) {
            return kXpErrFrameNotAdded;
        }
        const XpResult resampled = XpPixmapResampleInto(*fitted, pixmap);
        if (resampled != kXpOk) {
            return resampled;
        }
        source = fitted.get();
    }
    int32_t quality = quality_;
    std::vector<uint8_t> jpeg;
    // Lowers the quality in steps of 5 until the JPEG fits. From 22 the tries are 22, 17, 12 and
    // 7, and then the frame is refused. Each try encodes the same source, so losses do not add up,
    // and quality_ is unchanged for the next frame.
    for (;;) {
        jpeg.clear();
        const XpResult encoded = EncodeJpeg(*source, quality, &jpeg);
        if (encoded != kXpOk) {
            return encoded;
        }
        // The limit applies to the JPEG bytes alone, without the 8 bytes put in front of them.
        if (maxFrameBytes_ < 1 || static_cast<int64_t>(jpeg.size()) <= maxFrameBytes_) {
            break;
        }
        if (quality <= 10) {
            return kXpErrFrameNotAdded;
        }
        quality -= 5;
    }
    const int64_t end = dataFile_->GetSize();
    // The end of the new record, not just its start, has to stay within 4294967295.
    if (end < 0 || end + 8 + static_cast<int64_t>(jpeg.size()) > UINT32_MAX) {
        return kXpErrFrameNotAdded;  // the offsets of the file are 32 bits
    }
    uint8_t start[8];
    XpMoffStoreU32(start, XpMoffTag('J', 'P', 'E', 'G'));
    // Counts the 8 bytes of the record's start as well; ReadFrame subtracts them again.
    XpMoffStoreU32(start + 4, static_cast<uint32_t>(8 + jpeg.size()));
    XpResult result = dataFile_->Seek(end, kXpSeekBegin);
    if (result == kXpOk) {
        result = WriteExact(*dataFile_, start, sizeof(start));
    }
    if (result == kXpOk) {
        result = WriteExact(*dataFile_, jpeg.data(), static_cast<int64_t>(jpeg.size()));
    }
    // Cutting the data file back to its former end removes a partly written record. The tree has
    // not been changed yet, so frame numbers and offsets still agree.
    if (result != kXpOk) {
        (void)dataFile_->SetSize(end);
        return result;
    }
    XpSharedPtr<IndexData> index = XpMakeShared<IndexData>();
    // The offset counts from the start of the data file, which holds the records of all groups in
    // the order they were added.
    index->data.offset = static_cast<uint32_t>(end);
    group->child->children.push_back(index);
    if (frameIndex != nullptr) {
        *frameIndex = static_cast<int>(group->child->children.size()) - 1;
    }
    return kXpOk;
}

bool SfMoffFile::SetHeaderTexts(const XpStringT* first, const XpStringT* second) {
    if (mode_ != kModeWriting) {
        return false;
    }
    // Null leaves a text as it is, whereas an empty string clears it, because StoreText zeroes the
    // field first.
    if (first != nullptr) {
        StoreText(tree_->data, FileHeaderFields::kText1, 64, FileHeaderFields::kText1Units, *first);
    }
    if (second != nullptr) {
        StoreText(tree_->data, FileHeaderFields::kText2, 32, FileHeaderFields::kText2Units,
                  *second);
    }
    return true;
}

bool SfMoffFile::SetHeaderText3(const XpStringT* third) {
    if (mode_ != kModeWriting) {
        return false;
    }
    // Null again means no change, and the call still returns true.
    if (third != nullptr) {
        StoreText(tree_->data, FileHeaderFields::kText3, 32, FileHeaderFields::kText3Units, *third);
    }
    return true;
}

XpStringT SfMoffFile::GetHeaderText1() const {
    return LoadText(tree_->data, FileHeaderFields::kText1, FileHeaderFields::kText1Units);
}

XpStringT SfMoffFile::GetHeaderText2() const {
    return LoadText(tree_->data, FileHeaderFields::kText2, FileHeaderFields::kText2Units);
}

XpStringT SfMoffFile::GetHeaderText3() const {
    return LoadText(tree_->data, FileHeaderFields::kText3, FileHeaderFields::kText3Units);
}

std::unique_ptr<XpPixmapBase> SfMoffReadFrame(const XpStringT& moviePath, int32_t key) {
    XpStringT folder, title;
    XpPathSplit(moviePath, &folder, &title, nullptr);
    SfMoffFile file;
    // The side file has the movie's title with another extension, in the same folder. A missing,
    // unreadable or mismatched one gives null, as do an unknown key and a group without frames.
    if (file.Open(XpPathCombine(folder, title + u".moff")) != kXpOk) {
        return nullptr;
    }
    std::unique_ptr<XpPixmapBase> frame;
    if (const XpSharedPtr<SfMoffGroup> group = file.FindGroup(key)) {
        // Decoded while the file is open, since the handle stops working once it is closed; the
        // frame itself belongs to the caller.
        frame = group->GetPixmap(0);
    }
    (void)file.Commit();
    return frame;
}
