/*
 * Checks notifications on their own, with their flags, styles, answers, progress estimate and
 * stored check flags, and then the round trip of a question through the bus. In the large test a
 * poster blocks on its question while a dispatcher hands it to PromptWindow, which sends it to
 * PromptFrame on the UI thread; the answer set there lets the poster go on. Each notification
 * carries a (poster, sequence) pair, from which the expected answer is computed and by which the
 * recorders and receiving windows group what arrived. Windows are opened and closed on the UI
 * thread, and the pump hook must be set before that thread waits for an answer.
 */
#include "framework/XfNotification.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/XfData.h"
#include "framework/XfMessagePump.h"
#include "framework/XfRegistryKeys.h"
#include "framework/XfView.h"
#include "framework/tests/XfTestSupport.h"
#include "host/uicore/HostMessage.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostMessageTarget.h"
#include "host/uicore/HostPlainLoop.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpProcess.h"
#include "platform/XpRegistry.h"
#include "platform/XpThread.h"
#include "testing/OrvWaitUntil.h"

namespace {

using xftest::Internal;

// Returned as the prompt base, so that tests can set buttons and read the style; it has no
// document, object or data.
XpSharedPtr<XfNotificationWithPrompt> Warning(int32_t id = 1) {
    return XpSharedPtr<XfNotificationWithPrompt>(XpMakeShared<XfNotificationWarning>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), id, nullptr));
}

TEST(XfNotificationTest, KindsFlagsAndIcons) {
    const XpSharedPtr<XfDocument> none;
    const XpSharedPtr<XfObject> nobody;
    struct Case {
        XpSharedPtr<XfNotification> notification;
        int32_t kind;
        bool waitable;
        bool broadcast;
    };
    const Case cases[] = {
        {Internal(1, true, false), kXfKindInternal, true, false},
        {Internal(1, false, true), kXfKindInternal, false, true},
        {XpSharedPtr<XfNotification>(
             XpMakeShared<XfNotificationProgress>(none, nobody, 1, nullptr)),
         kXfKindProgress, false, true},
        {XpSharedPtr<XfNotification>(
             XpMakeShared<XfNotificationInformation>(none, nobody, 1, nullptr)),
         kXfKindInformation, true, false},
        {XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationWarning>(none, nobody, 1, nullptr)),
         kXfKindWarning, true, false},
        {XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationError>(none, nobody, 1, nullptr)),
         kXfKindError, true, false},
        {XpSharedPtr<XfNotification>(
             XpMakeShared<XfNotificationConfirmAnalysis>(none, nobody, 1, nullptr)),
         kXfKindConfirmAnalysis, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.notification->GetKind(), c.kind);
        EXPECT_EQ(c.notification->IsWaitable(), c.waitable) << c.kind;
        EXPECT_EQ(c.notification->IsBroadcast(), c.broadcast) << c.kind;
    }
    // The style joins an icon part and button bits: 0x2001 is the warning icon 0x2000 with button
    // bits 0x0001. The analysis confirmation has buttons but no icon.
    const std::pair<int32_t, int32_t> styles[] = {{kXfKindInformation, 0x1001},
                                                  {kXfKindWarning, 0x2001},
                                                  {kXfKindError, 0x3001},
                                                  {kXfKindConfirmAnalysis, 0x0001}};
    for (const Case& c : cases) {
        // The conversion gives an empty pointer for kinds without a prompt, here the internal and
        // progress ones, and the style check skips them.
        auto prompt = XpSharedPtr<XfNotificationWithPrompt>(c.notification);
        for (const auto& [kind, style] : styles) {
            if (prompt && kind == c.kind) {
                EXPECT_EQ(prompt->GetStyle(), style) << kind;
            }
        }
    }
}

TEST(XfNotificationTest, SetButtonsKeepsOnlyTheIconBitsOfTheOldStyle) {
    auto warning = Warning();
    // The old style 0x2001 keeps its icon 0x2000 and loses its button bits, and 0x0C comes in,
    // which gives 0x200C.
    warning->SetButtons(kXfButtonYes | kXfButtonNo);
    EXPECT_EQ(warning->GetStyle(), 0x2000 | 0x0C);
    // Icon bits in the argument are ignored: 0x3000 would turn the warning into an error, but
    // 0x2000 stays. The bit 0x10000 lies outside the icon part and is taken over.
    warning->SetButtons(0x10000 | 0x3000 | kXfButtonOk);
    EXPECT_EQ(warning->GetStyle(), 0x10000 | 0x2000 | kXfButtonOk);
}

