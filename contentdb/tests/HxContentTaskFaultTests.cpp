// The content tasks against the faults of a real machine: a registration killed at any moment, a
// disk that fills up, FIFOs, sockets and devices named like pictures, links and hard links,
// folders whose names differ only in case, a registered path with a trailing "/", a database
// left half-made by an older program, and files and folders the user may not read. The outside
// judge of every file is the sqlite3 shell; the faults that need a process of their own (kill -9,
// a file-size limit, another user) run this test program again as a child.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "contentdb/HxContentCmd.h"
#include "contentdb/HxContentCmdThread.h"
#include "contentdb/HxContentNotifications.h"
#include "contentdb/HxContentTaskDBConsistency.h"
#include "contentdb/tests/ContentTaskTestSupport.h"
#include "framework/XfData.h"

extern char** environ;

namespace contentdb_test {
namespace {

constexpr int kChildDone = 42;
const char* const kDatabaseVariable = "ORV_CONTENTDB_FAULT_DB";
const char* const kRootVariable = "ORV_CONTENTDB_FAULT_ROOT";
// The temporary folder of a child that runs as another user (the test main sets TMPDIR to a
// folder of the build tree that only its owner may write).
const char* const kTemporaryVariable = "ORV_CONTENTDB_FAULT_TMP";

// ---- children ----

struct ChildOptions {
    ChildOptions(std::string databasePath, std::string rootPath, rlim_t limit = RLIM_INFINITY)
        : database(std::move(databasePath)), root(std::move(rootPath)), fileSizeLimit(limit) {}

