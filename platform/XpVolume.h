// A volume: the root of the mounted file system that holds a path (the longest mount point of
// the mount table that contains it, /proc/self/mountinfo or $ORV_MOUNTINFO), with the kind of
// its drive from the device tree (sysfs, or $ORV_SYSFS_ROOT), its space from statvfs, its label,
// file-system type and serial number from libblkid, the camera-medium kind from the indicator
// files in its root, and a stable identity text. An object has no lock; one thread uses it at
// a time.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/XpDir.h"
#include "platform/XpMountTable.h"

// Drive kinds (GetDriveType).
constexpr int32_t kXpDriveUnknown = 0;  // no block device (a memory or pseudo file system)
constexpr int32_t kXpDriveRemovable = 2;
constexpr int32_t kXpDriveFixed = 3;
constexpr int32_t kXpDriveRemote = 4;  // a network file system
constexpr int32_t kXpDriveCdRom = 5;

// File-system kinds (GetFileSystemType).
constexpr int32_t kXpFileSystemOther = 0;
constexpr int32_t kXpFileSystemFat = 1;  // FAT12 and FAT16
constexpr int32_t kXpFileSystemFat32 = 2;
constexpr int32_t kXpFileSystemNtfs = 3;

// Camera-medium kinds (GetMediaType).
constexpr int32_t kXpMediaNone = 0;
constexpr int32_t kXpMediaMemoryCard = 1;
constexpr int32_t kXpMediaCompactFlash = 2;
constexpr int32_t kXpMediaBuiltInMemory = 3;

class XpVolume : public XpDir {
  public:
    // The volume that holds the path; its path is the mount point with a trailing "/", empty
    // when no mount holds the path.
    explicit XpVolume(const XpStringT& path);
    // The volume of one entry of a mount table already read.
    explicit XpVolume(const XpMountEntry& mount);
    ~XpVolume() override;

    // The file system's label, else the mount point's name ("/" for the root).
    XpStringT GetTitle() const override;

    // "%08x" of a nonzero serial number; else the identity text of "VOLUMEID.IND"; else the
    // text of the hidden file ".KivoVID" in the root. A medium without any of these gets a new
    // ".KivoVID" holding a new GUID, but only when it is removable and writable: other volumes
    // are never written to and then have no identity (empty).
    virtual XpStringT GetVolumeId() const;
    // Any drive other than a fixed one; a fixed one only when it holds "MEMVAULT.IND" in its
    // root and has a FAT (12/16) file system.
    virtual bool IsRemovable() const;
    virtual bool IsRemote() const;
    virtual bool IsCdRom() const;
    // A CD drive whose volume can be queried and is not read-only.
    virtual bool IsWritableCd() const;
    // kXpFileSystemNtfs, kXpFileSystemFat, kXpFileSystemFat32, else kXpFileSystemOther (also
    // when the volume cannot be queried).
    virtual int32_t GetFileSystemType() const;
    // The camera-medium kind from the indicator files in the root.
    virtual int32_t GetMediaType() const;
    // Bytes; -1 when the volume cannot be queried.
    virtual int64_t GetTotalBytes() const;
    virtual int64_t GetUsedBytes() const;
    virtual int64_t GetFreeBytesForCaller() const;
    // n rounded up to whole clusters (the file system's block size, 4096 when unknown).
    virtual int64_t GetAllocationSize(int64_t n) const;

    // The kind of the drive (kXpDrive...).
    int32_t GetDriveType() const;
    // A floppy drive (the floppy driver's devices).
    bool IsFloppy() const;
    // The 32-bit serial number: a FAT or exFAT serial ("ABCD-1234" is 0xABCD1234), else the
    // first 8 hexadecimal digits of the file system's UUID; 0 when it has none.
    uint32_t GetSerialNumber() const;
    // The partition's number on its disk; 0 for a whole disk or when unknown.
    uint32_t GetPartitionNumber() const;
    // The file system's label; empty when it has none or it cannot be read.
    XpStringT GetLabel() const;
    // The mount this volume stands on; none when no mount holds the path.
    const XpMountEntry* GetMount() const;

  private:
    struct Facts;
    Facts& Know() const;
    bool CanCreateIdentityFile() const;

    std::unique_ptr<Facts> facts_;
};
