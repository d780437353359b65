// The main window's contents pane over the contents view of a content database whose rows the
// sqlite3 shell writes (pictures that ffmpeg makes): the back buffer follows the display fake's
// largest monitor, the rubber band's outline shows the striped brushes (its pixels read from the
// grabbed window) and moves on with each 500 ms of virtual time, Ctrl and the wheel zoom the
// grid (its cells 168 pixels at 1.5) only where the arrangement zooms, the calendar pages by
// the wheel and the scroll bar, the keyboard and right-button menus open as the configuration
// and the installed modules allow, the group commands select and invert a group, and a zoom
// told on another thread reaches the window on the UI thread.
#include "app/BrowserView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/FolderView.h"
#include "app/tests/AppPopupRecorder.h"
#include "app/tests/AppTopFrame.h"
#include "app/tests/AppWindowPicture.h"
#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbContents.h"
#include "browser/core/browsers/BbBrowser.h"
#include "browser/view/BbHitTestData.h"
#include "browser/view/BbHitTestStocker.h"
#include "browser/view/BbUIArranger.h"
#include "browser/view/BbUIObjectCompositeWithGroups.h"
#include "browser/view/BbUIObjectGroup.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIStyleCalendar.h"
#include "browser/view/BbUIViewContents.h"
#include "browser/view/BbUIViewFolder.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/IXfNotificationObserver.h"
#include "framework/XfApplication.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostCursor.h"
#include "host/ui/HostMetrics.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostClock.h"
#include "host/uicore/HostDisplayFake.h"
#include "host/uicore/HostMenu.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostResourceLibrary.h"
#include "platform/XpRegistry.h"
#include "testing/OrvContentDbFixture.h"
#include "testing/OrvHarfBuzz.h"
#include "testing/OrvShell.h"
#include "testing/OrvWaitUntil.h"
#include "ui/InplaceEdit.h"
#include "ui/MouseCursorManager.h"

namespace browserviewtest {

// Halved by the date callback, so it has to stay even: 20 pictures in each year group. The last
// one, at index kPictures - 1, lies outside the first group, and the selection test relies on
// that.
constexpr int kPictures = 40;
// OLE dates of 2007-03-01 and 2008-06-01, noon: two year groups.
constexpr double kDate2007 = 39142.5;
// The half day matters to the check in SetUpTestSuite: its bound 39600 lies between 39142.5 and
// 39600.5, so only this date passes it.
constexpr double kDate2008 = 39600.5;
constexpr int32_t kYearGroup = 0x40004;
constexpr int32_t kDateTaken = 0x10001;

// The command ids of a menu, sub-menus depth first.
void CollectIds(const HostMenu& menu, std::vector<uint32_t>& out) {
    // Appends to the caller's list without clearing it, so the recursion fills one list. An item
    // that is neither a command nor the holder of a menu adds nothing. The order follows the menu,
    // and the tests compare whole lists, so a moved item counts as a difference.
    for (int i = 0; i < menu.Count(); ++i) {
        const HostMenuItem& item = menu.At(i);
        if (item.kind == HostMenuItemKind::Command) {
            out.push_back(item.id);
        } else if (item.menu) {
            CollectIds(*item.menu, out);
        }
    }
}

std::vector<uint32_t> Ids(const HostMenu& menu) {
    std::vector<uint32_t> ids;
    CollectIds(menu, ids);
    return ids;
}

bool Has(const std::vector<uint32_t>& ids, uint32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The first sub-menu of a menu resource, as the windows show it.
std::vector<uint32_t> ResourceIds(uint32_t id) {
    // A popup is stored as the first sub-menu of its resource, hence SubMenuAt(0). A failed load
    // is recorded without ending the test, and a menu without a sub-menu gives an empty list.
    // Since expectations are read from the resource itself, adding an item there needs no change
    // to the tests.
    HostMenu menu;
    EXPECT_TRUE(HostUiTestEnvironment::App().Resources().LoadMenu(id, menu));
    return menu.SubMenuAt(0) != nullptr ? Ids(*menu.SubMenuAt(0)) : std::vector<uint32_t>();
}

// Works on its own copy, so the caller's list stays whole. An id that is not in the list is passed
// over, which lets callers drop the same pair of ids from different menus, and the order of the
// rest is kept.
std::vector<uint32_t> Without(std::vector<uint32_t> ids, std::initializer_list<uint32_t> drop) {
    for (uint32_t d : drop) {
        std::erase(ids, d);
    }
    return ids;
}

// The bus's notifications of a few ids, counted on the dispatchers.
class BusCounter final : public IXfNotificationObserver {
  public:
    // Registers a plain this pointer, so the destructor has to take it off again before the object
    // goes. Used as a local, it counts just the notifications between its declaration and the end
    // of the test.
    BusCounter() { XfGetNotificationManager()->AddObserver(this); }
    ~BusCounter() override { XfGetNotificationManager()->RemoveObserver(this); }
    // Runs on a dispatcher thread while the test thread reads the counters, hence the atomics. A
    // test has to wait for a count with OrvWaitUntil before it can rely on it.
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override {
        switch (notification->GetId()) {
            case BbUICalendarCommand::kPrevious:
                previous.fetch_add(1);
                break;
            case BbUICalendarCommand::kNext:
                next.fetch_add(1);
                break;
            default:
                break;
        }
        return 0;
    }
    std::atomic<int> previous{0};
    std::atomic<int> next{0};
};

// A contents pane that records the threads its layouts run on.
class Pane final : public BrowserView {
  public:
    using BrowserView::BrowserView;
    // Destroys the window while the Pane part still exists. Left to the base destructor, messages
    // sent during destruction would no longer reach the override below, and layoutThreads would be
    // gone already.
    ~Pane() override { Destroy(); }
    // The id is noted before the base does its work, so a layout is on record even if it changes
    // nothing. The vector has no lock: a test that uses a second thread joins it before reading.
    void UpdateLayout() override {
        layoutThreads.push_back(std::this_thread::get_id());
        BrowserView::UpdateLayout();
    }
    std::vector<std::thread::id> layoutThreads;
};

// One database serves the whole suite, while browser, view and frame are made afresh for each
// test. The pane is left to the tests, because most of them set the style or the configuration
// before a window exists. What a test writes to the database stays there for the later ones.
class BrowserViewTest : public HostUiTest {
  protected:
    static void SetUpTestSuite() {
        // Assigned before the first assertion, so TearDownTestSuite has the fixture to delete even
        // when a later step fails. The rows are written by the shell before Open, and the listing
        // at the end runs on the opened database.
        db_ = new OrvContentDbFixture;
        // The column titles come from the program's string table.
        ASSERT_TRUE(db_->App().CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(db_->Create());
        ASSERT_TRUE(
            db_->InsertPictures(::testing::TempDir() + "browser-view-db", kPictures,
                                [](int i) { return i <= kPictures / 2 ? kDate2007 : kDate2008; }));
        // Asks the database itself whether both dates arrived as meant: 20 rows lie above the
        // bound. The shell answers in text, hence the comparison with a string.
        ASSERT_EQ(db_->Shell("SELECT count(*) FROM Content WHERE Date > 39600;"),
                  std::to_string(kPictures / 2));
        ASSERT_TRUE(db_->Open());
        // Starts at a failing value, so a call that leaves it untouched does not pass for a
        // success.
        int32_t result = -1;
        (void)db_->Children(u"hxdb:///AllContents/", &result);
        ASSERT_EQ(result, 0);
    }
    static void TearDownTestSuite() {
        delete db_;
        db_ = nullptr;
    }

    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_NE(db_, nullptr);
        contents_ = db_->Core()->FindContents(u"hxdb:///AllContents/")->GetChildren();
        ASSERT_EQ(contents_->size(), static_cast<size_t>(kPictures));
        FfApplication* app = FfGetApplication();
        // Set again for each test, since the background menu test switches it off for one of its
        // cases.
        app->GetConfiguration()->SetShowBrowserController(true);
        browser_ = app->GetBrowserManager()->CreateBrowser();
        view_ = XfMakeSharedView<BbUIViewContents>(app->GetContentsFilterManagerShared());
        browser_->SetView(view_);
        ASSERT_TRUE(apptest::ShowTopFrame(frame_, driver_, {0, 0, 620, 420}));
    }
    void TearDown() override {
        // Some tests have already reset the pane, and the registry test has already called
        // ClosePane itself, so this call has to work with an empty pane_ as well.
        apptest::ClosePane(pane_, frame_, browser_, view_);
        HostUiTest::TearDown();
    }

    void MakePane() {
        // The new pane is built before the assignment deletes an old one, so two panes would share
        // the view for a moment. Tests that loop over cases therefore reset pane_ before they call
        // this again.
        pane_ = std::make_unique<Pane>(view_);
        ASSERT_TRUE(pane_->Create({0, 0, 600, 400}, &frame_, 100));
    }
    // The grid at an arrangement, filled and settled.
    void ShowGrid(int32_t arrange) {
        // The style is switched before the pane is made, and the contents are set before the
        // arrangement. In these tests arrangement 1 is the thumbnail grid and 2 the detail list.
        // The explicit layout gives Settle something to bring to rest.
        ASSERT_TRUE(view_->SwitchStyle(BbUIStyleType::kThumbnail, true));
        MakePane();
        view_->SetContents(contents_);
        view_->SetArrangeType(arrange, false);
        pane_->UpdateLayout();
        Settle();
    }
    void ShowCalendar(bool filled) {
        // Unlike ShowGrid this switches no style, so it depends on the one the new view comes
        // with. An unfilled calendar gets an empty vector, not a null pointer.
        MakePane();
        view_->SetContents(filled ? contents_ : XpMakeShared<BbContentsVector>());
        pane_->UpdateLayout();
        Settle();
    }
    // Ticks on virtual time until the view's frames stop.
    void Settle() {
        HostManualClock& clock = HostUiTestEnvironment::Clock();
        for (int tick = 0; tick < 600; ++tick) {
            // Time may move only once a thread sleeps on the manual clock; an advance made earlier
            // would not wake it for this tick. Pump then handles what the tick posted. At most 600
            // ticks are tried, so a view that keeps animating fails the test and does not hang it.
            ASSERT_TRUE(clock.WaitForSleepers(1, 5000));
            driver_.AdvanceTime(BaseView::kTickMs);
            driver_.Pump();
            // All three conditions are needed: a settled view may still owe a redraw, and a layout
            // request waiting in the queue would start new movement as soon as it is handled. The
            // last one reads pane_, so a pane must exist.
            if (view_->IsSettled() && !view_->IsRedrawPending() &&
                !HostMessageQueue::Instance().IsPending(pane_->Handle(),
                                                        BaseView::kMsgLayoutRequest)) {
                return;
            }
        }
        FAIL() << "the view never settled";
    }
    // The point is packed as two 16-bit halves, and 0xFFFF in each reads as -1. The message is
    // sent, not posted, so the handler has finished on return and the popup recorder can be read
    // at once.
    void KeyboardMenu() {
        // The keyboard's form of the context menu: the point (-1, -1).
        (void)HostMessageQueue::Instance().Send(pane_->Handle(), HostMsg::kContextMenu,
                                                static_cast<uintptr_t>(pane_->Handle().Value()),
                                                static_cast<intptr_t>(0xFFFFFFFF));
    }
    // Read from the arranger, so it changes with a layout and not with the zoom itself: after one
    // zoom notch it still gives 112 until the queued layout has run.
    int32_t ItemWidth() const { return view_->GetStyle()->GetArranger()->GetItemSize().x; }
    XpSharedPtr<BbUIObjectGroup> Group(int index) const {
        // Gives an empty pointer when the style has no first layer with groups. The index goes
        // through as it is, so the caller has to know that the group exists.
        const XpSharedPtr<BbUIObjectCompositeWithGroups> layer(view_->GetStyle()->GetLayer1());
        return layer ? layer->GetGroup(index) : XpSharedPtr<BbUIObjectGroup>();
    }

    static OrvContentDbFixture* db_;
    XpSharedPtr<BbContentsVector> contents_;
    XpSharedPtr<BbBrowser> browser_;
    XpSharedPtr<BbUIViewContents> view_;
    HostWindow frame_;
    HostTestDriver driver_;
    // Declared last so that it is destroyed first: members go in reverse order, and the pane
    // refers to the view and to the frame window above.
    std::unique_ptr<Pane> pane_;
};

OrvContentDbFixture* BrowserViewTest::db_ = nullptr;

TEST_F(BrowserViewTest, TheBackBuffersFollowTheLargestMonitor) {
    // The contents buffer is 200 pixels narrower than the monitor and as tall: 1920 - 200 = 1720.
    // In the last row the minimum frame size takes over in both directions: 880 - 200 = 680 wide
    // and 560 high, although the monitor has just 480 rows.
    struct Case {
        HostSize monitor;
        HostSize contents;
    } const cases[] = {
        {{1920, 1080}, {1720, 1080}},
        {{1280, 800}, {1080, 800}},
        // Smaller than the frame's minimum tracking size of 880 x 560.
        {{800, 480}, {680, 560}},
    };
    // The work area is 40 pixels shorter than the monitor. As the expected heights are the full
    // 1080 and 800, a buffer sized by the work area would fail.
    const auto monitor = [](HostSize s) {
        HostMonitor m;
        m.rect = {0, 0, s.cx, s.cy};
        m.workArea = {0, 0, s.cx, s.cy - 40};
        m.primary = true;
        return m;
    };
    const auto folders = XfMakeSharedView<BbUIViewFolder>(BbSortSpec{0x40009, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.monitor.cx) + " x " + std::to_string(c.monitor.cy));
        HostUiTestEnvironment::Display().SetMonitors({monitor(c.monitor)});
        // A pane of its own for each case, apart from pane_: both windows go at the end of the
        // pass, while the two views stay. The next case thus sizes buffers of views that have been
        // shown before.
        Pane pane(view_);
        ASSERT_TRUE(pane.Create({0, 0, 400, 300}, &frame_, 100));
        FolderView folderPane(folders);
        ASSERT_TRUE(folderPane.Create({0, 0, 200, 300}, &frame_, 101));
        const XpPixmapBgr24* buffer = view_->GetScreen().GetPixmap();
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->GetWidth(), c.contents.cx);
        EXPECT_EQ(buffer->GetHeight(), c.contents.cy);
        ASSERT_NE(folders->GetScreen().GetPixmap(), nullptr);
        EXPECT_EQ(folders->GetScreen().GetPixmap()->GetWidth(), FolderView::kBackBufferWidth);
        // The frame's minimum height does not apply here: for the 800 x 480 monitor the folder
        // buffer is 480 high, while the contents buffer beside it is 560.
        EXPECT_EQ(folders->GetScreen().GetPixmap()->GetHeight(), std::max(c.monitor.cy, 0));

        // A larger monitor joins: both are made again at its size.
        HostUiTestEnvironment::Display().SetMonitors({monitor(c.monitor), monitor({2560, 1440})});
        frame_.BroadcastDisplayChange();
        // Fetched again and not read through buffer, since the display change may have replaced
        // the pixmap that pointer refers to. The expected width is 2560 - 200 = 2360, and the
        // smaller first monitor no longer counts.
        EXPECT_EQ(view_->GetScreen().GetPixmap()->GetWidth(), 2360);
        EXPECT_EQ(view_->GetScreen().GetPixmap()->GetHeight(), 1440);
        EXPECT_EQ(folders->GetScreen().GetPixmap()->GetWidth(), FolderView::kBackBufferWidth);
        EXPECT_EQ(folders->GetScreen().GetPixmap()->GetHeight(), 1440);
    }
}

