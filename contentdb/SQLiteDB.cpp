/*
 * Opens SQLite files, prepares and steps their statements, and moves values in and out through
 * counted handles. Prepare first asks the connection's cache for an idle statement of the same
 * text and compiles one when there is none; when the last reference to a statement goes, its
 * destructor offers it back. Failures in opening, preparing, binding and stepping become
 * SQLiteException. SQL functions and collations wait in one locked process-wide registry, which a
 * connection copies while it opens, so a registration has to come before the connections that need
 * it.
 */
#include "contentdb/SQLiteDB.h"

#include <map>
#include <mutex>
#include <string_view>
#include <tuple>
#include <vector>

namespace SQLiteDB {

namespace {

// The entry does not own userData: it is handed to SQLite without a destructor callback, so it
// must outlive every connection that has the function installed. An argumentCount of -1 tells
// SQLite to accept any number of arguments.
struct FunctionEntry {
    void* userData;
    SQLiteScalarFunction function;
    int argumentCount;
};

// The process-wide function registry, keyed by (name, encoding constant).
struct FunctionRegistry {
    // Guards both maps.
    std::mutex lock;
    std::map<std::pair<std::string, int>, FunctionEntry> functions;
    std::map<std::string, SQLiteCollation> collations;
};

// Built on first use, which C++ makes thread-safe, so a registration made during static
// initialization in another source file finds the registry ready whatever the order.
FunctionRegistry& Registry() {
    static FunctionRegistry registry;
    return registry;
}

}  // namespace

SQLiteHandle::~SQLiteHandle() {
    if (handle_ != nullptr) {
        sqlite3_close_v2(handle_);
    }
}

// The alias does not close the connection and does not keep it alive, so its raw handle is good
// only while the real owner lives.
SQLiteRef<SQLiteHandleBase> SQLiteAliasHandle::Create(sqlite3* db) {
    return SQLiteRef<SQLiteHandleBase>(new SQLiteAliasHandle(db));
}

// Idle prepared statements by their SQL text, one per text. Counted: the connection and every
// statement it lent hold it. Statements may come back on any thread.
class SQLiteStatementCache {
  public:
    // Limits the distinct texts, not the idle statements: a text keeps its place while its
    // statement is lent. With 128 texts known, a statement of a 129th is refused by Give and
    // finalized by its handle.
    static constexpr size_t kMaximumTexts = 128;

    void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
    // The release half publishes this thread's writes and the acquire half lets the deleting
    // thread see those of the others, as the last holder may be on another thread.
    void Release() {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete this;
        }
    }

    // An idle statement of the text (and the offset of the text after it), or null.
    sqlite3_stmt* Take(std::string_view key, int* tailOffset) {
        std::lock_guard<std::mutex> lock(lock_);
        const auto found = idle_.find(key);
        // A null statement under a known text means that its statement is lent out at present; the
        // caller then compiles a second one.
        if (found == idle_.end() || found->second.statement == nullptr) {
            return nullptr;
        }
        *tailOffset = found->second.tailOffset;
        // Ownership passes to the caller. The entry stays behind with a null statement, so one
        // statement is never lent twice at the same time.
        return std::exchange(found->second.statement, nullptr);
    }

    // Keeps a statement that is done with; false when the cache is closed or full, or already
    // holds one for the text: the caller finalizes it then.
    bool Give(const std::string& key, sqlite3_stmt* statement, int tailOffset) {
        std::lock_guard<std::mutex> lock(lock_);
        if (closed_) {
            return false;
        }
        auto found = idle_.find(key);
        if (found == idle_.end()) {
            if (idle_.size() >= kMaximumTexts) {
                return false;
            }
            found = idle_.emplace(key, Entry{}).first;
        }
        // Happens when one text was prepared twice at once: the first statement to come back fills
        // the entry, the second is refused here.
        if (found->second.statement != nullptr) {
            return false;
        }
        // The reset ends the run, so an idle statement does not hold a read transaction open. Its
        // result only repeats the error of the last step, which was reported then. A reset keeps
        // the bound values, hence the separate clearing: without it the next user would inherit
        // them.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        found->second = Entry{statement, tailOffset};
        return true;
    }

    // Finalizes every idle statement; statements that come back later are finalized by their
    // handles.
    void Close() {
        std::map<std::string, Entry, std::less<>> idle;
        {
            // Closing and emptying happen under one lock, so no statement can slip into the map
            // between them. The finalizing below works on the local map and needs no lock.
            std::lock_guard<std::mutex> lock(lock_);
            closed_ = true;
            idle.swap(idle_);
        }
        for (auto& [key, entry] : idle) {
            sqlite3_finalize(entry.statement);
        }
    }