    std::string database;
    std::string root;
    rlim_t fileSizeLimit;         // RLIMIT_FSIZE of the child
    bool asNobody = false;        // started through setpriv as user nobody
    std::string temporaryFolder;  // TMPDIR of the child; empty: the parent's
};

// Starts this test program again with only `test`, the database and root named by the
// environment (for the faults that need a process of its own: a file-size limit, another user).
pid_t StartSelf(const std::string& test, const ChildOptions& options) {
    std::string self(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0) {
        return -1;
    }
    self.resize(static_cast<size_t>(length));
    std::vector<std::string> arguments;
    if (options.asNobody) {
        arguments = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    arguments.push_back(self);
    arguments.push_back("--gtest_filter=" + test);
    std::vector<std::string> variables = {std::string(kDatabaseVariable) + "=" + options.database,
                                          std::string(kRootVariable) + "=" + options.root};
    if (!options.temporaryFolder.empty()) {
        variables.push_back(std::string(kTemporaryVariable) + "=" + options.temporaryFolder);
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) {
        envp.push_back(*e);
    }
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (options.fileSizeLimit != RLIM_INFINITY) {
            struct rlimit limit = {options.fileSizeLimit, options.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
            signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails with EFBIG instead
        }
        if (options.asNobody) {
            execvpe("setpriv", argv.data(), envp.data());
        } else {
            execve(argv[0], argv.data(), envp.data());
        }
        _exit(127);
    }
    return pid;
}

// The child's exit code; -1 when it did not end normally (killed).
int WaitForChild(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char* ChildVariable(const char* name) {
    return std::getenv(name);
}

bool IsChild() {
    return ChildVariable(kDatabaseVariable) != nullptr;
}

// A registration of the root as the folder command runs it (kind 7, adding only).
bool Register(HxDataBaseManager* manager, const std::string& root) {
    HxContentTaskDBConsistency task({XpFromUtf8(root)}, {}, manager);
    task.SetKind(HxContentCmdKind::kAddFolders);
    task.SetSteps(kHxStepAddFolders);
    return task.Prepare() && task.Run();
}

// What happens at the next start after an interruption: the start-up check of the root (it adds
// the folders that are not registered; a folder that is registered is taken as whole, so a
// half-made one would stay so and show), then the root's registration again.
void CheckAndRegister(const std::string& database, const std::string& root) {
    HxDataBaseManager manager;
    ASSERT_TRUE(manager.Open(XpSharedPtr<IHxPathConverter>(), XpFromUtf8(database), nullptr))
        << "the database does not open after the fault";
    HxContentTaskDBConsistency check({XpFromUtf8(root)}, {}, &manager);
    check.SetKind(HxContentCmdKind::kStartupUpdate);
    check.SetSteps(kHxStepAddFolders);
    check.Run();
    EXPECT_FALSE(check.GetFailure().IsSet()) << check.GetFailure().message;
    Register(&manager, root);
}

// Every row and link as the sqlite3 shell reads them, by path (ids may differ).
std::string Dump(const std::string& database) {
    return Sqlite3(database,
                   "SELECT f.FolderPath, k.DisplayName, k.KeywordType, k.ParentID, k.UIOrder, "
                   "k.CreateDate, f.CreateDate, f.UpdateDate FROM RegisteredFolders f LEFT JOIN "
                   "KeywordList k ON k.KeywordID = f.KeywordID ORDER BY f.FolderPath;"
                   "SELECT c.FullPath, c.ContentType, c.FileSize, c.Date, c.UpdateDate, c.Width, "
                   "c.Height, c.Make, c.Model, c.ISO, c.FNumber, f.FolderPath FROM Content c LEFT "
                   "JOIN ContentKeywordRelation r ON r.ContentID = c.ContentID LEFT JOIN "
                   "RegisteredFolders f ON f.KeywordID = r.KeywordID ORDER BY c.FullPath, "
                   "f.FolderPath;"
                   "SELECT (SELECT COUNT(*) FROM Content), (SELECT COUNT(*) FROM "
                   "ContentKeywordRelation), (SELECT COUNT(*) FROM KeywordList), (SELECT COUNT(*) "
                   "FROM RegisteredFolders), (SELECT COUNT(*) FROM VideoThumbnail);");
}

void RemoveDatabase(const std::string& database) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::filesystem::remove(database + suffix);
    }
}

// A library of small pictures in nested folders: the root, 3 folders and 3 x 3 below them,
// each with `perFolder` pictures copied from three models (different dates, sizes and makes).
int MakeLibrary(const TempDir& dir, const std::string& root, int perFolder) {
    const std::string models[] = {dir.File("m0.jpg"), dir.File("m1.jpg"), dir.File("m2.jpg")};
    MakeJpeg(models[0], "2008:05:01 12:00:00", "16x12");
    MakeJpeg(models[1], "2009:07:14 18:30:05", "24x16");
    MakeJpeg(models[2], std::string(), "8x8");
    std::vector<std::string> folders = {root};
    for (int a = 0; a < 3; ++a) {
        const std::string year = root + "/20" + std::to_string(10 + a);
        folders.push_back(year);
        for (int b = 0; b < 3; ++b) {
            folders.push_back(year + "/Trip " + std::to_string(b));
        }
    }
    int count = 0;
    for (const std::string& folder : folders) {
        MakeDirs(folder);
        for (int i = 0; i < perFolder; ++i) {
            std::filesystem::copy_file(models[(i + count) % 3],
                                       folder + "/IMG_" + std::to_string(1000 + i) + ".JPG");
            ++count;
        }
    }
    return count;
}

// ---- the child sides ----

// The program's application in the child, its database manager on the parent's file, and the
// recording observer; the folder command runs on the test's thread.
class FaultChildTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!IsChild()) {
            GTEST_SKIP() << "runs only as the child of a fault test";
        }
        if (const char* temporary = ChildVariable(kTemporaryVariable)) {
            setenv("TMPDIR", temporary, 1);
        }
        application_ = std::make_unique<FfTestApplication>();
        ASSERT_NE(application_->Create(), nullptr);
        FfGetApplication()->GetNotificationManager()->AddObserver(&observer_);
        manager_ = FfGetApplication()->GetDataBaseManager();
        ASSERT_TRUE(manager_->Open(XpSharedPtr<IHxPathConverter>(),
                                   XpFromUtf8(ChildVariable(kDatabaseVariable)), nullptr));
    }
    void TearDown() override {
        if (FfGetApplication() != nullptr) {
            FfGetApplication()->GetNotificationManager()->RemoveObserver(&observer_);
        }
    }
    // Runs the folder command for the root and waits until the bus delivered what it posted
    // (a marker posted after it comes through the same dispatcher after its notifications).
    void RunAddCommand() {
        HxContentCmdAddRegisterFolder command(XpFromUtf8(ChildVariable(kRootVariable)));
        command.kind = HxContentCmdKind::kAddFolders;
        command.Execute();
        HxContentPostNotificationId(kMarker);
        ASSERT_TRUE(observer_.WaitForId(kMarker));
    }
    int Count(int32_t id) {
        int count = 0;
        for (const auto& entry : observer_.Entries()) {
            count += entry.id == id ? 1 : 0;
        }
        return count;
    }
    XpSharedPtr<XfNotification> First(int32_t id) {
        for (const auto& entry : observer_.Entries()) {
            if (entry.id == id) {
                return entry.notification;
            }
        }
        return XpSharedPtr<XfNotification>();
    }

    static constexpr int32_t kMarker = 1;
    std::unique_ptr<FfTestApplication> application_;
    RecordingObserver observer_;
    HxDataBaseManager* manager_ = nullptr;
};

