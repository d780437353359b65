// Stored path forms on a machine of the tests' own making: fixed disks are FAT and ext4 images
// made by mkfs (serial numbers given to the tools), mounted in a fake mount table.
#include "platform/XpFilePathConverter.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/XpFormat.h"
#include "platform/tests/XpFakeMachine.h"
#include "platform/tests/XpTestEnvironment.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

// Waits (bounded) for the watch-dog to report a root.
class ArrivalWaiter : public IXpVolumeWatchDogCallback {
  public:
    void OnVolumeArrived(const XpStringT& root) override { Add("+" + XpToUtf8(root)); }
    void OnVolumeRemoved(const XpStringT& root) override { Add("-" + XpToUtf8(root)); }
    bool WaitFor(const std::string& event) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] {
            return std::find(events_.begin(), events_.end(), event) != events_.end();
        });
    }

  private:
    void Add(const std::string& event) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(event);
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
};

// "/" on an ext4 image (fixed, partition 2), the fixed disk "disk" on a FAT image with serial
// 0x0000ABCD (partition 1) that holds the documents folder, and a USB stick.
class XpFilePathConverterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        machine_.AddDiskAndStick(2);

        fat_ = machine_.Path("fat.img");
        ASSERT_EQ(OrvRunTool("mkfs.vfat -C -i 0000ABCD " + OrvShellQuote(fat_) +
                             " 8192 >/dev/null 2>&1; echo $?"),
                  "0");
        ext4_ = machine_.Path("ext4.img");
        ASSERT_EQ(OrvRunTool("mkfs.ext4 -q -F -U 12345678-9abc-def0-1234-56789abcdef0 " +
                             OrvShellQuote(ext4_) + " 4M >/dev/null 2>&1; echo $?"),
                  "0");
        machine_.AddMount({"/", "8:2", ext4_, "ext4"});
        disk_ = machine_.AddMount({machine_.Path("disk"), "8:1", fat_, "vfat"});
        stick_ = machine_.AddMount({machine_.Path("stick"), "8:17", "/dev/fake-sdb1", "vfat"});
        std::filesystem::create_directories(disk_ + "/Docs");
        home_.WriteFile("user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + disk_ + "/Docs\"\n");
    }

    XpStringT Stored(const std::string& path) const {
        return converter_->ToStoredPath(XpFromUtf8(path));
    }
    std::string Local(const XpStringT& stored) const {
        return XpToUtf8(converter_->ToLocalPath(stored));
    }
    void MakeConverter() {
        converter_ = std::make_unique<XpFilePathConverter>(u"<MYDOCUMENTS>", u"<%08X%08X>");
    }

    XpFakeMachine machine_;
    OrvTempFolder home_;
    ScopedEnv config_{"XDG_CONFIG_HOME", home_.Path().c_str()};
    std::string fat_, ext4_, disk_, stick_;
    std::unique_ptr<XpFilePathConverter> converter_;
};

TEST_F(XpFilePathConverterTest, StoredFormsRoundTrip) {
    MakeConverter();
    XpStringT diskForm;
    diskForm.Format(u"<%08X%08X>", 0xABCDu, 1u);  // the documented pattern: serial, partition
    ASSERT_EQ(diskForm, u"<0000ABCD00000001>");

    const struct {
        std::string path;
        XpStringT stored;
    } cases[] = {
        {disk_ + "/Docs/a.jpg", u"<MYDOCUMENTS>/a.jpg"},
        {disk_ + "/Docs", u"<MYDOCUMENTS>"},
        {disk_ + "/Photos/b.jpg", diskForm + u"/Photos/b.jpg"},
        // Only whole names: Docs2 is not in the documents folder.
        {disk_ + "/Docs2/x.jpg", diskForm + u"/Docs2/x.jpg"},
        {disk_ + "data/x.jpg", u"<1234567800000002>" + XpFromUtf8(disk_ + "data/x.jpg")},
        {"/etc/hosts", u"<1234567800000002>/etc/hosts"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Stored(c.path), c.stored) << c.path;
        EXPECT_EQ(Local(c.stored), c.path) << c.path;
    }
    // Removable media and relative paths are kept as they are.
    EXPECT_EQ(Stored(stick_ + "/DCIM/a.jpg"), XpFromUtf8(stick_ + "/DCIM/a.jpg"));
    EXPECT_EQ(Stored("relative/a.jpg"), u"relative/a.jpg");
    EXPECT_EQ(Stored(""), u"");
    // A disk that is not attached, and a look-alike without the boundary.
    EXPECT_EQ(Local(u"<1111222200000001>/x.jpg"), "<1111222200000001>/x.jpg");
    EXPECT_EQ(Local(u"<MYDOCUMENTS>x.jpg"), "<MYDOCUMENTS>x.jpg");
}

