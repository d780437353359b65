// The program's cursor stack with a busy count. Code pushes a cursor for the time of an
// operation (MouseCursorScope pops it again); while the program is busy the plain arrow is shown
// as the arrow with the working sign. The main frame owns the manager it installs as the main
// one; before it exists (and after it is gone) the static forms reach a process-wide manager.
// UI thread only.
#pragma once

#include <cstdint>
#include <deque>

#include "host/ui/HostCursor.h"

class HostResourceLibrary;

class MouseCursorManager {
  public:
    // Standard kinds of PushStandardCursor and MouseCursorScope.
    static constexpr int kArrow = 0;
    static constexpr int kWait = 1;
    static constexpr int kHand = 2;

    MouseCursorManager();
    virtual ~MouseCursorManager();
    MouseCursorManager(const MouseCursorManager&) = delete;
    MouseCursorManager& operator=(const MouseCursorManager&) = delete;

    // The main frame's manager when one is installed, else the process-wide one.
    static MouseCursorManager& Main();
    // The frame installs its manager (null: none) and removes it before it goes.
    static void InstallMain(MouseCursorManager* manager);

    // Shows the cursor with the busy substitution; the current cursor stays.
    static void SetCursor(const HostCursor& cursor);
    void SetCursorHandle(const HostCursor& cursor);
    // Shows the current cursor with the substitution.
    void RestoreCursor();

    void SetBusy(bool busy);
    bool IsBusy() const { return busy_ > 0; }

    // A push saves the current cursor, makes the new one current and shows it; true when it
    // was pushed (a null or unloadable cursor is not).
    bool PushCursor(const HostCursor& cursor);
    bool PushCursor(const HostResourceLibrary& library, uint32_t id);
    bool PushCursorResource(uint32_t id);
    // kArrow, kWait or kHand; other kinds do nothing.
    bool PushStandardCursor(int kind);
    // The top of the stack becomes current and is shown; on an empty stack the arrow is shown.
    void PopCursor();

    const HostCursor& Current() const { return current_; }
    size_t Depth() const { return stack_.size(); }

  private:
    HostCursor Substitute(const HostCursor& cursor) const;

    std::deque<HostCursor> stack_;
    int busy_ = 0;
    HostCursor arrow_;
    HostCursor working_;
    HostCursor current_;
};

// A cursor resource id for MouseCursorScope.
struct MouseCursorResourceId {
    uint32_t id = 0;
};

// Pushes a cursor on the main manager for the scope's lifetime.
class MouseCursorScope {
  public:
    explicit MouseCursorScope(int standardKind);
    explicit MouseCursorScope(MouseCursorResourceId resource);
    // Pops only what the constructor pushed.
    ~MouseCursorScope();
    MouseCursorScope(const MouseCursorScope&) = delete;
    MouseCursorScope& operator=(const MouseCursorScope&) = delete;

  private:
    bool pushed_ = false;
};
