// The main view on the real program's frame in temporary folders: a first start shows the
// calendar tab and a splitter at 200 with the children laid out around it; the splitter's
// pixels follow the blend formula; dragging stops 200 pixels before the right edge or 600 from
// the left; a saved folder location (written with the sqlite3 shell) opens the folder tab; the
// viewer's start rules; and a first start over 24 JPEGs made by ffmpeg, whose grid cells are
// compared with djpeg's reduced decodes of the files, and over which the command items follow
// the view states, the viewer's seam gets its list and index, and a single file that was removed
// or lies on a mount that is gone (a mount table of the kernel's form naming its folder an NFS
// share whose server no longer answers) offers the refresh instead of the viewer.
#include "app/MainView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/BrowserControlWnd.h"
#include "app/BrowserView.h"
#include "app/DlgBrowserViewHeaderSettings.h"
#include "app/FolderView.h"
#include "app/MainFrame.h"
#include "app/tests/AppWindowPicture.h"
#include "browser/core/BbCommandScheduler.h"
#include "browser/core/BbContents.h"
#include "browser/core/BbCore.h"
#include "browser/core/browsers/BbBrowserForMainView.h"
#include "browser/view/BbUIObjectButton.h"
#include "browser/view/BbUIObjectCompositeWithGroups.h"
#include "browser/view/BbUIStyleRegisteredFolder.h"
#include "browser/view/BbUIView.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostDialog.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/HostTabCtrl.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "platform/XpDCheck.h"
#include "platform/XpFileAvailableChecker.h"
#include "platform/XpFileOperations.h"
#include "platform/XpPath.h"
#include "platform/XpSingleLock.h"
#include "platform/tests/XpTestEnvironment.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"
#include "testing/OrvShellTools.h"
#include "ui/DlgInitDBConfirm.h"
#include "ui/DlgMessage.h"
#include "ui/PullDownButton.h"

namespace {

// ---- the viewer's start ----

TEST(MainViewViewerStart, TheListAndIndexFollowTheSelectionAndTheActivatedContents) {
    BbContentsVector shown;
    for (int i = 0; i < 50; ++i) {
        shown.push_back(
            XpMakeShared<BbContentsItem>(XpFromUtf8(std::to_string(i)), XpSharedPtr<BbContents>()));
    }
    const auto pick = [&](std::initializer_list<int> indexes) {
        BbContentsVector list;
        for (int i : indexes) {
            list.push_back(shown[static_cast<size_t>(i)]);
        }
        return list;
    };
    struct Case {
        const char* what;
        BbContentsVector list;
        int start;  // -1: none
        size_t count;
        int index;
        int first;  // the first contents of the viewer's list
    };
    const Case cases[] = {
        {"one of 50 selected: the whole pane at it", pick({7}), -1, 50, 7, 0},
        {"three selected: the three from the first", pick({3, 9, 20}), -1, 3, 0, 3},
        {"three selected, one of them activated", pick({3, 9, 20}), 9, 3, 1, 3},
        {"three selected, another activated", pick({3, 9, 20}), 40, 3, 0, 3},
        {"another photo activated over one selected", pick({5}), 30, 50, 30, 0},
        {"nothing selected: the whole pane", pick({}), -1, 50, 0, 0},
        {"nothing selected, one activated", pick({}), 12, 50, 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BbContentsVector out;
        const BbContents* start =
            c.start >= 0 ? shown[static_cast<size_t>(c.start)].get() : nullptr;
        EXPECT_EQ(MainViewChooseViewerList(c.list, shown, start, out), c.index);
        ASSERT_EQ(out.size(), c.count);
        EXPECT_EQ(out.front().get(), shown[static_cast<size_t>(c.first)].get());
    }
    BbContentsVector none;
    EXPECT_EQ(MainViewChooseViewerList(BbContentsVector(), BbContentsVector(), nullptr, none), 0);
    EXPECT_TRUE(none.empty());
}

// ---- the splitter's limits ----

TEST(MainViewSplitterLimits, ClampsToTwoHundredFromTheRightThenTheLeftThenSixHundred) {
    struct Case {
        int width;
        int left;
        int expected;
    };
    const Case cases[] = {
        {300, 200, 200},  // narrower than 400: stays at 200
        {300, 250, 200},  {1000, 900, 600}, {700, 650, 500},
        {1000, 100, 200}, {1000, 450, 450}, {799, 700, 599},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MainView::ClampSplitter(c.left, HostRect{0, 0, c.width, 500}), c.expected)
            << c.width << " " << c.left;
    }
}

// ---- the view in the frame ----

class MainViewTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(app_.CopyProgramFile("CommonStrings.xml"));
        HostSysColors::Pin(HostSysColor::ButtonFace, 0x00C8D0D4);
    }
    void TearDown() override {
        MainViewSetOpenViewerFn(nullptr);
        HostSysColors::UnpinAll();
        HostUiTest::TearDown();
    }

    std::string Pictures() const { return app_.HomeFolder() + "/Pictures"; }

    // Virtual time goes on in ticks of the views (33 ms) until `done`, for at most `seconds`
    // of real time.
    bool Until(const std::function<bool()>& done, int seconds = 30) {
        return driver_.PumpUntil(
            [&] {
                driver_.AdvanceTime(33);
                return done();
            },
            seconds * 1000);
    }

    // The frame of a start: the first start's question is answered with `answer`.
    std::unique_ptr<MainFrame> Start(int answer) {
        auto frame = std::make_unique<MainFrame>();
        EXPECT_TRUE(frame->Created());
        EXPECT_TRUE(frame->OpenContentDatabase());
        driver_.WhenModal(DlgInitDBConfirm::kTemplateId,
                          [answer](HostDialog& d) { d.EndDialog(answer); });
        if (answer == HostDialogId::kCancel) {
            driver_.WhenModal(DlgMessage::kTemplateId,
                              [](HostDialog& d) { d.EndDialog(HostDialogId::kOk); });
        }
        EXPECT_TRUE(frame->PrepareContentDatabase());
        // The registration runs beside the window; it is waited for here.
        EXPECT_TRUE(driver_.PumpUntil([&] { return !frame->IsRegistering(); }, 60000));
        EXPECT_TRUE(frame->CreateAndShow());
        frame->UnmarkInstance();  // no second start of another test finds this frame
        driver_.Pump();
        return frame;
    }

    FfTestApplication app_;
    HostTestDriver driver_;
};