TEST(XfNotificationTest, WaitForAnswer) {
    auto ordinary = Internal(1, false, false);
    // A notification that isn't waitable never gets an answer, so the call fails at once, even
    // with -1, instead of blocking.
    EXPECT_EQ(ordinary->WaitForAnswer(-1), kXpErrFile);
    EXPECT_EQ(ordinary->WaitForAnswer(0), kXpErrFile);

    auto before = Warning();
    // A timeout of 0 only looks: it reports a timeout before the answer is set and success
    // afterwards.
    EXPECT_EQ(before->WaitForAnswer(0), kXpErrTimeout);
    before->SetAnswer(kXfButtonNo);
    EXPECT_EQ(before->WaitForAnswer(-1), kXpOk);
    EXPECT_TRUE(before->IsAnswered());
    EXPECT_EQ(before->GetAnswer(), kXfButtonNo);

    auto later = Warning();
    // The lambda holds its own share of the question. The answer may come before or after the wait
    // below begins, and both orders must succeed.
    XpThread* answerer = XpThread::Create([later]() -> uint32_t {
        later->SetAnswer(kXfButtonYes);
        return 0;
    });
    ASSERT_NE(answerer, nullptr);
    EXPECT_EQ(later->WaitForAnswer(-1), kXpOk);
    EXPECT_EQ(later->GetAnswer(), kXfButtonYes);
    XpThread::Join(answerer);
}

// Cancel wins wherever it is offered, then No. Without either, an offered button is chosen, Extra2
// before Extra3, and with no buttons at all the answer is still Cancel.
TEST(XfNotificationTest, DefaultAnswerPrefersCancelThenNo) {
    const std::pair<int32_t, int32_t> cases[] = {
        {kXfButtonOk, kXfButtonOk},
        {kXfButtonOk | kXfButtonCancel, kXfButtonCancel},
        {kXfButtonYes | kXfButtonNo, kXfButtonNo},
        {kXfButtonYes | kXfButtonNo | kXfButtonCancel, kXfButtonCancel},
        {kXfButtonYes, kXfButtonYes},
        {kXfButtonExtra2 | kXfButtonExtra3, kXfButtonExtra2},
        {0, kXfButtonCancel},
    };
    for (const auto& [buttons, answer] : cases) {
        auto prompt = Warning();
        prompt->SetButtons(buttons);
        EXPECT_EQ(prompt->GetDefaultAnswer(), answer) << buttons;
    }
    // An internal notification has no buttons to choose from, so it falls back to Cancel too.
    EXPECT_EQ(Internal(1, true, false)->GetDefaultAnswer(), kXfButtonCancel);
}

TEST(XfNotificationTest, RemainingSecondsOfAProgressReport) {
    XfNotificationProgress progress(XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 1, {});
    // With no progress reported there is nothing to extrapolate from, and -1 says that the time is
    // unknown.
    EXPECT_EQ(progress.GetRemainingSeconds(), -1);
    // Moving the start back by 30 seconds gives an elapsed time without sleeping.
    progress.SetStartTimeForTesting(XpGetTime64() - 30);
    progress.SetPercent(40);
    const int64_t elapsed = progress.GetElapsedSeconds();
    EXPECT_GE(elapsed, 30);
    // At 40 percent after 30 seconds this is 60 * 30 / 40 = 45 seconds. Multiplying before
    // dividing keeps the integer result from being cut to 0.
    EXPECT_EQ(progress.GetRemainingSeconds(), (100 - 40) * elapsed / 40);
}

// Runs without the application fixture, so there is no bus to deliver the question.
// XfPostNotification has to answer it before it returns, or the poster would wait for nobody; with
// Yes and No offered the answer is No.
TEST(XfNotificationTest, QuestionPostedWithoutApplicationGetsItsDefaultAnswer) {
    auto question = Warning();
    question->SetButtons(kXfButtonYes | kXfButtonNo);
    XfPostNotification(question);
    EXPECT_EQ(question->WaitForAnswer(0), kXpOk);
    EXPECT_EQ(question->GetAnswer(), kXfButtonNo);
}

