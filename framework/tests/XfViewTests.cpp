/*
 * Checks the path of a notification from a view through its plug to the window callbacks, and how
 * the progress view turns step notifications into a percentage and into events for its dialog.
 * Most tests call OnNotify directly, so the outcome can be read at once on the test's own thread.
 * Tests that post on the bus must wait for its dispatcher thread, usually by posting a marker and
 * relying on delivery in order. Views are given back with XfReleaseView while the window they are
 * bound to still exists.
 */
#include "framework/XfView.h"

#include <atomic>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "framework/XfApplication.h"
#include "framework/XfData.h"
#include "framework/XfMessagePump.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "framework/XfUIPlug.h"
#include "framework/XfViewProgress.h"
#include "framework/tests/XfTestSupport.h"
#include "platform/XpProcess.h"
#include "platform/XpThread.h"
#include "testing/OrvWaitUntil.h"

namespace {

using xftest::Internal;
using xftest::Signal;

// A window as the views see it: records what reaches it and answers with `consume`.
struct FakeWindow {
    // Matches the plug's callback form: the window comes back as the untyped pointer given to
    // SetCallbacks. The lock is there because a plug may call from a thread other than the one
    // that reads the record.
    static bool Notify(XpSharedPtr<XfNotification> n, void* self) {
        auto* window = static_cast<FakeWindow*>(self);
        std::lock_guard<std::mutex> lock(window->mutex);
        window->received.push_back(n);
        return window->consume;
    }
    static int32_t Update(void* self) {
        auto* window = static_cast<FakeWindow*>(self);
        std::lock_guard<std::mutex> lock(window->mutex);
        // The new count is returned so that a test can tell from RequestUpdate's result that the
        // callback ran: 1 after the first call, against 0 from an unbound plug.
        return ++window->updates;
    }
    std::vector<int32_t> Ids() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<int32_t> ids;
        for (const auto& n : received) {
            ids.push_back(n->GetId());
        }
        return ids;
    }

    std::mutex mutex;
    // Holds the notifications themselves, not just their ids, so that tests can look into sender
    // and payload after the delivery.
    std::vector<XpSharedPtr<XfNotification>> received;
    bool consume = true;
    int32_t updates = 0;
};

TEST(XfUIPlugTest, UnboundPlugDropsNotificationsAndUpdates) {
    XfUIPlug plug;
    auto n = Internal(1, true, false);
    EXPECT_FALSE(plug.SendToUI(n));
    // A notification that no window received must not be marked as taken. The same object is sent
    // again below, where the bound window does take it.
    EXPECT_FALSE(n->IsTaken());
    EXPECT_EQ(plug.RequestUpdate(), 0);

    FakeWindow window;
    plug.SetCallbacks(&FakeWindow::Notify, &FakeWindow::Update, &window);
    EXPECT_TRUE(plug.SendToUI(n));
    EXPECT_TRUE(n->IsTaken());
    EXPECT_EQ(plug.RequestUpdate(), 1);
    plug.SetCallbacks(nullptr, nullptr, nullptr);
    EXPECT_FALSE(plug.SendToUI(n));
    EXPECT_EQ(window.received.size(), 1u);
}

// A callback that rebinds its own plug does not deadlock on the plug's lock.
bool Rebind(XpSharedPtr<XfNotification>, void* plug) {
    // Unbinding waits for a callback that runs on another thread. Here the caller is the running
    // callback itself, so waiting for it would never end.
    static_cast<XfUIPlug*>(plug)->SetCallbacks(nullptr, nullptr, nullptr);
    return true;
}

TEST(XfUIPlugTest, CallbackMayRebindThePlug) {
    XfUIPlug plug;
    plug.SetCallbacks(&Rebind, nullptr, &plug);
    EXPECT_TRUE(plug.SendToUI(Internal(1, false, false)));
    // The first send returned true from the callback, which had already unbound the plug, so the
    // second one finds no receiver.
    EXPECT_FALSE(plug.SendToUI(Internal(2, false, false)));
}

struct BlockingWindow {
    static bool Notify(XpSharedPtr<XfNotification>, void* self) {
        auto* window = static_cast<BlockingWindow*>(self);
        window->entered.Raise();
        EXPECT_TRUE(window->release.Wait());
        // Set as the last step before returning, so a true value read after SetCallbacks has
        // returned shows that the unbinding outlasted the callback. It is atomic because one
        // thread writes it and another reads it.
        window->callbackEnded = true;
        return true;
    }
    Signal entered;
    Signal release;
    std::atomic<bool> callbackEnded{false};
};

