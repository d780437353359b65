#include "browser/core/BbDatabaseAccessorManager.h"

#include <utility>

#include "browser/core/BbResult.h"
#include "browser/core/BbUrl.h"

BbDatabaseAccessorManager::~BbDatabaseAccessorManager() {
    for (auto& entry : m_accessors) {
        entry.second.reset();
    }
}

int32_t BbDatabaseAccessorManager::Register(const char16_t* scheme,
                                            std::unique_ptr<BbDatabaseAccessor> accessor) {
    if (scheme == nullptr || !accessor) {
        return kBbInvalidArgument;
    }
    auto inserted = m_accessors.emplace(XpStringT(scheme), nullptr);
    if (!inserted.second) {
        return kBbSchemeTaken;  // the second accessor is deleted as it goes out of scope
    }
    inserted.first->second = std::move(accessor);
    return kBbOk;
}

BbDatabaseAccessor* BbDatabaseAccessorManager::FindAccessor(const XpStringT& location) {
    if (m_accessors.empty()) {
        return nullptr;
    }
    auto found = m_accessors.find(BbUrlGetScheme(location));
    if (found == m_accessors.end()) {
        return nullptr;
    }
    BbDatabaseAccessor* accessor = found->second.get();
    if (!accessor->IsInitialized()) {
        (void)accessor->Initialize();
    }
    return accessor;
}