// Each row is the one above turned left by one bit: 0xF0 is 11110000, then 0xE1 is 11100001. That
// draws diagonal stripes four pixels wide, and after eight rows the pattern starts over.
TEST_F(BrowserViewTest, OutlineBrushesAreShiftedStripes) {
    // Brush 0 from the top: 0xF0, 0xE1, 0xC3, 0x87, 0x0F, 0x1E, 0x3C, 0x78.
    const uint8_t brush0[8] = {0xF0, 0xE1, 0xC3, 0x87, 0x0F, 0x1E, 0x3C, 0x78};
    for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(BrowserView::OutlineBrushRow(0, j), brush0[j]) << j;
    }
    // Brush k is brush 0 moved up by k rows, with the top rows coming in again at the bottom. For
    // k = 1 and j = 7 the row is brush0[8 % 8], which is 0xF0. Going through the brushes in turn
    // is what makes the stripes move.
    for (int k = 1; k < 8; ++k) {
        for (int j = 0; j < 8; ++j) {
            EXPECT_EQ(BrowserView::OutlineBrushRow(k, j), brush0[(j + k) % 8]) << k << "/" << j;
        }
    }
}

TEST_F(BrowserViewTest, TheRubberBandOutlineShowsTheBrushAndMovesEvery500Ms) {
    ShowGrid(1);
    // From empty space below the last row, a drag with the left button.
    const HostPoint from{590, 390};
    const HostPoint to{300, 250};
    // A total as large as the page leaves nothing to scroll, so the part in view stays put during
    // the drag.
    pane_->UpdateScrollBars({600, 400}, {600, 400}, {60, 40});
    driver_.Press(*pane_, HostMouseButton::Left, from);
    driver_.Move(*pane_, {450, 320}, HostModifiers::kLeftButton);
    driver_.Move(*pane_, to, HostModifiers::kLeftButton);
    ASSERT_TRUE(view_->IsRubberBandActive());
    // A copy is normalized because this drag runs up and to the left, from (590, 390) to (300,
    // 250), which can leave the corners swapped. The band is kept in contents coordinates; taking
    // off the scroll position gives window coordinates, as in the grabbed picture.
    XpRect band = view_->GetRubberBand().GetRect();
    band.Normalize();
    const HostPoint s = pane_->GetScrollPosition();
    band.Offset(-s.x, -s.y);
    ASSERT_FALSE(band.IsEmpty());

    // Bit 7 of a row is its leftmost pixel, and a set bit is black. In brush 0 the row y = 0 is
    // 0xF0, so x = 0 to 3 are black and x = 4 to 7 white. The pattern is counted from the window's
    // corner and not from the band's.
    const auto expected = [](int brush, int x, int y) {
        const bool set = (BrowserView::OutlineBrushRow(brush, y % 8) >> (7 - x % 8)) & 1;
        return set ? 0x000000u : 0xFFFFFFu;
    };
    // Every pixel of the four edges; the count of those that differ from the brush.
    const auto wrongEdgePixels = [&](const apptest::WindowPicture& image, int brush) {
        // Right and bottom are exclusive, hence the - 1. The corner pixels belong to two edges and
        // count twice, which is harmless because callers only ask whether the sum is zero.
        int wrong = 0;
        for (int x = band.left; x < band.right; ++x) {
            for (int y : {band.top, band.bottom - 1}) {
                wrong += image.At(x, y) != expected(brush, x, y);
            }
        }
        for (int y = band.top; y < band.bottom; ++y) {
            for (int x : {band.left, band.right - 1}) {
                wrong += image.At(x, y) != expected(brush, x, y);
            }
        }
        return wrong;
    };
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        // Read from the pane and not assumed to be 0, since the virtual time spent in Settle may
        // already have moved the brush on.
        const int brush = pane_->OutlineBrushIndex();
        const apptest::WindowPicture image = apptest::GrabWindowPicture(driver_, *pane_, "band");
        ASSERT_GT(image.width, 0);
        EXPECT_EQ(wrongEdgePixels(image, brush), 0);
        // Inside the edges the back buffer shows.
        const XpPlaneBase& buffer = *view_->GetScreen().GetPixmap()->GetPlane(0);
        // Five pixels inside the corner lies clear of the outline. The buffer holds three bytes
        // per pixel with blue first, so they are put together in reverse to match the picture's
        // 0xRRGGBB. Window and buffer share their coordinates because the grid has no header above
        // it.
        const uint8_t* p = buffer.Row(band.top + 5) + 3 * (band.left + 5);
        EXPECT_EQ(image.At(band.left + 5, band.top + 5),
                  static_cast<uint32_t>(p[2] << 16 | p[1] << 8 | p[0]));
        // The next brush after 500 ms: each pixel of the edges changes with the shift.
        driver_.AdvanceTime(BrowserView::kOutlinePeriodMs);
        driver_.Pump();
        EXPECT_EQ(pane_->OutlineBrushIndex(), (brush + 1) % 8);
        const apptest::WindowPicture after =
            apptest::GrabWindowPicture(driver_, *pane_, "band-next");
        ASSERT_GT(after.width, 0);
        EXPECT_EQ(wrongEdgePixels(after, (brush + 1) % 8), 0);
        // Shows that the check can tell two brushes apart: if the old brush matched as well, the
        // zero above would prove nothing about the movement.
        EXPECT_GT(wrongEdgePixels(after, brush), 0);
    }
    driver_.Release(*pane_, HostMouseButton::Left, to);
}

