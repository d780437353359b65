/*
 * Gives tests a private D-Bus with stub desktop services, and can watch its traffic through a
 * dbus-monitor process. Calls reach the stub on the bus's stub thread, which records and answers
 * them, while the test thread reads the record under a lock. IsServing tells whether the bus and
 * its names came up. Watch has to succeed before the traffic that Seen is meant to show.
 */
#include "host/ui/testing/HostTestDesktopBus.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <chrono>
#include <mutex>
#include <thread>

#include "host/ui/testing/HostTestBusPrivate.h"

namespace {

// The screen saver's and logind's Inhibit as a desktop answers them; what was asked is kept.
class StubDesktop final : public QDBusVirtualObject {
  public:
    // Answers with a cookie or a descriptor for the two Inhibit methods and with an empty reply
    // for other calls. Returning false leaves the message unhandled, and Qt then answers with an
    // error.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        HostTestDesktopBus::Call call{message.member().toStdString(), {}};
        for (const QVariant& argument : message.arguments()) {
            // Arguments are kept as text; one that QVariant cannot turn into a string is kept as
            // an empty string.
            call.arguments.push_back(argument.toString().toStdString());
        }
        QDBusMessage reply = message.createReply();
        if (message.interface() == "org.freedesktop.ScreenSaver" && message.member() == "Inhibit") {
            reply << HostTestDesktopBus::kCookie;
        } else if (message.interface() == "org.freedesktop.login1.Manager" &&
                   message.member() == "Inhibit") {
            // A pipe plays the part of logind's lock: the caller gets the write end and the stub
            // keeps the read end. Once all copies of the write end are closed, the read end
            // reports end of file, which shows that the lock was released.
            int ends[2];
            if (::pipe2(ends, O_CLOEXEC) != 0) {
                return false;
            }
            reply << QVariant::fromValue(QDBusUnixFileDescriptor(ends[1]));
            ::close(ends[1]);  // the reply holds its own copy
            std::lock_guard<std::mutex> guard(lock_);
            // Only the newest lock is tracked, so a descriptor taken from LockReadEnd before
            // another logind Inhibit is no longer valid after it.
            if (lockReadEnd_ >= 0) {
                ::close(lockReadEnd_);
            }
            lockReadEnd_ = ends[0];
        }
        {
            std::lock_guard<std::mutex> guard(lock_);
            // Recorded before the reply is sent, so a caller that has its answer will already find
            // the call in Calls.
            calls_.push_back(call);
        }
        return connection.send(reply);
    }
    QString introspect(const QString&) const override { return QString(); }

    std::vector<HostTestDesktopBus::Call> Calls() const {
        std::lock_guard<std::mutex> guard(lock_);
        return calls_;
    }
    // Gives -1 until a logind Inhibit has been answered. The stub still owns the descriptor and
    // closes it.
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
    // Guards calls_ and lockReadEnd_, which the stub thread writes while the test thread reads.
    mutable std::mutex lock_;
    std::vector<HostTestDesktopBus::Call> calls_;
    int lockReadEnd_ = -1;
};

// Starts the program with its standard output into a pipe, whose read end (not blocking) comes
// back in `output`; -1 when it does not start.
pid_t SpawnWithOutput(const std::vector<std::string>& arguments, int& output) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 does not inherit close-on-exec, so the child keeps its standard output
    // while both original pipe ends close at exec.
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        // The pointers borrow from `arguments`, which outlives the spawn call; posix_spawnp does
        // not write to the strings.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        return -1;
    }
    (void)::fcntl(ends[0], F_SETFL, O_NONBLOCK);
    output = ends[0];
    return pid;
}

}  // namespace

struct HostTestDesktopBus::Impl {
    // The stub goes after the bus, which unregisters it first.
    StubDesktop stub;
    uitest::TestBus bus;
    bool serving = false;
    pid_t monitor = -1;
    int monitorOutput = -1;
    std::string seen;  // what the monitor printed, read so far

    // Takes whatever the monitor has printed so far. The pipe does not block, so the loop ends
    // when it is empty, and the text may stop in the middle of a line.
    void ReadMonitor() {
        char buffer[4096];
        for (ssize_t n;
             monitorOutput >= 0 && (n = ::read(monitorOutput, buffer, sizeof buffer)) > 0;) {
            seen.append(buffer, static_cast<size_t>(n));
        }
    }
};

HostTestDesktopBus::HostTestDesktopBus() : impl_(std::make_unique<Impl>()) {
    impl_->serving =
        impl_->bus.IsRunning() &&
        impl_->bus.Serve(impl_->stub, {"org.freedesktop.ScreenSaver", "org.freedesktop.login1"},
                         {"/org/freedesktop/ScreenSaver", "/org/freedesktop/login1"});
}

// The monitor is ended and reaped here, before impl_ takes down the bus it is connected to.
HostTestDesktopBus::~HostTestDesktopBus() {
    if (impl_->monitor > 0) {
        ::kill(impl_->monitor, SIGTERM);
        ::waitpid(impl_->monitor, nullptr, 0);
        ::close(impl_->monitorOutput);
    }
}

bool HostTestDesktopBus::IsServing() const {
    return impl_->serving;
}

const std::string& HostTestDesktopBus::Address() const {
    return impl_->bus.Address();
}

std::vector<HostTestDesktopBus::Call> HostTestDesktopBus::Calls() const {
    return impl_->stub.Calls();
}

int HostTestDesktopBus::LockReadEnd() const {
    return impl_->stub.LockReadEnd();
}

bool HostTestDesktopBus::Watch() {
    if (impl_->monitor > 0) {
        return true;
    }
    impl_->monitor =
        SpawnWithOutput({"dbus-monitor", "--address", Address()}, impl_->monitorOutput);
    // Once it is a monitor, the bus takes its name away, and it prints that.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls every 5 ms for up to 20 seconds. If the program did not start, monitor is -1, the loop
    // is skipped and the result is false.
    while (impl_->monitor > 0 && Seen().find("member=NameLost") == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return impl_->monitor > 0;
}

// Returns everything printed since Watch started the monitor, not just what is new, and an empty
// string when there is no monitor.
std::string HostTestDesktopBus::Seen() const {
    impl_->ReadMonitor();
    return impl_->seen;
}
