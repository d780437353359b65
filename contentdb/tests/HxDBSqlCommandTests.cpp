/*
 * Tests the layer below the single commands: how a command is run on a DBAccessCore, which calls
 * follow a run, how texts and paths reach the statement, and how rows become collections. Each
 * command test gets its own database file with two small tables, which the sqlite3 helper seeds
 * and inspects beside the core's connection. The last two tests need no database; they check the
 * conversion between UTF-8 and XpStringT and the functions that put SQL text together.
 */
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "contentdb/DBAccessCore.h"
#include "contentdb/HxDBProcessor.h"
#include "contentdb/HxDBSqlCommand.h"
#include "contentdb/HxDBSqlCommands.h"
#include "contentdb/HxPathConverter.h"
#include "contentdb/HxSqlComposer.h"
#include "contentdb/tests/ContentDbTestSupport.h"

using contentdb_test::Sqlite3;
using contentdb_test::TempDir;

namespace {

// Runs commands on a core directly, as the database thread does.
class CommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The tables are created from outside before the core opens the file, so the commands find
        // them from the first run.
        Sqlite3(File(),
                "CREATE TABLE Content (ContentID integer PRIMARY KEY, FullPath text);"
                "CREATE TABLE ContentKeywordRelation (RelationID integer PRIMARY KEY, "
                "ContentID integer, KeywordID integer);");
        ASSERT_TRUE(core_.Open());
    }
    // The path converter is a global setting. Putting back an empty pointer after each test keeps
    // the converter of one test from changing the paths of the next.
    void TearDown() override { HxSetPathConverter(XpSharedPtr<IHxPathConverter>()); }

    std::string File() const { return dir_.File("commands.db"); }

    TempDir dir_;
    // Declared after dir_ on purpose: its initializer uses dir_, and members are destroyed in
    // reverse order, so the core is gone before the directory is.
    DBAccessCore core_{XpFromUtf8(dir_.File("commands.db"))};
};

// Records the calls that follow a successful Execute.
template <typename Base>
class Observed : public Base {
  public:
    using Base::Base;
    // Counts first and then passes the call on, so the observed command still behaves like its
    // base class.
    void OnExecuted(SQLiteDB::SQLiteConnection& connection) override {
        ++executed;
        Base::OnExecuted(connection);
    }
    bool OnSubCommandDone(HxDBSqlCommand* sub) override {
        ++subCommandsDone;
        return Base::OnSubCommandDone(sub);
    }
    int executed = 0;
    int subCommandsDone = 0;
};

TEST_F(CommandTest, AQueryThatFindsNoRowKeepsItsDefaultAndSkipsTheFollowUpCalls) {
    Sqlite3(File(), "INSERT INTO ContentKeywordRelation VALUES (1, 7, 42);");
    // Content 7 has a relation and content 8 has none. The third value is the expected number of
    // follow-up calls, which is the same for the query and for its parent.
    for (const auto& [contentId, keywordId, calls] :
         std::vector<std::tuple<int32_t, int32_t, int>>{{7, 42, 1}, {8, -1, 0}}) {
        // The parent is not run itself. It is there to receive OnSubCommandDone when the query
        // added to it finishes.
        auto parent = HxDBMakeCommand<Observed<HxDBSqlCommand>>();
        auto query = HxDBMakeCommand<Observed<HxDBSqlCommandGetKeywordIDByContentID>>(contentId);
        parent->AddSubCommand(query.Get());
        // Finding no row counts as success; only the default -1 and the missing calls distinguish
        // it from a hit.
        EXPECT_TRUE(core_.RunCommand(query.Get()));
        EXPECT_EQ(query->GetKeywordID(), keywordId);
        EXPECT_EQ(query->executed, calls);
        EXPECT_EQ(parent->subCommandsDone, calls);
    }
}

