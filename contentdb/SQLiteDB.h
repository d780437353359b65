// The small object layer over the SQLite library through which the content database reaches its
// file: counted handles of connections and statements, the connection that opens a file and
// prepares statements, the recordset that steps a statement and reads its columns, the exception
// that carries a result code with the connection whose error explains it, and the process-wide
// registry of SQL functions that is installed on every connection when it opens.
//
// Threads: a connection and everything made from it are used by one thread at a time (the
// database thread, or the opening thread at start-up before the worker has work). The counts of
// the handles are atomic because the last reference may go on another thread. The function
// registry may be filled and read from any thread. SQLiteException never leaves the content
// database: the command records and the schema code catch it at their edges.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

namespace SQLiteDB {

// A counted owner of one raw SQLite handle. It starts with no reference; SQLiteRef adds them.
template <typename H>
class SQLiteRefCountedObj {
  public:
    explicit SQLiteRefCountedObj(H* handle) : handle_(handle) {}
    virtual ~SQLiteRefCountedObj() = default;
    SQLiteRefCountedObj(const SQLiteRefCountedObj&) = delete;
    SQLiteRefCountedObj& operator=(const SQLiteRefCountedObj&) = delete;

    H* GetHandle() const { return handle_; }
    void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one deletes the object.
    void Release() {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete this;
        }
    }

  protected:
    H* handle_;

  private:
    std::atomic<int> refs_{0};
};

// A counted reference to one of the handle objects below.
template <typename T>
class SQLiteRef {
  public:
    SQLiteRef() = default;
    explicit SQLiteRef(T* object) : object_(object) {
        if (object_ != nullptr) {
            object_->AddRef();
        }
    }
    SQLiteRef(const SQLiteRef& other) : SQLiteRef(other.object_) {}
    SQLiteRef(SQLiteRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ~SQLiteRef() { Reset(); }
    SQLiteRef& operator=(SQLiteRef other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }

    void Reset() {
        if (object_ != nullptr) {
            std::exchange(object_, nullptr)->Release();
        }
    }
    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

  private:
    T* object_ = nullptr;
};

// Handles of a connection: the base names one, SQLiteHandle owns (and closes) it, the alias
// names a connection owned elsewhere (used inside exceptions).
class SQLiteHandleBase : public SQLiteRefCountedObj<sqlite3> {
  public:
    explicit SQLiteHandleBase(sqlite3* db) : SQLiteRefCountedObj(db) {}
};

class SQLiteHandle final : public SQLiteHandleBase {
  public:
    explicit SQLiteHandle(sqlite3* db) : SQLiteHandleBase(db) {}
    // Closes the connection; a statement still alive keeps it until it is finalized.
    ~SQLiteHandle() override;
};

class SQLiteAliasHandle final : public SQLiteHandleBase {
  public:
    static SQLiteRef<SQLiteHandleBase> Create(sqlite3* db);

  private:
    explicit SQLiteAliasHandle(sqlite3* db) : SQLiteHandleBase(db) {}
};

// A prepared statement, finalized with its last reference. The binds number parameters from
// 1 and throw SQLiteException on a non-zero result (25 for a parameter out of range).
class SQLiteStatementHandleBase : public SQLiteRefCountedObj<sqlite3_stmt> {
  public:
    explicit SQLiteStatementHandleBase(sqlite3_stmt* statement) : SQLiteRefCountedObj(statement) {}

    void BindInt(int index, int32_t value);
    void BindInt64(int index, int64_t value);
    void BindDouble(int index, double value);
    void BindNull(int index);
    // UTF-8 text of that many bytes (-1: up to its NUL); SQLite keeps a copy.
    void BindText(int index, const char* text, int byteLength);
    // UTF-16 text of that many code units (-1: up to its NUL); SQLite keeps a copy.
    void BindText16(int index, const char16_t* text, int length);
    int GetParameterCount() const;

