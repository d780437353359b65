// The folder, contents and thumbnail-list views: their kinds and styles, a folder-pane row sending
// the browser to its location (history recorded only for another location), calendar dates
// becoming the browser's location and selecting the navigator's row, and the ranking stars of
// the contents pane: a press selects first, the release posts the star count, Escape abandons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/core/BbBrowser.h"
#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbFilterManagerForContents.h"
#include "browser/core/BbUrl.h"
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

}  // namespace panesviewtest
