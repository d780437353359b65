// Modality: the scope that holds a window disabled for a modal wait, the nested event loop such
// a wait runs, the wait for a child process in such a loop, and the modal-loop host through
// which the framework runs its modal launches. A top-level window is enabled when its explicit
// flag is on and no scope holds it, so nested waits cannot enable an owner too early. The loop
// ends by Quit, or when the application quits (then every later loop returns at once).
// Everything belongs to the UI thread, except HostModalLoop::QuitFromAnyThread and the host's
// QuitModalLoop.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/SfImporterModule.h"
#include "host/uicore/HostWindowHandle.h"

class HostWindow;
class XpChildProcess;

// Raises the owner's modal count for its lifetime (nothing for a null owner, or an owner that
// is gone by the end).
class HostModalScope {
  public:
    explicit HostModalScope(HostWindow* owner);
    ~HostModalScope();
    HostModalScope(const HostModalScope&) = delete;
    HostModalScope& operator=(const HostModalScope&) = delete;

  private:
    HostWindowHandle owner_;
};

// One nested event loop. Quit before Run makes Run return at once.
class HostModalLoop {
  public:
    static constexpr int kApplicationQuit = -1;
    // A timed child wait's answer past its limit.
    static constexpr int kChildTimedOut = -2;

    HostModalLoop();
    ~HostModalLoop();
    HostModalLoop(const HostModalLoop&) = delete;
    HostModalLoop& operator=(const HostModalLoop&) = delete;

    // Runs until Quit; the code given to it, or kApplicationQuit.
    int Run();
    void Quit(int code);
    // Safe from any thread.
    void QuitFromAnyThread(int code);
    bool IsRunning() const;

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

// Runs `loop` under a modal scope of `owner`.
int HostRunModalLoop(HostModalLoop& loop, HostWindow* owner);

// Holds `owner` disabled and runs a nested loop until the child ends; then reaps it. The
// child's exit code, or HostModalLoop::kApplicationQuit when the application quit first (the
// child then runs on and is the caller's).
int HostWaitForChildModal(XpChildProcess& child, HostWindow* owner);

// What a timed child wait does with a child still running at its limit: kill and reap it, or
// leave it running, released to be reaped in the background when it ends.
enum class HostChildTimeout { Kill, HandOver };

// The same wait, bounded: past `timeoutMs` (real time) the child is killed or handed over and
// the answer is HostModalLoop::kChildTimedOut; the owner is enabled again either way.
int HostWaitForChildModal(XpChildProcess& child, HostWindow* owner, uint32_t timeoutMs,
                          HostChildTimeout onTimeout);

// The framework's modal launches on this layer: window numbers are HostWindowHandle values;
// RunModalLoop holds the window in a modal scope for a nested loop; EnableWindow sets the
// window's explicit flag.
class HostModalLoopHost final : public ISfModalLoopHost {
  public:
    SfWindowHandle GetFocusWindow() override;
    void SetFocusWindow(SfWindowHandle window) override;
    void EnableWindow(SfWindowHandle window, bool enable) override;
    void RunModalLoop(SfWindowHandle window) override;
    void QuitModalLoop() override;

  private:
    std::mutex mutex_;
    std::vector<HostModalLoop*> loops_;  // the running loops, innermost last
    int pendingQuits_ = 0;               // quits that came before their loop
};
