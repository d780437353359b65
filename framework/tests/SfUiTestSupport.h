// Helpers of the tests whose services post to windows: the test's thread as the UI thread over
// a clean message queue (the message core's fixture), and a receiver that counts the messages of
// each id it is handed, with a bounded wait that dispatches the queue until enough have arrived.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>

#include <gtest/gtest.h>

#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostMessageTarget.h"
#include "host/uicore/tests/HostUiCoreTestSupport.h"

namespace sftest {

class CountingReceiver final : public HostMessageTarget {
  public:
    CountingReceiver() { OpenHandle(); }
    ~CountingReceiver() override { CloseHandle(); }

    int Count(uint32_t id) const {
        const auto found = counts_.find(id);
        return found != counts_.end() ? found->second : 0;
    }
    // Dispatches the queue until `count` messages `id` arrived in all; false after `limit`.
    bool WaitFor(uint32_t id, int count,
                 std::chrono::milliseconds limit = std::chrono::milliseconds(20000)) {
        const auto until = std::chrono::steady_clock::now() + limit;
        HostMessageQueue& queue = HostMessageQueue::Instance();
        while (Count(id) < count) {
            if (!queue.DispatchOne() && std::chrono::steady_clock::now() > until) {
                return false;
            }
            queue.WaitForWork(std::chrono::milliseconds(10));
        }
        return true;
    }
    // Dispatches what is queued now.
    void DispatchQueued() {
        while (HostMessageQueue::Instance().DispatchOne()) {
        }
    }

  protected:
    intptr_t OnMessage(HostMessage& message) override {
        ++counts_[message.id];
        return 0;
    }

  private:
    std::map<uint32_t, int> counts_;  // UI thread only
};

// The test's thread is the UI thread while the fixture lives.
using UiThreadTest = uicoretest::QueueTest;

}  // namespace sftest
