// The folder-browsing panel in the folder selection dialog, offscreen, on the user folders of
// the tests' own home and a mount table of their own: the address box's reading of typed
// paths (a table), its list of registered folders and its one typed entry, the history with
// Back and Up, a network folder whose server does not answer, the splitter's limits and its
// drawing, the tool bar's pictures and tips, and the placement kept in the registry.
#include "ui/DlgShellBrowser.h"

#include <gtest/gtest.h>

#include <QImage>

#include <stdlib.h>

#include <array>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "contentdb/RegisteredFoldersManager.h"
#include "framework/XfRegistryKeys.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostImageList.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/HostToolBarCtrl.h"
#include "platform/XpFileAvailableChecker.h"
#include "platform/XpPath.h"
#include "platform/XpRegistry.h"
#include "platform/tests/XpFakeMachine.h"
#include "testing/OrvShellTools.h"
#include "ui/DlgSelectFolderEx.h"
#include "ui/SfBitmapResource.h"
#include "ui/ShellCombo.h"
#include "ui/ShellTree.h"
#include "ui/ShellView.h"
#include "ui/tests/ShellTestSupport.h"
#include "ui/tests/UiTestSupport.h"

namespace {

using shelltest::ShellTest;

class ShellBrowserTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        const std::string sda = machine_.AddDisk({"sda", "8:0"});
        machine_.AddPartition(sda, "sda1", "8:1", 1);
        table_ = machine_.Path("shell-mountinfo");
        share_ = machine_.Path("share");
        std::filesystem::create_directories(share_ + "/photos");
        std::ofstream(table_) << XpFakeMachine::MountLine(21, {"/", "8:1", "/dev/sda1", "ext4"})
                              << XpFakeMachine::MountLine(22,
                                                          {share_, "0:52", "server:/x", "nfs4"});
        setenv("ORV_MOUNTINFO", table_.c_str(), 1);  // put back by the machine
    }
    void TearDown() override {
        Close();
        ShellTest::TearDown();
    }
    void Register(const std::vector<std::string>& folders) {
        std::vector<XpStringT> list;
        for (const std::string& folder : folders) {
            list.push_back(W(folder));
        }
        ASSERT_TRUE(RegisteredFoldersManager().SaveFolders(list));
    }
    // The selection dialog shown modeless, after the tree's first report.
    void Open(int width = 0) {
        dialog_ = std::make_unique<DlgSelectFolderEx>();
        ASSERT_TRUE(dialog_->CreateModeless(nullptr));
        driver_.Show(*dialog_);
        panel_ = dialog_->GetPanel();
        ASSERT_NE(panel_, nullptr);
        combo_ = panel_->GetCombo();
        ASSERT_NE(combo_, nullptr);
        if (width > 0) {
            const HostRect r = panel_->GetWindowRect();
            const HostPoint p = dialog_->ScreenToClient({r.left, r.top});
            panel_->Move({p.x, p.y, p.x + width, p.y + r.Height()});
        }
        Settle();
    }
    void Close() {
        if (dialog_) {
            dialog_->Destroy();
            dialog_.reset();
        }
        panel_ = nullptr;
        combo_ = nullptr;
    }
    // The posts, and the tree's report after its selection delay.
    void Settle() {
        driver_.Pump();
        driver_.AdvanceTime(ShellTree::kSelectionDelayMs + 10);
        driver_.Pump();
    }
    // Text typed into the address box's edit, then Enter.
    void Type(const std::string& text) {
        combo_->SetFocus();
        combo_->SetText(W(text).GetView());
        driver_.Key(*combo_, HostKey::Return);
        Settle();
    }
    std::string Current() const { return XpToUtf8(panel_->GetCurrentPath()); }
    std::vector<std::string> Entries() const {
        std::vector<std::string> texts;
        for (int i = 0; i < combo_->GetCount(); ++i) {
            texts.push_back(XpToUtf8(XpStringT(std::u16string_view(combo_->GetItemText(i)))));
        }
        return texts;
    }
    int Overlay(int index) const {
        int image = 0;
        int selected = 0;
        int overlay = -1;
        EXPECT_TRUE(combo_->GetItemImage(index, &image, &selected, &overlay));
        return overlay;
    }
    std::vector<std::string> History() const {
        std::vector<std::string> h;
        for (const XpStringT& entry : panel_->GetHistory()) {
            h.push_back(XpToUtf8(entry));
        }
        return h;
    }
    bool Enabled(uint32_t command) const {
        return driver_.ToolBarButton(*panel_->GetToolBar(), command).enabled;
    }

    XpFakeMachine machine_;
    std::string table_;
    std::string share_;
    std::unique_ptr<DlgSelectFolderEx> dialog_;
    DlgShellBrowser* panel_ = nullptr;
    ShellCombo* combo_ = nullptr;
};

