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

namespace {

const std::string& ContentColumn(int position) {
    return HxSqlSchemaColumn(HxSqlTableId::kContent, position).text;
}

// The expression a first page orders by, with the value the row reader makes of the column.
std::string FirstPageKeyOf(HxDBFirstPageKey key) {
    // A date's linear value: XpDateTime::GetLinearValue, where a negative value's integer part
    // (CAST truncates it, the ceiling of a negative number) counts the days backwards.
    const auto linearDate = [](const std::string& column) {
        const std::string value = "IFNULL(CAST(" + column + " AS REAL),0.0)";
        return "CASE WHEN " + value + ">=0.0 THEN " + value + " ELSE 2*CAST(" + value +
               " AS INTEGER)-" + value + " END";
    };
    const auto integer = [](const std::string& column) {
        return "IFNULL(CAST(" + column + " AS INTEGER),0)";
    };
    switch (key) {
        case HxDBFirstPageKey::kFileName:
            return FullPathColumn() + " COLLATE " + kFileNameCollation;
        case HxDBFirstPageKey::kDateTaken:
            return linearDate(ContentColumn(4));
        case HxDBFirstPageKey::kModified:
            return linearDate(ContentColumn(6));
        case HxDBFirstPageKey::kFileSize:
            return integer(ContentColumn(3));
        case HxDBFirstPageKey::kRanking:
            return integer(ContentColumn(9));
    }
    return ContentIdColumn();
}

// The joiner and the condition that a row is one the keyword holds, for a keyword; else nothing.
std::string InKeyword(int32_t keywordId, const char* joiner) {
    if (keywordId < 0) {
        return std::string();
    }
    const HxSqlTable& relation = HxSqlSchemaTable(HxSqlTableId::kContentKeywordRelation);
    return joiner + ContentIdColumn() + " IN (SELECT " + relation.columns[1].text + " FROM " +
           relation.name.from + " WHERE " + relation.columns[2].text + "=" +
           HxSqlIntegerList({keywordId}) + ")";
}

}  // namespace

HxDBSqlCommandGetFirstContents::HxDBSqlCommandGetFirstContents(HxDBFirstPageKey key, bool ascending,
                                                               int32_t keywordId)
    : count_(CountContents() + InKeyword(keywordId, " WHERE ")) {
    // The order is found over the ids and the key alone; only the rows of the page are read
    // whole.
    const std::string order = " ORDER BY " + FirstPageKeyOf(key) + (ascending ? " ASC" : " DESC") +
                              ", " + ContentIdColumn();
    sql_ = "SELECT " + HxDBContentAllColumns() + " FROM " + ContentTable() + " WHERE " +
           ContentIdColumn() + " IN (SELECT " + ContentIdColumn() + " FROM " + ContentTable() +
           InKeyword(keywordId, " WHERE ") + order + " LIMIT " + std::to_string(kRows) + ")" +
           order;
    if (keywordId >= 0) {
        whole_ = "SELECT " + HxDBContentAllColumns() + " FROM " + ContentTable() +
                 InKeyword(keywordId, " WHERE ") + " ORDER BY " + ContentIdColumn();
    }
}

bool HxDBSqlCommandGetFirstContents::Execute(SQLiteDB::SQLiteConnection& connection) {
    rowCount_ = HxDBQueryCount(connection, count_);
    if (!whole_.empty() && rowCount_ <= kRows) {
        sql_ = whole_;
    }
    return HxDBUTF8SqlCommand::Execute(connection);
}

HxDBSqlCommandGetContentsPageAfter::HxDBSqlCommandGetContentsPageAfter(int32_t afterId,
                                                                       int32_t keywordId)
    : HxDBProcessorSetTheParameterAsLongOfRecord(afterId),
      sql_("SELECT " + HxDBContentAllColumns() + " FROM " + ContentTable() + " WHERE " +
           ContentIdColumn() + ">" + HxSqlParameter(1).text + InKeyword(keywordId, " AND ") +
           " ORDER BY " + ContentIdColumn() + " LIMIT " + std::to_string(kRows)) {}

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
