/*
 * Reads the Content table through SELECT texts assembled from the schema's table and column names,
 * so the column positions used here have to follow the schema. A constructor stores the id or
 * path, GetSQLText gives the text in which it stands as ?1, and the base classes do the binding
 * and reading where nothing is overridden. The overrides of Execute run a count before their
 * select, to reserve room in a vector or to fill rowCount_ for an enumeration. The texts are
 * function statics built on first use, except for the query that excludes folders, whose text
 * depends on the number of folders.
 */
#include "contentdb/HxDBContentQueries.h"

#include <algorithm>
#include <string>

#include "contentdb/HxDBSqlCommands.h"
#include "contentdb/HxPathConverter.h"
#include "contentdb/HxSqlComposer.h"

namespace {

const std::string& ContentTable() {
    return HxSqlSchemaTable(HxSqlTableId::kContent).name.from;
}

const std::string& ContentIdColumn() {
    return HxSqlSchemaColumn(HxSqlTableId::kContent, 0).text;
}

const HxSqlTable& RelationTable() {
    return HxSqlSchemaTable(HxSqlTableId::kContentKeywordRelation);
}

// "SELECT ContentID FROM ContentKeywordRelation WHERE KeywordID==?1"
std::string ContentIdsOfKeyword() {
    const HxSqlTable& relation = RelationTable();
    // The parentheses belong to this text because HxSqlInSelect is also given a bare table name as
    // its second operand, in the folder query below.
    return "(SELECT " + relation.columns[1].text + " FROM " + relation.name.from + " WHERE " +
           HxSqlEqual(relation.columns[2].text, HxSqlParameter(1).text) + ")";
}

// "SELECT COUNT(ContentID) FROM Content"
const std::string& CountContents() {
    static const std::string text =
        "SELECT " + HxSqlCall(kHxSqlCount, ContentIdColumn()) + " FROM " + ContentTable();
    return text;
}

}  // namespace

HxDBSqlCommandGetContent::HxDBSqlCommandGetContent(int32_t contentId)
    : HxDBProcessorSetTheParameterAsLongOfRecord(contentId) {}

const char* HxDBSqlCommandGetContent::GetSQLText() {
    // The string is static so that the pointer returned from c_str() stays valid after the call; a
    // local string would leave it dangling. The same holds for the other GetSQLText methods here.
    static const std::string text = "SELECT " + HxDBContentAllColumns() + " FROM " +
                                    ContentTable() + " WHERE " +
                                    HxSqlEqual(ContentIdColumn(), HxSqlParameter(1).text);
    return text.c_str();
}

void HxDBSqlCommandGetContent::ReadRow(const SQLiteDB::SQLiteRecordset& row,
                                       HxDBContentData& content) {
    // The list has to describe the same columns as the text HxDBContentAllColumns puts into the
    // SELECT; a change to one needs the same change in the other.
    HxDBReadContentColumns(row, HxDBContentAllColumnList(), content);
}

// The path is turned into its stored form before it is kept, since the query compares it for
// equality with the text in the table.
HxDBSqlCommandGetContentListInFolder::HxDBSqlCommandGetContentListInFolder(
    const XpStringT& folderPath, std::vector<HxDBContentData>* contents)
    : HxDBProcessorGetObjectCollectionRef(contents),
      HxDBProcessorSetTheParameterAsStringOfRecord(HxToStoredPath(folderPath)) {}

