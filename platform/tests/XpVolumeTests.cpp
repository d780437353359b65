// Volumes on a machine of the tests' own making: file systems made by mkfs.vfat and mkfs.ext4
// and probed by libblkid without mounting (expected values from the tools and from blkid),
// nested mounts, drive kinds from a fake device tree, space against stat -f, the camera-medium
// kinds, the identity text, and the drive enumerator against findmnt on the real machine.
#include "platform/XpVolume.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/XpDriveEnumerator.h"
#include "platform/XpFileOperations.h"
#include "platform/XpMediumIndexFile.h"
#include "platform/XpPathFunctions.h"
#include "platform/tests/XpFakeMachine.h"
#include "platform/tests/XpTestEnvironment.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

std::string Q(const std::string& text) {
    return OrvShellQuote(text);
}

// blkid's own answer for one tag of an image.
std::string Blkid(const std::string& image, const std::string& tag) {
    return OrvRunTool("blkid -p -o value -s " + tag + " " + Q(image));
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A machine with a SATA disk (sda: / on sda1, a second partition sda2), a USB stick (sdb1,
// removable), a USB hard disk that calls itself fixed (sdc1), a CD drive (sr0), a floppy
// drive (fd0) and a loop device (loop0) for image files.
class XpVolumeMachineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        machine_.AddDiskAndStick(2);
        const std::string sdc = machine_.AddDisk({"sdc", "8:32", false, true});
        machine_.AddPartition(sdc, "sdc1", "8:33", 1);
        machine_.AddDisk({"sr0", "11:0", true, false, true});
        machine_.AddDisk({"fd0", "2:0", true});
        machine_.AddDisk({"loop0", "7:0"});
    }

    std::string Mount(const std::string& name, const std::string& number, const std::string& source,
                      const std::string& type) {
        return machine_.AddMount({machine_.Path(name), number, source, type});
    }
    // A FAT image made by mkfs.vfat, mounted from the loop device.
    std::string MountFatImage(const std::string& name, const std::string& mkfsOptions,
                              int kilobytes) {
        image_ = machine_.Path(name + ".img");
        const std::string made =
            OrvRunTool("mkfs.vfat -C " + mkfsOptions + " " + Q(image_) + " " +
                       std::to_string(kilobytes) + " >/dev/null 2>&1; echo $?");
        EXPECT_EQ(made, "0");
        return Mount(name, "7:0", image_, "vfat");
    }

    XpFakeMachine machine_;
    std::string image_;
};

TEST_F(XpVolumeMachineTest, FatImageGivesSerialTypeAndLabel) {
    const std::string point = MountFatImage("card", "-i ABCD1234 -n CARD", 8192);
    ASSERT_EQ(Blkid(image_, "UUID"), "ABCD-1234");
    const XpVolume volume(XpFromUtf8(point + "/DCIM/100KIVO/a.jpg"));
    EXPECT_EQ(volume.GetPath(), XpFromUtf8(point + "/"));
    EXPECT_EQ(volume.GetSerialNumber(), 0xABCD1234u);
    EXPECT_EQ(volume.GetVolumeId(), u"abcd1234");
    EXPECT_EQ(volume.GetFileSystemType(), kXpFileSystemFat);
    EXPECT_EQ(volume.GetLabel(), XpFromUtf8(Blkid(image_, "LABEL")));
    EXPECT_EQ(volume.GetTitle(), u"CARD");
}

TEST_F(XpVolumeMachineTest, FileSystemKindsAndSerialsOfOtherImages) {
    // FAT32 with a serial that begins with zeros, which the identity keeps.
    const std::string big = MountFatImage("big", "-F 32 -i 0000ABCD", 65536);
    ASSERT_EQ(Blkid(image_, "VERSION"), "FAT32");
    EXPECT_EQ(XpVolume(XpFromUtf8(big)).GetFileSystemType(), kXpFileSystemFat32);
    EXPECT_EQ(XpVolume(XpFromUtf8(big)).GetVolumeId(), u"0000abcd");

    // ext4: the first eight hexadecimal digits of the file system's UUID.
    const std::string ext4 = machine_.Path("ext4.img");
    OrvRunTool("mkfs.ext4 -q -F -U 3e6be9de-8139-11d1-9106-a43f08d823a6 -L DISK " + Q(ext4) +
               " 4M >/dev/null 2>&1");
    const std::string uuid = Blkid(ext4, "UUID");
    ASSERT_EQ(uuid.size(), 36u);
    const std::string point = Mount("disk", "7:0", ext4, "ext4");
    const XpVolume volume(XpFromUtf8(point));
    EXPECT_EQ(volume.GetSerialNumber(), std::stoul(uuid.substr(0, 8), nullptr, 16));
    EXPECT_EQ(volume.GetFileSystemType(), kXpFileSystemOther);
    EXPECT_EQ(volume.GetTitle(), u"DISK");
}

