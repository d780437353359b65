/*
 * Implements the life, nesting and running of SQL commands. HxDBRunCommandTree walks the
 * sub-commands before their parent and passes each to HxDBRunCommand, which calls Execute and then
 * the callbacks. For SQL-text commands, Execute takes a statement from the enumerator, binds its
 * parameters, opens it and reads the columns, with the processor's virtual methods filling in the
 * parts that differ.
 */
#include "contentdb/HxDBSqlCommand.h"

#include <cstring>
#include <string_view>

HxDBSqlCommand::HxDBSqlCommand() = default;

HxDBSqlCommand::~HxDBSqlCommand() = default;

bool HxDBSqlCommand::Execute(SQLiteDB::SQLiteConnection&) {
    return true;
}

void HxDBSqlCommand::OnExecuted(SQLiteDB::SQLiteConnection&) {}

bool HxDBSqlCommand::OnSubCommandDone(HxDBSqlCommand*) {
    return true;
}

int HxDBSqlCommand::AddRef() {
    return refs_.fetch_add(1, std::memory_order_relaxed) + 1;
}

int HxDBSqlCommand::Release() {
    // The release half publishes this thread's writes to the command, and the acquire half lets
    // the last owner see those of the others before deleting. The count is kept in a local
    // variable because the object may be gone at the return.
    const int count = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) {
        delete this;
    }
    return count;
}

void HxDBSqlCommand::AddSubCommand(HxDBSqlCommand* subCommand) {
    if (subCommand == nullptr) {
        return;
    }
    if (subCommands_ == nullptr) {
        subCommands_ = std::make_unique<HxDBSqlCommandList>();
    }
    // The parent pointer is not counted: a counted one would form a cycle with the list's
    // reference, and neither command would ever be deleted.
    subCommand->parent_ = this;
    subCommands_->Append(subCommand);
}

void HxDBRunCommand(SQLiteDB::SQLiteConnection& connection, HxDBSqlCommand* command) {
    // False skips the callbacks but does not stop the tree; only an exception does.
    if (command->Execute(connection)) {
        command->OnExecuted(connection);
        if (command->GetParent() != nullptr) {
            command->GetParent()->OnSubCommandDone(command);
        }
    }
}

void HxDBRunCommandTree(SQLiteDB::SQLiteConnection& connection, HxDBSqlCommand* command) {
    if (command == nullptr) {
        return;
    }
    if (const HxDBSqlCommandList* subCommands = command->GetSubCommands()) {
        for (size_t i = 0; i < subCommands->GetCount(); ++i) {
            HxDBRunCommandTree(connection, subCommands->GetAt(i));
        }
    }
    HxDBRunCommand(connection, command);
}

void HxDBSqlCommandList::Append(HxDBSqlCommand* command) {
    command->AddRef();
    commands_.push_back(command);
}

void HxDBSqlCommandList::Clear() {
    std::vector<HxDBSqlCommand*> commands;
    // The list is emptied before the releases, so a destructor that reaches it finds no
    // half-released entries.
    commands.swap(commands_);
    for (HxDBSqlCommand* command : commands) {
        command->Release();
    }
}

bool HxDBCommandEnumerator::HasText() const {
    return next_ != nullptr && *next_ != '\0' && remaining_ != 0 && remaining_ >= -1;
}

SQLiteDB::SQLiteStatementRef HxDBCommandEnumerator::Next() {
    const char* rest = nullptr;
    SQLiteDB::SQLiteStatementRef statement = connection_->Prepare(next_, &rest, remaining_);
    // With a length of 10 and a first statement of 6 bytes, 4 remain. A length of -1 stays, as the
    // text then ends at its NUL.
    if (remaining_ > 0 && rest != nullptr) {
        remaining_ -= static_cast<int>(rest - next_);
    }
    next_ = rest;
    return statement;
}

HxDBCommandEnumerator HxDBCommandProcessor::CreateCommandEnumerator(SQLiteDB::SQLiteConnection&) {
    return HxDBCommandEnumerator();
}

SQLiteDB::SQLiteStatementRef HxDBCommandProcessor::SetTheParameters(
    const SQLiteDB::SQLiteStatementRef& statement) {
    return statement;
}

bool HxDBCommandProcessor::GetTheColumns(SQLiteDB::SQLiteRecordset&) {
    return true;
}

// A missing text counts as success. Statements after the first one are not run.
bool HxDBBasicSqlCommand::Execute(SQLiteDB::SQLiteConnection& connection) {
    HxDBCommandEnumerator enumerator = CreateCommandEnumerator(connection);
    if (!enumerator.HasText()) {
        return true;
    }
    SQLiteDB::SQLiteStatementRef statement = enumerator.Next();
    if (!statement) {
        return true;  // only blanks or comments
    }
    statement = SetTheParameters(statement);
    SQLiteDB::SQLiteRecordset recordset = SQLiteDB::SQLiteRecordset::Open(statement);
    return GetTheColumns(recordset);
}

HxDBCommandEnumerator HxDBProcessorCreateCommandEnumeratorUTF8::CreateCommandEnumerator(
    SQLiteDB::SQLiteConnection& connection) {
    return HxDBCommandEnumerator(&connection, GetSQLText(), -1);
}

HxDBCommandEnumerator HxDBProcessorCreateCommandEnumeratorSTL::CreateCommandEnumerator(
    SQLiteDB::SQLiteConnection& connection) {
    // Stored in the member because the enumerator keeps only a pointer into it.
    text_ = GetSQLText();
    return HxDBCommandEnumerator(&connection, text_.c_str(), -1);
}

std::string HxToUtf8(const XpStringT& text) {
    return XpToUtf8(text);
}

std::string HxToUtf8(const char16_t* text) {
    return text != nullptr ? XpToUtf8(XpStringT(text)) : std::string();
}

XpStringT HxFromUtf8(const char* text) {
    return text != nullptr ? XpFromUtf8(std::string_view(text)) : XpStringT();
}

XpStringT HxFromUtf8(const char* text, int byteLength) {
    if (text == nullptr) {
        return XpStringT();
    }
    // A negative length means that the text runs to its NUL; a given length also keeps NUL bytes
    // inside the text.
    return XpFromUtf8(byteLength < 0 ? std::string_view(text)
                                     : std::string_view(text, static_cast<size_t>(byteLength)));
}
