/*
 * Turns a test's calls into Qt events and delivers them at once, so the handlers have run when a
 * call returns. Mouse and wheel input goes to the widget under a client point, keys to the focus
 * widget or the client. Pump alternates Qt's events with the message queue's batches until both
 * fall idle; PumpUntil and AdvanceTime build on it for real and virtual time. Modal dialogs arrive
 * through an observer that the constructor installs and the destructor removes: OnModal takes the
 * next answer WhenModal queued for that template. The destructor fails the test over answers and
 * scripted popups left unused.
 */
#include "host/ui/testing/HostTestDriver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include "host/ui/HostApplication.h"
#include "host/ui/HostDialog.h"
#include "host/ui/HostMenuView.h"
#include "host/ui/HostToolBarCtrl.h"
#include "host/ui/HostWindow.h"
#include "host/ui/HostWindowPrivate.h"
#include "host/uicore/HostClock.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostResourceLibrary.h"

namespace {

// A dialog still running this long after its answer ran is ended. Answers that hand the dialog to
// a thread driving the X server return at once, and on a loaded machine that input can take
// minutes: the net only catches a dialog nobody closes.
constexpr int kModalDeadlineMs = 180000;

Qt::MouseButton QtButton(HostMouseButton b) {
    switch (b) {
        case HostMouseButton::Right:
            return Qt::RightButton;
        case HostMouseButton::Middle:
            return Qt::MiddleButton;
        case HostMouseButton::X1:
            return Qt::XButton1;
        case HostMouseButton::X2:
            return Qt::XButton2;
        default:
            return Qt::LeftButton;
    }
}

// One mk word carries both buttons and modifiers: kLeftButton with kShift gives LeftButton here
// and ShiftModifier from QtModifiers, each ignoring the other's bits.
Qt::MouseButtons QtButtons(uint32_t mk) {
    Qt::MouseButtons b;
    if (mk & HostModifiers::kLeftButton) {
        b |= Qt::LeftButton;
    }
    if (mk & HostModifiers::kRightButton) {
        b |= Qt::RightButton;
    }
    if (mk & HostModifiers::kMiddleButton) {
        b |= Qt::MiddleButton;
    }
    if (mk & HostModifiers::kXButton1) {
        b |= Qt::XButton1;
    }
    if (mk & HostModifiers::kXButton2) {
        b |= Qt::XButton2;
    }
    return b;
}

Qt::KeyboardModifiers QtModifiers(uint32_t mk) {
    Qt::KeyboardModifiers m;
    if (mk & HostModifiers::kShift) {
        m |= Qt::ShiftModifier;
    }
    if (mk & HostModifiers::kControl) {
        m |= Qt::ControlModifier;
    }
    if (mk & HostModifiers::kAlt) {
        m |= Qt::AltModifier;
    }
    return m;
}

// Zero stands for "no time given", so a caller cannot stamp an event with time 0. The queue's
// clock is used rather than the machine's, so that intervals between events follow virtual time
// when a manual clock is installed.
uint32_t Now(uint32_t time) {
    return time != 0 ? time : static_cast<uint32_t>(HostMessageQueue::Instance().Clock().NowMs());
}

// The widget under a client point of the window and the point in its coordinates.
QWidget* Target(HostWindow& window, HostPoint point, QPoint& local) {
    QWidget* client = window.ClientWidget();
    // Null when no visible child lies there or the point is outside the client. The client then
    // takes the event itself, with the point unchanged, so a drag can be sent to negative
    // coordinates.
    QWidget* w = client->childAt(point.x, point.y);
    if (w == nullptr) {
        w = client;
    }
    // With a child at (10, 20) directly in the client, the client point (15, 25) becomes (5, 5).
    local = w->mapFrom(client, QPoint(point.x, point.y));
    return w;
}

void SendMouse(HostWindow& window, QEvent::Type type, HostMouseButton button, HostPoint point,
               uint32_t mk, uint32_t time) {
    QPoint local;
    QWidget* w = Target(window, point, local);
    const QPointF global = w->mapToGlobal(QPointF(local));
    // The local point also serves as the scene position. Qt wants NoButton as the cause of a move;
    // buttons held during it come from mk alone.
    QMouseEvent event(type, QPointF(local), QPointF(local), global,
                      type == QEvent::MouseMove ? Qt::NoButton : QtButton(button), QtButtons(mk),
                      QtModifiers(mk));
    event.setTimestamp(Now(time));
    // Nothing may touch w after this call: a handler can delete the widget.
    QCoreApplication::instance()->notify(w, &event);
}

// The text a key press carries besides its key code; edit fields insert by it. With Control or Alt
// it is empty, so that a shortcut types nothing.
QString KeyText(HostKey key, HostModifiers modifiers) {
    const int k = static_cast<int>(key);
    if (modifiers.Has(HostModifiers::kControl) || modifiers.Has(HostModifiers::kAlt)) {
        return {};
    }
    if (k >= 'A' && k <= 'Z') {
        // Letter keys have the value of their capital: 'A' without Shift is 65 - 65 + 97 = 97, an
        // 'a'.
        return QString(QChar(modifiers.Has(HostModifiers::kShift) ? k : k - 'A' + 'a'));
    }
    if (k >= '0' && k <= '9') {
        return QString(QChar(k));
    }
    switch (key) {
        case HostKey::Space:
            return QStringLiteral(" ");
        case HostKey::Return:
            return QStringLiteral("\r");
        case HostKey::Escape:
            return QString(QChar(0x1B));
        case HostKey::Tab:
            return QStringLiteral("\t");
        case HostKey::Back:
            return QString(QChar(0x08));
        case HostKey::OemMinus:
            return QStringLiteral("-");
        // Other keys carry no text, so handlers can tell them only by their key code.
        default:
            return {};
    }
}

}  // namespace

