/*
 * Models a folder tree on top of the POSIX file system. A ShellPidl is a list of file names
 * counted from the root, and an empty list is the root itself; PathBytes turns it into a path, and
 * ShellParsePath makes it from text. ShellFolder lists one folder and answers for its entries,
 * while ShellItem ties a list to a parent, a display name, attribute bits and a path. Top items
 * are their own parent; EnumChildFolders makes children that point back to their item, so a parent
 * must outlive them.
 */
#include "ui/ShellItem.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/XpFileAvailableChecker.h"
#include "platform/XpMountTable.h"
#include "platform/XpPath.h"
#include "platform/XpSpecialFolder.h"
#include "platform/XpVolume.h"
#include "ui/ShellSystemImageList.h"

namespace {

// The list home, u gives /home/u, without a trailing slash. Names stay the bytes the file system
// returned, so one that is not valid UTF-8 still opens.
std::string PathBytes(const ShellPidl& pidl) {
    if (pidl.empty()) {
        return "/";
    }
    std::string path;
    for (const std::string& name : pidl) {
        path += '/';
        path += name;
    }
    return path;
}

// Decides from the mount table alone, without touching the path, which could block on a lost
// server. An unreadable table counts as local, so callers then go on to ask the path.
bool IsNetworkPath(const std::string& path) {
    std::vector<XpMountEntry> mounts;
    if (XpReadMountTable(&mounts) != kXpOk) {
        return false;
    }
    const XpMountEntry* mount = XpFindMountOfPath(mounts, path);
    return mount != nullptr && XpIsNetworkFileSystemType(mount->fileSystemType);
}

// A mount point's drive kind is asked only where the device changes, so that plain folders cost
// no mount-table read.
bool IsRemovableMount(const std::string& path) {
    const int32_t kind = XpVolume(XpFromUtf8(path)).GetDriveType();
    return kind == kXpDriveRemovable || kind == kXpDriveCdRom;
}

// Whether the calling user may list and enter a folder, from its mode bits (no extra call).
bool IsListable(const struct stat& folder) {
    static const uid_t user = ::geteuid();
    static const gid_t group = ::getegid();
    if (user == 0) {
        return true;
    }
    constexpr mode_t kOwner = S_IRUSR | S_IXUSR;
    constexpr mode_t kGroup = S_IRGRP | S_IXGRP;
    constexpr mode_t kOther = S_IROTH | S_IXOTH;
    // The first class that fits decides, as in the kernel: an owner without the bits is refused
    // even if others have them. Mode 0750 lets owner and group in and nobody else.
    if (folder.st_uid == user) {
        return (folder.st_mode & kOwner) == kOwner;
    }
    if (folder.st_gid == group) {
        return (folder.st_mode & kGroup) == kGroup;
    }
    return (folder.st_mode & kOther) == kOther;
}

// The bits of an existing entry; `parentDevice` is the st_dev of its folder (0: unknown).
uint32_t AttributesOf(const std::string& path, const std::string& name, uint64_t parentDevice) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0) {
        return 0;
    }
    uint32_t bits = ShellAttr::kFileSystem;
    struct stat target = link;
    if (S_ISLNK(link.st_mode)) {
        bits |= ShellAttr::kLink;
        // A dangling link keeps its link bit and gets nothing more; a link to a folder carries
        // both kLink and kFolder.
        if (::stat(path.c_str(), &target) != 0) {
            return bits;
        }
    }
    if (!name.empty() && name[0] == '.') {
        bits |= ShellAttr::kHidden;
    }
    if (S_ISDIR(target.st_mode)) {
        bits |= ShellAttr::kFolder | ShellAttr::kFileSysAncestor;
        // Says that the folder may be opened, not that it has subfolders; finding that out would
        // take a listing of each folder.
        if (IsListable(target)) {
            bits |= ShellAttr::kHasSubfolder;
        }
        // A link into another file system differs in device too but is no mount point, hence the
        // link test below; parentDevice 0 turns the check off.
        const bool mountPoint = parentDevice != 0 && target.st_dev != parentDevice;
        if (mountPoint && !S_ISLNK(link.st_mode) && IsRemovableMount(path)) {
            bits |= ShellAttr::kRemovable;
        }
    }
    return bits;
}

uint64_t DeviceOf(const std::string& path) {
    struct stat s {};
    return ::stat(path.c_str(), &s) == 0 ? static_cast<uint64_t>(s.st_dev) : 0;
}

