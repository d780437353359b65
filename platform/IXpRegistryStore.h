// The settings store behind XpRegistry, seen from this layer: hives of keys holding typed values.
// The store that stands on the real settings files lives above this layer (host/registry); the
// program's composition (and the test programs' main) installs it with XpSetRegistryStore before
// the first key is opened. Without an installed store every key fails to open, so reads give
// their defaults and writes fail. An installed store is safe from any thread and outlives every
// use; one key object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class XpRegistryHive { kUser, kMachine };
enum class XpRegistryKeyAccess { kRead, kReadWrite };

// Value types, with the numbers of the Windows registry. Other numbers are stored as given.
constexpr uint32_t kXpRegSz = 1;
constexpr uint32_t kXpRegBinary = 3;
constexpr uint32_t kXpRegDword = 4;

struct XpRegistryValue {
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

// An open key. Names compare without regard to case; sub-keys are listed by name, values in the
// order in which they were first written. False for any failure, a missing value included.
class IXpRegistryKey {
  public:
    virtual ~IXpRegistryKey() = default;

    [[nodiscard]] virtual bool GetValue(std::u16string_view name, XpRegistryValue* value) const = 0;
    [[nodiscard]] virtual bool SetValue(std::u16string_view name, uint32_t type,
                                        std::span<const uint8_t> data) = 0;
    [[nodiscard]] virtual bool DeleteValue(std::u16string_view name) = 0;
    [[nodiscard]] virtual bool EnumSubKeys(std::vector<std::u16string>* names) const = 0;
    [[nodiscard]] virtual bool EnumValues(std::vector<std::u16string>* names) const = 0;
};

// Key paths separate their names with "\"; the empty path is the hive's root.
class IXpRegistryStore {
  public:
    virtual ~IXpRegistryStore() = default;

    // An existing key, or null.
    virtual std::unique_ptr<IXpRegistryKey> OpenKey(XpRegistryHive hive, std::u16string_view path,
                                                    XpRegistryKeyAccess access) = 0;
    // The key opened for reading and writing, created with its missing parents; null on failure.
    virtual std::unique_ptr<IXpRegistryKey> CreateKey(XpRegistryHive hive,
                                                      std::u16string_view path) = 0;
    // Deletes the key with everything below it; never the hive's root.
    [[nodiscard]] virtual bool DeleteKeyTree(XpRegistryHive hive, std::u16string_view path) = 0;
};

// Installs the store that XpRegistry uses from now on (null removes it). Safe from any thread;
// keys opened before keep the store they were opened on.
void XpSetRegistryStore(IXpRegistryStore* store);
// The installed store, or null.
IXpRegistryStore* XpGetRegistryStore();
