/*
 * Gives a whole test program one application, one manual clock and one fake display, and puts them
 * back to a known state for each test. Registration runs before main; SetUp then builds the
 * objects and TearDown destroys them in a fixed order. UseWindowSystem switches to a real X
 * display and has to be called before SetUp reads its flag. ResetForTest relies on SetUp having
 * run.
 */
#include "host/ui/testing/HostUiTestEnvironment.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>

#include <cstdlib>
#include <memory>

#include "host/qtdraw/HostDrawTesting.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostDialog.h"
#include "host/ui/HostMetrics.h"
#include "host/ui/HostUiLog.h"
#include "host/uicore/HostClock.h"
#include "host/uicore/HostDisplayFake.h"
#include "host/uicore/HostMessageQueue.h"

namespace {

struct Globals {
    std::unique_ptr<HostApplication> app;
    std::unique_ptr<HostManualClock> clock;
    std::unique_ptr<HostDisplayFake> display;
    IHostDisplay* previous = nullptr;
    bool windowSystem = false;
    std::function<void()> beforeApplication;
    QPalette palette;  // the pinned style's, which a test that changes it leaves to the next
};

// Built on first use, so UseWindowSystem also works from another file's static initialisers.
Globals& G() {
    static Globals globals;
    return globals;
}

// Qt needs argc and argv to stay valid as long as the application object lives, hence static
// storage.
int g_argc = 1;
char g_name[] = "orv-ui-test";
char* g_argv[] = {g_name, nullptr};

// The metrics every test sees, whatever the machine's style and settings say.
void PinMetrics() {
    HostMetrics::ClearOverrides();
    HostMetrics::Override(HostMetric::VScrollWidth, 16);
    HostMetrics::Override(HostMetric::HScrollHeight, 16);
    HostMetrics::Override(HostMetric::DoubleClickWidth, 4);
    HostMetrics::Override(HostMetric::DoubleClickHeight, 4);
    HostMetrics::OverrideDoubleClickTime(500);
    HostMetrics::OverrideWheelScrollLines(3);
}

// The initialiser runs before main, in time for RUN_ALL_TESTS; googletest owns and deletes the
// environment.
const bool kRegistered = [] {
    ::testing::AddGlobalTestEnvironment(new HostUiTestEnvironment);
    return true;
}();

}  // namespace

void HostUiTestEnvironment::UseWindowSystem(std::function<void()> beforeApplication) {
    G().windowSystem = true;
    G().beforeApplication = std::move(beforeApplication);
}

bool HostUiTestEnvironment::UsesWindowSystem() {
    return G().windowSystem;
}

void HostUiTestEnvironment::SetUp() {
    (void)kRegistered;
    Globals& g = G();
    HostDrawTesting::PrepareEnvironment();
    if (g.windowSystem) {
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        if (g.beforeApplication) {
            g.beforeApplication();
        }
    }
    HostApplicationOptions options;
    options.installDisplay = g.windowSystem;
    g.app = std::make_unique<HostApplication>(g_argc, g_argv, options);
    g.app->PinStyle();
    // Taken after PinStyle, so that ResetForTest restores the pinned style's palette.
    g.palette = QApplication::palette();
    g.clock = std::make_unique<HostManualClock>(1000);
    g.display = std::make_unique<HostDisplayFake>();
    if (!g.windowSystem) {
        g.previous = IHostDisplay::Install(g.display.get());
    }
    ResetForTest();
}

void HostUiTestEnvironment::TearDown() {
    Globals& g = G();
    HostDialog::SetModalObserverForTesting({});
    // The queue is reset and the fake display uninstalled while the objects they may refer to
    // still exist. The application goes before the display and the clock for the same reason.
    HostMessageQueue::Instance().ResetForTesting();
    if (!g.windowSystem) {
        IHostDisplay::Install(g.previous);
    }
    g.app.reset();
    g.display.reset();
    g.clock.reset();
}

HostApplication& HostUiTestEnvironment::App() {
    return *G().app;
}

HostManualClock& HostUiTestEnvironment::Clock() {
    return *G().clock;
}

HostDisplayFake& HostUiTestEnvironment::Display() {
    return *G().display;
}

void HostUiTestEnvironment::ResetForTest() {
    Globals& g = G();
    // With a real window system no manual clock is handed over, so AdvanceTime cannot be counted
    // on there.
    g.app->ResetQueueForTesting(g.windowSystem ? nullptr : g.clock.get());
    g.app->SetMainWindow(nullptr);
    g.display->SetMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true}});
    g.display->SetCursorPosition({0, 0});
    g.display->SetRightToLeft(false);
    // Setting a palette sends change events to widgets, so it is done only when a test left a
    // different one.
    if (QApplication::palette() != g.palette) {
        QApplication::setPalette(g.palette);
    }
    HostSysColors::UnpinAll();
    PinMetrics();
    HostUiLog::SetSinkForTesting({});
}

void HostUiTest::TearDown() {
    HostDialog::SetModalObserverForTesting({});
    HostUiLog::SetSinkForTesting({});
    // Widgets a test gave to deleteLater are destroyed here and do not reach the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
