#include "platform/XpSharedPtr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

namespace {

// Counts how often objects of the test types are destroyed.
struct Tracker {
    int destroyed = 0;
};

struct Tracked {
    explicit Tracked(Tracker& t) : tracker(t) {}
    virtual ~Tracked() { ++tracker.destroyed; }
    Tracker& tracker;
};

struct TrackedChild : Tracked {
    using Tracked::Tracked;
};

struct OtherChild : Tracked {
    using Tracked::Tracked;
};

// Two bases without virtual destructors; the second one sits at a non-zero
// position inside the derived object.
struct First {
    int a = 1;
};
struct Second {
    int b = 2;
};
struct Both : First, Second {
    explicit Both(Tracker& t) : tracker(t) {}
    ~Both() { ++tracker.destroyed; }
    Tracker& tracker;
};

struct Incomplete;

TEST(XpSharedPtr, EmptyPointersEachOwnTheirCounter) {
    XpSharedPtr<Tracked> byDefault;
    XpSharedPtr<Tracked> fromNull(static_cast<Tracked*>(nullptr));
    XpSharedPtr<Tracked> copy = byDefault;

    EXPECT_FALSE(byDefault);
    EXPECT_FALSE(fromNull);
    EXPECT_EQ(byDefault, nullptr);
    // The copy shares the default pointer's counter, not the other one's.
    EXPECT_EQ(byDefault.use_count(), 2);
    EXPECT_EQ(fromNull.use_count(), 1);

    // Empty pointers of an incomplete type need no deleter.
    XpSharedPtr<Incomplete> incomplete;
    XpWeakPtr<Incomplete> weakIncomplete;
    EXPECT_FALSE(incomplete);
    EXPECT_FALSE(weakIncomplete.Lock());
}

TEST(XpSharedPtr, CopiesShareTheObjectUntilTheLastGoes) {
    Tracker tracker;
    XpSharedPtr<Tracked> outer;
    {
        XpSharedPtr<Tracked> p(new Tracked(tracker));
        XpSharedPtr<Tracked> q = p;
        outer = q;
        EXPECT_EQ(p.use_count(), 3);
        EXPECT_EQ(outer, p);
        EXPECT_EQ(&*outer, p.get());
    }
    EXPECT_EQ(tracker.destroyed, 0);
    EXPECT_EQ(outer.use_count(), 1);
    outer.Reset();
    EXPECT_EQ(tracker.destroyed, 1);
    EXPECT_FALSE(outer);
    EXPECT_EQ(outer.use_count(), 1);
}

// A swap exchanges objects and counters and changes no use count; each object still goes once,
// with its last pointer.
TEST(XpSharedPtr, SwapExchangesObjectsWithoutChangingTheirCounts) {
    Tracker tracker;
    XpSharedPtr<Tracked> a(new Tracked(tracker));
    XpSharedPtr<Tracked> aCopy = a;
    XpSharedPtr<Tracked> empty;
    Tracked* object = a.get();

    a.Swap(empty);
    EXPECT_FALSE(a);
    EXPECT_EQ(a.use_count(), 1);  // the empty pointer's own counter came along
    EXPECT_EQ(empty.get(), object);
    EXPECT_EQ(empty.use_count(), 2);
    EXPECT_EQ(tracker.destroyed, 0);

    empty.Swap(empty);
    EXPECT_EQ(empty.get(), object);
    EXPECT_EQ(empty.use_count(), 2);

    aCopy.Reset();
    EXPECT_EQ(tracker.destroyed, 0);
    empty.Reset();
    EXPECT_EQ(tracker.destroyed, 1);
}

TEST(XpSharedPtr, SelfAssignmentKeepsObjectAndCount) {
    Tracker tracker;
    XpSharedPtr<Tracked> p(new Tracked(tracker));
    Tracked* object = p.get();
    XpSharedPtr<Tracked>& alias = p;
    p = alias;
    EXPECT_EQ(p.get(), object);
    EXPECT_EQ(p.use_count(), 1);
    EXPECT_EQ(tracker.destroyed, 0);
}

// The source of an assignment may live inside the object that the assignment
// releases: the use is taken on the source before the old object goes.
TEST(XpSharedPtr, AssigningFromInsideTheReleasedObject) {
    struct Node {
        XpSharedPtr<Node> next;
        int value = 0;
    };
    XpSharedPtr<Node> head(new Node);
    head->value = 1;
    head->next = XpSharedPtr<Node>(new Node);
    head->next->value = 2;

    head = head->next;
    ASSERT_TRUE(head);
    EXPECT_EQ(head->value, 2);
    EXPECT_EQ(head.use_count(), 1);
}

TEST(XpSharedPtr, DestroyedAsTheTypeFirstOwned) {
    Tracker tracker;
    {
        // Converted to a base that sits at a non-zero position and has no
        // virtual destructor: the whole object is still destroyed and freed.
        XpSharedPtr<Both> both(new Both(tracker));
        XpSharedPtr<Second> second = both;
        EXPECT_EQ(second.get(), static_cast<Second*>(both.get()));
        EXPECT_NE(static_cast<void*>(second.get()), static_cast<void*>(both.get()));
        EXPECT_EQ(second->b, 2);
        both.Reset();
        EXPECT_EQ(tracker.destroyed, 0);
    }
    EXPECT_EQ(tracker.destroyed, 1);
    {
        // Owned straight through the base from a derived raw pointer.
        XpSharedPtr<Second> second(new Both(tracker));
        XpSharedPtr<const void> opaque = second;
        second.Reset();
        EXPECT_EQ(tracker.destroyed, 1);
    }
    EXPECT_EQ(tracker.destroyed, 2);
}

TEST(XpSharedPtr, DeleterReleasesTheObjectOnceAsTheOwnedType) {
    Tracker tracker;
    std::vector<Tracked*> handed;
    auto release = [&handed](TrackedChild* object) noexcept {
        handed.push_back(object);
        delete object;
    };
    {
        XpSharedPtr<Tracked> owner(new TrackedChild(tracker), release);
        XpWeakPtr<Tracked> weak = owner;
        XpSharedPtr<Tracked> copy = owner;
        owner.Reset();
        EXPECT_TRUE(handed.empty());
        copy.Reset();
        ASSERT_EQ(handed.size(), 1u);
        EXPECT_EQ(tracker.destroyed, 1);
        // The counter outlives the object while a weak pointer holds it.
        EXPECT_FALSE(weak.Lock());
    }
    // A null object is never handed to the deleter.
    { XpSharedPtr<Tracked> none(static_cast<TrackedChild*>(nullptr), release); }
    EXPECT_EQ(handed.size(), 1u);
}

// XpMakeShared keeps the object in its counter's block: the object still goes with the last use
// (weak pointers keep only the block), as the type it was made as, through any base.
TEST(XpSharedPtr, MadeObjectGoesWithTheLastUse) {
    Tracker tracker;
    {
        XpSharedPtr<Tracked> made = XpMakeShared<TrackedChild>(tracker);
        XpWeakPtr<Tracked> weak = made;
        XpSharedPtr<TrackedChild> child(made);
        ASSERT_TRUE(child);
        EXPECT_EQ(made.use_count(), 2);
        made.Reset();
        EXPECT_EQ(tracker.destroyed, 0);
        EXPECT_EQ(weak.Lock(), child);
        child.Reset();
        EXPECT_EQ(tracker.destroyed, 1);
        EXPECT_FALSE(weak.Lock());
    }
    {
        XpSharedPtr<Second> second = XpMakeShared<Both>(tracker);
        EXPECT_EQ(second->b, 2);
    }
    EXPECT_EQ(tracker.destroyed, 2);
}

// A constructor that throws leaves nothing behind (the sanitizer's leak check sees the block).
TEST(XpSharedPtr, MadeObjectWhoseConstructorThrows) {
    struct Refuses {
        explicit Refuses(int value) {
            if (value < 0) {
                throw value;
            }
        }
    };
    EXPECT_THROW((void)XpMakeShared<Refuses>(-1), int);
    EXPECT_TRUE(XpMakeShared<Refuses>(1));
}

TEST(XpSharedPtr, DynamicCast) {
    Tracker tracker;
    XpSharedPtr<Tracked> base(new TrackedChild(tracker));

    XpSharedPtr<TrackedChild> child(base);
    ASSERT_TRUE(child);
    EXPECT_EQ(child.get(), base.get());
    EXPECT_EQ(base.use_count(), 2);

    // A failed cast is empty with a counter of its own; the source is untouched.
    XpSharedPtr<OtherChild> other = XpDynamicPointerCast<OtherChild>(base);
    EXPECT_FALSE(other);
    EXPECT_EQ(other.use_count(), 1);
    EXPECT_EQ(base.use_count(), 2);

    XpSharedPtr<TrackedChild> fromEmpty =
        XpDynamicPointerCast<TrackedChild>(XpSharedPtr<Tracked>());
    EXPECT_FALSE(fromEmpty);

    // An upcast through the same function shares the counter.
    XpSharedPtr<Tracked> up = XpDynamicPointerCast<Tracked>(child);
    EXPECT_EQ(base.use_count(), 3);

    base.Reset();
    child.Reset();
    up.Reset();
    EXPECT_EQ(tracker.destroyed, 1);
}

TEST(XpWeakPtr, ExpiresWhenTheLastSharedPointerGoes) {
    Tracker tracker;
    XpSharedPtr<Tracked> shared(new Tracked(tracker));
    XpWeakPtr<Tracked> weak = shared;
    XpWeakPtr<Tracked> copy = weak;

    XpSharedPtr<Tracked> locked = weak.Lock();
    EXPECT_EQ(locked, shared);
    EXPECT_EQ(shared.use_count(), 2);
    locked.Reset();

    // The object goes at once; the counter stays for the weak pointers, which
    // still read it below.
    shared.Reset();
    EXPECT_EQ(tracker.destroyed, 1);
    EXPECT_FALSE(weak.Lock());
    EXPECT_FALSE(copy.Lock());
    EXPECT_THROW(XpSharedPtr<Tracked>{weak}, XpSharedPtrDetail::tagBadWeakPtr);

    // A copy made after expiry is expired too.
    XpWeakPtr<Tracked> late = copy;
    EXPECT_FALSE(late.Lock());
}

TEST(XpWeakPtr, FromEmptyOrNullSources) {
    Tracker tracker;
    XpWeakPtr<Tracked> weak;
    EXPECT_FALSE(weak.Lock());
    EXPECT_FALSE(XpSharedPtr<Tracked>{weak});  // no pointer value: empty, no throw

    XpSharedPtr<Tracked> shared(new Tracked(tracker));
    weak = shared;
    EXPECT_TRUE(weak.Lock());

    // Re-pointed at an empty pointer, the weak pointer lets go of the object's
    // counter and no longer sees the object.
    weak = XpSharedPtr<Tracked>();
    EXPECT_FALSE(weak.Lock());
    EXPECT_EQ(shared.use_count(), 1);
}

TEST(XpWeakPtr, FromDerivedWeakPointer) {
    Tracker tracker;
    XpSharedPtr<Both> both(new Both(tracker));
    XpWeakPtr<Both> weakBoth = both;

    XpWeakPtr<Second> weakSecond = weakBoth;
    XpSharedPtr<Second> locked = weakSecond.Lock();
    EXPECT_EQ(locked.get(), static_cast<Second*>(both.get()));
    locked.Reset();

    both.Reset();
    EXPECT_EQ(tracker.destroyed, 1);
    EXPECT_FALSE(weakSecond.Lock());

    // From an expired derived weak pointer: nothing to convert, so empty.
    XpWeakPtr<Second> afterwards;
    afterwards = weakBoth;
    EXPECT_FALSE(afterwards.Lock());
}

TEST(XpSharedPtr, CopiesOnSeveralThreads) {
    Tracker tracker;
    XpSharedPtr<Tracked> shared(new Tracked(tracker));
    XpWeakPtr<Tracked> weak = shared;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([shared, weak] {
            for (int i = 0; i < 10000; ++i) {
                XpSharedPtr<Tracked> copy = shared;
                XpWeakPtr<Tracked> weakCopy = weak;
                XpSharedPtr<Tracked> locked = weakCopy.Lock();
                ASSERT_TRUE(locked);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(shared.use_count(), 1);
    EXPECT_EQ(tracker.destroyed, 0);
    shared.Reset();
    EXPECT_EQ(tracker.destroyed, 1);
}

// One thread drops the last shared pointer while another locks a weak pointer
// to the same object. The lock either keeps the object alive while it is used,
// or gives an empty pointer; it never hands out a deleted object (ASan checks
// every read below).
TEST(XpWeakPtr, LockRacesTheLastRelease) {
    struct Payload {
        ~Payload() { value = 0; }
        int value = 42;
    };
    constexpr int kIterations = 20000;

    XpSharedPtr<Payload> shared;
    XpWeakPtr<Payload> weak;
    std::atomic<int> locked{0};
    std::atomic<int> bad{0};
    std::barrier sync(2);

    std::thread releaser([&] {
        for (int i = 0; i < kIterations; ++i) {
            sync.arrive_and_wait();  // both pointers are set
            shared.Reset();
            sync.arrive_and_wait();  // round done
        }
    });
    for (int i = 0; i < kIterations; ++i) {
        shared = XpSharedPtr<Payload>(new Payload);
        weak = shared;
        sync.arrive_and_wait();
        XpSharedPtr<Payload> mine = weak.Lock();
        if (mine) {
            ++locked;
            if (mine->value != 42) {
                ++bad;
            }
        }
        sync.arrive_and_wait();
        // With the releaser done, only `mine` can hold the object.
        if (mine) {
            if (mine.use_count() != 1 || mine->value != 42) {
                ++bad;
            }
        } else if (weak.Lock()) {
            ++bad;
        }
    }
    releaser.join();
    EXPECT_EQ(bad.load(), 0);
    // Both outcomes are legal; the counts only tell whether the race was hit.
    RecordProperty("locked", locked.load());
}

}  // namespace
