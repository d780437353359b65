/*
 * Turns the Qt events of a window's widgets into calls on the window's virtual handlers. A window
 * has either one widget in both roles or an outer widget that holds the scroll bars and a client
 * widget; the event overrides check for a window and mostly for the role, then pass the event to a
 * HostWindowAccess function, which translates it and calls the handler. The translators share the
 * window's State, where sizeKind, wheelRemainder and the bar records carry facts from one event to
 * the next. Handlers may destroy the window, so code that goes on afterwards first looks the
 * window up again by its handle.
 */
#include "host/ui/HostWindowPrivate.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <cstdlib>

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostCursorPrivate.h"
#include "host/ui/HostMetrics.h"
#include "host/ui/HostQt.h"

namespace {

// The table is searched both ways and the first match wins, so the order of rows matters where two
// rows share a HostKey. Tab, Return and OemPlus turn back into Key_Tab, Key_Return and Key_Plus
// because those rows stand before Key_Backtab, Key_Enter and Key_Equal.
struct KeyEntry {
    int qt;
    HostKey key;
};

// Qt keys with a key code of their own; letters, digits and function keys are ranges.
constexpr KeyEntry kKeys[] = {
    {Qt::Key_Backspace, HostKey::Back},
    {Qt::Key_Tab, HostKey::Tab},
    {Qt::Key_Backtab, HostKey::Tab},
    {Qt::Key_Return, HostKey::Return},
    {Qt::Key_Enter, HostKey::Return},
    {Qt::Key_Shift, HostKey::Shift},
    {Qt::Key_Control, HostKey::Control},
    {Qt::Key_Alt, HostKey::Alt},
    {Qt::Key_Pause, HostKey::Pause},
    {Qt::Key_Escape, HostKey::Escape},
    {Qt::Key_Space, HostKey::Space},
    {Qt::Key_PageUp, HostKey::PageUp},
    {Qt::Key_PageDown, HostKey::PageDown},
    {Qt::Key_End, HostKey::End},
    {Qt::Key_Home, HostKey::Home},
    {Qt::Key_Left, HostKey::Left},
    {Qt::Key_Up, HostKey::Up},
    {Qt::Key_Right, HostKey::Right},
    {Qt::Key_Down, HostKey::Down},
    {Qt::Key_Insert, HostKey::Insert},
    {Qt::Key_Delete, HostKey::Delete},
    {Qt::Key_Help, HostKey::Help},
    {Qt::Key_Menu, HostKey::Apps},
    {Qt::Key_Back, HostKey::BrowserBack},
    {Qt::Key_Forward, HostKey::BrowserForward},
    {Qt::Key_LaunchMail, HostKey::LaunchMail},
    {Qt::Key_Plus, HostKey::OemPlus},
    {Qt::Key_Equal, HostKey::OemPlus},
    {Qt::Key_Comma, HostKey::OemComma},
    {Qt::Key_Minus, HostKey::OemMinus},
    {Qt::Key_Period, HostKey::OemPeriod},
    {Qt::Key_Asterisk, HostKey::Multiply},
    {Qt::Key_Slash, HostKey::Divide},
};

// A button without a case counts as Left, Qt::NoButton included. Mouse calls this for presses,
// releases and double clicks and not for moves, whose button() is NoButton.
HostMouseButton ButtonOf(Qt::MouseButton b) {
    switch (b) {
        case Qt::RightButton:
            return HostMouseButton::Right;
        case Qt::MiddleButton:
            return HostMouseButton::Middle;
        case Qt::XButton1:
            return HostMouseButton::X1;
        case Qt::XButton2:
            return HostMouseButton::X2;
        default:
            return HostMouseButton::Left;
    }
}

// Gives the point in client coordinates whichever widget got the event. With the client at (2, 2)
// inside the outer widget, an event at (10, 10) of the outer one goes through screen coordinates
// and comes out as (8, 8).
HostMouse MouseOf(const QSinglePointEvent& e, QWidget& on, HostWindow& window) {
    HostMouse m;
    const QPoint local = e.position().toPoint();
    QWidget* client = window.ClientWidget();
    m.point = HostFromQPoint(
        client != nullptr && client != &on ? client->mapFromGlobal(on.mapToGlobal(local)) : local);
    m.flags = HostMouseFlags(e.buttons(), e.modifiers());
    // Qt's timestamp has 64 bits and the upper half is dropped here, so the time wraps around. Two
    // times are to be compared by their unsigned difference.
    m.time = static_cast<uint32_t>(e.timestamp());
    return m;
}

}  // namespace

