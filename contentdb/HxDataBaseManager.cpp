#include "contentdb/HxDataBaseManager.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "contentdb/DBAccessCommandRec.h"
#include "contentdb/HxDBSchema.h"
#include "contentdb/HxDBSqlCommand.h"
#include "platform/XpDateTime.h"
#include "platform/XpFileOperations.h"
#include "platform/XpPath.h"
#include "platform/XpSingleLock.h"

HxDataBaseManager::HxDataBaseManager() = default;

HxDataBaseManager::~HxDataBaseManager() {
    Shutdown();
}

void HxDataBaseManager::Shutdown() {
    thread_.reset();  // exit record at the front, join
    if (core_) {
        core_->Close();
        core_.Reset();
    }
}

// The journal of the file. A file of the current version is written with a write-ahead log and
// synchronous level NORMAL: a commit appends its pages to the log without waiting for the disk,
// and only checkpoints (when the log has grown by about 4 MB, and when the last connection
// closes) wait for it. A crash of the program loses nothing that was committed; a power cut (or
// a crash of the system) may lose the transactions of the last moments, never a part of one,
// and never damages the file: a registration then lacks its last folders, which the next check
// adds. Every folder is one transaction or part of one, so a folder is there whole or not at
// all. A file on a network file system keeps its rollback journal (the log needs shared memory
// that such mounts do not give), and a file of an older version keeps its journal until it is
// migrated, so that a refused or failed migration leaves it exactly as it was.
void HxDataBaseManager::TuneConnection(bool currentVersion) {
    const XpSharedPtr<SQLiteDB::SQLiteConnection> connection = core_->GetConnection();
    if (!connection) {
        return;
    }
    connection->SetBusyTimeout(busyTimeoutMilliseconds_);
    if (!currentVersion || XpPathIsNetworkPath(core_->GetPath())) {
        return;
    }
    try {
        SQLiteDB::SQLiteRecordset mode = connection->Execute("PRAGMA journal_mode=WAL");
        const char* name = mode.IsAtEnd() ? nullptr : mode.At(0).GetText();
        if (name != nullptr && std::string_view(name) == "wal") {
            mode = SQLiteDB::SQLiteRecordset();
            connection->Execute("PRAGMA synchronous=NORMAL");
        }
    } catch (const SQLiteDB::SQLiteException&) {
        // The file stays in its own journal mode with full synchronous writes (another program
        // may hold it): slower, not less safe.
    }
}

bool HxDataBaseManager::Fail(HxDBOpenFailure failure) {
    openFailure_ = failure;
    Shutdown();
    return false;
}

bool HxDataBaseManager::Open(const XpSharedPtr<IHxPathConverter>& converter, const XpStringT& path,
                             bool* created) {
    HxSetPathConverter(converter);
    if (created != nullptr) {
        *created = false;
    }
    openFailure_ = HxDBOpenFailure::kNone;
    Shutdown();
    {
        XpSingleLock lock(&versionLock_);
        version_ = HxDBVersion();
    }
    core_ = XpMakeShared<DBAccessCore>(path);

    const bool existed = XpFileExists(path);
    // The journal and the log are made beside the file: a read-only folder is a read-only
    // database, also for a user (root) whom the permissions do not stop.
    if (XpFileIsReadOnly(XpPathGetDirectory(path))) {
        return Fail(HxDBOpenFailure::kReadOnly);
    }
    if (existed) {
        if (XpFileIsReadOnly(path)) {
            return Fail(HxDBOpenFailure::kReadOnly);
        }
        if (XpFileExists(DBAccessCore::DamageMarkOf(path))) {
            return Fail(HxDBOpenFailure::kDamaged);
        }
        if (!core_->Open()) {
            return Fail(HxDBOpenFailure::kCannotOpen);
        }
    } else if (!core_->IsOpenable()) {
        return Fail(HxDBOpenFailure::kCannotOpen);
    }

    TuneConnection(false);
    HxDBOpenFailure failure = PrepareFile(created);
    if (failure == HxDBOpenFailure::kNone) {
        failure = ProbeWriteLock();
    }
    if (failure == HxDBOpenFailure::kNone && existed) {
        failure = QuickCheck();
    }
    if (failure != HxDBOpenFailure::kNone) {
        (void)Fail(failure);  // records the failure and shuts down; always false
        if (failure == HxDBOpenFailure::kSchemaNotWritten && !existed) {
            // Nothing of a file that this call made is left behind.
            (void)XpFileDeletePermanently(path);
        }
        return false;
    }

    TuneConnection(!HxDBSchemaUpdater(core_->GetConnection()).IsUpdateNeeded());
    StartThread(core_);
    if (!thread_->IsRunning()) {
        return Fail(HxDBOpenFailure::kWorkerNotStarted);
    }
    ReadVersion();
    return true;
}

