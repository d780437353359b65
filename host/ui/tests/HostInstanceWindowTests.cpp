// The window side of the hand-over on the offscreen platform, with the second start on a
// thread of the test: a request to come forward restores the minimised window and activates it;
// a notify posts App(400) with the peer's process id; the data reaches the handler on the UI
// thread; in state 2, or when asked not to, the window stays as it is while the notify still
// arrives.
#include "host/ui/HostInstanceWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/ui/HostWindow.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostUiTestWindows.h"
#include "host/uicore/HostUiWait.h"
#include "testing/OrvTempFolder.h"

namespace {

// A top-level window that records the notifies it gets.
class NotifiedWindow : public uitest::RecordingWindow {
  public:
    std::vector<intptr_t> notifies;  // lParam of each

  protected:
    intptr_t OnMessage(HostMessage& m) override {
        if (m.id == HostInstanceWindow::kMsgInstanceNotify) {
            notifies.push_back(m.lParam);
            return 0;
        }
        return RecordingWindow::OnMessage(m);
    }
};

// Each test serves in a runtime folder of its own.
class HostInstanceWindowTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        const char* old = getenv("XDG_RUNTIME_DIR");
        oldRuntime_ = old != nullptr ? old : "";
        setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
        ASSERT_TRUE(window.CreateTop({100, 100, 400, 300}));
        ASSERT_TRUE(other.CreateTop({500, 100, 700, 300}));
        driver.Show(window);
        driver.Show(other);
    }
    void TearDown() override {
        instance.Unmark();
        window.Destroy();
        other.Destroy();
        setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
        HostUiTest::TearDown();
    }

    // A second start on a thread while the UI thread pumps; its reply.
    int SecondStart(const SfInstanceRequest& request) {
        std::atomic<int> reply{-1};
        std::thread start([&] { reply = SfHandOverToRunningInstanceForTesting(request, 50); });
        EXPECT_TRUE(driver.PumpUntil([&] { return reply.load() != -1; }, 20000));
        start.join();
        driver.Pump();
        return reply;
    }

    void Minimize() {
        window.Show(HostShow::Minimize);
        driver.Activate(other);
        ASSERT_TRUE(window.IsIconic());
    }

    HostTestDriver driver;
    NotifiedWindow window;
    uitest::RecordingWindow other;
    HostInstanceWindow instance{window};

  private:
    OrvTempFolder runtime_{"hostinstance", "/tmp"};  // holds the instance socket
    std::string oldRuntime_;
};

TEST_F(HostInstanceWindowTest, ComingForwardRestoresAndActivatesAndANotifyPostsThePeersPid) {
    std::vector<SfInstanceData> received;
    bool onUiThread = false;
    instance.SetDataHandler([&](const SfInstanceData& data) {
        onUiThread = HostUiWait::IsUiThread();
        received.push_back(data);
    });
    ASSERT_TRUE(instance.Mark());
    Minimize();
    SfInstanceData data;
    data.number = 9;
    data.bytes = {'/', 'i'};
    EXPECT_EQ(SecondStart({true, true, &data}), kSfInstanceStateRunning);
    EXPECT_FALSE(window.IsIconic());
    EXPECT_EQ(QApplication::activeWindow(), window.OuterWidget());
    EXPECT_EQ(window.notifies, std::vector<intptr_t>{getpid()});
    EXPECT_EQ(received, std::vector<SfInstanceData>{data});
    EXPECT_TRUE(onUiThread);

    // A plain start only comes forward.
    Minimize();
    EXPECT_EQ(SecondStart({}), kSfInstanceStateRunning);
    EXPECT_FALSE(window.IsIconic());
    EXPECT_EQ(window.notifies.size(), 1u);
    EXPECT_EQ(received.size(), 1u);
}

// A busy UI thread can run the request before it hears that the window was just minimised: the
// window looks normal then and stays minimised; a later look restores and activates it.
TEST_F(HostInstanceWindowTest, AWindowMinimisedAsTheRequestRunsIsRestoredByALaterLook) {
    ASSERT_TRUE(instance.Mark());
    EXPECT_EQ(SecondStart({}), kSfInstanceStateRunning);
    Minimize();
    EXPECT_TRUE(driver.PumpUntil([&] { return !window.IsIconic(); }, 10000));
    EXPECT_EQ(QApplication::activeWindow(), window.OuterWidget());
}

TEST_F(HostInstanceWindowTest, WaitingOrAskedToStayTheWindowStaysMinimisedButIsNotified) {
    ASSERT_TRUE(instance.Mark());
    struct Case {
        const char* what;
        int state;
        bool bringForward;
    } const cases[] = {
        {"waiting for a program", kSfInstanceStateWaiting, true},
        {"do not bring forward", kSfInstanceStateRunning, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(instance.Mark(c.state));
        Minimize();
        window.notifies.clear();
        EXPECT_EQ(SecondStart({c.bringForward, true, nullptr}), c.state);
        // The notify is posted after any activation would have been, so both have run by now.
        EXPECT_EQ(window.notifies, std::vector<intptr_t>{getpid()});
        EXPECT_TRUE(window.IsIconic());
    }
}

TEST_F(HostInstanceWindowTest, AnUnmarkedWindowTakesNoHandOver) {
    ASSERT_TRUE(instance.Mark());
    EXPECT_TRUE(instance.IsMarked());
    EXPECT_FALSE(instance.Mark(3));
    EXPECT_TRUE(instance.IsMarked());
    instance.Unmark();
    EXPECT_FALSE(instance.IsMarked());
    EXPECT_EQ(SfHandOverToRunningInstanceForTesting({true, true, nullptr}, 2), 0);
    driver.Pump();
    EXPECT_TRUE(window.notifies.empty());
}

}  // namespace