// Joins the held buttons and the modifier keys in one word, which needs the button and modifier
// constants to be distinct bits. Qt's buttons() is the state after the event: a press includes its
// own button and a release no longer does.
uint32_t HostMouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    uint32_t flags = 0;
    if (buttons & Qt::LeftButton) {
        flags |= HostModifiers::kLeftButton;
    }
    if (buttons & Qt::RightButton) {
        flags |= HostModifiers::kRightButton;
    }
    if (buttons & Qt::MiddleButton) {
        flags |= HostModifiers::kMiddleButton;
    }
    if (buttons & Qt::XButton1) {
        flags |= HostModifiers::kXButton1;
    }
    if (buttons & Qt::XButton2) {
        flags |= HostModifiers::kXButton2;
    }
    return flags | HostKeyModifiers(modifiers).Bits();
}

// Modifiers other than Shift, Control and Alt, such as Meta and the keypad mark, leave no bit.
HostModifiers HostKeyModifiers(Qt::KeyboardModifiers modifiers) {
    uint32_t bits = 0;
    if (modifiers & Qt::ShiftModifier) {
        bits |= HostModifiers::kShift;
    }
    if (modifiers & Qt::ControlModifier) {
        bits |= HostModifiers::kControl;
    }
    if (modifiers & Qt::AltModifier) {
        bits |= HostModifiers::kAlt;
    }
    return HostModifiers(bits);
}

// The keypad is looked at first because Qt gives its keys the same codes as the main block and
// tells them apart by KeypadModifier alone; without this step keypad 7 would come out as Digit0 +
// 7 and not Numpad0 + 7. Keypad keys that the switch does not name go on to the common code:
// asterisk and slash find Multiply and Divide in the table, and the arrows find the ordinary arrow
// keys.
HostKey HostKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers) {
    const bool keypad = (modifiers & Qt::KeypadModifier) != 0;
    if (keypad) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
            return static_cast<HostKey>(static_cast<int>(HostKey::Numpad0) + qtKey - Qt::Key_0);
        }
        switch (qtKey) {
            case Qt::Key_Plus:
                return HostKey::Add;
            case Qt::Key_Minus:
                return HostKey::Subtract;
            case Qt::Key_Period:
                return HostKey::Decimal;
            default:
                break;
        }
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        // Relies on the HostKey letters being consecutive, as Qt's are; the digits below need the
        // same.
        return static_cast<HostKey>(static_cast<int>(HostKey::A) + qtKey - Qt::Key_A);
    }
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        return static_cast<HostKey>(static_cast<int>(HostKey::Digit0) + qtKey - Qt::Key_0);
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        // HostFunctionKey counts from 1: for Key_F5 the difference to Key_F1 is 4, so it gets 5.
        return HostFunctionKey(qtKey - Qt::Key_F1 + 1);
    }
    for (const KeyEntry& e : kKeys) {
        if (e.qt == qtKey) {
            return e.key;
        }
    }
    // With None the window gets no key-down or key-up call, but Key still delivers the text of the
    // press through OnChar.
    return HostKey::None;
}

// The way back from HostKeyFromQt, though not an exact one. Where several Qt keys share a HostKey
// the first table row is taken, and Multiply and Divide lose their keypad mark. Numpad digits,
// Add, Subtract and Decimal have no row and give Key_unknown.
int HostKeyToQt(HostKey key) {
    const int k = static_cast<int>(key);
    if (key >= HostKey::A && k <= static_cast<int>(HostKey::A) + 25) {
        return Qt::Key_A + k - static_cast<int>(HostKey::A);
    }
    if (key >= HostKey::Digit0 && k <= static_cast<int>(HostKey::Digit0) + 9) {
        return Qt::Key_0 + k - static_cast<int>(HostKey::Digit0);
    }
    if (key >= HostKey::F1 && k < static_cast<int>(HostKey::F1) + 24) {
        return Qt::Key_F1 + k - static_cast<int>(HostKey::F1);
    }
    for (const KeyEntry& e : kKeys) {
        if (e.key == key) {
            return e.qt;
        }
    }
    return Qt::Key_unknown;
}

