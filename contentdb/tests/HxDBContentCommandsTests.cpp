/*
 * Runs the content commands against a real SQLite database and checks them from two sides: what a
 * command hands back, and what the SQLite shell reads from or writes into the same tables. The
 * fixture inserts records and runs enumerations for the tests, and the collector keeps streamed
 * records so that they can be compared like those from the collection commands. Paths on the card
 * are given as /mnt/card/... but stored as <0000ABCD00000001>/..., so tests that go through the
 * shell use the stored form and those that go through a command use the local one. Many steps
 * build on the rows left by the step before, so their order within a test matters.
 */
#include <cstdio>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "contentdb/AddBbContents.h"
#include "contentdb/HxDBContentQueries.h"
#include "contentdb/HxDBContentUpdates.h"
#include "contentdb/HxDBSqlCommands.h"
#include "contentdb/tests/ContentDbTestSupport.h"

using contentdb_test::DatabaseTest;
using contentdb_test::FolderList;
using contentdb_test::MakeFolderList;

namespace {

// A record with every field set, its paths on the card, a size above 4 GiB, and texts that begin
// like a stored path without being one.
HxDBContentData FullRecord() {
    // 6442450945 is 6 GiB plus 1, so a size cut to 32 bits would come back as a different number.
    // The kinds 0x80000003 and 0x80000002 have the top bit set and become negative as int32_t.
    // Side files 1 and 4 lie on the card, 2 lies outside it, and 3 and 5 are empty with the
    // unknown kind, so one record covers translated, untouched and empty paths. Later tests rely
    // on these values, among them ranking 4, size 4000 by 3000 and ISO 200.
    return HxDBContentData(
        5, 0x10000101, XpStringT(u"/mnt/card/DCIM/100KIVO/A.JPG"), 6442450945LL,
        XpDateTime(39569.5), XpDateTime(39568.25), XpDateTime(39570.75), 35.5, 139.25, 4, 4000,
        3000, 1, 250, 200, 25, 6.3, 2.8, XpStringT(u"<0000ABCD00000001>Make"),
        XpStringT(u"Model \u00C4"), XpStringT(u"/mnt/card/DCIM/100KIVO/A.THM"), 0x10000105,
        XpStringT(u"/home/u/side.moff"), static_cast<int32_t>(0x80000003u), XpStringT(),
        kHxFileTypeUnknown, XpStringT(u"<0000ABCD00000001> comment"), 1, 2, 12.5,
        XpStringT(u"/mnt/card/x.modd"), static_cast<int32_t>(0x80000002u), XpStringT(),
        kHxFileTypeUnknown);
}

// ContentID is left out, because the database numbers the row itself: FullRecord carries 5 but is
// stored as 1. Callers check the id on its own. Doubles are compared exactly, without a tolerance,
// so they must survive storage unchanged. EXPECT rather than ASSERT lets one run report each field
// that differs.
void ExpectSameRecord(const HxDBContentData& a, const HxDBContentData& b) {
    EXPECT_EQ(a.ContentType, b.ContentType);
    EXPECT_EQ(a.FullPath, b.FullPath);
    EXPECT_EQ(a.FileSize, b.FileSize);
    EXPECT_EQ(a.Date.GetValue(), b.Date.GetValue());
    EXPECT_EQ(a.CreateDate.GetValue(), b.CreateDate.GetValue());
    EXPECT_EQ(a.UpdateDate.GetValue(), b.UpdateDate.GetValue());
    EXPECT_EQ(a.GeoPosition, b.GeoPosition);
    EXPECT_EQ(a.Ranking, b.Ranking);
    EXPECT_EQ(a.Width, b.Width);
    EXPECT_EQ(a.Height, b.Height);
    EXPECT_EQ(a.ExposureTimeNumerator, b.ExposureTimeNumerator);
    EXPECT_EQ(a.ExposureTimeDenominator, b.ExposureTimeDenominator);
    EXPECT_EQ(a.ISO, b.ISO);
    EXPECT_EQ(a.Flash, b.Flash);
    EXPECT_EQ(a.FocalLength, b.FocalLength);
    EXPECT_EQ(a.FNumber, b.FNumber);
    EXPECT_EQ(a.Make, b.Make);
    EXPECT_EQ(a.Model, b.Model);
    EXPECT_EQ(a.Comment, b.Comment);
    EXPECT_EQ(a.StatusFlag, b.StatusFlag);
    EXPECT_EQ(a.Mark, b.Mark);
    EXPECT_EQ(a.Duration, b.Duration);
    // The side files are compared as pairs of path and kind, by position, so a file that moved to
    // another slot counts as a difference even if path and kind are right.
    const HxDBSubFiles sa = HxDBGetSubFiles(a);
    const HxDBSubFiles sb = HxDBGetSubFiles(b);
    for (size_t i = 0; i < sa.size(); ++i) {
        EXPECT_EQ(sa[i].first, sb[i].first) << "side file " << i + 1;
        EXPECT_EQ(sa[i].second, sb[i].second) << "side file " << i + 1;
    }
}

// Keeps what an enumeration streams.
class Collector : public IHxContentsParent {
  public:
    void ReserveChildren(int32_t count) override { reserved = count; }
    // The record arrives by reference and is copied into the vector, so the tests can still read
    // it after the enumeration has ended. Returning kGoOn lets the enumeration run through to its
    // last row.
    HxEnumerationStep AppendContent(const HxDBContentData& content) override {
        contents.push_back(content);
        return HxEnumerationStep::kGoOn;
    }
    // Starts at -1, which no row count can be, so a test can tell an enumeration that announced 0
    // rows from one that never called ReserveChildren.
    int32_t reserved = -1;
    std::vector<HxDBContentData> contents;
};

class ContentCommandsTest : public DatabaseTest {
  protected:
    // Uses EXPECT_TRUE because the ASSERT macros return without a value and so cannot stand in a
    // function that returns one. After a failed insert the test is marked as failed but goes on
    // with whatever id the command holds.
    int32_t Insert(const HxDBContentData& content) {
        auto insert = HxDBMakeCommand<HxDBSqlCommandSetContents>(content);
        EXPECT_TRUE(Run(insert));
        return insert->GetContentID();
    }
    template <typename Enumerator>
    XpSharedPtr<Collector> Enumerate(Enumerator* command) {
        // An enumerator passes its rows to a receiver instead of collecting them, so it goes
        // through RunManualQuery with AddBbContents as the link to the collector. The shared
        // pointer is returned to let the test look at both the announced count and the streamed
        // records.
        XpSharedPtr<Collector> collector = XpMakeShared<Collector>();
        EXPECT_TRUE(manager_.GetAccessThread()->RunManualQuery(command, AddBbContents(collector)));
        return collector;
    }
};

TEST_F(ContentCommandsTest, AFullRecordRoundTripsWithItsPathsStoredDriveIndependently) {
    const HxDBContentData record = FullRecord();
    // SQLite numbers the row itself; the record's ContentID is not written.
    EXPECT_EQ(Insert(record), 1);

    // What the file holds, read by the shell: paths in the stored form, texts as given, the size
    // in 64 bits, side-file kinds as signed 32-bit values.
    EXPECT_EQ(Shell("SELECT ContentID,FullPath,FileSize,datetime(Date+2415018.5),Make,Comment,"
                    "SubFilePath1,SubFileType2,SubFilePath4,SubFileType4 "
                    "FROM Content;"),
              "1|<0000ABCD00000001>/DCIM/100KIVO/A.JPG|6442450945|2008-05-01 12:00:00|"
              "<0000ABCD00000001>Make|<0000ABCD00000001> comment|"
              "<0000ABCD00000001>/DCIM/100KIVO/A.THM|-2147483645|<0000ABCD00000001>/x.modd|"
              "-2147483646\n");

    // The same row is now read back in three ways, as a single record, as a collection and as a
    // stream. Each has to turn the stored card prefix back into /mnt/card for the comparison with
    // the original record to hold.
    auto one = HxDBMakeCommand<HxDBSqlCommandGetContent>(1);
    ASSERT_TRUE(Run(one));
    EXPECT_EQ(one->GetContent().ContentID, 1);
    ExpectSameRecord(one->GetContent(), record);

    auto all = HxDBMakeCommand<HxDBSqlCommandGetAllContents>();
    ASSERT_TRUE(Run(all));
    ASSERT_EQ(all->GetCollection().size(), 1u);
    ExpectSameRecord(all->GetCollection()[0], record);

    auto enumerator = HxDBMakeCommand<HxDBSqlCommandGetAllContentsEnumerator>();
    const XpSharedPtr<Collector> streamed = Enumerate(enumerator.Get());
    EXPECT_EQ(streamed->reserved, 1);
    ASSERT_EQ(streamed->contents.size(), 1u);
    ExpectSameRecord(streamed->contents[0], record);

    // Looked up by path with case (a name differing in case is another file); a missing id
    // keeps every default.
    auto byPath = HxDBMakeCommand<HxDBSqlCommandGetContentsID>(record.FullPath);
    ASSERT_TRUE(Run(byPath));
    EXPECT_EQ(byPath->GetContentID(), 1);
    auto otherCase =
        HxDBMakeCommand<HxDBSqlCommandGetContentsID>(XpStringT(u"/mnt/card/dcim/100kivo/a.jpg"));
    ASSERT_TRUE(Run(otherCase));
    EXPECT_EQ(otherCase->GetContentID(), -1);
    // An id without a row is not an error: the command succeeds, and ContentID -1 is how a caller
    // recognises that nothing was found.
    auto missing = HxDBMakeCommand<HxDBSqlCommandGetContent>(2);
    ASSERT_TRUE(Run(missing));
    EXPECT_EQ(missing->GetContent().ContentID, -1);
    ExpectSameRecord(missing->GetContent(), HxDBContentData());
}

// The calendar enumeration reads 25 columns (Width and Height before Ranking, no EXIF values or
// texts); grouping its records by the day taken gives what the shell's date() gives.
TEST_F(ContentCommandsTest, TheCalendarEnumerationGroupsByTheDayTaken) {
    // These are days since 1899-12-30 with the time as the fraction. 39569 is 2008-05-01, so the
    // values fall on four days: two on 2008-05-01, one on 2008-05-02, three on 2008-06-01 (39600,
    // with exact midnight among them) and one on 2009-07-06. The values for 39600 are out of time
    // order, so the grouping cannot lean on sorted input.
    const double dates[] = {39569.25, 39569.75, 39570.5, 39600.0, 39600.875, 39600.5, 40000.125};
    for (size_t i = 0; i < std::size(dates); ++i) {
        HxDBContentData c = FullRecord();
        c.Date = XpDateTime(dates[i]);
        // Ranking and Width are tied together through i, for example 3 and 643, so that a reader
        // which mixes up the two columns, or takes them from different rows, is caught below.
        c.Ranking = static_cast<int32_t>(i);
        c.Width = 640 + static_cast<int32_t>(i);
        Insert(c);
    }
    auto calendar = HxDBMakeCommand<HxDBSqlCommandGetAllContentsEnumeratorForCalendar>();
    const XpSharedPtr<Collector> streamed = Enumerate(calendar.Get());
    ASSERT_EQ(streamed->contents.size(), std::size(dates));
    EXPECT_EQ(streamed->reserved, static_cast<int32_t>(std::size(dates)));

    // The keys are zero-padded year, month and day, so the map's text order is also date order and
    // matches the shell's ORDER BY.
    std::map<std::string, int> days;
    for (const HxDBContentData& c : streamed->contents) {
        char day[16];
        std::snprintf(day, sizeof day, "%04d-%02d-%02d", c.Date.GetYear(), c.Date.GetMonth(),
                      c.Date.GetDay());
        ++days[day];
        EXPECT_EQ(c.Width, 640 + c.Ranking);
        EXPECT_EQ(c.Height, 3000);
        EXPECT_EQ(c.FullPath, XpStringT(u"/mnt/card/DCIM/100KIVO/A.JPG"));
        EXPECT_EQ(c.SubFilePath4, XpStringT(u"/mnt/card/x.modd"));
        EXPECT_EQ(c.Duration, 12.5);
        // The stored rows do hold ISO 200, an FNumber, a Make and a Comment. Finding the defaults
        // here shows that this enumeration leaves those columns unread, so callers must not take
        // the values as the content's own.
        EXPECT_EQ(c.ISO, -1);
        EXPECT_EQ(c.FNumber, -1.0);
        EXPECT_TRUE(c.Make.IsEmpty());
        EXPECT_TRUE(c.Comment.IsEmpty());
    }
    std::string grouped;
    for (const auto& [day, count] : days) {
        grouped += day + "|" + std::to_string(count) + "\n";
    }
    EXPECT_EQ(grouped, Shell("SELECT date(Date+2415018.5),COUNT(*) FROM Content GROUP BY 1 "
                             "ORDER BY 1;"));
}

// The keyword's enumeration counts relation rows; a relation to a deleted content is counted
// but streams nothing. The keyword queries see the same contents.
TEST_F(ContentCommandsTest, AKeywordEnumerationCountsRelationsAndStreamsExistingContents) {
    // Keyword 7 has three relations, to contents 1, 2 and 99, of which 99 has no Content row.
    // Keyword 8 has contents 3 and 1, which share a type but differ in ranking. The shell takes
    // the types as signed decimals: 268435713 is 0x10000101 and -2147471103 is 0x80003101.
    Shell(
        "INSERT INTO Content (ContentID,ContentType,Ranking,FullPath) VALUES "
        "(1,268435713,3,'/p/1.jpg'),(2,-2147471103,5,'/p/2.mts'),(3,268435713,1,'/q/3.jpg');"
        "INSERT INTO ContentKeywordRelation (ContentID,KeywordID) VALUES (1,7),(2,7),(99,7),"
        "(3,8),(1,8);");
    auto byKeyword = HxDBMakeCommand<HxDBSqlCommandGetContentsEnumeratorByKeyword>(7);
    const XpSharedPtr<Collector> streamed = Enumerate(byKeyword.Get());
    // The row count is 3 while two records arrive, so it serves as an upper bound for the stream
    // and not as the number of records to expect.
    EXPECT_EQ(byKeyword->GetRowCount(), 3);
    ASSERT_EQ(streamed->contents.size(), 2u);
    EXPECT_EQ(streamed->contents[0].FullPath, XpStringT(u"/p/1.jpg"));
    EXPECT_EQ(streamed->contents[1].FullPath, XpStringT(u"/p/2.mts"));

    auto pairs = HxDBMakeCommand<HxDBSqlCommandGetContentTypeAndRankingListbyKeyword>(7);
    ASSERT_TRUE(Run(pairs));
    // Each pair is content type first, ranking second. Content 99 adds no pair, since it has no
    // row to take them from.
    EXPECT_EQ(pairs->GetCollection(),
              (std::list<std::pair<int32_t, int32_t>>{{0x10000101, 3},
                                                      {static_cast<int32_t>(0x80003101u), 5}}));

    auto map = HxDBMakeCommand<HxDBSqlCommandGetContentTypeAndRankingMapForKeyword>();
    ASSERT_TRUE(Run(map));
    // One entry per keyword and type with its highest ranking: the relation to 99 has no
    // content, and content 1 counts under both keywords.
    using Entry = std::pair<const int32_t, std::pair<int32_t, int32_t>>;
    const std::vector<Entry> entries(map->GetCollection().begin(), map->GetCollection().end());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].first, 7);
    EXPECT_EQ(entries[1].first, 7);
    using Pairs = std::set<std::pair<int32_t, int32_t>>;
    // Both entries of keyword 7 have the same key, and the order of their types is not part of
    // what is checked. Putting them into a set compares them whichever comes first.
    const Pairs seven{entries[0].second, entries[1].second};
    EXPECT_EQ(seven, (Pairs{{0x10000101, 3}, {static_cast<int32_t>(0x80003101u), 5}}));
    EXPECT_EQ(entries[2], (Entry{8, {0x10000101, 3}}));  // contents 3 (ranking 1) and 1 (3)
}

