/*
 * Shows a HostMenu as a modal Qt popup and yields the chosen command, 0 for none. Track works on a
 * copy of the caller's menu: PreparePopup lets the owner change and update it, Fill builds the
 * QMenus, Place picks the corner and exec runs until the popup closes; a sub-menu is prepared and
 * refilled again just before it shows. One process-wide Tracking record links the running popup
 * with the input filter, CancelTracking and IsTracking, so a hook has to be set before the Track
 * it is for. When a script is queued, Track shows nothing and looks the command up in the prepared
 * copy instead.
 */
#include "host/ui/HostMenuView.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWidgetAction>

#include <algorithm>
#include <deque>
#include <vector>

#include "host/qtdraw/HostCanvas.h"
#include "host/ui/HostCommands.h"
#include "host/ui/HostIcon.h"
#include "host/ui/HostIconPrivate.h"
#include "host/ui/HostQt.h"
#include "host/ui/HostWindow.h"
#include "host/ui/HostWindowPrivate.h"
#include "host/uicore/HostDisplay.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"

namespace {

// System commands (0xF000 and up) are never disabled for want of a handler.
constexpr uint32_t kFirstSystemCommand = 0xF000;

// The shown menu: its top popup while Track runs, the hook for it and for the next Track.
struct Tracking {
    // Set just before exec and reset after it; the QPointer also turns null if the menu is
    // destroyed.
    QPointer<QMenu> top;
    bool active = false;
    // Makes Track return 0 even if an item had already been triggered.
    bool cancelled = false;
    bool selectingFirst = false;  // the layer's own key press making the first item active
    // Waits for the next Track that builds a Qt menu; a scripted Track leaves it in place.
    HostMenuTrackHook next;
    HostMenuTrackHook hook;
};

Tracking& CurrentTracking() {
    static Tracking tracking;
    return tracking;
}

// The two queues are pushed, popped and cleared together, so their fronts belong to the same Track
// call.
struct Scripts {
    std::deque<uint32_t> choices;
    std::deque<std::function<void()>> whileOpen;  // one per choice
    // The copy used by the latest scripted Track, after its preparation, so updated states and
    // texts can be read from it.
    std::optional<HostMenu> last;
};

Scripts& TestScripts() {
    static Scripts scripts;
    return scripts;
}

// The route a popup's items are updated along: the owner's, then (for a child owner) its
// top-level window's, where the frame's route to the views and the application starts.
class OwnerRoute final : public HostCommandTarget {
  public:
    // Holds plain references, so a route must not be used once the owner is destroyed;
    // PreparePopup checks the handle after each update for this reason.
    explicit OwnerRoute(HostWindow& owner) : owner_(owner), top_(owner.GetTopLevel()) {}

    bool RouteCommand(uint32_t id, HostCommandKind kind, HostCommandUi* ui) override {
        if (owner_.RouteCommand(id, kind, ui)) {
            return true;
        }
        // A top-level owner is its own top window; the comparison keeps it from being asked twice.
        return top_ != nullptr && top_ != &owner_ && top_->RouteCommand(id, kind, ui);
    }

