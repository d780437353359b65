// The persistent store of small records derived from files (the browser keeps a JPEG thumbnail
// and a histogram of each picture in it), keyed by the source file's path and a short entry
// name. It lives in two hidden files: a data file of blocks of 6144 bytes, one block per entry
// (a 2048-byte header naming the source, its times and the content size, then at most 4096 bytes
// of content), and beside it an index ("<data file>.idx") that lists the entries with their
// block offsets, so that opening needs no scan. The index is read on a thread of its own when the
// cache is made, deleted once read, and written again when the cache goes; when it is missing or
// does not match the data file, the loader scans the data file instead. An entry is valid while
// the source's creation and modification times equal the times recorded with it.
//
// Any thread may open, read and write entries, also while the loader runs: the data file is
// guarded by one lock (each block transfer is one seek and one read or write under it) and the
// entries by another. An entry stream (XpDiskCacheFile) is used by one thread at a time and must
// be released before its cache is destroyed, and before a removal.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>

#include "platform/XpAbstractFile.h"
#include "platform/XpCompactText.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpFile.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpThreadHandle.h"

// One entry of the cache as a stream over its block. Every change is written to the data file
// at once, so the block in memory and on disk are always equal.
class XpDiskCacheFile : public XpAbstractFile {
  public:
    static constexpr int64_t kBlockSize = 6144;
    static constexpr int64_t kHeaderSize = 2048;
    static constexpr int64_t kMaxContentSize = 4096;
    // Longest source path and entry name in UTF-16 code units.
    static constexpr int32_t kMaxPathLength = 511;
    static constexpr int32_t kMaxNameLength = 31;

    enum class Block {
        kCreate,    // a new block: the header is written with the path and the name, no content
        kExisting,  // the block is read and must name the same source (compared without case)
    };

    // The construction result tells whether the block can be used (GetConstructionResult).
    XpDiskCacheFile(const XpStringT& sourcePath, const XpStringT& entryName, XpFile* dataFile,
                    XpCriticalSection* fileLock, int64_t blockOffset, Block block);
    ~XpDiskCacheFile() override;

    // "Cache of <source path>".
    XpStringT GetTitle() const override;
    // The content size.
    int64_t GetSize() const override;
    // The times recorded in the header.
    [[nodiscard]] XpResult GetTimes(XpDateTime* creation, XpDateTime* modification,
                                    XpDateTime* access) const override;
    // Reads the block again, then records the given times (the others stay) and writes it.
    [[nodiscard]] XpResult SetTimes(const XpDateTime* creation, const XpDateTime* modification,
                                    const XpDateTime* access) override;
    bool IsReadOnly() const override { return false; }
    bool IsHidden() const override { return false; }

    // Starts at the beginning of the content. With the write flag the source's current times are
    // recorded and the content emptied. kXpErrOpenFailed for a free block.
    [[nodiscard]] XpResult Open(int32_t flags) override;
    XpResult Close() override;
    // kXpErrFileInvalidArg without a buffer; kXpErrFileEof at or beyond the end of the content.
    [[nodiscard]] XpResult Read(void* buffer, int64_t count, int64_t* bytesRead) override;
    // kXpErrFileInvalidArg without a buffer; kXpErrDiskFull when the content would pass 4096
    // bytes. A block that cannot be written leaves the content as it was.
    [[nodiscard]] XpResult Write(const void* buffer, int64_t count, int64_t* bytesWritten) override;
    // Writes the block.
    [[nodiscard]] XpResult Flush() override;
    // From the content's beginning (0), the position (1) or the content's end (2).
    [[nodiscard]] XpResult Seek(int64_t offset, int32_t origin) override;
    int64_t Tell() const override { return position_; }
    // Shortens the content, or lengthens it with zero bytes up to 4096.
    [[nodiscard]] XpResult SetSize(int64_t size) override;

    // The block could be used and the source's current times equal the recorded ones.
    bool IsValid() const;
    XpResult GetConstructionResult() const { return constructed_; }

  private:
    [[nodiscard]] XpResult ReadBlock();
    XpResult WriteBlock();
    int64_t ContentSize() const;
    void SetContentSize(int64_t size);

