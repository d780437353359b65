// SQL command objects: every read or write of the content database is a reference-counted
// HxDBSqlCommand that carries its SQL text, its parameters and its results, and that may own
// sub-commands which run before it. A command is built on the caller's thread, run on the
// database thread inside a transaction (DBAccessThread), and read by the caller after a
// synchronous run; the caller must not touch it in between. The reference count may be changed
// from any thread. Also the command enumerator over a UTF-8 SQL text, the processor interface the
// concrete commands are composed from, the SQL-text command classes and the UTF-8 conversions.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "contentdb/SQLiteDB.h"
#include "platform/XpStringT.h"

class HxDBSqlCommandList;

class HxDBSqlCommand {
  public:
    // No parent, no sub-commands, one reference (the creator's).
    HxDBSqlCommand();
    virtual ~HxDBSqlCommand();
    HxDBSqlCommand(const HxDBSqlCommand&) = delete;
    HxDBSqlCommand& operator=(const HxDBSqlCommand&) = delete;

    // The class name without "HxDBSqlCommand"; parents recognise their sub-commands by it.
    virtual const char16_t* GetName() const { return u"HxDBSqlCommand"; }
    // Runs the command's statements; SQLiteException leaves it. The base does nothing.
    [[nodiscard]] virtual bool Execute(SQLiteDB::SQLiteConnection& connection);
    // Called after Execute reported true.
    virtual void OnExecuted(SQLiteDB::SQLiteConnection& connection);
    // Called on the parent after a sub-command's Execute reported true.
    virtual bool OnSubCommandDone(HxDBSqlCommand* subCommand);

    int AddRef();
    // Drops one reference; the last one deletes the command.
    int Release();

    // Appends a sub-command with a reference of its own and makes this command its parent.
    // Sub-commands run before their parent, in the order of addition.
    void AddSubCommand(HxDBSqlCommand* subCommand);
    const HxDBSqlCommandList* GetSubCommands() const { return subCommands_.get(); }
    HxDBSqlCommand* GetParent() const { return parent_; }

  private:
    HxDBSqlCommand* parent_ = nullptr;                 // not counted
    std::unique_ptr<HxDBSqlCommandList> subCommands_;  // made on the first AddSubCommand
    std::atomic<int> refs_{1};
};

// Sub-commands, each holding one reference.
class HxDBSqlCommandList {
  public:
    HxDBSqlCommandList() = default;
    virtual ~HxDBSqlCommandList() { Clear(); }
    HxDBSqlCommandList(const HxDBSqlCommandList&) = delete;
    HxDBSqlCommandList& operator=(const HxDBSqlCommandList&) = delete;

    void Append(HxDBSqlCommand* command);
    void Clear();
    size_t GetCount() const { return commands_.size(); }
    HxDBSqlCommand* GetAt(size_t index) const { return commands_[index]; }

  private:
    std::vector<HxDBSqlCommand*> commands_;
};

// Runs one command on the connection: its Execute and, when that reported true, its OnExecuted
// and its parent's OnSubCommandDone. SQLiteException leaves it.
void HxDBRunCommand(SQLiteDB::SQLiteConnection& connection, HxDBSqlCommand* command);
// Runs a command tree: the sub-commands first, depth first in the order of addition, then the
// command (a null command does nothing). SQLiteException leaves it at the first failure, so that
// the caller's transaction is rolled back.
void HxDBRunCommandTree(SQLiteDB::SQLiteConnection& connection, HxDBSqlCommand* command);

// A counted reference to a command for the code that creates and reads it.
template <typename T>
class HxDBCommandRef {
  public:
    HxDBCommandRef() = default;
    // Takes over the creation reference of a new command.
    static HxDBCommandRef Adopt(T* command) {
        HxDBCommandRef ref;
        ref.command_ = command;
        return ref;
    }
    HxDBCommandRef(const HxDBCommandRef& other) : command_(other.command_) {
        if (command_ != nullptr) {
            command_->AddRef();
        }
    }
    HxDBCommandRef(HxDBCommandRef&& other) noexcept
        : command_(std::exchange(other.command_, nullptr)) {}
    ~HxDBCommandRef() {
        if (command_ != nullptr) {
            command_->Release();
        }
    }
    HxDBCommandRef& operator=(HxDBCommandRef other) noexcept {
        std::swap(command_, other.command_);
        return *this;
    }

    T* Get() const { return command_; }
    T* operator->() const { return command_; }
    T& operator*() const { return *command_; }
    explicit operator bool() const { return command_ != nullptr; }

  private:
    T* command_ = nullptr;
};

