/*
 * Keeps a registry-like tree of keys and typed values in an SQLite file and hands out key handles
 * that work on it. A store owns one connection; OpenHive shares a store per path within a process,
 * while OpenFile makes a new one each time. OpenKey and CreateKey walk a path from the root row to
 * a row id, and the handle they fill keeps the store alive and passes that id back for reads,
 * writes and enumeration. Threads that share a store take turns through its mutex, and
 * transactions keep multi-step work consistent against other processes. Results come back as
 * status codes, with exceptions turned into kFailed by Guarded.
 */
#include "host/registry/HostRegistryStore.h"

#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <new>

#include "platform/XpFileError.h"

// Layout of a hive file (user_version 1):
//
//   key(id, parent, name, folded)   one row per key; row 1 is the hive's root (parent NULL).
//                                   Ids are never reused, so a key that was deleted stays
//                                   deleted for every handle that still names it.
//   value(key, name, type, data,    one row per value; type is the Windows type number,
//         folded)                   data the value's bytes as written.
//
// `name` keeps a name as it was first written, `folded` its simple case folding; the
// unique indexes on (parent, folded) and (key, folded) make names case-insensitive. Both
// are UTF-8; an unpaired surrogate (from a file name that was not UTF-8) is written as its
// own three-byte sequence, so that every UTF-16 name comes back unchanged.

namespace {

// How long SQLite keeps retrying a lock held by another connection before a statement fails as
// busy.
constexpr int kBusyTimeoutMs = 5000;
// Must match the row that kSchema inserts: path walks start here, so an empty path means this key.
constexpr int64_t kRootKey = 1;

// Runs inside the write transaction of Open, so the tables, the root row and the version number
// appear together or not at all. Deleting a key cascades to its values but not to its child keys:
// a delete that would leave children behind is refused by the parent reference.
constexpr char kSchema[] =
    "CREATE TABLE key("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER REFERENCES key(id),"
    " name TEXT NOT NULL,"
    " folded TEXT NOT NULL,"
    " UNIQUE(parent, folded));"
    "INSERT INTO key(id, parent, name, folded) VALUES(1, NULL, '', '');"
    "CREATE TABLE value("
    " key INTEGER NOT NULL REFERENCES key(id) ON DELETE CASCADE,"
    " name TEXT NOT NULL,"
    " folded TEXT NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " UNIQUE(key, folded));"
    "PRAGMA user_version = 1;";

// ---- Names -------------------------------------------------------------------------------

void AppendUtf8(UChar32 c, std::string* out) {
    // Surrogates are not filtered out and take the three-byte branch: 0xD800 becomes ED A0 80,
    // which a strict UTF-8 encoder would refuse.
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (c >> 6)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (c >> 12)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (c >> 18)));
        out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// kNo gives the text for a `name` column, kYes the text for a `folded` column and for lookups in
// it.
enum class Fold { kNo, kYes };

std::string ToStored(std::u16string_view text, Fold fold) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        UChar32 c;
        // Joins a surrogate pair into one code point and moves i past both units; an unpaired
        // surrogate comes out as it is.
        U16_NEXT(text.data(), i, text.size(), c);
        if (fold == Fold::kYes) {
            // Simple folding maps one code point to one code point, so "Ä" matches "ä", but "ß"
            // does not match "ss". Stored rows hold the result, so a different folding here would
            // no longer find names already written.
            c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
        }
        AppendUtf8(c, &out);
    }
    return out;
}

// Reads what ToStored wrote; a malformed byte (a file edited by hand) becomes U+FFFD.
std::u16string FromStored(const unsigned char* p, int n) {
    std::u16string out;
    out.reserve(n);
    for (int i = 0; i < n;) {
        const unsigned lead = p[i];
        int len = 0;
        UChar32 c = 0;
        // The smallest code point that needs a sequence of this length. It exposes overlong forms:
        // C0 80 decodes to 0, which is below 0x80, and is rejected.
        UChar32 least = 0;
        if (lead < 0x80) {
            len = 1, c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            len = 2, c = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            len = 3, c = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            len = 4, c = lead & 0x07, least = 0x10000;
        }
        // A stray continuation byte leaves len at 0, and a sequence cut off by the end of the text
        // fails the length test, so the loop below does not read past n.
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            ok = (p[i + k] & 0xC0) == 0x80;
            c = (c << 6) | (p[i + k] & 0x3F);
        }
        // Surrogate values pass this test, as they must for unpaired surrogates to survive the
        // round trip. After a failure only one byte is consumed, so decoding picks up again at the
        // very next byte.
        if (!ok || c < least || c > 0x10FFFF) {
            c = 0xFFFD, len = 1;
        }
        // UTF-16 needs two units from here on: U+1F600 becomes D83D DE00.
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(U16_LEAD(c)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += len;
    }
    return out;
}

