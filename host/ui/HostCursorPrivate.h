// The QCursor behind a HostCursor, and the note of the window the pointer is over, for the
// sources of host/ui. UI thread.
#pragma once

#include <QCursor>

#include "host/ui/HostCursor.h"

struct HostCursor::Impl {
    QCursor cursor;
    HostCursorShape shape = HostCursorShape::Arrow;
    uint32_t resourceId = 0;
    bool null = false;
};

class HostCursorAccess {
  public:
    static QCursor ToQCursor(const HostCursor& cursor);
    // The pointer entered or moved over the window (before its OnSetCursor).
    static void PointerOver(const HostWindow& window);
};
