#include "libs/stgdevinfo/XpStgDevIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "libs/stgdevinfo/XpStgDevText.h"

namespace {

constexpr size_t kAttributeCap = 4096;        // a sysfs attribute is at most a page
constexpr size_t kMountTableCap = 16u << 20;  // far beyond any real mount table
constexpr int kMaxTreeDepth = 64;             // device folders between a disk and the root

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// The contents of a regular file, at most `cap` bytes; none when it is
// missing, not a regular file (a folder, a pipe) or cannot be read.
std::optional<std::string> ReadFile(const std::string& path, size_t cap) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    std::string data;
    char chunk[4096];
    while (data.size() < cap) {
        const size_t want = std::min(sizeof chunk, cap - data.size());
        const ssize_t got = ::read(fd.get(), chunk, want);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        data.append(chunk, static_cast<size_t>(got));
    }
    return data;
}

// A sysfs attribute as text: up to its first NUL, without the final newline.
std::optional<std::string> ReadAttribute(const std::string& folder, const char* name) {
    std::optional<std::string> text = ReadFile(folder + "/" + name, kAttributeCap);
    if (text) {
        text->resize(std::min(text->size(), text->find('\0')));
        if (!text->empty() && text->back() == '\n') {
            text->pop_back();
        }
    }
    return text;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> CanonicalPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (!resolved) {
        return std::nullopt;
    }
    return std::string(resolved.get());
}

