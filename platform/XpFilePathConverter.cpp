/*
 * Translates local paths into a stored form that names a drive by serial and partition number
 * rather than by mount point, and back. One table of prefix pairs, guarded by `lock_`, serves both
 * directions: the longest prefix holding the path is swapped for its partner, and a path without
 * one passes through unchanged. The constructor enters the documents folder, then the fixed
 * drives; volume callbacks later add and remove drives. A list of mounts, re-read on those
 * changes, keeps files on an unmapped inner mount from being stored under the outer drive.
 */
#include "platform/XpFilePathConverter.h"

#include <string_view>

#include "platform/XpDriveEnumerator.h"
#include "platform/XpPath.h"
#include "platform/XpSingleLock.h"
#include "platform/XpSpecialFolder.h"
#include "platform/XpVolume.h"

namespace {

// Whether `prefix` begins `path` and ends there or at a "/" of it. The empty prefix (the local
// prefix of the root file system) holds every absolute path.
bool HoldsAtBoundary(std::u16string_view path, std::u16string_view prefix) {
    // "/mnt/a" holds "/mnt/a" and "/mnt/a/x" but not "/mnt/ab". The prefix test comes first, so
    // the index is in range when the sizes differ.
    return path.starts_with(prefix) &&
           (path.size() == prefix.size() ? !prefix.empty() : path[prefix.size()] == u'/');
}

// The length of the longest mount point that holds the path; -1 when none.
int64_t InnermostMount(const std::vector<XpStringT>& mounts, std::u16string_view path) {
    // Starts at -1 because the root mount is kept as "" and matches with length 0.
    int64_t longest = -1;
    for (const XpStringT& mount : mounts) {
        const std::u16string_view prefix = mount.GetView();
        if (HoldsAtBoundary(path, prefix) && static_cast<int64_t>(prefix.size()) > longest) {
            longest = static_cast<int64_t>(prefix.size());
        }
    }
    return longest;
}

// The longest prefix of the chosen side of the table that holds the path (the first of equal
// ones); null when none.
const XpFilePathConverter::Mapping* LongestHolding(
    const std::vector<XpFilePathConverter::Mapping>& table, std::u16string_view path,
    bool byLocalPrefix) {
    const XpFilePathConverter::Mapping* best = nullptr;
    size_t bestLength = 0;
    for (const XpFilePathConverter::Mapping& mapping : table) {
        const std::u16string_view prefix =
            (byLocalPrefix ? mapping.first : mapping.second).GetView();
        // The null test lets an empty prefix win when nothing else matches, as its length 0 never
        // exceeds the initial 0.
        if (HoldsAtBoundary(path, prefix) && (best == nullptr || prefix.size() > bestLength)) {
            best = &mapping;
            bestLength = prefix.size();
        }
    }
    return best;
}

// The local prefix of a drive root: its mount point without the trailing "/" ("" for "/").
XpStringT LocalPrefixOfRoot(const XpStringT& root) {
    std::u16string_view text = root.GetView();
    while (!text.empty() && text.back() == u'/') {
        text.remove_suffix(1);
    }
    return XpStringT(text);
}

}  // namespace

XpFilePathConverter::XpFilePathConverter(const XpStringT& placeholder,
                                         const XpStringT& storedFormPattern)
    : XpVolumeWatchDog(0), placeholder_(placeholder), pattern_(storedFormPattern) {
    // Entered before the drives, so that AddFixedDrive finds the placeholder and leaves it when
    // the documents folder is itself a mount point.
    XpStringT documents = XpGetSpecialFolderPath(kXpSpecialFolderDocuments, false);
    XpPathRemoveTrailingSeparator(documents);
    if (!documents.IsEmpty()) {
        table_.emplace_back(documents, placeholder_);
    }
    RefreshMounts();
    AddDrives(XpGetLogicalDriveRoots());
    (void)RegisterCallback(this);
}

// Stops and unregisters while the table, mounts and lock still exist, since the volume callbacks
// use them.
XpFilePathConverter::~XpFilePathConverter() {
    (void)Stop();
    (void)UnregisterCallback(this);
}

XpStringT XpFilePathConverter::ToStoredPath(const XpStringT& path) const {
    XpSingleLock lock(&lock_);
    const std::u16string_view text = path.GetView();
    // Points into `table_`, so it is valid only while the lock is held.
    const Mapping* mapping = LongestHolding(table_, text, true);
    // A mount deeper than the mapping means another file system: with "" mapped and "/mnt/usb"
    // mounted but unmapped, "/mnt/usb/a" gives 8 > 0 and stays as it is.
    if (mapping == nullptr || InnermostMount(mounts_, text) > mapping->first.GetLength()) {
        return path;
    }
    return mapping->second +
           XpStringT(text.substr(static_cast<size_t>(mapping->first.GetLength())));
}

