/*
 * Runs the notification bus against observers that write what they get into a journal, and checks
 * the order of calls, the effect of handling, waiting, stopping and the deferred deletion of
 * views. Deliveries happen on two dispatcher threads, one for ordinary and one for waitable
 * notifications, so a test posts, waits for a marker, a signal or a journal entry, and then
 * compares. Signals inside observer actions hold a dispatcher at a known point. The bus keeps
 * plain pointers to observers, so a local observer is removed, or the bus destroyed, before the
 * observer goes out of scope.
 */
#include "framework/XfNotificationManager.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/XfMessagePump.h"
#include "framework/XfNotification.h"
#include "framework/XfView.h"
#include "framework/tests/XfTestSupport.h"
#include "platform/XpThread.h"

namespace {

using xftest::Internal;
using xftest::Journal;
using xftest::Recorder;
using xftest::Signal;

// Every notification of a queue is delivered in posting order, so once a marker posted last
// has reached `observer`, everything posted before it on that queue has been delivered.
bool Drain(XfNotificationManager& bus, Journal& journal, const std::string& observer,
           bool waitable) {
    // Markers count up from 1000, clear of the small ids the tests post. The counter is shared by
    // all calls, so a marker from an earlier drain can't satisfy a later wait on the same journal.
    static std::atomic<int32_t> nextMarker{1000};
    const int32_t marker = nextMarker++;
    // The marker is a broadcast: an observer that handles it, as A, B and C do, doesn't keep it
    // from those called later.
    auto notification = Internal(marker, waitable, true);
    // A question that nobody takes is given its default answer after delivery; a marker marked as
    // taken doesn't count as one.
    notification->SetTaken();
    bus.Post(notification);
    return journal.WaitFor(observer, marker);
}

// Three observers registered A, B, C are called C, B, A; each handles what it gets.
class BusRulesTest : public ::testing::Test {
  protected:
    // The bus is given the recorders' own addresses. They stay valid while the vector grows,
    // because only the unique pointers move.
    void SetUp() override {
        for (const char* name : {"A", "B", "C"}) {
            observers_.push_back(std::make_unique<Recorder>(name, &journal_, true));
            bus_.AddObserver(observers_.back().get());
        }
    }
    // Members are destroyed in reverse order, recorders before the bus, so the bus has to let go
    // of them here first.
    void TearDown() override {
        for (auto& observer : observers_) {
            bus_.RemoveObserver(observer.get());
        }
    }

