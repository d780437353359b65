// Mouse cursors: the system's shapes (arrow, hand, I-beam, wait, the arrow with the working
// sign, the sizing arrows, "not allowed") and cursor resources of the resource library (a
// picture with a hot spot). Set shows a cursor over the window that has the mouse capture, else
// over the window the pointer last entered or moved in (what a window does when asked
// OnSetCursor); the null cursor hides the pointer there. Above every window's cursor there are
// two application-wide overrides: the wait cursor while any HostWaitCursor (or BeginWait) is
// active, and an invisible pointer while ShowCursor's display count is below 0 (the count
// starts at 0; each hide lowers it, each show raises it). The invisible pointer wins over the
// wait cursor. The program's own cursor stack (pushes, pops, the busy arrow) is built on these.
// A value type; UI thread only (the GUI application must exist).
#pragma once

#include <cstdint>
#include <memory>

#include "host/uicore/HostGeometry.h"
#include "platform/XpPointTemplate.h"

class HostCanvas;
class HostCursorAccess;
class HostResourceLibrary;
class HostWindow;

enum class HostCursorShape {
    Arrow,
    IBeam,
    Wait,
    Cross,
    UpArrow,
    SizeNWSE,
    SizeNESW,
    SizeWE,
    SizeNS,
    SizeAll,
    No,
    Hand,
    AppStarting,  // the arrow with the working sign
    Help,
    Resource,  // a picture from the resources
};

class HostCursor {
  public:
    // The arrow.
    HostCursor();
    explicit HostCursor(HostCursorShape shape);
    ~HostCursor();
    HostCursor(const HostCursor&);
    HostCursor& operator=(const HostCursor&);

    // The null cursor: no pointer.
    static HostCursor Null();
    // The shape of a conventional system cursor number (32512 the arrow, 32649 the hand, ...);
    // the null cursor for an unknown number.
    static HostCursor FromSystemId(uint32_t id);
    // Cursor resource `id` of the application's resource library, or of the given one; the
    // null cursor when it is missing or its picture does not load.
    static HostCursor FromResource(uint32_t id);
    static HostCursor FromResource(const HostResourceLibrary& library, uint32_t id);

    bool IsNull() const;
    HostCursorShape Shape() const;
    // The resource id of a resource cursor, else 0.
    uint32_t ResourceId() const;
    HostPoint HotSpot() const;
    // Draws the picture of a resource cursor with its top-left corner at `to`, blended by its
    // alpha; the system's shapes have no picture here and draw nothing.
    void Draw(HostCanvas& canvas, XpPoint to) const;

    // Same shape, or the same resource.
    friend bool operator==(const HostCursor& a, const HostCursor& b);

    // Shows the cursor over the capture window, else over the window under the pointer;
    // returns the cursor set before.
    static HostCursor Set(const HostCursor& cursor);
    // The cursor last given to Set.
    static HostCursor Current();
    // The cursor the window shows while the pointer is over it (until it sets another).
    static void SetForWindow(HostWindow& window, const HostCursor& cursor);

    // The wait override, counted: shown while more begins than ends.
    static void BeginWait();
    static void EndWait();
    static bool IsWaiting();
    // The display count: `show` raises it, else it is lowered; the new count. Below 0 the
    // pointer is invisible over every window of the program.
    static int ShowCursor(bool show);
    static int ShowCount();

    // Counts back to their start and the overrides removed (tests).
    static void ResetForTesting();

  private:
    friend class HostCursorAccess;
    struct Impl;
    std::shared_ptr<const Impl> impl_;
};

// The wait cursor for the lifetime of the object.
class HostWaitCursor {
  public:
    HostWaitCursor() { HostCursor::BeginWait(); }
    ~HostWaitCursor() { HostCursor::EndWait(); }
    HostWaitCursor(const HostWaitCursor&) = delete;
    HostWaitCursor& operator=(const HostWaitCursor&) = delete;
};
