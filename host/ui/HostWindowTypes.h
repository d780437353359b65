// The values that windows of the window-system layer take and hand to their handlers: creation
// parameters and styles, show commands, mouse records with the mouse-key flags, scroll bars and
// their codes, placement, minimum and maximum tracking sizes, input records for
// pre-translation, and notifications of controls. The numbers are the conventional ones
// (show commands, scroll codes, notification codes, system commands), so that the tables of the
// windows keep their values. Plain values: safe from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "host/uicore/HostGeometry.h"
#include "host/uicore/HostKeys.h"
#include "host/uicore/HostWindowHandle.h"

class HostWindow;

// Style flags of a window. A window without Child is a top-level window; its owner (the parent
// given at creation) keeps it above itself and destroys it with itself.
struct HostStyle {
    static constexpr uint32_t kChild = 0x0001;
    static constexpr uint32_t kVisible = 0x0002;
    static constexpr uint32_t kDisabled = 0x0004;
    static constexpr uint32_t kCaption = 0x0010;
    static constexpr uint32_t kSysMenu = 0x0020;
    static constexpr uint32_t kResizable = 0x0040;  // a sizing border
    static constexpr uint32_t kMinimizeBox = 0x0080;
    static constexpr uint32_t kMaximizeBox = 0x0100;
    static constexpr uint32_t kHScroll = 0x0200;     // the window's own horizontal bar
    static constexpr uint32_t kVScroll = 0x0400;     // and vertical bar
    static constexpr uint32_t kClientEdge = 0x0800;  // a sunken border around the client area
    static constexpr uint32_t kToolWindow = 0x1000;  // a floating tool window: small caption
    static constexpr uint32_t kPopup = 0x2000;       // a frameless top-level window
    static constexpr uint32_t kTopMost = 0x4000;
    static constexpr uint32_t kNoActivate = 0x8000;    // never takes the activation
    static constexpr uint32_t kOpaquePaint = 0x10000;  // OnPaint covers everything: no erase
    static constexpr uint32_t kTabStop = 0x20000;      // a control that Tab reaches
    // The vertical bar at the left edge, the window itself laid out left to right: how a
    // scrolling window stands in a right-to-left layout.
    static constexpr uint32_t kLeftScrollBar = 0x40000;
    // A framed, resizable main window.
    static constexpr uint32_t kOverlapped =
        kCaption | kSysMenu | kResizable | kMinimizeBox | kMaximizeBox;
};

// The sides of a window a resize moves (a system resize's edges, OnSizing's sides).
struct HostSizingEdge {
    static constexpr uint32_t kLeft = 0x1;
    static constexpr uint32_t kTop = 0x2;
    static constexpr uint32_t kRight = 0x4;
    static constexpr uint32_t kBottom = 0x8;
};

struct HostCreateParams {
    HostWindow* parent = nullptr;  // the parent of a child window, the owner of a top-level one
    HostRect rect;                 // parent client coordinates, or the screen for a top level
    uint32_t style = 0;
    uint32_t controlId = 0;
    std::u16string text;
};

// Show commands, with their conventional values.
enum class HostShow : int {
    Hide = 0,
    Normal = 1,
    Minimized = 2,
    Maximized = 3,
    NoActivate = 4,
    Show = 5,
    Minimize = 6,
    Restore = 9,
};

// The saved state of a top-level window: its rectangle when neither minimised nor maximised,
// in the work-area coordinates of its monitor (the work area's top-left corner is (0, 0)), and
// how it is shown (Normal, Minimized or Maximized).
struct HostPlacement {
    HostShow showCommand = HostShow::Normal;
    HostRect normalRect;

    friend bool operator==(const HostPlacement&, const HostPlacement&) = default;
};

// Limits a top-level window's size (outer window sizes, frame included).
struct HostMinMaxInfo {
    HostSize minTrackSize;
    HostSize maxTrackSize;  // 0 x 0: no limit
};

// A window position about to be set by Move; the handler may change it.
struct HostWindowPos {
    HostRect rect;  // parent client coordinates, or the screen for a top level
};

enum class HostSizeKind { Restored = 0, Minimized = 1, Maximized = 2 };

enum class HostMouseButton { Left, Right, Middle, X1, X2 };

// A mouse event: the point in the receiving window's client coordinates, the mouse-key flags
// of HostModifiers (buttons, Shift, Ctrl; Alt at its own bit) and the event's time in
// milliseconds.
struct HostMouse {
    HostPoint point;
    uint32_t flags = 0;
    uint32_t time = 0;
};

// The scroll codes of scroll-bar notifications.
enum class HostScrollCode : int {
    LineUp = 0,  // line left
    LineDown = 1,
    PageUp = 2,
    PageDown = 3,
    ThumbPosition = 4,
    ThumbTrack = 5,
    Top = 6,  // left
    Bottom = 7,
    EndScroll = 8,
};

enum class HostBar { Horizontal = 0, Vertical = 1 };

// A scroll bar's state. The mask says which fields SetScrollInfo takes.
struct HostScrollInfo {
    static constexpr uint32_t kRange = 0x1;
    static constexpr uint32_t kPage = 0x2;
    static constexpr uint32_t kPos = 0x4;
    static constexpr uint32_t kTrackPos = 0x10;
    static constexpr uint32_t kAll = kRange | kPage | kPos | kTrackPos;