template <typename T, typename... A>
HxDBCommandRef<T> HxDBMakeCommand(A&&... arguments) {
    return HxDBCommandRef<T>::Adopt(new T(std::forward<A>(arguments)...));
}

// The statements of a UTF-8 SQL text, one after another.
class HxDBCommandEnumerator {
  public:
    // No text: nothing to run.
    HxDBCommandEnumerator() = default;
    // `length` is the byte length of the text, -1 for a text that runs to its NUL.
    HxDBCommandEnumerator(SQLiteDB::SQLiteConnection* connection, const char* text, int length)
        : connection_(connection), next_(text), remaining_(length) {}

    // False for a null or empty text and for a length of 0 or below -1.
    bool HasText() const;
    // Prepares the statement at the current position and moves past it. An empty reference
    // when the rest holds no statement. Throws SQLiteException.
    SQLiteDB::SQLiteStatementRef Next();

  private:
    SQLiteDB::SQLiteConnection* connection_ = nullptr;
    const char* next_ = nullptr;
    int remaining_ = -1;
};

// What a concrete command is composed of: where its text comes from, how its parameters are
// bound and how its results are read. A virtual base, so that every command has exactly one.
struct HxDBCommandProcessor {
    virtual ~HxDBCommandProcessor() = default;
    virtual HxDBCommandEnumerator CreateCommandEnumerator(SQLiteDB::SQLiteConnection& connection);
    virtual SQLiteDB::SQLiteStatementRef SetTheParameters(
        const SQLiteDB::SQLiteStatementRef& statement);
    virtual bool GetTheColumns(SQLiteDB::SQLiteRecordset& recordset);
};

// Runs the first statement of the command's text: prepare, bind, first step, read the columns.
class HxDBBasicSqlCommand : public HxDBSqlCommand, public virtual HxDBCommandProcessor {
  public:
    [[nodiscard]] bool Execute(SQLiteDB::SQLiteConnection& connection) override;
};

// The text is the UTF-8 text of GetSQLText (null: no text).
class HxDBProcessorCreateCommandEnumeratorUTF8 : public virtual HxDBCommandProcessor {
  public:
    HxDBCommandEnumerator CreateCommandEnumerator(SQLiteDB::SQLiteConnection& connection) override;
    virtual const char* GetSQLText() { return nullptr; }
};

// The text is a byte string that GetSQLText builds when the command runs.
class HxDBProcessorCreateCommandEnumeratorSTL : public virtual HxDBCommandProcessor {
  public:
    HxDBCommandEnumerator CreateCommandEnumerator(SQLiteDB::SQLiteConnection& connection) override;
    virtual std::string GetSQLText() { return std::string(); }

  private:
    std::string text_;
};

// A text given at construction, which must outlive the command.
class HxDBProcessorGetCustomStaticSQL : public HxDBProcessorCreateCommandEnumeratorUTF8 {
  public:
    explicit HxDBProcessorGetCustomStaticSQL(const char* text) : text_(text) {}
    const char* GetSQLText() override { return text_; }

  private:
    const char* text_;
};

// A text held by the command, set before it runs.
class HxDBProcessorGetCustomSTLSQL : public HxDBProcessorCreateCommandEnumeratorUTF8 {
  public:
    const char* GetSQLText() override { return text_.c_str(); }
    void SetSQLText(std::string text) { text_ = std::move(text); }

  private:
    std::string text_;
};

// The base of nearly every concrete command: it overrides GetSQLText.
class HxDBUTF8SqlCommand : public HxDBBasicSqlCommand,
                           public HxDBProcessorCreateCommandEnumeratorUTF8 {};

// A command whose text is built at run time into its member string.
class HxDBCustomSTLSqlCommand : public HxDBBasicSqlCommand, public HxDBProcessorGetCustomSTLSQL {};

// A command over a fixed UTF-8 text.
class HxDBCustomUTF8SqlCommand : public HxDBBasicSqlCommand,
                                 public HxDBProcessorGetCustomStaticSQL {
  public:
    explicit HxDBCustomUTF8SqlCommand(const char* text) : HxDBProcessorGetCustomStaticSQL(text) {}
};

// UTF-8 bytes of a wide text (empty for null) and the wide text of UTF-8 bytes (empty for null).
// Bytes that are not UTF-8 survive the round trip (PORTING: surrogate escapes).
std::string HxToUtf8(const XpStringT& text);
std::string HxToUtf8(const char16_t* text);
XpStringT HxFromUtf8(const char* text);
XpStringT HxFromUtf8(const char* text, int byteLength);
