/*
 * Process set-up puts the C library's locale and time zone in place once, and the other functions
 * ask the kernel or the C library anew at each call. XpSingleInstanceMutex builds its name from
 * the program's path and the reported system version, then opens the lock file under that name and
 * remembers whether it was first.
 */
#include "platform/XpProcess.h"

#include <langinfo.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <string>

namespace {

// The program file's path as the kernel gives it (UTF-8 bytes).
std::string ProgramPath() {
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    // readlink cuts a long target silently and adds no terminating zero, so a completely filled
    // buffer may hold a shortened path and is refused.
    if (length <= 0 || static_cast<size_t>(length) >= path.size()) {
        return std::string();
    }
    path.resize(static_cast<size_t>(length));
    return path;
}

// The two fields in kB of /proc/meminfo; false when either is missing.
bool ReadMemInfo(uint64_t* total, uint64_t* available) {
    std::ifstream in("/proc/meminfo");
    std::string key;
    uint64_t value = 0;
    std::string unit;
    bool haveTotal = false, haveAvailable = false;
    while (in >> key >> value) {
        // This takes the rest of the line, usually "kB"; left in the stream, it would be read as
        // the next key and stop the loop at the following number.
        std::getline(in, unit);
        if (key == "MemTotal:") {
            *total = value * 1024;
            haveTotal = true;
        } else if (key == "MemAvailable:") {
            *available = value * 1024;
            haveAvailable = true;
        }
    }
    return haveTotal && haveAvailable;
}

}  // namespace

void XpInitializeProcess() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (setlocale(LC_ALL, "") == nullptr) {
            setlocale(LC_ALL, "C.UTF-8");
        }
        // File names and the project's texts are UTF-8 whatever the user's
        // character set is.
        if (strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
            setlocale(LC_CTYPE, "C.UTF-8");
        }
        // This has to follow the LC_ALL calls, which set every category and would bring back the
        // user's decimal sign.
        setlocale(LC_NUMERIC, "C");
        // With TZ unset the C library checks /etc/localtime on every conversion; the same
        // zone named in TZ is read once. A zone the user set is kept.
        setenv("TZ", ":/etc/localtime", 0);
        tzset();
    });
}

XpSingleInstanceMutex::XpSingleInstanceMutex(bool global) {
    std::string path = ProgramPath();
    if (path.empty()) {
        // Without a path there is no name to open, and IsFirstInstance stays false.
        return;
    }
    for (char& c : path) {
        // Bytes of multi-byte UTF-8 characters are all above 0x7F, so this changes ASCII letters
        // alone.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    uint32_t major = 0;
    (void)XpGetOSVersion(nullptr, &major);
    name_ = XpFromUtf8(path);
    // XpGetOSVersion reports major 6, so the global flag alone decides about the prefix.
    if (global && major >= 5) {
        name_ = XpStringT(u"Global\\") + name_;
    }
    bool first = false;
    // The lock file is a member, so the name stays open as long as this object lives.
    if (file_.Open(name_, &first) == kXpOk) {
        firstInstance_ = first;
    }
}

void XpGetPhysicalMemory(XpPhysicalMemory* memory) {
    if (memory == nullptr) {
        return;
    }
    uint64_t total = 0, available = 0;
    if (!ReadMemInfo(&total, &available)) {
        struct sysinfo info {};
        if (sysinfo(&info) != 0) {
            *memory = XpPhysicalMemory();
            return;
        }
        total = static_cast<uint64_t>(info.totalram) * info.mem_unit;
        // This estimate leaves out the page cache, so it is usually lower than MemAvailable.
        // Widening before the multiplication keeps large sizes from overflowing where long has 32
        // bits.
        available = static_cast<uint64_t>(info.freeram + info.bufferram) * info.mem_unit;
    }
    memory->total = total;
    memory->available = available;
}

uint64_t XpGetTotalPhysicalMemory() {
    XpPhysicalMemory memory;
    XpGetPhysicalMemory(&memory);
    return memory.total;
}

uint64_t XpGetAvailablePhysicalMemory() {
    XpPhysicalMemory memory;
    XpGetPhysicalMemory(&memory);
    return memory.available;
}

int XpGetProcessorCount() {
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 on failure; callers get at least 1 and may divide by it.
    return count > 0 ? static_cast<int>(count) : 1;
}

int64_t XpGetTime64() {
    return static_cast<int64_t>(time(nullptr));
}

XpResult XpGetOSVersion(uint32_t* platform, uint32_t* major, uint32_t* minor) {
    if (platform != nullptr) {
        *platform = kXpPlatformWin32Nt;
    }
    if (major != nullptr) {
        *major = 6;
    }
    if (minor != nullptr) {
        *minor = 0;
    }
    return kXpOk;
}