  private:
    void Check(int result) const;
};

class SQLiteStatementCache;

// A statement owned by its handle. A statement that its connection's cache lent goes back to the
// cache (reset, bindings cleared) instead of being finalized, as long as the connection lives.
class SQLiteStatementHandle final : public SQLiteStatementHandleBase {
  public:
    explicit SQLiteStatementHandle(sqlite3_stmt* statement)
        : SQLiteStatementHandleBase(statement) {}
    SQLiteStatementHandle(sqlite3_stmt* statement, SQLiteStatementCache* cache, std::string key,
                          int tailOffset);
    ~SQLiteStatementHandle() override;

  private:
    SQLiteStatementCache* cache_ = nullptr;  // counted
    std::string key_;
    int tailOffset_ = 0;
};

using SQLiteConnectionRef = SQLiteRef<SQLiteHandleBase>;
using SQLiteStatementRef = SQLiteRef<SQLiteStatementHandle>;

// An SQLite failure: its result code and the connection whose error message explains it. The
// message is taken when the exception is made, before later calls change the connection's state.
class SQLiteException {
  public:
    SQLiteException(int code, SQLiteConnectionRef handle);

    int GetCode() const { return code_; }
    // sqlite3_errmsg of the connection at the time of the failure; empty without a connection.
    const std::string& GetMessage() const { return message_; }
    // The fixed English text of this exception's code.
    const char* GetErrorText() const { return GetErrorText(code_); }

    // The fixed text of a result code, "Undefined Error" for a code that has none.
    static const char* GetErrorText(int code);
    // The code itself when the table has a text for it, else -1.
    static int LookupErrorCode(int code);
    // The same two for the current error code of a connection.
    static const char* GetConnectionErrorText(sqlite3* db);
    static int LookupConnectionErrorCode(sqlite3* db);

  private:
    int code_;
    SQLiteConnectionRef handle_;
    std::string message_;
};

class SQLiteRecordset;

// One open database file.
class SQLiteConnection {
  public:
    // Opens (or creates) the file named by UTF-8 bytes, then installs the registered functions.
    // Throws SQLiteException; the connection SQLite returned is closed with the exception.
    explicit SQLiteConnection(const char* utf8FileName);
    ~SQLiteConnection();
    SQLiteConnection(const SQLiteConnection&) = delete;
    SQLiteConnection& operator=(const SQLiteConnection&) = delete;

    sqlite3* GetHandle() const { return handle_->GetHandle(); }
    const SQLiteConnectionRef& GetHandleRef() const { return handle_; }

    // Prepares the first statement of a UTF-8 text (byte length, or -1 up to its NUL) and sets
    // `rest` (when given) to the text after it. A text holding no statement gives an empty
    // reference. Throws SQLiteException.
    SQLiteStatementRef Prepare(const char* sql, const char** rest = nullptr, int length = -1);
    // The UTF-16 twin; `length` counts bytes as SQLite's interface does.
    SQLiteStatementRef Prepare16(const char16_t* sql, const char16_t** rest = nullptr,
                                 int byteLength = -1);
    // Prepare and the first step. Throws SQLiteException.
    SQLiteRecordset Execute(const char* sql, const char** rest = nullptr, int length = -1);

    // Waits up to that many milliseconds for a lock held by another connection (0 clears).
    void SetBusyTimeout(int milliseconds);
    // Calls handler(argument, attempts) while a lock is held elsewhere; a zero return gives up.
    void SetBusyHandler(int (*handler)(void* argument, int attempts), void* argument);
    void ClearBusyHandler();

    int64_t GetLastInsertRowId() const;
    // True while no transaction is open.
    bool IsAutoCommit() const;

  private:
    void InstallRegistry();

    SQLiteConnectionRef handle_;
    // Prepared statements of the UTF-8 texts, kept for the next Prepare of the same text:
    // preparing costs far more than running most statements.
    SQLiteStatementCache* cache_;  // counted
};

// A statement being stepped. Copies share the statement. A recordset made from a statement
// without stepping is used to bind its parameters.
class SQLiteRecordset {
  public:
    // Reading columns (from 0) and binding parameters (from 1) through one index: `At(n)`. A
    // proxy's Column(k) is column n + k; its Parameter(k) is parameter n + k - 1 for k >= 1 and
    // parameter 0, which SQLite refuses, otherwise.
    class Proxy {
      public:
        Proxy(const SQLiteRecordset* recordset, int index) : recordset_(recordset), index_(index) {}

