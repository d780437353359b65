/*
 * Wraps one POSIX file descriptor as a stream, and adds helpers that create files and folders and
 * find unused names. The descriptor is negative while the file is closed. Open stores it once its
 * checks have passed, and Close gives it up. Times set while the file is open wait until Close,
 * which applies them through the path, so the path has to stay the same in between. The naming
 * helpers use exclusive creation to test and claim a name in one step, so two callers cannot be
 * given the same one.
 */
#include "platform/XpFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/XpFileError.h"
#include "platform/XpFileOperations.h"
#include "platform/XpFileSystemCalls.h"
#include "platform/XpFormat.h"
#include "platform/XpPath.h"

namespace {

// The most one read or write call is given; the loops cover larger counts.
constexpr int64_t kMaxChunk = int64_t{1} << 30;

// Only whole seconds are taken over; the nanoseconds of the stamp are dropped.
XpDateTime DateTimeOf(const struct statx_timestamp& stamp) {
    const int64_t seconds = stamp.tv_sec;
    return XpDateTime(&seconds);
}

// The file's times as the system keeps them (creation = birth time, else modification).
XpResult StatTimes(const std::string& path, XpDateTime* creation, XpDateTime* modification,
                   XpDateTime* access) {
    struct statx info {};
    // Flags of 0 follow a symbolic link to its target. Whatever makes the call fail, the caller
    // gets kXpErrFileNotFound and its outputs stay untouched.
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
        return kXpErrFileNotFound;
    }
    if (creation != nullptr) {
        *creation = (info.stx_mask & STATX_BTIME) != 0 ? DateTimeOf(info.stx_btime)
                                                       : DateTimeOf(info.stx_mtime);
    }
    if (modification != nullptr) {
        *modification = DateTimeOf(info.stx_mtime);
    }
    if (access != nullptr) {
        *access = DateTimeOf(info.stx_atime);
    }
    return kXpOk;
}

// The descriptor is closed at once, as only the file's existence matters. The mode 0666 is
// narrowed by the process's umask.
XpResult CreateFile(const XpStringT& path, int flags, int accessFlags) {
    const std::string bytes = XpToUtf8(path);
    const int fd = ::open(bytes.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        return XpResultFromErrno(errno, accessFlags);
    }
    ::close(fd);
    return kXpOk;
}

