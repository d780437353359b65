// The settings store: the input is a hive's database file, opened for reading (every key walked
// to a bounded depth, every value read) and then for writing (a key created, a value written,
// changed and deleted, a key tree deleted), as a damaged or foreign file in the settings folder
// would be.
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz/support/OrvFuzz.h"
#include "host/registry/HostRegistryStore.h"

namespace {

void Walk(HostRegistryStore& store, const std::u16string& path, int depth, int* budget) {
    HostRegistryKey key;
    if (--*budget < 0 ||
        store.OpenKey(path, HostRegistryAccess::kRead, &key) != HostRegistryStatus::kOk) {
        return;
    }
    std::vector<std::u16string> names;
    if (key.EnumValues(&names) == HostRegistryStatus::kOk) {
        for (const std::u16string& name : names) {
            HostRegistryValue value;
            (void)key.GetValue(name, &value);
        }
    }
    names.clear();
    if (depth < 4 && key.EnumSubKeys(&names) == HostRegistryStatus::kOk) {
        for (const std::u16string& name : names) {
            Walk(store, path.empty() ? name : path + u"\\" + name, depth + 1, budget);
        }
    }
}

void Change(HostRegistryStore& store) {
    HostRegistryKey key;
    if (store.CreateKey(u"Software\\Kivo Corporation\\Fuzz", &key) != HostRegistryStatus::kOk) {
        return;
    }
    const uint8_t number[4] = {1, 2, 3, 4};
    (void)key.SetValue(u"Number", kHostRegDword, number);
    (void)key.SetValue(u"NUMBER", kHostRegBinary, std::span<const uint8_t>(number, 2));
    (void)key.DeleteValue(u"number");
    (void)store.DeleteKeyTree(u"Software\\Kivo Corporation");
}

}  // namespace

int OrvFuzzOne(const uint8_t* data, size_t size) {
    const std::string path = OrvFuzzWorkPath("registry.db");
    std::error_code ignored;
    // A journal left by the last input would change this one.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::filesystem::remove(path + suffix, ignored);
    }
    OrvFuzzWriteWorkFile("registry.db", data, size);
    for (const HostRegistryAccess access :
         {HostRegistryAccess::kRead, HostRegistryAccess::kReadWrite}) {
        std::shared_ptr<HostRegistryStore> store;
        if (HostRegistryStore::OpenFile(path, access, &store) != HostRegistryStatus::kOk) {
            continue;
        }
        int budget = 256;
        Walk(*store, u"", 0, &budget);
        if (access == HostRegistryAccess::kReadWrite) {
            Change(*store);
        }
    }
    return 0;
}

void OrvFuzzWriteSeeds(OrvFuzzSeeds& seeds) {
    // A hive written by the store as the program writes its settings: keys in several levels,
    // values of each type, names in other cases and scripts; and the same file after sqlite3
    // wrote a row of another type into it.
    const std::string path = seeds.Scratch("seed.db");
    {
        std::shared_ptr<HostRegistryStore> store;
        if (HostRegistryStore::OpenFile(path, HostRegistryAccess::kReadWrite, &store) ==
            HostRegistryStatus::kOk) {
            HostRegistryKey key;
            if (store->CreateKey(u"Software\\Kivo Corporation\\Browser\\Settings", &key) ==
                HostRegistryStatus::kOk) {
                const std::u16string text = u"Zo\u00eb \u65e5\u672c";
                (void)key.SetValue(
                    u"Name", kHostRegSz,
                    std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.c_str()),
                                             (text.size() + 1) * 2));
                const uint8_t dword[4] = {0x78, 0x56, 0x34, 0x12};
                (void)key.SetValue(u"Count", kHostRegDword, dword);
                (void)key.SetValue(u"Blob", kHostRegBinary, std::span<const uint8_t>(dword, 3));
            }
            (void)store->CreateKey(u"Software\\Kivo Corporation\\Viewer", &key);
        }
    }
    // Into one file, the journal folded in.
    seeds.Run("sqlite3 " + OrvFuzzSeeds::Quote(path) + " 'PRAGMA wal_checkpoint(TRUNCATE);'");
    seeds.Add("hive", OrvFuzzSeeds::ReadFile(path));
    // A value whose data is text, a key whose parent is missing, a key that is its own parent.
    seeds.Run("sqlite3 " + OrvFuzzSeeds::Quote(path) +
              " \"PRAGMA journal_mode=DELETE; UPDATE value SET data = 'text' WHERE rowid = 1;"
              " INSERT INTO key(id, parent, name, folded) VALUES(90, 77, 'Lost', 'lost');"
              " INSERT INTO key(id, parent, name, folded) VALUES(91, 91, 'Loop', 'loop');\"");
    seeds.Add("hive-edited", OrvFuzzSeeds::ReadFile(path));
}
