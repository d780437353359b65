/*
 * Joins the program's own message queue, input handling, modality and idle work to Qt's event
 * loop. Posted messages wake the loop through one event and run in batches, widget input passes a
 * filter before Qt sees it, and screen or setting changes are gathered into one broadcast to the
 * top-level windows. The constructor installs this object's services in process-wide slots and the
 * destructor puts the earlier ones back, so the object has to outlive whatever uses them. Idle
 * handlers run when the loop is about to sleep after some activity.
 */
#include "host/ui/HostApplication.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleHints>
#include <QTimer>
#include <QWheelEvent>

#include <atomic>
#include <climits>
#include <map>
#include <utility>

#include "framework/SfImporterModule.h"
#include "framework/XfMessagePump.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostClipboard.h"
#include "host/ui/HostDBusKeepAwake.h"
#include "host/ui/HostMenuView.h"
#include "host/ui/HostMetrics.h"
#include "host/ui/HostModal.h"
#include "host/ui/HostQt.h"
#include "host/ui/HostScreenDisplay.h"
#include "host/ui/HostUiLog.h"
#include "host/ui/HostWindow.h"
#include "host/ui/HostWindowPrivate.h"
#include "host/uicore/HostClock.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostResourceLibrary.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpClipboard.h"
#include "platform/XpSpecialFolder.h"

namespace {

// Returned by reference so that the constructor and destructor can assign it. It is null before
// the first and after the last.
HostApplication*& Current() {
    static HostApplication* current = nullptr;
    return current;
}

// Registered once on first use, so posting and comparing use the same number. The language guards
// the initialisation of a local static, so two threads may arrive here together.
QEvent::Type WakeEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// Close is listed so that modality can hold it back as well. Types that FilterInput does not
// translate, such as touch or shortcuts, are here only for that check.
bool IsInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::Close:
            return true;
        default:
            return false;
    }
}

// The queue's driver on Qt's event loop: one posted wake event at a time makes the UI thread
// dispatch a batch; one precise single-shot timer stands for the earliest queue timer.
class HostQueuePump final : public QObject, public IHostQueueDriver {
  public:
    // The timer is single-shot because RunBatch sets it anew after each batch from what is then
    // the earliest queue timer.
    HostQueuePump() {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { RunBatch(); });
    }

    // Only the caller that turns the flag from false to true posts: three calls before the loop
    // comes round give one event. The flag is atomic and postEvent may be called from any thread,
    // so this works off the UI thread too.
    void Wake() override {
        if (!posted_.exchange(true)) {
            QCoreApplication::postEvent(this, new QEvent(WakeEventType()));
        }
    }

    bool event(QEvent* e) override {
        if (e->type() == WakeEventType()) {
            // Cleared before the batch runs. A Wake from within the batch then posts a new event;
            // with the flag still set it would post nothing and its message could be left waiting.
            posted_.store(false);
            RunBatch();
            return true;
        }
        return QObject::event(e);
    }

    void RunBatch() {
        HostMessageQueue& queue = HostMessageQueue::Instance();
        // Only ever raised here; RunIdleHandlers lowers it.
        if (queue.DispatchBatch()) {
            dispatched = true;
        }
        // Under another clock than the steady one (virtual time in tests) the clock's advance
        // wakes the loop; a real timer would only spin.
        const int64_t ms = queue.MillisecondsToNextTimer();
        if (ms < 0 || &queue.Clock() != &HostSteadyClock::Instance()) {
            timer_.stop();
        } else {
            // The wait is cut to what an int holds: 3,000,000,000 ms becomes 2,147,483,647. The
            // timer then fires early and the batch sets it again for the rest. Starting a running
            // timer replaces its old wait.
            timer_.start(static_cast<int>(std::min<int64_t>(ms, INT_MAX)));
        }
    }

    bool HasPendingWake() const { return posted_.load(); }

    bool dispatched = false;  // something other than paint since the last idle run

  private:
    std::atomic<bool> posted_{false};
    QTimer timer_;
};

}  // namespace

