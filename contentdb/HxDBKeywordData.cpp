/*
 * Reads, inserts and updates keywords and ties them to contents, one command class per SQL
 * statement. A command's text is built once from the shared schema table and its values are bound
 * as numbered parameters. Where an id or an order number is not known in advance, a constructor
 * attaches a lookup or insert as a sub-command, and OnSubCommandDone copies its result into the
 * parent before the parent's own statement binds it. Rows come back through the ReadRow functions,
 * which depend on the column order of the schema. An id of -1 stands for "not found" across these
 * commands.
 */
#include "contentdb/HxDBKeywordData.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "contentdb/HxDBContentUpdates.h"
#include "contentdb/HxDBSqlCommands.h"
#include "contentdb/HxPathConverter.h"
#include "contentdb/HxSqlComposer.h"

HxDBKeywordData::HxDBKeywordData(int32_t keywordId, const XpStringT& displayName,
                                 int32_t keywordType, int32_t parentId,
                                 const XpDateTime& createDate, int32_t uiOrder, bool isHidden,
                                 const XpStringT& comment)
    : KeywordID(keywordId),
      DisplayName(displayName),
      KeywordType(keywordType),
      ParentID(parentId),
      CreateDate(createDate),
      UIOrder(uiOrder),
      IsHidden(isHidden),
      Comment(comment) {}

namespace {

const HxSqlTable& KeywordTable() {
    return HxSqlSchemaTable(HxSqlTableId::kKeywordList);
}

// Positions used in this file: 0 KeywordID, 1 DisplayName, 2 KeywordType, 3 ParentID, 4
// CreateDate, 5 UIOrder, 6 IsHidden, 7 Comment. The SQL texts, ReadRow and BindFields all rely on
// this order, so moving a schema column means changing them together.
const std::string& KeywordColumn(int position) {
    return HxSqlSchemaColumn(HxSqlTableId::kKeywordList, position).text;
}

// "SELECT KeywordID,DisplayName,...,Comment FROM KeywordList WHERE "
const std::string& SelectKeywordsWhere() {
    static const std::string text = "SELECT " + HxSqlColumnList(KeywordTable().columns) + " FROM " +
                                    KeywordTable().name.from + " WHERE ";
    return text;
}

XpStringT TextAt(const SQLiteDB::SQLiteRecordset& row, int column) {
    return HxFromUtf8(row.At(column).GetText(), row.At(column).GetTextLength());
}

// The length passed on is the UTF-8 byte count, which exceeds the character count as soon as the
// text leaves ASCII.
void BindText(SQLiteDB::SQLiteStatementHandle& statement, int parameter, const XpStringT& text) {
    const std::string utf8 = HxToUtf8(text);
    statement.BindText(parameter, utf8.data(), static_cast<int>(utf8.size()));
}

}  // namespace

// The result starts as -1 converted to unsigned, so a name without a matching row still reads back
// as -1, the value the dependent commands test for.
HxDBSqlCommandGetKeywordID::HxDBSqlCommandGetKeywordID(const XpStringT& name)
    : HxDBProcessorGetTheColumnAsULongOfRecord(static_cast<uint32_t>(-1)),
      HxDBProcessorSetTheParameterAsStringOfRecord(name) {}

// The comparison function stands alone as the WHERE condition, so a row matches when the call
// returns nonzero. The text is a function-local static, built on the first call, which keeps the
// returned pointer valid after the method ends; the other GetSQLText methods here rely on the same
// thing.
const char* HxDBSqlCommandGetKeywordID::GetSQLText() {
    static const std::string text =
        "SELECT " + KeywordColumn(0) + " FROM " + KeywordTable().name.from + " WHERE " +
        HxSqlCall(kHxSqlStricmp, KeywordColumn(1) + "," + HxSqlParameter(1).text);
    return text.c_str();
}

HxDBSqlCommandGetKeywordIUOrderMax::HxDBSqlCommandGetKeywordIUOrderMax(int32_t parentId)
    : HxDBProcessorGetTheColumnAsULongOfRecord(0),
      HxDBProcessorSetTheParameterAsLongOfRecord(parentId) {}

