/*
 * Implements the window object on top of Qt widgets: creation and destruction, showing and
 * placing, enabling, focus, mouse capture, scroll bars, messages and the default handlers. Attach
 * builds or adopts the widgets and enters the window in maps by handle and by widget; Destroy
 * takes the entries out again and returns the state to what a new Create needs. Most methods do
 * nothing until the window is created. Handles, not pointers, stand for windows in messages,
 * capture and focus, so one that is gone is found as null. A top-level window's outer rectangle is
 * kept apart from Qt's size, since the frame becomes known only after the window is shown.
 */
#include "host/ui/HostWindow.h"

#include <QApplication>
#include <QBitmap>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QWindow>

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostIcon.h"
#include "host/ui/HostIconPrivate.h"
#include "host/ui/HostMetrics.h"
#include "host/ui/HostQt.h"
#include "host/ui/HostScrollBarPrivate.h"
#include "host/ui/HostWindowPrivate.h"
#include "host/uicore/HostDisplay.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"

namespace {

// The windows by handle and by widget; UI thread only.
std::unordered_map<uint64_t, HostWindow*>& Windows() {
    static std::unordered_map<uint64_t, HostWindow*> windows;
    return windows;
}
// The outer and the client widget both have an entry, so FromWidget finds the window from either;
// for a window with one widget the two entries are the same.
std::unordered_map<const QWidget*, HostWindow*>& Widgets() {
    static std::unordered_map<const QWidget*, HostWindow*> widgets;
    return widgets;
}
// Top-level windows in creation order.
std::vector<HostWindow*>& TopLevelList() {
    static std::vector<HostWindow*> list;
    return list;
}
// One holder for the whole program, kept as a handle: once its window has left the handle map,
// GetCapture gives null.
HostWindowHandle& CaptureHolder() {
    static HostWindowHandle capture;
    return capture;
}

// The widget's flags for a top-level window's style.
Qt::WindowFlags TopLevelFlags(uint32_t style, bool dialog) {
    Qt::WindowFlags flags;
    if (style & HostStyle::kPopup) {
        // A frameless tool window is its owner's transient: the window manager keeps it above
        // the owner, in whatever layer the owner stands (a full-screen one too).
        flags = (style & HostStyle::kNoActivate)   ? Qt::ToolTip
                : (style & HostStyle::kToolWindow) ? Qt::Tool
                                                   : Qt::Window;
        flags |= Qt::FramelessWindowHint;
    } else {
        flags = (style & HostStyle::kToolWindow) ? Qt::Tool : dialog ? Qt::Dialog : Qt::Window;
        // Turns off Qt's default title bar and buttons, so that just those the style asks for are
        // added below. For a pop-up the caption and button styles have no effect.
        flags |= Qt::CustomizeWindowHint;
        if (style & HostStyle::kCaption) {
            flags |= Qt::WindowTitleHint;
        }
        if (style & HostStyle::kSysMenu) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        }
        if (style & HostStyle::kMinimizeBox) {
            flags |= Qt::WindowMinimizeButtonHint;
        }
        if (style & HostStyle::kMaximizeBox) {
            flags |= Qt::WindowMaximizeButtonHint;
        }
    }
    if (style & HostStyle::kTopMost) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    if (style & HostStyle::kNoActivate) {
        flags |= Qt::WindowDoesNotAcceptFocus;
    }
    return flags;
}

// The frame around a top-level window's client area: (left, top, right, bottom), 0 until the
// window manager has reported it.
QMargins FrameMargins(const QWidget& w) {
    // A frameless window has none, whatever the platform still remembers of an earlier frame.
    if (!w.isWindow() || (w.windowFlags() & Qt::FramelessWindowHint)) {
        return {};
    }
    const QRect frame = w.frameGeometry();
    const QRect client = w.geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                    frame.right() - client.right(), frame.bottom() - client.bottom());
}

// On Wayland a program can neither learn nor set where its windows stand on the screen. The prefix
// also takes in platform names such as wayland-egl.
bool HasGlobalPositions() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// The offset of a monitor's work area from its rectangle, for the rectangle's monitor.
HostPoint WorkAreaOffset(const HostRect& rect) {
    IHostDisplay* display = IHostDisplay::Installed();
    if (display == nullptr) {
        return {};
    }
    const std::vector<HostMonitor> monitors = display->Monitors();
    const int index = display->MonitorFromRect(rect);
    if (index < 0 || index >= static_cast<int>(monitors.size())) {
        return {};
    }
    const HostMonitor& m = monitors[static_cast<size_t>(index)];
    // With a panel 40 high along the top of the monitor this is (0, 40). Without a display or a
    // matching monitor the offset is zero and positions pass unchanged.
    return {m.workArea.left - m.rect.left, m.workArea.top - m.rect.top};
}

HostRect Offset(HostRect r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

}  // namespace

Qt::WindowFlags HostTopLevelFlags(uint32_t style, bool dialog) {
    return TopLevelFlags(style, dialog);
}

QMargins HostFrameMargins(const QWidget& widget) {
    return FrameMargins(widget);
}

// The state is made with the object and stays for its whole life, so methods may read it before
// Create and after Destroy; `created` tells whether there are widgets behind it.
HostWindow::HostWindow() : state_(std::make_unique<State>()) {}

// By now the derived parts are gone, so OnDestroy and the other virtual calls made from here reach
// HostWindow's own versions. A derived class that needs its OnDestroy must be destroyed before
// this, at the latest from its own destructor.
HostWindow::~HostWindow() {
    Destroy();
}

bool HostWindow::Create(const HostCreateParams& params) {
    return Attach(params, nullptr);
}

// Takes the widget over: it gets the parent and flags the style asks for, and Destroy deletes it
// later. If Attach refuses at its first checks, the widget has not been touched and stays with the
// caller.
bool HostWindow::CreateAround(const HostCreateParams& params, QWidget* widget) {
    return Attach(params, widget);
}

// A derived control returns its own widget here. Null makes Attach build HostWidgets. The argument
// is the parent's client widget for a child and null for a top-level window.
QWidget* HostWindow::OnCreateWidget(QWidget*) {
    return nullptr;
}