// The dispatcher thread is held inside the callback while a second thread unbinds the plug. Only
// once the second thread is seen waiting is the callback let go, and the unbinding must not have
// returned before the callback ended.
TEST(XfUIPlugTest, UnbindingWaitsForACallbackRunningOnAnotherThread) {
    XfUIPlug plug;
    BlockingWindow window;
    plug.SetCallbacks(&BlockingWindow::Notify, nullptr, &window);
    XpThread* dispatcher = XpThread::Create([&]() -> uint32_t {
        EXPECT_TRUE(plug.SendToUI(Internal(1, false, false)));
        return 0;
    });
    ASSERT_NE(dispatcher, nullptr);
    EXPECT_TRUE(window.entered.Wait());  // the threads are joined below

    // The unbinding thread serves its prompts while it waits; its first pump shows it waits.
    Signal unbinderWaits;
    XfPumpHook previous = XfSetPumpHook([&] {
        unbinderWaits.Raise();
        return false;
    });
    std::atomic<bool> endedBeforeReturn{false};
    XpThread* unbinder = XpThread::Create([&]() -> uint32_t {
        plug.SetCallbacks(nullptr, nullptr, nullptr);
        // Read directly after the unbinding returns. Reading it on the test's thread after the
        // joins would give true in any case and prove nothing.
        endedBeforeReturn = window.callbackEnded.load();
        return 0;
    });
    ASSERT_NE(unbinder, nullptr);
    EXPECT_TRUE(unbinderWaits.Wait());
    // Released only after the unbinder was seen pumping. Earlier, the callback could be over
    // before the unbinding began, and the wait would go untested.
    window.release.Raise();
    XpThread::Join(unbinder);
    XpThread::Join(dispatcher);
    // The hook refers to unbinderWaits on this stack, so it has to be replaced before the test
    // returns, and after the join, when the unbinder can no longer call it.
    XfSetPumpHook(previous);
    EXPECT_TRUE(endedBeforeReturn);
}

class XfViewTest : public xftest::ApplicationTest {};

TEST_F(XfViewTest, ViewPassesOnOnlyNotificationsOfItsDocumentOrOfNone) {
    XpSharedPtr<XfDocument> mine = XpMakeShared<XfDocument>();
    XpSharedPtr<XfDocument> other = XpMakeShared<XfDocument>();
    struct Case {
        XpSharedPtr<XfDocument> viewDocument;
        XpSharedPtr<XfDocument> notificationDocument;
        bool reaches;
    };
    // A view without a document takes only notifications without one. A view with a document takes
    // those of the same document and those of none. The two documents are both default-made, so
    // they must be told apart as objects, not by content.
    const Case cases[] = {
        {{}, {}, true},     {{}, mine, false},    {mine, {}, true},
        {mine, mine, true}, {mine, other, false},
    };
    for (const Case& c : cases) {
        auto* view = new XfView();
        FakeWindow window;
        view->SetCallbacks(&FakeWindow::Notify, nullptr, &window);
        view->SetDocument(c.viewDocument);
        auto n = Internal(1, false, false, c.notificationDocument);
        view->OnNotify(n);
        EXPECT_EQ(window.received.size(), c.reaches ? 1u : 0u);
        EXPECT_EQ(n->IsHandled(), c.reaches);
        // Reaching the window is not enough: the notification counts as handled only when the
        // window's callback returns true.
        window.consume = false;
        auto unconsumed = Internal(2, false, false, c.notificationDocument);
        view->OnNotify(unconsumed);
        EXPECT_FALSE(unconsumed->IsHandled());
        // Released before the end of the loop body, where the window that the view still points to
        // is destroyed.
        XfReleaseView(view);
    }
}

// A view that joins the bus only when its maker publishes it, counting notification 7.
class PublishedView : public XfView {
  public:
    // Chooses registration by the maker, so constructing the object alone does not put it on the
    // bus.
    PublishedView() : XfView(Registration::kByMaker) {}
    // Replaces the view's own handling altogether, so neither the document check nor a window
    // influences the count.
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override {
        if (notification->GetId() == 7) {
            ++count;
        }
        return 0;
    }
    std::atomic<int> count{0};
};

