/*
 * Answers questions about one mounted volume, from its drive type and file system to its identity
 * and sizes. A constructor settles which mount is meant and sets the path to its mount point;
 * without a mount the path is empty and many answers fall back to unknown, empty or -1. Two lazy
 * steps fill a shared record: one searches sysfs for the device, the other reads the superblock or
 * udev's links. Each runs at most once per object, so later changes of the device go unseen, while
 * byte counts and marker files are looked up at each call.
 */
#include "platform/XpVolume.h"

#include <blkid/blkid.h>
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/XpFile.h"
#include "platform/XpFileOperations.h"
#include "platform/XpMediumIndexFile.h"
#include "platform/XpPath.h"

namespace {

// Stands in for the cluster size when statvfs gives no usable block size.
constexpr int64_t kDefaultClusterSize = 4096;
constexpr int kMaxTreeDepth = 64;
// The identity file is written at this full length; the text takes 38 bytes and zeros fill the
// rest.
constexpr size_t kIdentityFileSize = 128;
constexpr const char16_t* kIdentityFileName = u".KivoVID";

// The environment may move the sysfs tree, but only to an absolute path; an unset, empty or
// relative value gives "/sys".
std::string SysfsRoot() {
    const char* root = ::getenv("ORV_SYSFS_ROOT");
    return root != nullptr && *root == '/' ? std::string(root) : std::string("/sys");
}

// Resolves symbolic links as well as "..", and gives none when the path does not exist. FindDevice
// relies on this to reach the real device folder, whose parent has a meaning.
std::optional<std::string> RealPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return std::nullopt;
    }
    std::string out(resolved);
    ::free(resolved);
    return out;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A small sysfs attribute without its line end; none when it cannot be read.
std::optional<std::string> ReadAttribute(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        return std::nullopt;
    }
    std::string text;
    std::getline(in, text);
    // Trailing blanks must go because callers compare the whole text, as with "1" or "5". An
    // unreadable attribute gives none, which equals neither.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// "major:minor" in decimal.
bool ParseDeviceNumber(const std::string& text, unsigned* major, unsigned* minor) {
    const size_t colon = text.find(':');
    // The first character that is not a digit must be the colon, and only digits may follow it.
    // "8:1" passes; ":1", "8:" and "8:1:2" do not. std::stoul below would throw on an empty half.
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size() ||
        text.find_first_not_of("0123456789") != colon ||
        text.find_first_not_of("0123456789", colon + 1) != std::string::npos) {
        return false;
    }
    *major = static_cast<unsigned>(std::stoul(text.substr(0, colon)));
    *minor = static_cast<unsigned>(std::stoul(text.substr(colon + 1)));
    return true;
}

// The name of an entry of the folder that equals `name` without regard to case (indicator and
// camera-folder names are matched so); empty when there is none.
std::string FindNameNoCase(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return std::string();
    }
    std::string found;
    while (const struct dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
            found = entry->d_name;
            // An exact match ends the search, while one that differs in case is only kept for the
            // time being. With "Data" and "DATA" in the folder, asking for "DATA" gives "DATA"
            // whatever order readdir uses.
            if (found == name) {
                break;
            }
        }
    }
    ::closedir(dir);
    return found;
}

// The path below `root` of a relative path whose every part is matched without regard to case.
std::optional<std::string> LookUpNoCase(const std::string& root,
                                        const std::vector<std::string>& parts) {
    std::string path = root;
    // Each step lists the folder found by the step before and appends the spelling stored on the
    // disk, so the result also opens on a case-sensitive file system. The first part without a
    // match ends the lookup.
    for (const std::string& part : parts) {
        const std::string name = FindNameNoCase(path, part);
        if (name.empty()) {
            return std::nullopt;
        }
        if (path.empty() || path.back() != '/') {
            path += '/';
        }
        path += name;
    }
    return path;
}