HxDBOpenFailure HxDataBaseManager::PrepareFile(bool* created) {
    const XpSharedPtr<SQLiteDB::SQLiteConnection> connection = core_->GetConnection();
    HxDBSchemaUpdater updater(connection);
    switch (updater.Check()) {
        case HxDBFileState::kComplete:
            return HxDBOpenFailure::kNone;
        case HxDBFileState::kEmpty:
            if (!HxDBConstructorTable(connection).Create()) {
                return HxDBOpenFailure::kSchemaNotWritten;
            }
            if (created != nullptr) {
                *created = true;
            }
            return HxDBOpenFailure::kNone;
        case HxDBFileState::kIncomplete:
            return updater.Repair() ? HxDBOpenFailure::kNone : HxDBOpenFailure::kRepairFailed;
        case HxDBFileState::kNewer:
            return HxDBOpenFailure::kNewerVersion;
        case HxDBFileState::kForeign:
            return HxDBOpenFailure::kForeignDatabase;
        case HxDBFileState::kNotADatabase:
            return HxDBOpenFailure::kNotADatabase;
        case HxDBFileState::kDamaged:
            return HxDBOpenFailure::kDamaged;
        case HxDBFileState::kInUse:
            return HxDBOpenFailure::kInUse;
        case HxDBFileState::kUnreadable:
            break;
    }
    return HxDBOpenFailure::kCannotRead;
}

// Readers pass a writer of another program in a file with a write-ahead log, so only taking
// the write lock (and giving it back at once) tells a file that another program holds from one
// this program may use; the busy time-out bounds the wait.
HxDBOpenFailure HxDataBaseManager::ProbeWriteLock() {
    const XpSharedPtr<SQLiteDB::SQLiteConnection> connection = core_->GetConnection();
    if (!connection) {
        return HxDBOpenFailure::kCannotOpen;
    }
    try {
        connection->Execute("BEGIN IMMEDIATE");
        connection->Execute("ROLLBACK");
        return HxDBOpenFailure::kNone;
    } catch (const SQLiteDB::SQLiteException& exception) {
        switch (exception.GetCode() & 0xFF) {
            case SQLITE_BUSY:
            case SQLITE_LOCKED:
                return HxDBOpenFailure::kInUse;
            case SQLITE_READONLY:
                return HxDBOpenFailure::kReadOnly;
            default:
                return HxDBOpenFailure::kCannotRead;
        }
    }
}

HxDBOpenFailure HxDataBaseManager::QuickCheck() {
    const XpSharedPtr<SQLiteDB::SQLiteConnection> connection = core_->GetConnection();
    if (!connection || quickCheckMilliseconds_ <= 0) {
        return HxDBOpenFailure::kNone;
    }
    // A watch interrupts the check at the limit: the check of a table's pages is one step of
    // SQLite's program, which only an interrupt from another thread cuts short.
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    sqlite3* const handle = connection->GetHandle();
    std::jthread watch([&] {
        std::unique_lock<std::mutex> held(lock);
        if (!changed.wait_for(held, std::chrono::milliseconds(quickCheckMilliseconds_),
                              [&] { return done; })) {
            sqlite3_interrupt(handle);
        }
    });
    const auto finish = [&] {
        {
            const std::lock_guard<std::mutex> held(lock);
            done = true;
        }
        changed.notify_all();
        if (watch.joinable()) {
            watch.join();
        }
    };
    HxDBOpenFailure result = HxDBOpenFailure::kNone;
    try {
        SQLiteDB::SQLiteRecordset rows = connection->Execute("PRAGMA quick_check");
        finish();
        const char* first = rows.IsAtEnd() ? nullptr : rows.At(0).GetText();
        if (first == nullptr || std::string_view(first) != "ok") {
            result = HxDBOpenFailure::kDamaged;
        }
    } catch (const SQLiteDB::SQLiteException& exception) {
        finish();
        switch (exception.GetCode() & 0xFF) {
            case SQLITE_INTERRUPT:
                break;  // cut: a large file counts as sound
            case SQLITE_CORRUPT:
            case SQLITE_NOTADB:
                result = HxDBOpenFailure::kDamaged;
                break;
            case SQLITE_BUSY:
            case SQLITE_LOCKED:
                result = HxDBOpenFailure::kInUse;
                break;
            default:
                result = HxDBOpenFailure::kCannotRead;
                break;
        }
    }
    return result;
}

