// The settings store of XpRegistry (platform/IXpRegistryStore.h) on the host's registry store:
// each hive is HostRegistryStore::OpenHive's database, opened at each key's open. The program's
// composition and the test programs' main install the one instance with XpSetRegistryStore.
// Safe from any thread, as the host store is.
#pragma once

#include "platform/IXpRegistryStore.h"

class HostRegistryXpStore : public IXpRegistryStore {
  public:
    // The process's one instance; it lives until the process ends.
    static HostRegistryXpStore& Instance();
    // XpSetRegistryStore(&Instance()).
    static void Install();

    std::unique_ptr<IXpRegistryKey> OpenKey(XpRegistryHive hive, std::u16string_view path,
                                            XpRegistryKeyAccess access) override;
    std::unique_ptr<IXpRegistryKey> CreateKey(XpRegistryHive hive,
                                              std::u16string_view path) override;
    [[nodiscard]] bool DeleteKeyTree(XpRegistryHive hive, std::u16string_view path) override;
};
