// Availability checks of network paths on their own threads, with a stand-in network (paths
// under /net/) whose server may hang; and the path-level file operations.
#include "platform/XpFileAvailableChecker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/XpManualEvent.h"
#include "platform/XpPathFunctions.h"
#include "platform/XpThread.h"
#include "platform/tests/XpTestEnvironment.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

// The stand-in network: paths under /net/hang/ block until the gate opens, /net/slow/ until
// the second gate opens; the answer is whether the path ends in "yes".
XpManualEvent* g_hangGate = nullptr;
XpManualEvent* g_slowGate = nullptr;
XpManualEvent* g_slowStarted = nullptr;
std::atomic<int> g_tests{0};
std::atomic<pid_t> g_lastTestThread{0};

bool IsStandInNetworkPath(const XpStringT& path) {
    return path.Find(u"/net/") == 0;
}

bool StandInTest(const XpStringT& path) {
    ++g_tests;
    g_lastTestThread = gettid();
    if (path.Find(u"/net/hang/") == 0) {
        (void)g_hangGate->Lock();
        return true;
    }
    if (path.Find(u"/net/slow/") == 0) {
        (void)g_slowStarted->Unlock();
        (void)g_slowGate->Lock();
    }
    const std::string text = XpToUtf8(path);
    return text.size() >= 3 && text.compare(text.size() - 3, 3, "yes") == 0;
}

class XpFileAvailableCheckerTest : public testing::Test {
  protected:
    void SetUp() override {
        g_hangGate = &hangGate_;
        g_slowGate = &slowGate_;
        g_slowStarted = &slowStarted_;
        g_tests = 0;
    }
    void TearDown() override {
        // Let abandoned checks end; they touch only their own shared state.
        hangGate_.SetSignaled(true);
        slowGate_.SetSignaled(true);
    }
    std::unique_ptr<XpFileAvailableChecker> MakeChecker(bool remember) {
        auto checker = std::make_unique<XpFileAvailableChecker>(remember);
        checker->SetTestsForTesting(IsStandInNetworkPath, StandInTest, StandInTest);
        return checker;
    }

    // Never destroyed, so that a check thread that outlives the test still finds them.
    static inline XpManualEvent& hangGate_ = *new XpManualEvent(false);
    static inline XpManualEvent& slowGate_ = *new XpManualEvent(false);
    static inline XpManualEvent& slowStarted_ = *new XpManualEvent(false);
};

TEST_F(XpFileAvailableCheckerTest, NetworkPathsAreTestedOnAThreadLocalOnesDirectly) {
    hangGate_.SetSignaled(false);
    auto checker = MakeChecker(true);
    EXPECT_TRUE(checker->IsFileAvailable(u"/net/srv/x/a-yes", 5));
    EXPECT_NE(g_lastTestThread.load(), gettid());
    EXPECT_FALSE(checker->IsDirectoryAvailable(u"/net/srv/x/no", 5));
    EXPECT_TRUE(checker->IsFileAvailable(u"/local/b-yes", 5));
    EXPECT_EQ(g_lastTestThread.load(), gettid());
}

TEST_F(XpFileAvailableCheckerTest, TimedOutParentsBlockLaterChecksUntilCleared) {
    hangGate_.SetSignaled(false);
    auto checker = MakeChecker(true);
    EXPECT_FALSE(checker->IsFileAvailable(u"/net/hang/x/f-yes", 1));
    const int afterHang = g_tests;
    EXPECT_FALSE(checker->IsFileAvailable(u"/net/hang/x/g-yes", 1));  // at once, no test
    EXPECT_EQ(g_tests, afterHang);
    EXPECT_TRUE(checker->IsFileAvailable(u"/net/srv/y/h-yes", 1));  // another folder is tested
    EXPECT_EQ(g_tests, afterHang + 1);
    // A file's remembered folder does not block directory checks, and clearing lifts it.
    EXPECT_TRUE(checker->IsDirectoryAvailable(u"/net/srv/x-yes", 1));
    hangGate_.SetSignaled(true);
    checker->ClearUnavailableFiles();
    EXPECT_TRUE(checker->IsFileAvailable(u"/net/hang/x/f-yes", 5));

    hangGate_.SetSignaled(false);
    EXPECT_FALSE(checker->IsDirectoryAvailable(u"/net/hang/d", 1));
    EXPECT_FALSE(checker->IsDirectoryAvailable(u"/net/hang/d/sub-yes", 1));
    hangGate_.SetSignaled(true);
    checker->ClearUnavailableDirectories();
    EXPECT_TRUE(checker->IsDirectoryAvailable(u"/net/hang/d/sub-yes", 5));
}

