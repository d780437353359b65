/*
 * Inserts, updates and deletes Content rows, and deletes the keyword relations and video
 * thumbnails that belong to them. A single-row command pairs a text, in which ContentID is ?1 for
 * updates, with a method that binds the values, and the two must agree on the order of the
 * columns. The list commands build one or more such commands per record in their constructors and
 * hand them to the parent as sub-commands. One delete command instead writes all ids into three
 * texts and runs them itself. Deletes by file path find the dependent rows through Content, so the
 * Content row has to go last.
 */
#include "contentdb/HxDBContentUpdates.h"

#include <array>
#include <string>
#include <vector>

#include "contentdb/HxDBSqlCommands.h"
#include "contentdb/HxPathConverter.h"
#include "contentdb/HxSqlComposer.h"

namespace {

const HxSqlTable& ContentTable() {
    return HxSqlSchemaTable(HxSqlTableId::kContent);
}

// The position is the column's index in the schema's Content table; the numbers in the UpdateText
// calls below are these indexes, not parameter numbers.
const std::string& ContentColumn(int position) {
    return HxSqlSchemaColumn(HxSqlTableId::kContent, position).text;
}

// "ContentID==?1"
std::string ContentIdIsFirstParameter() {
    // The explicit number lets the id be bound first although it stands at the end of an update
    // text, and lets the delete texts use the same condition.
    return HxSqlEqual(ContentColumn(0), HxSqlParameter(1).text);
}

// "UPDATE Content SET <column>=?<n>,... WHERE ContentID==?1" for the columns at these positions,
// numbered from ?2.
std::string UpdateText(const std::vector<int>& positions) {
    // The positions {10, 11} give SET Width=?2,Height=?3 with the id as ?1. A caller's bindings
    // have to follow the order of its list, and the list must not be empty, as SET needs at least
    // one column.
    std::string text = "UPDATE " + ContentTable().name.from + " SET ";
    int parameter = 2;
    for (int position : positions) {
        // The number is still 2 for the first column, so a comma is put before the later ones and
        // not before the first.
        if (parameter > 2) {
            text += ",";
        }
        text += HxSqlAssignment{ContentColumn(position), HxSqlParameter(parameter++).text}.ToText();
    }
    return text + " WHERE " + ContentIdIsFirstParameter();
}

template <typename Sub>
void AddOwned(HxDBSqlCommand& parent, HxDBCommandRef<Sub> sub) {
    parent.AddSubCommand(sub.Get());  // the parent holds its own reference
}

}  // namespace

HxDBSqlCommandSetContents::HxDBSqlCommandSetContents(const HxDBContentData& content)
    : HxDBProcessorSetObject(content) {}

const char* HxDBSqlCommandSetContents::GetSQLText() {
    // BindFields takes its values by the same column list; using another list in one of the two
    // would put values into the wrong columns.
    static const std::string text =
        HxSqlInsertInto(ContentTable().name.from, HxDBContentInsertColumnList());
    return text.c_str();
}

void HxDBSqlCommandSetContents::OnExecuted(SQLiteDB::SQLiteConnection& connection) {
    // SQLite keeps one last row id per connection, so it has to be read on this connection before
    // another insert replaces it. The 64-bit id is narrowed to the 32-bit type used for ContentID.
    insertedId_ = static_cast<int32_t>(connection.GetLastInsertRowId());
}

void HxDBSqlCommandSetContents::BindFields(SQLiteDB::SQLiteStatementHandle& statement, int first,
                                           const HxDBContentData& content) {
    HxDBBindContentColumns(statement, first, HxDBContentInsertColumnList(), content);
}

// Gives all five slots in order, empty ones included, so that pair n is found at index n - 1 when
// the parameters are bound.
HxDBSubFiles HxDBGetSubFiles(const HxDBContentData& c) {
    return HxDBSubFiles{{{c.SubFilePath1, c.SubFileType1},
                         {c.SubFilePath2, c.SubFileType2},
                         {c.SubFilePath3, c.SubFileType3},
                         {c.SubFilePath4, c.SubFileType4},
                         {c.SubFilePath5, c.SubFileType5}}};
}

