// The application's seams: idle handlers when the loop is about to wait (in nested loops too,
// and not when only timers of Qt ran), the framework's pump hook serving prompt messages on the
// UI thread only, and the main window's destruction failing the sends that still wait and
// ending the main loop.
#include "host/ui/HostApplication.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include "framework/XfMessagePump.h"
#include "host/ui/HostDialog.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostUiTestWindows.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostResourceLibrary.h"

namespace {

using uitest::RecordingWindow;

// Runs Qt's loop until `done` holds or the real deadline passes.
bool LoopUntil(const std::function<bool()>& done, int maxMs = 20000) {
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    check.start(1);
    QTimer::singleShot(maxMs, &loop, [&] { loop.quit(); });
    loop.exec();
    return done();
}

class HostApplicationTest : public HostUiTest {
  protected:
    HostTestDriver driver;
    HostApplication& app = HostUiTestEnvironment::App();
};

TEST_F(HostApplicationTest, IdleHandlersRunWhenTheLoopWaitsAfterWorkAlsoInNestedLoops) {
    int idle = 0;
    const int id = app.AddIdleHandler([&] { ++idle; });
    RecordingWindow w;
    ASSERT_TRUE(w.CreateTop({0, 0, 200, 100}));
    driver.Pump();
    app.RunIdleHandlers();  // what came before
    const int before = idle;
    // Qt's own timers alone are no work of the program.
    EXPECT_FALSE(LoopUntil([&] { return idle > before; }, 100));
    ASSERT_TRUE(HostMessageQueue::Instance().Post(w.Handle(), HostMsg::App(1)));
    EXPECT_TRUE(LoopUntil([&] { return idle > before; }));

    HostDialogTemplate t;
    t.id = 9200;
    t.size = {100, 50};
    t.style = {"caption"};
    t.font = "gui";
    driver.WhenModal(9200, [&](HostDialog& d) {
        const int inside = idle;
        ASSERT_TRUE(HostMessageQueue::Instance().Post(w.Handle(), HostMsg::App(2)));
        EXPECT_TRUE(LoopUntil([&] { return idle > inside; }));
        d.EndDialog(1);
    });
    HostDialog dialog(t);
    EXPECT_EQ(dialog.DoModal(&w), 1);
    app.RemoveIdleHandler(id);
}

TEST_F(HostApplicationTest, ThePumpHookServesPromptsOnTheUiThreadOnly) {
    RecordingWindow w;
    ASSERT_TRUE(w.CreateTop({0, 0, 200, 100}));
    HostMessageQueue& queue = HostMessageQueue::Instance();
    ASSERT_TRUE(queue.Post(w.Handle(), HostMsg::App(1)));
    ASSERT_TRUE(queue.Post(w.Handle(), HostMsg::kPromptFirst));
    bool other = true;
    std::thread([&] { other = XfPumpPrivateMessages(); }).join();
    EXPECT_FALSE(other);
    EXPECT_TRUE(XfPumpPrivateMessages());
    EXPECT_EQ(w.messages, (std::vector<uint32_t>{HostMsg::kPromptFirst}));
    EXPECT_TRUE(queue.IsPending(w.Handle(), HostMsg::App(1)));
    EXPECT_FALSE(XfPumpPrivateMessages());
}

TEST_F(HostApplicationTest, TheMainWindowsDestructionFailsWaitingSendsAndEndsTheMainLoop) {
    RecordingWindow main, other;
    ASSERT_TRUE(main.CreateTop({0, 0, 200, 100}));
    ASSERT_TRUE(other.CreateTop({0, 0, 200, 100}));
    app.SetMainWindow(&main);
    HostMessageQueue& queue = HostMessageQueue::Instance();
    HostSendResult result;
    result.status = HostSendStatus::Handled;
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        result = queue.Send(other.Handle(), HostMsg::App(7));
        sent = true;
    });
    // The send waits in the queue: the UI thread has not pumped.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!queue.HasWork() && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(queue.HasWork());
    main.Destroy();
    sender.join();
    EXPECT_EQ(result.status, HostSendStatus::ShuttingDown);
    EXPECT_TRUE(other.messages.empty());
    EXPECT_EQ(app.MainWindow(), nullptr);

    // With the main loop running, the main window's end ends it.
    RecordingWindow next;
    ASSERT_TRUE(next.CreateTop({0, 0, 200, 100}));
    app.SetMainWindow(&next);
    QTimer::singleShot(0, [&] { next.Destroy(); });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_FALSE(next.IsCreated());
}

}  // namespace
