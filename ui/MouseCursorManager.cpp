/*
 * Chooses which cursor is on screen from a stack of pushed cursors and a busy count. current_ and
 * stack_ hold the cursors as they were pushed; the busy picture is put in only on the way to
 * HostCursor::Set, so leaving the busy state brings the plain arrow back. Pushes and pops have to
 * pair up, which MouseCursorScope does through Main().
 */
#include "ui/MouseCursorManager.h"

namespace {

MouseCursorManager*& Installed() {
    static MouseCursorManager* manager = nullptr;
    return manager;
}

}  // namespace

MouseCursorManager::MouseCursorManager()
    : arrow_(HostCursorShape::Arrow),
      working_(HostCursorShape::AppStarting),
      current_(HostCursorShape::Arrow) {}

MouseCursorManager::~MouseCursorManager() {
    // A manager that was not installed, or has been replaced since, must not remove another one's
    // entry.
    if (Installed() == this) {
        Installed() = nullptr;
    }
}

MouseCursorManager& MouseCursorManager::Main() {
    if (Installed() != nullptr) {
        return *Installed();
    }
    static MouseCursorManager processWide;
    return processWide;
}

void MouseCursorManager::InstallMain(MouseCursorManager* manager) {
    Installed() = manager;
}

void MouseCursorManager::SetCursor(const HostCursor& cursor) {
    Main().SetCursorHandle(cursor);
}

HostCursor MouseCursorManager::Substitute(const HostCursor& cursor) const {
    return busy_ > 0 && cursor == arrow_ ? working_ : cursor;
}

void MouseCursorManager::SetCursorHandle(const HostCursor& cursor) {
    HostCursor::Set(Substitute(cursor));
}

void MouseCursorManager::RestoreCursor() {
    HostCursor::Set(Substitute(current_));
}

void MouseCursorManager::SetBusy(bool busy) {
    // Counts nested requests: after two true and one false the count is 1 and still busy. Calls
    // must balance, since a surplus false gives -1 and the next true only gets back to 0, which is
    // not busy.
    busy_ += busy ? 1 : -1;
    RestoreCursor();
}

bool MouseCursorManager::PushCursor(const HostCursor& cursor) {
    if (cursor.IsNull()) {
        return false;
    }
    stack_.push_back(current_);
    current_ = cursor;
    RestoreCursor();
    return true;
}

bool MouseCursorManager::PushCursor(const HostResourceLibrary& library, uint32_t id) {
    return PushCursor(HostCursor::FromResource(library, id));
}

bool MouseCursorManager::PushCursorResource(uint32_t id) {
    return PushCursor(HostCursor::FromResource(id));
}

bool MouseCursorManager::PushStandardCursor(int kind) {
    switch (kind) {
        case kArrow:
            return PushCursor(HostCursor(HostCursorShape::Arrow));
        case kWait:
            return PushCursor(HostCursor(HostCursorShape::Wait));
        case kHand:
            return PushCursor(HostCursor(HostCursorShape::Hand));
        default:
            return false;
    }
}

void MouseCursorManager::PopCursor() {
    if (stack_.empty()) {
        HostCursor::Set(arrow_);
        return;
    }
    current_ = stack_.back();
    stack_.pop_back();
    RestoreCursor();
}

MouseCursorScope::MouseCursorScope(int standardKind)
    : pushed_(MouseCursorManager::Main().PushStandardCursor(standardKind)) {}

MouseCursorScope::MouseCursorScope(MouseCursorResourceId resource)
    : pushed_(MouseCursorManager::Main().PushCursorResource(resource.id)) {}

MouseCursorScope::~MouseCursorScope() {
    if (pushed_) {
        // Main() is looked up again here, so the same manager has to be the main one from
        // constructor to destructor.
        MouseCursorManager::Main().PopCursor();
    }
}