TEST_F(CommandTest, ContentCountAndIdByPath) {
    auto empty = HxDBMakeCommand<HxDBSqlCommandGetContentCount>();
    EXPECT_TRUE(core_.RunCommand(empty.Get()));
    EXPECT_EQ(empty->GetCount(), 0);

    Sqlite3(File(),
            "INSERT INTO Content VALUES (5, '/home/u/Pics/IMG_0001.JPG'), "
            "(6, '/home/u/Pics/IMG_0002.JPG');");
    auto count = HxDBMakeCommand<HxDBSqlCommandGetContentCount>();
    EXPECT_TRUE(core_.RunCommand(count.Get()));
    EXPECT_EQ(count->GetCount(), 2);

    // The last path is the beginning of a stored one, so a prefix is not enough for a match.
    const std::pair<const char16_t*, int32_t> lookups[] = {
        {u"/home/u/Pics/IMG_0002.JPG", 6},  {u"/home/u/Pics/IMG_0001.JPG", 5},
        {u"/home/u/pics/img_0001.jpg", -1},  // another name: paths are compared with case
        {u"/home/u/Pics/IMG_0003.JPG", -1}, {u"/home/u/Pics/IMG_0002.JP", -1},
    };
    for (const auto& [path, id] : lookups) {
        auto query = HxDBMakeCommand<HxDBSqlCommandGetContentsID>(XpStringT(path));
        EXPECT_TRUE(core_.RunCommand(query.Get()));
        EXPECT_EQ(query->GetContentID(), id) << XpToUtf8(XpStringT(path));
    }
}

// A converter that stores "/media/card" as a volume form.
class CardConverter : public IHxPathConverter {
  public:
    // Paths outside the card pass through both directions unchanged.
    XpStringT ToStoredPath(const XpStringT& path) const override {
        return Replace(path, u"/media/card", u"<0000ABCD00000001>");
    }
    XpStringT ToLocalPath(const XpStringT& text) const override {
        return Replace(text, u"<0000ABCD00000001>", u"/media/card");
    }

  private:
    static XpStringT Replace(const XpStringT& text, const char16_t* from, const char16_t* to) {
        const XpStringT prefix(from);
        if (text.Left(prefix.GetLength()) != prefix) {
            return text;
        }
        // Swaps only the prefix: "/media/card/DCIM/A.JPG" has 22 characters and the prefix 11, so
        // the last 11, "/DCIM/A.JPG", are kept behind the new prefix.
        return XpStringT(to) + text.Right(text.GetLength() - prefix.GetLength());
    }
};

TEST_F(CommandTest, PathsAreLookedUpInTheirStoredForm) {
    Sqlite3(File(), "INSERT INTO Content VALUES (9, '<0000ABCD00000001>/DCIM/A.JPG');");
    // Installed before the command is created, so the path given to the command already meets the
    // converter.
    HxSetPathConverter(XpSharedPtr<IHxPathConverter>(XpMakeShared<CardConverter>()));
    auto query = HxDBMakeCommand<HxDBSqlCommandGetContentsID>(XpStringT(u"/media/card/DCIM/A.JPG"));
    EXPECT_TRUE(core_.RunCommand(query.Get()));
    EXPECT_EQ(query->GetContentID(), 9);
    // The command holds the converted path as its parameter, not the one it was given.
    EXPECT_EQ(query->GetParameter(), XpStringT(u"<0000ABCD00000001>/DCIM/A.JPG"));
}

TEST_F(CommandTest, TextsAreBoundAsParametersNeverPasted) {
    // The doubled quote is SQL's way to write one quote, so the stored path is exactly the text
    // the query passes below. Pasted into a statement, that quote would end the literal early;
    // bound as a parameter it is compared as it is.
    Sqlite3(File(), "INSERT INTO Content VALUES (1, 'x''); DROP TABLE Content; --');");
    auto query =
        HxDBMakeCommand<HxDBSqlCommandGetContentsID>(XpStringT(u"x'); DROP TABLE Content; --"));
    EXPECT_TRUE(core_.RunCommand(query.Get()));
    EXPECT_EQ(query->GetContentID(), 1);
    EXPECT_EQ(Sqlite3(File(), "SELECT count(*) FROM Content;"), "1\n");
}

TEST_F(CommandTest, OnlyTheFirstStatementOfATextRuns) {
    // The second insert is dropped without an error, so a caller that needs two statements has to
    // run two commands.
    auto twice = HxDBMakeCommand<HxDBCustomUTF8SqlCommand>(
        "INSERT INTO Content VALUES (1, 'a'); INSERT INTO Content VALUES (2, 'b')");
    EXPECT_TRUE(core_.RunCommand(twice.Get()));
    EXPECT_EQ(Sqlite3(File(), "SELECT group_concat(ContentID) FROM Content;"), "1\n");
}

