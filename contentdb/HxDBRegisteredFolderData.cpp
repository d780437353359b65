#include "contentdb/HxDBRegisteredFolderData.h"

#include <algorithm>
#include <array>
#include <string>

#include "contentdb/HxDBContentUpdates.h"
#include "contentdb/HxDBSqlCommands.h"
#include "contentdb/HxPathConverter.h"
#include "contentdb/HxSqlComposer.h"

HxDBRegisteredFolderData::HxDBRegisteredFolderData(int32_t folderId, const XpStringT& folderPath,
                                                   bool except)
    : FolderID(folderId), FolderPath(folderPath), bExcept(except) {}

HxDBRegisteredFolderData::HxDBRegisteredFolderData(int32_t folderId, const XpStringT& folderPath,
                                                   int32_t keywordId, bool except, bool auxFlag,
                                                   double createDate, double updateDate)
    : FolderID(folderId),
      FolderPath(folderPath),
      KeywordID(keywordId),
      bExcept(except),
      bAuxFlag(auxFlag),
      CreateDate(createDate),
      UpdateDate(updateDate) {}

namespace {

const HxSqlTable& FolderTable() {
    return HxSqlSchemaTable(HxSqlTableId::kRegisteredFolders);
}

const std::string& FolderColumn(int position) {
    return HxSqlSchemaColumn(HxSqlTableId::kRegisteredFolders, position).text;
}

const HxSqlTable& RelationTable() {
    return HxSqlSchemaTable(HxSqlTableId::kContentKeywordRelation);
}

// "SELECT FolderID,FolderPath,KeywordID,bExcept,CreateDate,UpdateDate FROM RegisteredFolders"
const std::string& SelectFolders() {
    static const std::string text =
        "SELECT " + HxSqlColumnList(FolderTable().columns) + " FROM " + FolderTable().name.from;
    return text;
}

// "stricmp(FolderPath,?1)"
std::string FolderPathIsFirstParameter() {
    return HxSqlCall(kHxSqlStricmp, FolderColumn(1) + "," + HxSqlParameter(1).text);
}

// "(SELECT DISTINCT KeywordID FROM RegisteredFolders WHERE stricmp(FolderPath,?1))", or without
// DISTINCT.
std::string KeywordsOfFolder(bool distinct) {
    return std::string("(SELECT ") + (distinct ? "DISTINCT " : "") + FolderColumn(2) + " FROM " +
           FolderTable().name.from + " WHERE " + FolderPathIsFirstParameter() + ")";
}

// "(SELECT DISTINCT ContentID FROM ContentKeywordRelation WHERE KeywordID IN <keywords>)"
std::string ContentsOfKeywords(const std::string& keywords) {
    return "(SELECT DISTINCT " + RelationTable().columns[1].text + " FROM " +
           RelationTable().name.from + " WHERE " +
           HxSqlInSelect(RelationTable().columns[2].text, keywords, false) + ")";
}

const char* const kTempFolders = "temp_folders";
const char* const kTempKeywords = "temp_keywords";

// Drops a temporary table that a run outside a transaction may have left behind.
void DropLeftOver(SQLiteDB::SQLiteConnection& connection, const char* table) {
    HxDBRun(connection, std::string("DROP TABLE IF EXISTS temp.") + table);
}

// "CREATE TEMP TABLE temp_folders AS SELECT FolderID FROM RegisteredFolders WHERE
// is_subdir(FolderPath,?1)", run with the stored path.
void CreateTempFolders(SQLiteDB::SQLiteConnection& connection, const XpStringT& storedPath) {
    static const std::string create = HxSqlCreateTableAs(
        kTempFolders,
        "SELECT " + FolderColumn(0) + " FROM " + FolderTable().name.from + " WHERE " +
            HxSqlCall(kHxSqlIsSubdir, FolderColumn(1) + "," + HxSqlParameter(1).text),
        true);
    DropLeftOver(connection, kTempFolders);
    HxDBRunWithText(connection, create, HxToUtf8(storedPath));
}

}  // namespace

const char* HxDBSqlCommandGetRegisteredFolders::GetSQLText() {
    return SelectFolders().c_str();
}

bool HxDBSqlCommandGetRegisteredFolders::Execute(SQLiteDB::SQLiteConnection& connection) {
    static const std::string count =
        "SELECT " + HxSqlCall(kHxSqlCount, FolderColumn(0)) + " FROM " + FolderTable().name.from;
    collection_.reserve(static_cast<size_t>(std::max(0, HxDBQueryCount(connection, count))));
    return HxDBUTF8SqlCommand::Execute(connection);
}

