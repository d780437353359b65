// The disk cache.
//
// Block (6144 bytes, little-endian integers): 0 source path (UTF-16, NUL-terminated, 1024
// bytes; empty = free block), 1024 zero (8), 1032 creation time, 1040 modification time, 1048
// access time (seconds since 1970 UTC, 8 each), 1056 content size (8), 1064 entry name (UTF-16,
// NUL-padded, 64 bytes), 1128 zero up to 2048, 2048 content (4096). Block n starts at n x 6144.
// Index record (2056 bytes): a block header, then the block's offset (8).
//
// States of a cache: loading (the loader thread reads the index, or scans the data file when the
// index is not usable) -> loaded (set once by the loader) -> closing (the destructor closes the
// data file, joins the loader and writes the index). While loading, read-only opens just miss;
// writing opens, IsUpToDate on a miss, moves and removals wait for the loader first. An index is
// usable only when its record count equals the data file's block count and its modification
// time equals the data file's; it is deleted once read, so a cache that is not closed properly
// is scanned at the next start.
#include "platform/XpDiskCache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/XpFileError.h"
#include "platform/XpFileOperations.h"
#include "platform/XpFormat.h"
#include "platform/XpPath.h"
#include "platform/XpSingleLock.h"
#include "platform/XpSpecialFolder.h"

namespace {

constexpr int64_t kBlock = XpDiskCacheFile::kBlockSize;
constexpr int64_t kHeader = XpDiskCacheFile::kHeaderSize;
constexpr int64_t kIndexRecord = kHeader + 8;
// With 100 records at a time, LoadIndex needs a buffer of 205600 bytes and RebuildIndex, which
// reads whole blocks, one of 614400 bytes.
constexpr int64_t kRecordsPerRead = 100;

constexpr size_t kPathField = 0;
constexpr size_t kPathUnits = 512;
constexpr size_t kCreationField = 1032;
constexpr size_t kModificationField = 1040;
constexpr size_t kAccessField = 1048;
constexpr size_t kSizeField = 1056;
constexpr size_t kNameField = 1064;
constexpr size_t kNameUnits = 32;
constexpr size_t kContentField = 2048;

int64_t GetInt64(const uint8_t* p) {
    // Starts with the highest byte and shifts the lower ones in, so the result does not depend on
    // the byte order of the machine. The bytes 01 02 00 00 00 00 00 00 give 513.
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | p[i];
    }
    return static_cast<int64_t>(value);
}

void PutInt64(uint8_t* p, int64_t value) {
    // The shifts work on an unsigned copy, so a negative value keeps its bit pattern and comes
    // back unchanged from GetInt64.
    uint64_t bits = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) {
        p[i] = static_cast<uint8_t>(bits & 0xFF);
        bits >>= 8;
    }
}

// A NUL-terminated UTF-16 field of at most `units` code units.
std::u16string GetText(const uint8_t* p, size_t units) {
    std::u16string text;
    for (size_t i = 0; i < units; ++i) {
        const char16_t c = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
        // A field without a terminator, as a damaged block may have, ends at the limit of the
        // loop, so the text never runs on into the next field.
        if (c == u'\0') {
            break;
        }
        text.push_back(c);
    }
    return text;
}

