#include "ui/ShellSystemImageList.h"

#include <sys/stat.h>

#include <utility>

#include "host/ui/HostIcon.h"
#include "platform/XpMountTable.h"
#include "platform/XpPath.h"
#include "platform/XpSingleLock.h"
#include "platform/XpSpecialFolder.h"

namespace {

// The mount point's icon when the path is one; empty otherwise. The table is read only where
// the path's device differs from its folder's (or the path cannot be asked: a mount of a server
// that is gone).
std::string MountIconName(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    struct stat own {};
    struct stat up {};
    if (path != "/" && ::lstat(path.c_str(), &own) == 0 && ::stat(parent.c_str(), &up) == 0 &&
        own.st_dev == up.st_dev) {
        return {};
    }
    std::vector<XpMountEntry> mounts;
    if (XpReadMountTable(&mounts) != kXpOk) {
        return {};
    }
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

std::string ShellSystemImageList::IconNameForPath(const std::string& path, bool open) {
    static constexpr std::pair<int32_t, const char*> kUserFolders[] = {
        {kXpSpecialFolderPictures, "folder-pictures"},
        {kXpSpecialFolderDocuments, "folder-documents"},
        {kXpSpecialFolderDesktop, "user-desktop"},
        {kXpSpecialFolderVideos, "folder-videos"},
        {kXpSpecialFolderMusic, "folder-music"},
        {kXpSpecialFolderProfile, "user-home"},
    };
    const XpStringT wide = XpFromUtf8(path);
    for (const auto& [kind, name] : kUserFolders) {
        XpStringT folder = XpGetSpecialFolderPath(kind, false);
        XpPathRemoveTrailingSeparator(folder);
        if (!folder.IsEmpty() && folder == wide) {
            return name;
        }
    }
    if (std::string mount = MountIconName(path); !mount.empty()) {
        return mount;
    }
    std::string name = HostIcon::ThemeNameForFile(wide);
    if (open && name == "folder") {
        return "folder-open";
    }
    return name;
}
