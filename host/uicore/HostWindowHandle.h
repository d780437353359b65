// The handle of a window or any other receiver of messages: 64 bits, the slot of the receiver
// in the message queue's table (high half) and the generation of that slot (low half). 0 is no
// receiver. A handle may be held before its receiver exists and after it is gone: a slot that
// is reused gets a new generation, so an old handle never reaches the new receiver. Values are
// copied and passed between threads freely; IsAlive is safe from any thread.
#pragma once

#include <compare>
#include <cstdint>

class HostWindowHandle {
  public:
    constexpr HostWindowHandle() = default;
    static constexpr HostWindowHandle FromValue(uint64_t value) { return HostWindowHandle(value); }

    constexpr uint64_t Value() const { return value_; }
    constexpr uint32_t Slot() const { return static_cast<uint32_t>(value_ >> 32); }
    constexpr uint32_t Generation() const { return static_cast<uint32_t>(value_); }
    constexpr explicit operator bool() const { return value_ != 0; }
    // The value as a pointer, for the "%p" of window identities written into command lines.
    void* AsPointer() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(value_)); }

    // True while the receiver exists: from its handle's creation until its release.
    bool IsAlive() const;

    constexpr auto operator<=>(const HostWindowHandle&) const = default;

  private:
    constexpr explicit HostWindowHandle(uint64_t value) : value_(value) {}
    uint64_t value_ = 0;
};
