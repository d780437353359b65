/*
 * Registered folders are stored, read, updated, deleted and mended here, together with the rows
 * that hang off them: a folder row names a keyword, relation rows tie that keyword to contents,
 * and thumbnail rows hang off contents. The simple commands supply a fixed SQL text and bind its
 * numbered parameters, while those that need several statements override Execute and run them one
 * after another on the given connection. Paths are compared and bound in their stored form and
 * turned back into local form when a row is read. Deletions rely on order, because the folder and
 * relation rows are the route to everything else. Adding and mending folders reuse the insert
 * commands through HxDBRunCommandTree, so that a new keyword also gets its UIOrder.
 */
#include "contentdb/HxDBRegisteredFolderData.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "contentdb/HxDBContentUpdates.h"
#include "contentdb/HxDBKeywordData.h"
#include "contentdb/HxDBSqlCommands.h"
#include "contentdb/HxPathConverter.h"
#include "contentdb/HxSqlComposer.h"
#include "platform/XpPath.h"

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

// Positions follow the column order quoted at SelectFolders: 0 FolderID, 1 FolderPath, 2
// KeywordID, 3 bExcept, 4 CreateDate, 5 UpdateDate. ReadRow and BindFields rely on the same order,
// so a change to the schema has to be carried through to both.
const std::string& FolderColumn(int position) {
    return HxSqlSchemaColumn(HxSqlTableId::kRegisteredFolders, position).text;
}

// Used by position as well: column 1 is ContentID and column 2 is KeywordID.
const HxSqlTable& RelationTable() {
    return HxSqlSchemaTable(HxSqlTableId::kContentKeywordRelation);
}

// "SELECT FolderID,FolderPath,KeywordID,bExcept,CreateDate,UpdateDate FROM RegisteredFolders"
const std::string& SelectFolders() {
    // Built on first use and kept until the process ends, which is why GetSQLText may hand out a
    // bare pointer into it. The other static texts follow the same pattern.
    static const std::string text =
        "SELECT " + HxSqlColumnList(FolderTable().columns) + " FROM " + FolderTable().name.from;
    return text;
}

// "FolderPath==?1": folder paths are compared with case, as the file system tells them apart.
std::string FolderPathIsFirstParameter() {
    return HxSqlEqual(FolderColumn(1), HxSqlParameter(1).text);
}

// "(SELECT DISTINCT KeywordID FROM RegisteredFolders WHERE FolderPath==?1)", or without
// DISTINCT.
std::string KeywordsOfFolder(bool distinct) {
    // The parentheses belong to the text, so that it can stand directly after IN.
    return std::string("(SELECT ") + (distinct ? "DISTINCT " : "") + FolderColumn(2) + " FROM " +
           FolderTable().name.from + " WHERE " + FolderPathIsFirstParameter() + ")";
}

// "(SELECT DISTINCT ContentID FROM ContentKeywordRelation WHERE KeywordID IN <keywords>)"
std::string ContentsOfKeywords(const std::string& keywords) {
    // The argument may be a parenthesised select or the bare name of a temporary table, since
    // SQLite accepts both after IN. The single deletion passes the first, the deletion below a
    // folder the second.
    return "(SELECT DISTINCT " + RelationTable().columns[1].text + " FROM " +
           RelationTable().name.from + " WHERE " +
           HxSqlInSelect(RelationTable().columns[2].text, keywords, false) + ")";
}

// Temporary tables live on the connection, and two commands use temp_folders under this one name.
// Each of them therefore creates it afresh and drops it at its end.
const char* const kTempFolders = "temp_folders";
const char* const kTempKeywords = "temp_keywords";

// Drops a temporary table that a run outside a transaction may have left behind.
void DropLeftOver(SQLiteDB::SQLiteConnection& connection, const char* table) {
    // The temp. prefix limits the drop to the temporary schema, so a table of the same name in the
    // main database stays untouched.
    HxDBRun(connection, std::string("DROP TABLE IF EXISTS temp.") + table);
}