// The Qt application: every event passes notify once per delivery, before Qt propagates it,
// which is where the global input filter sits.
class HostQApplication final : public QApplication {
  public:
    HostQApplication(int& argc, char** argv, HostApplication& owner)
        : QApplication(argc, argv), owner_(owner) {}

    bool notify(QObject* receiver, QEvent* event) override;

    // Set from outside and checked for being empty before a call. inputHook comes last, after the
    // windows have had their turn, and its true result keeps the event from Qt.
    std::function<bool(HostInput&)> inputHook;
    std::function<void()> onInput;
    std::function<void()> onSettingChange;

  private:
    bool FilterInput(QWidget& widget, QEvent& event);
    HostApplication& owner_;
    // The last button press went to a disabled top level and was eaten: the window system may
    // pair the next press with it as a double click, which no window saw begin.
    bool pressEaten_ = false;
};

// The pointers named previous hold what was installed before, borrowed and not owned, for the
// destructor to put back. Qt connections made here use the pump as context, so their lambdas,
// which reach into this object, end with the pump.
struct HostApplication::Impl {
    std::unique_ptr<HostQApplication> app;
    std::unique_ptr<HostQueuePump> pump;
    HostScreenDisplay display;
    IHostDisplay* previousDisplay = nullptr;
    // Kept apart from previousDisplay, since a null there can also mean that nothing was installed
    // before.
    bool displayInstalled = false;
    std::unique_ptr<HostDBusKeepAwake> keepAwake;
    IHostKeepAwake* previousKeepAwake = nullptr;
    HostModalLoopHost modalHost;
    HostResourceLibrary resources;
    HostWindowHandle mainWindow;
    HostCommandTarget* commandTarget = nullptr;
    HostMenuView menuView;
    IHostMenuPresenter* previousPresenter = nullptr;
    // Ordered by id, so handlers run in the order they were added.
    std::map<int, std::function<void()>> idle;
    int nextIdle = 1;
    bool running = false;
    bool displayChangePending = false;
    bool settingChangePending = false;
    XfPumpHook previousPump;
    std::unique_ptr<HostClipboard> clipboard;
    IXpClipboard* previousClipboard = nullptr;

    void ScheduleDisplayChange();
    void ScheduleSettingChange();
    void WatchScreen(QScreen* screen);
};

// Returning true tells Qt that the event is dealt with, and the widget does not get it. Palette
// and font changes are taken only when addressed to the application itself, not again for each
// widget that hears of them.
bool HostQApplication::notify(QObject* receiver, QEvent* event) {
    if (receiver->isWidgetType() && IsInput(event->type())) {
        if (FilterInput(*static_cast<QWidget*>(receiver), *event)) {
            return true;
        }
    } else if (receiver == this && (event->type() == QEvent::ApplicationPaletteChange ||
                                    event->type() == QEvent::ApplicationFontChange)) {
        if (onSettingChange) {
            onSettingChange();
        }
    }
    return QApplication::notify(receiver, event);
}