// On a disk that fills up: the error notification once, with SQLite's text, and no completion.
TEST_F(FaultChildTest, RegisterOnAFullDisk) {
    RunAddCommand();
    EXPECT_TRUE(observer_.WaitForId(kHxIdTaskFailed));
    EXPECT_EQ(Count(kHxIdTaskFailed), 1);
    EXPECT_EQ(Count(20059), 0) << "a failed registration posted its completion";
    const XpSharedPtr<XfNotification> error = First(kHxIdTaskFailed);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->GetKind(), kXfKindError);
    const auto* text = dynamic_cast<const XfData<XpStringT>*>(error->GetData().get());
    ASSERT_NE(text, nullptr);
    const std::string failure = XpToUtf8(text->value);
    EXPECT_TRUE(failure == "database or disk is full" || failure == "disk I/O error") << failure;
    _exit(::testing::Test::HasFailure() ? 1 : kChildDone);
}

// As a user who may not read everything: one report of the folder and the file it could not
// read, and still the completion.
TEST_F(FaultChildTest, RegisterWhatCannotBeRead) {
    RunAddCommand();
    EXPECT_TRUE(observer_.WaitForId(kHxIdUnreadableFiles));
    EXPECT_EQ(Count(kHxIdUnreadableFiles), 1);
    EXPECT_EQ(Count(kHxIdTaskFailed), 0);
    EXPECT_EQ(Count(20059), 1);
    const XpSharedPtr<XfNotification> report = First(kHxIdUnreadableFiles);
    ASSERT_TRUE(report);
    const auto* data = dynamic_cast<const XfData<HxUnreadableFiles>*>(report->GetData().get());
    ASSERT_NE(data, nullptr);
    std::vector<std::string> paths;
    for (const XpStringT& path : data->value.first) {
        paths.push_back(XpToUtf8(path));
    }
    const std::string root = ChildVariable(kRootVariable);
    EXPECT_EQ(data->value.count, 2);
    // In the order they were met: the folder tree is listed before the files are read.
    EXPECT_EQ(paths, (std::vector<std::string>{root + "/locked", root + "/closed.jpg"}));
    _exit(::testing::Test::HasFailure() ? 1 : kChildDone);
}

// ---- the parent sides ----

class FaultTest : public TaskTest {
  protected:
    std::string Database(const std::string& name) const { return dir_.File(name); }
    void RegisterRoot(const std::string& root) {
        HxContentTaskDBConsistency task({Wide(root)}, {}, db_);
        task.SetKind(HxContentCmdKind::kAddFolders);
        task.SetSteps(kHxStepAddFolders);
        ASSERT_TRUE(task.Run()) << task.GetFailure().message;
    }
    void CheckRoot(const std::string& root) {
        HxContentTaskDBConsistency task({Wide(root)}, {}, db_);
        task.SetKind(HxContentCmdKind::kConsistencyCheck);
        task.SetSteps(31);
        task.Run();
        EXPECT_FALSE(task.GetFailure().IsSet()) << task.GetFailure().message;
    }
};

