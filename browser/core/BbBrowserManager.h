// The list of the program's browsers (the main view's first). The application object owns the
// one instance and destroys it last of its managers. Safe from any thread: the list is guarded
// by the manager's lock.
#pragma once

#include <vector>

#include "platform/XpCriticalSection.h"
#include "platform/XpSharedPtr.h"

class BbBrowser;

class BbBrowserManager {
  public:
    // An empty list.
    BbBrowserManager();
    virtual ~BbBrowserManager();
    BbBrowserManager(const BbBrowserManager&) = delete;
    BbBrowserManager& operator=(const BbBrowserManager&) = delete;

    // The first registered browser, empty when there is none.
    XpSharedPtr<BbBrowser> GetFirstBrowser() const;

  private:
    mutable XpCriticalSection lock_;
    std::vector<XpSharedPtr<BbBrowser>> browsers_;
};