// The names of a "\"-separated key path; empty names (doubled, leading or trailing
// separators) are skipped.
std::vector<std::u16string_view> SplitPath(std::u16string_view path) {
    std::vector<std::u16string_view> names;
    while (!path.empty()) {
        const size_t end = path.find(u'\\');
        std::u16string_view name = path.substr(0, end);
        if (!name.empty()) {
            names.push_back(name);
        }
        if (end == std::u16string_view::npos) {
            break;
        }
        path.remove_prefix(end + 1);
    }
    return names;
}

// ---- SQLite helpers ----------------------------------------------------------------------

class Statement {
  public:
    // A failed prepare is not reported here; it leaves stmt_ null and surfaces as SQLITE_ERROR
    // from Step, so callers need only check that one result.
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            stmt_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return stmt_ != nullptr; }
    // Parameter numbers start at 1. One failed bind clears ok_ for good, which stops Step from
    // running the statement with a missing parameter.
    void Bind(int i, int64_t v) { ok_ &= sqlite3_bind_int64(stmt_, i, v) == SQLITE_OK; }
    void Bind(int i, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary from ToStored may be gone
        // by the time Step runs.
        ok_ &= sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT) == SQLITE_OK;
    }
    void BindBlob(int i, std::span<const uint8_t> data) {
        // A zero-length blob, never NULL, for empty data.
        ok_ &= (data.empty() ? sqlite3_bind_zeroblob(stmt_, i, 0)
                             : sqlite3_bind_blob64(stmt_, i, data.data(), data.size(),
                                                   SQLITE_TRANSIENT)) == SQLITE_OK;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() {
        if (!stmt_ || !ok_) {
            return SQLITE_ERROR;
        }
        return sqlite3_step(stmt_);
    }
    int64_t Int64(int col) const { return sqlite3_column_int64(stmt_, col); }
    std::u16string Name(int col) const {
        // Column pointers last only until the next Step or the end of the statement, hence the
        // copy. The text is fetched before its length because the fetch may convert the value and
        // change the byte count.
        const auto* p = sqlite3_column_text(stmt_, col);
        return p ? FromStored(p, sqlite3_column_bytes(stmt_, col)) : std::u16string();
    }
    std::vector<uint8_t> Blob(int col) const {
        // SQLite returns a null pointer for a zero-length blob too, so empty data correctly comes
        // back as an empty vector.
        const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, col));
        return p ? std::vector<uint8_t>(p, p + sqlite3_column_bytes(stmt_, col))
                 : std::vector<uint8_t>();
    }

  private:
    sqlite3_stmt* stmt_ = nullptr;
    bool ok_ = true;
};

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A transaction that rolls back unless committed. kWrite takes the write lock at once, so
// that a writer waits (busy time-out) instead of failing when it upgrades a read.
class Transaction {
  public:
    enum Kind { kRead, kWrite };
    // A plain BEGIN takes no lock yet; the snapshot is fixed by the first read that follows. If
    // BEGIN fails, open_ is false and the destructor has nothing to roll back, so callers must
    // check Open first.
    Transaction(sqlite3* db, Kind kind)
        : db_(db), open_(Exec(db, kind == kWrite ? "BEGIN IMMEDIATE" : "BEGIN")) {}
    ~Transaction() {
        if (open_) {
            Exec(db_, "ROLLBACK");
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool Open() const { return open_; }
    bool Commit() {
        // A COMMIT that fails, for instance because the file is busy, can leave the transaction
        // running. open_ then stays true and the destructor rolls it back.
        open_ = !Exec(db_, "COMMIT");
        return !open_;
    }

  private:
    sqlite3* db_;
    bool open_;
};

HostRegistryStatus StatusOf(int rc) {
    // The low byte is the primary result code; extended codes add detail above it.
    // SQLITE_READONLY_DBMOVED is 1032, and 1032 & 0xFF is 8, SQLITE_READONLY.
    switch (rc & 0xFF) {
        case SQLITE_OK:
        case SQLITE_DONE:
        case SQLITE_ROW:
            return HostRegistryStatus::kOk;
        case SQLITE_READONLY:
            return HostRegistryStatus::kReadOnly;
        default:
            return HostRegistryStatus::kFailed;
    }
}

// The child of `parent` named `folded`, 0 when there is none, -1 on failure.
int64_t FindChild(sqlite3* db, int64_t parent, const std::string& folded) {
    Statement st(db, "SELECT id FROM key WHERE parent = ?1 AND folded = ?2");
    st.Bind(1, parent);
    st.Bind(2, folded);
    // One row at most can match, because (parent, folded) is unique. Zero is free to mean "none"
    // since new ids are handed out above the root's 1.
    switch (st.Step()) {
        case SQLITE_ROW:
            return st.Int64(0);
        case SQLITE_DONE:
            return 0;
        default:
            return -1;
    }
}

bool KeyExists(sqlite3* db, int64_t id) {
    Statement st(db, "SELECT 1 FROM key WHERE id = ?1");
    st.Bind(1, id);
    // A failed query also counts as "does not exist".
    return st.Step() == SQLITE_ROW;
}

// ---- Files -------------------------------------------------------------------------------

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    // An unset variable and an empty one look the same to callers.
    return v ? std::string(v) : std::string();
}

std::string HomeFolder() {
    std::string home = Env("HOME");
    if (!home.empty()) {
        return home;
    }
    struct passwd pw;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // getpwuid_r returns 0 even when the user has no entry, so `found` must be tested as well.
    // pw_dir points into `buffer` and is copied into the returned string before the buffer goes
    // away.
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
        return found->pw_dir;
    }
    return {};
}

