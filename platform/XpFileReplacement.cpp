#include "platform/XpFileReplacement.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "platform/XpFileError.h"
#include "platform/XpFileOperations.h"
#include "platform/XpFileSystemCalls.h"
#include "platform/XpPath.h"

namespace {

// A number for temporary names that differs between processes and between calls.
uint32_t NextTemporaryNumber() {
    static std::atomic<uint32_t> counter{std::random_device()()};
    return counter.fetch_add(0x9E3779B9u, std::memory_order_relaxed);
}

// The mark between the target's name and the process number of a temporary name.
constexpr char kTemporaryMark[] = ".xprep-";
constexpr char kTemporarySuffix[] = ".tmp";
// The longest file name the file systems in use take, in bytes.
constexpr size_t kMaxNameBytes = 255;
// A process whose start is less than this before a file's last change may have written it: the
// start time is known to a clock tick, file times to the file system's granularity.
constexpr int64_t kStartMarginNs = 2'000'000'000;

// The temporary name for `name`: the name is shortened (at a character boundary) so that the
// whole fits one file name.
std::string TemporaryName(const std::string& name, uint32_t number) {
    char tail[64];
    std::snprintf(tail, sizeof tail, "%s%ld-%08x%s", kTemporaryMark, static_cast<long>(::getpid()),
                  number, kTemporarySuffix);
    const size_t room = kMaxNameBytes - 1 - std::strlen(tail);
    size_t keep = std::min(name.size(), room);
    while (keep > 0 && keep < name.size() && (static_cast<uint8_t>(name[keep]) & 0xC0) == 0x80) {
        --keep;  // not inside a UTF-8 sequence
    }
    std::string temporary(1, '.');
    temporary.append(name, 0, keep);
    return temporary + tail;
}

int64_t Nanoseconds(const timespec& t) {
    return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// What is known of the process with the number: not running (or a zombie, which renames
// nothing), running since a wall-clock time, or running since an unknown time.
enum class ProcessState { kGone, kRunning, kUnknown };

ProcessState StateOfProcess(long pid, int64_t* startNs) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return ProcessState::kGone;
        }
        // Without the process table: only whether the number is in use.
        return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH ? ProcessState::kGone
                                                                         : ProcessState::kUnknown;
    }
    char text[1024];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) {
        return ProcessState::kGone;  // the process ended while it was looked at
    }
    text[n] = '\0';
    // The command name in parentheses may hold anything; the fields follow the last ')'.
    const char* rest = std::strrchr(text, ')');
    char state = 0;
    unsigned long long startTicks = 0;
    if (rest == nullptr ||
        std::sscanf(rest + 1,
                    " %c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d "
                    "%llu",
                    &state, &startTicks) != 2) {
        return ProcessState::kUnknown;
    }
    if (state == 'Z' || state == 'X') {
        return ProcessState::kGone;
    }
    // The start counts in clock ticks from the boot; the wall-clock start is now minus its age.
    const long ticks = ::sysconf(_SC_CLK_TCK);
    timespec boot{};
    timespec wall{};
    if (ticks <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &boot) != 0 ||
        ::clock_gettime(CLOCK_REALTIME, &wall) != 0) {
        return ProcessState::kUnknown;
    }
    const auto perSecond = static_cast<unsigned long long>(ticks);
    const int64_t sinceBootNs =
        static_cast<int64_t>(startTicks / perSecond) * 1'000'000'000 +
        static_cast<int64_t>(startTicks % perSecond) * 1'000'000'000 / ticks;
    *startNs = Nanoseconds(wall) - (Nanoseconds(boot) - sinceBootNs);
    return ProcessState::kRunning;
}

