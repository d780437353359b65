#include "browser/core/BbCommandScheduler.h"

#include <utility>

#include "framework/XfApplication.h"
#include "platform/XpSingleLock.h"
#include "platform/XpThread.h"

// The worker's states:
//   idle     waiting on the queue's semaphore (one count per submission);
//   held     a command is popped and the run event is reset: waiting on the run event without
//            holding the execution lock, so a Pause(true) from any thread returns at once;
//   running  the execution lock is held and the command executes; Pause(true) waits for it;
//   ended    the stop flag was seen after a wake-up; queued commands are left for the queue's
//            destructor.
// The run event is tested again under the execution lock, so a pause that came between the
// wait and the lock holds the command rather than letting it run.

BbCommandScheduler::BbCommandScheduler() {
    m_thread = XpThread::Create([this] { return WorkerLoop(); });
    if (m_thread != nullptr) {
        (void)m_thread->LowerPriority();
        AddThread(m_thread);
        SetPriority(m_thread->GetPriority());
    }
    if (XfApplication* application = XfGetApplication()) {
        m_manager = application->GetThreadGroupManager();
        m_manager->Register(this);
    }
}

BbCommandScheduler::~BbCommandScheduler() {
    Stop();
}

int32_t BbCommandScheduler::Submit(std::unique_ptr<BbCommand> command, bool urgent) {
    if (!command) {
        return 0xC002;
    }
    if (urgent) {
        m_queue.PushFront(std::move(command));
    } else {
        m_queue.PushBack(std::move(command));
    }
    return 0;
}

void BbCommandScheduler::Pause(bool waitForRunning) {
    if (waitForRunning) {
        XpSingleLock lock(&m_execLock);
        m_runEvent.SetSignaled(false);
    } else {
        m_runEvent.SetSignaled(false);
    }
}

void BbCommandScheduler::Resume() {
    m_runEvent.SetSignaled(true);
}

void BbCommandScheduler::Stop() {
    // The manager may change the priority of the group's thread until it is unregistered; the
    // join deletes that thread, so the group leaves the manager first.
    if (m_manager != nullptr) {
        m_manager->Unregister(this);
        m_manager = nullptr;
    }
    if (m_thread == nullptr) {
        return;
    }
    m_stop = true;
    m_runEvent.SetSignaled(true);
    m_queue.GetSemaphore().Unlock();
    if (XpThread::Join(m_thread) == 0) {
        m_thread = nullptr;
    }
}

void BbCommandScheduler::RunHeld(std::unique_ptr<BbCommand> command) {
    for (;;) {
        (void)m_runEvent.Lock();
        XpSingleLock lock(&m_execLock);
        if (m_runEvent.TryLock() != 0 && !m_stop) {
            continue;  // paused again between the wait and the lock
        }
        try {
            command->Execute();
        } catch (...) {
            // A failing command never stops the worker; it has no result to give.
        }
        command.reset();
        return;
    }
}

uint32_t BbCommandScheduler::WorkerLoop() {
    (void)m_queue.GetSemaphore().Lock();
    while (!m_stop) {
        if (std::unique_ptr<BbCommand> command = m_queue.Pop()) {
            RunHeld(std::move(command));
        }
        (void)m_queue.GetSemaphore().Lock();
    }
    return 0;
}
