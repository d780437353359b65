#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "browser/core/BbContentsNotification.h"
#include "browser/core/tests/BbCoreTestSupport.h"

using bbcore_test::Gate;
using bbcore_test::Watched;

namespace {

std::unique_ptr<BbContentsNotification> Numbered(int32_t param) {
    return std::make_unique<BbContentsNotification>(kBbNotifyProgress, kBbCodeProgress,
                                                    XpSharedPtr<BbContents>(), param, XpStringT());
}

// Records the params it receives and notices a call that overlaps another.
class Recorder : public BbContentsObserver {
  public:
    void OnContentsNotification(const BbContentsNotification* notification) override {
        if (inside_.exchange(true)) {
            overlapped_ = true;
        }
        const int32_t param = notification->GetParam();
        if (onCall) {
            onCall(param);
        }
        inside_ = false;
        received.Change([param](std::vector<int32_t>& v) { v.push_back(param); });
    }
    std::function<void(int32_t)> onCall;
    Watched<std::vector<int32_t>> received;
    bool Overlapped() const { return overlapped_; }

  private:
    std::atomic<bool> inside_{false};
    std::atomic<bool> overlapped_{false};
};

// Counts its own destruction, to see what the sender deletes.
class CountedNotification : public BbContentsNotification {
  public:
    explicit CountedNotification(std::atomic<int>* deleted)
        : BbContentsNotification(kBbNotifyUpdated, kBbCodeDone, XpSharedPtr<BbContents>(), 0,
                                 XpStringT()),
          deleted_(deleted) {}
    ~CountedNotification() override { ++*deleted_; }

  private:
    std::atomic<int>* deleted_;
};

auto SizeIs(size_t n) {
    return [n](const std::vector<int32_t>& v) { return v.size() >= n; };
}

}  // namespace

TEST(BbContentsNotificationTest, KeepsItsValuesAndGivesAnEmptyListWhenMadeWithoutOne) {
    BbContentsNotification n(kBbNotifyEnumeration, kBbCodeEnd, XpSharedPtr<BbContents>(), 4,
                             XpStringT(u"hxdb:///Tag/12/?viewId=FolderView"));
    EXPECT_EQ(n.GetKind(), 1);
    EXPECT_EQ(n.GetCode(), 4);
    EXPECT_EQ(n.GetParam(), 4);
    EXPECT_EQ(n.GetText(), XpStringT(u"hxdb:///Tag/12/?viewId=FolderView"));
    EXPECT_EQ(n.GetContentsList().get(), nullptr);
}

TEST(BbContentsNotificationSenderTest, DeliversInPostingOrderOneAtATime) {
    Recorder observer;  // outlives the sender, which may still deliver to it
    BbContentsNotificationSender sender;
    observer.onCall = [](int32_t) { std::this_thread::yield(); };
    sender.AddObserver(&observer);
    std::thread worker([&] {
        for (int32_t i = 0; i < 200; ++i) {
            sender.Post(Numbered(i));
        }
    });
    worker.join();
    ASSERT_TRUE(observer.received.WaitFor(SizeIs(200)));
    const std::vector<int32_t> got = observer.received.Get();
    for (int32_t i = 0; i < 200; ++i) {
        ASSERT_EQ(got[i], i);
    }
    EXPECT_FALSE(observer.Overlapped());
    sender.RemoveObserver(&observer);
}

TEST(BbContentsNotificationSenderTest, AnObserverAddedTwiceIsCalledTwiceUntilRemovedOnce) {
    Recorder twice;
    Recorder last;  // registered last: once it has a notification, the others have it too
    BbContentsNotificationSender sender;  // goes first, before the observers it may call
    sender.AddObserver(&twice);
    sender.AddObserver(&twice);
    sender.AddObserver(&last);
    sender.Post(Numbered(1));
    ASSERT_TRUE(last.received.WaitFor(SizeIs(1)));
    sender.RemoveObserver(&twice);
    sender.Post(Numbered(2));
    ASSERT_TRUE(last.received.WaitFor(SizeIs(2)));
    EXPECT_EQ(twice.received.Get(), (std::vector<int32_t>{1, 1, 2}));
    sender.RemoveObserver(&twice);
    sender.RemoveObserver(&last);
}