bool IsDirectoryPath(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

XpFile::XpFile(const XpStringT& path) {
    (void)SetPath(path);
}

XpFile::XpFile(int32_t byteOrder) {
    (void)SetByteOrder(byteOrder);
}

XpFile::XpFile(const XpStringT& path, int32_t byteOrder) {
    (void)SetPath(path);
    (void)SetByteOrder(byteOrder);
}

XpFile::~XpFile() {
    if (fd_ >= 0) {
        (void)XpFile::Close();
    }
}

XpStringT XpFile::GetTitle() const {
    return XpPathGetTitle(GetPath());
}

int64_t XpFile::GetSize() const {
    struct stat info {};
    // An open file is measured through its descriptor, which stays right even if the path has
    // since been renamed or replaced. A closed one is looked up by path, where a folder gives -1.
    if (fd_ >= 0) {
        return ::fstat(fd_, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
    }
    const std::string path = XpToUtf8(GetPath());
    if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
        return -1;
    }
    return static_cast<int64_t>(info.st_size);
}

XpResult XpFile::GetTimes(XpDateTime* creation, XpDateTime* modification,
                          XpDateTime* access) const {
    return StatTimes(XpToUtf8(GetPath()), creation, modification, access);
}

XpResult XpFile::SetTimes(const XpDateTime* creation, const XpDateTime* modification,
                          const XpDateTime* access) {
    // A closed file gets its times at once. For an open one they are kept, because later writes
    // would set the modification time anew; a null argument leaves an earlier waiting value in
    // place.
    if (fd_ < 0) {
        return ApplyTimes(creation, modification, access);
    }
    if (creation != nullptr) {
        pendingCreation_ = XpMakeShared<XpDateTime>(*creation);
    }
    if (modification != nullptr) {
        pendingModification_ = XpMakeShared<XpDateTime>(*modification);
    }
    if (access != nullptr) {
        pendingAccess_ = XpMakeShared<XpDateTime>(*access);
    }
    return kXpOk;
}

bool XpFile::IsReadOnly() const {
    return XpFileIsReadOnly(GetPath());
}

bool XpFile::IsHidden() const {
    return XpFileIsHidden(GetPath());
}

XpResult XpFile::Open(int32_t flags) {
    if (fd_ >= 0) {
        return kXpErrFileAlreadyOpen;
    }
    (void)XpAbstractFile::Open(flags);
    const int32_t access = flags & kXpFileAccessMask;
    int openFlags = 0;
    switch (access) {
        case kXpFileReadWrite:
            // Creates a missing file but keeps the content of an existing one, unlike the
            // write-only mode below, which empties it.
            openFlags = O_RDWR | O_CREAT;
            break;
        case kXpFileRead:
            // Without blocking: a FIFO named like a file would wait for a writer for ever.
            openFlags = O_RDONLY | O_NONBLOCK;
            break;
        case kXpFileWrite:
            openFlags = O_WRONLY | O_CREAT | O_TRUNC;
            break;
        default:
            return kXpErrFileInvalidArg;
    }
    const std::string path = XpToUtf8(GetPath());
    const int fd = ::open(path.c_str(), openFlags | O_CLOEXEC, 0666);
    if (fd < 0) {
        const XpResult result = XpResultFromErrno(errno, access);
        // The two general codes say little, so they are replaced by one that names the failed
        // step. More specific codes go to the caller unchanged.
        if (result == kXpErrFile || result == kXpErrGeneral) {
            return (access & kXpFileWrite) != 0 ? kXpErrCreateFailed : kXpErrOpenFailed;
        }
        return result;
    }
    struct stat info {};
    // Opening a folder read-only succeeds on POSIX systems, so folders have to be refused by type
    // after the open.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return kXpErrFileNotOpen;
    }
    if (access == kXpFileRead) {
        // Only a regular file is read (a FIFO, socket or device never ends or never answers);
        // the descriptor blocks again as usual for it.
        if (!S_ISREG(info.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
            ::close(fd);
            return kXpErrOpenFailed;
        }
    }
    // Both flags are mere hints to the kernel's read-ahead, so a failure is ignored. Sequential
    // wins when both are given.
    if ((flags & kXpFileSequential) != 0) {
        (void)posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    } else if ((flags & kXpFileRandomAccess) != 0) {
        (void)posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    }
    // Stored only after the last check, so a failed Open leaves the object closed and it can be
    // opened again.
    fd_ = fd;
    return kXpOk;
}

XpResult XpFile::Close() {
    if (fd_ < 0) {
        return kXpErrCloseFailed;
    }
    const int fd = fd_;
    // Cleared before the call, so that no path out of here can close the same number twice; by
    // then it might belong to another file.
    fd_ = -1;
    // The descriptor is gone after close whatever it returns; a failure here (a write-back
    // error of a network file system) is still reported.
    if (::close(fd) != 0 && errno != EINTR) {
        return XpResultFromErrno(errno);
    }
    // This has to follow the close, so that no write through this descriptor can change the
    // modification time afterwards.
    if (pendingCreation_ || pendingModification_ || pendingAccess_) {
        return ApplyTimes(pendingCreation_.get(), pendingModification_.get(), pendingAccess_.get());
    }
    return kXpOk;
}

XpResult XpFile::Read(void* buffer, int64_t count, int64_t* bytesRead) {
    if (bytesRead != nullptr) {
        *bytesRead = 0;
    }
    if (buffer == nullptr || count <= 0) {
        return kXpErrFileInvalidArg;
    }
    if (fd_ < 0) {
        return kXpErrFileNotOpen;
    }
    auto* bytes = static_cast<char*>(buffer);
    int64_t done = 0;
    XpResult result = kXpOk;
    // A single call may return fewer bytes than asked for, so the loop goes on until the count is
    // reached, the file ends or an error occurs. A request of 2.5 GiB takes at least three calls,
    // of at most 1 GiB each.
    while (done < count) {
        const ssize_t n =
            ::read(fd_, bytes + done, static_cast<size_t>(std::min(count - done, kMaxChunk)));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            result = XpResultFromErrno(errno);
            break;
        }
        if (n == 0) {
            // Also the result of a partly filled buffer: asking for 100 bytes with 60 left stores
            // 60 in bytesRead and returns kXpErrFileEof. Callers that accept a short read must
            // look at both.
            result = kXpErrFileEof;
            break;
        }
        done += n;
    }
    if (bytesRead != nullptr) {
        *bytesRead = done;
    }
    return result;
}