// kill -9 at 30 moments of a registration (seeded): after each the file is sound, opens, and the
// next start's check with a registration gives exactly the rows and links of an uninterrupted
// run. The registration runs in a forked child of a process without an application (no other
// thread), so that the child starts at once.
class KillTest : public ::testing::Test {
  protected:
    TempDir dir_;
};

TEST_F(KillTest, ARegistrationKilledAtAnyMomentLeavesNothingHalfMade) {
    const std::string root = dir_.File("Library");
    const int pictures = MakeLibrary(dir_, root, 8);
    const std::string reference = dir_.File("reference.sd3");
    std::chrono::steady_clock::duration run{};
    {
        HxDataBaseManager manager;
        ASSERT_TRUE(manager.Open(XpSharedPtr<IHxPathConverter>(), XpFromUtf8(reference), nullptr));
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(Register(&manager, root));
        run = std::chrono::steady_clock::now() - start;
    }
    fprintf(stderr, "TIMING run=%lld\n",
            (long long)std::chrono::duration_cast<std::chrono::milliseconds>(run).count());
    CheckAndRegister(reference, root);
    const std::string expected = Dump(reference);
    const std::string counts =
        std::to_string(pictures) + "|" + std::to_string(pictures) + "|13|13|0\n";
    ASSERT_EQ(expected.substr(expected.size() - counts.size()), counts);

    std::mt19937 random(45);
    std::uniform_int_distribution<int64_t> moment(
        0, std::chrono::duration_cast<std::chrono::microseconds>(run).count());
    const std::string database = dir_.File("killed.sd3");
    for (int attempt = 0; attempt < 30; ++attempt) {
        RemoveDatabase(database);
        const int64_t after = moment(random);
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(started[0]);
            HxDataBaseManager manager;
            const bool opened =
                manager.Open(XpSharedPtr<IHxPathConverter>(), XpFromUtf8(database), nullptr);
            // The pipe stays open until the child ends.
            (void)!write(started[1], "S", 1);
            _exit(opened && Register(&manager, root) ? kChildDone : 1);
        }
        close(started[1]);
        char byte = 0;
        ASSERT_EQ(read(started[0], &byte, 1), 1) << "the child never started its registration";
        // The registration runs until the moment, unless it ends (the pipe closes) before it.
        struct pollfd end = {started[0], POLLIN, 0};
        const struct timespec moment = {static_cast<time_t>(after / 1000000),
                                        static_cast<long>(after % 1000000) * 1000};
        (void)ppoll(&end, 1, &moment, nullptr);
        kill(child, SIGKILL);
        close(started[0]);
        WaitForChild(child);

        SCOPED_TRACE("kill " + std::to_string(attempt) + " after " + std::to_string(after) + " us");
        auto T0 = std::chrono::steady_clock::now();
        EXPECT_EQ(Sqlite3(database, "PRAGMA integrity_check;"), "ok\n");
        auto T1 = std::chrono::steady_clock::now();
        CheckAndRegister(database, root);
        auto T2 = std::chrono::steady_clock::now();
        EXPECT_EQ(Dump(database), expected);
        auto T3 = std::chrono::steady_clock::now();
        fprintf(stderr, "TIMING after=%lld integ=%lld resume=%lld dump=%lld\n",
                (long long)after / 1000,
                (long long)std::chrono::duration_cast<std::chrono::milliseconds>(T1 - T0).count(),
                (long long)std::chrono::duration_cast<std::chrono::milliseconds>(T2 - T1).count(),
                (long long)std::chrono::duration_cast<std::chrono::milliseconds>(T3 - T2).count());
    }
}