// The bits of a root item's path, which may lie on a network mount that is not asked; a mount
// point of the table is removable by its drive kind.
uint32_t AttributesOfPath(const std::string& path) {
    std::vector<XpMountEntry> mounts;
    const XpMountEntry* mount = nullptr;
    if (XpReadMountTable(&mounts) == kXpOk) {
        mount = XpFindMountOfPath(mounts, path);
    }
    // Fixed bits, so that reading the attributes does not wait for the server.
    if (mount != nullptr && XpIsNetworkFileSystemType(mount->fileSystemType)) {
        return ShellAttr::kFileSystem | ShellAttr::kFolder | ShellAttr::kFileSysAncestor |
               ShellAttr::kHasSubfolder;
    }
    const size_t slash = path.rfind('/');
    const std::string name = path == "/" ? std::string() : path.substr(slash + 1);
    uint32_t bits = AttributesOf(path, name, 0);
    if ((bits & ShellAttr::kFolder) && mount != nullptr && mount->mountPoint == path) {
        const int32_t kind = XpVolume(*mount).GetDriveType();
        if (kind == kXpDriveRemovable || kind == kXpDriveCdRom) {
            bits |= ShellAttr::kRemovable;
        }
    }
    return bits;
}

int SpecialFolderKind(int32_t csidl) {
    switch (csidl) {
        case kShellCsidlMyPictures:
            return kXpSpecialFolderPictures;
        case kShellCsidlPersonal:
            return kXpSpecialFolderDocuments;
        case kShellCsidlMyMusic:
            return kXpSpecialFolderMusic;
        case kShellCsidlMyVideo:
            return kXpSpecialFolderVideos;
        case kShellCsidlDesktopDirectory:
            return kXpSpecialFolderDesktop;
        case kShellCsidlProfile:
            return kXpSpecialFolderProfile;
        default:
            return -1;
    }
}

}  // namespace

// One id may stand for several folders, and callers that need a single one take the first. Empty
// means that the id is unknown or its folder is not set.
std::vector<XpStringT> ShellGetSpecialFolderPaths(int32_t csidl) {
    if (csidl == kShellCsidlDesktop) {
        return {XpStringT(u"/")};
    }
    if (csidl == kShellCsidlProgramFiles) {
        return {XpStringT(u"/usr"), XpStringT(u"/opt")};
    }
    if (csidl == kShellCsidlWindows) {
        return {XpStringT(u"/boot"), XpStringT(u"/dev"), XpStringT(u"/etc"),
                XpStringT(u"/proc"), XpStringT(u"/run"), XpStringT(u"/sys")};
    }
    const int kind = SpecialFolderKind(csidl);
    if (kind < 0) {
        return {};
    }
    XpStringT path = XpGetSpecialFolderPath(kind, false);
    XpPathRemoveTrailingSeparator(path);
    if (path.IsEmpty()) {
        return {};
    }
    return {path};
}

ShellFolder::ShellFolder(ShellPidl pidl)
    : pidl_(std::move(pidl)), bytes_(PathBytes(pidl_)), path_(XpFromUtf8(bytes_)) {
    // GetAttributesOf compares this device with an entry's own to notice mount points; 0, when the
    // folder cannot be read, turns that off.
    device_ = DeviceOf(bytes_);
}

int32_t ShellFolder::EnumObjects(uint32_t flags, std::vector<std::string>* names) const {
    names->clear();
    const std::string& folder = bytes_;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return kShellFail;
    }
    const std::string prefix = folder == "/" ? folder : folder + "/";
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        if (name[0] == '.' && !(flags & ShellEnum::kIncludeHidden)) {
            continue;
        }
        bool isFolder = entry->d_type == DT_DIR;
        // d_type does not say what a link points to, and some file systems do not fill it in; only
        // these entries cost a stat. A dangling link counts as no folder.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat s {};
            isFolder = ::stat((prefix + name).c_str(), &s) == 0 && S_ISDIR(s.st_mode);
        }
        if ((isFolder && (flags & ShellEnum::kFolders)) ||
            (!isFolder && (flags & ShellEnum::kNonFolders))) {
            names->push_back(name);
        }
    }
    ::closedir(dir);
    // readdir gives no order. The sort goes by bytes, so B comes before a, as in
    // ShellItem::CompareWith.
    std::sort(names->begin(), names->end());
    return kShellOk;
}

