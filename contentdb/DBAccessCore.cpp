/*
 * Keeps the one connection behind a lock, runs commands on it and turns SQLite exceptions into
 * failure values. RunCommand and Vacuum take their own reference through GetConnection and work
 * without the lock, so a Close in between does not pull the connection away. Errors that mean a
 * damaged file also leave a marker file beside the database. The text and path comparisons are
 * plain functions, wrapped for SQL by two callbacks that the constructor registers.
 */
#include "contentdb/DBAccessCore.h"

#include <fcntl.h>

#include <new>

#include "contentdb/DBAccessCommandRec.h"
#include "contentdb/HxDBContentPages.h"
#include "contentdb/HxDBSqlCommand.h"
#include "platform/XpSingleLock.h"
#include "platform/XpUniqueFd.h"

namespace {

std::string_view TextOf(sqlite3_value* value, bool* isNull) {
    // The text is asked for before its byte count, since this call may convert the value to UTF-8.
    // The view points into SQLite's memory and is good only during the callback.
    const unsigned char* text = sqlite3_value_text(value);
    *isNull = text == nullptr;
    if (text == nullptr) {
        return std::string_view();
    }
    return std::string_view(reinterpret_cast<const char*>(text),
                            static_cast<size_t>(sqlite3_value_bytes(value)));
}

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool HxTextEqualsNoCase(std::string_view a, std::string_view b) {
    // ASCII letters fold to ASCII letters only, so while both sides are ASCII a byte comparison
    // decides; the first other byte hands the whole comparison to the Unicode folding.
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        const unsigned char ca = static_cast<unsigned char>(a[i]);
        const unsigned char cb = static_cast<unsigned char>(b[i]);
        if (ca >= 0x80 || cb >= 0x80) {
            const XpStringT wideB = XpFromUtf8(b);
            return XpFromUtf8(a).CompareNoCase(wideB.GetCStr()) == 0;
        }
        if (FoldAscii(static_cast<char>(ca)) != FoldAscii(static_cast<char>(cb))) {
            return false;
        }
    }
    // Here the common part is equal and ASCII, so only the tail counts: "abc" against "abcd"
    // leaves "d", which is not empty, and the result is false.
    const std::string_view longer = a.size() > b.size() ? a.substr(common) : b.substr(common);
    for (char c : longer) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            // A folding that expands (such as "ß" against "ss") may still make them equal.
            const XpStringT wideB = XpFromUtf8(b);
            return XpFromUtf8(a).CompareNoCase(wideB.GetCStr()) == 0;
        }
    }
    return longer.empty();
}

bool HxPathIsSubdir(std::string_view path, std::string_view dir) {
    if (path.size() < dir.size() || path.compare(0, dir.size(), dir) != 0) {
        return false;
    }
    // The byte after the prefix must be a separator: with dir "/a/b", the path "/a/b/c" has "/" at
    // index 4 and counts, while "/a/bc" has "c" there and does not.
    return path.size() == dir.size() || path[dir.size()] == '/';
}

void HxSqlStricmp(sqlite3_context* context, int argc, sqlite3_value** argv) {
    bool nullA = true;
    bool nullB = true;
    if (argc == 2) {
        const std::string_view a = TextOf(argv[0], &nullA);
        const std::string_view b = TextOf(argv[1], &nullB);
        if (!nullA && !nullB) {
            sqlite3_result_int(context, HxTextEqualsNoCase(a, b) ? 1 : 0);
            return;
        }
    }
    sqlite3_result_int(context, 0);
}

void HxSqlIsSubdir(sqlite3_context* context, int argc, sqlite3_value** argv) {
    bool nullPath = true;
    bool nullDir = true;
    if (argc == 2) {
        const std::string_view path = TextOf(argv[0], &nullPath);
        const std::string_view dir = TextOf(argv[1], &nullDir);
        if (!nullPath && !nullDir) {
            sqlite3_result_int(context, HxPathIsSubdir(path, dir) ? 1 : 0);
            return;
        }
    }
    sqlite3_result_int(context, 0);
}