TEST(BbContentsNotificationSenderTest, PostingFromACallbackIsDeliveredAfterTheCurrentOne) {
    Recorder observer;  // outlives the sender, which may still deliver to it
    BbContentsNotificationSender sender;
    observer.onCall = [&](int32_t param) {
        if (param == 0) {  // 1 and 2 are queued before 1 is delivered
            sender.Post(Numbered(1));
            sender.Post(Numbered(2));
        } else if (param == 1) {
            sender.Post(Numbered(3));
        }
    };
    sender.AddObserver(&observer);
    sender.Post(Numbered(0));
    ASSERT_TRUE(observer.received.WaitFor(SizeIs(4)));
    EXPECT_EQ(observer.received.Get(), (std::vector<int32_t>{0, 1, 2, 3}));
    sender.RemoveObserver(&observer);
}

// A browser whose last reference drops on the delivery thread removes itself from within a
// callback; the walk must neither break nor call an observer that is gone.
TEST(BbContentsNotificationSenderTest, ObserversRemovedAndDestroyedDuringADeliveryAreSafe) {
    auto first = std::make_unique<Recorder>();
    auto second = std::make_unique<Recorder>();
    Recorder last;
    Recorder* secondRaw = second.get();
    BbContentsNotificationSender sender;  // goes first, before the observers it may call
    first->onCall = [&](int32_t param) {
        if (param != 1) {
            return;
        }
        sender.RemoveObserver(secondRaw);
        second.reset();
        sender.AddObserver(&last);  // added during the walk: from the next delivery on
    };
    sender.AddObserver(first.get());
    sender.AddObserver(secondRaw);
    sender.Post(Numbered(1));
    sender.Post(Numbered(2));
    ASSERT_TRUE(first->received.WaitFor(SizeIs(2)));
    ASSERT_TRUE(last.received.WaitFor(SizeIs(1)));
    EXPECT_EQ(last.received.Get(), (std::vector<int32_t>{2}));
    sender.RemoveObserver(first.get());
    sender.RemoveObserver(&last);
}

TEST(BbContentsNotificationSenderTest, WhatIsQueuedAtStopIsDeletedUndelivered) {
    std::atomic<int> deleted{0};
    Recorder observer;
    {
        BbContentsNotificationSender sender;
        sender.AddObserver(&observer);
        sender.Stop();
        for (int i = 0; i < 5; ++i) {
            sender.Post(std::make_unique<CountedNotification>(&deleted));
        }
        EXPECT_EQ(sender.GetQueuedCountForTesting(), 5u);
        EXPECT_EQ(deleted.load(), 0);
        sender.Stop();  // a second stop does nothing
    }
    EXPECT_EQ(deleted.load(), 5);
    EXPECT_TRUE(observer.received.Get().empty());
}

// Eight threads post while observers come and go; an observer is destroyed right after its
// removal returned, so a late call would be a use after free under the sanitizers.
TEST(BbContentsNotificationSenderTest, EightPostersWhileObserversComeAndGo) {
    Recorder steady;  // outlives the sender, which may still deliver to it
    BbContentsNotificationSender sender;
    sender.AddObserver(&steady);
    constexpr int kThreads = 8;
    constexpr int kEach = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&sender, t] {
            for (int i = 0; i < kEach; ++i) {
                sender.Post(Numbered(t * kEach + i));
                if (i % 25 == 0) {
                    auto passing = std::make_unique<Recorder>();
                    sender.AddObserver(passing.get());
                    std::this_thread::yield();
                    sender.RemoveObserver(passing.get());
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(steady.received.WaitFor(SizeIs(kThreads * kEach)));
    // Each poster's own notifications arrive in its order.
    std::vector<int32_t> lastOf(kThreads, -1);
    for (int32_t param : steady.received.Get()) {
        const int t = param / kEach;
        ASSERT_LT(lastOf[t], param);
        lastOf[t] = param;
    }
    sender.RemoveObserver(&steady);
}
