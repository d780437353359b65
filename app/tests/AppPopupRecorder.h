// A menu presenter for the main window's tests: while it lives, every popup menu tracked is
// recorded (its items as prepared, the point and the owner) instead of shown, and dismissed.
// Test thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "host/uicore/HostMenu.h"

namespace apptest {

class PopupRecorder final : public IHostMenuPresenter {
  public:
    PopupRecorder() : previous_(HostMenu::SetPresenter(this)) {}
    ~PopupRecorder() override { (void)HostMenu::SetPresenter(previous_); }
    PopupRecorder(const PopupRecorder&) = delete;
    PopupRecorder& operator=(const PopupRecorder&) = delete;

    uint32_t Track(const HostMenu& menu, uint32_t, HostPoint point, const HostRect*,
                   HostWindowHandle owner) override {
        menus.push_back(menu);
        points.push_back(point);
        owners.push_back(owner);
        return 0;
    }

    std::vector<HostMenu> menus;
    std::vector<HostPoint> points;
    std::vector<HostWindowHandle> owners;

  private:
    IHostMenuPresenter* previous_;
};

}  // namespace apptest