// A disk that fills up in the middle of a registration: the error and no completion (checked by
// the child); what was stored is sound, and once space is free the next check reaches exactly
// the rows of an uninterrupted registration.
TEST_F(FaultTest, AFullDiskEndsTheRegistrationAndTheNextCheckCompletesIt) {
    const std::string root = Tree("Library");
    const int pictures = MakeLibrary(dir_, root, 12);
    const std::string reference = Database("reference.sd3");
    int64_t logSize = 0;
    {
        HxDataBaseManager manager;
        ASSERT_TRUE(manager.Open(XpSharedPtr<IHxPathConverter>(), Wide(reference), nullptr));
        ASSERT_TRUE(Register(&manager, root));
        // The write-ahead log holds every transaction of the registration until it closes.
        logSize = FileSize(reference + "-wal");
    }
    ASSERT_GT(logSize, 0);
    const std::string expected = Dump(reference);

    const std::string database = Database("full.sd3");
    {
        HxDataBaseManager manager;
        ASSERT_TRUE(manager.Open(XpSharedPtr<IHxPathConverter>(), Wide(database), nullptr));
    }
    // Room in the write-ahead log for about half of the registration's transactions.
    EXPECT_EQ(
        WaitForChild(StartSelf("FaultChildTest.RegisterOnAFullDisk",
                               ChildOptions(database, root, static_cast<rlim_t>(logSize / 2)))),
        kChildDone);
    EXPECT_EQ(Sqlite3(database, "PRAGMA integrity_check;"), "ok\n");
    const int stored = std::atoi(Sqlite3(database, "SELECT COUNT(*) FROM Content;").c_str());
    EXPECT_GT(stored, 0) << "no transaction fitted: the limit tests nothing";
    EXPECT_LT(stored, pictures);
    CheckAndRegister(database, root);
    EXPECT_EQ(Dump(database), expected);
}

// A FIFO, a socket and a link to /dev/zero named like pictures: the registration on the
// content-command thread ends, takes only the real picture, and the thread stops within a second.
TEST_F(FaultTest, FifosSocketsAndDevicesNamedLikePicturesNeverBlock) {
    const std::string folder = Tree("Odd");
    MakeDirs(folder);
    MakeJpeg(folder + "/real.jpg", "2008:05:01 12:00:00");
    ASSERT_EQ(mkfifo((folder + "/fifo.jpg").c_str(), 0644), 0);
    ASSERT_EQ(RunProgram({"python3", "-c",
                          "import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])",
                          folder + "/socket.jpg"})
                  .status,
              0);
    ASSERT_EQ(symlink("/dev/zero", (folder + "/zero.jpg").c_str()), 0);
    ASSERT_EQ(mkfifo((folder + "/fifo.mp4").c_str(), 0644), 0);

    ASSERT_TRUE(HxStartContentCmdThread());
    XpSharedPtr<HxContentCmd> command = XpMakeShared<HxContentCmdAddRegisterFolder>(Wide(folder));
    command->kind = HxContentCmdKind::kAddFolders;
    ASSERT_TRUE(HxContentCmdThreadPost(command));
    EXPECT_TRUE(observer_.WaitForId(20059)) << "the registration did not end";
    const auto start = std::chrono::steady_clock::now();
    HxStopContentCmdThread();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(Shell("SELECT FullPath FROM Content;"), folder + "/real.jpg\n");
}

// A command blocked in the kernel (here opening a FIFO nobody writes) that ignores stop requests
// holds the closing of the program for a second at most; it ends on its own afterwards.
TEST_F(FaultTest, StoppingTheThreadWaitsAtMostASecondForABlockedCommand) {
    // What the command did, with a bounded wait for it.
    struct Flags {
        std::mutex mutex;
        std::condition_variable changed;
        bool started = false;
        bool finished = false;
        void Set(bool Flags::*flag) {
            std::lock_guard<std::mutex> lock(mutex);
            this->*flag = true;
            changed.notify_all();
        }
        bool WaitFor(bool Flags::*flag) {
            std::unique_lock<std::mutex> lock(mutex);
            return changed.wait_for(lock, std::chrono::seconds(20), [&] { return this->*flag; });
        }
        bool Get(bool Flags::*flag) {
            std::lock_guard<std::mutex> lock(mutex);
            return this->*flag;
        }
    };
    class BlockedCmd : public HxContentCmd {
      public:
        BlockedCmd(std::string fifo, std::shared_ptr<Flags> flags)
            : fifo_(std::move(fifo)), flags_(std::move(flags)) {}
        void Execute() override {
            flags_->Set(&Flags::started);
            const int fd = ::open(fifo_.c_str(), O_RDONLY);  // blocks until a writer comes
            if (fd >= 0) {
                ::close(fd);
            }
            flags_->Set(&Flags::finished);
        }
        bool Cancel() override { return false; }
        bool ResetCancel() override { return false; }

      private:
        std::string fifo_;
        std::shared_ptr<Flags> flags_;
    };
    const std::string fifo = dir_.File("blocking.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    auto flags = std::make_shared<Flags>();
    ASSERT_TRUE(HxStartContentCmdThread());
    ASSERT_TRUE(
        HxContentCmdThreadPost(XpSharedPtr<HxContentCmd>(XpMakeShared<BlockedCmd>(fifo, flags))));
    ASSERT_TRUE(flags->WaitFor(&Flags::started));
    const auto start = std::chrono::steady_clock::now();
    HxStopContentCmdThread();
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(HxContentCmdThread::kStopWaitMilliseconds + 500));
    EXPECT_FALSE(flags->Get(&Flags::finished));
    // The writer lets the abandoned command return; it ends with its own state.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ::close(writer);
    EXPECT_TRUE(flags->WaitFor(&Flags::finished));
}

