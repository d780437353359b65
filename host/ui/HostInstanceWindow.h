// The window side of the hand-over from a second start: makes a top-level window the running
// instance (SfSetInstanceWindowProperty with the state, 1 or 2) and turns the channel's
// callbacks, which arrive on the channel's thread, into work for the window's UI thread. A
// request to come forward restores the window when it is minimised (looking again over the next
// three seconds, since the news of a minimise can reach a busy UI thread after the request),
// raises it and activates it; the data of the start goes to the data handler; a notify posts
// App(400) to the window, with wParam 0 and the second start's process id in lParam. Whatever is
// posted is dropped when the window is gone first.
//
// A frame embeds one: it marks it once its window exists and unmarks it (or lets it go) before
// the window is destroyed. Mark, Unmark, SetDataHandler and the destructor belong to the UI
// thread; the ISfInstanceWindow callbacks to the channel's thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "framework/SfRunningInstance.h"
#include "host/uicore/HostMessage.h"

class HostWindow;

class HostInstanceWindow final : public ISfInstanceWindow {
  public:
    // The message a notify posts (lParam: the second start's process id).
    static constexpr uint32_t kMsgInstanceNotify = HostMsg::App(400);

    // Serves for the window, which must outlive this object.
    explicit HostInstanceWindow(HostWindow& window);
    // Unmarks when marked (a hand-over in progress finishes first).
    ~HostInstanceWindow() override;
    HostInstanceWindow(const HostInstanceWindow&) = delete;
    HostInstanceWindow& operator=(const HostInstanceWindow&) = delete;

    // Marks the window as the running instance with the state, or changes the state when it is
    // marked already; false as SfSetInstanceWindowProperty.
    bool Mark(int state = kSfInstanceStateRunning);
    void Unmark();
    bool IsMarked() const { return marked_; }

    // Runs on the UI thread with the data of each second start that handed some over.
    void SetDataHandler(std::function<void(const SfInstanceData&)> handler);

    // What a request to come forward does on the UI thread: restore a minimised top-level
    // window (keeping it maximised when it was), raise it and activate it. Nothing for a
    // hidden window.
    static void BringForward(HostWindow& window);

    // ISfInstanceWindow, on the channel's thread.
    void ActivateFromInstance() override;
    void ReceiveInstanceData(const SfInstanceData& data) override;
    void NotifyFromInstance(pid_t peer) override;

  private:
    using DataHandler = std::function<void(const SfInstanceData&)>;

    HostWindow& window_;
    bool marked_ = false;
    std::mutex mutex_;  // guards dataHandler_ between the UI thread and the channel's
    // Shared with the calls posted to the window, which may run after this object is gone.
    std::shared_ptr<DataHandler> dataHandler_;
};
