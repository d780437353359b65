// The browser control strip in a frame that carries the program's main menu, over the real
// application in temporary folders (the content analyzer installed in the machine hive or not):
// the commit of the filter criteria 150 ms after the last change on virtual time, the toggles'
// immediate and committed check states, the meta-browse buttons and the mode's menu command,
// the grouping's caption, the search box's focus, and the layout's arithmetic over injected
// widths.
#include "app/BrowserControlWnd.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/tests/AppWindowPicture.h"
#include "browser/core/browsers/BbFilterManagerForContents.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostFrameWindow.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostResourceLibrary.h"
#include "platform/XpFileTypeCodes.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShellTools.h"
#include "ui/PullDownButton.h"

namespace {

constexpr uint32_t kMainMenu = 128;

// Looks the manager up anew at each call, since each test creates an application of its own. It
// needs the application that Start makes, and a reference taken from it must not be used once
// TearDown has destroyed that application.
BbFilterManagerForContents& Filter() {
    return *FfGetApplication()->GetContentsFilterManager();
}

// SetUp builds nothing beyond the base, because the tests differ in whether the analyzer is
// installed, and that has to be in the hive before the application is created. Each test therefore
// calls Start first, with its own choice.
class BrowserControlWndTest : public HostUiTest {
  protected:
    void SetUp() override { HostUiTest::SetUp(); }
    // Undoes Start from the inside out: the strip goes before the frame that is its parent, the
    // main window pointer before the frame it points to, and the application after both windows.
    // If Start stopped early the strip is null and the reset does nothing.
    void TearDown() override {
        strip_.reset();
        HostApplication::Instance()->SetMainWindow(nullptr);
        frame_.Destroy();
        app_.Destroy();
        HostUiTest::TearDown();
    }
    // The application (with the analyzer or not), the frame with the main menu, the strip.
    void Start(bool analyzer) {
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        if (analyzer) {
            // The machine hive is an SQLite file, so the schema comes first and the key after it.
            // Anything the shell prints fails the start. The key needs no value: its presence
            // alone decides what the check after Create compares.
            ASSERT_EQ(OrvSqliteShell(app_.MachineHive(),
                                     OrvRegistrySchemaSql() +
                                         OrvRegistryMakeKeySql(
                                             "Software/Kivo Corporation/Orvanta/ContentAnalyzer")),
                      "");
        }
        ASSERT_NE(app_.Create(), nullptr);
        ASSERT_EQ(FfGetApplication()->IsContentAnalyzerInstalled(), analyzer);
        FfGetApplication()->GetConfiguration()->SetShowStringSearch(true);
        HostCreateParams p;
        p.rect = {50, 50, 1050, 250};
        p.style = HostStyle::kOverlapped;
        ASSERT_TRUE(frame_.LoadFrame(kMainMenu, p));
        driver_.Show(frame_);
        HostApplication::Instance()->SetMainWindow(&frame_);
        strip_ = std::make_unique<BrowserControlWnd>();
        ASSERT_TRUE(strip_->Create({0, 0, 1000, 32}, &frame_, 103, HostStyle::kVisible));
        driver_.Pump();
    }
    // Pumping handles what the click queued, but the virtual clock is left to the test, so a
    // commit delay begun by the click is still running on return.
    void Click(HostWindow& button) {
        driver_.Click(button);
        driver_.Pump();
    }

