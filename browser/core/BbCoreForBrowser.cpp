#include "browser/core/BbCoreForBrowser.h"

#include <memory>

#include "browser/core/BbDatabaseAccessorTrevaneDB.h"

BbCoreForBrowser::BbCoreForBrowser() = default;

BbCoreForBrowser::~BbCoreForBrowser() = default;

int32_t BbCoreForBrowser::Initialize() {
    // An accessor refused for its scheme has been deleted by the registry already.
    return RegisterAccessor(std::make_unique<BbDatabaseAccessorTrevaneDB>(*this));
}
