/*
 * Remembers the UI thread's id in one atomic and builds its waits on the message queue: test the
 * condition, dispatch one message the filter admits, sleep only when there was none.
 */
#include "host/uicore/HostUiWait.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "host/uicore/HostMessageQueue.h"

namespace {

std::atomic<std::thread::id>& UiThread() {
    static std::atomic<std::thread::id> id{};
    return id;
}

// The longest sleep of a wait between two looks at its condition: it only guards a lost wake.
constexpr std::chrono::milliseconds kWaitCap{10};

}  // namespace

void HostUiWait::SetUiThread() {
    UiThread().store(std::this_thread::get_id());
}

void HostUiWait::ClearUiThread() {
    // A default id matches no running thread, so IsUiThread then answers false everywhere.
    UiThread().store(std::thread::id());
}

bool HostUiWait::IsUiThread() {
    return UiThread().load() == std::this_thread::get_id();
}

void HostUiWait::WakeWaiters() {
    HostMessageQueue::Instance().WakeWaiters();
}

bool HostUiWait::PumpPrompts() {
    // The thread test comes first, so other threads never dispatch.
    return IsUiThread() && HostMessageQueue::Instance().DispatchOne(HostMessageFilter::Prompts());
}

void HostUiWait::WaitServingPrompts(const std::function<bool()>& ready) {
    HostMessageQueue& queue = HostMessageQueue::Instance();
    while (!ready()) {
        if (queue.DispatchOne(HostMessageFilter::Prompts())) {
            // Tests `ready` again before the next message, since this one may have fulfilled it.
            continue;
        }
        queue.WaitForWork(kWaitCap, HostMessageFilter::Prompts());
    }
}

void HostUiWait::JoinServingSends(const std::function<bool()>& finished,
                                  const std::function<void()>& join) {
    HostMessageQueue& queue = HostMessageQueue::Instance();
    while (!finished()) {
        if (!queue.DispatchOne(HostMessageFilter::Sends())) {
            queue.WaitForWork(kWaitCap, HostMessageFilter::Sends());
        }
    }
    // Joining earlier could deadlock: this thread would stop serving the sends the other one waits
    // on.
    join();
}
