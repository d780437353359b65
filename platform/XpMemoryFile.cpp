/*
 * Serves file operations from one block of memory, with a size, a capacity and a position that
 * reading, writing and seeking share. Write and SetSize obtain room through Reserve, which
 * replaces a borrowed block with an owned copy once it has to grow. Attach takes over a block and
 * Detach lets it go, freeing it only when owned. The file times are stamped by the operations
 * themselves.
 */
#include "platform/XpMemoryFile.h"

#include <cstdlib>
#include <cstring>

#include "platform/XpFormat.h"

void XpFileTime::StampAllTimes() {
    creationTime_ = XpDateTime::GetCurrentTime();
    // Copies the first value so that all three times are identical, which separate clock calls
    // would not ensure.
    modificationTime_ = creationTime_;
    accessTime_ = creationTime_;
}

void XpFileTime::StampModificationAndAccessTime() {
    modificationTime_ = XpDateTime::GetCurrentTime();
    accessTime_ = modificationTime_;
}

void XpFileTime::StampAccessTime() {
    accessTime_ = XpDateTime::GetCurrentTime();
}

XpMemoryFile::XpMemoryFile() {
    StampAllTimes();
}

XpMemoryFile::XpMemoryFile(void* data, int64_t size, XpBufferOwnership ownership) {
    (void)Attach(data, size, ownership);
    StampAllTimes();
}

XpMemoryFile::XpMemoryFile(int32_t byteOrder) {
    (void)SetByteOrder(byteOrder);
    StampAllTimes();
}

XpMemoryFile::XpMemoryFile(void* data, int64_t size, XpBufferOwnership ownership,
                           int32_t byteOrder) {
    (void)Attach(data, size, ownership);
    (void)SetByteOrder(byteOrder);
    StampAllTimes();
}

// Detach frees an owned block; a borrowed one stays with its owner, so the returned pointer can be
// dropped.
XpMemoryFile::~XpMemoryFile() {
    (void)Detach();
}

XpStringT XpMemoryFile::GetTitle() const {
    return XpFormat(u"Memory File(%32p)", static_cast<const void*>(buffer_));
}

XpResult XpMemoryFile::GetTimes(XpDateTime* creation, XpDateTime* modification,
                                XpDateTime* access) const {
    if (creation != nullptr) {
        *creation = creationTime_;
    }
    if (modification != nullptr) {
        *modification = modificationTime_;
    }
    if (access != nullptr) {
        *access = accessTime_;
    }
    return kXpOk;
}

XpResult XpMemoryFile::Open(int32_t flags) {
    (void)XpAbstractFile::Open(flags);
    StampAllTimes();
    // Opening for writing empties the file, which also moves the position to 0. Without a buffer
    // there is nothing to empty.
    if ((flags & kXpFileWrite) != 0 && buffer_ != nullptr) {
        (void)SetSize(0);
    }
    return kXpOk;
}

XpResult XpMemoryFile::Close() {
    // The contents stay in memory; only the access time changes.
    StampAccessTime();
    return kXpOk;
}

XpResult XpMemoryFile::Read(void* buffer, int64_t count, int64_t* bytesRead) {
    if (bytesRead != nullptr) {
        *bytesRead = 0;
    }
    if (buffer == nullptr || count <= 0) {
        return kXpErrFileInvalidArg;
    }
    if (position_ >= size_) {
        return kXpErrFileEof;
    }
    // A read across the end is shortened and still succeeds: at position 8 of 10, asking for 5
    // bytes gives 2, and the next read reports the end of the file.
    const int64_t n = count < size_ - position_ ? count : size_ - position_;
    std::memcpy(buffer, buffer_ + position_, static_cast<size_t>(n));
    position_ += n;
    StampAccessTime();
    if (bytesRead != nullptr) {
        *bytesRead = n;
    }
    return kXpOk;
}

// Makes room for `needed` bytes in total, not in addition. Pointers into the old block may be
// invalid afterwards.
bool XpMemoryFile::Reserve(int64_t needed) {
    if (buffer_ != nullptr && needed <= capacity_) {
        return true;
    }
    const int64_t capacity = RoundCapacity(needed);
    uint8_t* grown = nullptr;
    if (ownership_ == XpBufferOwnership::kOwned) {
        grown = static_cast<uint8_t*>(std::realloc(buffer_, static_cast<size_t>(capacity)));
    } else {
        // A borrowed block must not be passed to realloc, so its contents are copied and the
        // original is left to its owner. With no block yet, size_ is 0 and nothing is copied.
        grown = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(capacity)));
        if (grown != nullptr && size_ > 0) {
            std::memcpy(grown, buffer_, static_cast<size_t>(size_));
        }
    }
    // No field has changed yet and the old block is still valid, so the file survives a failed
    // growth intact.
    if (grown == nullptr) {
        return false;
    }
    buffer_ = grown;
    capacity_ = capacity;
    ownership_ = XpBufferOwnership::kOwned;
    return true;
}

