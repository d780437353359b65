// A bus of the test's own for the D-Bus tests (Qt types: a private header of host/ui's tests): a
// dbus-daemon started for the test and ended with it, and stub services on it that answer on a
// thread of their own (the UI thread may be waiting on a call to them). Test thread only.
#pragma once

#include <signal.h>
#include <stdio.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QThread>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace uitest {

class TestBus {
  public:
    TestBus() {
        // The daemon forks: its first process prints the address and the pid, and ends.
        std::string printed;
        if (FILE* out =
                ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r")) {
            char buffer[512];
            for (size_t n; (n = ::fread(buffer, 1, sizeof buffer, out)) > 0;) {
                printed.append(buffer, n);
            }
            (void)::pclose(out);
        }
        std::istringstream started(printed);
        std::getline(started, address_);
        started >> daemon_;
    }
    ~TestBus() {
        if (serving_) {
            // The objects leave the connection first: it is closed later on Qt's bus thread,
            // which would otherwise still reach for them when they may be gone.
            QDBusConnection bus = Stubs();
            for (const QString& path : paths_) {
                bus.unregisterObject(path);
            }
            QDBusConnection::disconnectFromBus(kStubs);
            thread_.quit();
            thread_.wait();
        }
        if (daemon_ > 0) {
            ::kill(daemon_, SIGTERM);
        }
    }
    TestBus(const TestBus&) = delete;
    TestBus& operator=(const TestBus&) = delete;

    bool IsRunning() const { return !address_.empty() && daemon_ > 0; }
    const std::string& Address() const { return address_; }

    // `object` (without a parent) answers at the paths, under the service names, on the stub
    // thread; false when the bus refused any of them.
    bool Serve(QDBusVirtualObject& object, std::initializer_list<const char*> services,
               std::initializer_list<const char*> paths) {
        if (!serving_) {
            thread_.start();
            serving_ = true;
        }
        object.moveToThread(&thread_);
        QDBusConnection bus =
            QDBusConnection::connectToBus(QString::fromStdString(address_), kStubs);
        bool served = bus.isConnected();
        for (const char* service : services) {
            served = served && bus.registerService(QString::fromLatin1(service));
        }
        for (const char* path : paths) {
            paths_.push_back(QString::fromLatin1(path));
            served = served && bus.registerVirtualObject(paths_.back(), &object);
        }
        return served;
    }

    // The stubs' connection (after Serve), the owner of the names they serve: what it sends
    // comes from them.
    QDBusConnection Stubs() const { return QDBusConnection(kStubs); }

    // The unique names of the bus's clients other than the stubs'.
    std::vector<std::string> OtherClients() const {
        std::vector<std::string> clients;
        const QDBusConnection bus = Stubs();
        const QDBusReply<QStringList> names = bus.interface()->registeredServiceNames();
        for (const QString& name : names.value()) {
            if (name.startsWith(QLatin1Char(':')) && name != bus.baseService()) {
                clients.push_back(name.toStdString());
            }
        }
        return clients;
    }

  private:
    inline static const QString kStubs = QStringLiteral("stub-services");
    std::string address_;
    pid_t daemon_ = -1;
    bool serving_ = false;
    std::vector<QString> paths_;
    QThread thread_;
};

}  // namespace uitest
