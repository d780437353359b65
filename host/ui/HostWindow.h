// The base window of the window-system layer, over a private QWidget. A HostWindow is created
// (Create) and destroyed (Destroy, or its destructor) by its owner in the program; in between
// it has a handle through which posts, sends and timers reach it, and it gets its events as
// typed handlers whose base versions are the default processing. Children and owned windows
// are destroyed with it, each getting OnDestroy. Top-level windows are enabled when their
// explicit flag is on and no modal scope holds them (HostModalScope): a nested dialog cannot
// enable an owner that an outer wait disabled, and every change of the effective state fires
// OnEnable once. The window's own scroll bars move only when the window sets them; the bar
// reports the scroll code and the tracking position. Wheel turns arrive in notches of 120,
// fine deltas summed first.
//
// Threads: every member belongs to the UI thread (debug builds assert it), except Handle(),
// the timer calls of HostMessageTarget and InvalidateFromAnyThread, which are safe from any
// thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/ui/HostCommands.h"
#include "host/ui/HostWindowTypes.h"
#include "host/uicore/HostMessage.h"
#include "host/uicore/HostMessageTarget.h"

class HostCanvas;
class HostIcon;
class HostMenu;
struct HostMenuItem;
class HostWidget;
class QWidget;

class HostWindow : public HostMessageTarget, public HostCommandTarget {
  public:
    HostWindow();
    // Destroys the window when it still exists (without the subclass's OnDestroy, which is
    // gone by then: subclasses that need it call Destroy in their destructors).
    ~HostWindow() override;

    // Creates the window: OnCreate runs before it is shown; -1 from it fails the creation.
    bool Create(const HostCreateParams& params);
    // OnDestroy, then the children and owned windows, then the handle is released and the
    // widget deleted. Nothing happens when the window does not exist.
    void Destroy();
    bool IsCreated() const;

    // The window of a handle, null when the handle is not a live window (UI thread).
    static HostWindow* FromHandle(HostWindowHandle handle);

    void Show(HostShow how);
    bool IsVisible() const;
    bool IsIconic() const;
    bool IsZoomed() const;

    // Sets the outer rectangle: parent client coordinates for a child, the screen for a top
    // level (OnWindowPosChanging may change it first).
    void Move(const HostRect& rect);
    HostRect GetWindowRect() const;  // screen coordinates, frame included
    HostRect GetClientRect() const;  // (0, 0, client width, client height)
    // The client size of a top-level window; for a child the same as Move with its position.
    void SetClientSize(int width, int height);
    // A top level centred over another window (or its monitor's work area without one).
    void CenterOver(const HostWindow* other);
    HostPoint ClientToScreen(HostPoint point) const;
    HostPoint ScreenToClient(HostPoint point) const;

    // The caption of a top level, the text of a control.
    virtual void SetText(std::u16string_view text);
    virtual std::u16string GetText() const;

    // Top level: the explicit flag of the effective state (modal scopes also count). Child:
    // its own enabled state.
    void Enable(bool enable);
    bool IsEnabled() const;

    void SetFocus();
    // The window that owns the keyboard focus; none when no window of the program has it.
    static HostWindowHandle GetFocus();
    // Inside OnSetFocus: the window that lost the focus to this one (none when it came from
    // outside the program).
    static HostWindowHandle GetPreviousFocus();
    static void ClearFocus();

    void SetCapture();
    static void ReleaseCapture();
    bool HasCapture() const;
    static HostWindow* GetCapture();

    // Asks for a paint of the rectangle (client coordinates; null: everything).
    void Invalidate(const HostRect* rect = nullptr, bool erase = false);
    // Paints what is invalid now.
    void UpdateNow();
    // False: the window paints nothing until it is true again, then it paints all of itself once.
    void SetRedraw(bool redraw);
    bool IsRedrawOn() const;
    // Posts one invalidation of the whole client area to the window, at most one waiting at a
    // time. Safe from any thread; false when the window does not exist.
    static bool InvalidateFromAnyThread(HostWindowHandle window, bool erase = false);
    // Moves the painted client pixels by (dx, dy); the uncovered part is invalidated.
    void ScrollContents(int dx, int dy);