TEST_F(XpVolumeMachineTest, NestedMountsMapPathsToTheInnermostVolume) {
    const std::string top = Mount("root", "8:1", "/dev/fake-sda1", "ext4");
    const std::string home = Mount("root/home", "8:2", "/dev/fake-sda2", "ext4");
    const std::string card = Mount("root/home/u/card", "8:17", "/dev/fake-sdb1", "vfat");
    // A second mount on the same point covers the first.
    Mount("root/cd", "8:33", "/dev/fake-sdc1", "vfat");
    const std::string cd = Mount("root/cd", "11:0", "/dev/fake-sr0", "iso9660");
    const struct {
        std::string path;
        std::string root;
    } cases[] = {
        {top + "/etc/x", top + "/"},
        {home + "/u/a.jpg", home + "/"},
        {home, home + "/"},
        {machine_.Path("root/homeless/a.jpg"), top + "/"},
        {card + "/DCIM/100KIVO/a.jpg", card + "/"},
        {cd + "/x", cd + "/"},
        {"relative/path", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XpToUtf8(XpPathGetRoot(XpFromUtf8(c.path))), c.root) << c.path;
        EXPECT_EQ(XpToUtf8(XpVolume(XpFromUtf8(c.path)).GetPath()), c.root) << c.path;
    }
    EXPECT_EQ(XpVolume(XpFromUtf8(cd)).GetDriveType(), kXpDriveCdRom);
    EXPECT_EQ(XpVolume(XpFromUtf8(home)).GetPartitionNumber(), 2u);
}

TEST_F(XpVolumeMachineTest, DriveKindsFromTheDeviceTree) {
    const struct {
        const char* name;
        const char* number;
        const char* source;
        const char* type;
        int32_t driveType;
        bool removable;
        bool floppy;
    } cases[] = {
        {"sata", "8:1", "/dev/fake-sda1", "ext4", kXpDriveFixed, false, false},
        {"stick", "8:17", "/dev/fake-sdb1", "vfat", kXpDriveRemovable, true, false},
        {"usbdisk", "8:33", "/dev/fake-sdc1", "ext4", kXpDriveRemovable, true, false},
        {"cd", "11:0", "/dev/fake-sr0", "iso9660", kXpDriveCdRom, true, false},
        {"floppy", "2:0", "/dev/fake-fd0", "vfat", kXpDriveRemovable, true, true},
        {"share", "0:52", "server:/export", "nfs4", kXpDriveRemote, true, false},
        {"memory", "0:40", "tmpfs", "tmpfs", kXpDriveUnknown, true, false},
    };
    for (const auto& c : cases) {
        const XpVolume volume(XpFromUtf8(Mount(c.name, c.number, c.source, c.type)));
        EXPECT_EQ(volume.GetDriveType(), c.driveType) << c.name;
        EXPECT_EQ(volume.IsRemovable(), c.removable) << c.name;
        EXPECT_EQ(volume.IsFloppy(), c.floppy) << c.name;
        EXPECT_EQ(volume.IsCdRom(), c.driveType == kXpDriveCdRom) << c.name;
        EXPECT_EQ(volume.IsRemote(), c.driveType == kXpDriveRemote) << c.name;
    }
    EXPECT_TRUE(XpVolume(machine_.Wide("cd")).IsWritableCd());
}

TEST_F(XpVolumeMachineTest, FixedDiskWithCardIndicatorIsRemovableOnlyWithFat) {
    const std::string fat = MountFatImage("reader", "", 8192);
    WriteBytes(fat + "/MEMVAULT.IND", "");
    EXPECT_EQ(XpVolume(XpFromUtf8(fat)).GetDriveType(), kXpDriveFixed);
    EXPECT_TRUE(XpVolume(XpFromUtf8(fat)).IsRemovable());
    const std::string fat32 = MountFatImage("reader32", "-F 32", 65536);
    WriteBytes(fat32 + "/MEMVAULT.IND", "");
    EXPECT_FALSE(XpVolume(XpFromUtf8(fat32)).IsRemovable());
}

