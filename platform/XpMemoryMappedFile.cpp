/*
 * Maps ranges of regular files into memory in two stages. A file record opens the file, settles
 * its size and keeps only a descriptor; the mmap call is made later, when a view is attached and
 * its Map runs. Each view rounds its wanted range out to page boundaries and remembers where the
 * range starts inside the mapped pages, so small moves need no system call. Handles copied from
 * one another share a record, so a change made through one shows in the others. A mapped view
 * outlives Close, because pages stay mapped after their descriptor is closed.
 */
#include "platform/XpMemoryMappedFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/XpFileError.h"

namespace {

// Mapping offsets are multiples of the page size, read once for the process.
uint64_t Granularity() {
    static const uint64_t granularity = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    return granularity;
}

// Works for file offsets and for addresses alike: with pages of 4096 bytes, 5000 becomes 4096 and
// 0 stays 0.
uint64_t RoundDown(uint64_t n) {
    return n - n % Granularity();
}
// A multiple of the page size stays as it is: with pages of 4096 bytes, 5000 becomes 8192 and 8192
// stays 8192.
uint64_t RoundUp(uint64_t n) {
    return RoundDown(n + Granularity() - 1);
}

}  // namespace

struct XpMemoryMappedFile::FileRecord {
    ~FileRecord() { CloseMapping(); }

    // Opens the file and resolves the stored size; the descriptor is kept only when every check
    // passes, so fd stays -1 after a failure. No page is mapped here.
    XpResult CreateMapping() {
        // Drops the descriptor of an earlier call, so that reopening does not leak it.
        CloseMapping();
        const std::string bytes = XpToUtf8(path);
        // Without blocking: a FIFO named like a file would wait for a writer for ever.
        const int flags = write == 1 ? O_RDWR | O_CREAT : O_RDONLY | O_NONBLOCK;
        const int descriptor = ::open(bytes.c_str(), flags | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            return XpResultFromErrno(errno, write == 1 ? 0x3 : 0x1);
        }
        struct stat info {};
        if (::fstat(descriptor, &info) != 0) {
            // Taken before the close, which may overwrite errno.
            const XpResult result = XpResultFromErrno(errno);
            ::close(descriptor);
            return result;
        }
        XpResult result = kXpOk;
        if (S_ISDIR(info.st_mode) || !S_ISREG(info.st_mode)) {
            result = kXpErrFileNotOpen;  // only a regular file has pages to map
        } else if (size == 0) {
            if (info.st_size == 0) {
                result = kXpErrFileInvalid;  // an empty file cannot be mapped
            }
            // The resolved length replaces the 0 for good, so a later Reopen asks for this length
            // and not for the file's size at that time.
            size = info.st_size;
        } else if (size > info.st_size) {
            // Pages wholly beyond the end of a file fault when touched, so a longer size must
            // either grow the file or be refused.
            if (write != 1) {
                result = kXpErrFileInvalidArg;
            } else if (::ftruncate(descriptor, size) != 0) {
                result = XpResultFromErrno(errno);
            }
        }
        if (result != kXpOk) {
            ::close(descriptor);
            return result;
        }
        fd = descriptor;
        return kXpOk;
    }

    XpResult CloseMapping() {
        if (fd < 0) {
            return kXpOk;
        }
        const int descriptor = fd;
        // Cleared before the close, so a descriptor whose close reports an error is not closed a
        // second time.
        fd = -1;
        return ::close(descriptor) == 0 ? kXpOk : XpResultFromErrno(errno);
    }

    int fd = -1;  // stands for the mapping: views are made from it
    XpStringT path;
    int64_t size = 0;
    int32_t write = 0;
    int32_t mode = kXpMapShared;
    int32_t writeThrough = 0;
    int32_t randomAccess = 0;
};

// One mapped range. A null base means not mapped; otherwise base to end are the mapped bytes, and
// current lies as far from base as offset lies from mappedOffset.
struct XpMemoryMappedFile::View::ViewRecord {
    ~ViewRecord() { Unmap(); }

    void Unmap() {
        if (base != nullptr) {
            ::munmap(base, static_cast<size_t>(end - base));
        }
        base = nullptr;
        end = nullptr;
        current = nullptr;
    }

    // Tells whether a range lies inside the bytes already mapped. With 1904 bytes mapped from file
    // offset 4096, 100 bytes at 5500 fit (1404 + 100), but at 5950 they do not (1854 + 100).
    bool Fits(int64_t newOffset, uint64_t newSize) const {
        if (base == nullptr || newOffset < mappedOffset) {
            return false;
        }
        const uint64_t start = static_cast<uint64_t>(newOffset - mappedOffset);
        return start + newSize <= static_cast<uint64_t>(end - base);
    }

