// The application of the window-system layer, made first thing in main on the thread that
// becomes the UI thread. It owns the Qt application and installs what the lower layers wait
// for: the driver of the message queue (a wake event, one precise timer for the earliest queue
// timer, idle handlers when the event loop is about to block, in nested loops too), the
// framework's pump hook and modal-loop host, the display over the screens, and the global input
// filter: input to a disabled top-level window and its children is swallowed, the rest passes
// through the pre-translation of the windows from the target up to its top level and then the
// application's input hook (accelerators, Alt). Display changes and setting changes reach every
// window, each top level first, then its descendants. When the main window's destruction
// starts, cross-thread sends begin to fail (the threads that send may then be joined), and the
// main loop ends with it. The application's clipboard is the platform's clipboard while it
// lives. Every member belongs to the UI thread except Quit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class HostCommandTarget;
class HostClipboard;
class HostResourceLibrary;
class IHostClock;
class HostWindow;
struct HostInput;

struct HostApplicationOptions {
    // The screens become the process's display; tests install their own and say false.
    bool installDisplay = true;
    // The desktop's keep-awake over D-Bus becomes the process's IHostKeepAwake.
    bool installKeepAwake = true;
    // The folder of the window resources; empty: resources/ui in the program folder.
    std::string resourceFolder;
};

class HostApplication {
  public:
    // argc and argv must outlive the application (Qt keeps them).
    HostApplication(int& argc, char** argv, const HostApplicationOptions& options = {});
    ~HostApplication();
    HostApplication(const HostApplication&) = delete;
    HostApplication& operator=(const HostApplication&) = delete;

    // The one application; null before it is made and after it is gone.
    static HostApplication* Instance();

    // The main loop, until Quit or the main window's destruction; the exit code.
    int Run();
    // Ends the main loop and every nested one (dialogs, waits); later nested loops return at
    // once. Safe from any thread.
    static void Quit(int code = 0);

    // The window whose destruction ends the program; dialogs without an owner are owned by it.
    void SetMainWindow(HostWindow* window);
    HostWindow* MainWindow() const;

    // The resource library, opened at construction (an empty one when the folder is missing).
    const HostResourceLibrary& Resources() const;
    // Opens another folder instead; false (and the old content kept) when it does not read.
    bool OpenResources(const std::string& folder);

    // The last stop of the frames' command route (the application's own commands); null: none.
    // The target must outlive its installation.
    void SetCommandTarget(HostCommandTarget* target);
    HostCommandTarget* CommandTarget() const;
    // The system clipboard, installed as the platform's (XpGetClipboard) while the application
    // lives.
    HostClipboard& Clipboard();

    // Input that no window's pre-translation took; true eats it.
    void SetInputHook(std::function<bool(HostInput&)> hook);

    // Idle handlers run when the loop is about to wait and something other than painting was
    // dispatched since the last run. The id removes it.
    int AddIdleHandler(std::function<void()> handler);
    void RemoveIdleHandler(int id);
    void RunIdleHandlers();

    // The look of tests: the Fusion style, its fixed palette and DejaVu Sans at 12 pixels.
    void PinStyle();

    // True while a wake of the queue driver waits in Qt's event queue (the test driver's pump).
    bool HasPendingWake() const;
    // Empties the message queue (ResetForTesting) and installs this driver again, with the
    // clock (null: the steady clock).
    void ResetQueueForTesting(IHostClock* clock);

  private:
    friend class HostWindow;
    void MainWindowDestroyed();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};
