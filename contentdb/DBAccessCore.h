// The connection core of the content database: the path of the database file and its one SQLite
// connection, shared by the database manager and the database thread, and the two SQL functions
// that every connection of the content database knows ("stricmp" and "is_subdir"). Open, Close
// and the schema work run on the opening thread while the worker has no work; RunCommand and
// Vacuum run on the database thread. GetConnection is safe from any thread.
#pragma once

#include <sqlite3.h>

#include <string_view>

#include "contentdb/SQLiteDB.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class HxDBSqlCommand;
struct HxDBFailure;

class DBAccessCore {
  public:
    // Keeps the path and registers the two SQL functions for every connection opened later.
    explicit DBAccessCore(const XpStringT& path);
    virtual ~DBAccessCore();
    DBAccessCore(const DBAccessCore&) = delete;
    DBAccessCore& operator=(const DBAccessCore&) = delete;

    // Opens (or creates) the file; on success the new connection replaces the stored one. False,
    // with the stored connection as it was, when SQLite cannot open it.
    [[nodiscard]] bool Open();
    // The same; used when a new file is to be created.
    [[nodiscard]] bool IsOpenable();
    // Drops the stored connection; SQLite closes it when the last statement of it is gone.
    void Close();
    XpSharedPtr<SQLiteDB::SQLiteConnection> GetConnection() const;
    const XpStringT& GetPath() const { return path_; }

    // Executes one command on the connection; when its Execute reports true, calls its
    // OnExecuted and its parent's OnSubCommandDone. False when any of them failed with an SQLite
    // error (or without a connection), so that the command's transaction is rolled back, and
    // `failure` (may be null) says why; a command that only found no row (Execute false) is no
    // failure.
    [[nodiscard]] bool RunCommand(HxDBSqlCommand* command, HxDBFailure* failure = nullptr);
    // Compacts the file ("VACUUM"); false when that failed.
    [[nodiscard]] bool Vacuum();

    // A failure of SQLite; when SQLite found the file damaged (SQLITE_CORRUPT), the file's
    // damage mark is made, so that the next open asks about it once instead of every command
    // failing again.
    HxDBFailure FailureOf(const SQLiteDB::SQLiteException& exception) const;
    // Makes the damage mark when the connection's last error is SQLite's corrupt result.
    void NoteDamage(const SQLiteDB::SQLiteConnection& connection) const;
    // The empty file beside a database whose damage a command found: "<path>-damaged".
    static XpStringT DamageMarkOf(const XpStringT& path);

  private:
    // Makes the empty damage mark beside the file.
    void MarkDamaged() const;

    XpStringT path_;
    mutable XpCriticalSection lock_;  // guards connection_
    XpSharedPtr<SQLiteDB::SQLiteConnection> connection_;
};

// "stricmp"(a, b): 1 when the two UTF-8 texts are equal without regard to case (Unicode case
// folding, the same as XpStringT::CompareNoCase), else 0; 0 when either is NULL.
void HxSqlStricmp(sqlite3_context* context, int argc, sqlite3_value** argv);
// "is_subdir"(path, dir): 1 when path is dir itself or lies below it (dir followed by "/"),
// compared byte for byte with case, as paths are on Linux; 0 otherwise and when either is NULL.
// A dir that ends with "/" therefore contains nothing.
void HxSqlIsSubdir(sqlite3_context* context, int argc, sqlite3_value** argv);

// The comparisons behind the two functions.
bool HxTextEqualsNoCase(std::string_view a, std::string_view b);
bool HxPathIsSubdir(std::string_view path, std::string_view dir);
