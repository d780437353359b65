/*
 * Keeps the desktop awake through two independent D-Bus inhibitions and hands out one cookie for
 * the pair. An inhibition first connects the buses if that has not been tried, then asks the
 * screen saver and logind in turn, and records whatever was granted in a map under a fresh cookie.
 * Releasing that cookie, or destroying the object, undoes the recorded halves. One mutex guards
 * the map and both connections and stays locked during the blocking calls, so a slow service also
 * holds up other threads using the same object.
 */
#include "host/ui/HostDBusKeepAwake.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QString>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>

#include "host/ui/HostUiLog.h"

namespace {

const char kScreenSaverService[] = "org.freedesktop.ScreenSaver";
const char kScreenSaverPath[] = "/org/freedesktop/ScreenSaver";
const char kLogindService[] = "org.freedesktop.login1";
const char kLogindPath[] = "/org/freedesktop/login1";
const char kLogindManager[] = "org.freedesktop.login1.Manager";

// The name under which both services see the holder; an application without a name gets a fixed
// one instead of an empty string.
QString Who() {
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("ORVBrowser") : name;
}

}  // namespace

struct HostDBusKeepAwake::Impl {
    // What one cookie stands for. The screen saver's answer is optional instead of using 0 for
    // "none", so a service cookie of 0 still counts as held.
    struct Held {
        std::optional<uint32_t> screenSaverCookie;
        int sleepLock = -1;  // logind's inhibitor descriptor, closed to release
    };

    std::string sessionAddress;
    std::string systemAddress;
    QString sessionName;
    QString systemName;
    std::mutex lock;
    // Set at the first attempt to connect, whether or not the buses answered; it also tells the
    // destructor that there are named connections to close.
    bool connected = false;
    std::optional<QDBusConnection> session;
    std::optional<QDBusConnection> system;
    std::map<uint32_t, Held> held;
    uint32_t nextCookie = 1;

    // Must run before session or system is dereferenced, since both are empty until then. A failed
    // connection is not retried: it leaves a disconnected object, which the isConnected checks
    // turn into a missing half.
    void ConnectOnce() {
        if (connected) {
            return;
        }
        connected = true;
        session = sessionAddress.empty()
                      ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, sessionName)
                      : QDBusConnection::connectToBus(QString::fromStdString(sessionAddress),
                                                      sessionName);
        system =
            systemAddress.empty()
                ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, systemName)
                : QDBusConnection::connectToBus(QString::fromStdString(systemAddress), systemName);
    }

    // The type is checked as well as the arguments because an error message can carry arguments
    // too. Callers read the first argument without a further check.
    static bool Answered(const QDBusMessage& reply) {
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
    }

    // Gives the service's own cookie, which goes back to it in Drop and is unrelated to the one
    // Inhibit returns.
    std::optional<uint32_t> InhibitScreenSaver(const QString& reason) {
        if (!session->isConnected()) {
            return std::nullopt;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath,
                                                           kScreenSaverService, "Inhibit");
        call << Who() << reason;
        const QDBusMessage reply = session->call(call, QDBus::Block, kCallTimeoutMs);
        if (!Answered(reply)) {
            HostUiLog::Write("the screen saver does not inhibit: " +
                             reply.errorMessage().toStdString());
            return std::nullopt;
        }
        return reply.arguments().front().toUInt();
    }

    int LockSleep(const QString& reason) {
        if (!system->isConnected()) {
            return -1;
        }
        QDBusMessage call =
            QDBusMessage::createMethodCall(kLogindService, kLogindPath, kLogindManager, "Inhibit");
        call << QStringLiteral("idle:sleep") << Who() << reason << QStringLiteral("block");
        const QDBusMessage reply = system->call(call, QDBus::Block, kCallTimeoutMs);
        if (!Answered(reply)) {
            HostUiLog::Write("logind does not take the sleep lock: " +
                             reply.errorMessage().toStdString());
            return -1;
        }
        const auto descriptor = reply.arguments().front().value<QDBusUnixFileDescriptor>();
        // The message's descriptor closes with it; the lock lives as long as our copy.
        return descriptor.isValid() ? ::dup(descriptor.fileDescriptor()) : -1;
    }

    // Leaves the record unchanged, so the caller must remove it from the map straight afterwards;
    // a second Drop would close a descriptor number that may already belong to something else.
    void Drop(const Held& h) {
        if (h.screenSaverCookie && session && session->isConnected()) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                kScreenSaverService, kScreenSaverPath, kScreenSaverService, "UnInhibit");
            call << *h.screenSaverCookie;
            // Waited for, so that it has gone out when the connection closes next; the answer
            // itself says nothing.
            (void)session->call(call, QDBus::Block, kCallTimeoutMs);
        }
        if (h.sleepLock >= 0) {
            ::close(h.sleepLock);
        }
    }
};

HostDBusKeepAwake::HostDBusKeepAwake() : HostDBusKeepAwake(std::string(), std::string()) {}

HostDBusKeepAwake::HostDBusKeepAwake(std::string sessionAddress, std::string systemAddress)
    : impl_(std::make_unique<Impl>()) {
    // Qt shares connections by name, so each object needs its own pair: the first gets names
    // ending in 1, the next in 2. Otherwise destroying one object would disconnect another.
    static std::atomic<int> instances{0};
    const QString n = QString::number(++instances);
    impl_->sessionAddress = std::move(sessionAddress);
    impl_->systemAddress = std::move(systemAddress);
    impl_->sessionName = QStringLiteral("orv-keep-awake-session-") + n;
    impl_->systemName = QStringLiteral("orv-keep-awake-system-") + n;
}

HostDBusKeepAwake::~HostDBusKeepAwake() {
    std::lock_guard<std::mutex> guard(impl_->lock);
    for (const auto& [cookie, h] : impl_->held) {
        impl_->Drop(h);
    }
    impl_->held.clear();
    if (impl_->connected) {
        // Our connection objects go first, because Qt keeps a bus connection open while any object
        // still refers to it.
        impl_->session.reset();
        impl_->system.reset();
        QDBusConnection::disconnectFromBus(impl_->sessionName);
        QDBusConnection::disconnectFromBus(impl_->systemName);
    }
}

uint32_t HostDBusKeepAwake::Inhibit(std::u16string_view reason) {
    const QString why = QString::fromUtf16(reason.data(), static_cast<qsizetype>(reason.size()));
    std::lock_guard<std::mutex> guard(impl_->lock);
    impl_->ConnectOnce();
    Impl::Held h;
    h.screenSaverCookie = impl_->InhibitScreenSaver(why);
    h.sleepLock = impl_->LockSleep(why);
    // 0 is the failure answer, given only when neither half was granted; one half is enough for a
    // cookie.
    if (!h.screenSaverCookie && h.sleepLock < 0) {
        return 0;
    }
    uint32_t cookie = impl_->nextCookie++;
    // After 4294967295 the counter wraps to 0, which is skipped because it means failure; the next
    // cookie is then 1.
    if (cookie == 0) {
        cookie = impl_->nextCookie++;
    }
    impl_->held.emplace(cookie, h);
    return cookie;
}

// An unknown cookie, 0 or one already released is ignored.
void HostDBusKeepAwake::Release(uint32_t cookie) {
    std::lock_guard<std::mutex> guard(impl_->lock);
    const auto found = impl_->held.find(cookie);
    if (found == impl_->held.end()) {
        return;
    }
    impl_->Drop(found->second);
    impl_->held.erase(found);
}