// The view's members belong to the UI thread: a call from another thread stops a debug build.
TEST_F(MainViewTest, AMemberCalledFromAnotherThreadStopsADebugBuild) {
    if (!XP_DCHECK_IS_ON) {
        GTEST_SKIP() << "debug checks are off in this build";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MainView view;
    EXPECT_DEATH(std::thread([&] { view.SetSplitterPos(250); }).join(),
                 "XP_DCHECK failed: .*IsUiThread");
    EXPECT_DEATH(std::thread([&] { view.RestoreLocation(); }).join(),
                 "XP_DCHECK failed: .*IsUiThread");
    EXPECT_DEATH(std::thread([&] {
                     (void)view.RouteCommand(kCmdRefresh, HostCommandKind::Probe, nullptr);
                 }).join(),
                 "XP_DCHECK failed: .*IsUiThread");
    // On the UI thread the same call goes through.
    EXPECT_TRUE(view.RouteCommand(kCmdRefresh, HostCommandKind::Probe, nullptr));
}

TEST_F(MainViewTest, TheColumnsCommandIsAlwaysEnabledAndOpensTheColumnSettings) {
    MainView view;
    HostCommandUi ui(kCmdColumns);
    ASSERT_TRUE(ui.Update(view));
    EXPECT_TRUE(ui.IsEnabled());
    int shown = 0;
    driver_.WhenModal(DlgPopupBrowserViewHeaderSettings::kTemplate, [&](HostDialog& d) {
        ++shown;
        EXPECT_TRUE(d.IsModal());
        d.EndDialog(2);
    });
    EXPECT_TRUE(view.RouteCommand(kCmdColumns, HostCommandKind::Execute, nullptr));
    EXPECT_EQ(shown, 1);
}

// The control strip (child 103) over the contents pane, its grouping pull-down over the main
// menu's sub-menu, and Ctrl+F giving its search box the focus.
TEST_F(MainViewTest, TheControlStripLiesAboveTheContentsPaneAndCtrlFFocusesItsSearchBox) {
    auto frame = Start(HostDialogId::kCancel);
    MainView* view = frame->GetMainView();
    ASSERT_NE(view, nullptr);
    BrowserControlWnd* strip = view->GetControlStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(view->GetDlgItem(MainView::kIdControlStrip), strip);
    EXPECT_TRUE(strip->IsVisible());
    const HostRect r = strip->GetWindowRect();
    const HostPoint at = view->ScreenToClient({r.left, r.top});
    EXPECT_EQ(at.x, 210);
    EXPECT_EQ(at.y, 0);
    EXPECT_EQ(r.Width(), view->GetClientRect().right - 210);
    EXPECT_EQ(r.Height(), MainView::kStripHeight);
    ASSERT_NE(strip->GetGroupPullDown(), nullptr);
    ASSERT_NE(strip->GetGroupPullDown()->GetMenu(), nullptr);
    EXPECT_NE(strip->GetGroupPullDown()->GetMenu()->PositionOf(kCmdGroupByDay), -1);
    EXPECT_NE(strip->GetGroupPullDown()->GetSelectedCommand(), PullDownButton::kNoCommand);

    // The search box shows once the configuration says so; then Ctrl+F reaches it.
    const auto ctrlF = [&] {
        view->GetContentsPane()->SetFocus();
        driver_.Pump();
        driver_.Key(*view->GetContentsPane(), static_cast<HostKey>('F'),
                    HostModifiers(HostModifiers::kControl));
        driver_.Pump();
        return HostWindow::GetFocus() == strip->GetSearchBox().Handle();
    };
    EXPECT_FALSE(strip->GetSearchBox().IsVisible());
    EXPECT_FALSE(ctrlF());
    FfGetApplication()->GetConfiguration()->SetShowStringSearch(true);
    strip->RecalcLayout();
    EXPECT_TRUE(strip->GetSearchBox().IsVisible());
    EXPECT_TRUE(ctrlF());
    frame->Destroy();
}

TEST_F(MainViewTest, AFirstStartShowsTheCalendarTabAndTheSplitterAtTwoHundred) {
    auto frame = Start(HostDialogId::kCancel);
    MainView* view = frame->GetMainView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(frame->GetActiveView(), view);
    ASSERT_NE(view->GetTabs(), nullptr);
    ASSERT_EQ(view->GetTabs()->GetItemCount(), 2);
    EXPECT_EQ(view->GetTabs()->GetItemText(0), u"Folder");
    EXPECT_EQ(view->GetTabs()->GetItemText(1), u"Calendar");
    EXPECT_EQ(view->GetTabs()->GetCurSel(), 1);
    ASSERT_TRUE(view->GetBrowser());
    EXPECT_EQ(view->GetBrowser()->GetLocation().Left(17), XpStringT(u"hxdb:///Calendar/"));

    const HostRect client = view->GetClientRect();
    EXPECT_EQ(view->GetSplitter().left, 200);
    EXPECT_EQ(view->GetSplitter().right, 210);
    // The contents pane right of the splitter below the strip's band; the folder group bar
    // above the tabs on the left.
    const HostPoint pane =
        view->ScreenToClient(HostPoint{view->GetContentsPane()->GetWindowRect().left,
                                       view->GetContentsPane()->GetWindowRect().top});
    EXPECT_EQ(pane.x, 210);
    EXPECT_EQ(pane.y, 32);
    EXPECT_EQ(view->GetContentsPane()->GetClientRect().Width() +
                  (view->GetContentsPane()->GetWindowRect().Width() -
                   view->GetContentsPane()->GetClientRect().Width()),
              client.right - 210);

    // The splitter's columns and grip in the grabbed view.
    const apptest::WindowPicture image = apptest::GrabWindowPicture(driver_, *view, "MainView");
    ASSERT_GT(image.width, 0);
    const auto channel = [](int face, int c, int k) { return face + (((c - face) * k) >> 8); };
    const int face[3] = {0xD4, 0xD0, 0xC8};
    const int y = client.bottom / 4;
    struct Column {
        int x;
        int c;
        int k;
    };
    for (const Column& col : {Column{200, 255, 170}, Column{201, 255, 29}, Column{208, 0, 29},
                              Column{209, 0, 54}, Column{204, 0, 0}}) {
        const uint32_t pixel = image.At(col.x, y);
        EXPECT_EQ(static_cast<int>(pixel >> 16), channel(face[0], col.c, col.k)) << col.x;
        EXPECT_EQ(static_cast<int>((pixel >> 8) & 0xFF), channel(face[1], col.c, col.k)) << col.x;
        EXPECT_EQ(static_cast<int>(pixel & 0xFF), channel(face[2], col.c, col.k)) << col.x;
    }
    const int m = client.bottom / 2;
    for (int top : {m - 9, m - 5, m - 1, m + 3, m + 7}) {
        EXPECT_EQ(image.At(204, top), 0xFFFFFFu) << top;
        EXPECT_EQ(image.At(205, top + 1), 0xA1A192u) << top;
    }
    frame->Destroy();
}

TEST_F(MainViewTest, DraggingTheSplitterStopsAtSixHundredAndIsSavedForTheNextStart) {
    {
        auto frame = Start(HostDialogId::kCancel);
        MainView* view = frame->GetMainView();
        ASSERT_NE(view, nullptr);
        const int mid = view->GetClientRect().bottom / 2;
        driver_.Press(*view, HostMouseButton::Left, HostPoint{204, mid});
        // The pointer goes on over the control strip's band, the strip hidden so that the band
        // is the view's own (the test driver sends to the window under the point, not to the
        // capture).
        ASSERT_NE(view->GetControlStrip(), nullptr);
        view->GetControlStrip()->Show(HostShow::Hide);
        const int right = view->GetClientRect().right;
        driver_.Move(*view, HostPoint{right - 5, 10}, 0x1);
        driver_.Release(*view, HostMouseButton::Left, HostPoint{right - 5, 10});
        EXPECT_EQ(view->GetSplitter().left, std::min(right - 200, 600));
        frame->Destroy();
    }
    auto again = Start(HostDialogId::kCancel);
    ASSERT_NE(again->GetMainView(), nullptr);
    EXPECT_EQ(again->GetMainView()->GetSplitter().left,
              std::min(again->GetMainView()->GetClientRect().right - 200, 600));
    again->Destroy();
}

TEST_F(MainViewTest, ASavedFolderLocationOpensTheFolderTab) {
    {
        auto frame = Start(HostDialogId::kCancel);
        frame->Destroy();
    }
    // The location the first start saved, replaced by a folder's with the sqlite3 shell.
    const std::string saved =
        OrvSqliteShell(app_.UserHive(),
                       "SELECT hex(v.data) FROM value v JOIN key k ON v.key = k.id WHERE "
                       "k.folded = 'windowplacement' AND v.folded = 'browserview_ctp';");
    std::string hex = saved;
    hex.erase(std::remove(hex.begin(), hex.end(), '\n'), hex.end());
    EXPECT_EQ(OrvUtf16HexToAscii(hex).rfind("hxdb:///Calendar/", 0), 0u) << saved;
    (void)OrvSqliteShell(app_.UserHive(), "UPDATE value SET data = X'" +
                                              OrvUtf16Hex("hxdb:///Tag/1/") +
                                              "' WHERE folded = 'browserview_ctp';");
    auto frame = Start(HostDialogId::kCancel);
    MainView* view = frame->GetMainView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetTabs()->GetCurSel(), 0);
    frame->Destroy();
}