HostWidget::HostWidget(HostWindow& window, Role role, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), window_(&window), role_(role) {
    // Qt must not fill the background first: Paint lets the window erase the client area itself,
    // and paintEvent fills the outer widget whole.
    setAttribute(Qt::WA_NoSystemBackground);
}

HostWidget::~HostWidget() = default;

// Places the client and the shown bars inside the edge. Take an outer widget of 200 x 100 with a
// client edge and two bars 17 thick: the area is x 2 to 197 and y 2 to 97, the client gets 179 x
// 79 at (2, 2), the vertical bar starts at x 181, the horizontal one at y 81, and the corner of 17
// x 17 stays free for paintEvent. A widget in both roles has nothing to lay out.
void HostWidget::LayOut() {
    if (window_ == nullptr || role_ != Role::Outer) {
        return;
    }
    auto& s = HostWindowAccess::StateOf(*window_);
    const int edge = (s.style & HostStyle::kClientEdge) ? 2 : 0;
    QRect area = rect().adjusted(edge, edge, -edge, -edge);
    const int vw = HostMetrics::Get(HostMetric::VScrollWidth);
    const int hh = HostMetrics::Get(HostMetric::HScrollHeight);
    // The window's own flag is asked, not the bar's isVisible(), which is false for as long as the
    // parent is hidden; a layout made before the first show would then leave no room for the bars.
    const bool v = s.bars[1].bar != nullptr && s.bars[1].shown;
    const bool h = s.bars[0].bar != nullptr && s.bars[0].shown;
    const bool left = (s.style & HostStyle::kLeftScrollBar) != 0;
    QRect client = area;
    if (v && left) {
        client.setLeft(area.left() + vw);
    } else if (v) {
        // QRect's right and bottom are the last pixels inside, so moving them by the bar's
        // thickness leaves exactly that many columns or rows, and the bar starts one pixel further
        // on.
        client.setRight(area.right() - vw);
    }
    if (h) {
        client.setBottom(area.bottom() - hh);
    }
    if (v) {
        s.bars[1].bar->setGeometry(left ? area.left() : client.right() + 1, area.top(), vw,
                                   client.height());
    }
    if (h) {
        s.bars[0].bar->setGeometry(client.left(), client.bottom() + 1, client.width(), hh);
    }
    // While Attach builds the window, the client pointer names this widget until the inner one is
    // made. Setting the client's geometry is also what leads to OnSize, through the client's own
    // resizeEvent.
    if (s.client && s.client.data() != this) {
        s.client->setGeometry(client);
    }
}

bool HostWidget::event(QEvent* event) {
    if (window_ != nullptr && IsOuter()) {
        switch (event->type()) {
            case QEvent::WindowActivate:
            case QEvent::WindowDeactivate:
                if (isWindow()) {
                    if (event->type() == QEvent::WindowDeactivate) {
                        // The capture goes before Activated is called, so code that runs on
                        // deactivation finds the mouse already released.
                        HostWindowAccess::LoseCaptureWithin(*window_);
                    }
                    HostWindowAccess::Activated(*window_, event->type() == QEvent::WindowActivate);
                }
                break;
            case QEvent::Hide:
                // A hidden window must not go on holding the mouse. The call covers child windows
                // as well, since hiding this widget hides them too.
                HostWindowAccess::LoseCaptureWithin(*window_);
                break;
            default:
                break;
        }
    }
    return QWidget::event(event);
}