XpResult XpFile::Write(const void* buffer, int64_t count, int64_t* bytesWritten) {
    if (bytesWritten != nullptr) {
        *bytesWritten = 0;
    }
    if (buffer == nullptr || count <= 0) {
        return kXpErrFileInvalidArg;
    }
    if (fd_ < 0) {
        return kXpErrFileNotOpen;
    }
    const auto* bytes = static_cast<const char*>(buffer);
    const XpFileSystemCalls& calls = XpGetFileSystemCalls();
    int64_t done = 0;
    XpResult result = kXpOk;
    // Continues after partial writes. When a later call fails, the bytes already accepted stay in
    // the file and bytesWritten tells how many there were, so an error does not mean that nothing
    // was written.
    while (done < count) {
        const ssize_t n =
            calls.write(fd_, bytes + done, static_cast<size_t>(std::min(count - done, kMaxChunk)));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            result = XpResultFromErrno(errno);
            break;
        }
        if (n == 0) {
            // A medium that takes nothing more.
            result = kXpErrDiskFull;
            break;
        }
        done += n;
    }
    if (bytesWritten != nullptr) {
        *bytesWritten = done;
    }
    return result;
}

// Writes go straight to the system without a buffer in this class, so there is nothing to hand
// over. Use SyncToDisk when the data must reach the device.
XpResult XpFile::Flush() {
    return fd_ >= 0 ? kXpOk : kXpErrFileNotOpen;
}

XpResult XpFile::SyncToDisk() {
    if (fd_ < 0) {
        return kXpErrFileNotOpen;
    }
    return XpGetFileSystemCalls().fsync(fd_) == 0 ? kXpOk : XpResultFromErrno(errno);
}

XpResult XpFile::Seek(int64_t offset, int32_t origin) {
    if (fd_ < 0) {
        return kXpErrFileNotOpen;
    }
    // Any origin other than current or end counts from the beginning. The system accepts a
    // position beyond the end, and refuses one before the start.
    const int whence = origin == kXpSeekCurrent ? SEEK_CUR
                       : origin == kXpSeekEnd   ? SEEK_END
                                                : SEEK_SET;
    if (::lseek(fd_, offset, whence) < 0) {
        return XpResultFromErrno(errno);
    }
    return kXpOk;
}

int64_t XpFile::Tell() const {
    if (fd_ < 0) {
        return -1;
    }
    return ::lseek(fd_, 0, SEEK_CUR);
}

XpResult XpFile::SetSize(int64_t size) {
    if (fd_ < 0) {
        return kXpErrFileNotOpen;
    }
    if (::ftruncate(fd_, size) != 0) {
        return XpResultFromErrno(errno);
    }
    // ftruncate leaves the position alone. With the position at 100 and a new size of 40, it is
    // pulled back to 40; otherwise the next write would leave a gap of zero bytes.
    if (Tell() > size && ::lseek(fd_, size, SEEK_SET) < 0) {
        return XpResultFromErrno(errno);
    }
    return kXpOk;
}