// Decides in a fixed order: note the activity, check modality, mend a broken double click,
// translate the event, offer it to the windows and at last to the hook. True stops the event;
// false lets Qt deliver it.
bool HostQApplication::FilterInput(QWidget& widget, QEvent& event) {
    // A mouse move alone does not count as activity, so moving the pointer does not bring on an
    // idle run.
    if (onInput && event.type() != QEvent::MouseMove) {
        onInput();
    }
    // Modality: a disabled top level and everything in it gets no input and cannot be closed.
    HostWindow* top = HostWindow::FromWidget(widget.window());
    // A widget outside any HostWindow gives null and is not blocked.
    const bool blocked = top != nullptr && top->IsTopLevel() && !top->IsEnabled();
    // Set on every press, so a press that gets through also clears an older mark.
    if (event.type() == QEvent::MouseButtonPress) {
        pressEaten_ = blocked;
    } else if (event.type() == QEvent::MouseButtonDblClick && !blocked &&
               std::exchange(pressEaten_, false)) {
        // Qt does not deliver the press that makes a double click: the window gets it as the
        // single press it is for the program.
        auto& e = static_cast<QMouseEvent&>(event);
        QMouseEvent press(QEvent::MouseButtonPress, e.position(), e.scenePosition(),
                          e.globalPosition(), e.button(), e.buttons(), e.modifiers(),
                          e.pointingDevice());
        press.setTimestamp(e.timestamp());
        // sendEvent goes through notify again, so the new press takes the full path through this
        // filter. The double click itself ends here.
        QCoreApplication::sendEvent(&widget, &press);
        return true;
    }
    if (blocked) {
        return true;
    }
    HostInput input;
    switch (event.type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto& e = static_cast<QKeyEvent&>(event);
            input.kind = event.type() == QEvent::KeyPress ? HostInput::Kind::KeyDown
                                                          : HostInput::Kind::KeyUp;
            input.key = HostKeyFromQt(e.key(), e.modifiers());
            input.modifiers = HostKeyModifiers(e.modifiers());
            // Only the low 32 bits of the time are kept. They wrap after 2^32 ms, about 49.7 days,
            // so differences between two times have to be taken unsigned.
            input.time = static_cast<uint32_t>(e.timestamp());
            input.autoRepeat = e.isAutoRepeat();
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            auto& e = static_cast<QMouseEvent&>(event);
            input.kind = event.type() == QEvent::MouseButtonPress     ? HostInput::Kind::MouseDown
                         : event.type() == QEvent::MouseButtonRelease ? HostInput::Kind::MouseUp
                         : event.type() == QEvent::MouseButtonDblClick
                             ? HostInput::Kind::MouseDoubleClick
                             : HostInput::Kind::MouseMove;
            input.modifiers = HostModifiers(HostMouseFlags(e.buttons(), e.modifiers()));
            switch (e.button()) {
                case Qt::RightButton:
                    input.button = HostMouseButton::Right;
                    break;
                case Qt::MiddleButton:
                    input.button = HostMouseButton::Middle;
                    break;
                case Qt::XButton1:
                    input.button = HostMouseButton::X1;
                    break;
                case Qt::XButton2:
                    input.button = HostMouseButton::X2;
                    break;
                // A move carries no button of its own and so comes out as Left. For a move, go by
                // the kind and not by this field.
                default:
                    input.button = HostMouseButton::Left;
                    break;
            }
            input.screen = HostFromQPoint(e.globalPosition().toPoint());
            input.time = static_cast<uint32_t>(e.timestamp());
            break;
        }
        case QEvent::Wheel: {
            auto& e = static_cast<QWheelEvent&>(event);
            input.kind = HostInput::Kind::Wheel;
            input.modifiers = HostModifiers(HostMouseFlags(e.buttons(), e.modifiers()));
            // Only the vertical part is passed on, in eighths of a degree: one notch of a common
            // wheel is 120. A purely sideways turn gives 0.
            input.wheelDelta = e.angleDelta().y();
            input.screen = HostFromQPoint(e.globalPosition().toPoint());
            input.time = static_cast<uint32_t>(e.timestamp());
            break;
        }
        // What is left has passed the modality check and needs no translation, so Qt delivers it
        // as usual.
        default:
            return false;
    }
    HostWindow* target = HostWindow::FromWidget(&widget);
    input.target = target;
    // Key events have no position, so their point is left at its initial value.
    if (target != nullptr && input.kind != HostInput::Kind::KeyDown &&
        input.kind != HostInput::Kind::KeyUp) {
        input.point = target->ScreenToClient(input.screen);
    }
    // Taken before any window sees the input, because handling it may destroy the target.
    // Afterwards the handle is looked up and the result compared with the old pointer, which is
    // not dereferenced for that.
    const HostWindowHandle handle = target != nullptr ? target->Handle() : HostWindowHandle();
    // Offers the input to the target first and then to its parents; the first to return true ends
    // it. Without a target the loop is skipped and only the hook is asked.
    for (HostWindow* w = target; w != nullptr;) {
        if (HostWindowAccess::PreTranslate(*w, input)) {
            return true;
        }
        if (handle && HostWindow::FromHandle(handle) != target) {
            return true;  // the input destroyed its window
        }
        // The walk ends at the top level, whatever its GetParent would give.
        if (w->IsTopLevel()) {
            break;
        }
        w = w->GetParent();
    }
    // With no hook set this is false, and the event goes on to Qt.
    return inputHook && inputHook(input);
}