// Creates the folder and its missing parents (owner-only, as settings folders are).
bool MakeFolders(const std::string& folder) {
    // Tries each prefix that ends at a slash or at the end of the text: "/a/b" makes "/a", then
    // "/a/b". Starting at 1 skips the leading slash, which would give an empty name.
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/') {
            continue;
        }
        const std::string part = folder.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && XpResultFromErrno(errno) != kXpErrAlreadyExists) {
            return false;
        }
    }
    // mkdir reports "already exists" for a plain file as well, so the final check confirms that
    // the path really is a folder.
    struct stat st;
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The weak pointer lets a store close once its last user drops it. The pid marks who opened it: an
// SQLite connection must not be carried across fork, so a child process opens its own.
struct CachedStore {
    std::weak_ptr<HostRegistryStore> store;
    pid_t pid = 0;
};

template <typename F>
HostRegistryStatus Guarded(F&& body) noexcept {
    // Since the function is noexcept, an exception that got past this block would end the process.
    // Locks and transactions inside the body are released by their destructors on the way out.
    try {
        return body();
    } catch (...) {  // allocation failures must not leave this layer
        return HostRegistryStatus::kFailed;
    }
}

}  // namespace

// ---- HostRegistryStore -------------------------------------------------------------------

HostRegistryStore::HostRegistryStore(sqlite3* db, bool readOnly) : db_(db), readOnly_(readOnly) {}

HostRegistryStore::~HostRegistryStore() {
    // Runs when the last shared pointer goes, including those held by key handles. A null
    // connection is accepted.
    sqlite3_close_v2(db_);
}

