/*
 * Runs the message queue on a thread of its own. Start makes that thread the UI thread and opens
 * the target's handle before it reports ready; Run then alternates batches with sleeps until Stop
 * sets the flag and wakes it. Invoke and Post reach the thread as messages to the target, so they
 * succeed only while its handle is open.
 */
#include "host/uicore/HostPlainLoop.h"

#include <chrono>
#include <future>
#include <memory>
#include <utility>

#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostMessageTarget.h"
#include "host/uicore/HostUiWait.h"

// The loop's own receiver, through which Invoke and Post reach its thread.
class HostPlainLoop::Target final : public HostMessageTarget {
  public:
    using HostMessageTarget::CloseHandle;
    using HostMessageTarget::OpenHandle;
};

namespace {

// The longest sleep between two batches when nothing wakes the loop.
constexpr std::chrono::milliseconds kIdleWait{100};

}  // namespace

HostPlainLoop::HostPlainLoop() : target_(std::make_unique<Target>()) {}

HostPlainLoop::~HostPlainLoop() {
    Stop();
}

void HostPlainLoop::Start() {
    if (thread_.joinable()) {
        return;
    }
    // An earlier Stop left this true, and a restarted loop would end at once.
    stop_ = false;
    // Shared with the thread, which may still be inside set_value when Start returns.
    auto started = std::make_shared<std::promise<void>>();
    std::future<void> ready = started->get_future();
    thread_ = std::thread([this, started] {
        HostUiWait::SetUiThread();
        target_->OpenHandle();
        started->set_value();
        Run();
        target_->CloseHandle();
        HostUiWait::ClearUiThread();
    });
    ready.wait();
}

void HostPlainLoop::Stop() {
    if (!thread_.joinable()) {
        return;
    }
    // Set before the wake, so that the woken loop finds it and leaves.
    stop_ = true;
    HostMessageQueue::Instance().WakeWaiters();
    thread_.join();
}

bool HostPlainLoop::Invoke(std::function<void()> work) {
    return HostMessageQueue::Instance()
               .Send(target_->Handle(), HostMsg::kCall, 0, 0,
                     HostPayload::Make<std::function<void()>>(std::move(work)))
               .status == HostSendStatus::Handled;
}

bool HostPlainLoop::Post(std::function<void()> work) {
    return HostMessageQueue::Instance().PostCall(target_->Handle(), std::move(work));
}

void HostPlainLoop::SetIdleHandler(std::function<void()> handler) {
    idle_ = std::move(handler);
}

void HostPlainLoop::RunIdle() {
    if (idle_) {
        idle_();
    }
}

void HostPlainLoop::RunUntilIdle() {
    HostMessageQueue& queue = HostMessageQueue::Instance();
    // A handler may post more work, so the queue is asked again after each batch.
    while (queue.HasWork()) {
        queue.DispatchBatch();
    }
}

void HostPlainLoop::Run() {
    HostMessageQueue& queue = HostMessageQueue::Instance();
    while (!stop_) {
        if (queue.DispatchBatch()) {
            RunIdle();
        }
        // Stop may have been called during the batch or the idle handler; asking again spares a
        // sleep of up to 100 ms.
        if (!stop_ && !queue.HasWork()) {
            queue.WaitForWork(kIdleWait);
        }
    }
}
