/*
 * Answers live input queries, preferring a process-wide override for the mouse-key flags; the
 * cursor position ignores that override.
 */
#include "host/ui/HostInputState.h"

#include <QGuiApplication>

#include "host/ui/HostWindowPrivate.h"
#include "host/uicore/HostDisplay.h"

namespace {

std::optional<uint32_t>& Overridden() {
    static std::optional<uint32_t> flags;
    return flags;
}

}  // namespace

uint32_t HostInputState::MouseKeyFlags() {
    // An override of 0 still counts: the test is whether a value is set, not whether it is
    // nonzero.
    if (Overridden()) {
        return *Overridden();
    }
    return HostMouseFlags(QGuiApplication::mouseButtons(),
                          QGuiApplication::queryKeyboardModifiers());
}

HostPoint HostInputState::CursorPosition() {
    const IHostDisplay* display = IHostDisplay::Installed();
    return display != nullptr ? display->CursorPosition() : HostPoint{};
}

void HostInputState::OverrideMouseKeyFlags(std::optional<uint32_t> flags) {
    Overridden() = flags;
}