// Starts with parent -1 and lets the name lookup replace it before the query runs. An empty name
// adds no lookup, so the query then covers the keywords whose ParentID is -1; a name that is not
// found ends up at the same value.
HxDBSqlCommandGetKeywordIUOrderMax::HxDBSqlCommandGetKeywordIUOrderMax(const XpStringT& parentName)
    : HxDBSqlCommandGetKeywordIUOrderMax(-1) {
    if (!parentName.IsEmpty()) {
        auto lookup = HxDBMakeCommand<HxDBSqlCommandGetKeywordID>(parentName);
        AddSubCommand(lookup.Get());
    }
}

HxDBSqlCommandGetKeywordIUOrderMax::HxDBSqlCommandGetKeywordIUOrderMax(
    const HxDBKeywordData& keyword)
    : HxDBSqlCommandGetKeywordIUOrderMax(keyword.ParentID) {}

// Takes the highest UIOrder among the direct children of one parent only, so each parent has its
// own numbering.
const char* HxDBSqlCommandGetKeywordIUOrderMax::GetSQLText() {
    static const std::string text = "SELECT " + HxSqlCall(kHxSqlMax, KeywordColumn(5)) + " FROM " +
                                    KeywordTable().name.from + " WHERE " +
                                    HxSqlEqual(KeywordColumn(3), HxSqlParameter(1).text);
    return text.c_str();
}

// The name string acts as the type tag that makes the static_cast valid. Renaming the lookup
// command, or giving another class the same name, would break this match; the same holds for the
// other OnSubCommandDone methods below.
bool HxDBSqlCommandGetKeywordIUOrderMax::OnSubCommandDone(HxDBSqlCommand* subCommand) {
    if (subCommand == nullptr || subCommand == this ||
        std::u16string_view(subCommand->GetName()) != u"GetKeywordID") {
        return false;
    }
    parameter_ = static_cast<HxDBSqlCommandGetKeywordID*>(subCommand)->GetKeywordID();
    return true;
}

HxDBSqlCommandGetKeywordByID::HxDBSqlCommandGetKeywordByID(int32_t keywordId)
    : HxDBProcessorSetTheParameterAsLongOfRecord(keywordId) {}

const char* HxDBSqlCommandGetKeywordByID::GetSQLText() {
    static const std::string text =
        SelectKeywordsWhere() + HxSqlEqual(KeywordColumn(0), HxSqlParameter(1).text);
    return text.c_str();
}

// Fills the record by column position, so the SELECT must list the columns in schema order. Also
// used for the folder join, whose rows carry extra columns behind these.
void HxDBSqlCommandGetKeywordByID::ReadRow(const SQLiteDB::SQLiteRecordset& row,
                                           HxDBKeywordData& k) {
    const int count = row.GetColumnCount();
    // Stops at the eighth column, leaving extra ones to the caller, and at the row's own width, so
    // a narrower row leaves the remaining fields untouched. A row of ten columns fills fields 0 to
    // 7 here.
    for (int column = 0; column < count && column < 8; ++column) {
        switch (column) {
            case 0:
                k.KeywordID = row.At(0).GetInt();
                break;
            case 1:
                k.DisplayName = TextAt(row, 1);
                break;
            case 2:
                k.KeywordType = row.At(2).GetInt();
                break;
            case 3:
                k.ParentID = row.At(3).GetInt();
                break;
            case 4:
                k.CreateDate = XpDateTime(row.At(4).GetDouble());
                break;
            case 5:
                k.UIOrder = row.At(5).GetInt();
                break;
            case 6:
                k.IsHidden = row.At(6).GetInt() != 0;
                break;
            default:
                k.Comment = TextAt(row, 7);
                break;
        }
    }
}

HxDBSqlCommandGetKeywordListRelatedToContentsID::HxDBSqlCommandGetKeywordListRelatedToContentsID(
    int32_t contentId)
    : HxDBProcessorSetTheParameterAsLongOfRecord(contentId) {}