void HostWidget::paintEvent(QPaintEvent* event) {
    if (window_ == nullptr) {
        return;
    }
    if (IsClient()) {
        HostWindowAccess::Paint(*window_, *event, *this);
        return;
    }
    // The outer widget around a client area: the edge and the corner between two bars.
    QPainter painter(this);
    painter.setClipRegion(event->region());
    const auto& s = HostWindowAccess::StateOf(*window_);
    const XpColorRef face = HostSysColors::Get(HostSysColor::ButtonFace);
    // An XpColorRef keeps red in the lowest byte: 0x00C8D0D4 gives red 212, green 208 and blue
    // 200.
    const QColor faceColor(face & 0xFF, (face >> 8) & 0xFF, (face >> 16) & 0xFF);
    // The whole widget is filled, but the client and the bars are child widgets on top of it, so
    // what stays in view is the edge band and the corner.
    painter.fillRect(rect(), faceColor);
    if (s.style & HostStyle::kClientEdge) {
        const XpColorRef dark = HostSysColors::Get(HostSysColor::ButtonShadow);
        const XpColorRef light = HostSysColors::Get(HostSysColor::ButtonHighlight);
        const QColor d(dark & 0xFF, (dark >> 8) & 0xFF, (dark >> 16) & 0xFF);
        const QColor l(light & 0xFF, (light >> 8) & 0xFF, (light >> 16) & 0xFF);
        const QRect r = rect();
        // The four lines fill the outer pixel of the two that LayOut reserves; the inner one keeps
        // the face colour. The light lines come last and so own the bottom left and top right
        // corners.
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), d);
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), d);
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), l);
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), l);
    }
}

// The order matters for a top-level widget: a size from the window system is told first, then the
// frame and the kept outer size are brought up to date, and only then are the children laid out
// and the client's size reported. That way a correction by KeepOuterSize is already under way when
// the handlers see the size.
void HostWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (window_ == nullptr) {
        return;
    }
    if (IsOuter() && isWindow()) {
        if (event->spontaneous()) {
            HostWindowAccess::UserSized(*window_);  // may resize again
            // UserSized can end with the window letting go of this widget, so window_ is read
            // again before it is used.
            if (window_ == nullptr) {
                return;
            }
        }
        HostWindowAccess::FrameReported(*window_);
        HostWindowAccess::KeepOuterSize(*window_, true);
    }
    if (role_ == Role::Outer) {
        LayOut();
    }
    if (IsClient()) {
        HostWindowAccess::ClientResized(*window_);
    }
}

void HostWidget::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (window_ != nullptr && IsOuter()) {
        HostWindowAccess::Moved(*window_);
    }
}

// The base handler is left out here and in the next three: QWidget's version ignores the event,
// which would send it on to the parent widget and make the parent's window see the same click.
void HostWidget::mousePressEvent(QMouseEvent* event) {
    if (window_ != nullptr && IsClient()) {
        HostWindowAccess::Mouse(*window_, *event, *this);
    }
}

void HostWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (window_ != nullptr && IsClient()) {
        HostWindowAccess::Mouse(*window_, *event, *this);
    }
}

// Qt sends the second press of a double click as this event in place of a press, so the window
// gets OnMouseDoubleClick without a second OnMouseDown, and then the usual OnMouseUp.
void HostWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (window_ != nullptr && IsClient()) {
        HostWindowAccess::Mouse(*window_, *event, *this);
    }
}

void HostWidget::mouseMoveEvent(QMouseEvent* event) {
    if (window_ != nullptr && IsClient()) {
        HostWindowAccess::Mouse(*window_, *event, *this);
    }
}

// There is no role check: a turn over the edge or the corner between the bars counts too, and
// MouseOf converts its point to client coordinates.
void HostWidget::wheelEvent(QWheelEvent* event) {
    if (window_ != nullptr) {
        HostWindowAccess::Wheel(*window_, *event, *this);
    }
}

// A key goes to the focus window alone: one it does not use does not travel to its parents.
void HostWidget::keyPressEvent(QKeyEvent* event) {
    if (window_ != nullptr) {
        // The result of Key is dropped and the event stays accepted, which is what keeps Qt from
        // offering it to the parent widget.
        HostWindowAccess::Key(*window_, *event);
    }
}

void HostWidget::keyReleaseEvent(QKeyEvent* event) {
    if (window_ != nullptr) {
        HostWindowAccess::Key(*window_, *event);
    }
}

void HostWidget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (window_ != nullptr && IsClient()) {
        HostWindowAccess::Focus(*window_, true);
    }
}

void HostWidget::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (window_ != nullptr && IsClient()) {
        HostWindowAccess::Focus(*window_, false);
    }
}

void HostWidget::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (window_ != nullptr && IsClient()) {
        HostWindowAccess::Enter(*window_);
    }
}

