/*
 * Add queues a handle and a rectangle for windows that exist. End looks the handles up once to
 * find the parents and again to move, so a window destroyed in between is passed over. The
 * destructor runs End too, which does nothing on an empty queue.
 */
#include "host/ui/HostDeferredPositions.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>

#include "host/ui/HostWindow.h"

HostDeferredPositions::~HostDeferredPositions() {
    End();
}

void HostDeferredPositions::Add(HostWindow* window, const HostRect& rect) {
    if (window != nullptr && window->IsCreated()) {
        moves_.push_back({window->Handle(), rect});
    }
}

void HostDeferredPositions::End() {
    std::vector<Move> moves = std::move(moves_);
    moves_.clear();
    std::vector<QPointer<QWidget>> held;
    for (const Move& m : moves) {
        HostWindow* w = HostWindow::FromHandle(m.window);
        QWidget* parent = w != nullptr && w->OuterWidget() != nullptr
                              ? w->OuterWidget()->parentWidget()
                              : nullptr;
        // A parent whose updates are already off is left out, so that End does not switch them on
        // again for whoever switched them off.
        if (parent != nullptr && parent->updatesEnabled() &&
            std::find(held.begin(), held.end(), parent) == held.end()) {
            parent->setUpdatesEnabled(false);
            held.push_back(parent);
        }
    }
    for (const Move& m : moves) {
        if (HostWindow* w = HostWindow::FromHandle(m.window)) {
            w->Move(m.rect);
        }
    }
    for (const QPointer<QWidget>& parent : held) {
        if (parent) {
            parent->setUpdatesEnabled(true);
        }
    }
}
