/*
 * Collects enable requests in a map while deferring and passes them on at the end.
 */
#include "app/FlickerFreeToolBarCtrl.h"

FlickerFreeToolBarCtrl::FlickerFreeToolBarCtrl() = default;

FlickerFreeToolBarCtrl::~FlickerFreeToolBarCtrl() = default;

void FlickerFreeToolBarCtrl::BeginDeferEnable() {
    states_.clear();
    deferring_ = true;
}

void FlickerFreeToolBarCtrl::EndDeferEnable() {
    // Cleared first, so that an EnableButton made from here on goes straight to the bar.
    deferring_ = false;
    for (const auto& [command, state] : states_) {
        (void)ApplyEnable(command, state != 0);
    }
}

bool FlickerFreeToolBarCtrl::EnableButton(uint32_t command, bool enable) {
    if (deferring_) {
        // A later request overwrites an earlier one: enable, then disable, ends as one disable.
        states_[command] = enable ? 1 : 0;
        return true;
    }
    return ApplyEnable(command, enable);
}

bool FlickerFreeToolBarCtrl::ApplyEnable(uint32_t command, bool enable) {
    return HostToolBarCtrl::EnableButton(command, enable);
}