uint32_t ShellFolder::GetAttributesOf(const std::string& name) const {
    std::string path;
    path.reserve(bytes_.size() + 1 + name.size());
    path += bytes_;
    if (bytes_ != "/") {
        path += '/';
    }
    path += name;
    return AttributesOf(path, name, device_);
}

// Only kForParsing without kInFolder gives the full path; with both flags, or neither, the bare
// name is returned.
int32_t ShellFolder::GetDisplayNameOf(const std::string& name, uint32_t flags,
                                      XpStringT* out) const {
    if ((flags & ShellName::kForParsing) && !(flags & ShellName::kInFolder)) {
        ShellPidl child = pidl_;
        child.push_back(name);
        *out = XpFromUtf8(PathBytes(child));
    } else {
        *out = XpFromUtf8(name);
    }
    return kShellOk;
}

// Takes absolute paths up to kShellMaxPath bytes and returns null for others. Empty parts are
// skipped, so /home//u/ becomes home, u; the path / gives an empty list, which is valid.
ShellPidlPtr ShellParsePath(HostWindow*, const XpStringT& path) {
    const std::string bytes = XpToUtf8(path);
    if (bytes.empty() || bytes[0] != '/' || bytes.size() > kShellMaxPath) {
        return nullptr;
    }
    auto pidl = std::make_unique<ShellPidl>();
    size_t at = 1;
    while (at < bytes.size()) {
        const size_t end = std::min(bytes.find('/', at), bytes.size());
        const std::string name = bytes.substr(at, end - at);
        // Lists are compared name by name, so two spellings of one folder through . or .. would
        // not match.
        if (name == "." || name == "..") {
            return nullptr;
        }
        if (!name.empty()) {
            pidl->push_back(name);
        }
        at = end + 1;
    }
    struct stat s {};
    // lstat accepts a dangling link as existing. A network path is taken as it stands, so success
    // does not prove that the folder is there.
    if (!IsNetworkPath(bytes) && ::lstat(PathBytes(*pidl).c_str(), &s) != 0) {
        return nullptr;
    }
    return pidl;
}

void ShellPidlFree(ShellPidlPtr) {}

ShellPidlPtr ShellPidlCopy(const ShellPidl& pidl) {
    return std::make_unique<ShellPidl>(pidl);
}

ShellPidlPtr ShellPidlCombine(const ShellPidl& parent, const ShellPidl& child) {
    auto pidl = std::make_unique<ShellPidl>(parent);
    pidl->insert(pidl->end(), child.begin(), child.end());
    return pidl;
}

// Result 2 means equal, 1 that first contains second, 0 the reverse and 3 that they part. The list
// home against home, u gives 1, and the root's empty list contains any longer one.
int ShellPidlCompare(const ShellPidl& first, const ShellPidl& second) {
    const size_t common = std::min(first.size(), second.size());
    if (!std::equal(first.begin(), first.begin() + static_cast<ptrdiff_t>(common),
                    second.begin())) {
        return 3;
    }
    if (first.size() == second.size()) {
        return 2;
    }
    return first.size() < second.size() ? 1 : 0;
}

XpStringT ShellPidlToPath(const ShellPidl& pidl) {
    return XpFromUtf8(PathBytes(pidl));
}

XpSharedPtr<ShellFolder> ShellGetFolderOfPidl(const ShellPidl& pidl) {
    // Binding does not list: a folder that went or cannot be read fails when it is listed. Only
    // a file binds to the root instead. A path on a network mount is not asked at all.
    struct stat s {};
    const std::string path = PathBytes(pidl);
    if (!IsNetworkPath(path) && ::stat(path.c_str(), &s) == 0 && !S_ISDIR(s.st_mode)) {
        return XpMakeShared<ShellFolder>(ShellPidl());
    }
    return XpMakeShared<ShellFolder>(pidl);
}

XpSharedPtr<ShellFolder> ShellGetFolderOfPath(HostWindow* owner, const XpStringT& path) {
    ShellPidlPtr pidl = ShellParsePath(owner, path);
    if (!pidl) {
        return {};
    }
    return ShellGetFolderOfPidl(*pidl);
}

bool ShellPathExists(const XpStringT& path) {
    struct stat s {};
    return ::stat(XpToUtf8(path).c_str(), &s) == 0;
}