void HostWidget::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (window_ != nullptr && IsClient()) {
        HostWindowAccess::Leave(*window_);
    }
}

void HostWidget::contextMenuEvent(QContextMenuEvent* event) {
    if (window_ != nullptr && IsClient()) {
        HostWindowAccess::ContextMenu(*window_, *event, *this);
    }
}

void HostWidget::closeEvent(QCloseEvent* event) {
    // The window decides: a frame destroys itself, a dialog cancels, a disabled one refuses.
    event->ignore();
    if (window_ != nullptr && IsOuter() && isWindow()) {
        // If the window destroys itself in this call, the widget outlives it, because Destroy
        // detaches the widget and leaves its deletion to the event loop.
        HostWindowAccess::CloseAsked(*window_);
    }
}

void HostWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (window_ != nullptr && IsOuter() && event->type() == QEvent::WindowStateChange) {
        HostWindowAccess::WindowStateChanged(*window_);
    }
}

// A window with kOpaquePaint gets no erase step and must cover its area in OnPaint; Attach sets
// WA_OpaquePaintEvent for the same style. The result of OnEraseBackground is not used, and OnPaint
// follows either way. The canvas is declared after the painter it draws through, so it is
// destroyed before it.
void HostWindowAccess::Paint(HostWindow& window, QPaintEvent& event, QWidget& on) {
    QPainter painter(&on);
    painter.setClipRegion(event.region());
    std::unique_ptr<HostCanvas> canvas = HostCanvas::OverPainter(painter);
    if (!canvas) {
        return;
    }
    if (!(window.state_->style & HostStyle::kOpaquePaint)) {
        window.OnEraseBackground(*canvas);
    }
    window.OnPaint(*canvas);
}

void HostWindowAccess::Mouse(HostWindow& window, QMouseEvent& event, QWidget& on) {
    const HostMouse mouse = MouseOf(event, on, window);
    switch (event.type()) {
        case QEvent::MouseButtonPress:
            window.OnMouseDown(ButtonOf(event.button()), mouse);
            break;
        case QEvent::MouseButtonRelease:
            window.OnMouseUp(ButtonOf(event.button()), mouse);
            break;
        case QEvent::MouseButtonDblClick:
            window.OnMouseDoubleClick(ButtonOf(event.button()), mouse);
            break;
        case QEvent::MouseMove:
            // The cursor is settled before OnMouseMove, so a handler that sets another cursor
            // during the move has the last word. The hit area names this window, which is how
            // OnSetCursor tells the window under the pointer from the parents it asks first.
            if (window.state_->created) {
                HostHitArea area;
                area.window = &window;
                HostCursorAccess::PointerOver(window);
                window.OnSetCursor(area);
            }
            window.OnMouseMove(mouse);
            break;
        default:
            break;
    }
}

// Three deltas of 40 make one notch and leave 0; one delta of 300 makes two notches and leaves 60,
// and a following -30 drops those 60 and starts at -30. Turns with no vertical part are ignored.
void HostWindowAccess::Wheel(HostWindow& window, QWheelEvent& event, QWidget& on) {
    // Fine deltas (touchpads, smooth wheels) are summed until they make a notch of 120; a turn
    // the other way starts afresh.
    HostWindow::State& s = *window.state_;
    const int delta = event.angleDelta().y();
    if (delta == 0) {
        return;
    }
    if ((s.wheelRemainder > 0 && delta < 0) || (s.wheelRemainder < 0 && delta > 0)) {
        s.wheelRemainder = 0;
    }
    s.wheelRemainder += delta;
    HostMouse mouse = MouseOf(event, on, window);
    // The handle is taken before a handler can run. Afterwards the lookup compares addresses and
    // does not touch a window that may be gone.
    const HostWindowHandle handle = window.Handle();
    while (std::abs(s.wheelRemainder) >= 120) {
        const int notch = s.wheelRemainder > 0 ? 120 : -120;
        // Taken off before the handlers run, so a wheel event delivered from inside a handler does
        // not count this notch again.
        s.wheelRemainder -= notch;
        // Unused turns go up the parent chain, as the default processing does.
        HostWindow* w = &window;
        // Each notch starts from the original point, because the climb rewrites it for each parent
        // it reaches.
        HostMouse m = mouse;
        while (w != nullptr && !w->OnMouseWheel(m, notch)) {
            HostWindow* parent =
                (w->state_->style & HostStyle::kChild) ? w->state_->parent : nullptr;
            if (parent != nullptr) {
                m.point = parent->ScreenToClient(w->ClientToScreen(m.point));
            }
            w = parent;
        }
        // Checked after each notch, since the loop condition reads the window's state.
        if (HostWindow::FromHandle(handle) != &window) {
            return;  // a handler destroyed the window
        }
    }
}

