#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <spawn.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "contentdb/DBAccessThread.h"
#include "contentdb/HxContentTaskDBConsistency.h"
#include "contentdb/HxDBSchema.h"
#include "contentdb/HxDBSqlCommands.h"
#include "contentdb/HxDataBaseManager.h"
#include "contentdb/HxSqlComposer.h"
#include "contentdb/tests/ContentDbTestSupport.h"
#include "platform/XpFileOperations.h"
#include "platform/XpPath.h"

using contentdb_test::ReadFileBytes;
using contentdb_test::RunProgram;
using contentdb_test::Sqlite3;
using contentdb_test::TempDir;
using contentdb_test::WriteFileBytes;

namespace {

// The statements of the six tables as the sqlite3 shell prints them for a new file. Written out
// here rather than taken from HxDBSchema.cpp: the files are shared with other versions of the
// program, so a change to the product's statements must fail this check, not follow it.
const char* const kExpectedSchema =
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
    "SubFileType5    integer DEFAULT 0);\n"
    "CREATE TABLE ContentKeywordRelation (RelationID  integer NOT NULL PRIMARY KEY UNIQUE,"
    "ContentID   integer NOT NULL DEFAULT 0,"
    "KeywordID   integer NOT NULL DEFAULT 0);\n"
    "CREATE TABLE KeywordList (KeywordID    integer NOT NULL PRIMARY KEY UNIQUE,"
    "DisplayName  text,KeywordType  integer DEFAULT 0,"
    "ParentID\t  integer NOT NULL DEFAULT 0,CreateDate   real    DEFAULT 0.0,"
    "UIOrder      integer DEFAULT 0,IsHidden     integer DEFAULT 0,"
    "Comment      text);\n"
    "CREATE TABLE RegisteredFolders (FolderID     integer NOT NULL PRIMARY KEY UNIQUE,"
    "FolderPath   text,KeywordID\t  integer DEFAULT 0,"
    "bExcept      integer DEFAULT 0,CreateDate   real    DEFAULT 0.0,"
    "UpdateDate   real    DEFAULT 0.0);\n"
    "CREATE TABLE DataBaseInfo (AppInfo text,VersionMajor integer NOT NULL,"
    "VersionMinor integer NOT NULL,VersionRevision integer NOT NULL,"
    "VersionRelease integer NOT NULL);\n"
    "CREATE TABLE VideoThumbnail (ThumbnailID       integer NOT NULL PRIMARY KEY UNIQUE,"
    "ContentID         integer NOT NULL DEFAULT 0,"
    "SceneType         integer DEFAULT 0,InTime            real    DEFAULT 0.0,"
    "OutTime           real    DEFAULT 0.0,"
    "RepresentativeTime      real    DEFAULT 0.0,"
    "FilmrollIndex     integer DEFAULT -1);\n";

// The Content columns of the current version, in table order.
const char* const kContentColumns =
    "ContentID,ContentType,FullPath,FileSize,Date,CreateDate,UpdateDate,Latitude,Longitude,"
    "Ranking,Width,Height,ExposureTimeNumerator,ExposureTimeDenominator,ISO,Flash,FocalLength,"
    "FNumber,Make,Model,SubFilePath1,SubFileType1,SubFilePath2,SubFileType2,SubFilePath3,"
    "SubFileType3,Comment,StatusFlag,Mark,Duration,SubFilePath4,SubFileType4,SubFilePath5,"
    "SubFileType5";

// Statement `index` (0 to 5) of the expected schema, without its ";".
std::string ExpectedStatement(int index) {
    const std::string schema = kExpectedSchema;
    size_t begin = 0;
    for (int i = 0; i < index; ++i) {
        begin = schema.find(";\n", begin) + 2;
    }
    return schema.substr(begin, schema.find(";\n", begin) - begin);
}

// The Content statement of an older version: today's, cut before the first column it lacks.
std::string OldContentStatement(const std::string& firstMissingColumn) {
    const std::string content = ExpectedStatement(0);
    return content.substr(0, content.find("," + firstMissingColumn)) + ")";
}

// A file of an older version as the old program made it: its Content, the other four tables as
// today, no VideoThumbnail.
std::string OldFileScript(const std::string& firstMissingColumn, const std::string& versionRow) {
    std::string script = OldContentStatement(firstMissingColumn) + ";\n";
    for (int i = 1; i <= 4; ++i) {
        script += ExpectedStatement(i) + ";\n";
    }
    script += "INSERT INTO DataBaseInfo VALUES (" + versionRow + ");\n";
    return script;
}

const char* const kOldRows =
    "INSERT INTO Content (ContentID, ContentType, FullPath, FileSize, Date, Ranking, Comment) "
    "VALUES (1, 268435713, '/home/u/Pics/a.jpg', 6442450944, 39569.5, 3, 'first'), "
    "(2, 268435713, '/home/u/Pics/b.jpg', 1234, 39570.25, 0, NULL);"
    "INSERT INTO KeywordList (KeywordID, DisplayName, KeywordType) VALUES (1, 'Pics', 1);"
    "INSERT INTO ContentKeywordRelation VALUES (1, 1, 1), (2, 2, 1);"
    "INSERT INTO RegisteredFolders (FolderID, FolderPath, KeywordID) "
    "VALUES (1, '/home/u/Pics', 1);";

class HxDataBaseManagerTest : public ::testing::Test {
  protected:
    std::string File() const { return dir_.File("hxdb.sd3"); }
    XpStringT Path() const { return XpFromUtf8(File()); }