std::string HostRegistryStore::HivePath(HostRegistryHive hive) {
    const std::string dir = Env("ORV_REGISTRY_DIR");
    if (hive == HostRegistryHive::kMachine) {
        // For the machine hive the variable naming a file wins over the one naming a folder. With
        // the folder set to /tmp/t and no file given, the hives are /tmp/t/machine.db and
        // /tmp/t/user.db.
        std::string file = Env("ORV_MACHINE_REGISTRY");
        if (!file.empty()) {
            return file;
        }
        if (!dir.empty()) {
            return dir + "/machine.db";
        }
        return "/etc/xdg/Kivo Corporation/registry.db";
    }
    if (!dir.empty()) {
        return dir + "/user.db";
    }
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/') {  // a relative XDG path is to be ignored
        const std::string home = HomeFolder();
        // An empty path tells OpenHive that there is nowhere to keep the user hive, and it fails.
        if (home.empty()) {
            return {};
        }
        config = home + "/.config";
    }
    return config + "/Kivo Corporation/registry.db";
}

HostRegistryStatus HostRegistryStore::OpenHive(HostRegistryHive hive,
                                               std::shared_ptr<HostRegistryStore>* store) {
    return Guarded([&] {
        store->reset();
        const std::string path = HivePath(hive);
        if (path.empty()) {
            return HostRegistryStatus::kFailed;
        }
        // The machine hive is opened read-only, so it is never created here and a missing file is
        // reported as kNotFound.
        const auto access = hive == HostRegistryHive::kMachine ? HostRegistryAccess::kRead
                                                               : HostRegistryAccess::kReadWrite;
        static std::mutex cacheMutex;
        static std::map<std::string, CachedStore> cache;
        // Held across Open as well, so that two threads asking for the same hive at once end up
        // with one store instead of two connections.
        std::lock_guard lock(cacheMutex);
        // The access mode is part of the key, so a read-only store is not handed to a caller that
        // needs to write to the same path.
        const std::string cacheKey = path + (access == HostRegistryAccess::kRead ? "\nr" : "\nw");
        auto it = cache.find(cacheKey);
        if (it != cache.end() && it->second.pid == getpid()) {
            *store = it->second.store.lock();
            if (*store) {
                return HostRegistryStatus::kOk;
            }
        }
        const HostRegistryStatus status =
            Open(path, access, hive == HostRegistryHive::kUser, store);
        // Failures are not remembered, so the next call tries again. A success replaces an entry
        // that has expired or was inherited from a parent process.
        if (status == HostRegistryStatus::kOk) {
            cache[cacheKey] = CachedStore{*store, getpid()};
        }
        return status;
    });
}

HostRegistryStatus HostRegistryStore::OpenFile(const std::string& path, HostRegistryAccess access,
                                               std::shared_ptr<HostRegistryStore>* store) {
    return Guarded([&] {
        store->reset();
        // No folders are created on this route, so opening for writing fails when the file's
        // folder is missing.
        return Open(path, access, false, store);
    });
}

HostRegistryStatus HostRegistryStore::Open(const std::string& path, HostRegistryAccess access,
                                           bool createFolder,
                                           std::shared_ptr<HostRegistryStore>* store) {
    const bool readOnly = access == HostRegistryAccess::kRead;
    struct stat st;
    // SQLite would report a missing file only as a general failure to open; checking first lets
    // the caller tell "no such hive" from an error.
    if (readOnly && stat(path.c_str(), &st) != 0) {
        return XpResultFromErrno(errno) == kXpErrFileNotFound ? HostRegistryStatus::kNotFound
                                                              : HostRegistryStatus::kFailed;
    }
    if (createFolder && !readOnly) {
        const size_t slash = path.rfind('/');
        // A bare file name has no folder to make, and a slash at position 0 means the file sits
        // directly in the root folder.
        if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) {
            return HostRegistryStatus::kFailed;
        }
    }
    sqlite3* db = nullptr;
    // NOMUTEX turns off SQLite's own locking of the connection, so every use of db_ after opening
    // has to happen under mutex_.
    const int flags =
        (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
        SQLITE_OPEN_NOMUTEX;
    // SQLite usually returns a handle even when opening fails, and it must still be closed.
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return HostRegistryStatus::kFailed;
    }
    // From here the store owns the connection, and an early return closes it.
    std::shared_ptr<HostRegistryStore> opened(new HostRegistryStore(db, readOnly));
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Foreign keys are off by default for each connection, and the setting is ignored inside a
    // transaction, so it must come before one begins. Cascading deletes and SetValue's detection
    // of deleted keys depend on it.
    if (!Exec(db, "PRAGMA foreign_keys = ON")) {
        return HostRegistryStatus::kFailed;
    }
    if (!readOnly) {
        // A hive that another process has open may refuse the switch; it then keeps its
        // rollback journal, which shares just as well, only with less concurrency.
        Exec(db, "PRAGMA journal_mode = WAL");
        // With a write-ahead log this skips a disk sync on most commits: a power cut may lose the
        // latest ones but does not corrupt the file. Neither of these two settings can be changed
        // once a transaction is open.
        Exec(db, "PRAGMA synchronous = NORMAL");
    }
    // When two processes create the same hive at once, the second waits here and then reads
    // version 1, so the layout is made only once. Declared after `opened`, so on failure it rolls
    // back before the connection closes.
    Transaction tx(db, readOnly ? Transaction::kRead : Transaction::kWrite);
    // Stays -1 when the transaction did not start or the version could not be read, for instance
    // because the file is not a database.
    int64_t version = -1;
    if (tx.Open()) {
        Statement st(db, "PRAGMA user_version");
        if (st.Step() == SQLITE_ROW) {
            version = st.Int64(0);
        }
    }
    if (version < 0) {
        return HostRegistryStatus::kFailed;
    }
    if (version == 0) {
        // A new file: give it the layout. A read-only file without it is not a hive.
        if (readOnly || !Exec(db, kSchema)) {
            return HostRegistryStatus::kFailed;
        }
    }
    if (!tx.Commit()) {
        return HostRegistryStatus::kFailed;
    }
    *store = std::move(opened);
    return HostRegistryStatus::kOk;
}

