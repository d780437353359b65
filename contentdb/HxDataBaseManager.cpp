#include "contentdb/HxDataBaseManager.h"

#include <utility>

#include "contentdb/DBAccessCommandRec.h"
#include "contentdb/HxDBSchema.h"
#include "contentdb/HxDBSqlCommand.h"
#include "platform/XpFileOperations.h"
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
    core_ = XpSharedPtr<DBAccessCore>(new DBAccessCore(path));

    const bool existed = XpFileExists(path);
    if (existed) {
        if (XpFileIsReadOnly(path)) {
            return Fail(HxDBOpenFailure::kReadOnly);
        }
        if (!core_->Open()) {
            return Fail(HxDBOpenFailure::kCannotOpen);
        }
    } else if (!core_->IsOpenable()) {
        return Fail(HxDBOpenFailure::kCannotOpen);
    }

    const HxDBOpenFailure failure = PrepareFile(created);
    if (failure != HxDBOpenFailure::kNone) {
        Fail(failure);
        if (failure == HxDBOpenFailure::kSchemaNotWritten && !existed) {
            // Nothing of a file that this call made is left behind.
            (void)XpFileDeletePermanently(path);
        }
        return false;
    }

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
        case HxDBFileState::kNotADatabase:
            break;
    }
    return HxDBOpenFailure::kNotADatabase;
}

void HxDataBaseManager::StartThread(const XpSharedPtr<DBAccessCore>& core) {
    if (!thread_) {
        thread_ = std::make_unique<DBAccessThread>(core);
    }
}

bool HxDataBaseManager::ExecuteCommand(HxDBSqlCommand* command, bool asynchronous) {
    if (!thread_) {
        return false;
    }
    return asynchronous ? thread_->ExecuteAsync(command) : thread_->ExecuteSync(command);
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
        ReadVersion();
    }
    return result == HxDBUpdateResult::kUpdated || result == HxDBUpdateResult::kNotNeeded;
}

bool HxDataBaseManager::Compact() {
    if (!thread_) {
        return false;
    }
    XpSharedPtr<DBAccessCommandRec> record(new DBAccessCommandRecCompact);
    return thread_->PostRecordAndWait(record, -1);
}
