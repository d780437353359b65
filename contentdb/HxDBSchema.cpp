/*
 * Creates the tables of the content database, judges the state of an existing file, fills gaps in
 * it and migrates it to the current version. Check only reads, while Create, Repair and Update
 * write, each inside a transaction guard that takes effect at its Commit. Decisions rest on what
 * the file itself holds: its table names, the columns of Content and the (major, minor) pair of
 * the version row. Repair leaves an older file at its older version, so Update comes after it. The
 * table texts, the migration lists and the composer's schema table must agree on column names and
 * order.
 */
#include "contentdb/HxDBSchema.h"

#include <iterator>
#include <utility>

#include "contentdb/DBAccessCommandRec.h"
#include "contentdb/HxSqlComposer.h"

// The last seven columns, StatusFlag to SubFileType5, stand in the order in which the migration
// statements append them. A new column belongs at the end, together with a migration step; placed
// in the middle, it would give new files another column order than migrated ones. ContentID, as an
// integer primary key, is SQLite's own row id, so SQLite picks a number when an insert leaves it
// null.
const char* const kHxDBCreateContent =
    "CREATE TABLE Content (ContentID       integer NOT NULL PRIMARY KEY UNIQUE,"
    "ContentType     integer DEFAULT 0,FullPath        text,"
    "FileSize        integer DEFAULT -1,Date\t\t     real DEFAULT 0.0,"
    "CreateDate      real DEFAULT 0.0,UpdateDate      real DEFAULT 0.0,"
    "Latitude        real DEFAULT 1000.0,Longitude       real DEFAULT 1000.0,"
    "Ranking         integer DEFAULT 0,Width           integer DEFAULT -1,"
    "Height          integer DEFAULT -1,"
    "ExposureTimeNumerator      integer DEFAULT -1,"
    "ExposureTimeDenominator    integer DEFAULT -1,"
    "ISO             integer DEFAULT -1,Flash           integer DEFAULT -1,"
    "FocalLength     real DEFAULT -1.0,FNumber         real DEFAULT -1.0,"
    "Make            text,Model           text,SubFilePath1    text,"
    "SubFileType1    integer DEFAULT 0,SubFilePath2    text,"
    "SubFileType2    integer DEFAULT 0,SubFilePath3    text,"
    "SubFileType3    integer DEFAULT 0,Comment         text,"
    "StatusFlag      integer DEFAULT 0,Mark            integer DEFAULT 0,"
    "Duration        real DEFAULT -1.0,SubFilePath4    text,"
    "SubFileType4    integer DEFAULT 0,SubFilePath5    text,"
    "SubFileType5    integer DEFAULT 0)";
// Links contents and keywords by number only: no foreign key is declared, so SQLite itself does
// not check that either row exists.
const char* const kHxDBCreateContentKeywordRelation =
    "CREATE TABLE ContentKeywordRelation (RelationID  integer NOT NULL PRIMARY KEY UNIQUE,"
    "ContentID   integer NOT NULL DEFAULT 0,KeywordID   integer NOT NULL DEFAULT 0)";
const char* const kHxDBCreateKeywordList =
    "CREATE TABLE KeywordList (KeywordID    integer NOT NULL PRIMARY KEY UNIQUE,"
    "DisplayName  text,KeywordType  integer DEFAULT 0,"
    "ParentID\t  integer NOT NULL DEFAULT 0,CreateDate   real    DEFAULT 0.0,"
    "UIOrder      integer DEFAULT 0,IsHidden     integer DEFAULT 0,"
    "Comment      text)";
const char* const kHxDBCreateRegisteredFolders =
    "CREATE TABLE RegisteredFolders (FolderID     integer NOT NULL PRIMARY KEY UNIQUE,"
    "FolderPath   text,KeywordID\t  integer DEFAULT 0,"
    "bExcept      integer DEFAULT 0,CreateDate   real    DEFAULT 0.0,"
    "UpdateDate   real    DEFAULT 0.0)";