TEST_F(CommandTest, ACommandWithoutTextDoesNothingAndSucceeds) {
    // The cast is needed because all elements of the braced list must have the same type, and a
    // bare nullptr has its own.
    for (const char* text : {static_cast<const char*>(nullptr), "", "  -- nothing"}) {
        auto command = HxDBMakeCommand<Observed<HxDBCustomUTF8SqlCommand>>(text);
        EXPECT_TRUE(core_.RunCommand(command.Get()));
        // Unlike a query that finds no row, a command with nothing to execute does get its
        // OnExecuted call.
        EXPECT_EQ(command->executed, 1);
    }
}

TEST_F(CommandTest, AFailingStatementFailsTheCommand) {
    // The table has no column "nope", so the statement fails when SQLite prepares it, and
    // OnExecuted is not called.
    auto broken = HxDBMakeCommand<Observed<HxDBCustomUTF8SqlCommand>>("SELECT nope FROM Content");
    EXPECT_FALSE(core_.RunCommand(broken.Get()));
    EXPECT_EQ(broken->executed, 0);
}

// Joins two bases: one supplies the statement from a text, the other collects the rows. The
// element type decides how a row is read, here two integer columns as one pair.
class PairsCommand
    : public HxDBCustomUTF8SqlCommand,
      public HxDBProcessorGetObjectCollection<std::vector<std::pair<int32_t, int32_t>>> {
  public:
    using HxDBCustomUTF8SqlCommand::HxDBCustomUTF8SqlCommand;
};

// With a map the first column becomes the key and the next two form the pair. A multimap is used
// because several rows may share a key.
class MapCommand
    : public HxDBCustomUTF8SqlCommand,
      public HxDBProcessorGetObjectCollection<std::multimap<int32_t, std::pair<int32_t, int32_t>>> {
  public:
    using HxDBCustomUTF8SqlCommand::HxDBCustomUTF8SqlCommand;
};

// Here a row is a single text column.
class TextsCommand : public HxDBCustomUTF8SqlCommand,
                     public HxDBProcessorGetObjectCollection<std::vector<XpStringT>> {
  public:
    using HxDBCustomUTF8SqlCommand::HxDBCustomUTF8SqlCommand;
};

// Collections read every row; a row that fails to step fails the command instead of cutting the
// collection short.
TEST_F(CommandTest, CollectionsTakeEveryRow) {
    // Keyword 1 has contents 10 and 11, keyword 2 has content 10 again, and content 11 has no
    // path.
    Sqlite3(File(),
            "INSERT INTO ContentKeywordRelation VALUES (1, 10, 1), (2, 11, 1), (3, 10, 2);"
            "INSERT INTO Content VALUES (10, '/a/\xC3\x84.jpg'), (11, NULL);");
    auto pairs = HxDBMakeCommand<PairsCommand>(
        "SELECT ContentID, KeywordID FROM ContentKeywordRelation ORDER BY RelationID");
    EXPECT_TRUE(core_.RunCommand(pairs.Get()));
    EXPECT_EQ(pairs->GetCollection(),
              (std::vector<std::pair<int32_t, int32_t>>{{10, 1}, {11, 1}, {10, 2}}));

    auto map = HxDBMakeCommand<MapCommand>(
        "SELECT KeywordID, ContentID, RelationID FROM ContentKeywordRelation");
    EXPECT_TRUE(core_.RunCommand(map.Get()));
    EXPECT_EQ(map->GetCollection().count(1), 2u);
    // The row (2, 10, 3) is split into key 2 and the pair of content 10 and relation 3.
    EXPECT_EQ(map->GetCollection().find(2)->second, std::make_pair(10, 3));

    auto texts = HxDBMakeCommand<TextsCommand>("SELECT FullPath FROM Content ORDER BY ContentID");
    EXPECT_TRUE(core_.RunCommand(texts.Get()));
    // A NULL path is read as an empty string and still takes its place in the collection.
    EXPECT_EQ(texts->GetCollection(),
              (std::vector<XpStringT>{XpStringT(u"/a/\u00C4.jpg"), XpStringT()}));

    // abs() of the smallest integer fails the step of the last row.
    Sqlite3(File(), "INSERT INTO ContentKeywordRelation VALUES (4, 12, -9223372036854775808);");
    auto broken = HxDBMakeCommand<PairsCommand>(
        "SELECT ContentID, abs(KeywordID) FROM ContentKeywordRelation ORDER BY RelationID");
    EXPECT_FALSE(core_.RunCommand(broken.Get()));
}

