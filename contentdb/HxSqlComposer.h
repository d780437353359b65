// The small SQL composer with which the commands build their texts (UTF-8 byte strings): table,
// column and parameter terms, the schema name table, and the operations that join them. Only
// integers are ever written into a text; every other value is bound as a parameter. The terms and
// the schema name table are process-wide constants, safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A table: its name, the qualifier its columns are written with, and its form after FROM.
struct HxSqlName {
    explicit HxSqlName(std::string table);
    HxSqlName(std::string table, std::string alias);

    std::string name;
    std::string qualifier;
    std::string from;
};

// A column: its text and its position in its table (0 for the first column).
struct HxSqlColumn {
    std::string text;
    int position = 0;
};

// qualifier + "." + name, with the same position.
HxSqlColumn HxSqlQualifiedColumn(const HxSqlName& table, const HxSqlColumn& column);

// A parameter: the text "?N" and the number N.
struct HxSqlParameter {
    explicit HxSqlParameter(int number);

    std::string text;
    int number;
};
std::string HxSqlParameterText(int number);

// One element of the term lists from which commands build column and FROM lists.
struct HxSqlListItem {
    int kind = 0;
    std::string first;
    std::string second;
};

// One item of an UPDATE list.
struct HxSqlAssignment {
    std::string column;
    std::string value;
    std::string ToText() const;
};

extern const char* const kHxSqlMax;       // "MAX"
extern const char* const kHxSqlMin;       // "MIN"
extern const char* const kHxSqlCount;     // "COUNT"
extern const char* const kHxSqlStricmp;   // "stricmp"
extern const char* const kHxSqlIsSubdir;  // "is_subdir"

// The tables of the content database, in the order of the schema name table.
enum class HxSqlTableId {
    kContent,
    kContentKeywordRelation,
    kKeywordList,
    kRegisteredFolders,
    kDataBaseInfo,
    kVideoThumbnail,
};

// A table of the schema name table with its columns in table order.
struct HxSqlTable {
    HxSqlName name;
    std::vector<HxSqlColumn> columns;
};

const HxSqlTable& HxSqlSchemaTable(HxSqlTableId table);
// The column of that position; its text is the name of the CREATE TABLE statement.
const HxSqlColumn& HxSqlSchemaColumn(HxSqlTableId table, int position);

// The column texts joined with "," and no blank.
std::string HxSqlColumnList(const std::vector<HxSqlColumn>& columns);
// Integers joined with "," and no blank: the only values that are written into a text.
std::string HxSqlIntegerList(const std::vector<int32_t>& values);
// name "(" arguments ")".
std::string HxSqlCall(const std::string& function, const std::string& arguments);

std::string HxSqlAnd(const std::string& a, const std::string& b);
std::string HxSqlEqual(const std::string& a, const std::string& b);
std::string HxSqlNot(const std::string& a);
std::string HxSqlAs(const std::string& a, const std::string& b);
std::string HxSqlIn(const std::string& a, const std::string& list, bool negated);
std::string HxSqlInSelect(const std::string& a, const std::string& b, bool negated);
std::string HxSqlDeleteFrom(const std::string& table, const std::string& condition);
std::string HxSqlDropTable(const std::string& table);
// "INSERT INTO table(c1,c2,...) VALUES (?1,?2,...)": one parameter per column, in list order.
std::string HxSqlInsertInto(const std::string& table, const std::vector<HxSqlColumn>& columns);
std::string HxSqlCreateTableAs(const std::string& table, const std::string& select, bool temporary);