HxDBSqlCommandUpdateContentsForFile::HxDBSqlCommandUpdateContentsForFile(
    int32_t contentId, int64_t fileSize, const XpDateTime& updateDate, const XpDateTime& date,
    int32_t width, int32_t height)
    : HxDBSqlCommandUpdateContentsForFile(contentId, fileSize, updateDate, date, width, height,
                                          HxDBGetSubFiles(HxDBContentData())) {
    // The constructor delegated to has set this to true, so it is reset here, after that one has
    // finished. The empty pairs passed to it are then never bound, and the row's sub-file columns
    // stay as they are.
    withSubFiles_ = false;
}

HxDBSqlCommandUpdateContentsForFile::HxDBSqlCommandUpdateContentsForFile(
    int32_t contentId, int64_t fileSize, const XpDateTime& updateDate, const XpDateTime& date,
    int32_t width, int32_t height, const HxDBSubFiles& subFiles)
    : contentId_(contentId),
      fileSize_(fileSize),
      updateDate_(updateDate.GetValue()),
      date_(date.GetValue()),
      width_(width),
      height_(height),
      withSubFiles_(true),
      subFiles_(subFiles) {}

const char* HxDBSqlCommandUpdateContentsForFile::GetSQLText() {
    // FileSize, UpdateDate, Date, Width, Height, then the five pairs.
    static const std::string shortText = UpdateText({3, 6, 4, 10, 11});
    // The five plain columns take ?2 to ?6 and the ten sub-file columns ?7 to ?16. The schema does
    // not hold the pairs in one run: 20 to 25 are the first three, 30 to 33 the last two, with the
    // path before its type in each.
    static const std::string longText =
        UpdateText({3, 6, 4, 10, 11, 20, 21, 22, 23, 24, 25, 30, 31, 32, 33});
    // The flag that picks the text also decides in SetTheParameters whether the pairs are bound,
    // so the number of values fits the text.
    return withSubFiles_ ? longText.c_str() : shortText.c_str();
}

SQLiteDB::SQLiteStatementRef HxDBSqlCommandUpdateContentsForFile::SetTheParameters(
    const SQLiteDB::SQLiteStatementRef& statement) {
    statement->BindInt(1, contentId_);
    statement->BindInt64(2, fileSize_);
    // UpdateDate comes before Date here, following the 6, 4 in the position lists.
    // HxDBSqlCommandUpdateContentsDate has them the other way round, so these lines cannot be
    // copied between the two.
    statement->BindDouble(3, updateDate_);
    statement->BindDouble(4, date_);
    statement->BindInt(5, width_);
    statement->BindInt(6, height_);
    if (withSubFiles_) {
        // Pair n takes the parameters 5 + 2n and 6 + 2n: the first pair goes to ?7 and ?8, the
        // fifth to ?15 and ?16.
        for (int n = 1; n <= 5; ++n) {
            const auto& [path, type] = subFiles_[static_cast<size_t>(n - 1)];
            // An empty path skips the conversion and is bound as empty text. Unused slots are thus
            // written too, which replaces a path the row had there before.
            const std::string utf8 = HxToUtf8(path.IsEmpty() ? path : HxToStoredPath(path));
            statement->BindText(5 + 2 * n, utf8.data(), static_cast<int>(utf8.size()));
            statement->BindInt(6 + 2 * n, type);
        }
    }
    return statement;
}