  private:
    HostWindow& owner_;
    HostWindow* top_;
};

// Copies just what the update changed, so an item that got no answer keeps the state and text of
// the model. The radio mark is set here but not taken away: an item that was radio stays so when
// it becomes unchecked.
void Apply(HostMenuItem& item, const HostCommandUi& ui) {
    if (ui.EnableChanged()) {
        item.enabled = ui.IsEnabled();
    }
    if (ui.CheckChanged()) {
        item.checked = ui.Check() != 0;
        if (ui.IsRadio() && item.checked) {
            item.radio = true;
        }
    }
    if (ui.TextChanged()) {
        item.text = ui.Text();
    }
}

// Prepares the sub-menus on the way to `id` as opening them would; true when the item is
// there and it and every entry on the way are enabled.
bool PrepareTo(HostMenu& menu, uint32_t id, HostWindow* owner, HostWindowHandle ownerHandle) {
    for (int i = 0; i < menu.Count(); ++i) {
        HostMenuItem& item = menu.At(i);
        // Items are tried in order and the first match decides, whether it is the command itself
        // or a sub-menu that holds it; later entries are not tried after a disabled one.
        if (item.kind == HostMenuItemKind::Command && item.id == id) {
            return item.enabled;
        }
        if (item.kind == HostMenuItemKind::Popup && item.menu && item.menu->Find(id) != nullptr) {
            if (!item.enabled) {
                return false;
            }
            // The preparation can change the sub-menu, so the id is searched for again below. It
            // can also destroy the owner; a null owner then makes PreparePopup return without
            // doing anything.
            HostMenuView::PreparePopup(*item.menu, i, ownerHandle.IsAlive() ? owner : nullptr);
            return PrepareTo(*item.menu, id, owner, ownerHandle);
        }
    }
    return false;
}

// An owner-drawn item: measured and painted by the owner. The menu keeps the pointer and the
// clicks (the widget lets them through), so hovering and choosing work as for other items.
class OwnerDrawnItem final : public QWidget {
  public:
    // Keeps a handle rather than a pointer to the owner, which may go away while the menu is open,
    // and its own copy of the item, which stays valid when the model changes.
    OwnerDrawnItem(HostWindowHandle owner, const HostMenuItem& item, QMenu& menu, QAction& action)
        : QWidget(&menu), owner_(owner), item_(item), menu_(&menu), action_(&action) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        HostSize size;
        if (HostWindow* w = HostWindow::FromHandle(owner_)) {
            HostWindowAccess::MeasureMenuItem(*w, item_, size);
        }
        // Used when the owner is gone or gave no usable size. A text 60 wide in a font 15 high
        // gives 84 by 21.
        if (size.cx <= 0 || size.cy <= 0) {
            const QFontMetrics metrics(menu.font());
            size = {metrics.horizontalAdvance(HostToQString(item_.text)) + 24,
                    metrics.height() + 6};
        }
        hint_ = QSize(size.cx, size.cy);
        setFixedSize(hint_);
    }

    QSize sizeHint() const override { return hint_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        // Looked up at each paint; with the owner gone the item stays blank.
        HostWindow* owner = HostWindow::FromHandle(owner_);
        if (owner == nullptr) {
            return;
        }
        QPainter painter(this);
        std::unique_ptr<HostCanvas> canvas = HostCanvas::OverPainter(painter);
        uint32_t state = 0;
        // Selection and enabling are read from the live menu and action, while the check state
        // comes from the item copied at construction. Fill requests a repaint at each hover so
        // that the selection shown follows the active action.
        if (menu_ != nullptr && menu_->activeAction() == action_) {
            state |= HostOwnerDraw::kSelected;
        }
        if (action_ != nullptr && !action_->isEnabled()) {
            state |= HostOwnerDraw::kGrayed | HostOwnerDraw::kDisabled;
        }
        if (item_.checked) {
            state |= HostOwnerDraw::kChecked;
        }
        HostWindowAccess::DrawMenuItem(*owner, *canvas, item_, {0, 0, width(), height()}, state);
    }

  private:
    HostWindowHandle owner_;
    HostMenuItem item_;
    QPointer<QMenu> menu_;
    QPointer<QAction> action_;
    QSize hint_;
};

// One shown menu: the models of its popups (copies the preparation may change) and the choice.
struct Session {
    HostWindowHandle owner;
    // Written by the triggered action, read by Track after exec returns.
    uint32_t chosen = 0;
};

void Select(const Session& s, const HostMenuSelect& select) {
    if (HostWindow* owner = HostWindow::FromHandle(s.owner)) {
        HostWindowAccess::MenuSelect(*owner, select);
    }
}

// The item under the pointer or keyboard goes to the owner (once per menu).
void ConnectSelect(QMenu& q, Session& s) {
    QObject::connect(&q, &QMenu::hovered, &q, [&s](QAction* action) {
        // The sign of the data tells the kinds apart: commands store their id, sub-menus store -1
        // minus their position. A sub-menu at position 2 holds -3, and -1 - (-3) gives 2 again.
        const qlonglong data = action->data().toLongLong();
        HostMenuSelect select;
        select.popup = data < 0;
        select.id = data < 0 ? static_cast<uint32_t>(-1 - data) : static_cast<uint32_t>(data);
        Select(s, select);
    });
}