// Writes the text and zero-fills the rest of the field; the caller keeps the text shorter than
// the field.
void PutText(uint8_t* p, size_t units, std::u16string_view text) {
    std::memset(p, 0, units * 2);
    // The bound i + 1 < units keeps the last unit zero as the terminator: a field of 32 units
    // holds at most 31 units of text. Longer text would be cut without notice.
    for (size_t i = 0; i < text.size() && i + 1 < units; ++i) {
        p[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
        p[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
    }
}

// The source's creation and modification times in seconds since 1970 UTC; false when the
// source's status cannot be read.
bool SourceTimes(const XpStringT& path, int64_t* creation, int64_t* modification) {
    XpFile source(path);
    XpDateTime created, modified;
    // The outputs are written only on success, so a caller that goes on after a failure keeps the
    // values it started with.
    if (source.GetTimes(&created, &modified, nullptr) != kXpOk) {
        return false;
    }
    *creation = created.ToTime64();
    *modification = modified.ToTime64();
    return true;
}

// Has to pass before a block is made for a source, because the header's text fields have a fixed
// size and a path cut short would no longer match its source.
bool FitsTheHeader(const XpStringT& sourcePath, const XpStringT& entryName) {
    return sourcePath.GetLength() <= XpDiskCacheFile::kMaxPathLength &&
           entryName.GetLength() <= XpDiskCacheFile::kMaxNameLength;
}

// Size and modification time of a file; false when it does not exist.
bool FileStatus(const XpStringT& path, int64_t* size, struct timespec* modified) {
    struct stat info {};
    if (::stat(XpToUtf8(path).c_str(), &info) != 0) {
        return false;
    }
    *size = info.st_size;
    *modified = info.st_mtim;
    return true;
}

// The loaders' hold of the tests: a loader waits while it is set.
struct LoaderHold {
    std::mutex lock;
    std::condition_variable released;
    bool held = false;
};

LoaderHold& Hold() {
    // The static is created on first use, and C++ makes that creation thread-safe, so a test and a
    // loader thread may get here first in either order.
    static LoaderHold hold;
    return hold;
}

void WaitWhileLoaderHeld() {
    LoaderHold& hold = Hold();
    std::unique_lock<std::mutex> lock(hold.lock);
    // The condition is tested under the lock before sleeping and after each wake-up, so a release
    // that came before the wait is not missed and a spurious wake-up does not let the loader go.
    hold.released.wait(lock, [&] { return !hold.held; });
}

}  // namespace

XpDiskCacheLoaderHoldForTesting::XpDiskCacheLoaderHoldForTesting() {
    const std::lock_guard<std::mutex> lock(Hold().lock);
    Hold().held = true;
}

XpDiskCacheLoaderHoldForTesting::~XpDiskCacheLoaderHoldForTesting() {
    Release();
}

void XpDiskCacheLoaderHoldForTesting::Release() {
    {
        const std::lock_guard<std::mutex> lock(Hold().lock);
        // The flag changes under the lock and the notification follows once the lock is free.
        // After an explicit Release the destructor calls this again, which just clears a flag that
        // is already clear.
        Hold().held = false;
    }
    Hold().released.notify_all();
}

// --- Entry streams ---

XpDiskCacheFile::XpDiskCacheFile(const XpStringT& sourcePath, const XpStringT& entryName,
                                 XpFile* dataFile, XpCriticalSection* fileLock, int64_t blockOffset,
                                 Block block)
    : sourcePath_(sourcePath), dataFile_(dataFile), fileLock_(fileLock), offset_(blockOffset) {
    (void)SetPath(sourcePath);
    // A new block is filled in and written at once, an existing one is read and checked against
    // the source. A constructor returns no value, so the outcome stays in constructed_, and the
    // creator has to ask for it before using the stream.
    if (block == Block::kCreate) {
        if (!FitsTheHeader(sourcePath, entryName)) {
            constructed_ = kXpErrCreateFailed;
            return;
        }
        PutText(&block_[kPathField], kPathUnits, sourcePath.GetView());
        PutText(&block_[kNameField], kNameUnits, entryName.GetView());
        constructed_ = WriteBlock();
        return;
    }
    constructed_ = ReadBlock();
    if (constructed_ != kXpOk) {
        return;
    }
    const XpStringT recorded(GetText(&block_[kPathField], kPathUnits));
    // An empty path marks a free block. The comparison here ignores case, while the map's keys
    // tell upper from lower case.
    if (recorded.IsEmpty() || recorded.CompareNoCase(sourcePath.GetCStr()) != 0) {
        constructed_ = kXpErrOpenFailed;
    } else if (ContentSize() < 0 || ContentSize() > kMaxContentSize) {
        constructed_ = kXpErrOpenFailed;  // a damaged header
    }
}

XpDiskCacheFile::~XpDiskCacheFile() = default;

XpResult XpDiskCacheFile::ReadBlock() {
    // The data file has one position, shared with the cache's other streams and the loader's scan.
    // Seek and Read therefore run under one hold of the lock; otherwise another thread could move
    // the position between them.
    XpSingleLock lock(fileLock_);
    XpResult result = dataFile_->Seek(offset_, kXpSeekBegin);
    if (result == kXpOk) {
        result = dataFile_->Read(block_.data(), kBlock, nullptr);
    }
    return result;
}

XpResult XpDiskCacheFile::WriteBlock() {
    XpSingleLock lock(fileLock_);
    // The block goes out whole, header and content together, so even a Write of one byte puts 6144
    // bytes into the file. The lock covers the seek and the write for the same reason as in
    // ReadBlock.
    XpResult result = dataFile_->Seek(offset_, kXpSeekBegin);
    if (result == kXpOk) {
        result = dataFile_->Write(block_.data(), kBlock, nullptr);
    }
    return result;
}

int64_t XpDiskCacheFile::ContentSize() const {
    return GetInt64(&block_[kSizeField]);
}

void XpDiskCacheFile::SetContentSize(int64_t size) {
    PutInt64(&block_[kSizeField], size);
}

XpStringT XpDiskCacheFile::GetTitle() const {
    return XpFormat(u"Cache of %s", sourcePath_);
}

int64_t XpDiskCacheFile::GetSize() const {
    return ContentSize();
}

XpResult XpDiskCacheFile::GetTimes(XpDateTime* creation, XpDateTime* modification,
                                   XpDateTime* access) const {
    // The two arrays run in parallel: field i belongs to output i, and a null output is skipped.
    // The times come from the block in memory; neither the source nor the data file is asked.
    const size_t fields[] = {kCreationField, kModificationField, kAccessField};
    XpDateTime* outputs[] = {creation, modification, access};
    for (int i = 0; i < 3; ++i) {
        if (outputs[i] != nullptr) {
            const int64_t seconds = GetInt64(&block_[fields[i]]);
            *outputs[i] = XpDateTime(&seconds);
        }
    }
    return kXpOk;
}

XpResult XpDiskCacheFile::SetTimes(const XpDateTime* creation, const XpDateTime* modification,
                                   const XpDateTime* access) {
    // Reads the block afresh, so that writing it back changes just the times given and keeps what
    // another stream has meanwhile written to the same block. This also replaces the content held
    // in memory.
    const XpResult read = ReadBlock();
    if (read != kXpOk) {
        return read;
    }
    const size_t fields[] = {kCreationField, kModificationField, kAccessField};
    const XpDateTime* inputs[] = {creation, modification, access};
    for (int i = 0; i < 3; ++i) {
        if (inputs[i] != nullptr) {
            PutInt64(&block_[fields[i]], inputs[i]->ToTime64());
        }
    }
    return WriteBlock();
}

XpResult XpDiskCacheFile::Open(int32_t flags) {
    (void)XpAbstractFile::Open(flags);
    position_ = 0;
    // A block without a path belongs to no source, so it is refused for reading as well as for
    // writing.
    if (GetText(&block_[kPathField], kPathUnits).empty()) {
        return kXpErrOpenFailed;
    }
    if ((flags & kXpFileWrite) == 0) {
        return kXpOk;
    }
    int64_t creation = 0, modification = 0;
    // Opening for writing starts the entry anew: it takes over the source's present times, which
    // IsValid compares later, and the content size drops to 0. If the source cannot be read, the
    // old times stay.
    if (SourceTimes(sourcePath_, &creation, &modification)) {
        PutInt64(&block_[kCreationField], creation);
        PutInt64(&block_[kModificationField], modification);
    }
    SetContentSize(0);
    return WriteBlock();
}

XpResult XpDiskCacheFile::Close() {
    (void)XpAbstractFile::Open(0);  // no longer open: nothing is pending
    return kXpOk;
}

XpResult XpDiskCacheFile::Read(void* buffer, int64_t count, int64_t* bytesRead) {
    if (bytesRead != nullptr) {
        *bytesRead = 0;
    }
    if (buffer == nullptr || count < 0) {
        return kXpErrFileInvalidArg;
    }
    const int64_t size = ContentSize();
    if (position_ < 0 || position_ >= size) {
        return kXpErrFileEof;
    }
    // Content is copied from the block in memory, up to its end. With a size of 100 and position
    // 90, a request for 20 bytes yields 10 and moves the position to 100; the next call returns
    // kXpErrFileEof.
    const int64_t n = std::min(count, size - position_);
    std::memcpy(buffer, &block_[kContentField + static_cast<size_t>(position_)],
                static_cast<size_t>(n));
    position_ += n;
    if (bytesRead != nullptr) {
        *bytesRead = n;
    }
    return kXpOk;
}

XpResult XpDiskCacheFile::Write(const void* buffer, int64_t count, int64_t* bytesWritten) {
    if (bytesWritten != nullptr) {
        *bytesWritten = 0;
    }
    if (buffer == nullptr || count < 0) {
        return kXpErrFileInvalidArg;
    }
    // Written as a subtraction so that position plus count cannot overflow. With 4096 bytes of
    // room, 96 bytes at position 4000 fit and 97 are refused; a request that does not fit is not
    // written in part.
    if (position_ < 0 || position_ > kMaxContentSize - count) {
        return kXpErrDiskFull;
    }
    // Position, size and content are saved before the change, because the block in memory is
    // altered first and a failed write to disk must be undone.
    const int64_t oldPosition = position_;
    const int64_t oldSize = ContentSize();
    std::array<uint8_t, kMaxContentSize> oldContent;
    std::memcpy(oldContent.data(), &block_[kContentField], oldContent.size());
    std::memcpy(&block_[kContentField + static_cast<size_t>(position_)], buffer,
                static_cast<size_t>(count));
    position_ += count;
    // The size grows only when the write went past the old end. Writing 10 bytes at position 95 of
    // 100 makes it 105; writing them at position 20 leaves it at 100.
    if (oldSize < position_) {
        SetContentSize(position_);
    }
    const XpResult written = WriteBlock();
    // The old state is put back in memory and written once more, since part of the new block may
    // have reached the file. The result of that second write is ignored: the caller gets the error
    // of the first.
    if (written != kXpOk) {
        position_ = oldPosition;
        SetContentSize(oldSize);
        std::memcpy(&block_[kContentField], oldContent.data(), oldContent.size());
        (void)WriteBlock();
        return written;
    }
    if (bytesWritten != nullptr) {
        *bytesWritten = count;
    }
    return kXpOk;
}

XpResult XpDiskCacheFile::Flush() {
    const XpResult written = WriteBlock();
    if (written != kXpOk) {
        return written;
    }
    // WriteBlock has released the lock by now, so it is taken again. The flush concerns the shared
    // data file and thus the other entries' blocks too.
    XpSingleLock lock(fileLock_);
    return dataFile_->Flush();
}

XpResult XpDiskCacheFile::Seek(int64_t offset, int32_t origin) {
    // Any resulting position is accepted, even a negative one or one past the end; Read and Write
    // check it when they use it. From the end, offset -10 with a content size of 100 gives 90.
    if (origin == kXpSeekCurrent) {
        position_ += offset;
    } else if (origin == kXpSeekEnd) {
        position_ = ContentSize() + offset;
    } else {
        position_ = offset;
    }
    return kXpOk;
}

XpResult XpDiskCacheFile::SetSize(int64_t size) {
    if (size < 0) {
        return kXpErrFileInvalidArg;
    }
    const int64_t current = ContentSize();
    // Shrinking changes the size alone and leaves position_ where it is, so a later Read at or
    // beyond the new end gets kXpErrFileEof.
    if (size <= current) {
        SetContentSize(size);
        return WriteBlock();
    }
    // Growing borrows Write: the position moves to the present end, zeros are appended and the
    // caller's position comes back, also on failure. Going from 10 to 30 bytes writes 20 zeros at
    // position 10. A size beyond the limit is refused by Write before it copies anything.
    const int64_t position = position_;
    position_ = current;
    const std::array<uint8_t, kMaxContentSize> zeros{};
    const XpResult written = Write(zeros.data(), size - current, nullptr);
    position_ = position;
    return written;
}

bool XpDiskCacheFile::IsValid() const {
    int64_t creation = 0, modification = 0;
    // The times must be equal, not just no newer, so a source replaced by an older file counts as
    // changed too. A source whose status cannot be read makes the entry invalid.
    return constructed_ == kXpOk && SourceTimes(sourcePath_, &creation, &modification) &&
           creation == GetInt64(&block_[kCreationField]) &&
           modification == GetInt64(&block_[kModificationField]);
}

// --- The cache ---

bool XpDiskCache::Key::operator<(const Key& other) const {
    // Orders by entry name first and by path within one name, both by code units. Times and size
    // take no part, so a lookup with a changed source's new times still finds its existing entry.
    const int byName = name.GetView().compare(other.name.GetView());
    return byName != 0 ? byName < 0 : path.GetView() < other.path.GetView();
}

namespace {

// The entry name as a string shared with the keys read before it on this thread that have the
// same one (a cache holds entries of one or two names): the last few names are kept.
XpStringT SharedEntryName(std::u16string_view name) {
    constexpr size_t kKept = 4;
    // Each thread has its own four slots, so no lock is needed. A name not found replaces the slot
    // at next, which runs 0, 1, 2, 3 and then 0 again, so a fifth different name pushes out the
    // first.
    thread_local XpStringT kept[kKept];
    thread_local size_t next = 0;
    for (const XpStringT& known : kept) {
        if (known.GetView() == name) {
            return known;
        }
    }
    kept[next] = XpStringT(name);
    const XpStringT& made = kept[next];
    next = (next + 1) % kKept;
    return made;
}

}  // namespace

XpDiskCache::Key XpDiskCache::KeyOfHeader(const uint8_t* header) {
    Key key;
    // The header is taken as it stands, without a check. Whether the block really fits a source is
    // decided when Open constructs a stream on it.
    key.path.Assign(GetText(header + kPathField, kPathUnits));
    key.name = SharedEntryName(GetText(header + kNameField, kNameUnits));
    key.creation = GetInt64(header + kCreationField);
    key.modification = GetInt64(header + kModificationField);
    key.access = GetInt64(header + kAccessField);
    key.size = GetInt64(header + kSizeField);
    return key;
}

void XpDiskCache::HeaderOfKey(const Key& key, uint8_t* header) {
    // Clearing the whole header first puts zeros into the unused ranges, 1024 to 1031 and 1128 to
    // 2047. SaveIndex reuses one buffer for its records, and remains of the previous one would
    // otherwise stay in it.
    std::memset(header, 0, kHeader);
    PutText(header + kPathField, kPathUnits, key.path.GetView());
    PutText(header + kNameField, kNameUnits, key.name.GetView());
    PutInt64(header + kCreationField, key.creation);
    PutInt64(header + kModificationField, key.modification);
    PutInt64(header + kAccessField, key.access);
    PutInt64(header + kSizeField, key.size);
}

XpDiskCache::XpDiskCache(const XpStringT& folder, const XpStringT& name, const XpStringT& firstPart,
                         const XpStringT& secondPart) {
    XpStringT base = folder;
    // A folder that does not exist is not created; the cache then lives in the temporary folder.
    if (!XpDirectoryExists(base)) {
        base = XpGetSpecialFolderPath(kXpSpecialFolderTemporary, true);
    }
    XpStringT fileName = name;
    // Empty parts add no underscore. The name "thumbs" with the parts "a" and "" gives "thumbs_a",
    // and the data file is then called ".thumbs_a".
    for (const XpStringT* part : {&firstPart, &secondPart}) {
        if (!part->IsEmpty()) {
            if (!fileName.IsEmpty()) {
                fileName += u"_";
            }
            fileName += *part;
        }
    }
    Start(XpPathCombine(base, XpStringT(u".") + fileName));
}

XpDiskCache::XpDiskCache(const XpStringT& dataFilePath) {
    Start(dataFilePath);
}

void XpDiskCache::Start(const XpStringT& dataFilePath) {
    (void)OpenDataFile(dataFilePath);
    loaded_ = false;
    // Held until loader_ is assigned, so a JoinLoader from another thread cannot see the handle
    // half set. The flag is cleared before the thread starts; done afterwards, it could wipe out
    // the true that a quick loader has already set.
    XpSingleLock lock(&threadLock_);
    loader_ = XpThreadHandle::Start([this]() -> uint32_t {
        WaitWhileLoaderHeld();
        // The scan is the fallback for an index that is missing, does not match or fails while
        // being read. loaded_ becomes true in either case, even when the scan fails too.
        if (LoadIndex() != kXpOk) {
            (void)RebuildIndex();
        }
        loaded_ = true;
        return 0;
    });
    if (!loader_) {
        // No thread: load here rather than never.
        if (LoadIndex() != kXpOk) {
            (void)RebuildIndex();
        }
        loaded_ = true;
    }
}

XpDiskCache::~XpDiskCache() {
    {
        // The order matters: the file is closed under its lock, so not in the middle of a seek and
        // read, and the index is written only after the loader has stopped filling the map.
        // Streams keep plain pointers to dataFile_ and fileLock_, so they must be gone before the
        // cache is.
        XpSingleLock lock(&fileLock_);
        (void)dataFile_.Close();
    }
    JoinLoader();
    (void)SaveIndex();
}

XpResult XpDiskCache::OpenDataFile(const XpStringT& path) {
    // MoveTo calls this while it already holds fileLock_, so the lock has to allow the same thread
    // to enter twice.
    XpSingleLock lock(&fileLock_);
    dataPath_ = path;
    return dataFile_.OpenPath(path, kXpFileReadWrite | kXpFileRandomAccess);
}

void XpDiskCache::JoinLoader() {
    // Start holds the same lock while it sets the handle. A caller must hold neither mapLock_ nor
    // fileLock_ here: the loader takes both in turn, and each side would wait for the other.
    XpSingleLock lock(&threadLock_);
    (void)loader_.Join();  // kXpErrInvalidHandle when none runs; the loader's result is 0
}

XpStringT XpDiskCache::GetCachePath() const {
    XpSingleLock lock(&fileLock_);
    return dataPath_;
}

XpStringT XpDiskCache::GetIndexPath() const {
    // Derived from the data file's path on each call, so it follows when MoveTo changes that path.
    return GetCachePath() + u".idx";
}

XpSharedPtr<XpAbstractFile> XpDiskCache::Open(const XpStringT& sourcePath,
                                              const XpStringT& entryName, bool readOnly) {
    // A source whose path or name does not fit the header never gets a block.
    if (!FitsTheHeader(sourcePath, entryName)) {
        return XpSharedPtr<XpAbstractFile>();
    }
    // Writing may add a block. Before the map is complete, an entry that exists but is not loaded
    // yet would look missing and get a second block.
    if (!readOnly) {
        JoinLoader();
    }
    Key key;
    key.path.Assign(sourcePath.GetView());
    key.name = entryName;
    (void)SourceTimes(sourcePath, &key.creation, &key.modification);

    // Where both locks are held, mapLock_ comes first and fileLock_ second, here as in RemoveEntry
    // and MoveLastBlock; the stream constructors below take fileLock_ as well. The reverse order
    // could deadlock. Keeping mapLock_ to the end also stops two threads from adding two blocks
    // for one source.
    XpSingleLock mapLock(&mapLock_);
    const auto found = entries_.find(key);
    if (found != entries_.end()) {
        XpSharedPtr<XpDiskCacheFile> entry =
            XpMakeShared<XpDiskCacheFile>(sourcePath, entryName, &dataFile_, &fileLock_,
                                          found->second, XpDiskCacheFile::Block::kExisting);
        // A reader gets the entry only while the source's times still match. An outdated one
        // counts as a miss but stays in the map, so that a later writing open can reuse its block.
        if (readOnly) {
            return entry->IsValid() ? XpSharedPtr<XpAbstractFile>(entry)
                                    : XpSharedPtr<XpAbstractFile>();
        }
        if (entry->GetConstructionResult() == kXpOk) {
            return XpSharedPtr<XpAbstractFile>(entry);
        }
        // The block names another source or is damaged: the entry gets a new block.
        entries_.erase(found);
    } else if (readOnly) {
        return XpSharedPtr<XpAbstractFile>();
    }

    int64_t offset = 0;
    {
        XpSingleLock fileLock(&fileLock_);
        const int64_t size = dataFile_.GetSize();
        if (size < 0) {
            return XpSharedPtr<XpAbstractFile>();
        }
        // Rounds the file size up to a block boundary, so a new block never overlaps an incomplete
        // tail. A size of 12288 gives 12288, the start of block 2; a size of 13000 gives 18432,
        // the start of block 3.
        offset = (size + kBlock - 1) / kBlock * kBlock;
        if (dataFile_.SetSize(offset + kBlock) != kXpOk) {
            return XpSharedPtr<XpAbstractFile>();
        }
    }
    XpSharedPtr<XpDiskCacheFile> entry = XpMakeShared<XpDiskCacheFile>(
        sourcePath, entryName, &dataFile_, &fileLock_, offset, XpDiskCacheFile::Block::kCreate);
    if (entry->GetConstructionResult() != kXpOk) {
        // No block that nothing names is left behind.
        XpSingleLock fileLock(&fileLock_);
        (void)dataFile_.SetSize(offset);
        return XpSharedPtr<XpAbstractFile>();
    }
    // Entered only once the block is on disk, so the map never names a block whose creation
    // failed.
    entries_.emplace(key, offset);
    return XpSharedPtr<XpAbstractFile>(entry);
}

bool XpDiskCache::IsUpToDate(const XpStringT& sourcePath, const XpStringT& entryName) {
    if (!FitsTheHeader(sourcePath, entryName)) {
        return false;
    }
    Key key;
    key.path.Assign(sourcePath.GetView());
    key.name = entryName;
    int64_t creation = 0, modification = 0;
    // The first pass may find the entry in a map that is still being filled and then answers
    // without waiting. A miss proves nothing until the loader is done, so the second pass looks
    // again after the join.
    for (int attempt = 0; attempt < 2; ++attempt) {
        {
            XpSingleLock lock(&mapLock_);
            const auto found = entries_.find(key);
            if (found != entries_.end()) {
                return SourceTimes(sourcePath, &creation, &modification) &&
                       creation == found->first.creation &&
                       modification == found->first.modification;
            }
        }
        // Reached after the inner scope has released mapLock_. The loader needs that lock to add
        // its entries, so joining with it held would never end.
        if (attempt == 0) {
            JoinLoader();
        }
    }
    return false;
}

XpResult XpDiskCache::LoadIndex() {
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(static_cast<size_t>(kRecordsPerRead * kIndexRecord));
    } catch (const std::bad_alloc&) {
        return kXpErrOutOfMemory;
    }
    const XpStringT dataPath = GetCachePath();
    const XpStringT indexPath = GetIndexPath();
    int64_t dataSize = 0, indexSize = -1;
    struct timespec dataTime {
    }, indexTime{};
    if (!FileStatus(dataPath, &dataSize, &dataTime)) {
        return kXpErrFileNotOpen;
    }
    const bool indexed = FileStatus(indexPath, &indexSize, &indexTime);
    // The counts are whole blocks and whole records: 61440 bytes of data are 10 blocks and need an
    // index of 20560 to 22615 bytes. The times must agree to the nanosecond, which works because
    // SaveIndex copies the data file's time onto the index.
    if (!indexed || dataSize / kBlock != indexSize / kIndexRecord ||
        dataTime.tv_sec != indexTime.tv_sec || dataTime.tv_nsec != indexTime.tv_nsec) {
        return kXpErrFileNotOpen;
    }

    XpFile index(indexPath);
    const XpResult opened = index.Open(kXpFileRead | kXpFileSequential);
    if (opened != kXpOk) {
        return opened;
    }
    XpResult result = kXpOk;
    for (;;) {
        int64_t got = 0;
        const XpResult read = index.Read(buffer.data(), static_cast<int64_t>(buffer.size()), &got);
        {
            XpSingleLock lock(&mapLock_);
            for (int64_t at = 0; at + kIndexRecord <= got; at += kIndexRecord) {
                // emplace keeps an entry that is already there, so of two records with the same
                // name and path the first one counts. The lock is taken for one batch at a time,
                // which lets read-only opens in between.
                entries_.emplace(KeyOfHeader(&buffer[static_cast<size_t>(at)]),
                                 GetInt64(&buffer[static_cast<size_t>(at + kHeader)]));
            }
        }
        if (read == kXpErrFileEof || (read == kXpOk && got == 0)) {
            break;
        }
        // Entries from earlier batches stay in the map after a read error. The error result makes
        // Start call RebuildIndex, which clears them.
        if (read != kXpOk) {
            result = read;
            break;
        }
    }
    (void)index.Close();
    (void)XpFileDeletePermanently(indexPath);
    return result;
}