  private:
    // A statement with the length of text it consumed; null while the statement is lent.
    struct Entry {
        sqlite3_stmt* statement = nullptr;
        int tailOffset = 0;
    };

    // Starts at 1 for the connection that creates the cache; each lent statement adds its own.
    std::atomic<int> refs_{1};
    std::mutex lock_;
    // The transparent std::less<> lets Take search with a string_view, without building a
    // std::string for each lookup.
    std::map<std::string, Entry, std::less<>> idle_;
    bool closed_ = false;
};

SQLiteStatementHandle::SQLiteStatementHandle(sqlite3_stmt* statement, SQLiteStatementCache* cache,
                                             std::string key, int tailOffset)
    : SQLiteStatementHandleBase(statement),
      cache_(cache),
      key_(std::move(key)),
      tailOffset_(tailOffset) {
    cache_->AddRef();
}

// The cache is offered the statement before this handle drops its reference, since that Release
// may delete the cache. After the connection is gone Give returns false and the statement is
// finalized here, which also lets SQLite finish a close that was waiting for it.
SQLiteStatementHandle::~SQLiteStatementHandle() {
    const bool kept =
        handle_ != nullptr && cache_ != nullptr && cache_->Give(key_, handle_, tailOffset_);
    if (!kept && handle_ != nullptr) {
        sqlite3_finalize(handle_);
    }
    if (cache_ != nullptr) {
        cache_->Release();
    }
}

// The connection is found from the statement itself, so a bind needs no link to the
// SQLiteConnection. The exception copies the message at once, so the alias is not needed for the
// text later.
void SQLiteStatementHandleBase::Check(int result) const {
    if (result != SQLITE_OK) {
        throw SQLiteException(result, SQLiteAliasHandle::Create(sqlite3_db_handle(handle_)));
    }
}

// As with the other binds, SQLite refuses the value with code 21 when the statement has been
// stepped and not reset; bind before the first step.
void SQLiteStatementHandleBase::BindInt(int index, int32_t value) {
    Check(sqlite3_bind_int(handle_, index, value));
}

void SQLiteStatementHandleBase::BindInt64(int index, int64_t value) {
    Check(sqlite3_bind_int64(handle_, index, value));
}

void SQLiteStatementHandleBase::BindDouble(int index, double value) {
    Check(sqlite3_bind_double(handle_, index, value));
}

void SQLiteStatementHandleBase::BindNull(int index) {
    Check(sqlite3_bind_null(handle_, index));
}

void SQLiteStatementHandleBase::BindText(int index, const char* text, int byteLength) {
    Check(sqlite3_bind_text(handle_, index, text, byteLength, SQLITE_TRANSIENT));
}

void SQLiteStatementHandleBase::BindText16(int index, const char16_t* text, int length) {
    // SQLite counts bytes here: 5 code units become 10, and any negative length becomes -1, read
    // up to the NUL.
    const int bytes = length < 0 ? -1 : length * 2;
    Check(sqlite3_bind_text16(handle_, index, text, bytes, SQLITE_TRANSIENT));
}

int SQLiteStatementHandleBase::GetParameterCount() const {
    return sqlite3_bind_parameter_count(handle_);
}

// ---- exception and error texts ----

SQLiteException::SQLiteException(int code, SQLiteConnectionRef handle)
    : code_(code), handle_(std::move(handle)) {
    // An open that fails for lack of memory may leave a null connection; the message then stays
    // empty and the code alone describes the failure.
    if (handle_ && handle_->GetHandle() != nullptr) {
        const char* message = sqlite3_errmsg(handle_->GetHandle());
        message_ = message != nullptr ? message : "";
    }
}

namespace {

// Matches whole codes only. The constraint code 19 has a text, but an extended form such as 2067
// (19 + 8 * 256) gives null, which the callers turn into "Undefined Error" or -1.
const char* TableText(int code) {
    switch (code) {
        case 0:
            return "Successful result";
        case 1:
            return "SQL error or missing database";
        case 2:
            return "An internal logic error in SQLite";
        case 3:
            return "Access permission denied";
        case 4:
            return "Callback routine requested an abort";
        case 5:
            return "The database file is locked";
        case 6:
            return "A table in the database is locked";
        case 7:
            return "A malloc() failed";
        case 8:
            return "Attempt to write a readonly database";
        case 9:
            return "Operation terminated by sqlite_interrupt()";
        case 10:
            return "Some kind of disk I/O error occurred";
        case 11:
            return "The database disk image is malformed";
        case 12:
            return "(Internal Only) Table or record not found";
        case 13:
            return "Insertion failed because database is full";
        case 14:
            return "Unable to open the database file";
        case 15:
            return "Database lock protocol error";
        case 16:
            return "(Internal Only) Database table is empty";
        case 17:
            return "The database schema changed";
        case 18:
            return "Too much data for one row of a table";
        case 19:
            return "Abort due to constraint violation";
        case 20:
            return "Data type mismatch";
        case 21:
            return "Library used incorrectly";
        case 22:
            return "Uses OS features not supported on host";
        case 23:
            return "Authorization denied";
        case 24:
            return "Auxiliary database format error";
        case 25:
            return "2nd parameter to sqlite3_bind out of range";
        case 26:
            return "File opened that is not a database file";
        case 100:
            return "sqlite_step() has another row ready";
        case 101:
            return "sqlite_step() has finished executing";
        default:
            return nullptr;
    }
}

}  // namespace

