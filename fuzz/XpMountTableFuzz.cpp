// The mount table: the input read as /proc/self/mountinfo text, the mount of paths looked up in
// what was read, and each entry's type asked whether it is a network file system.
#include <string_view>

#include "fuzz/support/OrvFuzz.h"
#include "platform/XpMountTable.h"

int OrvFuzzOne(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<XpMountEntry> entries = XpParseMountInfo(text);
    for (const XpMountEntry& entry : entries) {
        (void)XpIsNetworkFileSystemType(entry.fileSystemType);
        (void)XpFindMountOfPath(entries, entry.mountPoint + "/DCIM");
    }
    for (const char* path : {"/", "/media/CARD/DCIM/100ABCDE", "relative", "/media/CARD"}) {
        (void)XpFindMountOfPath(entries, path);
    }
    return 0;
}

void OrvFuzzWriteSeeds(OrvFuzzSeeds& seeds) {
    // This machine's table, and the lines of the path tests: escaped spaces and tabs, a point
    // mounted over, network and card volumes, optional fields.
    seeds.Add("machine", OrvFuzzSeeds::ReadFile("/proc/self/mountinfo"));
    seeds.Add("kinds",
              "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
              "40 22 8:17 / /media/CARD rw,nosuid,nodev master:3 - vfat /dev/sdb1 rw,uid=1000\n"
              "41 22 8:33 / /media/my\\040card\\011x rw - exfat /dev/sdc1 rw\n"
              "42 40 8:18 / /media/CARD rw - vfat /dev/sdb2 rw\n"
              "43 22 0:50 / /net/share rw shared:9 master:2 - nfs4 host:/export rw,vers=4.2\n"
              "44 22 0:51 /sub /mnt/smb rw - cifs //server/share rw\n"
              "45 22 0:52 / /home/u/remote rw - fuse.sshfs u@host: rw\n"
              "broken line\n");
}