// Works in steps over a temporary table: the folder path leads to its keyword, the keyword to the
// related content ids, and these ids are stored once and then used for both the count and the
// select. With keyword 7 and relation rows for contents 3 and 4, temp_contents holds 3 and 4, the
// count is 2 and the select fetches those two records.
bool HxDBSqlCommandGetContentListInFolder::Execute(SQLiteDB::SQLiteConnection& connection) {
    static const std::string kTemp = "temp_contents";
    static const std::string create = [] {
        const HxSqlTable& folders = HxSqlSchemaTable(HxSqlTableId::kRegisteredFolders);
        const HxSqlTable& relation = RelationTable();
        const std::string keywords =
            "(SELECT " + folders.columns[2].text + " FROM " + folders.name.from + " WHERE " +
            HxSqlEqual(folders.columns[1].text, HxSqlParameter(1).text) + ")";
        return HxSqlCreateTableAs(kTemp,
                                  "SELECT " + relation.columns[1].text + " FROM " +
                                      relation.name.from + " WHERE " +
                                      HxSqlInSelect(relation.columns[2].text, keywords, false),
                                  true);
    }();
    // This relies on the temporary table's column having the same name as Content's id column; it
    // gets that name from the relation column selected in the create statement.
    static const std::string count =
        "SELECT " + HxSqlCall(kHxSqlCount, ContentIdColumn()) + " FROM " + kTemp;
    // SQLite accepts a table name after IN if the table has exactly one column, so the create
    // statement must not select a second one. IN also yields a content once even if its id is
    // stored twice.
    static const std::string select = "SELECT " + HxDBContentAllColumns() + " FROM " +
                                      ContentTable() + " WHERE " +
                                      HxSqlInSelect(ContentIdColumn(), kTemp, false);
    static const std::string drop = HxSqlDropTable(kTemp);
    // The temp qualifier keeps this drop away from a table of the same name in the main database,
    // and IF EXISTS makes it pass in the usual case of no such table.
    static const std::string dropLeftOver = "DROP TABLE IF EXISTS temp." + kTemp;

    // A run that failed outside a transaction may have left the table behind.
    HxDBRun(connection, dropLeftOver);
    HxDBRunWithText(connection, create, HxToUtf8(GetParameter()));
    // The caller's vector may already hold records, so the count is added to its size: 10 records
    // and a count of 3 reserve 13. The max keeps a negative count from becoming a huge size_t.
    collection_->reserve(collection_->size() +
                         static_cast<size_t>(std::max(0, HxDBQueryCount(connection, count))));
    {
        // The inner block ends the recordset's life before the table is dropped; SQLite refuses to
        // drop a table while a statement is still reading from it.
        SQLiteDB::SQLiteRecordset rows = connection.Execute(select.c_str());
        GetTheColumns(rows);
    }
    HxDBRun(connection, drop);
    return true;
}

const char* HxDBSqlCommandGetAllContents::GetSQLText() {
    static const std::string text = "SELECT " + HxDBContentAllColumns() + " FROM " + ContentTable();
    return text.c_str();
}

bool HxDBSqlCommandGetAllContents::Execute(SQLiteDB::SQLiteConnection& connection) {
    // The count serves as a capacity and nothing more: a different number of rows costs a
    // reallocation or some spare room, not a wrong result.
    collection_.reserve(
        static_cast<size_t>(std::max(0, HxDBQueryCount(connection, CountContents()))));
    return HxDBUTF8SqlCommand::Execute(connection);
}

const char* HxDBSqlCommandGetAllContentsEnumerator::GetSQLText() {
    static const std::string text = "SELECT " + HxDBContentAllColumns() + " FROM " + ContentTable();
    return text.c_str();
}

bool HxDBSqlCommandGetAllContentsEnumerator::Execute(SQLiteDB::SQLiteConnection& connection) {
    // Taken before the base class starts the select, so that the number is ready when
    // HxDBStreamContents passes it to onFirst ahead of the first row.
    rowCount_ = HxDBQueryCount(connection, CountContents());
    return HxDBUTF8SqlCommand::Execute(connection);
}

const char* HxDBSqlCommandGetAllContentsEnumeratorForCalendar::GetSQLText() {
    static const std::string text =
        "SELECT " + HxDBContentCalendarColumns() + " FROM " + ContentTable();
    return text.c_str();
}

bool HxDBSqlCommandGetAllContentsEnumeratorForCalendar::Execute(
    SQLiteDB::SQLiteConnection& connection) {
    // Neither the count nor the select has a WHERE clause, so within one transaction the two cover
    // the same rows.
    rowCount_ = HxDBQueryCount(connection, CountContents());
    return HxDBUTF8SqlCommand::Execute(connection);
}

HxDBSqlCommandGetContentsEnumeratorByKeyword::HxDBSqlCommandGetContentsEnumeratorByKeyword(
    int32_t keywordId)
    : HxDBProcessorSetTheParameterAsLongOfRecord(keywordId) {}

const char* HxDBSqlCommandGetContentsEnumeratorByKeyword::GetSQLText() {
    // The keyword's ids are matched with IN and not with a join, so a content with two relation
    // rows for this keyword comes out once, although the count in Execute includes both rows.
    static const std::string text = "SELECT " + HxDBContentAllColumns() + " FROM " +
                                    ContentTable() + " WHERE " +
                                    HxSqlInSelect(ContentIdColumn(), ContentIdsOfKeyword(), false);
    return text.c_str();
}