// Hands the input of the open popups to the track hook first.
class TrackHookFilter final : public QObject {
  public:
    using QObject::QObject;

  protected:
    // True swallows the event, false lets the menu handle it as usual. Events other than key
    // presses, mouse moves and mouse presses go straight through, as does the Down key that Track
    // sends itself.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* menu = qobject_cast<QMenu*>(watched);
        Tracking& t = CurrentTracking();
        if (menu == nullptr || !t.hook || t.selectingFirst) {
            return false;
        }
        HostMenuTrackEvent e;
        switch (event->type()) {
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(event);
                e.kind = HostMenuTrackEvent::Kind::Key;
                e.key = HostKeyFromQt(key->key(), key->modifiers());
                e.modifiers = HostKeyModifiers(key->modifiers());
                break;
            }
            case QEvent::MouseMove:
            case QEvent::MouseButtonPress: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                e.kind = event->type() == QEvent::MouseMove ? HostMenuTrackEvent::Kind::MouseMove
                                                            : HostMenuTrackEvent::Kind::MouseDown;
                const QPoint g = mouse->globalPosition().toPoint();
                e.screen = {g.x(), g.y()};
                e.modifiers = HostKeyModifiers(mouse->modifiers());
                break;
            }
            default:
                return false;
        }
        // Counts the enclosing menus: the tracked menu has no parent and adds nothing, a sub-menu
        // opened from it adds one.
        for (QWidget* up = menu->parentWidget(); qobject_cast<QMenu*>(up) != nullptr;
             up = up->parentWidget()) {
            ++e.depth;
        }
        if (QAction* active = menu->activeAction()) {
            const qlonglong data = active->data().toLongLong();
            e.activePopup = data < 0 || active->menu() != nullptr;
            // A sub-menu entry reports command 0, as its negative data is a position and not an
            // id.
            e.activeCommand = e.activePopup ? 0 : static_cast<uint32_t>(data);
        }
        // The hook may end the tracking (and with it this filter's menu): keep it alive.
        const HostMenuTrackHook hook = t.hook;
        return hook(e);
    }
};

// Also runs on a sub-menu each time it is about to show, hence the clearing first. The model and
// the session must outlive the menu, because the connections made here keep pointers and
// references to them.
void Fill(QMenu& q, HostMenu& model, Session& s) {
    q.clear();
    for (int i = 0; i < model.Count(); ++i) {
        HostMenuItem& item = model.At(i);
        switch (item.kind) {
            case HostMenuItemKind::Separator:
                q.addSeparator();
                break;
            case HostMenuItemKind::Popup: {
                auto* sub = new QMenu(HostToQString(item.text), &q);
                ConnectSelect(*sub, s);
                sub->installEventFilter(new TrackHookFilter(sub));
                QAction* entry = q.addMenu(sub);
                entry->setEnabled(item.enabled);
                // The extra -1 keeps position 0 negative, so that it cannot be mistaken for a
                // command id.
                entry->setData(QVariant::fromValue(static_cast<qlonglong>(-1 - i)));
                if (item.menu) {
                    HostMenu* subModel = item.menu.get();
                    Fill(*sub, *subModel, s);
                    // This signal comes before the popup appears, so the owner's latest changes
                    // are in the items the user sees. The owner is looked up by handle each time,
                    // and if it is gone the items are rebuilt as they were.
                    QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, subModel, i, &s] {
                        HostMenuView::PreparePopup(*subModel, i, HostWindow::FromHandle(s.owner));
                        Fill(*sub, *subModel, s);
                    });
                }
                break;
            }
            case HostMenuItemKind::Command: {
                QAction* action = nullptr;
                if (item.ownerDraw) {
                    auto* wa = new QWidgetAction(&q);
                    wa->setText(HostToQString(item.text));
                    auto* widget = new OwnerDrawnItem(s.owner, item, q, *wa);
                    // The action takes ownership of the widget.
                    wa->setDefaultWidget(widget);
                    // The widget is the context object, so the connection ends with it when the
                    // menu is refilled.
                    QObject::connect(&q, &QMenu::hovered, widget, [widget] { widget->update(); });
                    q.addAction(wa);
                    action = wa;
                } else {
                    action = q.addAction(HostToQString(item.text));
                    if (item.icon != 0) {
                        action->setIcon(HostIconAccess::ToQIcon(
                            HostIcon::FromResource(static_cast<uint32_t>(item.icon))));
                    }
                }
                // A radio item that is not checked still becomes checkable, with the check left
                // off.
                if (item.checked || item.radio) {
                    action->setCheckable(true);
                    action->setChecked(item.checked);
                    if (item.radio) {
                        // A group of its own gives the radio mark without tying items together.
                        auto* group = new QActionGroup(action);
                        group->setExclusive(true);
                        group->addAction(action);
                    }
                }
                action->setEnabled(item.enabled);
                // Widening the unsigned id keeps it non-negative: even 0xFFFFFFFF becomes
                // 4294967295 and is not taken for a sub-menu.
                action->setData(QVariant::fromValue(static_cast<qlonglong>(item.id)));
                // Captured by value, since the model's items can change before the action is
                // triggered.
                const uint32_t id = item.id;
                QObject::connect(action, &QAction::triggered, &q, [&s, id] { s.chosen = id; });
                break;
            }
        }
    }
}

