// The menu utilities on the authored menus of resources/ui/menus.xml and on small menus built
// here: removing and graying by command, the sub-menu around a command, the separator tidy-up,
// the search depths, radio checks, mnemonic stripping, and where a popup under a button starts.
#include "framework/SfMenuUtilities.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/uicore/HostDisplay.h"
#include "host/uicore/HostDisplayFake.h"
#include "host/uicore/HostResourceLibrary.h"

namespace {

constexpr uint32_t kSep = 0;
constexpr uint32_t kPopup = HostMenu::kPopupId;

// The menu bar of the browser and its File menu's commands.
constexpr uint32_t kMenuBar = 128;
constexpr uint32_t kImport = 32956;
constexpr uint32_t kRegisterFolder = 32959;
constexpr uint32_t kPrint = 57607;
constexpr uint32_t kMail = 32965;
constexpr uint32_t kConvert = 33008;
constexpr uint32_t kCopyToFolder = 32994;
constexpr uint32_t kExportToDevice = 34054;
constexpr uint32_t kExportWithExporter = 34053;
constexpr uint32_t kCheckLibrary = 33129;
constexpr uint32_t kExit = 57665;
constexpr uint32_t kViewOpen = 32964;
constexpr uint32_t kSortByName = 32947;

std::vector<uint32_t> Ids(const HostMenu& menu) {
    std::vector<uint32_t> ids;
    for (int i = 0; i < menu.Count(); ++i) {
        ids.push_back(menu.IdAt(i));
    }
    return ids;
}

// A menu of commands and separators (kSep) as the ids say.
HostMenu Build(const std::vector<uint32_t>& ids) {
    HostMenu menu;
    for (uint32_t id : ids) {
        menu.Append(id == kSep ? HostMenuItem::Separator() : HostMenuItem::Command(id, u"x"));
    }
    return menu;
}

class AuthoredMenu : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* source = std::getenv("ORV_SOURCE_DIR");
        ASSERT_TRUE(library_.Open(std::string(source ? source : ".") + "/resources/ui"))
            << library_.Error();
        ASSERT_TRUE(library_.LoadMenu(kMenuBar, bar_));
        ASSERT_NE(bar_.SubMenuAt(0), nullptr);
    }
    HostMenu& File() { return *bar_.SubMenuAt(0); }

    HostResourceLibrary library_;
    HostMenu bar_;
};