// ---- a first start over 24 pictures, grabbed ----

// 24 solid pictures made by ffmpeg, IMG_1.jpg to IMG_24.jpg, colours around the hue circle.
std::string MainViewPictures() {
    std::string command;
    for (int i = 1; i <= 24; ++i) {
        const double hue = (i - 1) * 15.0;
        const double value = i % 2 == 0 ? 0.6 : 0.95;
        const double c = value;
        const double h = hue / 60.0;
        const double x = c * (1 - std::abs(std::fmod(h, 2.0) - 1));
        double r = 0, g = 0, b = 0;
        switch (static_cast<int>(h)) {
            case 0:
                r = c;
                g = x;
                break;
            case 1:
                r = x;
                g = c;
                break;
            case 2:
                g = c;
                b = x;
                break;
            case 3:
                g = x;
                b = c;
                break;
            case 4:
                r = x;
                b = c;
                break;
            default:
                r = c;
                b = x;
                break;
        }
        char colour[16];
        std::snprintf(colour, sizeof colour, "0x%02X%02X%02X", static_cast<int>(r * 255),
                      static_cast<int>(g * 255), static_cast<int>(b * 255));
        if (!command.empty()) {
            command += " && ";
        }
        command += std::string("ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=") + colour +
                   ":s=640x480 -frames:v 1 %DIR%/IMG_" + std::to_string(i) + ".jpg";
    }
    command += " && touch %OUT%";
    const std::string done = OrvFixtureFile("made", command);
    return done.empty() ? std::string() : done.substr(0, done.rfind('/'));
}