TEST_F(ShellBrowserTest, TypedPathsAreTheUsersFoldersCutBackToOneThatExists) {
    const std::string data = Folder("Data");
    Folder("Data/Inner");
    Open();
    const struct Row {
        std::string typed;
        std::string shown;
    } rows[] = {
        {data + "/NoSuch/Deeper", data},  // a mistyped tail is cut back
        {data + "/", data},               // one trailing "/" goes
        {"/", "/"},                       // except on the root
        {"~", home_},
        {"~/Data/Inner", data + "/Inner"},
        {"Data", data},  // relative to the home folder
        {"Data/NoSuch", data},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        Type(row.typed);
        EXPECT_EQ(Current(), row.shown);
        EXPECT_EQ(XpToUtf8(combo_->GetCurrentText()), row.shown);
        EXPECT_EQ(XpToUtf8(XpStringT(std::u16string_view(combo_->GetText()))), row.shown);
        EXPECT_EQ(XpToUtf8(panel_->GetView()->GetCurrentPath()), row.shown);
    }
}

TEST_F(ShellBrowserTest, TheListHoldsTheTenLastRegisteredNewestFirstAndOneTypedEntry) {
    std::vector<std::string> registered;
    for (int i = 0; i < 12; ++i) {
        registered.push_back(Folder("Reg/r" + std::to_string(i)));
    }
    Folder("Reg/r11/inside");
    for (int i = 0; i < 10; ++i) {
        Folder("Outside/o" + std::to_string(i));
    }
    Register(registered);
    Open();
    // The newest is the start location.
    EXPECT_EQ(Current(), registered[11]);
    std::vector<std::string> expected(registered.rbegin(), registered.rbegin() + 10);
    EXPECT_EQ(Entries(), expected);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Overlay(i), 1) << i;
    }

    // Ten locations outside the registered folders leave one typed entry, without the mark.
    for (int i = 0; i < 10; ++i) {
        Type(home_ + "/Outside/o" + std::to_string(i));
    }
    ASSERT_EQ(combo_->GetCount(), 11);
    EXPECT_EQ(Entries()[0], home_ + "/Outside/o9");
    EXPECT_EQ(XpToUtf8(combo_->GetTypedEntry()), home_ + "/Outside/o9");
    EXPECT_EQ(Overlay(0), 0);
    // One inside a registered folder carries it.
    Type(registered[11] + "/inside");
    ASSERT_EQ(combo_->GetCount(), 11);
    EXPECT_EQ(Entries()[0], registered[11] + "/inside");
    EXPECT_EQ(Overlay(0), 1);

    // Choosing entry 0 again changes nothing.
    const std::vector<std::string> history = History();
    combo_->SetCurSel(0);
    combo_->OnOwnNotify(HostNotify::kSelEndOk);
    Settle();
    EXPECT_EQ(History(), history);
    EXPECT_EQ(combo_->GetCount(), 11);
    // A registered entry chosen from the list is the location.
    combo_->SetCurSel(3);
    combo_->OnOwnNotify(HostNotify::kSelEndOk);
    Settle();
    EXPECT_EQ(Current(), registered[9]);
    EXPECT_EQ(combo_->GetCount(), 10);  // the typed entry went
}

TEST_F(ShellBrowserTest, BackWalksTheHistoryAndUpStopsAtTheTopLevel) {
    const std::string a = Folder("A");
    const std::string b = Folder("B");
    const std::string c = Folder("C");
    Open();
    EXPECT_FALSE(Enabled(kCmdBack));
    const std::string start = Current();
    Type(a);
    Type(b);
    Type(c);
    EXPECT_EQ(History(), (std::vector<std::string>{start, a, b, c}));
    EXPECT_TRUE(Enabled(kCmdBack));

    const HostToolButtonState back = driver_.ToolBarButton(*panel_->GetToolBar(), kCmdBack);
    const HostPoint onBack{(back.rect.left + back.rect.right) / 2,
                           (back.rect.top + back.rect.bottom) / 2};
    auto pressBack = [&] {
        driver_.Press(*panel_->GetToolBar(), HostMouseButton::Left, onBack);
        driver_.Release(*panel_->GetToolBar(), HostMouseButton::Left, onBack);
        Settle();
    };
    pressBack();
    EXPECT_EQ(Current(), b);
    pressBack();
    EXPECT_EQ(Current(), a);
    EXPECT_EQ(History(), (std::vector<std::string>{start, a}));
    EXPECT_TRUE(Enabled(kCmdBack));
    // The same location again, from the address box, adds no entry.
    Type(a);
    EXPECT_EQ(History(), (std::vector<std::string>{start, a}));
    pressBack();
    EXPECT_EQ(Current(), start);
    EXPECT_FALSE(Enabled(kCmdBack));

    // Up from a folder in the home folder reaches the home folder, a top-level item.
    Type(a);
    EXPECT_TRUE(Enabled(kCmdFolderUp));
    panel_->SendCommandForTesting(kCmdFolderUp);
    Settle();
    EXPECT_EQ(Current(), home_);
    EXPECT_FALSE(Enabled(kCmdFolderUp));
}

