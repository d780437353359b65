#include "platform/XpThread.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <alloca.h>
#include <cxxabi.h>
#include <atomic>
#include <cerrno>
#include <cfenv>
#include <chrono>
#include <future>
#include <memory>
#include <new>
#include <thread>

namespace {

// What a new thread needs at its start; owned by the thread once it runs.
struct StartRecord {
    std::function<uint32_t()> procedure;
    std::promise<pid_t> started;  // the new thread's id, handed back to Create
};

// Counts the thread starts of the process.
std::atomic<uint32_t> gStartCount{0};

thread_local uint32_t tStackOffset = 0;

uint32_t RunProcedure(const std::function<uint32_t()>& procedure) {
    try {
        return procedure();
    } catch (abi::__forced_unwind&) {
        throw;  // thread cancellation must unwind on
    } catch (const std::bad_alloc&) {
        return static_cast<uint32_t>(kXpErrOutOfMemory);
    } catch (...) {
        return static_cast<uint32_t>(kXpErrThread);
    }
}

void* StartRoutine(void* data) {
    std::unique_ptr<StartRecord> record(static_cast<StartRecord*>(data));
    const uint32_t n = gStartCount.fetch_add(1, std::memory_order_relaxed) + 1;
    // Move this thread's work down its stack so that consecutive threads do not run at the
    // same stack addresses (which would make them compete for the same cache sets).
    const uint32_t offset = (n % 8) * 2048;
    void* reserved = alloca(offset);
    asm volatile("" : : "r"(reserved) : "memory");
    tStackOffset = offset;
    record->started.set_value(static_cast<pid_t>(gettid()));
    const uint32_t result = RunProcedure(record->procedure);
    record.reset();
    return reinterpret_cast<void*>(static_cast<uintptr_t>(result));
}

}  // namespace

XpThread* XpThread::Create(Procedure procedure, void* argument) {
    if (procedure == nullptr) {
        return nullptr;
    }
    try {
        return Create([procedure, argument] { return procedure(argument); });
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

XpThread* XpThread::Create(std::function<uint32_t()> procedure) {
    if (!procedure) {
        return nullptr;
    }
    try {
        std::unique_ptr<XpThread> thread(new XpThread);
        auto record = std::make_unique<StartRecord>();
        record->procedure = std::move(procedure);
        std::future<pid_t> started = record->started.get_future();
        if (pthread_create(&thread->handle_, nullptr, StartRoutine, record.get()) != 0) {
            return nullptr;
        }
        record.release();          // the new thread owns it now
        thread->joinable_ = true;  // from here on an unjoined object detaches the thread
        thread->threadId_ = started.get();
        return thread.release();
    } catch (...) {
        return nullptr;
    }
}

uint32_t XpThread::Join(XpThread* thread) {
    if (thread == nullptr) {
        return static_cast<uint32_t>(kXpErrInvalidHandle);
    }
    if (thread->IsCurrentThread()) {
        return static_cast<uint32_t>(kXpErrJoinSelf);
    }
    void* exitValue = nullptr;
    uint32_t result = static_cast<uint32_t>(kXpErrThread);
    if (thread->joinable_ && pthread_join(thread->handle_, &exitValue) == 0) {
        thread->joinable_ = false;
        result = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(exitValue));
    }
    delete thread;
    return result;
}

XpThread::~XpThread() {
    if (joinable_) {
        pthread_detach(handle_);
    }
}

bool XpThread::IsCurrentThread() const {
    return threadId_ == gettid();
}

bool XpThread::IsSameThread(const XpThread& other) const {
    return threadId_ == other.threadId_;
}

int XpThread::GetPriority() const {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(threadId_));
    if (nice == -1 && errno != 0) {
        return kPriorityError;
    }
    return -nice;
}

XpResult XpThread::SetPriority(int priority) {
    const int nice = -priority;
    if (priority == kPriorityError || nice < -20 || nice > 19) {
        return kXpErrPriority;
    }
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(threadId_), nice) != 0) {
        return kXpErrPriority;
    }
    return kXpOk;
}

XpResult XpThread::LowerPriority() {
    const int current = GetPriority();
    if (current == kPriorityError) {
        return kXpErrPriority;
    }
    return SetPriority(current - 1);
}

XpResult XpThread::RaisePriority() {
    const int current = GetPriority();
    if (current == kPriorityError) {
        return kXpErrPriority;
    }
    return SetPriority(current + 1);
}

uint32_t XpThread::StackOffsetForTesting() {
    return tStackOffset;
}

void XpYieldThread() {
    sched_yield();
}

void XpSleep(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

XpFpuRoundingScope::XpFpuRoundingScope() : savedControlWord_(static_cast<uint32_t>(fegetround())) {}

void XpFpuRoundingScope::Restore() {
    // The mode was never changed, so there is nothing to put back (see the header).
}
