#include "browser/core/BbBrowserManager.h"

#include "platform/XpSingleLock.h"

BbBrowserManager::BbBrowserManager() = default;

BbBrowserManager::~BbBrowserManager() = default;

XpSharedPtr<BbBrowser> BbBrowserManager::GetFirstBrowser() const {
    XpSingleLock lock(&lock_);
    return browsers_.empty() ? XpSharedPtr<BbBrowser>() : browsers_.front();
}