// Refuses a second creation and a child whose parent is not created. A top-level window given such
// a parent is made without an owner. When OnCreate refuses, Destroy undoes everything and the
// result is false.
bool HostWindow::Attach(const HostCreateParams& params, QWidget* widget) {
    XP_DCHECK(HostUiWait::IsUiThread());
    State& s = *state_;
    if (s.created) {
        return false;
    }
    const bool child = (params.style & HostStyle::kChild) != 0;
    if (child && (params.parent == nullptr || !params.parent->IsCreated())) {
        return false;
    }
    s.style = params.style;
    s.id = params.controlId;
    s.parent = params.parent != nullptr && params.parent->IsCreated() ? params.parent : nullptr;
    // A child sits in its parent's client area, beside the parent's bars. An owned top-level
    // window hangs on the owner's outer widget, which is how Qt learns whose transient it is.
    QWidget* parentWidget = s.parent != nullptr ? s.parent->ClientWidget() : nullptr;
    if (!child && s.parent != nullptr) {
        parentWidget = s.parent->OuterWidget();
    }
    const bool dialog = s.dialog;
    // The handle comes first, so that a control's widget can refer to its window by it.
    const HostWindowHandle handle = OpenHandle();
    Windows()[handle.Value()] = this;

    if (widget == nullptr) {
        widget = OnCreateWidget(child ? parentWidget : nullptr);
    }
    if (widget != nullptr) {
        s.ownWidgets = false;
        // A top-level widget goes through setParent even when its parent is right, because that
        // call is also what gives it the window flags.
        if (widget->parentWidget() != parentWidget || !child) {
            widget->setParent(parentWidget, child ? Qt::Widget : TopLevelFlags(s.style, dialog));
        }
        s.outer = widget;
        s.client = widget;
    } else {
        s.ownWidgets = true;
        // Two widgets are needed only if something stands between the outer bounds and the client
        // area; otherwise one HostWidget takes both roles.
        const bool inner =
            (s.style & (HostStyle::kHScroll | HostStyle::kVScroll | HostStyle::kClientEdge)) != 0;
        auto* outer = new HostWidget(
            *this, inner ? HostWidget::Role::Outer : HostWidget::Role::Both, parentWidget,
            child ? Qt::WindowFlags() : TopLevelFlags(s.style, dialog));
        s.outer = outer;
        s.client = outer;
        if (inner) {
            s.client = new HostWidget(*this, HostWidget::Role::Client, outer, {});
        }
        // Index 0 is the horizontal bar and 1 the vertical one, the same order as the HostBar
        // values used as an index elsewhere.
        for (int b = 0; b < 2; ++b) {
            const uint32_t flag = b == 0 ? HostStyle::kHScroll : HostStyle::kVScroll;
            if (s.style & flag) {
                auto* bar = new HostScrollBar(b == 0 ? Qt::Horizontal : Qt::Vertical, outer);
                // A click on a bar must not take the focus away from the client. The bar starts
                // hidden and without a range; ShowScrollBar and SetScrollInfo change that.
                bar->setFocusPolicy(Qt::NoFocus);
                bar->setTracking(true);
                bar->setRange(0, 0);
                bar->hide();
                const HostBar which = b == 0 ? HostBar::Horizontal : HostBar::Vertical;
                // The lambdas hold a bare pointer to the window, while the bar lives on after
                // Destroy until the event loop deletes it. Destroy therefore cuts the connections.
                QObject::connect(bar, &QAbstractSlider::actionTriggered, bar,
                                 [this, which](int action) {
                                     HostWindowAccess::BarAction(*this, which, action);
                                 });
                QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [this, which] {
                    HostWindowAccess::BarReleased(*this, which, true);
                });
                s.bars[b].bar = bar;
            }
        }
        if (s.style & HostStyle::kOpaquePaint) {
            s.client->setAttribute(Qt::WA_OpaquePaintEvent);
        }
        if (s.style & HostStyle::kLeftScrollBar) {
            // Bars and children keep their left-to-right sense; only the vertical bar moves.
            s.outer->setLayoutDirection(Qt::LeftToRight);
        }
        // Without kTabStop neither a click nor the Tab key gives the focus; SetFocus still does.
        s.client->setFocusPolicy((s.style & HostStyle::kTabStop) ? Qt::StrongFocus : Qt::NoFocus);
        // Without tracking Qt reports moves only while a button is down, and hover and cursor
        // handling would stand still.
        s.client->setMouseTracking(true);
    }
    if (!child) {
        s.outer->setAttribute(Qt::WA_ShowWithoutActivating,
                              (s.style & HostStyle::kNoActivate) != 0);
        // Closing must not delete the widget behind the window's back; its end comes from Destroy.
        s.outer->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    Widgets()[s.outer.data()] = this;
    Widgets()[s.client.data()] = this;
    if (!s.ownWidgets) {
        HostWatchControlWidget(*s.outer);
    }
    // Set before the text, the rectangle and OnCreate, because SetText, Move and most other
    // methods return at once on a window that is not created.
    s.created = true;
    if (s.parent != nullptr) {
        s.parent->state_->children.push_back(this);
    }
    if (!child) {
        TopLevelList().push_back(this);
    }
    if (!params.text.empty()) {
        SetText(params.text);
    }
    // An empty rectangle leaves the place and size to Qt.
    if (!params.rect.IsEmpty()) {
        Move(params.rect);
    }
    // A child uses Qt's own enabled state, a top-level window its explicit flag. The reported
    // state is set as well, so starting disabled causes no OnEnable call and enabling later does.
    if (params.style & HostStyle::kDisabled) {
        if (child) {
            s.outer->setEnabled(false);
        } else {
            s.explicitEnabled = false;
        }
        s.reportedEnabled = false;
    }
    if (OnCreate() == -1) {
        Destroy();
        return false;
    }
    // After OnCreate, so that OnGetMinMaxInfo can use what OnCreate has set up.
    if (!child) {
        ApplyMinMax();
    }
    // Shown last, when the text, place and limits already hold, so the first picture is the
    // finished one.
    if (params.style & HostStyle::kVisible) {
        Show(child ? HostShow::Show : HostShow::Normal);
    } else if (child) {
        s.outer->hide();  // a child without the visible style stays hidden with its parent shown
    }
    return true;
}

// Takes the window down from the outside in: capture, OnDestroy, children, then the map entries
// and widgets. Calls on a window not created or already on its way down return at once, so a
// handler may call it again. At the end the object is ready for another Create.
void HostWindow::Destroy() {
    State& s = *state_;
    if (!s.created || s.destroying) {
        return;
    }
    XP_DCHECK(HostUiWait::IsUiThread());
    s.destroying = true;
    HostApplication* app = HostApplication::Instance();
    const bool mainWindow = app != nullptr && app->MainWindow() == this;
    if (mainWindow) {
        HostMessageQueue::Instance().BeginShutdown();
    }
    // Released while the window is still whole, so its OnCaptureLost can run as usual.
    if (CaptureHolder() == Handle()) {
        ReleaseCapture();
    }
    // The handler still finds the children, the handle and the widgets in place.
    OnDestroy();
    // Children and owned windows, the last made first.
    while (!s.children.empty()) {
        HostWindow* child = s.children.back();
        child->Destroy();
        // A child normally takes itself off the list. One whose own Destroy is already running
        // returns at once and stays on it; it is removed here, or the loop would not end. After
        // the call the pointer is only compared.
        if (!s.children.empty() && s.children.back() == child) {
            s.children.pop_back();
        }
    }
    if (s.parent != nullptr) {
        auto& siblings = s.parent->state_->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        s.parent = nullptr;
    }
    auto& tops = TopLevelList();
    tops.erase(std::remove(tops.begin(), tops.end(), this), tops.end());
    // From here on FromHandle gives null for the old handle, which is what callers test after a
    // handler has run.
    Windows().erase(Handle().Value());
    CloseHandle();
    QWidget* outer = s.outer.data();
    Widgets().erase(outer);
    Widgets().erase(s.client.data());
    for (HostScrollBarState& bar : s.bars) {
        if (bar.bar != nullptr) {
            QObject::disconnect(bar.bar, nullptr, nullptr, nullptr);
        }
        bar = HostScrollBarState{};
    }
    if (s.ownWidgets) {
        // The widgets live on until the event loop deletes them and may still get events.
        // Detaching first means that these, and the hide below, reach no window.
        for (HostWidget* w :
             {dynamic_cast<HostWidget*>(outer), dynamic_cast<HostWidget*>(s.client.data())}) {
            if (w != nullptr) {
                w->Detach();
            }
        }
    }
    if (outer != nullptr) {
        // The widget may be inside one of its own events (a button's click that closes its
        // dialog): it goes when control is back in the event loop.
        QObject::disconnect(outer, nullptr, nullptr, nullptr);
        outer->hide();
        outer->deleteLater();
    }
    s.outer = nullptr;
    s.client = nullptr;
    // The fields a new creation depends on go back to their first values: no modal count, enabled,
    // no children.
    s.created = false;
    s.destroying = false;
    s.modalCount = 0;
    s.explicitEnabled = true;
    s.reportedEnabled = true;
    s.children.clear();
    // Told last, when nothing of the window is left in the lists.
    if (mainWindow) {
        app->MainWindowDestroyed();
    }
}

