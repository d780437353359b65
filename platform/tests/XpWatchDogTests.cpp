// Watch-dogs: the polling one over a mount table file of the tests' own making, the mount-table
// one over a scripted table source (every change waited for until the watch-dog has read it),
// the per-volume settling with its real one-second quiet time and with a shorter one, and the
// kernel's table reporting a mount through POLLPRI in a mount namespace of a child process.
#include "platform/XpVolumeWatchDogEx.h"

#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/XpWatchDog.h"
#include "platform/tests/XpFakeMachine.h"
#include "platform/tests/XpTestEnvironment.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(20);  // bound of every wait for a report

// Records the reports with their times; waits on them with a bound.
class Recorder : public IXpVolumeWatchDogCallback {
  public:
    void OnVolumeArrived(const XpStringT& root) override { Add("+" + XpToUtf8(root)); }
    void OnVolumeRemoved(const XpStringT& root) override { Add("-" + XpToUtf8(root)); }

    // Waits until `count` reports came; false when they did not within the bound.
    bool WaitForCount(size_t count, Clock::duration bound = kPatience) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return events_.size() >= count; });
    }
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    Clock::time_point LastTime() {
        std::lock_guard<std::mutex> lock(mutex_);
        return times_.back();
    }

  private:
    void Add(const std::string& event) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(event);
        times_.push_back(Clock::now());
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
    std::vector<Clock::time_point> times_;
};

// A mount table the test changes at will; it tells the watch-dog through an eventfd and counts
// the watch-dog's reads, so that the test can wait until each change has been seen.
class ScriptedMountTable : public IXpMountTableSource {
  public:
    ScriptedMountTable() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~ScriptedMountTable() override { ::close(fd_); }

    int GetDescriptor() const override { return fd_; }
    short GetEvents() const override { return POLLIN; }
    XpResult Read(std::vector<XpMountEntry>* entries) override {
        uint64_t count = 0;
        (void)::read(fd_, &count, sizeof count);
        std::lock_guard<std::mutex> lock(mutex_);
        *entries = XpParseMountInfo(table_);
        ++reads_;
        changed_.notify_all();
        return kXpOk;
    }

    // Network shares are drives without a device tree; `points` are their mount points, and
    // `more` any further lines of the table.
    void Set(const std::vector<std::string>& points, const std::string& more = "") {
        std::string table = more;
        int id = 30;
        for (const std::string& point : points) {
            table += XpFakeMachine::MountLine(++id, {point, "0:60", "server:" + point, "nfs4"});
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            table_ = table;
        }
        const uint64_t one = 1;
        ASSERT_EQ(::write(fd_, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    }
    // Set, then wait until the watch-dog has read the new table.
    void SetAndWaitForRead(const std::vector<std::string>& points, const std::string& more = "") {
        const int before = Reads();
        Set(points, more);
        std::unique_lock<std::mutex> lock(mutex_);
        ASSERT_TRUE(changed_.wait_for(lock, kPatience, [&] { return reads_ > before; }));
    }
    int Reads() {
        std::lock_guard<std::mutex> lock(mutex_);
        return reads_;
    }

  private:
    int fd_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string table_;
    int reads_ = 0;
};

// A mount-table watch-dog on a scripted table, stopped when the test ends.
struct ScriptedWatchDog {
    explicit ScriptedWatchDog(bool perVolume, int32_t settleMilliseconds = 1000) {
        auto source = std::make_unique<ScriptedMountTable>();
        table = source.get();
        watchDog = std::make_unique<XpVolumeWatchDogEx>(perVolume, std::move(source));
        watchDog->SetSettleTimeForTesting(settleMilliseconds);
        EXPECT_EQ(watchDog->RegisterCallback(&recorder), kXpOk);
    }
    ~ScriptedWatchDog() {
        if (watchDog) {
            (void)watchDog->Stop();
        }
    }

    Recorder recorder;  // outlives the watch-dog and its notifiers
    ScriptedMountTable* table;
    std::unique_ptr<XpVolumeWatchDogEx> watchDog;
};

// The polling watch-dog over a fake machine: "/" fixed, cards come and go.
class XpVolumeWatchDogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        machine_.AddDiskAndStick(1);
        const std::string sdc = machine_.AddDisk({"sdc", "8:32", true, true});
        machine_.AddPartition(sdc, "sdc1", "8:33", 1);
        top_ = {machine_.Path("top"), "8:1", "/dev/fake-sda1", "ext4"};
        machine_.AddMount(top_);
    }
    XpFakeMachine::Mount Card(const std::string& name, const std::string& number) {
        return {machine_.Path(name), number, "/dev/fake-" + name, "vfat"};
    }
    XpFakeMachine machine_;
    XpFakeMachine::Mount top_;
};