XpResult XpFile::OpenPath(const XpStringT& path, int32_t flags) {
    SetPathClosing(path);
    return Open(flags);
}

// The close must come before the new path is set, because Close applies waiting times to whatever
// path the object holds at that moment.
void XpFile::SetPathClosing(const XpStringT& path) {
    if (fd_ >= 0) {
        (void)Close();
    }
    (void)SetPath(path);
}

// The creation time is accepted but not used, as utimensat can set only the access and
// modification times.
XpResult XpFile::ApplyTimes(const XpDateTime* /*creation*/, const XpDateTime* modification,
                            const XpDateTime* access) const {
    struct timespec times[2];
    // Slot 0 is the access time and slot 1 the modification time. UTIME_OMIT makes the system
    // leave a slot's time as it is, unless a given value replaces the mark below.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_nsec = UTIME_OMIT;
    if (access != nullptr && !access->ToFileTime(&times[0])) {
        return kXpErrFileInvalidArg;
    }
    if (modification != nullptr && !modification->ToFileTime(&times[1])) {
        return kXpErrFileInvalidArg;
    }
    if (access == nullptr && modification == nullptr) {
        return kXpOk;
    }
    const std::string path = XpToUtf8(GetPath());
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
        return XpResultFromErrno(errno);
    }
    return kXpOk;
}

// O_EXCL makes the call fail when the name exists, even as a dangling link, so success means that
// this call made the file.
XpResult XpFileCreateNew(const XpStringT& path) {
    return CreateFile(path, O_WRONLY | O_CREAT | O_EXCL, kXpFileWrite);
}

// Without O_EXCL or O_TRUNC, an existing file is accepted and keeps its content.
XpResult XpFileCreateEmpty(const XpStringT& path) {
    return CreateFile(path, O_RDWR | O_CREAT, kXpFileReadWrite);
}

bool XpFileIsWritable(const XpStringT& path) {
    bool isDirectory = false;
    // The existence test must come first, since the read-write open below would create a missing
    // file.
    if (!XpFileExistsGetIsDir(path, &isDirectory) || isDirectory || XpFileIsReadOnly(path)) {
        return false;
    }
    XpFile file(path);
    return file.Open(kXpFileReadWrite) == kXpOk && file.Close() == kXpOk;
}

XpResult XpDirectoryCreateOne(const XpStringT& path) {
    const std::string bytes = XpToUtf8(path);
    if (::mkdir(bytes.c_str(), 0777) == 0) {
        return kXpOk;
    }
    const XpResult result = XpResultFromErrno(errno);
    switch (result) {
        case kXpErrAlreadyExists:
        case kXpErrAccessDenied:
            return result;
        case kXpErrFileNotFound:  // of a folder on the way
            return kXpErrPathNotFound;
        default: {
            // For the remaining errors the parent decides: if it is a folder, creating this one
            // failed; if it is missing or a plain file, the path is at fault.
            XpStringT parent = XpPathGetDirectory(path);
            return IsDirectoryPath(XpToUtf8(parent)) ? kXpErrDirCreateFailed : kXpErrPathNotFound;
        }
    }
}

