// A user-interface thread without a window system, for the framework's and the layer's tests
// and for tools: its own thread becomes the UI thread and runs the message queue's batches,
// sleeping in the queue between them, and runs the idle handler after every batch that
// dispatched something. Start, Stop, Invoke and SetIdleHandler are called from the thread that
// owns the loop (not from the loop's thread); RunIdle and RunUntilIdle from the UI thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class HostPlainLoop {
  public:
    HostPlainLoop();
    // Stops the loop when it still runs.
    ~HostPlainLoop();
    HostPlainLoop(const HostPlainLoop&) = delete;
    HostPlainLoop& operator=(const HostPlainLoop&) = delete;

    // Starts the thread; it is the UI thread once Start returns.
    void Start();
    // Ends the loop after its current batch and joins the thread, which then is no longer the
    // UI thread. Senders still blocked then are released only by BeginShutdown.
    void Stop();
    bool IsRunning() const { return thread_.joinable(); }

    // Runs `work` on the loop's thread and waits for it (a send); false when the loop cannot
    // take it (not running, or shutdown has begun).
    bool Invoke(std::function<void()> work);
    // Posts `work` to the loop's thread; false when the loop does not run.
    bool Post(std::function<void()> work);

    // Called on the loop's thread after each batch that dispatched anything.
    void SetIdleHandler(std::function<void()> handler);
    void RunIdle();

    // On the calling UI thread (no loop needed): dispatch batches until nothing is waiting.
    static void RunUntilIdle();

  private:
    class Target;
    void Run();

    std::unique_ptr<Target> target_;
    std::function<void()> idle_;  // changed only while the loop does not run, or on it
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
