/*
 * Maps each scheme to one owned accessor. Register fills the map, and FindAccessor takes the
 * scheme out of a location and returns a borrowed pointer that stays valid until the registry is
 * destroyed.
 */
#include "browser/core/BbDatabaseAccessorManager.h"

#include <utility>

#include "browser/core/BbResult.h"
#include "browser/core/BbUrl.h"

BbDatabaseAccessorManager::~BbDatabaseAccessorManager() {
    for (auto& entry : accessors_) {
        entry.second.reset();
    }
}

int32_t BbDatabaseAccessorManager::Register(const char16_t* scheme,
                                            std::unique_ptr<BbDatabaseAccessor> accessor) {
    if (scheme == nullptr || !accessor) {
        return kBbInvalidArgument;
    }
    // The slot is claimed with an empty pointer first, so a taken scheme keeps its accessor
    // untouched.
    auto inserted = accessors_.emplace(XpStringT(scheme), nullptr);
    if (!inserted.second) {
        return kBbSchemeTaken;  // the second accessor is deleted as it goes out of scope
    }
    inserted.first->second = std::move(accessor);
    return kBbOk;
}

BbDatabaseAccessor* BbDatabaseAccessorManager::FindAccessor(const XpStringT& location) {
    if (accessors_.empty()) {
        return nullptr;
    }
    auto found = accessors_.find(BbUrlGetScheme(location));
    if (found == accessors_.end()) {
        return nullptr;
    }
    BbDatabaseAccessor* accessor = found->second.get();
    // The result is not passed on: the caller gets the accessor either way, and a later lookup
    // tries again while IsInitialized stays false.
    if (!accessor->IsInitialized()) {
        (void)accessor->Initialize();
    }
    return accessor;
}
