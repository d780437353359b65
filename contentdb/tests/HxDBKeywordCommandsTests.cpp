/*
 * Runs the keyword commands on a test database and compares their results with what plain SQL
 * reads or writes through Shell. Rows are seeded in the stored form, where /mnt/card becomes
 * <0000ABCD00000001>, while the commands are given local paths, so a path lookup succeeds only if
 * the command converts its argument. A command is created, passed to Run and then asked for its
 * result. In the lookups here, finding nothing is still a successful run, and the default left in
 * the result (-1, 0 or an empty text) is what tells it apart.
 */
#include <cstdio>
#include <list>
#include <string>

#include <gtest/gtest.h>

#include "contentdb/HxDBKeywordData.h"
#include "contentdb/HxDBSqlCommands.h"
#include "contentdb/tests/ContentDbTestSupport.h"

using contentdb_test::DatabaseTest;

namespace {

class KeywordCommandsTest : public DatabaseTest {
  protected:
    // Stores a child keyword of the parent, with its order assigned (-1) or given; its id.
    int32_t StoreChild(int32_t parentId, const char16_t* name, int32_t uiOrder = -1) {
        // The record carries id -1 because its row does not exist yet; the real id can be asked
        // from the command only after Run.
        HxDBKeywordData keyword(-1, XpStringT(name), kHxKeywordTypeFolder, parentId,
                                XpDateTime(39569.5), uiOrder, false, XpStringT());
        auto store = HxDBMakeCommand<HxDBSqlCommandSetKeyword>(keyword);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
        // do not compile in a function that returns one.
        EXPECT_TRUE(Run(store));
        return store->GetKeywordID();
    }
    std::string Orders(int32_t parentId) const {
        // Gives one line such as "first=1 given=5"; the shell ends it with a newline, which is why
        // the expected texts end in one.
        return Shell(
            "SELECT group_concat(DisplayName || '=' || UIOrder, ' ') FROM KeywordList "
            "WHERE ParentID=" +
            std::to_string(parentId) + ";");
    }
};

TEST_F(KeywordCommandsTest, ANewKeywordIsOrderedAfterTheLargestOrderOfItsParent) {
    EXPECT_EQ(StoreChild(0, u"first"), 1);  // the id is the new row's
    EXPECT_EQ(StoreChild(0, u"given", 5), 2);
    StoreChild(0, u"third");
    // Orders are counted for each parent separately: parent 0 has reached 6 here, yet this child
    // gets 1. No keyword with id 9 exists, so the parent is not required to have a row.
    StoreChild(9, u"other parent");
    EXPECT_EQ(Orders(0), "first=1 given=5 third=6\n");
    EXPECT_EQ(Orders(9), "other parent=1\n");

    // Gaps are never filled: after the largest goes, its value comes back.
    Shell("DELETE FROM KeywordList WHERE DisplayName='third';");
    // With "third" gone the largest order left is 5, so the new one is 5 + 1 = 6; the unused
    // values 2 to 4 stay unused.
    StoreChild(0, u"fourth");
    EXPECT_EQ(Orders(0), "first=1 given=5 fourth=6\n");

    auto byId = HxDBMakeCommand<HxDBSqlCommandGetKeywordByID>(2);
    ASSERT_TRUE(Run(byId));
    const HxDBKeywordData& read = byId->GetKeyword();
    EXPECT_EQ(read.KeywordID, 2);
    EXPECT_EQ(read.DisplayName, XpStringT(u"given"));
    // StoreChild passed kHxKeywordTypeFolder, which is stored and read back as 1.
    EXPECT_EQ(read.KeywordType, 1);
    EXPECT_EQ(read.ParentID, 0);
    EXPECT_EQ(read.CreateDate.GetValue(), 39569.5);
    EXPECT_EQ(read.UIOrder, 5);
    EXPECT_FALSE(read.IsHidden);
    auto none = HxDBMakeCommand<HxDBSqlCommandGetKeywordByID>(77);
    // A missing id is not an error: the run succeeds and the keyword keeps its default id of -1.
    ASSERT_TRUE(Run(none));
    EXPECT_EQ(none->GetKeyword().KeywordID, -1);
}

// Every way of naming the two ends of a relation; an end that is not found writes no relation.
TEST_F(KeywordCommandsTest, ARelationIsWrittenOnlyWhenBothEndsAreFound) {
    // The content is seeded in the stored form, so the cases below that pass /mnt/card/A.JPG match
    // only after conversion.
    Shell(
        "INSERT INTO KeywordList (KeywordID,DisplayName) VALUES (4,'Holiday');"
        "INSERT INTO Content (ContentID,FullPath) VALUES (3,'<0000ABCD00000001>/A.JPG');");
    struct Case {
        const char* what;
        HxDBCommandRef<HxDBSqlCommandSetKeywordOntoContents> command;
        int32_t contentId;  // reported; -1: no relation written
    };
    // Keyword names match without regard to case, so "holiday" and "HOLIDAY" both find "Holiday",
    // while content paths are compared with case, so a.jpg does not find A.JPG.
    Case cases[] = {
        {"content id and keyword name",
         HxDBMakeCommand<HxDBSqlCommandSetKeywordOntoContents>(3, XpStringT(u"holiday")), 3},
        {"content path and keyword id",
         HxDBMakeCommand<HxDBSqlCommandSetKeywordOntoContents>(XpStringT(u"/mnt/card/A.JPG"), 4),
         3},
        {"content path and keyword name",
         HxDBMakeCommand<HxDBSqlCommandSetKeywordOntoContents>(XpStringT(u"/mnt/card/A.JPG"),
                                                               XpStringT(u"HOLIDAY")),
         3},
        {"content path in another case",
         HxDBMakeCommand<HxDBSqlCommandSetKeywordOntoContents>(XpStringT(u"/mnt/card/a.jpg"), 4),
         -1},
        {"unknown keyword name",
         HxDBMakeCommand<HxDBSqlCommandSetKeywordOntoContents>(3, XpStringT(u"Work")), -1},
        {"unknown content path",
         HxDBMakeCommand<HxDBSqlCommandSetKeywordOntoContents>(XpStringT(u"/mnt/card/B.JPG"), 4),
         -1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Run succeeds for the unfound ends too; a caller has to look at GetContentID to learn
        // whether a relation was written.
        EXPECT_TRUE(Run(c.command));
        EXPECT_EQ(c.command->GetContentID(), c.contentId);
    }
    // The three cases that found both ends each added a row, because an existing relation is not
    // looked for. The keyword list read further down relies on these duplicates.
    EXPECT_EQ(Shell("SELECT ContentID,KeywordID FROM ContentKeywordRelation;"), "3|4\n3|4\n3|4\n");

    // The content stored from a record carries the new row's id.
    HxDBContentData record;
    // No content has this path yet, so the command inserts one. The largest ContentID is 3, which
    // makes the new id 4; that it equals the keyword id is a coincidence of the seed.
    record.FullPath = XpStringT(u"/home/u/new.jpg");
    auto stored = HxDBMakeCommand<HxDBSqlCommandSetKeywordOntoContents>(record, 4);
    ASSERT_TRUE(Run(stored));
    EXPECT_EQ(stored->GetContentID(), 4);
    EXPECT_EQ(Shell("SELECT ContentID,KeywordID FROM ContentKeywordRelation WHERE ContentID=4;"),
              "4|4\n");

    // Keywords of a content, each once however often it is related.
    auto related = HxDBMakeCommand<HxDBSqlCommandGetKeywordListRelatedToContentsID>(3);
    ASSERT_TRUE(Run(related));
    // Content 3 has three relations to keyword 4, yet the keyword is listed once.
    ASSERT_EQ(related->GetKeywords().size(), 1u);
    EXPECT_EQ(related->GetKeywords().front().DisplayName, XpStringT(u"Holiday"));
    auto unrelated = HxDBMakeCommand<HxDBSqlCommandGetKeywordListRelatedToContentsID>(99);
    ASSERT_TRUE(Run(unrelated));
    EXPECT_TRUE(unrelated->GetKeywords().empty());
    auto keywordOf = HxDBMakeCommand<HxDBSqlCommandGetKeywordIDByContentID>(4);
    ASSERT_TRUE(Run(keywordOf));
    EXPECT_EQ(keywordOf->GetKeywordID(), 4);
}

// A list stores each file once, each with its relation, in one transaction; a failing insert
// leaves neither contents nor relations behind.
TEST_F(KeywordCommandsTest, AContentListStoresEveryFileOnceWithItsRelation) {
    // Four records but three files: the third path repeats the first, and the fourth differs from
    // it only in case.
    std::list<HxDBContentData> contents(4);
    const char16_t* paths[] = {u"/mnt/card/a.jpg", u"/mnt/card/b.jpg", u"/mnt/card/a.jpg",
                               u"/mnt/card/A.jpg"};
    int i = 0;
    for (HxDBContentData& c : contents) {
        c.FullPath = XpStringT(paths[i++]);
    }
    ASSERT_TRUE(Run(HxDBMakeCommand<HxDBSqlCommandSetContentList>(contents, 6)));
    // The second "a.jpg" is the same file; "A.jpg" is another one.
    EXPECT_EQ(Shell("SELECT c.ContentID,c.FullPath,r.KeywordID FROM Content c JOIN "
                    "ContentKeywordRelation r ON r.ContentID=c.ContentID ORDER BY 1;"),
              "1|<0000ABCD00000001>/a.jpg|6\n2|<0000ABCD00000001>/b.jpg|6\n"
              "3|<0000ABCD00000001>/A.jpg|6\n");

    // The trigger lets c.jpg in and refuses d.jpg, so the list fails only after its first file has
    // been inserted.
    Shell(
        "CREATE TRIGGER refuse BEFORE INSERT ON Content WHEN NEW.FullPath LIKE '%/d.jpg' "
        "BEGIN SELECT RAISE(ABORT,'no'); END;");
    std::list<HxDBContentData> more(2);
    more.front().FullPath = XpStringT(u"/mnt/card/c.jpg");
    more.back().FullPath = XpStringT(u"/mnt/card/d.jpg");
    // RAISE(ABORT) undoes just the statement that failed. The row of c.jpg can disappear only if
    // the command rolls back its whole transaction.
    EXPECT_FALSE(Run(HxDBMakeCommand<HxDBSqlCommandSetContentList>(more, 6)));
    // Still the three contents and three relations from the first list.
    EXPECT_EQ(Counts(), "3|3|0|0|0\n");
}

TEST_F(KeywordCommandsTest, AFolderKeywordIsFoundByTheFolderPathOnly) {
    Shell(
        "INSERT INTO RegisteredFolders (FolderPath,KeywordID) VALUES "
        "('<0000ABCD00000001>/DCIM',11),('/home/u/Pics',12),('/home/u/Pics/2008',13);");
    // Only the exact path matches. A parent (/home/u), an unregistered subfolder
    // (/home/u/Pics/2008/05) and another case (/home/u/pics) all give -1, and nested folders keep
    // their own keywords 12 and 13.
    const struct {
        const char16_t* path;
        int32_t keywordId;
    } cases[] = {
        {u"/mnt/card/DCIM", 11}, {u"/home/u/Pics", 12}, {u"/home/u/Pics/2008", 13},
        {u"/home/u/pics", -1},   {u"/home/u", -1},      {u"/home/u/Pics/2008/05", -1},
        {u"/home/u/Other", -1},
    };
    for (const auto& c : cases) {
        auto lookup =
            HxDBMakeCommand<HxDBSqlCommandGetKeywordIDInRegisteredFolder>(XpStringT(c.path));
        ASSERT_TRUE(Run(lookup));
        EXPECT_EQ(lookup->GetKeywordID(), c.keywordId) << XpToUtf8(XpStringT(c.path));
    }
}

// The readers of single keywords by id or name, the whole list, the folder keywords with their
// folders, and the hidden flag, compared with what the shell reads and writes.
TEST_F(KeywordCommandsTest, KeywordsAreReadByIdNameAndFolderAndHiddenByFlag) {
    // The seed has one row for each reason to be left out of the folder list: Tag has a folder row
    // but type 2, and Orphan has type 1 but no folder row.
    Shell(
        "INSERT INTO KeywordList (KeywordID,DisplayName,KeywordType,ParentID,CreateDate,UIOrder,"
        "IsHidden,Comment) VALUES (3,'DCIM',1,0,39569.5,2,0,'c3'),(5,'Pics \u00C4',1,0,39570.25,"
        "1,1,''),(8,'Tag',2,0,39571.0,7,0,'t'),(9,'Orphan',1,0,0.0,3,0,'');"
        "INSERT INTO RegisteredFolders (FolderPath,KeywordID,UpdateDate) VALUES "
        "('<0000ABCD00000001>/DCIM',3,39600.5),('/home/u/Pics',5,39601.75),('/home/u/Tag',8,1.0);");

    // The names differ from the stored ones in case, so the lookup by name has to ignore it. Id 42
    // and the name "none" match nothing and show the defaults, order 0 and an empty name.
    const struct {
        int32_t id;
        const char16_t* name;
        int32_t order;  // by id and by name
        const char* displayName;
    } cases[] = {
        {3, u"dcim", 2, "DCIM"},
        {5, u"PICS \u00C4", 1, "Pics \u00C4"},
        {8, u"tag", 7, "Tag"},
        {42, u"none", 0, ""},
    };
    for (const auto& c : cases) {
        auto byId = HxDBMakeCommand<HxDBSqlCommandGetKeywordIUOrder>(c.id);
        auto byName = HxDBMakeCommand<HxDBSqlCommandGetKeywordIUOrder>(XpStringT(c.name));
        auto name = HxDBMakeCommand<HxDBSqlCommandGetKeywordName>(c.id);
        // The three runs are joined in one condition, so a failure of one of them ends the test
        // before its result is read.
        ASSERT_TRUE(Run(byId) && Run(byName) && Run(name));
        EXPECT_EQ(byId->GetUIOrder(), c.order) << c.id;
        EXPECT_EQ(byName->GetUIOrder(), c.order) << c.id;
        EXPECT_EQ(XpToUtf8(name->GetKeywordName()), c.displayName) << c.id;
    }

    auto list = HxDBMakeCommand<HxDBSqlCommandGetKeywordList>();
    ASSERT_TRUE(Run(list));
    std::string rows;
    for (const HxDBKeywordData& k : list->GetKeywords()) {
        // Builds the text in the shell's own format, columns separated by | and one line for each
        // row, so one comparison covers all fields and the order of the rows.
        rows += std::to_string(k.KeywordID) + "|" + XpToUtf8(k.DisplayName) + "|" +
                std::to_string(k.KeywordType) + "|" + std::to_string(k.UIOrder) + "|" +
                (k.IsHidden ? "1" : "0") + "|" + XpToUtf8(k.Comment) + "\n";
    }
    EXPECT_EQ(rows, Shell("SELECT KeywordID,DisplayName,KeywordType,UIOrder,IsHidden,Comment "
                          "FROM KeywordList;"));

    // Only folder keywords with a folder row; the folder path back in its local form.
    auto withFolders = HxDBMakeCommand<HxDBSqlCommandGetKeywordWithFolderInfoList>();
    ASSERT_TRUE(Run(withFolders));
    rows.clear();
    for (const HxDBKeywordDataWithFolderInfo& k : withFolders->GetKeywords()) {
        char updated[32];
        // Two fixed decimals keep the expected text independent of how a double is printed by
        // default: 39600.5 becomes 39600.50.
        std::snprintf(updated, sizeof updated, "%.2f", k.FolderUpdateDate.GetValue());
        rows += std::to_string(k.KeywordID) + "|" + XpToUtf8(k.DisplayName) + "|" + updated + "|" +
                XpToUtf8(k.FolderPath) + "\n";
    }
    EXPECT_EQ(rows, "3|DCIM|39600.50|/mnt/card/DCIM\n5|Pics \u00C4|39601.75|/home/u/Pics\n");

    // Both directions are needed: keyword 3 was seeded visible and gets hidden, keyword 5 was
    // seeded hidden and gets shown. Keywords 8 and 9 must keep their 0.
    ASSERT_TRUE(Run(HxDBMakeCommand<HxDBSqlCommandUpdateKeywordHidden>(3, true)));
    ASSERT_TRUE(Run(HxDBMakeCommand<HxDBSqlCommandUpdateKeywordHidden>(5, false)));
    EXPECT_EQ(Shell("SELECT group_concat(KeywordID || '=' || IsHidden, ' ') FROM KeywordList;"),
              "3=1 5=0 8=0 9=0\n");
}

}  // namespace