// One picture, one content: a link to a picture of the same registered tree is left out (the
// picture is registered under its own name), a link to a picture outside it and a hard link are
// contents of their own.
TEST_F(FaultTest, ALinkToAPictureOfTheSameTreeIsNoSecondContent) {
    const std::string root = Tree("Lib");
    MakeDirs(root + "/sub");
    MakeDirs(Tree("Elsewhere"));
    MakeJpeg(root + "/a.jpg", "2008:05:01 12:00:00");
    MakeJpeg(Tree("Elsewhere/c.jpg"), "2009:05:01 12:00:00");
    ASSERT_EQ(symlink("../a.jpg", (root + "/sub/link-a.jpg").c_str()), 0);
    ASSERT_EQ(symlink((Tree("Elsewhere/c.jpg")).c_str(), (root + "/sub/link-c.jpg").c_str()), 0);
    ASSERT_EQ(link((root + "/a.jpg").c_str(), (root + "/hard-a.jpg").c_str()), 0);
    RegisterRoot(root);
    EXPECT_EQ(Shell("SELECT FullPath FROM Content ORDER BY FullPath;"),
              root + "/a.jpg\n" + root + "/hard-a.jpg\n" + root + "/sub/link-c.jpg\n");
}

// Folders whose names differ only in case are two folders with a keyword each, and a root
// registered with a trailing "/" is stored without it and adds nothing at later checks.
TEST_F(FaultTest, PathsAreComparedWithCaseAndStoredInOneForm) {
    const std::string root = Tree("pics");
    MakeDirs(root + "/Twin");
    MakeDirs(root + "/twin");
    MakeJpeg(root + "/Twin/x.jpg", "2008:05:01 12:00:00");
    MakeJpeg(root + "/twin/y.jpg", "2009:05:01 12:00:00");
    RegisterRoot(root + "/");
    const std::string links =
        "SELECT f.FolderPath, k.DisplayName, c.FullPath FROM Content c JOIN "
        "ContentKeywordRelation r ON r.ContentID = c.ContentID JOIN RegisteredFolders f ON "
        "f.KeywordID = r.KeywordID JOIN KeywordList k ON k.KeywordID = f.KeywordID ORDER BY "
        "c.FullPath;";
    const std::string expected = root + "/Twin|Twin|" + root + "/Twin/x.jpg\n" + root +
                                 "/twin|twin|" + root + "/twin/y.jpg\n";
    EXPECT_EQ(Shell(links), expected);
    EXPECT_EQ(Shell("SELECT FolderPath FROM RegisteredFolders ORDER BY FolderPath;"),
              root + "\n" + root + "/Twin\n" + root + "/twin\n");
    EXPECT_EQ(Counts(), "2|2|3|3|0\n");
    CheckRoot(root + "/");
    EXPECT_FALSE(Register(db_, root + "//")) << "a second registration found something new";
    EXPECT_EQ(Counts(), "2|2|3|3|0\n");
    EXPECT_EQ(Shell(links), expected);
}

