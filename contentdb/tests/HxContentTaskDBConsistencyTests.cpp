#include "contentdb/HxContentTaskDBConsistency.h"

#include <sys/time.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "contentdb/HxContentNotifications.h"
#include "contentdb/HxDBContentUpdates.h"
#include "contentdb/tests/ContentTaskTestSupport.h"
#include "framework/XfData.h"

namespace contentdb_test {
namespace {

class ConsistencyTest : public TaskTest {
  protected:
    // The first registration of the roots: the registry list, then a kind-1 run.
    void Register(const std::vector<std::string>& roots) {
        std::vector<XpStringT> folders;
        for (const std::string& root : roots) {
            folders.push_back(Wide(root));
        }
        ASSERT_TRUE(HxContentScanner::SaveRegisteredFolders(folders));
        HxContentTaskDBConsistency task(2, db_);
        task.SetKind(HxContentCmdKind::kFirstRegistration);
        task.SetSteps(kHxStepAddFolders);
        ASSERT_TRUE(task.Prepare());
        ASSERT_TRUE(task.Run());
    }
    // A whole-database check with the questions (kind 3).
    bool Check() {
        HxContentTaskDBConsistency task(2, db_);
        task.SetKind(HxContentCmdKind::kConsistencyCheck);
        task.SetPromptForMissing(true);
        return task.Run();
    }
    int Questions() {
        int count = 0;
        for (const auto& entry : observer_.Entries()) {
            count += entry.id == kHxIdConsistencyQuestion ? 1 : 0;
        }
        return count;
    }
    void Touch(const std::string& path, int secondsLater) {
        struct timeval times[2];
        times[0].tv_sec = times[1].tv_sec = time(nullptr) + secondsLater;
        times[0].tv_usec = times[1].tv_usec = 0;
        ASSERT_EQ(::utimes(path.c_str(), times), 0);
    }
};

// The first real job: a camera-like folder tree lands in the database, and the sqlite3 shell
// shows exactly the rows the files give (dates as exiftool reads them, sizes as stat gives them).
TEST_F(ConsistencyTest, FirstRegistrationStoresTheFoldersAndTheirContents) {
    MakeDirs(Tree("Photos/2008"));
    MakeDirs(Tree("Photos/Movies"));
    MakeDirs(Tree("Photos/.cache"));
    MakeJpeg(Tree("Photos/a.jpg"), "2008:05:01 12:00:00");
    MakeJpeg(Tree("Photos/2008/b.jpg"), "2008:07:14 18:30:05");
    MakeJpeg(Tree("Photos/2008/b.thm"), "2001:01:01 00:00:00");
    MakeJpeg(Tree("Photos/2008/c.jpg"), "2008:08:01 09:00:00");
    WriteFileBytes(Tree("Photos/2008/c.kxr"), std::string(700, 'r'));
    MakeMp4(Tree("Photos/Movies/clip.mp4"), "2009-06-01T10:00:00Z");
    MakeGif(Tree("Photos/Movies/anim.gif"));
    WriteFileBytes(Tree("Photos/broken.jpg"), "not a picture");
    WriteFileBytes(Tree("Photos/readme.txt"), "text");
    MakeJpeg(Tree("Photos/.cache/hidden.jpg"), "2008:01:01 00:00:00");

    Register({Tree("Photos")});

    // Seven contents: the text, the lone side files and the hidden folder give none.
    EXPECT_EQ(Counts(), "7|7|3|3|0\n");
    EXPECT_EQ(Shell("SELECT FolderPath FROM RegisteredFolders ORDER BY FolderPath;"),
              Tree("Photos") + "\n" + Tree("Photos/2008") + "\n" + Tree("Photos/Movies") + "\n");
    EXPECT_EQ(Shell("SELECT DisplayName, KeywordType, ParentID FROM KeywordList ORDER BY "
                    "DisplayName;"),
              "2008|1|0\nMovies|1|0\nPhotos|1|0\n");
    // Every content is related to the keyword of its own folder.
    EXPECT_EQ(Shell("SELECT COUNT(*) FROM Content c JOIN ContentKeywordRelation r ON "
                    "r.ContentID=c.ContentID JOIN RegisteredFolders f ON f.KeywordID=r.KeywordID "
                    "WHERE f.FolderPath || '/' = rtrim(c.FullPath, replace(c.FullPath, '/', ''));"),
              "7\n");
    struct Row {
        std::string file;
        int type;
        std::string side;
    };
    const Row rows[] = {{"Photos/2008/b.jpg", 0x10000101, "Photos/2008/b.thm"},
                        {"Photos/2008/c.jpg", 0x10000101, ""},
                        {"Photos/2008/c.kxr", 0x10010401, ""},
                        {"Photos/Movies/clip.mp4", 0x20031101, ""},
                        {"Photos/a.jpg", 0x10000101, ""},
                        {"Photos/broken.jpg", 0x10000101, ""}};
    std::string expected;
    for (const Row& row : rows) {
        if (row.file == "Photos/broken.jpg" || row.file == "Photos/2008/c.kxr") {
            continue;  // compared below: they have no EXIF date
        }
        const XpDateTime date =
            row.file == "Photos/Movies/clip.mp4" ? XpDateTime(0.0) : ExiftoolDate(Tree(row.file));
        char dateText[32] = "";
        if (date.GetValue() != 0.0) {
            std::snprintf(dateText, sizeof dateText, "%04d-%02d-%02d %02d:%02d:%02d",
                          date.GetYear(), date.GetMonth(), date.GetDay(), date.GetHour(),
                          date.GetMinute(), date.GetSecond());
        }
        expected += Tree(row.file) + "|" + std::to_string(row.type) + "|" +
                    std::to_string(FileSize(Tree(row.file))) + "|" +
                    (row.side.empty() ? "" : Tree(row.side)) + "|" + dateText + "\n";
    }
    EXPECT_EQ(Shell("SELECT FullPath, ContentType, FileSize, SubFilePath1, CASE WHEN "
                    "FullPath LIKE '%.mp4' THEN '' ELSE datetime(Date + 2415018.5) END FROM "
                    "Content WHERE FullPath NOT LIKE '%broken.jpg' AND FullPath NOT LIKE "
                    "'%.kxr' AND FullPath NOT LIKE '%.gif' ORDER BY FullPath;"),
              expected);
    // Without an EXIF date the date is the file's last-write time.
    EXPECT_EQ(Shell("SELECT COUNT(*) FROM Content WHERE (FullPath LIKE '%broken.jpg' OR "
                    "FullPath LIKE '%.kxr' OR FullPath LIKE '%.gif') AND Date = UpdateDate AND "
                    "Date > 0;"),
              "3\n");
    EXPECT_EQ(Shell("SELECT ContentType, FileSize FROM Content WHERE FullPath LIKE '%.gif';"),
              std::to_string(0x10000301) + "|" +
                  std::to_string(FileSize(Tree("Photos/Movies/anim.gif"))) + "\n");
    // The movie's date is its recording time (ffprobe's creation_time, taken as UTC).
    EXPECT_EQ(Shell("SELECT strftime('%Y', datetime(Date + 2415018.5)) FROM Content WHERE "
                    "FullPath LIKE '%.mp4';"),
              "2009\n");
    EXPECT_EQ(Questions(), 0);
}

TEST_F(ConsistencyTest, AMissingFolderIsRemovedOnlyWhenTheUserSaysRemove) {
    const struct {
        int32_t answer;
        const char* counts;  // after the check
        size_t registered;
    } cases[] = {
        {kHxAnswerKeep, "1|1|3|3|0\n", 1},
        {kXfButtonCancel, "1|1|3|3|0\n", 1},  // the question closed or escaped
        {kHxAnswerRemove, "0|0|0|0|0\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        std::filesystem::remove_all(Tree(""));
        ASSERT_TRUE(Run(HxDBMakeCommand<HxDBSqlCommandDeleteAllBelowFolder>(Wide(Tree("Gone")))));
        MakeDirs(Tree("Gone/one/two"));
        MakeJpeg(Tree("Gone/one/p.jpg"));
        Register({Tree("Gone")});
        ASSERT_EQ(Counts(), "1|1|3|3|0\n");
        std::filesystem::remove_all(Tree("Gone"));
        observer_.Clear();
        observer_.SetAnswers({c.answer});

        Check();

        // One question for the root; its sub-folders follow the answer without asking.
        EXPECT_EQ(Questions(), 1);
        EXPECT_EQ(Counts(), c.counts);
        std::vector<XpStringT> registered;
        ASSERT_TRUE(HxContentScanner::LoadRegisteredFolders(registered));
        EXPECT_EQ(registered.size(), c.registered);
    }
}

TEST_F(ConsistencyTest, MissingFilesFollowTheAnswerForAll) {
    for (const int32_t answer : {kHxAnswerRemoveAll, kHxAnswerKeepAll}) {
        SCOPED_TRACE(answer);
        std::filesystem::remove_all(Tree(""));
        ASSERT_TRUE(Run(HxDBMakeCommand<HxDBSqlCommandDeleteAllBelowFolder>(Wide(Tree("F")))));
        MakeDirs(Tree("F"));
        for (const char* name : {"1.jpg", "2.jpg", "3.jpg", "4.jpg"}) {
            MakeJpeg(Tree(std::string("F/") + name));
        }
        Register({Tree("F")});
        const std::string storedDate = Shell("SELECT UpdateDate FROM RegisteredFolders;");
        for (const char* name : {"1.jpg", "2.jpg", "3.jpg"}) {
            std::filesystem::remove(Tree(std::string("F/") + name));
        }
        Touch(Tree("F"), 5);
        observer_.Clear();
        observer_.SetAnswers({answer});

        Check();

        EXPECT_EQ(Questions(), 1);
        if (answer == kHxAnswerRemoveAll) {
            EXPECT_EQ(Counts(), "1|1|1|1|0\n");
            EXPECT_NE(Shell("SELECT UpdateDate FROM RegisteredFolders;"), storedDate);
        } else {
            // Kept rows mean the folder is not complete: its dates stay for the next check.
            EXPECT_EQ(Counts(), "4|4|1|1|0\n");
            EXPECT_EQ(Shell("SELECT UpdateDate FROM RegisteredFolders;"), storedDate);
        }
    }
}

TEST_F(ConsistencyTest, RebuildAsksNothingAndRemovesNothing) {
    MakeDirs(Tree("R/sub"));
    MakeJpeg(Tree("R/a.jpg"));
    MakeJpeg(Tree("R/b.jpg"));
    Register({Tree("R")});
    ASSERT_TRUE(Run(HxDBMakeCommand<HxDBSqlCommandUpdateContentRanking>(1, 3)));
    std::filesystem::remove(Tree("R/b.jpg"));
    std::filesystem::remove_all(Tree("R/sub"));

    HxContentTaskDBConsistency task(2, db_);
    task.SetKind(HxContentCmdKind::kConsistencyCheck);
    task.SetPromptForMissing(true);
    task.SetRebuild(true);
    task.Run();

    EXPECT_EQ(Questions(), 0);
    EXPECT_EQ(Counts(), "2|2|2|2|0\n");
    // The rewrite keeps what the user gave the content.
    EXPECT_EQ(Shell("SELECT Ranking FROM Content WHERE ContentID=1;"), "3\n");
}

TEST_F(ConsistencyTest, FolderRefreshPostsItsEventsInOrder) {
    MakeDirs(Tree("Day"));
    MakeJpeg(Tree("Day/changed.jpg"));
    MakeJpeg(Tree("Day/deleted.jpg"));
    Register({Tree("Day")});
    const std::string keyword = Shell("SELECT KeywordID FROM RegisteredFolders;");
    const int32_t keywordId = std::stoi(keyword);
    ASSERT_TRUE(Run(HxDBMakeCommand<HxDBSqlCommandUpdateContentRanking>(1, 4)));
    MakeJpeg(Tree("Day/added.jpg"));
    Touch(Tree("Day/changed.jpg"), 60);
    std::filesystem::remove(Tree("Day/deleted.jpg"));
    observer_.Clear();
    observer_.SetAnswers({kHxAnswerRemove});

    HxContentTaskDBConsistencyForFolder task(keywordId, db_);
    task.SetKind(HxContentCmdKind::kFolderRefresh);
    task.SetPromptForMissing(true);
    EXPECT_TRUE(task.Run());

    // Waits for the end of the refresh by its id: the application's own notifications may come
    // after it on the bus.
    ASSERT_TRUE(observer_.WaitForId(20072));
    EXPECT_EQ(observer_.Ids(20064, 20072),
              (std::vector<int32_t>{20064, 20070, 20065, 20071, 20066, 20072}));
    for (const auto& entry : observer_.Entries()) {
        if (entry.id == kHxIdContentUpdated) {
            const auto pair = XpDynamicPointerCast<XfData<std::pair<int32_t, int32_t>>>(
                entry.notification->GetData());
            ASSERT_TRUE(pair);
            EXPECT_EQ(pair->value, std::make_pair(keywordId, 1));
        }
    }
    // The changed file keeps its ContentID and its ranking.
    EXPECT_EQ(Shell("SELECT ContentID, Ranking FROM Content WHERE FullPath LIKE '%changed.jpg';"),
              "1|4\n");
    EXPECT_EQ(Counts(), "2|2|1|1|0\n");
}

TEST_F(ConsistencyTest, RefreshOfAFolderThatIsGoneReportsTheRemovedKeywords) {
    MakeDirs(Tree("Trip/day1"));
    MakeJpeg(Tree("Trip/day1/a.jpg"));
    Register({Tree("Trip")});
    const int32_t keywordId = std::stoi(
        Shell("SELECT KeywordID FROM RegisteredFolders WHERE FolderPath='" + Tree("Trip") + "';"));
    std::filesystem::remove_all(Tree("Trip"));
    observer_.Clear();
    observer_.SetAnswers({kHxAnswerRemove});

    HxContentTaskDBConsistencyForFolder task(keywordId, db_);
    task.SetKind(HxContentCmdKind::kFolderRefresh);
    task.SetPromptForMissing(true);
    EXPECT_FALSE(task.Run());

    ASSERT_TRUE(observer_.WaitForId(kHxIdFoldersRemovedMissing));
    for (const auto& entry : observer_.Entries()) {
        if (entry.id == kHxIdFoldersRemovedMissing) {
            const auto ids =
                XpDynamicPointerCast<XfData<std::vector<int32_t>>>(entry.notification->GetData());
            ASSERT_TRUE(ids);
            EXPECT_EQ(ids->value.size(), 2u);
        }
    }
    EXPECT_EQ(Counts(), "0|0|0|0|0\n");
}

// A stop request answers a question that is waiting, so that the task's thread is free again.
TEST_F(ConsistencyTest, StopAnswersAWaitingQuestionWithKeep) {
    MakeDirs(Tree("Lost"));
    MakeJpeg(Tree("Lost/a.jpg"));
    Register({Tree("Lost")});
    std::filesystem::remove_all(Tree("Lost"));
    observer_.HoldQuestions();

    HxContentTaskDBConsistency task(2, db_);
    task.SetKind(HxContentCmdKind::kConsistencyCheck);
    task.SetPromptForMissing(true);
    std::thread runner([&task] { task.Run(); });
    // The runner is stopped and joined whatever the wait gave, then the wait is checked.
    const bool asked = observer_.WaitForId(kHxIdConsistencyQuestion);
    EXPECT_TRUE(task.Cancel());
    runner.join();
    ASSERT_TRUE(asked);

    EXPECT_EQ(Counts(), "1|1|1|1|0\n");
}

// The folder-import window's sink sees the files as they are read; a stop at the first file ends
// the adding: the other folders are not read, the window still gets its end, and the run counts
// as a change because a folder was visited.
TEST_F(ConsistencyTest, StopWhileAddingEndsTheRunWithTheEndNotification) {
    for (const char* name : {"S/a", "S/b", "S/c"}) {
        MakeDirs(Tree(name));
        MakeJpeg(Tree(std::string(name) + "/p.jpg"));
    }
    MakeJpeg(Tree("S/p.jpg"));
    MakeJpeg(Tree("S/q.jpg"));
    HxContentTaskDBConsistency task({Wide(Tree("S"))}, {}, db_);
    task.SetKind(HxContentCmdKind::kAddFolders);
    task.SetSteps(kHxStepAddFolders);
    struct Sink : IImportProgessNotification {
        explicit Sink(HxContentTask* task) : task(task) {}
        int32_t OnImportProgress(int32_t kind, const XpStringT&) override {
            kinds.push_back(kind);
            if (kind == 2) {
                task->Cancel();
            }
            return 0;
        }
        HxContentTask* task;
        std::vector<int32_t> kinds;
    } sink(&task);
    ASSERT_TRUE(RegisterImportProgressSink(&sink));
    const bool changed = task.Run();
    EXPECT_TRUE(UnregisterImportProgressSink(&sink));

    EXPECT_TRUE(changed);
    EXPECT_EQ(sink.kinds, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(Counts(), "0|0|0|0|0\n");
}

// The first registration runs while the window is shown: its first folder with pictures is
// stored on its own before the next folder is read (the window has pictures at once, not after a
// batch), and it tells what it stored (0 while it adds, 1 once the adding has ended); a run of
// another kind tells nothing.
TEST_F(ConsistencyTest, TheFirstRegistrationStoresItsFirstPicturesAtOnceAndTellsWhatItStored) {
    for (const char* name : {"R/a", "R/b"}) {
        MakeDirs(Tree(name));
        MakeJpeg(Tree(std::string(name) + "/p.jpg"));
        MakeJpeg(Tree(std::string(name) + "/q.jpg"));
    }
    std::vector<std::string> storedBefore;
    HxContentTaskDBConsistency::SetFolderHookForTesting([&](size_t, const std::function<bool()>&) {
        storedBefore.push_back(Shell("SELECT COUNT(*) FROM Content;"));
    });
    Register({Tree("R")});
    HxContentTaskDBConsistency::SetFolderHookForTesting({});
    ASSERT_EQ(storedBefore.size(), 3u);  // R, R/a and R/b in the order the walk found them
    EXPECT_EQ(storedBefore.back(), "2\n");
    EXPECT_EQ(Counts(), "4|4|3|3|0\n");
    // The values told, in order.
    const auto toldIn = [](const std::vector<RecordingObserver::Entry>& entries) {
        std::vector<int32_t> values;
        for (const auto& entry : entries) {
            if (entry.id == kHxIdFoldersStored) {
                const XpSharedPtr<XfData<int32_t>> data(entry.notification->GetData());
                values.push_back(data ? data->value : -1);
            }
        }
        return values;
    };
    ASSERT_TRUE(observer_.WaitFor([&](const std::vector<RecordingObserver::Entry>& entries) {
        const std::vector<int32_t> values = toldIn(entries);
        return !values.empty() && values.back() == 1;
    }));
    const std::vector<int32_t> values = toldIn(observer_.Entries());
    EXPECT_GE(values.size(), 2u);
    EXPECT_EQ(std::count(values.begin(), values.end(), 1), 1);
    EXPECT_EQ(std::count(values.begin(), values.end(), 0), static_cast<long>(values.size()) - 1);

    observer_.Clear();
    MakeDirs(Tree("More"));
    MakeJpeg(Tree("More/r.jpg"));
    HxContentTaskDBConsistency task({Wide(Tree("More"))}, {}, db_);
    task.SetKind(HxContentCmdKind::kAddFolders);
    task.SetSteps(kHxStepAddFolders);
    ASSERT_TRUE(task.Run());
    EXPECT_EQ(Counts(), "5|5|4|4|0\n");
    // A mark posted after the run: what the run posted has been delivered before it.
    HxContentPostNotificationId(kHxIdRemovalsDone);
    ASSERT_TRUE(observer_.WaitForId(kHxIdRemovalsDone));
    EXPECT_TRUE(toldIn(observer_.Entries()).empty());
}

}  // namespace
}  // namespace contentdb_test
