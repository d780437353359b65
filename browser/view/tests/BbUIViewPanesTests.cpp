// The folder, contents and thumbnail-list views: their kinds and styles, a folder-pane row sending
// the browser to its location (history recorded only for another location), calendar dates
// becoming the browser's location and selecting the navigator's row, and the ranking stars of
// the contents pane: a press selects first, the release posts the star count, Escape abandons.
// Also the calendar's history through the bus: a view command records the state it leaves, and
// back and forward give the calendar that state again.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbUrl.h"
#include "browser/core/browsers/BbBrowser.h"
#include "browser/core/browsers/BbFilterManagerForContents.h"
#include "browser/view/BbHitTestStocker.h"
#include "browser/view/BbUIStyleCalendar.h"
#include "browser/view/BbUIStyleTimeNavigator.h"
#include "browser/view/BbUIViewContents.h"
#include "browser/view/BbUIViewFolder.h"
#include "browser/view/BbUIViewThumbnailList.h"
#include "browser/view/tests/BbCalendarTestSupport.h"
#include "browser/view/tests/BbViewTestSupport.h"
#include "framework/FfApplication.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "testing/FfTestApplication.h"

namespace panesviewtest {

// A browser that navigates by setting its location.
class PaneBrowser : public BbBrowser {
  public:
    XpResult Navigate(const XpStringT& location, bool) override {
        ++navigations;
        SetLocation(location);
        return 0;
    }
    int navigations = 0;
};

class PanesViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_NE(app_.Create(), nullptr);
        browser_ = XfMakeSharedView<PaneBrowser>();
        FfGetApplication()->GetBrowserManager()->AddBrowser(browser_);
        contents_ = XfMakeSharedView<BbUIViewContents>(XpMakeShared<BbFilterManagerForContents>());
        folders_ = XfMakeSharedView<BbUIViewFolder>(BbSortSpec{0x40009, true});
        browser_->SetView(contents_);
        browser_->SetSecondView(folders_);
    }
    void TearDown() override {
        FfGetApplication()->GetBrowserManager()->RemoveBrowser(browser_.get());
    }
    // A notification of the browser as the bus would hand it to the view.
    XpSharedPtr<XfNotification> Note(int32_t id, void* sender, XpSharedPtr<XfObject> data) const {
        return XpMakeShared<XfNotificationInternal>(
            XpSharedPtr<XfDocument>(browser_),
            XpSharedPtr<XfObject>(XpMakeShared<XfPointer>(sender)), id, data, false, true);
    }
    static void ArrangeIn(BbUIView& view, int32_t width, int32_t height) {
        XpRect content;
        XpRect scroll;
        const XpRect window(0, 0, width, height);
        view.Arrange(window, window, content, scroll, nullptr);
    }

    FfTestApplication app_;
    XpSharedPtr<PaneBrowser> browser_;
    XpSharedPtr<BbUIViewContents> contents_;
    XpSharedPtr<BbUIViewFolder> folders_;
};

TEST_F(PanesViewTest, EachViewHasItsKindAndStyles) {
    const auto list = XfMakeSharedView<BbUIViewThumbnailList>();
    EXPECT_EQ(list->TestViewKind(0xFFFFFFFF), BbUIViewKind::kThumbnailList);
    EXPECT_EQ(list->GetStyleType(), BbUIStyleType::kThumbnail);
    EXPECT_EQ(folders_->TestViewKind(0xFFFFFFFF), BbUIViewKind::kFolderPane);
    EXPECT_EQ(folders_->GetStyleType(), BbUIStyleType::kTimeNavigator);
    EXPECT_NE(folders_->FindStyle(BbUIStyleType::kRegisteredFolder), nullptr);
    // The calendar's year arrangement filters out multiple selection.
    EXPECT_EQ(contents_->TestViewKind(0xFC), 0xFCu);
    EXPECT_EQ(contents_->GetStyleType(), BbUIStyleType::kCalendar);
    BbUIStyle* grid = contents_->FindStyle(BbUIStyleType::kThumbnail);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetFilterManager(),
              contents_->FindStyle(BbUIStyleType::kCalendar)->GetFilterManager());
    const XpColor& background = contents_->GetScreen().GetBackgroundColor();
    EXPECT_EQ(std::vector<int>({background.GetRed(), background.GetGreen(), background.GetBlue()}),
              std::vector<int>({247, 247, 238}));
}

