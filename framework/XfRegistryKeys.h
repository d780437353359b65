// The framework's registry functions: subkeys of the program's key, the suite's keys with their
// "CurrentVersion" subkey, and typed reads that leave the output at its default when a value is
// missing. Each call opens its own key; the caller closes what it gets with XpRegistry::Close.
// Safe from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/XpRegistry.h"
#include "platform/XpStringT.h"

// Owns an open key: closes it with XpRegistry::Close.
struct XfRegistryKeyCloser {
    void operator()(XpRegistry* key) const { XpRegistry::Close(key); }
};
using XfRegistryKeyPtr = std::unique_ptr<XpRegistry, XfRegistryKeyCloser>;

// A subkey of the program's key, for reading, or for reading and writing (created when
// missing); null when the program's key is not open or the subkey cannot be opened.
XpRegistry* XfOpenRegistryKeyForRead(const XpStringT& subkey);
XpRegistry* XfOpenRegistryKeyForWrite(const XpStringT& subkey);

// The suite's key (the application's registry root), joined with `subkey` unless it is empty.
// With `followVersion` the machine's key of that path is read first and its "CurrentVersion"
// text, when it has one, is appended as one more subkey. Then that path is opened in `root`
// (kXpRegistryRootUser or kXpRegistryRootMachine) with `access`; null on failure.
XpRegistry* XfOpenSuiteKey(const XpStringT& subkey, bool followVersion, int32_t root,
                           int32_t access);
XpRegistry* XfOpenSuiteKeyForWrite(const XpStringT& subkey, bool followVersion);
XpRegistry* XfOpenSuiteKeyForRead(const XpStringT& subkey, bool followVersion);
XpRegistry* XfOpenSuiteMachineKeyForRead(const XpStringT& subkey, bool followVersion);

// Typed reads: true and the value in `out` when the key is open and holds a value of that
// name; otherwise false and `out` unchanged, so that settings keep their defaults. The key may
// be null.
bool XfRegistryReadULong(const XpRegistry* key, const XpStringT& name, uint32_t* out);
bool XfRegistryReadLong(const XpRegistry* key, const XpStringT& name, int32_t* out);
[[nodiscard]] bool XfRegistryReadBool(const XpRegistry* key, const XpStringT& name, bool* out);
bool XfRegistryReadString(const XpRegistry* key, const XpStringT& name, XpStringT* out);
bool XfRegistryReadStringList(const XpRegistry* key, const XpStringT& name,
                              std::vector<XpStringT>* out);