    // The window's own scroll bars (styles kHScroll and kVScroll make them possible). Returns
    // the position as the bar then reports it.
    int SetScrollInfo(HostBar bar, const HostScrollInfo& info, bool redraw = true);
    HostScrollInfo GetScrollInfo(HostBar bar) const;
    int SetScrollPos(HostBar bar, int pos, bool redraw = true);
    int GetScrollPos(HostBar bar) const;
    void ShowScrollBar(HostBar bar, bool show);
    void ShowScrollBars(bool horizontal, bool vertical);
    bool IsScrollBarVisible(HostBar bar) const;

    HostPlacement GetPlacement() const;
    void SetPlacement(const HostPlacement& placement);

    // Window icons (the big and the small one are merged into one multi-size icon).
    void SetIcons(const HostIcon& big, const HostIcon& small);
    // 255 opaque.
    void SetOpacity(uint8_t alpha);
    void SetShape(const HostShape& shape);

    HostWindow* GetParent() const;
    // The top-level window this window lies in (itself for a top level).
    HostWindow* GetTopLevel();
    // The child window with the control id, searched among the direct children.
    HostWindow* GetDlgItem(uint32_t id) const;
    uint32_t GetControlId() const;
    uint32_t GetStyle() const;
    bool IsTopLevel() const;
    bool IsDescendantOf(const HostWindow& other) const;
    // The X11 window id of a top-level window under xcb, else 0.
    uint64_t NativeId() const;

    // Asks OnGetMinMaxInfo again and applies its limits.
    void UpdateMinMax();

    // Frames of top-level windows (HostWindowFrame.cpp). ModifyStyle changes the frame bits
    // (kCaption to kMaximizeBox, kClientEdge, kToolWindow, kPopup, kTopMost) and recomputes the
    // frame, keeping the handle, the children, the visibility and the client size; false for a
    // child.
    bool ModifyStyle(uint32_t remove, uint32_t add);
    // The window manager moves or resizes the window (by HostSizingEdge sides) from the left
    // button's press that is going on; false when it refuses or no press is going on.
    bool BeginSystemMove();
    bool BeginSystemResize(uint32_t edges);
    // The outer rectangle of a top-level window of `style` whose client area is `client`: with
    // the margins the window manager last reported for that kind of frame, else estimated from
    // the metrics.
    static HostRect AdjustWindowRect(const HostRect& client, uint32_t style);
    // The program's active top-level window; null when another program's is active.
    static HostWindow* GetActiveWindow();

    // The widget that takes children and paints (the client area); null before Create.
    QWidget* ClientWidget() const;
    // The outer widget (the window itself); null before Create.
    QWidget* OuterWidget() const;
    // The window a widget belongs to: the nearest HostWindow at or above it; null when none.
    static HostWindow* FromWidget(const QWidget* widget);

    // Sends a notification code from this control to its parent's OnCommand.
    void NotifyParent(HostNotifyCode code);
    // Sends a notification record to the parent's OnNotify; its result. The control's own
    // OnReflectedNotify sees it first and may keep it from the parent.
    intptr_t NotifyParent(HostNotification& notification);

    // The broadcasts: to this window, then its descendants.
    void BroadcastDisplayChange();
    void BroadcastSettingChange();

  protected:
    intptr_t OnMessage(HostMessage& message) override;

    // The widget a control stands on, made in OnCreateWidget; null makes the plain window.
    // Called once by Create with the widget's parent.
    virtual QWidget* OnCreateWidget(QWidget* parent);
    // The widget is adopted when it was made elsewhere (a Qt widget a Part embeds).
    bool CreateAround(const HostCreateParams& params, QWidget* widget);