// Waits for the next turn of the loop, so a resolution change that alters both the full and the
// available area gives one broadcast instead of two.
void HostApplication::Impl::ScheduleDisplayChange() {
    if (displayChangePending) {
        return;
    }
    displayChangePending = true;
    QTimer::singleShot(0, pump.get(), [this] {
        // Lowered before the work, so a change reported during the broadcast schedules another
        // round. The display is refreshed before the windows are told, because they may ask it for
        // the new layout.
        displayChangePending = false;
        display.Refresh();
        for (HostWindow* top : HostWindowAccess::TopLevels()) {
            top->BroadcastDisplayChange();
        }
    });
}

void HostApplication::Impl::ScheduleSettingChange() {
    if (settingChangePending) {
        return;
    }
    settingChangePending = true;
    QTimer::singleShot(0, pump.get(), [this] {
        settingChangePending = false;
        // The metrics and the display are read anew before the broadcast, so windows that measure
        // in response use the new values.
        HostMetrics::Refresh();
        display.Refresh();
        for (HostWindow* top : HostWindowAccess::TopLevels()) {
            top->BroadcastSettingChange();
        }
    });
}

// The available area is watched too, as it can change while the screen keeps its size, for
// instance when a panel appears. Called for the screens present at the start and for those added
// later.
void HostApplication::Impl::WatchScreen(QScreen* screen) {
    QObject::connect(screen, &QScreen::geometryChanged, pump.get(),
                     [this](const QRect&) { ScheduleDisplayChange(); });
    QObject::connect(screen, &QScreen::availableGeometryChanged, pump.get(),
                     [this](const QRect&) { ScheduleDisplayChange(); });
}