// The inner SELECT collects the keyword ids tied to the content and the outer one reads those
// keywords. Because of the IN test, a keyword related twice to the same content is still returned
// once.
const char* HxDBSqlCommandGetKeywordListRelatedToContentsID::GetSQLText() {
    static const std::string text = [] {
        const HxSqlTable& relation = HxSqlSchemaTable(HxSqlTableId::kContentKeywordRelation);
        return SelectKeywordsWhere() +
               HxSqlInSelect(KeywordColumn(0),
                             "(SELECT DISTINCT " + relation.columns[2].text + " FROM " +
                                 relation.name.from + " WHERE " +
                                 HxSqlEqual(relation.columns[1].text, HxSqlParameter(1).text) + ")",
                             false);
    }();
    return text.c_str();
}

// The path is converted to its stored form here, so callers pass a local path; the query compares
// it for plain equality with the stored column. The result stays -1 when no registered folder
// matches.
HxDBSqlCommandGetKeywordIDInRegisteredFolder::HxDBSqlCommandGetKeywordIDInRegisteredFolder(
    const XpStringT& folderPath)
    : HxDBProcessorGetTheColumnAsLongOfRecord(-1),
      HxDBProcessorSetTheParameterAsStringOfRecord(HxToStoredPath(folderPath)) {}

const char* HxDBSqlCommandGetKeywordIDInRegisteredFolder::GetSQLText() {
    static const std::string text = [] {
        const HxSqlTable& folders = HxSqlSchemaTable(HxSqlTableId::kRegisteredFolders);
        return "SELECT " + folders.columns[2].text + " FROM " + folders.name.from + " WHERE " +
               HxSqlEqual(folders.columns[1].text, HxSqlParameter(1).text);
    }();
    return text.c_str();
}

HxDBSqlCommandSetKeyword::HxDBSqlCommandSetKeyword(const HxDBKeywordData& keyword)
    : HxDBProcessorSetObject(keyword) {
    // A UIOrder of -1 asks for the next free place under the parent. If the highest order among
    // the siblings is 4, the sub-command reports 4 and the keyword is stored with 5. Any other
    // value is written as given, without a check for duplicates.
    if (keyword.UIOrder == -1) {
        auto orderMax = HxDBMakeCommand<HxDBSqlCommandGetKeywordIUOrderMax>(keyword);
        AddSubCommand(orderMax.Get());
    }
}

const char* HxDBSqlCommandSetKeyword::GetSQLText() {
    // Leaves out the first column, KeywordID, so that SQLite assigns it. The seven remaining
    // columns must stay in step with the seven binds in BindFields.
    static const std::string text = HxSqlInsertInto(
        KeywordTable().name.from,
        std::vector<HxSqlColumn>(KeywordTable().columns.begin() + 1, KeywordTable().columns.end()));
    return text.c_str();
}

void HxDBSqlCommandSetKeyword::OnExecuted(SQLiteDB::SQLiteConnection& connection) {
    // The last row id belongs to the connection, not to the statement, so it has to be read here,
    // before another insert on the same connection replaces it.
    keywordId_ = static_cast<int32_t>(connection.GetLastInsertRowId());
}

// Works on the command's own copy of the keyword, so the caller's record keeps its -1 and the new
// order shows up only in the inserted row.
bool HxDBSqlCommandSetKeyword::OnSubCommandDone(HxDBSqlCommand* subCommand) {
    if (subCommand == nullptr || subCommand == this) {
        return false;
    }
    const std::u16string_view name = subCommand->GetName();
    if (name == u"GetKeywordUIOrderMax") {
        parameter_.UIOrder =
            static_cast<HxDBSqlCommandGetKeywordIUOrderMax*>(subCommand)->GetMaxUIOrder() + 1;
        return true;
    }
    if (name == u"GetKeywordID") {
        parameter_.ParentID = static_cast<HxDBSqlCommandGetKeywordID*>(subCommand)->GetKeywordID();
        return true;
    }
    return false;
}

// Binds seven consecutive parameters starting at first, in schema order without KeywordID. With
// first equal to 1, DisplayName goes to parameter 1 and Comment to parameter 7.
void HxDBSqlCommandSetKeyword::BindFields(SQLiteDB::SQLiteStatementHandle& statement, int first,
                                          const HxDBKeywordData& k) {
    BindText(statement, first, k.DisplayName);
    statement.BindInt(first + 1, k.KeywordType);
    statement.BindInt(first + 2, k.ParentID);
    statement.BindDouble(first + 3, k.CreateDate.GetValue());
    statement.BindInt(first + 4, k.UIOrder);
    statement.BindInt(first + 5, k.IsHidden ? 1 : 0);
    BindText(statement, first + 6, k.Comment);
}