HxDBSqlCommandUpdateContentsListForFile::HxDBSqlCommandUpdateContentsListForFile(
    const std::list<HxDBContentData>& contents) {
    for (const HxDBContentData& c : contents) {
        // The first slot alone decides. If it is empty the short update runs and the stored pairs
        // remain, even when a later slot of the record is filled, so sub-files have to be entered
        // from slot 1 on.
        if (c.SubFilePath1.IsEmpty()) {
            AddOwned(*this, HxDBMakeCommand<HxDBSqlCommandUpdateContentsForFile>(
                                c.ContentID, c.FileSize, c.UpdateDate, c.Date, c.Width, c.Height));
        } else {
            AddOwned(*this, HxDBMakeCommand<HxDBSqlCommandUpdateContentsForFile>(
                                c.ContentID, c.FileSize, c.UpdateDate, c.Date, c.Width, c.Height,
                                HxDBGetSubFiles(c)));
        }
    }
}

HxDBSqlCommandUpdateDCFContent::HxDBSqlCommandUpdateDCFContent(const HxDBContentData& content)
    : HxDBProcessorSetObject(content) {}

const char* HxDBSqlCommandUpdateDCFContent::GetSQLText() {
    static const std::string text = [] {
        std::vector<int> positions;
        for (const HxSqlColumn& column : HxDBContentUpdateColumnList()) {
            // ContentID is in the shared update list but identifies the row, so it is left out of
            // SET and appears as ?1 in the WHERE clause.
            if (column.position != 0) {
                positions.push_back(column.position);
            }
        }
        return UpdateText(positions);
    }();
    return text.c_str();
}

void HxDBSqlCommandUpdateDCFContent::BindFields(SQLiteDB::SQLiteStatementHandle& statement,
                                                int first, const HxDBContentData& content) {
    // This binds the full list, ContentID included, while the text was made without it. The
    // numbers match as long as the list yields the id first, for ?1, and then the other columns in
    // the order in which GetSQLText collected them, for ?2 onwards.
    HxDBBindContentColumns(statement, first, HxDBContentUpdateColumnList(), content);
}

HxDBSqlCommandUpdateDCFContentList::HxDBSqlCommandUpdateDCFContentList(
    const std::list<HxDBContentData>& contents) {
    // One update per record; an empty list leaves the command without sub-commands.
    for (const HxDBContentData& content : contents) {
        AddOwned(*this, HxDBMakeCommand<HxDBSqlCommandUpdateDCFContent>(content));
    }
}

HxDBSqlCommandUpdateContentRanking::HxDBSqlCommandUpdateContentRanking(int32_t contentId,
                                                                       int32_t ranking)
    : contentId_(contentId), ranking_(ranking) {}

const char* HxDBSqlCommandUpdateContentRanking::GetSQLText() {
    // Gives UPDATE Content SET Ranking=?2 WHERE ContentID==?1, which leaves the other columns
    // alone. An id that matches no row changes nothing.
    static const std::string text = UpdateText({9});
    return text.c_str();
}

SQLiteDB::SQLiteStatementRef HxDBSqlCommandUpdateContentRanking::SetTheParameters(
    const SQLiteDB::SQLiteStatementRef& statement) {
    statement->BindInt(1, contentId_);
    statement->BindInt(2, ranking_);
    return statement;
}

// Takes just the id, the size and the two dates out of the record; changes to its other fields are
// not written by this command.
HxDBSqlCommandUpdateContentsDate::HxDBSqlCommandUpdateContentsDate(const HxDBContentData& content)
    : contentId_(content.ContentID),
      fileSize_(content.FileSize),
      date_(content.Date.GetValue()),
      updateDate_(content.UpdateDate.GetValue()) {}

const char* HxDBSqlCommandUpdateContentsDate::GetSQLText() {
    // FileSize, Date and UpdateDate become ?2, ?3 and ?4, the order in which SetTheParameters
    // binds them.
    static const std::string text = UpdateText({3, 4, 6});
    return text.c_str();
}