// The caller must hold mutex_ and have a transaction open, so that the lookups for all levels see
// the same tree. `id` is written only on success.
HostRegistryStatus HostRegistryStore::FindKeyLocked(std::u16string_view path, int64_t* id) {
    int64_t current = kRootKey;
    for (std::u16string_view name : SplitPath(path)) {
        current = FindChild(db_, current, ToStored(name, Fold::kYes));
        if (current <= 0) {
            return current == 0 ? HostRegistryStatus::kNotFound : HostRegistryStatus::kFailed;
        }
    }
    *id = current;
    return HostRegistryStatus::kOk;
}

HostRegistryStatus HostRegistryStore::OpenKey(std::u16string_view path, HostRegistryAccess access,
                                              HostRegistryKey* key) {
    return Guarded([&] {
        if (access == HostRegistryAccess::kReadWrite && readOnly_) {
            return HostRegistryStatus::kReadOnly;
        }
        // Taken before the transaction and therefore released after it. Transactions do not nest
        // on one connection, so a second thread must not begin its own while this one is open.
        std::lock_guard lock(mutex_);
        // Never committed: the rollback at the end just drops the snapshot, as nothing was
        // written.
        Transaction tx(db_, Transaction::kRead);
        int64_t id = 0;
        HostRegistryStatus status =
            tx.Open() ? FindKeyLocked(path, &id) : HostRegistryStatus::kFailed;
        if (status != HostRegistryStatus::kOk) {
            return status;
        }
        key->store_ = shared_from_this();
        key->id_ = id;
        key->access_ = access;
        return HostRegistryStatus::kOk;
    });
}

HostRegistryStatus HostRegistryStore::CreateKey(std::u16string_view path, HostRegistryKey* key) {
    return Guarded([&] {
        if (readOnly_) {
            return HostRegistryStatus::kReadOnly;
        }
        std::lock_guard lock(mutex_);
        // The write lock is needed before the first lookup; otherwise another process could add
        // the same key between FindChild and the insert.
        Transaction tx(db_, Transaction::kWrite);
        if (!tx.Open()) {
            return HostRegistryStatus::kFailed;
        }
        int64_t current = kRootKey;
        for (std::u16string_view name : SplitPath(path)) {
            const std::string folded = ToStored(name, Fold::kYes);
            int64_t child = FindChild(db_, current, folded);
            if (child < 0) {
                return HostRegistryStatus::kFailed;
            }
            if (child == 0) {
                Statement insert(db_, "INSERT INTO key(parent, name, folded) VALUES(?1, ?2, ?3)");
                insert.Bind(1, current);
                insert.Bind(2, ToStored(name, Fold::kNo));
                insert.Bind(3, folded);
                const int rc = insert.Step();
                if (rc != SQLITE_DONE) {
                    // Leaving here rolls back the levels already inserted, so a failed call does
                    // not leave half a path behind.
                    return StatusOf(rc);
                }
                // The row id is kept per connection, and mutex_ keeps another thread's insert from
                // replacing it.
                child = sqlite3_last_insert_rowid(db_);
            }
            current = child;
        }
        // The handle is filled only after the commit, so it cannot name a row that was rolled
        // back.
        if (!tx.Commit()) {
            return HostRegistryStatus::kFailed;
        }
        key->store_ = shared_from_this();
        key->id_ = current;
        key->access_ = HostRegistryAccess::kReadWrite;
        return HostRegistryStatus::kOk;
    });
}