// The table has no key, so nothing in it limits it to one row: the reader takes the first row and
// WriteVersion updates whatever rows there are. The four version columns have no default, so an
// insert must supply them.
const char* const kHxDBCreateDataBaseInfo =
    "CREATE TABLE DataBaseInfo (AppInfo text,VersionMajor integer NOT NULL,"
    "VersionMinor integer NOT NULL,VersionRevision integer NOT NULL,"
    "VersionRelease integer NOT NULL)";
// This table belongs to version 1.2, so it is missing from kTablesOf10 and is handled separately
// in Create, Check, Repair and UpdateTo12.
const char* const kHxDBCreateVideoThumbnail =
    "CREATE TABLE VideoThumbnail (ThumbnailID       integer NOT NULL PRIMARY KEY UNIQUE,"
    "ContentID         integer NOT NULL DEFAULT 0,"
    "SceneType         integer DEFAULT 0,InTime            real    DEFAULT 0.0,"
    "OutTime           real    DEFAULT 0.0,"
    "RepresentativeTime      real    DEFAULT 0.0,"
    "FilmrollIndex     integer DEFAULT -1)";

// Stored in the AppInfo column of a new version row. The version comparisons ignore it, and
// WriteVersion leaves the stored text as it is.
const char16_t* const kHxDBAppInfo = u"Orvanta";

namespace {

// The columns each migration step adds, with their statements, in the order of the current
// schema, so that a migrated file has the column order of a new one.
const char* const kColumnsOf11[] = {"StatusFlag", "Mark"};
// Entry i adds the column named by entry i of kColumnsOf11, so both arrays must keep the same
// length and order. SQLite appends an added column at the end of the table, and rows already there
// read its default.
const char* const kAlterTo11[] = {
    "ALTER Table Content ADD StatusFlag integer DEFAULT 0",
    "ALTER Table Content ADD Mark integer DEFAULT 0",
};
const char* const kColumnsOf12[] = {"Duration", "SubFilePath4", "SubFileType4", "SubFilePath5",
                                    "SubFileType5"};
const char* const kAlterTo12[] = {
    "ALTER Table Content ADD Duration real DEFAULT -1.0",
    "ALTER Table Content ADD SubFilePath4 text",
    "ALTER Table Content ADD SubFileType4 integer DEFAULT 0",
    "ALTER Table Content ADD SubFilePath5 text",
    "ALTER Table Content ADD SubFileType5 integer DEFAULT 0",
};

// The tables every version has, with their statements.
const std::pair<const char*, const char* const*> kTablesOf10[] = {
    {"Content", &kHxDBCreateContent},
    {"ContentKeywordRelation", &kHxDBCreateContentKeywordRelation},
    {"KeywordList", &kHxDBCreateKeywordList},
    {"RegisteredFolders", &kHxDBCreateRegisteredFolders},
    {"DataBaseInfo", &kHxDBCreateDataBaseInfo},
};
const char* const kVideoThumbnail = "VideoThumbnail";

// (major, minor) compared as a pair; the revision and the release do not change the tables.
int CompareVersion(int32_t major, int32_t minor, int32_t otherMajor, int32_t otherMinor) {
    // The minor number counts only when the majors are equal: (1,1) against (1,2) gives -1, but
    // (2,0) against (1,2) gives 1.
    if (major != otherMajor) {
        return major < otherMajor ? -1 : 1;
    }
    if (minor != otherMinor) {
        return minor < otherMinor ? -1 : 1;
    }
    return 0;
}

// Negative for an older file, 0 for the current version, positive for a newer one. A 1.2 file with
// another release number still gives 0 and is not migrated.
int CompareWithCurrent(const HxDBInfoData& info) {
    return CompareVersion(info.VersionMajor, info.VersionMinor, kHxDBVersionMajor,
                          kHxDBVersionMinor);
}

// The INSERT names no columns, so the five values must follow the column order of DataBaseInfo.
// Parameters are numbered from 1 here, whereas the columns of a result row are numbered from 0.
void InsertVersionRow(SQLiteDB::SQLiteConnection& connection, int32_t major, int32_t minor,
                      int32_t revision, int32_t release) {
    SQLiteDB::SQLiteRecordset insert(
        connection.Prepare("INSERT INTO DataBaseInfo VALUES(?,?,?,?,?)"));
    // Kept in a local variable so that the bound bytes are still there when Open runs the
    // statement below.
    const std::string appInfo = HxToUtf8(kHxDBAppInfo);
    insert.At(1).BindText(appInfo.data(), static_cast<int>(appInfo.size()));
    insert.At(2).BindInt(major);
    insert.At(3).BindInt(minor);
    insert.At(4).BindInt(revision);
    insert.At(5).BindInt(release);
    SQLiteDB::SQLiteRecordset::Open(insert.GetStatementRef());
}

// The version row run directly on the connection, as the database thread would run it. Throws
// SQLiteException when the table cannot be read.
bool ReadVersionRow(SQLiteDB::SQLiteConnection& connection, HxDBInfoData* info) {
    HxDBCommandRef<HxDBSqlCommandGetDBVersion> command =
        HxDBMakeCommand<HxDBSqlCommandGetDBVersion>();
    // False means that the table was read but holds no row. The info is copied out in either case,
    // so without a row the caller gets an empty text and four zeros.
    const bool hasRow = command->Execute(connection);
    if (hasRow) {
        command->OnExecuted(connection);
    }
    *info = command->GetInfo();
    return hasRow;
}

}  // namespace