void HxDBSqlCommandGetRegisteredFolders::ReadRow(const SQLiteDB::SQLiteRecordset& row,
                                                 HxDBRegisteredFolderData& f) {
    const int count = row.GetColumnCount();
    for (int column = 0; column < count && column < 6; ++column) {
        const SQLiteDB::SQLiteRecordset::Proxy value = row.At(column);
        switch (column) {
            case 0:
                f.FolderID = value.GetInt();
                break;
            case 1: {
                const XpStringT stored = HxFromUtf8(value.GetText(), value.GetTextLength());
                f.FolderPath = stored.IsEmpty() ? stored : HxToLocalPath(stored);
                break;
            }
            case 2:
                f.KeywordID = value.GetInt();
                break;
            case 3:
                f.bExcept = value.GetInt() != 0;
                break;
            case 4:
                f.CreateDate = XpDateTime(value.GetDouble());
                break;
            default:
                f.UpdateDate = XpDateTime(value.GetDouble());
                break;
        }
    }
}

HxDBSqlCommandGetRegisteredFoldersBelowFolder::HxDBSqlCommandGetRegisteredFoldersBelowFolder(
    const XpStringT& folderPath, std::vector<HxDBRegisteredFolderData>* folders)
    : HxDBProcessorGetObjectCollectionRef(folders),
      HxDBProcessorSetTheParameterAsStringOfRecord(HxToStoredPath(folderPath)) {}

bool HxDBSqlCommandGetRegisteredFoldersBelowFolder::Execute(
    SQLiteDB::SQLiteConnection& connection) {
    static const std::string count =
        "SELECT " + HxSqlCall(kHxSqlCount, FolderColumn(0)) + " FROM " + kTempFolders;
    static const std::string select =
        SelectFolders() + " WHERE " + HxSqlInSelect(FolderColumn(0), kTempFolders, false);
    static const std::string drop = HxSqlDropTable(kTempFolders);

    CreateTempFolders(connection, GetParameter());
    collection_->reserve(collection_->size() +
                         static_cast<size_t>(std::max(0, HxDBQueryCount(connection, count))));
    {
        SQLiteDB::SQLiteRecordset rows = connection.Execute(select.c_str());
        GetTheColumns(rows);
    }
    HxDBRun(connection, drop);
    return true;
}

HxDBSqlCommandGetRegisteredFoldersNotBelowFolders::
    HxDBSqlCommandGetRegisteredFoldersNotBelowFolders(const std::vector<XpStringT>& folderPaths)
    : HxDBProcessorSetObject(std::vector<XpStringT>()) {
    // The select of every folder, with "NOT is_subdir(FolderPath,?n)" per path joined by AND;
    // the paths are bound, never written into the text.
    std::string text = SelectFolders();
    std::string condition;
    int number = 1;
    for (const XpStringT& path : folderPaths) {
        parameter_.push_back(HxToStoredPath(path));
        const std::string notBelow = HxSqlNot(
            HxSqlCall(kHxSqlIsSubdir, FolderColumn(1) + "," + HxSqlParameter(number++).text));
        condition = condition.empty() ? notBelow : HxSqlAnd(condition, notBelow);
    }
    if (!condition.empty()) {
        text += " WHERE " + condition;
    }
    SetSQLText(std::move(text));
}

HxDBSqlCommandGetRegisteredFolderByKeywordID::HxDBSqlCommandGetRegisteredFolderByKeywordID(
    int32_t keywordId)
    : HxDBProcessorSetTheParameterAsLongOfRecord(keywordId) {}

const char* HxDBSqlCommandGetRegisteredFolderByKeywordID::GetSQLText() {
    static const std::string text =
        SelectFolders() + " WHERE " + HxSqlEqual(FolderColumn(2), HxSqlParameter(1).text);
    return text.c_str();
}

HxDBSqlCommandSetRegisteredFolder::HxDBSqlCommandSetRegisteredFolder(
    const HxDBRegisteredFolderData& folder)
    : HxDBProcessorSetObject(folder) {}

const char* HxDBSqlCommandSetRegisteredFolder::GetSQLText() {
    static const std::string text = HxSqlInsertInto(
        FolderTable().name.from,
        std::vector<HxSqlColumn>(FolderTable().columns.begin() + 1, FolderTable().columns.end()));
    return text.c_str();
}

void HxDBSqlCommandSetRegisteredFolder::OnExecuted(SQLiteDB::SQLiteConnection& connection) {
    folderId_ = static_cast<int32_t>(connection.GetLastInsertRowId());
}

