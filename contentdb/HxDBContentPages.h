// The contents read in pages, so that a grid of every contents shows its first screens before
// the rest is read: the first rows in the order the grid sorts them by one of the keys the
// database holds as the grid reads it, and then every row in ContentID order a page at a time
// after a given ContentID. The first counts every Content row (GetRowCount), so the whole is
// known before it is read.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "contentdb/HxDBContentCalendarCounts.h"
#include "contentdb/HxDBContentQueries.h"

// The collation "hx_file_name" of stored paths by the logical order of their file names,
// registered for every connection opened afterwards. Safe from any thread, more than once.
void HxDBRegisterFileNameCollation();

// The keys of a first page, each compared as the grid compares the value a node takes from its
// row: the file name (XpStrCmpLogical of the text after the path's last "/"), the date taken
// and the modification date (their linear values, a date before 1899-12-30 counted forwards),
// the file size and the ranking (as integers). A value the row lacks or holds in another type
// is read as the row reader reads it (sqlite3_column_double or _int64 of it: NULL is 0).
enum class HxDBFirstPageKey { kFileName, kDateTaken, kModified, kFileSize, kRanking };

// The first kRows Content rows by a key, upward or downward, equal keys by ContentID upward in
// both (the order a stable sort leaves rows read in ContentID order), all 34 columns: of every
// row, or of the rows a keyword (a registered folder or a keyword) holds when `keywordId` is one
// (not negative); a keyword of no more than kRows rows gives them in ContentID order, as a read
// of all its rows does. GetRowCount counts the rows it chooses from.
class HxDBSqlCommandGetFirstContents : public HxDBContentsEnumeratorCommand<HxDBTagGetAllContents> {
  public:
    static constexpr int32_t kRows = 600;

    HxDBSqlCommandGetFirstContents(HxDBFirstPageKey key, bool ascending, int32_t keywordId = -1);
    const char16_t* GetName() const override { return u"GetFirstContents"; }
    const char* GetSQLText() override { return sql_.c_str(); }
    [[nodiscard]] bool Execute(SQLiteDB::SQLiteConnection& connection) override;

  private:
    std::string sql_;
    std::string count_;
    std::string whole_;
};

// The next kRows Content rows after a ContentID, in ContentID order, all 34 columns; those a
// keyword holds when `keywordId` is one.
class HxDBSqlCommandGetContentsPageAfter
    : public HxDBContentsEnumeratorCommand<HxDBTagGetAllContents>,
      public HxDBProcessorSetTheParameterAsLongOfRecord {
  public:
    static constexpr int32_t kRows = 2048;

    explicit HxDBSqlCommandGetContentsPageAfter(int32_t afterId, int32_t keywordId = -1);
    const char16_t* GetName() const override { return u"GetContentsPageAfter"; }
    const char* GetSQLText() override { return sql_.c_str(); }
    [[nodiscard]] bool Execute(SQLiteDB::SQLiteConnection& connection) override;

  private:
    std::string sql_;
};

// The first Content row of each day from 1900 to 2100, the row a calendar of every contents
// shows for the day (the earliest Date, equal dates by the lowest ContentID), all 34 columns in
// ContentID order, beside the counts of every day and ContentType from the same pass over the
// dates (HxDBSqlCommandGetContentCountsByDay's days). Only rows whose Ranking is at least the
// minimum count and are first rows, and only those of the ContentTypes `readable` admits are
// first rows; the counts are of every type. With a day shown (the day view's), every such row of
// the days near it comes too, each day whole: that day (or the next with rows) and the days after
// it until kNearRows, then the days before it until what is left of kNearRows, at least
// kNearRows / 4.
// GetRowCount counts every Content row.
class HxDBSqlCommandGetFirstContentsOfEachDay
    : public HxDBContentsEnumeratorCommand<HxDBTagGetAllContents> {
  public:
    static constexpr int32_t kNearRows = 600;

    explicit HxDBSqlCommandGetFirstContentsOfEachDay(std::function<bool(int32_t)> readable)
        : readable_(std::move(readable)) {}
    const char16_t* GetName() const override { return u"GetFirstContentsOfEachDay"; }
    const char* GetSQLText() override { return sql_.c_str(); }
    [[nodiscard]] bool Execute(SQLiteDB::SQLiteConnection& connection) override;

    // The lowest Ranking counted and read (every one unless given).
    void SetMinimumRanking(int32_t ranking) { minimumRanking_ = ranking; }
    // The day number (HxDBSqlCommandGetContentCountsByDay::DayNumberOf) whose rows and those of
    // its neighbours are read whole; none unless given.
    void SetDayShown(int32_t day) { dayShown_ = day; }

    const std::vector<HxDBDayTypeCount>& GetDayCounts() const { return counts_; }

  private:
    // The first and last day of the days near the day shown whose rows are read whole.
    std::pair<int32_t, int32_t> NearDays() const;

    std::function<bool(int32_t)> readable_;
    int32_t minimumRanking_ = INT32_MIN;
    int32_t dayShown_ = -1;
    std::string sql_;
    std::vector<HxDBDayTypeCount> counts_;
};