XpResult XpDiskCache::RebuildIndex() {
    {
        // Drops what a failed LoadIndex may have added; emplace below would otherwise keep those
        // entries in place of the scanned ones.
        XpSingleLock lock(&mapLock_);
        entries_.clear();
    }
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(static_cast<size_t>(kRecordsPerRead * kBlock));
    } catch (const std::bad_alloc&) {
        return kXpErrOutOfMemory;
    }
    for (int64_t offset = 0;;) {
        int64_t got = 0;
        XpResult read;
        {
            // The lock is given up after each batch so that streams can use the data file during a
            // long scan. They move its position, which is why each round seeks to its own offset
            // again.
            XpSingleLock lock(&fileLock_);
            read = dataFile_.Seek(offset, kXpSeekBegin);
            if (read == kXpOk) {
                read = dataFile_.Read(buffer.data(), static_cast<int64_t>(buffer.size()), &got);
            }
        }
        {
            XpSingleLock lock(&mapLock_);
            for (int64_t at = 0; at + kBlock <= got; at += kBlock) {
                // The block's place is the batch's offset plus the place within the batch: the
                // third block of the second batch lies at 614400 + 12288 = 626688.
                entries_.emplace(KeyOfHeader(&buffer[static_cast<size_t>(at)]), offset + at);
            }
        }
        offset += got / kBlock * kBlock;
        if (read == kXpErrFileEof || (read == kXpOk && got == 0)) {
            return kXpOk;
        }
        if (read != kXpOk) {
            return read;
        }
    }
}

