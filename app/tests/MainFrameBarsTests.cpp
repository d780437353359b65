// The main frame's bars on the real application in temporary folders: the rebar's layout after a
// close, read with the sqlite3 shell, and a damaged one written with it ("33204,,x33202 77",
// widths of -5 and 10^6, mixed grippers, a hidden band) coming back in the saved order, clamped,
// with the first band's grippers and the hidden band hidden and unchecked; locking twice; the
// menu bar taking the frame's menu, Alt alone giving it the focus and back, a menu letter
// opening that menu and its chosen command reaching the frame; the second tool bar on the page of
// the contents pane's style (thumbnails 0, any other 1); the main tool bar's pull-down on 33142
// (its one-item sub-menu of 34100 makes it a plain button of that item), a run-time button for
// each entry of the external programs' fourth list whose bitmap file (made by ImageMagick) loads,
// and the news button of bitmap 400 when the settings name a news page for English in the USA.
#include "app/MainFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/MainView.h"
#include "app/tests/AppMainFramePlacement.h"
#include "browser/core/browsers/BbBrowserForMainView.h"
#include "browser/view/BbUIView.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/SfExtProgramList.h"
#include "framework/SfMenuUtilities.h"
#include "framework/XfRegistryKeys.h"
#include "host/ui/HostImageList.h"
#include "host/ui/HostMenuView.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostDisplayFake.h"
#include "host/uicore/HostMessageQueue.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvMachineHive.h"
#include "testing/OrvShell.h"
#include "testing/OrvShellTools.h"

namespace {

constexpr uint32_t kBands[] = {kCmdMenuBar, kCmdMainToolBar, kCmdSecondToolBar, kCmdZoomBar};

class MainFrameBarsTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(app_.CopyProgramFile("CommonStrings.xml"));
    }
    void Open(MainFrame& frame) { apptest::OpenCancelledFirstStart(driver_, frame); }
    // The close of the window, as the window manager asks for it.
    void Close(MainFrame& frame) {
        (void)HostMessageQueue::Instance().Send(frame.Handle(), HostMsg::kClose);
        driver_.Pump();
        ASSERT_FALSE(frame.IsCreated());
    }
    // The band ids in their order.
    static std::vector<uint32_t> Order(const TrevaneReBar& bar) {
        std::vector<uint32_t> ids;
        for (int i = 0; i < bar.GetBandCount(); ++i) {
            ids.push_back(bar.GetBandId(i));
        }
        return ids;
    }
    // A value of the "ReBar" key as the sqlite3 shell prints hex() of it.
    std::string Hex(const std::string& name) const {
        return OrvSqliteShell(app_.UserHive(),
                              "SELECT hex(v.data) FROM value v JOIN key k ON v.key = k.id WHERE "
                              "k.folded = 'rebar' AND v.folded = '" +
                                  OrvFolded(name) + "';");
    }
    // Replaces a value of the "ReBar" key with the shell.
    void Write(const std::string& name, int type, const std::string& hex) const {
        int status = -1;
        OrvSqliteShell(app_.UserHive(),
                       ".timeout 10000\nUPDATE value SET type = " + std::to_string(type) +
                           ", data = X'" + hex +
                           "' WHERE key = (SELECT id FROM key WHERE folded = 'rebar') AND "
                           "folded = '" +
                           OrvFolded(name) + "';",
                       &status);
        ASSERT_EQ(status, 0);
        ASSERT_NE(Hex(name), "\n");
    }
    static bool Checked(MainFrame& frame, uint32_t command) {
        HostCommandUi ui(command);
        (void)frame.RouteCommand(command, HostCommandKind::Update, &ui);
        return ui.Check() == 1;
    }

    FfTestApplication app_;
    HostTestDriver driver_;
};