// A press gives OnKeyDown and then one OnChar per UTF-16 unit of its text, so a character beyond
// 0xFFFF arrives as two calls, high surrogate first. A release gives OnKeyUp alone. The result
// tells whether one of the handlers used the key.
bool HostWindowAccess::Key(HostWindow& window, QKeyEvent& event) {
    const HostKey key = HostKeyFromQt(event.key(), event.modifiers());
    const HostModifiers modifiers = HostKeyModifiers(event.modifiers());
    if (event.type() == QEvent::KeyRelease) {
        return key != HostKey::None && window.OnKeyUp(key, modifiers);
    }
    const HostWindowHandle handle = window.Handle();
    bool used = key != HostKey::None && window.OnKeyDown(key, modifiers);
    const QString text = event.text();
    // The window is looked up before each character, as OnKeyDown or the previous OnChar may have
    // destroyed it.
    for (qsizetype i = 0; i < text.size() && HostWindow::FromHandle(handle) == &window; ++i) {
        // OnChar stands left of the || so that it is called even when the key was already used.
        used = window.OnChar(static_cast<char16_t>(text.at(i).unicode())) || used;
    }
    return used;
}

void HostWindowAccess::Enter(HostWindow& window) {
    HostHitArea area;
    area.window = &window;
    HostCursorAccess::PointerOver(window);
    window.OnSetCursor(area);
}

// A menu asked for by the keyboard has no pointer position and is marked by (-1, -1). The window
// itself goes along as the origin, which the default handler keeps while it climbs to the parents.
void HostWindowAccess::ContextMenu(HostWindow& window, QContextMenuEvent& event, QWidget&) {
    const HostPoint screen = event.reason() == QContextMenuEvent::Keyboard
                                 ? HostPoint{-1, -1}
                                 : HostFromQPoint(event.globalPos());
    window.OnContextMenu(&window, screen);
}

// Sizes set while Attach is still building or Destroy is running are not reported. A minimized
// window is left to WindowStateChanged, which reports it as 0 x 0.
void HostWindowAccess::ClientResized(HostWindow& window) {
    HostWindow::State& s = *window.state_;
    if (!s.created || s.destroying) {
        return;
    }
    const QWidget& outer = *s.outer;
    const HostSizeKind kind =
        outer.isWindow() && outer.isMaximized() ? HostSizeKind::Maximized : HostSizeKind::Restored;
    if (outer.isWindow() && outer.isMinimized()) {
        return;
    }
    // Remembered before OnSize, so that WindowStateChanged, coming later for the same change,
    // finds the kind unchanged and does not report it twice.
    s.sizeKind = kind;
    window.OnSize(kind, s.client->width(), s.client->height());
}

void HostWindowAccess::Moved(HostWindow& window) {
    HostWindow::State& s = *window.state_;
    if (!s.created) {
        return;
    }
    if (s.outer->isWindow()) {
        // The window manager's frame arrives after the window is mapped; the size limits are
        // outer sizes, so they follow it.
        const QRect frame = s.outer->frameGeometry();
        const QRect client = s.outer->geometry();
        // With the client at (104, 130) and the frame at (100, 100) the left margin is 4 and the
        // top one 30. If these differ from the margins the limits were last computed with, the
        // limits are computed anew.
        const HostRect margins{client.left() - frame.left(), client.top() - frame.top(),
                               frame.right() - client.right(), frame.bottom() - client.bottom()};
        if (margins != s.appliedMargins) {
            window.ApplyMinMax();
        }
        FrameReported(window);
        KeepOuterSize(window, false);
        s.lastOuter = HostFromQRect(s.outer->frameGeometry());
    }
    // The position is that of the client area: on the screen for a top-level window, in the
    // parent's widget for a child. A child placed at (10, 20) with a client edge of 2 reports (12,
    // 22).
    const QPoint p = s.outer->isWindow() ? s.client->mapToGlobal(QPoint(0, 0))
                                         : s.client->mapTo(s.outer->parentWidget(), QPoint(0, 0));
    window.OnMove(p.x(), p.y());
}