TEST(SfMenuSeparators, TrailingDoubledAndLeadingSeparatorsGo) {
    const struct {
        std::vector<uint32_t> before, after;
    } cases[] = {
        {{1, kSep, kSep, 2, kSep}, {1, kSep, 2}},
        {{kSep, kSep, kSep}, {}},
        {{kSep, 1, kSep, kSep, kSep, 2, 3}, {1, kSep, 2, 3}},
        {{1, 2}, {1, 2}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        HostMenu menu = Build(c.before);
        SfRemoveRedundantSeparators(menu, false);
        EXPECT_EQ(Ids(menu), c.after) << ::testing::PrintToString(c.before);
    }
}

TEST(SfMenuSeparators, SubMenusAreTidiedOnlyWhenRecursive) {
    HostMenu outer = Build({1, kSep});
    outer.Insert(0, HostMenuItem::Popup(u"Sub", Build({kSep, 2, kSep})));
    HostMenu flat = outer;
    SfRemoveRedundantSeparators(flat, false);
    EXPECT_EQ(Ids(flat), (std::vector<uint32_t>{kPopup, 1}));
    EXPECT_EQ(Ids(*flat.SubMenuAt(0)), (std::vector<uint32_t>{kSep, 2, kSep}));
    SfRemoveRedundantSeparators(outer, true);
    EXPECT_EQ(Ids(*outer.SubMenuAt(0)), (std::vector<uint32_t>{2}));
}

TEST_F(AuthoredMenu, RemovingACommandThenTidyingLeavesOneSeparator) {
    EXPECT_TRUE(SfRemoveMenuItemById(bar_, kCheckLibrary));
    EXPECT_FALSE(SfRemoveMenuItemById(bar_, kCheckLibrary));
    SfRemoveRedundantSeparators(bar_, true);
    EXPECT_EQ(Ids(File()), (std::vector<uint32_t>{kImport, kRegisterFolder, kSep, kPrint, kMail,
                                                  kConvert, kCopyToFolder, kPopup, kSep, kExit}));
}

TEST_F(AuthoredMenu, RemovingThePopupAroundACommand) {
    // Export is the File menu's sub-menu at position 7.
    ASSERT_EQ(File().IdAt(7), kPopup);
    EXPECT_TRUE(SfRemovePopupContainingId(bar_, kExportWithExporter));
    EXPECT_EQ(bar_.Find(kExportToDevice), nullptr);
    EXPECT_EQ(Ids(File()),
              (std::vector<uint32_t>{kImport, kRegisterFolder, kSep, kPrint, kMail, kConvert,
                                     kCopyToFolder, kSep, kCheckLibrary, kSep, kExit}));
    // A command of the given menu itself removes nothing; an unknown one is not found.
    const int count = File().Count();
    EXPECT_TRUE(SfRemovePopupContainingId(File(), kImport));
    EXPECT_EQ(File().Count(), count);
    EXPECT_FALSE(SfRemovePopupContainingId(bar_, 1));
}

TEST_F(AuthoredMenu, SearchDepthsAndTheLocationRecord) {
    HostMenu* exportMenu = File().SubMenuAt(7);
    ASSERT_NE(exportMenu, nullptr);
    const struct {
        uint32_t id;
        int32_t depth;
        bool found;
        HostMenu* holding;
    } cases[] = {
        {kImport, 0, false, nullptr},  // the bar holds sub-menus only
        {kImport, 1, true, &File()},   // in a direct sub-menu
        {kExportToDevice, 1, false, nullptr},
        {kExportToDevice, 2, true, exportMenu},
        {kExportToDevice, kSfMenuSearchAllLevels, true, exportMenu},
    };
    for (const auto& c : cases) {
        SfMenuItemLocation location;
        EXPECT_EQ(SfFindMenuItem(bar_, c.id, location, c.depth), c.found)
            << c.id << " at depth " << c.depth;
        EXPECT_EQ(location.holdingMenu, c.holding) << c.id << " at depth " << c.depth;
        EXPECT_EQ(SfGetMenuContainingIdAtDepth(bar_, c.id, c.depth), c.holding);
        if (c.found) {
            // The outermost level: the bar and the File menu's position in it.
            EXPECT_EQ(location.topMenu, &bar_);
            EXPECT_EQ(location.position, 0);
        }
    }
    // Found in the given menu itself: the top menu and position stay as they were.
    SfMenuItemLocation location;
    EXPECT_TRUE(SfFindMenuItem(File(), kPrint, location, 0));
    EXPECT_EQ(location.holdingMenu, &File());
    EXPECT_EQ(location.topMenu, nullptr);
    EXPECT_EQ(location.position, -1);

    EXPECT_FALSE(SfFindMenuItemInTree(bar_, kExportToDevice, location, false));
    EXPECT_TRUE(SfFindMenuItemInTree(bar_, kExportToDevice, location, true));
    EXPECT_EQ(SfGetMenuContainingId(bar_, kExportToDevice, false), nullptr);
    EXPECT_EQ(SfGetMenuContainingId(bar_, kExportToDevice, true), exportMenu);

    HostMenu empty;
    EXPECT_FALSE(SfFindMenuItem(empty, 0, location, kSfMenuSearchAllLevels));
}

TEST_F(AuthoredMenu, GrayingAndCheckingByCommandAndPosition) {
    EXPECT_TRUE(SfGrayMenuItemById(bar_, kViewOpen));
    EXPECT_FALSE(bar_.Find(kViewOpen)->enabled);
    EXPECT_FALSE(SfGrayMenuItemById(bar_, 1));

    HostMenuItem* byName = bar_.Find(kSortByName);
    ASSERT_NE(byName, nullptr);
    EXPECT_TRUE(SfCheckMenuItemById(bar_, kSortByName, true));
    EXPECT_TRUE(byName->checked);
    EXPECT_TRUE(byName->radio);
    EXPECT_TRUE(SfCheckMenuItemById(bar_, kSortByName, false));
    EXPECT_FALSE(byName->checked);
    EXPECT_FALSE(SfCheckMenuItemById(bar_, 1, true));

    EXPECT_TRUE(SfCheckMenuItemByPosition(File(), 0, true));
    EXPECT_TRUE(File().At(0).checked);
    EXPECT_TRUE(File().At(0).radio);
    EXPECT_FALSE(SfCheckMenuItemByPosition(File(), File().Count(), true));
    EXPECT_FALSE(SfCheckMenuItemByPosition(File(), -1, true));
}

TEST_F(AuthoredMenu, MnemonicsAreStrippedForOtherControls) {
    const struct {
        std::u16string text, stripped;
    } cases[] = {
        {u"Open(&O)...", u" Open..."},  // a bracketed mnemonic goes whole
        {u"&Open", u" Open"},           // a plain one loses its mark
        {u"Open(&Ab)", u" Open(Ab)"},   // two letters in brackets: only the mark goes
        {u"Save(&S)", u" Save"},        // at the end
        {u"", u" "},
        {bar_.Find(kConvert)->text, u" Convert..."},  // "Co&nvert..." as authored
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SfStripMenuMnemonic(XpStringT(XpStringT::View(c.text))).GetView(),
                  std::u16string_view(c.stripped));
    }
}