HostTestDriver::HostTestDriver() {
    // The observer holds this pointer, so the driver must not be copied or moved, and a second
    // driver would take the first one's dialogs.
    HostDialog::SetModalObserverForTesting([this](HostDialog& d) { OnModal(d); });
}

HostTestDriver::~HostTestDriver() {
    EXPECT_FALSE(HostMenuView::HasScriptForTesting()) << "a scripted popup menu never opened";
    // The scripts live in HostMenuView and would outlast the driver; clearing them keeps a
    // leftover from choosing a command in the next test's menu.
    HostMenuView::ClearScriptsForTesting();
    HostDialog::SetModalObserverForTesting({});
    std::string pending;
    for (const auto& [id, queue] : answers_) {
        // OnModal leaves an empty queue behind once a template's answers are used, so those are
        // skipped. Two answers left for template 120 read " 120 (2)".
        if (!queue.empty()) {
            pending += " " + std::to_string(id) + " (" + std::to_string(queue.size()) + ")";
        }
    }
    EXPECT_EQ(PendingModalAnswers(), 0u)
        << "a modal dialog the test expected never ran:" << pending;
}

void HostTestDriver::Show(HostWindow& window) {
    window.Show(HostShow::Normal);
    Activate(window);
}

void HostTestDriver::Activate(HostWindow& window) {
    if (QWidget* w = window.OuterWidget()) {
        QWidget* top = w->window();
        top->activateWindow();
        // activateWindow only asks the window system, which may answer late or not at all; this
        // sets Qt's own notion of the active window at once.
        QApplication::setActiveWindow(top);
    }
    Pump();
}

void HostTestDriver::Press(HostWindow& window, HostMouseButton button, HostPoint point, uint32_t mk,
                           uint32_t time) {
    SendMouse(window, QEvent::MouseButtonPress, button, point, mk, time);
}

void HostTestDriver::Release(HostWindow& window, HostMouseButton button, HostPoint point,
                             uint32_t mk, uint32_t time) {
    SendMouse(window, QEvent::MouseButtonRelease, button, point, mk, time);
}

void HostTestDriver::DoubleClick(HostWindow& window, HostMouseButton button, HostPoint point,
                                 uint32_t mk, uint32_t time) {
    SendMouse(window, QEvent::MouseButtonDblClick, button, point, mk, time);
}

void HostTestDriver::Move(HostWindow& window, HostPoint point, uint32_t mk, uint32_t time) {
    // The button is only a filler here, since SendMouse replaces it with NoButton for moves. A
    // drag needs kLeftButton in mk.
    SendMouse(window, QEvent::MouseMove, HostMouseButton::Left, point, mk, time);
}

void HostTestDriver::Click(HostWindow& window) {
    const HostRect r = window.GetClientRect();
    const HostPoint centre{r.Width() / 2, r.Height() / 2};
    // Qt counts the pressed button among those held during a press but no longer during its
    // release, hence mk here and none below. In a client of 75 by 23 the centre is (37, 11).
    Press(window, HostMouseButton::Left, centre, HostModifiers::kLeftButton);
    Release(window, HostMouseButton::Left, centre);
}