TEST_F(XpVolumeWatchDogTest, ReportsArrivalsAndRemovalsInRootOrder) {
    XpVolumeWatchDog watchDog(0);
    EXPECT_EQ(watchDog.GetInterval(), 5000);
    Recorder recorder;
    ASSERT_EQ(watchDog.RegisterCallback(&recorder), kXpOk);
    EXPECT_EQ(watchDog.RegisterCallback(nullptr), kXpErrFileInvalidArg);
    ASSERT_EQ(watchDog.SetInterval(20), kXpOk);
    ASSERT_EQ(watchDog.Start(), kXpOk);
    EXPECT_EQ(watchDog.Start(), kXpErrFileNotOpen);

    const std::string a = machine_.Path("a") + "/", b = machine_.Path("b") + "/";
    // Two cards in one change of the table, b listed first: reported in the roots' order.
    machine_.ReplaceMounts({top_, Card("b", "8:33"), Card("a", "8:17")});
    ASSERT_TRUE(recorder.WaitForCount(2));
    machine_.ReplaceMounts({top_, Card("b", "8:33")});
    ASSERT_TRUE(recorder.WaitForCount(3));
    EXPECT_EQ(watchDog.Stop(), kXpOk);
    EXPECT_EQ(watchDog.Stop(), kXpErrFileNotOpen);
    EXPECT_EQ(recorder.Events(), (std::vector<std::string>{"+" + a, "+" + b, "-" + a}));

    // A stopped watch-dog starts again, from the drives as they are then.
    machine_.ReplaceMounts({top_});
    ASSERT_EQ(watchDog.Start(), kXpOk);
    machine_.ReplaceMounts({top_, Card("a", "8:17")});
    ASSERT_TRUE(recorder.WaitForCount(4));
    EXPECT_EQ(recorder.Events().back(), "+" + a);
}

TEST_F(XpVolumeWatchDogTest, AnUnregisteredListenerHearsNothingMore) {
    XpVolumeWatchDog watchDog(1);
    Recorder first, second;
    ASSERT_EQ(watchDog.RegisterCallback(&first), kXpOk);
    ASSERT_EQ(watchDog.RegisterCallback(&second), kXpOk);
    ASSERT_EQ(watchDog.SetInterval(20), kXpOk);
    ASSERT_EQ(watchDog.Start(), kXpOk);
    machine_.ReplaceMounts({top_, Card("a", "8:17")});
    ASSERT_TRUE(first.WaitForCount(1));
    ASSERT_TRUE(second.WaitForCount(1));
    ASSERT_EQ(watchDog.UnregisterCallback(&first), kXpOk);
    machine_.ReplaceMounts({top_});
    ASSERT_TRUE(second.WaitForCount(2));
    EXPECT_EQ(watchDog.Stop(), kXpOk);
    EXPECT_EQ(first.Events().size(), 1u);
}

TEST(XpAbstractWatchDogTest, ShortIntervalsWaitAndResetRestoresTheDefault) {
    // An interval below a second still waits between looks instead of spinning.
    struct Counting : XpAbstractWatchDog {
        Counting() : XpAbstractWatchDog(0) {}
        ~Counting() override { (void)Stop(); }
        uint32_t Run() override {
            const Clock::time_point start = Clock::now();
            while (WaitInterval()) {
                ++wakes;
            }
            elapsed = Clock::now() - start;
            return 0;
        }
        std::atomic<int> wakes{0};
        Clock::duration elapsed{};
    } watchDog;
    ASSERT_EQ(watchDog.SetInterval(100), kXpOk);
    ASSERT_EQ(watchDog.Start(), kXpOk);
    while (watchDog.wakes < 3) {
        XpYieldThread();
    }
    ASSERT_EQ(watchDog.Stop(), kXpOk);
    EXPECT_GE(watchDog.elapsed, std::chrono::milliseconds(300));
    watchDog.Reset();
    EXPECT_EQ(watchDog.GetInterval(), 2000);
}

TEST(XpVolumeWatchDogExTest, ReportsEachChangeAtOnceWithoutPerVolumeMode) {
    ScriptedWatchDog dog(false);
    dog.table->Set({"/srv/a"});
    ASSERT_EQ(dog.watchDog->Start(), kXpOk);
    EXPECT_EQ(dog.watchDog->Start(), kXpErrFileNotOpen);
    dog.table->SetAndWaitForRead({"/srv/a", "/srv/b"});
    dog.table->SetAndWaitForRead({"/srv/b"});
    // Memory file systems are no drives.
    dog.table->SetAndWaitForRead(
        {"/srv/b"}, XpFakeMachine::MountLine(40, {"/run/x", "0:40", "tmpfs", "tmpfs"}));
    ASSERT_TRUE(dog.recorder.WaitForCount(2));
    EXPECT_EQ(dog.watchDog->Stop(), kXpOk);
    EXPECT_EQ(dog.watchDog->Stop(), kXpErrFileNotOpen);
    EXPECT_EQ(dog.recorder.Events(), (std::vector<std::string>{"+/srv/b/", "-/srv/a/"}));
}