DBAccessCore::DBAccessCore(const XpStringT& path) : path_(path) {
    SQLiteDB::RegisterFunction("stricmp", nullptr, HxSqlStricmp, 2);
    SQLiteDB::RegisterFunction("is_subdir", nullptr, HxSqlIsSubdir, 2);
    HxDBRegisterFileNameCollation();
}

DBAccessCore::~DBAccessCore() = default;

bool DBAccessCore::Open() {
    try {
        // Opened before the lock is taken, so that GetConnection callers do not wait for the file.
        XpSharedPtr<SQLiteDB::SQLiteConnection> connection =
            XpMakeShared<SQLiteDB::SQLiteConnection>(HxToUtf8(path_).c_str());
        XpSingleLock lock(&lock_);
        connection_ = connection;
        return true;
    } catch (const SQLiteDB::SQLiteException&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool DBAccessCore::IsOpenable() {
    return Open();
}

void DBAccessCore::Close() {
    // Declared before the lock and so destroyed after it: if this is the last reference, the
    // connection closes with the lock released.
    XpSharedPtr<SQLiteDB::SQLiteConnection> dropped;
    XpSingleLock lock(&lock_);
    dropped = connection_;
    connection_.Reset();
}

XpSharedPtr<SQLiteDB::SQLiteConnection> DBAccessCore::GetConnection() const {
    XpSingleLock lock(&lock_);
    return connection_;
}

bool DBAccessCore::RunCommand(HxDBSqlCommand* command, HxDBFailure* failure) {
    const XpSharedPtr<SQLiteDB::SQLiteConnection> connection = GetConnection();
    if (!connection) {
        if (failure != nullptr) {
            *failure = HxDBFailure{SQLITE_MISUSE, "the database is not open"};
        }
        return false;
    }
    try {
        HxDBRunCommand(*connection, command);
        return true;
    } catch (const SQLiteDB::SQLiteException& exception) {
        // FailureOf is called even when nobody wants the failure, because it also makes the damage
        // mark.
        if (failure != nullptr) {
            *failure = FailureOf(exception);
        } else {
            (void)FailureOf(exception);
        }
        return false;
    } catch (const std::bad_alloc&) {
        if (failure != nullptr) {
            *failure = HxDBFailure{SQLITE_NOMEM, "out of memory"};
        }
        return false;
    }
}

HxDBFailure DBAccessCore::FailureOf(const SQLiteDB::SQLiteException& exception) const {
    // The low byte is the primary code, so extended ones count too: SQLITE_CORRUPT_INDEX is 779,
    // and 779 & 0xFF is 11, SQLITE_CORRUPT.
    if ((exception.GetCode() & 0xFF) == SQLITE_CORRUPT) {
        MarkDamaged();
    }
    return HxDBFailure::FromException(exception);
}

void DBAccessCore::NoteDamage(const SQLiteDB::SQLiteConnection& connection) const {
    // Reads the connection's latest error, so it has to run before another SQLite call on it can
    // replace that code.
    if ((sqlite3_errcode(connection.GetHandle()) & 0xFF) == SQLITE_CORRUPT) {
        MarkDamaged();
    }
}

void DBAccessCore::MarkDamaged() const {
    // Without O_EXCL an existing mark is simply opened again; O_NOFOLLOW makes the open fail on a
    // symbolic link. A failed open is ignored.
    const XpUniqueFd mark(::open(XpToUtf8(DamageMarkOf(path_)).c_str(),
                                 O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
}

XpStringT DBAccessCore::DamageMarkOf(const XpStringT& path) {
    XpStringT mark = path;
    mark += u"-damaged";
    return mark;
}

bool DBAccessCore::Vacuum() {
    const XpSharedPtr<SQLiteDB::SQLiteConnection> connection = GetConnection();
    if (!connection) {
        return false;
    }
    try {
        // SQLite refuses VACUUM inside a transaction, so the compact record calls this without a
        // transaction guard.
        connection->Execute("VACUUM");
        return true;
    } catch (const SQLiteDB::SQLiteException&) {
        return false;
    }
}
