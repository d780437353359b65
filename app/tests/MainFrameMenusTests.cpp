// The main frame's run-time menus on a frame of a first start the user cancelled: the popups it
// completes as they open, each as one case of a table (a menu opened twice holds one copy of
// every program and no extra separators; no main-list program adds nothing; 33143 without 34052
// lists only the programs that take several contents; without the analyzer neither the interval
// sub-menu nor 34300 is offered; the drop-downs of the tool bars stay as made), and the texts of
// the movie-interval items; the section header's pixels (its lines and gradient); the trimming
// and disc buttons' drop-downs of the registered programs.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "app/TrevaneToolBar.h"
#include "app/TrevaneToolBarPullDownButton.h"
#include "app/tests/AppMainFramePlacement.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/SfExtProgramList.h"
#include "host/qtdraw/HostCanvas.h"
#include "host/ui/HostMetrics.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShell.h"

namespace {

// The frame with its popup preparation in reach.
class MenusFrame : public MainFrame {
  public:
    using MainFrame::OnDrawMenuItem;
    using MainFrame::OnInitMenuPopup;
    using MainFrame::OnMeasureMenuItem;
};

constexpr uint32_t kPopupMark = 1;  // a sub-menu in the item list
constexpr uint32_t kSeparator = 0;

// Flattens one level of a menu into plain numbers, so that a whole popup can be compared in one
// expectation. A sub-menu yields only its mark; its contents need a call of their own. The marks
// share the number space of the command ids, so a command with id 0 or 1 could not be told from a
// separator or a sub-menu.
std::vector<uint32_t> Items(const HostMenu& menu) {
    std::vector<uint32_t> ids;
    for (int i = 0; i < menu.Count(); ++i) {
        const HostMenuItem& item = menu.At(i);
        ids.push_back(item.kind == HostMenuItemKind::Popup       ? kPopupMark
                      : item.kind == HostMenuItemKind::Separator ? kSeparator
                                                                 : item.id);
    }
    return ids;
}

// The reverse of Items for commands and separators only: kPopupMark would become an ordinary
// command with id 1, so the tests append their sub-menus by hand. Every command gets the same
// text, as these menus are compared by id.
HostMenu MenuOf(const std::vector<uint32_t>& ids) {
    HostMenu menu;
    for (const uint32_t id : ids) {
        menu.Append(id == kSeparator ? HostMenuItem::Separator() : HostMenuItem::Command(id, u"x"));
    }
    return menu;
}

// The description ends in the last digit of the id, so 41032 gives "Program 2", while 41001 and
// 41091 both give "Program 1". Descriptions are therefore not unique, and an id must not be
// negative, or the character would fall before '0'.
SfExtProgramEntry Program(int32_t id, bool multiple) {
    SfExtProgramEntry entry;
    entry.CommandId = id;
    entry.Description = u"Program " + XpStringT(std::u16string(1, char16_t(u'0' + id % 10)));
    entry.Multiple = multiple;
    return entry;
}

class MainFrameMenusTest : public HostUiTest {
  protected:
    // The string files have to be in the program folder before an application or a frame is
    // created, which the tests do in their own bodies.
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(app_.CopyProgramFile("CommonStrings.xml"));
    }
    // Declared before the driver, so the application's folders are set up first and outlive the
    // driver when the fixture is destroyed.
    FfTestApplication app_;
    HostTestDriver driver_;
};

