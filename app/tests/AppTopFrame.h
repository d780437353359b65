// The top-level frame the main window's panes are tested in: an overlapped window at a rectangle,
// shown and activated through the test driver, and a pane closed with its frame and its browser
// in the order they depend on each other. Test thread only.
#pragma once

#include <memory>

#include "browser/core/BbBrowserManager.h"
#include "browser/core/browsers/BbBrowser.h"
#include "framework/FfApplication.h"
#include "host/ui/HostWindow.h"
#include "host/ui/testing/HostTestDriver.h"

namespace apptest {

// Creates the frame at the rectangle and shows it; false when it cannot be created.
inline bool ShowTopFrame(HostWindow& frame, HostTestDriver& driver, const HostRect& rect) {
    HostCreateParams top;
    top.rect = rect;
    top.style = HostStyle::kOverlapped;
    if (!frame.Create(top)) {
        return false;
    }
    driver.Show(frame);
    return true;
}

// Destroys the pane, then its frame, then takes the browser out of the application's manager and
// lets the browser and its view go.
template <typename Pane, typename View>
void ClosePane(std::unique_ptr<Pane>& pane, HostWindow& frame, XpSharedPtr<BbBrowser>& browser,
               XpSharedPtr<View>& view) {
    pane.reset();
    frame.Destroy();
    FfGetApplication()->GetBrowserManager()->RemoveBrowser(browser.get());
    browser.Reset();
    view.Reset();
}

}  // namespace apptest
