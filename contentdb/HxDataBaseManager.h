// The content database as the rest of the system sees it: opens or creates the database file,
// checks and repairs it, starts the database thread over its connection, migrates the schema on
// request, caches the version stored in the file, and runs SQL command objects on the worker,
// waiting for them or not. Open, IsSchemaUpdateNeeded and UpdateSchema run on the opening thread
// at start-up, before other threads submit work; ExecuteCommand, ReadVersion, GetVersion and
// Compact are safe from any thread but the database thread itself. The destructor stops the
// worker (an exit record at the front of the queue), joins it and closes the connection.
#pragma once

#include <cstdint>
#include <memory>

#include "contentdb/DBAccessCore.h"
#include "contentdb/DBAccessThread.h"
#include "contentdb/HxPathConverter.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class HxDBSqlCommand;

struct HxDBVersion {
    int32_t major = 0;
    int32_t minor = 0;
    int32_t revision = 0;
    int32_t release = 0;
};

// Why the last Open failed.
enum class HxDBOpenFailure {
    kNone,
    kReadOnly,          // the file (when it exists) or its folder: its owner may not write it
    kCannotOpen,        // SQLite could not open or create the file
    kNotADatabase,      // SQLite says the file is no database (SQLITE_NOTADB)
    kForeignDatabase,   // an SQLite database that holds none of our tables
    kDamaged,           // an SQLite database whose pages are malformed, or marked so by a command
    kInUse,             // another program holds it locked beyond the busy time-out
    kCannotRead,        // it could not be read (I/O error, permission, memory)
    kNewerVersion,      // made by a newer program: left untouched
    kSchemaNotWritten,  // a new or empty file whose tables could not be written (removed if new)
    kRepairFailed,      // a half-created file that could not be completed
    kWorkerNotStarted,  // the database thread could not be started
};

class HxDataBaseManager {
  public:
    HxDataBaseManager();
    virtual ~HxDataBaseManager();
    HxDataBaseManager(const HxDataBaseManager&) = delete;
    HxDataBaseManager& operator=(const HxDataBaseManager&) = delete;

    // Sets the process-wide path converter, then opens the database file at `path` (creating it
    // with the schema when it is missing or empty, completing it when it was left half created),
    // starts the worker and reads the version. `created` (may be null) tells whether a new
    // schema was written. False, with the file as it was, on any failure (GetOpenFailure says
    // which); a file that is read-only, no database, or newer than this program is not changed.
    [[nodiscard]] bool Open(const XpSharedPtr<IHxPathConverter>& converter, const XpStringT& path,
                            bool* created);
    HxDBOpenFailure GetOpenFailure() const { return openFailure_; }

    // A file found damaged (kDamaged) is set aside for a new one: renamed, with its log, beside
    // itself to "<title>-damaged-<YYYYMMDD-HHMMSS>[-n]<extension>" (never replacing a file) and
    // its damage mark removed. `keptAs` (may be null) receives the new name. False, with the
    // files as they were, when the rename failed.
    [[nodiscard]] static bool SetDamagedFileAside(const XpStringT& path, XpStringT* keptAs);

    // How long the quick check of an existing file at Open may run before it is cut (the file
    // then counts as sound; a command that meets damage later marks it for the next open);
    // 0 skips the check. A library of some 15,000 pictures is checked whole on a desktop
    // machine; a larger one in part, so that the check adds under a tenth to the start's
    // database work (the open and one reading of every row).
    static constexpr int kDefaultQuickCheckMilliseconds = 10;
    void SetQuickCheckLimit(int milliseconds) { quickCheckMilliseconds_ = milliseconds; }

    // Creates the worker over the core when there is none yet.
    void StartThread(const XpSharedPtr<DBAccessCore>& core);

    // Asynchronous: queued at the back, true at once (the record holds its own reference).
    // Synchronous: queued at the front, waits, and gives the record's result: false when a
    // statement of the tree failed and the tree was rolled back. False without a worker.
    // `failure` (may be null) says why a synchronous run failed.
    [[nodiscard]] bool ExecuteCommand(HxDBSqlCommand* command, bool asynchronous,
                                      HxDBFailure* failure = nullptr);

    // Reads the version row on the worker into the cache (unchanged when that fails).
    bool ReadVersion();
    HxDBVersion GetVersion() const;

    // Whether the file's version is below the program's, read directly on the connection.
    bool IsSchemaUpdateNeeded();
    // Migrates the file in one transaction; true when it is at the current version afterwards.
    // A failed migration leaves the file as it was and returns false.
    [[nodiscard]] bool UpdateSchema();
    // Compacts the file ("VACUUM") on the worker; false when that failed.
    [[nodiscard]] bool Compact();

    // How long a statement waits for a lock that another program holds on the file before it
    // fails as "database is locked" (SQLITE_BUSY); applied at the next Open.
    static constexpr int kDefaultBusyTimeoutMilliseconds = 5000;
    void SetBusyTimeout(int milliseconds) { busyTimeoutMilliseconds_ = milliseconds; }

    // The worker, for the posters of enumerations; null before a successful Open.
    DBAccessThread* GetAccessThread() const { return thread_.get(); }

  private:
    // Checks the opened file and creates, repairs or refuses it.
    HxDBOpenFailure PrepareFile(bool* created);
    // Whether the write lock can be taken within the busy time-out.
    HxDBOpenFailure ProbeWriteLock();
    // SQLite's quick check of the whole file, interrupted at the limit by a watch thread:
    // kDamaged when it reports anything but "ok".
    HxDBOpenFailure QuickCheck();
    [[nodiscard]] bool Fail(HxDBOpenFailure failure);
    void Shutdown();
    // Sets the connection's busy time-out and synchronous level, and writes a file of the
    // current version with a write-ahead log (see the source for what a power cut may cost).
    void TuneConnection(bool currentVersion);

    std::unique_ptr<DBAccessThread> thread_;
    XpSharedPtr<DBAccessCore> core_;
    mutable XpCriticalSection versionLock_;  // guards version_
    HxDBVersion version_;
    HxDBOpenFailure openFailure_ = HxDBOpenFailure::kNone;
    int busyTimeoutMilliseconds_ = kDefaultBusyTimeoutMilliseconds;
    int quickCheckMilliseconds_ = kDefaultQuickCheckMilliseconds;
};