TEST_F(ShellBrowserTest, AShareWhoseServerDoesNotAnswerLeavesThePreviousLocation) {
    const std::string start = Folder("Start");
    Open();
    Type(start);
    auto checker = std::make_unique<XpFileAvailableChecker>(false);
    checker->SetTestsForTesting(XpPathIsNetworkPath, uitest::StalledServer::DirectoryTest,
                                XpFileExists);
    combo_->SetAvailabilityForTesting(std::move(checker));
    uitest::StalledServer::Stall(true);
    // The stalled test returns only after the release: the location came back without it.
    Type(share_ + "/photos");
    const std::string shown = Current();
    const std::string edit = XpToUtf8(XpStringT(std::u16string_view(combo_->GetText())));
    uitest::StalledServer::Stall(false);
    EXPECT_EQ(shown, start);
    EXPECT_EQ(edit, start);
    // A server that answers shows the folder.
    Type(share_ + "/photos");
    EXPECT_EQ(Current(), share_ + "/photos");
}

TEST_F(ShellBrowserTest, TheSplitterStaysBetween200And600FromTheLeftAndDrawsItsBar) {
    Open(1000);
    // The driver gives each move to the window under the point, so the pointer moves in
    // small steps that stay on the bar until the bar stops.
    const auto drag = [&](int to) {
        const HostRect s = panel_->GetSplitterRect();
        HostPoint at{s.left + 4, (s.top + s.bottom) / 2};
        driver_.Press(*panel_, HostMouseButton::Left, at);
        const int step = to > at.x ? 4 : -4;
        while (std::abs(to - at.x) >= 4 && panel_->GetSplitterRect().Contains(at)) {
            at.x += step;
            driver_.Move(*panel_, at, HostModifiers::kLeftButton);
        }
        // Released on the bar (the driver has no pointer grab to follow it).
        const HostRect now = panel_->GetSplitterRect();
        driver_.Release(*panel_, HostMouseButton::Left, {now.left + 4, at.y});
        driver_.Pump();
        EXPECT_FALSE(panel_->IsDragging());
        return panel_->GetSplitterRect().left;
    };
    EXPECT_EQ(drag(50), 200);
    EXPECT_EQ(drag(900), 600);
    const int left = drag(420);
    EXPECT_LE(std::abs(left - 420), 4);
    const HostRect s = panel_->GetSplitterRect();
    EXPECT_EQ(s.Width(), DlgVerticalSplitter::kBarWidth);
    EXPECT_EQ(s.top, DlgShellBrowser::kTopMargin);
    // The tree ends at the bar, the view starts after it.
    EXPECT_EQ(panel_->GetTree()->GetWindowRect().Width(), left);
    EXPECT_EQ(panel_->ScreenToClient({panel_->GetView()->GetWindowRect().left, 0}).x, left + 10);

    // The bar's columns and grip, from the face colour by the documented shades.
    const QImage image = driver_.Grab(*panel_);
    const XpColorRef face = HostSysColors::Get(HostSysColor::ButtonFace);
    const auto shade = [&](int to, int weight) {
        const auto channel = [&](int shift) {
            const int f = static_cast<int>((face >> shift) & 0xFF);
            return f + (((to - f) * weight) >> 8);
        };
        return qRgb(channel(0), channel(8), channel(16));
    };
    const int y = s.top + 5;
    EXPECT_EQ(image.pixel(left, y) & 0xFFFFFF, shade(255, 170) & 0xFFFFFF);
    EXPECT_EQ(image.pixel(left + 1, y) & 0xFFFFFF, shade(255, 29) & 0xFFFFFF);
    EXPECT_EQ(image.pixel(left + 5, y) & 0xFFFFFF, shade(0, 0) & 0xFFFFFF);
    EXPECT_EQ(image.pixel(left + 8, y) & 0xFFFFFF, shade(0, 29) & 0xFFFFFF);
    EXPECT_EQ(image.pixel(left + 9, y) & 0xFFFFFF, shade(0, 54) & 0xFFFFFF);
    const int gripTop = (s.top + s.bottom) / 2 - 9;
    for (int i = 0; i < 5; ++i) {
        const int top = gripTop + 4 * i;
        EXPECT_EQ(image.pixel(left + 4, top) & 0xFFFFFF, 0xFFFFFFu) << i;
        EXPECT_EQ(image.pixel(left + 5, top + 1) & 0xFFFFFF, qRgb(0xA1, 0xA1, 0x92) & 0xFFFFFF)
            << i;
    }

    // A narrow panel keeps the bar at 200.
    Close();
    Open(350);
    EXPECT_EQ(drag(300), 200);
}

