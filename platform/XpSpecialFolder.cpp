/*
 * Resolves folder kinds to paths from environment variables, the user-dirs.dirs file and
 * /proc/self/exe, and shortens paths for display. FolderOfKind works in UTF-8 and looks everything
 * up afresh on each call; XpGetSpecialFolderPath converts its answer and creates the folder on
 * request. XpGetSpecialFolderTitle instead uses tables filled once, so a later change of the
 * environment reaches path lookups but not titles.
 */
#include "platform/XpSpecialFolder.h"

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <mutex>
#include <string>

#include "platform/XpFile.h"
#include "platform/XpFileOperations.h"
#include "platform/XpPath.h"

namespace {

// An unset variable and an empty one both give an empty string; a std::string must not be built
// from null.
std::string Env(const char* name) {
    const char* value = ::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string Home() {
    return Env("HOME");
}

// The user folder of one XDG key ("PICTURES") from user-dirs.dirs, whose lines read
// XDG_PICTURES_DIR="$HOME/Pictures" or hold an absolute path; `fallback` below $HOME otherwise.
std::string UserDirectory(const std::string& key, const std::string& fallback) {
    std::string config = Env("XDG_CONFIG_HOME");
    // A relative value is ignored, as the XDG base directory rules ask.
    if (config.empty() || config[0] != '/') {
        config = Home() + "/.config";
    }
    // A file that cannot be opened yields no lines, so the fallback applies.
    std::ifstream in(config + "/user-dirs.dirs");
    const std::string prefix = "XDG_" + key + "_DIR=";
    std::string found;
    // The loop does not stop at a match: the last usable line wins, and an unusable one leaves the
    // earlier find in place.
    for (std::string line; std::getline(in, line);) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0) {
            continue;
        }
        std::string value = line.substr(start + prefix.size());
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
            value.pop_back();
        }
        // The size test keeps a lone quote from counting as both the opening and the closing one.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
            continue;
        }
        value = value.substr(1, value.size() - 2);
        std::string unescaped;
        for (size_t i = 0; i < value.size(); ++i) {
            // A backslash makes the next character literal; one at the very end is kept as it is.
            if (value[i] == '\\' && i + 1 < value.size()) {
                ++i;
            }
            unescaped += value[i];
        }
        // $HOME must be a whole path component: with HOME=/home/u, "$HOME/Pics" gives
        // /home/u/Pics, while "$HOMEX/Pics" is dropped.
        if (unescaped.compare(0, 5, "$HOME") == 0 &&
            (unescaped.size() == 5 || unescaped[5] == '/')) {
            found = Home() + unescaped.substr(5);
        } else if (!unescaped.empty() && unescaped[0] == '/') {
            found = unescaped;
        }
    }
    if (found.empty()) {
        return Home() + "/" + fallback;
    }
    // The size test leaves the root "/" standing.
    while (found.size() > 1 && found.back() == '/') {
        found.pop_back();
    }
    return found;
}

std::string ProgramFile() {
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    // readlink adds no terminator and cuts a long path silently, so a result that fills the buffer
    // may be incomplete and is refused.
    if (length <= 0 || static_cast<size_t>(length) >= path.size()) {
        return std::string();
    }
    path.resize(static_cast<size_t>(length));
    return path;
}

