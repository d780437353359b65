// The registry of database accessors by scheme: it owns them and hands out the one that serves
// a location, initializing it on its first lookup. Filled once while the core is initialized,
// before other threads use it, and only read afterwards; it has no lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "browser/core/BbDatabaseAccessor.h"
#include "platform/XpStringT.h"

class BbDatabaseAccessorManager {
  public:
    BbDatabaseAccessorManager() = default;
    // Deletes the accessors in scheme order.
    virtual ~BbDatabaseAccessorManager();

    BbDatabaseAccessorManager(const BbDatabaseAccessorManager&) = delete;
    BbDatabaseAccessorManager& operator=(const BbDatabaseAccessorManager&) = delete;

    // Takes the accessor for the scheme (compared by exact characters): 0; 0xC302 when the
    // scheme is taken (the new accessor is deleted); 0xC002 for a null scheme or accessor.
    int32_t Register(const char16_t* scheme, std::unique_ptr<BbDatabaseAccessor> accessor);
    // The accessor of the location's scheme, initialized now when it was not yet; null when
    // none serves it.
    BbDatabaseAccessor* FindAccessor(const XpStringT& location);

  private:
    std::map<XpStringT, std::unique_ptr<BbDatabaseAccessor>> accessors_;
};
