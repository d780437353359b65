#include "contentdb/RegisteredFoldersManager.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "contentdb/HxContentCmd.h"
#include "contentdb/HxContentCmdThread.h"
#include "contentdb/HxContentNotifications.h"
#include "contentdb/HxContentTaskDBConsistency.h"
#include "contentdb/HxDBContentUpdates.h"
#include "contentdb/tests/ContentTaskTestSupport.h"

namespace contentdb_test {
namespace {

TEST(RegisteredFoldersPaths, VolumeRootsCannotBeRegistered) {
    TempDir dir;
    const std::string table = dir.File("mountinfo");
    WriteFileBytes(table,
                   "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                   "40 22 8:17 / /media/card rw - vfat /dev/sdb1 rw\n"
                   "41 22 0:40 / /mnt/nas rw - nfs4 nas:/photos rw\n");
    const char* previous = std::getenv("ORV_MOUNTINFO");
    const std::string saved = previous != nullptr ? previous : "";
    setenv("ORV_MOUNTINFO", table.c_str(), 1);
    const struct {
        const char16_t* path;
        bool root;
    } cases[] = {{u"/", true},
                 {u"/media/card", true},
                 {u"/media/card/", true},
                 {u"/mnt/nas", true},
                 {u"/media/card/DCIM", false},
                 {u"/home/u/Pictures", false},
                 {u"/media/x/..", false},
                 {u"relative", false},
                 {u"", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(RegisteredFoldersManager::IsDriveRoot(c.path), c.root) << XpToUtf8(c.path);
    }
    if (previous != nullptr) {
        setenv("ORV_MOUNTINFO", saved.c_str(), 1);
    } else {
        unsetenv("ORV_MOUNTINFO");
    }
    EXPECT_TRUE(RegisteredFoldersManager::IsFolderPath(u"/home/u/Pictures"));
    EXPECT_FALSE(RegisteredFoldersManager::IsFolderPath(u"Pictures"));
    EXPECT_FALSE(RegisteredFoldersManager::IsFolderPath(u""));
}

using RegistrationPromptTest = TaskTest;

// The warnings wait for the user's answer and hand it back; each names the folder it is about.
TEST_F(RegistrationPromptTest, WarningsReturnTheAnswer) {
    RegisteredFoldersManager manager;
    observer_.SetAnswers({kXfButtonYes, kXfButtonNo, kXfButtonOk});
    EXPECT_EQ(manager.ConfirmUnregister(u"/data/Pics"), kXfButtonYes);
    EXPECT_EQ(manager.ConfirmUnregister(u"/data/Pics"), kXfButtonNo);
    EXPECT_EQ(manager.WarnAlreadyRegistered(u"/data/Pics"), kXfButtonOk);
    // The questions the observer answered; the application's own notifications of its start
    // may reach the bus at any time and are not the manager's.
    std::vector<RecordingObserver::Entry> entries;
    for (const auto& entry : observer_.Entries()) {
        if (entry.kind == kXfKindWarning && entry.notification->IsWaitable()) {
            entries.push_back(entry);
        }
    }
    ASSERT_EQ(entries.size(), 3u);
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.id, kHxIdRegistrationPrompt);
        const auto* prompt =
            dynamic_cast<const XfNotificationWithPrompt*>(entry.notification.get());
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->GetStyle() & kXfButtonMask, &entry == &entries.back() ? 1 : 12);
    }
}

class ApplyChangesTest : public TaskTest {
  protected:
    void SetUp() override {
        TaskTest::SetUp();
        ASSERT_TRUE(HxStartContentCmdThread());
    }
    void TearDown() override {
        HxStopContentCmdThread();
        TaskTest::TearDown();
    }
    // Registers the folders the way the settings page does: the list is saved, then applied.
    void Apply(std::vector<XpStringT> oldList, std::vector<XpStringT> newList) {
        RegisteredFoldersManager manager;
        ASSERT_TRUE(manager.SaveFolders(newList));
        manager.ApplyChanges(oldList, newList);
    }
};

