// The user-interface thread and the waits on it. One thread of the process is the UI thread:
// the one that runs the message queue's dispatch (the Qt application's thread, or a
// HostPlainLoop's). A UI thread that waits for something another thread does must keep serving
// what could be waiting for it: the prompt wait serves sends and the bus's prompt messages and
// nothing else (no paint, input, timers or other posts), so a question the UI thread asks itself
// can be answered while its own state stays as it was. Safe from any thread unless marked.
#pragma once

#include <functional>

class HostUiWait {
  public:
    // Makes the calling thread the UI thread; ClearUiThread leaves the process without one.
    static void SetUiThread();
    static void ClearUiThread();
    static bool IsUiThread();

    // Wakes a UI thread that waits in the queue (an answer was given).
    static void WakeWaiters();

    // The body of the framework's pump hook: on the UI thread, serves every waiting send or one
    // posted prompt and answers whether it did; false on any other thread.
    static bool PumpPrompts();

    // UI thread: serves sends and prompts until `ready` answers true, sleeping in the queue in
    // between (woken at once by a post, a send or WakeWaiters; at most 10 ms).
    static void WaitServingPrompts(const std::function<bool()>& ready);

    // UI thread: the join of a thread that may send to the UI thread. Serves sends until
    // `finished` answers true (the thread's last act is to make it so), then calls `join`.
    static void JoinServingSends(const std::function<bool()>& finished,
                                 const std::function<void()>& join);
};