TEST_F(XpFilePathConverterTest, StillResolvesAfterTheMountPointMoves) {
    MakeConverter();
    const XpStringT stored = Stored(disk_ + "/Photos/b.jpg");
    ArrivalWaiter waiter;
    ASSERT_EQ(converter_->RegisterCallback(&waiter), kXpOk);
    ASSERT_EQ(converter_->SetInterval(20), kXpOk);
    ASSERT_EQ(converter_->Start(), kXpOk);

    // The disk comes back on another mount point.
    const std::string moved = machine_.Path("elsewhere");
    std::vector<XpFakeMachine::Mount> mounts = machine_.Mounts();
    mounts[1].point = moved;
    machine_.ReplaceMounts(mounts);
    ASSERT_TRUE(waiter.WaitFor("+" + moved + "/"));
    EXPECT_EQ(Local(stored), moved + "/Photos/b.jpg");
    EXPECT_EQ(Stored(moved + "/Photos/b.jpg"), stored);
    // Its old place is only a folder of "/" now.
    EXPECT_EQ(Stored(disk_ + "/Photos/b.jpg"),
              u"<1234567800000002>" + XpFromUtf8(disk_ + "/Photos/b.jpg"));
    EXPECT_EQ(converter_->Stop(), kXpOk);
    // Re-attached drives go to the end of the table; the documents folder stays first.
    const std::vector<XpFilePathConverter::Mapping> table = converter_->GetMappings();
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].second, u"<MYDOCUMENTS>");
    EXPECT_EQ(table[2].first, XpFromUtf8(moved));
}

TEST_F(XpFilePathConverterTest, MountsOfAFolderShareTheStoredForm) {
    machine_.AddMount({machine_.Path("photos"), "8:1", fat_, "vfat", "/Photos"});
    MakeConverter();
    EXPECT_EQ(Stored(machine_.Path("photos") + "/b.jpg"), u"<0000ABCD00000001>/Photos/b.jpg");
    EXPECT_EQ(Stored(disk_ + "/Photos/b.jpg"), u"<0000ABCD00000001>/Photos/b.jpg");
    // Back through the longest stored prefix: the folder's own mount.
    EXPECT_EQ(Local(u"<0000ABCD00000001>/Photos/b.jpg"), machine_.Path("photos") + "/b.jpg");
}

TEST_F(XpFilePathConverterTest, TableOperations) {
    MakeConverter();
    const XpStringT disk = XpFromUtf8(disk_);
    // A drive without an entry keeps its paths as they are, though it lies in a folder of "/".
    converter_->RemoveDrive(disk + u"/");
    EXPECT_EQ(Stored(disk_ + "/Photos/b.jpg"), disk + u"/Photos/b.jpg");
    // Documents are not a drive's entry: they stay.
    EXPECT_EQ(Stored(disk_ + "/Docs/a.jpg"), u"<MYDOCUMENTS>/a.jpg");
    converter_->RemoveDrives({u"/"});
    EXPECT_EQ(Stored("/etc/hosts"), u"/etc/hosts");
    converter_->AddDrives({disk + u"/", u"/", XpFromUtf8(stick_ + "/")});
    EXPECT_EQ(converter_->GetMappings().size(), 3u);
    converter_->SetMapping(u"/srv", u"<SRV>");
    converter_->SetMapping(u"/srv", u"<SERVER>");
    EXPECT_EQ(Stored("/srv/a"), u"<SERVER>/a");
    converter_->RemoveMapping(u"/srv");
    EXPECT_EQ(Stored("/srv/a"), u"<1234567800000002>/srv/a");
    EXPECT_EQ(converter_->GetMappings().size(), 3u);
}

}  // namespace