// `path` is `folder` or lies below it.
bool IsWithin(const std::string& path, const std::string& folder) {
    if (folder == "/") {
        return true;
    }
    return path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

// A hexadecimal attribute of at most 16 bits ("0781"), with nothing else but
// surrounding white space.
std::optional<uint16_t> ParseHex16(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    const size_t first = text->find_first_not_of(" \t\n");
    const size_t last = text->find_last_not_of(" \t\n");
    if (first == std::string::npos || last - first + 1 > 4) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (size_t i = first; i <= last; ++i) {
        const char c = (*text)[i];
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    return static_cast<uint16_t>(value);
}

struct MountEntry {
    std::string mountPoint;
    std::string source;
    std::string deviceNumber;  // "major:minor" as the table gives it
};

// Mount table fields escape space, tab, newline and backslash as \ooo.
std::string Unescape(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        const auto octal = [&](size_t k) { return field[k] >= '0' && field[k] <= '7'; };
        if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) &&
            octal(i + 3)) {
            const int value =
                (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            if (value <= 0xFF) {
                out += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t pos = 0;
    while (pos < line.size()) {
        const size_t start = line.find_first_not_of(' ', pos);
        if (start == std::string_view::npos) {
            break;
        }
        const size_t end = std::min(line.find(' ', start), line.size());
        fields.push_back(line.substr(start, end - start));
        pos = end;
    }
    return fields;
}

// One line of the mount table: "id parent major:minor root mountpoint options
// [optional fields...] - fstype source superoptions". Malformed lines give none.
std::optional<MountEntry> ParseMountLine(std::string_view line) {
    const std::vector<std::string_view> fields = SplitFields(line);
    size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-") {
        ++separator;
    }
    if (separator + 2 >= fields.size()) {
        return std::nullopt;
    }
    MountEntry entry;
    entry.deviceNumber = std::string(fields[2]);
    entry.mountPoint = Unescape(fields[4]);
    entry.source = Unescape(fields[separator + 2]);
    while (entry.mountPoint.size() > 1 && entry.mountPoint.back() == '/') {
        entry.mountPoint.pop_back();
    }
    if (entry.mountPoint.empty() || entry.mountPoint[0] != '/') {
        return std::nullopt;
    }
    return entry;
}

// The mount that holds `path` (canonical): the longest mount point that is a
// prefix at a "/" boundary; of equal ones the last, which covers the others.
std::optional<MountEntry> FindMount(const std::string& table, const std::string& path) {
    std::optional<MountEntry> best;
    size_t pos = 0;
    while (pos < table.size()) {
        const size_t end = std::min(table.find('\n', pos), table.size());
        std::optional<MountEntry> entry =
            ParseMountLine(std::string_view(table).substr(pos, end - pos));
        pos = end + 1;
        if (entry && IsWithin(path, entry->mountPoint) &&
            (!best || entry->mountPoint.size() >= best->mountPoint.size())) {
            best = std::move(entry);
        }
    }
    return best;
}

// "major:minor" in decimal, as sysfs names its dev/block links.
bool IsDeviceNumber(const std::string& text) {
    const size_t colon = text.find(':');
    return colon != std::string::npos && colon > 0 && colon + 1 < text.size() &&
           text.find_first_not_of("0123456789") == colon &&
           text.find_first_not_of("0123456789", colon + 1) == std::string::npos;
}

// The sysfs folder of the mount's block device, canonical and inside the
// sysfs root: by device number, else by the name of the source device.
std::optional<std::string> FindBlockDevice(const std::string& sysfs, const MountEntry& mount) {
    std::vector<std::string> candidates;
    if (IsDeviceNumber(mount.deviceNumber)) {
        candidates.push_back(sysfs + "/dev/block/" + mount.deviceNumber);
    }
    if (mount.source.compare(0, 5, "/dev/") == 0) {
        const std::string device = CanonicalPath(mount.source).value_or(mount.source);
        const std::string name = device.substr(device.rfind('/') + 1);
        if (!name.empty() && name != "." && name != "..") {
            candidates.push_back(sysfs + "/class/block/" + name);
        }
    }
    for (const std::string& candidate : candidates) {
        std::optional<std::string> folder = CanonicalPath(candidate);
        if (folder && *folder != sysfs && IsWithin(*folder, sysfs) && IsFolder(*folder)) {
            return folder;
        }
    }
    return std::nullopt;
}

// A USB interface of the mass-storage class, or one that the USB storage
// drivers serve (some devices announce a vendor class).
bool IsMassStorageInterface(const std::string& folder) {
    const std::optional<uint16_t> kind = ParseHex16(ReadAttribute(folder, "bInterfaceClass"));
    if (kind && *kind == 0x08) {
        return true;
    }
    char target[4096];
    const ssize_t length = ::readlink((folder + "/driver").c_str(), target, sizeof target - 1);
    if (length <= 0) {
        return false;
    }
    const std::string_view driver(target, static_cast<size_t>(length));
    const std::string_view name = driver.substr(driver.rfind('/') + 1);
    return name == "usb-storage" || name == "uas";
}

}  // namespace

XpResult XpStgDevIdentify(std::string_view path, XpStgDevIdentity& identity) {
    identity = XpStgDevIdentity{};

    const char* tableName = std::getenv("ORV_MOUNTINFO");
    const std::optional<std::string> table =
        ReadFile(tableName && *tableName ? tableName : "/proc/self/mountinfo", kMountTableCap);
    const std::optional<std::string> canonical =
        path.empty() ? std::nullopt : CanonicalPath(std::string(path));
    if (!table || !canonical) {
        return kXpErrOpenFailed;
    }
    const std::optional<MountEntry> mount = FindMount(*table, *canonical);
    if (!mount) {
        return kXpErrOpenFailed;
    }
    identity.volumeFound = true;

    const char* sysfsName = std::getenv("ORV_SYSFS_ROOT");
    const std::optional<std::string> sysfs =
        CanonicalPath(sysfsName && *sysfsName ? sysfsName : "/sys");
    if (!sysfs || !IsFolder(*sysfs)) {
        return kXpErrOutOfMemory;
    }
    const std::optional<std::string> block = FindBlockDevice(*sysfs, *mount);
    if (!block) {
        return kXpErrNotSupported;
    }

    // Up from the block device (a partition or a whole disk) to the first
    // folder with a USB device descriptor; the folder below it on the way
    // is the interface through which the disk is reached.
    std::string device = *block;
    std::string below;
    for (int depth = 0;; ++depth) {
        if (depth == kMaxTreeDepth || device.size() <= sysfs->size()) {
            return kXpErrNotSupported;
        }
        if (IsRegularFile(device + "/idVendor")) {
            break;
        }
        below = device;
        device.resize(device.rfind('/'));
    }
    if (below.empty() || !IsMassStorageInterface(below)) {
        return kXpErrNotSupported;
    }

    const std::optional<uint16_t> vendorId = ParseHex16(ReadAttribute(device, "idVendor"));
    const std::optional<uint16_t> productId = ParseHex16(ReadAttribute(device, "idProduct"));
    const std::optional<uint16_t> bcdDevice = ParseHex16(ReadAttribute(device, "bcdDevice"));
    if (!vendorId || !productId || !bcdDevice) {
        return kXpErrNotSupported;
    }
    identity.busKind = kXpStgDevBusUsb;
    identity.vendorId = *vendorId;
    identity.productId = *productId;
    identity.bcdDevice = *bcdDevice;
    if (std::optional<std::string> text = ReadAttribute(device, "manufacturer")) {
        identity.manufacturer = XpStgDevUtf8ToUtf16(*text);
    }
    if (std::optional<std::string> text = ReadAttribute(device, "product")) {
        identity.product = XpStgDevUtf8ToUtf16(*text);
    }
    if (std::optional<std::string> text = ReadAttribute(device, "serial")) {
        identity.serial = XpStgDevUtf8ToUtf16(*text);
    }
    return kXpOk;
}
