// A window that drags pass over without being able to drop: it takes part in drag and drop, so
// the drag shows over it (the toolkit draws the dragged image beside the pointer, which tells
// that nothing may be dropped), and it refuses every drag that enters or moves and every drop.
// A control inside it with a drop handling of its own (an edit) keeps that. UI thread only.
#pragma once

#include <memory>

class HostWindow;

class HostDropTarget {
  public:
    HostDropTarget();
    // Revokes the registration.
    ~HostDropTarget();
    HostDropTarget(const HostDropTarget&) = delete;
    HostDropTarget& operator=(const HostDropTarget&) = delete;

    // Registers the created window (one window per target); false before it is created.
    bool Register(HostWindow& window);
    void Revoke();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