std::string ProgramFolder() {
    std::string folder = Env("ORV_PROGRAM_DIR");
    if (folder.empty() || folder[0] != '/') {
        folder = ProgramFile();
        const size_t slash = folder.rfind('/');
        // An empty program path ends here; otherwise the code below would turn it into "/".
        if (slash == std::string::npos) {
            return std::string();
        }
        folder.resize(slash);
    }
    // Stripping all slashes and adding one gives exactly one at the end: "/opt/app//" becomes
    // "/opt/app/", and "/" stays "/".
    while (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    return folder + "/";
}

std::string FolderOfKind(int32_t kind) {
    switch (kind) {
        case kXpSpecialFolderTemporary: {
            std::string folder = Env("TMPDIR");
            if (folder.empty() || folder[0] != '/') {
                folder = "/tmp";
            }
            if (folder.back() != '/') {
                folder += '/';
            }
            return folder;
        }
        case kXpSpecialFolderPictures:
            return UserDirectory("PICTURES", "Pictures");
        case kXpSpecialFolderVideos:
            return UserDirectory("VIDEOS", "Videos");
        case kXpSpecialFolderMusic:
            return UserDirectory("MUSIC", "Music");
        case kXpSpecialFolderDocuments:
            return UserDirectory("DOCUMENTS", "Documents");
        case kXpSpecialFolderDesktop:
            return UserDirectory("DESKTOP", "Desktop");
        case kXpSpecialFolderApplicationData: {
            const std::string data = Env("XDG_DATA_HOME");
            return !data.empty() && data[0] == '/' ? data : Home() + "/.local/share";
        }
        case kXpSpecialFolderProgram:
            return ProgramFolder();
        case kXpSpecialFolderProgramFile:
            return ProgramFile();
        case kXpSpecialFolderProfile:
            return Home();
        default:
            return std::string();
    }
}

// Kinds 11 and 12, the running program's own folder and file, are left out. Kinds 6 to 9 and 14
// pass, but their empty path stops the caller before it creates anything.
bool MayCreate(int32_t kind) {
    return (kind >= 0 && kind <= 10) || kind == 13 || kind == 14;
}

constexpr int32_t kFirstTitled = kXpSpecialFolderPictures;
constexpr int32_t kTitledCount = 9;  // kinds 1 to 9

// Parallel arrays: index i in both belongs to kind i + 1.
struct TitleTables {
    std::array<XpStringT, kTitledCount> folders;
    std::array<XpStringT, kTitledCount> names;
};

const TitleTables& Titles() {
    static std::once_flag once;
    static TitleTables tables;
    // Threads that arrive during the first call wait until the tables are full; afterwards they
    // are only read, so the returned reference needs no lock.
    std::call_once(once, [] {
        for (int32_t i = 0; i < kTitledCount; ++i) {
            XpStringT folder = XpGetSpecialFolderPath(kFirstTitled + i, false);
            // The title match expects the "/" right after the folder, so the folder must not end
            // in one itself.
            XpPathRemoveTrailingSeparator(folder);
            tables.folders[static_cast<size_t>(i)] = folder;
            tables.names[static_cast<size_t>(i)] = XpGetSpecialFolderDisplayName(kFirstTitled + i);
        }
    });
    return tables;
}

}  // namespace

XpStringT XpGetSpecialFolderPath(int32_t kind, bool create) {
    const XpStringT folder = XpFromUtf8(FolderOfKind(kind));
    if (create && MayCreate(kind) && !folder.IsEmpty()) {
        const XpResult made = XpDirectoryCreateRecursive(folder);
        // "Already exists" counts as success only for a directory; a plain file of that name gives
        // an empty result.
        if (made != kXpOk && !(made == kXpErrAlreadyExists && XpDirectoryExists(folder))) {
            return XpStringT();
        }
    }
    return folder;
}

XpStringT XpGetSpecialFolderDisplayName(int32_t kind) {
    if (kind < kFirstTitled || kind >= kFirstTitled + kTitledCount) {
        return XpStringT();
    }
    const XpStringT folder = XpGetSpecialFolderPath(kind, false);
    return folder.IsEmpty() ? XpStringT() : XpPathGetFileName(folder);
}

XpStringT XpGetSpecialFolderTitle(const XpStringT& path) {
    const TitleTables& tables = Titles();
    const std::u16string_view text = path.GetView();
    for (size_t i = 0; i < tables.folders.size(); ++i) {
        const std::u16string_view folder = tables.folders[i].GetView();
        // An empty folder would be a prefix of every path, so kinds without a place are skipped.
        if (folder.empty() || tables.names[i].IsEmpty() || !text.starts_with(folder)) {
            continue;
        }
        // With the folder /home/u/Pictures, "/home/u/Pictures/a.jpg" becomes "Pictures/a.jpg",
        // while "/home/u/Pictures2" does not match because "2" follows the prefix.
        if (text.size() == folder.size() || text[folder.size()] == u'/') {
            return tables.names[i] + XpStringT(text.substr(folder.size()));
        }
    }
    return path;
}

XpStringT XpGetProgramRelativePath(const XpStringT& name) {
    const XpStringT folder = XpGetSpecialFolderPath(kXpSpecialFolderProgram, false);
    if (folder.IsEmpty()) {
        return XpStringT();
    }
    const XpStringT path = XpPathCombine(folder, name);
    return XpFileExists(path) ? path : XpStringT();
}
