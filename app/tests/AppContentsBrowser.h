// A main browser for the tests of the controllers that follow it: its contents view holds the
// given contents, arranged as thumbnails in an 800 x 600 window, and a selection change is
// posted on the bus as the view engine posts it (30017 of the browser, the view as sender). The
// browser leaves the manager with the object. Also the content database such tests start from.
// Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "browser/core/BbBrowserManager.h"
#include "browser/core/browsers/BbBrowser.h"
#include "browser/core/browsers/BbFilterManagerForContents.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIView.h"
#include "browser/view/BbUIViewContents.h"
#include "framework/FfApplication.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "testing/OrvContentDbFixture.h"

namespace apptest {

// The fixture's application with the program's two string tables beside it, and its empty
// database; false on failure.
inline bool CreateDbWithStrings(OrvContentDbFixture& db) {
    FfTestApplication& app = db.App();
    return app.CopyProgramFile("Strings.xml") && app.CopyProgramFile("CommonStrings.xml") &&
           db.Create();
}

class ContentsBrowser {
  public:
    ContentsBrowser() = default;
    ContentsBrowser(const ContentsBrowser&) = delete;
    ContentsBrowser& operator=(const ContentsBrowser&) = delete;
    ~ContentsBrowser() {
        if (browser_) {
            FfGetApplication()->GetBrowserManager()->RemoveBrowser(browser_.get());
        }
    }

    ::testing::AssertionResult Make(const XpSharedPtr<BbContentsVector>& contents) {
        contents_ = contents;
        browser_ = FfGetApplication()->GetBrowserManager()->CreateBrowser();
        view_ = XfMakeSharedView<BbUIViewContents>(XpMakeShared<BbFilterManagerForContents>());
        browser_->SetView(view_);
        if (!view_->SwitchStyle(BbUIStyleType::kThumbnail, false)) {
            return ::testing::AssertionFailure() << "no thumbnail style";
        }
        view_->SetContents(contents_);
        XpRect content;
        XpRect scroll;
        const XpRect window(0, 0, 800, 600);
        view_->Arrange(window, window, content, scroll, nullptr);
        return ::testing::AssertionSuccess();
    }

    // Selects the contents at the indexes alone and posts the selection change.
    void Select(std::initializer_list<int> indexes) {
        for (const XpSharedPtr<BbContents>& contents : *contents_) {
            view_->SelectContents(contents, false, false);
        }
        for (int index : indexes) {
            view_->SelectContents((*contents_)[static_cast<size_t>(index)], true, false);
        }
        FfGetApplication()->GetNotificationManager()->Post(XpMakeShared<XfNotificationInternal>(
            XpSharedPtr<XfDocument>(browser_), XpMakeShared<XfPointer>(view_.get()),
            kBbUIViewSelectionSetChanged, XpSharedPtr<XfObject>(), false, true));
    }

    const XpSharedPtr<BbBrowser>& Browser() const { return browser_; }

  private:
    XpSharedPtr<BbContentsVector> contents_;
    XpSharedPtr<BbBrowser> browser_;
    XpSharedPtr<BbUIViewContents> view_;
};

}  // namespace apptest
