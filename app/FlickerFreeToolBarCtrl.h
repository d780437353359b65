// A tool bar whose buttons change their enabled state at most once per update: between
// BeginDeferEnable and EndDeferEnable each EnableButton only records the command's last state
// (and answers true); the end applies one enable per command, in ascending command order, with
// that state. Outside an update EnableButton reaches the bar at once. The owner calls this
// class's EnableButton (the bar's own is not virtual), usually inside a FlickerFreeEnableScope:
//
//   {
//       FlickerFreeEnableScope scope(toolBar);
//       toolBar.EnableButton(kCmdPlay, canPlay);
//       ...
//   }  // each button repaints once, with its final state
//
// Threads: UI thread only.
#pragma once

#include <cstdint>
#include <map>

#include "host/ui/HostToolBarCtrl.h"

class FlickerFreeToolBarCtrl : public HostToolBarCtrl {
  public:
    FlickerFreeToolBarCtrl();
    ~FlickerFreeToolBarCtrl() override;

    // Forgets what an earlier update recorded and starts deferring.
    void BeginDeferEnable();
    // Stops deferring and applies each recorded state.
    void EndDeferEnable();
    bool IsDeferring() const { return deferring_; }

    // While deferring: records the state and answers true. Otherwise the bar's EnableButton.
    bool EnableButton(uint32_t command, bool enable = true);

  protected:
    // The enable that reaches the bar.
    virtual bool ApplyEnable(uint32_t command, bool enable);

  private:
    std::map<uint32_t, int> states_;  // command -> 1 enabled, 0 disabled
    bool deferring_ = false;
};

// BeginDeferEnable for the scope's life, EndDeferEnable at its end.
class FlickerFreeEnableScope {
  public:
    explicit FlickerFreeEnableScope(FlickerFreeToolBarCtrl& bar) : bar_(bar) {
        bar_.BeginDeferEnable();
    }
    ~FlickerFreeEnableScope() { bar_.EndDeferEnable(); }
    FlickerFreeEnableScope(const FlickerFreeEnableScope&) = delete;
    FlickerFreeEnableScope& operator=(const FlickerFreeEnableScope&) = delete;

  private:
    FlickerFreeToolBarCtrl& bar_;
};
