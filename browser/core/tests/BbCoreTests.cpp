/*
 * Runs commands through a core with a test accessor and compares what comes back as text: the
 * accessor logs the calls the worker makes, and an observer logs the notifications that follow. A
 * typical test sets the accessor's result, submits work, waits for a known last notification or
 * drains the queue with a sentinel, and then compares the whole trace. Tests of queue order first
 * hold the worker in a rotation or a gated step, so that nothing leaves the queue while it is
 * filled or examined. The remaining tests use the registry, the tree, the scheduler or the queue
 * without the fixture. Results and traces are shared with the worker, so they are reset only when
 * it has finished the work before.
 */
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "browser/core/BbCommands.h"
#include "browser/core/BbContents.h"
#include "browser/core/BbCore.h"
#include "browser/core/BbResult.h"
#include "browser/core/IBbThumbnailDiskCache.h"
#include "browser/core/tests/BbCoreTestAccessor.h"
#include "browser/core/tests/BbCoreTestSupport.h"
#include "browser/core/tests/BbTestSupport.h"
#include "testing/OrvTempFolder.h"

using bbcore_test::Gate;
using bbcore_test::OpenOnExit;
using bbcore_test::TestAccessor;
using bbcore_test::Watched;

namespace {

// One notification as text: "kind code contents list param text", with "-" for an empty
// contents and -1 as the size of an empty list.
std::string Describe(const BbContentsNotification& n) {
    const XpSharedPtr<BbContents> contents = n.GetContents();
    const XpSharedPtr<BbContentsVector> list = n.GetContentsList();
    std::string text = std::to_string(n.GetKind()) + " " + std::to_string(n.GetCode()) + " " +
                       (contents ? TestAccessor::Utf8(contents->GetLocation()) : "-") + " " +
                       std::to_string(list ? static_cast<int>(list->size()) : -1) + " " +
                       std::to_string(n.GetParam());
    // The text is added only when there is one, so that the common entry ends with its number and
    // no trailing blank, as in "12 3 - -1 33".
    if (!n.GetText().IsEmpty()) {
        text += " " + TestAccessor::Utf8(n.GetText());
    }
    return text;
}

// Keeps notifications as text only, so no contents or lists stay alive because a test recorded
// them.
class Recorder : public BbContentsObserver {
  public:
    void OnContentsNotification(const BbContentsNotification* n) override {
        const std::string text = Describe(*n);
        seen.Change([&](std::vector<std::string>& v) { v.push_back(text); });
    }
    // Waits for the notifications up to one whose text begins with `last`.
    bool WaitForText(const std::string& last) {
        // The whole trace is searched at each change, so an entry from earlier work also satisfies
        // the wait. Clear `seen` before waiting for a text that has already occurred.
        return seen.WaitFor([&](const std::vector<std::string>& v) {
            for (const std::string& s : v) {
                if (s.rfind(last, 0) == 0) {
                    return true;
                }
            }
            return false;
        });
    }
    Watched<std::vector<std::string>> seen;
};

// Posts kind 99 from the worker.
class Sentinel : public BbCommand {
  public:
    // The type shares its leading 3 with the reads 0x302 to 0x307, which puts the sentinel behind
    // them in the same class.
    Sentinel() : BbCommand(0x3FF) {}
    void Execute() override {
        // Goes through the sender like the notifications of other commands, so it arrives behind
        // those they have posted. It needs the program's core to be set, since it finds the sender
        // there.
        BbGetCore()->GetNotificationSender().Post(std::make_unique<BbContentsNotification>(
            99, 1, XpSharedPtr<BbContents>(), 0, XpStringT()));
    }
};

size_t CountStarting(const std::vector<std::string>& seen, const std::string& prefix) {
    size_t n = 0;
    for (const std::string& s : seen) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        n += s.rfind(prefix, 0) == 0 ? 1 : 0;
    }
    return n;
}

class TestCore : public BbCore {
  public:
    int32_t Initialize() override {
        auto accessor = std::make_unique<TestAccessor>(&GetCommandScheduler(), &GetContentsTree());
        // Taken before the move empties the unique_ptr. The core owns the accessor, so this
        // pointer is good only while the core lives.
        this->accessor = accessor.get();
        return RegisterAccessor(std::move(accessor));
    }
    TestAccessor* accessor = nullptr;
};

// A core set as the program's core with one accessor of "hxdb" and a recording observer.
class BbCoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        core_ = std::make_unique<TestCore>();
        // Set before any command can run, because commands such as Sentinel reach the core through
        // BbGetCore.
        BbSetCore(core_.get());
        ASSERT_EQ(core_->Initialize(), 0);
        core_->AddContentsObserver(&observer_);
        accessor_ = core_->accessor;
        // The first lookup initializes the accessor, which makes its sections.
        ASSERT_TRUE(core_->IsLocationAvailable(u"hxdb:///AllContents/"));
        tag_ = core_->FindContents(u"hxdb:///Tag/");
        ASSERT_TRUE(tag_);
    }
    void TearDown() override {
        // A worker held in a rotation is let go before the core joins it, also when the test
        // ended early on a failed assertion.
        rotationGate_.Open();
        // The observer goes first, so that nothing is delivered to it while the core shuts down.
        core_->RemoveContentsObserver(&observer_);
        BbSetCore(nullptr);
        // Destroyed here and not with the members: `observer_` and `tag_` are declared after
        // `core_` and would otherwise be gone before it.
        core_.reset();
    }

    // Items "hxdb:///Tag/1" ... below the keyword list node.
    XpSharedPtr<BbContentsVector> Items(int n) {
        // The items know `tag_` as their parent but are not added to its children. Each call makes
        // new objects, so two lists hold equal names and locations but different contents.
        XpSharedPtr<BbContentsVector> list = XpMakeShared<BbContentsVector>();
        for (int i = 1; i <= n; ++i) {
            XpSharedPtr<BbContents> item =
                XpMakeShared<BbContentsItem>(XpStringA(std::to_string(i).c_str()).ToWide(), tag_);
            list->push_back(item);
        }
        return list;
    }
    // Runs a sentinel through the worker (after every command of the higher and the same
    // class) and the sender, so everything queued before it is done, and forgets it.
    void Drain() {
        core_->GetCommandScheduler().Submit(std::make_unique<Sentinel>(), false);
        ASSERT_TRUE(observer_.WaitForText("99 1"));
        // The sentinel is the last entry because nothing is posted behind it. If it stayed, the
        // next Drain would find it at once and return without waiting.
        observer_.seen.Change([](std::vector<std::string>& v) { v.pop_back(); });
    }
    std::vector<std::string> Seen() { return observer_.seen.Get(); }

    // Holds the worker in a rotation until opened (by the test or by TearDown); it outlives the
    // core, whose worker may wait on it.
    Gate rotationGate_;
    std::unique_ptr<TestCore> core_;
    TestAccessor* accessor_ = nullptr;
    Recorder observer_;
    XpSharedPtr<BbContents> tag_;
};

}  // namespace