    FfTestApplication app_;
    HostFrameWindow frame_;
    HostTestDriver driver_;
    std::unique_ptr<BrowserControlWnd> strip_;
};

// The keys come at 0, 100, 200, 300 and 400 ms and each restarts the 150 ms delay; without the
// restart a commit would fall at 150, inside the burst. After the loop the clock stands at 500, so
// 49 ms more give 549 and the last one gives 550, which is 400 + 150.
TEST_F(BrowserControlWndTest, FiveKeysInABurstCommitTheSearchOnce150MsAfterTheLast) {
    Start(false);
    StringSearchEdit& box = strip_->GetSearchBox();
    box.SetFocus();
    driver_.Pump();
    // No modifier is held, so the letter keys type lower case and the minus key types a hyphen:
    // the box receives img-1.
    const HostKey keys[] = {static_cast<HostKey>('I'), static_cast<HostKey>('M'),
                            static_cast<HostKey>('G'), HostKey::OemMinus,
                            static_cast<HostKey>('1')};
    for (const HostKey key : keys) {
        driver_.Key(box, key);
        driver_.Pump();
        EXPECT_TRUE(strip_->IsCommitPending());
        driver_.AdvanceTime(100);
        // Nothing is committed while the keys come faster than the delay.
        EXPECT_EQ(Filter().GetSearchText(), XpStringT()) << static_cast<int>(key);
    }
    driver_.AdvanceTime(49);
    EXPECT_EQ(Filter().GetSearchText(), XpStringT());
    driver_.AdvanceTime(1);
    EXPECT_EQ(Filter().GetSearchText(), XpStringT(u"img-1"));
    EXPECT_FALSE(strip_->IsCommitPending());
}

TEST_F(BrowserControlWndTest, TheTogglesShowTheClickAtOnceAndTheCommittedTypeAfterTheCommit) {
    Start(false);
    // This sets the type in the manager without going through the strip, so the strip has to be
    // told. Send handles the refresh message before it returns, which is why the buttons can be
    // checked without pumping.
    Filter().SetMoviesOnly(true, true);
    (void)HostMessageQueue::Instance().Send(strip_->Handle(), BrowserControlWnd::kMsgRefresh);
    EXPECT_EQ(strip_->GetMoviesButton().GetCurrentState(), 1);
    EXPECT_EQ(strip_->GetPhotosButton().GetCurrentState(), 0);

    Click(strip_->GetPhotosButton());
    // Until the commit both toggles may be checked: the click changes its own button alone, and
    // the filter still holds the movie type.
    EXPECT_EQ(strip_->GetPhotosButton().GetCurrentState(), 1);
    EXPECT_EQ(strip_->GetMoviesButton().GetCurrentState(), 1);
    EXPECT_EQ(Filter().GetFileType(), kXpFileTypeFamilyMovie);
    driver_.AdvanceTime(BrowserControlWnd::kCommitDelayMs);
    EXPECT_EQ(Filter().GetFileType(), kXpFileTypeFamilyStill);
    // With the commit the buttons take their states from the filter again. It now holds the still
    // type, so Movies loses its check although it was not clicked.
    EXPECT_EQ(strip_->GetPhotosButton().GetCurrentState(), 1);
    EXPECT_EQ(strip_->GetMoviesButton().GetCurrentState(), 0);

    // Unchecking shows every type again.
    Click(strip_->GetPhotosButton());
    driver_.AdvanceTime(BrowserControlWnd::kCommitDelayMs);
    EXPECT_EQ(Filter().GetFileType(), kXpFileTypeFamilyAnyContent);
    EXPECT_EQ(strip_->GetPhotosButton().GetCurrentState(), 0);
}

TEST_F(BrowserControlWndTest, WithoutTheAnalyzerNoMetaWindowExists) {
    Start(false);
    EXPECT_EQ(strip_->GetMetaPullDown(), nullptr);
    EXPECT_EQ(strip_->GetMetaOnButton(), nullptr);
    // Asking by control id would also find a child window that was created but is not returned by
    // the getters above.
    for (const uint32_t id :
         {BrowserControlWnd::kIdMetaPullDown, BrowserControlWnd::kIdMetaOnButton,
          BrowserControlWnd::kIdMetaOffButton}) {
        EXPECT_EQ(strip_->GetDlgItem(id), nullptr) << id;
    }
    ASSERT_NE(strip_->GetDlgItem(BrowserControlWnd::kIdGroupPullDown), nullptr);
    EXPECT_NE(strip_->GetDlgItem(BrowserControlWnd::kIdSearchBox), nullptr);
}

TEST_F(BrowserControlWndTest, TheMetaButtonsActLikeRadioButtonsAndTheModeSelectsItsCommand) {
    Start(true);
    PullDownButton* meta = strip_->GetMetaPullDown();
    ASSERT_NE(meta, nullptr);
    ASSERT_NE(meta->GetMenu(), nullptr);
    Filter().SetPendingMetaBrowseEnabled(true);
    Filter().Commit(false);
    strip_->RefreshState();
    ASSERT_EQ(strip_->GetMetaOnButton()->GetCurrentState(), 1);
    EXPECT_EQ(strip_->GetMetaOffButton()->GetCurrentState(), 0);
    EXPECT_TRUE(meta->IsEnabled());

    // The checked one: nothing happens, no timer starts.
    Click(*strip_->GetMetaOnButton());
    EXPECT_EQ(strip_->GetMetaOnButton()->GetCurrentState(), 1);
    EXPECT_FALSE(strip_->IsCommitPending());

    // The other one switches meta browsing off at the commit.
    Click(*strip_->GetMetaOffButton());
    EXPECT_EQ(strip_->GetMetaOffButton()->GetCurrentState(), 1);
    EXPECT_TRUE(strip_->IsCommitPending());
    // The button already shows the choice, while the filter keeps the committed value until the
    // delay has run out.
    EXPECT_TRUE(Filter().IsMetaBrowseEnabled());
    driver_.AdvanceTime(BrowserControlWnd::kCommitDelayMs);
    EXPECT_FALSE(Filter().IsMetaBrowseEnabled());
    EXPECT_EQ(strip_->GetMetaOnButton()->GetCurrentState(), 0);
    EXPECT_FALSE(meta->IsEnabled());

    // 0x20007 shares its upper half with 0x2003C but selects the by-scene command, as 0x10000
    // does: the upper half alone does not choose the command.
    const std::pair<int32_t, uint32_t> modes[] = {{0x2003C, kCmdMoviesEveryMinute},
                                                  {0x10000, kCmdMoviesByScene},
                                                  {0, kCmdWholeMovies},
                                                  {0x20007, kCmdMoviesByScene},
                                                  {0x40014, kCmdMoviesIn20Parts}};
    for (const auto& [mode, command] : modes) {
        // First the mapping alone, then the whole way through the filter and the refresh message.
        // Meta browsing was switched off above; the selected command has to follow the mode all
        // the same.
        EXPECT_EQ(BrowserControlWnd::CommandOfMetaBrowseMode(mode), command) << std::hex << mode;
        Filter().SetPendingMetaBrowseMode(mode);
        Filter().Commit(false);
        (void)HostMessageQueue::Instance().Send(strip_->Handle(), BrowserControlWnd::kMsgRefresh);
        EXPECT_EQ(meta->GetSelectedCommand(), static_cast<int32_t>(command)) << std::hex << mode;
    }
}

TEST_F(BrowserControlWndTest, TheGroupingShowsTheConfiguredKeyAndTheSearchBoxTakesTheFocus) {
    Start(false);
    PullDownButton* group = strip_->GetGroupPullDown();
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->GetMenu(), nullptr);
    EXPECT_NE(group->GetMenu()->PositionOf(kCmdGroupByFolder), -1);
    FfConfiguration& configuration = *FfGetApplication()->GetConfiguration();
    const std::pair<int32_t, uint32_t> keys[] = {{0x10008, kCmdGroupByFolder},
                                                 {0x40001, kCmdGroupByDay},
                                                 {0x10002, kCmdGroupByDateChanged},
                                                 {0x9003, kCmdGroupByNone}};
    for (const auto& [key, command] : keys) {
        configuration.SetViewGroupSort({key, true});
        strip_->RefreshState();
        EXPECT_EQ(group->GetSelectedCommand(), static_cast<int32_t>(command)) << std::hex << key;
    }
    configuration.SetViewGroupSort({0x10008, true});
    strip_->RefreshState();
    EXPECT_EQ(group->GetText(), u" Folder");