    // Opens the file with a new manager that stays open for the test.
    bool Open(bool* created = nullptr) {
        manager_ = std::make_unique<HxDataBaseManager>();
        return manager_->Open(XpSharedPtr<IHxPathConverter>(), Path(), created);
    }
    void Close() { manager_.reset(); }

    std::string Tables() {
        return Sqlite3(File(), "SELECT group_concat(name) FROM sqlite_master WHERE type='table';");
    }
    std::string ContentColumns() {
        return Sqlite3(File(), "SELECT group_concat(name) FROM pragma_table_info('Content');");
    }

    TempDir dir_;
    std::unique_ptr<HxDataBaseManager> manager_;
};

TEST_F(HxDataBaseManagerTest, ANewFileHasTheSixTablesExactlyAsSpecified) {
    bool created = false;
    ASSERT_TRUE(Open(&created));
    EXPECT_TRUE(created);
    const HxDBVersion version = manager_->GetVersion();
    EXPECT_EQ(version.major, 1);
    EXPECT_EQ(version.minor, 2);
    EXPECT_EQ(version.revision, 0);
    EXPECT_EQ(version.release, 13210);
    EXPECT_FALSE(manager_->IsSchemaUpdateNeeded());
    Close();

    EXPECT_EQ(Sqlite3(File(), ".schema"), kExpectedSchema);
    EXPECT_EQ(Sqlite3(File(), "PRAGMA integrity_check;"), "ok\n");
    EXPECT_EQ(Sqlite3(File(), "PRAGMA encoding;"), "UTF-8\n");
    EXPECT_EQ(Sqlite3(File(), "SELECT * FROM DataBaseInfo;"), "Orvanta|1|2|0|13210\n");
    EXPECT_EQ(Tables(),
              "Content,ContentKeywordRelation,KeywordList,RegisteredFolders,DataBaseInfo,"
              "VideoThumbnail\n");
    EXPECT_EQ(ContentColumns(), std::string(kContentColumns) + "\n");
}

// The composer's name table must name what the file holds.
TEST_F(HxDataBaseManagerTest, TheComposersNameTableMatchesTheFile) {
    ASSERT_TRUE(Open());
    Close();
    const std::pair<HxSqlTableId, const char*> tables[] = {
        {HxSqlTableId::kContent, "Content"},
        {HxSqlTableId::kContentKeywordRelation, "ContentKeywordRelation"},
        {HxSqlTableId::kKeywordList, "KeywordList"},
        {HxSqlTableId::kRegisteredFolders, "RegisteredFolders"},
        {HxSqlTableId::kDataBaseInfo, "DataBaseInfo"},
        {HxSqlTableId::kVideoThumbnail, "VideoThumbnail"},
    };
    for (const auto& [id, name] : tables) {
        const HxSqlTable& table = HxSqlSchemaTable(id);
        EXPECT_EQ(table.name.name, name);
        EXPECT_EQ(
            HxSqlColumnList(table.columns) + "\n",
            Sqlite3(File(), std::string("SELECT group_concat(name) FROM pragma_table_info('") +
                                name + "');"));
    }
}

struct OldVersion {
    const char* name;
    const char* firstMissingColumn;
    const char* versionRow;
    const char* extraStatement;  // run on the fixture after it is made
    int major, minor, revision, release;
};

class HxDataBaseMigrationTest : public HxDataBaseManagerTest,
                                public ::testing::WithParamInterface<OldVersion> {};

TEST_P(HxDataBaseMigrationTest, OldFilesMigrateWithTheirRowsKept) {
    const OldVersion& old = GetParam();
    Sqlite3(File(),
            OldFileScript(old.firstMissingColumn, old.versionRow) + kOldRows + old.extraStatement);
    const std::string rowsBefore =
        Sqlite3(File(),
                "SELECT ContentID, ContentType, FullPath, FileSize, Date, Ranking, "
                "Comment FROM Content ORDER BY ContentID;");

    bool created = true;
    ASSERT_TRUE(Open(&created));
    EXPECT_FALSE(created);
    EXPECT_EQ(manager_->GetVersion().major, old.major);
    EXPECT_EQ(manager_->GetVersion().minor, old.minor);
    EXPECT_EQ(manager_->GetVersion().revision, old.revision);
    EXPECT_EQ(manager_->GetVersion().release, old.release);
    EXPECT_TRUE(manager_->IsSchemaUpdateNeeded());
    EXPECT_TRUE(manager_->UpdateSchema());
    EXPECT_FALSE(manager_->IsSchemaUpdateNeeded());
    EXPECT_EQ(manager_->GetVersion().minor, 2);
    EXPECT_EQ(manager_->GetVersion().release, 13210);
    // A second run finds nothing to do.
    EXPECT_TRUE(manager_->UpdateSchema());
    Close();

    EXPECT_EQ(Sqlite3(File(), "PRAGMA integrity_check;"), "ok\n");
    EXPECT_EQ(Sqlite3(File(), "SELECT * FROM DataBaseInfo;"), "Orvanta|1|2|0|13210\n");
    EXPECT_EQ(ContentColumns(), std::string(kContentColumns) + "\n");
    EXPECT_EQ(Sqlite3(File(), "SELECT sql FROM sqlite_master WHERE name='VideoThumbnail';"),
              ExpectedStatement(5) + "\n");
    EXPECT_EQ(Sqlite3(File(),
                      "SELECT ContentID, ContentType, FullPath, FileSize, Date, Ranking, "
                      "Comment FROM Content ORDER BY ContentID;"),
              rowsBefore);
    EXPECT_EQ(Sqlite3(File(),
                      "SELECT StatusFlag, Mark, Duration, quote(SubFilePath4), "
                      "SubFileType4, quote(SubFilePath5), SubFileType5 FROM Content;"),
              "0|0|-1.0|NULL|0|NULL|0\n0|0|-1.0|NULL|0|NULL|0\n");
    EXPECT_EQ(Sqlite3(File(), "SELECT count(*) FROM ContentKeywordRelation;"), "2\n");
}

INSTANTIATE_TEST_SUITE_P(
    Versions, HxDataBaseMigrationTest,
    ::testing::Values(
        OldVersion{"From10", "StatusFlag", "'Orvanta', 1, 0, 3, 100", "", 1, 0, 3, 100},
        OldVersion{"From11", "Duration", "'Orvanta', 1, 1, 0, 12000", "", 1, 1, 0, 12000},
        // A step that was already done is not done again.
        OldVersion{"From11WithDuration", "Duration", "'Orvanta', 1, 1, 0, 12000",
                   "ALTER TABLE Content ADD Duration real DEFAULT -1.0;", 1, 1, 0, 12000}),
    [](const ::testing::TestParamInfo<OldVersion>& info) { return info.param.name; });

TEST_F(HxDataBaseManagerTest, AFailedMigrationLeavesTheFileAsItWasAndSaysSo) {
    // A column of its own after Comment would put the new columns where no reader looks.
    Sqlite3(File(), OldFileScript("StatusFlag", "'Orvanta', 1, 0, 0, 0") + kOldRows +
                        "ALTER TABLE Content ADD Foreign1 text;");
    const std::string before = ReadFileBytes(File());
    ASSERT_TRUE(Open());
    EXPECT_FALSE(manager_->UpdateSchema());
    EXPECT_TRUE(manager_->IsSchemaUpdateNeeded());
    EXPECT_EQ(manager_->GetVersion().minor, 0);
    Close();
    EXPECT_EQ(ReadFileBytes(File()), before);
}

TEST_F(HxDataBaseManagerTest, ACurrentFileIsOpenedWithoutAChange) {
    ASSERT_TRUE(Open());
    Close();
    const std::string before = ReadFileBytes(File());
    bool created = true;
    ASSERT_TRUE(Open(&created));
    EXPECT_FALSE(created);
    EXPECT_FALSE(manager_->IsSchemaUpdateNeeded());
    EXPECT_TRUE(manager_->UpdateSchema());
    Close();
    EXPECT_EQ(ReadFileBytes(File()), before);
}

struct RefusedFile {
    const char* name;
    const char* script;  // made by the sqlite3 shell; null: `bytes` are written instead
    const char* bytes;
    bool readOnly;
    HxDBOpenFailure failure;
};

class HxDataBaseRefusedTest : public HxDataBaseManagerTest,
                              public ::testing::WithParamInterface<RefusedFile> {};

TEST_P(HxDataBaseRefusedTest, IsLeftByteIdenticalAndReported) {
    const RefusedFile& file = GetParam();
    if (file.script != nullptr) {
        Sqlite3(File(), std::string(file.script));
    } else {
        WriteFileBytes(File(), file.bytes);
    }
    if (file.readOnly) {
        ASSERT_EQ(chmod(File().c_str(), 0444), 0);
    }
    const std::string before = ReadFileBytes(File());
    EXPECT_FALSE(Open());
    EXPECT_EQ(manager_->GetOpenFailure(), file.failure);
    EXPECT_EQ(manager_->GetAccessThread(), nullptr);
    EXPECT_EQ(manager_->GetVersion().major, 0);
    auto command = HxDBMakeCommand<HxDBSqlCommandGetContentCount>();
    EXPECT_FALSE(manager_->ExecuteCommand(command.Get(), false));
    Close();
    EXPECT_EQ(ReadFileBytes(File()), before);
}

const std::string kNewerFile = OldFileScript("Duration", "'Orvanta', 2, 0, 0, 1");

INSTANTIATE_TEST_SUITE_P(
    Files, HxDataBaseRefusedTest,
    ::testing::Values(RefusedFile{"ReadOnly", "CREATE TABLE t (x); INSERT INTO t VALUES (1);",
                                  nullptr, true, HxDBOpenFailure::kReadOnly},
                      RefusedFile{"NotADatabase", nullptr, "This is a text file, not a database.\n",
                                  false, HxDBOpenFailure::kNotADatabase},
                      RefusedFile{"SomeoneElsesDatabase",
                                  "CREATE TABLE Photos (id); INSERT INTO Photos VALUES (1);",
                                  nullptr, false, HxDBOpenFailure::kForeignDatabase},
                      RefusedFile{"Version20", kNewerFile.c_str(), nullptr, false,
                                  HxDBOpenFailure::kNewerVersion}),
    [](const ::testing::TestParamInfo<RefusedFile>& info) { return info.param.name; });

TEST_F(HxDataBaseManagerTest, AFileOfANewerMinorVersionIsNotMigrated) {
    Sqlite3(File(),
            OldFileScript("Duration", "'Orvanta', 1, 3, 0, 1") + ExpectedStatement(5) + ";");
    const std::string before = ReadFileBytes(File());
    EXPECT_FALSE(Open());
    EXPECT_EQ(manager_->GetOpenFailure(), HxDBOpenFailure::kNewerVersion);
    Close();
    EXPECT_EQ(ReadFileBytes(File()), before);
}

struct HalfMadeFile {
    const char* name;
    int tables;           // how many of the first five statements the file holds
    bool versionRow;      // the version row of 1.2.0 release 13210
    const char* content;  // a Content statement of an older version instead of today's, or null
    int minor;            // the version the file then reports
};

class HxDataBaseRepairTest : public HxDataBaseManagerTest,
                             public ::testing::WithParamInterface<HalfMadeFile> {};

TEST_P(HxDataBaseRepairTest, IsCompletedOnTheNextOpen) {
    const HalfMadeFile& file = GetParam();
    std::string script;
    for (int i = 0; i < file.tables; ++i) {
        script += (i == 0 && file.content != nullptr ? OldContentStatement(file.content)
                                                     : ExpectedStatement(i)) +
                  ";\n";
    }
    if (file.versionRow) {
        script += "INSERT INTO DataBaseInfo VALUES ('Orvanta', 1, 2, 0, 13210);\n";
    }
    if (script.empty()) {
        WriteFileBytes(File(), "");
    } else {
        Sqlite3(File(), script);
    }

    bool created = false;
    ASSERT_TRUE(Open(&created));
    EXPECT_EQ(created, file.tables == 0);
    EXPECT_EQ(manager_->GetVersion().minor, file.minor);
    if (manager_->IsSchemaUpdateNeeded()) {
        EXPECT_TRUE(manager_->UpdateSchema());
    }
    Close();
    EXPECT_EQ(Sqlite3(File(), "PRAGMA integrity_check;"), "ok\n");
    EXPECT_EQ(Sqlite3(File(), "SELECT * FROM DataBaseInfo;"), "Orvanta|1|2|0|13210\n");
    EXPECT_EQ(Tables(),
              "Content,ContentKeywordRelation,KeywordList,RegisteredFolders,DataBaseInfo,"
              "VideoThumbnail\n");
    EXPECT_EQ(ContentColumns(), std::string(kContentColumns) + "\n");
    if (file.content == nullptr) {
        EXPECT_EQ(Sqlite3(File(), ".schema"), kExpectedSchema);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, HxDataBaseRepairTest,
    ::testing::Values(HalfMadeFile{"EmptyFile", 0, false, nullptr, 2},
                      HalfMadeFile{"TwoTables", 2, false, nullptr, 2},
                      HalfMadeFile{"NoVideoThumbnail", 5, true, nullptr, 2},
                      HalfMadeFile{"NoVersionRow", 5, false, nullptr, 2},
                      HalfMadeFile{"NoVersionRowOfA11File", 5, false, "Duration", 1}),
    [](const ::testing::TestParamInfo<HalfMadeFile>& info) { return info.param.name; });

TEST_F(HxDataBaseManagerTest, AWorkerThatCannotStartMakesOpenFail) {
    DBAccessThread::FailNextStartForTesting();
    EXPECT_FALSE(Open());
    EXPECT_EQ(manager_->GetOpenFailure(), HxDBOpenFailure::kWorkerNotStarted);
    auto command = HxDBMakeCommand<HxDBSqlCommandGetContentCount>();
    EXPECT_FALSE(manager_->ExecuteCommand(command.Get(), false));
    EXPECT_FALSE(manager_->Compact());
}

// Another program (the sqlite3 shell) holding a lock on the file until Release: `sql` is run and
// the shell waits on its input with the transaction open.
class LockHolder {
  public:
    LockHolder(const std::string& database, const std::string& sql) {
        int toShell[2];
        int fromShell[2];
        if (pipe(toShell) != 0 || pipe(fromShell) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toShell[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromShell[1], 1);
        posix_spawn_file_actions_addclose(&actions, toShell[1]);
        posix_spawn_file_actions_addclose(&actions, fromShell[0]);
        std::string program = "sqlite3";
        std::string batch = "-batch";
        std::string file = database;
        char* argv[] = {program.data(), batch.data(), file.data(), nullptr};
        const bool spawned = posix_spawnp(&pid_, "sqlite3", &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(toShell[0]);
        close(fromShell[1]);
        input_ = toShell[1];
        const std::string script = sql + "\nSELECT 'holding';\n";
        if (!spawned ||
            write(input_, script.data(), script.size()) != static_cast<ssize_t>(script.size())) {
            close(fromShell[0]);
            return;
        }
        // The shell answers once the statements before it ran, the lock taken.
        std::string answer;
        char c = 0;
        while (answer.find("holding\n") == std::string::npos && read(fromShell[0], &c, 1) == 1) {
            answer += c;
        }
        close(fromShell[0]);
        holding_ = answer.find("holding\n") != std::string::npos;
    }
    ~LockHolder() { Release(); }
    bool IsHolding() const { return holding_; }
    // Ends the shell; its open transaction is rolled back.
    void Release() {
        if (input_ >= 0) {
            close(input_);
            input_ = -1;
        }
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = 0;
        }
    }

  private:
    pid_t pid_ = 0;
    int input_ = -1;
    bool holding_ = false;
};

// A database that another program holds locked is in use, not broken: Open waits up to the busy
// time-out and then says so (the file untouched), also when the holder only writes (readers
// would pass it in a file with a write-ahead log), and succeeds once the lock is gone; a task
// whose write meets a lock taken after the open ends with SQLite's "database is locked".
TEST_F(HxDataBaseManagerTest, ALockedDatabaseIsInUseNotBroken) {
    ASSERT_TRUE(Open());
    Close();
    const std::string before = ReadFileBytes(File());
    {
        // Exclusive locking keeps even readers out of a file with a write-ahead log.
        LockHolder holder(File(), "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;");
        ASSERT_TRUE(holder.IsHolding());
        manager_ = std::make_unique<HxDataBaseManager>();
        manager_->SetBusyTimeout(200);
        EXPECT_FALSE(manager_->Open(XpSharedPtr<IHxPathConverter>(), Path(), nullptr));
        EXPECT_EQ(manager_->GetOpenFailure(), HxDBOpenFailure::kInUse);
        Close();
        EXPECT_EQ(ReadFileBytes(File()), before);

        manager_ = std::make_unique<HxDataBaseManager>();
        manager_->SetBusyTimeout(60000);
        bool opened = false;
        std::thread opener(
            [&] { opened = manager_->Open(XpSharedPtr<IHxPathConverter>(), Path(), nullptr); });
        holder.Release();
        opener.join();
        EXPECT_TRUE(opened);
        Close();
    }
    const std::string folder = dir_.File("Pics");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    {
        LockHolder writer(File(), "BEGIN IMMEDIATE;");
        ASSERT_TRUE(writer.IsHolding());
        manager_ = std::make_unique<HxDataBaseManager>();
        manager_->SetBusyTimeout(200);
        EXPECT_FALSE(manager_->Open(XpSharedPtr<IHxPathConverter>(), Path(), nullptr));
        EXPECT_EQ(manager_->GetOpenFailure(), HxDBOpenFailure::kInUse);
        Close();
        EXPECT_EQ(ReadFileBytes(File()), before);
    }
    manager_ = std::make_unique<HxDataBaseManager>();
    manager_->SetBusyTimeout(200);
    ASSERT_TRUE(manager_->Open(XpSharedPtr<IHxPathConverter>(), Path(), nullptr));
    {
        LockHolder writer(File(), "BEGIN IMMEDIATE;");
        ASSERT_TRUE(writer.IsHolding());
        HxContentTaskDBConsistency task({XpFromUtf8(folder)}, {}, manager_.get());
        task.SetSteps(kHxStepAddFolders);
        EXPECT_FALSE(task.Run());
        EXPECT_EQ(task.GetFailure().message, "database is locked");
    }
    Close();
    EXPECT_EQ(Sqlite3(File(), "SELECT COUNT(*) FROM RegisteredFolders;"), "0\n");
}

// The middle half of a library's pages overwritten with dd (the header intact; the
// sqlite3 shell's integrity_check then reports errors): the quick check at Open says damaged and
// leaves the file byte for byte; with the check skipped the file opens, the first command that
// meets the damage fails with SQLite's corrupt result and marks the file, so the next Open says
// damaged without a check; set aside, the file and its log keep their bytes under the dated
// name, the mark goes, and a new library opens in its place.
TEST_F(HxDataBaseManagerTest, DamagedPagesAreFoundAtOpenOrMarkedByACommandAndSetAside) {
    ASSERT_TRUE(Open());
    Close();
    Sqlite3(File(),
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
            "INSERT INTO Content (ContentType, FullPath, FileSize, Date, Ranking, Comment) "
            "SELECT 268435713, printf('/home/u/Pics/IMG_%05d.jpg', i), i, 39569.5, i % 6, "
            "printf('comment %d', i) FROM n;"
            "PRAGMA wal_checkpoint(TRUNCATE);");
    const long long pages = std::stoll(Sqlite3(File(), "PRAGMA page_count;"));
    ASSERT_GT(pages, 20);
    ASSERT_EQ(RunProgram({"dd", "if=/dev/urandom", "of=" + File(), "bs=4096",
                          "seek=" + std::to_string(pages / 4), "count=" + std::to_string(pages / 2),
                          "conv=notrunc"})
                  .status,
              0);
    ASSERT_NE(OrvSqliteShell(File(), "PRAGMA integrity_check;"), "ok\n");
    const std::string damaged = ReadFileBytes(File());

    // A check that is not cut on a slow (sanitizer) build.
    manager_ = std::make_unique<HxDataBaseManager>();
    manager_->SetQuickCheckLimit(60000);
    ASSERT_FALSE(manager_->Open(XpSharedPtr<IHxPathConverter>(), Path(), nullptr));
    EXPECT_EQ(manager_->GetOpenFailure(), HxDBOpenFailure::kDamaged);
    Close();
    EXPECT_EQ(ReadFileBytes(File()), damaged);

    manager_ = std::make_unique<HxDataBaseManager>();
    manager_->SetQuickCheckLimit(0);
    ASSERT_TRUE(manager_->Open(XpSharedPtr<IHxPathConverter>(), Path(), nullptr));
    auto all = HxDBMakeCommand<HxDBSqlCommandGetContentCount>();
    HxDBFailure failure;
    EXPECT_FALSE(manager_->ExecuteCommand(all.Get(), false, &failure));
    EXPECT_EQ(failure.code & 0xFF, SQLITE_CORRUPT) << failure.message;
    Close();
    EXPECT_TRUE(XpFileExists(XpFromUtf8(File() + "-damaged")));
    manager_ = std::make_unique<HxDataBaseManager>();
    manager_->SetQuickCheckLimit(0);
    EXPECT_FALSE(manager_->Open(XpSharedPtr<IHxPathConverter>(), Path(), nullptr));
    EXPECT_EQ(manager_->GetOpenFailure(), HxDBOpenFailure::kDamaged);
    Close();

    const std::string bytes = ReadFileBytes(File());
    XpStringT kept;
    ASSERT_TRUE(HxDataBaseManager::SetDamagedFileAside(Path(), &kept));
    const std::string name = XpToUtf8(XpPathGetFileName(kept));
    EXPECT_TRUE(std::regex_match(name, std::regex("hxdb-damaged-[0-9]{8}-[0-9]{6}\\.sd3"))) << name;
    EXPECT_EQ(ReadFileBytes(XpToUtf8(kept)), bytes);
    EXPECT_FALSE(XpFileExists(Path()));
    EXPECT_FALSE(XpFileExists(XpFromUtf8(File() + "-damaged")));
    bool created = false;
    ASSERT_TRUE(Open(&created));
    EXPECT_TRUE(created);
    Close();
    EXPECT_EQ(Sqlite3(File(), "PRAGMA integrity_check;"), "ok\n");
}

// A quick check cut at its limit (1 ms, far less than 20,000 rows take) counts the file as
// sound, and the interrupt that cut it reaches no later statement: the count that follows
// equals the sqlite3 shell's.
TEST_F(HxDataBaseManagerTest, AQuickCheckCutAtItsLimitLeavesTheFileUsable) {
    ASSERT_TRUE(Open());
    Close();
    Sqlite3(File(),
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
            "INSERT INTO Content (ContentType, FullPath, FileSize, Date) "
            "SELECT 268435713, printf('/home/u/Pics/IMG_%05d.jpg', i), i, 39569.5 FROM n;");
    manager_ = std::make_unique<HxDataBaseManager>();
    manager_->SetQuickCheckLimit(1);
    ASSERT_TRUE(manager_->Open(XpSharedPtr<IHxPathConverter>(), Path(), nullptr));
    auto count = HxDBMakeCommand<HxDBSqlCommandGetContentCount>();
    HxDBFailure failure;
    ASSERT_TRUE(manager_->ExecuteCommand(count.Get(), false, &failure)) << failure.message;
    EXPECT_EQ(std::to_string(count->GetCount()) + "\n",
              Sqlite3(File(), "SELECT COUNT(*) FROM Content;"));
    Close();
}

TEST_F(HxDataBaseManagerTest, CommandsAndCompactionRunOnTheWorker) {
    ASSERT_TRUE(Open());
    Close();
    Sqlite3(File(), std::string(kOldRows) + "DELETE FROM Content WHERE ContentID = 2;");
    ASSERT_TRUE(Open());
    auto count = HxDBMakeCommand<HxDBSqlCommandGetContentCount>();
    EXPECT_TRUE(manager_->ExecuteCommand(count.Get(), false));
    EXPECT_EQ(count->GetCount(), 1);
    EXPECT_TRUE(manager_->Compact());
    auto again = HxDBMakeCommand<HxDBSqlCommandGetContentCount>();
    EXPECT_TRUE(manager_->ExecuteCommand(again.Get(), false));
    EXPECT_EQ(again->GetCount(), 1);
    Close();
    EXPECT_EQ(Sqlite3(File(), "PRAGMA integrity_check;"), "ok\n");
}

// ---- a full disk, by a file-size limit in a child process ----

// Runs this test program again with only `test`, in a child whose files may not grow beyond
// `limit` bytes, and returns the child's exit code.
int RunWithFileSizeLimit(const std::string& test, const std::string& database, rlim_t limit) {
    std::string self(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0) {
        return -1;
    }
    self.resize(static_cast<size_t>(length));
    const std::string filter = "--gtest_filter=" + test;
    const std::string variable = "ORV_CONTENTDB_LIMITED_DB=" + database;
    std::vector<char*> argv = {self.data(), const_cast<char*>(filter.c_str()), nullptr};
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) {
        envp.push_back(*e);
    }
    envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        struct rlimit rl = {limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
        signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails with EFBIG instead
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The child side: the database named by the environment, opened and migrated, or created.
const char* LimitedDatabase() {
    return std::getenv("ORV_CONTENTDB_LIMITED_DB");
}

constexpr int kChildDone = 42;

TEST(HxDataBaseLimitedChild, Migrate) {
    if (LimitedDatabase() == nullptr) {
        GTEST_SKIP() << "runs only as the child of a file-size limit test";
    }
    {
        HxDataBaseManager manager;
        ASSERT_TRUE(
            manager.Open(XpSharedPtr<IHxPathConverter>(), XpFromUtf8(LimitedDatabase()), nullptr));
        ASSERT_TRUE(manager.IsSchemaUpdateNeeded());
        EXPECT_FALSE(manager.UpdateSchema());
        EXPECT_TRUE(manager.IsSchemaUpdateNeeded());
    }
    _exit(::testing::Test::HasFailure() ? 1 : kChildDone);
}

TEST(HxDataBaseLimitedChild, Create) {
    if (LimitedDatabase() == nullptr) {
        GTEST_SKIP() << "runs only as the child of a file-size limit test";
    }
    {
        HxDataBaseManager manager;
        EXPECT_FALSE(
            manager.Open(XpSharedPtr<IHxPathConverter>(), XpFromUtf8(LimitedDatabase()), nullptr));
        EXPECT_EQ(manager.GetOpenFailure(), HxDBOpenFailure::kSchemaNotWritten);
    }
    _exit(::testing::Test::HasFailure() ? 1 : kChildDone);
}

TEST_F(HxDataBaseManagerTest, ADiskFullDuringMigrationLeavesTheFileByteIdentical) {
    Sqlite3(File(), OldFileScript("StatusFlag", "'Orvanta', 1, 0, 0, 0") + kOldRows);
    const std::string before = ReadFileBytes(File());
    // The migration adds pages (the VideoThumbnail table); the file may not grow.
    EXPECT_EQ(RunWithFileSizeLimit("HxDataBaseLimitedChild.Migrate", File(), before.size()),
              kChildDone);
    EXPECT_EQ(ReadFileBytes(File()), before);
    EXPECT_EQ(Sqlite3(File(), "PRAGMA integrity_check;"), "ok\n");
    EXPECT_EQ(Sqlite3(File(), "SELECT VersionMinor FROM DataBaseInfo;"), "0\n");
}

TEST_F(HxDataBaseManagerTest, ADiskFullDuringCreationLeavesNoFile) {
    EXPECT_EQ(RunWithFileSizeLimit("HxDataBaseLimitedChild.Create", File(), 8192), kChildDone);
    struct stat info;
    EXPECT_NE(stat(File().c_str(), &info), 0);
}

}  // namespace