bool HxDataBaseManager::SetDamagedFileAside(const XpStringT& path, XpStringT* keptAs) {
    XpStringT folder;
    XpStringT title;
    XpStringT extension;
    XpPathSplit(path, &folder, &title, &extension);
    const XpDateTime now = XpDateTime::GetCurrentTime();
    XpStringT stamp;
    stamp.Format(u"%s-damaged-%04d%02d%02d-%02d%02d%02d", title.GetCStr(), now.GetYear(),
                 now.GetMonth(), now.GetDay(), now.GetHour(), now.GetMinute(), now.GetSecond());
    for (int n = 1; n < 100; ++n) {
        XpStringT name = stamp;
        if (n > 1) {
            name.AppendFormat(u"-%d", n);
        }
        name += extension;
        const XpStringT target = XpPathCombine(folder, name);
        if (XpFileExists(target) || XpFileExists(target + u"-wal")) {
            continue;
        }
        // The name is claimed without replacing anything; the log follows its file.
        if (::renameat2(AT_FDCWD, XpToUtf8(path).c_str(), AT_FDCWD, XpToUtf8(target).c_str(),
                        RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            return false;
        }
        for (const char16_t* suffix : {u"-wal", u"-shm"}) {
            if (XpFileExists(path + suffix)) {
                (void)::renameat2(AT_FDCWD, XpToUtf8(path + suffix).c_str(), AT_FDCWD,
                                  XpToUtf8(target + suffix).c_str(), RENAME_NOREPLACE);
            }
        }
        (void)XpFileDeletePermanently(DBAccessCore::DamageMarkOf(path));
        if (keptAs != nullptr) {
            *keptAs = target;
        }
        return true;
    }
    return false;
}

void HxDataBaseManager::StartThread(const XpSharedPtr<DBAccessCore>& core) {
    if (!thread_) {
        thread_ = std::make_unique<DBAccessThread>(core);
    }
}

bool HxDataBaseManager::ExecuteCommand(HxDBSqlCommand* command, bool asynchronous,
                                       HxDBFailure* failure) {
    if (!thread_) {
        if (failure != nullptr) {
            *failure = HxDBFailure{SQLITE_MISUSE, "the database is not open"};
        }
        return false;
    }
    return asynchronous ? thread_->ExecuteAsync(command) : thread_->ExecuteSync(command, failure);
}

bool HxDataBaseManager::ReadVersion() {
    HxDBCommandRef<HxDBSqlCommandGetDBVersion> command =
        HxDBMakeCommand<HxDBSqlCommandGetDBVersion>();
    if (ExecuteCommand(command.Get(), false) && command->HasRow()) {
        const HxDBInfoData& info = command->GetInfo();
        XpSingleLock lock(&versionLock_);
        version_ = HxDBVersion{info.VersionMajor, info.VersionMinor, info.VersionRevision,
                               info.VersionRelease};
    }
    return true;
}

HxDBVersion HxDataBaseManager::GetVersion() const {
    XpSingleLock lock(&versionLock_);
    return version_;
}

bool HxDataBaseManager::IsSchemaUpdateNeeded() {
    if (!core_ || !core_->GetConnection()) {
        return false;
    }
    return HxDBSchemaUpdater(core_->GetConnection()).IsUpdateNeeded();
}

bool HxDataBaseManager::UpdateSchema() {
    if (!core_ || !core_->GetConnection()) {
        return false;
    }
    const HxDBUpdateResult result = HxDBSchemaUpdater(core_->GetConnection()).Update();
    if (result == HxDBUpdateResult::kUpdated) {
        TuneConnection(true);
        ReadVersion();
    }
    return result == HxDBUpdateResult::kUpdated || result == HxDBUpdateResult::kNotNeeded;
}

bool HxDataBaseManager::Compact() {
    if (!thread_) {
        return false;
    }
    XpSharedPtr<DBAccessCommandRec> record = XpMakeShared<DBAccessCommandRecCompact>();
    return thread_->PostRecordAndWait(record, -1);
}