void HostWindowAccess::WindowStateChanged(HostWindow& window) {
    HostWindow::State& s = *window.state_;
    if (!s.created) {
        return;
    }
    KeepOuterSize(window, false);  // a restored window may come back with a frame it did not have
    const QWidget& outer = *s.outer;
    // Minimized is asked first because a window minimized from the maximized state can carry both
    // marks in Qt.
    const HostSizeKind kind = outer.isMinimized()   ? HostSizeKind::Minimized
                              : outer.isMaximized() ? HostSizeKind::Maximized
                                                    : HostSizeKind::Restored;
    if (kind == s.sizeKind) {
        return;
    }
    s.sizeKind = kind;
    if (kind == HostSizeKind::Minimized) {
        window.OnSize(kind, 0, 0);
    } else {
        window.OnSize(kind, s.client->width(), s.client->height());
    }
}

// Both directions use the same codes: an added step on a horizontal bar is LineDown too. An action
// without a code returns false and leaves *code unset, so the result must be checked before the
// code is read.
bool HostScrollCodeOfSliderAction(int action, HostScrollCode* code) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            *code = HostScrollCode::LineDown;
            return true;
        case QAbstractSlider::SliderSingleStepSub:
            *code = HostScrollCode::LineUp;
            return true;
        case QAbstractSlider::SliderPageStepAdd:
            *code = HostScrollCode::PageDown;
            return true;
        case QAbstractSlider::SliderPageStepSub:
            *code = HostScrollCode::PageUp;
            return true;
        case QAbstractSlider::SliderToMinimum:
            *code = HostScrollCode::Top;
            return true;
        case QAbstractSlider::SliderToMaximum:
            *code = HostScrollCode::Bottom;
            return true;
        case QAbstractSlider::SliderMove:
            *code = HostScrollCode::ThumbTrack;
            return true;
        default:
            return false;
    }
}

void HostWindowAccess::BarAction(HostWindow& window, HostBar which, int action) {
    HostScrollBarState& b = window.state_->bars[static_cast<int>(which)];
    if (b.bar == nullptr) {
        return;
    }
    // Qt has already stepped its position; the bar moves only when the window sets it.
    const int track = b.bar->sliderPosition();
    // After this signal Qt makes the slider position the bar's value; putting the old value back
    // turns that into no change. From value 10 a line step arrives with position 11, goes back to
    // 10, and the bar reaches 11 only when the window calls SetScrollInfo or SetScrollPos.
    b.bar->setSliderPosition(b.bar->value());
    HostScrollCode code;
    if (!HostScrollCodeOfSliderAction(action, &code)) {
        return;
    }
    if (code == HostScrollCode::ThumbTrack) {
        // While this is set, GetScrollInfo reports the dragged position as trackPos; otherwise it
        // reports pos there.
        b.tracking = true;
        b.info.trackPos = track;
    }
    Scroll(window, which, code, code == HostScrollCode::ThumbTrack ? track : 0, nullptr);
}

// The end of a drag is told in two steps, the final thumb position and then EndScroll. The
// tracking mark stays on through the first, so a handler that asks GetScrollInfo still reads the
// dragged position.
void HostWindowAccess::BarReleased(HostWindow& window, HostBar which, bool thumb) {
    HostScrollBarState& b = window.state_->bars[static_cast<int>(which)];
    const HostWindowHandle handle = window.Handle();
    if (thumb) {
        const int track = b.info.trackPos;
        Scroll(window, which, HostScrollCode::ThumbPosition, track, nullptr);
        // The bar's record lives in the window's state, so it must not be touched once the handler
        // has destroyed the window.
        if (HostWindow::FromHandle(handle) != &window) {
            return;
        }
    }
    b.tracking = false;
    Scroll(window, which, HostScrollCode::EndScroll, 0, nullptr);
}