XpStringT XpFilePathConverter::ToLocalPath(const XpStringT& path) const {
    XpSingleLock lock(&lock_);
    const std::u16string_view text = path.GetView();
    const Mapping* mapping = LongestHolding(table_, text, false);
    if (mapping == nullptr) {
        return path;
    }
    return mapping->first +
           XpStringT(text.substr(static_cast<size_t>(mapping->second.GetLength())));
}

void XpFilePathConverter::SetMapping(const XpStringT& localPrefix, const XpStringT& storedPrefix) {
    XpSingleLock lock(&lock_);
    // Keeps local prefixes unique; the new pair goes to the end, which matters when ToLocalPath
    // meets equal stored prefixes and takes the first.
    std::erase_if(table_, [&](const Mapping& m) { return m.first == localPrefix; });
    table_.emplace_back(localPrefix, storedPrefix);
}

void XpFilePathConverter::RemoveMapping(const XpStringT& localPrefix) {
    XpSingleLock lock(&lock_);
    std::erase_if(table_, [&](const Mapping& m) { return m.first == localPrefix; });
}

void XpFilePathConverter::RefreshMounts() {
    std::vector<XpMountEntry> entries;
    // On failure the previous list stays in use.
    if (XpReadMountTable(&entries) != kXpOk) {
        return;
    }
    std::vector<XpStringT> mounts;
    for (const XpMountEntry& entry : entries) {
        // "/" becomes "" to match the form of the table's local prefixes, so that their lengths
        // compare.
        mounts.push_back(entry.mountPoint == "/" ? XpStringT() : XpFromUtf8(entry.mountPoint));
    }
    XpSingleLock lock(&lock_);
    mounts_ = std::move(mounts);
}

void XpFilePathConverter::AddFixedDrive(const XpStringT& root) {
    RefreshMounts();
    const XpVolume volume(root);
    const XpMountEntry* mount = volume.GetMount();
    if (mount == nullptr || volume.GetDriveType() != kXpDriveFixed) {
        return;
    }
    const uint32_t serial = volume.GetSerialNumber();
    if (serial == 0) {
        return;
    }
    XpStringT stored;
    // The pattern must take the serial number first, then the partition number.
    stored.Format(pattern_.GetCStr(), serial, volume.GetPartitionNumber());
    if (stored.IsEmpty()) {
        return;
    }
    // A mount of a folder of the file system (a bind mount) names that folder too, so that
    // every mount of one file system gives the same stored form of a file.
    if (mount->root != "/") {
        // With "/data" mounted at "/mnt/d", "/mnt/d/f" gets the drive's form followed by
        // "/data/f".
        stored += XpFromUtf8(mount->root);
    }
    const XpStringT local = LocalPrefixOfRoot(volume.GetPath());
    XpSingleLock lock(&lock_);
    for (const Mapping& mapping : table_) {
        if (mapping.first == local && mapping.second == placeholder_) {
            return;
        }
    }
    // Takes `lock_` again while it is held here, so the lock must be re-entrant.
    SetMapping(local, stored);
}

void XpFilePathConverter::RemoveDrive(const XpStringT& root) {
    RefreshMounts();
    const XpStringT local = LocalPrefixOfRoot(root);
    XpSingleLock lock(&lock_);
    // Spares the documents entry, which outlives its drive.
    std::erase_if(table_,
                  [&](const Mapping& m) { return m.first == local && m.second != placeholder_; });
}

void XpFilePathConverter::AddDrives(const std::vector<XpStringT>& roots) {
    for (const XpStringT& root : roots) {
        AddFixedDrive(root);
    }
}

void XpFilePathConverter::RemoveDrives(const std::vector<XpStringT>& roots) {
    for (const XpStringT& root : roots) {
        RemoveDrive(root);
    }
}

void XpFilePathConverter::OnVolumeArrived(const XpStringT& root) {
    AddFixedDrive(root);
}

void XpFilePathConverter::OnVolumeRemoved(const XpStringT& root) {
    RemoveDrive(root);
}

std::vector<XpFilePathConverter::Mapping> XpFilePathConverter::GetMappings() const {
    // The copy is made under the lock, so the caller's list is unaffected by later volume changes.
    XpSingleLock lock(&lock_);
    return table_;
}