    // Declared first and so destroyed last: the recorders hold a pointer to it.
    Journal journal_;
    XfNotificationManager bus_;
    std::vector<std::unique_ptr<Recorder>> observers_;
};

// C is called first and handles the notification. Only the ordinary, non-broadcast case ends
// there; a waitable or broadcast one goes on to B and A although it is handled.
TEST_F(BusRulesTest, ConsumeStopsOrdinaryDeliveryUnlessBroadcastOrWaitable) {
    struct Case {
        bool waitable;
        bool broadcast;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {false, false, {"C"}},
        {false, true, {"C", "B", "A"}},
        {true, false, {"C", "B", "A"}},
        {true, true, {"C", "B", "A"}},
    };
    int32_t id = 1;
    for (const Case& c : cases) {
        bus_.Post(Internal(id, c.waitable, c.broadcast));
        // A is called last, so a marker that reached A has passed all three. It goes through the
        // same queue as the case, since order holds only within a queue.
        ASSERT_TRUE(Drain(bus_, journal_, "A", c.waitable));
        EXPECT_EQ(journal_.ObserversOf(id), c.expected)
            << "waitable " << c.waitable << " broadcast " << c.broadcast;
        ++id;
    }
}

TEST_F(BusRulesTest, UnhandledOrdinaryNotificationReachesEveryObserver) {
    Recorder quiet("Q", &journal_, false);
    bus_.RemoveObserver(observers_[2].get());  // C handled everything
    bus_.RemoveObserver(observers_[1].get());
    // Registered last, Q is called first. It leaves the notification unhandled, so the pass goes
    // on to A.
    bus_.AddObserver(&quiet);
    bus_.Post(Internal(5, false, false));
    ASSERT_TRUE(Drain(bus_, journal_, "A", false));
    EXPECT_EQ(journal_.ObserversOf(5), (std::vector<std::string>{"Q", "A"}));
    // Q is a local and must be gone from the bus before it is destroyed; B and C go back so that
    // TearDown finds what SetUp registered.
    bus_.RemoveObserver(&quiet);
    bus_.AddObserver(observers_[1].get());
    bus_.AddObserver(observers_[2].get());
}

// In the first pass C removes A, which hasn't been called yet and is skipped, and adds D, which
// has to wait for the next pass. As the newest observer D then comes first, giving D, C, B for the
// second notification.
TEST_F(BusRulesTest, ObserverRemovedOrAddedDuringAPassTakesEffectAtOnceOrNextTime) {
    Recorder late("D", &journal_, false);
    observers_[2]->action = [&](const XpSharedPtr<XfNotification>& n) {
        if (n->GetId() == 1) {
            bus_.RemoveObserver(observers_[0].get());
            bus_.AddObserver(&late);
        }
    };
    bus_.Post(Internal(1, false, true));
    bus_.Post(Internal(2, false, true));
    // Waits for B, because A has been removed and B is now the last one called.
    ASSERT_TRUE(Drain(bus_, journal_, "B", false));
    EXPECT_EQ(journal_.ObserversOf(1), (std::vector<std::string>{"C", "B"}));
    EXPECT_EQ(journal_.ObserversOf(2), (std::vector<std::string>{"D", "C", "B"}));
    bus_.RemoveObserver(&late);
    bus_.AddObserver(observers_[0].get());
}

TEST(XfNotificationManagerTest, WaitableNotificationIsDeliveredWhileTheOrdinaryDispatcherIsBusy) {
    Journal journal;
    Signal release;
    Signal entered;
    Recorder observer("O", &journal);
    observer.action = [&](const XpSharedPtr<XfNotification>& n) {
        if (n->GetId() == 1) {
            entered.Raise();
            EXPECT_TRUE(release.Wait());
        }
    };
    XfNotificationManager bus;
    bus.AddObserver(&observer);
    bus.Post(Internal(1, false, false));
    ASSERT_TRUE(entered.Wait());
    auto question = Internal(2, true, false);
    question->SetTaken();
    bus.Post(question);
    // The first delivery is still held here, since `release` is raised only afterwards. The
    // question can arrive only if it doesn't have to queue behind ordinary notifications.
    EXPECT_TRUE(journal.WaitFor("O", 2));
    release.Raise();
    ASSERT_TRUE(Drain(bus, journal, "O", false));
    bus.RemoveObserver(&observer);
}

TEST(XfNotificationManagerTest, RemoveObserverWaitsForTheCallRunningOnADispatcher) {
    Journal journal;
    Signal entered;
    Signal release;
    std::atomic<bool> callEnded{false};
    Recorder observer("O", &journal);
    observer.action = [&](const XpSharedPtr<XfNotification>&) {
        entered.Raise();
        EXPECT_TRUE(release.Wait());
        callEnded = true;
    };
    XfNotificationManager bus;
    bus.AddObserver(&observer);
    bus.Post(Internal(1, false, false));
    ASSERT_TRUE(entered.Wait());

    // The remover pumps while it waits: the first pump shows that it is waiting.
    Signal removerWaits;
    // The hook captures locals of this test, so the previous hook has to be back in place before
    // they go out of scope.
    XfPumpHook previous = XfSetPumpHook([&] {
        removerWaits.Raise();
        return false;
    });
    std::atomic<bool> endedBeforeReturn{false};
    XpThread* remover = XpThread::Create([&]() -> uint32_t {
        bus.RemoveObserver(&observer);
        // The flag is sampled the moment RemoveObserver returns. Reading `callEnded` after the
        // join would prove nothing, because the call may end at any time once it is released.
        endedBeforeReturn = callEnded.load();
        return 0;
    });
    ASSERT_NE(remover, nullptr);
    EXPECT_TRUE(removerWaits.Wait());
    release.Raise();
    XpThread::Join(remover);
    XfSetPumpHook(previous);
    EXPECT_TRUE(endedBeforeReturn);
}

// WaitForDelivery holds its caller, serving prompts, until what both queues held at the call
// has been delivered: both dispatchers are held inside their first delivery until the waiter's
// first pump, and the two notifications queued behind them have been delivered when it returns.
TEST(XfNotificationManagerTest, WaitForDeliveryReturnsOnceWhatWasPostedBeforeIsDelivered) {
    Journal journal;
    Signal release;
    Recorder observer("O", &journal);
    observer.action = [&](const XpSharedPtr<XfNotification>& n) {
        if (n->GetId() == 1 || n->GetId() == 2) {
            EXPECT_TRUE(release.Wait());
        }
    };
    XfNotificationManager bus;
    bus.AddObserver(&observer);
    // Ids 1 and 3 form the ordinary queue, 2 and 4 the waitable one; the first of each pair is
    // held and the second queues behind it.
    for (const auto& [id, waitable] : {std::pair{1, false}, {2, true}, {3, false}, {4, true}}) {
        auto notification = Internal(id, waitable, false);
        notification->SetTaken();
        bus.Post(notification);
    }
    int pumps = 0;
    XfPumpHook previous = XfSetPumpHook([&] {
        ++pumps;
        // Both held calls wait on this one signal, and only the pump raises it, so they go on only
        // if the waiter pumps.
        release.Raise();
        return false;
    });
    bus.WaitForDelivery();
    XfSetPumpHook(previous);
    EXPECT_GE(pumps, 1);
    for (const int32_t id : {1, 2, 3, 4}) {
        EXPECT_EQ(journal.ObserversOf(id), std::vector<std::string>{"O"}) << id;
    }
    bus.RemoveObserver(&observer);
}

// A notification that an observer posts from another thread while it handles one posted
// before the wait is delivered before WaitForDelivery returns (an error reported as a job's
// end is delivered is shown before the main window).
TEST(XfNotificationManagerTest, WaitForDeliveryAlsoWaitsForWhatItsDeliveriesPosted) {
    Journal journal;
    Signal release;
    Recorder observer("O", &journal);
    XfNotificationManager bus;
    observer.action = [&](const XpSharedPtr<XfNotification>& n) {
        if (n->GetId() == 1) {
            // Joining inside the action puts the second notification into the queue before the
            // delivery of the first one ends.
            std::thread([&] { bus.Post(Internal(2, false, true)); }).join();
        } else if (n->GetId() == 2) {
            // Held until the waiter serves its prompts: a wait that ended at the first
            // notification would not see the second one.
            EXPECT_TRUE(release.Wait());
        }
    };
    bus.AddObserver(&observer);
    XfPumpHook previous = XfSetPumpHook([&] {
        release.Raise();
        return false;
    });
    bus.Post(Internal(1, false, true));
    bus.WaitForDelivery();
    XfSetPumpHook(previous);
    EXPECT_EQ(journal.ObserversOf(2), std::vector<std::string>{"O"});
    // Frees the second delivery in case no pump did, because RemoveObserver waits for a call that
    // is still running.
    release.Raise();
    bus.RemoveObserver(&observer);
}

// T is registered last and called first. Its exception must end neither the pass, which goes on to
// A, nor the dispatcher, which still has to deliver the marker.
TEST(XfNotificationManagerTest, ObserverThatThrowsDoesNotStopTheBus) {
    Journal journal;
    Recorder thrower("T", &journal);
    thrower.action = [](const XpSharedPtr<XfNotification>& n) {
        if (n->GetId() == 1) {
            throw std::runtime_error("observer failure");
        }
    };
    Recorder after("A", &journal);
    XfNotificationManager bus;
    bus.AddObserver(&after);
    bus.AddObserver(&thrower);
    bus.Post(Internal(1, false, true));
    ASSERT_TRUE(Drain(bus, journal, "A", false));
    EXPECT_EQ(journal.ObserversOf(1), (std::vector<std::string>{"T", "A"}));
    bus.RemoveObserver(&thrower);
    bus.RemoveObserver(&after);
}

// Each dispatcher is held inside one delivery while another notification queues behind it: 3 on
// the ordinary side, 4 on the waitable side.
TEST(XfNotificationManagerTest, StoppingWithQueuedNotificationsDeliversNoneAndAnswersQuestions) {
    Journal journal;
    Signal ordinaryEntered;
    Signal waitableEntered;
    Signal release;
    Recorder observer("O", &journal);
    observer.action = [&](const XpSharedPtr<XfNotification>& n) {
        if (n->GetId() == 1 || n->GetId() == 2) {
            (n->GetId() == 1 ? ordinaryEntered : waitableEntered).Raise();
            EXPECT_TRUE(release.Wait());
        }
    };
    auto bus = std::make_unique<XfNotificationManager>();
    bus->AddObserver(&observer);
    auto held = Internal(2, true, false);
    held->SetTaken();
    bus->Post(Internal(1, false, false));
    bus->Post(held);
    ASSERT_TRUE(ordinaryEntered.Wait());
    ASSERT_TRUE(waitableEntered.Wait());

    auto queuedQuestion = XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationWarning>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 4, nullptr));
    bus->Post(Internal(3, false, true));
    bus->Post(queuedQuestion);
    // Stop is signalled before the held calls are released; the other way round, a dispatcher
    // could take its queued notification before it learned of the stop.
    bus->SignalStopForTesting();
    release.Raise();
    bus.reset();

    EXPECT_TRUE(journal.ObserversOf(3).empty());
    EXPECT_TRUE(journal.ObserversOf(4).empty());
    // A timeout of 0 doesn't wait, so the question must have been answered by the time the bus is
    // gone. Otherwise its poster could wait forever.
    EXPECT_EQ(queuedQuestion->WaitForAnswer(0), kXpOk);
    EXPECT_EQ(queuedQuestion->GetAnswer(), kXfButtonOk);
}