bool MainViewNear(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift <= 16; shift += 8) {
        const int x = static_cast<int>((a >> shift) & 0xFF);
        const int y = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(x - y) > tolerance) {
            return false;
        }
    }
    return true;
}

// The main view of a first start over the 24 pictures, showing the folder's thumbnails: the
// Folder tab, then the folder's row below the All-contents row (under a group header when the
// list has one).
class MainViewPicturesTest : public MainViewTest {
  protected:
    void SetUp() override {
        MainViewTest::SetUp();
        const std::string fixture = MainViewPictures();
        ASSERT_FALSE(fixture.empty());
        ASSERT_EQ(
            OrvRunForOutput("mkdir -p " + OrvShellQuote(Pictures()) + " && cp " +
                            OrvShellQuote(fixture) + "/IMG_*.jpg " + OrvShellQuote(Pictures()) +
                            " && ls " + OrvShellQuote(Pictures()) + " | wc -l"),
            "24\n");
        frame_ = Start(HostDialogId::kOk);
        view_ = frame_->GetMainView();
        ASSERT_NE(view_, nullptr);
        HostTabCtrl& tabs = *view_->GetTabs();
        const HostRect tab = tabs.GetItemRect(0);
        driver_.Press(tabs, HostMouseButton::Left, HostPoint{tab.left + 10, tab.top + 5});
        driver_.Release(tabs, HostMouseButton::Left, HostPoint{tab.left + 10, tab.top + 5});
        ASSERT_EQ(tabs.GetCurSel(), 0);
        // The folder pane lists the registered folders once its style is built and has settled;
        // the pictures folder's row is clicked where the list placed it.
        FolderView& folders = *view_->GetFolderPane();
        BbUIView& pane = folders.View();
        XpRect row;
        ASSERT_TRUE(Until([&] {
            return pane.GetStyleType() == BbUIStyleType::kRegisteredFolder && pane.IsSettled() &&
                   !pane.IsRedrawPending() && PicturesRow(pane, row);
        })) << "the folder pane never listed the pictures folder";
        const HostPoint at{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
        driver_.Press(folders, HostMouseButton::Left, at);
        driver_.Release(folders, HostMouseButton::Left, at);
        ASSERT_TRUE(Until([&] { return Browser().IsThumbnailView() && Shown().size() == 24; }))
            << XpToUtf8(Browser().GetLocation());
    }
    // The rectangle of the pictures folder's button in the folder pane's list; false while the
    // list does not hold it.
    bool PicturesRow(BbUIView& pane, XpRect& out) const {
        auto* style = dynamic_cast<BbUIStyleRegisteredFolder*>(pane.GetStyle());
        if (style == nullptr) {
            return false;
        }
        XpSingleLock lock(&style->GetLock());
        const XpSharedPtr<BbUIObjectCompositeWithGroups> list = style->GetListRoot();
        if (!list) {
            return false;
        }
        for (const XpSharedPtr<BbUIObject>& child : list->GetChildVector()) {
            const auto* button = dynamic_cast<const BbUIObjectButtonRegisteredFolder*>(child.get());
            std::string path = button != nullptr ? XpToUtf8(button->GetPath()) : std::string();
            while (path.size() > 1 && path.back() == '/') {
                path.pop_back();
            }
            if (button != nullptr && path == Pictures()) {
                out = button->GetRect();
                return !out.IsEmpty();
            }
        }
        return false;
    }
    void TearDown() override {
        if (frame_) {
            frame_->Destroy();
        }
        MainViewTest::TearDown();
    }

    BbBrowserForMainView& Browser() const { return *view_->GetBrowser(); }
    BbContentsVector Shown() const {
        BbContentsVector shown;
        (void)Browser().GetShownContents(shown, 0, 1, nullptr);
        return shown;
    }
    // The item of a command as the view's route updates it.
    HostCommandUi Ui(uint32_t id) const {
        HostCommandUi ui(id);
        (void)ui.Update(*view_);
        return ui;
    }
    void Select(std::initializer_list<int> indexes) {
        BbUIView& contents = view_->GetContentsPane()->View();
        contents.SelectAll(0);
        for (int i : indexes) {
            contents.SetSelectedAt(i, true, false);
        }
    }

    std::unique_ptr<MainFrame> frame_;
    MainView* view_ = nullptr;
};

TEST_F(MainViewPicturesTest, AFirstStartOverTwentyFourPicturesShowsTheirGridInNameOrder) {
    MainView* view = view_;
    BrowserView& contents = *view->GetContentsPane();

    // Cells 128 apart from x = 8 (zoom 1.0) below the group's 36-pixel header; a 640 x 480
    // picture is 120 x 92 with its border, centred in its 120 x 120 cell.
    const int width = contents.GetClientRect().Width();
    std::vector<HostPoint> centres;
    int x = 8;
    int y = 36;
    for (int i = 0; i < 24; ++i) {
        if (i > 0 && x + 120 > width - 8) {
            x = 8;
            y += 128;
        }
        centres.push_back(HostPoint{x + 60, y + 14 + 46});
        x += 128;
    }
    std::vector<uint32_t> expected;
    for (int i = 1; i <= 24; ++i) {
        expected.push_back(OrvDjpegCentre(Pictures() + "/IMG_" + std::to_string(i) + ".jpg"));
    }
    // The grid's layout asked for the thumbnails, which the browser commands' worker reads on
    // its own time. Once it has drained every picture is there, and the pane, asked to draw
    // again, ticks until its frames stop: then one grab shows the grid.
    BbUIView& engine = contents.View();
    const auto settled = [&] { return engine.IsSettled() && !engine.IsRedrawPending(); };
    ASSERT_TRUE(Until(settled));
    ASSERT_TRUE(BbGetCore()->GetCommandScheduler().WaitUntilDrained(std::chrono::seconds(60)))
        << "the thumbnail reads did not end";
    for (const XpSharedPtr<BbContents>& one : Shown()) {
        ASSERT_EQ(one->GetThumbnailState(), 1) << XpToUtf8(one->GetFilePathAt(0));
    }
    engine.Invalidate(true);
    ASSERT_TRUE(Until(settled));
    const apptest::WindowPicture image =
        apptest::GrabWindowPicture(driver_, contents, "MainViewGrid");
    ASSERT_GT(image.width, 0);
    for (size_t i = 0; i < centres.size(); ++i) {
        EXPECT_TRUE(MainViewNear(image.At(centres[i].x, centres[i].y), expected[i], 6))
            << "cell " << i;
    }
    // Between two cells of the first row lies the pane's background, as left of the first.
    const uint32_t background = image.At(2, centres[0].y);
    EXPECT_EQ(image.At(8 + 120 + 4, centres[0].y), background);
    EXPECT_FALSE(MainViewNear(background, expected[0], 6));
}

TEST_F(MainViewPicturesTest, TheUpdateRulesFollowTheViewState) {
    struct Expect {
        uint32_t id;
        bool enabled;
        int check;  // -1: not looked at
    };
    struct State {
        const char* what;
        const char* viewState;  // restored through the browser
        std::vector<int> selected;
        std::vector<Expect> items;
    };
    const std::vector<State> states = {
        {"tiles, nothing selected",
         "1/1",
         {},
         {{32962, false, -1}, {32999, false, -1}, {33083, false, -1}, {33084, false, -1},
          {33085, false, -1}, {33086, false, -1}, {33080, true, 1},   {33081, true, 0},
          {32946, true, 1},   {32947, true, 0},   {34020, true, 1},   {34010, true, 0},
          {34021, false, -1}, {33101, true, 1},   {33102, true, 0},   {33091, true, -1},
          {32964, true, -1},  {33123, true, -1},  {32961, false, -1}, {57607, false, -1}}},
        {"tiles, one selected",
         "1/1",
         {3},
         {{32962, true, -1},
          {32999, true, -1},
          {33000, true, -1},
          {33083, true, -1},
          {33084, false, -1}}},
        {"tiles, two selected", "1/1", {3, 4}, {{33083, false, -1}, {32999, true, -1}}},
        {"details", "1/2", {}, {{33080, true, 0}, {33081, true, 1}, {33091, true, -1}}},
        {"calendar years",
         "2/3",
         {},
         {{33080, false, 0},
          {32946, false, -1},
          {34010, false, -1},
          {33085, false, -1},
          {33086, false, -1},
          {33091, false, -1},
          {33123, true, -1}}},
        {"calendar months",
         "2/4/2024/5/1/12/0/0",
         {},
         {{33085, true, 0}, {33086, false, 0}, {33091, false, -1}}},
        {"calendar days",
         "2/5/2024/5/1/12/0/0",
         {},
         {{33085, true, 0}, {33086, true, 0}, {33091, true, -1}}},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.what);
        ASSERT_TRUE(Browser().RestoreViewState(XpFromUtf8(state.viewState)));
        // The view switches on its ticks, the browser's thread hands the style over.
        ASSERT_TRUE(Until([&] { return Browser().GetArrangeType() == state.viewState[2] - '0'; }))
            << "arrangement " << Browser().GetArrangeType();
        if (!state.selected.empty()) {
            Select({});
            BbUIView& contents = view_->GetContentsPane()->View();
            for (int i : state.selected) {
                contents.SetSelectedAt(i, true, false);
            }
            ASSERT_EQ(Browser().GetSelectionCount(), static_cast<int32_t>(state.selected.size()));
        }
        for (const Expect& e : state.items) {
            const HostCommandUi ui = Ui(e.id);
            EXPECT_EQ(ui.IsEnabled(), e.enabled) << e.id;
            if (e.check >= 0) {
                EXPECT_EQ(ui.Check(), e.check) << e.id;
            }
        }
    }
}

