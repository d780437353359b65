/*
 * Reads, stores, replaces and deletes scene rows through commands whose SQL is composed from the
 * schema's column positions. Both queries share one SELECT and one row reader, and count their
 * rows first to size the result vector. Storing a list and replacing scenes have no SQL of their
 * own: their constructors assemble trees of sub-commands, in which deletes stand before inserts.
 * Changing the table's column order therefore touches the reader, the insert and BindFields
 * together.
 */
#include "contentdb/HxDBVideoThumbnailData.h"

#include <algorithm>
#include <vector>

#include "contentdb/HxDBContentUpdates.h"
#include "contentdb/HxDBSqlCommands.h"
#include "contentdb/HxSqlComposer.h"

namespace {

const HxSqlTable& SceneTable() {
    return HxSqlSchemaTable(HxSqlTableId::kVideoThumbnail);
}

// "(SELECT ContentID FROM ContentKeywordRelation WHERE KeywordID==?1)"
std::string ContentsOfKeyword() {
    const HxSqlTable& relation = HxSqlSchemaTable(HxSqlTableId::kContentKeywordRelation);
    return "(SELECT " + relation.columns[1].text + " FROM " + relation.name.from + " WHERE " +
           HxSqlEqual(relation.columns[2].text, HxSqlParameter(1).text) + ")";
}

// Both queries start from this text, so its column order must stay the one that Read expects.
const std::string& SelectScenes() {
    static const std::string text =
        "SELECT " + HxSqlColumnList(SceneTable().columns) + " FROM " + SceneTable().name.from;
    return text;
}

// A negative count is raised to 0, because -1 cast to size_t would be the largest size there is
// and reserve would throw.
void Reserve(std::vector<HxDBVideoThumbnailData>& scenes, int32_t count) {
    scenes.reserve(static_cast<size_t>(std::max(0, count)));
}

}  // namespace

void HxDBRowReader<HxDBVideoThumbnailData, HxDBTagGetAllVideoThumbnails>::Read(
    const SQLiteDB::SQLiteRecordset& row, HxDBVideoThumbnailData& scene) {
    // Positions are those of the column list in SelectScenes, 0 for the ThumbnailID to 6 for the
    // FilmrollIndex; a column added in the middle of the table shifts those behind it.
    scene.ThumbnailID = row.At(0).GetInt();
    scene.ContentID = row.At(1).GetInt();
    scene.SceneType = row.At(2).GetInt();
    scene.InTime = row.At(3).GetDouble();
    scene.OutTime = row.At(4).GetDouble();
    scene.RepresentativeTime = row.At(5).GetDouble();
    scene.FilmrollIndex = row.At(6).GetInt();
}

const char* HxDBSqlCommandGetAllVideoThumbnails::GetSQLText() {
    return SelectScenes().c_str();
}

bool HxDBSqlCommandGetAllVideoThumbnails::Execute(SQLiteDB::SQLiteConnection& connection) {
    // COUNT of a column skips rows where it is NULL, so the number may fall short of the rows
    // read. It only sets the capacity, and the vector still grows as needed.
    static const std::string count = "SELECT " +
                                     HxSqlCall(kHxSqlCount, SceneTable().columns[1].text) +
                                     " FROM " + SceneTable().name.from;
    Reserve(collection_, HxDBQueryCount(connection, count));
    return HxDBUTF8SqlCommand::Execute(connection);
}

HxDBSqlCommandGetVideoThumbnailsByKeyword::HxDBSqlCommandGetVideoThumbnailsByKeyword(
    int32_t keywordId)
    : HxDBProcessorSetTheParameterAsLongOfRecord(keywordId) {}

const char* HxDBSqlCommandGetVideoThumbnailsByKeyword::GetSQLText() {
    // IN only tests membership, so a movie with two relation rows for the same keyword still gives
    // each scene once, where a join would give it twice.
    static const std::string text =
        SelectScenes() + " WHERE " +
        HxSqlInSelect(SceneTable().columns[1].text, ContentsOfKeyword(), false);
    return text.c_str();
}

bool HxDBSqlCommandGetVideoThumbnailsByKeyword::Execute(SQLiteDB::SQLiteConnection& connection) {
    static const std::string count =
        "SELECT " + HxSqlCall(kHxSqlCount, SceneTable().columns[0].text) + " FROM " +
        SceneTable().name.from + " WHERE " +
        HxSqlInSelect(SceneTable().columns[1].text, ContentsOfKeyword(), false);
    // The count has the same WHERE clause as the query and so needs the same keyword bound to its
    // ?1; it runs as a separate statement before the base class runs the query itself.
    Reserve(collection_, HxDBQueryCount(connection, count, GetParameter()));
    return HxDBUTF8SqlCommand::Execute(connection);
}

HxDBSqlCommandSetVideoThumbnail::HxDBSqlCommandSetVideoThumbnail(
    const HxDBVideoThumbnailData& scene)
    : HxDBProcessorSetObject(scene) {}

