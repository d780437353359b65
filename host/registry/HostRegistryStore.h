// The settings store that stands in for the Windows registry. It stands on SQLite: one
// database file per hive (the user's, and the machine's, which is only read), holding a
// tree of keys and, in each key, values made of a Windows type number and its bytes.
// Key and value names compare without regard to case (Unicode simple case folding); key
// paths separate their names with "\". Several processes share a hive (WAL journal and a
// busy time-out). Every function is safe from any thread and reports failures by status,
// never by exception. A process made by fork opens its own stores and keys. Failed system calls
// are read through the platform's one errno table (platform/XpFileError.h).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

enum class HostRegistryHive { kUser, kMachine };
enum class HostRegistryAccess { kRead, kReadWrite };

enum class HostRegistryStatus {
    kOk,
    kNotFound,     // no such key or value (also: the key was deleted meanwhile)
    kReadOnly,     // a write to the machine hive or through a key opened for reading
    kInvalidName,  // the hive root itself where a key below it is needed
    kFailed,       // the database could not be opened, read or written
};

// Value types, with the numbers of the Windows registry. Other numbers are stored as given.
constexpr uint32_t kHostRegSz = 1;
constexpr uint32_t kHostRegExpandSz = 2;
constexpr uint32_t kHostRegBinary = 3;
constexpr uint32_t kHostRegDword = 4;

struct HostRegistryValue {
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

class HostRegistryStore;

// An open key: its hive, its row and the access it was opened with. Copies refer to the
// same key. Enumerations list sub-keys by name (without regard to case) and values in the
// order in which they were first written.
class HostRegistryKey {
  public:
    bool IsOpen() const { return store_ != nullptr; }
    HostRegistryAccess GetAccess() const { return access_; }

    [[nodiscard]] HostRegistryStatus GetValue(std::u16string_view name,
                                              HostRegistryValue* value) const;
    [[nodiscard]] HostRegistryStatus SetValue(std::u16string_view name, uint32_t type,
                                              std::span<const uint8_t> data) const;
    [[nodiscard]] HostRegistryStatus DeleteValue(std::u16string_view name) const;
    [[nodiscard]] HostRegistryStatus EnumSubKeys(std::vector<std::u16string>* names) const;
    [[nodiscard]] HostRegistryStatus EnumValues(std::vector<std::u16string>* names) const;

  private:
    friend class HostRegistryStore;
    std::shared_ptr<HostRegistryStore> store_;
    int64_t id_ = 0;
    HostRegistryAccess access_ = HostRegistryAccess::kRead;
};

class HostRegistryStore : public std::enable_shared_from_this<HostRegistryStore> {
  public:
    // The hive's database, shared by everything in this process that opens the same file.
    // The user hive (and its folder) is created when missing; the machine hive is only read
    // and is kNotFound when its file does not exist.
    [[nodiscard]] static HostRegistryStatus OpenHive(HostRegistryHive hive,
                                                     std::shared_ptr<HostRegistryStore>* store);
    // A store file of this layout at any path, for tools and for tests that prepare a
    // machine hive. kReadWrite creates the file (not its folder) when missing.
    [[nodiscard]] static HostRegistryStatus OpenFile(const std::string& path,
                                                     HostRegistryAccess access,
                                                     std::shared_ptr<HostRegistryStore>* store);
    // The file of a hive, from ORV_MACHINE_REGISTRY, ORV_REGISTRY_DIR, XDG_CONFIG_HOME, HOME.
    static std::string HivePath(HostRegistryHive hive);

    // An existing key; the empty path is the hive's root.
    [[nodiscard]] HostRegistryStatus OpenKey(std::u16string_view path, HostRegistryAccess access,
                                             HostRegistryKey* key);
    // Opens the key for reading and writing, creating it and its missing parents.
    [[nodiscard]] HostRegistryStatus CreateKey(std::u16string_view path, HostRegistryKey* key);
    // Deletes the key with every key below it and all their values; never the hive's root.
    [[nodiscard]] HostRegistryStatus DeleteKeyTree(std::u16string_view path);

    bool IsReadOnly() const { return readOnly_; }

    ~HostRegistryStore();
    HostRegistryStore(const HostRegistryStore&) = delete;
    HostRegistryStore& operator=(const HostRegistryStore&) = delete;

  private:
    friend class HostRegistryKey;
    HostRegistryStore(sqlite3* db, bool readOnly);
    [[nodiscard]] static HostRegistryStatus Open(const std::string& path, HostRegistryAccess access,
                                                 bool createFolder,
                                                 std::shared_ptr<HostRegistryStore>* store);
    HostRegistryStatus FindKeyLocked(std::u16string_view path, int64_t* id);
    HostRegistryStatus GetValue(int64_t key, std::u16string_view name, HostRegistryValue* value);
    [[nodiscard]] HostRegistryStatus SetValue(int64_t key, std::u16string_view name, uint32_t type,
                                              std::span<const uint8_t> data);
    [[nodiscard]] HostRegistryStatus DeleteValue(int64_t key, std::u16string_view name);
    HostRegistryStatus EnumNames(int64_t key, bool subKeys, std::vector<std::u16string>* names);

    std::mutex mutex_;  // one statement or transaction at a time on the connection
    sqlite3* db_;
    bool readOnly_;
};