TEST_F(MainViewPicturesTest, ChoosingTheMarkedGroupItemChangesNothing) {
    FfConfiguration& configuration = *FfGetApplication()->GetConfiguration();
    ASSERT_EQ(configuration.GetViewGroupSort().key, 0);
    view_->RouteCommand(34020, HostCommandKind::Execute, nullptr);
    EXPECT_EQ(configuration.GetViewGroupSort().key, 0);
    view_->RouteCommand(34011, HostCommandKind::Execute, nullptr);
    EXPECT_EQ(configuration.GetViewGroupSort().key, 0x40003);
}

TEST_F(MainViewPicturesTest, TheViewerStartsFromTheSelectionOrTheActivatedContents) {
    struct Opened {
        size_t count = 0;
        int32_t index = -1;
        const BbContents* first = nullptr;
        bool fullScreen = false;
        int calls = 0;
    } opened;
    MainViewSetOpenViewerFn(
        [&](const BbContentsVector& list, int32_t index, double, bool fullScreen) {
            opened.count = list.size();
            opened.index = index;
            opened.first = list.empty() ? nullptr : list.front().get();
            opened.fullScreen = fullScreen;
            ++opened.calls;
        });
    const BbContentsVector shown = Shown();
    ASSERT_EQ(shown.size(), 24u);
    view_->GetContentsPane()->Activate();

    Select({6});  // one of 24: the whole pane at it
    view_->RouteCommand(32964, HostCommandKind::Execute, nullptr);
    EXPECT_EQ(opened.count, 24u);
    EXPECT_EQ(opened.index, 6);
    EXPECT_FALSE(opened.fullScreen);

    Select({2, 9, 15});  // three: the three only, full screen from F11's command
    view_->RouteCommand(33125, HostCommandKind::Execute, nullptr);
    EXPECT_EQ(opened.count, 3u);
    EXPECT_EQ(opened.index, 0);
    EXPECT_EQ(opened.first, shown[2].get());
    EXPECT_TRUE(opened.fullScreen);

    Select({2});  // another photo activated: the whole pane at that one
    view_->OpenViewer(shown[20].get(), false);
    EXPECT_EQ(opened.count, 24u);
    EXPECT_EQ(opened.index, 20);

    // The folder pane active: every contents of the contents pane.
    view_->GetFolderPane()->Activate();
    view_->RouteCommand(32964, HostCommandKind::Execute, nullptr);
    EXPECT_EQ(opened.count, 24u);
    EXPECT_EQ(opened.index, 0);
    EXPECT_EQ(opened.calls, 4);
}

