/*
 * Makes the contents viewer's browser, whose one own behaviour is to ignore added contents, and
 * has the browser manager create and register one on request.
 */
#include "browser/core/browsers/BbBrowserForContentsViewer.h"

#include "browser/core/BbBrowserManager.h"

BbBrowserForContentsViewer::BbBrowserForContentsViewer() = default;

BbBrowserForContentsViewer::~BbBrowserForContentsViewer() = default;

void BbBrowserForContentsViewer::OnContentsAdded(const BbContentsNotification*) {}

XpSharedPtr<BbBrowser> BbBrowserManager::CreateBrowserForContentsViewer() {
    XpSharedPtr<BbBrowser> browser = XfMakeSharedView<BbBrowserForContentsViewer>();
    AddBrowser(browser);
    return browser;
}
