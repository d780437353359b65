/*
 * Adapts host windows to the interface the layout tree works with. Each call looks the window up
 * again from its handle, so a vanished window turns queries into empty answers and commands into
 * no action. A batch likewise records handles and rectangles in Add and touches the windows only
 * in Commit.
 */
#include "ui/layout/SfDLHostWindow.h"

#include <algorithm>

#include "host/ui/HostDeferredPositions.h"
#include "host/ui/HostWindow.h"

namespace {

HostRect ToHost(const XpRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

XpRect FromHost(const HostRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

}  // namespace

SfDLHostWindow::SfDLHostWindow(const HostWindow& window) : handle_(window.Handle()) {}

HostWindow* SfDLHostWindow::Window() const {
    return HostWindow::FromHandle(handle_);
}

bool SfDLHostWindow::Exists() const {
    return Window() != nullptr;
}

XpRect SfDLHostWindow::GetOuterRect() const {
    HostWindow* w = Window();
    if (w == nullptr) {
        return {};
    }
    const HostRect screen = w->GetWindowRect();
    HostWindow* parent = w->GetParent();
    if (parent == nullptr) {
        return FromHost(screen);
    }
    // Only the corner is converted; the size is carried over. A screen rectangle of 110, 220, 210,
    // 270 whose corner maps to 10, 20 becomes 10, 20, 110, 70.
    const HostPoint at = parent->ScreenToClient({screen.left, screen.top});
    return {at.x, at.y, at.x + screen.Width(), at.y + screen.Height()};
}

XpRect SfDLHostWindow::GetClientRect() const {
    HostWindow* w = Window();
    return w != nullptr ? FromHost(w->GetClientRect()) : XpRect();
}

bool SfDLHostWindow::HasParent() const {
    HostWindow* w = Window();
    return w != nullptr && w->GetParent() != nullptr;
}

bool SfDLHostWindow::IsVisible() const {
    HostWindow* w = Window();
    return w != nullptr && w->IsVisible();
}

void SfDLHostWindow::Show(bool show) {
    if (HostWindow* w = Window()) {
        w->Show(show ? HostShow::Show : HostShow::Hide);
    }
}

void SfDLHostWindow::Move(const XpRect& rect) {
    if (HostWindow* w = Window()) {
        w->Move(ToHost(rect));
    }
}

void SfDLHostWindow::InvalidateParent(const XpRect& rect) {
    HostWindow* w = Window();
    if (HostWindow* parent = w != nullptr ? w->GetParent() : nullptr) {
        const HostRect r = ToHost(rect);
        parent->Invalidate(&r, false);
    }
}

void SfDLHostWindow::InvalidateAndUpdate() {
    if (HostWindow* w = Window()) {
        w->Invalidate(nullptr, false);
        w->UpdateNow();
    }
}

SfDLHostDeferBatch::SfDLHostDeferBatch(int32_t count) {
    // The count only reserves space, and Add may exceed it. A negative one must become 0 first, as
    // the cast would turn it into a huge size.
    moves_.reserve(static_cast<size_t>(std::max(count, 0)));
}

bool SfDLHostDeferBatch::Add(ISfDLWindow& window, const XpRect& rect) {
    auto* host = dynamic_cast<SfDLHostWindow*>(&window);
    // A refused window is not recorded, so the caller has to move it by other means.
    if (host == nullptr) {
        return false;
    }
    moves_.push_back({host->Handle(), ToHost(rect)});
    return true;
}

void SfDLHostDeferBatch::Commit() {
    HostDeferredPositions positions;
    for (const Move& m : moves_) {
        // Handles are resolved only now, as a window may have gone since Add.
        positions.Add(HostWindow::FromHandle(m.window), m.rect);
    }
    // Emptied so that a second Commit does not repeat these moves.
    moves_.clear();
    positions.End();
}

SfDLBeginDefer SfDLHostBeginDefer() {
    // Each call makes a new batch that the caller owns.
    return [](int32_t count) { return std::make_unique<SfDLHostDeferBatch>(count); };
}