TEST_F(XpFileAvailableCheckerTest, WithoutRememberingEveryCheckIsTested) {
    hangGate_.SetSignaled(false);
    auto checker = MakeChecker(false);
    EXPECT_FALSE(checker->IsFileAvailable(u"/net/hang/x/f-yes", 1));
    const int afterHang = g_tests;
    EXPECT_FALSE(checker->IsFileAvailable(u"/net/hang/x/g-yes", 1));
    EXPECT_EQ(g_tests, afterHang + 1);
}

TEST_F(XpFileAvailableCheckerTest, LateAnswerOfAnAbandonedCheckDoesNotCount) {
    hangGate_.SetSignaled(false);
    slowGate_.SetSignaled(false);
    slowStarted_.SetSignaled(false);
    auto checker = MakeChecker(false);
    EXPECT_FALSE(checker->IsFileAvailable(u"/net/hang/a-yes", 1));  // answers true, too late
    bool later = true;
    // Joined also when the test ends early (the check gives up after its 30 seconds).
    std::jthread caller([&] { later = checker->IsFileAvailable(u"/net/slow/b-no", 30); });
    ASSERT_EQ(slowStarted_.LockWithTimeout(30), kXpOk);
    hangGate_.SetSignaled(true);  // the abandoned check answers now
    slowGate_.SetSignaled(true);
    caller.join();
    EXPECT_FALSE(later);
}

TEST_F(XpFileAvailableCheckerTest, DestroyingTheCheckerNeverWaitsForAHungCheck) {
    hangGate_.SetSignaled(false);
    auto checker = MakeChecker(true);
    EXPECT_FALSE(checker->IsDirectoryAvailable(u"/net/hang/server-gone", 1));
    checker.reset();  // would block for ever if it joined the hung thread
    SUCCEED();
}

TEST(XpPathFileOperationsTest, SizesNamesAndFoldersInApplicationData) {
    OrvTempFolder folder;
    folder.WriteFile("f", std::string(1234, 'x'));
    EXPECT_EQ(XpGetFileSize64(folder.Wide("f")), 1234);
    EXPECT_EQ(XpGetFileSize64(folder.Wide("missing")), -1);
    EXPECT_EQ(XpGetFileSize64(u""), -1);

    EXPECT_EQ(XpPathGetFileNameOfFullPath(u"/a/./b//../c.jpg"), u"c.jpg");
    EXPECT_EQ(XpPathGetFileNameOfFullPath(u"/a/b/"), u"b");
    EXPECT_EQ(XpPathGetFileNameOfFullPath(u""), u"");
    // The name is the canonical path's last segment, with or without a plain last one.
    for (const char16_t* path : {u"/a/b/c.jpg", u"c.jpg", u"a/b/..", u"/a/b/.", u"/", u"..",
                                 u"/x/../../y.jpg", u"/a//b.jpg"}) {
        const XpStringT canonical = XpPathCanonicalize(path);
        EXPECT_EQ(XpPathGetFileNameOfFullPath(path),
                  canonical.Mid(canonical.ReverseFindChar(u'/') + 1, canonical.GetLength()))
            << XpToUtf8(path);
    }

    ScopedEnv dataHome("XDG_DATA_HOME", folder.Path().c_str());
    const XpStringT made = XpPathMakeInSpecialFolder(u"Kivo", u"Orvanta", u"", true);
    EXPECT_EQ(made, folder.Wide("Kivo/Orvanta"));
    EXPECT_TRUE(XpDirectoryExists(made));
    EXPECT_EQ(XpPathMakeInSpecialFolder(u"", u"x", u"y", false), folder.Wide("x/y"));
    EXPECT_FALSE(XpDirectoryExists(folder.Wide("x")));
}

class CountingObserver : public IXpFileOpProgressObserver {
  public:
    bool OnProgress(double value) override {
        percents.push_back(value);
        return true;  // an answer a deletion does not use
    }
    std::vector<double> percents;
};

TEST(XpPathFileOperationsTest, DeletionWithProgressReportsAlsoAFailure) {
    OrvTempFolder folder;
    folder.WriteFile("a", "");
    CountingObserver observer;
    EXPECT_EQ(XpDeleteFileWithProgress(folder.Wide("a"), false, false, &observer), kXpOk);
    EXPECT_FALSE(XpFileExists(folder.Wide("a")));
    EXPECT_EQ(XpDeleteFileWithProgress(folder.Wide("a"), false, false, &observer),
              kXpErrFileNotFound);
    EXPECT_EQ(observer.percents, (std::vector<double>{0.0, 100.0, 0.0, 100.0}));
    EXPECT_EQ(observer.itemIndex, 2);
    folder.WriteFile("b", "");
    folder.WriteFile("c", "");
    EXPECT_EQ(XpDeleteFilesWithProgress({folder.Wide("b"), folder.Wide("c")}, false, true, nullptr),
              kXpOk);
    EXPECT_FALSE(XpFileExists(folder.Wide("c")));
}

}  // namespace