XpResult XpDiskCache::SaveIndex() {
    const XpStringT dataPath = GetCachePath();
    const XpStringT indexPath = GetIndexPath();
    int64_t dataSize = 0;
    struct timespec dataTime {};
    // Size and time are taken from the file on disk, so the data file must be closed and unchanged
    // from here on; a later change would make the index useless at the next start.
    if (!FileStatus(dataPath, &dataSize, &dataTime)) {
        return kXpErrFileNotFound;
    }
    XpFile index(indexPath);
    XpResult result = index.Open(kXpFileWrite | kXpFileSequential);
    if (result != kXpOk) {
        return result;
    }
    {
        XpSingleLock lock(&mapLock_);
        std::vector<uint8_t> records;
        records.reserve(static_cast<size_t>(kRecordsPerRead * kIndexRecord));
        uint8_t record[kIndexRecord];
        for (auto it = entries_.begin(); it != entries_.end() && result == kXpOk; ++it) {
            // An offset outside the data file names no block there, so the entry gets no record.
            if (it->second < 0 || it->second >= dataSize) {
                continue;
            }
            HeaderOfKey(it->first, record);
            PutInt64(record + kHeader, it->second);
            records.insert(records.end(), record, record + kIndexRecord);
            // Records are gathered and written 100 at a time; the remainder follows after the
            // loop. A failed write ends the loop through its condition.
            if (records.size() >= static_cast<size_t>(kRecordsPerRead * kIndexRecord)) {
                result = index.Write(records.data(), static_cast<int64_t>(records.size()), nullptr);
                records.clear();
            }
        }
        if (result == kXpOk && !records.empty()) {
            result = index.Write(records.data(), static_cast<int64_t>(records.size()), nullptr);
        }
    }
    const XpResult closed = index.Close();
    if (result == kXpOk) {
        result = closed;
    }
    if (result == kXpOk) {
        // The index takes over the data file's modification time, the mark LoadIndex checks, while
        // its access time is left alone. This has to follow the close, because writing sets the
        // modification time anew.
        const struct timespec times[2] = {{0, UTIME_OMIT}, dataTime};
        if (::utimensat(AT_FDCWD, XpToUtf8(indexPath).c_str(), times, 0) != 0) {
            result = XpResultFromErrno(errno);
        }
    }
    // An index that is incomplete or lacks the right time is removed, and the next start scans the
    // data file instead.
    if (result != kXpOk) {
        (void)XpFileDeletePermanently(indexPath);
    }
    return result;
}

