// XpThreadHandle, the owner of one started thread: it holds the XpThread until the thread is
// joined, so that a class that runs a thread says so in its members. The owner still stops its
// thread by its own flag and signal first; Join (or the destructor, for a thread still held)
// then waits for it. A handle is used by its owner's thread(s) under the owner's own rules; it is
// not safe to join the same handle from two threads at once.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/XpThread.h"

class XpThreadHandle {
  public:
    XpThreadHandle() = default;
    // Takes the thread (null: an empty handle).
    explicit XpThreadHandle(XpThread* thread) : thread_(thread) {}
    // Starts a thread running `procedure`; an empty handle when it cannot be started.
    static XpThreadHandle Start(std::function<uint32_t()> procedure);
    static XpThreadHandle Start(XpThread::Procedure procedure, void* argument);

    XpThreadHandle(XpThreadHandle&& other) noexcept : thread_(other.thread_) {
        other.thread_ = nullptr;
    }
    // Joins the thread held before, then takes the other's.
    XpThreadHandle& operator=(XpThreadHandle&& other) noexcept;
    XpThreadHandle(const XpThreadHandle&) = delete;
    XpThreadHandle& operator=(const XpThreadHandle&) = delete;

    // Waits for a thread still held: its owner must have asked it to stop before. On the thread
    // itself the thread cannot be waited for; it then runs on detached.
    ~XpThreadHandle();

    explicit operator bool() const { return thread_ != nullptr; }
    XpThread* Get() const { return thread_; }
    XpThread* operator->() const { return thread_; }
    // True when the calling thread is the one held.
    bool IsCurrentThread() const { return thread_ != nullptr && thread_->IsCurrentThread(); }

    // Waits without limit for the thread to end and returns its result; the handle is empty
    // afterwards. kXpErrInvalidHandle for an empty handle; kXpErrJoinSelf on the thread itself,
    // which the handle then keeps.
    uint32_t Join();
    // Lets the thread run on without anyone waiting for it; the handle is empty afterwards. Only
    // for a thread that holds everything it still uses (an owner that gave up waiting).
    void Detach();

  private:
    XpThread* thread_ = nullptr;
};
