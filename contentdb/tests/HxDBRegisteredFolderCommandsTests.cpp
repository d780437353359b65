/*
 * Tests how registered folders are stored, looked up and deleted together with their keywords,
 * relations, contents and scenes. The tree tests share one seeded set of four folders, chosen so
 * that a subfolder, a folder with a merely similar name and a folder on a card can be told apart.
 * Each delete is checked twice, by the row counts of all tables and by the ids that are left,
 * because a right count alone could hide the wrong rows. The row tests start from empty tables and
 * follow a single folder through storing, updating and reading.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "contentdb/HxDBRegisteredFolderData.h"
#include "contentdb/tests/ContentDbTestSupport.h"

using contentdb_test::DatabaseTest;
using contentdb_test::FolderList;
using contentdb_test::MakeFolderList;

namespace {

// Four registered folders: /a, /a/b, /ab and the card's /a (stored in the volume form). Each has
// its keyword, two contents related to it, and one scene per content.
class FolderTreeTest : public DatabaseTest {
  protected:
    // The base SetUp has to come first, since Shell needs the database it prepares.
    void SetUp() override {
        DatabaseTest::SetUp();
        // Folder, keyword and relation are tied by equal numbers. The integer division
        // (ContentID+1)/2 gives contents 1 and 2 to keyword 1, 3 and 4 to keyword 2, 5 and 6 to
        // keyword 3, and 7 and 8 to keyword 4, so the ids left after a delete show which folder
        // lost its contents.
        Shell(
            "INSERT INTO RegisteredFolders (FolderID,FolderPath,KeywordID) VALUES "
            "(1,'/a',1),(2,'/a/b',2),(3,'/ab',3),(4,'<0000ABCD00000001>/a',4);"
            "INSERT INTO KeywordList (KeywordID,DisplayName,KeywordType) SELECT FolderID,"
            "FolderPath,1 FROM RegisteredFolders;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<8) "
            "INSERT INTO Content (ContentID,FullPath) SELECT i,'f'||i FROM n;"
            "INSERT INTO ContentKeywordRelation (ContentID,KeywordID) SELECT ContentID,"
            "(ContentID+1)/2 FROM Content;"
            "INSERT INTO VideoThumbnail (ContentID) SELECT ContentID FROM Content;");
        // A failed ASSERT in SetUp keeps gtest from running the test body, so no test works on a
        // wrong seed. The counts are eight contents, relations and scenes, and four folders and
        // keywords.
        ASSERT_EQ(Counts(), "8|8|4|4|8\n");
    }
    std::string Folders() const {
        // The inner select sorts by FolderID first, so that the joined text comes out in a fixed
        // order.
        return Shell(
            "SELECT group_concat(FolderPath,' ') FROM (SELECT FolderPath FROM "
            "RegisteredFolders ORDER BY FolderID);");
    }
    // What is left of the four folders' contents: the ContentIDs of the Content rows, of the
    // relations and of the scenes.
    std::string Contents() const {
        // The three lists come back as one row separated by |, so a table that kept or lost
        // different ids than the others is seen at once.
        return Shell(
            "SELECT (SELECT group_concat(ContentID) FROM Content),(SELECT "
            "group_concat(ContentID) FROM ContentKeywordRelation),(SELECT "
            "group_concat(ContentID) FROM VideoThumbnail);");
    }
};

TEST_F(FolderTreeTest, TheFoldersBelowAFolderAreItAndItsSubfoldersOnly) {
    // "/a" finds itself and /a/b but not /ab, which only begins with the same letters, nor the
    // card's /a, whose stored path begins with the volume. A trailing slash or another case finds
    // nothing, and neither "/" nor "/mnt" reaches the folders under it.
    const struct {
        const char16_t* folder;
        std::vector<int32_t> ids;
    } cases[] = {
        {u"/a", {1, 2}},       {u"/a/b", {2}}, {u"/a/", {}}, {u"/A", {}},
        {u"/mnt/card/a", {4}}, {u"/mnt", {}},  {u"/", {}},
    };
    for (const auto& c : cases) {
        // The command appends to the caller's vector. The default element with FolderID -1 must
        // survive in front, and the found ids are therefore read from index 1.
        std::vector<HxDBRegisteredFolderData> folders(1);  // kept in front
        ASSERT_TRUE(Run(HxDBMakeCommand<HxDBSqlCommandGetRegisteredFoldersBelowFolder>(
            XpStringT(c.folder), &folders)));
        std::vector<int32_t> ids;
        for (size_t i = 1; i < folders.size(); ++i) {
            ids.push_back(folders[i].FolderID);
        }
        EXPECT_EQ(folders[0].FolderID, -1);
        EXPECT_EQ(ids, c.ids) << XpToUtf8(XpStringT(c.folder));
    }
    std::vector<HxDBRegisteredFolderData> card;
    ASSERT_TRUE(Run(HxDBMakeCommand<HxDBSqlCommandGetRegisteredFoldersBelowFolder>(
        XpStringT(u"/mnt/card/a"), &card)));
    ASSERT_EQ(card.size(), 1u);
    // The stored volume form is turned back into the local path before the caller sees it.
    EXPECT_EQ(card[0].FolderPath, XpStringT(u"/mnt/card/a"));
    EXPECT_EQ(card[0].KeywordID, 4);
}

TEST_F(FolderTreeTest, TheFoldersNotBelowAListAreThoseOutsideEveryOne) {
    // A listed folder need not be registered itself: "/mnt/card" has no row, but it still excludes
    // folder 4 below it. An empty list excludes nothing, and the last path, with a quote and a
    // comment sign in it, is simply the name of no folder, so all four remain.
    const struct {
        std::vector<const char16_t*> folders;
        std::vector<int32_t> ids;
    } cases[] = {
        {{}, {1, 2, 3, 4}},
        {{u"/a"}, {3, 4}},
        {{u"/a/b"}, {1, 3, 4}},
        {{u"/a", u"/ab"}, {4}},
        {{u"/mnt/card"}, {1, 2, 3}},
        {{u"/a/", u"/A", u"/"}, {1, 2, 3, 4}},
        {{u"/a/b", u"/ab", u"/mnt/card/a"}, {1}},
        {{u"/a') OR 1 --"}, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        const FolderList list = MakeFolderList(c.folders);
        auto notBelow =
            HxDBMakeCommand<HxDBSqlCommandGetRegisteredFoldersNotBelowFolders>(list.folders);
        ASSERT_TRUE(Run(notBelow)) << list.shown;
        std::vector<int32_t> ids;
        for (const HxDBRegisteredFolderData& folder : notBelow->GetFolders()) {
            ids.push_back(folder.FolderID);
            if (folder.FolderID == 4) {
                EXPECT_EQ(folder.FolderPath, XpStringT(u"/mnt/card/a"));
            }
        }
        EXPECT_EQ(ids, c.ids) << list.shown;
    }
    // The lookups are reads: after all the cases every table still has its seeded number of rows.
    EXPECT_EQ(Counts(), "8|8|4|4|8\n");
}

TEST_F(FolderTreeTest, DeletingAllBelowAFolderTakesTheWholeSubtreeAndNothingElse) {
    // Folders 1 and 2 go, and with them contents 1 to 4, their relations and their scenes. /ab has
    // to stay although its path begins with "/a".
    ASSERT_TRUE(Run(HxDBMakeCommand<HxDBSqlCommandDeleteAllBelowFolder>(XpStringT(u"/a"))));
    EXPECT_EQ(Counts(), "4|4|2|2|4\n");
    EXPECT_EQ(Folders(), "/ab <0000ABCD00000001>/a\n");
    EXPECT_EQ(Contents(), "5,6,7,8|5,6,7,8|5,6,7,8\n");

    // A path without registered folders changes nothing; the card's folder goes by its local path.
    ASSERT_TRUE(Run(HxDBMakeCommand<HxDBSqlCommandDeleteAllBelowFolder>(XpStringT(u"/nothing"))));
    EXPECT_EQ(Counts(), "4|4|2|2|4\n");
    ASSERT_TRUE(
        Run(HxDBMakeCommand<HxDBSqlCommandDeleteAllBelowFolder>(XpStringT(u"/mnt/card/a"))));
    EXPECT_EQ(Folders(), "/ab\n");
    EXPECT_EQ(Contents(), "5,6|5,6|5,6\n");
}

TEST_F(FolderTreeTest, DeletingOneFolderLeavesTheFoldersBelowIt) {
    // Given a path, this command takes the folder's contents and scenes along, but only its own:
    // contents 1 and 2 go, while 3 and 4 belong to /a/b and stay.
    ASSERT_TRUE(Run(HxDBMakeCommand<HxDBSqlCommandDeleteRegisteredFolder>(XpStringT(u"/a"))));
    EXPECT_EQ(Counts(), "6|6|3|3|6\n");
    EXPECT_EQ(Folders(), "/a/b /ab <0000ABCD00000001>/a\n");
    EXPECT_EQ(Contents(), "3,4,5,6,7,8|3,4,5,6,7,8|3,4,5,6,7,8\n");
    ASSERT_TRUE(
        Run(HxDBMakeCommand<HxDBSqlCommandDeleteRegisteredFolder>(XpStringT(u"/mnt/card/a"))));
    EXPECT_EQ(Folders(), "/a/b /ab\n");
    // The card's folder took contents 7 and 8 with it, leaving 3 to 6.
    EXPECT_EQ(Counts(), "4|4|2|2|4\n");
}

// By FolderID only the folder row, its keyword and its relations go; its contents and scenes
// stay, and so do the folders below it. An id without a row deletes nothing.
TEST_F(FolderTreeTest, DeletingAFolderByIdLeavesItsContents) {
    ASSERT_TRUE(Run(HxDBMakeCommand<HxDBSqlCommandDeleteRegisteredFolder>(99)));
    EXPECT_EQ(Counts(), "8|8|4|4|8\n");
    // The argument type selects the behaviour: the same command built from an id instead of a path
    // keeps the contents.
    ASSERT_TRUE(Run(HxDBMakeCommand<HxDBSqlCommandDeleteRegisteredFolder>(1)));
    EXPECT_EQ(Counts(), "8|6|3|3|8\n");
    EXPECT_EQ(Folders(), "/a/b /ab <0000ABCD00000001>/a\n");
    EXPECT_EQ(Shell("SELECT group_concat(KeywordID) FROM KeywordList;"), "2,3,4\n");
    // Contents 1 and 2 are still there with their scenes but no longer have a relation, so no
    // keyword leads to them.
    EXPECT_EQ(Contents(), "1,2,3,4,5,6,7,8|3,4,5,6,7,8|1,2,3,4,5,6,7,8\n");
}

// A statement that fails in the middle of either cascade (here the keyword delete, after the
// scenes and contents went) leaves every table as it was; the next run works.
TEST_F(FolderTreeTest, AFailureInTheMiddleOfACascadeLeavesEveryTableAsBefore) {
    // The trigger refuses every keyword delete, which both commands reach after they have already
    // deleted other rows.
    Shell(
        "CREATE TRIGGER refuse BEFORE DELETE ON KeywordList BEGIN SELECT "
        "RAISE(ABORT,'injected'); END;");
    // The dump holds the schema as well as the rows, so it is taken after the trigger was created
    // and compared before the trigger is dropped.
    const std::string before = Shell(".dump");
    EXPECT_FALSE(Run(HxDBMakeCommand<HxDBSqlCommandDeleteRegisteredFolder>(XpStringT(u"/a"))));
    EXPECT_EQ(Counts(), "8|8|4|4|8\n");
    EXPECT_FALSE(Run(HxDBMakeCommand<HxDBSqlCommandDeleteAllBelowFolder>(XpStringT(u"/a"))));
    EXPECT_EQ(Counts(), "8|8|4|4|8\n");
    EXPECT_EQ(Shell(".dump"), before);

    Shell("DROP TRIGGER refuse;");
    std::vector<HxDBRegisteredFolderData> below;
    // The failed runs must not leave anything behind that blocks later work: the lookup still
    // finds both folders, and the delete that failed before now goes through.
    ASSERT_TRUE(Run(
        HxDBMakeCommand<HxDBSqlCommandGetRegisteredFoldersBelowFolder>(XpStringT(u"/a"), &below)));
    EXPECT_EQ(below.size(), 2u);
    ASSERT_TRUE(Run(HxDBMakeCommand<HxDBSqlCommandDeleteAllBelowFolder>(XpStringT(u"/a"))));
    EXPECT_EQ(Counts(), "4|4|2|2|4\n");
}

// Uses the base fixture unchanged: RegisteredFolders starts out empty, so the first stored folder
// gets id 1.
class FolderRowTest : public DatabaseTest {};

TEST_F(FolderRowTest, AFolderRowIsStoredInTheStoredFormAndReadBackLocal) {
    // Both flags are set, but the table has a column only for bExcept, as the six columns read
    // below show.
    HxDBRegisteredFolderData folder(-1, XpStringT(u"/mnt/card/DCIM"), 7, true, true, 39569.25,
                                    39570.5);
    auto store = HxDBMakeCommand<HxDBSqlCommandSetRegisteredFolder>(folder);
    ASSERT_TRUE(Run(store));
    EXPECT_EQ(store->GetFolderID(), 1);
    EXPECT_EQ(Shell("SELECT * FROM RegisteredFolders;"),
              "1|<0000ABCD00000001>/DCIM|7|1|39569.25|39570.5\n");

    // The folder's own path only: "dcim" would be another folder.
    ASSERT_TRUE(
        Run(HxDBMakeCommand<HxDBSqlCommandUpdateKeywordIDForRGF>(8, XpStringT(u"/mnt/card/dcim"))));
    // Of the three updates only this one names an existing folder. The other two match no row,
    // still succeed, and leave the keyword id at 9.
    ASSERT_TRUE(
        Run(HxDBMakeCommand<HxDBSqlCommandUpdateKeywordIDForRGF>(9, XpStringT(u"/mnt/card/DCIM"))));
    ASSERT_TRUE(Run(
        HxDBMakeCommand<HxDBSqlCommandUpdateKeywordIDForRGF>(10, XpStringT(u"/mnt/card/other"))));
    ASSERT_TRUE(Run(HxDBMakeCommand<HxDBSqlCommandUpdateFolderDate>(1, XpDateTime(40000.0),
                                                                    XpDateTime(40001.75))));
    // Writes a value other than 0 and 1 to show that bExcept is read as true for a nonzero number.
    Shell("UPDATE RegisteredFolders SET bExcept=2;");

    auto byKeyword = HxDBMakeCommand<HxDBSqlCommandGetRegisteredFolderByKeywordID>(9);
    ASSERT_TRUE(Run(byKeyword));
    const HxDBRegisteredFolderData& read = byKeyword->GetFolder();
    EXPECT_EQ(read.FolderID, 1);
    EXPECT_EQ(read.FolderPath, XpStringT(u"/mnt/card/DCIM"));
    EXPECT_EQ(read.KeywordID, 9);
    EXPECT_TRUE(read.bExcept);
    // It was true in the stored record, but without a column it cannot come back and keeps its
    // default.
    EXPECT_FALSE(read.bAuxFlag);
    // The first date given to the update is the creation date, the second the update date.
    EXPECT_EQ(read.CreateDate.GetValue(), 40000.0);
    EXPECT_EQ(read.UpdateDate.GetValue(), 40001.75);

    auto all = HxDBMakeCommand<HxDBSqlCommandGetRegisteredFolders>();
    ASSERT_TRUE(Run(all));
    ASSERT_EQ(all->GetFolders().size(), 1u);
    EXPECT_EQ(all->GetFolders()[0].FolderPath, XpStringT(u"/mnt/card/DCIM"));
    // Keyword 10 was only offered to /mnt/card/other, which is not registered, so no folder
    // carries it.
    auto none = HxDBMakeCommand<HxDBSqlCommandGetRegisteredFolderByKeywordID>(10);
    ASSERT_TRUE(Run(none));
    EXPECT_EQ(none->GetFolder().FolderID, -1);
}

}  // namespace
