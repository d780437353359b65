/*
 * Builds SQL text by plain joining, without parsing or checking the pieces. The schema name table
 * supplies table and column terms, the list functions join them with commas, and the remaining
 * functions wrap such strings into expressions and whole statements, so the result of one call
 * serves as an argument of the next. Operands go in as given, without added parentheses, and the
 * caller has to mind operator precedence.
 */
#include "contentdb/HxSqlComposer.h"

#include <initializer_list>
#include <string_view>
#include <utility>

namespace {

// The pieces one after another (appending avoids a false -Wrestrict of GCC 12 on "text" + string).
std::string Concat(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (std::string_view piece : pieces) {
        text.append(piece);
    }
    return text;
}

}  // namespace

const char* const kHxSqlMax = "MAX";
const char* const kHxSqlMin = "MIN";
const char* const kHxSqlCount = "COUNT";
// SQLite has no built-in SQL functions named stricmp or is_subdir, so a connection must have them
// registered before it prepares a statement that uses them.
const char* const kHxSqlStricmp = "stricmp";
const char* const kHxSqlIsSubdir = "is_subdir";

// `qualifier` and `from` copy the member `name`, not the moved-from argument. This relies on
// `name` being declared first in the struct, since members are initialized in declaration order.
HxSqlName::HxSqlName(std::string table) : name(std::move(table)), qualifier(name), from(name) {}

// Table "Content" with alias "c" gives the FROM form "Content AS c", and its columns are then
// written "c.ContentID".
HxSqlName::HxSqlName(std::string table, std::string alias)
    : name(std::move(table)),
      qualifier(std::move(alias)),
      from(Concat({name, " AS ", qualifier})) {}

HxSqlColumn HxSqlQualifiedColumn(const HxSqlName& table, const HxSqlColumn& column) {
    // The position stays that of the column in its table, so a qualified term can still be used as
    // an index.
    return HxSqlColumn{Concat({table.qualifier, ".", column.text}), column.position};
}

HxSqlParameter::HxSqlParameter(int n) : text(HxSqlParameterText(n)), number(n) {}

std::string HxSqlAssignment::ToText() const {
    return Concat({column, "=", value});
}

std::string HxSqlParameterText(int number) {
    return Concat({"?", std::to_string(number)});
}

namespace {

HxSqlTable MakeTable(const char* name, std::initializer_list<const char*> columns) {
    HxSqlTable table{HxSqlName(name), {}};
    int position = 0;
    for (const char* column : columns) {
        // Positions count from 0 in list order: in "Content", ContentID gets 0 and FullPath gets
        // 2.
        table.columns.push_back(HxSqlColumn{column, position++});
    }
    return table;
}

// Entries must stand in the order of HxSqlTableId, whose value is the index: kKeywordList is 2 and
// finds "KeywordList". Column order matters as well, because callers name columns by position;
// inserting one in the middle shifts those behind it. The table is built once, at first use, and
// the language makes that initialization thread-safe.
const std::vector<HxSqlTable>& SchemaNameTable() {
    static const std::vector<HxSqlTable> tables = {
        MakeTable("Content", {"ContentID",
                              "ContentType",
                              "FullPath",
                              "FileSize",
                              "Date",
                              "CreateDate",
                              "UpdateDate",
                              "Latitude",
                              "Longitude",
                              "Ranking",
                              "Width",
                              "Height",
                              "ExposureTimeNumerator",
                              "ExposureTimeDenominator",
                              "ISO",
                              "Flash",
                              "FocalLength",
                              "FNumber",
                              "Make",
                              "Model",
                              "SubFilePath1",
                              "SubFileType1",
                              "SubFilePath2",
                              "SubFileType2",
                              "SubFilePath3",
                              "SubFileType3",
                              "Comment",
                              "StatusFlag",
                              "Mark",
                              "Duration",
                              "SubFilePath4",
                              "SubFileType4",
                              "SubFilePath5",
                              "SubFileType5"}),
        MakeTable("ContentKeywordRelation", {"RelationID", "ContentID", "KeywordID"}),
        MakeTable("KeywordList", {"KeywordID", "DisplayName", "KeywordType", "ParentID",
                                  "CreateDate", "UIOrder", "IsHidden", "Comment"}),
        MakeTable("RegisteredFolders",
                  {"FolderID", "FolderPath", "KeywordID", "bExcept", "CreateDate", "UpdateDate"}),
        MakeTable("DataBaseInfo",
                  {"AppInfo", "VersionMajor", "VersionMinor", "VersionRevision", "VersionRelease"}),
        MakeTable("VideoThumbnail", {"ThumbnailID", "ContentID", "SceneType", "InTime", "OutTime",
                                     "RepresentativeTime", "FilmrollIndex"}),
    };
    return tables;
}

}  // namespace