void HostTestDriver::Wheel(HostWindow& window, HostPoint point, int notches, uint32_t mk) {
    // Two notches back, -2, make an angle delta of -240.
    WheelDelta(window, point, notches * 120, mk);
}

void HostTestDriver::WheelDelta(HostWindow& window, HostPoint point, int angleDelta, uint32_t mk) {
    QPoint local;
    QWidget* w = Target(window, point, local);
    // The empty point is the pixel delta, which an ordinary wheel mouse does not report; handlers
    // have to go by the angle delta.
    QWheelEvent event(QPointF(local), w->mapToGlobal(QPointF(local)), QPoint(),
                      QPoint(0, angleDelta), QtButtons(mk), QtModifiers(mk), Qt::NoScrollPhase,
                      false);
    event.setTimestamp(Now(0));
    QCoreApplication::instance()->notify(w, &event);
}

void HostTestDriver::Key(HostWindow& window, HostKey key, HostModifiers modifiers) {
    QWidget* focus = QApplication::focusWidget();
    QWidget* top = window.OuterWidget() != nullptr ? window.OuterWidget()->window() : nullptr;
    // The focus of the window, or of a pop-up open over it (a combo's list).
    const bool focusHere = focus != nullptr && top != nullptr &&
                           (focus->window() == top || focus->window()->windowType() == Qt::Popup);
    QWidget* target = focusHere ? focus : window.ClientWidget();
    const int qtKey = HostKeyToQt(key);
    const QString text = KeyText(key, modifiers);
    const Qt::KeyboardModifiers mods = QtModifiers(modifiers.Bits());
    // The press may delete its target, as when Escape closes a dialog; the guard then turns null
    // and no release is sent. If the press merely moves the focus, the release still goes to the
    // first target.
    QPointer<QWidget> guard(target);
    QKeyEvent press(QEvent::KeyPress, qtKey, mods, text);
    press.setTimestamp(Now(0));
    QCoreApplication::instance()->notify(target, &press);
    if (guard) {
        QKeyEvent release(QEvent::KeyRelease, qtKey, mods, text);
        release.setTimestamp(Now(0));
        QCoreApplication::instance()->notify(guard, &release);
    }
}

