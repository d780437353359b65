// The keep-awake over D-Bus against a private bus: a dbus-daemon of the test's own, stub
// screen-saver and logind services on it, and dbus-monitor as the witness of what crossed the bus
// (HostTestDesktopBus). A bus that is not there gives no inhibition,
// at once.
#include "host/ui/HostDBusKeepAwake.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "framework/SfMonitorManager.h"
#include "host/ui/testing/HostTestDesktopBus.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "testing/OrvTempFolder.h"
#include "testing/OrvWaitUntil.h"

namespace {

constexpr uint32_t kStubCookie = HostTestDesktopBus::kCookie;

class KeepAwakeBusTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(desktop_.IsServing());
        address_ = desktop_.Address();
    }

    HostTestDesktopBus desktop_;
    std::string address_;
};

TEST_F(KeepAwakeBusTest, PreventSleepHoldsTheScreenSaverAndTheSleepLockUntilAllowSleep) {
    ASSERT_TRUE(desktop_.Watch());
    HostDBusKeepAwake keepAwake(address_, address_);
    IHostKeepAwake* const previous = IHostKeepAwake::Install(&keepAwake);
    SfMonitorManager monitors;
    monitors.PreventSleep();
    monitors.PreventSleep();  // held already: nothing more is asked

    const std::vector<HostTestDesktopBus::Call> calls = desktop_.Calls();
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
    const int readEnd = desktop_.LockReadEnd();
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
            const std::vector<HostTestDesktopBus::Call> now = desktop_.Calls();
            return now.size() == 3 && now[2].member == "UnInhibit" &&
                   now[2].arguments == std::vector<std::string>{std::to_string(kStubCookie)};
        },
        "UnInhibit with the screen saver's cookie"));

    // What dbus-monitor saw cross the bus, in order: one Inhibit of each, one UnInhibit.
    ASSERT_TRUE(
        OrvWaitUntil([&] { return desktop_.Seen().find("member=UnInhibit") != std::string::npos; },
                     "dbus-monitor to see UnInhibit"));
    const std::string seen = desktop_.Seen();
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
    pollfd watch{desktop_.LockReadEnd(), POLLIN, 0};
    EXPECT_EQ(::poll(&watch, 1, 5000), 1);
    EXPECT_TRUE(OrvWaitUntil([&] { return desktop_.Calls().size() == 3; }, "UnInhibit"));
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
