// Registry access: an open settings key with the path, hive and access it was opened with, and
// typed reads and writes of its values. Paths and value names are written with "/" and turned
// into "\" where the store is called; a list of texts is a count value (the list's name with
// "Count") plus one value per item (the name with the item's decimal index). The machine hive is
// only read. The keys live in the installed settings store (platform/IXpRegistryStore.h). One
// object is used by one thread at a time; different objects, also on the same key, may be used on
// different threads and in different processes at once.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/IXpRegistryStore.h"
#include "platform/XpResult.h"
#include "platform/XpStringT.h"

// Values of `root`: 1 is the machine hive, every other value the user's.
constexpr int32_t kXpRegistryRootUser = 0;
constexpr int32_t kXpRegistryRootMachine = 1;
// Bits of `access`.
constexpr int32_t kXpRegistryRead = 1;
constexpr int32_t kXpRegistryWrite = 2;
constexpr int32_t kXpRegistryReadWrite = 3;

class XpRegistry {
  public:
    // No key, an empty path, root 0 and access 1.
    XpRegistry();
    virtual ~XpRegistry();
    XpRegistry(const XpRegistry&) = delete;
    XpRegistry& operator=(const XpRegistry&) = delete;

    // A new object that opened the key, or null. Delete it with Close.
    static XpRegistry* Open(const XpStringT& path, int32_t root, int32_t access);
    // The key parent path + "/" + subPath on the parent's hive, with the parent's access when
    // `access` has neither bit; null when the parent is null or not open or the open fails.
    static XpRegistry* OpenSubKey(const XpRegistry* parent, const XpStringT& subPath,
                                  int32_t access);
    // Closes the key and deletes the object; null does nothing.
    static void Close(XpRegistry* registry);

    // Opens the key (creating it when `access` has the write bit), after closing an open one.
    [[nodiscard]] XpResult OpenKey(const XpStringT& path, int32_t root, int32_t access);
    [[nodiscard]] XpResult CloseKey();

    bool IsOpen() const { return key_ != nullptr; }
    const XpStringT& GetPath() const { return path_; }
    int32_t GetRoot() const { return root_; }
    int32_t GetAccess() const { return access_; }

    // Reads give the default (false for HasValue and GetBinary) when no key is open, the key
    // was not opened for reading, the value is missing or of another type.
    bool HasValue(const XpStringT& name) const;
    [[nodiscard]] bool GetBool(const XpStringT& name, bool defaultValue) const;
    uint32_t GetDword(const XpStringT& name, uint32_t defaultValue) const;
    XpStringT GetString(const XpStringT& name, const XpStringT& defaultValue) const;
    // `size` holds the buffer's size and receives the data's size; true only when the value is
    // binary and fits.
    [[nodiscard]] bool GetBinary(const XpStringT& name, void* buffer, uint32_t* size) const;
    std::vector<XpStringT> GetStringList(const XpStringT& name,
                                         const std::vector<XpStringT>& defaults) const;

    // Writes give 0, or 0x8000 when no key is open for writing or the store fails.
    [[nodiscard]] XpResult SetBool(const XpStringT& name, bool value);
    [[nodiscard]] XpResult SetDword(const XpStringT& name, uint32_t value);
    [[nodiscard]] XpResult SetString(const XpStringT& name, const XpStringT& text);
    // Numbered values left from a longer earlier list stay; the count tells the list's length.
    [[nodiscard]] XpResult SetStringList(const XpStringT& name,
                                         const std::vector<XpStringT>& items);

    // Every name, however long; empty when no key is open for reading.
    std::vector<XpStringT> EnumSubKeys() const;
    std::vector<XpStringT> EnumValues() const;

    // Deletes the key with everything below it. The path is written with "\" (not converted);
    // the hive's root itself is never deleted.
    [[nodiscard]] static XpResult DeleteKey(const XpStringT& path, int32_t root);
    // Deletes the value named after the path's last "\" from the key before it.
    [[nodiscard]] static XpResult DeleteValue(const XpStringT& path, int32_t root);
    // A copy with every "/" replaced by "\".
    static XpStringT ToNativePath(const XpStringT& text);

  private:
    bool CanRead() const;
    [[nodiscard]] bool Read(const XpStringT& name, XpRegistryValue* value) const;
    XpResult Write(const XpStringT& name, uint32_t type, const std::vector<uint8_t>& data);

    std::unique_ptr<IXpRegistryKey> key_;
    XpStringT path_;
    int32_t root_ = 0;
    int32_t access_ = kXpRegistryRead;
};
