/*
 * Turns the kernel's mount list into entries and answers which mount a path lies on. Reading loads
 * the whole text and hands it to the parser, which splits each line into fields and undoes the
 * escapes. The lookup then works on the resulting vector alone, relying on the parser having
 * removed trailing slashes and kept the order of the lines.
 */
#include "platform/XpMountTable.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// The kernel writes space, tab, newline and backslash in paths as \ooo.
std::string Unescape(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            // A first digit of at most 3 keeps the value within one byte: \040 gives 0 * 64 + 4 *
            // 8 + 0 = 32, a space. A backslash without such digits is copied as it stands.
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// The pieces point into the line and are valid only as long as its text; runs of spaces give no
// empty fields.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') {
            ++i;
        }
        const size_t start = i;
        while (i < line.size() && line[i] != ' ') {
            ++i;
        }
        if (i > start) {
            fields.push_back(line.substr(start, i - start));
        }
    }
    return fields;
}

}  // namespace

std::vector<XpMountEntry> XpParseMountInfo(std::string_view text) {
    std::vector<XpMountEntry> entries;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // id parent major:minor root mount-point options [optional...] - type source super
        const std::vector<std::string_view> fields = Fields(line);
        // The number of optional fields varies, even down to none, so the type and source can only
        // be found from the dash, searched for after the six fixed fields.
        size_t separator = 6;
        while (separator < fields.size() && fields[separator] != "-") {
            ++separator;
        }
        if (fields.size() < 7 || separator + 2 >= fields.size()) {
            continue;
        }
        XpMountEntry entry;
        entry.deviceNumber = std::string(fields[2]);
        entry.root = Unescape(fields[3]);
        entry.options = std::string(fields[5]);
        entry.mountPoint = Unescape(fields[4]);
        entry.fileSystemType = Unescape(fields[separator + 1]);
        entry.source = Unescape(fields[separator + 2]);
        if (entry.mountPoint.empty() || entry.mountPoint[0] != '/') {
            continue;
        }
        while (entry.mountPoint.size() > 1 && entry.mountPoint.back() == '/') {
            entry.mountPoint.pop_back();
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

XpResult XpReadMountTable(std::vector<XpMountEntry>* entries) {
    const char* override = getenv("ORV_MOUNTINFO");
    // An empty variable counts as unset.
    std::ifstream in(override != nullptr && *override != '\0' ? override : "/proc/self/mountinfo");
    if (!in) {
        return kXpErrFileNotFound;
    }
    std::ostringstream text;
    text << in.rdbuf();
    *entries = XpParseMountInfo(text.str());
    return kXpOk;
}

// The result points into the vector, so it is valid only while that is neither changed nor
// destroyed.
const XpMountEntry* XpFindMountOfPath(const std::vector<XpMountEntry>& entries,
                                      std::string_view path) {
    if (path.empty() || path[0] != '/') {
        return nullptr;
    }
    const XpMountEntry* best = nullptr;
    for (const XpMountEntry& entry : entries) {
        const std::string& point = entry.mountPoint;
        // The character after the mount point must be a slash or the end: /home contains /home/a
        // but not /homework. The root is tested apart because it ends in a slash itself.
        const bool contains =
            point == "/" ||
            (path.starts_with(point) && (path.size() == point.size() || path[point.size()] == '/'));
        // Equal lengths replace the earlier find, so the mount on top wins.
        if (contains && (best == nullptr || point.size() >= best->mountPoint.size())) {
            best = &entry;
        }
    }
    return best;
}

bool XpIsNetworkFileSystemType(std::string_view type) {
    static constexpr std::string_view kNetworkTypes[] = {
        "nfs",        "nfs4",           "cifs",        "smb3",        "smbfs",         "ncpfs",
        "afs",        "coda",           "ceph",        "glusterfs",   "lustre",        "davfs",
        "fuse.sshfs", "fuse.glusterfs", "fuse.davfs2", "fuse.rclone", "fuse.curlftpfs"};
    for (const std::string_view network : kNetworkTypes) {
        if (type == network) {
            return true;
        }
    }
    return false;
}
