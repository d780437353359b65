// A file on disk mapped into the address space (mmap), for callers that need the bytes of a
// whole file or of a range of it without reading them. XpMemoryMappedFile is a handle to a
// shared file record and XpMemoryMappedFile::View a handle to a shared view record: copies
// share the record, and a view keeps its file record alive. Records are released with atomic
// counts, so handles may be copied and dropped on any thread; one handle object is used by one
// thread at a time.
#pragma once

#include <cstdint>

#include "platform/XpResult.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

// Sharing modes of a mapped file.
constexpr int32_t kXpMapShared = 0;
constexpr int32_t kXpMapCopyOnWrite = 1;  // writes land in private pages
constexpr int32_t kXpMapExclusive = 2;

// Access of a view.
constexpr int32_t kXpViewRead = 0;
constexpr int32_t kXpViewReadWrite = 1;
constexpr int32_t kXpViewNoAccess = 2;

class XpMemoryMappedFile {
  public:
    class View;

    XpMemoryMappedFile() = default;

    // Makes a new file record and maps the file: `size` bytes (0: the whole file; a larger
    // size grows a file opened for writing), read and write when `write` is 1 (the file is
    // created when missing), else read only (the file must exist). kXpErrFileInvalid for an
    // empty file; otherwise 0 or the mapped system error. Write-through cannot be asked of a
    // mapping on this system and is ignored; `randomAccess` becomes the paging hint of views.
    [[nodiscard]] XpResult Open(const XpStringT& path, int64_t size, int32_t write, int32_t mode,
                                int32_t writeThrough, int32_t randomAccess);
    // Attaches the view to this file and maps it; kXpErrFileNotOpen when never opened.
    [[nodiscard]] XpResult MapView(View& view) const;
    // Maps the file again from the stored values; kXpErrFileNotOpen without a record.
    [[nodiscard]] XpResult Reopen();
    // Releases the mapping (views keep their pages); kXpErrFileNotOpen without a record.
    [[nodiscard]] XpResult Close();
    XpStringT GetPath() const;
    // The mapped length; -1 without a record.
    int64_t GetSize() const;

  private:
    struct FileRecord;
    XpSharedPtr<FileRecord> record_;
};

class XpMemoryMappedFile::View {
  public:
    // A wanted range of `size` bytes at `offset` (size 0: to the end of the file), mapped at
    // `preferredBase` when that is given and free, with the access and copy-on-write flag.
    explicit View(int64_t offset = 0, uint64_t size = 0, void* preferredBase = nullptr,
                  int32_t access = kXpViewRead, int32_t copyOnWrite = 0);

    // The first byte of the wanted range; null when not mapped.
    uint8_t* GetAddress() const;
    int64_t GetOffset() const;
    uint64_t GetSize() const;

    // Attaches the view to another file and maps it again.
    [[nodiscard]] XpResult SetFile(const XpMemoryMappedFile& file);
    // Change the wanted range: moved inside the mapped pages while it fits, else mapped anew.
    // kXpErrFileNotOpen when the view is not mapped.
    [[nodiscard]] XpResult SetOffset(int64_t offset);
    [[nodiscard]] XpResult Seek(int32_t delta);
    [[nodiscard]] XpResult SetSize(uint64_t size);
    // Write the wanted range to disk, lock it in memory, unlock it.
    [[nodiscard]] XpResult FlushView();
    [[nodiscard]] XpResult LockView();
    [[nodiscard]] XpResult UnlockView();
    // Changes the protection of the wanted range: read and write (copy-on-write only where the
    // pages are private: kXpErrNotSupported over shared pages), no access, or read only.
    [[nodiscard]] XpResult SetProtection(int32_t access, int32_t copyOnWrite);

  private:
    friend class XpMemoryMappedFile;
    struct ViewRecord;
    XpSharedPtr<ViewRecord> record_;
};