// Gives the tests below an application with a bus, so posted questions are really delivered.
class PromptTest : public xftest::ApplicationTest {};

TEST_F(PromptTest, QuestionThatNobodyTakesIsAnsweredAfterItsDelivery) {
    xftest::Journal journal;
    // The listener handles the question but doesn't take it. Handling alone promises no answer, so
    // the default is still supplied.
    xftest::Recorder listener("L", &journal, true);
    Bus()->AddObserver(&listener);
    auto question = Warning(3);
    question->SetButtons(kXfButtonYes | kXfButtonNo);
    XfPostNotification(question);
    EXPECT_EQ(question->WaitForAnswer(xftest::kWaitSeconds), kXpOk);
    EXPECT_EQ(question->GetAnswer(), kXfButtonNo);
    // Needs no wait of its own: the default answer comes after the delivery, so the listener's
    // entry is already in the journal.
    EXPECT_EQ(journal.ObserversOf(3), (std::vector<std::string>{"L"}));
    Bus()->RemoveObserver(&listener);
}

TEST_F(PromptTest, CheckFlagsLiveUnderTheProgramKey) {
    // This question has no flag name, so setting its flag must have no effect.
    auto silent = Warning();
    silent->SetCheckFlag(true);
    EXPECT_FALSE(silent->IsCheckFlagSet());

    // Without a program key nothing is read or written.
    auto named = Warning();
    named->SetCheckFlagName(u"AskBeforeDelete");
    named->SetCheckFlag(true);
    EXPECT_FALSE(named->IsCheckFlagSet());

    ASSERT_EQ(App()->OpenRegistry(u"Software/Kivo Corporation/Orvanta", u"Browser/1.0"), kXpOk);
    // Now a program key is open, so only the missing name can keep the flag from being written;
    // the CheckFlags key must not even come into being.
    silent->SetCheckFlag(true);
    EXPECT_EQ(XfOpenRegistryKeyForRead(u"CheckFlags"), nullptr);

    // The earlier attempt without a program key was dropped, not kept for later.
    EXPECT_FALSE(named->IsCheckFlagSet());
    named->SetCheckFlag(true);
    EXPECT_TRUE(named->IsCheckFlagSet());
    XpRegistry* key = XpRegistry::Open(u"Software/Kivo Corporation/Orvanta/Browser/1.0/CheckFlags",
                                       kXpRegistryRootUser, kXpRegistryRead);
    ASSERT_NE(key, nullptr);
    // The fallback 7 differs from both flag values, so a missing value can't pass for a stored
    // one.
    EXPECT_EQ(key->GetDword(u"AskBeforeDelete", 7), 1u);
    XpRegistry::Close(key);
    named->SetCheckFlag(false);
    EXPECT_FALSE(named->IsCheckFlagSet());
}

// The answer follows from the data the question carries: poster 3 with sequence 5 sums to 8, which
// is even, so Yes; sequence 4 gives 7, so No. A question that comes back with its plain OK default
// matches neither and is counted as wrong.
int32_t AnswerFor(const XfNotification& n) {
    auto origin = XpSharedPtr<XfData<std::pair<int, int>>>(n.GetData());
    return origin && (origin->value.first + origin->value.second) % 2 == 0 ? kXfButtonYes
                                                                           : kXfButtonNo;
}

constexpr uint32_t kMsgShowPrompt = HostMsg::App(5000);
constexpr uint32_t kMsgPosted = HostMsg::App(1);
constexpr uint32_t kMsgSent = HostMsg::App(2);

// The main window of the busy-bus test, on the plain loop's UI thread: it answers the prompts
// that its adapter sends (the address of the caller's share in wParam), as the frame does.
class PromptFrame : public HostMessageTarget {
  public:
    using HostMessageTarget::CloseHandle;
    using HostMessageTarget::OpenHandle;
    // Counted on the UI thread and read on the test's thread.
    std::atomic<int> answered{0};

  protected:
    intptr_t OnMessage(HostMessage& m) override {
        if (m.id == kMsgShowPrompt && HostUiWait::IsUiThread()) {
            // Takes a share of its own through the sender's pointer, which is valid only because
            // the sender is blocked in Send meanwhile.
            XpSharedPtr<XfNotification> n =
                *reinterpret_cast<XpSharedPtr<XfNotification>*>(m.wParam);
            n->SetAnswer(AnswerFor(*n));
            ++answered;
        }
        return 0;
    }
};