HostRegistryStatus HostRegistryStore::DeleteKeyTree(std::u16string_view path) {
    return Guarded([&] {
        if (readOnly_) {
            return HostRegistryStatus::kReadOnly;
        }
        // Such a path names the root, which must stay because each lookup starts from it.
        if (SplitPath(path).empty()) {
            return HostRegistryStatus::kInvalidName;
        }
        std::lock_guard lock(mutex_);
        Transaction tx(db_, Transaction::kWrite);
        int64_t id = 0;
        HostRegistryStatus status =
            tx.Open() ? FindKeyLocked(path, &id) : HostRegistryStatus::kFailed;
        if (status != HostRegistryStatus::kOk) {
            return status;
        }
        // Values go with their keys (ON DELETE CASCADE); the keys of the tree in one statement.
        // UNION keeps each key once, so that a damaged file whose keys lead back to a key of
        // the tree ends the walk instead of growing it for ever.
        Statement del(db_,
                      "WITH RECURSIVE tree(id) AS ("
                      " SELECT ?1 UNION SELECT key.id FROM key JOIN tree ON key.parent = tree.id)"
                      " DELETE FROM key WHERE id IN tree");
        // The parent reference is checked when the statement ends, so rows of the tree may go in
        // any order. Deleting them one by one would have to start at the deepest keys.
        del.Bind(1, id);
        const int rc = del.Step();
        if (rc != SQLITE_DONE) {
            return StatusOf(rc);
        }
        return tx.Commit() ? HostRegistryStatus::kOk : HostRegistryStatus::kFailed;
    });
}

HostRegistryStatus HostRegistryStore::GetValue(int64_t key, std::u16string_view name,
                                               HostRegistryValue* value) {
    // A single statement sees one consistent state by itself, so no transaction is opened. A
    // missing value and a deleted key both give kNotFound.
    std::lock_guard lock(mutex_);
    Statement st(db_, "SELECT type, data FROM value WHERE key = ?1 AND folded = ?2");
    st.Bind(1, key);
    st.Bind(2, ToStored(name, Fold::kYes));
    switch (st.Step()) {
        case SQLITE_ROW:
            value->type = static_cast<uint32_t>(st.Int64(0));
            value->data = st.Blob(1);
            return HostRegistryStatus::kOk;
        case SQLITE_DONE:
            return HostRegistryStatus::kNotFound;
        default:
            return HostRegistryStatus::kFailed;
    }
}