struct MarkerObserver : IXfNotificationObserver {
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override {
        if (notification->GetId() == 8) {
            ++seen;
        }
        return 0;
    }
    std::atomic<int> seen{0};
};

// Both views are of the same class and differ only in how they are made: plain new leaves the view
// off the bus, while XfMakeSharedView publishes it. The marker, posted second, tells when it is
// fair to check that the unpublished view received nothing.
TEST_F(XfViewTest, AViewMadeForItsMakerJoinsTheBusOnlyWhenPublished) {
    MarkerObserver marker;
    XfGetNotificationManager()->AddObserver(&marker);
    auto* unpublished = new PublishedView();
    const XpSharedPtr<PublishedView> published = XfMakeSharedView<PublishedView>();
    XfPostNotification(Internal(7, false, true));
    XfPostNotification(Internal(8, false, true));
    // One dispatcher delivers in order: once the marker arrived, 7 has reached every observer.
    ASSERT_TRUE(OrvWaitUntil([&] { return marker.seen.load() != 0; }, "the marker"));
    EXPECT_EQ(unpublished->count.load(), 0);
    EXPECT_EQ(published->count.load(), 1);
    XfReleaseView(unpublished);
    // The marker lives on this stack, and the bus keeps its address until it is removed.
    XfGetNotificationManager()->RemoveObserver(&marker);
}

TEST_F(XfViewTest, PayloadIsReadBackOnlyAsItsOwnType) {
    auto n = XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
        nullptr, nullptr, 1, XpSharedPtr<XfObject>(XpMakeShared<XfData<int32_t>>(42)), false,
        false));
    // Converting the pointer checks the real type of the object: the int32_t payload comes back as
    // itself, while asking for a double gives an empty pointer.
    auto number = XpSharedPtr<XfData<int32_t>>(n->GetData());
    ASSERT_TRUE(number);
    EXPECT_EQ(number->value, 42);
    EXPECT_FALSE(XpSharedPtr<XfData<double>>(n->GetData()));
}

// The progress view of a dialog, with its window.
class XfViewProgressTest : public xftest::ApplicationTest {
  protected:
    void SetUp() override {
        xftest::ApplicationTest::SetUp();
        view_ = new XfViewProgress();
        view_->SetCallbacks(&FakeWindow::Notify, &FakeWindow::Update, &window_);
        // Each step holds its progress id, its completion id and its weight. With weights 1 and 3
        // the first step is worth 25 percent of the job and the second 75, which the figures in
        // the tests below build on.
        const XfProgressStep steps[] = {{1, 2, 1.0}, {3, 4, 3.0}};
        view_->SetSteps(steps, 2);
    }
    void TearDown() override {
        // The view goes first, while the application made by the base SetUp and the window it is
        // bound to both still exist.
        XfReleaseView(view_);
        xftest::ApplicationTest::TearDown();
    }

    XpSharedPtr<XfNotificationProgress> Progress(int32_t id, int32_t percent) {
        XpSharedPtr<XfNotificationProgress> n =
            XpMakeShared<XfNotificationProgress>(nullptr, nullptr, id, nullptr);
        n->SetPercent(percent);
        return n;
    }

    XfViewProgress* view_ = nullptr;
    FakeWindow window_;
};

TEST_F(XfViewProgressTest, WeightedStepsGiveTheirShareOfThePercent) {
    view_->Start(false);
    auto half = Progress(1, 50);
    view_->OnNotify(half);
    // Half of the first step's quarter: 50 * 1 / 4 = 12.5.
    EXPECT_DOUBLE_EQ(view_->GetPercent(), 12.5);
    EXPECT_TRUE(half->IsHandled());
    // Progress only asks the window to redraw. It is not passed on as a notification, as the id
    // list below shows.
    EXPECT_EQ(window_.updates, 1);

    auto endOfFirst = Internal(2, false, true);
    view_->OnNotify(endOfFirst);
    EXPECT_DOUBLE_EQ(view_->GetPercent(), 25.0);
    EXPECT_TRUE(endOfFirst->IsHandled());
    EXPECT_EQ(window_.Ids(), (std::vector<int32_t>{kXfIdStepFinished}));
    // The event belongs to the whole job, so the end of a single step leaves it unset and a wait
    // of zero times out.
    EXPECT_EQ(view_->WaitForEvent(0), kXpErrTimeout);

    view_->OnNotify(Progress(3, 50));
    // The finished first step gives 25, and half of the second adds 37.5.
    EXPECT_DOUBLE_EQ(view_->GetPercent(), 62.5);
    view_->OnNotify(Internal(4, false, true));
    EXPECT_DOUBLE_EQ(view_->GetPercent(), 100.0);
    // The last step reports only the end of the job, without a step notification of its own.
    EXPECT_EQ(window_.Ids(), (std::vector<int32_t>{kXfIdStepFinished, kXfIdJobFinished}));
    EXPECT_EQ(view_->WaitForEvent(0), kXpOk);
    EXPECT_FALSE(view_->IsRunning());
}

