// The stored form of paths, which survives a change of mount point: the user's documents folder
// becomes a placeholder ("<MYDOCUMENTS>"), and a volume on a fixed disk becomes its serial
// number and partition number in the application's pattern ("<%08X%08X>"), followed by the
// folder of the file system that is mounted there when that is not its top. Conversions take
// the longest prefix that ends at a "/" boundary, both ways. The table follows the drives as
// they come and go through the converter's own polling watch-dog, which its owner starts and
// stops. Conversions and table changes may be called from any thread; each holds the
// converter's lock for its whole duration.
#pragma once

#include <utility>
#include <vector>

#include "platform/IXpVolumeWatchDogCallback.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpWatchDog.h"

class XpFilePathConverter : public XpVolumeWatchDog, public IXpVolumeWatchDogCallback {
  public:
    using Mapping = std::pair<XpStringT, XpStringT>;  // local prefix, stored prefix

    // Builds the table (the documents folder, then every fixed drive present) and registers
    // itself as a listener of its watch-dog.
    XpFilePathConverter(const XpStringT& placeholder, const XpStringT& storedFormPattern);
    // Stops the watch-dog.
    ~XpFilePathConverter() override;

    // The path with the longest local prefix that holds it (the path itself or a "/" after the
    // prefix) replaced by its stored prefix; unchanged without such a prefix, and unchanged when
    // the path lies on a volume mounted inside that prefix (a card in a folder of "/").
    XpStringT ToStoredPath(const XpStringT& path) const;
    // The path with the longest stored prefix that begins it (at a "/" boundary) replaced by its
    // local prefix; unchanged without one (a disk that is not attached).
    XpStringT ToLocalPath(const XpStringT& path) const;

    // Removes the entry of exactly that local prefix and appends the pair.
    void SetMapping(const XpStringT& localPrefix, const XpStringT& storedPrefix);
    void RemoveMapping(const XpStringT& localPrefix);

    // Enters the volume of a drive root when its drive is fixed and it has a serial number (the
    // documents entry is never replaced by a drive). RemoveDrive removes a drive's entry.
    void AddFixedDrive(const XpStringT& root);
    void RemoveDrive(const XpStringT& root);
    void AddDrives(const std::vector<XpStringT>& roots);
    void RemoveDrives(const std::vector<XpStringT>& roots);

    void OnVolumeArrived(const XpStringT& root) override;
    void OnVolumeRemoved(const XpStringT& root) override;

    // The table in its order.
    std::vector<Mapping> GetMappings() const;

  private:
    // Reads the mount points of the mount table again.
    void RefreshMounts();

    mutable XpCriticalSection lock_;  // guards table_ and mounts_
    std::vector<Mapping> table_;
    std::vector<XpStringT> mounts_;  // local prefixes of every mount point
    const XpStringT placeholder_;
    const XpStringT pattern_;
};