// "CREATE TEMP TABLE temp_folders AS SELECT FolderID FROM RegisteredFolders WHERE
// is_subdir(FolderPath,?1)", run with the stored path.
void CreateTempFolders(SQLiteDB::SQLiteConnection& connection, const XpStringT& storedPath) {
    // The table keeps the matching FolderIDs as they are now. Later statements can go on using
    // them after the folder rows themselves are gone, and is_subdir need not be evaluated again.
    static const std::string create = HxSqlCreateTableAs(
        kTempFolders,
        "SELECT " + FolderColumn(0) + " FROM " + FolderTable().name.from + " WHERE " +
            HxSqlCall(kHxSqlIsSubdir, FolderColumn(1) + "," + HxSqlParameter(1).text),
        true);
    // CREATE TABLE fails on a name that already exists, so a leftover has to go first.
    DropLeftOver(connection, kTempFolders);
    HxDBRunWithText(connection, create, HxToUtf8(storedPath));
}

}  // namespace

const char* HxDBSqlCommandGetRegisteredFolders::GetSQLText() {
    return SelectFolders().c_str();
}

// The count serves just to size the vector before the base class runs the select and fills it. A
// negative count is raised to 0, because the cast to size_t would turn it into a huge reservation.
bool HxDBSqlCommandGetRegisteredFolders::Execute(SQLiteDB::SQLiteConnection& connection) {
    static const std::string count =
        "SELECT " + HxSqlCall(kHxSqlCount, FolderColumn(0)) + " FROM " + FolderTable().name.from;
    collection_.reserve(static_cast<size_t>(std::max(0, HxDBQueryCount(connection, count))));
    return HxDBUTF8SqlCommand::Execute(connection);
}

// Fills the record by column position and stops at the sixth column or at the last one the row
// has. A select of three columns thus sets FolderID, FolderPath and KeywordID and leaves the other
// fields as they were. bAuxFlag has no column here and is not bound by BindFields either, so it
// does not survive storing and reading.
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
                // An empty path is kept as it is and bypasses the conversion; BindFields does the
                // same in the other direction.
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
            // Only column 5 can arrive here, as the loop ends before column 6.
            default:
                f.UpdateDate = XpDateTime(value.GetDouble());
                break;
        }
    }
}

// The path is converted once, here, because is_subdir compares it with FolderPath values that are
// in stored form.
HxDBSqlCommandGetRegisteredFoldersBelowFolder::HxDBSqlCommandGetRegisteredFoldersBelowFolder(
    const XpStringT& folderPath, std::vector<HxDBRegisteredFolderData>* folders)
    : HxDBProcessorGetObjectCollectionRef(folders),
      HxDBProcessorSetTheParameterAsStringOfRecord(HxToStoredPath(folderPath)) {}

// Replaces the base class's run completely: it gathers the ids in temp_folders, then counts and
// selects through that table, so is_subdir is not evaluated a second time for the select. It
// returns true even when no folder matches, leaving the caller's vector as it was.
bool HxDBSqlCommandGetRegisteredFoldersBelowFolder::Execute(
    SQLiteDB::SQLiteConnection& connection) {
    static const std::string count =
        "SELECT " + HxSqlCall(kHxSqlCount, FolderColumn(0)) + " FROM " + kTempFolders;
    static const std::string select =
        SelectFolders() + " WHERE " + HxSqlInSelect(FolderColumn(0), kTempFolders, false);
    static const std::string drop = HxSqlDropTable(kTempFolders);

    CreateTempFolders(connection, GetParameter());
    // Rows are appended to what the caller already has, so the old size is added: with 3 elements
    // present and 2 folders found, room for 5 is reserved.
    collection_->reserve(collection_->size() +
                         static_cast<size_t>(std::max(0, HxDBQueryCount(connection, count))));
    {
        // The recordset lives in a block of its own because SQLite refuses to drop a table that an
        // unfinished statement is still reading. It has to be gone before the drop below.
        SQLiteDB::SQLiteRecordset rows = connection.Execute(select.c_str());
        GetTheColumns(rows);
    }
    HxDBRun(connection, drop);
    return true;
}

// The text is built per object, since its number of parameters depends on the list. For two paths
// the condition uses ?1 and ?2, and parameter_ holds the stored paths in the same order, as the
// vector binder assigns element 0 to ?1 and element 1 to ?2. An empty list gives no WHERE at all
// and so selects every folder.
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