TEST_F(XpVolumeMachineTest, MediaKindsFromIndicatorFiles) {
    std::string model(32, '\0');
    model[0] = 'S', model[1] = 'M', model[2] = 1, model[3] = 0;
    const struct {
        std::vector<std::pair<std::string, std::string>> files;
        int32_t kind;
    } cases[] = {
        {{}, kXpMediaNone},
        {{{"MEMVAULT.IND", ""}}, kXpMediaMemoryCard},
        {{{"memvault.ind", ""}}, kXpMediaMemoryCard},
        {{{"REVARA.IND", ""}}, kXpMediaCompactFlash},
        {{{"BLTINMEM.IND", ""}, {"MEMVAULT.IND", ""}}, kXpMediaBuiltInMemory},
        {{{"DATA/sysref", "Flash memory"}, {"REVARA.IND", ""}}, kXpMediaBuiltInMemory},
        {{{"DATA/sysref", "Flush"}}, kXpMediaNone},
        {{{"MODELCFG.IND", model}}, kXpMediaBuiltInMemory},
        {{{"MODELCFG.IND", "XM" + model.substr(2)}}, kXpMediaNone},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string point =
            Mount("medium" + std::to_string(++n), "8:17", "/dev/fake-sdb1", "vfat");
        for (const auto& [name, bytes] : c.files) {
            std::filesystem::create_directories(
                std::filesystem::path(point + "/" + name).parent_path());
            WriteBytes(point + "/" + name, bytes);
        }
        EXPECT_EQ(XpVolume(XpFromUtf8(point)).GetMediaType(), c.kind) << "case " << n;
    }
}

TEST_F(XpVolumeMachineTest, IdentityFromIndexFileOrHiddenFileOnlyWrittenOnRemovableMedia) {
    // No serial number (the device is not there to be probed), but an identity file.
    const std::string indexed = Mount("indexed", "8:1", "/dev/fake-sda1", "ext4");
    WriteBytes(indexed + "/VOLUMEID.IND", std::string("\x01\x23\x45\x67\x89\xAB\xCD\xEF\x00", 9));
    EXPECT_EQ(XpVolume(XpFromUtf8(indexed)).GetVolumeId(), u"0123456789abcdef00");

    // A fixed disk is never written to: no identity.
    const std::string fixed = Mount("fixed", "8:2", "/dev/fake-sda2", "ext4");
    EXPECT_EQ(XpVolume(XpFromUtf8(fixed)).GetVolumeId(), u"");
    EXPECT_FALSE(XpFileExistsGetIsDir(XpFromUtf8(fixed + "/.KivoVID")));
    // ... but an identity file that is there is read.
    WriteBytes(fixed + "/.KivoVID", std::string("{given}") + std::string(121, '\0'));
    EXPECT_EQ(XpVolume(XpFromUtf8(fixed)).GetVolumeId(), u"{given}");

    // A writable card gets a new GUID in a hidden 128-byte file, read back unchanged later.
    const std::string card = Mount("card", "8:17", "/dev/fake-sdb1", "vfat");
    const XpStringT id = XpVolume(XpFromUtf8(card)).GetVolumeId();
    ASSERT_EQ(id.GetLength(), 38);
    EXPECT_EQ(id.GetCStr()[0], u'{');
    EXPECT_EQ(id.GetCStr()[37], u'}');
    EXPECT_EQ(OrvRunTool("stat -c %s " + Q(card + "/.KivoVID")), "128");
    EXPECT_EQ(OrvRunTool("head -c 38 " + Q(card + "/.KivoVID")), XpToUtf8(id));
    EXPECT_TRUE(XpFileIsHidden(XpFromUtf8(card + "/.KivoVID")));
    EXPECT_EQ(XpVolume(XpFromUtf8(card)).GetVolumeId(), id);
    const XpStringT other =
        XpVolume(XpFromUtf8(Mount("card2", "8:17", "/dev/fake-sdb1", "vfat"))).GetVolumeId();
    EXPECT_EQ(other.GetLength(), 38);
    EXPECT_NE(other, id);
}