const char* HxDBSqlCommandSetVideoThumbnail::GetSQLText() {
    // Column 0, the ThumbnailID, is left out so that SQLite assigns it. The remaining six columns
    // take their values from BindFields in this same order.
    static const std::string text = HxSqlInsertInto(
        SceneTable().name.from,
        std::vector<HxSqlColumn>(SceneTable().columns.begin() + 1, SceneTable().columns.end()));
    return text.c_str();
}

void HxDBSqlCommandSetVideoThumbnail::OnExecuted(SQLiteDB::SQLiteConnection& connection) {
    // SQLite keeps this id per connection and the next insert overwrites it, so it has to be
    // fetched right after this command's own insert, also when the command is one of a list.
    thumbnailId_ = static_cast<int32_t>(connection.GetLastInsertRowId());
}

void HxDBSqlCommandSetVideoThumbnail::BindFields(SQLiteDB::SQLiteStatementHandle& statement,
                                                 int first, const HxDBVideoThumbnailData& scene) {
    // The parameter number is one less than the place in the table plus first: with first at 1,
    // ContentID (column 1) goes to ?1 and FilmrollIndex (column 6) to ?6.
    statement.BindInt(first, scene.ContentID);
    statement.BindInt(first + 1, scene.SceneType);
    statement.BindDouble(first + 2, scene.InTime);
    statement.BindDouble(first + 3, scene.OutTime);
    statement.BindDouble(first + 4, scene.RepresentativeTime);
    statement.BindInt(first + 5, scene.FilmrollIndex);
}

HxDBSqlCommandSetVideoThumbnailList::HxDBSqlCommandSetVideoThumbnailList(
    const std::list<HxDBVideoThumbnailData>& scenes) {
    // An empty list adds no sub-command, so a replacement given no scenes amounts to a plain
    // delete.
    for (const HxDBVideoThumbnailData& scene : scenes) {
        AddSubCommand(HxDBMakeCommand<HxDBSqlCommandSetVideoThumbnail>(scene).Get());
    }
}

HxDBSqlCommandDeleteVideoThumbnailByContentID::HxDBSqlCommandDeleteVideoThumbnailByContentID(
    int32_t contentId) {
    AddSubCommand(HxDBMakeCommand<DeleteVideoThumbnail>(contentId).Get());
}

HxDBSqlCommandDeleteVideoThumbnailByMultiContentIDs::
    HxDBSqlCommandDeleteVideoThumbnailByMultiContentIDs(const std::list<int32_t>& contentIds) {
    // For no ids the text stays empty, which Execute takes as nothing to do. For the ids 3 and 8
    // the condition covers ContentID 3 and 8 in one DELETE; being integers, they need no quoting
    // in the text.
    if (!contentIds.empty()) {
        text_ = HxSqlDeleteFrom(
            SceneTable().name.from,
            HxSqlIn(SceneTable().columns[1].text,
                    HxSqlIntegerList(std::vector<int32_t>(contentIds.begin(), contentIds.end())),
                    false));
    }
}

bool HxDBSqlCommandDeleteVideoThumbnailByMultiContentIDs::Execute(
    SQLiteDB::SQLiteConnection& connection) {
    if (!text_.empty()) {
        HxDBRun(connection, text_);
    }
    // Reached also when nothing was run, so an empty id list counts as success; a failing
    // statement leaves through the exception from HxDBRun instead.
    return true;
}

HxDBSqpCommandUpdateVideoThumbnailByContentID::HxDBSqpCommandUpdateVideoThumbnailByContentID(
    int32_t contentId, const std::list<HxDBVideoThumbnailData>& scenes) {
    // The delete has to be added first: the new scenes carry the same ContentID, and a delete
    // after them would remove them too.
    AddSubCommand(HxDBMakeCommand<HxDBSqlCommandDeleteVideoThumbnailByContentID>(contentId).Get());
    AddSubCommand(HxDBMakeCommand<HxDBSqlCommandSetVideoThumbnailList>(scenes).Get());
}

HxDBSqpCommandUpdateVideoThumbnailByMultiContentIDs::
    HxDBSqpCommandUpdateVideoThumbnailByMultiContentIDs(
        const std::list<int32_t>& contentIds, const std::list<HxDBVideoThumbnailData>& scenes) {
    // The ids decide only what is deleted, while each scene is stored under its own ContentID.
    // With ids 3 and 8 and scenes for 3 alone, movie 8 ends up with none; a scene of a movie not
    // among the ids is added beside that movie's existing ones.
    AddSubCommand(
        HxDBMakeCommand<HxDBSqlCommandDeleteVideoThumbnailByMultiContentIDs>(contentIds).Get());
    AddSubCommand(HxDBMakeCommand<HxDBSqlCommandSetVideoThumbnailList>(scenes).Get());
}