// Only the registered folder's own contents, appended behind what the vector held; twice in a row
// works (the temporary table is gone after each run).
TEST_F(ContentCommandsTest, TheContentsOfAFolderAreAppendedAndOnlyItsOwn) {
    Shell(
        "INSERT INTO RegisteredFolders (FolderPath,KeywordID) VALUES "
        "('<0000ABCD00000001>/DCIM',1),('<0000ABCD00000001>/DCIM/100KIVO',2);"
        "INSERT INTO Content (ContentID,FullPath) VALUES (1,'<0000ABCD00000001>/DCIM/a.jpg'),"
        "(2,'<0000ABCD00000001>/DCIM/100KIVO/b.jpg'),(3,'<0000ABCD00000001>/DCIM/c.jpg');"
        "INSERT INTO ContentKeywordRelation (ContentID,KeywordID) VALUES (1,1),(2,2),(3,1);");
    // Starts with one default record, so that a command that cleared or overwrote the vector would
    // be noticed. The three runs share the vector: the first adds contents 1 and 3, the other two
    // add nothing, which gives 1 + 2 = 3 elements.
    std::vector<HxDBContentData> contents(1);
    for (const char16_t* folder : {u"/mnt/card/DCIM", u"/mnt/card/dcim", u"/mnt/card/none"}) {
        auto inFolder =
            HxDBMakeCommand<HxDBSqlCommandGetContentListInFolder>(XpStringT(folder), &contents);
        ASSERT_TRUE(Run(inFolder));
    }
    // "dcim" is another folder than "DCIM" (and not registered): it adds nothing.
    ASSERT_EQ(contents.size(), 3u);
    EXPECT_EQ(contents[0].ContentID, -1);  // the element that was there before
    // Content 2 is missing because its relation is to the keyword of the subfolder 100KIVO, which
    // is registered on its own. A folder's list does not reach down into its subfolders.
    EXPECT_EQ(contents[1].FullPath, XpStringT(u"/mnt/card/DCIM/a.jpg"));
    EXPECT_EQ(contents[2].FullPath, XpStringT(u"/mnt/card/DCIM/c.jpg"));
}