// Each of the two cycles is worth half of the job. The first pass ends at 50, and half of the
// first step then adds 12.5 / 2 = 6.25. Completion id 4 arrives without id 2 in the second pass
// and still ends it, so no second step notification is listed.
TEST_F(XfViewProgressTest, CyclesRunTheStepListAgain) {
    view_->SetCycleCount(2);
    view_->Start(false);
    view_->OnNotify(Internal(2, false, true));
    view_->OnNotify(Internal(4, false, true));
    EXPECT_DOUBLE_EQ(view_->GetPercent(), 50.0);
    view_->OnNotify(Progress(1, 50));
    EXPECT_DOUBLE_EQ(view_->GetPercent(), 56.25);
    view_->OnNotify(Internal(4, false, true));  // the last completion id ends the cycle early
    EXPECT_DOUBLE_EQ(view_->GetPercent(), 100.0);
    EXPECT_EQ(window_.Ids(),
              (std::vector<int32_t>{kXfIdStepFinished, kXfIdCycleFinished, kXfIdJobFinished}));
}

TEST_F(XfViewProgressTest, ErrorsAndWarningsOfTheJobGoToTheWindowWrapped) {
    view_->SetJobId(77);
    view_->Start(false);
    auto error = XpSharedPtr<XfNotification>(
        XpMakeShared<XfNotificationError>(nullptr, nullptr, 77, nullptr));
    view_->OnNotify(error);
    EXPECT_TRUE(view_->HasFailed());
    // The view reports the error but leaves it unhandled, so other observers can still deal with
    // it.
    EXPECT_FALSE(error->IsHandled());
    auto warning = XpSharedPtr<XfNotification>(
        XpMakeShared<XfNotificationWarning>(nullptr, nullptr, 77, nullptr));
    view_->OnNotify(warning);
    auto otherJob = XpSharedPtr<XfNotification>(
        XpMakeShared<XfNotificationError>(nullptr, nullptr, 78, nullptr));
    // Carries job id 78 while the view follows 77, so nothing of it may show up in the window's
    // list.
    view_->OnNotify(otherJob);

    ASSERT_EQ(window_.Ids(), (std::vector<int32_t>{kXfIdJobError, kXfIdJobWarning}));
    // The wrapper carries the original notification as its payload, the same object and not a
    // copy, and names the view as its sender through an XfPointer.
    EXPECT_EQ(window_.received[0]->GetData().get(), error.get());
    EXPECT_EQ(window_.received[1]->GetData().get(), warning.get());
    auto sender = XpSharedPtr<XfPointer>(window_.received[0]->GetSender());
    ASSERT_TRUE(sender);
    EXPECT_EQ(sender->GetPointer(), view_);
    EXPECT_TRUE(window_.received[0]->IsBroadcast());
    EXPECT_FALSE(window_.received[0]->IsWaitable());
}

