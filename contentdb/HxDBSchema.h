// The content database file "hxdb.sd3": its six tables with the statements that create them, the
// version row, the check of a file at opening (complete, half created, empty, newer, not a
// database), and the migration from the older versions 1.0 and 1.1. Creation, repair and
// migration each run in one transaction: they finish whole or leave the file as it was. All of it
// runs directly on the connection in the opening thread, at start-up, before other threads
// submit work (HxDataBaseManager).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "contentdb/HxDBProcessor.h"
#include "contentdb/SQLiteDB.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

// The statements of the tables, in the order in which a new file creates them, character for
// character: SQLite keeps these texts in the file.
extern const char* const kHxDBCreateContent;
extern const char* const kHxDBCreateContentKeywordRelation;
extern const char* const kHxDBCreateKeywordList;
extern const char* const kHxDBCreateRegisteredFolders;
extern const char* const kHxDBCreateDataBaseInfo;
extern const char* const kHxDBCreateVideoThumbnail;

// The version of the schema this program writes.
constexpr int32_t kHxDBVersionMajor = 1;
constexpr int32_t kHxDBVersionMinor = 2;
constexpr int32_t kHxDBVersionRevision = 0;
constexpr int32_t kHxDBVersionRelease = 13210;
extern const char16_t* const kHxDBAppInfo;  // u"Orvanta"

// The DataBaseInfo row; field ids 0 to 4 in this order.
struct HxDBInfoData {
    XpStringT AppInfo;
    int32_t VersionMajor = 0;
    int32_t VersionMinor = 0;
    int32_t VersionRevision = 0;
    int32_t VersionRelease = 0;
};

// The version row of the file: the first row only; with no row Execute reports false and the
// record keeps its initial values (empty text, four zeros).
class HxDBSqlCommandGetDBVersion
    : public HxDBUTF8SqlCommand,
      public HxDBProcessorGetObject<HxDBInfoData,
                                    HxDBTagFieldsDefined<HxDBSqlCommandGetDBVersion>> {
  public:
    const char16_t* GetName() const override { return u"GetDBVersion"; }
    const char* GetSQLText() override;
    void OnExecuted(SQLiteDB::SQLiteConnection& connection) override;
    const HxDBInfoData& GetInfo() const { return GetObject(); }
    // True once the command has run and found the row.
    bool HasRow() const { return hasRow_; }

    // Reads the columns by their field ids, never more than the row has.
    static void ReadRow(const SQLiteDB::SQLiteRecordset& row, HxDBInfoData& info);

  private:
    bool hasRow_ = false;
};

// Writes the schema of a new file.
class HxDBConstructorTable {
  public:
    explicit HxDBConstructorTable(XpSharedPtr<SQLiteDB::SQLiteConnection> connection);
    virtual ~HxDBConstructorTable();

    // The six tables and the version row of version 1.2.0 (release 13210), in one transaction:
    // false, and nothing written, when any statement fails.
    [[nodiscard]] bool Create();
    // Executes a wide SQL text as UTF-8; false when SQLite reports an error.
    [[nodiscard]] bool ExecuteSql(const XpStringT& sql);

  private:
    XpSharedPtr<SQLiteDB::SQLiteConnection> connection_;
};

// What an existing file holds when it is opened.
enum class HxDBFileState {
    kComplete,      // every table of its version and the version row: usable (maybe to migrate)
    kEmpty,         // no table at all (a new or a rolled-back file): to be created
    kIncomplete,    // some of the tables or the version row are missing: to be repaired
    kNewer,         // a version above the one this program knows: left untouched
    kForeign,       // tables, but none of ours: left untouched
    kNotADatabase,  // SQLite says it is no database (SQLITE_NOTADB): left untouched
    kDamaged,       // an SQLite file whose pages are malformed (SQLITE_CORRUPT): left untouched
    kInUse,         // locked by another connection for longer than the busy time-out
    kUnreadable,    // any other failure to read it (I/O error, permission, memory)
};

enum class HxDBUpdateResult {
    kNotNeeded,  // the file is at the current version
    kUpdated,    // migrated to the current version
    kNewer,      // the file is newer than this program: untouched
    kFailed,     // a step failed: rolled back, the file is as it was
};

// Reads the version of an existing file, checks and repairs it, and migrates it.
class HxDBSchemaUpdater {
  public:
    explicit HxDBSchemaUpdater(XpSharedPtr<SQLiteDB::SQLiteConnection> connection);

    // The four numbers of the version row (0 when there is no row); false when the version
    // cannot be read at all (no DataBaseInfo table, or an unreadable file).
    [[nodiscard]] bool ReadVersion(int32_t* major, int32_t* minor, int32_t* revision,
                                   int32_t* release);
    // True when the file's version (major, minor) is below the current one.
    bool IsUpdateNeeded();
    // True when the file's version (major, minor) is above the current one.
    bool IsNewer();

    HxDBFileState Check();
    // Creates the missing tables and a missing version row (its version taken from the columns
    // of Content), in one transaction; false, and nothing written, on a failure.
    [[nodiscard]] bool Repair();

    // Migrates an older file to the current version in one transaction: the columns and the
    // table the file lacks are added in the order of the current schema, then the version row is
    // written. Any failure rolls everything back.
    HxDBUpdateResult Update();

    // The single steps, inside the caller's transaction; false when a statement failed.
    [[nodiscard]] bool UpdateTo11();
    [[nodiscard]] bool UpdateTo12();
    [[nodiscard]] bool WriteVersion(int32_t major, int32_t minor, int32_t revision,
                                    int32_t release);
    // Executes a wide SQL text as UTF-8; false when SQLite reports an error.
    [[nodiscard]] bool ExecuteSql(const XpStringT& sql);

  private:
    std::set<std::string> TableNames();
    std::vector<std::string> ContentColumns();
    bool AddMissingColumns(const char* const* statements, const char* const* columns, int count);

    XpSharedPtr<SQLiteDB::SQLiteConnection> connection_;
};