TEST_F(BrowserViewTest, CtrlAndTheWheelZoomTheGridAndNeverScroll) {
    ShowGrid(1);
    // Without rows below the window the scroll position would stay 0 anyway, and the check that
    // Ctrl keeps the wheel from scrolling would mean nothing.
    ASSERT_GT(pane_->ContentSize().cy, 400) << "the grid must be taller than the pane";
    EXPECT_EQ(ItemWidth(), 112);
    EXPECT_DOUBLE_EQ(view_->GetZoom(), 1.0);
    const HostPoint at{100, 100};
    driver_.Wheel(*pane_, at, 1, HostModifiers::kControl);
    EXPECT_DOUBLE_EQ(view_->GetZoom(), 1.5);
    EXPECT_EQ(pane_->GetVertScrollPos(), 0);
    // The change reaches the window through the bus; its next layout makes the cells larger.
    EXPECT_TRUE(driver_.PumpUntil([&] { return ItemWidth() != 112; }));
    EXPECT_EQ(ItemWidth(), 168);  // int(1.5 x 112)
    // The scroll range belongs to the layout, so the larger grid has to be in place before a plain
    // notch can be expected to move it.
    Settle();
    // Without Ctrl the wheel scrolls the larger grid.
    driver_.Wheel(*pane_, at, -1);
    EXPECT_GT(pane_->GetVertScrollPos(), 0);
    // Up to 4.0 and no further; down to 0.5 and no further.
    for (int i = 0; i < 6; ++i) {
        // If each notch is worth the half seen above, the fifth takes 1.5 to 4.0 and the sixth has
        // to be held there. On the way down the seventh reaches 0.5 and the eighth is held. The
        // view's zoom changes at once, so no pump is needed in between.
        driver_.Wheel(*pane_, at, 1, HostModifiers::kControl);
    }
    EXPECT_DOUBLE_EQ(view_->GetZoom(), 4.0);
    for (int i = 0; i < 8; ++i) {
        driver_.Wheel(*pane_, at, -1, HostModifiers::kControl);
    }
    EXPECT_DOUBLE_EQ(view_->GetZoom(), 0.5);
}

TEST_F(BrowserViewTest, CtrlAndTheWheelZoomOnlyTheZoomingArrangementsAndNeverScroll) {
    struct Case {
        int32_t style;
        int32_t arrange;
        double zoom;  // after one notch up
    } const cases[] = {
        {BbUIStyleType::kThumbnail, 2, 1.5},  // the detail list
        {BbUIStyleType::kCalendar, 3, 1.0},   // years
        {BbUIStyleType::kCalendar, 4, 1.0},   // months
        {BbUIStyleType::kCalendar, 5, 1.5},   // days
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrange);
        ASSERT_TRUE(view_->SwitchStyle(c.style, true));
        MakePane();
        view_->SetContents(contents_);
        // The view is shared by all the cases, so each one starts from a known zoom whatever the
        // one before left.
        view_->SetZoom(1.0);
        view_->SetArrangeType(c.arrange, false);
        pane_->UpdateLayout();
        Settle();
        ASSERT_EQ(browser_->GetArrangeType(), c.arrange);
        // A made-up height of 4000 gives the bar room in either direction, whatever the
        // arrangement really needs. From position 100 a stray scroll up would show as well as one
        // down.
        pane_->UpdateScrollBars({600, 4000}, {600, 400}, {60, 40});
        pane_->SetVertScrollPos(100);
        driver_.Wheel(*pane_, {100, 100}, 1, HostModifiers::kControl);
        EXPECT_DOUBLE_EQ(view_->GetZoom(), c.zoom);
        // Takes a zooming arrangement from 1.5 back to 1.0, and finds the others still at 1.0, so
        // one expectation serves both kinds.
        driver_.Wheel(*pane_, {100, 100}, -1, HostModifiers::kControl);
        EXPECT_DOUBLE_EQ(view_->GetZoom(), 1.0);
        if (c.zoom == 1.0) {
            // Nothing changed, so no layout moves the bar either: the wheel did not scroll.
            EXPECT_EQ(pane_->GetVertScrollPos(), 100);
        }
        pane_.reset();
    }
}

TEST_F(BrowserViewTest, TheCalendarPagesByTheWheelAndTheScrollBar) {
    ShowCalendar(true);
    // The override makes a notch mean a whole page, and in that setting the calendar turns it into
    // a page command. With lines set instead, as at the end of this test, the same notch scrolls.
    HostMetrics::OverrideWheelScrollLines(HostMetrics::kWheelPageScroll);
    // The bar gets room to move and stands at 100, so a notch that scrolled as well as paged would
    // be seen.
    pane_->UpdateScrollBars({600, 4000}, {600, 400}, {60, 40});
    pane_->SetVertScrollPos(100);
    BusCounter bus;
    driver_.Wheel(*pane_, {100, 100}, -1);
    // The count arrives from a dispatcher thread. Waiting here also keeps the two notches apart,
    // so each can be tied to its own notification.
    ASSERT_TRUE(OrvWaitUntil([&] { return bus.next.load() == 1; }, "the next page"));
    driver_.Wheel(*pane_, {100, 100}, 1);
    ASSERT_TRUE(OrvWaitUntil([&] { return bus.previous.load() == 1; }, "the previous page"));
    EXPECT_EQ(bus.next.load(), 1);
    EXPECT_EQ(pane_->GetVertScrollPos(), 100);
    // The bar's page codes page too and leave the bar alone.
    (void)HostMessageQueue::Instance().Send(pane_->Handle(), HostMsg::kVScroll,
                                            static_cast<uintptr_t>(HostScrollCode::PageDown));
    (void)HostMessageQueue::Instance().Send(pane_->Handle(), HostMsg::kVScroll,
                                            static_cast<uintptr_t>(HostScrollCode::PageDown));
    (void)HostMessageQueue::Instance().Send(pane_->Handle(), HostMsg::kVScroll,
                                            static_cast<uintptr_t>(HostScrollCode::PageUp));
    // The totals include the two wheel notches: 1 + 2 pages forward and 1 + 1 back.
    ASSERT_TRUE(OrvWaitUntil([&] { return bus.next.load() == 3 && bus.previous.load() == 2; },
                             "the bar's pages"));
    EXPECT_EQ(pane_->GetVertScrollPos(), 100);
    // With the wheel scrolling by lines the calendar scrolls.
    HostMetrics::OverrideWheelScrollLines(3);
    driver_.Wheel(*pane_, {100, 100}, -1);
    EXPECT_GT(pane_->GetVertScrollPos(), 100);
    driver_.Pump();
    // A notch that scrolls by lines must not page as well, so the count stays where the bar's
    // pages left it.
    EXPECT_EQ(bus.next.load(), 3);
}