void HxDBSqlCommandSetRegisteredFolder::BindFields(SQLiteDB::SQLiteStatementHandle& statement,
                                                   int first, const HxDBRegisteredFolderData& f) {
    const std::string path =
        HxToUtf8(f.FolderPath.IsEmpty() ? f.FolderPath : HxToStoredPath(f.FolderPath));
    statement.BindText(first, path.data(), static_cast<int>(path.size()));
    statement.BindInt(first + 1, f.KeywordID);
    statement.BindInt(first + 2, f.bExcept ? 1 : 0);
    statement.BindDouble(first + 3, f.CreateDate.GetValue());
    statement.BindDouble(first + 4, f.UpdateDate.GetValue());
}

HxDBSqlCommandUpdateFolderDate::HxDBSqlCommandUpdateFolderDate(int32_t folderId,
                                                               const XpDateTime& createDate,
                                                               const XpDateTime& updateDate)
    : folderId_(folderId), createDate_(createDate.GetValue()), updateDate_(updateDate.GetValue()) {}

const char* HxDBSqlCommandUpdateFolderDate::GetSQLText() {
    static const std::string text =
        "UPDATE " + FolderTable().name.from + " SET " +
        HxSqlAssignment{FolderColumn(4), HxSqlParameter(2).text}.ToText() + "," +
        HxSqlAssignment{FolderColumn(5), HxSqlParameter(3).text}.ToText() + " WHERE " +
        HxSqlEqual(FolderColumn(0), HxSqlParameter(1).text);
    return text.c_str();
}

SQLiteDB::SQLiteStatementRef HxDBSqlCommandUpdateFolderDate::SetTheParameters(
    const SQLiteDB::SQLiteStatementRef& statement) {
    statement->BindInt(1, folderId_);
    statement->BindDouble(2, createDate_);
    statement->BindDouble(3, updateDate_);
    return statement;
}

HxDBSqlCommandUpdateKeywordIDForRGF::HxDBSqlCommandUpdateKeywordIDForRGF(
    int32_t keywordId, const XpStringT& folderPath)
    : keywordId_(keywordId), folderPath_(folderPath) {}

const char* HxDBSqlCommandUpdateKeywordIDForRGF::GetSQLText() {
    static const std::string text =
        "UPDATE " + FolderTable().name.from + " SET " +
        HxSqlAssignment{FolderColumn(2), HxSqlParameter(1).text}.ToText() + " WHERE " +
        HxSqlCall(kHxSqlStricmp, FolderColumn(1) + "," + HxSqlParameter(2).text);
    return text.c_str();
}

SQLiteDB::SQLiteStatementRef HxDBSqlCommandUpdateKeywordIDForRGF::SetTheParameters(
    const SQLiteDB::SQLiteStatementRef& statement) {
    statement->BindInt(1, keywordId_);
    const std::string path = HxToUtf8(HxToStoredPath(folderPath_));
    statement->BindText(2, path.data(), static_cast<int>(path.size()));
    return statement;
}

const char* DeleteVideoThumbnailInFolder::GetSQLText() {
    static const std::string text = HxSqlDeleteFrom(
        "VideoThumbnail", HxSqlInSelect(HxSqlSchemaColumn(HxSqlTableId::kVideoThumbnail, 1).text,
                                        ContentsOfKeywords(KeywordsOfFolder(false)), false));
    return text.c_str();
}

namespace {

// "(SELECT DISTINCT KeywordID FROM RegisteredFolders WHERE FolderID==?1)"
std::string KeywordsOfFolderId() {
    return "(SELECT DISTINCT " + FolderColumn(2) + " FROM " + FolderTable().name.from + " WHERE " +
           HxSqlEqual(FolderColumn(0), HxSqlParameter(1).text) + ")";
}

enum class FolderDelete { kKeyword, kRelation, kFolder };

// The path form (stricmp(FolderPath,?1)) or the FolderID form (FolderID==?1) of the deletion of
// a folder's keyword, relations or row.
const std::string* FolderDeleteText(FolderDelete what, bool byId) {
    static const std::array<std::string, 6> texts = [] {
        const std::string& keywordTable = HxSqlSchemaTable(HxSqlTableId::kKeywordList).name.from;
        const std::string& keywordId = HxSqlSchemaColumn(HxSqlTableId::kKeywordList, 0).text;
        const std::string& relationKeyword = RelationTable().columns[2].text;
        return std::array<std::string, 6>{
            HxSqlDeleteFrom(keywordTable, HxSqlInSelect(keywordId, KeywordsOfFolder(true), false)),
            HxSqlDeleteFrom(keywordTable, HxSqlInSelect(keywordId, KeywordsOfFolderId(), false)),
            HxSqlDeleteFrom(RelationTable().name.from,
                            HxSqlInSelect(relationKeyword, KeywordsOfFolder(true), false)),
            HxSqlDeleteFrom(RelationTable().name.from,
                            HxSqlInSelect(relationKeyword, KeywordsOfFolderId(), false)),
            HxSqlDeleteFrom(FolderTable().name.from, FolderPathIsFirstParameter()),
            HxSqlDeleteFrom(FolderTable().name.from,
                            HxSqlEqual(FolderColumn(0), HxSqlParameter(1).text)),
        };
    }();
    return &texts[static_cast<size_t>(what) * 2 + (byId ? 1 : 0)];
}

}  // namespace

