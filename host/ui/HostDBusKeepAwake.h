// The desktop's keep-awake over D-Bus: an inhibition holds the freedesktop screen saver
// (org.freedesktop.ScreenSaver Inhibit on the session bus) and an "idle:sleep" block lock of
// logind (org.freedesktop.login1 on the system bus, a file descriptor held until release). Either
// one answering is enough; a bus that is missing or a service that does not answer within
// kCallTimeoutMs leaves that half out. The buses are connected on the first Inhibit, on private
// connections of this object, so a program without a desktop pays nothing until it asks. Safe from
// any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/uicore/HostKeepAwake.h"

class HostDBusKeepAwake final : public IHostKeepAwake {
  public:
    static constexpr int kCallTimeoutMs = 2000;

    // The buses of the environment (DBUS_SESSION_BUS_ADDRESS, the system bus).
    HostDBusKeepAwake();
    // Buses at the given addresses (an empty address: the environment's bus).
    HostDBusKeepAwake(std::string sessionAddress, std::string systemAddress);
    // Releases every inhibition still held.
    ~HostDBusKeepAwake() override;
    HostDBusKeepAwake(const HostDBusKeepAwake&) = delete;
    HostDBusKeepAwake& operator=(const HostDBusKeepAwake&) = delete;

    uint32_t Inhibit(std::u16string_view reason) override;
    void Release(uint32_t cookie) override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