TEST_F(PanesViewTest, ANavigatorRowSendsTheBrowserToItsLocation) {
    folders_->SetContents(bbcalendartest::DatedPictures({{2007, 3, 1}, {2007, 5, 1}}));
    contents_->SetContents(bbcalendartest::DatedPictures({{2007, 3, 1}}));
    const XpSharedPtr<BbUIObjectComposite> rows =
        folders_->FindStyle(BbUIStyleType::kTimeNavigator)->GetLayer4();
    ASSERT_EQ(rows->GetChildCount(), 3u);  // 2007, March, May
    BbUIObject* march = rows->GetChild(1).get();
    const XpStringT location = static_cast<BbUIObjectButton*>(march)->GetLocation();
    const int32_t before = browser_->GetBrowseHistory().GetCount();
    (void)contents_->OnNotify(Note(kBbUICommandMonth, march, XpSharedPtr<XfObject>()));
    EXPECT_EQ(browser_->GetLocation(), location);
    EXPECT_EQ(browser_->GetBrowseHistory().GetCount(), before + 1);
    // The same location again (in another case) navigates without a history entry.
    browser_->SetLocation(XpFromUtf8(XpStringT(location).ToMultiByte().GetCStr()));
    (void)contents_->OnNotify(Note(kBbUICommandMonth, march, XpSharedPtr<XfObject>()));
    EXPECT_EQ(browser_->navigations, 2);
    EXPECT_EQ(browser_->GetBrowseHistory().GetCount(), before + 1);
    // A sender that is no row of the pane does nothing.
    int stranger = 0;
    (void)contents_->OnNotify(Note(kBbUICommandMonth, &stranger, XpSharedPtr<XfObject>()));
    EXPECT_EQ(browser_->navigations, 2);
}

TEST_F(PanesViewTest, CalendarDatesBecomeTheLocationAndSelectTheNavigatorsRow) {
    folders_->SetContents(bbcalendartest::DatedPictures({{2007, 3, 1}, {2007, 5, 1}}));
    contents_->SetContents(bbcalendartest::DatedPictures({{2007, 3, 1}}));
    browser_->SetLocation(u"hxdb:///Calendar/");
    const struct {
        int year, month, day;
        const char16_t* viewdata;
    } cases[] = {{2007, 0, 0, u"2/3/2007/0/0/0/0/0"},
                 {2007, 3, 0, u"2/4/2007/3/0/0/0/0"},
                 {2007, 3, 9, u"2/5/2007/3/9/0/0/0"}};
    for (const auto& c : cases) {
        const auto date = XpMakeShared<XfData<int32_t>>((c.year << 16) | (c.month << 8) | c.day);
        (void)contents_->OnNotify(Note(kBbUICalendarDateChanged, this, date));
        EXPECT_EQ(BbUrlGetQueryValue(browser_->GetLocation(), XpStringT(u"viewdata")),
                  XpStringT(c.viewdata));
    }
    // Once the browser went to a folder, a date of the calendar still shown is no location.
    browser_->SetLocation(u"hxdb:///Tag/5/");
    (void)contents_->OnNotify(
        Note(kBbUICalendarDateChanged, this, XpMakeShared<XfData<int32_t>>(2007 << 16)));
    EXPECT_EQ(browser_->GetLocation(), XpStringT(u"hxdb:///Tag/5/"));
    auto* navigator =
        static_cast<BbUIStyleTimeNavigator*>(folders_->FindStyle(BbUIStyleType::kTimeNavigator));
    const auto may = XpMakeShared<XfData<int32_t>>((2007 << 16) | (5 << 8));
    (void)folders_->OnNotify(Note(kBbUICalendarDateChanged, this, may));
    BbUIObject* mayRow = navigator->GetLayer4()->GetChild(2).get();
    EXPECT_TRUE(mayRow->IsSelected());
    EXPECT_EQ(navigator->GetFocusObject().get(), mayRow);
}