XpResult XpDiskCache::MoveTo(const XpStringT& folder) {
    if (!XpDirectoryExists(folder)) {
        return kXpErrMoveFailed;
    }
    // The loader is joined before fileLock_ is taken, since its scan needs that lock. The map
    // needs no change afterwards, because the blocks keep their offsets in the copied file.
    JoinLoader();
    XpSingleLock lock(&fileLock_);
    const XpStringT oldPath = dataPath_;
    const XpStringT newPath = XpPathCombine(folder, XpPathGetFileName(oldPath));
    if (newPath == oldPath) {
        return kXpOk;
    }
    if (XpFileExists(oldPath)) {
        // The name is claimed exclusively first, so an existing file is never overwritten.
        const XpResult claimed = XpFileCreateNew(newPath);
        if (claimed != kXpOk) {
            return claimed;
        }
        // The copy is made while the old file is still open and in use, so a failure up to here
        // leaves the cache working at its old place. Holding fileLock_ keeps streams from writing
        // blocks meanwhile.
        const XpResult copied = XpFileCopy(oldPath, newPath, nullptr);
        if (copied != kXpOk) {
            (void)XpFileDeletePermanently(newPath);
            return copied;
        }
    }
    (void)dataFile_.Close();
    (void)XpFileDeletePermanently(oldPath);
    (void)XpFileDeletePermanently(oldPath + u".idx");
    // Opens the same dataFile_ object again, so streams that point to it go on with the new file.
    return OpenDataFile(newPath);
}