// A file change writes FileSize, UpdateDate, Date, Width and Height, and with side files all five
// pairs; a full update keeps FullPath; a ranking writes only the ranking.
TEST_F(ContentCommandsTest, UpdatesWriteOnlyTheirColumns) {
    HxDBContentData first = FullRecord();
    HxDBContentData second = FullRecord();
    second.FullPath = XpStringT(u"/home/u/b.jpg");
    Insert(first);
    Insert(second);

    std::list<HxDBContentData> changed(2);
    changed.front().ContentID = 1;
    changed.front().FileSize = 5000000000LL;
    changed.front().UpdateDate = XpDateTime(40000.5);
    changed.front().Date = XpDateTime(40000.25);
    changed.front().Width = 10;
    changed.front().Height = 20;
    // The copy has to be made before the side files are added, so that only the second record has
    // them. The two records then differ just in id and side files and show both cases of the file
    // change.
    changed.back() = changed.front();
    changed.back().ContentID = 2;
    changed.back().AddSubFile(XpStringT(u"/mnt/card/b.thm"), 0x10000105);
    changed.back().AddSubFile(XpStringT(u"/home/u/b.modd"), static_cast<int32_t>(0x80000002u));
    ASSERT_TRUE(Run(HxDBMakeCommand<HxDBSqlCommandUpdateContentsListForFile>(changed)));
    // Row 1 came without side files and keeps the stored ones. Row 2 came with two, which take
    // slots 1 and 2, while slots 3 and 4 are emptied and set to the unknown kind 16777216, so the
    // old x.modd is gone from it. ISO and Make keep their old values in both rows.
    EXPECT_EQ(Shell("SELECT ContentID,FileSize,UpdateDate,Date,Width,Height,SubFilePath1,"
                    "SubFileType1,SubFilePath2,SubFilePath3,SubFileType3,SubFilePath4,"
                    "SubFileType4,ISO,Make FROM Content ORDER BY 1;"),
              "1|5000000000|40000.5|40000.25|10|20|<0000ABCD00000001>/DCIM/100KIVO/A.THM|"
              "268435717|/home/u/side.moff||16777216|<0000ABCD00000001>/x.modd|-2147483646|200|"
              "<0000ABCD00000001>Make\n"
              "2|5000000000|40000.5|40000.25|10|20|<0000ABCD00000001>/b.thm|268435717|"
              "/home/u/b.modd||16777216||16777216|200|<0000ABCD00000001>Make\n");

    // Only the id, path and comment are set, so the other fields go out with their defaults. That
    // makes a full update destructive for a partly filled record: row 2 ends with ranking 0, ISO
    // -1 and FileSize -1, yet keeps /home/u/b.jpg instead of /elsewhere.jpg.
    HxDBContentData rewritten;
    rewritten.ContentID = 2;
    rewritten.FullPath = XpStringT(u"/elsewhere.jpg");
    rewritten.Comment = XpStringT(u"new comment");
    ASSERT_TRUE(Run(HxDBMakeCommand<HxDBSqlCommandUpdateDCFContentList>(
        std::list<HxDBContentData>{rewritten})));
    ASSERT_TRUE(Run(HxDBMakeCommand<HxDBSqlCommandUpdateContentRanking>(1, 5)));
    EXPECT_EQ(Shell("SELECT ContentID,FullPath,Ranking,ISO,Comment,FileSize FROM Content ORDER "
                    "BY 1;"),
              "1|<0000ABCD00000001>/DCIM/100KIVO/A.JPG|5|200|<0000ABCD00000001> comment|"
              "5000000000\n"
              "2|/home/u/b.jpg|0|-1|new comment|-1\n");
}