TEST_F(PanesViewTest, RankingStarsPreviewOnPressAndPostTheCountOnRelease) {
    auto list = XpMakeShared<BbContentsVector>(
        BbContentsVector{bbstyletest::Picture("a.jpg", 640, 480, kXpFileTypeJpegPicture, 1)});
    ASSERT_TRUE(contents_->SwitchStyle(BbUIStyleType::kThumbnail, false));
    contents_->SetContents(list);
    ArrangeIn(*contents_, 800, 600);
    BbHitTestStocker stocker;
    contents_->SetHitTestStocker(&stocker);
    auto stars = XpMakeShared<BbRankingData>();
    // Inside the picture's cell, as the drawing places them.
    const XpRect cell = contents_->FindContentsObject((*list)[0])->GetRect();
    const int32_t x0 = cell.left + 5;
    const int32_t y = cell.top + cell.GetHeight() / 2;
    stars->rect = XpRect(x0, y - 5, x0 + 50, y + 5);
    stars->starWidth = 10;
    stars->contents = (*list)[0];
    stars->selected = true;
    const int32_t owner = stocker.ReserveOwner(BbUIStyleType::kThumbnail);
    stocker.AddArea(owner, BbHitTestKind::kRanking, stars);
    EXPECT_EQ(BbRankingStarCount(*stars, x0 - 1), 0);
    EXPECT_EQ(BbRankingStarCount(*stars, x0 + 25), 3);
    EXPECT_EQ(BbRankingStarCount(*stars, x0 + 50), 5);

    bbviewtest::NotificationLog log;
    const auto rankings = [&] {
        std::vector<int> posted;
        for (const bbviewtest::Seen& seen : log.Drain()) {
            if (seen.id == kBbUIRankingReleased) {
                posted.push_back(XpSharedPtr<XfData<BbRanking>>(seen.data)->value);
            }
        }
        return posted;
    };
    uint32_t flags = BbUIInputFlag::kLeftButton;
    // The first press on an unselected picture only selects it.
    EXPECT_EQ(contents_->OnLButtonDown(flags, XpPoint(x0 + 25, y)).action,
              BbUIInputResult::kConsumed);
    EXPECT_EQ(contents_->GetSelectionCount(), 1);
    (void)contents_->OnLButtonUp(flags, XpPoint(x0 + 45, y));
    EXPECT_TRUE(rankings().empty());
    // Then the third star previews, and the release over the fifth posts 5.
    (void)contents_->OnLButtonDown(flags, XpPoint(x0 + 25, y));
    EXPECT_EQ(stars->hoverCount, 3);
    EXPECT_EQ(stocker.GetItem(BbUIStyleType::kThumbnail, BbHitTestKind::kRanking), stars);
    (void)contents_->OnMouseMove(flags, XpPoint(x0 - 3, y));
    EXPECT_EQ(stars->hoverCount, 0);
    (void)contents_->OnLButtonUp(flags, XpPoint(x0 + 45, y));
    EXPECT_EQ(rankings(), std::vector<int>({5}));
    EXPECT_FALSE(stocker.GetItem(BbUIStyleType::kThumbnail, BbHitTestKind::kRanking));
    // Releasing on the current ranking posts nothing; Escape abandons a press.
    (*list)[0]->SetRanking(2);
    (void)contents_->OnLButtonDown(flags, XpPoint(x0 + 15, y));
    (void)contents_->OnLButtonUp(flags, XpPoint(x0 + 15, y));
    (void)contents_->OnLButtonDown(flags, XpPoint(x0 + 25, y));
    (void)contents_->OnKeyDown(0, BbUIKey::kEscape);
    EXPECT_FALSE(stocker.GetItem(BbUIStyleType::kThumbnail, BbHitTestKind::kRanking));
    (void)contents_->OnLButtonUp(flags, XpPoint(x0 + 45, y));
    EXPECT_TRUE(rankings().empty());
}

// A browser that navigates as the main browser does to a calendar location: it takes the location
// and gives the contents pane the state its "viewdata" holds.
class CalendarBrowser : public BbBrowser {
  public:
    XpResult Navigate(const XpStringT& location, bool) override {
        SetLocation(location);
        const XpStringT viewdata = BbUrlGetQueryValue(location, XpStringT(u"viewdata"));
        if (!viewdata.IsEmpty()) {
            (void)RestoreViewState(viewdata);
        }
        return 0;
    }
};

// What the window does with the arrangement a style asks for (30009): it is set on the view, on
// the test's thread once the bus has delivered the request.
class ArrangeWindow {
  public:
    explicit ArrangeWindow(BbUIView& view) : view_(view) {
        view_.SetCallbacks(&ArrangeWindow::Notify, &ArrangeWindow::Update, this);
    }
    ~ArrangeWindow() { view_.SetCallbacks(nullptr, nullptr, nullptr); }
    int Pending() {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(requests_.size());
    }
    // Applies the requests delivered so far; how many there were.
    int Apply() {
        std::vector<BbUIUpdateArrangerData> requests;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests.swap(requests_);
        }
        for (const BbUIUpdateArrangerData& r : requests) {
            view_.SetArrangeType(r.type, r.flag);
        }
        return static_cast<int>(requests.size());
    }

  private:
    static bool Notify(XpSharedPtr<XfNotification> notification, void* self) {
        auto* window = static_cast<ArrangeWindow*>(self);
        const auto data =
            XpDynamicPointerCast<XfData<BbUIUpdateArrangerData>>(notification->GetData());
        if (notification->GetId() == kBbUIRequestArrangeType && data) {
            std::lock_guard<std::mutex> lock(window->mutex_);
            window->requests_.push_back(data->value);
        }
        return true;
    }
    static int32_t Update(void*) { return 0; }
    BbUIView& view_;
    std::mutex mutex_;
    std::vector<BbUIUpdateArrangerData> requests_;
};