// A database as an older program left it after an interruption: a registered folder without a
// keyword (KeywordID -1), its pictures stored once more at every check without a link, and the
// keyword made before the interruption that nobody names. The check mends it: the folder gets a
// keyword, each picture is there once and linked, and a second check changes nothing.
TEST_F(FaultTest, TheCheckMendsAFolderLeftWithoutAKeyword) {
    const std::string root = Tree("Lib");
    MakeDirs(root + "/Trip");
    MakeJpeg(root + "/a.jpg", "2008:05:01 12:00:00");
    MakeJpeg(root + "/Trip/b.jpg", "2009:05:01 12:00:00");
    MakeJpeg(root + "/Trip/c.jpg", "2010:05:01 12:00:00");
    RegisterRoot(root);
    const std::string trip = root + "/Trip";
    Shell("UPDATE RegisteredFolders SET KeywordID = -1 WHERE FolderPath = '" + trip +
          "'; DELETE FROM ContentKeywordRelation WHERE ContentID IN (SELECT ContentID FROM "
          "Content WHERE FullPath LIKE '" +
          trip +
          "/%');"
          "INSERT INTO Content (ContentType, FullPath, FileSize, Width, Height) SELECT "
          "ContentType, FullPath, FileSize, Width, Height FROM Content WHERE FullPath LIKE '" +
          trip + "/%';");
    ASSERT_EQ(Counts(), "5|1|2|2|0\n");

    CheckRoot(root);
    const std::string links =
        "SELECT f.FolderPath, k.DisplayName, k.KeywordType, c.FullPath FROM Content c JOIN "
        "ContentKeywordRelation r ON r.ContentID = c.ContentID JOIN RegisteredFolders f ON "
        "f.KeywordID = r.KeywordID JOIN KeywordList k ON k.KeywordID = f.KeywordID ORDER BY "
        "c.FullPath;";
    // By path in byte order: "Lib/Trip/..." before "Lib/a.jpg".
    const std::string expected = trip + "|Trip|1|" + trip + "/b.jpg\n" + trip + "|Trip|1|" + trip +
                                 "/c.jpg\n" + root + "|Lib|1|" + root + "/a.jpg\n";
    EXPECT_EQ(Shell(links), expected);
    EXPECT_EQ(Counts(), "3|3|2|2|0\n");
    CheckRoot(root);
    EXPECT_EQ(Counts(), "3|3|2|2|0\n");
    EXPECT_EQ(Shell(links), expected);
}

// Two folders whose names differ only in case, as an older program that matched paths without
// regard to case left them: both rows name the keyword of "trip", "Trip"'s own keyword is named
// by no row and holds its picture. The check gives each folder its own keyword with its own
// picture.
TEST_F(FaultTest, TheCheckGivesFoldersThatShareAKeywordOneEach) {
    const std::string root = Tree("Lib");
    MakeDirs(root + "/Trip");
    MakeDirs(root + "/trip");
    MakeJpeg(root + "/Trip/b.jpg", "2009:05:01 12:00:00");
    MakeJpeg(root + "/trip/c.jpg", "2010:05:01 12:00:00");
    RegisterRoot(root);
    Shell(
        "UPDATE RegisteredFolders SET KeywordID = (SELECT KeywordID FROM RegisteredFolders WHERE "
        "FolderPath = '" +
        root + "/trip') WHERE FolderPath = '" + root + "/Trip';");
    CheckRoot(root);
    EXPECT_EQ(
        Shell("SELECT f.FolderPath, k.DisplayName, c.FullPath FROM Content c JOIN "
              "ContentKeywordRelation r ON r.ContentID = c.ContentID JOIN RegisteredFolders f "
              "ON f.KeywordID = r.KeywordID JOIN KeywordList k ON k.KeywordID = f.KeywordID "
              "ORDER BY c.FullPath;"),
        root + "/Trip|Trip|" + root + "/Trip/b.jpg\n" + root + "/trip|trip|" + root +
            "/trip/c.jpg\n");
    EXPECT_EQ(Counts(), "2|2|3|3|0\n");
}

