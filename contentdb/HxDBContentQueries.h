// The queries on the Content table: one record by id or by path, the contents of a registered
// folder or outside a list of folders, all contents as a list (all or calendar columns), the
// streamed enumerations of all contents, of the calendar and of a keyword, the ContentType
// values or (ContentType, Ranking) pairs of a keyword or of every keyword, and the date range. Each
// command is built on the caller's thread, run on the database thread inside a transaction and read
// by the caller after a synchronous run. An enumeration keeps its recordset for a sink that reads
// the rows on the database thread while the transaction is open (DBAccessThread::RunManualQuery);
// HxDBStreamContents is the loop such a sink runs.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <utility>
#include <vector>

#include "contentdb/HxDBContentData.h"
#include "contentdb/HxDBProcessor.h"

// One record by ContentID; all defaults (ContentID -1), and Execute false, when no row matched.
class HxDBSqlCommandGetContent
    : public HxDBUTF8SqlCommand,
      public HxDBProcessorGetObject<HxDBContentData,
                                    HxDBTagFieldsDefined<HxDBSqlCommandGetContent>>,
      public HxDBProcessorSetTheParameterAsLongOfRecord {
  public:
    explicit HxDBSqlCommandGetContent(int32_t contentId);
    const char16_t* GetName() const override { return u"GetContent"; }
    const char* GetSQLText() override;
    const HxDBContentData& GetContent() const { return GetObject(); }

    // Every column of the row by its code in the full column list.
    static void ReadRow(const SQLiteDB::SQLiteRecordset& row, HxDBContentData& content);
};

// The contents related to the keyword of the registered folder whose path equals the given one
// (exactly, with case), appended to the caller's vector, which must outlive the run. Contents of
// folders below it belong to their own registered folders and are not included.
class HxDBSqlCommandGetContentListInFolder
    : public HxDBSqlCommand,
      public HxDBProcessorGetObjectCollectionRef<std::vector<HxDBContentData>,
                                                 HxDBTagGetAllContents>,
      public HxDBProcessorSetTheParameterAsStringOfRecord {
  public:
    HxDBSqlCommandGetContentListInFolder(const XpStringT& folderPath,
                                         std::vector<HxDBContentData>* contents);
    const char16_t* GetName() const override { return u"GetContentListInFolder"; }
    [[nodiscard]] bool Execute(SQLiteDB::SQLiteConnection& connection) override;
};

// Every Content row as a vector, sized by a count first.
class HxDBSqlCommandGetAllContents
    : public HxDBUTF8SqlCommand,
      public HxDBProcessorGetObjectCollection<std::vector<HxDBContentData>, HxDBTagGetAllContents> {
  public:
    const char16_t* GetName() const override { return u"GetAllContents"; }
    const char* GetSQLText() override;
    [[nodiscard]] bool Execute(SQLiteDB::SQLiteConnection& connection) override;
};

// The base of the three enumerations: Execute counts first, then keeps the recordset of the
// select, read with the reader of Tag.
template <typename Tag>
class HxDBContentsEnumeratorCommand
    : public HxDBUTF8SqlCommand,
      public HxDBProcessorGetObjectEnumerator<HxDBContentData, Tag> {
  public:
    // The count taken before the enumeration; 0 before the run.
    int32_t GetRowCount() const { return rowCount_; }

  protected:
    int32_t rowCount_ = 0;
};

// Every Content row with all 34 columns; the count is that of the Content rows.
class HxDBSqlCommandGetAllContentsEnumerator
    : public HxDBContentsEnumeratorCommand<HxDBTagGetAllContents> {
  public:
    const char16_t* GetName() const override { return u"GetAllContentsEnumerator"; }
    const char* GetSQLText() override;
    [[nodiscard]] bool Execute(SQLiteDB::SQLiteConnection& connection) override;
};

// Every Content row with the 25 calendar columns.
class HxDBSqlCommandGetAllContentsEnumeratorForCalendar
    : public HxDBContentsEnumeratorCommand<HxDBTagGetAllContentsForCalendar> {
  public:
    const char16_t* GetName() const override { return u"GetAllContentsEnumeratorForCalendar"; }
    const char* GetSQLText() override;
    [[nodiscard]] bool Execute(SQLiteDB::SQLiteConnection& connection) override;
};

// The contents related to a keyword, all 34 columns. The count is that of the keyword's relation
// rows, so a relation whose content is gone is counted but yields no row.
class HxDBSqlCommandGetContentsEnumeratorByKeyword
    : public HxDBContentsEnumeratorCommand<HxDBTagGetAllContents>,
      public HxDBProcessorSetTheParameterAsLongOfRecord {
  public:
    explicit HxDBSqlCommandGetContentsEnumeratorByKeyword(int32_t keywordId);
    const char16_t* GetName() const override { return u"GetContentsEnumeratorByKeyword"; }
    const char* GetSQLText() override;
    [[nodiscard]] bool Execute(SQLiteDB::SQLiteConnection& connection) override;
};

// (ContentType, Ranking) of every content related to the keyword, in row order.
class HxDBSqlCommandGetContentTypeAndRankingListbyKeyword
    : public HxDBUTF8SqlCommand,
      public HxDBProcessorGetObjectCollection<std::list<std::pair<int32_t, int32_t>>>,
      public HxDBProcessorSetTheParameterAsLongOfRecord {
  public:
    explicit HxDBSqlCommandGetContentTypeAndRankingListbyKeyword(int32_t keywordId);
    const char16_t* GetName() const override { return u"GetContentTypeAndRankingListbyKeyword"; }
    const char* GetSQLText() override;
};