bool HxDBSqlCommandGetContentsEnumeratorByKeyword::Execute(SQLiteDB::SQLiteConnection& connection) {
    // Counts in the relation table alone, without looking at Content. With relation rows for
    // contents 3, 4 and 9, of which 9 no longer has a Content row, the count is 3 while the
    // enumeration gives 2 records.
    static const std::string count = [] {
        const HxSqlTable& relation = RelationTable();
        return "SELECT " + HxSqlCall(kHxSqlCount, relation.columns[1].text) + " FROM " +
               relation.name.from + " WHERE " +
               HxSqlEqual(relation.columns[2].text, HxSqlParameter(1).text);
    }();
    // The same keyword id fills ?1 in both statements: it is passed here for the count, and the
    // select has its own ?1 for it.
    rowCount_ = HxDBQueryCount(connection, count, GetParameter());
    return HxDBUTF8SqlCommand::Execute(connection);
}

HxDBSqlCommandGetContentTypeAndRankingListbyKeyword::
    HxDBSqlCommandGetContentTypeAndRankingListbyKeyword(int32_t keywordId)
    : HxDBProcessorSetTheParameterAsLongOfRecord(keywordId) {}

const char* HxDBSqlCommandGetContentTypeAndRankingListbyKeyword::GetSQLText() {
    // The order of the two columns matters: the type comes first and the ranking second, as in the
    // pairs of the result list.
    static const std::string text = "SELECT " + HxSqlSchemaColumn(HxSqlTableId::kContent, 1).text +
                                    "," + HxSqlSchemaColumn(HxSqlTableId::kContent, 9).text +
                                    " FROM " + ContentTable() + " WHERE " +
                                    HxSqlInSelect(ContentIdColumn(), ContentIdsOfKeyword(), false);
    return text.c_str();
}

// Folds the joined rows into one entry per keyword and type while reading, keeping the highest
// ranking. The rows (7,1,0), (7,1,3), (7,2,5), (8,1,2) become 7 -> (1,3), 7 -> (2,5) and 8 ->
// (1,2).
bool HxDBSqlCommandGetContentTypeAndRankingMapForKeyword::GetTheColumns(
    SQLiteDB::SQLiteRecordset& recordset) {
    // No rows is a valid result and leaves the map as it is. The test has to come first because
    // the loop below reads a row before it moves on.
    if (recordset.IsAtEnd()) {
        return true;
    }
    // The rows come in relation order, mostly a keyword's rows in a run: the entry of the last
    // row's keyword and type is looked at first.
    auto last = collection_.end();
    do {
        const int32_t keyword = recordset.At(0).GetInt();
        const int32_t type = recordset.At(1).GetInt();
        const int32_t ranking = recordset.At(2).GetInt();
        // The test for the end must stand first, as the other two look into the entry. Inserting
        // into a multimap leaves its iterators valid, so last can be kept from row to row.
        if (last == collection_.end() || last->first != keyword || last->second.first != type) {
            const auto [first, end] = collection_.equal_range(keyword);
            last =
                std::find_if(first, end, [type](const auto& e) { return e.second.first == type; });
            // The comparison is with the end of the keyword's range and not with that of the map.
            // If the map holds keyword 8 and 7 is looked up, the range is empty and its end is the
            // entry of 8, which must not be taken for a match.
            if (last == end) {
                last = collection_.emplace(keyword, std::make_pair(type, ranking));
            }
        }
        // For an entry just added this changes nothing; for one found it raises the ranking when
        // the row's is higher.
        last->second.second = std::max(last->second.second, ranking);
    } while (recordset.MoveNext());
    return true;
}

const char* HxDBSqlCommandGetContentTypeAndRankingMapForKeyword::GetSQLText() {
    static const std::string text = [] {
        // Both tables have a ContentID column, so the columns are qualified with these names;
        // without that the condition would be ambiguous.
        const HxSqlName relation("ContentKeywordRelation", "Relation");
        const HxSqlName content("Content", "Cont");
        const HxSqlTable& relationTable = RelationTable();
        const HxSqlTable& contentTable = HxSqlSchemaTable(HxSqlTableId::kContent);
        auto column = [](const HxSqlName& table, const HxSqlColumn& c) {
            return HxSqlQualifiedColumn(table, c).text;
        };
        // The equality in WHERE joins the tables and drops relation rows without a content. There
        // is no ORDER BY, so GetTheColumns may not count on a keyword's rows being adjacent, and
        // its lookup handles a keyword that returns later. The column order here is the one it
        // reads as 0, 1 and 2.
        return "SELECT " + column(relation, relationTable.columns[2]) + "," +
               column(content, contentTable.columns[1]) + "," +
               column(content, contentTable.columns[9]) + " FROM " + relation.from + "," +
               content.from + " WHERE " +
               HxSqlEqual(column(content, contentTable.columns[0]),
                          column(relation, relationTable.columns[1]));
    }();
    return text.c_str();
}