bool HostWindow::IsCreated() const {
    return state_->created;
}

// Gives null for a handle whose window is gone. Callers compare the result with the address they
// had, to learn whether the window survived a handler.
HostWindow* HostWindow::FromHandle(HostWindowHandle handle) {
    auto it = Windows().find(handle.Value());
    return it != Windows().end() ? it->second : nullptr;
}

// Climbs from an inner widget to the nearest one that belongs to a window, so a part of a control
// finds the control. The climb ends at a top-level widget; otherwise a pop-up's widget would be
// taken for its owner's.
HostWindow* HostWindow::FromWidget(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        auto it = Widgets().find(w);
        if (it != Widgets().end()) {
            return it->second;
        }
        if (w->isWindow()) {
            break;
        }
    }
    return nullptr;
}

// Returns a copy, so windows created or destroyed while a caller goes through it do not change the
// caller's list.
std::vector<HostWindow*> HostWindowAccess::TopLevels() {
    return TopLevelList();
}

// For a child every command but Hide just means visible. For a top-level window the cases that
// break go on to be raised and activated; those that return leave that out. If WaitsForOwner says
// true, nothing is done now.
void HostWindow::Show(HostShow how) {
    XP_DCHECK(HostUiWait::IsUiThread());
    State& s = *state_;
    if (!s.created) {
        return;
    }
    QWidget& w = *s.outer;
    if (!w.isWindow()) {
        w.setVisible(how != HostShow::Hide);
        return;
    }
    if (HostWindowAccess::WaitsForOwner(*this, how)) {
        return;
    }
    switch (how) {
        case HostShow::Hide:
            w.hide();
            return;
        case HostShow::Minimized:
        case HostShow::Minimize:
            w.showMinimized();
            return;
        case HostShow::Maximized:
            w.showMaximized();
            return;
        case HostShow::NoActivate: {
            // The attribute is switched on for this one show and put back, so a later Show
            // activates the window as its style says.
            const bool before = w.testAttribute(Qt::WA_ShowWithoutActivating);
            w.setAttribute(Qt::WA_ShowWithoutActivating, true);
            w.show();
            w.setAttribute(Qt::WA_ShowWithoutActivating, before);
            return;
        }
        case HostShow::Normal:
        case HostShow::Restore:
            w.showNormal();
            break;
        case HostShow::Show:
            w.show();
            break;
    }
    if (!(s.style & HostStyle::kNoActivate)) {
        // The offscreen platform has no stacking to change.
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
            w.raise();
        }
        w.activateWindow();
    }
}

// Qt counts a widget as visible only if its ancestors are shown too, so this is false for a child
// in a hidden parent.
bool HostWindow::IsVisible() const {
    return state_->created && state_->outer->isVisible();
}

bool HostWindow::IsIconic() const {
    return state_->created && state_->outer->isWindow() && state_->outer->isMinimized();
}

bool HostWindow::IsZoomed() const {
    return state_->created && state_->outer->isWindow() && state_->outer->isMaximized();
}

// The rectangle is the outer one: in the parent's client area for a child, with the frame included
// for a top-level window. OnWindowPosChanging may alter it before it is used.
void HostWindow::Move(const HostRect& rect) {
    XP_DCHECK(HostUiWait::IsUiThread());
    State& s = *state_;
    if (!s.created) {
        return;
    }
    HostWindowPos pos{rect};
    OnWindowPosChanging(pos);
    QWidget& w = *s.outer;
    if (!w.isWindow()) {
        w.setGeometry(HostToQRect(pos.rect));
        return;
    }
    QMargins m = FrameMargins(w);
    bool placeClient = (w.windowFlags() & Qt::FramelessWindowHint) != 0;
    if (m.isNull() && w.isVisible() && !placeClient) {
        // Shown but framed anew (after a style change): the frame this kind of window had last
        // time, until the window manager reports this one's; the client area is placed by
        // itself, as the platform does not know the frame yet. (Before the first show the kept
        // outer size makes the client size good once the frame is known.)
        placeClient = HostReportedFrameMargins(s.style, &m);
    }
    // Qt sizes a window without its frame. A rectangle of 800 x 600 with margins of 4 left, 30
    // top, 4 right and 4 bottom gives 792 x 566; a rectangle smaller than its frame gives 0 and
    // not a negative size.
    const QSize size(std::max(0, pos.rect.Width() - m.left() - m.right()),
                     std::max(0, pos.rect.Height() - m.top() - m.bottom()));
    if (!(s.style & HostStyle::kResizable) && !(s.style & HostStyle::kPopup)) {
        w.setFixedSize(size);
    } else {
        // The wish is remembered so that KeepOuterSize can make the size good when the frame
        // becomes known. It is active for resizable windows alone; a pop-up stores it switched
        // off.
        s.kept = {(s.style & HostStyle::kResizable) != 0, pos.rect, m, size};
        w.resize(size);
        // Read back because Qt's size limits may have changed the size asked for, and
        // KeepOuterSize compares with the size the widget really has.
        s.kept.client = w.size();
    }
    if (placeClient) {
        // (A frameless window's client area is the window, whatever frame the platform still
        // remembers from before a style change.)
        w.setGeometry(QRect(QPoint(pos.rect.left + m.left(), pos.rect.top + m.top()), w.size()));
        return;
    }
    w.move(pos.rect.left, pos.rect.top);
}