TEST_F(MainFrameMenusTest, PopupsAreCompletedOnceAsTheyOpen) {
    MenusFrame frame;
    // A failed ASSERT inside the helper only returns from the helper; the wrapper stops this test
    // as well, instead of letting it go on with a frame that is not open.
    ASSERT_NO_FATAL_FAILURE(apptest::OpenCancelledFirstStart(driver_, frame));
    SfExtProgramList& programs = FfGetApplication()->GetConfiguration()->GetExtProgramList();
    // Replaces all three lists on each call, so that no program of one case is left for the next.
    // The lists belong to the application's configuration and not to the frame, which is why the
    // blocks further down call this again.
    const auto lists = [&](std::vector<SfExtProgramEntry> main,
                           std::vector<SfExtProgramEntry> second,
                           std::vector<SfExtProgramEntry> fifth) {
        programs.GetEntries().assign(main.begin(), main.end());
        programs.GetSecondList().assign(second.begin(), second.end());
        programs.GetFifthList().assign(fifth.begin(), fifth.end());
    };
    // Each row gives the registered programs, the menu as it was made and the ids expected after
    // opening. In the second row the main list goes in behind the separator that follows 34052 and
    // gets a separator of its own before Exit, while the program of the fifth list lands after
    // Exit.
    const struct {
        const char* what;
        std::vector<SfExtProgramEntry> main, second, fifth;
        HostMenu menu;
        std::vector<uint32_t> shown;
    } cases[] = {
        {"registered programs before 34100, then a separator",
         {},
         {Program(41032, true), Program(41033, true)},
         {},
         MenuOf({kCmdRegisterProgram}),
         {41032, 41033, kSeparator, kCmdRegisterProgram}},
        {"main-list programs after the group of 34052, the fifth list at its end",
         {Program(41001, true), Program(41002, false)},
         {},
         {Program(41091, true)},
         MenuOf({kCmdExportToCameraMedia, kSeparator, kCmdExit}),
         {kCmdExportToCameraMedia, kSeparator, 41001, 41002, kSeparator, kCmdExit, 41091}},
        {"no main-list program: nothing after 34052",
         {},
         {},
         {},
         MenuOf({kCmdExportToCameraMedia, kSeparator, kCmdExit}),
         {kCmdExportToCameraMedia, kSeparator, kCmdExit}},
        {"33143 without 34052: only the programs that take several contents",
         {Program(41001, true), Program(41002, false)},
         {},
         {},
         MenuOf({kCmdExportPaneToCameraMedia, kSeparator}),
         {kCmdExportPaneToCameraMedia, kSeparator, 41001}},
        {"no separator after 34052: one is appended before the programs",
         {Program(41001, true)},
         {},
         {},
         MenuOf({kCmdExportToCameraMedia}),
         {kCmdExportToCameraMedia, kSeparator, 41001}},
    };
    for (const auto& c : cases) {
        lists(c.main, c.second, c.fifth);
        // A copy, as the table is const and the handler changes the menu it is given.
        HostMenu menu = c.menu;
        frame.OnInitMenuPopup(menu, 0, false);
        EXPECT_EQ(Items(menu), c.shown) << c.what;
        // The same, already completed menu is passed again. The result must not grow, so the
        // handler has to replace or recognise what it put in the first time.
        frame.OnInitMenuPopup(menu, 0, false);
        EXPECT_EQ(Items(menu), c.shown) << c.what << " (opened again)";
    }
    // Without the analyzer: the interval sub-menu and 34300 go, with the separators around them.
    {
        lists({}, {}, {});
        HostMenu movies = MenuOf({kCmdWholeMovies, kCmdMoviesByScene});
        HostMenu menu;
        menu.Append(HostMenuItem::Popup(u"Movies", movies));
        menu.Append(HostMenuItem::Command(kCmdAnalyseContents, u"Analyse"));
        menu.Append(HostMenuItem::Separator());
        menu.Append(HostMenuItem::Command(kCmdSettings, u"Settings"));
        // A precondition of this block: with an analyzer installed the expected list below would
        // not hold.
        ASSERT_FALSE(FfGetApplication()->IsContentAnalyzerInstalled());
        frame.OnInitMenuPopup(menu, 0, false);
        // Four items shrink to one. The separator stood between the removed command and Settings,
        // and would otherwise be left as the first item of the popup.
        EXPECT_EQ(Items(menu), (std::vector<uint32_t>{kCmdSettings}));
    }
    // A tool bar's drop-down (data bit 0) is left as it was made.
    {
        // 41001 is registered but missing from the menu, and 41005 is in the menu but not
        // registered. The unchanged result thus shows that nothing is inserted and nothing is
        // taken out.
        lists({Program(41001, true)}, {}, {});
        HostMenu menu = MenuOf({kCmdExportToCameraMedia, 41005});
        menu.SetData(1);
        frame.OnInitMenuPopup(menu, 0, false);
        EXPECT_EQ(Items(menu), (std::vector<uint32_t>{kCmdExportToCameraMedia, 41005}));
    }
    // A registered program's item is drawn with the icon file beside its program, centred.
    {
        const std::string icon = app_.HomeFolder() + "/blue.png";
        // Starts as a failure, so that a command that reports no status does not pass for a
        // success.
        int status = -1;
        (void)OrvRunForOutput("convert -size 16x16 xc:'rgb(0,0,255)' " + OrvShellQuote(icon),
                              &status);
        ASSERT_EQ(status, 0);
        SfExtProgramEntry entry = Program(41032, true);
        // The path is set before the entry goes into the list, since the list receives a copy.
        entry.IconPath = XpFromUtf8(icon);
        lists({}, {entry}, {});
        HostMenu menu = MenuOf({kCmdRegisterProgram});
        frame.OnInitMenuPopup(menu, 0, false);
        ASSERT_EQ(Items(menu).front(), 41032u);
        ASSERT_TRUE(menu.At(0).ownerDraw);
        HostSize size;
        frame.OnMeasureMenuItem(menu.At(0), size);
        const int height = HostMetrics::Get(HostMetric::SmallIconHeight);
        EXPECT_EQ(size.cy, height + 3);
        XpPixmapBgr24 pixels;
        // The pixmap takes the measured height, so the item is drawn at the size it asked for.
        ASSERT_EQ(pixels.Create(40, size.cy), kXpOk);
        std::unique_ptr<HostCanvas> canvas = HostCanvas::ForPixmap(pixels);
        ASSERT_TRUE(canvas);
        // Black beforehand, so that any pixel the item does not paint reads as 0, 0, 0 in the
        // corner check.
        canvas->FillRect(XpRect(0, 0, 40, size.cy), XpColorRef{0x000000});
        frame.OnDrawMenuItem(*canvas, menu.At(0), HostRect{0, 0, 40, size.cy}, 0);
        // The canvas is released before the rows are read, so that drawing into the pixmap is over
        // by then.
        canvas.reset();
        // Column 20 of 40 in the middle row, at three bytes a pixel. A 16 pixel wide icon centred
        // in 40 columns covers columns 12 to 27, so this pixel lies inside it and the one in
        // column 0 outside.
        const uint8_t* centre = pixels.GetPlane(0)->Row(size.cy / 2) + 20 * 3;
        EXPECT_EQ((std::vector<int>{centre[0], centre[1], centre[2]}),
                  (std::vector<int>{255, 0, 0}));  // blue, as BGR
        const uint8_t* corner = pixels.GetPlane(0)->Row(0);
        EXPECT_EQ((std::vector<int>{corner[0], corner[1], corner[2]}), (std::vector<int>{0, 0, 0}));
    }
    // Takes the icon's program out again, so the rest of the test runs without registered
    // programs.
    lists({}, {}, {});
    // The section header 34043: its upper line at top + 3, its lower one at bottom - 5, between
    // them the gradient from white to 210 by rows (top + (bottom - top) x i / (h - 1)).
    {
        HostMenu menu = MenuOf({kCmdCalendarMonths});
        frame.OnInitMenuPopup(menu, 0, false);
        ASSERT_TRUE(menu.At(0).ownerDraw);
        HostSize size;
        frame.OnMeasureMenuItem(menu.At(0), size);
        EXPECT_EQ(size.cy, 29);
        EXPECT_GE(size.cx, 70);
        XpPixmapBgr24 pixels;
        ASSERT_EQ(pixels.Create(200, 29), kXpOk);
        std::unique_ptr<HostCanvas> canvas = HostCanvas::ForPixmap(pixels);
        ASSERT_TRUE(canvas);
        canvas->FillRect(XpRect(0, 0, 200, 29), XpColorRef{0x000000});
        frame.OnDrawMenuItem(*canvas, menu.At(0), HostRect{0, 0, 200, 29}, 0);
        canvas.reset();
        const auto bgr = [&](int y) {
            const uint8_t* p = pixels.GetPlane(0)->Row(y) + 190 * 3;
            return std::vector<int>{p[0], p[1], p[2]};
        };
        // Blue comes first here and differs from the other two channels, so a swapped channel
        // order would show in this line; the lower line and the gradient are grey and could not
        // reveal it.
        EXPECT_EQ(bgr(3), (std::vector<int>{0xA1, 0x9D, 0x9D}));
        EXPECT_EQ(bgr(24), (std::vector<int>{0x9F, 0x9F, 0x9F}));
        // The first, a middle and the last row of the gradient. With a height of 29 the lines lie
        // in rows 3 and 24, which leaves the 20 rows from 4 to 23 and makes the divisor 19.
        for (const int i : {0, 9, 19}) {
            // Multiplied before dividing, and integer division cuts toward zero: i = 9 gives -405
            // / 19 = -21 and so level 234, while i = 0 gives 255 and i = 19 gives 210.
            const int level = 255 + (210 - 255) * i / 19;
            EXPECT_EQ(bgr(4 + i), (std::vector<int>{level, level, level})) << i;
        }
    }
    // No trimming program: 33146's menu held only 32964, so the button became 32964's own.
    TrevaneToolBar& bar = frame.GetMainToolBar();
    EXPECT_EQ(bar.GetPullDownButton(kCmdTrimmingPullDown), nullptr);
    EXPECT_EQ(bar.CommandToIndex(kCmdTrimmingPullDown), -1);
    EXPECT_GE(bar.CommandToIndex(kCmdOpen), 0);
    frame.Destroy();
}

