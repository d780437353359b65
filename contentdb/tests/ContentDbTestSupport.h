// Helpers of the content-database tests: a temporary folder per test, running the sqlite3 shell
// (the outside reader every file check compares with), reading whole files and the folder lists
// the commands take. Used on the test's own thread.
#pragma once

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "contentdb/HxDataBaseManager.h"
#include "contentdb/HxPathConverter.h"
#include "platform/XpStringT.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

extern char** environ;

namespace contentdb_test {

// The test's temporary folder, with paths of files in it.
class TempDir : public OrvTempFolder {
  public:
    TempDir() : OrvTempFolder("contentdb") {}
    std::string File(const std::string& name) const { return Path(name); }
};

using ProcessResult = OrvProcessResult;

inline ProcessResult RunProgram(const std::vector<std::string>& arguments,
                                const std::string& input = std::string()) {
    return OrvRunProgram(arguments, input);
}

// The sqlite3 shell on a file: the SQL (and dot commands) are its input, its output the result.
inline std::string Sqlite3(const std::string& database, const std::string& script) {
    int status = -1;
    const std::string output = OrvSqliteShell(database, script, &status);
    EXPECT_EQ(status, 0) << "sqlite3 failed on: " << script;
    return output;
}

inline std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A list of folders as the commands take it, with the same as one line for failure messages.
struct FolderList {
    std::vector<XpStringT> folders;
    std::string shown;
};
inline FolderList MakeFolderList(const std::vector<const char16_t*>& folders) {
    FolderList list;
    for (const char16_t* folder : folders) {
        list.folders.emplace_back(folder);
        list.shown += XpToUtf8(list.folders.back()) + " ";
    }
    return list;
}

// Stores the memory card mounted at "/mnt/card" as the volume form "<0000ABCD00000001>".
class CardConverter : public IHxPathConverter {
  public:
    static constexpr const char16_t* kMount = u"/mnt/card";
    static constexpr const char16_t* kStored = u"<0000ABCD00000001>";

    XpStringT ToStoredPath(const XpStringT& path) const override {
        return Swap(path, kMount, kStored);
    }
    XpStringT ToLocalPath(const XpStringT& text) const override {
        return Swap(text, kStored, kMount);
    }

  private:
    static XpStringT Swap(const XpStringT& text, const char16_t* from, const char16_t* to) {
        const XpStringT prefix(from);
        if (text.Left(prefix.GetLength()) != prefix) {
            return text;
        }
        return XpStringT(to) + text.Right(text.GetLength() - prefix.GetLength());
    }
};

// A new database file with the card converter, opened through the database manager; commands
// run synchronously on its database thread and the file is read with the sqlite3 shell.
class DatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(db_->Open(XpSharedPtr<IHxPathConverter>(XpMakeShared<CardConverter>()),
                              XpFromUtf8(File()), nullptr));
    }
    void TearDown() override { HxSetPathConverter(XpSharedPtr<IHxPathConverter>()); }

    std::string File() const { return dir_.File("hxdb.sd3"); }
    std::string Shell(const std::string& script) const { return Sqlite3(File(), script); }
    // Runs the command tree on the database thread and waits: its record's result.
    template <typename Command>
    bool Run(const Command& command) {
        return db_->ExecuteCommand(command.Get(), false);
    }
    // The row counts of Content, ContentKeywordRelation, KeywordList, RegisteredFolders and
    // VideoThumbnail, as the shell prints them ("c|r|k|f|v").
    std::string Counts() const {
        return Shell(
            "SELECT (SELECT COUNT(*) FROM Content),(SELECT COUNT(*) FROM "
            "ContentKeywordRelation),(SELECT COUNT(*) FROM KeywordList),(SELECT COUNT(*) FROM "
            "RegisteredFolders),(SELECT COUNT(*) FROM VideoThumbnail);");
    }

    TempDir dir_;
    HxDataBaseManager manager_;
    // The manager the fixture opens and runs commands on: its own, or one a derived fixture
    // points it at before SetUp (the application's).
    HxDataBaseManager* db_ = &manager_;
};

}  // namespace contentdb_test