TEST_F(XpVolumeMachineTest, SpaceAndClustersAsStatTellsThem) {
    const std::string point = Mount("disk", "8:1", "/dev/fake-sda1", "ext4");
    const XpVolume volume(XpFromUtf8(point));
    // fundamental block size, total blocks, blocks free for users, free blocks
    const std::string stat = OrvRunTool("stat -f -c '%S %b %a %f' " + Q(point));
    int64_t block = 0, total = 0, available = 0, free = 0;
    ASSERT_EQ(std::sscanf(stat.c_str(), "%ld %ld %ld %ld", &block, &total, &available, &free), 4);
    EXPECT_EQ(volume.GetTotalBytes(), total * block);
    // Free space changes under parallel tests: within a few megabytes.
    EXPECT_NEAR(static_cast<double>(volume.GetFreeBytesForCaller()),
                static_cast<double>(available * block), 64.0 * 1024 * 1024);
    EXPECT_NEAR(static_cast<double>(volume.GetUsedBytes()),
                static_cast<double>((total - free) * block), 64.0 * 1024 * 1024);
    EXPECT_EQ(volume.GetAllocationSize(0), 0);
    EXPECT_EQ(volume.GetAllocationSize(1), block);
    EXPECT_EQ(volume.GetAllocationSize(block), block);
    EXPECT_EQ(volume.GetAllocationSize(block + 1), 2 * block);

    // A volume that cannot be queried.
    const XpVolume none(XpStringT(u"relative"));
    EXPECT_EQ(none.GetPath(), u"");
    EXPECT_EQ(none.GetTotalBytes(), -1);
    EXPECT_EQ(none.GetFreeBytesForCaller(), -1);
    EXPECT_EQ(none.GetUsedBytes(), -1);
    EXPECT_EQ(none.GetFileSystemType(), kXpFileSystemOther);
    EXPECT_EQ(none.GetAllocationSize(1), 4096);
    EXPECT_EQ(none.GetVolumeId(), u"");
}

TEST_F(XpVolumeMachineTest, EnumeratorYieldsReadyDrivesInTableOrder) {
    const std::string top = Mount("root", "8:1", "/dev/fake-sda1", "ext4");
    Mount("proc", "0:20", "proc", "proc");
    Mount("run", "0:23", "tmpfs", "tmpfs");
    const std::string floppy = Mount("floppy", "2:0", "/dev/fake-fd0", "vfat");
    const std::string card = Mount("card", "8:17", "/dev/fake-sdb1", "vfat");
    // Mounted in the table, but its folder is gone: not ready.
    Mount("gone", "8:33", "/dev/fake-sdc1", "vfat");
    std::filesystem::remove(machine_.Path("gone"));

    const auto yielded = [](bool includeFloppies) {
        XpDriveEnumerator drives;
        drives.Start(includeFloppies);
        std::vector<std::string> roots;
        while (XpSharedPtr<XpAbstractFSObj> drive = drives.Next()) {
            EXPECT_NE(dynamic_cast<XpVolume*>(drive.get()), nullptr);
            roots.push_back(XpToUtf8(drive->GetPath()));
        }
        return roots;
    };
    EXPECT_EQ(yielded(false), (std::vector<std::string>{top + "/", card + "/"}));
    EXPECT_EQ(yielded(true), (std::vector<std::string>{top + "/", floppy + "/", card + "/"}));
    EXPECT_TRUE(XpDriveIsFloppy(XpFromUtf8(floppy + "/")));
    EXPECT_FALSE(XpDriveIsReady(XpFromUtf8(floppy + "/"), false));
    EXPECT_TRUE(XpDriveIsReady(XpFromUtf8(floppy + "/"), true));

    XpDriveEnumerator reset;
    reset.Start();
    reset.Reset();
    EXPECT_FALSE(reset.Next());
}

TEST(XpDriveEnumeratorTest, RealMachineDrivesAreTheBlockDeviceMountsFindmntLists) {
    // Every mount whose source is a block device is a drive; nothing else of this machine is.
    std::set<std::string> expected;
    const std::string listing = OrvRunTool("findmnt -rn -o TARGET,SOURCE,FSTYPE");
    std::istringstream lines(listing);
    for (std::string target, source, type; lines >> target >> source >> type;) {
        source = source.substr(0, source.find('['));  // a bind mount names its folder in []
        struct stat info {};
        if (::stat(source.c_str(), &info) == 0 && S_ISBLK(info.st_mode)) {
            expected.insert(target == "/" ? "/" : target + "/");
        }
    }
    std::set<std::string> found;
    for (const XpStringT& root : XpGetLogicalDriveRoots()) {
        found.insert(XpToUtf8(root));
    }
    EXPECT_EQ(found, expected);
}

}  // namespace
