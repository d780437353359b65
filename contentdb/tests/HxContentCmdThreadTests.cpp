#include "contentdb/HxContentCmdThread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "contentdb/HxContentNotifications.h"
#include "contentdb/tests/ContentTaskTestSupport.h"
#include "framework/FfApplication.h"
#include "framework/XfNotification.h"
#include "platform/XpLog.h"
#include "testing/FfTestApplication.h"

namespace contentdb_test {
namespace {

// What the commands of a test did, in order, and a gate that holds a command inside Execute.
class Journal {
  public:
    void Add(const std::string& entry) {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_back(entry);
        changed_.notify_all();
    }
    std::vector<std::string> Entries() {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_;
    }
    bool WaitForCount(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20),
                                 [&] { return entries_.size() >= count; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Waits until the gate opens or `stop` is set (when the command honours stops).
    void Wait(const std::atomic<bool>* stop) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(20),
                          [&] { return open_ || (stop != nullptr && stop->load()); });
    }
    void Notify() { changed_.notify_all(); }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> entries_;
    bool open_ = false;
};

// A command that writes "<name>" when it starts (with "!" when it was asked to stop before it
// ran), optionally waits at the gate, and writes "<name> done".
class FakeCmd : public HxContentCmd {
  public:
    FakeCmd(Journal* journal, std::string name, HxContentCmdKind commandKind, bool waits = false,
            bool honoursStop = true)
        : journal_(journal), name_(std::move(name)), waits_(waits), honoursStop_(honoursStop) {
        kind = commandKind;
    }
    void Execute() override {
        journal_->Add(name_ + (stop_.load() ? "!" : ""));
        if (waits_) {
            journal_->Wait(honoursStop_ ? &stop_ : nullptr);
        }
        journal_->Add(name_ + " done");
    }
    bool Cancel() override {
        stop_.store(true);
        journal_->Notify();
        return true;
    }
    bool ResetCancel() override {
        stop_.store(false);
        return true;
    }

  private:
    Journal* journal_;
    std::string name_;
    bool waits_;
    bool honoursStop_;
    std::atomic<bool> stop_{false};
};

class RefreshCmd : public HxContentCmdDBConsistencyForFolder {
  public:
    RefreshCmd(Journal* journal, int32_t keywordId)
        : HxContentCmdDBConsistencyForFolder(keywordId), journal_(journal) {
        kind = HxContentCmdKind::kFolderRefresh;
    }
    void Execute() override { journal_->Add("refresh " + std::to_string(GetKeywordID())); }

  private:
    Journal* journal_;
};

class AddCmd : public HxContentCmdAddRegisterFolder {
  public:
    AddCmd(Journal* journal, const std::vector<XpStringT>& folders)
        : HxContentCmdAddRegisterFolder(folders), journal_(journal) {
        kind = HxContentCmdKind::kAddFolders;
    }
    void Execute() override {
        std::string text = "add";
        for (const XpStringT& folder : GetFolders()) {
            text += " " + XpToUtf8(folder);
        }
        journal_->Add(text);
    }

  private:
    Journal* journal_;
};

class DeleteCmd : public HxContentCmdDeleteRegisterFolder {
  public:
    DeleteCmd(Journal* journal, const XpStringT& folder)
        : HxContentCmdDeleteRegisterFolder(folder), journal_(journal) {
        kind = HxContentCmdKind::kRemoveFolders;
    }
    void Execute() override { journal_->Add("delete"); }

  private:
    Journal* journal_;
};

// A command whose Execute throws.
class ThrowingCmd : public HxContentCmd {
  public:
    explicit ThrowingCmd(HxContentCmdKind commandKind) { kind = commandKind; }
    void Execute() override { throw std::runtime_error("the disk went away"); }
    bool Cancel() override { return false; }
    bool ResetCancel() override { return false; }
};

class CmdThreadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(application_.Create(), nullptr);
        ASSERT_TRUE(HxStartContentCmdThread());
    }
    void TearDown() override {
        journal_.Open();
        HxStopContentCmdThread();
    }
    bool Post(HxContentCmd* command) {
        return HxContentCmdThreadPost(XpSharedPtr<HxContentCmd>(command));
    }
    // A command that holds the thread until the gate opens, already running.
    void Block(const std::string& name, HxContentCmdKind kind, bool honoursStop = true) {
        ASSERT_TRUE(Post(new FakeCmd(&journal_, name, kind, true, honoursStop)));
        ASSERT_TRUE(journal_.WaitForCount(1));
    }

    FfTestApplication application_;
    Journal journal_;
};

// A command that throws ends at the thread's edge with a log line naming its kind; the thread
// goes on with the next command.
TEST_F(CmdThreadTest, AThrowingCommandIsLoggedWithItsKindAndTheNextOneRuns) {
    XpLogCaptureForTesting log;
    ASSERT_TRUE(Post(new ThrowingCmd(HxContentCmdKind::kImportData)));
    ASSERT_TRUE(Post(new FakeCmd(&journal_, "next", HxContentCmdKind::kImportData)));
    ASSERT_TRUE(journal_.WaitForCount(2));
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"content command of kind 6 failed: the disk went away"}));
}