TEST_F(MainFrameBarsTest, TheLayoutComesBackFromTheStoreAndADamagedOneIsMended) {
    {
        MainFrame frame;
        ASSERT_NO_FATAL_FAILURE(Open(frame));
        // No saved state: the bands of their creation, the main tool bar on a new row.
        TrevaneReBar& bar = frame.GetReBar();
        EXPECT_EQ(Order(bar), std::vector<uint32_t>(std::begin(kBands), std::end(kBands)));
        EXPECT_NE(bar.GetBandStyle(1) & HostReBarCtrl::kBreak, 0u);
        EXPECT_TRUE(bar.IsLocked());
        EXPECT_TRUE(Checked(frame, kCmdLockToolBars));
        ASSERT_NO_FATAL_FAILURE(Close(frame));
    }
    EXPECT_EQ(OrvUtf16HexToAscii(Hex("BandOrder")), "33202 33203 33204 33205 ");
    for (const uint32_t id : kBands) {
        const std::string name = "Band_" + std::to_string(id) + "_";
        EXPECT_EQ(Hex(name + "Width").size(), 9u) << name;  // 4 bytes and the line feed
        EXPECT_EQ(Hex(name + "Style").size(), 9u) << name;
    }

    // Written with the shell: garbage between the numbers and an id no band has, widths out of
    // range, the first band found unlocked while the next is locked and hidden.
    ASSERT_NO_FATAL_FAILURE(Write("BandOrder", 1, OrvUtf16Hex("33204,,x33202 77")));
    ASSERT_NO_FATAL_FAILURE(Write("Band_33204_Width", 4, OrvDwordHex(0xFFFFFFFBu)));
    ASSERT_NO_FATAL_FAILURE(Write("Band_33202_Width", 4, OrvDwordHex(1000000)));
    ASSERT_NO_FATAL_FAILURE(
        Write("Band_33204_Style", 4, OrvDwordHex(HostReBarCtrl::kGripperAlways)));
    ASSERT_NO_FATAL_FAILURE(Write("Band_33202_Style", 4,
                                  OrvDwordHex(HostReBarCtrl::kNoGripper | HostReBarCtrl::kHidden)));
    {
        MainFrame frame;
        ASSERT_NO_FATAL_FAILURE(Open(frame));
        TrevaneReBar& bar = frame.GetReBar();
        EXPECT_EQ(Order(bar), (std::vector<uint32_t>{33204, 33202, 33203, 33205}));
        // The bands named take the grippers of the first one found; the one not named keeps its
        // own.
        EXPECT_FALSE(bar.IsLocked());
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(
                bar.GetBandStyle(i) & (HostReBarCtrl::kGripperAlways | HostReBarCtrl::kNoGripper),
                HostReBarCtrl::kGripperAlways);
        }
        // The widths are clamped between the band's minimum and the widest monitor.
        int widest = 0;
        for (const HostMonitor& m : HostUiTestEnvironment::Display().Monitors()) {
            widest = std::max(widest, m.rect.Width());
        }
        HostReBarBand first;
        HostReBarBand second;
        ASSERT_TRUE(bar.GetBand(0, &first));
        ASSERT_TRUE(bar.GetBand(1, &second));
        EXPECT_EQ(first.width, first.minChild.cx + HostReBarCtrl::kGripperWidth);
        EXPECT_EQ(second.width, widest);
        // The hidden band stays hidden, its item unchecked; 33201 names no band.
        EXPECT_FALSE(bar.IsBandVisible(kCmdMenuBar));
        EXPECT_FALSE(frame.GetMenuBar()->IsVisible());
        EXPECT_FALSE(Checked(frame, kCmdMenuBar));
        EXPECT_TRUE(Checked(frame, kCmdMainToolBar));
        EXPECT_TRUE(Checked(frame, kCmdSecondToolBar));
        EXPECT_FALSE(Checked(frame, kCmdFirstBand));
        (void)frame.RouteCommand(kCmdFirstBand, HostCommandKind::Execute, nullptr);
        EXPECT_EQ(Order(bar), (std::vector<uint32_t>{33204, 33202, 33203, 33205}));
        // Command 33202 shows the band again; locking twice gives every band its grippers back.
        (void)frame.RouteCommand(kCmdMenuBar, HostCommandKind::Execute, nullptr);
        EXPECT_TRUE(bar.IsBandVisible(kCmdMenuBar));
        EXPECT_TRUE(Checked(frame, kCmdMenuBar));
        std::vector<uint32_t> styles;
        for (int i = 0; i < bar.GetBandCount(); ++i) {
            styles.push_back(bar.GetBandStyle(i));
        }
        (void)frame.RouteCommand(kCmdLockToolBars, HostCommandKind::Execute, nullptr);
        EXPECT_TRUE(bar.IsLocked());
        EXPECT_TRUE(Checked(frame, kCmdLockToolBars));
        (void)frame.RouteCommand(kCmdLockToolBars, HostCommandKind::Execute, nullptr);
        for (int i = 0; i < bar.GetBandCount(); ++i) {
            EXPECT_EQ(bar.GetBandStyle(i), styles[static_cast<size_t>(i)]) << i;
        }
        frame.Destroy();
    }
}