TEST_F(ApplyChangesTest, RemovalGoesBeforeAdditionAndTheDatabaseFollows) {
    for (const char* name : {"A", "B", "C"}) {
        MakeDirs(Tree(name));
        MakeJpeg(Tree(std::string(name) + "/p.jpg"));
    }
    Apply({}, {Wide(Tree("A")), Wide(Tree("B"))});
    ASSERT_TRUE(observer_.WaitForId(20059));
    ASSERT_EQ(Counts(), "2|2|2|2|0\n");
    observer_.Clear();

    Apply({Wide(Tree("A")), Wide(Tree("B"))}, {Wide(Tree("B")), Wide(Tree("C"))});

    ASSERT_TRUE(observer_.WaitForId(20059));
    EXPECT_EQ(observer_.Ids(20059, 20062), (std::vector<int32_t>{20061, 20062, 20059}));
    EXPECT_EQ(Shell("SELECT FolderPath FROM RegisteredFolders ORDER BY FolderPath;"),
              Tree("B") + "\n" + Tree("C") + "\n");
    EXPECT_EQ(Counts(), "2|2|2|2|0\n");
}

// The same folder written with a trailing separator is the same folder (paths are kept in one
// form); a name differing in case would be another folder.
TEST_F(ApplyChangesTest, EqualListsAndATrailingSeparatorPostNothing) {
    MakeDirs(Tree("Pics"));
    MakeJpeg(Tree("Pics/p.jpg"));
    Apply({}, {Wide(Tree("Pics"))});
    ASSERT_TRUE(observer_.WaitForId(20059));
    ASSERT_TRUE(Run(HxDBMakeCommand<HxDBSqlCommandUpdateContentRanking>(1, 5)));
    observer_.Clear();

    Apply({Wide(Tree("Pics"))}, {Wide(Tree("Pics"))});
    Apply({Wide(Tree("Pics"))}, {Wide(Tree("Pics") + "/")});
    // A marker after the two changes: once it is delivered, nothing else was posted before it.
    HxContentPostNotificationId(1);
    ASSERT_TRUE(observer_.WaitForId(1));
    HxStopContentCmdThread();

    EXPECT_EQ(observer_.Ids(20054, 20072), std::vector<int32_t>());
    EXPECT_EQ(Shell("SELECT Ranking FROM Content;"), "5\n");
}

// A check waits on its question about a missing folder while the user unregisters another
// folder: the poster does not wait, the question is answered "keep" by the stop, the removal
// runs, and the check starts again (and asks again).
TEST_F(ApplyChangesTest, UnregisteringWhileACheckWaitsOnAQuestionDoesNotDeadlock) {
    for (const char* name : {"Keep", "Gone"}) {
        MakeDirs(Tree(name));
        MakeJpeg(Tree(std::string(name) + "/p.jpg"));
    }
    const std::vector<XpStringT> both = {Wide(Tree("Gone")), Wide(Tree("Keep"))};
    Apply({}, both);
    ASSERT_TRUE(observer_.WaitForId(20059));
    std::filesystem::remove_all(Tree("Gone"));
    observer_.HoldQuestions();
    observer_.Clear();
    XpSharedPtr<HxContentCmd> check = XpMakeShared<HxContentCmdDBConsistency>();
    check->kind = HxContentCmdKind::kConsistencyCheck;
    check->promptForMissing = true;
    ASSERT_TRUE(HxContentCmdThreadPost(check));
    ASSERT_TRUE(observer_.WaitForId(kHxIdConsistencyQuestion));

    const auto posted = std::chrono::steady_clock::now();
    Apply(both, {Wide(Tree("Gone"))});
    EXPECT_LT(std::chrono::steady_clock::now() - posted, std::chrono::seconds(5));

    ASSERT_TRUE(observer_.WaitForId(20062));
    ASSERT_TRUE(observer_.WaitFor([](const auto& entries) {
        int questions = 0;
        for (const auto& entry : entries) {
            questions += entry.id == kHxIdConsistencyQuestion ? 1 : 0;
        }
        return questions == 2;
    }));
    // "Keep" is gone from the database; the missing folder was kept, not removed.
    EXPECT_EQ(Shell("SELECT FolderPath FROM RegisteredFolders;"), Tree("Gone") + "\n");
    EXPECT_EQ(Counts(), "1|1|1|1|0\n");
}

}  // namespace
}  // namespace contentdb_test
