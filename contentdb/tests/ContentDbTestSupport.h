// Helpers of the content-database tests: a temporary folder per test, running the sqlite3 shell
// (the outside reader every file check compares with) and reading whole files. Used on the test's
// own thread.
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

extern char** environ;

namespace contentdb_test {

// A folder made with mkdtemp under $TMPDIR, removed with everything in it.
class TempDir {
  public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/contentdb-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
        }
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

struct ProcessResult {
    int status = -1;  // exit code, or -1 when the program did not end normally
    std::string output;
};

// Runs a program with an argument vector (no shell), feeding `input` to its standard input and
// collecting its standard output.
inline ProcessResult RunProgram(const std::vector<std::string>& arguments,
                                const std::string& input = std::string()) {
    ProcessResult result;
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    if (spawned != 0) {
        close(toChild[1]);
        close(fromChild[0]);
        return result;
    }
    size_t written = 0;
    while (written < input.size()) {
        const ssize_t n = write(toChild[1], input.data() + written, input.size() - written);
        if (n <= 0) {
            break;
        }
        written += static_cast<size_t>(n);
    }
    close(toChild[1]);
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fromChild[0], buffer, sizeof buffer)) > 0) {
        result.output.append(buffer, static_cast<size_t>(n));
    }
    close(fromChild[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The sqlite3 shell on a file: the SQL (and dot commands) are its input, its output the result.
inline std::string Sqlite3(const std::string& database, const std::string& script) {
    const ProcessResult result = RunProgram({"sqlite3", "-batch", database}, script);
    EXPECT_EQ(result.status, 0) << "sqlite3 failed on: " << script;
    return result.output;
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
