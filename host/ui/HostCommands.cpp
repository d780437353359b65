#include "host/ui/HostCommands.h"

bool HostCommandUi::Update(HostCommandTarget& route, HostAutoDisable autoDisable) {
    const bool handled = route.RouteCommand(id_, HostCommandKind::Update, this);
    if (autoDisable == HostAutoDisable::Yes && !EnableChanged()) {
        Enable(route.RouteCommand(id_, HostCommandKind::Probe, nullptr));
    }
    return handled;
}

bool HostCommandTarget::RouteCommand(uint32_t id, HostCommandKind kind, HostCommandUi* ui) {
    const HostCommandMapBase* table = Commands();
    return table != nullptr && table->Dispatch(*this, id, kind, ui);
}