XpResult XpDiskCache::RemoveEntry(const XpStringT& sourcePath, const XpStringT& entryName) {
    JoinLoader();
    int64_t freed = 0;
    {
        XpSingleLock mapLock(&mapLock_);
        Key key;
        key.path.Assign(sourcePath.GetView());
        key.name = entryName;
        const auto found = entries_.find(key);
        if (found == entries_.end()) {
            return kXpErrFileNotFound;
        }
        freed = found->second;
        {
            XpSingleLock fileLock(&fileLock_);
            // Clearing the first byte of the path is enough to free the block when the path starts
            // with "/": its bytes 2F 00 become 00 00, and GetText then reads an empty path.
            const uint8_t zero = 0;
            XpResult written = dataFile_.Seek(freed, kXpSeekBegin);
            if (written == kXpOk) {
                written = dataFile_.Write(&zero, 1, nullptr);
            }
            if (written != kXpOk) {
                return written;
            }
        }
        // Erased only after the block was marked free on disk, so a failed write leaves the map
        // and the file in agreement.
        entries_.erase(found);
    }
    return MoveLastBlock(freed);
}

// Moves the last block over the freed one and shortens the data file by a block, so that a
// later scan finds no second copy of the moved entry.
XpResult XpDiskCache::MoveLastBlock(int64_t freedOffset) {
    // Both locks stay held throughout, so Open cannot look up the old offset of the last block
    // while it is being moved.
    XpSingleLock mapLock(&mapLock_);
    XpSingleLock fileLock(&fileLock_);
    const int64_t size = dataFile_.GetSize();
    if (size <= 0) {
        return kXpErrFileNotOpen;
    }
    // Finds the start of the last block: a size of 18432 gives 18431 / 6144 = 2 and so 12288.
    // Without the minus one, a file of whole blocks would give its own end.
    const int64_t last = (size - 1) / kBlock * kBlock;
    if (last > freedOffset) {
        std::vector<uint8_t> block(static_cast<size_t>(kBlock));
        XpResult moved = dataFile_.Seek(last, kXpSeekBegin);
        if (moved == kXpOk) {
            moved = dataFile_.Read(block.data(), kBlock, nullptr);
        }
        if (moved == kXpOk) {
            moved = dataFile_.Seek(freedOffset, kXpSeekBegin);
        }
        if (moved == kXpOk) {
            moved = dataFile_.Write(block.data(), kBlock, nullptr);
        }
        if (moved != kXpOk) {
            return moved;
        }
        // The map is ordered by name and path, so the entry at this offset has to be searched for
        // one by one. Changing the offset is allowed in place, as it is the value and not part of
        // the key. It is done only after the copy has succeeded.
        for (auto& [key, offset] : entries_) {
            if (offset == last) {
                offset = freedOffset;
            }
        }
    }
    // If the freed block was itself the last, nothing was copied and the file is just cut there.
    // If the file already ends before the freed block, it is left as it is.
    if (last >= freedOffset) {
        return dataFile_.SetSize(last);
    }
    return kXpOk;
}

