// Power and session events from a private dbus-daemon standing in for the system bus: a stub
// logind on it owns logind's name, names the program's session and sends the signals that logind
// would. Registered windows hear suspend and resume, the session's lock, unlock and activity;
// another session's signals, the same signals from another client (gdbus, GLib's own, on a
// connection of its own) or from a former owner of the name, and windows that did not sign up
// hear nothing; with no bus nothing comes, and tests inject the events.
#include "host/ui/HostSystemEvents.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "host/ui/HostWindow.h"
#include "host/ui/testing/HostTestBusPrivate.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostMessage.h"
#include "testing/OrvShell.h"

namespace {

const char kManager[] = "/org/freedesktop/login1";
const char kSession[] = "/org/freedesktop/login1/session/c7";
const char kManagerInterface[] = "org.freedesktop.login1.Manager";
const char kSessionInterface[] = "org.freedesktop.login1.Session";
const char kProperties[] = "org.freedesktop.DBus.Properties";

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
        ASSERT_TRUE(bus_.Serve(stub_, {"org.freedesktop.login1"}, {kManager}));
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

    // logind sends a signal: from the stub's connection, which owns logind's name; to the
    // client `to` alone when given.
    bool Send(const char* path, const char* interface, const char* member,
              const QVariantList& arguments = {}, const std::string& to = {}) {
        QDBusMessage signal =
            to.empty() ? QDBusMessage::createSignal(QLatin1String(path), QLatin1String(interface),
                                                    QLatin1String(member))
                       : QDBusMessage::createTargetedSignal(
                             QString::fromStdString(to), QLatin1String(path),
                             QLatin1String(interface), QLatin1String(member));
        signal.setArguments(arguments);
        return bus_.Stubs().send(signal);
    }
    static QVariantList Active(bool active) {
        return {QString::fromLatin1(kSessionInterface), QVariantMap{{"Active", active}},
                QStringList()};
    }

    // gdbus emits a signal on the bus (to the client `to` alone when given); true when it did.
    // (As the system bus's client: with an address alone it would not sign on to the bus,
    // which then drops what it sends.)
    bool Emit(const std::string& path, const std::string& signal, const std::string& arguments,
              const std::string& to = {}) {
        int status = -1;
        OrvRunForOutput("DBUS_SYSTEM_BUS_ADDRESS=" + OrvShellQuote(address_) +
                            " gdbus emit --system --object-path " + path + " --signal " + signal +
                            (to.empty() ? std::string() : " --dest " + OrvShellQuote(to)) + " " +
                            arguments,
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
    ASSERT_TRUE(Send(kManager, kManagerInterface, "PrepareForSleep", {true}));
    ASSERT_TRUE(Send(kManager, kManagerInterface, "PrepareForSleep", {false}));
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
    ASSERT_TRUE(Send("/org/freedesktop/login1/session/c8", kSessionInterface, "Lock"));
    ASSERT_TRUE(Send(kSession, kSessionInterface, "Lock"));
    ASSERT_TRUE(Send(kSession, kSessionInterface, "Unlock"));
    ASSERT_TRUE(Send(kSession, kProperties, "PropertiesChanged", Active(false)));
    ASSERT_TRUE(Send(
        kSession, kProperties, "PropertiesChanged",
        {QString::fromLatin1(kSessionInterface), QVariantMap{{"IdleHint", true}}, QStringList()}));
    ASSERT_TRUE(Send(kSession, kProperties, "PropertiesChanged", Active(true)));
    EXPECT_TRUE(driver.PumpUntil([&] { return heard.session.size() >= 4; }));
    EXPECT_EQ(heard.session, (std::vector<uint32_t>{7, 8, 2, 1}));
    EXPECT_TRUE(deaf.session.empty());
}

// Any client of the bus may send logind's signals, to everyone or to the listener alone (which
// passes the bus's match rules); only the name's owner speaks for logind, and only from its
// manager's object or from the session's. logind's next Unlock shows that the rest was dropped.
TEST_F(HostSystemEventsTest, SignalsFromAnotherClientOrAnotherObjectAreRefused) {
    ASSERT_TRUE(HostSystemEvents::ListenOn(address_));
    HostSystemEvents::Register(heard);
    const std::vector<std::string> listeners = bus_.OtherClients();
    ASSERT_FALSE(listeners.empty());
    const struct {
        const char* path;
        std::string signal;
        std::string arguments;
    } fakes[] = {
        {kManager, std::string(kManagerInterface) + ".PrepareForSleep", "true"},
        {kSession, std::string(kSessionInterface) + ".Lock", ""},
        {kSession, std::string(kProperties) + ".PropertiesChanged",
         "\"'org.freedesktop.login1.Session'\" \"{'Active': <false>}\" \"@as []\""},
    };
    for (const auto& fake : fakes) {
        ASSERT_TRUE(Emit(fake.path, fake.signal, fake.arguments));
        for (const std::string& listener : listeners) {
            ASSERT_TRUE(Emit(fake.path, fake.signal, fake.arguments, listener));
        }
    }
    // The manager's signal from the session's object.
    ASSERT_TRUE(Send(kSession, kManagerInterface, "PrepareForSleep", {true}));
    ASSERT_TRUE(Send(kSession, kSessionInterface, "Unlock"));
    EXPECT_TRUE(driver.PumpUntil([&] { return !heard.session.empty(); }));
    EXPECT_TRUE(heard.power.empty());
    EXPECT_EQ(heard.session, (std::vector<uint32_t>{HostSessionEvent::kSessionUnlock}));
}

// When logind's name is released, its former owner's signals no longer count, even sent to the
// listener alone; once the name is owned again, the new owner's do.
TEST_F(HostSystemEventsTest, TheListenerFollowsTheOwnerOfLogindsName) {
    ASSERT_TRUE(HostSystemEvents::ListenOn(address_));
    HostSystemEvents::Register(heard);
    const std::vector<std::string> listeners = bus_.OtherClients();
    ASSERT_FALSE(listeners.empty());
    QDBusConnectionInterface& names = *bus_.Stubs().interface();
    ASSERT_TRUE(names.unregisterService(QStringLiteral("org.freedesktop.login1")));
    for (const std::string& listener : listeners) {
        ASSERT_TRUE(Send(kSession, kSessionInterface, "Lock", {}, listener));
    }
    ASSERT_TRUE(names.registerService(QStringLiteral("org.freedesktop.login1")).isValid());
    ASSERT_TRUE(Send(kSession, kSessionInterface, "Unlock"));
    EXPECT_TRUE(driver.PumpUntil([&] { return !heard.session.empty(); }));
    EXPECT_EQ(heard.session, (std::vector<uint32_t>{HostSessionEvent::kSessionUnlock}));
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