// One of the windows the posters post and send to: the (poster, sequence) pairs it got, on the
// UI thread.
class Receiver : public HostMessageTarget {
  public:
    using HostMessageTarget::CloseHandle;
    using HostMessageTarget::OpenHandle;
    // Kept without a lock: the UI thread fills the maps, and the test reads them only after a last
    // call posted to the loop has run.
    std::map<uintptr_t, std::vector<intptr_t>> posted, sent;
    bool offThread = false;

  protected:
    intptr_t OnMessage(HostMessage& m) override {
        // Stays true once a message has arrived on another thread, so one check at the end covers
        // the whole run.
        offThread = offThread || !HostUiWait::IsUiThread();
        (m.id == kMsgSent ? sent : posted)[m.wParam].push_back(m.lParam);
        // The reply depends on the message, so a sender can tell that it got the answer to its own
        // sequence number.
        return m.lParam + 1;
    }
};

// Outside the poster numbers in use, 0 to 7 for the threads and 8 for the UI thread.
constexpr int kMarkerPoster = 100;

// Records, per poster thread, the sequence numbers it receives of each notification id.
class SequenceRecorder : public IXfNotificationObserver {
  public:
    explicit SequenceRecorder(bool handles) : handles_(handles) {}

    int32_t OnNotify(XpSharedPtr<XfNotification> n) override {
        auto origin = XpSharedPtr<XfData<std::pair<int, int>>>(n->GetData());
        if (origin) {
            // Both dispatchers call the same recorder, one with ordinary notifications and one
            // with questions, so the map needs the lock.
            std::lock_guard<std::mutex> lock(mutex_);
            seen_[n->GetId()][origin->value.first].push_back(origin->value.second);
        }
        if (origin && origin->value.first == kMarkerPoster) {
            // Raised after the marker has been recorded, so whoever wakes up finds all earlier
            // ordinary entries in place.
            markerSeen.Raise();
        }
        if (handles_) {
            n->SetHandled(true);
        }
        return 0;
    }

    xftest::Signal markerSeen;

    // Returns a copy made under the lock, so the caller can walk through it while deliveries go
    // on; an id not seen yet gives an empty map.
    std::map<int, std::vector<int>> Seen(int32_t id) {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_[id];
    }

  private:
    bool handles_;
    std::mutex mutex_;
    std::map<int32_t, std::map<int, std::vector<int>>> seen_;
};

// The controller adapter of the busy-bus test: sends each question to the frame on the UI
// thread and consumes nothing else.
class PromptWindow : public XfView {
  public:
    PromptWindow(PromptFrame* frame, SequenceRecorder* recorder) : recorder_(recorder) {
        SetCallbacks(&PromptWindow::OnControllerNotify, nullptr, frame);
    }
    // Records first and then lets the base class run the callback, so a question is noted before
    // it is answered.
    int32_t OnNotify(XpSharedPtr<XfNotification> n) override {
        recorder_->OnNotify(n);
        return XfView::OnNotify(n);
    }

  private:
    static bool OnControllerNotify(XpSharedPtr<XfNotification> n, void* userData) {
        if (!n->IsWaitable()) {
            return false;
        }
        // Send holds the dispatcher until the UI thread has dealt with the message, which keeps
        // the address of the local `n` valid. It also means that the UI thread must keep serving
        // sends while it waits itself.
        const HostSendResult r =
            HostMessageQueue::Instance().Send(static_cast<PromptFrame*>(userData)->Handle(),
                                              kMsgShowPrompt, reinterpret_cast<uintptr_t>(&n));
        if (r.status != HostSendStatus::Handled) {
            n->SetAnswer(n->GetDefaultAnswer());  // nobody can answer: the poster goes on
        }
        // Marks the question as consumed; being waitable, it still goes on to the other observers.
        return true;
    }
    // Borrowed from the test, which releases this window before the recorder goes out of scope.
    SequenceRecorder* recorder_;
};