    // Maps the wanted range from the stored values. The old pages go first, so addresses taken
    // from the view before are invalid even when this fails; the view then stays unmapped until it
    // is attached again.
    XpResult Map() {
        Unmap();
        if (!file) {
            return kXpErrFileNotOpen;
        }
        // A file that was closed is opened again here, for every handle that shares its record.
        if (file->fd < 0) {
            const XpResult result = file->CreateMapping();
            if (result != kXpOk) {
                return result;
            }
        }
        const int64_t fileSize = file->size;
        if (offset < 0 || offset >= fileSize) {
            return kXpErrFileInvalidArg;
        }
        // The clipped length is stored, so GetSize reports what is really there and later moves
        // start from it, not from the size first asked for.
        if (size == 0 || size > static_cast<uint64_t>(fileSize - offset)) {
            size = static_cast<uint64_t>(fileSize - offset);
        }
        // For 100 bytes at offset 5000 of a 6000-byte file with 4096-byte pages, mapOffset is
        // 4096, rounding 904 and length 4096, which is then cut to the 1904 bytes left in the
        // file.
        const uint64_t mapOffset = RoundDown(static_cast<uint64_t>(offset));
        const uint64_t rounding = static_cast<uint64_t>(offset) - mapOffset;
        uint64_t length = RoundUp(size + rounding);
        if (length > static_cast<uint64_t>(fileSize) - mapOffset) {
            length = static_cast<uint64_t>(fileSize) - mapOffset;
        }
        int protection = PROT_READ;
        int flags = MAP_SHARED;
        // The order matters: no access wins over copy-on-write, and copy-on-write makes the pages
        // writable even for a view that asked to read. Private writable pages need only a readable
        // descriptor, while shared ones need a file opened for writing.
        if (access == kXpViewNoAccess) {
            protection = PROT_NONE;
        } else if (copyOnWrite == 1 ||
                   (access == kXpViewReadWrite && file->mode == kXpMapCopyOnWrite)) {
            protection = PROT_READ | PROT_WRITE;
            flags = MAP_PRIVATE;
        } else if (access == kXpViewReadWrite) {
            protection = PROT_READ | PROT_WRITE;
        }
        if (preferredBase != nullptr) {
            // Makes the kernel refuse an occupied range instead of replacing whatever is mapped
            // there.
            flags |= MAP_FIXED_NOREPLACE;
        }
        void* address = ::mmap(preferredBase, static_cast<size_t>(length), protection, flags,
                               file->fd, static_cast<off_t>(mapOffset));
        if (address == MAP_FAILED) {
            return XpResultFromErrno(errno);
        }
        (void)::madvise(address, static_cast<size_t>(length),
                        file->randomAccess != 0 ? MADV_RANDOM : MADV_SEQUENTIAL);
        base = static_cast<uint8_t*>(address);
        end = base + length;
        current = base + rounding;
        mappedOffset = static_cast<int64_t>(mapOffset);
        return kXpOk;
    }

    // The wanted range widened to whole pages, for the calls that take page-aligned ranges.
    void PageRange(void** start, size_t* length) const {
        // A range starting 904 bytes into a page with 100 bytes wanted gives the page's start and
        // a length of 1004. The kernel extends the end to a whole page, so neighbouring bytes on
        // these pages are affected too.
        auto* first = reinterpret_cast<uint8_t*>(RoundDown(reinterpret_cast<uintptr_t>(current)));
        *start = first;
        *length = static_cast<size_t>(current - first) + static_cast<size_t>(size);
    }

    uint8_t* base = nullptr;
    uint8_t* end = nullptr;
    uint8_t* current = nullptr;
    int64_t mappedOffset = 0;
    XpSharedPtr<FileRecord> file;
    int64_t offset = 0;
    uint64_t size = 0;
    void* preferredBase = nullptr;
    int32_t access = kXpViewRead;
    int32_t copyOnWrite = 0;
};

XpResult XpMemoryMappedFile::Open(const XpStringT& path, int64_t size, int32_t write, int32_t mode,
                                  int32_t writeThrough, int32_t randomAccess) {
    XpSharedPtr<FileRecord> record = XpMakeShared<FileRecord>();
    record->path = path;
    record->size = size < 0 ? 0 : size;
    record->write = write;
    record->mode = mode;
    record->writeThrough = writeThrough;
    record->randomAccess = randomAccess;
    // Stored before the file is opened, so after a failure GetPath and Reopen refer to the new
    // file. Views and handle copies made earlier keep the old record.
    record_ = record;
    return record_->CreateMapping();
}

XpResult XpMemoryMappedFile::MapView(View& view) const {
    if (!record_) {
        return kXpErrFileNotOpen;
    }
    // Every copy of the view moves to this file too, since they share the view record.
    view.record_->file = record_;
    return view.record_->Map();
}

