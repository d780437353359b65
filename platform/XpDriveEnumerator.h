// The drives of the system: the volumes of the mount table that stand on a block device or a
// network file system, in mount-table order, each named by its root (mount point with a
// trailing "/"); their readiness and the floppy test; and the enumerator that yields the ready
// ones as XpVolume objects. Memory and pseudo file systems (proc, tmpfs, cgroup, ...) are no
// drives. Safe from any thread; one enumerator is used by one thread at a time.
#pragma once

#include <vector>

#include "platform/XpAbstractFSObj.h"
#include "platform/XpMountTable.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

// The roots of the drives, in mount-table order (a mount point mounted over counts once, as
// what was mounted last); empty when the table cannot be read.
std::vector<XpStringT> XpGetLogicalDriveRoots();
// The same from a table already read.
std::vector<XpStringT> XpGetLogicalDriveRoots(const std::vector<XpMountEntry>& mounts);

// Whether the drive of the root is ready: not a floppy drive unless floppies are included, and
// its volume can be queried. A network drive counts as ready while it is mounted, without
// being asked, so that a lost server never blocks the caller.
bool XpDriveIsReady(const XpStringT& root, bool includeFloppies);
// Whether the drive of the root is a floppy drive.
bool XpDriveIsFloppy(const XpStringT& root);

class XpDriveEnumerator {
  public:
    XpDriveEnumerator() = default;

    // Starts over the system's drives, floppies excluded.
    void Start();
    void Start(bool includeFloppies);
    // Forgets the remaining drives.
    void Reset();
    // The next ready drive as an XpVolume on its root; empty at the end.
    XpSharedPtr<XpAbstractFSObj> Next();

  private:
    bool includeFloppies_ = false;
    std::vector<XpStringT> remaining_;
    size_t next_ = 0;
};