// Eight threads post notifications and questions to the bus and post and send to sixteen
// windows of a plain UI loop, which answers the questions sent to it, its own among them, through
// the pump hook.
TEST_F(PromptTest, EightPostersAndAUiThreadThatAnswersThroughThePumpHook) {
    constexpr int kPosters = 8;
    // Each thread's 60 rounds split by i % 3 into 20 ordinary notifications, 20 broadcasts and 20
    // questions. Together with the UI thread's own that makes 8 * 20 + 5 = 165 questions.
    constexpr int kEach = 60;
    constexpr int kOwnQuestions = 5;
    constexpr int kWindows = 16;
    constexpr int32_t kOrdinary = 100;
    constexpr int32_t kBroadcast = 101;
    constexpr int32_t kQuestion = 102;

    HostMessageQueue::Instance().ResetForTesting();
    HostPlainLoop loop;
    loop.Start();
    PromptFrame frame;
    std::array<Receiver, kWindows> windows;
    // Invoke returns after the windows have been opened on the UI thread, so the posters find
    // valid handles.
    ASSERT_TRUE(loop.Invoke([&] {
        frame.OpenHandle();
        for (Receiver& w : windows) {
            w.OpenHandle();
        }
    }));
    // Without this hook the test would lock up: the UI thread waits for answers that only its own
    // window can give, so it has to serve prompt sends while it waits.
    XfPumpHook previous = XfSetPumpHook([] { return HostUiWait::PumpPrompts(); });

    SequenceRecorder first(false);  // registered first: called last but for the application
    SequenceRecorder second(true);  // consumes what it gets
    SequenceRecorder windowSeen(false);
    Bus()->AddObserver(&first);
    Bus()->AddObserver(&second);
    // Allocated with new because XfReleaseView deletes it; its constructor registers it with the
    // bus.
    auto* window = new PromptWindow(&frame, &windowSeen);  // most recent: called first

    // The UI thread asks questions of its own and waits for them, serving the prompt sends.
    std::atomic<int> wrongAnswers{0};
    std::promise<void> ownAsked;
    // Posted rather than invoked, so that the UI thread asks and waits while the posters are
    // running.
    ASSERT_TRUE(loop.Post([&] {
        for (int i = 0; i < kOwnQuestions; ++i) {
            auto question = XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationWarning>(
                XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), kQuestion,
                XpSharedPtr<XfObject>(
                    XpMakeShared<XfData<std::pair<int, int>>>(std::pair<int, int>{8, i}))));
            XfPostNotification(question);
            if (question->WaitForAnswer(-1) != kXpOk ||
                question->GetAnswer() != AnswerFor(*question)) {
                ++wrongAnswers;
            }
        }
        ownAsked.set_value();
    }));
    std::vector<XpThread*> posters;
    for (int p = 0; p < kPosters; ++p) {
        // The poster number is copied because the loop changes it; the rest is captured by
        // reference, which holds because the threads are joined below.
        posters.push_back(XpThread::Create([&, p]() -> uint32_t {
            HostMessageQueue& queue = HostMessageQueue::Instance();
            for (int i = 0; i < kEach; ++i) {
                auto origin = XpSharedPtr<XfObject>(
                    XpMakeShared<XfData<std::pair<int, int>>>(std::pair<int, int>{p, i}));
                // Consecutive rounds go to neighbouring windows: poster 2 starts at window 6 and
                // reaches window 11 in round 5 and again in round 21. A window so gets several
                // messages from one poster, whose order can be checked.
                const HostWindowHandle to = windows[(p * 3 + i) % kWindows].Handle();
                if (i % 3 == 2) {
                    auto question = XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationWarning>(
                        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), kQuestion, origin));
                    XfPostNotification(question);
                    // The poster goes on only after its answer, so its own questions reach the bus
                    // one at a time and in order.
                    if (question->WaitForAnswer(-1) != kXpOk ||
                        question->GetAnswer() != AnswerFor(*question)) {
                        ++wrongAnswers;
                    }
                    // The window replies with the sequence number plus one. A failed send or post
                    // counts as a wrong answer too, so one counter covers all of the traffic.
                    if (queue.Send(to, kMsgSent, static_cast<uintptr_t>(p), i).value != i + 1) {
                        ++wrongAnswers;
                    }
                } else {
                    const bool broadcast = i % 3 == 1;
                    XfPostNotification(
                        XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
                            XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(),
                            broadcast ? kBroadcast : kOrdinary, origin, false, broadcast)));
                    if (!queue.Post(to, kMsgPosted, static_cast<uintptr_t>(p), i)) {
                        ++wrongAnswers;
                    }
                }
            }
            return 0;
        }));
        ASSERT_NE(posters.back(), nullptr);
    }
    for (XpThread* poster : posters) {
        XpThread::Join(poster);
    }
    auto asked = ownAsked.get_future();
    ASSERT_EQ(asked.wait_for(std::chrono::seconds(xftest::kWaitSeconds)),
              std::future_status::ready);
    std::promise<void> drained;  // a call posted last runs after every post before it
    ASSERT_TRUE(loop.Post([&] { drained.set_value(); }));
    auto done = drained.get_future();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(xftest::kWaitSeconds)), std::future_status::ready);

    // Everything ordinary posted so far is delivered once a last broadcast has reached `first`.
    XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), kBroadcast,
        XpSharedPtr<XfObject>(
            XpMakeShared<XfData<std::pair<int, int>>>(std::pair<int, int>{kMarkerPoster, 0})),
        false, true)));
    ASSERT_TRUE(first.markerSeen.Wait());
    // Questions go through the other dispatcher: the last one answered may still be on its way
    // to the observers after the window.
    const auto questionsSeen = [&](SequenceRecorder& r) {
        // Adds up over all posters, the UI thread included, to be compared with the total of 165.
        size_t count = 0;
        for (const auto& [poster, sequence] : r.Seen(kQuestion)) {
            count += sequence.size();
        }
        return count;
    };
    for (SequenceRecorder* r : {&windowSeen, &second, &first}) {
        EXPECT_TRUE(OrvWaitUntil(
            [&] { return questionsSeen(*r) == kPosters * (kEach / 3) + kOwnQuestions; },
            "every question at every observer"));
    }

    EXPECT_EQ(wrongAnswers.load(), 0);
    // Equal to the number of questions asked: the frame answered each of them, and none had to be
    // given its default by the window.
    EXPECT_EQ(frame.answered.load(), kPosters * (kEach / 3) + kOwnQuestions);
    for (int p = 0; p < kPosters; ++p) {
        std::vector<int> ordinary, broadcast, questions;
        for (int i = 0; i < kEach; ++i) {
            (i % 3 == 0 ? ordinary : i % 3 == 1 ? broadcast : questions).push_back(i);
        }
        // The window consumes nothing but questions, so ordinary notifications reach the
        // consuming observer and stop there; broadcasts and questions reach everyone.
        EXPECT_EQ(windowSeen.Seen(kOrdinary)[p], ordinary) << p;
        EXPECT_EQ(second.Seen(kOrdinary)[p], ordinary) << p;
        EXPECT_TRUE(first.Seen(kOrdinary)[p].empty()) << p;
        for (SequenceRecorder* r : {&windowSeen, &second, &first}) {
            EXPECT_EQ(r->Seen(kBroadcast)[p], broadcast) << p;
            EXPECT_EQ(r->Seen(kQuestion)[p], questions) << p;
        }
    }
    // Each window got each poster's posts and sends in their order.
    size_t posted = 0, sent = 0;
    for (const Receiver& w : windows) {
        EXPECT_FALSE(w.offThread);
        for (const auto* kind : {&w.posted, &w.sent}) {
            for (const auto& [poster, sequence] : *kind) {
                // A window sees only some of a poster's rounds, so the order is checked here and
                // completeness by the totals below.
                EXPECT_TRUE(std::is_sorted(sequence.begin(), sequence.end())) << poster;
                (kind == &w.posted ? posted : sent) += sequence.size();
            }
        }
    }
    // Two of three rounds post and one sends: 8 * 40 = 320 posts and 8 * 20 = 160 sends. A lost or
    // doubled message would change a total.
    EXPECT_EQ(posted, size_t{kPosters} * (kEach - kEach / 3));
    EXPECT_EQ(sent, size_t{kPosters} * (kEach / 3));

    XfSetPumpHook(previous);
    // Released while the frame still exists, because the window's callback uses the frame's
    // handle.
    XfReleaseView(window);
    Bus()->RemoveObserver(&second);
    Bus()->RemoveObserver(&first);
    // The handles are closed on the thread that opened them, and before the loop stops, since
    // Invoke needs it running.
    ASSERT_TRUE(loop.Invoke([&] {
        frame.CloseHandle();
        for (Receiver& w : windows) {
            w.CloseHandle();
        }
    }));
    loop.Stop();
}

}  // namespace
