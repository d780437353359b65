// Dragging a data source out of a window: Run is modal (it returns once the data was dropped or
// the drag was given up, while the queue's posts and sends go on being served), copy is the one
// effect offered, and the pointer carries an image whose hot spot lies under it. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "host/uicore/HostGeometry.h"
#include "imaging/XpColor.h"

class HostDataSource;
class HostWindow;
class XpPixmapBase;

enum class HostDropEffect { None = 0, Copy = 1 };

// The picture under the pointer: a 24-bit BGR or 32-bit BGRA pixmap (BGRA pixels keep their
// alpha), the point of it that lies under the pointer, and a colour whose pixels are left
// transparent (for either depth).
struct HostDragImage {
    const XpPixmapBase* pixmap = nullptr;  // borrowed for the call; null: the toolkit's own look
    HostPoint hotSpot;
    std::optional<XpColorRef> transparentColor;
};

class HostDrag {
  public:
    // Drags the source's drag formats from the window. Copy when a receiver took the data,
    // None when it was refused or given up (also at once for an empty source, and where the
    // platform has no drag and drop).
    static HostDropEffect Run(HostWindow& from, std::shared_ptr<const HostDataSource> source,
                              const HostDragImage& image = {});

    // Tests: while set, Run hands the source and the image to the observer in place of a drag
    // and returns its answer. An empty function restores the drag.
    using RunObserver = std::function<HostDropEffect(const HostDataSource&, const HostDragImage&)>;
    static void SetRunObserverForTesting(RunObserver observer);
};