HostRect WorkAreaAt(HostPoint point) {
    if (const IHostDisplay* display = IHostDisplay::Installed()) {
        const std::vector<HostMonitor> monitors = display->Monitors();
        const int i = display->MonitorFromPoint(point);
        if (i >= 0 && static_cast<size_t>(i) < monitors.size()) {
            return monitors[static_cast<size_t>(i)].workArea;
        }
    }
    // With no display or no matching monitor the area is practically unbounded. The limits are
    // halved so that Place can add or subtract a menu's size without overflowing.
    return {INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
}

bool RightToLeft() {
    const IHostDisplay* display = IHostDisplay::Installed();
    return display != nullptr && display->IsRightToLeft();
}

}  // namespace

struct HostMenuView::Impl {};

HostMenuView::HostMenuView() : impl_(std::make_unique<Impl>()) {}
// Defined here because destroying impl_ needs the complete Impl.
HostMenuView::~HostMenuView() = default;

// The owner's InitMenuPopup goes first, so items it adds or changes are updated too. Without an
// owner the menu stays as it is, and a system menu gets no command updates.
void HostMenuView::PreparePopup(HostMenu& menu, int index, HostWindow* owner, bool systemMenu) {
    if (owner == nullptr) {
        return;
    }
    const HostWindowHandle handle = owner->Handle();
    HostWindowAccess::InitMenuPopup(*owner, menu, index, systemMenu);
    // The owner's handler may have destroyed its window; the handle tells, while the pointer would
    // dangle.
    if (systemMenu || !handle.IsAlive()) {
        return;
    }
    OwnerRoute route(*owner);
    for (int i = 0; i < menu.Count(); ++i) {
        HostMenuItem& item = menu.At(i);
        if (item.kind == HostMenuItemKind::Popup) {
            // A sub-menu's entry answers to its first command and is never disabled for want
            // of a handler.
            const uint32_t first = item.menu ? item.menu->IdAt(0) : 0;
            // No sub-menu, or one that does not begin with a command, leaves nothing to ask about,
            // and the entry keeps its state.
            if (first == 0 || first == HostMenu::kPopupId) {
                continue;
            }
            HostCommandUi ui(first, i);
            ui.Update(route, HostAutoDisable::No);
            // Check mark and text belong to the first command itself, so just the enabling is
            // carried over to the entry.
            if (ui.EnableChanged()) {
                item.enabled = ui.IsEnabled();
            }
        } else if (item.kind == HostMenuItemKind::Command && item.id != 0) {
            HostCommandUi ui(item.id, i);
            // An unhandled 0xEFFF gets disabled, an unhandled 0xF000 stays as it was.
            ui.Update(route,
                      item.id < kFirstSystemCommand ? HostAutoDisable::Yes : HostAutoDisable::No);
            Apply(item, ui);
        }
        if (!handle.IsAlive()) {
            return;
        }
    }
}

