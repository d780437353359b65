// The browser of a view, as the view engine sees it: the location the view shows, the browse
// history its selections are recorded in, the browser's two views, and navigation. The browsers
// of browser/core/browsers implement it (BbBrowser), above this library; a view and its styles
// hold their browser weakly through this interface. A browser is also the bus document its
// views' notifications are addressed to, which a view reaches by a dynamic cast to XfDocument.
//
// Threads: as BbBrowser's members (the location and the views under the browser's member lock;
// the browse history and Navigate on the UI thread).
#pragma once

#include <cstdint>

#include "browser/core/BbBrowseHistory.h"
#include "platform/XpResult.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class BbUIView;

class IBbUIBrowser {
  public:
    virtual ~IBbUIBrowser() = default;

    virtual XpStringT GetLocation() const = 0;
    virtual void SetLocation(const XpStringT& location) = 0;
    // Shows the location; with `recordLocation` it goes into the browse history.
    [[nodiscard]] virtual XpResult Navigate(const XpStringT& location, bool recordLocation) = 0;
    virtual BbBrowseHistory& GetBrowseHistory() = 0;
    // The main view and the second view (the folder pane of the main window); empty for none.
    virtual XpSharedPtr<BbUIView> GetView() const = 0;
    virtual XpSharedPtr<BbUIView> GetSecondView() const = 0;
    // The main view's arrangement; 0 without a main view.
    virtual int32_t GetArrangeType() const = 0;
};
