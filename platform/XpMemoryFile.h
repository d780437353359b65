// XpMemoryFile, the stream over a growable block of memory that the file owns or borrows, so
// that code written for streams (encoders, decoders, tag writers) works in memory; and
// XpFileTime, the three times such a file keeps. One memory file is used by one thread at a
// time.
#pragma once

#include "platform/XpAbstractFile.h"

// Creation, modification and access time, stamped with the current time.
class XpFileTime {
  public:
    void StampAllTimes();
    void StampModificationAndAccessTime();
    void StampAccessTime();

  protected:
    XpDateTime creationTime_;
    XpDateTime modificationTime_;
    XpDateTime accessTime_;
};

enum class XpBufferOwnership {
    kNone,      // no buffer
    kOwned,     // the file frees the buffer (allocated with malloc)
    kBorrowed,  // the caller's buffer; the file never frees or reallocates it
};

class XpMemoryFile : public XpAbstractFile, public XpFileTime {
  public:
    XpMemoryFile();
    // Over `size` bytes at `data`, as Attach.
    XpMemoryFile(void* data, int64_t size, XpBufferOwnership ownership);
    // A byte order of 1 or 2 becomes the file's; other values leave it without one.
    explicit XpMemoryFile(int32_t byteOrder);
    XpMemoryFile(void* data, int64_t size, XpBufferOwnership ownership, int32_t byteOrder);
    ~XpMemoryFile() override;

    // "Memory File(" + the buffer's address + ")".
    XpStringT GetTitle() const override;
    int64_t GetSize() const override { return size_; }
    // Always 0.
    [[nodiscard]] XpResult GetTimes(XpDateTime* creation, XpDateTime* modification,
                                    XpDateTime* access) const override;
    bool IsReadOnly() const override { return false; }
    bool IsHidden() const override { return false; }

    // With the write bit the contents are emptied; always 0.
    [[nodiscard]] XpResult Open(int32_t flags) override;
    XpResult Close() override;
    // Reads what there is from the position: 0 also when fewer bytes than asked remain,
    // kXpErrFileEof at or beyond the end.
    [[nodiscard]] XpResult Read(void* buffer, int64_t count, int64_t* bytesRead) override;
    // Grows the buffer in 64 KiB steps (kXpErrDiskFull when it cannot, data unchanged); bytes
    // between the old end and a position beyond it become zero. A borrowed buffer that is too
    // small is copied into an owned one, never reallocated.
    [[nodiscard]] XpResult Write(const void* buffer, int64_t count, int64_t* bytesWritten) override;
    [[nodiscard]] XpResult Flush() override { return kXpOk; }
    // The position may lie beyond the end but never before the beginning
    // (kXpErrFileInvalidArg, position unchanged).
    [[nodiscard]] XpResult Seek(int64_t offset, int32_t origin) override;
    int64_t Tell() const override { return position_; }
    // kXpErrFileNotOpen without a buffer, kXpErrOutOfMemory when it cannot grow. New bytes are
    // zero; a position beyond the new end is pulled back to it.
    [[nodiscard]] XpResult SetSize(int64_t size) override;

    uint8_t* GetBuffer() const { return buffer_; }
    int64_t GetCapacity() const { return capacity_; }
    XpBufferOwnership GetOwnership() const { return ownership_; }
    // The file holds `size` bytes at `data` from now on; an owned buffer held before is freed.
    // Position and times are kept. Always 0.
    [[nodiscard]] XpResult Attach(void* data, int64_t size, XpBufferOwnership ownership);
    // Frees an owned buffer and empties the file; returns a borrowed buffer, null otherwise.
    void* Detach();
    // Forgets the buffer without freeing it and empties the file.
    void Reset();
    // The next multiple of 64 KiB strictly above n.
    static int64_t RoundCapacity(int64_t n) { return n - n % 65536 + 65536; }

  private:
    // Makes room for `needed` bytes; false when the memory cannot be had (nothing changed).
    [[nodiscard]] bool Reserve(int64_t needed);

    int64_t size_ = 0;
    int64_t capacity_ = 0;
    int64_t position_ = 0;
    uint8_t* buffer_ = nullptr;
    XpBufferOwnership ownership_ = XpBufferOwnership::kNone;
};