// ---- the version row ----

const char* HxDBSqlCommandGetDBVersion::GetSQLText() {
    // Built once, on the first call, and kept for the life of the program, because the enumerator
    // holds on to the returned pointer. The column list comes from the schema table, and ReadRow
    // relies on its order.
    static const std::string text = [] {
        const HxSqlTable& info = HxSqlSchemaTable(HxSqlTableId::kDataBaseInfo);
        return "SELECT " + HxSqlColumnList(info.columns) + " FROM " + info.name.from;
    }();
    return text.c_str();
}

void HxDBSqlCommandGetDBVersion::OnExecuted(SQLiteDB::SQLiteConnection&) {
    hasRow_ = true;
}

void HxDBSqlCommandGetDBVersion::ReadRow(const SQLiteDB::SQLiteRecordset& row, HxDBInfoData& info) {
    const int columns = row.GetColumnCount();
    // A shorter row leaves the remaining fields unchanged: with three columns, the revision and
    // the release keep their initial 0.
    for (int id = 0; id < columns && id < 5; ++id) {
        switch (id) {
            case 0:
                info.AppInfo = HxFromUtf8(row.At(0).GetText(), row.At(0).GetTextLength());
                break;
            case 1:
                info.VersionMajor = row.At(1).GetInt();
                break;
            case 2:
                info.VersionMinor = row.At(2).GetInt();
                break;
            case 3:
                info.VersionRevision = row.At(3).GetInt();
                break;
            case 4:
                info.VersionRelease = row.At(4).GetInt();
                break;
        }
    }
}

// ---- a new file ----

HxDBConstructorTable::HxDBConstructorTable(XpSharedPtr<SQLiteDB::SQLiteConnection> connection)
    : connection_(std::move(connection)) {}

HxDBConstructorTable::~HxDBConstructorTable() = default;

// CREATE TABLE fails on a table that already exists, so this suits only a file without these
// tables; a partly filled one goes through Repair. The version row is inserted after the loop
// because DataBaseInfo has to exist first.
bool HxDBConstructorTable::Create() {
    try {
        HxDBTransactionGuard transaction(*connection_);
        for (const auto& [name, statement] : kTablesOf10) {
            connection_->Execute(*statement);
        }
        InsertVersionRow(*connection_, kHxDBVersionMajor, kHxDBVersionMinor, kHxDBVersionRevision,
                         kHxDBVersionRelease);
        connection_->Execute(kHxDBCreateVideoThumbnail);
        transaction.Commit();
        return true;
    } catch (const SQLiteDB::SQLiteException&) {
        return false;
    }
}