TEST_F(CmdThreadTest, AFolderRefreshIsQueuedOncePerFolder) {
    Block("scan", HxContentCmdKind::kStartupUpdate);
    ASSERT_TRUE(Post(new RefreshCmd(&journal_, 5)));
    ASSERT_TRUE(Post(new RefreshCmd(&journal_, 5)));
    ASSERT_TRUE(Post(new RefreshCmd(&journal_, 6)));
    journal_.Open();
    ASSERT_TRUE(journal_.WaitForCount(4));
    HxStopContentCmdThread();
    EXPECT_EQ(journal_.Entries(),
              (std::vector<std::string>{"scan", "scan done", "refresh 5", "refresh 6"}));
}

TEST_F(CmdThreadTest, ACheckStopsTheRunningAndTheWaitingScans) {
    Block("startup", HxContentCmdKind::kStartupUpdate);
    ASSERT_TRUE(Post(new FakeCmd(&journal_, "add", HxContentCmdKind::kAddFolders)));
    ASSERT_TRUE(Post(new FakeCmd(&journal_, "import", HxContentCmdKind::kImportData)));
    ASSERT_TRUE(Post(new FakeCmd(&journal_, "check", HxContentCmdKind::kConsistencyCheck)));
    ASSERT_TRUE(journal_.WaitForCount(8));
    // The stopped ones still pass through the thread and end at once; the import is not stopped.
    EXPECT_EQ(journal_.Entries(),
              (std::vector<std::string>{"startup", "startup done", "add!", "add done", "import",
                                        "import done", "check", "check done"}));
}

// The deletion does not wait for the running command: it is queued first, the running command
// is asked to stop and starts again afterwards, and a waiting addition loses the deleted folder
// (also when written with a trailing separator), not a folder whose name differs in case.
TEST_F(CmdThreadTest, AFolderDeletionGoesFirstAndTheInterruptedCommandRunsAgain) {
    Block("scan", HxContentCmdKind::kStartupUpdate, /*honoursStop=*/false);
    ASSERT_TRUE(Post(new AddCmd(&journal_, {u"/data/Pics", u"/data/pics", u"/data/Other"})));
    const auto posted = std::chrono::steady_clock::now();
    // The same folder written with a trailing "/"; the one differing in case is another folder.
    ASSERT_TRUE(Post(new DeleteCmd(&journal_, u"/data/Pics/")));
    EXPECT_LT(std::chrono::steady_clock::now() - posted, std::chrono::seconds(5));
    EXPECT_EQ(journal_.Entries(), (std::vector<std::string>{"scan"}));
    journal_.Open();
    ASSERT_TRUE(journal_.WaitForCount(6));
    EXPECT_EQ(journal_.Entries(),
              (std::vector<std::string>{"scan", "scan done", "delete", "scan", "scan done",
                                        "add /data/pics /data/Other"}));
}

TEST_F(CmdThreadTest, StopReleasesQueuedCommandsWithoutRunningThem) {
    Block("running", HxContentCmdKind::kStartupUpdate);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Post(new FakeCmd(&journal_, "queued", HxContentCmdKind::kImportData)));
    }
    HxStopContentCmdThread();
    EXPECT_EQ(journal_.Entries(), (std::vector<std::string>{"running", "running done"}));
    // Later posts are refused and run nothing.
    EXPECT_FALSE(Post(new FakeCmd(&journal_, "late", HxContentCmdKind::kImportData)));
    EXPECT_EQ(journal_.Entries().size(), 2u);
}

TEST_F(CmdThreadTest, AThreadThatCannotStartRefusesPosts) {
    HxStopContentCmdThread();
    HxContentCmdThread::FailNextStartForTesting();
    EXPECT_FALSE(HxStartContentCmdThread());
    EXPECT_FALSE(Post(new FakeCmd(&journal_, "never", HxContentCmdKind::kFirstRegistration)));
    EXPECT_TRUE(HxStartContentCmdThread());
    EXPECT_TRUE(Post(new FakeCmd(&journal_, "now", HxContentCmdKind::kFirstRegistration)));
    EXPECT_TRUE(journal_.WaitForCount(2));
}

TEST_F(CmdThreadTest, OnlyTheContentDocumentsCancelRequestStopsTheCommand) {
    RecordingObserver observer;
    FfGetApplication()->GetNotificationManager()->AddObserver(&observer);
    Block("scan", HxContentCmdKind::kFirstRegistration);
    auto post = [](XpSharedPtr<XfDocument> document, int32_t id) {
        XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
            std::move(document), nullptr, id, nullptr, false, true)));
    };
    // Another document's request changes nothing: once the marker after it has been delivered
    // the command still waits at its gate.
    post(XpSharedPtr<XfDocument>(XpMakeShared<HxContentObject>()), kHxIdCancelRequest);
    post(XpSharedPtr<XfDocument>(), 1);
    ASSERT_TRUE(observer.WaitForId(1));
    EXPECT_EQ(journal_.Entries(), (std::vector<std::string>{"scan"}));
    post(HxGetContentDocument(), kHxIdCancelRequest);
    ASSERT_TRUE(journal_.WaitForCount(2));
    EXPECT_EQ(journal_.Entries(), (std::vector<std::string>{"scan", "scan done"}));
    FfGetApplication()->GetNotificationManager()->RemoveObserver(&observer);
}

}  // namespace
}  // namespace contentdb_test