SQLiteDB::SQLiteStatementRef HxDBSqlCommandUpdateContentsDate::SetTheParameters(
    const SQLiteDB::SQLiteStatementRef& statement) {
    statement->BindInt(1, contentId_);
    statement->BindInt64(2, fileSize_);
    statement->BindDouble(3, date_);
    statement->BindDouble(4, updateDate_);
    return statement;
}

HxDBSqlCommandUpdateContentsDataList::HxDBSqlCommandUpdateContentsDataList(
    const std::list<HxDBContentData>& contents) {
    for (const HxDBContentData& c : contents) {
        AddOwned(*this, HxDBMakeCommand<HxDBSqlCommandUpdateContentsDate>(c));
    }
}

HxDBSqlCommandUpdateContentResolution::HxDBSqlCommandUpdateContentResolution(int32_t contentId,
                                                                             int32_t width,
                                                                             int32_t height)
    : contentId_(contentId), width_(width), height_(height) {}

const char* HxDBSqlCommandUpdateContentResolution::GetSQLText() {
    static const std::string text = UpdateText({10, 11});
    return text.c_str();
}

SQLiteDB::SQLiteStatementRef HxDBSqlCommandUpdateContentResolution::SetTheParameters(
    const SQLiteDB::SQLiteStatementRef& statement) {
    statement->BindInt(1, contentId_);
    statement->BindInt(2, width_);
    statement->BindInt(3, height_);
    return statement;
}

HxDBSqlCommandUpdateContentsRanking::HxDBSqlCommandUpdateContentsRanking(
    const std::list<int32_t>& contentIds, int32_t ranking) {
    // All ids get the same ranking, so an id listed twice is merely written twice with the same
    // value.
    for (int32_t contentId : contentIds) {
        AddOwned(*this, HxDBMakeCommand<HxDBSqlCommandUpdateContentRanking>(contentId, ranking));
    }
}

namespace {

// "DELETE FROM <table> WHERE ContentID==?1"
const std::string* DeleteByContentIdText(HxSqlTableId table) {
    // The strings are static because the delete commands keep a pointer to them and not a copy.
    // One condition serves all three tables, as the id column has the same name in each.
    static const std::string texts[] = {
        HxSqlDeleteFrom("Content", ContentIdIsFirstParameter()),
        HxSqlDeleteFrom("ContentKeywordRelation", ContentIdIsFirstParameter()),
        HxSqlDeleteFrom("VideoThumbnail", ContentIdIsFirstParameter()),
    };
    switch (table) {
        case HxSqlTableId::kContentKeywordRelation:
            return &texts[1];
        case HxSqlTableId::kVideoThumbnail:
            return &texts[2];
        // Every table id without a case of its own ends up deleting from Content. A further
        // dependent table therefore needs both a text and a case here, or its command would remove
        // the contents themselves.
        default:
            return &texts[0];
    }
}

// "DELETE FROM <table> WHERE ContentID IN (SELECT DISTINCT ContentID FROM Content WHERE
// FullPath==?1)" for the relation and the video-thumbnail tables, "DELETE FROM Content WHERE
// FullPath==?1" for the Content table (paths compared with case, as the file system does).
const std::string* DeleteByFilePathText(HxSqlTableId table) {
    // The order differs from that of the texts by id: relation first, thumbnails second, Content
    // last. An index must not be carried over from one function to the other.
    static const std::array<std::string, 3> texts = [] {
        const std::string pathIsFirstParameter =
            HxSqlEqual(ContentColumn(2), HxSqlParameter(1).text);
        const std::string contents = "(SELECT DISTINCT " + ContentColumn(0) + " FROM " +
                                     ContentTable().name.from + " WHERE " + pathIsFirstParameter +
                                     ")";
        auto text = [&](HxSqlTableId id) {
            // Column 1 is the content id in both dependent tables. They hold no file path, so the
            // path is looked up in Content and the ids found there select the rows to delete.
            return HxSqlDeleteFrom(HxSqlSchemaTable(id).name.from,
                                   HxSqlInSelect(HxSqlSchemaColumn(id, 1).text, contents, false));
        };
        return std::array<std::string, 3>{
            text(HxSqlTableId::kContentKeywordRelation), text(HxSqlTableId::kVideoThumbnail),
            HxSqlDeleteFrom(ContentTable().name.from, pathIsFirstParameter)};
    }();
    switch (table) {
        case HxSqlTableId::kContentKeywordRelation:
            return &texts[0];
        case HxSqlTableId::kVideoThumbnail:
            return &texts[1];
        default:
            return &texts[2];
    }
}

}  // namespace