// Deleting one content removes its relations and scenes with it; a list delete writes the ids
// into its three texts, and an empty list deletes nothing and succeeds.
TEST_F(ContentCommandsTest, DeletesTakeTheRelationsAndScenesWithTheContent) {
    // The tables are filled unevenly on purpose: content 1 has two scenes, 7 and 13 have one, and
    // 2 and 12 have none. Deletes thus meet several, one and no matching scene rows.
    Shell(
        "INSERT INTO Content (ContentID) VALUES (1),(2),(7),(12),(13);"
        "INSERT INTO ContentKeywordRelation (ContentID,KeywordID) VALUES (1,1),(2,1),(7,1),"
        "(12,1),(13,1);"
        "INSERT INTO VideoThumbnail (ContentID) VALUES (1),(1),(7),(13);");
    ASSERT_TRUE(Run(HxDBMakeCommand<HxDBSqlCommandDeleteContents>(1)));
    // Five contents and five relations drop to 4 each, and four scenes drop to 2, because both
    // scenes of content 1 go. The two zeros belong to tables this test does not fill.
    EXPECT_EQ(Counts(), "4|4|0|0|2\n");

    std::list<HxDBContentData> list(2);
    list.front().ContentID = 7;
    list.back().ContentID = 12;
    auto listDelete =
        HxDBMakeCommand<HxDBSqlCommandDeleteContentListByContentIDWithoutCommand>(list);
    // The texts are complete as soon as the command is made, so they can be checked before it
    // runs. The ids stand in the order of the list, and the three statements differ only in the
    // table name.
    EXPECT_EQ(listDelete->GetContentText(), "DELETE FROM Content WHERE ContentID IN (7,12)");
    EXPECT_EQ(listDelete->GetRelationText(),
              "DELETE FROM ContentKeywordRelation WHERE ContentID IN (7,12)");
    EXPECT_EQ(listDelete->GetVideoThumbnailText(),
              "DELETE FROM VideoThumbnail WHERE ContentID IN (7,12)");
    ASSERT_TRUE(Run(listDelete));
    EXPECT_EQ(Shell("SELECT group_concat(ContentID) FROM Content;"), "2,13\n");
    EXPECT_EQ(Counts(), "2|2|0|0|1\n");

    // With no ids there is nothing to put into an IN list, and the command must still report
    // success and leave the rows of the other contents alone.
    EXPECT_TRUE(Run(HxDBMakeCommand<HxDBSqlCommandDeleteContentListByContentIDWithoutCommand>(
        std::list<HxDBContentData>())));
    EXPECT_EQ(Counts(), "2|2|0|0|1\n");
}