    virtual int OnCreate();
    virtual void OnDestroy();
    // Frames and plain windows: Destroy. Dialogs: the cancel command.
    virtual void OnClose();
    virtual void OnPaint(HostCanvas& canvas);
    // The default fills the client area with the window's background colour; true when erased.
    virtual bool OnEraseBackground(HostCanvas& canvas);
    virtual void OnSize(HostSizeKind kind, int cx, int cy);
    virtual void OnMove(int x, int y);
    virtual void OnGetMinMaxInfo(HostMinMaxInfo& info);
    // A resize by the user (the window manager's), before OnSize: `edges` are the sides that
    // moved (HostSizingEdge), `rect` the new outer rectangle; a changed rectangle is applied at
    // once.
    virtual void OnSizing(uint32_t edges, HostRect& rect);
    virtual void OnWindowPosChanging(HostWindowPos& pos);
    virtual void OnMouseDown(HostMouseButton button, const HostMouse& mouse);
    virtual void OnMouseUp(HostMouseButton button, const HostMouse& mouse);
    virtual void OnMouseDoubleClick(HostMouseButton button, const HostMouse& mouse);
    virtual void OnMouseMove(const HostMouse& mouse);
    virtual void OnMouseLeave();
    virtual void OnCaptureLost();
    // One call per notch (delta +120 or -120); false passes it to the parent.
    virtual bool OnMouseWheel(const HostMouse& mouse, int delta);
    // True when the key was used.
    virtual bool OnKeyDown(HostKey key, HostModifiers modifiers);
    virtual bool OnKeyUp(HostKey key, HostModifiers modifiers);
    virtual bool OnChar(char16_t ch);
    // The keys this window wants inside a dialog (HostWantedKeys).
    virtual uint32_t WantedKeys() const;
    // Pre-translation, from the focus window up to its top level, before the window gets the
    // input: true eats it.
    virtual bool PreTranslateInput(HostInput& input);
    // The default asks the parent first, then sets the window's class cursor. True when set.
    virtual bool OnSetCursor(const HostHitArea& area);
    // `screen` is (-1, -1) when the keyboard asked. The default passes it to the parent.
    virtual void OnContextMenu(HostWindow* from, HostPoint screen);
    virtual void OnTimer(uint32_t id);
    // `bar` is null for the window's own bar, else the control (a slider) that scrolled.
    virtual void OnHScroll(HostScrollCode code, int trackPos, HostWindow* bar);
    virtual void OnVScroll(HostScrollCode code, int trackPos, HostWindow* bar);
    // Commands and control notifications (a menu, an accelerator, a control, a posted
    // kCommand). The default routes commands (code kMenu or kClicked, and kAccelerator
    // without a control) through RouteCommand; other notifications go nowhere.
    virtual void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from);
    // A control's notification record; true when handled, with `result` its answer.
    virtual bool OnNotify(HostNotification& notification, intptr_t& result);
    // A notification this control sends its parent, offered to the control itself first: true
    // when the control answered it (`result`), and the parent does not hear it.
    virtual bool OnReflectedNotify(HostNotification& notification, intptr_t& result);
    virtual void OnSetFocus();
    virtual void OnKillFocus();
    virtual void OnEnable(bool enabled);
    virtual void OnActivate(bool active);
    // The caption's active look has no counterpart on the window systems here: plumbing only.
    virtual void OnNcActivate(bool active);
    // True when handled; the default handles Close (OnClose), Minimize, Maximize and Restore.
    virtual bool OnSysCommand(HostSysCommand command, intptr_t lParam);
    virtual void OnDisplayChange();
    virtual void OnSettingChange();
    // The system's power and session events, for windows signed up with HostSystemEvents:
    // HostPowerEvent and HostSessionEvent values.
    virtual void OnPowerBroadcast(uint32_t event);
    virtual void OnSessionChange(uint32_t event);

    // Menus this window owns (HostMenuView): before a popup is shown, with its position in the
    // menu it opens from (0 for the tracked menu itself), before the update handlers run; the
    // item under the pointer or keyboard (HostMenuSelect); the size and the painting of an
    // owner-drawn item (HostOwnerDraw's state bits). The defaults do nothing; an owner-drawn item
    // that nobody measures gets the size of its text.
    virtual void OnInitMenuPopup(HostMenu& menu, int index, bool systemMenu);
    virtual void OnMenuSelect(const HostMenuSelect& select);
    virtual void OnMeasureMenuItem(const HostMenuItem& item, HostSize& size);
    virtual void OnDrawMenuItem(HostCanvas& canvas, const HostMenuItem& item, const HostRect& rect,
                                uint32_t state);

  private:
    // The layer's own code (widgets, the input filter, dialogs, controls) reaches the handlers
    // through HostWindowAccess.
    friend class HostWindowAccess;
    struct State;

    bool Attach(const HostCreateParams& params, QWidget* widget);
    void ChangeModalCount(int delta);
    void ApplyEffectiveEnable();
    void ApplyMinMax();

    std::unique_ptr<State> state_;
};
