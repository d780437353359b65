/*
 * Turns a path into an icon name and an icon name into a lasting index. IconNameForPath tries the
 * user's folders, then mount points, then the theme name of the file, and the first match wins.
 * IndexOf numbers the names. The name table and the cached user folders have a lock each, and
 * neither lock is taken while the other is held.
 */
#include "ui/ShellSystemImageList.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <utility>

#include "host/ui/HostIcon.h"
#include "platform/XpMountTable.h"
#include "platform/XpPath.h"
#include "platform/XpSingleLock.h"
#include "platform/XpSpecialFolder.h"

namespace {

// The icon-name lookups made on this thread.
thread_local int t_lookups = 0;

// The mount point's icon when the path is one; empty otherwise. The table is read only where
// the path's device differs from its folder's (or the path cannot be asked: a mount of a server
// that is gone).
std::string MountIconName(const std::string& path) {
    // The path must be absolute. For "/usb" the slash is at 0 and the parent is "/"; for
    // "/mnt/usb" it is "/mnt".
    const size_t slash = path.rfind('/');
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    struct stat own {};
    struct stat up {};
    // lstat takes a link's own device, so a link to another disk costs no table read. The root has
    // no folder above it and goes straight to the table.
    if (path != "/" && ::lstat(path.c_str(), &own) == 0 && ::stat(parent.c_str(), &up) == 0 &&
        own.st_dev == up.st_dev) {
        return {};
    }
    std::vector<XpMountEntry> mounts;
    if (XpReadMountTable(&mounts) != kXpOk) {
        return {};
    }
    // Searched from the end, so that of two entries for one mount point the later one decides.
    for (auto it = mounts.rbegin(); it != mounts.rend(); ++it) {
        if (it->mountPoint == path) {
            return XpIsNetworkFileSystemType(it->fileSystemType) ? "folder-remote"
                                                                 : "drive-harddisk";
        }
    }
    return {};
}

}  // namespace

ShellSystemImageList& ShellSystemImageList::Instance() {
    static ShellSystemImageList list;
    return list;
}

int ShellSystemImageList::IndexOf(const std::string& name) {
    XpSingleLock lock(&lock_);
    // With three names stored, a new one gets index 3 and is appended at position 3; a known name
    // keeps its index. Both steps need the same lock, or index and position could drift apart.
    const auto [it, added] = indexes_.emplace(name, static_cast<int>(names_.size()));
    if (added) {
        names_.push_back(name);
    }
    return it->second;
}

int ShellSystemImageList::Count() const {
    XpSingleLock lock(&lock_);
    return static_cast<int>(names_.size());
}

std::vector<std::string> ShellSystemImageList::NamesFrom(int first) const {
    XpSingleLock lock(&lock_);
    if (first < 0 || first >= static_cast<int>(names_.size())) {
        return {};
    }
    return {names_.begin() + first, names_.end()};
}

std::vector<ShellSystemImageList::UserFolder> ShellSystemImageList::UserFolders() {
    // The order matters when two kinds share a path: a music folder set to the home folder shows
    // folder-music, because the profile comes last.
    static constexpr std::pair<int32_t, const char*> kUserFolders[] = {
        {kXpSpecialFolderPictures, "folder-pictures"},
        {kXpSpecialFolderDocuments, "folder-documents"},
        {kXpSpecialFolderDesktop, "user-desktop"},
        {kXpSpecialFolderVideos, "folder-videos"},
        {kXpSpecialFolderMusic, "folder-music"},
        {kXpSpecialFolderProfile, "user-home"},
    };
    const char* home = getenv("HOME");
    const char* config = getenv("XDG_CONFIG_HOME");
    std::string key =
        std::string(home != nullptr ? home : "") + "\n" + (config != nullptr ? config : "");
    const std::string file =
        (config != nullptr && config[0] != '\0')
            ? std::string(config) + "/user-dirs.dirs"
            : std::string(home != nullptr ? home : "") + "/.config/user-dirs.dirs";
    struct stat s {};
    // Without the file the key holds just the two variables, so creating the file later changes
    // the key and causes a new read.
    if (::stat(file.c_str(), &s) == 0) {
        key += "\n" + std::to_string(s.st_mtim.tv_sec) + "." + std::to_string(s.st_mtim.tv_nsec) +
               "." + std::to_string(s.st_size) + "." + std::to_string(s.st_ino);
    }
    XpSingleLock lock(&userFoldersLock_);
    if (key != userFoldersKey_ || userFolders_.empty()) {
        userFolders_.clear();
        for (const auto& [kind, icon] : kUserFolders) {
            XpStringT folder = XpGetSpecialFolderPath(kind, false);
            XpPathRemoveTrailingSeparator(folder);
            if (!folder.IsEmpty()) {
                userFolders_.push_back({folder, icon});
            }
        }
        userFoldersKey_ = key;
    }
    // The copy is made under the lock, so the caller can walk it without holding one.
    return userFolders_;
}

std::string ShellSystemImageList::OpenIconName(const std::string& normal) {
    return normal == "folder" ? std::string("folder-open") : normal;
}

int ShellSystemImageList::LookupsOnThisThread() {
    return t_lookups;
}

std::string ShellSystemImageList::IconNameForPath(const std::string& path, bool open) {
    ++t_lookups;
    const XpStringT wide = XpFromUtf8(path);
    for (const UserFolder& folder : Instance().UserFolders()) {
        if (folder.path == wide) {
            return folder.icon;
        }
    }
    if (std::string mount = MountIconName(path); !mount.empty()) {
        return mount;
    }
    const std::string name = HostIcon::ThemeNameForFile(wide);
    return open ? OpenIconName(name) : name;
}
