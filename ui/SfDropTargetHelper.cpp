/*
 * Passes registration to the drop target and remembers whether it succeeded.
 */
#include "ui/SfDropTargetHelper.h"

bool SfDropTargetHelper::Register(HostWindow& window) {
    registered_ = target_.Register(window);
    return registered_;
}

void SfDropTargetHelper::Revoke() {
    target_.Revoke();
    registered_ = false;
}
