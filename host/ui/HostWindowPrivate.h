// The inside of HostWindow for the sources of host/ui: its state, the QWidget that carries a
// window (HostWidget: the outer window, its client area, or both), the filter on widgets made
// elsewhere (controls, adopted widgets), and HostWindowAccess, through which the layer's own
// code reaches the windows' handlers. Shows Qt types; never included by a public header. UI
// thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "host/ui/HostWindow.h"

class QScrollBar;

struct HostScrollBarState {
    QScrollBar* bar = nullptr;  // a child of the outer widget; null without the style
    HostScrollInfo info{HostScrollInfo::kAll, 0, 0, 0, 0, 0};
    bool shown = false;
    bool tracking = false;  // the thumb is being dragged
};

struct HostWindow::State {
    QPointer<QWidget> outer;   // the window
    QPointer<QWidget> client;  // the client area: the outer widget unless bars or an edge
    bool ownWidgets = false;   // HostWidgets made by Create, not a control's widget
    bool dialog = false;       // a dialog's top-level window
    HostWindow* parent = nullptr;
    std::vector<HostWindow*> children;  // children and owned windows, in creation order
    uint32_t style = 0;
    uint32_t id = 0;
    bool created = false;
    bool destroying = false;
    bool explicitEnabled = true;
    bool focused = false;  // OnSetFocus was the last focus handler it had
    int modalCount = 0;
    bool reportedEnabled = true;  // the effective state OnEnable last reported
    HostScrollBarState bars[2];
    int wheelRemainder = 0;
    HostPlacement placement;  // where the platform has no global positions
    bool placementStored = false;
    int background = 5;  // a system colour number; -1: no erase
    Qt::CursorShape classCursor = Qt::ArrowCursor;
    HostSizeKind sizeKind = HostSizeKind::Restored;
    HostRect appliedMargins;  // the frame margins the size limits were computed with
    // The outer rectangle a resizable top-level was last given, kept while nothing else
    // resizes it: the frame is unknown until the window manager has framed the window (no
    // margins), so the client size is made good whenever the margins change. `client` is the
    // client size computed with `margins`; the position follows the window's moves.
    struct KeptOuter {
        bool active = false;
        HostRect rect;
        QMargins margins;
        QSize client;
    } kept;
    HostRect lastOuter;  // the outer rectangle the last resize or move left
};

// The widget of a window made by Create. Role Outer is the window with its bars and edge
// around an inner Client; Both is a window without them. Events go to the window's handlers;
// once the window is destroyed (Detach) they do nothing.
class HostWidget final : public QWidget {
  public:
    enum class Role { Outer, Client, Both };
    HostWidget(HostWindow& window, Role role, QWidget* parent, Qt::WindowFlags flags);
    ~HostWidget() override;

    void Detach() { window_ = nullptr; }
    HostWindow* Window() const { return window_; }
    bool IsClient() const { return role_ != Role::Outer; }
    bool IsOuter() const { return role_ != Role::Client; }
    // Places the client area and the bars inside the outer widget.
    void LayOut();

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    HostWindow* window_;
    Role role_;
};

// The scroll code of a Qt slider action (QAbstractSlider::SliderAction); false for the actions
// that have none.
bool HostScrollCodeOfSliderAction(int action, HostScrollCode* code);

class HostWindowAccess {
  public:
    static HostWindow::State& StateOf(HostWindow& window) { return *window.state_; }
    static const HostWindow::State& StateOf(const HostWindow& window) { return *window.state_; }

    // Makes the window over a widget made elsewhere (controls).
    static bool Attach(HostWindow& window, const HostCreateParams& params, QWidget* widget) {
        return window.Attach(params, widget);
    }