TEST_F(XfViewProgressTest, CancelIsPostedOnceAndLaterProgressIsOnlySwallowed) {
    xftest::Journal journal;
    std::vector<int32_t> cancelledJobs;
    std::mutex cancelledMutex;
    xftest::Recorder listener("L", &journal);
    listener.action = [&](const XpSharedPtr<XfNotification>& n) {
        auto job = XpSharedPtr<XfData<int32_t>>(n->GetData());
        // The listener sees everything on the bus, so the payload is used only when the id fits
        // and the conversion to int32_t gave an object.
        if (n->GetId() == kXfIdCancelRequest && job) {
            std::lock_guard<std::mutex> lock(cancelledMutex);
            cancelledJobs.push_back(job->value);
        }
    };
    Bus()->AddObserver(&listener);
    view_->SetJobId(5);
    view_->Start(false);
    view_->OnNotify(Progress(1, 50));
    view_->RequestCancel();
    view_->RequestCancel();
    EXPECT_TRUE(view_->IsCancelRequested());
    auto ignored = Progress(1, 90);
    view_->OnNotify(ignored);
    // The percentage stays at 12.5 although 90 was reported. The notification is still marked
    // handled, but not suppressed, which sets it apart from progress that is counted.
    EXPECT_DOUBLE_EQ(view_->GetPercent(), 12.5);
    EXPECT_TRUE(ignored->IsHandled());
    EXPECT_FALSE(ignored->IsSuppressed());

    // Starting again clears the cancel request, so progress counts once more and the full first
    // step gives 25.
    view_->Start(false);
    auto counted = Progress(1, 100);
    view_->OnNotify(counted);
    EXPECT_DOUBLE_EQ(view_->GetPercent(), 25.0);
    EXPECT_TRUE(counted->IsSuppressed());

    // The marker is posted after any cancel request. Since one dispatcher delivers in order, its
    // arrival means that the listener has finished with the earlier ones, and a second request
    // would already be in the list.
    Bus()->Post(Internal(kXfIdCancelRequest + 1000, false, true));
    ASSERT_TRUE(journal.WaitFor("L", kXfIdCancelRequest + 1000));
    std::lock_guard<std::mutex> lock(cancelledMutex);
    EXPECT_EQ(cancelledJobs, (std::vector<int32_t>{5}));
    Bus()->RemoveObserver(&listener);
}

TEST_F(XfViewProgressTest, RemainingTime) {
    // Before the start there is nothing to estimate from, and -1 stands for unknown.
    EXPECT_EQ(view_->GetRemainingSeconds(), -1);
    EXPECT_EQ(view_->GetRemainingMinutes(), -1);
    const XfProgressStep single[] = {{1, 2, 1.0}};
    view_->SetSteps(single, 1);
    view_->Start(false);
    // Half done after 61 seconds: 61 more seconds (62 when the clock ticks meanwhile), which
    // are two minutes.
    view_->SetStartTimeForTesting(XpGetTime64() - 61);
    view_->OnNotify(Progress(1, 50));
    // Asked once and kept, so that both bounds test the same answer even if the clock moves on.
    const int64_t seconds = view_->GetRemainingSeconds();
    EXPECT_GE(seconds, 61);
    EXPECT_LE(seconds, 62);
    EXPECT_EQ(view_->GetRemainingMinutes(), 2);
    view_->OnNotify(Internal(2, false, true));
    // At 100 percent nothing remains, yet the estimate stays at 1 second and 1 minute instead of
    // dropping to 0.
    EXPECT_EQ(view_->GetRemainingSeconds(), 1);
    EXPECT_EQ(view_->GetRemainingMinutes(), 1);
}

TEST_F(XfViewProgressTest, ActiveViewFollowsTheJobDocumentAndForcedCycleEnds) {
    xftest::Journal journal;
    xftest::Recorder listener("L", &journal);
    Bus()->AddObserver(&listener);
    view_->Start(true);
    // Starting with true announces the view on the bus, as the other tests' false does not ask
    // for. Delivery runs on the dispatcher thread, so the test has to wait for it.
    ASSERT_TRUE(journal.WaitFor("L", kXfIdProgressStart));

    XpSharedPtr<XfDocument> job = XpMakeShared<XfDocument>();
    view_->OnNotify(Internal(kXfIdJobDocument, false, true, job));
    // The view takes over the document that this notification belongs to and from then on follows
    // that job alone.
    EXPECT_EQ(view_->GetDocument().get(), job.get());
    auto elsewhere = Progress(1, 50);  // of no document: not the view's any more
    view_->OnNotify(elsewhere);
    EXPECT_FALSE(elsewhere->IsHandled());

    view_->OnNotify(Internal(kXfIdForceCycleEnd, false, true, job));
    // A forced end completes the cycle without any step having finished. This job has a single
    // cycle, so the job ends with it and the event is set.
    EXPECT_DOUBLE_EQ(view_->GetPercent(), 100.0);
    EXPECT_EQ(view_->WaitForEvent(0), kXpOk);
    EXPECT_EQ(window_.Ids(), (std::vector<int32_t>{kXfIdJobDocument, kXfIdJobFinished}));
    Bus()->RemoveObserver(&listener);
}

}  // namespace
