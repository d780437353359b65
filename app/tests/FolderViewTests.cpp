// The main window's folder pane and its group bar on the real application: a right click on a
// registered folder opens menu 279 with the external programs added once each behind the export
// commands (none in the time navigator), the grouping is stored and given to the style, and the
// bar paints its label on the button face (the label's pixels, read from the grabbed window,
// differ from the face only inside the text's extent) beside its pull-down button, which shows
// the configured folder grouping from the main menu on the folder tab and the calendar order's
// menu on the calendar tab.
#include "app/FolderView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/FolderGroupWnd.h"
#include "app/tests/AppPopupRecorder.h"
#include "app/tests/AppTopFrame.h"
#include "app/tests/AppWindowPicture.h"
#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbContents.h"
#include "browser/core/browsers/BbBrowser.h"
#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIViewFolder.h"
#include "contentdb/HxContentScanner.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/SfExtProgramList.h"
#include "host/qtdraw/HostFont.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostFrameWindow.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostClock.h"
#include "host/uicore/HostMenu.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostResourceLibrary.h"
#include "testing/FfTestApplication.h"
#include "ui/PullDownButton.h"

namespace folderviewtest {

class Pane final : public FolderView {
  public:
    using FolderView::FolderView;
    ~Pane() override { Destroy(); }
};

class FolderViewTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_NE(app_.Create(), nullptr);
        browser_ = FfGetApplication()->GetBrowserManager()->CreateBrowser();
        view_ = XfMakeSharedView<BbUIViewFolder>(BbSortSpec{0x40009, true});
        browser_->SetSecondView(view_);
        ASSERT_TRUE(apptest::ShowTopFrame(frame_, driver_, {0, 0, 320, 420}));
    }
    void TearDown() override {
        apptest::ClosePane(pane_, frame_, browser_, view_);
        app_.Destroy();
        HostUiTest::TearDown();
    }
    // Two registered folders, as the database's accessor lists them.
    XpSharedPtr<BbContentsVector> Folders() const {
        auto list = XpMakeShared<BbContentsVector>();
        int32_t id = 1;
        for (const char* name : {"/photos/one", "/photos/two"}) {
            auto folder = XpMakeShared<BbContentsItem>(
                XpFromUtf8("hxdb:///RegisteredFolder/" + std::to_string(id) + "/"),
                XpSharedPtr<BbContents>(), XpFromUtf8(name));
            folder->SetContentId(id++);
            list->push_back(folder);
        }
        return list;
    }
    void ShowStyle(int32_t style) {
        ASSERT_TRUE(view_->SwitchStyle(style, true));
        pane_ = std::make_unique<Pane>(view_);
        ASSERT_TRUE(pane_->Create({0, 0, 300, 400}, &frame_, 101));
        view_->SetContents(Folders());
        if (style == BbUIStyleType::kRegisteredFolder) {
            // The list takes its rows with its order, as the main view's grouping gives it.
            pane_->ApplyFolderGroupSort({0x40009, true});
        }
        pane_->UpdateLayout();
        HostManualClock& clock = HostUiTestEnvironment::Clock();
        for (int tick = 0; tick < 600; ++tick) {
            ASSERT_TRUE(clock.WaitForSleepers(1, 5000));
            driver_.AdvanceTime(BaseView::kTickMs);
            driver_.Pump();
            if (view_->IsSettled() && !view_->IsRedrawPending()) {
                return;
            }
        }
        FAIL() << "the view never settled";
    }
    // The centre of the pane's last entry of layer 4 (the rows that take clicks).
    HostPoint LastEntry() const {
        const XpSharedPtr<BbUIObjectComposite> rows = view_->GetStyle()->GetLayer4();
        EXPECT_TRUE(rows && rows->GetChildCount() > 0);
        const XpRect& r = rows->GetChild(rows->GetChildCount() - 1)->GetRect();
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    static std::vector<HostMenuItem> Items(const HostMenu& menu) {
        std::vector<HostMenuItem> out;
        for (int i = 0; i < menu.Count(); ++i) {
            out.push_back(menu.At(i));
        }
        return out;
    }

    FfTestApplication app_;
    XpSharedPtr<BbBrowser> browser_;
    XpSharedPtr<BbUIViewFolder> view_;
    HostWindow frame_;
    HostTestDriver driver_;
    std::unique_ptr<Pane> pane_;
};