XpResult XpMemoryMappedFile::Reopen() {
    return record_ ? record_->CreateMapping() : kXpErrFileNotOpen;
}

XpResult XpMemoryMappedFile::Close() {
    return record_ ? record_->CloseMapping() : kXpErrFileNotOpen;
}

XpStringT XpMemoryMappedFile::GetPath() const {
    return record_ ? record_->path : XpStringT();
}

int64_t XpMemoryMappedFile::GetSize() const {
    return record_ ? record_->size : -1;
}

XpMemoryMappedFile::View::View(int64_t offset, uint64_t size, void* preferredBase, int32_t access,
                               int32_t copyOnWrite)
    : record_(new ViewRecord()) {
    record_->offset = offset;
    record_->size = size;
    // A fixed mapping address must be page-aligned; null stays null and leaves the choice to the
    // kernel.
    record_->preferredBase =
        reinterpret_cast<void*>(RoundDown(reinterpret_cast<uintptr_t>(preferredBase)));
    record_->access = access;
    record_->copyOnWrite = copyOnWrite;
}

uint8_t* XpMemoryMappedFile::View::GetAddress() const {
    return record_->current;
}

int64_t XpMemoryMappedFile::View::GetOffset() const {
    return record_->offset;
}

uint64_t XpMemoryMappedFile::View::GetSize() const {
    return record_->size;
}

XpResult XpMemoryMappedFile::View::SetFile(const XpMemoryMappedFile& file) {
    return file.MapView(*this);
}

XpResult XpMemoryMappedFile::View::SetOffset(int64_t offset) {
    ViewRecord& view = *record_;
    if (view.base == nullptr) {
        return kXpErrFileNotOpen;
    }
    // While the range fits, only current moves and addresses taken earlier remain valid; otherwise
    // Map replaces the pages.
    if (view.Fits(offset, view.size)) {
        view.offset = offset;
        view.current = view.base + (offset - view.mappedOffset);
        return kXpOk;
    }
    view.offset = offset;
    return view.Map();
}

XpResult XpMemoryMappedFile::View::Seek(int32_t delta) {
    if (record_->base == nullptr) {
        return kXpErrFileNotOpen;
    }
    return SetOffset(record_->offset + delta);
}

XpResult XpMemoryMappedFile::View::SetSize(uint64_t size) {
    ViewRecord& view = *record_;
    if (view.base == nullptr) {
        return kXpErrFileNotOpen;
    }
    // Zero would always fit, but it means up to the end of the file, which only Map works out.
    if (size != 0 && view.Fits(view.offset, size)) {
        view.size = size;
        return kXpOk;
    }
    view.size = size;
    return view.Map();
}

XpResult XpMemoryMappedFile::View::FlushView() {
    if (record_->base == nullptr) {
        return kXpErrFileNotOpen;
    }
    void* start = nullptr;
    size_t length = 0;
    record_->PageRange(&start, &length);
    // Returns once the write is done. Changes in private pages never reach the file.
    return ::msync(start, length, MS_SYNC) == 0 ? kXpOk : XpResultFromErrno(errno);
}

XpResult XpMemoryMappedFile::View::LockView() {
    if (record_->base == nullptr) {
        return kXpErrFileNotOpen;
    }
    // Linux rounds the address down to its page itself, so no page range is needed. Locks do not
    // add up: one unlock undoes several.
    return ::mlock(record_->current, record_->size) == 0 ? kXpOk : XpResultFromErrno(errno);
}

XpResult XpMemoryMappedFile::View::UnlockView() {
    if (record_->base == nullptr) {
        return kXpErrFileNotOpen;
    }
    return ::munlock(record_->current, record_->size) == 0 ? kXpOk : XpResultFromErrno(errno);
}

XpResult XpMemoryMappedFile::View::SetProtection(int32_t access, int32_t copyOnWrite) {
    ViewRecord& view = *record_;
    if (view.base == nullptr) {
        return kXpErrFileNotOpen;
    }
    int protection = PROT_READ;
    if (access == kXpViewReadWrite) {
        const bool privatePages =
            view.copyOnWrite == 1 ||
            (view.access == kXpViewReadWrite && view.file && view.file->mode == kXpMapCopyOnWrite);
        // A change of protection cannot turn shared pages into private ones, so the request is
        // refused before anything changes.
        if (copyOnWrite == 1 && !privatePages) {
            return kXpErrNotSupported;
        }
        protection = PROT_READ | PROT_WRITE;
    } else if (access == kXpViewNoAccess) {
        protection = PROT_NONE;
    }
    void* start = nullptr;
    size_t length = 0;
    view.PageRange(&start, &length);
    if (::mprotect(start, length, protection) != 0) {
        return XpResultFromErrno(errno);
    }
    view.access = access;
    view.copyOnWrite = copyOnWrite;
    return kXpOk;
}
