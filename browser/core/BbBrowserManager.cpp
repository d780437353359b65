#include "browser/core/BbBrowserManager.h"

#include <utility>

#include "platform/XpSingleLock.h"

BbBrowserManager::BbBrowserManager() = default;

BbBrowserManager::~BbBrowserManager() {
    // Released outside the lock: a browser's destructor may look itself up.
    std::vector<XpSharedPtr<BbBrowser>> browsers;
    {
        XpSingleLock lock(&lock_);
        browsers.swap(browsers_);
    }
}

XpSharedPtr<BbBrowser> BbBrowserManager::GetFirstBrowser() const {
    XpSingleLock lock(&lock_);
    return browsers_.empty() ? XpSharedPtr<BbBrowser>() : browsers_.front();
}

XpSharedPtr<BbBrowser> BbBrowserManager::GetLastBrowser() const {
    XpSingleLock lock(&lock_);
    return browsers_.empty() ? XpSharedPtr<BbBrowser>() : browsers_.back();
}

XpSharedPtr<BbBrowser> BbBrowserManager::FindBrowser(const BbBrowser* browser) const {
    XpSingleLock lock(&lock_);
    if (browser != nullptr) {
        for (const XpSharedPtr<BbBrowser>& entry : browsers_) {
            if (entry.get() == browser) {
                return entry;
            }
        }
    }
    return XpSharedPtr<BbBrowser>();
}

void BbBrowserManager::AddBrowser(const XpSharedPtr<BbBrowser>& browser) {
    if (!browser) {
        return;
    }
    XpSingleLock lock(&lock_);
    browsers_.push_back(browser);
}

void BbBrowserManager::RemoveBrowser(const BbBrowser* browser) {
    XpSharedPtr<BbBrowser> removed;
    {
        XpSingleLock lock(&lock_);
        for (auto it = browsers_.begin(); it != browsers_.end(); ++it) {
            if (browser != nullptr && it->get() == browser) {
                removed = std::move(*it);
                browsers_.erase(it);
                break;
            }
        }
    }
}