// Decodes the \xNN escapes of udev's /dev/disk/by-label names.
std::string DecodeUdevName(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        // Both hex digits must lie within the name, otherwise the backslash is copied as it
        // stands. "MY\x20DISK" becomes "MY DISK": the escape adds one character, and i += 3 plus
        // the loop's own step passes all four of its characters.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
            out += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

// The name of the entry of a /dev/disk/by-* folder that leads to `device`; empty when none.
std::string FindUdevLinkTo(const std::string& folder, const std::string& device) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return std::string();
    }
    std::string found;
    while (const struct dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        // The links are compared by their resolved targets, so `device` must be a resolved path
        // too; Probe passes it through RealPath first.
        const std::optional<std::string> target = RealPath(folder + "/" + entry->d_name);
        if (target && *target == device) {
            found = DecodeUdevName(entry->d_name);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace

// What is known of the volume, found out when first asked and kept.
struct XpVolume::Facts {
    // While this is false, `mount` holds nothing of use and both lazy steps leave their defaults
    // in place.
    bool hasMount = false;
    XpMountEntry mount;

    bool deviceKnown = false;
    std::string blockFolder;  // sysfs folder of the block device; empty when none
    std::string diskFolder;   // of the whole disk (the partition's parent)
    int32_t driveType = kXpDriveUnknown;
    bool floppy = false;
    uint32_t partition = 0;

    bool probed = false;
    std::string type;     // of the file system (libblkid, else the mount table)
    std::string version;  // "FAT12", "FAT16", "FAT32" where libblkid tells
    std::string uuid;
    std::string label;

    // 0 means not asked yet; GetAllocationSize fills it on its first call.
    int64_t clusterSize = 0;

    void FindDevice();
    void Probe();
};

// Finds the block device through sysfs and derives the drive type, floppy flag and partition
// number from it. An early return without a device leaves kXpDriveUnknown.
void XpVolume::Facts::FindDevice() {
    if (deviceKnown) {
        return;
    }
    // Set before the work, so that a search that finds nothing is not repeated at each question.
    deviceKnown = true;
    if (!hasMount) {
        return;
    }
    // Settled before any device lookup: a network source such as "//server/share" also begins with
    // a slash and would otherwise be tried as a device path below.
    if (XpIsNetworkFileSystemType(mount.fileSystemType)) {
        driveType = kXpDriveRemote;
        return;
    }
    const std::string sysfs = SysfsRoot();
    unsigned major = 0, minor = 0;
    bool haveNumber = ParseDeviceNumber(mount.deviceNumber, &major, &minor);
    std::optional<std::string> folder;
    if (haveNumber) {
        folder = RealPath(sysfs + "/dev/block/" + mount.deviceNumber);
    }
    if ((!folder || !IsFolder(*folder)) && !mount.source.empty() && mount.source[0] == '/') {
        // File systems such as btrfs report a device number of their own: the source device
        // then tells the block device.
        struct stat info {};
        if (::stat(mount.source.c_str(), &info) == 0 && S_ISBLK(info.st_mode)) {
            major = ::major(info.st_rdev);
            minor = ::minor(info.st_rdev);
            haveNumber = true;
            folder = RealPath(sysfs + "/dev/block/" + std::to_string(major) + ":" +
                              std::to_string(minor));
        }
    }
    if (!folder || !IsFolder(*folder)) {
        return;
    }
    blockFolder = *folder;
    diskFolder = blockFolder;
    // Only a partition has this attribute, and its folder lies inside that of its disk. For
    // ".../sda/sda1" the partition is 1 and diskFolder becomes ".../sda". A whole disk keeps
    // partition 0 and its own folder.
    if (const std::optional<std::string> number = ReadAttribute(blockFolder + "/partition")) {
        partition = static_cast<uint32_t>(std::strtoul(number->c_str(), nullptr, 10));
        diskFolder = blockFolder.substr(0, blockFolder.rfind('/'));
    }
    const std::string diskName = diskFolder.substr(diskFolder.rfind('/') + 1);
    // Block major number 2 is the Linux floppy driver; the name covers the same drives.
    floppy = (haveNumber && major == 2) || diskName.starts_with("fd");
    // SCSI device type 5 is an optical drive. This test comes before the removable flag, because
    // optical drives set that flag as well and would be taken for plain removable disks.
    if (diskName.starts_with("sr") || ReadAttribute(diskFolder + "/device/type") == "5") {
        driveType = kXpDriveCdRom;
        return;
    }
    if (floppy || ReadAttribute(diskFolder + "/removable") == "1") {
        driveType = kXpDriveRemovable;
        return;
    }
    // A disk behind a USB device counts as removable whatever it says of itself.
    std::string up = diskFolder;
    // Climbs from the disk towards the sysfs root. A USB device's folder holds idVendor, so
    // meeting that file on the way up means the disk hangs on USB. The length test stops the climb
    // at the root, and kMaxTreeDepth bounds it in any case.
    for (int depth = 0; depth < kMaxTreeDepth && up.size() > sysfs.size(); ++depth) {
        if (IsRegularFile(up + "/idVendor")) {
            driveType = kXpDriveRemovable;
            return;
        }
        up.resize(up.rfind('/'));
    }
    driveType = kXpDriveFixed;
}

// Finds type, version, UUID and label: from the superblock if it can be read, else type from the
// mount table and the names from udev.
void XpVolume::Facts::Probe() {
    if (probed) {
        return;
    }
    probed = true;
    if (!hasMount) {
        return;
    }
    // The mount table's type is the starting value, replaced only if the probe names one. An NTFS
    // volume mounted through FUSE may be listed as "fuseblk", for instance, and the probe then
    // gives "ntfs".
    type = mount.fileSystemType;
    const std::string& source = mount.source;
    struct stat info {};
    // Regular files are allowed for mounted disk images. Sources such as "tmpfs" have no path to
    // open and keep only the mount table's type.
    const bool probeable = !source.empty() && source[0] == '/' &&
                           ::stat(source.c_str(), &info) == 0 &&
                           (S_ISBLK(info.st_mode) || S_ISREG(info.st_mode));
    if (!probeable) {
        return;
    }
    if (blkid_probe probe = blkid_new_probe_from_filename(source.c_str())) {
        blkid_probe_enable_superblocks(probe, 1);
        blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID |
                                                     BLKID_SUBLKS_TYPE | BLKID_SUBLKS_VERSION);
        if (blkid_do_safeprobe(probe) == 0) {
            // Copies the value into a string because libblkid's pointer belongs to the probe and
            // ends with it. A value the superblock lacks becomes an empty string.
            const auto value = [probe](const char* name) {
                const char* data = nullptr;
                return blkid_probe_lookup_value(probe, name, &data, nullptr) == 0 && data != nullptr
                           ? std::string(data)
                           : std::string();
            };
            const std::string probedType = value("TYPE");
            if (!probedType.empty()) {
                type = probedType;
            }
            version = value("VERSION");
            uuid = value("UUID");
            label = value("LABEL");
            blkid_free_probe(probe);
            return;
        }
        blkid_free_probe(probe);
    }
    // The device cannot be read by this user: the names udev gives it still tell.
    if (S_ISBLK(info.st_mode)) {
        // The source may itself be a link, as under /dev/mapper, so it is resolved before the link
        // targets are compared with it. The version stays empty on this route, and
        // GetFileSystemType then counts clusters.
        if (const std::optional<std::string> device = RealPath(source)) {
            uuid = FindUdevLinkTo("/dev/disk/by-uuid", *device);
            label = FindUdevLinkTo("/dev/disk/by-label", *device);
        }
    }
}

// Any path on the volume will do: the mount that holds it is looked up, and the volume's path
// becomes that mount point. If the table cannot be read or no mount fits, the root stays empty.
XpVolume::XpVolume(const XpStringT& path) : facts_(std::make_unique<Facts>()) {
    std::vector<XpMountEntry> mounts;
    if (XpReadMountTable(&mounts) == kXpOk) {
        if (const XpMountEntry* mount = XpFindMountOfPath(mounts, XpToUtf8(path))) {
            facts_->hasMount = true;
            facts_->mount = *mount;
        }
    }
    XpStringT root;
    if (facts_->hasMount) {
        root = XpFromUtf8(facts_->mount.mountPoint);
        XpPathAddTrailingSeparator(root);
    }
    (void)SetPath(root);
}

// Takes a mount already read from the table, which saves reading the table again.
XpVolume::XpVolume(const XpMountEntry& mount) : facts_(std::make_unique<Facts>()) {
    facts_->hasMount = true;
    facts_->mount = mount;
    XpStringT root = XpFromUtf8(mount.mountPoint);
    XpPathAddTrailingSeparator(root);
    (void)SetPath(root);
}

// Defined here because destroying facts_ needs the complete Facts type.
XpVolume::~XpVolume() = default;

// Hands out a changeable record from a const method, which is what lets the const questions fill
// it on first use. Callers must run FindDevice or Probe before they read the fields these fill.
XpVolume::Facts& XpVolume::Know() const {
    return *facts_;
}

// The pointer leads into the volume's own record, so it must not outlive the volume.
const XpMountEntry* XpVolume::GetMount() const {
    return facts_->hasMount ? &facts_->mount : nullptr;
}

XpStringT XpVolume::GetTitle() const {
    const XpStringT label = GetLabel();
    if (!label.IsEmpty()) {
        return label;
    }
    const XpStringT root = GetPath();
    // An unlabelled volume is named after its mount folder; "/" has no folder name and is shown as
    // it is.
    return root == u"/" ? root : XpPathGetFileName(root);
}

XpStringT XpVolume::GetLabel() const {
    Facts& facts = Know();
    facts.Probe();
    return XpFromUtf8(facts.label);
}

int32_t XpVolume::GetDriveType() const {
    Facts& facts = Know();
    facts.FindDevice();
    return facts.driveType;
}

bool XpVolume::IsFloppy() const {
    Facts& facts = Know();
    facts.FindDevice();
    return facts.floppy;
}

uint32_t XpVolume::GetPartitionNumber() const {
    Facts& facts = Know();
    facts.FindDevice();
    return facts.partition;
}

// Takes the first eight hex digits of the UUID and skips everything else, so they fit 32 bits:
// "1A2B-3C4D" gives 0x1A2B3C4D. Of a longer UUID only the beginning counts. 0 means that no UUID
// is known.
uint32_t XpVolume::GetSerialNumber() const {
    Facts& facts = Know();
    facts.Probe();
    std::string digits;
    for (const char c : facts.uuid) {
        if (std::isxdigit(static_cast<unsigned char>(c))) {
            digits += c;
            if (digits.size() == 8) {
                break;
            }
        }
    }
    if (digits.empty()) {
        return 0;
    }
    return static_cast<uint32_t>(std::stoul(digits, nullptr, 16));
}

bool XpVolume::IsRemote() const {
    return GetDriveType() == kXpDriveRemote;
}

bool XpVolume::IsCdRom() const {
    return GetDriveType() == kXpDriveCdRom;
}

bool XpVolume::IsRemovable() const {
    // Everything but a fixed drive passes here, including remote and unknown ones; a caller that
    // must exclude those has to test the drive type itself, as CanCreateIdentityFile does.
    if (GetDriveType() != kXpDriveFixed) {
        return true;
    }
    const std::optional<std::string> marker = LookUpNoCase(XpToUtf8(GetPath()), {"MEMVAULT.IND"});
    // A fixed drive still counts as removable if it carries the marker and is FAT12 or FAT16.
    // FAT32 has its own code and does not pass.
    return marker && GetFileSystemType() == kXpFileSystemFat;
}

// Tells whether the disc is mounted for writing, not what the drive is able to do.
bool XpVolume::IsWritableCd() const {
    struct statvfs info {};
    return IsCdRom() && ::statvfs(XpToUtf8(GetPath()).c_str(), &info) == 0 &&
           (info.f_flag & ST_RDONLY) == 0;
}

int32_t XpVolume::GetFileSystemType() const {
    Facts& facts = Know();
    if (!facts.hasMount) {
        return kXpFileSystemOther;
    }
    facts.Probe();
    const std::string& type = facts.type;
    if (type == "ntfs" || type == "ntfs3") {
        return kXpFileSystemNtfs;
    }
    if (type != "vfat" && type != "msdos") {
        return kXpFileSystemOther;
    }
    if (facts.version == "FAT32") {
        return kXpFileSystemFat32;
    }
    if (facts.version == "FAT12" || facts.version == "FAT16") {
        return kXpFileSystemFat;
    }
    // Without the superblock the cluster count decides, as it does for the FAT driver: 65525
    // clusters and more make FAT32. The FAT driver reports clusters as blocks.
    struct statvfs info {};
    if (::statvfs(facts.mount.mountPoint.c_str(), &info) != 0) {
        return kXpFileSystemOther;
    }
    // 65524 clusters still give kXpFileSystemFat, 65525 give kXpFileSystemFat32.
    return info.f_blocks >= 65525 ? kXpFileSystemFat32 : kXpFileSystemFat;
}

// The order of the tests is the rule: the first match wins. A volume with both BLTINMEM.IND and
// MEMVAULT.IND is therefore built-in memory, not a memory card.
int32_t XpVolume::GetMediaType() const {
    const std::string root = XpToUtf8(GetPath());
    if (root.empty()) {
        return kXpMediaNone;
    }
    if (LookUpNoCase(root, {"BLTINMEM.IND"})) {
        return kXpMediaBuiltInMemory;
    }
    if (const std::optional<std::string> sysref = LookUpNoCase(root, {"DATA", "sysref"})) {
        XpFile file(XpFromUtf8(*sysref));
        char head[5] = {};
        int64_t got = 0;
        if (file.Open(kXpFileRead) == kXpOk) {
            const bool read = file.Read(head, 5, &got) == kXpOk && got == 5;
            (void)file.Close();
            // Exactly five bytes are compared, as head has no room for a terminator. A shorter
            // file or another beginning decides nothing, and the later markers are still tried.
            if (read && std::memcmp(head, "Flash", 5) == 0) {
                return kXpMediaBuiltInMemory;
            }
        }
    }
    if (LookUpNoCase(root, {"MEMVAULT.IND"})) {
        return kXpMediaMemoryCard;
    }
    if (LookUpNoCase(root, {"REVARA.IND"})) {
        return kXpMediaCompactFlash;
    }
    if (std::optional<std::string> model = LookUpNoCase(root, {"MODELCFG.IND"})) {
        // The file's presence is not enough here, unlike the other markers: its content must be
        // valid as well.
        if (Xp_MODELCFG_IND_File(XpFromUtf8(*model)).IsValid()) {
            return kXpMediaBuiltInMemory;
        }
    }
    return kXpMediaNone;
}

bool XpVolume::CanCreateIdentityFile() const {
    const int32_t type = GetDriveType();
    if (type == kXpDriveUnknown || type == kXpDriveRemote || !IsRemovable()) {
        return false;
    }
    struct statvfs info {};
    return ::statvfs(XpToUtf8(GetPath()).c_str(), &info) == 0 && (info.f_flag & ST_RDONLY) == 0;
}

// Tries the sources in turn: serial number, index file, identity file, and last a newly created
// identity file. Although const, it can thus write to the volume. An empty result means that no
// identity could be found or stored.
XpStringT XpVolume::GetVolumeId() const {
    const XpStringT root = GetPath();
    if (root.IsEmpty()) {
        return XpStringT();
    }
    if (const uint32_t serial = GetSerialNumber()) {
        XpStringT id;
        // Padded to eight lower-case digits, so 0xA1B2C3 gives "00a1b2c3".
        id.Format(u"%08x", serial);
        return id;
    }
    const std::string rootBytes = XpToUtf8(root);
    if (const std::optional<std::string> name = LookUpNoCase(rootBytes, {"VOLUMEID.IND"})) {
        Xp_VOLUMEID_IND_File index(XpFromUtf8(*name));
        if (index.IsValid()) {
            return index.GetIdText();
        }
    }

    const XpStringT path = XpPathCombine(root, XpStringT(kIdentityFileName));
    // One byte longer than is ever read, so the last zero stays and ends the text even if the file
    // fills all 128 bytes.
    char buffer[kIdentityFileSize + 1] = {};
    XpFile file(path);
    if (file.Open(kXpFileRead) == kXpOk) {
        int64_t got = 0;
        (void)file.Read(buffer, static_cast<int64_t>(kIdentityFileSize), &got);
        (void)file.Close();
        return XpFromUtf8(std::string_view(buffer));
    }
    // A file that exists but cannot be read is never replaced: the name is claimed by
    // creating it exclusively.
    if (!CanCreateIdentityFile() || XpFileCreateNew(path) != kXpOk) {
        return XpStringT();
    }
    // The new file is still empty here. Leaving it behind after a failure would make later calls
    // open it and return an empty identity, so it is deleted.
    if (file.Open(kXpFileWrite) != kXpOk) {
        (void)XpFileDeletePermanently(path);
        return XpStringT();
    }
    uuid_t guid;
    uuid_generate_random(guid);
    // 36 characters of UUID text and the terminator.
    char text[37] = {};
    uuid_unparse_upper(guid, text);
    std::snprintf(buffer, sizeof buffer, "{%s}", text);
    int64_t written = 0;
    if (file.Write(buffer, static_cast<int64_t>(kIdentityFileSize), &written) != kXpOk) {
        // An empty text marks the failed write, so that the file is still closed before it is
        // deleted below.
        buffer[0] = '\0';
    }
    // Close counts as part of the write because an error may only show up then; the identity is
    // returned only once both have succeeded.
    if (file.Close() != kXpOk || buffer[0] == '\0') {
        (void)XpFileDeletePermanently(path);
        return XpStringT();
    }
    return XpFromUtf8(std::string_view(buffer));
}

int64_t XpVolume::GetTotalBytes() const {
    struct statvfs info {};
    if (GetPath().IsEmpty() || ::statvfs(XpToUtf8(GetPath()).c_str(), &info) != 0) {
        return -1;
    }
    // statvfs counts blocks in units of f_frsize, not f_bsize. The cast widens before multiplying.
    return static_cast<int64_t>(info.f_blocks) * static_cast<int64_t>(info.f_frsize);
}

int64_t XpVolume::GetUsedBytes() const {
    struct statvfs info {};
    if (GetPath().IsEmpty() || ::statvfs(XpToUtf8(GetPath()).c_str(), &info) != 0) {
        return -1;
    }
    // f_bfree includes blocks reserved for the superuser, so these do not count as used.
    return static_cast<int64_t>(info.f_blocks - info.f_bfree) * static_cast<int64_t>(info.f_frsize);
}

int64_t XpVolume::GetFreeBytesForCaller() const {
    struct statvfs info {};
    if (GetPath().IsEmpty() || ::statvfs(XpToUtf8(GetPath()).c_str(), &info) != 0) {
        return -1;
    }
    // f_bavail leaves the reserved blocks out, so used and free need not add up to the total. With
    // 1000 blocks, 200 free and 150 available, 800 are used and 150 are offered here.
    return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
}

int64_t XpVolume::GetAllocationSize(int64_t n) const {
    Facts& facts = Know();
    if (facts.clusterSize == 0) {
        // The default is stored first, so a failed statvfs keeps it for the life of the object.
        facts.clusterSize = kDefaultClusterSize;
        struct statvfs info {};
        if (!GetPath().IsEmpty() && ::statvfs(XpToUtf8(GetPath()).c_str(), &info) == 0) {
            const uint64_t block = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
            if (block != 0) {
                facts.clusterSize = static_cast<int64_t>(block);
            }
        }
    }
    const int64_t cluster = facts.clusterSize;
    // Rounds up to whole clusters: with 4096, 1 gives 4096, 4096 stays, 4097 gives 8192, and 0
    // stays 0.
    return (n + cluster - 1) / cluster * cluster;
}