bool HxDBConstructorTable::ExecuteSql(const XpStringT& sql) {
    try {
        connection_->Execute(HxToUtf8(sql).c_str());
        return true;
    } catch (const SQLiteDB::SQLiteException&) {
        return false;
    }
}

// ---- an existing file ----

HxDBSchemaUpdater::HxDBSchemaUpdater(XpSharedPtr<SQLiteDB::SQLiteConnection> connection)
    : connection_(std::move(connection)) {}

// The outputs are written only on success. A table without a row counts as success and yields
// version 0.0, which compares as older than any real version.
bool HxDBSchemaUpdater::ReadVersion(int32_t* major, int32_t* minor, int32_t* revision,
                                    int32_t* release) {
    HxDBInfoData info;
    try {
        ReadVersionRow(*connection_, &info);
    } catch (const SQLiteDB::SQLiteException&) {
        return false;
    }
    *major = info.VersionMajor;
    *minor = info.VersionMinor;
    *revision = info.VersionRevision;
    *release = info.VersionRelease;
    return true;
}

// An unreadable version also gives false, so false alone does not prove that the file is current.
bool HxDBSchemaUpdater::IsUpdateNeeded() {
    HxDBInfoData info;
    return ReadVersion(&info.VersionMajor, &info.VersionMinor, &info.VersionRevision,
                       &info.VersionRelease) &&
           CompareWithCurrent(info) < 0;
}

bool HxDBSchemaUpdater::IsNewer() {
    HxDBInfoData info;
    return ReadVersion(&info.VersionMajor, &info.VersionMinor, &info.VersionRevision,
                       &info.VersionRelease) &&
           CompareWithCurrent(info) > 0;
}

std::set<std::string> HxDBSchemaUpdater::TableNames() {
    std::set<std::string> names;
    // Execute has already made the first step, so the loop starts by testing for the end; calling
    // MoveNext first would lose the first name. The type filter keeps indexes and views out of the
    // set.
    SQLiteDB::SQLiteRecordset rows =
        connection_->Execute("SELECT name FROM sqlite_master WHERE type='table'");
    for (bool row = !rows.IsAtEnd(); row; row = rows.MoveNext()) {
        // A std::string must not be built from a null pointer, so a null name becomes an empty
        // one.
        names.insert(rows.At(0).GetText() != nullptr ? rows.At(0).GetText() : "");
    }
    return names;
}

// The names come in table order, which Update compares position by position. SQLite returns no
// rows, rather than an error, when Content does not exist, so the result is then empty.
std::vector<std::string> HxDBSchemaUpdater::ContentColumns() {
    std::vector<std::string> columns;
    SQLiteDB::SQLiteRecordset rows = connection_->Execute("PRAGMA table_info(Content)");
    for (bool row = !rows.IsAtEnd(); row; row = rows.MoveNext()) {
        columns.emplace_back(rows.At(1).GetText() != nullptr ? rows.At(1).GetText() : "");
    }
    return columns;
}