// KeywordID -> (ContentType, Ranking) over the relation rows whose content exists: one entry for
// each keyword and type, with the highest ranking of its contents of that type (whether a
// keyword shows depends on nothing else), so that a library of many contents in few folders
// makes few entries.
class HxDBSqlCommandGetContentTypeAndRankingMapForKeyword
    : public HxDBUTF8SqlCommand,
      public HxDBProcessorGetObjectCollection<std::multimap<int32_t, std::pair<int32_t, int32_t>>> {
  public:
    const char16_t* GetName() const override { return u"GetContentTypeAndRankingMapForKeyword"; }
    const char* GetSQLText() override;
    bool GetTheColumns(SQLiteDB::SQLiteRecordset& recordset) override;
};

// One record by file path (stored form, compared with case); all defaults (ContentID -1), and
// Execute false, when no row matched.
class HxDBSqlCommandGetContentByFilePath
    : public HxDBUTF8SqlCommand,
      public HxDBProcessorGetObject<HxDBContentData,
                                    HxDBTagFieldsDefined<HxDBSqlCommandGetContent>>,
      public HxDBProcessorSetTheParameterAsStringOfRecord {
  public:
    explicit HxDBSqlCommandGetContentByFilePath(const XpStringT& path);
    const char16_t* GetName() const override { return u"GetContentByFilePath"; }
    const char* GetSQLText() override;
    const HxDBContentData& GetContent() const { return GetObject(); }
};

// Every Content row with the 25 calendar columns as a vector, sized by a count first.
class HxDBSqlCommandGetAllContentsForCalendar
    : public HxDBUTF8SqlCommand,
      public HxDBProcessorGetObjectCollection<std::vector<HxDBContentData>,
                                              HxDBTagGetAllContentsForCalendar> {
  public:
    const char16_t* GetName() const override { return u"GetAllContentsForCalendar"; }
    const char* GetSQLText() override;
    [[nodiscard]] bool Execute(SQLiteDB::SQLiteConnection& connection) override;
};

// The ContentType of every content related to the keyword, in row order.
class HxDBSqlCommandGetContentTypeListbyKeyword
    : public HxDBUTF8SqlCommand,
      public HxDBProcessorGetObjectCollection<std::list<int32_t>>,
      public HxDBProcessorSetTheParameterAsLongOfRecord {
  public:
    explicit HxDBSqlCommandGetContentTypeListbyKeyword(int32_t keywordId);
    const char16_t* GetName() const override { return u"GetContentTypeListbyKeyword"; }
    const char* GetSQLText() override;
};

// The contents whose path lies in none of the given folders at any depth (as is_subdir compares
// paths); every content for an empty list. The folder paths are bound as parameters in stored form.
class HxDBSqlCommandGetContentsNotBelowFolders
    : public HxDBCustomSTLSqlCommand,
      public HxDBProcessorGetObjectCollection<std::vector<HxDBContentData>, HxDBTagGetAllContents>,
      public HxDBProcessorSetObject<std::vector<XpStringT>> {
  public:
    explicit HxDBSqlCommandGetContentsNotBelowFolders(const std::vector<XpStringT>& folderPaths);
    const char16_t* GetName() const override { return u"GetContentsNotBelowFolders"; }
};

// The smallest and largest Date of all contents; both 0.0 when the table is empty.
class HxDBSqlCommandGetContentsDateRange : public HxDBUTF8SqlCommand {
  public:
    const char16_t* GetName() const override { return u"GetContentsDateRange"; }
    const char* GetSQLText() override;
    bool GetTheColumns(SQLiteDB::SQLiteRecordset& recordset) override;
    const XpDateTime& GetMinDate() const { return minDate_; }
    const XpDateTime& GetMaxDate() const { return maxDate_; }

  private:
    XpDateTime minDate_{0.0};
    XpDateTime maxDate_{0.0};
};

// The loop of an enumeration's sink, on the database thread inside the enumeration's
// transaction: calls onFirst(row count) once before the first row, then onRow(record) for every
// row read with the enumerator's reader until it answers false (stop), and drops the recordset
// at the end so that the statement is finalized before the transaction ends. True when every row
// was read; false when anything failed on the way (a step, a conversion) or onRow stopped it, so
// that a broken enumeration never looks complete. Enumerator: one of the three enumerations above.
template <typename Enumerator, typename OnFirst, typename OnRow>
bool HxDBStreamContents(Enumerator& command, OnFirst&& onFirst, OnRow&& onRow) {
    bool complete = false;
    try {
        const XpSharedPtr<SQLiteDB::SQLiteRecordset> recordset = command.GetRecordset();
        if (recordset) {
            if (!recordset->IsAtEnd()) {
                onFirst(command.GetRowCount());
                // One record for all rows: every row writes each column it reads, and a text
                // equal to the previous row's (a camera's make and model) keeps the shared one.
                HxDBContentData content;
                bool goOn = true;
                do {
                    Enumerator::ReadRecord(*recordset, content);
                    goOn = onRow(content);
                } while (goOn && recordset->MoveNext());
                complete = goOn;
            } else {
                complete = true;
            }
        }
    } catch (...) {
        complete = false;  // every exception ends here: the sink reports the failure
    }
    command.DropRecordset();
    return complete;
}
