// A node of the layout tree: a leaf wraps one window, a container arranges its children. The
// tree answers how large an area has to be for an available size (CalcSize) and places its
// windows in a rectangle (SetRect). Nodes are held through XpSharedPtr. UI thread only.
#pragma once

#include <cstdint>

#include "platform/XpPointTemplate.h"
#include "platform/XpRectTemplate.h"
#include "ui/layout/ISfDLWindow.h"

// A size of the tree: x the width, y the height. A node's preferred size is its CalcSize for an
// available size of (0, 0).
using SfDLSize = XpPoint;

class SfDLItem {
  public:
    virtual ~SfDLItem() = default;

    // Layouts: the rectangle of the last placement. Leaves: the window's rectangle in its
    // parent's client coordinates (a window without parent at (0, 0)).
    virtual XpRect GetRect() = 0;
    // The size the node needs when it is offered `available`.
    virtual SfDLSize CalcSize(const SfDLSize& available) = 0;
    // Places the node. With a non-null `*handle` the moves are added to that batch, else the
    // windows move at once; `handle` itself may be null.
    virtual void SetRect(const XpRect& rect, SfDLDeferHandle* handle) = 0;
    // The number of window leaves below the node (a leaf 1).
    virtual int32_t CountWindows() = 0;
};

// The preferred size of a node; (0, 0) for a missing one.
SfDLSize SfDLPreferredSize(SfDLItem* item);