DeleteContent::DeleteContent(int32_t contentId)
    : HxDBDeleteByIdOrText(DeleteByContentIdText(HxSqlTableId::kContent), contentId) {}

// The text is held by pointer and has to outlive the command; the function statics above do. The
// flag byText_ records which of the two values was set, so that the other is not bound.
HxDBDeleteByIdOrText::HxDBDeleteByIdOrText(const std::string* text, int32_t id)
    : text_(text), byText_(false), id_(id) {}

// The value must already be in stored form, because SetTheParameters converts it to UTF-8 and does
// nothing else to it.
HxDBDeleteByIdOrText::HxDBDeleteByIdOrText(const std::string* text, const XpStringT& value)
    : text_(text), byText_(true), value_(value) {}

SQLiteDB::SQLiteStatementRef HxDBDeleteByIdOrText::SetTheParameters(
    const SQLiteDB::SQLiteStatementRef& statement) {
    // Either kind of text has a single parameter, ?1, so just the type of the bound value differs.
    if (byText_) {
        const std::string utf8 = HxToUtf8(value_);
        statement->BindText(1, utf8.data(), static_cast<int>(utf8.size()));
    } else {
        statement->BindInt(1, id_);
    }
    return statement;
}

DeleteContentRelation::DeleteContentRelation(int32_t contentId)
    : HxDBDeleteByIdOrText(DeleteByContentIdText(HxSqlTableId::kContentKeywordRelation),
                           contentId) {}

// This delete finds its rows through the Content row with that path. Run after that row is gone,
// it would match nothing and leave the relations behind.
DeleteContentRelation::DeleteContentRelation(const XpStringT& storedFilePath)
    : HxDBDeleteByIdOrText(DeleteByFilePathText(HxSqlTableId::kContentKeywordRelation),
                           storedFilePath) {}

DeleteVideoThumbnail::DeleteVideoThumbnail(int32_t contentId)
    : HxDBDeleteByIdOrText(DeleteByContentIdText(HxSqlTableId::kVideoThumbnail), contentId) {}

DeleteVideoThumbnail::DeleteVideoThumbnail(const XpStringT& storedFilePath)
    : HxDBDeleteByIdOrText(DeleteByFilePathText(HxSqlTableId::kVideoThumbnail), storedFilePath) {}

DeleteContent::DeleteContent(const XpStringT& storedFilePath)
    : HxDBDeleteByIdOrText(DeleteByFilePathText(HxSqlTableId::kContent), storedFilePath) {}

HxDBSqlCommandDeleteContents::HxDBSqlCommandDeleteContents(int32_t contentId) {
    // The id itself selects the rows in each of the three tables, so unlike the version by path,
    // finding the relations and thumbnails does not depend on the Content row still being there.
    AddOwned(*this, HxDBMakeCommand<DeleteContentRelation>(contentId));
    AddOwned(*this, HxDBMakeCommand<DeleteVideoThumbnail>(contentId));
    AddOwned(*this, HxDBMakeCommand<DeleteContent>(contentId));
}