TEST(CalendarHistoryTest, ViewCommandsRecordTheStateAndBackAndForwardRestoreIt) {
    FfTestApplication app;
    ASSERT_NE(app.Create(), nullptr);
    const auto browser = XfMakeSharedView<CalendarBrowser>();
    FfGetApplication()->GetBrowserManager()->AddBrowser(browser);
    {
        const auto contents =
            XfMakeSharedView<BbUIViewContents>(XpMakeShared<BbFilterManagerForContents>());
        browser->SetView(contents);
        contents->SetContents(
            bbcalendartest::DatedPictures({{2007, 3, 1}, {2008, 5, 17}, {2008, 6, 2}}));
        XpRect content;
        XpRect scroll;
        const XpRect window(0, 0, 1164, 768);
        contents->Arrange(window, window, content, scroll, nullptr);
        ArrangeWindow arranger(*contents);
        bbviewtest::NotificationLog log;
        const auto style = [&] { return contents->FindStyle(BbUIStyleType::kCalendar); };
        ASSERT_EQ(contents->GetStyle(), style());
        ASSERT_EQ(style()->GetArrangeType(), BbUIArrangeType::kCalendarYear);
        // Waits for the window's request, applies it, then delivers what that posts (30015).
        const auto settle = [&] {
            EXPECT_TRUE(OrvWaitUntil([&] { return arranger.Pending() > 0; },
                                     "the arrangement request", std::chrono::milliseconds(30000)));
            const int applied = arranger.Apply();
            (void)log.Drain();
            return applied;
        };
        const auto viewdata = [](const XpStringT& location) {
            return XpToUtf8(BbUrlGetQueryValue(location, XpStringT(u"viewdata")));
        };
        XpStringT year(u"hxdb:///Calendar/");
        BbUrlSetQueryValue(year, XpStringT(u"viewdata"), XpStringT(u"2/3/2008/6/2/0/0/0"));
        ASSERT_EQ(browser->Navigate(year, true), 0);
        EXPECT_EQ(settle(), 1);
        EXPECT_EQ(viewdata(browser->GetLocation()), "2/3/2008/0/0/0/0/0");

        // The month view of May 2008 by its command, as the year view's month title posts it.
        XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
            XpSharedPtr<XfDocument>(browser), XpSharedPtr<XfObject>(),
            BbUICalendarCommand::kMonthView,
            XpSharedPtr<XfObject>(XpMakeShared<XfData<int32_t>>((2008 << 16) | (5 << 8) | 17)),
            false, true)));
        EXPECT_EQ(settle(), 1);
        EXPECT_EQ(style()->GetArrangeType(), BbUIArrangeType::kCalendarMonth);
        EXPECT_EQ(viewdata(browser->GetLocation()), "2/4/2008/5/0/0/0/0");
        BbBrowseHistory& history = browser->GetBrowseHistory();
        ASSERT_EQ(history.GetCount(), 1);
        EXPECT_EQ(viewdata(history.GetItem(0)->GetLocation()), "2/3/2008/0/0/0/0/0");

        browser->GoBack();
        EXPECT_EQ(settle(), 1);
        EXPECT_EQ(style()->GetArrangeType(), BbUIArrangeType::kCalendarYear);
        EXPECT_EQ(XpToUtf8(style()->SaveViewState()).substr(0, 9), "2/3/2008/");
        ASSERT_EQ(history.GetCount(), 2);
        EXPECT_EQ(viewdata(history.GetItem(1)->GetLocation()), "2/4/2008/5/0/0/0/0");
        EXPECT_FALSE(history.CanGoBack());

        browser->GoForward();
        EXPECT_EQ(settle(), 1);
        EXPECT_EQ(style()->GetArrangeType(), BbUIArrangeType::kCalendarMonth);
        EXPECT_EQ(XpToUtf8(style()->SaveViewState()).substr(0, 11), "2/4/2008/5/");
        EXPECT_EQ(viewdata(browser->GetLocation()), "2/4/2008/5/0/0/0/0");
        EXPECT_FALSE(history.CanGoForward());
    }
    FfGetApplication()->GetBrowserManager()->RemoveBrowser(browser.get());
}

}  // namespace panesviewtest