XpResult XpMemoryFile::Write(const void* buffer, int64_t count, int64_t* bytesWritten) {
    if (bytesWritten != nullptr) {
        *bytesWritten = 0;
    }
    if (buffer == nullptr || count <= 0) {
        return kXpErrFileInvalidArg;
    }
    // The subtraction tests for overflow before the sum is formed for Reserve.
    if (count > INT64_MAX - position_ || !Reserve(position_ + count)) {
        return kXpErrDiskFull;
    }
    // A seek may go past the end; the gap is filled with zeros. With size 10 and position 15,
    // writing 5 bytes clears bytes 10 to 14 and makes the size 20.
    if (position_ > size_) {
        std::memset(buffer_ + size_, 0, static_cast<size_t>(position_ - size_));
    }
    std::memcpy(buffer_ + position_, buffer, static_cast<size_t>(count));
    position_ += count;
    if (position_ > size_) {
        size_ = position_;
    }
    StampModificationAndAccessTime();
    if (bytesWritten != nullptr) {
        *bytesWritten = count;
    }
    return kXpOk;
}

XpResult XpMemoryFile::Seek(int64_t offset, int32_t origin) {
    // An origin other than begin or end counts from the current position.
    const int64_t base = origin == kXpSeekBegin ? 0 : origin == kXpSeekEnd ? size_ : position_;
    // base is not negative, so only a positive offset can overflow, and that is tested by
    // subtraction.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && offset > INT64_MAX - base)) {
        return kXpErrFileInvalidArg;
    }
    position_ = base + offset;
    StampAccessTime();
    return kXpOk;
}

XpResult XpMemoryFile::SetSize(int64_t size) {
    if (buffer_ == nullptr) {
        return kXpErrFileNotOpen;
    }
    if (size < 0) {
        return kXpErrFileInvalidArg;
    }
    // Only an owned block is shrunk. A borrowed one goes through Reserve, which leaves it in place
    // while its capacity is enough, so just size_ drops.
    if (ownership_ == XpBufferOwnership::kOwned && RoundCapacity(size) < capacity_) {
        // Give memory back; a failed shrink keeps the larger block.
        const int64_t capacity = RoundCapacity(size);
        if (auto* smaller =
                static_cast<uint8_t*>(std::realloc(buffer_, static_cast<size_t>(capacity)))) {
            buffer_ = smaller;
            capacity_ = capacity;
        }
    } else if (!Reserve(size)) {
        return kXpErrOutOfMemory;
    }
    // Reused capacity may hold old bytes, so the added range is cleared.
    if (size > size_) {
        std::memset(buffer_ + size_, 0, static_cast<size_t>(size - size_));
    }
    size_ = size;
    if (position_ > size_) {
        position_ = size_;
    }
    StampModificationAndAccessTime();
    return kXpOk;
}

XpResult XpMemoryFile::Attach(void* data, int64_t size, XpBufferOwnership ownership) {
    // Attaching the block already held must not free it, since it stays in use.
    if (ownership_ == XpBufferOwnership::kOwned && buffer_ != data) {
        std::free(buffer_);
    }
    buffer_ = static_cast<uint8_t*>(data);
    size_ = buffer_ != nullptr && size > 0 ? size : 0;
    capacity_ = size_;
    ownership_ = buffer_ != nullptr ? ownership : XpBufferOwnership::kNone;
    // A block given without an ownership is treated as borrowed, so it is not freed here.
    if (ownership_ == XpBufferOwnership::kNone && buffer_ != nullptr) {
        ownership_ = XpBufferOwnership::kBorrowed;
    }
    return kXpOk;
}

void* XpMemoryFile::Detach() {
    void* borrowed = nullptr;
    if (ownership_ == XpBufferOwnership::kOwned) {
        std::free(buffer_);
    } else {
        borrowed = buffer_;
    }
    // Reset clears buffer_, so the pointer to return is saved first. Null is returned when the
    // block was owned and is now freed.
    Reset();
    return borrowed;
}

void XpMemoryFile::Reset() {
    buffer_ = nullptr;
    size_ = 0;
    capacity_ = 0;
    position_ = 0;
    ownership_ = XpBufferOwnership::kNone;
    StampAllTimes();
}
