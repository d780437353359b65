#include "ui/SfDlgSelectFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>

#include "framework/XfStringsManager.h"
#include "host/ui/HostWindowTypes.h"
#include "platform/XpFile.h"
#include "platform/XpFileAvailableChecker.h"
#include "platform/XpFileOperations.h"
#include "platform/XpMountTable.h"
#include "platform/XpPath.h"
#include "platform/XpPathFunctions.h"
#include "platform/XpSpecialFolder.h"
#include "platform/XpStorageDevice.h"
#include "platform/XpVolume.h"
#include "ui/SfSelectFolderDialog.h"
#include "ui/ShellItem.h"

namespace {

// How long a network folder may take to answer before its write probe.
constexpr int kNetworkProbeSeconds = 1;

// The folder's path without a trailing "/" and with "." and ".." resolved.
XpStringT Normalized(const XpStringT& path) {
    return XpPathCanonicalize(path);
}

// The folder equals the path or contains it.
bool IsSameOrInside(const XpStringT& folder, const XpStringT& path) {
    if (folder.IsEmpty()) {
        return false;
    }
    const int relation = XpPathCompareHierarchy(Normalized(folder), path);
    return relation == kXpPathEqual || relation == kXpPathFirstContainsSecond;
}

bool IsInsideSpecialFolder(int32_t csidl, const XpStringT& path) {
    const std::vector<XpStringT> folders = ShellGetSpecialFolderPaths(csidl);
    return std::any_of(folders.begin(), folders.end(),
                       [&](const XpStringT& folder) { return IsSameOrInside(folder, path); });
}

// The mount point of the mount that holds the path, without a trailing "/"; empty when the
// mount table cannot be read or holds nothing for it.
std::string MountPointOf(const XpStringT& path) {
    std::vector<XpMountEntry> mounts;
    if (XpReadMountTable(&mounts) != kXpOk) {
        return std::string();
    }
    const XpMountEntry* mount = XpFindMountOfPath(mounts, XpToUtf8(path));
    return mount != nullptr ? mount->mountPoint : std::string();
}

// The effective user owns the folder or is root; a folder that cannot be read is refused.
bool MayChangePermissions(const XpStringT& path) {
    struct stat info {};
    if (::stat(XpToUtf8(path).c_str(), &info) != 0) {
        return false;
    }
    const uid_t user = ::geteuid();
    return user == 0 || info.st_uid == user;
}

}  // namespace

SfDlgSelectFolder::SfDlgSelectFolder(HostWindow* parent) : parent_(parent) {}

SfDlgSelectFolder::~SfDlgSelectFolder() = default;

void SfDlgSelectFolder::SetAvailabilityForTesting(std::unique_ptr<XpFileAvailableChecker> checker) {
    availability_ = std::move(checker);
}

bool SfDlgSelectFolder::IsAvailable(const XpStringT& path) {
    // A check given up goes on alone on its own thread.
    if (availability_ != nullptr) {
        return availability_->IsDirectoryAvailable(path, kNetworkProbeSeconds);
    }
    XpFileAvailableChecker checker(false);
    return checker.IsDirectoryAvailable(path, kNetworkProbeSeconds);
}

void SfDlgSelectFolder::SetDriveTypes(const int32_t* codes, int32_t count) {
    if (count < 0 || count > kMaxDriveTypes || (count > 0 && codes == nullptr)) {
        return;
    }
    driveTypes_.assign(codes, codes + count);
}

XpStringT SfDlgSelectFolder::GetPromptText() const {
    return prompt_.IsEmpty() ? XfGetString(u"FileBrowser/SelectFolder") : prompt_;
}

int32_t SfDlgSelectFolder::DoModal() {
    XP_DCHECK_ON_THREAD(thread_);
    BeginProbeCache();
    HostWindow* owner = parent_ != nullptr ? parent_ : HostWindow::GetActiveWindow();
    SfSelectFolderDialog dialog(*this);
    const intptr_t answer = dialog.DoModal(owner);
    EndProbeCache();
    if (answer == HostDialogId::kOk && !dialog.GetChosenFolder().IsEmpty()) {
        folder_ = dialog.GetChosenFolder();
        return HostDialogId::kOk;
    }
    return HostDialogId::kCancel;
}

bool SfDlgSelectFolder::IsValidFolder(const XpStringT& given) {
    XP_DCHECK_ON_THREAD(thread_);
    // The length as given, in UTF-16 code units, refuses on its own and costs nothing.
    if (maxPathLength_ > 0 && given.GetLength() > maxPathLength_) {
        return false;
    }
    const XpStringT path = Normalized(given);
    // An existing folder; a network folder whose server does not answer in time is taken as
    // missing.
    if (path.IsEmpty() || path.GetCStr()[0] != u'/') {
        return false;
    }
    const bool network = XpPathIsNetworkPath(path);
    if (network ? !IsAvailable(path) : !XpDirectoryExists(path)) {
        return false;
    }
    // Camera memory.
    if (!allowCameraMedia_ && XpVolume(path).GetMediaType() == kXpMediaBuiltInMemory) {
        return false;
    }
    // Owning the folder stands for being allowed to change its permissions.
    if (!allowNoAclWrite_ && !MayChangePermissions(path)) {
        return false;
    }
    // Removable drives, network paths, mount points, dot names below the mount point.
    if (!allowRemovable_ && IsRemovableDrive(path)) {
        return false;
    }
    if (!allowNetworkPath_ && network) {
        return false;
    }
    if (!allowDriveRoot_ && XpToUtf8(path) == MountPointOf(path)) {
        return false;
    }
    if (!allowHidden_ && IsInsideHiddenFolder(path)) {
        return false;
    }
    // The installed programs' and the operating system's folders.
    if (!allowProgramFiles_ && IsInsideSpecialFolder(kShellCsidlProgramFiles, path)) {
        return false;
    }
    if (!allowWindowsFolder_ && IsInsideSpecialFolder(kShellCsidlWindows, path)) {
        return false;
    }
    // The profiles area, with and without the temporary folder.
    if (!allowProfileArea_ && !PassesProfileRule(path, allowTemporaryFolder_)) {
        return false;
    }
    if (!allowTemporaryFolder_ && !PassesProfileRule(path, false)) {
        return false;
    }
    // The drive kinds and the excluded folders.
    if (!driveTypes_.empty() && !IsAllowedDriveType(path)) {
        return false;
    }
    if (!excludedFolders_.empty() && IsExcluded(path)) {
        return false;
    }
    // Last, so that only folders every other rule accepts are written to: whether a file can
    // be made in it.
    return allowReadOnly_ || IsWritable(path);
}