        Proxy Column(int k) const { return Proxy(recordset_, index_ + k); }
        Proxy Parameter(int k) const { return Proxy(recordset_, k >= 1 ? index_ + k - 1 : 0); }

        int32_t GetInt() const;
        int64_t GetInt64() const;
        double GetDouble() const;
        // UTF-8 text, null for NULL; valid until the next step.
        const char* GetText() const;
        int GetTextLength() const;  // bytes of GetText
        // UTF-16 text, null for NULL; valid until the next step.
        const char16_t* GetText16() const;
        int GetText16Length() const;  // code units of GetText16
        bool IsNull() const;

        void BindInt(int32_t value) const;
        void BindInt64(int64_t value) const;
        void BindDouble(double value) const;
        void BindNull() const;
        void BindText(const char* text, int byteLength) const;
        void BindText16(const char16_t* text, int length) const;

      private:
        sqlite3_stmt* Statement() const;
        SQLiteStatementHandle& Handle() const;

        const SQLiteRecordset* recordset_;
        int index_;
    };

    // No statement, at its end.
    SQLiteRecordset() = default;
    // Over a statement that is not stepped yet (for binding); not at its end.
    explicit SQLiteRecordset(SQLiteStatementRef statement);

    // The first step: positioned on the first row, or at its end for a statement without
    // rows. Any error throws SQLiteException.
    static SQLiteRecordset Open(const SQLiteStatementRef& statement);

    // Steps to the next row: true on a row; false, and at its end from then on, when the rows
    // are done. An error while stepping throws SQLiteException, so a broken enumeration is
    // never taken for a complete one.
    bool MoveNext();

    bool IsAtEnd() const { return atEnd_; }
    Proxy At(int index) const { return Proxy(this, index); }
    int GetColumnCount() const;  // columns of the current row (0 at the end)
    sqlite3_stmt* GetStatement() const { return statement_ ? statement_->GetHandle() : nullptr; }
    const SQLiteStatementRef& GetStatementRef() const { return statement_; }

  private:
    // One step: true on a row; false and at-end when done; throws on an error.
    [[nodiscard]] bool Step();

    SQLiteStatementRef statement_;
    bool atEnd_ = true;
};

// Throws SQLiteException for a non-zero result code, naming the connection.
void ThrowIfFailed(int result, sqlite3* db);

// The text encodings of the registration calls, mapped to SQLite's constants by
// SQLiteEncodingConstant: UTF-8 -> 1, UTF-16 native -> 4, big-endian -> 3, little-endian -> 2,
// anything else -> 5 (any).
enum SQLiteTextEncoding {
    kSQLiteUtf8 = 0,
    kSQLiteUtf16Native = 1,
    kSQLiteUtf16BigEndian = 2,
    kSQLiteUtf16LittleEndian = 3,
    kSQLiteAnyEncoding = 4,
};
int SQLiteEncodingConstant(int encoding);

using SQLiteScalarFunction = void (*)(sqlite3_context* context, int argc, sqlite3_value** argv);

// Registers a scalar SQL function by UTF-8 name for every connection opened afterwards. A
// (name, encoding) pair already registered keeps its first registration. Safe from any thread.
void RegisterFunction(const char* name, void* userData, SQLiteScalarFunction function,
                      int argumentCount);
void RegisterFunction(const char* name, int encoding, void* userData, SQLiteScalarFunction function,
                      int argumentCount);

// A text order over UTF-8 bytes: negative, zero or positive as a orders before, with or after b.
using SQLiteCollation = int (*)(void* userData, int lengthA, const void* a, int lengthB,
                                const void* b);

// Registers a collation by UTF-8 name (of UTF-8 texts) for every connection opened afterwards;
// a name already registered keeps its first registration. Safe from any thread.
void RegisterCollation(const char* name, SQLiteCollation compare);

}  // namespace SQLiteDB
