#include "browser/core/BbBrowserManager.h"

#include "platform/XpSingleLock.h"

BbBrowserManager::BbBrowserManager() = default;

BbBrowserManager::~BbBrowserManager() = default;

XpSharedPtr<BbBrowser> BbBrowserManager::GetFirstBrowser() const {
    XpSingleLock lock(&m_lock);
    return m_browsers.empty() ? XpSharedPtr<BbBrowser>() : m_browsers.front();
}