const char* SQLiteException::GetErrorText(int code) {
    const char* text = TableText(code);
    return text != nullptr ? text : "Undefined Error";
}

int SQLiteException::LookupErrorCode(int code) {
    return TableText(code) != nullptr ? code : -1;
}

// Ask directly after the failing call: a later call on the same connection can change the code.
const char* SQLiteException::GetConnectionErrorText(sqlite3* db) {
    return GetErrorText(sqlite3_errcode(db));
}

int SQLiteException::LookupConnectionErrorCode(sqlite3* db) {
    return LookupErrorCode(sqlite3_errcode(db));
}

void ThrowIfFailed(int result, sqlite3* db) {
    if (result != SQLITE_OK) {
        throw SQLiteException(result, SQLiteAliasHandle::Create(db));
    }
}

// ---- connection ----

SQLiteConnection::SQLiteConnection(const char* utf8FileName) : cache_(new SQLiteStatementCache) {
    sqlite3* db = nullptr;
    // A connection and its statements are used by one thread at a time (see the header), so the
    // library's own lock around every call (its serialized mode) only costs: an enumeration
    // makes some fifty calls per row.
    const int result =
        sqlite3_open_v2(utf8FileName, &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The handle owns whatever SQLite returned, also after a failed open.
    handle_ = SQLiteConnectionRef(new SQLiteHandle(db));
    // A constructor that throws does not run the destructor, so the counted raw cache_ pointer
    // must be released by hand. handle_ is a finished member and drops its reference by itself.
    try {
        if (result != SQLITE_OK) {
            throw SQLiteException(result, handle_);
        }
        InstallRegistry();
    } catch (...) {
        cache_->Release();
        throw;
    }
}

SQLiteConnection::~SQLiteConnection() {
    // Runs before the handle_ member is destroyed, so the idle statements are finalized before the
    // connection closes. Statements still lent keep the cache object alive and find it closed when
    // they come back.
    cache_->Close();
    cache_->Release();
}

// Copies the registry under its lock and calls SQLite after letting it go, so other threads can
// register meanwhile; what they add reaches only connections that copy later.
void SQLiteConnection::InstallRegistry() {
    std::vector<std::pair<std::pair<std::string, int>, FunctionEntry>> entries;
    std::vector<std::pair<std::string, SQLiteCollation>> collations;
    {
        FunctionRegistry& registry = Registry();
        std::lock_guard<std::mutex> lock(registry.lock);
        entries.assign(registry.functions.begin(), registry.functions.end());
        collations.assign(registry.collations.begin(), registry.collations.end());
    }
    for (const auto& [name, compare] : collations) {
        const int result = sqlite3_create_collation_v2(GetHandle(), name.c_str(), SQLITE_UTF8,
                                                       nullptr, compare, nullptr);
        if (result != SQLITE_OK) {
            throw SQLiteException(result, handle_);
        }
    }
    // SQLITE_DETERMINISTIC promises that equal arguments give equal results, and SQLite may then
    // call a function once and reuse the value. A registered function that reads a clock or
    // changing state would break that promise.
    for (const auto& [key, entry] : entries) {
        const int result = sqlite3_create_function_v2(
            GetHandle(), key.first.c_str(), entry.argumentCount, key.second | SQLITE_DETERMINISTIC,
            entry.userData, entry.function, nullptr, nullptr, nullptr);
        if (result != SQLITE_OK) {
            throw SQLiteException(result, handle_);
        }
    }
}

SQLiteStatementRef SQLiteConnection::Prepare(const char* sql, const char** rest, int length) {
    // The key is the whole text given, including what follows the first statement, so "A;" and "A;
    // B" are separate entries.
    const std::string_view key =
        length < 0 ? std::string_view(sql) : std::string_view(sql, static_cast<size_t>(length));
    int tailOffset = 0;
    // The tail is kept as an offset because the same text may come from another buffer next time:
    // for "SELECT 1; SELECT 2" it is 9, and rest points at " SELECT 2" in the caller's present
    // buffer. A statement kept across a schema change is still usable, as those made by
    // sqlite3_prepare_v2 recompile themselves when stepped.
    if (sqlite3_stmt* idle = cache_->Take(key, &tailOffset)) {
        if (rest != nullptr) {
            *rest = sql + tailOffset;
        }
        return SQLiteStatementRef(
            new SQLiteStatementHandle(idle, cache_, std::string(key), tailOffset));
    }
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    const int result = sqlite3_prepare_v2(GetHandle(), sql, length, &statement, &tail);
    if (result != SQLITE_OK) {
        sqlite3_finalize(statement);
        throw SQLiteException(result, handle_);
    }
    if (rest != nullptr) {
        *rest = tail;
    }
    // SQLite reports success with a null statement for an empty text or a mere comment; there is
    // nothing to own or to cache.
    if (statement == nullptr) {
        return SQLiteStatementRef();
    }
    return SQLiteStatementRef(new SQLiteStatementHandle(statement, cache_, std::string(key),
                                                        static_cast<int>(tail - sql)));
}

SQLiteStatementRef SQLiteConnection::Prepare16(const char16_t* sql, const char16_t** rest,
                                               int byteLength) {
    sqlite3_stmt* statement = nullptr;
    const void* tail = nullptr;
    const int result = sqlite3_prepare16_v2(GetHandle(), sql, byteLength, &statement, &tail);
    if (result != SQLITE_OK) {
        sqlite3_finalize(statement);
        throw SQLiteException(result, handle_);
    }
    if (rest != nullptr) {
        *rest = static_cast<const char16_t*>(tail);
    }
    if (statement == nullptr) {
        return SQLiteStatementRef();
    }
    // Made without a cache, so this statement is finalized with its last reference and each
    // Prepare16 compiles anew.
    return SQLiteStatementRef(new SQLiteStatementHandle(statement));
}

// The first step follows at once, leaving no chance to bind: parameters in the text count as NULL.
// For values, use Prepare, bind, then SQLiteRecordset::Open.
SQLiteRecordset SQLiteConnection::Execute(const char* sql, const char** rest, int length) {
    return SQLiteRecordset::Open(Prepare(sql, rest, length));
}

// A connection has a single busy handler and the timeout is one, so this replaces a handler set by
// SetBusyHandler and the reverse.
void SQLiteConnection::SetBusyTimeout(int milliseconds) {
    sqlite3_busy_timeout(GetHandle(), milliseconds);
}

void SQLiteConnection::SetBusyHandler(int (*handler)(void*, int), void* argument) {
    sqlite3_busy_handler(GetHandle(), handler, argument);
}

// Ends a timeout too; a locked database then fails at once with code 5.
void SQLiteConnection::ClearBusyHandler() {
    sqlite3_busy_handler(GetHandle(), nullptr, nullptr);
}

int64_t SQLiteConnection::GetLastInsertRowId() const {
    return sqlite3_last_insert_rowid(GetHandle());
}

bool SQLiteConnection::IsAutoCommit() const {
    return sqlite3_get_autocommit(GetHandle()) != 0;
}

// ---- recordset ----

SQLiteRecordset::SQLiteRecordset(SQLiteStatementRef statement)
    : statement_(std::move(statement)), atEnd_(!statement_) {}

// Does not reset the statement: one that already stands on a row goes on to its next row. Values
// bound through a recordset over the same statement apply to this run.
SQLiteRecordset SQLiteRecordset::Open(const SQLiteStatementRef& statement) {
    SQLiteRecordset recordset(statement);
    if (!statement) {
        return recordset;  // a text without a statement: nothing to run
    }
    (void)recordset.Step();  // whether a row came is kept by the recordset (IsAtEnd)
    return recordset;
}

bool SQLiteRecordset::Step() {
    sqlite3_stmt* statement = GetStatement();
    const int result = sqlite3_step(statement);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE || result == SQLITE_OK) {
        atEnd_ = true;
        return false;
    }
    // atEnd_ stays false here, so an error is told by the exception and not by IsAtEnd.
    throw SQLiteException(result, SQLiteAliasHandle::Create(sqlite3_db_handle(statement)));
}