TEST_F(MainFrameMenusTest, TrimmingAndDiscProgramsGetTheirDropDowns) {
    MenusFrame frame;
    ASSERT_TRUE(frame.Created());
    SfExtProgramList& programs = FfGetApplication()->GetConfiguration()->GetExtProgramList();
    // The entries are made with id 0. The expectations read the ids back from the list after the
    // frame has opened, so they hold whatever ids the entries carry by then.
    SfExtProgramEntry trim = Program(0, true);
    trim.InstallSettingName = u"VideoTrimming";
    SfExtProgramEntry dvd = Program(0, true);
    dvd.InstallSettingName = u"DVDAuthor";
    // A copy that differs only in its setting name. All three descriptions are "Program 0" as made
    // here, so they cannot decide the order in the disc menu.
    SfExtProgramEntry avchd = dvd;
    avchd.InstallSettingName = u"AVCHDAuthor";
    // Filled before the frame is opened: the test above, which opens its frame with no program
    // registered, finds no trimming drop-down at all.
    programs.GetEntries().assign({trim, dvd, avchd});
    ASSERT_NO_FATAL_FAILURE(apptest::OpenCancelledFirstStart(driver_, frame));
    // Looks the entry up at the time of the call, by its place in the list: 0 is trimming, 1 DVD
    // and 2 AVCHD. The index must be below the number of entries.
    const auto id = [&](size_t i) {
        return static_cast<uint32_t>(std::next(programs.GetEntries().begin(), i)->CommandId);
    };
    TrevaneToolBar& bar = frame.GetMainToolBar();
    const TrevaneToolBarPullDownButton* trimming = bar.GetPullDownButton(kCmdTrimmingPullDown);
    ASSERT_NE(trimming, nullptr);
    EXPECT_EQ(Items(*trimming->GetMenu()), (std::vector<uint32_t>{kCmdOpen, id(0)}));
    const TrevaneToolBarPullDownButton* disc = bar.GetPullDownButton(kCmdDiscPullDown);
    ASSERT_NE(disc, nullptr);
    // The authoring programs in the order of their names: AVCHD first.
    EXPECT_EQ(Items(*disc->GetMenu()), (std::vector<uint32_t>{id(2), id(1)}));
    programs.GetEntries().clear();
    frame.Destroy();
}