void HostTestDriver::MenuKey(HostKey key, HostModifiers modifiers) {
    // A popup that is not a QMenu, such as a combo's list, gives null here and the key is dropped.
    QPointer<QWidget> popup(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    if (!popup) {
        return;
    }
    const int qtKey = HostKeyToQt(key);
    const QString text = KeyText(key, modifiers);
    const Qt::KeyboardModifiers mods = QtModifiers(modifiers.Bits());
    QKeyEvent press(QEvent::KeyPress, qtKey, mods, text);
    press.setTimestamp(Now(0));
    QCoreApplication::instance()->notify(popup, &press);
    // The key may have closed and deleted the menu. If it opened a sub-menu instead, the release
    // still goes to the menu that got the press.
    if (popup) {
        QKeyEvent release(QEvent::KeyRelease, qtKey, mods, text);
        release.setTimestamp(Now(0));
        QCoreApplication::instance()->notify(popup, &release);
    }
}

bool HostTestDriver::IsMenuOpen() const {
    const QWidget* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return popup != nullptr && popup->isVisible();
}

int HostTestDriver::OpenMenuDepth() const {
    int depth = 0;
    // Starts at the innermost menu and climbs through the parents, so it relies on each sub-menu's
    // popup being a child widget of the menu it opened from. The first parent that is hidden or no
    // QMenu ends the count.
    for (const QWidget* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
         qobject_cast<const QMenu*>(popup) != nullptr && popup->isVisible();
         popup = popup->parentWidget()) {
        ++depth;
    }
    return depth;
}

void HostTestDriver::SyncWindowSystem() {
    QGuiApplication::sync();
    Pump();
}

void HostTestDriver::Pump() {
    HostApplication* app = HostApplication::Instance();
    HostMessageQueue& queue = HostMessageQueue::Instance();
    int quiet = 0;
    // Three idle rounds in a row are needed, because handling one event may post another that
    // shows only in the next round. The bound of 10000 ends the loop when handlers keep posting
    // work for ever.
    for (int round = 0; round < 10000 && quiet < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Qt holds deferred deletions back from a plain sendPostedEvents outside the event loop;
        // asking for them by type makes widgets given to deleteLater go away within the pump.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const bool busy = queue.HasWork() || (app != nullptr && app->HasPendingWake());
        // A pending wake is left to the next round's processEvents, which delivers it the way the
        // running program would.
        if (busy && (app == nullptr || !app->HasPendingWake())) {
            queue.DispatchBatch();  // work that no wake announced (a driver-less queue)
        }
        // Idle, idle, busy, idle, idle, idle ends after the sixth round: the busy one sets the
        // count back to 0.
        quiet = busy ? 0 : quiet + 1;
    }
}

bool HostTestDriver::PumpUntil(const std::function<bool()>& done, int maxRealMs) {
    QElapsedTimer elapsed;
    elapsed.start();
    Pump();
    // The condition is tested before the deadline, so one that came true in the last pump still
    // counts, and even maxRealMs 0 gets one pump and one test.
    while (!done()) {
        if (elapsed.elapsed() > maxRealMs) {
            return false;
        }
        // Wait for another thread's post (its wake ends the wait) or a short real time.
        QEventLoop loop;
        // Without the timer the wait could block until some event came, and a condition that
        // changes without an event would go unnoticed. The loop is the timer's context, so a wait
        // ended earlier leaves no call into a dead loop.
        QTimer::singleShot(5, &loop, [&loop] { loop.quit(); });
        loop.processEvents(QEventLoop::WaitForMoreEvents);
        Pump();
    }
    return true;
}

void HostTestDriver::AdvanceTime(uint32_t ms) {
    // On any other clock the cast gives null and time is left alone; only the pump remains.
    if (auto* clock = dynamic_cast<HostManualClock*>(&HostMessageQueue::Instance().Clock())) {
        clock->Advance(ms);
    }
    Pump();
}

QImage HostTestDriver::Grab(HostWindow& window) {
    QWidget* client = window.ClientWidget();
    // Renders the widget with its children, so other windows lying over it do not appear in the
    // picture.
    return client != nullptr ? client->grab().toImage() : QImage();
}

bool HostTestDriver::GrabToFile(HostWindow& window, const std::string& path) {
    const QImage image = Grab(window);
    return !image.isNull() && image.save(QString::fromStdString(path));
}

void HostTestDriver::WhenModal(uint32_t templateId, std::function<void(HostDialog&)> answer) {
    // Answers for one template are used in the order they were added; those of different templates
    // do not wait for each other.
    answers_[templateId].push_back(std::move(answer));
}

size_t HostTestDriver::PendingModalAnswers() const {
    size_t n = 0;
    for (const auto& [id, queue] : answers_) {
        // Counts the answers, not the map's entries, since a used-up template keeps an empty
        // queue.
        n += queue.size();
    }
    return n;
}

size_t HostTestDriver::DropModalAnswers(uint32_t templateId) {
    auto it = answers_.find(templateId);
    if (it == answers_.end()) {
        return 0;
    }
    const size_t n = it->second.size();
    answers_.erase(it);
    return n;
}

namespace {

// The caption and the texts of a dialog's items, so that a failure says which message it was.
std::string DescribeDialog(const HostDialog& dialog) {
    QString text = QStringLiteral("\"") + QString::fromStdU16String(dialog.GetText()) + '"';
    // Without a template the caption alone is given; otherwise the result reads like "Save" [1]
    // "OK", with empty items left out.
    if (const HostDialogTemplate* t = dialog.Template()) {
        for (const HostDialogControl& control : t->controls) {
            const std::u16string item = dialog.GetItemText(control.id);
            if (!item.empty()) {
                text += QStringLiteral(" [%1] \"%2\"")
                            .arg(control.id)
                            .arg(QString::fromStdU16String(item));
            }
        }
    }
    return text.toStdString();
}

}  // namespace

void HostTestDriver::OnModal(HostDialog& dialog) {
    auto it = answers_.find(dialog.TemplateId());
    if (it == answers_.end() || it->second.empty()) {
        ADD_FAILURE() << "modal dialog " << dialog.TemplateId()
                      << " ran unexpected: " << DescribeDialog(dialog);
        // Ended at once, since nobody would close it and the test would hang in its loop.
        dialog.EndDialog(-1);
        return;
    }
    // Taken out of the queue before it runs: the answer may call WhenModal or open another dialog,
    // which enters OnModal again and must find the following answer.
    std::function<void(HostDialog&)> answer = std::move(it->second.front());
    it->second.pop_front();
    // The answer may end and destroy the dialog, so from here on it is looked up by handle and the
    // reference is not used again.
    const HostWindowHandle handle = dialog.Handle();
    answer(dialog);
    if (auto* d = dynamic_cast<HostDialog*>(HostWindow::FromHandle(handle))) {
        if (d->IsModal()) {
            // The outer widget is the timer's context, so the check dies with it. A dialog that
            // ended but still exists is passed over by the second IsModal test.
            QTimer::singleShot(kModalDeadlineMs, d->OuterWidget(), [handle] {
                if (auto* late = dynamic_cast<HostDialog*>(HostWindow::FromHandle(handle))) {
                    if (late->IsModal()) {
                        ADD_FAILURE() << "modal dialog " << late->TemplateId()
                                      << " was still open long after its answer";
                        late->EndDialog(-1);
                    }
                }
            });
        }
    }
}

void HostTestDriver::ScriptPopup(uint32_t command, std::function<void()> whileOpen) {
    HostMenuView::ScriptForTesting(command, std::move(whileOpen));
}

namespace {

// Appends each entry before the items of its sub-menu: Open, Recent with A inside, Exit come out
// as Open 0, Recent 0, A 1, Exit 0.
void Flatten(const HostMenu& menu, int depth, std::vector<HostMenuItemState>& out) {
    for (int i = 0; i < menu.Count(); ++i) {
        const HostMenuItem& item = menu.At(i);
        HostMenuItemState state;
        state.id = menu.IdAt(i);
        state.text = item.text;
        state.enabled = item.enabled;
        state.checked = item.checked;
        state.radio = item.radio;
        state.depth = depth;
        out.push_back(std::move(state));
        if (item.menu) {
            Flatten(*item.menu, depth + 1, out);
        }
    }
}

}  // namespace

std::vector<HostMenuItemState> HostTestDriver::Menu(const HostMenu& menu) const {
    std::vector<HostMenuItemState> items;
    Flatten(menu, 0, items);
    return items;
}

std::vector<HostMenuItemState> HostTestDriver::LastPopup() const {
    const auto& last = HostMenuView::LastScriptedForTesting();
    return last ? Menu(*last) : std::vector<HostMenuItemState>{};
}

HostToolButtonState HostTestDriver::ToolBarButton(const HostToolBarCtrl& bar,
                                                  uint32_t command) const {
    HostToolButtonState state;
    const int index = bar.CommandToIndex(command);
    // An unknown command keeps the defaults, so `enabled` false means something only together with
    // `exists`.
    if (index < 0) {
        return state;
    }
    state.exists = true;
    state.enabled = bar.IsButtonEnabled(command);
    state.checked = bar.IsButtonChecked(command);
    state.pressed = bar.IsButtonPressed(command);
    state.hidden = bar.IsButtonHidden(command);
    state.rect = bar.GetItemRect(index);
    return state;
}

namespace {

// The focus widget when it lies in the window's top level, else the window (as Key sends).
void SendKey(HostWindow& window, QEvent::Type type, HostKey key, HostModifiers modifiers) {
    QWidget* focus = QApplication::focusWidget();
    QWidget* top = window.OuterWidget() != nullptr ? window.OuterWidget()->window() : nullptr;
    // The focus of the window, or of a pop-up open over it (a combo's list).
    const bool focusHere = focus != nullptr && top != nullptr &&
                           (focus->window() == top || focus->window()->windowType() == Qt::Popup);
    // Chosen anew for each event: if a KeyPress moves the focus, the later KeyRelease goes to the
    // new focus widget, whereas Key stays with its first target.
    QWidget* target = focusHere ? focus : window.ClientWidget();
    QKeyEvent event(type, HostKeyToQt(key), QtModifiers(modifiers.Bits()), KeyText(key, modifiers));
    event.setTimestamp(Now(0));
    QCoreApplication::instance()->notify(target, &event);
}

}  // namespace

void HostTestDriver::KeyPress(HostWindow& window, HostKey key, HostModifiers modifiers) {
    // A key held this way does not add itself to later events: after pressing Shift, the keys
    // typed under it still need kShift in their own modifiers.
    SendKey(window, QEvent::KeyPress, key, modifiers);
}

void HostTestDriver::KeyRelease(HostWindow& window, HostKey key, HostModifiers modifiers) {
    SendKey(window, QEvent::KeyRelease, key, modifiers);
}
