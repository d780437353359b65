// The main frame's status bar: three parts (the first takes all the width but the last 200
// pixels, the second and third 100 each) whose texts come from the controller FfViewStatusBar.
// The first part is drawn by the bar itself, dark, single-line with an ending ellipsis. A change
// the controller reports starts (or restarts) a 100 ms timer on the UI thread, so that a burst of
// selection changes rebuilds the texts once; a hidden bar ignores it and its next refresh
// catches up.
//
// Threads: OnControllerNotify on a dispatcher thread (or the contents-notification sender); it
// only marks a refresh as asked for and posts a call to the window, which tests the visibility
// and starts the timer on the UI thread. Everything else on the UI thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/FfViewStatusBar.h"
#include "host/ui/HostStatusBarCtrl.h"
#include "host/uicore/HostMessage.h"
#include "imaging/XpColor.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"
#include "ui/UIAdapterForWin.h"

class TrevaneStatusBar final : public HostStatusBarCtrl, public UIAdapterForWin<TrevaneStatusBar> {
  public:
    static constexpr uint32_t kMsgControllerChanged = HostMsg::kUpdateControls;
    static constexpr uint32_t kTimerRefresh = 1234;
    static constexpr uint32_t kRefreshDelayMs = 100;
    // The text colour of the first part.
    static constexpr XpColorRef kTextColor = 18;

    // Creates the controller and binds its plug to the bar.
    TrevaneStatusBar();
    ~TrevaneStatusBar() override;
    TrevaneStatusBar(const TrevaneStatusBar&) = delete;
    TrevaneStatusBar& operator=(const TrevaneStatusBar&) = delete;

    // The bar with the parts at 100, 200 and 300 (the first size sets them from the width).
    bool Create(HostWindow& parent, uint32_t id);

    void RegisterContentsObserver();
    void UnregisterContentsObserver();
    // Sets the three texts that differ from the parts' (the first one owner-drawn).
    void UpdatePaneTexts();
    // A text the first part shows in place of the controller's while it is not empty (the
    // progress of a registration that runs beside the window).
    void SetProgressText(const XpStringT& text);
    const XpStringT& GetProgressText() const { return progressText_; }
    FfViewStatusBar& GetController() { return *controller_; }
    bool IsRefreshTimerRunning() const { return refreshTimer_ != 0; }

    // UIAdapterForWin.
    bool OnControllerNotify(XpSharedPtr<XfNotification> notification) override;
    void RequestRedraw() override {}

  protected:
    void OnDrawItem(HostCanvas& canvas, const HostStatusDrawItem& item) override;
    void OnSize(HostSizeKind kind, int cx, int cy) override;
    void OnDestroy() override;
    void OnTimer(uint32_t id) override;
    intptr_t OnMessage(HostMessage& message) override;

  private:
    // On the UI thread: a visible bar (re)starts the refresh timer.
    void StartRefresh();

    XpSharedPtr<FfViewStatusBar> controller_;
    XpStringT progressText_;
    uint32_t refreshTimer_ = 0;
    // A call to StartRefresh is queued; later notifications add none until it ran.
    std::atomic<bool> refreshPosted_{false};
};