    strip_->EnableSortControl(false);
    EXPECT_FALSE(group->IsEnabled());
    strip_->EnableSortControl(true);
    EXPECT_TRUE(group->IsEnabled());

    strip_->FocusSearchBox();
    driver_.Pump();
    EXPECT_EQ(HostWindow::GetFocus(), strip_->GetSearchBox().Handle());
    // A hidden box does not take it.
    group->SetFocus();
    // The box is hidden after the focus has moved to the pull-down, so the last check tells
    // whether FocusSearchBox gave the focus back, not whether hiding took it away.
    strip_->GetSearchBox().Show(HostShow::Hide);
    strip_->FocusSearchBox();
    driver_.Pump();
    EXPECT_NE(HostWindow::GetFocus(), strip_->GetSearchBox().Handle());
}

// The label stands opaque on the face left of the grouping pull-down; a strip too narrow for
// it drops it and the pull-down moves to the left edge.
TEST_F(BrowserControlWndTest, TheLabelIsPaintedBesideThePullDownUntilSpaceRunsShort) {
    HostSysColors::Pin(HostSysColor::ButtonFace, 0x00C8D0D4);
    Start(false);
    const HostFont font = HostFonts::Stock(HostStockFont::Gui);
    const std::u16string label = HostUiTestEnvironment::App().Resources().String(10021);
    ASSERT_FALSE(label.empty());
    const XpPoint extent = font.TextExtent(label);
    EXPECT_EQ(strip_->GetGroupLabelWidth(), extent.x + BrowserControlWnd::kLabelPadding);
    const auto pullDownLeft = [&] {
        const HostRect r = strip_->GetGroupPullDown()->GetWindowRect();
        return strip_->ScreenToClient({r.left, r.top}).x;
    };
    // The pull-down starts exactly where the label's width ends, so the pixel scan below can cover
    // the label's columns without touching the pull-down.
    EXPECT_EQ(pullDownLeft(), strip_->GetGroupLabelWidth());
    EXPECT_TRUE(strip_->AreLabelsVisible());

    // The pinned colour with its three bytes in reverse order: the system colour keeps red in the
    // lowest byte, the picture's pixels keep it in the highest of the three.
    const uint32_t face = 0xD4D0C8;
    const apptest::WindowPicture image = apptest::GrabWindowPicture(driver_, *strip_, "strip");
    ASSERT_EQ(image.width, 1000);
    const int top = (image.height - extent.y) / 2;
    const XpRect text(BrowserControlWnd::kLabelTextLeft, top,
                      BrowserControlWnd::kLabelTextLeft + extent.x, top + extent.y);
    // Pixels that differ from the face colour are counted inside and outside the text's rectangle.
    // None may lie outside. A strip that painted no label would pass that too, so more than 20
    // inside have to show that text was drawn.
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < strip_->GetGroupLabelWidth(); ++x) {
            if (image.At(x, y) != face) {
                ++(text.Contains(XpPoint(x, y)) ? inside : outside);
            }
        }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, 20);

    // Narrow: no label, the pull-down at the left edge.
    strip_->Move({0, 0, 250, 32});
    driver_.Pump();
    EXPECT_FALSE(strip_->AreLabelsVisible());
    EXPECT_EQ(pullDownLeft(), 0);
    // The pin was set through a static call and not through the fixture, so the test takes it back
    // itself.
    HostSysColors::UnpinAll();
}