// Stores a new content and relates it in one go: the insert runs as a sub-command and its new row
// id becomes the content side of the relation.
HxDBSqlCommandSetKeywordOntoContents::HxDBSqlCommandSetKeywordOntoContents(
    const HxDBContentData& content, int32_t keywordId)
    : keywordId_(keywordId) {
    auto insert = HxDBMakeCommand<HxDBSqlCommandSetContents>(content);
    AddSubCommand(insert.Get());
}

HxDBSqlCommandSetKeywordOntoContents::HxDBSqlCommandSetKeywordOntoContents(
    int32_t contentId, const XpStringT& keywordName)
    : contentId_(contentId) {
    auto lookup = HxDBMakeCommand<HxDBSqlCommandGetKeywordID>(keywordName);
    AddSubCommand(lookup.Get());
}

HxDBSqlCommandSetKeywordOntoContents::HxDBSqlCommandSetKeywordOntoContents(
    const XpStringT& contentPath, int32_t keywordId)
    : keywordId_(keywordId) {
    auto lookup = HxDBMakeCommand<HxDBSqlCommandGetContentsID>(contentPath);
    AddSubCommand(lookup.Get());
}

// Neither id is known yet, so both are looked up. The order of the two does not matter, since each
// result goes into its own field.
HxDBSqlCommandSetKeywordOntoContents::HxDBSqlCommandSetKeywordOntoContents(
    const XpStringT& contentPath, const XpStringT& keywordName) {
    auto content = HxDBMakeCommand<HxDBSqlCommandGetContentsID>(contentPath);
    AddSubCommand(content.Get());
    auto keyword = HxDBMakeCommand<HxDBSqlCommandGetKeywordID>(keywordName);
    AddSubCommand(keyword.Get());
}

const char* HxDBSqlCommandSetKeywordOntoContents::GetSQLText() {
    static const std::string text = [] {
        const HxSqlTable& relation = HxSqlSchemaTable(HxSqlTableId::kContentKeywordRelation);
        return "INSERT INTO " + relation.name.from + "(" + relation.columns[1].text + "," +
               relation.columns[2].text + ") VALUES (" + HxSqlParameter(1).text + "," +
               HxSqlParameter(2).text + ")";
    }();
    return text.c_str();
}

bool HxDBSqlCommandSetKeywordOntoContents::Execute(SQLiteDB::SQLiteConnection& connection) {
    // A content or keyword that was not found (or not stored) gets no relation: a row for id -1
    // would only inflate the keyword's count.
    if (contentId_ == -1 || keywordId_ == -1) {
        return false;
    }
    return HxDBUTF8SqlCommand::Execute(connection);
}

SQLiteDB::SQLiteStatementRef HxDBSqlCommandSetKeywordOntoContents::SetTheParameters(
    const SQLiteDB::SQLiteStatementRef& statement) {
    statement->BindInt(1, contentId_);
    statement->BindInt(2, keywordId_);
    return statement;
}

// Published separately from contentId_, which a sub-command may have filled although no relation
// row was written; the result therefore tells that the insert really ran.
void HxDBSqlCommandSetKeywordOntoContents::OnExecuted(SQLiteDB::SQLiteConnection&) {
    resultContentId_ = contentId_;
}

// Handles the results of all four constructors: a keyword lookup sets the keyword side, while a
// content lookup or a content insert sets the content side. Returns false for a command it takes
// nothing from.
bool HxDBSqlCommandSetKeywordOntoContents::OnSubCommandDone(HxDBSqlCommand* subCommand) {
    if (subCommand == nullptr || subCommand == this) {
        return false;
    }
    const std::u16string_view name = subCommand->GetName();
    if (name == u"GetKeywordID") {
        keywordId_ = static_cast<HxDBSqlCommandGetKeywordID*>(subCommand)->GetKeywordID();
    } else if (name == u"GetContentsID") {
        contentId_ = static_cast<HxDBSqlCommandGetContentsID*>(subCommand)->GetContentID();
    } else if (name == u"SetContents") {
        contentId_ = static_cast<HxDBSqlCommandSetContents*>(subCommand)->GetContentID();
    } else {
        return false;
    }
    return true;
}