// A failing statement in the middle of a list delete leaves all three tables as they were.
TEST_F(ContentCommandsTest, AFailedListDeleteLeavesEveryTableAsBefore) {
    // The trigger makes any delete of a Content row fail, while deletes on the other two tables
    // would still go through. RAISE(ABORT) takes back only the statement it stops, so rows already
    // deleted from another table by the same command return only if the command rolls its whole
    // work back.
    Shell(
        "INSERT INTO Content (ContentID) VALUES (1),(2);"
        "INSERT INTO ContentKeywordRelation (ContentID,KeywordID) VALUES (1,1),(2,1);"
        "INSERT INTO VideoThumbnail (ContentID) VALUES (1),(2);"
        "CREATE TRIGGER refuse BEFORE DELETE ON Content BEGIN SELECT RAISE(ABORT,'no'); END;");
    std::list<HxDBContentData> list(2);
    list.front().ContentID = 1;
    list.back().ContentID = 2;
    EXPECT_FALSE(
        Run(HxDBMakeCommand<HxDBSqlCommandDeleteContentListByContentIDWithoutCommand>(list)));
    // The delete of a single content is held to the same rule: it must report the failure and keep
    // the relation and the scene of content 1.
    EXPECT_FALSE(Run(HxDBMakeCommand<HxDBSqlCommandDeleteContents>(1)));
    EXPECT_EQ(Counts(), "2|2|0|0|2\n");
}