// KeywordID need not be unique among folder rows: several match while they share a keyword, a
// state that HxDBSqlCommandRepairFolderKeywords mends.
const char* HxDBSqlCommandGetRegisteredFolderByKeywordID::GetSQLText() {
    static const std::string text =
        SelectFolders() + " WHERE " + HxSqlEqual(FolderColumn(2), HxSqlParameter(1).text);
    return text.c_str();
}

HxDBSqlCommandSetRegisteredFolder::HxDBSqlCommandSetRegisteredFolder(
    const HxDBRegisteredFolderData& folder)
    : HxDBProcessorSetObject(folder) {}

// Column 0 is left out, so SQLite assigns the FolderID and the one in the record is ignored. The
// remaining five columns take ?1 to ?5 in schema order, which is the order in which BindFields
// binds them.
const char* HxDBSqlCommandSetRegisteredFolder::GetSQLText() {
    static const std::string text = HxSqlInsertInto(
        FolderTable().name.from,
        std::vector<HxSqlColumn>(FolderTable().columns.begin() + 1, FolderTable().columns.end()));
    return text.c_str();
}

void HxDBSqlCommandSetRegisteredFolder::OnExecuted(SQLiteDB::SQLiteConnection& connection) {
    // The connection remembers just the latest insert, so the id has to be fetched before another
    // row is inserted on it.
    folderId_ = static_cast<int32_t>(connection.GetLastInsertRowId());
}

void HxDBSqlCommandSetRegisteredFolder::BindFields(SQLiteDB::SQLiteStatementHandle& statement,
                                                   int first, const HxDBRegisteredFolderData& f) {
    const std::string path =
        HxToUtf8(f.FolderPath.IsEmpty() ? f.FolderPath : HxToStoredPath(f.FolderPath));
    // These five calls must keep the column order of the insert text: path, keyword, bExcept,
    // creation date, update date. With first equal to 1 they fill ?1 to ?5.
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

// ?1 is the id although it comes last in the text; parameters are bound by number, not by their
// place. An id that matches no row changes nothing and is not an error for SQLite.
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

// The row is chosen by its path, compared with case, so all rows with that path get the keyword
// and an unregistered path changes nothing. SetFolderKeyword is the counterpart that goes by
// FolderID.
const char* HxDBSqlCommandUpdateKeywordIDForRGF::GetSQLText() {
    static const std::string text =
        "UPDATE " + FolderTable().name.from + " SET " +
        HxSqlAssignment{FolderColumn(2), HxSqlParameter(1).text}.ToText() + " WHERE " +
        HxSqlEqual(FolderColumn(1), HxSqlParameter(2).text);
    return text.c_str();
}

SQLiteDB::SQLiteStatementRef HxDBSqlCommandUpdateKeywordIDForRGF::SetTheParameters(
    const SQLiteDB::SQLiteStatementRef& statement) {
    statement->BindInt(1, keywordId_);
    // The constructor keeps the path as it was given, so the conversion to stored form happens
    // here, at binding time.
    const std::string path = HxToUtf8(HxToStoredPath(folderPath_));
    statement->BindText(2, path.data(), static_cast<int>(path.size()));
    return statement;
}

// Finds the thumbnails in three steps: the path gives the folder's KeywordID, the relations of
// that keyword give the ContentIDs, and those select the rows. It therefore has to run while both
// the folder row and the relation rows still exist. Contents are found through their relations,
// not by comparing their own paths.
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

// The order of these values is part of the index computed in FolderDeleteText, so it must match
// the order of the pairs in the array there.
enum class FolderDelete { kKeyword, kRelation, kFolder };

// The path form (FolderPath==?1) or the FolderID form (FolderID==?1) of the deletion of
// a folder's keyword, relations or row.
const std::string* FolderDeleteText(FolderDelete what, bool byId) {
    // The array is static because the constructors below pass on pointers to its elements. For
    // each kind of deletion the path form comes first and the FolderID form second.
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
    // Two texts per kind: deleting relations by id gives 1 * 2 + 1 = 3, the fourth element.
    return &texts[static_cast<size_t>(what) * 2 + (byId ? 1 : 0)];
}

}  // namespace