// Adds one insert-and-relate command per content, in list order. Paths are compared exactly, with
// case, and the first record of a path wins: for the paths A, B, A two commands are added. Records
// with an empty path are never treated as duplicates of each other.
HxDBSqlCommandSetContentList::HxDBSqlCommandSetContentList(
    const std::list<HxDBContentData>& contents, int32_t keywordId) {
    std::set<std::u16string> paths;
    for (const HxDBContentData& content : contents) {
        if (!content.FullPath.IsEmpty() &&
            !paths
                 .insert(std::u16string(content.FullPath.GetCStr(),
                                        static_cast<size_t>(content.FullPath.GetLength())))
                 .second) {
            continue;
        }
        auto relation = HxDBMakeCommand<HxDBSqlCommandSetKeywordOntoContents>(content, keywordId);
        AddSubCommand(relation.Get());
    }
}

HxDBSqlCommandGetKeywordIUOrder::HxDBSqlCommandGetKeywordIUOrder(int32_t keywordId)
    : byName_(false), keywordId_(keywordId) {}

HxDBSqlCommandGetKeywordIUOrder::HxDBSqlCommandGetKeywordIUOrder(const XpStringT& name)
    : byName_(true), name_(name) {}

// Both texts use parameter 1, but one expects an integer and the other a text. byName_ picks the
// text here and the matching bind in SetTheParameters, so the two must branch alike.
const char* HxDBSqlCommandGetKeywordIUOrder::GetSQLText() {
    static const std::string select =
        "SELECT " + KeywordColumn(5) + " FROM " + KeywordTable().name.from + " WHERE ";
    static const std::string byId = select + HxSqlEqual(KeywordColumn(0), HxSqlParameter(1).text);
    static const std::string byName =
        select + HxSqlCall(kHxSqlStricmp, KeywordColumn(1) + "," + HxSqlParameter(1).text);
    return byName_ ? byName.c_str() : byId.c_str();
}

SQLiteDB::SQLiteStatementRef HxDBSqlCommandGetKeywordIUOrder::SetTheParameters(
    const SQLiteDB::SQLiteStatementRef& statement) {
    if (byName_) {
        BindText(*statement, 1, name_);
    } else {
        statement->BindInt(1, keywordId_);
    }
    return statement;
}

HxDBSqlCommandGetKeywordName::HxDBSqlCommandGetKeywordName(int32_t keywordId)
    : HxDBProcessorSetTheParameterAsLongOfRecord(keywordId) {}

const char* HxDBSqlCommandGetKeywordName::GetSQLText() {
    static const std::string text = "SELECT " + KeywordColumn(1) + " FROM " +
                                    KeywordTable().name.from + " WHERE " +
                                    HxSqlEqual(KeywordColumn(0), HxSqlParameter(1).text);
    return text.c_str();
}

const char* HxDBSqlCommandGetKeywordList::GetSQLText() {
    static const std::string text =
        "SELECT " + HxSqlColumnList(KeywordTable().columns) + " FROM " + KeywordTable().name.from;
    return text.c_str();
}

bool HxDBSqlCommandGetKeywordList::Execute(SQLiteDB::SQLiteConnection& connection) {
    static const std::string count =
        "SELECT " + HxSqlCall(kHxSqlCount, KeywordColumn(0)) + " FROM " + KeywordTable().name.from;
    // Counting first lets the collection allocate once. The lower bound of 0 matters because a
    // negative count converted to size_t would ask for an enormous reservation.
    collection_.reserve(static_cast<size_t>(std::max(0, HxDBQueryCount(connection, count))));
    return HxDBUTF8SqlCommand::Execute(connection);
}

