// The drop target of the main frame and the browser views: drags pass over the window with their
// picture following the pointer (the toolkit draws it; no drag-image object of the system is
// needed), and nothing is accepted. UI thread only.
#pragma once

#include "host/ui/HostDropTarget.h"

class HostWindow;

class SfDropTargetHelper {
  public:
    SfDropTargetHelper() = default;
    SfDropTargetHelper(const SfDropTargetHelper&) = delete;
    SfDropTargetHelper& operator=(const SfDropTargetHelper&) = delete;

    // For the created window; false before it exists.
    bool Register(HostWindow& window);
    void Revoke();
    bool IsRegistered() const { return registered_; }

  private:
    HostDropTarget target_;
    bool registered_ = false;
};