// A view that reports its deletion.
class DyingView : public XfView {
  public:
    explicit DyingView(Journal* journal) : journal_(journal) {}
    // Deletion is recorded under id 0, which the tests don't post, so ObserversOf(0) counts
    // deletions. The journal must outlive the view.
    ~DyingView() override { journal_->Add("deleted", 0); }

  private:
    Journal* journal_;
};

class ViewReleaseTest : public xftest::ApplicationTest {};

TEST_F(ViewReleaseTest, ViewReleasedWithoutDeliveryIsDeletedAtOnce) {
    Journal journal;
    XfReleaseView(new DyingView(&journal));
    // Read without waiting: with no delivery running, the view is deleted before XfReleaseView
    // returns.
    EXPECT_EQ(journal.Entries().size(), 1u);
}

TEST_F(ViewReleaseTest, ViewReleasedDuringDeliveriesOnBothDispatchersIsDeletedAfterTheLast) {
    Journal journal;
    Signal ordinaryEntered;
    Signal waitableEntered;
    Signal releaseOrdinary;
    Signal releaseWaitable;
    Recorder blocker("blocker", &journal);
    blocker.action = [&](const XpSharedPtr<XfNotification>& n) {
        if (n->GetId() == 1) {
            ordinaryEntered.Raise();
            EXPECT_TRUE(releaseOrdinary.Wait());
            journal.Add("ordinary pass ends", 1);
        } else if (n->GetId() == 2) {
            waitableEntered.Raise();
            EXPECT_TRUE(releaseWaitable.Wait());
            journal.Add("waitable pass ends", 2);
        }
    };
    Bus()->AddObserver(&blocker);
    // Created after `blocker` was registered and so called before it: both passes have already
    // been through the view when the blocker holds them.
    auto* view = new DyingView(&journal);
    auto question = Internal(2, true, false);
    question->SetTaken();
    Bus()->Post(Internal(1, false, true));
    Bus()->Post(question);
    ASSERT_TRUE(ordinaryEntered.Wait());
    ASSERT_TRUE(waitableEntered.Wait());

    XfReleaseView(view);
    releaseOrdinary.Raise();
    // The ordinary pass is let go first and the waitable one stays held, so a deletion tied to
    // just one pass would come too early.
    ASSERT_TRUE(journal.WaitFor("ordinary pass ends", 1));
    releaseWaitable.Raise();
    ASSERT_TRUE(journal.WaitFor("deleted", 0));
    const auto entries = journal.Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().observer, "deleted");
    // One entry under id 0 means the view was deleted exactly once, although two passes were
    // running at its release.
    EXPECT_EQ(journal.ObserversOf(0).size(), 1u);
    Bus()->RemoveObserver(&blocker);
}

// A window that releases its controller from inside its own callback, as a window does that
// closes on a notification.
bool ReleaseFromCallback(XpSharedPtr<XfNotification> notification, void* userData) {
    auto* view = static_cast<DyingView*>(userData);
    // The view's own OnNotify is still on the call stack here, so deleting it at once would pull
    // the object away under its caller.
    XfReleaseView(view);
    (void)notification;
    return false;
}

TEST_F(ViewReleaseTest, ReleaseFromInsideTheWindowCallbackWaitsForTheDeliveryToEnd) {
    Journal journal;
    Recorder later("later", &journal);
    Bus()->AddObserver(&later);
    auto* view = new DyingView(&journal);  // registered after `later`, so called before it
    view->SetCallbacks(&ReleaseFromCallback, nullptr, view);
    Bus()->Post(Internal(7, false, true));
    ASSERT_TRUE(journal.WaitFor("deleted", 0));
    const auto entries = journal.Entries();
    // `later` comes after the view in the same pass, so its entry before "deleted" shows that the
    // view outlived the whole pass and not just its own callback.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], (Journal::Entry{"later", 7}));
    EXPECT_EQ(entries[1], (Journal::Entry{"deleted", 0}));
    Bus()->RemoveObserver(&later);
}

}  // namespace