// The order of the tests matters: empty and foreign files are sorted out before the version is
// read, and a newer file is recognised before anything is called incomplete.
HxDBFileState HxDBSchemaUpdater::Check() {
    try {
        const std::set<std::string> names = TableNames();
        if (names.empty()) {
            return HxDBFileState::kEmpty;
        }
        bool anyOfOurs = names.count(kVideoThumbnail) != 0;
        bool allOf10 = true;
        for (const auto& [name, statement] : kTablesOf10) {
            const bool present = names.count(name) != 0;
            anyOfOurs = anyOfOurs || present;
            allOf10 = allOf10 && present;
        }
        if (!anyOfOurs) {
            return HxDBFileState::kForeign;
        }
        HxDBInfoData info;
        // The table name is tested first, since reading the row of a missing table throws and
        // would end in the error branch instead of kIncomplete.
        const bool hasRow = names.count("DataBaseInfo") != 0 && ReadVersionRow(*connection_, &info);
        // This comes before the completeness tests because a later version may have dropped or
        // renamed tables; such a file must not be handed to Repair.
        if (hasRow && CompareWithCurrent(info) > 0) {
            return HxDBFileState::kNewer;
        }
        if (!allOf10 || !hasRow) {
            return HxDBFileState::kIncomplete;
        }
        // Only a file at the current version must have VideoThumbnail. A 1.1 file without it is
        // complete, and UpdateTo12 adds the table.
        if (CompareWithCurrent(info) == 0 && names.count(kVideoThumbnail) == 0) {
            return HxDBFileState::kIncomplete;
        }
        return HxDBFileState::kComplete;
    } catch (const SQLiteDB::SQLiteException& exception) {
        // Only what SQLite itself calls no database is reported so: a file that another
        // program holds locked is in use, not broken.
        switch (exception.GetCode() & 0xFF) {
            case SQLITE_NOTADB:
                return HxDBFileState::kNotADatabase;
            case SQLITE_CORRUPT:
                return HxDBFileState::kDamaged;
            // The mask above reduces extended codes to their primary code: SQLITE_BUSY_SNAPSHOT is
            // 517, and 517 & 0xFF is 5, which is SQLITE_BUSY.
            case SQLITE_BUSY:
            case SQLITE_LOCKED:
                return HxDBFileState::kInUse;
            default:
                return HxDBFileState::kUnreadable;
        }
    }
}

bool HxDBSchemaUpdater::Repair() {
    try {
        HxDBTransactionGuard transaction(*connection_);
        const std::set<std::string> names = TableNames();
        // A missing Content is created with the current columns even if the version row says 1.0.
        // That does no harm later, because the migration skips columns that are present.
        for (const auto& [name, statement] : kTablesOf10) {
            if (names.count(name) == 0) {
                connection_->Execute(*statement);
            }
        }
        HxDBInfoData info;
        if (!ReadVersionRow(*connection_, &info)) {
            // The columns of Content tell the version that the file was made with.
            const std::vector<std::string> columns = ContentColumns();
            auto has = [&](const char* column) {
                for (const std::string& c : columns) {
                    if (c == column) {
                        return true;
                    }
                }
                return false;
            };
            info.VersionMajor = 1;
            // Each step is recognised by its last column. Content with Mark but no SubFileType5
            // gives 1.1, even if Duration is there, and Update then adds the rest. If the loop
            // above has just created Content, SubFileType5 is found and the version is 1.2.
            info.VersionMinor = has("SubFileType5") ? 2 : (has("Mark") ? 1 : 0);
            info.VersionRelease = info.VersionMinor == kHxDBVersionMinor ? kHxDBVersionRelease : 0;
            InsertVersionRow(*connection_, info.VersionMajor, info.VersionMinor, 0,
                             info.VersionRelease);
        }
        // The set of names dates from before the loop, which does not create this table, so the
        // test still holds. An older file stays without the table until UpdateTo12.
        if (CompareWithCurrent(info) >= 0 && names.count(kVideoThumbnail) == 0) {
            connection_->Execute(kHxDBCreateVideoThumbnail);
        }
        transaction.Commit();
        return true;
    } catch (const SQLiteDB::SQLiteException&) {
        return false;
    }
}

// Adding a column that exists is an error in SQLite, so each name is looked up first. Columns
// added before a failure stay until the caller's transaction is rolled back.
bool HxDBSchemaUpdater::AddMissingColumns(const char* const* statements, const char* const* columns,
                                          int count) {
    try {
        const std::vector<std::string> present = ContentColumns();
        for (int i = 0; i < count; ++i) {
            bool found = false;
            for (const std::string& column : present) {
                found = found || column == columns[i];
            }
            if (!found && !ExecuteSql(XpFromUtf8(statements[i]))) {
                return false;
            }
        }
        return true;
    } catch (const SQLiteDB::SQLiteException&) {
        return false;
    }
}