HxDBSqlCommandGetContentByFilePath::HxDBSqlCommandGetContentByFilePath(const XpStringT& path)
    : HxDBProcessorSetTheParameterAsStringOfRecord(HxToStoredPath(path)) {}

const char* HxDBSqlCommandGetContentByFilePath::GetSQLText() {
    static const std::string text =
        "SELECT " + HxDBContentAllColumns() + " FROM " + ContentTable() + " WHERE " +
        HxSqlEqual(HxSqlSchemaColumn(HxSqlTableId::kContent, 2).text, HxSqlParameter(1).text);
    return text.c_str();
}

const char* HxDBSqlCommandGetAllContentsForCalendar::GetSQLText() {
    static const std::string text =
        "SELECT " + HxDBContentCalendarColumns() + " FROM " + ContentTable();
    return text.c_str();
}

bool HxDBSqlCommandGetAllContentsForCalendar::Execute(SQLiteDB::SQLiteConnection& connection) {
    collection_.reserve(
        static_cast<size_t>(std::max(0, HxDBQueryCount(connection, CountContents()))));
    return HxDBUTF8SqlCommand::Execute(connection);
}

HxDBSqlCommandGetContentTypeListbyKeyword::HxDBSqlCommandGetContentTypeListbyKeyword(
    int32_t keywordId)
    : HxDBProcessorSetTheParameterAsLongOfRecord(keywordId) {}

const char* HxDBSqlCommandGetContentTypeListbyKeyword::GetSQLText() {
    // Types are not made distinct: three contents of type 1 give the value 1 three times.
    static const std::string text = "SELECT " + HxSqlSchemaColumn(HxSqlTableId::kContent, 1).text +
                                    " FROM " + ContentTable() + " WHERE " +
                                    HxSqlInSelect(ContentIdColumn(), ContentIdsOfKeyword(), false);
    return text.c_str();
}

// The text is built for this object and not kept in a static, since it has one condition for each
// folder. Two folders give NOT is_subdir(FullPath,?1) AND NOT is_subdir(FullPath,?2). The function
// is_subdir is not built into SQLite, so the connection must have it registered before the command
// runs.
HxDBSqlCommandGetContentsNotBelowFolders::HxDBSqlCommandGetContentsNotBelowFolders(
    const std::vector<XpStringT>& folderPaths)
    : HxDBProcessorSetObject(std::vector<XpStringT>()) {
    // "SELECT <all columns> FROM Content WHERE NOT is_subdir(FullPath,?1) AND ..."; the paths
    // are bound, never written into the text.
    std::string text = "SELECT " + HxDBContentAllColumns() + " FROM " + ContentTable();
    std::string condition;
    int number = 1;
    for (const XpStringT& path : folderPaths) {
        // Paths are appended in the order in which the numbers are given out, so the element at
        // index 0 belongs to ?1, the one at index 1 to ?2. Skipping a folder would have to skip
        // both.
        parameter_.push_back(HxToStoredPath(path));
        const std::string notBelow =
            HxSqlNot(HxSqlCall(kHxSqlIsSubdir, HxSqlSchemaColumn(HxSqlTableId::kContent, 2).text +
                                                   "," + HxSqlParameter(number++).text));
        condition = condition.empty() ? notBelow : HxSqlAnd(condition, notBelow);
    }
    // Without folders there is no condition, and a WHERE with nothing after it would be a syntax
    // error.
    if (!condition.empty()) {
        text += " WHERE " + condition;
    }
    SetSQLText(std::move(text));
}

const char* HxDBSqlCommandGetContentsDateRange::GetSQLText() {
    static const std::string text = [] {
        const std::string& date = HxSqlSchemaColumn(HxSqlTableId::kContent, 4).text;
        // An aggregate query without GROUP BY gives one row even for an empty table, and MIN and
        // MAX pass over NULL dates.
        return "SELECT " + HxSqlCall(kHxSqlMin, date) + "," + HxSqlCall(kHxSqlMax, date) +
               " FROM " + ContentTable();
    }();
    return text.c_str();
}

bool HxDBSqlCommandGetContentsDateRange::GetTheColumns(SQLiteDB::SQLiteRecordset& recordset) {
    // Unlike an empty table, a result without a row is reported as a failure, and both dates keep
    // the 0.0 they were initialised with.
    if (recordset.IsAtEnd()) {
        return false;
    }
    // An empty table gives NULL for both, which reads as 0.0.
    minDate_ = XpDateTime(recordset.At(0).GetDouble());
    maxDate_ = XpDateTime(recordset.At(1).GetDouble());
    return true;
}