// The file test of a server that no longer answers: it returns (the file exists) only once the
// row releases it, long after the view's one second.
std::mutex g_stalledLock;
std::condition_variable g_stalledWake;
bool g_stalledReleased = false;

bool StalledFileTest(const XpStringT& path) {
    std::unique_lock<std::mutex> lock(g_stalledLock);
    (void)g_stalledWake.wait_for(lock, std::chrono::seconds(30), [] { return g_stalledReleased; });
    return XpFileExists(path);
}

void ReleaseStalledTests() {
    {
        std::lock_guard<std::mutex> lock(g_stalledLock);
        g_stalledReleased = true;
    }
    g_stalledWake.notify_all();
}

TEST_F(MainViewPicturesTest, ASingleFileThatCannotBeReachedOffersTheRefreshInstead) {
    struct Row {
        const char* what;
        bool removed;  // the file deleted first
        bool network;  // the pictures folder an NFS mount in the mount table
        bool stalled;  // its server never answers within the second
        bool viewer;   // the viewer is made (else the refresh is offered)
    };
    const Row rows[] = {
        {"a removed file", true, false, false, false},
        {"a file on a mount that is gone", false, true, true, false},
        {"a file on a mount that answers", false, true, false, true},
    };
    int calls = 0;
    MainViewSetOpenViewerFn([&](const BbContentsVector&, int32_t, double, bool) { ++calls; });
    const BbContentsVector shown = Shown();
    ASSERT_EQ(shown.size(), 24u);
    OrvTempFolder folder;
    const std::string table = folder.Path("mountinfo");
    // The root file system, and the pictures folder as an NFS share.
    folder.WriteFile("mountinfo",
                     "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                     "36 22 0:32 / " +
                         Pictures() + " rw,relatime shared:2 - nfs4 srv:/export rw\n");
    int picture = 4;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const XpStringT path = shown[picture]->GetFilePath();
        std::unique_ptr<ScopedEnv> mounts;
        if (row.network) {
            mounts = std::make_unique<ScopedEnv>("ORV_MOUNTINFO", table.c_str());
            ASSERT_TRUE(XpPathIsNetworkPath(path));
        }
        // The view's own checker: only its file test is the stalled server's.
        auto checker = std::make_unique<XpFileAvailableChecker>(false);
        if (row.stalled) {
            {
                std::lock_guard<std::mutex> lock(g_stalledLock);
                g_stalledReleased = false;
            }
            checker->SetTestsForTesting(XpPathIsNetworkPath, XpDirectoryExists, StalledFileTest);
        }
        view_->SetAvailabilityForTesting(std::move(checker));
        if (row.removed) {
            ASSERT_EQ(std::remove(XpToUtf8(path).c_str()), 0);
        } else {
            ASSERT_TRUE(XpFileExists(path));
        }
        view_->GetContentsPane()->Activate();
        Select({picture});
        int asked = 0;
        if (!row.viewer) {
            driver_.WhenModal(DlgMessage::kTemplateId, [&](HostDialog& d) {
                ++asked;
                d.EndDialog(HostDialogId::kNo);
            });
        }
        calls = 0;
        view_->RouteCommand(32964, HostCommandKind::Execute, nullptr);
        if (row.stalled) {
            ReleaseStalledTests();
        }
        EXPECT_EQ(asked, row.viewer ? 0 : 1);
        EXPECT_EQ(calls, row.viewer ? 1 : 0);
        ++picture;
    }
    view_->SetAvailabilityForTesting(nullptr);
}

}  // namespace
