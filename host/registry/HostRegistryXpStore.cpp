/*
 * Adapts the host store's status codes to the platform's registry interface, whose calls answer
 * with a bool or a null pointer. Opening or creating a key fetches the hive's store, asks it for a
 * HostRegistryKey and wraps that in a Key, which forwards the later calls. Every status but kOk
 * becomes false or null, so a caller cannot tell a missing key from a read-only or a failed hive.
 * The store pointer fetched here ends with the call; the handle inside the Key holds its own share
 * of the store and keeps it alive.
 */
#include "host/registry/HostRegistryXpStore.h"

#include <utility>

#include "host/registry/HostRegistryStore.h"

namespace {

// Every value other than kMachine goes to the user hive.
HostRegistryHive HostHive(XpRegistryHive hive) {
    return hive == XpRegistryHive::kMachine ? HostRegistryHive::kMachine : HostRegistryHive::kUser;
}

std::shared_ptr<HostRegistryStore> OpenHive(XpRegistryHive hive) {
    std::shared_ptr<HostRegistryStore> store;
    if (HostRegistryStore::OpenHive(HostHive(hive), &store) != HostRegistryStatus::kOk) {
        // Makes null the one sign of failure for the three callers, whatever the failed open left
        // in the pointer.
        store.reset();
    }
    return store;
}

class Key : public IXpRegistryKey {
  public:
    explicit Key(HostRegistryKey key) : key_(std::move(key)) {}

    bool GetValue(std::u16string_view name, XpRegistryValue* value) const override {
        // Reads into a local first, so that the caller's value stays untouched when the read
        // fails.
        HostRegistryValue read;
        if (key_.GetValue(name, &read) != HostRegistryStatus::kOk) {
            return false;
        }
        value->type = read.type;
        value->data = std::move(read.data);
        return true;
    }
    bool SetValue(std::u16string_view name, uint32_t type, std::span<const uint8_t> data) override {
        return key_.SetValue(name, type, data) == HostRegistryStatus::kOk;
    }
    bool DeleteValue(std::u16string_view name) override {
        return key_.DeleteValue(name) == HostRegistryStatus::kOk;
    }
    bool EnumSubKeys(std::vector<std::u16string>* names) const override {
        return key_.EnumSubKeys(names) == HostRegistryStatus::kOk;
    }
    bool EnumValues(std::vector<std::u16string>* names) const override {
        return key_.EnumValues(names) == HostRegistryStatus::kOk;
    }

  private:
    HostRegistryKey key_;
};

}  // namespace

HostRegistryXpStore& HostRegistryXpStore::Instance() {
    // The pointer given to XpSetRegistryStore stays valid while other statics are destroyed at
    // exit.
    static HostRegistryXpStore* const instance = new HostRegistryXpStore;  // never destroyed
    return *instance;
}

void HostRegistryXpStore::Install() {
    XpSetRegistryStore(&Instance());
}

std::unique_ptr<IXpRegistryKey> HostRegistryXpStore::OpenKey(XpRegistryHive hive,
                                                             std::u16string_view path,
                                                             XpRegistryKeyAccess access) {
    const std::shared_ptr<HostRegistryStore> store = OpenHive(hive);
    HostRegistryKey key;
    // The null test must come first, as the call goes through store. Any access but kRead asks for
    // writing, which the machine hive refuses, so that open gives null.
    if (store == nullptr ||
        store->OpenKey(path,
                       access == XpRegistryKeyAccess::kRead ? HostRegistryAccess::kRead
                                                            : HostRegistryAccess::kReadWrite,
                       &key) != HostRegistryStatus::kOk) {
        return nullptr;
    }
    return std::make_unique<Key>(std::move(key));
}

std::unique_ptr<IXpRegistryKey> HostRegistryXpStore::CreateKey(XpRegistryHive hive,
                                                               std::u16string_view path) {
    const std::shared_ptr<HostRegistryStore> store = OpenHive(hive);
    HostRegistryKey key;
    if (store == nullptr || store->CreateKey(path, &key) != HostRegistryStatus::kOk) {
        return nullptr;
    }
    return std::make_unique<Key>(std::move(key));
}

bool HostRegistryXpStore::DeleteKeyTree(XpRegistryHive hive, std::u16string_view path) {
    const std::shared_ptr<HostRegistryStore> store = OpenHive(hive);
    return store != nullptr && store->DeleteKeyTree(path) == HostRegistryStatus::kOk;
}