TEST_F(MainFrameBarsTest, TheMenuBarTakesTheMenuKeyAndTheMenuLetters) {
    MainFrame frame;
    ASSERT_NO_FATAL_FAILURE(Open(frame));
    ToolBarMenu* menuBar = frame.GetMenuBar();
    ASSERT_NE(menuBar, nullptr);
    // The frame's menu moved into the bar: a button per top-level item.
    ASSERT_GT(menuBar->GetMenu().Count(), 3);
    EXPECT_EQ(menuBar->GetButtonCount(), menuBar->GetMenu().Count());
    HostToolButton file;
    ASSERT_TRUE(menuBar->GetButton(0, file));
    EXPECT_EQ(file.text, u"  " + menuBar->GetMenu().At(0).text);
    EXPECT_EQ(frame.GetMenu() != nullptr ? frame.GetMenu()->Count() : 0, 0);

    HostWindow* view = frame.GetView();
    ASSERT_NE(view, nullptr);
    view->SetFocus();
    driver_.Pump();
    // Alt alone: the bar has the focus with its first button hot; again: back to the view.
    driver_.Key(frame, HostKey::Alt, HostModifiers(HostModifiers::kAlt));
    driver_.Pump();
    EXPECT_EQ(HostWindow::GetFocus(), menuBar->Handle());
    EXPECT_EQ(menuBar->GetHotItem(), 0);
    driver_.Key(frame, HostKey::Alt, HostModifiers(HostModifiers::kAlt));
    driver_.Pump();
    EXPECT_EQ(HostWindow::GetFocus(), view->Handle());
    EXPECT_EQ(menuBar->GetHotItem(), -1);

    // Alt and the letter of "&View" opens that menu, whose command reaches the frame.
    int viewIndex = -1;
    for (int i = 0; i < menuBar->GetMenu().Count(); ++i) {
        if (menuBar->GetMenu().At(i).text == u"&View") {
            viewIndex = i;
        }
    }
    ASSERT_GE(viewIndex, 0);
    ASSERT_TRUE(frame.GetReBar().IsLocked());
    // The tool bars' sub-menu is offered while editing the tool bars is switched on.
    FfGetApplication()->GetConfiguration()->SetEnableEditToolbars(true);
    HostMenuView::ScriptForTesting(kCmdLockToolBars);
    driver_.KeyPress(frame, HostKey::Alt, HostModifiers(HostModifiers::kAlt));
    driver_.Key(frame, HostKeyOf('V'), HostModifiers(HostModifiers::kAlt));
    driver_.KeyRelease(frame, HostKey::Alt);
    driver_.Pump();
    ASSERT_TRUE(HostMenuView::LastScriptedForTesting().has_value());
    EXPECT_NE(HostMenuView::LastScriptedForTesting()->Find(kCmdLockToolBars), nullptr);
    EXPECT_FALSE(frame.GetReBar().IsLocked());
    EXPECT_EQ(HostWindow::GetFocus(), view->Handle());
    HostMenuView::ClearScriptsForTesting();

    // The rebar's context menu is the sub-menu holding 33200, while bars may be edited.
    FfConfiguration* configuration = FfGetApplication()->GetConfiguration();
    ASSERT_NE(configuration, nullptr);
    for (const bool editable : {false, true}) {
        configuration->SetEnableEditToolbars(editable);
        HostMenuView::ScriptForTesting(0);
        // WM_CONTEXTMENU of the menu bar at a point of the screen, which its parents see.
        const HostPoint at = menuBar->ClientToScreen({2, 2});
        (void)HostMessageQueue::Instance().Send(
            menuBar->Handle(), HostMsg::kContextMenu,
            static_cast<uintptr_t>(menuBar->Handle().Value()),
            static_cast<intptr_t>((static_cast<uint32_t>(at.y) << 16) |
                                  (static_cast<uint32_t>(at.x) & 0xFFFF)));
        driver_.Pump();
        EXPECT_EQ(HostMenuView::HasScriptForTesting(), !editable) << editable;
        if (editable) {
            ASSERT_TRUE(HostMenuView::LastScriptedForTesting().has_value());
            EXPECT_GE(HostMenuView::LastScriptedForTesting()->PositionOf(kCmdLockToolBars), 0);
        }
        HostMenuView::ClearScriptsForTesting();
    }

    // The second tool bar shows the page of the contents pane's style: its thumbnail page for
    // the thumbnails, the other for any other style, as the view's update message finds it.
    EXPECT_EQ(frame.GetSecondToolBar().GetButtonCount(), 3);
    MainView* mainView = frame.GetMainView();
    ASSERT_NE(mainView, nullptr);
    ASSERT_TRUE(mainView->GetBrowser());
    const XpSharedPtr<BbUIView> contents = mainView->GetBrowser()->GetView();
    ASSERT_TRUE(contents);
    const struct {
        int32_t style;
        int page;
    } styles[] = {{BbUIStyleType::kCalendar, 1},
                  {BbUIStyleType::kThumbnail, 0},
                  {BbUIStyleType::kCalendar, 1},
                  {BbUIStyleType::kThumbnail, 0}};
    for (const auto& c : styles) {
        ASSERT_TRUE(contents->SwitchStyle(c.style, true)) << c.style;
        (void)HostMessageQueue::Instance().Send(mainView->Handle(), HostMsg::kUpdateControls, 0, 0);
        EXPECT_EQ(frame.GetSecondToolBar().GetCurrentPage(), c.page) << c.style;
    }
    // No news settings: no news button.
    EXPECT_EQ(frame.GetMainToolBar().CommandToIndex(kCmdNewsPage), -1);
    frame.Destroy();
}