// Joins each folder keyword with its registered folder through the keyword id. It is an inner
// join, so a folder keyword without a registered folder row does not appear. The columns are
// qualified with the aliases so that a name present in both tables stays unambiguous.
const char* HxDBSqlCommandGetKeywordWithFolderInfoList::GetSQLText() {
    static const std::string text = [] {
        const HxSqlName keyword("KeywordList", "Keyword");
        const HxSqlName folder("RegisteredFolders", "Folder");
        const HxSqlTable& folders = HxSqlSchemaTable(HxSqlTableId::kRegisteredFolders);
        std::vector<HxSqlColumn> columns;
        for (const HxSqlColumn& column : KeywordTable().columns) {
            columns.push_back(HxSqlQualifiedColumn(keyword, column));
        }
        // These two follow the eight keyword columns and so land at positions 8 and 9, where
        // ReadRow expects the update date and the path. Swapping them would mix up the two fields.
        columns.push_back(HxSqlQualifiedColumn(folder, folders.columns[5]));
        columns.push_back(HxSqlQualifiedColumn(folder, folders.columns[1]));
        const std::string typeIsFolder =
            HxSqlEqual(HxSqlQualifiedColumn(keyword, KeywordTable().columns[2]).text,
                       std::to_string(kHxKeywordTypeFolder));
        return "SELECT " + HxSqlColumnList(columns) + " FROM " + keyword.from + "," + folder.from +
               " WHERE " +
               HxSqlAnd(HxSqlEqual(HxSqlQualifiedColumn(keyword, KeywordTable().columns[0]).text,
                                   HxSqlQualifiedColumn(folder, folders.columns[2]).text),
                        typeIsFolder);
    }();
    return text.c_str();
}

bool HxDBSqlCommandGetKeywordWithFolderInfoList::Execute(SQLiteDB::SQLiteConnection& connection) {
    // Counts the folder keywords without the join, so it can differ from the number of rows
    // returned. It only sizes the reservation and does not limit the result.
    static const std::string count =
        "SELECT " + HxSqlCall(kHxSqlCount, KeywordColumn(0)) + " FROM " + KeywordTable().name.from +
        " WHERE " + HxSqlEqual(KeywordColumn(2), std::to_string(kHxKeywordTypeFolder));
    collection_.reserve(static_cast<size_t>(std::max(0, HxDBQueryCount(connection, count))));
    return HxDBUTF8SqlCommand::Execute(connection);
}

void HxDBSqlCommandGetKeywordWithFolderInfoList::ReadRow(const SQLiteDB::SQLiteRecordset& row,
                                                         HxDBKeywordDataWithFolderInfo& keyword) {
    HxDBSqlCommandGetKeywordByID::ReadRow(row, keyword);
    // The folder fields are read only when both extra columns are present; with a shorter row they
    // keep their previous values.
    if (row.GetColumnCount() >= 10) {
        keyword.FolderUpdateDate = XpDateTime(row.At(8).GetDouble());
        const XpStringT stored = TextAt(row, 9);
        // The database holds the stored form of the path, so it is converted back for the caller.
        // An empty path is passed through without conversion.
        keyword.FolderPath = stored.IsEmpty() ? stored : HxToLocalPath(stored);
    }
}

HxDBSqlCommandUpdateKeywordHidden::HxDBSqlCommandUpdateKeywordHidden(int32_t keywordId, bool hidden)
    : keywordId_(keywordId), hidden_(hidden) {}

const char* HxDBSqlCommandUpdateKeywordHidden::GetSQLText() {
    // The new value is parameter 2 although it comes first in the text, and the id is parameter 1.
    // The binds go by number, not by position in the statement.
    static const std::string text = "UPDATE " + KeywordTable().name.from + " SET " +
                                    KeywordColumn(6) + "=" + HxSqlParameter(2).text + " WHERE " +
                                    HxSqlEqual(KeywordColumn(0), HxSqlParameter(1).text);
    return text.c_str();
}

SQLiteDB::SQLiteStatementRef HxDBSqlCommandUpdateKeywordHidden::SetTheParameters(
    const SQLiteDB::SQLiteStatementRef& statement) {
    statement->BindInt(1, keywordId_);
    statement->BindInt(2, hidden_ ? 1 : 0);
    return statement;
}