TEST_F(FolderViewTest, ARegisteredFolderOpensItsMenuWithTheExternalProgramsOnce) {
    SfExtProgramEntryList& programs =
        FfGetApplication()->GetConfiguration()->GetExtProgramList().GetSixthList();
    const auto program = [](const char16_t* name, int32_t id) {
        SfExtProgramEntry e;
        e.AppName = name;
        e.CommandId = id;
        return e;
    };
    programs = {program(u"Retoucher", 41030), program(u"Retoucher again", 41030),
                program(u"Refresher", 33123), program(u"Printer", 41031)};
    ShowStyle(BbUIStyleType::kRegisteredFolder);
    apptest::PopupRecorder menus;
    const HostPoint at = LastEntry();
    driver_.Press(*pane_, HostMouseButton::Right, at, HostModifiers::kRightButton);
    driver_.Release(*pane_, HostMouseButton::Right, at);
    ASSERT_EQ(menus.menus.size(), 1u);
    EXPECT_EQ(menus.points[0], pane_->ClientToScreen(at));
    const HostMenu& shown = menus.menus[0];
    // The export sub-menu: camera media, then the programs not yet in the menu, in list order;
    // no exporter module and no device accessor are installed.
    const HostMenu* exports = nullptr;
    for (int i = 0; i < shown.Count(); ++i) {
        if (shown.SubMenuAt(i) != nullptr && shown.SubMenuAt(i)->PositionOf(33143) >= 0) {
            exports = shown.SubMenuAt(i);
        }
    }
    ASSERT_NE(exports, nullptr);
    std::vector<std::pair<uint32_t, std::u16string>> items;
    for (const HostMenuItem& item : Items(*exports)) {
        items.emplace_back(item.id, item.text);
    }
    const std::vector<std::pair<uint32_t, std::u16string>> want = {
        {33143, u"To &Camera Media..."}, {41030, u"Retoucher"}, {41031, u"Printer"}};
    EXPECT_EQ(items, want);
    EXPECT_EQ(shown.Find(34053), nullptr);
    EXPECT_EQ(shown.Find(33144), nullptr);
    EXPECT_NE(shown.Find(33123), nullptr);
    programs.clear();
}

TEST_F(FolderViewTest, TheTimeNavigatorOpensNoMenu) {
    ShowStyle(BbUIStyleType::kTimeNavigator);
    apptest::PopupRecorder menus;
    const HostPoint at = LastEntry();
    driver_.Press(*pane_, HostMouseButton::Right, at, HostModifiers::kRightButton);
    driver_.Release(*pane_, HostMouseButton::Right, at);
    EXPECT_TRUE(menus.menus.empty());
}

TEST_F(FolderViewTest, TheFolderGroupingIsStoredAndGivenToTheStyle) {
    ShowStyle(BbUIStyleType::kRegisteredFolder);
    const FfSortPair pair{0x4000B, false};
    pane_->ApplyFolderGroupSort(pair);
    EXPECT_EQ(FfGetApplication()->GetConfiguration()->GetFolderGroupSort(), pair);
    EXPECT_EQ(view_->GetStyle()->GetSortSpecRef().key, 0x4000B);
    EXPECT_FALSE(view_->GetStyle()->GetSortSpecRef().ascending);
}

