/*
 * Keeps the registered browsers in one vector, in the order they were added, and looks them up by
 * position or by address. Lookups return a shared pointer copied under the lock, so a browser
 * found here stays alive for the caller even if another thread removes it right afterwards.
 */
#include "browser/core/BbBrowserManager.h"

#include <optional>
#include <utility>

#include "platform/XpSingleLock.h"

BbBrowserManager::BbBrowserManager() = default;

BbBrowserManager::~BbBrowserManager() {
    // Released outside the lock: a browser's destructor may look itself up.
    std::vector<Entry> browsers;
    {
        XpSingleLock lock(&lock_);
        // Leaves the member list empty, so a lookup made during the release finds nothing.
        browsers.swap(browsers_);
    }
}

XpSharedPtr<BbBrowser> BbBrowserManager::GetFirstBrowser() const {
    XpSingleLock lock(&lock_);
    return browsers_.empty() ? XpSharedPtr<BbBrowser>() : browsers_.front().browser;
}

XpSharedPtr<BbBrowser> BbBrowserManager::GetLastBrowser() const {
    XpSingleLock lock(&lock_);
    return browsers_.empty() ? XpSharedPtr<BbBrowser>() : browsers_.back().browser;
}

XpSharedPtr<XfDocument> BbBrowserManager::GetFirstDocument() const {
    XpSingleLock lock(&lock_);
    return browsers_.empty() ? XpSharedPtr<XfDocument>() : browsers_.front().document;
}

XpSharedPtr<BbBrowser> BbBrowserManager::FindBrowser(const BbBrowser* browser) const {
    XpSingleLock lock(&lock_);
    if (browser != nullptr) {
        for (const Entry& entry : browsers_) {
            // The argument is only compared, never dereferenced.
            if (entry.browser.get() == browser) {
                return entry.browser;
            }
        }
    }
    return XpSharedPtr<BbBrowser>();
}

// Doesn't test for duplicates: a browser added twice has two entries and needs two RemoveBrowser
// calls.
void BbBrowserManager::AddBrowser(const Entry& entry) {
    if (!entry.browser) {
        return;
    }
    XpSingleLock lock(&lock_);
    browsers_.push_back(entry);
}

void BbBrowserManager::RemoveBrowser(const BbBrowser* browser) {
    // Both pointers of the entry leave the lock before they are released.
    std::optional<Entry> removed;
    {
        XpSingleLock lock(&lock_);
        for (auto it = browsers_.begin(); it != browsers_.end(); ++it) {
            if (browser != nullptr && it->browser.get() == browser) {
                removed.emplace(std::move(*it));
                browsers_.erase(it);
                // The erase has invalidated the iterator, so the loop must end here.
                break;
            }
        }
    }
}