TEST_F(MainFrameMenusTest, IntervalItemsCountSecondsMinutesAndParts) {
    // The functions under test are static and called without a frame, so the application is
    // created directly.
    ASSERT_NE(app_.Create(), nullptr);
    // The upper half of a value selects the kind, 2 for a time and 4 for parts, and the lower half
    // holds the count. 0x3C is 60 seconds and shows as 1 minute, 0x12C is 300 and shows as 5; 0x4F
    // is 79 seconds, which is cut down to 1 minute and not rounded up.
    const struct {
        uint32_t value;
        const char16_t* text;
    } cases[] = {
        {0x20005, u"Every 5 seconds"}, {0x2003C, u"Every 1 minutes"}, {0x2012C, u"Every 5 minutes"},
        {0x2004F, u"Every 1 minutes"}, {0x40014, u"In 20 parts"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MainFrame::IntervalText(c.value), c.text) << c.value;
    }
    HostMenu movies = MenuOf({kCmdWholeMovies, kCmdMoviesByScene});
    HostMenu menu;
    menu.Append(HostMenuItem::Popup(u"Movies", movies));
    MainFrame::BuildIntervalMenu(menu);
    // Read through the parent menu, since the parent is what the function was given. The two items
    // already in the sub-menu stay in front, and the eight interval items follow: five times in
    // rising order, then three numbers of parts.
    EXPECT_EQ(
        Items(*menu.SubMenuAt(0)),
        (std::vector<uint32_t>{kCmdWholeMovies, kCmdMoviesByScene, kCmdMoviesEvery5Seconds,
                               kCmdMoviesEvery10Seconds, kCmdMoviesEvery30Seconds,
                               kCmdMoviesEveryMinute, kCmdMoviesEvery5Minutes, kCmdMoviesIn5Parts,
                               kCmdMoviesIn10Parts, kCmdMoviesIn20Parts}));
}

}  // namespace