// As user nobody (the tests run as root, who may read everything): a folder and a picture
// without permissions are reported once (checked by the child); the picture is registered
// without its picture data, the folder is left out, and once both can be read a check gives the
// picture its size, date and camera as exiftool reads them and registers the folder.
TEST_F(FaultTest, UnreadableFilesAndFoldersAreReportedAndReadOnceTheyCanBe) {
    const bool rootUser = geteuid() == 0;
    if (rootUser && RunProgram({"setpriv", "--reuid=65534", "true"}).status != 0) {
        GTEST_SKIP() << "running as root without setpriv: no other user to read as";
    }
    // A folder the other user may reach: the test's own temporary folders are its owner's only.
    std::string shared = "/tmp/contentdb-shared-XXXXXX";
    ASSERT_NE(mkdtemp(shared.data()), nullptr);
    struct Remove {
        std::string path;
        ~Remove() {
            std::error_code ignored;
            std::filesystem::permissions(path + "/Shared/locked", std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
            std::filesystem::remove_all(path, ignored);
        }
    } remove{shared};
    const std::string root = shared + "/Shared";
    MakeDirs(root + "/locked");
    MakeDirs(shared + "/tmp");
    MakeJpeg(root + "/open.jpg", "2008:05:01 12:00:00");
    MakeJpeg(root + "/closed.jpg", "2009:07:14 18:30:05");
    MakeJpeg(root + "/locked/inside.jpg", "2010:01:01 00:00:00");
    const std::string database = shared + "/shared.sd3";
    {
        HxDataBaseManager manager;
        ASSERT_TRUE(manager.Open(XpSharedPtr<IHxPathConverter>(), Wide(database), nullptr));
    }
    // The child may enter the folders and write the database and its log.
    for (const auto& path : {shared, root, shared + "/tmp"}) {
        ASSERT_EQ(chmod(path.c_str(), 0777), 0);
    }
    ASSERT_EQ(chmod(database.c_str(), 0666), 0);
    ASSERT_EQ(chmod((root + "/closed.jpg").c_str(), 0), 0);
    ASSERT_EQ(chmod((root + "/locked").c_str(), 0), 0);
    ChildOptions options(database, root);
    options.asNobody = rootUser;
    options.temporaryFolder = shared + "/tmp";
    EXPECT_EQ(WaitForChild(StartSelf("FaultChildTest.RegisterWhatCannotBeRead", options)),
              kChildDone);
    EXPECT_EQ(Sqlite3(database,
                      "SELECT FullPath, Width, Height, Make FROM Content ORDER BY "
                      "FullPath;"),
              root + "/closed.jpg|-1|-1|\n" + root + "/open.jpg|64|48|Kivo\n");

    ASSERT_EQ(chmod((root + "/closed.jpg").c_str(), 0644), 0);
    ASSERT_EQ(chmod((root + "/locked").c_str(), 0755), 0);
    {
        HxDataBaseManager manager;
        ASSERT_TRUE(manager.Open(XpSharedPtr<IHxPathConverter>(), Wide(database), nullptr));
        HxContentTaskDBConsistency check({Wide(root)}, {}, &manager);
        check.SetKind(HxContentCmdKind::kConsistencyCheck);
        check.SetSteps(31);
        check.Run();
    }
    const XpDateTime date = ExiftoolDate(root + "/closed.jpg");
    char dateText[32];
    std::snprintf(dateText, sizeof dateText, "%04d-%02d-%02d %02d:%02d:%02d", date.GetYear(),
                  date.GetMonth(), date.GetDay(), date.GetHour(), date.GetMinute(),
                  date.GetSecond());
    const std::string size = RunProgram({"exiftool", "-s3", "-ImageWidth", "-ImageHeight", "-Make",
                                         root + "/closed.jpg"})
                                 .output;
    EXPECT_EQ(size, "64\n48\nKivo\n");
    EXPECT_EQ(Sqlite3(database,
                      "SELECT Width, Height, Make, datetime(Date + 2415018.5) FROM "
                      "Content WHERE FullPath = '" +
                          root + "/closed.jpg';"),
              "64|48|Kivo|" + std::string(dateText) + "\n");
    EXPECT_EQ(Sqlite3(database, "SELECT COUNT(*) FROM Content WHERE FullPath = '" + root +
                                    "/locked/inside.jpg';"),
              "1\n");
}

}  // namespace
}  // namespace contentdb_test
