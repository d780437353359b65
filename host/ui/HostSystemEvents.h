// The system's power and session events for the windows that sign up for them: logind's
// PrepareForSleep (true, false) on the system bus posts HostMsg::kPowerBroadcast with kSuspend,
// then kResumeSuspend; the program's session (XDG_SESSION_ID's, else the one logind gives for
// this process) posts HostMsg::kSessionChange with kSessionLock and kSessionUnlock for its Lock
// and Unlock signals, and kConsoleConnect and kConsoleDisconnect when its Active property turns
// true or false. Windows hear them as HostWindow::OnPowerBroadcast and OnSessionChange. Only
// signals that the client owning logind's name at the time sends from its manager's object or
// from that session's count: any other client of the bus could send the same ones.
//
// The first Register starts listening on the environment's system bus, on a thread of its own
// (the bus's own client library: the signals arrive without the Qt event loop). Without a bus
// nothing comes. Register, Unregister and the listening belong to the UI thread; the events
// are posted from the listener's thread and dropped for windows that are gone.
#pragma once

#include <cstdint>
#include <string>

class HostWindow;

// The power events' values (HostMsg::kPowerBroadcast's wParam).
struct HostPowerEvent {
    static constexpr uint32_t kSuspend = 4;
    static constexpr uint32_t kResumeSuspend = 7;
};

// The session events' values (HostMsg::kSessionChange's wParam).
struct HostSessionEvent {
    static constexpr uint32_t kConsoleConnect = 1;
    static constexpr uint32_t kConsoleDisconnect = 2;
    static constexpr uint32_t kSessionLock = 7;
    static constexpr uint32_t kSessionUnlock = 8;
};

class HostSystemEvents {
  public:
    static constexpr int kCallTimeoutMs = 2000;

    // Signs a window up (again: once); the first one starts listening on the system bus.
    static void Register(HostWindow& window);
    static void Unregister(HostWindow& window);
    static bool IsRegistered(const HostWindow& window);

    // Listens on the bus at `address` (empty: the environment's system bus) instead of what
    // listened before; false when there is no bus there (then nothing comes). The session is
    // looked up before it returns.
    static bool ListenOn(const std::string& address);
    // Stops listening; the next Register does not start again until ListenOn.
    static void StopListening();
    static bool IsListening();
    // The session object the listener watches; empty when none was found.
    static std::string SessionPathForTesting();

    // Posts the message (kPowerBroadcast or kSessionChange) with `event` to every registered
    // window, as the bus would.
    static void InjectForTesting(uint32_t message, uint32_t event);
};