// Whether the process that wrote a temporary file last changed at `changedNs` may still be about
// to rename it.
bool MayStillBeWritten(long pid, int64_t changedNs) {
    int64_t startNs = 0;
    switch (StateOfProcess(pid, &startNs)) {
        case ProcessState::kGone:
            return false;
        case ProcessState::kRunning:
            // A process that started after the file's last change cannot have written it.
            return startNs - kStartMarginNs <= changedNs;
        case ProcessState::kUnknown:
            break;
    }
    return true;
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

XpReplacementNaming XpReplacementNaming::Default() {
    return XpReplacementNaming();
}

XpReplacementNaming XpReplacementNaming::Counted(const XpStringT& first, const XpStringT& counted,
                                                 int limit) {
    XpReplacementNaming naming;
    naming.first_ = first;
    naming.counted_ = counted;
    naming.limit_ = limit;
    return naming;
}

XpStringT XpReplacementNaming::Candidate(const XpStringT& target, int attempt) const {
    const XpStringT folder = XpPathGetDirectory(target);
    if (first_.IsEmpty()) {
        if (attempt >= limit_) {
            return XpStringT();
        }
        const std::string name = XpToUtf8(XpPathGetFileName(target));
        return XpPathCombine(folder, XpFromUtf8(TemporaryName(name, NextTemporaryNumber())));
    }
    // The first name, then the counted ones: attempt 1 is counter 0.
    if (attempt > limit_) {
        return XpStringT();
    }
    XpStringT title;
    XpPathSplit(target, nullptr, &title, nullptr);
    XpStringT extension = first_;
    if (attempt > 0) {
        extension.Format(counted_.GetCStr(), attempt - 1);
    }
    return XpPathCombine(folder, title + extension);
}

XpStringT XpReplacementNaming::Claim(const XpStringT& target, XpResult* result) const {
    XpResult status = kXpErrAlreadyExists;
    for (int attempt = 0;; ++attempt) {
        const XpStringT candidate = Candidate(target, attempt);
        if (candidate.IsEmpty()) {
            break;
        }
        status = XpFileCreateNew(candidate);
        if (status == kXpOk) {
            *result = kXpOk;
            return candidate;
        }
        if (status != kXpErrAlreadyExists) {
            break;
        }
    }
    *result = status;
    return XpStringT();
}

XpFileReplacement::XpFileReplacement(const XpStringT& target, XpReplacementNaming naming)
    : target_(target), naming_(std::move(naming)) {}

XpFileReplacement::~XpFileReplacement() {
    Abandon();
}

XpResult XpFileReplacement::Begin() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    Abandon();
    if (naming_.RemovesLeftovers()) {
        // What killed replacements left in this folder goes before a new one is begun; the
        // count removed matters to nobody here.
        (void)XpFileReplacementRemoveLeftovers(XpPathGetDirectory(target_));
    }
    XpResult result = kXpErrFile;
    const XpStringT candidate = naming_.Claim(target_, &result);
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
    return Finish(true);
}

XpResult XpFileReplacement::CommitWithoutFlush() {
    return Finish(false);
}

XpResult XpFileReplacement::Finish(bool flush) {
    XP_DCHECK_ON_THREAD(threadChecker_);
    if (temporary_.IsEmpty()) {
        return kXpErrFileNotOpen;
    }
    XpResult result = kXpOk;
    if (flush && !file_.IsOpen()) {
        result = file_.Open(kXpFileRead);  // filled by path: open again to flush it
    }
    if (flush && result == kXpOk) {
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
    if (flush) {
        SyncFolder(XpPathGetDirectory(target_));
    }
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

bool XpFileReplacementIsTemporaryName(const char* name, long* pid) {
    // "." NAME ".xprep-" PID "-" 8 lower-case hexadecimal digits ".tmp", NAME not empty.
    const size_t length = std::strlen(name);
    const size_t suffix = std::strlen(kTemporarySuffix);
    if (length < 1 + 1 + std::strlen(kTemporaryMark) + 1 + 1 + 8 + suffix || name[0] != '.' ||
        std::strcmp(name + length - suffix, kTemporarySuffix) != 0) {
        return false;
    }
    const char* hex = name + length - suffix - 8;
    for (int i = 0; i < 8; ++i) {
        if (!((hex[i] >= '0' && hex[i] <= '9') || (hex[i] >= 'a' && hex[i] <= 'f'))) {
            return false;
        }
    }
    if (hex[-1] != '-') {
        return false;
    }
    const char* digitsEnd = hex - 1;
    const char* digits = digitsEnd;
    while (digits > name && digits[-1] >= '0' && digits[-1] <= '9') {
        --digits;
    }
    const size_t count = static_cast<size_t>(digitsEnd - digits);
    const size_t mark = std::strlen(kTemporaryMark);
    if (count == 0 || count > 9 || digits[0] == '0' ||
        static_cast<size_t>(digits - name) < 2 + mark ||
        std::strncmp(digits - mark, kTemporaryMark, mark) != 0) {
        return false;
    }
    long value = 0;
    for (const char* d = digits; d < digitsEnd; ++d) {
        value = value * 10 + (*d - '0');
    }
    if (pid != nullptr) {
        *pid = value;
    }
    return true;
}

int XpFileReplacementRemoveLeftovers(const XpStringT& folder) {
    const std::string bytes = XpToUtf8(folder.IsEmpty() ? XpStringT(u".") : folder);
    const int fd = ::open(bytes.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
    if (!dir) {
        ::close(fd);
        return 0;
    }
    const uid_t user = ::geteuid();
    int removed = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        long pid = 0;
        if (!XpFileReplacementIsTemporaryName(entry->d_name, &pid)) {
            continue;
        }
        // A regular file of this user, not a link to something elsewhere.
        struct stat info {};
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_uid != user ||
            MayStillBeWritten(pid, Nanoseconds(info.st_mtim))) {
            continue;
        }
        if (::unlinkat(fd, entry->d_name, 0) == 0) {
            ++removed;
        }
    }
    return removed;
}

XpResult XpFileReplaceAtomically(const XpStringT& target, const void* bytes, int64_t size) {
    XpFileReplacement replacement(target);
    XpResult result = replacement.Begin();
    if (result == kXpOk && size > 0) {
        result = replacement.GetFile().Write(bytes, size, nullptr);
    }
    return result == kXpOk ? replacement.Commit() : result;
}