// Holds the outer size last given while the frame changes around it. Given 800 x 600 before the
// frame was known, the client is 800 x 600 at first; when margins of 4, 30, 4 and 4 arrive it
// shrinks to 792 x 566 and the outer size is 800 x 600 again. `resized` says that the call comes
// from a real resize, so that a client size other than the kept one ends the keeping.
void HostWindowAccess::KeepOuterSize(HostWindow& window, bool resized) {
    HostWindow::State& s = *window.state_;
    QWidget& w = *s.outer;
    if (!s.kept.active || !w.isWindow() ||
        (w.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        return;  // the normal size is not in view
    }
    if (w.size() != s.kept.client) {
        // Resized by the user, the window manager or the program; a move or a change of state
        // may come before the size that goes with it.
        if (resized) {
            s.kept.active = false;
        }
        return;
    }
    const QMargins m = FrameMargins(w);
    const QPoint at = w.geometry().topLeft() - QPoint(m.left(), m.top());
    // The kept rectangle follows the window's position but keeps its own width and height.
    s.kept.rect = {at.x(), at.y(), at.x() + s.kept.rect.Width(), at.y() + s.kept.rect.Height()};
    // A frame once known does not go away: no margins for a moment (a window framed anew after
    // a style change) change nothing.
    if (m == s.kept.margins || (m.isNull() && !(w.windowFlags() & Qt::FramelessWindowHint))) {
        return;
    }
    // Margins and size are stored before the resize, because the resize can bring this function
    // back through resizeEvent; it then finds nothing left to correct.
    s.kept.margins = m;
    s.kept.client = QSize(std::max(0, s.kept.rect.Width() - m.left() - m.right()),
                          std::max(0, s.kept.rect.Height() - m.top() - m.bottom()));
    w.resize(s.kept.client);
    s.kept.client = w.size();
}

// In screen coordinates for children too. Right and bottom lie one past the last pixel, so the
// width is right minus left.
HostRect HostWindow::GetWindowRect() const {
    const State& s = *state_;
    if (!s.created) {
        return {};
    }
    if (s.outer->isWindow()) {
        const QMargins m = FrameMargins(*s.outer);
        return HostFromQRect(s.outer->geometry().marginsAdded(m));
    }
    const QPoint origin = s.outer->mapToGlobal(QPoint(0, 0));
    return {origin.x(), origin.y(), origin.x() + s.outer->width(), origin.y() + s.outer->height()};
}

HostRect HostWindow::GetClientRect() const {
    const State& s = *state_;
    if (!s.created) {
        return {};
    }
    return {0, 0, s.client->width(), s.client->height()};
}

void HostWindow::SetClientSize(int width, int height) {
    State& s = *state_;
    if (!s.created) {
        return;
    }
    QWidget& w = *s.outer;
    // From now on the client size is what was asked for, so a frame that arrives later must not
    // shrink it to save an old outer size.
    s.kept.active = false;
    // The room taken by the edge and the bars. With an outer widget of 200 x 100 and a client of
    // 179 x 79 it is 21 x 21, so asking for 300 x 200 sizes the widget to 321 x 221. The window
    // manager's frame has no part in it.
    const QSize extra = w.size() - s.client->size();
    const QSize size(width + extra.width(), height + extra.height());
    if (w.isWindow() && !(s.style & HostStyle::kResizable) && !(s.style & HostStyle::kPopup)) {
        w.setFixedSize(size);
    } else {
        w.resize(size);
    }
}

// Centres over the other window if it is created and not minimized, else in the work area of the
// monitor this window is on, or of the primary one if it is on none. With no area found the window
// stays where it is.
void HostWindow::CenterOver(const HostWindow* other) {
    State& s = *state_;
    if (!s.created || !s.outer->isWindow()) {
        return;
    }
    HostRect area;
    if (other != nullptr && other->IsCreated() && !other->IsIconic()) {
        area = other->GetWindowRect();
    } else if (IHostDisplay* display = IHostDisplay::Installed()) {
        const std::vector<HostMonitor> monitors = display->Monitors();
        int index = display->MonitorFromRect(GetWindowRect());
        if (index < 0) {
            index = display->PrimaryMonitor();
        }
        if (index >= 0 && index < static_cast<int>(monitors.size())) {
            area = monitors[static_cast<size_t>(index)].workArea;
        }
    }
    if (area.IsEmpty()) {
        return;
    }
    const HostRect r = GetWindowRect();
    // In an area 1000 wide a window of 400 starts 300 from the left. A window larger than the area
    // sticks out evenly on both sides.
    const int x = area.left + (area.Width() - r.Width()) / 2;
    const int y = area.top + (area.Height() - r.Height()) / 2;
    // Moves the widget directly, so OnWindowPosChanging is not asked and a kept outer size stays
    // in force.
    s.outer->move(x, y);
}

// A window that is not created gives the point back unchanged, as ScreenToClient does.
HostPoint HostWindow::ClientToScreen(HostPoint point) const {
    if (!state_->created) {
        return point;
    }
    return HostFromQPoint(state_->client->mapToGlobal(HostToQPoint(point)));
}

HostPoint HostWindow::ScreenToClient(HostPoint point) const {
    if (!state_->created) {
        return point;
    }
    return HostFromQPoint(state_->client->mapFromGlobal(HostToQPoint(point)));
}

void HostWindow::SetText(std::u16string_view text) {
    XP_DCHECK(HostUiWait::IsUiThread());
    State& s = *state_;
    if (!s.created) {
        return;
    }
    // A child keeps its text as the widget's title too; controls show theirs.
    s.outer->setWindowTitle(HostToQString(text));
}

std::u16string HostWindow::GetText() const {
    if (!state_->created) {
        return {};
    }
    return HostFromQString(state_->outer->windowTitle());
}

// A child's state is Qt's, which also depends on its ancestors: enabling one inside a disabled
// parent changes nothing in effect, and then OnEnable is not called. A top-level window's widget
// is not disabled in Qt; the window keeps the flag itself and combines it with the modal count.
void HostWindow::Enable(bool enable) {
    XP_DCHECK(HostUiWait::IsUiThread());
    State& s = *state_;
    if (!s.created) {
        return;
    }
    if (!s.outer->isWindow()) {
        const bool before = s.outer->isEnabled();
        s.outer->setEnabled(enable);
        if (!s.outer->isEnabled()) {
            HostWindowAccess::LoseCaptureWithin(*this);
        }
        if (s.outer->isEnabled() != before) {
            OnEnable(s.outer->isEnabled());
        }
        return;
    }
    s.explicitEnabled = enable;
    ApplyEffectiveEnable();
}

bool HostWindow::IsEnabled() const {
    const State& s = *state_;
    if (!s.created) {
        return false;
    }
    if (!s.outer->isWindow()) {
        return s.outer->isEnabled();
    }
    return s.explicitEnabled && s.modalCount == 0;
}

// A count and not a flag, so modal states can nest: after +1, +1 and -1 one is left and the window
// stays disabled. It does not fall below zero.
void HostWindow::ChangeModalCount(int delta) {
    State& s = *state_;
    if (!s.created) {
        return;
    }
    s.modalCount = std::max(0, s.modalCount + delta);
    ApplyEffectiveEnable();
}

void HostWindow::ApplyEffectiveEnable() {
    State& s = *state_;
    const bool effective = s.explicitEnabled && s.modalCount == 0;
    if (effective != s.reportedEnabled) {
        // Stored before the calls below, so that a handler that enables or disables again is
        // compared with the new state. OnEnable comes only on a change: disabling a window that a
        // modal count already holds disabled is not reported.
        s.reportedEnabled = effective;
        if (!effective) {
            HostWindowAccess::LoseCaptureWithin(*this);
        }
        OnEnable(effective);
    }
}

void HostWindow::SetFocus() {
    XP_DCHECK(HostUiWait::IsUiThread());
    State& s = *state_;
    if (!s.created) {
        return;
    }
    QWidget* top = s.outer->window();
    // Activates the window only if it is shown, not active yet and allowed to be active by its
    // style. Otherwise Qt remembers the widget and gives it the focus when the window becomes
    // active.
    if (top->isVisible() && !top->isActiveWindow() &&
        !(GetTopLevel()->GetStyle() & HostStyle::kNoActivate)) {
        top->activateWindow();
    }
    s.client->setFocus(Qt::OtherFocusReason);
}

// The focus widget may be an inner part of a control; FromWidget climbs to the control's window.
// The handle is empty if the focus is on none of them.
HostWindowHandle HostWindow::GetFocus() {
    HostWindow* w = FromWidget(QApplication::focusWidget());
    return w != nullptr ? w->Handle() : HostWindowHandle();
}

namespace {

// The window that last lost the focus, and the one the window in OnSetFocus took it from.
HostWindowHandle& LastLostFocus() {
    static HostWindowHandle handle;
    return handle;
}
HostWindowHandle& PreviousFocus() {
    static HostWindowHandle handle;
    return handle;
}

}  // namespace

// Holds a window only while an OnSetFocus is running; at other times the handle is empty.
HostWindowHandle HostWindow::GetPreviousFocus() {
    XP_DCHECK(HostUiWait::IsUiThread());
    return PreviousFocus();
}

void HostWindowAccess::Focus(HostWindow& window, bool in) {
    // Qt may say twice what the window knows (a pop-up's activation and its end).
    if (std::exchange(window.state_->focused, in) == in) {
        return;
    }
    if (!in) {
        LastLostFocus() = window.Handle();
        window.OnKillFocus();
        return;
    }
    // Taken and cleared at once, so that a loss of focus is handed to one gain at most.
    const HostWindowHandle lost = LastLostFocus();
    LastLostFocus() = HostWindowHandle();
    // OnSetFocus may move the focus on, which runs this function inside itself. Saving and
    // restoring gives the outer call its own value back. After the handler nothing of the window
    // is touched, so it may have been destroyed.
    const HostWindowHandle outer = PreviousFocus();
    PreviousFocus() = lost;
    window.OnSetFocus();
    PreviousFocus() = outer;
}

void HostWindow::ClearFocus() {
    if (QWidget* focus = QApplication::focusWidget()) {
        focus->clearFocus();
    }
}

void HostWindow::SetCapture() {
    XP_DCHECK(HostUiWait::IsUiThread());
    State& s = *state_;
    if (!s.created) {
        return;
    }
    HostWindow* previous = GetCapture();
    if (previous == this) {
        return;
    }
    if (previous != nullptr) {
        previous->state_->client->releaseMouse();
        // Cleared before OnCaptureLost, so the previous holder already finds itself without the
        // capture when it is told.
        CaptureHolder() = {};
        previous->OnCaptureLost();
    }
    s.client->grabMouse();
    CaptureHolder() = Handle();
}

void HostWindow::ReleaseCapture() {
    HostWindow* holder = GetCapture();
    // Cleared first: a handler that calls ReleaseCapture again finds no holder, and the call does
    // not go round in circles.
    CaptureHolder() = {};
    if (holder != nullptr) {
        if (holder->state_->client) {
            holder->state_->client->releaseMouse();
        }
        holder->OnCaptureLost();
    }
}

// Takes the mouse from the window or a child within it. The top-level windows are compared as well
// because IsDescendantOf also follows owners; without that, hiding an owner would take the capture
// from a dialog that belongs to it.
void HostWindowAccess::LoseCaptureWithin(HostWindow& window) {
    HostWindow* holder = HostWindow::GetCapture();
    if (holder != nullptr && holder->GetTopLevel() == window.GetTopLevel() &&
        (holder == &window || holder->IsDescendantOf(window))) {
        HostWindow::ReleaseCapture();
    }
}

bool HostWindow::HasCapture() const {
    // The check on `created` matters: with no capture held, the empty holder could equal the
    // handle of a window that has none.
    return state_->created && CaptureHolder() == Handle();
}

HostWindow* HostWindow::GetCapture() {
    return FromHandle(CaptureHolder());
}

// Asks Qt for a later paint, and requests made before it are merged. The second argument is not
// used: whether the background is erased is decided at the paint by the style.
void HostWindow::Invalidate(const HostRect* rect, bool) {
    XP_DCHECK(HostUiWait::IsUiThread());
    State& s = *state_;
    if (!s.created) {
        return;
    }
    if (rect != nullptr) {
        s.client->update(HostToQRect(*rect));
    } else {
        s.client->update();
    }
}

void HostWindow::SetRedraw(bool redraw) {
    XP_DCHECK(HostUiWait::IsUiThread());
    State& s = *state_;
    if (!s.created || s.outer->updatesEnabled() == redraw) {
        return;
    }
    s.outer->setUpdatesEnabled(redraw);  // enabling again repaints the whole window
}

bool HostWindow::IsRedrawOn() const {
    return state_->created && state_->outer->updatesEnabled();
}

// Paints before it returns, so OnPaint runs inside this call.
void HostWindow::UpdateNow() {
    if (state_->created) {
        state_->client->repaint();
    }
}

bool HostWindow::InvalidateFromAnyThread(HostWindowHandle window, bool erase) {
    HostMessageQueue& queue = HostMessageQueue::Instance();
    // A request already waiting will repaint the whole client area, so a second message would add
    // nothing. The result then says whether the window still exists, otherwise whether the message
    // could be posted.
    if (queue.IsPending(window, HostMsg::kInvalidate)) {
        return queue.IsAlive(window);
    }
    return queue.Post(window, HostMsg::kInvalidate, erase ? 1 : 0);
}

void HostWindow::ScrollContents(int dx, int dy) {
    if (state_->created && (dx != 0 || dy != 0)) {
        state_->client->scroll(dx, dy);
    }
}

// Takes over the fields the mask names, then brings the position into range and returns it, which
// may differ from the one asked for. It works without a bar too; the values are simply kept.
int HostWindow::SetScrollInfo(HostBar bar, const HostScrollInfo& info, bool /*redraw*/) {
    XP_DCHECK(HostUiWait::IsUiThread());
    HostScrollBarState& b = state_->bars[static_cast<int>(bar)];
    HostScrollInfo& m = b.info;
    if (info.mask & HostScrollInfo::kRange) {
        m.min = info.min;
        // A maximum below the minimum is raised to it, so the range is never inverted and the
        // clamp below is valid.
        m.max = std::max(info.min, info.max);
    }
    if (info.mask & HostScrollInfo::kPage) {
        m.page = info.page;
    }
    if (info.mask & HostScrollInfo::kPos) {
        m.pos = info.pos;
    }
    // The position stays within [min, max - (page - 1)].
    const int64_t page = static_cast<int64_t>(m.page);
    // With a range of 0 to 99 and a page of 10 the last position is 90, so 95 becomes 90. A page
    // of 0 or 1 lets the position reach the maximum, and one larger than the range leaves just the
    // minimum. The sum is done in 64 bits because a large page would overflow 32.
    const int32_t last = static_cast<int32_t>(
        std::max<int64_t>(m.min, int64_t{m.max} - std::max<int64_t>(page - 1, 0)));
    m.pos = std::clamp(m.pos, m.min, last);
    // The bar repaints what the change moved at the next paint, with or without `redraw`:
    // Qt defers a bar's repaint anyway, and a bar whose updates were held back and let go
    // again would repaint whole.
    if (b.bar != nullptr) {
        // Qt's maximum is the last position and not the end of the range, as Qt counts the page
        // beyond it. The range is set before the value, which Qt would otherwise clamp to the old
        // range.
        b.bar->setRange(m.min, last);
        b.bar->setPageStep(static_cast<int>(std::max<uint32_t>(m.page, 1)));
        b.bar->setSingleStep(1);
        b.bar->setValue(m.pos);
    }
    return m.pos;
}

HostScrollInfo HostWindow::GetScrollInfo(HostBar bar) const {
    const HostScrollBarState& b = state_->bars[static_cast<int>(bar)];
    HostScrollInfo info = b.info;
    info.mask = HostScrollInfo::kAll;
    if (!b.tracking) {
        info.trackPos = info.pos;
    }
    return info;
}

int HostWindow::SetScrollPos(HostBar bar, int pos, bool redraw) {
    HostScrollInfo info;
    info.mask = HostScrollInfo::kPos;
    info.pos = pos;
    return SetScrollInfo(bar, info, redraw);
}

int HostWindow::GetScrollPos(HostBar bar) const {
    return state_->bars[static_cast<int>(bar)].info.pos;
}

void HostWindow::ShowScrollBar(HostBar bar, bool show) {
    XP_DCHECK(HostUiWait::IsUiThread());
    HostScrollBarState& b = state_->bars[static_cast<int>(bar)];
    if (b.bar == nullptr || b.shown == show) {
        return;
    }
    // The flag is set before LayOut, which reads it to divide the space. The client's size changes
    // with that, and the window hears of it through OnSize.
    b.shown = show;
    b.bar->setVisible(show);
    if (auto* outer = dynamic_cast<HostWidget*>(state_->outer.data())) {
        outer->LayOut();
    }
}

// Changes both bars before one common layout; two calls of ShowScrollBar would lay out twice and
// could report a size in between.
void HostWindow::ShowScrollBars(bool horizontal, bool vertical) {
    HostScrollBarState& h = state_->bars[0];
    HostScrollBarState& v = state_->bars[1];
    bool changed = false;
    for (auto [b, show] : {std::pair{&h, horizontal}, std::pair{&v, vertical}}) {
        if (b->bar != nullptr && b->shown != show) {
            b->shown = show;
            b->bar->setVisible(show);
            changed = true;
        }
    }
    if (changed) {
        if (auto* outer = dynamic_cast<HostWidget*>(state_->outer.data())) {
            outer->LayOut();
        }
    }
}

bool HostWindow::IsScrollBarVisible(HostBar bar) const {
    return state_->bars[static_cast<int>(bar)].shown;
}

// Gives the show state and the rectangle the window has when neither minimized nor maximized,
// relative to the work area. An uncreated or child window gives the default placement.
HostPlacement HostWindow::GetPlacement() const {
    const State& s = *state_;
    HostPlacement p;
    if (!s.created || !s.outer->isWindow()) {
        return p;
    }
    const QWidget& w = *s.outer;
    p.showCommand = w.isMinimized()   ? HostShow::Minimized
                    : w.isMaximized() ? HostShow::Maximized
                                      : HostShow::Normal;
    // Where positions cannot be read, the rectangle last stored by SetPlacement is the best answer
    // there is.
    if (!HasGlobalPositions() && s.placementStored) {
        p.normalRect = s.placement.normalRect;
        return p;
    }
    const QMargins m = FrameMargins(w);
    // While minimized or maximized the current geometry is not the normal one; Qt keeps that
    // apart. If Qt has none yet, the current one is used.
    QRect normal = (w.isMinimized() || w.isMaximized()) ? w.normalGeometry() : w.geometry();
    if (!normal.isValid()) {
        normal = w.geometry();
    }
    HostRect frame{normal.left() - m.left(), normal.top() - m.top(),
                   normal.left() + normal.width() + m.right(),
                   normal.top() + normal.height() + m.bottom()};
    if (s.kept.active && (w.size() == s.kept.client || w.isMinimized() || w.isMaximized())) {
        // The outer rectangle last given, also before the frame is known or made good.
        frame = s.kept.rect;
    }
    const HostPoint offset = WorkAreaOffset(frame);
    // With a work area that starts 40 below the monitor's top, a frame at y 140 is given as 100.
    // SetPlacement adds the 40 again, so a saved placement returns to the same spot.
    p.normalRect = Offset(frame, -offset.x, -offset.y);
    return p;
}

void HostWindow::SetPlacement(const HostPlacement& placement) {
    XP_DCHECK(HostUiWait::IsUiThread());
    State& s = *state_;
    if (!s.created || !s.outer->isWindow()) {
        return;
    }
    s.placement = placement;
    s.placementStored = true;
    QWidget& w = *s.outer;
    // Back to normal first, so that the move below sets the normal rectangle and not that of a
    // minimized or maximized window.
    if (w.isMinimized() || w.isMaximized()) {
        w.showNormal();
    }
    const HostPoint offset = WorkAreaOffset(placement.normalRect);
    const HostRect screen = Offset(placement.normalRect, offset.x, offset.y);
    if (HasGlobalPositions()) {
        Move(screen);
    } else {
        // Without global positions only the size can be restored; the frame is taken off as in
        // Move.
        const QMargins m = FrameMargins(w);
        w.resize(std::max(0, screen.Width() - m.left() - m.right()),
                 std::max(0, screen.Height() - m.top() - m.bottom()));
    }
    switch (placement.showCommand) {
        case HostShow::Minimized:
        case HostShow::Minimize:
            w.showMinimized();
            break;
        case HostShow::Maximized:
            w.showMaximized();
            break;
        case HostShow::Hide:
            w.hide();
            break;
        default:
            // Any other command leaves a hidden window hidden, so a placement can be set before
            // the first show.
            if (w.isVisible()) {
                w.showNormal();
            }
            break;
    }
}

void HostWindow::SetIcons(const HostIcon& big, const HostIcon& small) {
    if (!state_->created) {
        return;
    }
    QIcon merged = HostIconAccess::ToQIcon(big);
    const QIcon other = HostIconAccess::ToQIcon(small);
    // Adds the pixmaps of the small icon to the big one, so that Qt can choose the fitting size
    // from a single icon.
    for (const QSize& size : other.availableSizes()) {
        merged.addPixmap(other.pixmap(size));
    }
    state_->outer->setWindowIcon(merged);
}

void HostWindow::SetOpacity(uint8_t alpha) {
    if (state_->created && state_->outer->isWindow()) {
        // Qt takes a fraction: 255 is fully opaque and 128 about half.
        state_->outer->setWindowOpacity(alpha / 255.0);
    }
}

void HostWindow::SetShape(const HostShape& shape) {
    State& s = *state_;
    if (!s.created) {
        return;
    }
    if (shape.kind == HostShape::Kind::None) {
        s.outer->clearMask();
    } else {
        // Any kind but None is cut as an ellipse inside the rectangle.
        s.outer->setMask(QRegion(HostToQRect(shape.rect), QRegion::Ellipse));
    }
}

HostWindow* HostWindow::GetParent() const {
    return state_->parent;
}

// Climbs while the window is a child and so stops below an owner: for a control in a dialog it
// gives the dialog, not the window the dialog belongs to.
HostWindow* HostWindow::GetTopLevel() {
    HostWindow* w = this;
    while (w->state_->parent != nullptr && (w->state_->style & HostStyle::kChild)) {
        w = w->state_->parent;
    }
    return w;
}

// Searches the direct children in creation order, so the first of two with the same id is found.
// Owned top-level windows stand in the same list and are passed over.
HostWindow* HostWindow::GetDlgItem(uint32_t id) const {
    for (HostWindow* child : state_->children) {
        if ((child->state_->style & HostStyle::kChild) && child->state_->id == id) {
            return child;
        }
    }
    return nullptr;
}

uint32_t HostWindow::GetControlId() const {
    return state_->id;
}

uint32_t HostWindow::GetStyle() const {
    return state_->style;
}

bool HostWindow::IsTopLevel() const {
    return state_->created && !(state_->style & HostStyle::kChild);
}

// Follows owners as well as parents, so a dialog counts as a descendant of its owner. A window is
// not its own descendant.
bool HostWindow::IsDescendantOf(const HostWindow& other) const {
    for (const HostWindow* w = state_->parent; w != nullptr; w = w->state_->parent) {
        if (w == &other) {
            return true;
        }
    }
    return false;
}

// Gives an id on X11 alone and 0 elsewhere. Asking makes Qt create the native window if there is
// none yet.
uint64_t HostWindow::NativeId() const {
    const State& s = *state_;
    if (!s.created || !s.outer->isWindow() ||
        QGuiApplication::platformName() != QLatin1String("xcb")) {
        return 0;
    }
    return static_cast<uint64_t>(s.outer->winId());
}

void HostWindow::UpdateMinMax() {
    ApplyMinMax();
}

// Turns limits on the outer size into Qt's limits, which leave out the frame: a minimum of 300 x
// 200 with margins of 4, 30, 4 and 4 becomes 292 x 166. Windows that cannot be resized keep the
// fixed size Move gave them.
void HostWindow::ApplyMinMax() {
    State& s = *state_;
    if (!s.created || !s.outer->isWindow() || !(s.style & HostStyle::kResizable)) {
        return;
    }
    HostMinMaxInfo info;
    OnGetMinMaxInfo(info);
    const QMargins m = FrameMargins(*s.outer);
    // Remembered so that Moved can see that the frame has changed and call this again.
    s.appliedMargins = {m.left(), m.top(), m.right(), m.bottom()};
    const int dx = m.left() + m.right();
    const int dy = m.top() + m.bottom();
    s.outer->setMinimumSize(std::max(0, info.minTrackSize.cx - dx),
                            std::max(0, info.minTrackSize.cy - dy));
    // A maximum counts only if both sides are given; otherwise an earlier limit is lifted.
    if (info.maxTrackSize.cx > 0 && info.maxTrackSize.cy > 0) {
        s.outer->setMaximumSize(std::max(1, info.maxTrackSize.cx - dx),
                                std::max(1, info.maxTrackSize.cy - dy));
    } else {
        s.outer->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

QWidget* HostWindow::ClientWidget() const {
    return state_->client.data();
}

QWidget* HostWindow::OuterWidget() const {
    return state_->outer.data();
}

// The parent may also be an owner, so an owned top-level window reports to it in the same way.
void HostWindow::NotifyParent(HostNotifyCode code) {
    if (HostWindow* parent = state_->parent) {
        parent->OnCommand(state_->id, code, this);
    }
}

// The control itself is asked first. If OnReflectedNotify handles the notification, the parent
// does not see it; otherwise the parent's OnNotify may set the result, which is 0 if nobody does.
intptr_t HostWindow::NotifyParent(HostNotification& notification) {
    intptr_t result = 0;
    notification.from = this;
    notification.idFrom = state_->id;
    if (OnReflectedNotify(notification, result)) {
        return result;
    }
    if (HostWindow* parent = state_->parent) {
        parent->OnNotify(notification, result);
    }
    return result;
}

void HostWindow::BroadcastDisplayChange() {
    if (!state_->created) {
        return;
    }
    OnDisplayChange();
    ApplyMinMax();
    // A copy, because Create and Destroy change the real list while the handlers run. Owned
    // top-level windows are skipped here.
    const std::vector<HostWindow*> children = state_->children;
    for (HostWindow* child : children) {
        if (child->GetStyle() & HostStyle::kChild) {
            child->BroadcastDisplayChange();
        }
    }
}

void HostWindow::BroadcastSettingChange() {
    if (!state_->created) {
        return;
    }
    OnSettingChange();
    const std::vector<HostWindow*> children = state_->children;
    for (HostWindow* child : children) {
        if (child->GetStyle() & HostStyle::kChild) {
            child->BroadcastSettingChange();
        }
    }
}

// Unpacks a posted message and calls the handler that fits. Windows travel as handle values and
// are looked up here, so a sender that has gone in the meantime arrives as null. Messages without
// a case return 0.
intptr_t HostWindow::OnMessage(HostMessage& m) {
    auto loWord = [](uintptr_t v) { return static_cast<uint32_t>(v & 0xFFFF); };
    auto hiWord = [](uintptr_t v) { return static_cast<uint32_t>((v >> 16) & 0xFFFF); };
    switch (m.id) {
        case HostMsg::kInvalidate:
            Invalidate(nullptr, m.wParam != 0);
            return 0;
        case HostMsg::kTimer:
            OnTimer(static_cast<uint32_t>(m.wParam));
            return 0;
        case HostMsg::kClose:
            OnClose();
            return 0;
        case HostMsg::kCommand:
            OnCommand(loWord(m.wParam), hiWord(m.wParam),
                      FromHandle(HostWindowHandle::FromValue(static_cast<uint64_t>(m.lParam))));
            return 0;
        case HostMsg::kSysCommand:
            // The low four bits are not part of the command and are masked off, so 0xF063 is read
            // as 0xF060.
            return OnSysCommand(static_cast<HostSysCommand>(m.wParam & 0xFFF0), m.lParam) ? 1 : 0;
        case HostMsg::kHScroll:
        case HostMsg::kVScroll: {
            const auto code = static_cast<HostScrollCode>(loWord(m.wParam));
            // The position travels in 16 signed bits: 0xFFFF is read as -1, and 40000 would come
            // out as -25536. Larger positions have to be read through GetScrollInfo.
            const int pos = static_cast<int16_t>(hiWord(m.wParam));
            HostWindow* bar =
                FromHandle(HostWindowHandle::FromValue(static_cast<uint64_t>(m.lParam)));
            m.id == HostMsg::kHScroll ? OnHScroll(code, pos, bar) : OnVScroll(code, pos, bar);
            return 0;
        }
        case HostMsg::kMouseMove: {
            HostMouse mouse;
            mouse.flags = static_cast<uint32_t>(m.wParam);
            // Each half is read as a signed number, since a point can lie left of or above the
            // client area: 0xFFF6 is -10.
            mouse.point = {static_cast<int16_t>(m.lParam & 0xFFFF),
                           static_cast<int16_t>((m.lParam >> 16) & 0xFFFF)};
            mouse.time = m.time;
            OnMouseMove(mouse);
            return 0;
        }
        case HostMsg::kContextMenu: {
            HostWindow* from = FromHandle(HostWindowHandle::FromValue(m.wParam));
            // A word of all ones in both halves gives (-1, -1), the same mark that ContextMenu
            // uses for the keyboard.
            const HostPoint p{static_cast<int16_t>(m.lParam & 0xFFFF),
                              static_cast<int16_t>((m.lParam >> 16) & 0xFFFF)};
            OnContextMenu(from != nullptr ? from : this, p);
            return 0;
        }
        case HostMsg::kPowerBroadcast:
            OnPowerBroadcast(static_cast<uint32_t>(m.wParam));
            return 1;
        case HostMsg::kSessionChange:
            OnSessionChange(static_cast<uint32_t>(m.wParam));
            return 0;
        case HostMsg::kNcActivate:
            OnNcActivate(m.wParam != 0);
            return 1;
        case HostMsg::kCancelMode:
            // Only the holder may release; ReleaseCapture itself would take the mouse from
            // whichever window has it.
            if (HasCapture()) {
                ReleaseCapture();
            }
            return 0;
        default:
            return 0;
    }
}

int HostWindow::OnCreate() {
    return 0;
}
void HostWindow::OnDestroy() {}
// Closing means destroying unless a derived class decides otherwise. The close message and the
// system command both end up here.
void HostWindow::OnClose() {
    Destroy();
}
void HostWindow::OnPaint(HostCanvas&) {}

// A negative background means that the window has no colour of its own. Nothing is drawn then, and
// false says so.
bool HostWindow::OnEraseBackground(HostCanvas& canvas) {
    if (state_->background < 0) {
        return false;
    }
    const HostRect r = GetClientRect();
    canvas.FillRect(XpRect(r.left, r.top, r.right, r.bottom),
                    static_cast<HostSysColor>(state_->background));
    return true;
}

void HostWindow::OnSize(HostSizeKind, int, int) {}
void HostWindow::OnMove(int, int) {}
void HostWindow::OnGetMinMaxInfo(HostMinMaxInfo&) {}
void HostWindow::OnWindowPosChanging(HostWindowPos&) {}
void HostWindow::OnMouseDown(HostMouseButton, const HostMouse&) {}
void HostWindow::OnMouseUp(HostMouseButton, const HostMouse&) {}
void HostWindow::OnMouseDoubleClick(HostMouseButton, const HostMouse&) {}
void HostWindow::OnMouseMove(const HostMouse&) {}
void HostWindow::OnMouseLeave() {}
void HostWindow::OnCaptureLost() {}
bool HostWindow::OnMouseWheel(const HostMouse&, int) {
    return false;
}
bool HostWindow::OnKeyDown(HostKey, HostModifiers) {
    return false;
}
bool HostWindow::OnKeyUp(HostKey, HostModifiers) {
    return false;
}
bool HostWindow::OnChar(char16_t) {
    return false;
}
uint32_t HostWindow::WantedKeys() const {
    return 0;
}
bool HostWindow::PreTranslateInput(HostInput&) {
    return false;
}

// The parents are asked first, the outermost before the inner ones, so a parent can override the
// cursor for its children. By default they decline, as the area names another window, and the
// window under the pointer sets its class cursor.
bool HostWindow::OnSetCursor(const HostHitArea& area) {
    if (state_->parent != nullptr && (state_->style & HostStyle::kChild) &&
        state_->parent->OnSetCursor(area)) {
        return true;
    }
    if (area.window == this && state_->created) {
        state_->client->setCursor(state_->classCursor);
        return true;
    }
    return false;
}

// Goes up unanswered through the parents, with the origin and the point unchanged, and ends at the
// first window that is no child.
void HostWindow::OnContextMenu(HostWindow* from, HostPoint screen) {
    if (state_->parent != nullptr && (state_->style & HostStyle::kChild)) {
        state_->parent->OnContextMenu(from, screen);
    }
}

void HostWindow::OnTimer(uint32_t) {}
void HostWindow::OnHScroll(HostScrollCode, int, HostWindow*) {}
void HostWindow::OnVScroll(HostScrollCode, int, HostWindow*) {}
void HostWindow::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    // A control's own notifications (an edit's change, a combo's selection) are no commands:
    // only a menu choice, a click and an accelerator are.
    if (code == HostNotify::kMenu || (code == HostNotify::kAccelerator && from == nullptr)) {
        RouteCommand(id, HostCommandKind::Execute, nullptr);
    }
}
bool HostWindow::OnNotify(HostNotification&, intptr_t&) {
    return false;
}
// False lets the notification go on to the parent; a control that handles its own returns true.
bool HostWindow::OnReflectedNotify(HostNotification&, intptr_t&) {
    return false;
}
void HostWindow::OnSetFocus() {}
void HostWindow::OnKillFocus() {}
void HostWindow::OnEnable(bool) {}
void HostWindow::OnActivate(bool) {}
void HostWindow::OnNcActivate(bool) {}

// Close goes through OnClose, so a window that overrides it can refuse. False means that the
// command is not known here, and OnMessage then answers 0.
bool HostWindow::OnSysCommand(HostSysCommand command, intptr_t) {
    switch (command) {
        case HostSysCommand::Close:
            OnClose();
            return true;
        case HostSysCommand::Minimize:
            Show(HostShow::Minimize);
            return true;
        case HostSysCommand::Maximize:
            Show(HostShow::Maximized);
            return true;
        case HostSysCommand::Restore:
            Show(HostShow::Restore);
            return true;
        default:
            return false;
    }
}

void HostWindow::OnDisplayChange() {}
void HostWindow::OnSettingChange() {}

void HostWindow::OnPowerBroadcast(uint32_t) {}

void HostWindow::OnSessionChange(uint32_t) {}
void HostWindow::OnInitMenuPopup(HostMenu&, int, bool) {}
void HostWindow::OnMenuSelect(const HostMenuSelect&) {}
void HostWindow::OnMeasureMenuItem(const HostMenuItem&, HostSize&) {}
void HostWindow::OnDrawMenuItem(HostCanvas&, const HostMenuItem&, const HostRect&, uint32_t) {}
