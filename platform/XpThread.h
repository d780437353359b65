// Threads of the system: XpThread is the only way a thread is started. Its owner stops it by a
// flag and a signal and then joins it; the join deletes the object and returns the procedure's
// result. Also the sleep, the yield and the rounding scope. Create, Join (by the one owner) and
// the sleep and yield may be called from any thread; the priority calls from any thread while
// the object lives.
#pragma once

#include <sys/types.h>

#include <pthread.h>
#include <cstdint>
#include <functional>

#include "platform/XpResult.h"

class XpThread {
  public:
    // The procedure of a thread; its return value is the thread's result, read by Join.
    using Procedure = uint32_t (*)(void* argument);

    // The priority that GetPriority reports when the thread's priority cannot be read.
    static constexpr int kPriorityError = 0x7FFFFFFF;

    // Starts a thread running procedure(argument). Null when the thread cannot be started; then
    // nothing is left allocated. An exception that escapes the procedure ends the thread with
    // kXpErrOutOfMemory (std::bad_alloc) or kXpErrThread (anything else).
    static XpThread* Create(Procedure procedure, void* argument);
    static XpThread* Create(std::function<uint32_t()> procedure);

    // Waits without limit for the thread to end, deletes the object and returns the procedure's
    // result. kXpErrInvalidHandle for null; kXpErrJoinSelf when called on the calling thread's
    // own object, which then stays valid.
    static uint32_t Join(XpThread* thread);

    // Deleting a thread that was not joined lets it run on detached; only Join should delete.
    virtual ~XpThread();

    XpThread(const XpThread&) = delete;
    XpThread& operator=(const XpThread&) = delete;

    bool IsCurrentThread() const;
    bool IsSameThread(const XpThread& other) const;
    pid_t GetThreadId() const { return threadId_; }

    // Priorities run from -19 (lowest) to 20 (highest), 0 being normal: the thread's nice value
    // negated. Raising above normal needs the right to do so; a refused change returns
    // kXpErrPriority and leaves the priority as it was.
    int GetPriority() const;
    [[nodiscard]] XpResult SetPriority(int priority);
    [[nodiscard]] XpResult LowerPriority();
    [[nodiscard]] XpResult RaisePriority();

    // The bytes by which the calling thread's start was moved down its stack (0 on a thread not
    // started through XpThread). Consecutive starts use (n mod 8) x 2048 bytes for the n-th
    // start of the process, so that threads begin their work at different stack depths.
    static uint32_t StackOffsetForTesting();

  private:
    XpThread() = default;

    pthread_t handle_{};
    bool joinable_ = false;
    pid_t threadId_ = 0;
};

// Gives up the rest of the calling thread's time slice.
void XpYieldThread();

// Sleeps for that many milliseconds (lock time-outs, unlike this, are in seconds).
void XpSleep(uint32_t milliseconds);

// Marks a stretch of code that computes with rounding to the nearest. Every thread of the process
// keeps the floating-point unit in round-to-nearest all the time, because the C library's number
// formatting follows the rounding mode; code that wants truncation writes it explicitly. The
// scope therefore changes nothing: it saves the rounding mode and Restore leaves it as it is.
class XpFpuRoundingScope {
  public:
    XpFpuRoundingScope();
    void Restore();

  private:
    uint32_t savedControlWord_;
};