// Records where the menu was to be shown and answers a command.
class RecordingPresenter final : public IHostMenuPresenter {
  public:
    uint32_t Track(const HostMenu& menu, uint32_t flags, HostPoint point, const HostRect* exclude,
                   HostWindowHandle owner) override {
        count = menu.Count();
        this->flags = flags;
        this->point = point;
        this->exclude = exclude != nullptr ? *exclude : HostRect{-1, -1, -1, -1};
        this->owner = owner;
        return 4242;
    }
    int count = -1;
    uint32_t flags = 0;
    HostPoint point;
    HostRect exclude;
    HostWindowHandle owner;
};

class PopupUnderButton : public AuthoredMenu {
  protected:
    void SetUp() override {
        AuthoredMenu::SetUp();
        // A 1920 x 1080 monitor whose panel takes 40 pixels on the right, and a second one to
        // its right; the pointer is on the first.
        display_.SetMonitors({{{0, 0, 1920, 1080}, {0, 0, 1880, 1080}, true},
                              {{1920, 0, 3200, 1024}, {1920, 0, 3200, 1000}, false}});
        display_.SetCursorPosition({100, 100});
        previousDisplay_ = IHostDisplay::Install(&display_);
        previousPresenter_ = HostMenu::SetPresenter(&presenter_);
    }
    void TearDown() override {
        HostMenu::SetPresenter(previousPresenter_);
        IHostDisplay::Install(previousDisplay_);
    }

    HostDisplayFake display_;
    RecordingPresenter presenter_;
    IHostDisplay* previousDisplay_ = nullptr;
    IHostMenuPresenter* previousPresenter_ = nullptr;
};

TEST_F(PopupUnderButton, StartsAtTheButtonsCornerKeptInsideTheWorkArea) {
    const struct {
        const char* what;
        XpRect button;
        bool rightToLeft;
        HostPoint cursor;
        int32_t x;
    } cases[] = {
        {"inside, left to right", XpRect(100, 50, 180, 70), false, {100, 100}, 100},
        {"inside, right to left", XpRect(100, 50, 180, 70), true, {100, 100}, 180},
        // 10 pixels from the work area's right edge, on the panel: moved left onto the edge.
        {"past the right edge", XpRect(1890, 50, 1915, 70), false, {100, 100}, 1880},
        {"right edge past it", XpRect(1850, 50, 1890, 70), true, {100, 100}, 1880},
        {"left of the work area", XpRect(-30, 50, 10, 70), false, {100, 100}, 0},
        // The work area of the monitor under the pointer counts, not the button's.
        {"pointer on the second", XpRect(1890, 50, 1915, 70), false, {2000, 100}, 1920},
    };
    for (const auto& c : cases) {
        display_.SetRightToLeft(c.rightToLeft);
        display_.SetCursorPosition(c.cursor);
        const HostWindowHandle owner = HostWindowHandle::FromValue(0x500000001);
        EXPECT_EQ(SfTrackPopupMenu(File(), HostTrack::kReturnCommand, c.button, owner), 4242u)
            << c.what;
        EXPECT_EQ(presenter_.point, (HostPoint{c.x, c.button.bottom})) << c.what;
        EXPECT_EQ(presenter_.exclude,
                  (HostRect{c.button.left, c.button.top, c.button.right, c.button.bottom}))
            << c.what;
        EXPECT_EQ(presenter_.flags, HostTrack::kReturnCommand);
        EXPECT_EQ(presenter_.owner, owner);
        EXPECT_EQ(presenter_.count, File().Count());
    }
}

TEST_F(PopupUnderButton, NothingChosenWithoutAPresenter) {
    HostMenu::SetPresenter(nullptr);
    EXPECT_EQ(SfTrackPopupMenu(File(), 0, XpRect(0, 0, 10, 10), HostWindowHandle()), 0u);
}

}  // namespace