XpResult XpDirectoryCreateRecursive(const XpStringT& path) {
    const std::u16string_view text = path.GetView();
    if (text.empty() || text[0] != u'/') {
        return kXpErrDirCreateFailed;
    }
    size_t end = text.size();
    // Trailing slashes are cut off, but the root's own slash stays. For "/a/b/c/" the loop then
    // makes "/a" and "/a/b", and the last call makes "/a/b/c".
    while (end > 1 && text[end - 1] == u'/') {
        --end;
    }
    // Every prefix up to a "/" after the root, then the whole path.
    for (size_t slash = text.find(u'/', 1); slash != std::u16string_view::npos && slash < end;
         slash = text.find(u'/', slash + 1)) {
        // A doubled slash would only repeat the prefix just handled.
        if (text[slash - 1] == u'/') {
            continue;
        }
        const XpResult result =
            XpDirectoryCreateOne(XpStringT(text.data(), static_cast<int32_t>(slash)));
        // Existing folders on the way are fine, but the last call passes its result on, so a path
        // that is already complete gives kXpErrAlreadyExists.
        if (result != kXpOk && result != kXpErrAlreadyExists) {
            return result;
        }
    }
    return XpDirectoryCreateOne(XpStringT(text.data(), static_cast<int32_t>(end)));
}

bool XpDirectoryIsWritable(const XpStringT& folder) {
    if (!XpDirectoryExists(folder)) {
        return false;
    }
    // Finds out by really creating a file, named ".00000000.tmp", ".00000001.tmp" and so on, and
    // deleting it again. A taken name moves on to the next number unless that file itself proves
    // writable; other errors mean no.
    for (uint32_t n = 0; n < 0xFFFFFFFFu; ++n) {
        const XpStringT probe = XpPathCombine(folder, XpFormat(u".%08x.tmp", n));
        const XpResult result = XpFileCreateNew(probe);
        if (result == kXpOk) {
            (void)XpFileDeletePermanently(probe);
            return true;
        }
        if (result != kXpErrAlreadyExists) {
            return false;
        }
        if (XpFileIsWritable(probe)) {
            return true;
        }
    }
    return false;
}

XpStringT XpMakeNumberedFileName(const XpStringT& folder, const XpStringT& prefix, uint32_t digits,
                                 const XpStringT& suffix, const XpStringT& extension) {
    if (digits == 0) {
        return XpStringT();
    }
    // The doubled percent signs survive this first formatting: 4 digits give "%s%04d%s%s", which
    // the loop fills with prefix, number, suffix and extension. Numbers needing more digits simply
    // become longer.
    const XpStringT pattern = XpFormat(u"%%s%%0%ud%%s%%s", digits);
    for (int32_t i = 0; i < 0x7FFFFFFF; ++i) {
        const XpStringT candidate =
            XpPathCombine(folder, XpFormat(pattern.GetCStr(), prefix, i, suffix, extension));
        XpResult result = XpFileCreateNew(candidate);
        // If creation failed for another reason but something of that name exists, the name counts
        // as taken and the search goes on.
        if (result != kXpOk && result != kXpErrAlreadyExists && XpFileExistsGetIsDir(candidate)) {
            result = kXpErrAlreadyExists;
        }
        if (result == kXpOk) {
            // The file now exists and is empty, which keeps the name reserved for the caller. An
            // empty string means that no name could be claimed.
            return candidate;
        }
        if (result != kXpErrAlreadyExists) {
            break;
        }
    }
    return XpStringT();
}

XpResult XpMakeUniqueCopyName(const XpStringT& folder, const XpStringT& fileName, XpStringT* path) {
    XpStringT title;
    XpStringT extension;
    XpPathSplit(fileName, nullptr, &title, &extension);
    XpStringT candidate = XpPathCombine(folder, fileName);
    // The plain name is tried first, then the title with " (2)", " (3)" and so on before the
    // extension. On success the empty file is left in place as the claim; on failure the caller's
    // path is not touched.
    for (uint32_t n = 2;; ++n) {
        const XpResult result = XpFileCreateNew(candidate);
        if (result == kXpOk) {
            if (path != nullptr) {
                *path = candidate;
            }
            return kXpOk;
        }
        if (result != kXpErrAlreadyExists || n == 0xFFFFFFFFu) {
            return result;
        }
        candidate = XpPathCombine(folder, title + XpFormat(u" (%u)", n) + extension);
    }
}