// The queries by path, by folder list, by keyword and over all dates, on contents in the folders
// /a, /a/b, /ab and the card's /a; dates and columns compared with what the shell reads.
TEST_F(ContentCommandsTest, TheQueriesByPathFoldersKeywordAndDateSeeTheStoredRows) {
    // Has to run before the rows are inserted. MIN and MAX over an empty table are NULL in SQL,
    // and the command still succeeds and gives 0.0 for both dates, so a caller cannot take 0.0 for
    // a date that was found.
    auto emptyRange = HxDBMakeCommand<HxDBSqlCommandGetContentsDateRange>();
    ASSERT_TRUE(Run(emptyRange));
    EXPECT_EQ(emptyRange->GetMinDate().GetValue(), 0.0);
    EXPECT_EQ(emptyRange->GetMaxDate().GetValue(), 0.0);

    Shell(
        "INSERT INTO Content (ContentID,ContentType,FullPath,Date,Width,Height,Ranking) VALUES "
        "(1,268435713,'/a/1.jpg',39569.25,640,480,1),(2,-2147471103,'/a/b/2.mts',39600.5,1920,"
        "1080,2),(3,268435713,'/ab/3.jpg',39400.75,800,600,3),(4,268435714,"
        "'<0000ABCD00000001>/a/4.jpg',40000.125,1024,768,4);"
        "INSERT INTO ContentKeywordRelation (ContentID,KeywordID) VALUES (4,7),(2,7),(99,7),"
        "(1,8);");

    // One record by path, compared with case, the card's path in its stored form.
    auto byPath =
        HxDBMakeCommand<HxDBSqlCommandGetContentByFilePath>(XpStringT(u"/mnt/card/a/4.jpg"));
    ASSERT_TRUE(Run(byPath));
    EXPECT_EQ(byPath->GetContent().ContentID, 4);
    EXPECT_EQ(byPath->GetContent().FullPath, XpStringT(u"/mnt/card/a/4.jpg"));
    EXPECT_EQ(byPath->GetContent().Width, 1024);
    auto otherCase =
        HxDBMakeCommand<HxDBSqlCommandGetContentByFilePath>(XpStringT(u"/mnt/card/A/4.JPG"));
    ASSERT_TRUE(Run(otherCase));
    EXPECT_EQ(otherCase->GetContent().ContentID, -1);
    auto noPath = HxDBMakeCommand<HxDBSqlCommandGetContentByFilePath>(XpStringT(u"/a/5.jpg"));
    Run(noPath);
    EXPECT_EQ(noPath->GetContent().ContentID, -1);

    // The ids are those left over when the contents at or below the folders are taken out. For /a,
    // contents 1 and 2 go, but /ab/3.jpg stays because a folder matches only whole path parts, and
    // so does content 4, whose /a is on the card. A file's own path also matches, as /a/1.jpg
    // shows, while /a/ with a closing slash matches nothing. An empty list takes nothing out.
    const struct {
        std::vector<const char16_t*> folders;
        std::vector<int32_t> ids;
    } cases[] = {
        {{}, {1, 2, 3, 4}},
        {{u"/a"}, {3, 4}},
        {{u"/a/b"}, {1, 3, 4}},
        {{u"/a", u"/ab"}, {4}},
        {{u"/mnt/card/a"}, {1, 2, 3}},
        {{u"/a/1.jpg", u"/a/b", u"/mnt/card"}, {3}},
        {{u"/a/"}, {1, 2, 3, 4}},
        {{u"/a'); DELETE FROM Content; --"}, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        const FolderList list = MakeFolderList(c.folders);
        auto notBelow = HxDBMakeCommand<HxDBSqlCommandGetContentsNotBelowFolders>(list.folders);
        ASSERT_TRUE(Run(notBelow)) << list.shown;
        std::vector<int32_t> ids;
        for (const HxDBContentData& content : notBelow->GetCollection()) {
            ids.push_back(content.ContentID);
        }
        EXPECT_EQ(ids, c.ids) << list.shown;
    }
    // The last folder contains a quote and a DELETE statement. Four remaining rows show that it
    // was treated as a folder name and not run as SQL.
    EXPECT_EQ(Shell("SELECT COUNT(*) FROM Content;"), "4\n");

    auto types = HxDBMakeCommand<HxDBSqlCommandGetContentTypeListbyKeyword>(7);
    ASSERT_TRUE(Run(types));
    // Comparing the joined text checks order and repeats as well as the values. The relation to 99
    // yields no type, because there is no content to read it from.
    std::string typeText;
    for (int32_t type : types->GetCollection()) {
        typeText += std::to_string(type) + "\n";
    }
    EXPECT_EQ(typeText, Shell("SELECT ContentType FROM Content WHERE ContentID IN (SELECT "
                              "ContentID FROM ContentKeywordRelation WHERE KeywordID=7);"));

    auto range = HxDBMakeCommand<HxDBSqlCommandGetContentsDateRange>();
    ASSERT_TRUE(Run(range));
    char rangeText[64];
    // The range runs from 39400.750 (content 3) to 40000.125 (content 4). The dates are multiples
    // of an eighth of a day, so three decimals show them in full and both sides print the same
    // text.
    std::snprintf(rangeText, sizeof rangeText, "%.3f|%.3f\n", range->GetMinDate().GetValue(),
                  range->GetMaxDate().GetValue());
    EXPECT_EQ(rangeText, Shell("SELECT printf('%.3f|%.3f',MIN(Date),MAX(Date)) FROM Content;"));

    // The calendar rows as a vector: Width and Height before Ranking, paths local.
    auto calendar = HxDBMakeCommand<HxDBSqlCommandGetAllContentsForCalendar>();
    ASSERT_TRUE(Run(calendar));
    std::string rows;
    for (const HxDBContentData& c : calendar->GetCollection()) {
        rows += std::to_string(c.ContentID) + "|" + XpToUtf8(c.FullPath) + "|" +
                std::to_string(c.Width) + "|" + std::to_string(c.Height) + "|" +
                std::to_string(c.Ranking) + "\n";
    }
    // The shell sees the stored prefix and the command returns local paths, so replace() puts
    // /mnt/card in before the texts are compared.
    EXPECT_EQ(rows, Shell("SELECT ContentID,replace(FullPath,'<0000ABCD00000001>','/mnt/card'),"
                          "Width,Height,Ranking FROM Content;"));
}

// The single-column updates and their list forms write only their columns, each row its own.
TEST_F(ContentCommandsTest, TheDateResolutionAndRankingUpdatesWriteTheirColumns) {
    // Three equal rows with the ids 1 to 3, so a difference in the final table can only come from
    // the updates below.
    for (int i = 0; i < 3; ++i) {
        Insert(FullRecord());
    }
    HxDBContentData changed = FullRecord();
    changed.ContentID = 1;
    changed.FileSize = 5000000000LL;
    changed.Date = XpDateTime(40000.5);
    changed.UpdateDate = XpDateTime(40001.25);
    changed.Width = 1;  // not written by the date update
    ASSERT_TRUE(Run(HxDBMakeCommand<HxDBSqlCommandUpdateContentsDate>(changed)));
    // Both elements start as copies of the record for row 1 and then get their own id and one
    // differing value: FileSize 7 for row 2 and Date 40100.75 for row 3. Were one element's values
    // written to both rows, one of these would show up in the wrong place.
    std::list<HxDBContentData> list(2, changed);
    list.front().ContentID = 2;
    list.front().FileSize = 7;
    list.back().ContentID = 3;
    list.back().Date = XpDateTime(40100.75);
    ASSERT_TRUE(Run(HxDBMakeCommand<HxDBSqlCommandUpdateContentsDataList>(list)));
    ASSERT_TRUE(Run(HxDBMakeCommand<HxDBSqlCommandUpdateContentResolution>(2, 320, 240)));
    ASSERT_TRUE(
        Run(HxDBMakeCommand<HxDBSqlCommandUpdateContentsRanking>(std::list<int32_t>{1, 3}, 5)));
    // Rows 1 and 3 still have Width 4000 although the records carried 1, and only row 2 has 320 by
    // 240. Ranking is 5 for the listed ids 1 and 3, while row 2 keeps 4. CreateDate is unchanged
    // throughout.
    EXPECT_EQ(Shell("SELECT ContentID,FileSize,Date,UpdateDate,Width,Height,Ranking,CreateDate "
                    "FROM Content;"),
              "1|5000000000|40000.5|40001.25|4000|3000|5|39568.25\n"
              "2|7|40000.5|40001.25|320|240|4|39568.25\n"
              "3|5000000000|40100.75|40001.25|4000|3000|5|39568.25\n");
}

// The deletes by file path (stored form, compared with case) and the list delete through one
// bound delete per table and content take each content with its relations and scenes.
TEST_F(ContentCommandsTest, DeletesByPathAndByListTakeOnlyTheirContents) {
    Shell(
        "INSERT INTO Content (ContentID,FullPath) VALUES (1,'/p/a.jpg'),(2,'/p/b.jpg'),"
        "(3,'<0000ABCD00000001>/c.jpg'),(4,'/p/d.jpg');"
        "INSERT INTO ContentKeywordRelation (ContentID,KeywordID) SELECT ContentID,7 FROM Content;"
        "INSERT INTO VideoThumbnail (ContentID) SELECT ContentID FROM Content;");
    auto byPath = [this](const char16_t* path) {
        return Run(HxDBMakeCommand<HxDBSqlCommandDeleteContents>(XpStringT(path)));
    };
    auto byList = [this](std::vector<int32_t> ids) {
        std::list<HxDBContentData> contents;
        for (int32_t id : ids) {
            contents.emplace_back();
            contents.back().ContentID = id;
        }
        return Run(HxDBMakeCommand<HxDBSqlCommandDeleteContentListByContentID>(contents));
    };
    // The steps run in order on the same tables, so each expected text also contains the effect of
    // the steps before it. A path in the wrong case, a path with SQL in it and an empty list
    // remove nothing but count as success, and so does the unknown id 99 beside 4. After the last
    // step the three lists are empty, since group_concat over no rows is NULL and the shell prints
    // that as nothing.
    const struct {
        std::function<bool()> run;
        const char* left;  // ContentIDs of Content, ContentKeywordRelation, VideoThumbnail
    } steps[] = {
        {[&] { return byPath(u"/P/A.JPG"); }, "1,2,3,4|1,2,3,4|1,2,3,4\n"},
        {[&] { return byPath(u"/p/a.jpg"); }, "2,3,4|2,3,4|2,3,4\n"},
        {[&] { return byPath(u"/p/b.jpg' OR 1=1 --"); }, "2,3,4|2,3,4|2,3,4\n"},
        {[&] { return byPath(u"/mnt/card/c.jpg"); }, "2,4|2,4|2,4\n"},
        {[&] { return byList({}); }, "2,4|2,4|2,4\n"},
        {[&] {
             return byList({4, 99});
         },
         "2|2|2\n"},
        {[&] { return byList({2}); }, "||\n"},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        // ASSERT ends the test at the first failed command, because the later expectations would
        // no longer fit the rows that are left.
        ASSERT_TRUE(steps[i].run()) << "step " << i;
        EXPECT_EQ(Shell("SELECT (SELECT group_concat(ContentID) FROM Content),(SELECT "
                        "group_concat(ContentID) FROM ContentKeywordRelation),(SELECT "
                        "group_concat(ContentID) FROM VideoThumbnail);"),
                  steps[i].left)
            << "step " << i;
    }
}

}  // namespace