TEST_F(MainFrameBarsTest, TheMainToolBarGetsItsPullDownItsProgramsAndTheNewsButton) {
    MainFrame frame;
    ASSERT_TRUE(frame.Created());
    // A news page for English in the USA: the suite's language and country in the machine
    // hive, the page's address and name in the user's suite key.
    {
        OrvMachineHive hive(app_.MachineHive());
        const std::string suite = "Software\\Kivo Corporation\\Orvanta";
        hive.String(suite, "InstalledLanguage", "en");
        hive.String(suite + "\\GlobalSettings", "CurrentVersion", "1.0");
        hive.String(suite + "\\GlobalSettings\\1.0", "CountryOrAreaCode", "USA");
        const XfRegistryKeyPtr news(XpRegistry::Open(u"Software/Kivo Corporation/Orvanta/NWS",
                                                     kXpRegistryRootUser, kXpRegistryReadWrite));
        ASSERT_TRUE(news);
        ASSERT_EQ(news->SetString(u"URL", u"https://example.org/news"), kXpOk);
        ASSERT_EQ(news->SetString(u"Name", u"News\nThe news page"), kXpOk);
    }
    // The fourth list: a program whose tool bar bitmap is a 24-bit BMP made by convert, and
    // one whose bitmap is missing.
    const std::string bitmap = app_.HomeFolder() + "/program.bmp";
    ASSERT_EQ(OrvRunForOutput("mkdir -p " + OrvShellQuote(app_.HomeFolder()) +
                              " && convert -size 32x32 'xc:#C83214' -type truecolor BMP3:" +
                              OrvShellQuote(bitmap) + " && echo ok"),
              "ok\n");
    SfExtProgramEntryList& fourth =
        FfGetApplication()->GetConfiguration()->GetExtProgramList().GetFourthList();
    SfExtProgramEntry shown;
    shown.ImageBitmapPath = XpFromUtf8(bitmap);
    shown.Description = u"Program\nRuns the program";
    SfExtProgramEntry missing = shown;
    missing.ImageBitmapPath = XpFromUtf8(app_.HomeFolder() + "/missing.bmp");
    fourth.push_back(shown);
    fourth.push_back(missing);
    ASSERT_NO_FATAL_FAILURE(Open(frame));
    // The main view numbered the lists' commands before the bars were made.
    ASSERT_EQ(fourth.size(), 2u);
    const uint32_t shownId = static_cast<uint32_t>(fourth.front().CommandId);
    const uint32_t missingId = static_cast<uint32_t>(fourth.back().CommandId);
    ASSERT_NE(shownId, missingId);

    TrevaneToolBar& bar = frame.GetMainToolBar();
    // The pull-down on 33142 drops the sub-menu holding 34100; that sub-menu has one item, so
    // the button became that item's own.
    const HostMenu* programs =
        SfGetMenuContainingId(frame.GetMenuBar()->GetMenu(), kCmdRegisterProgram, true);
    ASSERT_NE(programs, nullptr);
    ASSERT_EQ(programs->Count(), 1);
    EXPECT_EQ(bar.GetPullDownButton(kCmdProgramsPullDown), nullptr);
    EXPECT_EQ(bar.CommandToIndex(kCmdProgramsPullDown), -1);
    EXPECT_EQ(bar.CommandToIndex(kCmdRegisterProgram), 6);  // where 33142 stands in resource 128
    // The run-time buttons after the resource's: the program whose bitmap loads, then the news.
    const int count = bar.GetButtonCount();
    ASSERT_GE(count, 2);
    EXPECT_EQ(bar.CommandToIndex(shownId), count - 2);
    EXPECT_EQ(bar.CommandToIndex(missingId), -1);
    EXPECT_EQ(bar.CommandToIndex(kCmdNewsPage), count - 1);
    HostToolButton program;
    ASSERT_TRUE(bar.GetButton(count - 2, program));
    const XpPixmapBase* image = bar.NormalImages()->Image(program.image);
    ASSERT_NE(image, nullptr);
    const uint8_t* centre = image->GetPlane(0)->Row(image->GetHeight() / 2) +
                            static_cast<ptrdiff_t>(image->GetWidth() / 2) * 4;
    EXPECT_EQ((std::vector<int>{centre[0], centre[1], centre[2], centre[3]}),
              (std::vector<int>{0x14, 0x32, 0xC8, 255}));
    HostToolButton news;
    ASSERT_TRUE(bar.GetButton(count - 1, news));
    EXPECT_NE(bar.NormalImages()->Image(news.image), nullptr);
    frame.Destroy();
}

}  // namespace