bool SfDlgSelectFolder::IsRemovableDrive(const XpStringT& path) const {
    const XpVolume volume(path);
    if (volume.GetDriveType() == kXpDriveRemovable) {
        return true;
    }
    if (!deviceCheck_) {
        return false;
    }
    // A volume whose device cannot be asked is not removable.
    int bus = kXpBusUnknown;
    int vendor = 0;
    int product = 0;
    const XpStringT root = XpPathGetRoot(path);
    if (root.IsEmpty() || XpStorageDeviceGetVendorAndProductId(root, &bus, &vendor, &product,
                                                               nullptr, nullptr, true) != kXpOk) {
        return false;
    }
    return bus == kXpBusUsb || bus == kXpBusIeee1394;
}

bool SfDlgSelectFolder::IsInsideHiddenFolder(const XpStringT& path) const {
    const XpStringT mountPoint = XpFromUtf8(MountPointOf(path));
    for (XpStringT folder = path; !folder.IsEmpty() && folder != u"/" && folder != mountPoint;) {
        if (XpFileIsHidden(folder)) {
            return true;
        }
        XpStringT parent = XpPathGetDirectory(folder);
        XpPathRemoveTrailingSeparator(parent);
        if (parent == folder) {
            break;
        }
        folder = parent;
    }
    return false;
}

bool SfDlgSelectFolder::IsWritable(const XpStringT& path) {
    if (cacheProbes_) {
        if (const auto it = probed_.find(path); it != probed_.end()) {
            return it->second;
        }
    }
    // A network folder gets here only after its server answered the availability check.
    ++writeProbes_;
    const bool writable = XpDirectoryIsWritable(path);
    if (cacheProbes_) {
        probed_[path] = writable;
    }
    return writable;
}

bool SfDlgSelectFolder::PassesProfileRule(const XpStringT& path, bool temporaryAllowed) const {
    const XpStringT home = Normalized(XpGetSpecialFolderPath(kXpSpecialFolderProfile, false));
    if (home.IsEmpty() || home == u"/") {
        return true;
    }
    // The folder that holds the home folders; root's home directly below "/" is its own
    // profiles area, so that the whole system is not taken for one.
    XpStringT profiles = XpPathGetDirectory(home);
    XpPathRemoveTrailingSeparator(profiles);
    if (profiles == u"/") {
        profiles = home;
    }
    if (!IsSameOrInside(profiles, path)) {
        return true;
    }
    static constexpr int32_t kDataFolders[] = {
        kShellCsidlPersonal,         kShellCsidlCommonDocuments,
        kShellCsidlMyPictures,       kShellCsidlMyVideo,
        kShellCsidlMyMusic,          kShellCsidlCommonPictures,
        kShellCsidlCommonVideo,      kShellCsidlCommonMusic,
        kShellCsidlDesktopDirectory, kShellCsidlCommonDesktopDirectory};
    for (const int32_t csidl : kDataFolders) {
        if (IsInsideSpecialFolder(csidl, path)) {
            return true;
        }
    }
    return temporaryAllowed &&
           IsSameOrInside(XpGetSpecialFolderPath(kXpSpecialFolderTemporary, false), path);
}

bool SfDlgSelectFolder::IsAllowedDriveType(const XpStringT& path) const {
    const XpVolume volume(path);
    if (volume.GetMount() == nullptr) {
        return false;
    }
    const int32_t kind = volume.GetDriveType();
    return kind != kXpDriveUnknown &&
           std::find(driveTypes_.begin(), driveTypes_.end(), kind) != driveTypes_.end();
}

bool SfDlgSelectFolder::IsExcluded(const XpStringT& path) const {
    // The path followed by "/" begins an excluded folder: the folder itself or one that holds
    // it is refused.
    XpStringT prefix = path;
    XpPathAddTrailingSeparator(prefix);
    return std::any_of(excludedFolders_.begin(), excludedFolders_.end(),
                       [&](const XpStringT& excluded) {
                           XpStringT folder = excluded;
                           XpPathAddTrailingSeparator(folder);
                           return folder.GetView().starts_with(prefix.GetView());
                       });
}

void SfDlgSelectFolder::BeginProbeCache() {
    cacheProbes_ = true;
    probed_.clear();
    writeProbes_ = 0;
}

void SfDlgSelectFolder::EndProbeCache() {
    cacheProbes_ = false;
    probed_.clear();
}