XpResult XpDiskCache::RemoveFolder(const XpStringT& folder) {
    JoinLoader();
    XpStringT prefix = folder;
    // The separator keeps a folder "/a" from matching paths in "/ab".
    XpPathAddTrailingSeparator(prefix);
    // The keys are copied out first, because RemoveEntry erases from the map, which would
    // invalidate the iterator of the loop below.
    std::vector<Key> doomed;
    {
        XpSingleLock lock(&mapLock_);
        for (const auto& [key, offset] : entries_) {
            const std::u16string_view path = key.path.GetView();
            // Takes only files directly in the folder: for the prefix "/a/", "/a/x.png" matches,
            // while "/a/b/x.png" has another separator after the prefix and stays.
            if (path.size() > static_cast<size_t>(prefix.GetLength()) &&
                path.substr(0, static_cast<size_t>(prefix.GetLength())) == prefix.GetView() &&
                path.find(u'/', static_cast<size_t>(prefix.GetLength())) == path.npos) {
                doomed.push_back(key);
            }
        }
    }
    for (const Key& key : doomed) {
        const XpResult removed = RemoveEntry(XpStringT(key.path.GetView()), key.name);
        // Stops at the first failure; entries removed before it stay removed, and the remaining
        // ones are not tried.
        if (removed != kXpOk) {
            return removed;
        }
    }
    return kXpOk;
}
