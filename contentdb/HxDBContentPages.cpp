#include "contentdb/HxDBContentPages.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "contentdb/HxDBSqlCommands.h"
#include "contentdb/HxSqlComposer.h"
#include "platform/XpPathFunctions.h"

namespace {

constexpr char kFileNameCollation[] = "hx_file_name";

const std::string& ContentTable() {
    return HxSqlSchemaTable(HxSqlTableId::kContent).name.from;
}

const std::string& ContentIdColumn() {
    return HxSqlSchemaColumn(HxSqlTableId::kContent, 0).text;
}

const std::string& FullPathColumn() {
    return HxSqlSchemaColumn(HxSqlTableId::kContent, 2).text;
}

const std::string& CountContents() {
    static const std::string text =
        "SELECT " + HxSqlCall(kHxSqlCount, ContentIdColumn()) + " FROM " + ContentTable();
    return text;
}

// The text after the last "/" of a path.
std::string_view FileNameOf(const void* bytes, int length) {
    const std::string_view path(static_cast<const char*>(bytes), static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

int CompareFileNames(void*, int lengthA, const void* a, int lengthB, const void* b) {
    return XpStrCmpLogicalUtf8(FileNameOf(a, lengthA), FileNameOf(b, lengthB));
}

}  // namespace

void HxDBRegisterFileNameCollation() {
    SQLiteDB::RegisterCollation(kFileNameCollation, CompareFileNames);
}

const char* HxDBSqlCommandGetFirstContentsByFileName::GetSQLText() {
    // The order is found over the ids and paths alone; only the rows of the page are read whole.
    const auto text = [](const char* direction) {
        const std::string order = " ORDER BY " + FullPathColumn() + " COLLATE " +
                                  kFileNameCollation + " " + direction + ", " + ContentIdColumn();
        return "SELECT " + HxDBContentAllColumns() + " FROM " + ContentTable() + " WHERE " +
               ContentIdColumn() + " IN (SELECT " + ContentIdColumn() + " FROM " + ContentTable() +
               order + " LIMIT " + std::to_string(kRows) + ")" + order;
    };
    static const std::string upward = text("ASC");
    static const std::string downward = text("DESC");
    return ascending_ ? upward.c_str() : downward.c_str();
}

bool HxDBSqlCommandGetFirstContentsByFileName::Execute(SQLiteDB::SQLiteConnection& connection) {
    rowCount_ = HxDBQueryCount(connection, CountContents());
    return HxDBUTF8SqlCommand::Execute(connection);
}

const char* HxDBSqlCommandGetContentsPageAfter::GetSQLText() {
    static const std::string text = "SELECT " + HxDBContentAllColumns() + " FROM " +
                                    ContentTable() + " WHERE " + ContentIdColumn() + ">" +
                                    HxSqlParameter(1).text + " ORDER BY " + ContentIdColumn() +
                                    " LIMIT " + std::to_string(kRows);
    return text.c_str();
}

bool HxDBSqlCommandGetContentsPageAfter::Execute(SQLiteDB::SQLiteConnection& connection) {
    rowCount_ = -1;  // the first page counted them
    return HxDBUTF8SqlCommand::Execute(connection);
}

std::pair<int32_t, int32_t> HxDBSqlCommandGetFirstContentsOfEachDay::NearDays() const {
    std::map<int32_t, int32_t> rows;  // by day, of the types read
    for (const HxDBDayTypeCount& count : counts_) {
        if (!readable_ || readable_(count.contentType)) {
            rows[count.day] += count.count;
        }
    }
    const auto shown = rows.lower_bound(dayShown_);
    // The days before it alone end the day before it.
    std::pair<int32_t, int32_t> days(dayShown_, dayShown_ - 1);
    int32_t after = 0;
    for (auto at = shown; at != rows.end() && (at == shown || after < kNearRows); ++at) {
        after += at->second;
        days.second = at->first;
    }
    const int32_t beforeRows = std::max(kNearRows / 4, kNearRows - after);
    int32_t before = 0;
    for (auto at = shown; at != rows.begin() && before < beforeRows;) {
        --at;
        before += at->second;
        days.first = at->first;
    }
    return days;  // empty (second before first) without a day near it
}

bool HxDBSqlCommandGetFirstContentsOfEachDay::Execute(SQLiteDB::SQLiteConnection& connection) {
    rowCount_ = HxDBQueryCount(connection, CountContents());
    const std::string& date = HxSqlSchemaColumn(HxSqlTableId::kContent, 4).text;
    const std::string& ranking = HxSqlSchemaColumn(HxSqlTableId::kContent, 9).text;
    const std::string day = "CAST((" + date + "*86400.0+0.5) AS INTEGER)/86400";
    // One pass over the dates: a group's bare ContentID and Date come from the row of its
    // lowest Date, the first such row of the scan (ContentID order) among equal dates.
    static const std::string groups = [&] {
        const std::string& type = HxSqlSchemaColumn(HxSqlTableId::kContent, 1).text;
        return "SELECT " + day + "," + type + "," + HxSqlCall(kHxSqlCount, "*") + "," +
               ContentIdColumn() + ",MIN(" + date + ") FROM " + ContentTable() + " WHERE " + date +
               ">=" + HxSqlParameter(1).text + " AND " + date + "<" + HxSqlParameter(2).text +
               " AND " + ranking + ">=" + HxSqlParameter(3).text + " GROUP BY 1,2 ORDER BY 1,2";
    }();
    const SQLiteDB::SQLiteStatementRef statement = connection.Prepare(groups.c_str());
    statement->BindDouble(1, XpDateTime(1900, 1, 1, 0, 0, 0).GetValue());
    statement->BindDouble(2, XpDateTime(2101, 1, 1, 0, 0, 0).GetValue());
    statement->BindInt(3, minimumRanking_);
    SQLiteDB::SQLiteRecordset recordset = SQLiteDB::SQLiteRecordset::Open(statement);
    counts_.clear();
    // The day's first row over its types: the lowest Date, then the lowest ContentID.
    std::map<int32_t, std::pair<double, int32_t>> first;
    while (!recordset.IsAtEnd()) {
        const int32_t day = recordset.At(0).GetInt();
        const int32_t type = recordset.At(1).GetInt();
        counts_.push_back({day, type, recordset.At(2).GetInt()});
        if (!readable_ || readable_(type)) {
            const std::pair<double, int32_t> row(recordset.At(4).GetDouble(),
                                                 recordset.At(3).GetInt());
            const auto [at, added] = first.emplace(day, row);
            if (!added) {
                at->second = std::min(at->second, row);
            }
        }
        if (!recordset.MoveNext()) {
            break;
        }
    }
    std::vector<int32_t> ids;
    ids.reserve(first.size());
    for (const auto& entry : first) {
        ids.push_back(entry.second.second);
    }
    std::sort(ids.begin(), ids.end());
    sql_ = "SELECT " + HxDBContentAllColumns() + " FROM " + ContentTable() + " WHERE " +
           ContentIdColumn() + " IN (";
    for (size_t i = 0; i < ids.size(); ++i) {
        sql_ += (i > 0 ? "," : "") + std::to_string(ids[i]);
    }
    sql_ += ")";
    if (dayShown_ >= 0) {
        // The rows of the days near the day shown, found by their dates' range first.
        const auto [from, to] = NearDays();
        sql_ += " OR (" + date + ">=" + std::to_string(from - 1) + " AND " + date + "<" +
                std::to_string(to + 1) + " AND " + day + " BETWEEN " + std::to_string(from) +
                " AND " + std::to_string(to) + " AND " + ranking +
                ">=" + std::to_string(minimumRanking_) + ")";
    }
    sql_ += " ORDER BY " + ContentIdColumn();
    return HxDBUTF8SqlCommand::Execute(connection);
}
