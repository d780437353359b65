// A check that an object whose header says it is used by one thread is in fact used by one:
// the object holds a checker and its public functions start with XP_DCHECK_ON_THREAD(checker_).
// The first thread that asks binds the checker; every later question is answered for that
// thread. An object handed over to another thread on purpose detaches its checker first, and
// the next caller binds it again. The checks are debug checks (XP_DCHECK): in release builds
// they are compiled away and the checker is an untouched word. Safe from any thread.
#pragma once

#include <atomic>
#include <thread>

#include "platform/XpDCheck.h"

class XpThreadChecker {
  public:
    // Unbound: the first caller of CalledOnValidThread binds it.
    XpThreadChecker() = default;
    XpThreadChecker(const XpThreadChecker&) = delete;
    XpThreadChecker& operator=(const XpThreadChecker&) = delete;

    // True when the calling thread is the bound one; binds the calling thread when none is.
    bool CalledOnValidThread() const;
    // Forgets the bound thread (the object moves to another thread); the next caller binds it.
    void DetachFromThread();

  private:
    mutable std::atomic<std::thread::id> thread_{};
};

// Stops a debug build when the calling thread is not the one the checker is bound to.
#define XP_DCHECK_ON_THREAD(checker) XP_DCHECK((checker).CalledOnValidThread())