HxDBSqlCommandDeleteContents::HxDBSqlCommandDeleteContents(const XpStringT& filePath) {
    // Converted once for all three commands, which take the stored form. If the Content row were
    // deleted first, the subselects of the other two would come back empty.
    const XpStringT stored = HxToStoredPath(filePath);
    // The Content rows lead to the others, so they go last.
    AddOwned(*this, HxDBMakeCommand<DeleteContentRelation>(stored));
    AddOwned(*this, HxDBMakeCommand<DeleteVideoThumbnail>(stored));
    AddOwned(*this, HxDBMakeCommand<DeleteContent>(stored));
}

HxDBSqlCommandDeleteContentListByContentID::HxDBSqlCommandDeleteContentListByContentID(
    const std::list<HxDBContentData>& contents) {
    for (const HxDBContentData& c : contents) {
        // Three commands are added for each record, so 10 contents make 30 sub-commands. The
        // order, dependents before the content, is the same as in the single delete.
        for (HxSqlTableId table : {HxSqlTableId::kContentKeywordRelation,
                                   HxSqlTableId::kVideoThumbnail, HxSqlTableId::kContent}) {
            AddOwned(*this,
                     HxDBMakeCommand<IntParamsCommand>(DeleteByContentIdText(table), c.ContentID));
        }
    }
}

HxDBSqlCommandDeleteContentListByContentIDWithoutCommand::
    HxDBSqlCommandDeleteContentListByContentIDWithoutCommand(
        const std::list<HxDBContentData>& contents) {
    // Returning here leaves the three texts empty, which Execute takes as the sign that there is
    // nothing to delete.
    if (contents.empty()) {
        return;
    }
    std::vector<int32_t> ids;
    for (const HxDBContentData& content : contents) {
        ids.push_back(content.ContentID);
    }
    // The ids are written into the text and not bound, so three statements do for a list of any
    // length: ids 3 and 4 give ContentID IN (3,4). As integers they need no quoting, and a
    // repeated id has no effect.
    const std::string condition = HxSqlIn(ContentColumn(0), HxSqlIntegerList(ids), false);
    relationText_ = HxSqlDeleteFrom("ContentKeywordRelation", condition);
    videoThumbnailText_ = HxSqlDeleteFrom("VideoThumbnail", condition);
    contentText_ = HxSqlDeleteFrom("Content", condition);
}

bool HxDBSqlCommandDeleteContentListByContentIDWithoutCommand::Execute(
    SQLiteDB::SQLiteConnection& connection) {
    // Testing one text is enough, as the constructor sets either all three or none.
    if (contentText_.empty()) {
        return true;
    }
    // These are three separate statements, so it takes a surrounding transaction to make them
    // succeed or fail together.
    HxDBRun(connection, relationText_);
    HxDBRun(connection, videoThumbnailText_);
    HxDBRun(connection, contentText_);
    return true;
}

const char* DeleteContentsInFolder::GetSQLText() {
    static const std::string text = [] {
        const HxSqlTable& relation = HxSqlSchemaTable(HxSqlTableId::kContentKeywordRelation);
        const HxSqlTable& folders = HxSqlSchemaTable(HxSqlTableId::kRegisteredFolders);
        // The path is compared for equality, so the keywords of folders below the given one are
        // not picked up.
        const std::string keywords =
            "(SELECT " + folders.columns[2].text + " FROM " + folders.name.from + " WHERE " +
            HxSqlEqual(folders.columns[1].text, HxSqlParameter(1).text) + ")";
        // The contents are reached through the relation rows, so these must still exist when the
        // command runs. With keyword 7 related to contents 3 and 4, both are deleted, even if 3 is
        // related to another keyword as well.
        const std::string contents = "(SELECT DISTINCT " + relation.columns[1].text + " FROM " +
                                     relation.name.from + " WHERE " +
                                     HxSqlInSelect(relation.columns[2].text, keywords, false) + ")";
        // Only Content rows are removed by this text; the relation and thumbnail rows of those
        // contents stay and need their own deletes.
        return HxSqlDeleteFrom(ContentTable().name.from,
                               HxSqlInSelect(ContentColumn(0), contents, false));
    }();
    return text.c_str();
}