bool SQLiteRecordset::MoveNext() {
    // Needed because sqlite3_step on a finished statement starts it again: an extra call would
    // deliver the rows a second time, or repeat an INSERT. The flag belongs to this recordset,
    // while copies share the statement and its position.
    if (atEnd_) {
        return false;
    }
    return Step();
}

int SQLiteRecordset::GetColumnCount() const {
    // The test also covers a recordset without a statement, which is at its end from the start.
    return atEnd_ ? 0 : sqlite3_data_count(GetStatement());
}

// The proxy holds a plain pointer to its recordset and must not outlive it.
sqlite3_stmt* SQLiteRecordset::Proxy::Statement() const {
    return recordset_->GetStatement();
}

// Needs a recordset that has a statement; an empty one has nothing to dereference.
SQLiteStatementHandle& SQLiteRecordset::Proxy::Handle() const {
    return *recordset_->GetStatementRef();
}

// A NULL column reads as 0, as it does in the other numeric getters; IsNull tells the two apart.
int32_t SQLiteRecordset::Proxy::GetInt() const {
    return sqlite3_column_int(Statement(), index_);
}

int64_t SQLiteRecordset::Proxy::GetInt64() const {
    return sqlite3_column_int64(Statement(), index_);
}

double SQLiteRecordset::Proxy::GetDouble() const {
    return sqlite3_column_double(Statement(), index_);
}

