#include "contentdb/HxDBContentPages.h"

#include <string>
#include <string_view>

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