TEST(HxUtf8Test, Conversions) {
    // The cast selects the overload for a pointer; a null pointer gives an empty text in both
    // directions.
    EXPECT_EQ(HxToUtf8(static_cast<const char16_t*>(nullptr)), "");
    EXPECT_EQ(HxFromUtf8(nullptr), XpStringT());
    EXPECT_EQ(HxFromUtf8("\xC3\x84"), XpStringT(u"\u00C4"));
    // The second character takes two UTF-16 units but must become a single four-byte sequence, not
    // one sequence for each unit.
    EXPECT_EQ(HxToUtf8(XpStringT(u"\u00C4\U0001F600")), "\xC3\x84\xF0\x9F\x98\x80");
    // A Latin-1 file name from a memory card survives the way into the database and back.
    EXPECT_EQ(HxToUtf8(HxFromUtf8("/card/\xC4pfel.jpg")), "/card/\xC4pfel.jpg");
    // The second argument limits how much of the input is read.
    EXPECT_EQ(HxFromUtf8("abc", 2), XpStringT(u"ab"));
}

TEST(HxSqlComposerTest, OperationsAndTerms) {
    // Only the built text is compared; nothing is executed. The last argument of HxSqlIn and
    // HxSqlInSelect negates the test, and that of HxSqlCreateTableAs makes the table temporary.
    // HxSqlInSelect adds no parentheses, so it can name a table directly.
    const std::pair<std::string, std::string> cases[] = {
        {HxSqlIn("ContentID", "1,2,3", false), "ContentID IN (1,2,3)"},
        {HxSqlIn("ContentID", "1,2,3", true), "ContentID NOT IN (1,2,3)"},
        {HxSqlInSelect("FolderID", "temp_folders", false), "FolderID IN temp_folders"},
        {HxSqlInSelect("FolderID", "temp_folders", true), "FolderID NOT IN temp_folders"},
        {HxSqlCreateTableAs("temp_contents", "SELECT ContentID FROM Content", true),
         "CREATE TEMP TABLE temp_contents AS SELECT ContentID FROM Content"},
        {HxSqlCreateTableAs("t", "SELECT 1", false), "CREATE TABLE t AS SELECT 1"},
        {HxSqlAnd("a", "b"), "a AND b"},
        {HxSqlEqual("ContentID", "?1"), "ContentID==?1"},
        {HxSqlNot("a"), "NOT a"},
        {HxSqlAs("KeywordList", "Keyword"), "KeywordList AS Keyword"},
        {HxSqlDeleteFrom("Content", "ContentID==?1"), "DELETE FROM Content WHERE ContentID==?1"},
        {HxSqlDropTable("temp_contents"), "DROP TABLE temp_contents"},
        {HxSqlCall(kHxSqlStricmp, "FullPath,?1"), "stricmp(FullPath,?1)"},
        {HxSqlParameterText(12), "?12"},
        {HxSqlIntegerList({7, 12, -1}), "7,12,-1"},
        {(HxSqlAssignment{"Ranking", "?1"}).ToText(), "Ranking=?1"},
    };
    for (const auto& [built, expected] : cases) {
        EXPECT_EQ(built, expected);
    }
    // A name with an alias has two uses: the FROM clause needs "KeywordList AS Keyword", while
    // columns are written with the alias alone.
    const HxSqlName keyword("KeywordList", "Keyword");
    EXPECT_EQ(keyword.from, "KeywordList AS Keyword");
    // Column 5 of KeywordList is UIOrder. Qualifying it changes the text but keeps the position.
    const HxSqlColumn qualified =
        HxSqlQualifiedColumn(keyword, HxSqlSchemaColumn(HxSqlTableId::kKeywordList, 5));
    EXPECT_EQ(qualified.text, "Keyword.UIOrder");
    EXPECT_EQ(qualified.position, 5);
    EXPECT_EQ(HxSqlParameter(3).number, 3);
}

}  // namespace
