#include "platform/XpLockFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/XpFileError.h"
#include "platform/XpUniqueFd.h"

namespace {

constexpr std::u16string_view kGlobalPrefix = u"Global\\";
constexpr const char* kGlobalFolder = "/tmp/kivo-global";
constexpr off_t kPresenceByte = 0;
constexpr off_t kOwnerByte = 1;

bool IsGlobal(const XpStringT& name) {
    return name.GetView().starts_with(kGlobalPrefix);
}

// The folder of a name's file: private to the user, or the machine-wide one.
std::string FolderOf(bool global) {
    if (global) {
        return kGlobalFolder;
    }
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        return std::string(runtime) + "/kivo";
    }
    return "/tmp/kivo-" + std::to_string(geteuid());
}

// Names hold "/", "\" and ":"; every byte outside a small safe set becomes
// %XX, and so does a leading dot. A name too long for one file name keeps its
// start and gets a hash of the whole.
std::string FileNameOf(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-' || (c == '.' && i > 0);
        if (safe) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    if (encoded.size() > 200) {
        uint64_t hash = 14695981039346656037ull;  // FNV-1a
        for (const char c : bytes) {
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
        char suffix[24];
        snprintf(suffix, sizeof suffix, "~%016llx", static_cast<unsigned long long>(hash));
        encoded.resize(160);
        encoded += suffix;
    }
    return encoded + ".lock";
}

std::string NameBytes(const XpStringT& name) {
    std::u16string_view view = name.GetView();
    if (view.starts_with(kGlobalPrefix)) {
        view.remove_prefix(kGlobalPrefix.size());
    }
    return XpToUtf8(XpStringT(view));
}

// A link planted where the folder or a name's file should be is refused;
// every other failure goes through the file layer's table.
XpResult ResultOfOpen(int error) {
    return error == ELOOP || error == ENOTDIR ? kXpErrAccessDenied : XpResultFromErrno(error);
}

// Opens the folder of a name, creating it; a private folder must belong to the
// user and is made 0700, the machine-wide one is sticky and open to everyone.
// Symbolic links are refused.
XpResult OpenFolder(bool global, int* dirFd) {
    const std::string folder = FolderOf(global);
    const mode_t mode = global ? 01777 : 0700;
    if (mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) {
        return XpResultFromErrno(errno);
    }
    XpUniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.Get() < 0) {
        return ResultOfOpen(errno);
    }
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0) {
        return XpResultFromErrno(errno);
    }
    const bool ours = st.st_uid == geteuid();
    if (!global && !ours) {
        return kXpErrAccessDenied;
    }
    if (ours && (st.st_mode & 07777) != mode && fchmod(fd.Get(), mode) != 0) {
        return XpResultFromErrno(errno);
    }
    *dirFd = fd.Release();
    return kXpOk;
}

// One open-file-description lock on one byte. EINTR only interrupts a wait.
int SetLock(int fd, short type, off_t byte, bool wait) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    for (;;) {
        if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) {
            return 0;
        }
        if (errno != EINTR) {
            return errno;
        }
    }
}

bool IsBusy(int error) {
    return error == EAGAIN || error == EACCES;
}

}  // namespace

XpLockFile::~XpLockFile() {
    Close();
}

void XpLockFile::Close() {
    if (fd_ >= 0) {
        close(fd_);  // drops every lock of this open file
        fd_ = -1;
    }
}

std::string XpLockFile::PathForName(const XpStringT& name) {
    if (name.IsEmpty()) {
        return std::string();
    }
    return FolderOf(IsGlobal(name)) + "/" + FileNameOf(NameBytes(name));
}

XpResult XpLockFile::Open(const XpStringT& name, bool* firstHolder) {
    Close();
    if (firstHolder != nullptr) {
        *firstHolder = false;
    }
    if (name.IsEmpty()) {
        return kXpErrFileInvalidArg;
    }
    const bool global = IsGlobal(name);
    int dir = -1;
    if (const XpResult result = OpenFolder(global, &dir); result != kXpOk) {
        return result;
    }
    XpUniqueFd dirFd(dir);
    const std::string fileName = FileNameOf(NameBytes(name));
    XpUniqueFd fd(openat(dirFd.Get(), fileName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                         global ? 0666 : 0600));
    if (fd.Get() < 0) {
        return ResultOfOpen(errno);
    }
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return kXpErrAccessDenied;
    }
    // Other users must be able to lock a machine-wide name (the umask may have
    // taken their bits away).
    if (global && st.st_uid == geteuid() && (st.st_mode & 0777) != 0666) {
        fchmod(fd.Get(), 0666);
    }
    // The first holder is the one that can take the presence byte exclusively;
    // it then turns that into a shared lock in one step. A later holder waits
    // for the shared lock only while a first holder is between those two steps.
    bool first = false;
    int error = SetLock(fd.Get(), F_WRLCK, kPresenceByte, false);
    if (error == 0) {
        first = true;
        error = SetLock(fd.Get(), F_RDLCK, kPresenceByte, false);
    } else if (IsBusy(error)) {
        error = SetLock(fd.Get(), F_RDLCK, kPresenceByte, true);
    }
    if (error != 0) {
        return XpResultFromErrno(error);
    }
    fd_ = fd.Release();
    if (firstHolder != nullptr) {
        *firstHolder = first;
    }
    return kXpOk;
}

XpResult XpLockFile::LockOwner(XpLockFileWait wait) {
    if (fd_ < 0) {
        return kXpErrInvalidHandle;
    }
    const int error = SetLock(fd_, F_WRLCK, kOwnerByte, wait == XpLockFileWait::kWithoutLimit);
    if (error == 0) {
        return kXpOk;
    }
    return IsBusy(error) ? kXpErrTimeout : kXpErrThread;
}

void XpLockFile::UnlockOwner() {
    if (fd_ >= 0) {
        SetLock(fd_, F_UNLCK, kOwnerByte, false);
    }
}