// Aligns the menu to the point, moves it to the other side where it would leave the work area, and
// finally clamps it. The result is the top left corner in screen coordinates.
HostPoint HostMenuView::Place(HostSize size, uint32_t flags, HostPoint point,
                              const HostRect* exclude, const HostRect& work, bool rightToLeft) {
    const int w = size.cx;
    const int h = size.cy;
    uint32_t horizontal = flags & (HostTrack::kCenterAlign | HostTrack::kRightAlign);
    // Right-to-left layout swaps left and right alignment; centring is symmetric and stays.
    if (rightToLeft && horizontal != HostTrack::kCenterAlign) {
        horizontal =
            horizontal == HostTrack::kRightAlign ? HostTrack::kLeftAlign : HostTrack::kRightAlign;
    }
    const uint32_t vertical = flags & (HostTrack::kVCenterAlign | HostTrack::kBottomAlign);
    // With point.x 500 and a width of 120, right alignment gives 380, centring 440 and left
    // alignment 500.
    int x = horizontal == HostTrack::kRightAlign    ? point.x - w
            : horizontal == HostTrack::kCenterAlign ? point.x - w / 2
                                                    : point.x;
    int y = vertical == HostTrack::kBottomAlign    ? point.y - h
            : vertical == HostTrack::kVCenterAlign ? point.y - h / 2
                                                   : point.y;
    // kVertical chooses the axis along which the menu dodges the excluded rectangle: above or
    // below it when set, otherwise to its left or right.
    const bool keepBelow = exclude != nullptr && (flags & HostTrack::kVertical) != 0;
    const bool keepBeside = exclude != nullptr && (flags & HostTrack::kVertical) == 0;

    if (x + w > work.right) {
        // With the work area ending at 1000, x 950 and width 120, an excluded rectangle starting
        // at 900 gives 780; without one the menu slides back to 880.
        x = keepBeside ? exclude->left - w : work.right - w;
    }
    if (x < work.left) {
        x = keepBeside ? exclude->right : work.left;
    }
    // When the menu is wider than the work area the left edge wins: for an area 0 to 100 and width
    // 150, min gives at most -50 and max brings it to 0.
    x = std::max(work.left, std::min(x, work.right - w));

    if (y + h > work.bottom) {
        // Without a rectangle to avoid, the menu flips above the point instead of sliding: point.y
        // 950 and height 200 give 750.
        y = keepBelow ? exclude->top - h : point.y - h;
    }
    if (y < work.top) {
        y = keepBelow ? exclude->bottom : work.top;
    }
    y = std::max(work.top, std::min(y, work.bottom - h));
    return {x, y};
}