    uint32_t mask = kAll;
    int32_t min = 0;
    int32_t max = 0;
    uint32_t page = 0;
    int32_t pos = 0;
    int32_t trackPos = 0;
};

// What lies under the cursor (the hit-test values): the client area, or the caption.
struct HostHitArea {
    static constexpr int kClient = 1;
    static constexpr int kCaption = 2;
    int hit = kClient;
    HostWindow* window = nullptr;  // the window under the cursor
};

// The system commands a window gets from its frame and keyboard.
enum class HostSysCommand : uint32_t {
    Minimize = 0xF020,
    Maximize = 0xF030,
    Close = 0xF060,
    KeyMenu = 0xF100,
    Restore = 0xF120,
};

// Input as the pre-translation sees it, before the window that would get it.
struct HostInput {
    enum class Kind { KeyDown, KeyUp, MouseDown, MouseUp, MouseDoubleClick, MouseMove, Wheel };
    Kind kind = Kind::KeyDown;
    HostWindow* target = nullptr;  // the window it is for (the focus window for keys)
    HostKey key = HostKey::None;
    HostModifiers modifiers;  // keyboard modifiers, and the buttons for mouse input
    HostMouseButton button = HostMouseButton::Left;
    HostPoint point;   // client coordinates of the target
    HostPoint screen;  // screen coordinates
    int wheelDelta = 0;
    uint32_t time = 0;
    bool autoRepeat = false;
};

// Keys a control wants for itself inside a dialog (the dialog then does not act on them).
struct HostWantedKeys {
    static constexpr uint32_t kArrows = 0x1;
    static constexpr uint32_t kTab = 0x2;
    static constexpr uint32_t kAllKeys = 0x4;  // Enter and Esc too
    static constexpr uint32_t kChars = 0x80;
    static constexpr uint32_t kReturn = 0x1000;  // Enter only (a multi-line edit's new line)
};

// Notification codes of controls, carried by OnCommand.
using HostNotifyCode = uint32_t;
struct HostNotify {
    static constexpr HostNotifyCode kClicked = 0;          // buttons
    static constexpr HostNotifyCode kDoubleClicked = 5;    // owner-drawn buttons
    static constexpr HostNotifyCode kSetFocus = 0x0100;    // edits
    static constexpr HostNotifyCode kKillFocus = 0x0200;   // edits
    static constexpr HostNotifyCode kChange = 0x0300;      // edits
    static constexpr HostNotifyCode kSelChange = 1;        // combo and list boxes
    static constexpr HostNotifyCode kListDoubleClick = 2;  // list boxes
    static constexpr HostNotifyCode kComboSetFocus = 3;    // combo boxes
    static constexpr HostNotifyCode kComboKillFocus = 4;   // combo boxes
    static constexpr HostNotifyCode kEditChange = 5;       // combo boxes with an edit
    static constexpr HostNotifyCode kDropDown = 7;         // combo boxes: the list opens
    static constexpr HostNotifyCode kCloseUp = 8;          // and closes
    static constexpr HostNotifyCode kSelEndOk = 9;         // an item chosen from the list
    static constexpr HostNotifyCode kAccelerator = 1;      // a command from an accelerator
    static constexpr HostNotifyCode kMenu = 0;             // a command from a menu
};

// The item a shown menu has under the pointer or the keyboard, or the end of the menu.
struct HostMenuSelect {
    uint32_t id = 0;      // the command; for a sub-menu entry its position
    bool popup = false;   // the item opens a sub-menu
    bool closed = false;  // the menu closed: no item
};

// The state bits an owner-drawn item is painted with.
struct HostOwnerDraw {
    static constexpr uint32_t kSelected = 0x0001;
    static constexpr uint32_t kGrayed = 0x0002;
    static constexpr uint32_t kDisabled = 0x0004;
    static constexpr uint32_t kChecked = 0x0008;
    static constexpr uint32_t kFocus = 0x0010;
    static constexpr uint32_t kHot = 0x0040;
    static constexpr uint32_t kNoAccel = 0x0100;      // hide the "&" prefixes
    static constexpr uint32_t kNoFocusRect = 0x0200;  // no focus rectangle (mouse use)
};

// A notification record of a control, handed to the parent's OnNotify.
struct HostNotification {
    HostWindow* from = nullptr;
    uint32_t idFrom = 0;
    int32_t code = 0;
};

// The spin control's "position changing" record: the parent may refuse the change.
struct HostSpinNotification : HostNotification {
    static constexpr int32_t kDeltaPos = -722;
    int32_t pos = 0;  // the position before the change
    int32_t delta = 0;
};

// Conventional dialog results and control ids.
struct HostDialogId {
    static constexpr uint32_t kOk = 1;
    static constexpr uint32_t kCancel = 2;
    static constexpr uint32_t kAbort = 3;
    static constexpr uint32_t kRetry = 4;
    static constexpr uint32_t kIgnore = 5;
    static constexpr uint32_t kYes = 6;
    static constexpr uint32_t kNo = 7;
};

// A window's shape: the whole rectangle, an ellipse in it, or its client rectangle's region
// given by rectangles.
struct HostShape {
    enum class Kind { None, Ellipse };
    Kind kind = Kind::None;
    HostRect rect;  // client coordinates
    static HostShape Ellipse(const HostRect& r) { return {Kind::Ellipse, r}; }
};
