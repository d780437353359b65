// The base of every receiver of messages: windows, and the plain targets of tests and services.
// A receiver has a handle from OpenHandle until CloseHandle (or its destruction); while it has
// one, posts, sends and timers addressed to it reach OnMessage on the UI thread. Handle and the
// timer calls are safe from any thread; OpenHandle, CloseHandle, OnMessage and the destructor
// belong to the UI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "host/uicore/HostMessage.h"
#include "host/uicore/HostWindowHandle.h"

class HostMessageQueue;

class HostMessageTarget {
  public:
    HostMessageTarget() = default;
    HostMessageTarget(const HostMessageTarget&) = delete;
    HostMessageTarget& operator=(const HostMessageTarget&) = delete;
    // Closes the handle when it is still open.
    virtual ~HostMessageTarget();

    // No handle before OpenHandle and after CloseHandle.
    HostWindowHandle Handle() const {
        return HostWindowHandle::FromValue(handle_.load(std::memory_order_acquire));
    }

    // Starts or restarts a timer of this receiver (HostMessageQueue::SetTimer): its firings
    // arrive as HostMsg::kTimer with the id in wParam, or as calls of `procedure`.
    bool SetTimer(uint32_t id, uint32_t periodMs);
    bool SetTimer(uint32_t id, uint32_t periodMs, std::function<void(uint32_t)> procedure);
    bool KillTimer(uint32_t id);

  protected:
    // Makes the handle (the existing one when it is open already).
    HostWindowHandle OpenHandle();
    // Releases the handle: what is still queued for this receiver is dropped.
    void CloseHandle();

    // A message for this receiver; the result is what a send returns. The default returns 0.
    virtual intptr_t OnMessage(HostMessage& message);

  private:
    friend class HostMessageQueue;
    std::atomic<uint64_t> handle_{0};
};