// The order matters: the Qt application before the pump and its timer, the pump before the
// connections and callbacks that use it. Qt keeps the reference to argc, so argc and argv must
// outlive this object.
HostApplication::HostApplication(int& argc, char** argv, const HostApplicationOptions& options)
    : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    Current() = this;
    // Whichever thread constructs the application becomes the UI thread.
    HostUiWait::SetUiThread();
    d.app = std::make_unique<HostQApplication>(argc, argv, *this);
    // The program ends with its main window, not with whichever window is closed last.
    QApplication::setQuitOnLastWindowClosed(false);
    d.pump = std::make_unique<HostQueuePump>();
    d.app->onInput = [this] { impl_->pump->dispatched = true; };
    d.app->onSettingChange = [this] { impl_->ScheduleSettingChange(); };

    // The two parts are joined without a separator, so the program folder has to end in one.
    const std::string folder =
        !options.resourceFolder.empty()
            ? options.resourceFolder
            : XpToUtf8(XpGetSpecialFolderPath(kXpSpecialFolderProgram, false)) + "resources/ui";
    // A failure is only logged and construction goes on; OpenResources can supply the library
    // later.
    if (!d.resources.Open(folder)) {
        HostUiLog::Write("the window resources do not open: " + d.resources.Error());
    }

    // Filled before it is installed, so the first caller already finds the screens. With
    // installDisplay off it is still kept up to date but serves only this object.
    d.display.Refresh();
    if (options.installDisplay) {
        d.previousDisplay = IHostDisplay::Install(&d.display);
        d.displayInstalled = true;
    }
    if (options.installKeepAwake) {
        d.keepAwake = std::make_unique<HostDBusKeepAwake>();
        d.previousKeepAwake = IHostKeepAwake::Install(d.keepAwake.get());
    }
    for (QScreen* screen : QGuiApplication::screens()) {
        d.WatchScreen(screen);
    }
    QObject::connect(d.app.get(), &QGuiApplication::screenAdded, d.pump.get(),
                     [this](QScreen* screen) {
                         impl_->WatchScreen(screen);
                         impl_->ScheduleDisplayChange();
                     });
    QObject::connect(d.app.get(), &QGuiApplication::screenRemoved, d.pump.get(),
                     [this](QScreen*) { impl_->ScheduleDisplayChange(); });
    QObject::connect(d.app.get(), &QGuiApplication::primaryScreenChanged, d.pump.get(),
                     [this](QScreen*) { impl_->ScheduleDisplayChange(); });
    QStyleHints* hints = QGuiApplication::styleHints();
    QObject::connect(hints, &QStyleHints::mouseDoubleClickIntervalChanged, d.pump.get(),
                     [this](int) { impl_->ScheduleSettingChange(); });
    QObject::connect(hints, &QStyleHints::wheelScrollLinesChanged, d.pump.get(),
                     [this](int) { impl_->ScheduleSettingChange(); });
    // The signal comes each time the loop is about to sleep, in nested loops on this thread too.
    // The flag keeps a wake-up without any message or input from running the handlers again.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, d.pump.get(), [this] {
            if (impl_->pump->dispatched) {
                RunIdleHandlers();
            }
        });
    }

    HostMessageQueue& queue = HostMessageQueue::Instance();
    queue.SetDriver(d.pump.get());
    d.previousPump = XfSetPumpHook([] { return HostUiWait::PumpPrompts(); });
    SfSetModalLoopHost(&d.modalHost);
    d.previousPresenter = HostMenu::SetPresenter(&d.menuView);
    d.clipboard = std::make_unique<HostClipboard>();
    d.previousClipboard = XpInstallClipboard(d.clipboard.get());
    // What was posted before the loop existed.
    d.pump->Wake();
}

// First takes its services out of the process-wide slots, then destroys them, so no slot is left
// pointing at a dead object.
HostApplication::~HostApplication() {
    Impl& d = *impl_;
    HostMenu::SetPresenter(d.previousPresenter);
    XpInstallClipboard(d.previousClipboard);
    d.clipboard.reset();
    SfSetModalLoopHost(nullptr);
    XfSetPumpHook(std::move(d.previousPump));
    // Cleared before the pump goes; a message posted later would otherwise wake a destroyed
    // driver.
    HostMessageQueue::Instance().SetDriver(nullptr);
    if (d.displayInstalled) {
        IHostDisplay::Install(d.previousDisplay);
    }
    if (d.keepAwake) {
        IHostKeepAwake::Install(d.previousKeepAwake);
        d.keepAwake.reset();  // its bus connections close while the application still exists
    }
    // The loop no longer runs, so objects given to deleteLater would stay. They are deleted now
    // because widgets must not outlive the Qt application.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The pump goes first: this cuts the connections that reach into this object before the
    // application is torn down.
    d.pump.reset();
    d.app.reset();
    Current() = nullptr;
}

HostApplication* HostApplication::Instance() {
    return Current();
}

// The flag tells MainWindowDestroyed whether there is a loop to end.
int HostApplication::Run() {
    impl_->running = true;
    const int code = QApplication::exec();
    impl_->running = false;
    return code;
}

void HostApplication::Quit(int code) {
    // Queued rather than called at once: an exit before exec has started would have no effect,
    // while a queued one is carried out when the loop runs. It also lets another thread call Quit.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [code] { QCoreApplication::exit(code); },
        Qt::QueuedConnection);
}

void HostApplication::SetMainWindow(HostWindow* window) {
    // Keeps a handle and not the pointer, so MainWindow looks the window up afresh each time it is
    // asked.
    impl_->mainWindow = window != nullptr ? window->Handle() : HostWindowHandle();
}