TEST_F(FolderViewTest, TheGroupBarPaintsItsLabelBesideItsButton) {
    FolderGroupWnd bar;
    ASSERT_TRUE(bar.Create({0, 0, 300, 26}, &frame_, 102));
    driver_.Pump();
    const std::u16string label = HostUiTestEnvironment::App().Resources().String(10020);
    ASSERT_FALSE(label.empty());
    EXPECT_EQ(bar.Label(), label);
    const HostFont font = HostFonts::Stock(HostStockFont::Gui);
    const XpPoint extent = font.TextExtent(label);
    EXPECT_EQ(bar.LabelWidth(), extent.x + FolderGroupWnd::kLabelPadding);
    EXPECT_EQ(bar.LabelHeight(), extent.y);
    EXPECT_TRUE(bar.HasMenu());
    EXPECT_EQ(bar.CalendarMenuCaption(), u" Calendar Order");

    // The button right of the label, vertically centred, no wider than its ideal width.
    PullDownButtonEx* button = bar.GetButton();
    ASSERT_NE(button, nullptr);
    const HostRect r = button->GetWindowRect();
    const HostPoint at = bar.ScreenToClient({r.left, r.top});
    const int height = std::abs(font.Height()) + 10;
    EXPECT_EQ(at.x, bar.LabelWidth());
    EXPECT_EQ(at.y, (26 - height) / 2);
    EXPECT_EQ(r.Height(), height);
    EXPECT_EQ(r.Width(), std::min(button->GetIdealWidth(), 300 - bar.LabelWidth()));

    const apptest::WindowPicture image = apptest::GrabWindowPicture(driver_, bar, "group-bar");
    ASSERT_EQ(image.width, 300);
    const XpColorRef faceRef = HostSysColors::Get(HostSysColor::ButtonFace);
    const uint32_t face = (faceRef & 0xFF) << 16 | (faceRef & 0xFF00) | (faceRef >> 16 & 0xFF);
    const int top = (image.height - extent.y) / 2;
    const XpRect text(FolderGroupWnd::kLabelLeft, top, FolderGroupWnd::kLabelLeft + extent.x,
                      top + extent.y);
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < bar.LabelWidth(); ++x) {
            if (image.At(x, y) != face) {
                ++(text.Contains(XpPoint(x, y)) ? inside : outside);
            }
        }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, 20);

    // The frame has no main menu: menu 0 is empty, menu 1 the calendar's.
    EXPECT_EQ(bar.GetMenuIndex(), 0);
    EXPECT_EQ(button->GetMenu(), nullptr);
    bar.ShowMenu(1);
    EXPECT_EQ(bar.GetMenuIndex(), 1);
    ASSERT_NE(button->GetMenu(), nullptr);
    EXPECT_EQ(button->GetMenu()->IdAt(0), kCmdYearsOldestFirst);
    EXPECT_EQ(button->GetText(), u" Calendar Order");
}

// The folder tab's menu comes from the main window's menu: the configured key shows its item.
TEST_F(FolderViewTest, TheGroupBarShowsTheKeyOnTheFolderTabAndKeepsTheCalendarChoice) {
    HostFrameWindow main;
    HostCreateParams p;
    p.rect = {0, 0, 400, 300};
    p.style = HostStyle::kOverlapped;
    ASSERT_TRUE(main.LoadFrame(128, p));
    HostApplication::Instance()->SetMainWindow(&main);
    FfConfiguration& configuration = *FfGetApplication()->GetConfiguration();
    configuration.SetFolderGroupSort({0x40009, true});
    {
        FolderGroupWnd bar;
        ASSERT_TRUE(bar.Create({0, 0, 300, 26}, &main, 102));
        PullDownButtonEx* button = bar.GetButton();
        ASSERT_NE(button, nullptr);
        ASSERT_NE(button->GetMenu(), nullptr);
        EXPECT_EQ(button->GetSelectedCommand(), static_cast<int32_t>(kCmdFolderGroupByPlace));
        EXPECT_EQ(button->GetText(), u" By Place");

        bar.ShowMenu(1);
        button->SelectCommand(static_cast<int32_t>(kCmdYearsNewestFirst));
        configuration.SetFolderGroupSort({0x10001, true});
        (void)HostMessageQueue::Instance().Send(bar.Handle(), HostMsg::kUpdateControls);
        EXPECT_EQ(button->GetSelectedCommand(), static_cast<int32_t>(kCmdYearsNewestFirst));
        EXPECT_EQ(button->GetText(), u" Years, Newest First");

        // Back on the folder tab the key chosen meanwhile shows.
        bar.ShowMenu(0);
        EXPECT_EQ(button->GetSelectedCommand(), static_cast<int32_t>(kCmdFolderGroupByName));
        EXPECT_EQ(button->GetText(), u" By Name");
    }
    HostApplication::Instance()->SetMainWindow(nullptr);
    main.Destroy();
}

TEST_F(FolderViewTest, FolderGroupKeysShowTheirCommands) {
    const std::pair<int32_t, uint32_t> cases[] = {
        {0x10001, 34000}, {0x4000B, 34001}, {0x40009, 34002}, {0x41001, 34005},
        {0x40001, 0},     {0, 0},           {-1, 0},
    };
    for (const auto& [key, command] : cases) {
        EXPECT_EQ(FolderGroupWnd::ChoiceOfFolderGroupKey(key), command) << std::hex << key;
    }
}

}  // namespace folderviewtest