HostRegistryStatus HostRegistryStore::SetValue(int64_t key, std::u16string_view name, uint32_t type,
                                               std::span<const uint8_t> data) {
    std::lock_guard lock(mutex_);
    // An existing value keeps its name as first written and its place in the enumeration.
    Statement st(
        db_,
        "INSERT INTO value(key, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
        " ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
    st.Bind(1, key);
    st.Bind(2, ToStored(name, Fold::kNo));
    st.Bind(3, ToStored(name, Fold::kYes));
    // Widened as unsigned, so 0xFFFFFFFF is stored as 4294967295 and not as -1, and GetValue's
    // cast restores it.
    st.Bind(4, static_cast<int64_t>(type));
    st.BindBlob(5, data);
    const int rc = st.Step();
    // A clash of names is handled by the upsert and no bound column is NULL, which leaves the
    // reference to the key as the constraint that can fail.
    if ((rc & 0xFF) == SQLITE_CONSTRAINT) {  // the key's row is gone
        return HostRegistryStatus::kNotFound;
    }
    return StatusOf(rc);
}

HostRegistryStatus HostRegistryStore::DeleteValue(int64_t key, std::u16string_view name) {
    std::lock_guard lock(mutex_);
    Statement st(db_, "DELETE FROM value WHERE key = ?1 AND folded = ?2");
    st.Bind(1, key);
    st.Bind(2, ToStored(name, Fold::kYes));
    const int rc = st.Step();
    if (rc != SQLITE_DONE) {
        return StatusOf(rc);
    }
    // Deleting nothing is still a success for SQLite, so the row count decides. It belongs to the
    // connection and must be read before the lock is released.
    return sqlite3_changes(db_) > 0 ? HostRegistryStatus::kOk : HostRegistryStatus::kNotFound;
}

HostRegistryStatus HostRegistryStore::EnumNames(int64_t key, bool subKeys,
                                                std::vector<std::u16string>* names) {
    std::lock_guard lock(mutex_);
    // Keeps the list and the KeyExists check below on the same snapshot, so a key deleted in
    // between by another process cannot give a mixed answer.
    Transaction tx(db_, Transaction::kRead);
    if (!tx.Open()) {
        return HostRegistryStatus::kFailed;
    }
    std::vector<std::u16string> found;
    {
        // Subkeys come in byte order of their folded names. Values come in the order they were
        // first added, since an update keeps its row.
        Statement st(db_, subKeys ? "SELECT name FROM key WHERE parent = ?1 ORDER BY folded"
                                  : "SELECT name FROM value WHERE key = ?1 ORDER BY rowid");
        st.Bind(1, key);
        int rc;
        while ((rc = st.Step()) == SQLITE_ROW) {
            found.push_back(st.Name(0));
        }
        if (rc != SQLITE_DONE) {
            return HostRegistryStatus::kFailed;
        }
    }
    // No rows can mean an empty key or a deleted one. Only this case needs the extra query,
    // because a row found already proves that the key was there.
    if (found.empty() && !KeyExists(db_, key)) {
        return HostRegistryStatus::kNotFound;
    }
    *names = std::move(found);
    return HostRegistryStatus::kOk;
}

// ---- HostRegistryKey ---------------------------------------------------------------------

HostRegistryStatus HostRegistryKey::GetValue(std::u16string_view name,
                                             HostRegistryValue* value) const {
    // A handle with no store behaves like one whose key was deleted.
    if (!store_) {
        return HostRegistryStatus::kNotFound;
    }
    // The store's value and enumeration methods allocate without catching, so the handle adds the
    // guard around them.
    return Guarded([&] { return store_->GetValue(id_, name, value); });
}

HostRegistryStatus HostRegistryKey::SetValue(std::u16string_view name, uint32_t type,
                                             std::span<const uint8_t> data) const {
    if (!store_) {
        return HostRegistryStatus::kNotFound;
    }
    // The handle's own access counts, not the store's: a key opened with kRead refuses writes even
    // when its store is writable.
    if (access_ != HostRegistryAccess::kReadWrite) {
        return HostRegistryStatus::kReadOnly;
    }
    return Guarded([&] { return store_->SetValue(id_, name, type, data); });
}

HostRegistryStatus HostRegistryKey::DeleteValue(std::u16string_view name) const {
    if (!store_) {
        return HostRegistryStatus::kNotFound;
    }
    if (access_ != HostRegistryAccess::kReadWrite) {
        return HostRegistryStatus::kReadOnly;
    }
    return Guarded([&] { return store_->DeleteValue(id_, name); });
}

HostRegistryStatus HostRegistryKey::EnumSubKeys(std::vector<std::u16string>* names) const {
    if (!store_) {
        return HostRegistryStatus::kNotFound;
    }
    // The list is replaced only on success; after an error the caller's vector is unchanged.
    return Guarded([&] { return store_->EnumNames(id_, true, names); });
}

HostRegistryStatus HostRegistryKey::EnumValues(std::vector<std::u16string>* names) const {
    if (!store_) {
        return HostRegistryStatus::kNotFound;
    }
    return Guarded([&] { return store_->EnumNames(id_, false, names); });
}
