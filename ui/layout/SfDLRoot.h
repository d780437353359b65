// The root of a layout tree: answers a host window's minimum-size query and places the tree in
// the host's client area, moving the windows in one batch when asked. The host keeps the root
// (and its own references to the nodes it drives later) for its lifetime. UI thread only.
#pragma once

#include "platform/XpSharedPtr.h"
#include "ui/layout/SfDLItem.h"

class SfDLRoot {
  public:
    // `beginDefer` makes the batch of a deferred layout; without it every layout moves at once.
    explicit SfDLRoot(XpSharedPtr<SfDLItem> top, SfDLBeginDefer beginDefer = {});
    virtual ~SfDLRoot() = default;

    // The outer size of `window` at which its client area holds the tree's preferred size;
    // (0, 0) when the window's outer or client rectangle is all zero.
    SfDLSize GetMinimumSize(const ISfDLWindow& window);
    // Places the tree from (0, 0) at its size for the client size: a client area below the
    // minimum leaves the tree at its minimum, cut at the right and bottom. With `defer` the
    // moves go into one batch sized by the tree's window count, committed when it is still
    // there at the end.
    void Layout(int32_t width, int32_t height, bool defer);

  private:
    XpSharedPtr<SfDLItem> top_;
    SfDLBeginDefer beginDefer_;
};