// One request becomes read commands for the items only, in list order (urgent ones in front,
// so in reverse), without a large-image read for an item that holds its fine thumbnail.
TEST_F(BbCoreTest, OneRequestMakesTheReadCommandsOfManyItems) {
    // The worker reads this pointer when it rotates, so it is set before the rotation is
    // submitted.
    accessor_->rotationGate = &rotationGate_;
    core_->RotateImages(Items(1), 1);  // holds the worker, so the queue can be looked at
    // Only now has the rotation surely left the queue; without the wait, the worker could still be
    // free to take the commands that the test wants to look at.
    ASSERT_TRUE(accessor_->rotationEntered.Wait());

    XpSharedPtr<BbContentsVector> list = Items(2);
    list->insert(list->begin(),
                 XpSharedPtr<BbContents>(XpMakeShared<BbContentsComposite>(u"9/", tag_)));
    // The list is now "9/", null, "1", "2", so index 3 below is item "2", the one that gets a fine
    // thumbnail.
    list->insert(list->begin() + 1, XpSharedPtr<BbContents>());
    const XpSharedPtr<XpPixmapBase> fine = bbtest::SmallPixmap();  // nodes hold pixmaps weakly
    (*list)[3]->SetFineThumbnail(fine);
    BbCommandQueue& queue = core_->GetCommandQueue();
    // Runs the one queued command on the test's own thread, as the worker is held. The read
    // commands it makes then stay in the queue.
    auto runCreated = [&] {
        ASSERT_EQ(queue.GetTypesForTesting(0), std::deque<int32_t>{kBbCmdCreateCommands});
        queue.PopFromClass(0)->Execute();
    };
    auto targets = [&] {
        std::vector<std::string> seen;
        // Popping ends with a null pointer and leaves the class empty, so the second request below
        // starts from nothing.
        while (std::unique_ptr<BbCommand> c = queue.PopFromClass(BbCommandQueue::kReadQueue)) {
            seen.push_back(std::to_string(c->GetType()) + " " +
                           TestAccessor::Utf8(c->GetTargetContents()->GetName()));
        }
        return seen;
    };

    ASSERT_EQ(accessor_->RequestCreateCommands(list, {0x304, 0x307, 0x999}, false), 0);
    runCreated();
    // 0x304 is 772 and 0x307 is 775. Item 1 gets both, item 2 only 772 because of its fine
    // thumbnail; the composite, the null entry and the type 0x999 give no command.
    EXPECT_EQ(targets(), (std::vector<std::string>{"772 1", "775 1", "772 2"}));

    ASSERT_EQ(accessor_->RequestCreateCommands(Items(2), {0x304, 0x306}, true), 0);
    runCreated();
    // Made in the order 772 1, 774 1, 772 2, 774 2, each one pushed to the front, which turns the
    // order round. These are new items without thumbnails, so none is left out.
    EXPECT_EQ(targets(), (std::vector<std::string>{"774 2", "772 2", "774 1", "772 1"}));
    EXPECT_EQ(accessor_->RequestCreateCommands(XpSharedPtr<BbContentsVector>(), {0x304}, false),
              kBbInvalidArgument);
    rotationGate_.Open();
}

TEST_F(BbCoreTest, RankingReportsPercentagesAndStopsOnRequest) {
    core_->ChangeRankings(Items(3), 4);
    ASSERT_TRUE(observer_.WaitForText("12 4"));
    // Kind 12 frames the ranking: code 2 begins, 3 gives progress, 4 ends. With three items the
    // percentages are cut to whole numbers: 100/3 = 33, 200/3 = 66, 300/3 = 100. Each change of an
    // item comes before its percentage.
    EXPECT_EQ(Seen(), (std::vector<std::string>{
                          "12 2 - -1 0", "12 3 - -1 0", "9 1 hxdb:///Tag/1 -1 1027", "12 3 - -1 33",
                          "9 1 hxdb:///Tag/2 -1 1027", "12 3 - -1 66", "9 1 hxdb:///Tag/3 -1 1027",
                          "12 3 - -1 100", "12 4 - -1 0"}));

    // A stop request made while the third is ranked is seen before the fourth of ten.
    observer_.seen.Change([](std::vector<std::string>& v) { v.clear(); });
    // Leaves a stop mark from before the run; the full start of the ranking below shows that an
    // old mark does not end it.
    accessor_->SetDirty();  // cleared when the loop starts
    // Set while the worker is idle, since the end of the first ranking has arrived. It runs on the
    // worker, so the mark falls between the ranking of item 3 and that of item 4.
    accessor_->onRank = [&](const XpSharedPtr<BbContents>& c) {
        if (c->GetName() == XpStringT(u"3")) {
            core_->MarkLocationDirty(u"hxdb:///Tag/");
        }
    };
    const XpSharedPtr<BbContentsVector> ten = Items(10);
    core_->ChangeRankings(ten, 2);
    ASSERT_TRUE(observer_.WaitForText("12 6"));
    // The command cuts the caller's own list to the items it ranked: 1, 2 and 3 remain of the ten.
    // The list may be read here because the "12 6" entry came after the cut.
    EXPECT_EQ(ten->size(), 3u);
    std::vector<std::string> progress;
    for (const std::string& s : Seen()) {
        if (s.rfind("12 3", 0) == 0) {
            // "12 3 - -1 " is ten characters long, so the rest of the entry is the percentage.
            progress.push_back(s.substr(10));
        }
    }
    // Ten items give steps of 10. The trace goes from 20 straight to 100 without a 30, so a
    // stopped ranking still brings the progress to its full value.
    EXPECT_EQ(progress, (std::vector<std::string>{"0", "10", "20", "100"}));
}