    XpStringT sourcePath_;
    XpFile* dataFile_;
    XpCriticalSection* fileLock_;
    int64_t offset_;
    int64_t position_ = 0;
    std::array<uint8_t, kBlockSize> block_{};
    XpResult constructed_ = kXpOk;
};

class XpDiskCache {
  public:
    // The data file is ".<name>_<first part>_<second part>" (empty parts and their "_" left out)
    // in the folder, or in the temporary folder when the folder does not exist.
    XpDiskCache(const XpStringT& folder, const XpStringT& name, const XpStringT& firstPart,
                const XpStringT& secondPart);
    // The data file's path given whole.
    explicit XpDiskCache(const XpStringT& dataFilePath);
    // Closes the data file, waits for the loader and writes the index.
    virtual ~XpDiskCache();
    XpDiskCache(const XpDiskCache&) = delete;
    XpDiskCache& operator=(const XpDiskCache&) = delete;

    // The entry of the source and name, or an empty pointer. Read only: never waits for the
    // loader, never creates, and gives only a valid entry. Otherwise: waits for the loader, gives
    // an existing entry whatever its times, and creates a missing one. A path of more than 511
    // or a name of more than 31 code units never has an entry.
    XpSharedPtr<XpAbstractFile> Open(const XpStringT& sourcePath, const XpStringT& entryName,
                                     bool readOnly);
    // The entry exists and the times it was made with equal the source's current times.
    bool IsUpToDate(const XpStringT& sourcePath, const XpStringT& entryName);
    // The loader has finished.
    bool IsLoaded() const { return loaded_.load(); }

    // Moves the data file into the folder (kXpErrMoveFailed when it is no folder); a file of the
    // same name there is never overwritten.
    [[nodiscard]] XpResult MoveTo(const XpStringT& folder);
    XpStringT GetCachePath() const;
    XpStringT GetIndexPath() const;

    // Frees the entry's block, moves the last block into its place and shortens the data file by
    // one block. kXpErrFileNotFound without such an entry.
    [[nodiscard]] XpResult RemoveEntry(const XpStringT& sourcePath, const XpStringT& entryName);
    // Removes every entry of a file directly in the folder; stops at the first failure.
    [[nodiscard]] XpResult RemoveFolder(const XpStringT& folder);

    // Waits for the loader to finish.
    void JoinLoader();

  private:
    // An entry's key: the name and the path decide the order, the times and size ride along.
    // The index keeps one per cached file: the name (one of a few) is shared, the path exactly
    // sized.
    struct Key {
        XpStringT name;
        XpCompactText path;
        int64_t creation = 0;
        int64_t modification = 0;
        int64_t access = 0;
        int64_t size = 0;
        bool operator<(const Key& other) const;
    };

    void Start(const XpStringT& dataFilePath);
    XpResult OpenDataFile(const XpStringT& path);
    XpResult LoadIndex();
    XpResult RebuildIndex();
    XpResult SaveIndex();
    XpResult MoveLastBlock(int64_t freedOffset);
    static Key KeyOfHeader(const uint8_t* header);
    static void HeaderOfKey(const Key& key, uint8_t* header);

    XpFile dataFile_;
    XpStringT dataPath_;  // guarded by fileLock_
    mutable XpCriticalSection fileLock_;
    std::map<Key, int64_t> entries_;
    XpCriticalSection mapLock_;
    std::atomic<bool> loaded_{false};
    XpThreadHandle loader_;  // joined by JoinLoader
    XpCriticalSection threadLock_;
};

// Holds the loader of every cache made while the object lives before it reads the index, until
// Release or the object's end: tests see a cache whose index is not loaded yet. Release it before
// a held cache is destroyed (the destructor waits for the loader).
class XpDiskCacheLoaderHoldForTesting {
  public:
    XpDiskCacheLoaderHoldForTesting();
    ~XpDiskCacheLoaderHoldForTesting();
    XpDiskCacheLoaderHoldForTesting(const XpDiskCacheLoaderHoldForTesting&) = delete;
    XpDiskCacheLoaderHoldForTesting& operator=(const XpDiskCacheLoaderHoldForTesting&) = delete;
    void Release();
};
