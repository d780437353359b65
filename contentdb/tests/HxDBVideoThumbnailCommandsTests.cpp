/*
 * Exercises the commands that store, read, replace and delete VideoThumbnail rows, on the database
 * that the DatabaseTest fixture provides. A command is built with HxDBMakeCommand and executed
 * through Run, and its results are then read from the command object itself. Shell takes plain
 * SQL, both to plant rows and to read the table back, so a write is checked without relying on the
 * read commands. Expected IDs and row lists assume that each test starts with an empty table.
 */
#include <list>
#include <string>

#include <gtest/gtest.h>

#include "contentdb/HxDBVideoThumbnailData.h"
#include "contentdb/tests/ContentDbTestSupport.h"

using contentdb_test::DatabaseTest;

namespace {

// Derives the other times from the start: an `in` of 10 gives OutTime 15 and RepresentativeTime
// 12.5. ThumbnailID keeps its default, since the database assigns it on insert.
HxDBVideoThumbnailData Scene(int32_t contentId, double in, int32_t filmrollIndex) {
    HxDBVideoThumbnailData scene;
    scene.ContentID = contentId;
    scene.SceneType = 0x100000;
    scene.InTime = in;
    scene.OutTime = in + 5.0;
    scene.RepresentativeTime = in + 2.5;
    scene.FilmrollIndex = filmrollIndex;
    return scene;
}

class VideoThumbnailCommandsTest : public DatabaseTest {
  protected:
    // Rows come in ThumbnailID order, but the ID itself is not printed, so expectations hold
    // whatever IDs the rows received. SceneType prints in decimal: 0x100000 appears as 1048576.
    std::string Scenes() const {
        return Shell(
            "SELECT ContentID,SceneType,InTime,OutTime,RepresentativeTime,FilmrollIndex "
            "FROM VideoThumbnail ORDER BY ThumbnailID;");
    }
};

TEST_F(VideoThumbnailCommandsTest, ScenesAreStoredAndReadBackWithEveryColumn) {
    auto none = HxDBMakeCommand<HxDBSqlCommandGetAllVideoThumbnails>();
    ASSERT_TRUE(Run(none));
    EXPECT_TRUE(none->GetThumbnails().empty());

    auto one = HxDBMakeCommand<HxDBSqlCommandSetVideoThumbnail>(Scene(3, 0.0, 7));
    ASSERT_TRUE(Run(one));
    EXPECT_EQ(one->GetThumbnailID(), 1);
    // A scene without times keeps -1.0 in all three columns.
    auto untimed = HxDBMakeCommand<HxDBSqlCommandSetVideoThumbnail>(HxDBVideoThumbnailData());
    ASSERT_TRUE(Run(untimed));
    EXPECT_EQ(untimed->GetThumbnailID(), 2);
    EXPECT_EQ(Scenes(), "3|1048576|0.0|5.0|2.5|7\n-1|0|-1.0|-1.0|-1.0|-1\n");

    auto all = HxDBMakeCommand<HxDBSqlCommandGetAllVideoThumbnails>();
    ASSERT_TRUE(Run(all));
    ASSERT_EQ(all->GetThumbnails().size(), 2u);
    const HxDBVideoThumbnailData& read = all->GetThumbnails()[0];
    EXPECT_EQ(read.ThumbnailID, 1);
    EXPECT_EQ(read.ContentID, 3);
    EXPECT_EQ(read.SceneType, 0x100000);
    EXPECT_EQ(read.InTime, 0.0);
    EXPECT_EQ(read.OutTime, 5.0);
    EXPECT_EQ(read.RepresentativeTime, 2.5);
    EXPECT_EQ(read.FilmrollIndex, 7);
}

TEST_F(VideoThumbnailCommandsTest, TheScenesOfAKeywordAreThoseOfItsMoviesEachOnce) {
    // Content 1 is related to keyword 5 twice, so a plain join would return its scenes twice.
    // Keyword 7 has a content without scenes, and keyword 8 has no relation at all; both must give
    // an empty list, not a failure.
    Shell(
        "INSERT INTO ContentKeywordRelation (ContentID,KeywordID) VALUES (1,5),(1,5),(2,5),"
        "(3,6),(4,7);"
        "INSERT INTO VideoThumbnail (ContentID,InTime) VALUES (1,0),(1,5),(2,0),(3,0);");
    const struct {
        int32_t keywordId;
        std::string times;
    } cases[] = {{5, "1:0 1:5 2:0 "}, {6, "3:0 "}, {7, ""}, {8, ""}};
    for (const auto& c : cases) {
        auto byKeyword = HxDBMakeCommand<HxDBSqlCommandGetVideoThumbnailsByKeyword>(c.keywordId);
        ASSERT_TRUE(Run(byKeyword));
        std::string times;
        for (const HxDBVideoThumbnailData& scene : byKeyword->GetThumbnails()) {
            times += std::to_string(scene.ContentID) + ":" +
                     std::to_string(static_cast<int>(scene.InTime)) + " ";
        }
        EXPECT_EQ(times, c.times) << "keyword " << c.keywordId;
    }
}

TEST_F(VideoThumbnailCommandsTest, ReplacingScenesLeavesExactlyTheNewOnes) {
    Shell("INSERT INTO VideoThumbnail (ContentID,InTime) VALUES (1,0),(1,5),(2,0),(3,0),(3,5);");
    ASSERT_TRUE(Run(HxDBMakeCommand<HxDBSqpCommandUpdateVideoThumbnailByContentID>(
        1, std::list<HxDBVideoThumbnailData>{Scene(1, 10, 0), Scene(1, 20, 1), Scene(1, 30, 2)})));
    // An empty replacement list still deletes, so content 2 drops out of the result below while
    // content 3 is untouched.
    ASSERT_TRUE(Run(HxDBMakeCommand<HxDBSqpCommandUpdateVideoThumbnailByContentID>(
        2, std::list<HxDBVideoThumbnailData>())));
    EXPECT_EQ(Shell("SELECT ContentID,group_concat(InTime,' ') FROM (SELECT * FROM VideoThumbnail "
                    "ORDER BY ContentID,ThumbnailID) GROUP BY 1;"),
              "1|10.0 20.0 30.0\n3|0.0 5.0\n");

    // Built only for its SQL text and not run, so the count below stays 5: three scenes of content
    // 1 and two of content 3.
    auto multi = HxDBMakeCommand<HxDBSqlCommandDeleteVideoThumbnailByMultiContentIDs>(
        std::list<int32_t>{1, 3});
    EXPECT_EQ(multi->GetText(), "DELETE FROM VideoThumbnail WHERE ContentID IN (1,3)");
    auto empty =
        HxDBMakeCommand<HxDBSqlCommandDeleteVideoThumbnailByMultiContentIDs>(std::list<int32_t>());
    EXPECT_TRUE(empty->GetText().empty());
    // With no IDs there is no statement to execute, yet the command succeeds and deletes nothing.
    ASSERT_TRUE(Run(empty));
    EXPECT_EQ(Shell("SELECT COUNT(*) FROM VideoThumbnail;"), "5\n");

    // The scenes of both contents go, and the list is inserted once as given, not once per ID.
    ASSERT_TRUE(Run(HxDBMakeCommand<HxDBSqpCommandUpdateVideoThumbnailByMultiContentIDs>(
        std::list<int32_t>{1, 3}, std::list<HxDBVideoThumbnailData>{Scene(3, 40, 0)})));
    EXPECT_EQ(Scenes(), "3|1048576|40.0|45.0|42.5|0\n");
}

// When the delete of a replacement fails, its inserts do not run: the scenes stay as they were
// instead of being doubled.
TEST_F(VideoThumbnailCommandsTest, AFailedDeleteNeverDuplicatesScenes) {
    // The trigger fires per deleted row, so content 1 needs rows here for the delete to fail.
    Shell(
        "INSERT INTO VideoThumbnail (ContentID,InTime) VALUES (1,0),(1,5);"
        "CREATE TRIGGER refuse BEFORE DELETE ON VideoThumbnail BEGIN SELECT "
        "RAISE(ABORT,'injected'); END;");
    const std::string before = Scenes();
    // The same start times as the stored rows: inserts that ran despite the failed delete would
    // leave four rows instead of two.
    const std::list<HxDBVideoThumbnailData> scenes{Scene(1, 0, 0), Scene(1, 5, 1)};
    EXPECT_FALSE(Run(HxDBMakeCommand<HxDBSqpCommandUpdateVideoThumbnailByContentID>(1, scenes)));
    EXPECT_FALSE(Run(HxDBMakeCommand<HxDBSqpCommandUpdateVideoThumbnailByMultiContentIDs>(
        std::list<int32_t>{1}, scenes)));
    EXPECT_EQ(Scenes(), before);
}

}  // namespace