bool HxDBSchemaUpdater::UpdateTo11() {
    HxDBInfoData info;
    if (!ReadVersion(&info.VersionMajor, &info.VersionMinor, &info.VersionRevision,
                     &info.VersionRelease)) {
        return false;
    }
    // True without any work when the file is already at 1.1 or above.
    if (CompareVersion(info.VersionMajor, info.VersionMinor, 1, 1) >= 0) {
        return true;
    }
    return AddMissingColumns(kAlterTo11, kColumnsOf11, static_cast<int>(std::size(kColumnsOf11)));
}

bool HxDBSchemaUpdater::UpdateTo12() {
    HxDBInfoData info;
    if (!ReadVersion(&info.VersionMajor, &info.VersionMinor, &info.VersionRevision,
                     &info.VersionRelease)) {
        return false;
    }
    // The version row still holds the old number here, because Update writes it last. A 1.0 file
    // therefore passes through both steps: two columns from the first, five from this one.
    if (CompareVersion(info.VersionMajor, info.VersionMinor, 1, 2) >= 0) {
        return true;
    }
    if (!AddMissingColumns(kAlterTo12, kColumnsOf12, static_cast<int>(std::size(kColumnsOf12)))) {
        return false;
    }
    try {
        // CREATE TABLE would fail on an existing table, so one that is already there counts as
        // done.
        if (TableNames().count(kVideoThumbnail) != 0) {
            return true;
        }
    } catch (const SQLiteDB::SQLiteException&) {
        return false;
    }
    return ExecuteSql(XpFromUtf8(kHxDBCreateVideoThumbnail));
}

bool HxDBSchemaUpdater::WriteVersion(int32_t major, int32_t minor, int32_t revision,
                                     int32_t release) {
    XpStringT sql;
    sql.Format(
        u"UPDATE DataBaseInfo SET VersionMajor=%d, VersionMinor=%d, VersionRevision=%d, "
        u"VersionRelease=%d",
        major, minor, revision, release);
    // A file without the row has nothing to update: that is no success.
    return ExecuteSql(sql) && sqlite3_changes(connection_->GetHandle()) > 0;
}

bool HxDBSchemaUpdater::ExecuteSql(const XpStringT& sql) {
    try {
        connection_->Execute(HxToUtf8(sql).c_str());
        return true;
    } catch (const SQLiteDB::SQLiteException&) {
        return false;
    }
}

// The version is compared before the transaction starts, so a current or newer file is never
// opened for writing here. Inside it, each early return skips Commit and so gives up the steps
// already made.
HxDBUpdateResult HxDBSchemaUpdater::Update() {
    HxDBInfoData info;
    if (!ReadVersion(&info.VersionMajor, &info.VersionMinor, &info.VersionRevision,
                     &info.VersionRelease)) {
        return HxDBUpdateResult::kFailed;
    }
    const int comparison = CompareWithCurrent(info);
    if (comparison > 0) {
        return HxDBUpdateResult::kNewer;
    }
    if (comparison == 0) {
        return HxDBUpdateResult::kNotNeeded;
    }
    try {
        HxDBTransactionGuard transaction(*connection_);
        // The 1.1 step must run first: columns are appended, so the reverse order would put
        // Duration before StatusFlag.
        if (!UpdateTo11() || !UpdateTo12()) {
            return HxDBUpdateResult::kFailed;
        }
        std::vector<std::string> expected;
        for (const HxSqlColumn& column : HxSqlSchemaTable(HxSqlTableId::kContent).columns) {
            expected.push_back(column.text);
        }
        // The steps test only whether a column exists, not where. A 1.0 file that already had
        // Duration would get StatusFlag behind it, and this comparison catches that.
        if (ContentColumns() != expected) {
            return HxDBUpdateResult::kFailed;  // the columns would not be where the readers look
        }
        // Written last, so that the new number is set only once the columns have been checked.
        if (!WriteVersion(kHxDBVersionMajor, kHxDBVersionMinor, kHxDBVersionRevision,
                          kHxDBVersionRelease)) {
            return HxDBUpdateResult::kFailed;
        }
        transaction.Commit();
        return HxDBUpdateResult::kUpdated;
    } catch (const SQLiteDB::SQLiteException&) {
        return HxDBUpdateResult::kFailed;
    }
}
