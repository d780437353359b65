/*
 * Turns the mount table into a list of drive roots and walks it, giving out the ready drives as
 * volume objects. Start takes the list once, and Next tests each root only when its turn comes, so
 * a drive that becomes ready in between is still found. A drive mounted after Start appears only
 * after another Start.
 */
#include "platform/XpDriveEnumerator.h"

#include <sys/statvfs.h>

#include <map>

#include "platform/XpPath.h"
#include "platform/XpVolume.h"

std::vector<XpStringT> XpGetLogicalDriveRoots(const std::vector<XpMountEntry>& mounts) {
    // A mount point keeps the place of its first mount and the facts of its last.
    std::vector<const XpMountEntry*> ordered;
    std::map<std::string, size_t> position;
    for (const XpMountEntry& entry : mounts) {
        const auto [it, inserted] = position.emplace(entry.mountPoint, ordered.size());
        if (inserted) {
            ordered.push_back(&entry);
        } else {
            // For mounts "/", "/mnt" (A), "/home", "/mnt" (B) the result order is "/", "/mnt",
            // "/home", with "/mnt" described by B.
            ordered[it->second] = &entry;
        }
    }
    std::vector<XpStringT> roots;
    for (const XpMountEntry* entry : ordered) {
        const XpVolume volume(*entry);
        if (volume.GetDriveType() != kXpDriveUnknown) {
            roots.push_back(volume.GetPath());
        }
    }
    return roots;
}

std::vector<XpStringT> XpGetLogicalDriveRoots() {
    std::vector<XpMountEntry> mounts;
    if (XpReadMountTable(&mounts) != kXpOk) {
        return {};
    }
    return XpGetLogicalDriveRoots(mounts);
}

bool XpDriveIsFloppy(const XpStringT& root) {
    return XpVolume(root).IsFloppy();
}

bool XpDriveIsReady(const XpStringT& root, bool includeFloppies) {
    const XpVolume volume(root);
    if (volume.GetPath().IsEmpty() || (!includeFloppies && volume.IsFloppy())) {
        return false;
    }
    // This test must stay ahead of statvfs, which can hang on a network mount whose server is
    // gone.
    if (volume.IsRemote()) {
        return true;
    }
    struct statvfs info {};
    return ::statvfs(XpToUtf8(volume.GetPath()).c_str(), &info) == 0;
}

void XpDriveEnumerator::Start() {
    Start(false);
}

void XpDriveEnumerator::Start(bool includeFloppies) {
    includeFloppies_ = includeFloppies;
    remaining_ = XpGetLogicalDriveRoots();
    next_ = 0;
}

void XpDriveEnumerator::Reset() {
    remaining_.clear();
    next_ = 0;
}

XpSharedPtr<XpAbstractFSObj> XpDriveEnumerator::Next() {
    while (next_ < remaining_.size()) {
        // The index moves on before the test, so a drive that is not ready is passed over and not
        // tried again until the next Start.
        const XpStringT& root = remaining_[next_++];
        if (XpDriveIsReady(root, includeFloppies_)) {
            return XpSharedPtr<XpAbstractFSObj>(XpMakeShared<XpVolume>(root));
        }
    }
    return XpSharedPtr<XpAbstractFSObj>();
}