    static void Paint(HostWindow& window, QPaintEvent& event, QWidget& on);
    static void Mouse(HostWindow& window, QMouseEvent& event, QWidget& on);
    static void Wheel(HostWindow& window, QWheelEvent& event, QWidget& on);
    // True when the window used the key.
    static bool Key(HostWindow& window, QKeyEvent& event);
    // The focus came or went; the window that lost it is the next one's previous focus.
    static void Focus(HostWindow& window, bool in);
    static void Enter(HostWindow& window);
    static void Leave(HostWindow& window) { window.OnMouseLeave(); }
    static void ContextMenu(HostWindow& window, QContextMenuEvent& event, QWidget& on);
    static void ClientResized(HostWindow& window);
    static void Moved(HostWindow& window);
    // After a move, resize or change of state of a top-level: the kept outer size is made good
    // for the frame margins known now; a resize to another size ends the keeping.
    static void KeepOuterSize(HostWindow& window, bool resized);
    static void WindowStateChanged(HostWindow& window);
    // A resize that came from the window system (not the program's own): OnSizing with the
    // sides that moved, and its rectangle applied.
    static void UserSized(HostWindow& window);
    // Keeps the frame margins the window manager reports for the window's kind of frame.
    static void FrameReported(const HostWindow& window);
    static void Activated(HostWindow& window, bool active) {
        window.OnNcActivate(active);
        window.OnActivate(active);
    }
    // The capture ends (OnCaptureLost) when its holder is the window or lies inside it (within
    // its top level): the window hides, is disabled or, as a top level, deactivates.
    static void LoseCaptureWithin(HostWindow& window);
    static void CloseAsked(HostWindow& window) {
        if (!window.OnSysCommand(HostSysCommand::Close, 0)) {
            window.OnClose();
        }
    }
    static void BarAction(HostWindow& window, HostBar bar, int action);
    static void BarReleased(HostWindow& window, HostBar bar, bool thumb);

    static void Command(HostWindow& to, uint32_t id, HostNotifyCode code, HostWindow* from) {
        to.OnCommand(id, code, from);
    }
    static bool Notify(HostWindow& to, HostNotification& n, intptr_t& result) {
        return to.OnNotify(n, result);
    }
    static void InitMenuPopup(HostWindow& owner, HostMenu& menu, int index, bool systemMenu) {
        owner.OnInitMenuPopup(menu, index, systemMenu);
    }
    static void MenuSelect(HostWindow& owner, const HostMenuSelect& select) {
        owner.OnMenuSelect(select);
    }
    static void MeasureMenuItem(HostWindow& owner, const HostMenuItem& item, HostSize& size) {
        owner.OnMeasureMenuItem(item, size);
    }
    static void DrawMenuItem(HostWindow& owner, HostCanvas& canvas, const HostMenuItem& item,
                             const HostRect& rect, uint32_t state) {
        owner.OnDrawMenuItem(canvas, item, rect, state);
    }
    static bool PreTranslate(HostWindow& window, HostInput& input) {
        return window.PreTranslateInput(input);
    }
    static uint32_t WantedKeys(const HostWindow& window) { return window.WantedKeys(); }
    static void Scroll(HostWindow& window, HostBar bar, HostScrollCode code, int pos,
                       HostWindow* from) {
        bar == HostBar::Horizontal ? window.OnHScroll(code, pos, from)
                                   : window.OnVScroll(code, pos, from);
    }
    static void DisplayChanged(HostWindow& window) { window.OnDisplayChange(); }
    static void SettingChanged(HostWindow& window) { window.OnSettingChange(); }
    static void ChangeModalCount(HostWindow& window, int delta) { window.ChangeModalCount(delta); }
    static void Close(HostWindow& window) { window.OnClose(); }

    // Every live window (UI thread), top levels in creation order first.
    static std::vector<HostWindow*> TopLevels();
    // True when the show of an owned top-level waits until the window manager has its owner
    // back from a style change (then it is shown as asked).
    static bool WaitsForOwner(HostWindow& window, HostShow how);
};

// The widget's flags for a top-level window's style; the frame around a top-level window's
// client area (0 until the window manager has reported it, and for a frameless window).
Qt::WindowFlags HostTopLevelFlags(uint32_t style, bool dialog);
QMargins HostFrameMargins(const QWidget& widget);
// The margins the window manager last reported for the frame of a top level of `style`; false
// when none has been reported.
bool HostReportedFrameMargins(uint32_t style, QMargins* margins);

// Gives a top level new window flags: a shown window under xcb keeps its X window mapped and its
// kind (the hints change in place); another takes them as QWidget::setWindowFlags gives them,
// hidden.
void HostSetTopLevelFlags(QWidget& widget, Qt::WindowFlags flags);

// Tells a window made over another widget (a control) of that widget's focus changes.
void HostWatchControlWidget(QWidget& widget);

// The mouse-key flags of Qt's buttons and modifiers.
uint32_t HostMouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
HostModifiers HostKeyModifiers(Qt::KeyboardModifiers modifiers);
// The key code of a Qt key (the keypad ones by the modifier); None when it has none.
HostKey HostKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers);
// The Qt key and the text a key press of the code gives (the driver's synthetic keys).
int HostKeyToQt(HostKey key);
