#include "platform/XpFileReplacement.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <random>
#include <string>

#include "platform/XpFileError.h"
#include "platform/XpFileOperations.h"
#include "platform/XpFileSystemCalls.h"
#include "platform/XpFormat.h"
#include "platform/XpPath.h"

namespace {

// A number for temporary names that differs between processes and between calls.
uint32_t NextTemporaryNumber() {
    static std::atomic<uint32_t> counter{std::random_device()()};
    return counter.fetch_add(0x9E3779B9u, std::memory_order_relaxed);
}

// Makes the folder entry of a rename durable; a folder that cannot be flushed is no failure of
// the rename itself.
void SyncFolder(const XpStringT& folder) {
    const std::string bytes = XpToUtf8(folder.IsEmpty() ? XpStringT(u".") : folder);
    const int fd = ::open(bytes.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)XpGetFileSystemCalls().fsync(fd);
        ::close(fd);
    }
}

}  // namespace

XpFileReplacement::XpFileReplacement(const XpStringT& target) : target_(target) {}

XpFileReplacement::~XpFileReplacement() {
    Abandon();
}

XpResult XpFileReplacement::Begin() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    Abandon();
    const XpStringT folder = XpPathGetDirectory(target_);
    const XpStringT name = XpPathGetFileName(target_);
    XpResult result = kXpErrFile;
    XpStringT candidate;
    // Names are claimed by creating them; a taken name is the only reason to try another.
    for (int attempt = 0; attempt < 100; ++attempt) {
        candidate = XpPathCombine(folder, XpFormat(u".%s.%08x.tmp", name, NextTemporaryNumber()));
        result = XpFileCreateNew(candidate);
        if (result != kXpErrAlreadyExists) {
            break;
        }
    }
    if (result != kXpOk) {
        return result;
    }
    temporary_ = candidate;
    result = file_.OpenPath(temporary_, kXpFileReadWrite);
    if (result != kXpOk) {
        Abandon();
        return result;
    }
    // The new version keeps the permissions of the one it replaces.
    struct stat info {};
    if (::stat(XpToUtf8(target_).c_str(), &info) == 0) {
        (void)::chmod(XpToUtf8(temporary_).c_str(), info.st_mode & 07777);
    }
    return kXpOk;
}

XpResult XpFileReplacement::Commit() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    if (temporary_.IsEmpty()) {
        return kXpErrFileNotOpen;
    }
    XpResult result = kXpOk;
    if (!file_.IsOpen()) {
        result = file_.Open(kXpFileRead);  // filled by path: open again to flush it
    }
    if (result == kXpOk) {
        result = file_.SyncToDisk();
    }
    const XpResult closed = file_.IsOpen() ? file_.Close() : kXpOk;
    if (result == kXpOk) {
        result = closed;
    }
    if (result == kXpOk && XpGetFileSystemCalls().rename(XpToUtf8(temporary_).c_str(),
                                                         XpToUtf8(target_).c_str()) != 0) {
        result = XpResultFromErrno(errno);
    }
    if (result != kXpOk) {
        Abandon();
        return result;
    }
    temporary_ = XpStringT();
    SyncFolder(XpPathGetDirectory(target_));
    return kXpOk;
}

void XpFileReplacement::Abandon() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    if (file_.IsOpen()) {
        (void)file_.Close();
    }
    if (!temporary_.IsEmpty()) {
        (void)XpFileDeletePermanently(temporary_);
        temporary_ = XpStringT();
    }
}

XpResult XpFileReplaceAtomically(const XpStringT& target, const void* bytes, int64_t size) {
    XpFileReplacement replacement(target);
    XpResult result = replacement.Begin();
    if (result == kXpOk && size > 0) {
        result = replacement.GetFile().Write(bytes, size, nullptr);
    }
    return result == kXpOk ? replacement.Commit() : result;
}