TEST_F(ShellBrowserTest, TheBarShowsBackAndUpWithTheirTipsAndTheHotPictures) {
    Open();
    HostToolBarCtrl& bar = *panel_->GetToolBar();
    EXPECT_EQ(bar.GetControlId(), DlgShellBrowser::kIdToolBar);
    ASSERT_EQ(bar.GetButtonCount(), 2);
    // The pictures are the cells of bitmap 314: normal at 0 and 16, hot at 32 and 48.
    ASSERT_EQ(panel_->GetNormalImages().Count(), 2);
    ASSERT_EQ(panel_->GetHotImages().Count(), 2);
    const std::unique_ptr<XpPixmapBase> strip =
        SfLoadBitmapResource(DlgShellBrowser::kBitmapToolBar);
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->GetWidth(), 64);
    const auto pixel = [](const XpPixmapBase& pixmap, int x, int y) {
        const uint8_t* p = pixmap.GetPlane(0)->Row(y) + x * 4;
        return std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]};
    };
    for (int cell = 0; cell < 4; ++cell) {
        const HostImageList& list = cell < 2 ? panel_->GetNormalImages() : panel_->GetHotImages();
        const XpPixmapBase* image = list.Image(cell % 2);
        ASSERT_NE(image, nullptr);
        for (const HostPoint p : {HostPoint{8, 8}, HostPoint{4, 8}, HostPoint{8, 4}}) {
            EXPECT_EQ(pixel(*image, p.x, p.y), pixel(*strip, cell * 16 + p.x, p.y)) << cell;
        }
    }
    // The hot pictures differ from the normal ones.
    EXPECT_NE(pixel(*panel_->GetHotImages().Image(0), 8, 8),
              pixel(*panel_->GetNormalImages().Image(0), 8, 8));
    // The tips are the tip parts of the command strings.
    EXPECT_EQ(panel_->GetTipForTesting(kCmdBack), u"Back");
    EXPECT_EQ(panel_->GetTipForTesting(kCmdFolderUp), u"Up");
}

TEST_F(ShellBrowserTest, ThePlacementAndTheSplitterComeBackAndALostMonitorsPlacementIsFitted) {
    Open();
    EXPECT_FALSE(XfRegistryKeyPtr(XfOpenRegistryKeyForRead(u"SelectFolder"))
                     ? XfRegistryKeyPtr(XfOpenRegistryKeyForRead(u"SelectFolder"))
                           ->HasValue(u"NormalPosition_Left")
                     : false);
    panel_->SetSplitterLeft(333);
    dialog_->Move({120, 90, 820, 640});
    driver_.Pump();
    const HostPlacement before = dialog_->GetPlacement();
    Close();
    const std::string key = OrvRegistryKeyIdSql(uitest::kProgramKey + "/SelectFolder");
    const auto stored = [&](const char* name) {
        return OrvSqliteShell(app_.UserHive(), "SELECT hex(data) FROM value WHERE key = " + key +
                                                   " AND name = '" + name + "'");
    };
    EXPECT_EQ(stored("NormalPosition_Left"), OrvDwordHex(before.normalRect.left) + "\n");
    EXPECT_EQ(stored("NormalPosition_Bottom"), OrvDwordHex(before.normalRect.bottom) + "\n");
    EXPECT_EQ(stored("SplitterPos"), OrvDwordHex(333) + "\n");

    Open();
    EXPECT_EQ(dialog_->GetPlacement().normalRect, before.normalRect);
    EXPECT_EQ(panel_->GetSplitterRect().left, 333);
    Close();

    // A rectangle far to the left of every monitor (stored as negative numbers) is fitted.
    {
        const XfRegistryKeyPtr write(XfOpenRegistryKeyForWrite(u"SelectFolder"));
        ASSERT_NE(write, nullptr);
        ASSERT_EQ(write->SetDword(u"NormalPosition_Left", static_cast<uint32_t>(-5000)), kXpOk);
        ASSERT_EQ(write->SetDword(u"NormalPosition_Right", static_cast<uint32_t>(-4300)), kXpOk);
        // A splitter position outside the drag's limits is shown as it is.
        ASSERT_EQ(write->SetDword(u"SplitterPos", 50), kXpOk);
    }
    Open();
    EXPECT_EQ(panel_->GetSplitterRect().left, 50);
    const HostRect fitted = dialog_->GetPlacement().normalRect;
    EXPECT_GE(fitted.left, 0);
    EXPECT_EQ(fitted.Width(), 700);
}

}  // namespace
