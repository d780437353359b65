// The keep-awake over D-Bus against a private bus: a dbus-daemon of the test's own, stub
// screen-saver and logind services on it (answering on a thread of their own: TestBus), and
// dbus-monitor as the witness of what crossed the bus. A bus that is not there gives no inhibition,
// at once.
#include "host/ui/HostDBusKeepAwake.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/SfMonitorManager.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostTestBusPrivate.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"
#include "testing/OrvWaitUntil.h"

namespace {

constexpr uint32_t kStubCookie = 4242;

// The screen saver's and logind's Inhibit as a desktop answers them; what was asked is kept.
class StubDesktop final : public QDBusVirtualObject {
  public:
    struct Call {
        std::string member;
        std::vector<std::string> arguments;
    };

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        Call call{message.member().toStdString(), {}};
        for (const QVariant& argument : message.arguments()) {
            call.arguments.push_back(argument.toString().toStdString());
        }
        QDBusMessage reply = message.createReply();
        if (message.interface() == "org.freedesktop.ScreenSaver" && message.member() == "Inhibit") {
            reply << kStubCookie;
        } else if (message.interface() == "org.freedesktop.login1.Manager" &&
                   message.member() == "Inhibit") {
            int ends[2];
            if (::pipe2(ends, O_CLOEXEC) != 0) {
                return false;
            }
            reply << QVariant::fromValue(QDBusUnixFileDescriptor(ends[1]));
            ::close(ends[1]);  // the reply holds its own copy
            std::lock_guard<std::mutex> guard(lock_);
            lockReadEnd_ = ends[0];
        }
        {
            std::lock_guard<std::mutex> guard(lock_);
            calls_.push_back(call);
        }
        return connection.send(reply);
    }
    QString introspect(const QString&) const override { return QString(); }

    std::vector<Call> Calls() const {
        std::lock_guard<std::mutex> guard(lock_);
        return calls_;
    }
    // The read end of the pipe whose write end went out as logind's inhibitor; -1 before.
    int LockReadEnd() const {
        std::lock_guard<std::mutex> guard(lock_);
        return lockReadEnd_;
    }
    ~StubDesktop() override {
        if (lockReadEnd_ >= 0) {
            ::close(lockReadEnd_);
        }
    }

  private:
    mutable std::mutex lock_;
    std::vector<Call> calls_;
    int lockReadEnd_ = -1;
};

pid_t SpawnToFile(const std::vector<std::string>& arguments, const std::string& path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

class KeepAwakeBusTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(bus_.IsRunning());
        ASSERT_TRUE(bus_.Serve(stub_, {"org.freedesktop.ScreenSaver", "org.freedesktop.login1"},
                               {"/org/freedesktop/ScreenSaver", "/org/freedesktop/login1"}));
        address_ = bus_.Address();
    }
    void TearDown() override {
        if (monitor_ > 0) {
            ::kill(monitor_, SIGTERM);
            ::waitpid(monitor_, nullptr, 0);
        }
        HostUiTest::TearDown();
    }

    // dbus-monitor on the bus, its output in a file; returns once it watches.
    void StartMonitor() {
        monitorLog_ = folder_.Path("monitor.txt");
        monitor_ = SpawnToFile({"dbus-monitor", "--address", address_}, monitorLog_);
        ASSERT_GT(monitor_, 0);
        ASSERT_TRUE(OrvWaitUntil(
            [&] {
                return OrvTempFolder::ReadPath(monitorLog_).find("member=NameLost") !=
                       std::string::npos;
            },
            "dbus-monitor to become a monitor"));
    }

    StubDesktop stub_;
    uitest::TestBus bus_;
    std::string address_;
    pid_t monitor_ = -1;
    std::string monitorLog_;
    OrvTempFolder folder_;
};

