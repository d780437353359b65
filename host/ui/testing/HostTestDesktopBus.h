// The desktop's keep-awake services on a bus of the test's own, for window tests of any layer: a
// dbus-daemon started for the test and ended with it, stub screen-saver and logind services on it
// that answer Inhibit (the screen saver with kCookie, logind with a pipe's write end) and
// UnInhibit on a thread of their own, and dbus-monitor as the witness of what crossed the bus.
// A keep-awake pointed at Address() for both buses never reaches for the environment's bus,
// whose automatic start would fork the test program. Test thread only; the application exists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class HostTestDesktopBus {
  public:
    static constexpr uint32_t kCookie = 4242;

    struct Call {
        std::string member;
        std::vector<std::string> arguments;
    };

    // Starts the bus and its services; IsServing tells whether they came up.
    HostTestDesktopBus();
    ~HostTestDesktopBus();
    HostTestDesktopBus(const HostTestDesktopBus&) = delete;
    HostTestDesktopBus& operator=(const HostTestDesktopBus&) = delete;

    bool IsServing() const;
    const std::string& Address() const;
    // The calls the services answered, in order.
    std::vector<Call> Calls() const;
    // The read end of the pipe whose write end went out as logind's inhibitor; -1 before.
    int LockReadEnd() const;

    // Starts dbus-monitor on the bus and returns once it watches; false when it does not.
    bool Watch();
    // What dbus-monitor printed so far.
    std::string Seen() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
