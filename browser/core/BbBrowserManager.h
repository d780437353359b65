// The list of the program's live browsers in registration order (the main view's first). The
// application object owns the one instance and destroys it last of its managers; its destructor
// releases the registered browsers. The list operations are defined in browser_core; each
// creator is defined with the class it creates and returns the manager's shared pointer, whose
// deleter is XfReleaseView. Safe from any thread: every operation holds the manager's lock.
#pragma once

#include <vector>

#include "platform/XpCriticalSection.h"
#include "platform/XpSharedPtr.h"

class BbBrowser;
class XfDocument;

class BbBrowserManager {
  public:
    // An empty list.
    BbBrowserManager();
    virtual ~BbBrowserManager();
    BbBrowserManager(const BbBrowserManager&) = delete;
    BbBrowserManager& operator=(const BbBrowserManager&) = delete;

    // A browser to register, with itself as the bus document it is. Made from the browser's
    // shared pointer where its class is known (the creators, a test), so that this library
    // needs no more of the class than its name.
    struct Entry {
        // Implicit, so that a browser's shared pointer is passed as it stands.
        template <typename Browser>
        Entry(const XpSharedPtr<Browser>& shared) : browser(shared), document(shared) {}
        XpSharedPtr<BbBrowser> browser;
        XpSharedPtr<XfDocument> document;
    };

    // The first (last) registered browser, empty when there is none.
    XpSharedPtr<BbBrowser> GetFirstBrowser() const;
    XpSharedPtr<BbBrowser> GetLastBrowser() const;
    // The first registered browser as the bus document it is (the address of what concerns the
    // main view's browser); empty when there is none.
    XpSharedPtr<XfDocument> GetFirstDocument() const;
    // The registered shared pointer that holds this object; empty for null or an unknown one.
    XpSharedPtr<BbBrowser> FindBrowser(const BbBrowser* browser) const;
    // Registers at the end (an empty pointer is ignored).
    void AddBrowser(const Entry& entry);
    // Drops the first entry that holds this object; nothing when absent. The browser is released
    // outside the lock, so that its destructor may reach the manager.
    void RemoveBrowser(const BbBrowser* browser);

    // Create, register at the end and return a plain browser, the main window's browser, a
    // thumbnail-list browser and a contents viewer's browser.
    XpSharedPtr<BbBrowser> CreateBrowser();
    XpSharedPtr<BbBrowser> CreateBrowserForMainView();
    XpSharedPtr<BbBrowser> CreateBrowserForThumbnailList();
    XpSharedPtr<BbBrowser> CreateBrowserForContentsViewer();

  private:
    mutable XpCriticalSection lock_;
    std::vector<Entry> browsers_;
};