TEST_F(BrowserViewTest, AKeyboardMenuWithoutAnObjectOpensTheBackgroundMenuAtTheCorner) {
    struct Case {
        const char* what;
        bool calendar;
        bool showStrip;
        uint32_t menu;
    } const cases[] = {
        {"grid", false, true, kMenuContentsBackground},
        {"grid, strip hidden", false, false, kMenuContentsBackground},
        {"calendar", true, true, kMenuCalendar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the pane is made and the menu is opened, so the whole case runs with the
        // strip shown or hidden.
        FfGetApplication()->GetConfiguration()->SetShowBrowserController(c.showStrip);
        ASSERT_TRUE(view_->SwitchStyle(
            c.calendar ? BbUIStyleType::kCalendar : BbUIStyleType::kThumbnail, true));
        MakePane();
        view_->SetContents(XpMakeShared<BbContentsVector>());
        pane_->UpdateLayout();
        Settle();
        // Made anew for each case, so its list starts empty and index 0 is the menu of this case.
        apptest::PopupRecorder menus;
        KeyboardMenu();
        ASSERT_EQ(menus.menus.size(), 1u);
        // Without an object to point at, the (-1, -1) of the message is itself taken as a client
        // point and turned into screen coordinates. The menu belongs to the frame and not to the
        // pane.
        EXPECT_EQ(menus.points[0], pane_->ClientToScreen({-1, -1}));
        EXPECT_EQ(menus.owners[0], frame_.Handle());
        // No exporter module is installed: 34053 goes.
        std::vector<uint32_t> want = Without(ResourceIds(c.menu), {34053, 34054});
        // Ids flattens the sub-menus, so a sub-menu that is taken out shows as each of its
        // commands missing, and they have to be listed one by one.
        if (!c.showStrip) {
            // The group-by sub-menu goes with the strip.
            want = Without(want, {34010, 34011, 34013, 34016, 34017, 34020});
        }
        EXPECT_EQ(Ids(menus.menus[0]), want);
        pane_.reset();
    }
}

TEST_F(BrowserViewTest, AKeyboardMenuOpensTheContentsMenuAtTheFirstObjectInView) {
    ShowGrid(1);
    apptest::PopupRecorder menus;
    KeyboardMenu();
    ASSERT_EQ(menus.menus.size(), 1u);
    EXPECT_EQ(Ids(menus.menus[0]), Without(ResourceIds(kMenuContents), {34053, 34054}));
    // The menu opens at the middle of the object. The rectangle can be used as a client position
    // because the grid is not scrolled and has no header above it.
    const XpRect r = view_->GetStyle()->GetRowObject(0)->GetRect();
    EXPECT_EQ(menus.points[0],
              pane_->ClientToScreen({(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
    // A menu the mouse asked for is the right button's business.
    KeyboardMenu();
    (void)HostMessageQueue::Instance().Send(pane_->Handle(), HostMsg::kContextMenu,
                                            static_cast<uintptr_t>(pane_->Handle().Value()),
                                            (20 << 16) | 20);
    // The two keyboard requests opened one menu each. The message with the point (20, 20), packed
    // as y << 16 | x, added none.
    EXPECT_EQ(menus.menus.size(), 2u);
}

TEST_F(BrowserViewTest, TheKeyboardMenuIsAboutTheCurrentObject) {
    ShowGrid(1);
    // The view's frames run on a thread of their own clock, so the focus is changed under the
    // view's lock.
    view_->Lock();
    (void)view_->GetStyle()->SetFocusObject(view_->GetStyle()->GetRowObject(5), false);
    view_->Unlock();
    const XpSharedPtr<BbUIObject> current = view_->GetStyle()->GetFocusObject();
    ASSERT_TRUE(current);
    const XpRect r = current->GetRect();
    // Makes sure the two answers can be told apart: if the rectangles were the same, a menu opened
    // at the first object in view would pass too.
    ASSERT_NE(r, view_->GetStyle()->GetRowObject(0)->GetRect());
    apptest::PopupRecorder menus;
    KeyboardMenu();
    ASSERT_EQ(menus.menus.size(), 1u);
    EXPECT_EQ(menus.points[0],
              pane_->ClientToScreen({(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
}

TEST_F(BrowserViewTest, TheRightButtonOpensTheMenuOfWhatItHit) {
    struct Case {
        const char* what;
        bool calendar;
        bool onObject;
        uint32_t menu;  // 0: none
    } const cases[] = {
        {"grid, object", false, true, kMenuContents},
        {"grid, background", false, false, kMenuContentsBackground},
        {"calendar, object", true, true, kMenuCalendarContents},
        {"calendar, background", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(view_->SwitchStyle(
            c.calendar ? BbUIStyleType::kCalendar : BbUIStyleType::kThumbnail, true));
        MakePane();
        view_->SetContents(contents_);
        if (c.calendar) {
            // The day level, where the pictures themselves are shown.
            view_->SetArrangeType(5, false);
        }
        pane_->UpdateLayout();
        Settle();
        // The far corner of the 600 x 400 pane, used as the background point. The cases on an
        // object replace it with the middle of the first child of layer 4.
        HostPoint at{598, 398};
        if (c.onObject) {
            const XpSharedPtr<BbUIObjectComposite> targets = view_->GetStyle()->GetLayer4();
            ASSERT_TRUE(targets && targets->GetChildCount() > 0);
            const XpRect& r = targets->GetChild(0)->GetRect();
            at = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        }
        apptest::PopupRecorder menus;
        driver_.Press(*pane_, HostMouseButton::Right, at, HostModifiers::kRightButton);
        driver_.Release(*pane_, HostMouseButton::Right, at);
        // The calendar's background has no right-button menu, so here the recorder must stay
        // empty. This differs from the keyboard request, which does open a menu on an empty
        // calendar.
        if (c.menu == 0) {
            EXPECT_TRUE(menus.menus.empty());
        } else {
            ASSERT_EQ(menus.menus.size(), 1u);
            EXPECT_EQ(Ids(menus.menus[0]), Without(ResourceIds(c.menu), {34053, 34054}));
            EXPECT_EQ(menus.points[0], pane_->ClientToScreen(at));
            EXPECT_EQ(menus.owners[0], frame_.Handle());
        }
        pane_.reset();
    }
}

TEST_F(BrowserViewTest, LinksShowTheHandAndTextsTheIBeam) {
    ShowGrid(1);
    BbHitTestStocker& stocker = *FfGetApplication()->GetHitTestStocker();
    // Only the rectangle is filled in. That is enough here, because the areas are hovered over and
    // not clicked.
    const auto area = [](const XpRect& r) {
        auto data = XpMakeShared<BbHitTestData>();
        data->rect = r;
        return data;
    };
    stocker.AddArea(BbUIStyleType::kThumbnail, BbHitTestKind::kRanking,
                    area(XpRect(10, 300, 90, 320)));
    stocker.AddArea(BbUIStyleType::kThumbnail, BbHitTestKind::kComment,
                    area(XpRect(10, 330, 90, 350)));
    // Areas of another style and of the ellipsized-text kind change nothing.
    stocker.AddArea(BbUIStyleType::kCalendar, BbHitTestKind::kRanking,
                    area(XpRect(200, 300, 290, 320)));
    stocker.AddArea(BbUIStyleType::kThumbnail, BbHitTestKind::kText,
                    area(XpRect(200, 330, 290, 350)));
    // The first two points lie in the thumbnail style's own areas: (20, 310) in the ranking and
    // (20, 340) in the comment. Both points at x = 250 lie in areas that must not count. The first
    // point comes twice, to show that the hand returns after an arrow.
    const struct {
        HostPoint at;
        HostCursorShape shape;
    } cases[] = {
        {{20, 310}, HostCursorShape::Hand},   {{20, 340}, HostCursorShape::IBeam},
        {{250, 310}, HostCursorShape::Arrow}, {{20, 310}, HostCursorShape::Hand},
        {{250, 340}, HostCursorShape::Arrow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        // Back to the arrow before each move, so a shape left by the case before cannot pass for
        // the right answer. The display's cursor is placed at the same point as the message, so
        // both sources of the position agree.
        MouseCursorManager::SetCursor(HostCursor(HostCursorShape::Arrow));
        HostUiTestEnvironment::Display().SetCursorPosition(pane_->ClientToScreen(c.at));
        driver_.Move(*pane_, c.at);
        EXPECT_EQ(HostCursor::Current().Shape(), c.shape);
    }
    // The stocker belongs to the application and not to this view, so the areas are taken out
    // again under both owners that were used.
    stocker.ClearOwner(BbUIStyleType::kThumbnail);
    stocker.ClearOwner(BbUIStyleType::kCalendar);
}

TEST_F(BrowserViewTest, TheGroupCommandsSelectAndInvertTheRightClickedGroup) {
    ShowGrid(1);
    const FfSortPair sort{kDateTaken, true};
    const FfSortPair group{kYearGroup, true};
    pane_->ApplySort(sort, &group);
    Settle();
    EXPECT_EQ(FfGetApplication()->GetConfiguration()->GetViewGroupSort(), group);
    XpRect header;
    {
        // The inner scope matters: it drops this pointer to the group. If the test kept it, the
        // old group would stay alive after the groups are made again, and the last part could not
        // show that the commands notice its going.
        const XpSharedPtr<BbUIObjectGroup> first = Group(0);
        ASSERT_TRUE(first);
        ASSERT_EQ(first->GetCount(), kPictures / 2);
        header = first->GetRect();
    }
    const HostPoint at{(header.left + header.right) / 2, (header.top + header.bottom) / 2};

    // Update tells whether anything on the route answered for the command, and IsEnabled what the
    // answer was. Both are needed, since an unanswered command must not count as enabled.
    const auto enabled = [&](uint32_t id) {
        HostCommandUi item(id);
        return item.Update(*pane_) && item.IsEnabled();
    };
    EXPECT_FALSE(enabled(kCmdSelectThisGroup)) << "no group before a right click";
    apptest::PopupRecorder menus;
    driver_.Press(*pane_, HostMouseButton::Right, at, HostModifiers::kRightButton);
    driver_.Release(*pane_, HostMouseButton::Right, at);
    ASSERT_EQ(menus.menus.size(), 1u);
    EXPECT_EQ(Ids(menus.menus[0]), ResourceIds(kMenuGroup));
    EXPECT_EQ(menus.points[0], pane_->ClientToScreen(at));

    EXPECT_TRUE(enabled(kCmdSelectThisGroup));
    EXPECT_TRUE(enabled(kCmdInvertThisGroup));
    // A picture outside the clicked group is selected first. If the command kept it, the count
    // would be 21 and not 20.
    view_->SetSelectedAt(kPictures - 1, true, false);
    ASSERT_TRUE(pane_->RouteCommand(kCmdSelectThisGroup, HostCommandKind::Execute, nullptr));
    // Without Shift or Ctrl the selection is cleared first.
    EXPECT_EQ(view_->GetSelectionCount(), kPictures / 2);
    // The whole group is selected at this point, so inverting it leaves nothing.
    ASSERT_TRUE(pane_->RouteCommand(kCmdInvertThisGroup, HostCommandKind::Execute, nullptr));
    EXPECT_EQ(view_->GetSelectionCount(), 0);

    // With Shift at the click the selection is kept.
    view_->SetSelectedAt(kPictures - 1, true, false);
    driver_.Press(*pane_, HostMouseButton::Right, at,
                  HostModifiers::kRightButton | HostModifiers::kShift);
    driver_.Release(*pane_, HostMouseButton::Right, at, HostModifiers::kShift);
    (void)pane_->RouteCommand(kCmdSelectThisGroup, HostCommandKind::Execute, nullptr);
    // The 20 pictures of the group and the one selected before. Shift is taken from the click that
    // opened the menu, since the command itself carries no keys.
    EXPECT_EQ(view_->GetSelectionCount(), kPictures / 2 + 1);

    // Once the groups are made again the old one is gone: disabled, and nothing happens.
    view_->SetContents(contents_);
    pane_->ApplySort(sort, &group);
    Settle();
    EXPECT_FALSE(enabled(kCmdSelectThisGroup));
    EXPECT_FALSE(enabled(kCmdInvertThisGroup));
    // Compared with the count before and not with a fixed number, because what the new contents
    // and sorting did to the selection is not the point here.
    const int32_t before = view_->GetSelectionCount();
    (void)pane_->RouteCommand(kCmdInvertThisGroup, HostCommandKind::Execute, nullptr);
    EXPECT_EQ(view_->GetSelectionCount(), before);
}

TEST_F(BrowserViewTest, ApplySortStoresTheGroupingAndSortsTheStyle) {
    ShowGrid(1);
    FfConfiguration& config = *FfGetApplication()->GetConfiguration();
    config.SetViewSort({kDateTaken, false});
    EXPECT_EQ(pane_->GetViewSort(), (FfSortPair{kDateTaken, false}));
    const FfSortPair before = config.GetViewGroupSort();
    // With a null group the stored grouping is left alone and just the style's sort changes. The
    // second call below passes a group and replaces the stored one.
    pane_->ApplySort({0x9003, true}, nullptr);
    EXPECT_EQ(config.GetViewGroupSort(), before);
    EXPECT_EQ(view_->GetStyle()->GetSortSpecRef().key, 0x9003);
    const FfSortPair group{kYearGroup, false};
    pane_->ApplySort({kDateTaken, true}, &group);
    EXPECT_EQ(config.GetViewGroupSort(), group);
    EXPECT_EQ(view_->GetStyle()->GetSortSpecRef().key, kDateTaken);
}

TEST_F(BrowserViewTest, AZoomToldOnAnotherThreadLaysOutOnTheUiThread) {
    ShowGrid(1);
    ZoomController zoom;
    zoom.AddObserver(pane_.get());
    // ShowGrid has already laid out several times; those entries would hide what the zoom brings
    // about.
    pane_->layoutThreads.clear();
    std::thread teller([&] { zoom.SetZoom(2.0, nullptr, false); });
    // The join comes before the vector is read, so the check needs no lock. That it is still empty
    // shows that the other thread only left a request for the UI thread.
    teller.join();
    EXPECT_TRUE(pane_->layoutThreads.empty()) << "nothing runs before the UI thread does";
    driver_.Pump();
    ASSERT_FALSE(pane_->layoutThreads.empty());
    for (const std::thread::id& id : pane_->layoutThreads) {
        EXPECT_EQ(id, std::this_thread::get_id());
    }
    // The pane leaves the controller when it goes.
    pane_.reset();
    // The controller outlives the pane here. Were the pane still on its list of observers, this
    // call would reach a deleted object.
    zoom.SetZoom(1.0, nullptr, false);
    driver_.Pump();
}

TEST_F(BrowserViewTest, ACommentRequestIsTheMessagesOwnCopy) {
    ShowGrid(1);
    BbCommentData request;
    request.text = u"a comment";
    request.contents = XpWeakPtr<BbContents>(contents_->at(0));
    auto comment = XpMakeShared<XfData<BbCommentData>>(request);
    const auto note = XpMakeShared<XfNotificationInternal>(
        XpSharedPtr<XfDocument>(browser_), XpSharedPtr<XfObject>(), kBbUICommentPressed,
        XpSharedPtr<XfObject>(comment), false, true);
    // Called on a thread other than the window's, so the handler may only post a message. The
    // queue is not pumped afterwards, and the message is therefore still pending for the check.
    std::thread dispatcher([&] { (void)pane_->OnControllerNotify(note); });
    dispatcher.join();
    EXPECT_TRUE(
        HostMessageQueue::Instance().IsPending(pane_->Handle(), BrowserView::kMsgBeginCommentEdit));
    // The request outlives the notification; the window going frees it (the leak checker
    // watches).
    comment.Reset();
    // The message is still in the queue with its copy of the request when the window goes. The
    // pump that follows must find nothing to deliver to the deleted pane.
    pane_.reset();
    driver_.Pump();
}

// ---- the detail list's header, the scroll tip and the comment editor

constexpr int32_t kFileName = 0x10001;
constexpr int32_t kFileSize = 0x10008;
constexpr int32_t kMaker = 0x010F;

// The header's item of a property; -1 when it is not shown.
int ItemOf(BrowserViewHeader& header, int32_t property) {
    // The result is the item index that calls such as GetItemRect and GetItemWidth take. It is not
    // the place on the screen: after a drag that comes from the order array.
    const std::vector<FfColumn>& items = header.ItemColumns();
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].propertyId == property) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::vector<int32_t> Properties(const std::vector<FfColumn>& columns) {
    std::vector<int32_t> ids;
    for (const FfColumn& c : columns) {
        ids.push_back(c.propertyId);
    }
    return ids;
}

TEST_F(BrowserViewTest, TheDetailListShowsTheHeaderAboveThePictureAndShiftsTheMouse) {
    // The columns live in the application's configuration, so the test sets the ones it counts on
    // before the pane reads them.
    FfGetApplication()->GetConfiguration()->SetColumns(FfConfiguration::DefaultColumns());
    ShowGrid(1);
    EXPECT_EQ(pane_->HeaderHeight(), 0);
    EXPECT_FALSE(pane_->Header().IsVisible());
    view_->SetArrangeType(2, false);
    pane_->UpdateLayout();
    Settle();
    const int h = pane_->HeaderHeight();
    ASSERT_GT(h, 0);
    EXPECT_TRUE(pane_->Header().IsVisible());
    EXPECT_EQ(h, pane_->Header().GetHeight());
    // Fourteen columns of 140 pixels make 1960, against a pane of 600. The picture comparison
    // below therefore stops at the pane's client width.
    EXPECT_EQ(pane_->Header().GetWindowRect().Width(), 14 * 140) << "wider than the window";

    // Rows 0 ... H - 1 are the header's, row H the list's first.
    const apptest::WindowPicture pane = apptest::GrabWindowPicture(driver_, *pane_, "detail-pane");
    const apptest::WindowPicture header =
        apptest::GrabWindowPicture(driver_, pane_->Header(), "detail-header");
    ASSERT_GT(pane.width, 0);
    ASSERT_GT(header.width, 0);
    const int width = pane_->GetClientRect().Width();
    int wrongHeader = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < width; ++x) {
            wrongHeader += pane.At(x, y) != header.At(x, y);
        }
    }
    EXPECT_EQ(wrongHeader, 0);
    const XpPlaneBase& buffer = *view_->GetScreen().GetPixmap()->GetPlane(0);
    int wrongList = 0;
    for (int x = 0; x < width; ++x) {
        const uint8_t* bgr = buffer.Row(0) + 3 * x;
        const uint32_t rgb = static_cast<uint32_t>(bgr[2]) << 16 | bgr[1] << 8 | bgr[0];
        // Row h of the window has to equal row 0 of the back buffer: the header only pushes the
        // picture down, and the buffer holds no rows for it.
        wrongList += pane.At(x, h) != rgb;
    }
    EXPECT_EQ(wrongList, 0);

    // A click at y reaches the object at y - H.
    const XpSharedPtr<BbUIObjectComposite> targets = view_->GetStyle()->GetLayer4();
    ASSERT_TRUE(targets && targets->GetChildCount() > 1);
    const XpRect& r = targets->GetChild(1)->GetRect();
    ASSERT_LT(r.top - h, 0) << "the second row begins within H of the top";
    // Two pixels into the second row, moved down by the header's height. The pane has to take that
    // height off again to find the row.
    const HostPoint at{(r.left + r.right) / 2, r.top + 2 + h};
    view_->SetSelectedAt(0, false, false);
    driver_.Press(*pane_, HostMouseButton::Left, at, HostModifiers::kLeftButton);
    driver_.Release(*pane_, HostMouseButton::Left, at);
    // Row 0 was deselected before the click, so a count of one together with the next check means
    // that the second row alone is selected.
    EXPECT_EQ(view_->GetSelectionCount(), 1);
    EXPECT_TRUE(targets->GetChild(1)->IsSelected());

    // Back to thumbnails: the header goes and takes no room.
    view_->SetArrangeType(1, false);
    // The header is hidden by the layout itself, so no settling is needed before the checks.
    pane_->UpdateLayout();
    EXPECT_EQ(pane_->HeaderHeight(), 0);
    EXPECT_FALSE(pane_->Header().IsVisible());
}

TEST_F(BrowserViewTest, TheHeaderSortsByItsTitlesAndShowsAndHidesColumns) {
    FfConfiguration& config = *FfGetApplication()->GetConfiguration();
    config.SetColumns(FfConfiguration::DefaultColumns());
    config.SetViewSort({kFileName, true});
    ShowGrid(2);
    BrowserViewHeader& header = pane_->Header();
    ASSERT_EQ(header.GetItemCount(), 14);
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(header.GetItemWidth(i), 140) << i;
    }
    HostHeaderItem first;
    ASSERT_TRUE(header.GetItem(0, &first));
    EXPECT_EQ(first.text, u"");
    HostHeaderItem name;
    ASSERT_TRUE(header.GetItem(ItemOf(header, kFileName), &name));
    EXPECT_EQ(name.text, u"File Name");
    EXPECT_NE(name.format & HostHeaderCtrl::kSortUp, 0u);

    // Clicks on titles, in turn.
    struct Click {
        int32_t property;
        FfSortPair sort;  // afterwards
    } const clicks[] = {
        {kFileName, {kFileName, false}},                     // the sort key: the order flips
        {kFileSize, {kFileSize, false}},                     // another: the order in force stays
        {kFileSize, {kFileSize, true}},                      //
        {BrowserView::kThumbnailColumn, {kFileSize, true}},  // nothing
    };
    // The clicks build on one another from file name, ascending: the same title makes it
    // descending, file size takes over descending, file size again makes it ascending, and the
    // thumbnail column leaves that as it is.
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.property);
        const HostRect r = header.GetItemRect(ItemOf(header, c.property));
        const HostPoint at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        driver_.Press(header, HostMouseButton::Left, at, HostModifiers::kLeftButton);
        driver_.Release(header, HostMouseButton::Left, at);
        EXPECT_EQ(config.GetViewSort(), c.sort);
        EXPECT_EQ(view_->GetStyle()->GetSortSpecRef().key, c.sort.key);
        EXPECT_EQ(view_->GetStyle()->GetSortSpecRef().ascending, c.sort.ascending);
        // The format also holds bits that have nothing to do with sorting, so only the two arrow
        // bits are compared. Equality with one of them also shows that the other is off.
        const uint32_t mark = header.GetItemFormat(ItemOf(header, c.sort.key)) &
                              (HostHeaderCtrl::kSortUp | HostHeaderCtrl::kSortDown);
        EXPECT_EQ(mark, c.sort.ascending ? HostHeaderCtrl::kSortUp : HostHeaderCtrl::kSortDown);
    }

    // The user drags the file size to the front (after the thumbnail column).
    std::vector<int> order = header.GetOrderArray();
    const int size = ItemOf(header, kFileSize);
    // The array lists item indices in the order shown. The size is taken out and put back at place
    // 1, since place 0 is the thumbnail column's. Setting the order by code is no drag by the
    // user, so the test posts the change message itself.
    std::erase(order, size);
    order.insert(order.begin() + 1, size);
    ASSERT_TRUE(header.SetOrderArray(order));
    (void)HostMessageQueue::Instance().Post(pane_->Handle(), BrowserView::kMsgHeaderColumnsChanged);
    driver_.Pump();
    // GetColumns follows the order shown, so the dragged column now comes right after the
    // thumbnail.
    EXPECT_EQ(Properties(header.GetColumns())[1], kFileSize);

    // Hidden, and shown again at 1 + the shown toggles before it: after four columns.
    const auto checked = [&](uint32_t id, bool* enabled) {
        // A handler that leaves the enabled state alone counts as enabled, hence the test of
        // EnableChanged. The check mark is the return value, and the state goes out through the
        // pointer.
        HostCommandUi item(id);
        EXPECT_TRUE(item.Update(*pane_));
        *enabled = !item.EnableChanged() || item.IsEnabled();
        return item.Check() == 1;
    };
    bool enabled = true;
    EXPECT_TRUE(checked(kCmdColumnFileSize, &enabled));
    ASSERT_TRUE(pane_->RouteCommand(kCmdColumnFileSize, HostCommandKind::Execute, nullptr));
    // The command itself only changes the header and posts this message; the detail list's columns
    // follow when the message is handled.
    EXPECT_TRUE(HostMessageQueue::Instance().IsPending(pane_->Handle(),
                                                       BrowserView::kMsgHeaderColumnsChanged));
    driver_.Pump();
    EXPECT_EQ(ItemOf(header, kFileSize), -1);
    EXPECT_EQ(pane_->DetailColumns().size(), 13u);
    EXPECT_FALSE(checked(kCmdColumnFileSize, &enabled));
    ASSERT_TRUE(pane_->RouteCommand(kCmdColumnFileSize, HostCommandKind::Execute, nullptr));
    driver_.Pump();
    // The place comes from the fixed order of the toggles and not from where the column last
    // stood: 1 for the thumbnail plus four shown toggles before it gives 5, although it had been
    // dragged to 1.
    EXPECT_EQ(ItemOf(header, kFileSize), 5);
    EXPECT_EQ(header.GetItemWidth(5), 140);
    // Hiding the column the list is sorted by leaves the sort as it was.
    EXPECT_EQ(config.GetViewSort().key, kFileSize);
    EXPECT_EQ(pane_->DetailColumns().size(), 14u);
    EXPECT_EQ(pane_->DetailColumns()[5], (BbUIDetailColumn{kFileSize, 140}));

    // The thumbnail column's command is checked and disabled, and does nothing.
    EXPECT_TRUE(checked(kCmdColumnThumbnail, &enabled));
    EXPECT_FALSE(enabled);
    (void)pane_->RouteCommand(kCmdColumnThumbnail, HostCommandKind::Execute, nullptr);
    EXPECT_EQ(header.GetItemCount(), 14);

    // A right release on the header opens the columns menu.
    apptest::PopupRecorder menus;
    driver_.Press(header, HostMouseButton::Right, {10, 5}, HostModifiers::kRightButton);
    driver_.Release(header, HostMouseButton::Right, {10, 5});
    ASSERT_EQ(menus.menus.size(), 1u);
    EXPECT_EQ(Ids(menus.menus[0]), ResourceIds(kMenuViewHeader));
    EXPECT_EQ(menus.points[0], header.ClientToScreen({10, 5}));
}

// A user hive without the header's section: the configuration holds no columns, and the
// header shows the fourteen default columns of 140 pixels.
TEST_F(BrowserViewTest, WithoutStoredColumnsTheHeaderShowsTheFourteenDefaults) {
    FfConfiguration& config = *FfGetApplication()->GetConfiguration();
    // Two columns with odd widths, so that the stored state cannot be mistaken for the fourteen
    // defaults of 140.
    config.SetColumns({{kFileName, 90}, {kFileSize, 60}});
    ASSERT_EQ(config.Save(), 0);
    ShowGrid(2);
    BrowserViewHeader& header = pane_->Header();
    ASSERT_EQ(header.GetItemCount(), 2);
    // The variable has to be set, since a std::string cannot be built from a null pointer.
    const std::string hive = std::string(std::getenv("ORV_REGISTRY_DIR")) + "/user.db";
    const auto sections = [&] {
        // The hive is read by the sqlite3 shell and not through the configuration, so the answer
        // is what was really written. Key names are compared in their folded, lower-case form.
        // This helper keeps the newline at the end of the output, hence "1\n".
        return OrvSqliteShell(hive, "SELECT count(*) FROM key WHERE folded = 'viewheader';");
    };
    ASSERT_EQ(sections(), "1\n");
    XfApplication& app = *XfGetApplication();
    ASSERT_EQ(
        XpRegistry::DeleteKey(XpRegistry::ToNativePath(app.GetRegistryRoot() + u"/" +
                                                       app.GetRegistryAppKey() + u"/ViewHeader"),
                              kXpRegistryRootUser),
        kXpOk);
    ASSERT_EQ(sections(), "0\n");
    // The configuration still holds the two columns in memory; only loading again makes it see
    // that the section is gone.
    ASSERT_EQ(config.Load(), 0);
    // As after the configuration's change notice.
    (void)HostMessageQueue::Instance().Post(pane_->Handle(), BrowserView::kMsgHeaderReload);
    driver_.Pump();
    const std::vector<int32_t> defaults = {0x30001, 0x10001, 0x10002, 0x9003,  0x10003,
                                           0x10008, 0x010F,  0x0110,  0x30002, 0x920A,
                                           0x9201,  0x829D,  0x8827,  0x30003};
    EXPECT_EQ(Properties(header.GetColumns()), defaults);
    ASSERT_EQ(header.GetItemCount(), 14);
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(header.GetItemWidth(i), 140) << i;
    }
    EXPECT_EQ(pane_->DetailColumns().size(), 14u);
}

TEST_F(BrowserViewTest, ADividerDoubleClickFitsTheColumnToItsWidestText) {
    FfGetApplication()->GetConfiguration()->SetColumns(FfConfiguration::DefaultColumns());
    // Titles in a small GUI font, so that the short file names are wider than their title.
    const HostFont gui = HostFonts::Stock(HostStockFont::Gui);
    // The stock font is shared by the process. It is changed before the pane and its header exist,
    // and put back at the end from the copy taken above.
    HostFonts::SetStock(HostStockFont::Gui, HostFont(gui.Face(), -7));
    ShowGrid(2);
    BrowserViewHeader& header = pane_->Header();
    // The widest of the file names at 12 pixels, as HarfBuzz shapes them.
    int widest = 0;
    int glyphs = 0;
    for (int i = 1; i <= kPictures; ++i) {
        // The pictures are named p1.jpg to p40.jpg, counted from 1. HarfBuzz gives a width that
        // does not depend on the program's own measuring.
        const auto [advance, count] = OrvHarfBuzzAdvance("p" + std::to_string(i) + ".jpg", 12);
        if (advance > widest) {
            widest = advance;
            glyphs = count;
        }
    }
    ASSERT_GT(widest, 0);
    // A fitted column is the widest text plus 8 pixels, as FittedWidth(0, 0) == 8 shows further
    // down. The tolerance for the names is one pixel per glyph, for rounding between the two ways
    // of measuring; the title is measured by the same font code and has to match exactly.
    struct Case {
        int32_t property;
        int width;  // expected
        int tolerance;
    } const cases[] = {
        {kFileName, widest + 8, glyphs},
        // No picture names its maker: the title keeps its room.
        {kMaker, HostFonts::Stock(HostStockFont::Gui).TextWidth(u"Camera Maker") + 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        const int item = ItemOf(header, c.property);
        const HostRect r = header.GetItemRect(item);
        // One pixel inside the right edge counts as the divider of this column. The rectangle was
        // read just before, because fitting an earlier column moves the later ones.
        driver_.DoubleClick(header, HostMouseButton::Left, {r.right - 1, (r.top + r.bottom) / 2});
        driver_.Pump();
        EXPECT_NEAR(header.GetItemWidth(item), c.width, c.tolerance);
        EXPECT_GE(header.GetItemWidth(item), BrowserViewHeader::kMinimumColumnWidth);
        EXPECT_EQ(pane_->DetailColumns()[static_cast<size_t>(item)].second,
                  header.GetItemWidth(item));
    }
    // The thumbnail column is never fitted.
    const HostRect r = header.GetItemRect(0);
    driver_.DoubleClick(header, HostMouseButton::Left, {r.right - 1, (r.top + r.bottom) / 2});
    EXPECT_EQ(header.GetItemWidth(0), 140);
    EXPECT_EQ(BrowserViewHeader::FittedWidth(0, 0), 8);
    HostFonts::SetStock(HostStockFont::Gui, gui);
}

TEST_F(BrowserViewTest, TheThumbnailColumnDraggedWiderOrNarrowerFollowsTheZoom) {
    FfGetApplication()->GetConfiguration()->SetColumns(FfConfiguration::DefaultColumns());
    ShowGrid(2);
    ZoomController zoom;
    zoom.SetBrowser(browser_);
    zoom.AddObserver(pane_.get());
    // Gives the controller and the pane a common start: at zoom 1.0 the thumbnail column is 60
    // pixels wide, and the widths in the table are multiples of that.
    zoom.SetZoom(1.0, nullptr, true);
    driver_.Pump();
    BrowserViewHeader& header = pane_->Header();
    EXPECT_EQ(header.GetItemWidth(0), 60);
    struct Case {
        int width;  // dragged to
        int shown;
        double zoom;
    } const cases[] = {{120, 120, 2.0}, {300, 240, 4.0}, {12, 30, 0.5}, {90, 90, 1.5}};
    // The zoom is the width over 60, held between 0.5 and 4.0, and the column then takes the width
    // of that zoom. So 120 gives 2.0; 300 would be 5.0, is held at 4.0 and snaps back to 240; 12
    // would be 0.2, is held at 0.5 and grows to 30.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ASSERT_TRUE(header.SetItemWidth(0, c.width));
        driver_.Pump();
        EXPECT_EQ(header.GetItemWidth(0), c.shown);
        EXPECT_DOUBLE_EQ(zoom.GetZoom(), c.zoom);
        EXPECT_DOUBLE_EQ(view_->GetZoom(), c.zoom);
        EXPECT_EQ(pane_->DetailColumns()[0].second, c.shown);
    }
    // Another column keeps at least 3 pixels.
    ASSERT_TRUE(header.SetItemWidth(1, 1));
    EXPECT_EQ(header.GetItemWidth(1), 3);
    EXPECT_EQ(pane_->DetailColumns()[1].second, 3);
    // The controller is a local and goes before the pane, which lives until TearDown, so the pane
    // has to be taken off its list here.
    zoom.RemoveObserver(pane_.get());
}

TEST_F(BrowserViewTest, TheColumnsReachTheRegistryWhenTheWindowCloses) {
    FfConfiguration& config = *FfGetApplication()->GetConfiguration();
    config.SetColumns(FfConfiguration::DefaultColumns());
    ShowGrid(2);
    // Hides one column of the fourteen, which leaves the 13 expected in the registry below.
    ASSERT_TRUE(pane_->RouteCommand(kCmdColumnMaker, HostCommandKind::Execute, nullptr));
    ASSERT_TRUE(pane_->Header().SetItemWidth(1, 77));
    driver_.Pump();
    // The pane has to close before the save: the columns reach the configuration with the closing
    // window, and Save then writes them to the hive.
    apptest::ClosePane(pane_, frame_, browser_, view_);
    ASSERT_EQ(config.Save(), 0);
    const std::string hive = std::string(std::getenv("ORV_REGISTRY_DIR")) + "/user.db";
    const std::string list = OrvSqliteShell(
        hive,
        ".timeout 10000\nSELECT v.data FROM value v JOIN key k ON v.key = k.id WHERE "
        "k.folded = 'viewheader' AND v.folded = 'column';");
    // The values "Column0", "Column1", ... hold property and width in turn, as UTF-16 text.
    const std::string rows = OrvSqliteShell(
        hive,
        ".timeout 10000\nSELECT hex(v.data) FROM value v JOIN key k ON v.key = k.id WHERE "
        "k.folded = 'viewheader' AND v.folded GLOB 'column[0-9]*' ORDER BY "
        "CAST(substr(v.folded, 7) AS INTEGER);");
    std::vector<std::string> texts;
    // One pass per output line, which is the hex of one value. The search counts on a newline
    // after every row, the last included. The query sorts by the number after "column", so that
    // column10 comes after column9 and not after column1.
    for (size_t at = 0; at < rows.size();) {
        const size_t end = rows.find('\n', at);
        std::string text;
        // Four hex digits are one UTF-16 unit, low byte first, so the text 77 is stored as
        // 370037000000. Only the low byte is taken, which is enough for digits, and 0000 ends the
        // text.
        for (size_t c = at; c + 4 <= end && rows.compare(c, 4, "0000") != 0; c += 4) {
            text += static_cast<char>(std::stoi(rows.substr(c, 2), nullptr, 16));
        }
        texts.push_back(text);
        at = end + 1;
    }
    // Thirteen columns with two values each. Even places hold the property and odd ones the width:
    // 196609 is 0x30001, the thumbnail column, and 65537 is 0x10001, whose width 77 follows it.
    ASSERT_EQ(texts.size(), 26u) << rows;
    EXPECT_EQ(texts[0], "196609");
    EXPECT_EQ(texts[2], "65537");
    EXPECT_EQ(texts[3], "77");
    // 271 is kMaker in decimal. No width in this test has that value, so the whole list can be
    // searched.
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "271"), texts.end()) << "no camera maker";
    std::vector<FfColumn> stored;
    config.GetColumns(&stored);
    EXPECT_EQ(stored.size(), 13u);
    EXPECT_EQ(stored[1], (FfColumn{kFileName, 77}));
    // Puts the defaults back, since the configuration belongs to the application and not to this
    // pane.
    config.SetColumns(FfConfiguration::DefaultColumns());
}

TEST_F(BrowserViewTest, DraggingTheThumbShowsTheGroupsInViewBesideTheCursor) {
    ShowGrid(1);
    const FfSortPair group{kYearGroup, true};
    pane_->ApplySort({kDateTaken, true}, &group);
    Settle();
    // The tip is placed from the display's cursor: its right edge lies 20 pixels to the left, at
    // 480, and its top at the cursor's own height.
    HostUiTestEnvironment::Display().SetCursorPosition({500, 300});
    // The code goes in the low 16 bits of the first parameter and the position in the high 16, so
    // a position here has to stay below 65536.
    const auto scroll = [&](HostScrollCode code, int pos) {
        (void)HostMessageQueue::Instance().Send(
            pane_->Handle(), HostMsg::kVScroll,
            static_cast<uintptr_t>(static_cast<uint32_t>(code) | static_cast<uint32_t>(pos) << 16),
            0);
    };
    scroll(HostScrollCode::ThumbTrack, 0);
    GroupInfoPanel& tip = pane_->ScrollTip();
    ASSERT_FALSE(pane_->GroupNamesAt(0).empty());
    ASSERT_TRUE(tip.IsVisible());
    EXPECT_EQ(tip.GetPanelText(), pane_->GroupNamesAt(0));
    EXPECT_EQ(tip.GetPanelText().find(u'\n'), std::u16string::npos) << "one group at the top";
    EXPECT_EQ(tip.GetWindowRect().right, 480);
    EXPECT_EQ(tip.GetWindowRect().top, 300);
    const std::u16string first(Group(0)->GetTitle().GetView());
    const std::u16string second(Group(1)->GetTitle().GetView());
    // A group reaches from its title bar to the next one; from another position the tracked
    // one counts.
    const int y = Group(1)->GetRect().top;
    pane_->SetScrollPosition({0, 100});
    Settle();
    // A view that starts 20 pixels above the second title bar still shows the end of the first
    // group, so both are named, one per line. Starting 10 pixels below that edge leaves only the
    // second. The window itself stands at 100, so neither answer can come from its own scroll
    // position.
    scroll(HostScrollCode::ThumbTrack, y - 20);
    EXPECT_EQ(tip.GetPanelText(), first + u"\n" + second);
    scroll(HostScrollCode::ThumbTrack, y + 10);
    EXPECT_EQ(tip.GetPanelText(), second);
    scroll(HostScrollCode::EndScroll, 0);
    EXPECT_FALSE(tip.IsVisible());
}

TEST_F(BrowserViewTest, TheCommentEditorStoresAChangedTextOnly) {
    ShowGrid(2);
    const int h = pane_->HeaderHeight();
    const XpSharedPtr<BbContents> first = contents_->at(0);
    const std::string id = std::to_string(first->GetContentId());
    const auto stored = [&] {
        // A comment that was never set is NULL, which the shell would print as nothing; the dash
        // tells it apart from an empty text.
        return db_->Shell("SELECT ifnull(Comment, '-') FROM Content WHERE ContentID = " + id + ";");
    };
    const auto open = [&] {
        BbCommentData request;
        request.rect = XpRect(20, 30, 220, 50);
        request.contents = XpWeakPtr<BbContents>(first);
        (void)HostMessageQueue::Instance().Post(pane_->Handle(), BrowserView::kMsgBeginCommentEdit,
                                                0, 0, HostPayload::Make<BbCommentData>(request));
        driver_.Pump();
        InplaceEdit* edit = pane_->CommentEditor();
        // Only an EXPECT, because a lambda that returns a value cannot use the ASSERT macros. Each
        // caller therefore checks the pointer before using it.
        EXPECT_NE(edit, nullptr);
        return edit;
    };
    // Every write of the content's comment column, counted by a trigger of the sqlite3 shell.
    (void)db_->Shell(
        "CREATE TABLE CommentWrites (ContentID INTEGER);\n"
        "CREATE TRIGGER CountCommentWrites AFTER UPDATE OF Comment ON Content "
        "WHEN NEW.ContentID = " +
        id + " BEGIN INSERT INTO CommentWrites VALUES (NEW.ContentID); END;");
    // The trigger fires on each update of the column, also when the new text equals the old one,
    // so a needless write shows here although the stored text would look the same.
    const auto writes = [&] { return db_->Shell("SELECT count(*) FROM CommentWrites;"); };
    InplaceEdit* edit = open();
    ASSERT_NE(edit, nullptr);
    const HostRect r = edit->GetWindowRect();
    const HostPoint corner = pane_->ScreenToClient({r.left, r.top});
    // The editor reaches two pixels beyond the asked rectangle on each side: 20 - 2 = 18 and 30 -
    // 2 = 28, moved down by the header, and 200 + 4 = 204 wide.
    EXPECT_EQ(corner, (HostPoint{18, 28 + h}));
    EXPECT_EQ(r.Width(), 204);
    EXPECT_EQ(HostWindow::GetFocus(), edit->Handle());

    // Escape: nothing stored.
    edit->SetText(u"Dropped");
    driver_.Key(*edit, HostKey::Escape);
    driver_.Pump();
    EXPECT_EQ(pane_->CommentEditor(), nullptr);
    EXPECT_EQ(stored(), "-");

    // Enter stores a changed text.
    edit = open();
    ASSERT_NE(edit, nullptr);
    edit->SetText(u"Beach 2024");
    driver_.Key(*edit, HostKey::Return);
    driver_.Pump();
    EXPECT_EQ(pane_->CommentEditor(), nullptr);
    // The editor is gone after the pump, but the text may reach the database later, so the test
    // waits for it before it counts the writes.
    EXPECT_TRUE(OrvWaitUntil([&] { return stored() == "Beach 2024"; }, "the stored comment"));
    EXPECT_EQ(first->GetComment(), XpStringT(u"Beach 2024"));
    EXPECT_EQ(writes(), "1");

    // Enter on the unchanged text writes nothing: the next change is the second write.
    edit = open();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetText(), u"Beach 2024");
    driver_.Key(*edit, HostKey::Return);
    driver_.Pump();
    EXPECT_EQ(pane_->CommentEditor(), nullptr);
    edit = open();
    ASSERT_NE(edit, nullptr);
    edit->SetText(u"Beach 2025");
    driver_.Key(*edit, HostKey::Return);
    driver_.Pump();
    EXPECT_TRUE(OrvWaitUntil([&] { return stored() == "Beach 2025"; }, "the second comment"));
    // The Enter on the unchanged text came before this change, so a write of its own would make
    // the count three.
    EXPECT_EQ(writes(), "2");

    // A request whose content is gone opens nothing.
    BbCommentData gone;
    (void)HostMessageQueue::Instance().Post(pane_->Handle(), BrowserView::kMsgBeginCommentEdit, 0,
                                            0, HostPayload::Make<BbCommentData>(gone));
    // A default request holds an empty weak pointer, just as one does whose content was deleted
    // while the message waited.
    driver_.Pump();
    EXPECT_EQ(pane_->CommentEditor(), nullptr);
}

}  // namespace browserviewtest