const HxSqlTable& HxSqlSchemaTable(HxSqlTableId table) {
    // The index is not checked, so the argument must be one of the enumerators.
    return SchemaNameTable()[static_cast<size_t>(table)];
}

const HxSqlColumn& HxSqlSchemaColumn(HxSqlTableId table, int position) {
    // Unlike the table lookup this is checked: a position past the end throws std::out_of_range,
    // and so does a negative one, which the cast turns into a huge index.
    return HxSqlSchemaTable(table).columns.at(static_cast<size_t>(position));
}

std::string HxSqlColumnList(const std::vector<HxSqlColumn>& columns) {
    std::string list;
    for (const HxSqlColumn& column : columns) {
        if (!list.empty()) {
            list += ",";
        }
        list += column.text;
    }
    return list;
}

// The values 3, -1 and 7 give "3,-1,7". No values give an empty text, which HxSqlIn turns into "IN
// ()"; SQLite accepts that as a list matching nothing.
std::string HxSqlIntegerList(const std::vector<int32_t>& values) {
    std::string list;
    for (int32_t value : values) {
        if (!list.empty()) {
            list += ",";
        }
        list += std::to_string(value);
    }
    return list;
}

std::string HxSqlCall(const std::string& function, const std::string& arguments) {
    return Concat({function, "(", arguments, ")"});
}

// AND binds tighter than OR: joining "a OR b" with "c" reads as a OR (b AND c) unless the caller
// puts the first operand in parentheses.
std::string HxSqlAnd(const std::string& a, const std::string& b) {
    return Concat({a, " AND ", b});
}

std::string HxSqlEqual(const std::string& a, const std::string& b) {
    return Concat({a, "==", b});
}

// In SQLite NOT binds looser than "==" but tighter than AND, so it negates a whole comparison but
// just the first term of an AND chain.
std::string HxSqlNot(const std::string& a) {
    return Concat({"NOT ", a});
}

std::string HxSqlAs(const std::string& a, const std::string& b) {
    return Concat({a, " AS ", b});
}

std::string HxSqlIn(const std::string& a, const std::string& list, bool negated) {
    return Concat({a, negated ? " NOT IN (" : " IN (", list, ")"});
}

// Adds no parentheses, unlike HxSqlIn: `b` must be a table name or a SELECT that brings its own.
std::string HxSqlInSelect(const std::string& a, const std::string& b, bool negated) {
    return Concat({a, negated ? " NOT IN " : " IN ", b});
}

// The condition is required, since an empty one leaves a bare WHERE that SQLite rejects.
std::string HxSqlDeleteFrom(const std::string& table, const std::string& condition) {
    return Concat({"DELETE FROM ", table, " WHERE ", condition});
}

std::string HxSqlDropTable(const std::string& table) {
    return Concat({"DROP TABLE ", table});
}

std::string HxSqlInsertInto(const std::string& table, const std::vector<HxSqlColumn>& columns) {
    std::string values;
    for (size_t i = 0; i < columns.size(); ++i) {
        // Parameters are numbered from 1 by place in this list, not by the column's position in
        // its table. Columns ContentID and KeywordID give "VALUES (?1,?2)", whatever their
        // positions are, so values must be bound in list order.
        values += Concat({i > 0 ? "," : "", HxSqlParameterText(static_cast<int>(i) + 1)});
    }
    return Concat(
        {"INSERT INTO ", table, "(", HxSqlColumnList(columns), ") VALUES (", values, ")"});
}

std::string HxSqlCreateTableAs(const std::string& table, const std::string& select,
                               bool temporary) {
    // A TEMP table belongs to the connection that made it and disappears when that connection
    // closes.
    return Concat({temporary ? "CREATE TEMP TABLE " : "CREATE TABLE ", table, " AS ", select});
}
