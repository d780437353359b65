// Helpers of the message-core tests: a receiver whose handler the test sets, a payload that
// counts its destructions, and a fixture that makes the test thread the UI thread over a clean
// queue (also the fixture of the upper layers' tests whose services post to windows).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <utility>
#include <vector>

#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostMessageTarget.h"
#include "host/uicore/HostUiWait.h"

namespace uicoretest {

// The upper bound of every wait of these tests; reaching it fails the test.
constexpr std::chrono::seconds kWait{20};

class Target : public HostMessageTarget {
  public:
    using HostMessageTarget::CloseHandle;
    using HostMessageTarget::OpenHandle;

    std::function<intptr_t(HostMessage&)> handler;

    // (id, wParam, lParam) of every message in the order received.
    struct Seen {
        uint32_t id;
        uintptr_t wParam;
        intptr_t lParam;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> Received() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

  protected:
    intptr_t OnMessage(HostMessage& m) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            seen_.push_back({m.id, m.wParam, m.lParam});
        }
        return handler ? handler(m) : 0;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
};

// Counts how many of its kind were destroyed.
struct Counted {
    explicit Counted(std::atomic<int>* destroyed) : destroyed_(destroyed) {}
    Counted(const Counted&) = delete;
    ~Counted() { ++*destroyed_; }
    std::atomic<int>* destroyed_;
};

class QueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HostMessageQueue::Instance().ResetForTesting();
        HostUiWait::SetUiThread();
    }
    void TearDown() override {
        HostMessageQueue::Instance().ResetForTesting();
        HostUiWait::ClearUiThread();
    }
    HostMessageQueue& Queue() { return HostMessageQueue::Instance(); }
};

}  // namespace uicoretest
