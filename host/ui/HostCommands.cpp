/*
 * Updates an item along its route, probing for a command unless the handler called Enable, even
 * Enable(false).
 */
#include "host/ui/HostCommands.h"

bool HostCommandUi::Update(HostCommandTarget& route, HostAutoDisable autoDisable) {
    const bool handled = route.RouteCommand(id_, HostCommandKind::Update, this);
    if (autoDisable == HostAutoDisable::Yes && !EnableChanged()) {
        Enable(route.RouteCommand(id_, HostCommandKind::Probe, nullptr));
    }
    return handled;
}
