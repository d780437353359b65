// Power and session events from a private dbus-daemon standing in for the system bus: a stub
// logind on it names the program's session, and gdbus (GLib's own client) emits the signals
// that logind would. Registered windows hear suspend and resume, the session's lock, unlock
// and activity; another session's signals and windows that did not sign up hear nothing; with
// no bus nothing comes, and tests inject the events.
#include "host/ui/HostSystemEvents.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "host/ui/HostWindow.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostTestBusPrivate.h"
#include "host/uicore/HostMessage.h"
#include "testing/OrvShell.h"

namespace {

const char kSession[] = "/org/freedesktop/login1/session/c7";

// logind's manager as far as the session lookup goes: session "c7" is ours.
class StubLogind final : public QDBusVirtualObject {
  public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        QDBusMessage reply = message.createReply();
        if (message.member() == "GetSession" && !message.arguments().isEmpty() &&
            message.arguments()[0].toString() == "c7") {
            reply << QVariant::fromValue(QDBusObjectPath(QString::fromLatin1(kSession)));
        } else {
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.login1.NoSuchSession"),
                                             QStringLiteral("no such session"));
        }
        return connection.send(reply);
    }
    QString introspect(const QString&) const override { return QString(); }
};

class EventWindow final : public HostWindow {
  public:
    std::vector<uint32_t> power;
    std::vector<uint32_t> session;

  protected:
    void OnPowerBroadcast(uint32_t event) override { power.push_back(event); }
    void OnSessionChange(uint32_t event) override { session.push_back(event); }
};

class HostSystemEventsTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        if (const char* id = std::getenv("XDG_SESSION_ID")) {
            oldSession_ = id;
        }
        ::setenv("XDG_SESSION_ID", "c7", 1);
        ASSERT_TRUE(bus_.IsRunning());
        ASSERT_TRUE(bus_.Serve(stub_, {"org.freedesktop.login1"}, {"/org/freedesktop/login1"}));
        address_ = bus_.Address();
        for (EventWindow* w : {&heard, &deaf}) {
            HostCreateParams p;
            p.rect = {0, 0, 200, 100};
            p.style = HostStyle::kOverlapped;
            ASSERT_TRUE(w->Create(p));
        }
    }
    void TearDown() override {
        HostSystemEvents::Unregister(heard);
        HostSystemEvents::StopListening();
        heard.Destroy();
        deaf.Destroy();
        oldSession_ ? ::setenv("XDG_SESSION_ID", oldSession_->c_str(), 1)
                    : ::unsetenv("XDG_SESSION_ID");
        HostUiTest::TearDown();
    }

    // gdbus emits a signal on the bus; true when it did. (As the system bus's client: with an
    // address alone it would not sign on to the bus, which then drops what it sends.)
    bool Emit(const std::string& path, const std::string& signal, const std::string& arguments) {
        int status = -1;
        OrvRunForOutput("DBUS_SYSTEM_BUS_ADDRESS=" + OrvShellQuote(address_) +
                            " gdbus emit --system --object-path " + path + " --signal " + signal +
                            " " + arguments,
                        &status);
        return status == 0;
    }

    HostTestDriver driver;
    EventWindow heard;
    EventWindow deaf;
    StubLogind stub_;
    uitest::TestBus bus_;
    std::string address_;
    std::optional<std::string> oldSession_;
};

TEST_F(HostSystemEventsTest, LogindsSleepSignalsGiveSuspendThenResume) {
    ASSERT_TRUE(HostSystemEvents::ListenOn(address_));
    HostSystemEvents::Register(heard);
    const std::string manager = "org.freedesktop.login1.Manager.PrepareForSleep";
    ASSERT_TRUE(Emit("/org/freedesktop/login1", manager, "true"));
    ASSERT_TRUE(Emit("/org/freedesktop/login1", manager, "false"));
    EXPECT_TRUE(driver.PumpUntil([&] { return heard.power.size() >= 2; }));
    EXPECT_EQ(heard.power,
              (std::vector<uint32_t>{HostPowerEvent::kSuspend, HostPowerEvent::kResumeSuspend}));
    EXPECT_EQ(heard.power, (std::vector<uint32_t>{4, 7}));
    EXPECT_TRUE(deaf.power.empty());
}

TEST_F(HostSystemEventsTest, TheSessionsLockUnlockAndActivityReachTheWindow) {
    ASSERT_TRUE(HostSystemEvents::ListenOn(address_));
    EXPECT_EQ(HostSystemEvents::SessionPathForTesting(), kSession);
    HostSystemEvents::Register(heard);
    // Another session's lock is not ours.
    ASSERT_TRUE(
        Emit("/org/freedesktop/login1/session/c8", "org.freedesktop.login1.Session.Lock", ""));
    ASSERT_TRUE(Emit(kSession, "org.freedesktop.login1.Session.Lock", ""));
    ASSERT_TRUE(Emit(kSession, "org.freedesktop.login1.Session.Unlock", ""));
    const std::string changed = "org.freedesktop.DBus.Properties.PropertiesChanged";
    ASSERT_TRUE(Emit(kSession, changed,
                     "\"'org.freedesktop.login1.Session'\" \"{'Active': <false>}\" \"@as []\""));
    ASSERT_TRUE(Emit(kSession, changed,
                     "\"'org.freedesktop.login1.Session'\" \"{'IdleHint': <true>}\" \"@as []\""));
    ASSERT_TRUE(Emit(kSession, changed,
                     "\"'org.freedesktop.login1.Session'\" \"{'Active': <true>}\" \"@as []\""));
    EXPECT_TRUE(driver.PumpUntil([&] { return heard.session.size() >= 4; }));
    EXPECT_EQ(heard.session, (std::vector<uint32_t>{7, 8, 2, 1}));
    EXPECT_TRUE(deaf.session.empty());
}

TEST_F(HostSystemEventsTest, WithoutABusNothingComesButTestsInjectTheEvents) {
    EXPECT_FALSE(HostSystemEvents::ListenOn("unix:path=/nonexistent/system_bus_socket"));
    EXPECT_FALSE(HostSystemEvents::IsListening());
    HostSystemEvents::Register(heard);
    EXPECT_TRUE(HostSystemEvents::IsRegistered(heard));
    EXPECT_FALSE(HostSystemEvents::IsRegistered(deaf));
    HostSystemEvents::InjectForTesting(HostMsg::kPowerBroadcast, HostPowerEvent::kSuspend);
    HostSystemEvents::InjectForTesting(HostMsg::kSessionChange, HostSessionEvent::kSessionLock);
    driver.Pump();
    EXPECT_EQ(heard.power, (std::vector<uint32_t>{HostPowerEvent::kSuspend}));
    EXPECT_EQ(heard.session, (std::vector<uint32_t>{HostSessionEvent::kSessionLock}));
    HostSystemEvents::Unregister(heard);
    HostSystemEvents::InjectForTesting(HostMsg::kPowerBroadcast, HostPowerEvent::kResumeSuspend);
    driver.Pump();
    EXPECT_EQ(heard.power.size(), 1u);
}

}  // namespace