int32_t ShellResolveLink(HostWindow*, const XpStringT& link, XpStringT* out) {
    *out = XpStringT();
    // One checker for the process: a target that did not answer makes later checks below it
    // fail at once.
    static XpFileAvailableChecker checker(true);
    // realpath has no time limit, so the path has to answer first, as a folder or as a file. The
    // output is already empty by then and stays so on failure.
    if (!checker.IsDirectoryAvailable(link, 1) && !checker.IsFileAvailable(link, 1)) {
        return kShellFail;
    }
    char resolved[PATH_MAX];
    if (::realpath(XpToUtf8(link).c_str(), resolved) == nullptr) {
        return kShellFail;
    }
    *out = XpFromUtf8(resolved);
    return kShellOk;
}

bool ShellIsWindows2000() {
    return false;
}

int ShellGetIconIndex(const ShellPidl& pidl, bool open) {
    return ShellSystemImageList::Instance().IndexOf(
        ShellSystemImageList::IconNameForPath(PathBytes(pidl), open));
}

bool ShellGetIconIndices(const ShellPidl* pidl, int out[2]) {
    if (pidl == nullptr) {
        return false;
    }
    ShellSystemImageList& list = ShellSystemImageList::Instance();
    const std::string normal = ShellSystemImageList::IconNameForPath(PathBytes(*pidl), false);
    out[0] = list.IndexOf(normal);
    out[1] = list.IndexOf(ShellSystemImageList::OpenIconName(normal));
    return true;
}

int ShellGetPathIconIndex(HostWindow* owner, const XpStringT& path, bool open) {
    ShellPidlPtr pidl = ShellParsePath(owner, path);
    return pidl ? ShellGetIconIndex(*pidl, open) : 0;
}

bool ShellGetPathIconIndices(HostWindow* owner, const XpStringT& path, int out[2]) {
    ShellPidlPtr pidl = ShellParsePath(owner, path);
    return ShellGetIconIndices(pidl.get(), out);
}

int ShellGetSpecialFolderIconIndex(HostWindow* owner, int32_t csidl, bool open) {
    const std::vector<XpStringT> paths = ShellGetSpecialFolderPaths(csidl);
    return paths.empty() ? 0 : ShellGetPathIconIndex(owner, paths.front(), open);
}

// Being its own parent marks a top item, which SetPidl and GetNameOf test for. If no path is found
// or it does not parse, absolute_ stays null and IsValid is false.
ShellItem::ShellItem(HostWindow* owner, ShellItem*, int32_t csidl) : parent_(this) {
    const std::vector<XpStringT> paths = ShellGetSpecialFolderPaths(csidl);
    if (paths.empty()) {
        return;
    }
    ShellPidlPtr pidl = ShellParsePath(owner, paths.front());
    if (pidl) {
        SetPidl(std::move(pidl), &paths.front());
        if (const int kind = SpecialFolderKind(csidl); kind > 0 && kind <= 9) {
            const XpStringT name = XpGetSpecialFolderDisplayName(kind);
            if (!name.IsEmpty()) {
                displayName_ = name;
            }
        }
    }
}

ShellItem::ShellItem(HostWindow* owner, ShellItem*, const XpStringT& path) : parent_(this) {
    ShellPidlPtr pidl = ShellParsePath(owner, path);
    if (pidl) {
        // Rebuilt from the list, so doubled and trailing slashes are gone from the stored path.
        const XpStringT parsed = ShellPidlToPath(*pidl);
        SetPidl(std::move(pidl), &parsed);
    }
}

ShellItem::ShellItem(ShellItem* parent, ShellPidlPtr child) : parent_(parent) {
    SetPidl(std::move(child), nullptr);
}

ShellItem::~ShellItem() = default;