TEST_F(KeepAwakeBusTest, PreventSleepHoldsTheScreenSaverAndTheSleepLockUntilAllowSleep) {
    StartMonitor();
    HostDBusKeepAwake keepAwake(address_, address_);
    IHostKeepAwake* const previous = IHostKeepAwake::Install(&keepAwake);
    SfMonitorManager monitors;
    monitors.PreventSleep();
    monitors.PreventSleep();  // held already: nothing more is asked

    const std::vector<StubDesktop::Call> calls = stub_.Calls();
    ASSERT_EQ(calls.size(), 2u);
    const std::string reason = "Showing pictures or a movie";
    EXPECT_EQ(calls[0].member, "Inhibit");
    ASSERT_EQ(calls[0].arguments.size(), 2u);
    EXPECT_EQ(calls[0].arguments[1], reason);
    ASSERT_EQ(calls[1].arguments.size(), 4u);
    EXPECT_EQ(calls[1].arguments[0], "idle:sleep");
    EXPECT_EQ(calls[1].arguments[2], reason);
    EXPECT_EQ(calls[1].arguments[3], "block");

    // The lock's write end is still open on our side: nothing to read, no end of file.
    const int readEnd = stub_.LockReadEnd();
    ASSERT_GE(readEnd, 0);
    pollfd watch{readEnd, POLLIN, 0};
    EXPECT_EQ(::poll(&watch, 1, 0), 0);

    monitors.AllowSleep();
    monitors.AllowSleep();  // nothing held: nothing is released
    keepAwake.Release(0);
    IHostKeepAwake::Install(previous);
    EXPECT_EQ(::poll(&watch, 1, 5000), 1) << "the sleep lock's descriptor stays open";
    ASSERT_TRUE(OrvWaitUntil(
        [&] {
            const std::vector<StubDesktop::Call> now = stub_.Calls();
            return now.size() == 3 && now[2].member == "UnInhibit" &&
                   now[2].arguments == std::vector<std::string>{std::to_string(kStubCookie)};
        },
        "UnInhibit with the screen saver's cookie"));

    // What dbus-monitor saw cross the bus, in order: one Inhibit of each, one UnInhibit.
    ASSERT_TRUE(OrvWaitUntil(
        [&] {
            return OrvTempFolder::ReadPath(monitorLog_).find("member=UnInhibit") !=
                   std::string::npos;
        },
        "dbus-monitor to see UnInhibit"));
    const std::string seen = OrvTempFolder::ReadPath(monitorLog_);
    const std::string screenSaver = "interface=org.freedesktop.ScreenSaver; member=Inhibit";
    const size_t inhibit = seen.find(screenSaver);
    const size_t sleep = seen.find("interface=org.freedesktop.login1.Manager; member=Inhibit");
    const std::string unInhibit = "interface=org.freedesktop.ScreenSaver; member=UnInhibit";
    const size_t release = seen.find(unInhibit);
    ASSERT_NE(inhibit, std::string::npos) << seen;
    ASSERT_NE(sleep, std::string::npos) << seen;
    ASSERT_NE(release, std::string::npos) << seen;
    EXPECT_EQ(seen.find(screenSaver, inhibit + 1), std::string::npos) << seen;
    EXPECT_EQ(seen.find(unInhibit, release + 1), std::string::npos) << seen;
    EXPECT_LT(inhibit, sleep);
    EXPECT_LT(sleep, release);
    EXPECT_NE(seen.find("string \"" + reason + "\"", inhibit), std::string::npos);
    EXPECT_NE(seen.find("uint32 " + std::to_string(kStubCookie), release), std::string::npos);
}

TEST_F(KeepAwakeBusTest, DestructionReleasesWhatIsStillHeld) {
    {
        HostDBusKeepAwake keepAwake(address_, address_);
        ASSERT_NE(keepAwake.Inhibit(u"Movie"), 0u);
    }
    pollfd watch{stub_.LockReadEnd(), POLLIN, 0};
    EXPECT_EQ(::poll(&watch, 1, 5000), 1);
    EXPECT_TRUE(OrvWaitUntil([&] { return stub_.Calls().size() == 3; }, "UnInhibit"));
}

// Puts a variable of the environment back as it was.
class ScopedEnvironment {
  public:
    explicit ScopedEnvironment(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) {
            old_ = value;
        }
    }
    ~ScopedEnvironment() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// The process's buses as the environment names them, pointing nowhere.
TEST(KeepAwakeWithoutBus, ABusThatIsNotThereInhibitsNothingAtOnce) {
    HostUiTestEnvironment::ResetForTest();
    OrvTempFolder folder;
    const std::string nowhere = "unix:path=" + folder.Path("no-bus");
    ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS");
    ScopedEnvironment system("DBUS_SYSTEM_BUS_ADDRESS");
    ASSERT_EQ(::setenv("DBUS_SESSION_BUS_ADDRESS", nowhere.c_str(), 1), 0);
    ASSERT_EQ(::setenv("DBUS_SYSTEM_BUS_ADDRESS", nowhere.c_str(), 1), 0);
    HostDBusKeepAwake keepAwake;
    IHostKeepAwake* const previous = IHostKeepAwake::Install(&keepAwake);
    SfMonitorManager monitors;
    const auto start = std::chrono::steady_clock::now();
    monitors.PreventSleep();
    EXPECT_EQ(keepAwake.Inhibit(u"Slide show"), 0u);
    monitors.AllowSleep();
    // Refused by the socket, not waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(HostDBusKeepAwake::kCallTimeoutMs));
    IHostKeepAwake::Install(previous);
}

}  // namespace
