// A main browser for the tests of the controllers that follow it: its contents view holds the
// given contents, arranged as thumbnails in an 800 x 600 window, and a selection change is
// posted on the bus as the view engine posts it (30017 of the browser, the view as sender). The
// browser leaves the manager with the object. Also the content database such tests start from.
// BusDrain waits until the bus delivered what was posted before. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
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
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "platform/XpSingleLock.h"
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

    // Selects the contents at the indexes alone and posts the selection change. The change is
    // made under the view's lock, as one step: a reader on another thread (the information
    // panel's, delivering the change before) never sees it half made.
    void Select(std::initializer_list<int> indexes) {
        {
            XpSingleLock lock(&view_->GetLock());
            for (const XpSharedPtr<BbContents>& contents : *contents_) {
                view_->SelectContents(contents, false, false);
            }
            for (int index : indexes) {
                view_->SelectContents((*contents_)[static_cast<size_t>(index)], true, false);
            }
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

// A window test over a content database its whole suite shares (made by the suite's
// SetUpTestSuite into db_ and contents_, deleted after the suite) and a main browser over those
// contents for each test.
class ContentsDbTest : public HostUiTest {
  protected:
    static void TearDownTestSuite() {
        contents_.Reset();
        delete db_;
        db_ = nullptr;
    }
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(browser_.Make(contents_));
    }

    static inline OrvContentDbFixture* db_ = nullptr;
    static inline XpSharedPtr<BbContentsVector> contents_;
    ContentsBrowser browser_;
};

// The id of the sentinel BusDrain posts: one no part of the program posts or answers.
inline constexpr int32_t kDrainSentinel = 49999;

// Counts the sentinel the test posts after its 30017s: once it is delivered, every
// notification posted before it was delivered to every observer.
class BusDrain final : public IXfNotificationObserver {
  public:
    BusDrain() { Bus()->AddObserver(this); }
    ~BusDrain() override { Bus()->RemoveObserver(this); }
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override {
        if (notification->GetId() == kDrainSentinel &&
            dynamic_cast<const XfPointer*>(notification->GetSender().get()) != nullptr &&
            static_cast<const XfPointer*>(notification->GetSender().get())->GetPointer() == this) {
            seen_.fetch_add(1);
        }
        return 0;
    }
    ::testing::AssertionResult Drain(HostTestDriver& driver) {
        const int before = seen_.load();
        Bus()->Post(XpMakeShared<XfNotificationInternal>(
            XpSharedPtr<XfDocument>(), XpMakeShared<XfPointer>(this), kDrainSentinel,
            XpSharedPtr<XfObject>(), false, true));
        if (!driver.PumpUntil([&] { return seen_.load() > before; })) {
            return ::testing::AssertionFailure() << "the bus did not drain";
        }
        driver.Pump();  // the calls the bar posted to itself
        return ::testing::AssertionSuccess();
    }
    static XfNotificationManager* Bus() { return FfGetApplication()->GetNotificationManager(); }

  private:
    std::atomic<int> seen_{0};
};

}  // namespace apptest