// Reading the same column with GetText16 converts the value and may invalidate this pointer, so
// finish with one form before asking for the other.
const char* SQLiteRecordset::Proxy::GetText() const {
    return reinterpret_cast<const char*>(sqlite3_column_text(Statement(), index_));
}

// Call it after GetText, so that the length belongs to the converted UTF-8 text.
int SQLiteRecordset::Proxy::GetTextLength() const {
    return sqlite3_column_bytes(Statement(), index_);
}

const char16_t* SQLiteRecordset::Proxy::GetText16() const {
    return static_cast<const char16_t*>(sqlite3_column_text16(Statement(), index_));
}

int SQLiteRecordset::Proxy::GetText16Length() const {
    // SQLite gives bytes; 10 bytes are 5 code units.
    return sqlite3_column_bytes16(Statement(), index_) / 2;
}

// Ask before reading the value: once a getter has converted the column, SQLite no longer defines
// the type it reports.
bool SQLiteRecordset::Proxy::IsNull() const {
    return sqlite3_column_type(Statement(), index_) == SQLITE_NULL;
}

// The index now counts parameters from 1, so At(1) binds the first parameter, though it reads the
// second column.
void SQLiteRecordset::Proxy::BindInt(int32_t value) const {
    Handle().BindInt(index_, value);
}

void SQLiteRecordset::Proxy::BindInt64(int64_t value) const {
    Handle().BindInt64(index_, value);
}

void SQLiteRecordset::Proxy::BindDouble(double value) const {
    Handle().BindDouble(index_, value);
}

void SQLiteRecordset::Proxy::BindNull() const {
    Handle().BindNull(index_);
}

void SQLiteRecordset::Proxy::BindText(const char* text, int byteLength) const {
    Handle().BindText(index_, text, byteLength);
}

void SQLiteRecordset::Proxy::BindText16(const char16_t* text, int length) const {
    Handle().BindText16(index_, text, length);
}

// ---- registry ----

int SQLiteEncodingConstant(int encoding) {
    // The two numberings overlap, so callers must pass the kSQLite values: SQLite's own UTF-8
    // constant, 1, would be taken for native UTF-16.
    switch (encoding) {
        case kSQLiteUtf8:
            return SQLITE_UTF8;
        case kSQLiteUtf16Native:
            return SQLITE_UTF16;
        case kSQLiteUtf16BigEndian:
            return SQLITE_UTF16BE;
        case kSQLiteUtf16LittleEndian:
            return SQLITE_UTF16LE;
        default:
            return SQLITE_ANY;
    }
}

void RegisterFunction(const char* name, void* userData, SQLiteScalarFunction function,
                      int argumentCount) {
    RegisterFunction(name, kSQLiteAnyEncoding, userData, function, argumentCount);
}

void RegisterFunction(const char* name, int encoding, void* userData, SQLiteScalarFunction function,
                      int argumentCount) {
    FunctionRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.lock);
    // emplace leaves an existing entry alone, and the argument count is not part of the key: after
    // a one-argument function, a two-argument one of the same name and encoding is not added.
    registry.functions.emplace(std::make_pair(std::string(name), SQLiteEncodingConstant(encoding)),
                               FunctionEntry{userData, function, argumentCount});
}

void RegisterCollation(const char* name, SQLiteCollation compare) {
    FunctionRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.lock);
    // Keyed by name alone, since InstallRegistry installs each collation for UTF-8, with a null
    // userData.
    registry.collations.emplace(std::string(name), compare);
}

}  // namespace SQLiteDB