// The path must already be in stored form, as no conversion takes place here; the same holds for
// the two classes below. The flag has to agree with the overload: false selects the text whose ?1
// is a path, true the one whose ?1 is a FolderID.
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

// The path is converted once and shared by all the sub-commands. The thumbnail, keyword and
// relation deletions each look up the KeywordID in the folder row again, so that row must survive
// until the last step. Deleting the keyword before its relations does no harm, because the
// relations are found through the folder row and not through KeywordList.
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

// This form removes the keyword, its relations and the folder row, and leaves the contents and
// their thumbnails stored. The folder row again goes last, since the first two texts read the
// KeywordID from it.
HxDBSqlCommandDeleteRegisteredFolder::HxDBSqlCommandDeleteRegisteredFolder(int32_t folderId) {
    AddSubCommand(HxDBMakeCommand<DeleteKeywordInFolder>(folderId).Get());
    AddSubCommand(HxDBMakeCommand<DeleteRelationInFolder>(folderId).Get());
    AddSubCommand(HxDBMakeCommand<DeleteFolder>(folderId).Get());
}

HxDBSqlCommandDeleteAllBelowFolder::HxDBSqlCommandDeleteAllBelowFolder(const XpStringT& folderPath)
    : folderPath_(folderPath) {}

// Deletes the folders matched by is_subdir with everything that depends on them, working from two
// lists of ids taken before the first deletion. With those lists fixed, the folder rows can go
// before the keywords. The relations still have to outlast thumbnails and contents, because
// ContentsOfKeywords reads them.
bool HxDBSqlCommandDeleteAllBelowFolder::Execute(SQLiteDB::SQLiteConnection& connection) {
    // The statements run in the order in which they stand here. The first needs temp_folders to
    // exist; its DISTINCT lists a keyword once even if several folders share it, so folders 3 and
    // 4 that both name keyword 7 give a single row.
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

// ---- registering folders whole, mending folder keywords ----

namespace {

// False both for an id that has no keyword row and for a keyword of another type. The caller
// treats the two alike and gives the folder a new keyword.
bool IsFolderKeyword(SQLiteDB::SQLiteConnection& connection, int32_t keywordId) {
    static const std::string text =
        "SELECT " + HxSqlCall(kHxSqlCount, "*") + " FROM " +
        HxSqlSchemaTable(HxSqlTableId::kKeywordList).name.from +
        " WHERE KeywordID==?1 AND KeywordType==" + std::to_string(kHxKeywordTypeFolder);
    return HxDBQueryCount(connection, text, keywordId) > 0;
}

// A new folder keyword for the folder; its KeywordID.
int32_t InsertFolderKeyword(SQLiteDB::SQLiteConnection& connection, const XpStringT& folderPath,
                            const XpDateTime& createDate) {
    // The keyword takes the last part of the path as its name and sits at the top level (parent
    // 0). The UIOrder of -1 makes HxDBSqlCommandSetKeyword look up the largest order first: if the
    // top-level keywords reach 4, the new one gets 5. That lookup is a sub-command, so the whole
    // tree has to be run.
    const HxDBKeywordData keyword(-1, XpPathGetFileName(folderPath), kHxKeywordTypeFolder, 0,
                                  createDate, -1, false, XpStringT());
    const auto command = HxDBMakeCommand<HxDBSqlCommandSetKeyword>(keyword);
    HxDBRunCommandTree(connection, command.Get());
    // An id of -1 means that the insert did not run. Throwing here stops the callers before they
    // write -1 into a folder row.
    if (command->GetKeywordID() == -1) {
        throw SQLiteDB::SQLiteException(SQLITE_ERROR, connection.GetHandleRef());
    }
    return command->GetKeywordID();
}

void SetFolderKeyword(SQLiteDB::SQLiteConnection& connection, int32_t folderId, int32_t keywordId) {
    static const std::string text = "UPDATE " + FolderTable().name.from + " SET " +
                                    FolderColumn(2) + "=?1 WHERE " + FolderColumn(0) + "==?2";
    const SQLiteDB::SQLiteStatementRef statement = connection.Prepare(text.c_str());
    statement->BindInt(1, keywordId);
    statement->BindInt(2, folderId);
    // Open already performs the first step, which is all an UPDATE needs, so the recordset can be
    // dropped at once.
    SQLiteDB::SQLiteRecordset::Open(statement);
}

// For statements with ?1 as their sole parameter and no rows of interest; whatever they return is
// discarded.
void RunWithId(SQLiteDB::SQLiteConnection& connection, const std::string& text, int32_t id) {
    const SQLiteDB::SQLiteStatementRef statement = connection.Prepare(text.c_str());
    statement->BindInt(1, id);
    SQLiteDB::SQLiteRecordset::Open(statement);
}

// Links the content rows that lie directly in the folder (stored path) to the keyword and to no
// other keyword of the same kind of mistake: a second row of one path goes with its relations
// and scenes, the keyword's relations to contents elsewhere go, and each kept row gets the
// relation it lacks.
void RelinkFolderContents(SQLiteDB::SQLiteConnection& connection, const std::string& folder,
                          int32_t keywordId) {
    // The order by ContentID decides which of several rows with one path stays: the one with the
    // lowest id. is_subdir also matches files in deeper folders, which the loop below sorts out.
    static const std::string selectContents =
        "SELECT ContentID,FullPath FROM Content WHERE " +
        HxSqlCall(kHxSqlIsSubdir, "FullPath," + HxSqlParameter(1).text) + " ORDER BY ContentID";
    static const std::string selectRelations =
        "SELECT RelationID,ContentID FROM ContentKeywordRelation WHERE KeywordID==?1";
    static const std::string deleteScenes = "DELETE FROM VideoThumbnail WHERE ContentID==?1";
    static const std::string deleteRelationsOfContent =
        "DELETE FROM ContentKeywordRelation WHERE ContentID==?1";
    static const std::string deleteContent = "DELETE FROM Content WHERE ContentID==?1";
    static const std::string deleteRelation =
        "DELETE FROM ContentKeywordRelation WHERE RelationID==?1";
    static const std::string insertRelation =
        "INSERT INTO ContentKeywordRelation(ContentID,KeywordID) VALUES (?1,?2)";

    // The first row of a path goes to kept, later ones to duplicates. Nothing is deleted until the
    // select is finished, so the rows do not change under the running statement.
    std::set<std::string> paths;
    std::set<int32_t> kept;
    std::vector<int32_t> duplicates;
    {
        const SQLiteDB::SQLiteStatementRef statement = connection.Prepare(selectContents.c_str());
        statement->BindText(1, folder.data(), static_cast<int>(folder.size()));
        SQLiteDB::SQLiteRecordset rows = SQLiteDB::SQLiteRecordset::Open(statement);
        for (bool row = !rows.IsAtEnd(); row; row = rows.MoveNext()) {
            const char* text = rows.At(1).GetText();
            // A NULL path becomes an empty string, which the length test below then skips.
            const std::string path(text != nullptr ? text : "",
                                   static_cast<size_t>(rows.At(1).GetTextLength()));
            // Only the folder's own files, not those of the folders below it.
            if (path.size() <= folder.size() + 1 ||
                path.find('/', folder.size() + 1) != std::string::npos) {
                // With the folder "/a/b" the search starts at index 5. "/a/b/c.jpg" has no further
                // slash and stays; "/a/b/c/d.jpg" has one at index 6 and is skipped.
                continue;
            }
            const int32_t id = rows.At(0).GetInt();
            // If contents 5 and 9 have the same path, 5 is kept and 9 becomes a duplicate.
            if (paths.insert(path).second) {
                kept.insert(id);
            } else {
                duplicates.push_back(id);
            }
        }
    }
    // The relations go for all keywords, not just for this one, so that no relation or scene
    // refers to a content row that no longer exists.
    for (int32_t id : duplicates) {
        RunWithId(connection, deleteScenes, id);
        RunWithId(connection, deleteRelationsOfContent, id);
        RunWithId(connection, deleteContent, id);
    }
    std::set<int32_t> linked;
    std::vector<int32_t> strayRelations;
    {
        const SQLiteDB::SQLiteStatementRef statement = connection.Prepare(selectRelations.c_str());
        statement->BindInt(1, keywordId);
        SQLiteDB::SQLiteRecordset rows = SQLiteDB::SQLiteRecordset::Open(statement);
        for (bool row = !rows.IsAtEnd(); row; row = rows.MoveNext()) {
            const int32_t contentId = rows.At(1).GetInt();
            // A relation stays if its content is kept and it is the first one to that content.
            // With contents 5 and 6 kept and relations 1 to 5, 2 to 5 and 3 to 8, relation 1 stays
            // while 2 and 3 are stray, and content 6 gets a new relation below. The test on kept
            // comes first, so linked holds kept contents alone.
            if (kept.count(contentId) != 0 && linked.insert(contentId).second) {
                continue;
            }
            strayRelations.push_back(rows.At(0).GetInt());
        }
    }
    for (int32_t relation : strayRelations) {
        RunWithId(connection, deleteRelation, relation);
    }
    // Only contents without a relation get one, so running the function again on the result
    // changes nothing.
    for (int32_t contentId : kept) {
        if (linked.count(contentId) != 0) {
            continue;
        }
        const SQLiteDB::SQLiteStatementRef statement = connection.Prepare(insertRelation.c_str());
        statement->BindInt(1, contentId);
        statement->BindInt(2, keywordId);
        SQLiteDB::SQLiteRecordset::Open(statement);
    }
}

}  // namespace

HxDBSqlCommandAddFolders::HxDBSqlCommandAddFolders(std::vector<HxDBFolderAddition> folders)
    : folders_(std::move(folders)) {}

// For each addition it settles the keyword first, then the folder row that needs its id, then the
// contents with their relations and scenes. The ids found or created are written back into the
// addition. Without mayExist no lookup is made and a new folder row is inserted.
bool HxDBSqlCommandAddFolders::Execute(SQLiteDB::SQLiteConnection& connection) {
    static const std::string findFolder =
        "SELECT " + FolderColumn(0) + "," + FolderColumn(2) + " FROM " + FolderTable().name.from +
        " WHERE " + FolderPathIsFirstParameter() + " ORDER BY " + FolderColumn(0) + " LIMIT 1";
    for (HxDBFolderAddition& addition : folders_) {
        // Clears what an earlier run may have left. contentIds gets one place per content, and -1
        // remains where nothing was inserted.
        addition.folderId = -1;
        addition.keywordId = -1;
        addition.contentIds.assign(addition.contents.size(), -1);
        const HxDBRegisteredFolderData& folder = addition.folder;
        // If several rows have the path, the one with the lowest FolderID is used. The lookup
        // statement ends with this block, before the writes below.
        if (addition.mayExist) {
            const std::string stored = HxToUtf8(HxToStoredPath(folder.FolderPath));
            const SQLiteDB::SQLiteStatementRef statement = connection.Prepare(findFolder.c_str());
            statement->BindText(1, stored.data(), static_cast<int>(stored.size()));
            SQLiteDB::SQLiteRecordset row = SQLiteDB::SQLiteRecordset::Open(statement);
            if (!row.IsAtEnd()) {
                addition.folderId = row.At(0).GetInt();
                addition.keywordId = row.At(1).GetInt();
            }
        }
        // A folder row may name a keyword that is gone or is of another type; such an id is
        // dropped so that the next step makes a new one.
        if (addition.keywordId != -1 && !IsFolderKeyword(connection, addition.keywordId)) {
            addition.keywordId = -1;
        }
        if (addition.keywordId == -1) {
            addition.keywordId =
                InsertFolderKeyword(connection, folder.FolderPath, folder.CreateDate);
            // An existing folder row is pointed at the new keyword here, while a new row receives
            // the id when it is inserted below.
            if (addition.folderId != -1) {
                SetFolderKeyword(connection, addition.folderId, addition.keywordId);
            }
        }
        if (addition.folderId == -1) {
            // Works on a copy, so the caller's record in the addition keeps its own KeywordID.
            HxDBRegisteredFolderData row = folder;
            row.KeywordID = addition.keywordId;
            const auto insert = HxDBMakeCommand<HxDBSqlCommandSetRegisteredFolder>(row);
            HxDBRunCommandTree(connection, insert.Get());
            addition.folderId = insert->GetFolderID();
        }
        // The views refer to the FullPath strings of addition.contents, which must not change
        // during the loop. The set is made anew for each addition, so a path is compared within
        // one folder's list and not across folders.
        std::set<std::u16string_view> paths;
        size_t index = 0;
        for (const HxDBContentData& content : addition.contents) {
            // The index advances before the duplicate test, which keeps contents, scenes and
            // contentIds in step. For the paths a, b, a the third content is skipped and
            // contentIds[2] stays -1.
            const size_t position = index++;
            // One content per path, as the list insertion keeps it.
            if (!content.FullPath.IsEmpty() && !paths.insert(content.FullPath.GetView()).second) {
                continue;
            }
            const auto insert =
                HxDBMakeCommand<HxDBSqlCommandSetKeywordOntoContents>(content, addition.keywordId);
            HxDBRunCommandTree(connection, insert.Get());
            const int32_t contentId = insert->GetContentID();
            addition.contentIds[position] = contentId;
            // The scenes list may be shorter than the contents, hence the range test. Without a
            // ContentID the scenes would have no content to belong to, so they are not stored.
            if (position < addition.scenes.size() && !addition.scenes[position].empty() &&
                contentId != -1) {
                // Scenes are copied because their ContentID is known only after the insert, and
                // the addition's own list is left as given.
                std::list<HxDBVideoThumbnailData> scenes = addition.scenes[position];
                for (HxDBVideoThumbnailData& scene : scenes) {
                    scene.ContentID = contentId;
                }
                const auto store = HxDBMakeCommand<HxDBSqlCommandSetVideoThumbnailList>(scenes);
                HxDBRunCommandTree(connection, store.Get());
            }
        }
    }
    return true;
}

// Gives each folder row a folder keyword of its own in three stages: it reads all folders and
// folder keywords, decides in memory which rows are broken and which keywords are orphans, and
// then writes. repaired_ receives the FolderIDs that got a new keyword, not those that merely kept
// a shared one.
bool HxDBSqlCommandRepairFolderKeywords::Execute(SQLiteDB::SQLiteConnection& connection) {
    static const std::string selectFolders =
        "SELECT " + FolderColumn(0) + "," + FolderColumn(1) + "," + FolderColumn(2) + "," +
        FolderColumn(4) + " FROM " + FolderTable().name.from + " ORDER BY " + FolderColumn(0);
    // Keywords of other types are left out, so a folder row that names one counts as broken just
    // like a row whose keyword does not exist.
    static const std::string selectKeywords =
        "SELECT KeywordID,DisplayName FROM KeywordList WHERE KeywordType==" +
        std::to_string(kHxKeywordTypeFolder);
    static const std::string deleteRelationsOfKeyword =
        "DELETE FROM ContentKeywordRelation WHERE KeywordID==?1";
    static const std::string deleteKeyword = "DELETE FROM KeywordList WHERE KeywordID==?1";
    static const std::string deleteDanglingRelations =
        "DELETE FROM ContentKeywordRelation WHERE KeywordID NOT IN (SELECT KeywordID FROM "
        "KeywordList)";

    struct Row {
        int32_t folderId;
        std::string path;  // stored form
        int32_t keywordId;
        double createDate;
    };
    std::vector<Row> rows;
    {
        SQLiteDB::SQLiteRecordset result = connection.Execute(selectFolders.c_str());
        for (bool row = !result.IsAtEnd(); row; row = result.MoveNext()) {
            const char* text = result.At(1).GetText();
            rows.push_back({result.At(0).GetInt(),
                            std::string(text != nullptr ? text : "",
                                        static_cast<size_t>(result.At(1).GetTextLength())),
                            result.At(2).GetInt(), result.At(3).GetDouble()});
        }
    }
    std::set<int32_t> folderKeywords;
    std::map<int32_t, std::string> keywordNames;
    {
        SQLiteDB::SQLiteRecordset result = connection.Execute(selectKeywords.c_str());
        for (bool row = !result.IsAtEnd(); row; row = result.MoveNext()) {
            folderKeywords.insert(result.At(0).GetInt());
            const char* name = result.At(1).GetText();
            keywordNames[result.At(0).GetInt()] = std::string(
                name != nullptr ? name : "", static_cast<size_t>(result.At(1).GetTextLength()));
        }
    }
    // A keyword named by several rows belongs to the row of the folder it is named after, else
    // to the first row (rows come by FolderID).
    auto lastName = [](const std::string& path) {
        // "/x/A" gives "A"; a path without a slash is returned whole.
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    };
    std::map<int32_t, int32_t> owners;
    // emplace does nothing for a key that is already there, which leaves the row with the lowest
    // FolderID as first owner.
    for (const Row& row : rows) {
        owners.emplace(row.keywordId, row.folderId);
    }
    // Suppose folder 1 "/x/A" and folder 2 "/x/B" both name keyword 7, called "B". Folder 1 is the
    // first owner, but its name is not "B" while folder 2's is, so the keyword passes to folder 2.
    // If the present owner matches the name too, it keeps the keyword.
    for (const Row& row : rows) {
        const auto name = keywordNames.find(row.keywordId);
        const auto owner = owners.find(row.keywordId);
        if (name != keywordNames.end() && owner->second != row.folderId &&
            lastName(row.path) == name->second) {
            const auto current = std::find_if(rows.begin(), rows.end(), [&](const Row& other) {
                return other.folderId == owner->second;
            });
            if (current == rows.end() || lastName(current->path) != name->second) {
                owner->second = row.folderId;
            }
        }
    }
    // Holds pointers into rows, which therefore must not grow or be reordered from here on.
    std::vector<const Row*> broken;
    std::set<int32_t> sharedKeywords;
    for (const Row& row : rows) {
        // There are two ways to be broken: the id is not that of a folder keyword, or it belongs
        // to another row. Just the second kind is noted in sharedKeywords, because there the
        // remaining owner has relations to shed as well.
        if (folderKeywords.count(row.keywordId) == 0) {
            broken.push_back(&row);
        } else if (owners[row.keywordId] != row.folderId) {
            broken.push_back(&row);
            sharedKeywords.insert(row.keywordId);
        }
    }
    std::vector<int32_t> orphans;
    // An orphan is a folder keyword that no folder row names.
    for (int32_t keywordId : folderKeywords) {
        if (owners.count(keywordId) == 0) {
            orphans.push_back(keywordId);
        }
    }
    // Cleared before the early return, so a run that finds nothing to mend does not report the
    // folders of an earlier one.
    repaired_.clear();
    if (broken.empty() && orphans.empty()) {
        return true;
    }
    // Orphans go together with their relations; the contents those relations pointed to stay
    // stored.
    for (int32_t keywordId : orphans) {
        RunWithId(connection, deleteRelationsOfKeyword, keywordId);
        RunWithId(connection, deleteKeyword, keywordId);
    }
    // Broken rows may have named a keyword that had already gone, leaving relations to it behind.
    // Those are cleared here, and RelinkFolderContents then builds new ones from the content
    // paths.
    HxDBRun(connection, deleteDanglingRelations);
    for (const Row* row : broken) {
        const XpStringT local = HxToLocalPath(HxFromUtf8(row->path.c_str()));
        // The keyword has to exist first, since both the folder row and the relations need its id.
        // It takes over the creation date of the folder.
        const int32_t keywordId =
            InsertFolderKeyword(connection, local, XpDateTime(row->createDate));
        SetFolderKeyword(connection, row->folderId, keywordId);
        RelinkFolderContents(connection, row->path, keywordId);
        repaired_.push_back(row->folderId);
    }
    // The rows that kept a shared keyword lose its relations to the other folders' contents.
    for (const Row& row : rows) {
        // Rows still hold the KeywordIDs read at the start, so the test on the owner is what
        // leaves out the rows that were just given a new keyword. In the example of keyword 7,
        // folder 2 comes through here and loses the relations to the files of "/x/A".
        if (sharedKeywords.count(row.keywordId) != 0 && owners[row.keywordId] == row.folderId) {
            RelinkFolderContents(connection, row.path, row.keywordId);
        }
    }
    return true;
}