TEST(XpVolumeWatchDogExTest, BurstGivesOneArrivalAfterAQuietSecond) {
    ScriptedWatchDog dog(true);  // the real settle time
    dog.table->Set({});
    ASSERT_EQ(dog.watchDog->Start(), kXpOk);
    // The card appears, vanishes and appears again, as one insertion can look.
    dog.table->SetAndWaitForRead({"/media/card"});
    dog.table->SetAndWaitForRead({});
    const Clock::time_point lastChange = Clock::now();
    dog.table->SetAndWaitForRead({"/media/card"});
    ASSERT_TRUE(dog.recorder.WaitForCount(1));
    EXPECT_GE(dog.recorder.LastTime() - lastChange, std::chrono::milliseconds(1000));
    // Nothing else follows the one report: another quiet second passes without any.
    EXPECT_FALSE(dog.recorder.WaitForCount(2, std::chrono::milliseconds(2500)));
    EXPECT_EQ(dog.recorder.Events(), (std::vector<std::string>{"+/media/card/"}));
}

TEST(XpVolumeWatchDogExTest, ArrivalRemovedWithinTheSecondGivesNothing) {
    ScriptedWatchDog dog(true);  // the real settle time
    dog.table->Set({});
    ASSERT_EQ(dog.watchDog->Start(), kXpOk);
    dog.table->SetAndWaitForRead({"/media/card"});
    dog.table->SetAndWaitForRead({});
    EXPECT_FALSE(dog.recorder.WaitForCount(1, std::chrono::milliseconds(2500)));
    // The volume's notifier goes on: the card that comes to stay is reported.
    dog.table->SetAndWaitForRead({"/media/card"});
    ASSERT_TRUE(dog.recorder.WaitForCount(1));
    EXPECT_EQ(dog.recorder.Events(), (std::vector<std::string>{"+/media/card/"}));
}

TEST(XpVolumeWatchDogExTest, NetChangeOfEachVolume) {
    ScriptedWatchDog dog(true, 300);
    ASSERT_EQ(dog.watchDog->Start(), kXpOk);
    // The two reports of one insertion (device and shell) are one arrival; removal, arrival,
    // removal is one removal; volumes settle apart from each other.
    dog.watchDog->NotifyArrival(u"/media/b/");
    dog.watchDog->NotifyArrival(u"/media/b/");
    dog.watchDog->NotifyRemoval(u"/media/a/");
    dog.watchDog->NotifyArrival(u"/media/a/");
    dog.watchDog->NotifyRemoval(u"/media/a/");
    ASSERT_TRUE(dog.recorder.WaitForCount(2));
    EXPECT_FALSE(dog.recorder.WaitForCount(3, std::chrono::milliseconds(1000)));
    std::vector<std::string> events = dog.recorder.Events();
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<std::string>{"+/media/b/", "-/media/a/"}));
}

TEST(XpVolumeWatchDogExTest, StopsWhileVolumesSettle) {
    ScriptedWatchDog dog(true, 60 * 1000);
    ASSERT_EQ(dog.watchDog->Start(), kXpOk);
    dog.watchDog->NotifyArrival(u"/media/a/");
    // Destroying the watch-dog stops the notifier in the middle of its quiet minute.
    const Clock::time_point start = Clock::now();
    dog.watchDog.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
    EXPECT_TRUE(dog.recorder.Events().empty());
}

TEST(XpVolumeWatchDogExTest, WrapperRunsTheMountTableWatchDog) {
    XpVolumeWatchDogWrapper wrapper(0, true);
    Recorder recorder;
    EXPECT_EQ(wrapper.RegisterCallback(nullptr), kXpErrFileInvalidArg);
    EXPECT_EQ(wrapper.RegisterCallback(&recorder), kXpOk);
    EXPECT_EQ(wrapper.Stop(), kXpErrFileNotOpen);
    EXPECT_EQ(wrapper.Start(), kXpOk);
    EXPECT_EQ(wrapper.Start(), kXpErrFileNotOpen);
    EXPECT_EQ(wrapper.Stop(), kXpOk);
    EXPECT_EQ(wrapper.UnregisterCallback(&recorder), kXpOk);
}

TEST(XpMountInfoSourceTest, KernelTableReportsAMountWithPollPri) {
    OrvTempFolder folder;
    const std::string point = folder.Path("mnt");
    ASSERT_EQ(::mkdir(point.c_str(), 0700), 0);
    // 0 seen, 1 no namespace of its own (not allowed here), 2 no report, 3 not in the table.
    const int status = RunInChild([&]() -> int {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return 1;
        }
        ::unsetenv("ORV_MOUNTINFO");
        XpMountInfoSource source;
        struct pollfd fd = {source.GetDescriptor(), source.GetEvents(), 0};
        if (::poll(&fd, 1, 0) != 0) {
            return 2;  // nothing changed yet
        }
        if (::mount("orvtest", point.c_str(), "tmpfs", 0, "size=64k") != 0) {
            return 1;
        }
        if (::poll(&fd, 1, 20000) != 1 || (fd.revents & POLLPRI) == 0) {
            return 2;
        }
        std::vector<XpMountEntry> table;
        if (source.Read(&table) != kXpOk) {
            return 3;
        }
        for (const XpMountEntry& entry : table) {
            if (entry.mountPoint == point && entry.source == "orvtest") {
                return 0;
            }
        }
        return 3;
    });
    if (status == 1) {
        GTEST_SKIP() << "mount namespaces are not allowed here";
    }
    EXPECT_EQ(status, 0);
}

}  // namespace