// Blocks until the menu closes. The command is returned in either mode; kReturnCommand just
// suppresses the posted message.
uint32_t HostMenuView::Track(const HostMenu& menu, uint32_t flags, HostPoint point,
                             const HostRect* exclude, HostWindowHandle owner) {
    XP_DCHECK(HostUiWait::IsUiThread());
    // The popup takes the pointer: a press that a window's capture waits on cannot end.
    HostWindow::ReleaseCapture();
    HostWindow* ownerWindow = HostWindow::FromHandle(owner);
    uint32_t chosen = 0;
    Scripts& scripts = TestScripts();
    if (!scripts.choices.empty()) {
        const uint32_t scripted = scripts.choices.front();
        // Taken off the queue before anything runs, so a Track started from the callback uses the
        // next script.
        scripts.choices.pop_front();
        const std::function<void()> whileOpen = std::move(scripts.whileOpen.front());
        scripts.whileOpen.pop_front();
        HostMenu copy = menu;
        PreparePopup(copy, 0, ownerWindow);
        // A scripted 0 stands for dismissing the menu, and a command that is absent or disabled
        // ends the same way.
        if (scripted != 0 && PrepareTo(copy, scripted, ownerWindow, owner)) {
            chosen = scripted;
        }
        // Stored before the callback runs, so the callback can already inspect it.
        scripts.last = std::move(copy);
        if (whileOpen) {
            whileOpen();
        }
    } else {
        // Declared before the model and the QMenu so that it is destroyed after them.
        Session session;
        session.owner = owner;
        HostMenu model = menu;
        PreparePopup(model, 0, ownerWindow);
        QMenu top;
        ConnectSelect(top, session);
        Fill(top, model, session);
        Tracking& t = CurrentTracking();
        // Moving the hook makes it serve this one call; it is dropped below even if the menu turns
        // out empty and is not shown.
        t.hook = std::move(t.next);
        t.next = nullptr;
        if (!top.isEmpty()) {
            TrackHookFilter filter;
            // Covers the tracked menu alone; Fill installs a filter on each sub-menu.
            top.installEventFilter(&filter);
            t.top = &top;
            t.active = true;
            t.cancelled = false;
            if ((flags & HostTrack::kSelectFirst) != 0) {
                // Once the menu shows (exec makes no item active), as the Down key does it:
                // making a sub-menu's entry active any other way opens that sub-menu at once.
                QTimer::singleShot(0, &top, [&top] {
                    // The pointer or a key may have made an item active before the timer fired;
                    // that choice is kept.
                    if (top.activeAction() != nullptr) {
                        return;
                    }
                    Tracking& shown = CurrentTracking();
                    // Lets the key press below bypass the track hook, which would otherwise hear
                    // it as the user's.
                    shown.selectingFirst = true;
                    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                    QCoreApplication::sendEvent(&top, &down);
                    shown.selectingFirst = false;
                });
            }
            const QSize hint = top.sizeHint();
            const HostPoint at = Place({hint.width(), hint.height()}, flags, point, exclude,
                                       WorkAreaAt(point), RightToLeft());
            // Runs a nested event loop, in which handlers may cancel the tracking or destroy the
            // owner; hence the checks that follow.
            top.exec(QPoint(at.x, at.y));
            t.active = false;
            t.top = nullptr;
        }
        t.hook = nullptr;
        chosen = t.cancelled ? 0 : session.chosen;
        t.cancelled = false;
        HostMenuSelect closed;
        closed.closed = true;
        // Sent for an empty menu as well, and before the command is posted, so the owner hears of
        // the closing first.
        Select(session, closed);
    }
    // Posting leaves the command to be handled after Track has returned.
    if (chosen != 0 && (flags & HostTrack::kReturnCommand) == 0 && owner.IsAlive()) {
        HostMessageQueue::Instance().Post(owner, HostMsg::kCommand, chosen, 0);
    }
    return chosen;
}

// Replaces a hook still waiting for its menu.
void HostMenuView::SetNextTrackHook(HostMenuTrackHook hook) {
    CurrentTracking().next = std::move(hook);
}

// Does nothing unless a Qt popup is being tracked. Closing the menus ends exec, and Track then
// returns 0.
void HostMenuView::CancelTracking() {
    Tracking& t = CurrentTracking();
    if (!t.active || !t.top) {
        return;
    }
    t.cancelled = true;
    // The innermost popup first: the open sub-menus, then the tracked menu.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        QWidget* up = popup;
        // Climbs the parents to learn whether this popup belongs to the tracked menu; running out
        // of parents means it does not.
        while (up != nullptr && up != t.top) {
            up = up->parentWidget();
        }
        if (up == nullptr) {
            break;  // a popup of someone else's
        }
        popup->close();
        if (popup == t.top) {
            return;
        }
    }
    // Reached when the loop ended without closing the tracked menu itself, for example at a
    // foreign popup on top of it.
    if (t.top && t.top->isVisible()) {
        t.top->close();
    }
}

// Stays false during a scripted Track, even inside its callback.
bool HostMenuView::IsTracking() {
    return CurrentTracking().active;
}

// Queues one script for one Track call; `whileOpen` may be empty.
void HostMenuView::ScriptForTesting(uint32_t command, std::function<void()> whileOpen) {
    TestScripts().choices.push_back(command);
    TestScripts().whileOpen.push_back(std::move(whileOpen));
}

bool HostMenuView::HasScriptForTesting() {
    return !TestScripts().choices.empty();
}

// Empty until a scripted Track has run; the reference is to shared storage that the next one
// overwrites.
const std::optional<HostMenu>& HostMenuView::LastScriptedForTesting() {
    return TestScripts().last;
}

void HostMenuView::ClearScriptsForTesting() {
    TestScripts().choices.clear();
    TestScripts().whileOpen.clear();
    TestScripts().last.reset();
}