TEST_F(BbCoreTest, EnumeratesContainersAndReportsTheOutcome) {
    EXPECT_EQ(core_->Enumerate(u"hxdb:///Tag/?viewId=FolderView"), 0);
    ASSERT_TRUE(observer_.WaitForText("1 4"));
    // The node is found without the query part, while the text of the end entry keeps the location
    // as it was asked for. The list size 1 is the item that the accessor added.
    EXPECT_EQ(Seen(),
              (std::vector<std::string>{"1 2 hxdb:///Tag/ -1 0",
                                        "1 4 hxdb:///Tag/ 1 4 hxdb:///Tag/?viewId=FolderView"}));

    // Without the slash behind 2008 the location is no container and nothing is posted. With it
    // the search begins, but no such node exists, so the failure comes with empty contents
    // although the accessor's result is 0.
    const struct {
        const char16_t* location;
        int32_t result;
        std::vector<std::string> expected;
    } cases[] = {
        {u"hxdb:///Calendar/2008?viewId=FolderView", 0, {}},  // no container: nothing
        {u"hxdb:///Calendar/2008/?viewId=FolderView", 0, {"1 2 - -1 0", "1 5 - -1 49666"}},
        {u"hxdb:///AllContents/",
         kBbStoppedByUser,
         {"1 2 hxdb:///AllContents/ -1 0", "1 6 hxdb:///AllContents/ -1 0"}},
        {u"hxdb:///Calendar/",
         kBbFailed,
         {"1 2 hxdb:///Calendar/ -1 0", "1 5 hxdb:///Calendar/ -1 49152"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(TestAccessor::Utf8(c.location));
        observer_.seen.Change([](std::vector<std::string>& v) { v.clear(); });
        accessor_->result = c.result;
        // Gives 0 in the failing cases too, because the call only queues the command; the outcome
        // shows in the notifications.
        EXPECT_EQ(core_->Enumerate(c.location), 0);
        // A wait for an end entry would time out in the first case, which posts nothing, so the
        // sentinel marks the end for all cases.
        Drain();
        // Reset only after the drain, since the worker reads the result when it runs the command.
        accessor_->result = 0;
        EXPECT_EQ(Seen(), c.expected);
    }
}

TEST_F(BbCoreTest, ReadsReportTheirOutcomeAsThePartsOfTheModelNeedIt) {
    // The last number is the type in decimal, as 0x305 is 773. Of the four types only 0x304
    // reports a failure, with code 5, and 0x306 reports its success as kind 9 where the others use
    // 10.
    const struct {
        int32_t type;
        int32_t result;
        const char* expected;  // empty: nothing posted
    } cases[] = {
        {0x304, 0, "10 1 hxdb:///Tag/1 -1 772"}, {0x304, kBbFailed, "10 5 hxdb:///Tag/1 -1 772"},
        {0x305, 0, "10 1 hxdb:///Tag/1 -1 773"}, {0x305, kBbFailed, ""},
        {0x306, 0, "9 1 hxdb:///Tag/1 -1 774"},  {0x306, kBbFailed, ""},
        {0x307, 0, "10 1 hxdb:///Tag/1 -1 775"}, {0x307, kBbFailed, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        observer_.seen.Change([](std::vector<std::string>& v) { v.clear(); });
        accessor_->result = c.result;
        EXPECT_EQ(core_->RequestImageRead(Items(1)->front(), c.type, false, false), 0);
        Drain();
        accessor_->result = 0;
        // An empty expected text stands for an empty trace, not for a trace with one empty entry.
        EXPECT_EQ(Seen(), c.expected[0] ? std::vector<std::string>{c.expected}
                                        : std::vector<std::string>{});
    }
    // The size reached the accessor with the large read. Every case above has been drained, so the
    // worker no longer writes this field.
    EXPECT_EQ(accessor_->lastDisplaySize, XpPointTemplate<int32_t>(112, 112));
    // 0x308 lies just above the highest type read above. This and the null arguments below are
    // refused by the call itself, before a command is made.
    EXPECT_EQ(core_->RequestImageRead(Items(1)->front(), 0x308, true, false), kBbInvalidArgument);
    EXPECT_EQ(core_->RequestImageRead(XpSharedPtr<BbContents>(), 0x304, true, false),
              kBbInvalidArgument);
    EXPECT_EQ(core_->RequestVideoThumbnails(
                  Items(1)->front(), XpSharedPtr<BbContentsVideoThumbnailVector>(), 0x304, true),
              kBbInvalidArgument);
    // The queue was empty after the last drain, so a count of 0 shows that none of the refused
    // requests left a command behind.
    EXPECT_EQ(core_->GetCommandQueue().GetCountForTesting(BbCommandQueue::kReadQueue), 0u);
}

TEST_F(BbCoreTest, ListCommandsEndByTheAccessorsResult) {
    // A success ends with code 4 and a stop by the user with 6. Other failures end with 5, also a
    // value such as 0x8001 that is not one of the two named results.
    const struct {
        int32_t result;
        int32_t code;
    } outcomes[] = {{0, 4}, {kBbStoppedByUser, 6}, {kBbFailed, 5}, {0x8001, 5}};
    for (const auto& o : outcomes) {
        SCOPED_TRACE(o.result);
        observer_.seen.Change([](std::vector<std::string>& v) { v.clear(); });
        accessor_->result = o.result;
        core_->DeleteContents(Items(2));
        core_->RotateImages(Items(2), 90);
        // One date for each of the two contents; with another count the command would not reach
        // the accessor.
        XpSharedPtr<BbDateTimeList> dates = XpMakeShared<BbDateTimeList>(2);
        core_->ModifyDateTimes(Items(2), dates, 3);
        const std::string code = std::to_string(o.code);
        // The three commands run in the order of their submission, so the end of the last one
        // means that all six entries are there. The begin entry has code 2 and cannot be taken for
        // an end.
        ASSERT_TRUE(observer_.WaitForText("8 " + code));
        accessor_->result = 0;
        // Kind 3 is the deletion, 7 the rotation and 8 the change of dates. The last number
        // carries the argument: the angle 90 or the mode 3, and 0 for the deletion.
        EXPECT_EQ(Seen(), (std::vector<std::string>{"3 2 - 2 0", "3 " + code + " - 2 0",
                                                    "7 2 - 2 90", "7 " + code + " - 2 90",
                                                    "8 2 - 2 3", "8 " + code + " - 2 3"}));
    }
}

TEST_F(BbCoreTest, SavingAndCreatingPhotosPostBeginChangeAndEnd) {
    const XpSharedPtr<BbContents> photo = Items(1)->front();
    core_->SavePhotoContents(photo, XpSharedPtr<XpPixmapBase>(),
                             XpSharedPtr<BbCreateContentsInfo>(), {});
    core_->CreatePhotoContents(XpSharedPtr<XpPixmapBase>(), u"/tmp/new.jpg", photo,
                               XpSharedPtr<BbCreateContentsInfo>(), {});
    ASSERT_TRUE(observer_.WaitForText("5 4"));
    // A creation begins with empty contents, as the new item does not exist yet, and its end names
    // the item "99" made by the accessor. Only the save posts a change, between its begin and its
    // end.
    EXPECT_EQ(Seen(), (std::vector<std::string>{
                          "6 2 hxdb:///Tag/1 -1 0", "9 1 hxdb:///Tag/1 -1 49927",
                          "6 4 hxdb:///Tag/1 -1 0", "5 2 - -1 0", "5 4 hxdb:///Tag/99 -1 0"}));

    observer_.seen.Change([](std::vector<std::string>& v) { v.clear(); });
    accessor_->result = kBbWrittenOverExisting;
    core_->SavePhotoContents(photo, XpSharedPtr<XpPixmapBase>(),
                             XpSharedPtr<BbCreateContentsInfo>(), {});
    core_->CreatePhotoContents(XpSharedPtr<XpPixmapBase>(), u"/tmp/new.jpg", photo,
                               XpSharedPtr<BbCreateContentsInfo>(), {});
    ASSERT_TRUE(observer_.WaitForText("5 5"));
    // Written over an existing file, both operations end with code 5 and post no change. The
    // accessor did set a created item, but the end entry does not pass it on.
    EXPECT_EQ(Seen(), (std::vector<std::string>{"6 2 hxdb:///Tag/1 -1 0", "6 5 hxdb:///Tag/1 -1 0",
                                                "5 2 - -1 0", "5 5 - -1 0"}));

    // The synchronous conversion reports a file written over an existing contents.
    observer_.seen.Change([](std::vector<std::string>& v) { v.clear(); });
    EXPECT_EQ(core_->ConvertPhotoContents(XpSharedPtr<XpPixmapBase>(), u"/tmp/new.jpg", photo,
                                          XpSharedPtr<BbCreateContentsInfo>(), {}),
              kBbWrittenOverExisting);
    // The call has returned its result already, but notifications are delivered on another thread,
    // so the trace still needs a wait.
    ASSERT_TRUE(observer_.WaitForText("5 5"));
    // Unlike the queued creation above, the conversion posts a change for item "99" before the end
    // with code 5.
    EXPECT_EQ(Seen(), (std::vector<std::string>{"5 2 - -1 0", "9 1 hxdb:///Tag/99 -1 49927",
                                                "5 5 - -1 49927"}));
}

TEST_F(BbCoreTest, ARepeatedComparisonRightBehindTheFirstIsDropped) {
    accessor_->rotationGate = &rotationGate_;
    core_->RotateImages(Items(1), 90);  // holds the worker
    ASSERT_TRUE(accessor_->rotationEntered.Wait());
    EXPECT_EQ(core_->CheckChildrenDifference(u"hxdb:///Tag/"), 0);
    // The comparison of locations ignores case here, so "TAG" counts as a repeat. The caller still
    // gets 0, as the comparison it asked for is already waiting.
    EXPECT_EQ(core_->CheckChildrenDifference(u"hxdb:///TAG/"), 0);  // dropped
    EXPECT_EQ(core_->RequestImageRead(Items(1)->front(), 0x304, false, false), 0);
    EXPECT_EQ(core_->CheckChildrenDifference(u"hxdb:///Tag/"), 0);  // kept: a read is between
    // 0x302 is the comparison. Two of them stand in the queue because only the command at the very
    // end is looked at for a repeat.
    EXPECT_EQ(core_->GetCommandQueue().GetTypesForTesting(BbCommandQueue::kReadQueue),
              (std::deque<int32_t>{0x302, 0x304, 0x302}));
    // An urgent read goes ahead of the other reads but not of the queued rotation.
    core_->RotateImages(Items(2), 180);
    EXPECT_EQ(core_->RequestImageRead(Items(1)->front(), 0x305, true, false), 0);
    rotationGate_.Open();
    ASSERT_TRUE(
        accessor_->calls.WaitFor([](const std::vector<std::string>& v) { return v.size() >= 6; }));
    // The rotations run first, as their class is higher. Then the reads follow in queue order,
    // with the urgent "fine 1" put before the first comparison and the thumbnail left between the
    // two.
    EXPECT_EQ(
        accessor_->calls.Get(),
        (std::vector<std::string>{"rotate 90", "rotate 180", "fine 1", "difference hxdb:///Tag/",
                                  "thumbnail 1", "difference hxdb:///Tag/"}));
    // The accessor logs its call before the notifications of that comparison are posted, so six
    // calls do not yet mean a full trace. Each comparison ends with one "5 1" entry.
    ASSERT_TRUE(observer_.seen.WaitFor(
        [](const std::vector<std::string>& v) { return CountStarting(v, "5 1") == 2; }));
    const std::vector<std::string> seen = Seen();
    const std::vector<std::string> comparison(seen.end() - 3, seen.end());
    // The last three entries belong to the second comparison: empty lists for kinds 9 and 3, and
    // for kind 5 a list of one, the item "7" that the accessor reported as added.
    EXPECT_EQ(comparison, (std::vector<std::string>{"9 1 hxdb:///Tag/ 0 0", "3 1 hxdb:///Tag/ 0 0",
                                                    "5 1 hxdb:///Tag/ 1 0"}));
}

TEST_F(BbCoreTest, LocationOperationsWithoutAnAccessor) {
    // Covers foreign schemes, text without a scheme, the right scheme without ":///" and the empty
    // location.
    const char16_t* unknown[] = {u"file:///", u"ftp://host/x/", u"nothing at all", u"hxdb", u""};
    for (const char16_t* location : unknown) {
        SCOPED_TRACE(TestAccessor::Utf8(location));
        EXPECT_EQ(core_->Enumerate(location), kBbLocationUnavailable);
        EXPECT_EQ(core_->CheckChildrenDifference(location), kBbLocationUnavailable);
        // These two report that no accessor was found, while the two calls above report an
        // unavailable location for the same cause.
        EXPECT_EQ(core_->CancelLocation(location), kBbNoAccessor);
        EXPECT_EQ(core_->MarkLocationDirty(location), kBbNoAccessor);
        EXPECT_FALSE(core_->IsLocationAvailable(location));
    }
    // The scheme is compared by exact characters.
    EXPECT_EQ(core_->Enumerate(u"HXDB:///AllContents/"), kBbLocationUnavailable);
    // The twenty digits are more than a 64-bit integer holds. The request is accepted all the
    // same, as the call only queues it.
    EXPECT_EQ(core_->Enumerate(u"hxdb:///Tag/99999999999999999999/"), 0);
    // Lets the enumeration finish before the tree it works on is changed.
    Drain();
    EXPECT_EQ(core_->RemoveFromTree(u"hxdb:///Tag/"), 0);
    EXPECT_FALSE(core_->FindContents(u"hxdb:///Tag/"));
    // The node went with the first removal, so a second one is a failure and not a silent success.
    EXPECT_EQ(core_->RemoveFromTree(u"hxdb:///Tag/"), kBbFailed);
    // SetUp made the one initialization; the later lookups, with or without a match, added none.
    EXPECT_EQ(accessor_->initializations.load(), 1);
}

TEST_F(BbCoreTest, DatesNeedOneDatePerContents) {
    XpSharedPtr<BbDateTimeList> two = XpMakeShared<BbDateTimeList>(2);
    // Three contents with two dates, then no dates, then no contents: each of these three calls is
    // dropped without reaching the accessor.
    core_->ModifyDateTimes(Items(3), two, 1);
    core_->ModifyDateTimes(Items(2), XpSharedPtr<BbDateTimeList>(), 1);
    core_->ModifyDateTimes(XpMakeShared<BbContentsVector>(), two, 1);
    EXPECT_EQ(core_->ModifyDateTimesNow(Items(3), two, 1), kBbInvalidArgument);
    EXPECT_EQ(core_->ModifyDateTimesNow(Items(2), two, 1), 0);
    Drain();
    // The single entry comes from the immediate call with two contents and two dates. The drain
    // before it gives the queued calls time to show up if they had been accepted.
    EXPECT_EQ(accessor_->calls.Get(), (std::vector<std::string>{"dates 1"}));
    // Neither the dropped calls nor the immediate change posts a notification.
    EXPECT_TRUE(Seen().empty());
}

TEST_F(BbCoreTest, NormalizesPlainPathsAndTellsWhenTagsAreNeeded) {
    const OrvTempFolder temporary("bbcore");
    const std::string dir = temporary.Path();
    const XpStringT folder = XpStringA(dir.c_str()).ToWide();
    EXPECT_EQ(core_->NormalizeLocation(folder), XpStringT(u"file://") + folder + u"/");
    EXPECT_EQ(core_->NormalizeLocation(folder + u"/none"),
              XpStringT(u"file://") + folder + u"/none");
    const XpStringT kept(u"hxdb:///AllContents/?viewId=ContentsView&selectedId=3");
    // A location that already has a scheme stays as it is, with its query.
    EXPECT_EQ(core_->NormalizeLocation(kept), kept);

    const struct {
        int32_t key;
        bool tags;
    } keys[] = {{0x9003, false}, {0x829D, true}, {0x10001, false}, {0x0110, true}, {-5, true}};
    // Two of the keys need no tags. The other three do, the negative one included.
    for (const auto& k : keys) {
        EXPECT_EQ(BbNeedsTiffTags(k.key), k.tags) << k.key;
    }
    // The enumeration asks this function for the sort key at the time of the call; 0x829D needs
    // tags, so the accessor must be called with the flag set.
    core_->SetViewSortSource([] { return 0x829D; });
    EXPECT_EQ(core_->Enumerate(u"hxdb:///AllContents/"), 0);
    EXPECT_TRUE(accessor_->lastTiffTags.load());
}

namespace {

class RecordingDiskCache : public IBbThumbnailDiskCache {
  public:
    // The pixmap is a bare pointer used only to tell which object was stored; the test keeps the
    // pixmaps alive until it has compared them.
    struct Write {
        std::string path;
        XpPixmapBase* pixmap;
        int modifiedYear;
    };
    bool HasThumbnail(const XpStringT& path) override {
        // Looks at the whole path, so the name of the temporary folder must not contain "cached"
        // either.
        return TestAccessor::Utf8(path).find("cached") != std::string::npos;
    }
    XpSharedPtr<XpPixmapBase> ReadThumbnail(const XpStringT&) override { return {}; }
    void ExcludePath(const XpStringT&) override {}
    int32_t WriteThumbnail(const XpStringT& path, const XpSharedPtr<XpPixmapBase>& pixmap,
                           const XpDateTime&, const XpDateTime& modified) override {
        const Write write{TestAccessor::Utf8(path), pixmap.get(), modified.GetYear()};
        writes.Change([&](std::vector<Write>& v) { v.push_back(write); });
        return 0;
    }
    Watched<std::vector<Write>> writes;
};

}  // namespace

// A thumbnail read from a picture reserves a disk-cache entry; the chain stores a thumbnail
// scaled from the picture: the contents' own when it was decoded, else one the accessor reads
// for the cache (never an embedded one). Files with an entry or without times end the chain.
TEST_F(BbCoreTest, TheDiskCacheChainStoresThumbnailsScaledFromThePicture) {
    const OrvTempFolder temporary("bbchain");
    const std::string dir = temporary.Path();
    const std::string names[] = {"decoded.jpg", "embedded.jpg", "cached.jpg"};
    for (const std::string& name : names) {
        // A fixed time lets the test check that the file's own date reaches the cache. It lies in
        // the middle of the year, so no time zone can move it out of 2008. "missing.jpg" is not
        // made and so has no times.
        const std::string command = "touch -d '2008-05-01 12:00:00' '" + dir + "/" + name + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    RecordingDiskCache cache;
    core_->SetDiskCache(&cache);
    // A separate object, so that its address shows when the stored thumbnail came from the
    // accessor and not from the contents.
    accessor_->cachePixmap = XpSharedPtr<XpPixmapBase>(XpMakeShared<XpPixmapBgr24>());
    auto contents = [&](const std::string& name) {
        XpSharedPtr<BbContents> c = XpMakeShared<BbContentsItem>(
            XpStringA(name.c_str()).ToWide(), tag_, XpStringA((dir + "/" + name).c_str()).ToWide());
        return c;
    };
    const XpSharedPtr<BbContents> decoded = contents("decoded.jpg");
    // Held by this variable for the whole test, because the node alone would not keep the pixmap
    // alive.
    const XpSharedPtr<XpPixmapBase> own = XpMakeShared<XpPixmapBgr24>();
    decoded->SetThumbnail(own);
    decoded->SetThumbnailDecoded(true);
    const XpSharedPtr<BbContents> embedded = contents("embedded.jpg");
    const XpSharedPtr<XpPixmapBase> exif = XpMakeShared<XpPixmapBgr24>();
    // Set without the decoded mark, so the chain must not store this one and has to ask the
    // accessor.
    embedded->SetThumbnail(exif);
    BbCommandScheduler& scheduler = core_->GetCommandScheduler();
    for (const XpSharedPtr<BbContents>& c :
         {decoded, embedded, contents("cached.jpg"), contents("missing.jpg")}) {
        scheduler.Submit(
            std::make_unique<BbCommandReserveDiskCacheCommand>(c, accessor_, &scheduler), false);
    }
    // Two of the four pictures are stored. "cached.jpg" has an entry already and "missing.jpg" has
    // no times, so neither adds a write.
    ASSERT_TRUE(cache.writes.WaitFor(
        [](const std::vector<RecordingDiskCache::Write>& v) { return v.size() >= 2; }));
    Drain();
    // Submitted only when the first two writes are in, so its own write is surely the third and
    // can be checked by position.
    scheduler.Submit(
        std::make_unique<BbCommandReserveDiskCacheCommand>(decoded, accessor_, &scheduler), false);
    ASSERT_TRUE(cache.writes.WaitFor(
        [](const std::vector<RecordingDiskCache::Write>& v) { return v.size() >= 3; }));
    // The chain's reads of the first pictures run side by side on the decode pool, so their
    // writes and the accessor's reads come in the order they finish.
    std::vector<RecordingDiskCache::Write> writes = cache.writes.Get();
    ASSERT_EQ(writes.size(), 3u);
    // Sorts the first two only, which puts "decoded.jpg" before "embedded.jpg"; the third keeps
    // its place.
    std::sort(writes.begin(), writes.begin() + 2,
              [](const auto& a, const auto& b) { return a.path < b.path; });
    EXPECT_EQ(writes[0].path, dir + "/decoded.jpg");
    EXPECT_EQ(writes[0].pixmap, own.get());
    EXPECT_EQ(writes[0].modifiedYear, 2008);
    EXPECT_EQ(writes[1].path, dir + "/embedded.jpg");
    EXPECT_EQ(writes[1].pixmap, accessor_->cachePixmap.get());
    EXPECT_EQ(writes[2].path, dir + "/decoded.jpg");
    EXPECT_EQ(writes[2].pixmap, own.get());
    std::vector<std::string> calls = accessor_->calls.Get();
    std::sort(calls.begin(), calls.end());
    // The accessor was asked for "cached.jpg" as well, though nothing was stored for it.
    // "decoded.jpg" needed no read in either of its two runs, as its own thumbnail was used.
    EXPECT_EQ(calls, (std::vector<std::string>{"cache thumbnail " + dir + "/cached.jpg",
                                               "cache thumbnail " + dir + "/embedded.jpg"}));
    // The cache is local to this test, so the core has to let go of it before the function
    // returns.
    core_->SetDiskCache(nullptr);
}

TEST(BbCoreRegistryTest, RegistersEachSchemeOnceAndInitializesOnFirstLookup) {
    // The scheduler and the tree are declared before the registry, so that they outlive the
    // accessors, which keep pointers to them.
    BbCommandScheduler scheduler;
    BbContentsTree tree;
    BbDatabaseAccessorManager registry;
    EXPECT_EQ(registry.FindAccessor(u"hxdb:///"), nullptr);
    auto first = std::make_unique<TestAccessor>(&scheduler, &tree);
    TestAccessor* kept = first.get();
    EXPECT_EQ(registry.Register(u"hxdb", std::move(first)), 0);
    // The second accessor is refused and the first stays in place, as the lookups below still give
    // `kept`.
    EXPECT_EQ(registry.Register(u"hxdb", std::make_unique<TestAccessor>(&scheduler, &tree)),
              kBbSchemeTaken);
    EXPECT_EQ(registry.Register(nullptr, std::make_unique<TestAccessor>(&scheduler, &tree)),
              kBbInvalidArgument);
    EXPECT_EQ(registry.Register(u"x", nullptr), kBbInvalidArgument);
    EXPECT_EQ(kept->initializations.load(), 0);
    EXPECT_EQ(registry.FindAccessor(u"hxdb:///Tag/"), kept);
    EXPECT_EQ(registry.FindAccessor(u"hxdb:///AllContents/"), kept);
    // Registering left the count at 0 and the first lookup raised it to 1; the second lookup finds
    // the accessor ready and leaves it alone.
    EXPECT_EQ(kept->initializations.load(), 1);
    EXPECT_EQ(registry.FindAccessor(u"/home/u/Pics"), nullptr);
    EXPECT_EQ(registry.FindAccessor(u"file:///home/"), nullptr);
    EXPECT_EQ(registry.FindAccessor(u"Hxdb:///Tag/"), nullptr);

    // This core is not initialized, so it has no accessor of its own. It refuses one that is not
    // available, and a later lookup finds nothing for "off".
    TestCore core;
    auto unavailable = std::make_unique<TestAccessor>(&scheduler, &tree, u"off");
    unavailable->available = false;
    EXPECT_EQ(core.RegisterAccessor(std::move(unavailable)), kBbFailed);
    EXPECT_EQ(core.GetAccessorManager().FindAccessor(u"off:///"), nullptr);
}

TEST(BbContentsTreeTest, FindsInsertsAndRemovesByLocation) {
    BbContentsTree tree;
    // The empty location stands for the top node, which is why it serves as the parent in the
    // inserts below.
    EXPECT_EQ(tree.Find(XpStringT()).get(), tree.GetTopForTesting().get());
    EXPECT_EQ(tree.InsertAt(u"x/", XpStringT()), 0);
    EXPECT_EQ(tree.InsertAt(u"x/", XpStringT()), kBbChildExists);
    EXPECT_EQ(tree.InsertAt(u"hxdb:///", XpStringT()), 0);
    // Missing parents are made first.
    EXPECT_EQ(tree.InsertAt(u"2008/", u"hxdb:///Calendar/"), 0);
    const XpSharedPtr<BbContents> year = tree.Find(u"hxdb:///Calendar/2008/");
    ASSERT_TRUE(year);
    EXPECT_EQ(year->GetLocation(), XpStringT(u"hxdb:///Calendar/2008/"));
    EXPECT_TRUE(tree.Find(u"hxdb:///Calendar/"));
    EXPECT_EQ(tree.InsertAt(u"345", u"hxdb:///Calendar/2008/"), 0);
    EXPECT_TRUE(tree.Find(u"hxdb:///Calendar/2008/345"));
    // The walk enters the first child whose name begins the rest ("345" for "345/6/") and
    // never a second, so this parent can be made but not found again.
    EXPECT_EQ(tree.InsertAt(u"x", u"hxdb:///Calendar/2008/345/"), kBbNoSuchNode);
    EXPECT_FALSE(tree.Find(u"HXDB:///CALENDAR/2008/"));  // the walk compares with case
    EXPECT_FALSE(tree.Find(u"hxdb:///Calendar/2009/"));
    EXPECT_FALSE(tree.Find(u"hxdb:///Calendar/2008/345/6"));
    // Takes the node out with everything below it, so "345" can no longer be found either.
    EXPECT_EQ(tree.Remove(u"hxdb:///Calendar/2008/"), 0);
    EXPECT_FALSE(tree.Find(u"hxdb:///Calendar/2008/345"));
    EXPECT_EQ(tree.Remove(u"hxdb:///Calendar/2008/"), kBbFailed);
}

// The disk-cache chain works the lowest queue in batches of 50 and lets every higher command
// that arrives in between run first.
TEST(BbDiskCacheChainTest, WorksReservationsInBatchesOfFifty) {
    // The log and the gates outlive the scheduler, whose worker uses them.
    Watched<std::vector<int>> log;
    Gate gate;
    Gate entered;
    BbCommandScheduler scheduler;
    const OpenOnExit release(gate);
    // A command that logs its id when it runs, so the log shows the order in which the worker took
    // the commands.
    struct Step : BbCommand {
        Step(int32_t type, int id, Watched<std::vector<int>>* log, std::function<void()> then = {})
            : BbCommand(type), id(id), log(log), then(std::move(then)) {}
        void Execute() override {
            // Logged before `then` runs, so the id stands in front of that of a command which
            // `then` submits.
            log->Change([this](std::vector<int>& v) { v.push_back(id); });
            if (then) {
                then();
            }
        }
        int id;
        Watched<std::vector<int>>* log;
        std::function<void()> then;
    };
    // Holds the worker in the first step until the chain and all reservations are queued;
    // otherwise it could start on a batch before the rest had arrived.
    scheduler.Submit(std::make_unique<Step>(0x401, 0, &log,
                                            [&] {
                                                entered.Open();
                                                (void)gate.Wait();
                                            }),
                     false);
    ASSERT_TRUE(entered.Wait());
    scheduler.Submit(std::make_unique<BbCommandCreateDiskCacheCommand>(&scheduler), true);
    // 120 steps make two full batches and a last one of 20.
    for (int i = 1; i <= 120; ++i) {
        std::function<void()> then;
        // Steps 50 and 100 are the last of their batches. Each submits a command of a higher class
        // whose id is the negative of its own.
        if (i % 50 == 0) {  // a higher command arrives during the batch: it runs before the next
            then = [&scheduler, &log, i] {
                scheduler.Submit(std::make_unique<Step>(0x304, -i, &log), false);
            };
        }
        scheduler.Submit(std::make_unique<Step>(0x101, i, &log, then), false);
    }
    gate.Open();
    // The first step, 120 reservations and two higher commands make 123 entries.
    ASSERT_TRUE(log.WaitFor([](const std::vector<int>& v) { return v.size() >= 123; }));
    std::vector<int> expected{0};
    // Builds 0, 1 to 50, -50, 51 to 100, -100, 101 to 120.
    for (int i = 1; i <= 120; ++i) {
        expected.push_back(i);
        if (i % 50 == 0) {
            expected.push_back(-i);
        }
    }
    EXPECT_EQ(log.Get(), expected);
    // The worker is stopped before the queue is looked at, so that nothing changes it meanwhile.
    // The chain must then have left no command in its class, not even one for a further batch.
    scheduler.Stop();
    EXPECT_FALSE(scheduler.GetQueue().HasClassCommands(BbCommandQueue::kDiskCacheQueue));
}

// Eight threads submit commands through the core and post notifications while observers come
// and go; the core is then destroyed with work still queued.
TEST(BbCoreStressTest, EightThreadsWithObserversComingAndGoing) {
    auto core = std::make_unique<TestCore>();
    BbSetCore(core.get());
    ASSERT_EQ(core->Initialize(), 0);
    // The lookup initializes the accessor on this thread, so its sections exist before the other
    // threads start using them.
    const XpSharedPtr<BbContents> tag = [&] {
        (void)core->IsLocationAvailable(u"hxdb:///");
        return core->FindContents(u"hxdb:///Tag/");
    }();
    ASSERT_TRUE(tag);
    Recorder steady;
    core->AddContentsObserver(&steady);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                XpSharedPtr<BbContents> item = XpMakeShared<BbContentsItem>(u"5", tag);
                (void)core->RequestImageRead(item, 0x304 + i % 4, i % 2 == 0, false);
                XpSharedPtr<BbContentsVector> list =
                    XpMakeShared<BbContentsVector>(BbContentsVector{item});
                core->ChangeRankings(list, t);
                (void)core->CheckChildrenDifference(u"hxdb:///Tag/");
                core->GetNotificationSender().Post(std::make_unique<BbContentsNotification>(
                    kBbNotifyProgress, kBbCodeProgress, item, t, XpStringT()));
                if (i % 10 == 0) {
                    auto passing = std::make_unique<Recorder>();
                    core->AddContentsObserver(passing.get());
                    std::this_thread::yield();
                    // The recorder is destroyed at the end of this block, so the removal must not
                    // return while a delivery to it can still be running.
                    core->RemoveContentsObserver(passing.get());
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Eight threads with 100 posts each give 800 notifications. The commands post more, so the
    // count can be reached while some of them are still waiting.
    ASSERT_TRUE(
        steady.seen.WaitFor([](const std::vector<std::string>& v) { return v.size() >= 800; }));
    // The recorder was declared after the core and would be destroyed first, so it is taken off
    // before the core goes.
    core->RemoveContentsObserver(&steady);
    BbSetCore(nullptr);
    core.reset();
}

TEST(BbCommandQueueContentsTest, DeletesTheReadsOfGivenContentsByIdentity) {
    XpSharedPtr<BbContents> parent =
        XpMakeShared<BbContentsComposite>(u"hxdb:///Tag/", XpSharedPtr<BbContents>());
    XpSharedPtr<BbContents> a = XpMakeShared<BbContentsItem>(u"1", parent);
    XpSharedPtr<BbContents> twin =
        XpMakeShared<BbContentsItem>(u"1", parent);  // same name, other object
    XpSharedPtr<BbContents> b = XpMakeShared<BbContentsItem>(u"2", parent);
    // Fills the queue with 0x304 and 0x305 for `a`, 0x304 for `twin`, the comparison 0x302 and
    // 0x304 for `b`. The accessors may be null because none of these commands is run.
    auto fill = [&](BbCommandQueue& queue) {
        queue.PushBack(std::make_unique<BbCommandReadThumbnail>(a, nullptr, false));
        queue.PushBack(std::make_unique<BbCommandReadFineThumbnail>(a, nullptr, false));
        queue.PushBack(std::make_unique<BbCommandReadThumbnail>(twin, nullptr, false));
        queue.PushBack(
            std::make_unique<BbCommandCheckChildrenDifference>(u"hxdb:///Tag/", false, nullptr));
        queue.PushBack(std::make_unique<BbCommandReadThumbnail>(b, nullptr, false));
    };
    // Type 0 means reads of every type. Deleting for `a` takes its two reads and leaves that of
    // `twin`, which has the same name; the type 0x304 takes only one of the two. The comparison
    // stays in each case, and an empty list deletes nothing.
    const struct {
        std::vector<XpSharedPtr<BbContents>> targets;
        int32_t type;
        std::deque<int32_t> left;
    } cases[] = {
        {{a}, 0, {0x304, 0x302, 0x304}},
        {{a}, 0x304, {0x305, 0x304, 0x302, 0x304}},
        {{a, b}, 0, {0x304, 0x302}},
        {{}, 0, {0x304, 0x305, 0x304, 0x302, 0x304}},
    };
    for (const auto& c : cases) {
        BbCommandQueue queue;
        fill(queue);
        XpSharedPtr<BbContentsVector> targets =
            XpMakeShared<BbContentsVector>(c.targets.begin(), c.targets.end());
        queue.DeleteReadCommandsFor(targets, c.type);
        EXPECT_EQ(queue.GetTypesForTesting(BbCommandQueue::kReadQueue), c.left);
    }
    BbCommandQueue queue;
    fill(queue);
    // A null list deletes nothing, just like an empty one, so all five commands are left.
    queue.DeleteReadCommandsFor(XpSharedPtr<BbContentsVector>(), 0);
    EXPECT_EQ(queue.GetCountForTesting(BbCommandQueue::kReadQueue), 5u);
}