// Fills the item from the list. A child takes exactly one name and needs a valid parent, otherwise
// the item stays invalid; a top item takes the whole list.
void ShellItem::SetPidl(ShellPidlPtr pidl, const XpStringT* path) {
    if (parent_ != this && parent_ != nullptr) {
        if (!pidl || pidl->size() != 1 || parent_->GetAbsolutePidl() == nullptr) {
            return;
        }
        absolute_ = ShellPidlCombine(*parent_->GetAbsolutePidl(), *pidl);
        // Left for GetFolder to bind on demand, so that a long listing does not bind folders that
        // are not used.
        folder_ = {};
        const XpSharedPtr<ShellFolder> parentFolder = parent_->GetFolder();
        if (parentFolder) {
            // Both calls read pidl, so they must come before it is moved into relative_.
            parentFolder->GetDisplayNameOf(pidl->front(), ShellName::kInFolder, &displayName_);
            attributes_ = parentFolder->GetAttributesOf(pidl->front());
        }
        relative_ = std::move(pidl);
    } else {
        if (!pidl) {
            return;
        }
        absolute_ = std::move(pidl);
        folder_ = ShellGetFolderOfPidl(*absolute_);
        const std::string bytes = PathBytes(*absolute_);
        // Calling back() on the root's empty list is undefined, so the root gets its name here.
        displayName_ = absolute_->empty() ? XpStringT(u"/") : XpFromUtf8(absolute_->back());
        attributes_ = AttributesOfPath(bytes);
    }
    if (path != nullptr) {
        path_ = *path;
    } else if (relative_ && parent_ != this && parent_ != nullptr) {
        // Uses the parent's path_ as it stands: once GetPath has resolved a linked parent,
        // children made later get paths below the link's target, while absolute_ still runs
        // through the link.
        path_ = XpPathCombine(parent_->path_, displayName_);
    } else {
        path_ = ShellPidlToPath(*absolute_);
    }
}

bool ShellItem::IsValid() const {
    return absolute_ != nullptr;
}

bool ShellItem::EnumChildFolders(HostWindow*, std::vector<std::unique_ptr<ShellItem>>* list) {
    const XpSharedPtr<ShellFolder> folder = GetFolder();
    if (!folder) {
        return false;
    }
    std::vector<std::string> names;
    if (folder->EnumObjects(ShellEnum::kFolders | ShellEnum::kIncludeHidden, &names) != kShellOk) {
        return false;
    }
    for (std::string& name : names) {
        auto child =
            std::make_unique<ShellItem>(this, std::make_unique<ShellPidl>(1, std::move(name)));
        if (child->IsValid()) {
            list->push_back(std::move(child));
        }
    }
    return true;
}

XpStringT ShellItem::GetDisplayName() const {
    return displayName_;
}

XpStringT ShellItem::GetPath() {
    // A link is resolved at the first request and only once. The flag is set on failure too, so
    // path_ then stays empty and ShellCombo shows the display name.
    if ((attributes_ & ShellAttr::kLink) && !shortcutResolved_) {
        XpStringT target;
        (void)ShellResolveLink(nullptr, path_, &target);
        path_ = target;
        shortcutResolved_ = true;
    }
    return path_;
}

uint32_t ShellItem::QueryAttributes() {
    // All bits set means not read yet; a result of 0 is not stored, so the next call tries again.
    if (attributes_ == 0xFFFFFFFFu && absolute_) {
        if (const uint32_t bits = AttributesOfPath(PathBytes(*absolute_)); bits != 0) {
            attributes_ = bits;
        }
    }
    return attributes_;
}

XpSharedPtr<ShellFolder> ShellItem::GetFolder() {
    if (!folder_ && absolute_) {
        struct stat s {};
        const std::string path = PathBytes(*absolute_);
        // Unlike in ShellGetFolderOfPidl, a local file gives null here. A failure is not
        // remembered, so a folder that appears later is bound then.
        if (IsNetworkPath(path) || (::stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode))) {
            folder_ = XpMakeShared<ShellFolder>(*absolute_);
        }
    }
    return folder_;
}

int32_t ShellItem::GetNameOf(uint32_t flags, XpStringT* name) const {
    if (parent_ == this || parent_ == nullptr || !relative_) {
        return kShellFail;
    }
    const XpSharedPtr<ShellFolder> folder = parent_->GetFolder();
    if (!folder) {
        return kShellFail;
    }
    return folder->GetDisplayNameOf(relative_->front(), flags, name);
}

short ShellItem::CompareWith(const ShellItem& other) const {
    // Top items have no relative name; 0 then means not comparable rather than equal.
    if (!relative_ || !other.relative_) {
        return 0;
    }
    const int c = relative_->front().compare(other.relative_->front());
    // compare may return any int, and cutting that to short could lose its sign.
    return static_cast<short>(c < 0 ? -1 : (c > 0 ? 1 : 0));
}
