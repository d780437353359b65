/*
 * Composes the SQL of three lookup commands from the schema's table and column entries, and holds
 * the helpers that run a statement straight on a connection. A command's text is built on the
 * first GetSQLText and kept from then on, while its processor bases carry the parameter and the
 * result. The helpers instead prepare, bind and step within one call, and the counting ones return
 * what FirstInteger finds.
 */
#include "contentdb/HxDBSqlCommands.h"

#include <string>

#include "contentdb/HxPathConverter.h"
#include "contentdb/HxSqlComposer.h"

namespace {

const HxSqlColumn& ContentColumn(int position) {
    return HxSqlSchemaColumn(HxSqlTableId::kContent, position);
}

}  // namespace

HxDBSqlCommandGetKeywordIDByContentID::HxDBSqlCommandGetKeywordIDByContentID(int32_t contentId)
    : HxDBProcessorGetTheColumnAsLongOfRecord(-1),
      HxDBProcessorSetTheParameterAsLongOfRecord(contentId) {}

const char* HxDBSqlCommandGetKeywordIDByContentID::GetSQLText() {
    // Static, so that the pointer handed out stays valid after the return; a local string would be
    // gone before the statement is prepared.
    static const std::string text = [] {
        const HxSqlTable& relation = HxSqlSchemaTable(HxSqlTableId::kContentKeywordRelation);
        // Column 2 is the KeywordID and column 1 the ContentID, so these positions must follow the
        // schema table. Without an ORDER BY, SQLite decides which of several keywords comes first.
        return "SELECT " + relation.columns[2].text + " FROM " + relation.name.from + " WHERE " +
               HxSqlEqual(relation.columns[1].text, HxSqlParameter(1).text);
    }();
    return text.c_str();
}

HxDBSqlCommandGetContentCount::HxDBSqlCommandGetContentCount()
    : HxDBProcessorGetTheColumnAsLongOfRecord(0) {}

const char* HxDBSqlCommandGetContentCount::GetSQLText() {
    static const std::string text = "SELECT " + HxSqlCall(kHxSqlCount, "*") + " FROM " +
                                    HxSqlSchemaTable(HxSqlTableId::kContent).name.from;
    return text.c_str();
}

HxDBSqlCommandGetContentsID::HxDBSqlCommandGetContentsID(const XpStringT& path)
    : HxDBProcessorGetTheColumnAsLongOfRecord(-1),
      HxDBProcessorSetTheParameterAsStringOfRecord(HxToStoredPath(path)) {}

const char* HxDBSqlCommandGetContentsID::GetSQLText() {
    static const std::string text = "SELECT " + ContentColumn(0).text + " FROM " +
                                    HxSqlSchemaTable(HxSqlTableId::kContent).name.from + " WHERE " +
                                    HxSqlEqual(ContentColumn(2).text, HxSqlParameter(1).text);
    return text.c_str();
}

namespace {

// A column may be read only while there is a row, so the end is tested first.
int32_t FirstInteger(const SQLiteDB::SQLiteRecordset& recordset) {
    return recordset.IsAtEnd() ? 0 : recordset.At(0).GetInt();
}

}  // namespace

int32_t HxDBQueryCount(SQLiteDB::SQLiteConnection& connection, const std::string& sql) {
    return FirstInteger(connection.Execute(sql.c_str()));
}

int32_t HxDBQueryCount(SQLiteDB::SQLiteConnection& connection, const std::string& sql,
                       int32_t parameter) {
    const SQLiteDB::SQLiteStatementRef statement = connection.Prepare(sql.c_str());
    // Parameters count from 1, and binding must precede Open, which takes the first step: SQLite
    // refuses a bind on a statement that is already running.
    statement->BindInt(1, parameter);
    return FirstInteger(SQLiteDB::SQLiteRecordset::Open(statement));
}

void HxDBRunWithText(SQLiteDB::SQLiteConnection& connection, const std::string& sql,
                     const std::string& utf8Parameter) {
    const SQLiteDB::SQLiteStatementRef statement = connection.Prepare(sql.c_str());
    // The length is in bytes, not characters: a lone é passes 2.
    statement->BindText(1, utf8Parameter.data(), static_cast<int>(utf8Parameter.size()));
    // The recordset is dropped at once, since the first step already carries out a statement that
    // returns no rows, such as a DELETE.
    SQLiteDB::SQLiteRecordset::Open(statement);
}

void HxDBRun(SQLiteDB::SQLiteConnection& connection, const std::string& sql) {
    connection.Execute(sql.c_str());
}