// A plain test without the fixture: ComputeLayout works from the metrics alone, so no window,
// application or font is needed.
TEST(BrowserControlWndLayout, ShrinksInProportionDropsTheLabelsAndHidesWhatMeetsTheLeft) {
    BrowserControlWnd::Metrics m;
    m.clientHeight = 32;
    m.controlHeight = 24;
    m.groupLabelWidth = 70;
    m.metaLabelWidth = 60;
    m.groupIdealWidth = 150;
    m.hasMeta = true;
    m.metaIdealWidth = 130;
    m.metaOffSize = m.metaOnSize = m.photosSize = m.moviesSize = HostSize{22, 22};
    // Unshrunk the strip needs 766 pixels: the left group ends at 462, the right group takes
    // 304; the shrinkable widths are 150 + 130 + 248.
    struct Case {
        // At 716 the 50 missing pixels are shared over 528: the group gives up 50 * 150 / 528 =
        // 14.2, rounded up to 15, and ends at 205; the meta pull-down gives 13, the search box 24,
        // so it starts at 714 - 224 = 490. At 366 the labels go first and free 130 of the 400; the
        // other 270 cost 77, 67 and 127, which leaves widths of 73, 63 and 121.
        int clientWidth;
        bool labels;
        int groupLeft, groupRight;
        int metaOffLeft, metaLeft, metaRight;
        int searchLeft, photosLeft, moviesLeft;
        bool searchVisible;
    } const cases[] = {
        {800, true, 70, 220, 280, 332, 462, 550, 523, 496, true},  // enough
        {716, true, 70, 205, 265, 317, 434, 490, 463, 436, true},  // 50 short
        {566, true, 70, 163, 223, 275, 355, 410, 383, 356, true},  // 200 short
        {366, false, 0, 73, 73, 125, 188, 243, 216, 189, true},    // 400 short: no labels
        // More than every width: the search box has nothing left and hides. (The shares are
        // rounded up, so the right group never meets the shrunk left group otherwise.)
        {100, false, 0, -3, -3, 49, 47, 102, 75, 48, false},
    };
    for (const Case& c : cases) {
        m.clientWidth = c.clientWidth;
        const BrowserControlWnd::Layout l = BrowserControlWnd::ComputeLayout(m);
        EXPECT_EQ(l.labelsVisible, c.labels) << c.clientWidth;
        EXPECT_EQ(l.group.rect.left, c.groupLeft) << c.clientWidth;
        EXPECT_EQ(l.group.rect.right, c.groupRight) << c.clientWidth;
        EXPECT_EQ(l.metaOff.rect.left, c.metaOffLeft) << c.clientWidth;
        // The step of 26 is the button's width of 22 and a gap of 4, neither of which shrinks.
        EXPECT_EQ(l.metaOn.rect.left, c.metaOffLeft + 26) << c.clientWidth;
        EXPECT_EQ(l.meta.rect.left, c.metaLeft) << c.clientWidth;
        EXPECT_EQ(l.meta.rect.right, c.metaRight) << c.clientWidth;
        EXPECT_EQ(l.search.rect.left, c.searchLeft) << c.clientWidth;
        // The right margin of 2 holds even at a client width of 100, where the box's left edge at
        // 102 lies past its right edge at 98 and the box is hidden.
        EXPECT_EQ(l.search.rect.right, c.clientWidth - 2) << c.clientWidth;
        EXPECT_EQ(l.photos.rect.left, c.photosLeft) << c.clientWidth;
        EXPECT_EQ(l.movies.rect.left, c.moviesLeft) << c.clientWidth;
        EXPECT_EQ(l.search.visible, c.searchVisible) << c.clientWidth;
        EXPECT_TRUE(l.photos.visible && l.movies.visible) << c.clientWidth;
        // Vertically centred: the pull-downs at their height, the buttons at theirs.
        EXPECT_EQ(l.group.rect.top, 4);
        EXPECT_EQ(l.group.rect.Height(), 24);
        EXPECT_EQ(l.photos.rect.top, 5);
    }

    // Dropping the labels frees more than the overflow: the pull-downs keep their ideal
    // widths instead of growing past them.
    m.groupIdealWidth = 70;
    // Needed: left end 70 + 70 + 60 + 22 + 4 + 22 + 4 + 130 = 382, right 304.
    m.clientWidth = 382 + 304 - 50;
    // The strip is 50 short and the two labels free 70 + 60 = 130, so nothing remains to be shared
    // out and the widths stay at 70, 130 and 248.
    const BrowserControlWnd::Layout l = BrowserControlWnd::ComputeLayout(m);
    EXPECT_FALSE(l.labelsVisible);
    EXPECT_EQ(l.group.rect.left, 0);
    EXPECT_EQ(l.group.rect.Width(), 70);
    EXPECT_EQ(l.meta.rect.Width(), 130);
    EXPECT_EQ(l.search.rect.Width(), 248);
}

}  // namespace