DeleteKeywordInFolder::DeleteKeywordInFolder(const XpStringT& storedFolderPath)
    : HxDBDeleteByIdOrText(FolderDeleteText(FolderDelete::kKeyword, false), storedFolderPath) {}

DeleteKeywordInFolder::DeleteKeywordInFolder(int32_t folderId)
    : HxDBDeleteByIdOrText(FolderDeleteText(FolderDelete::kKeyword, true), folderId) {}

DeleteRelationInFolder::DeleteRelationInFolder(const XpStringT& storedFolderPath)
    : HxDBDeleteByIdOrText(FolderDeleteText(FolderDelete::kRelation, false), storedFolderPath) {}

DeleteRelationInFolder::DeleteRelationInFolder(int32_t folderId)
    : HxDBDeleteByIdOrText(FolderDeleteText(FolderDelete::kRelation, true), folderId) {}

DeleteFolder::DeleteFolder(const XpStringT& storedFolderPath)
    : HxDBDeleteByIdOrText(FolderDeleteText(FolderDelete::kFolder, false), storedFolderPath) {}

DeleteFolder::DeleteFolder(int32_t folderId)
    : HxDBDeleteByIdOrText(FolderDeleteText(FolderDelete::kFolder, true), folderId) {}

HxDBSqlCommandDeleteRegisteredFolder::HxDBSqlCommandDeleteRegisteredFolder(
    const XpStringT& folderPath) {
    const XpStringT stored = HxToStoredPath(folderPath);
    // The folder row and the relation rows lead to everything else, so they go last.
    AddSubCommand(HxDBMakeCommand<DeleteVideoThumbnailInFolder>(stored).Get());
    AddSubCommand(HxDBMakeCommand<DeleteContentsInFolder>(stored).Get());
    AddSubCommand(HxDBMakeCommand<DeleteKeywordInFolder>(stored).Get());
    AddSubCommand(HxDBMakeCommand<DeleteRelationInFolder>(stored).Get());
    AddSubCommand(HxDBMakeCommand<DeleteFolder>(stored).Get());
}

HxDBSqlCommandDeleteRegisteredFolder::HxDBSqlCommandDeleteRegisteredFolder(int32_t folderId) {
    AddSubCommand(HxDBMakeCommand<DeleteKeywordInFolder>(folderId).Get());
    AddSubCommand(HxDBMakeCommand<DeleteRelationInFolder>(folderId).Get());
    AddSubCommand(HxDBMakeCommand<DeleteFolder>(folderId).Get());
}

HxDBSqlCommandDeleteAllBelowFolder::HxDBSqlCommandDeleteAllBelowFolder(const XpStringT& folderPath)
    : folderPath_(folderPath) {}

bool HxDBSqlCommandDeleteAllBelowFolder::Execute(SQLiteDB::SQLiteConnection& connection) {
    static const std::string statements[] = {
        HxSqlCreateTableAs(kTempKeywords,
                           "SELECT DISTINCT " + FolderColumn(2) + " FROM " +
                               FolderTable().name.from + " WHERE " +
                               HxSqlInSelect(FolderColumn(0), kTempFolders, false),
                           true),
        HxSqlDeleteFrom("VideoThumbnail",
                        HxSqlInSelect(HxSqlSchemaColumn(HxSqlTableId::kVideoThumbnail, 1).text,
                                      ContentsOfKeywords(kTempKeywords), false)),
        HxSqlDeleteFrom("Content", HxSqlInSelect(HxSqlSchemaColumn(HxSqlTableId::kContent, 0).text,
                                                 ContentsOfKeywords(kTempKeywords), false)),
        HxSqlDeleteFrom(RelationTable().name.from,
                        HxSqlInSelect(RelationTable().columns[2].text, kTempKeywords, false)),
        HxSqlDeleteFrom(FolderTable().name.from,
                        HxSqlInSelect(FolderColumn(0), kTempFolders, false)),
        HxSqlDeleteFrom("KeywordList",
                        HxSqlInSelect(HxSqlSchemaColumn(HxSqlTableId::kKeywordList, 0).text,
                                      kTempKeywords, false)),
        HxSqlDropTable(kTempKeywords),
        HxSqlDropTable(kTempFolders),
    };
    CreateTempFolders(connection, HxToStoredPath(folderPath_));
    DropLeftOver(connection, kTempKeywords);
    for (const std::string& statement : statements) {
        HxDBRun(connection, statement);
    }
    return true;
}