HostWindow* HostApplication::MainWindow() const {
    return HostWindow::FromHandle(impl_->mainWindow);
}

void HostApplication::MainWindowDestroyed() {
    impl_->mainWindow = {};
    // Outside Run there is no loop to end, for instance when the window is destroyed after Run has
    // returned.
    if (impl_->running) {
        QCoreApplication::exit(0);
    }
}

const HostResourceLibrary& HostApplication::Resources() const {
    return impl_->resources;
}

bool HostApplication::OpenResources(const std::string& folder) {
    // Opened into a local first, so a failure leaves the current resources in use. On success the
    // contents of the same member are replaced, and references from Resources keep referring to
    // that member.
    HostResourceLibrary library;
    if (!library.Open(folder)) {
        HostUiLog::Write("the window resources do not open: " + library.Error());
        return false;
    }
    impl_->resources = std::move(library);
    return true;
}

void HostApplication::SetCommandTarget(HostCommandTarget* target) {
    // Borrowed: the caller keeps ownership and has to set another target or null before this one
    // is destroyed.
    impl_->commandTarget = target;
}

HostCommandTarget* HostApplication::CommandTarget() const {
    return impl_->commandTarget;
}

HostClipboard& HostApplication::Clipboard() {
    return *impl_->clipboard;
}

void HostApplication::SetInputHook(std::function<bool(HostInput&)> hook) {
    // Replaces the earlier hook; an empty function turns the hook off.
    impl_->app->inputHook = std::move(hook);
}

// Ids count up from 1 and are not given out again after a removal, so an old id cannot hit a newer
// handler.
int HostApplication::AddIdleHandler(std::function<void()> handler) {
    const int id = impl_->nextIdle++;
    impl_->idle.emplace(id, std::move(handler));
    return id;
}

void HostApplication::RemoveIdleHandler(int id) {
    // An unknown or already removed id is ignored.
    impl_->idle.erase(id);
}

void HostApplication::RunIdleHandlers() {
    // Lowered before the handlers run. If one of them posts a message, the batch for it raises the
    // flag again and another idle run follows.
    impl_->pump->dispatched = false;
    // A handler may add or remove handlers.
    const std::map<int, std::function<void()>> handlers = impl_->idle;
    // Iterates over a copy, so the loop stays valid and a handler that removes itself is not
    // destroyed while running. If handler 1 removes 2 and adds 3, the lookup skips 2, and 3 waits
    // for the next run.
    for (const auto& [id, handler] : handlers) {
        if (impl_->idle.count(id) != 0) {
            handler();
        }
    }
}

// Sets a fixed style, palette and font, so drawing and measuring do not follow the desktop's
// settings. setStyle takes ownership of the style; if Fusion cannot be made, style and palette
// stay as they are.
void HostApplication::PinStyle() {
    QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"));
    if (style != nullptr) {
        QApplication::setStyle(style);
        QApplication::setPalette(style->standardPalette());
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels does not change with the screen's resolution, as one in points would.
    font.setPixelSize(12);
    QApplication::setFont(font);
    HostSysColors::UnpinAll();
    // Comes last, so the metrics are taken from the new style and font at once and not only when
    // the change event is handled.
    HostMetrics::Refresh();
}

bool HostApplication::HasPendingWake() const {
    // True from the posting of a wake event until its delivery, which lowers the flag before the
    // batch runs.
    return impl_->pump->HasPendingWake();
}

// The driver and clock are set again after the reset. With a clock other than the steady one the
// pump keeps its real timer stopped, so the test's own clock decides when queue timers are due.
void HostApplication::ResetQueueForTesting(IHostClock* clock) {
    HostMessageQueue& queue = HostMessageQueue::Instance();
    queue.ResetForTesting();
    queue.SetDriver(impl_->pump.get());
    queue.SetClock(clock);
}
