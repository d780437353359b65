// Popup menus: where a menu goes (below its button, above it without room, inside the work
// area, mirrored in a right-to-left layout), how a popup is prepared (the owner's hook first,
// then the update handlers), how the choice reaches the owner, and one menu really shown and
// chosen from with the keyboard; the hook of a tracked menu, its cancelling and its opening with
// the first enabled item active; the capture a menu ends.
#include "host/ui/HostMenuView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

#include "host/ui/HostWindow.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostUiTestWindows.h"
#include "host/uicore/HostMessageQueue.h"

namespace {

// Runs one table of positions through Place, all with a menu of 120 by 200 in a work area of 1920
// by 1040. For example, a point at y 980 would end the menu at 1180, past 1040, so its bottom goes
// to the top of the button instead: 950 - 200 = 750.
TEST(HostMenuViewPlaceTest, AMenuGoesBelowItsButtonInsideTheWorkArea) {
    const HostRect work{0, 0, 1920, 1040};
    const HostSize size{120, 200};
    const uint32_t vertical = HostTrack::kVertical | HostTrack::kRightButton;
    // The expected x follows from the width of 120. At the right edge 1900 + 120 passes 1920, so x
    // becomes 1920 - 120 = 1800; right-to-left, the right edge sits at 130, so x is 10. Right
    // alignment gives 500 - 120 = 380, and mirrored it turns into left alignment at 500.
    const struct {
        const char* what;
        uint32_t flags;
        HostPoint point;
        // With kVertical the menu avoids this rectangle by going above it. Without that flag it
        // goes to the side: 1850 + 120 passes 1920, so x is 1800 - 120 = 1680 and y stays at 100.
        HostRect exclude;  // empty: none
        bool rtl;
        HostPoint expected;
    } cases[] = {
        {"below the button", vertical, {100, 80}, {100, 50, 130, 80}, false, {100, 80}},
        {"above it without room below",
         vertical,
         {100, 980},
         {100, 950, 130, 980},
         false,
         {100, 750}},
        {"moved left at the right edge",
         vertical,
         {1900, 80},
         {1900, 50, 1920, 80},
         false,
         {1800, 80}},
        {"right-to-left: its right edge at the point",
         vertical,
         {130, 80},
         {100, 50, 130, 80},
         true,
         {10, 80}},
        {"right and bottom aligned",
         HostTrack::kRightAlign | HostTrack::kBottomAlign,
         {500, 500},
         {},
         false,
         {380, 300}},
        {"right alignment mirrored", HostTrack::kRightAlign, {500, 500}, {}, true, {500, 500}},
        {"flipped above the point", 0, {300, 1000}, {}, false, {300, 800}},
        {"beside the excluded rectangle, left without room",
         0,
         {1850, 100},
         {1800, 100, 1850, 130},
         false,
         {1680, 100}},
    };
    for (const auto& c : cases) {
        // An empty rectangle becomes a null pointer. Place then flips around the point itself, as
        // in 1000 - 200 = 800.
        const HostRect* exclude = c.exclude.IsEmpty() ? nullptr : &c.exclude;
        EXPECT_EQ(HostMenuView::Place(size, c.flags, c.point, exclude, work, c.rtl), c.expected)
            << c.what;
    }
}

// This item is not in the menu at first: the owner's hook appends it, so a test can tell whether
// the hook ran before the update handlers.
constexpr uint32_t kAdded = 41001;
// The opposite case to kAdded: the item is in the menu from the start and the hook takes it out.
constexpr uint32_t kRemoved = 36001;
constexpr uint32_t kSortName = 32947;
constexpr uint32_t kSortDate = 32946;
constexpr uint32_t kPlain = 32964;
// The owner's command map has no row for this id, yet the item has to stay enabled.
constexpr uint32_t kMinimize = 0xF020;

// Window that owns the tested menus. Its hook, handlers and update handler for kAdded write to one
// log, so the order of the lines proves the order of the calls; selection reports and measurements
// are kept apart from it.
class Owner : public HostWindow {
  public:
    std::vector<std::string> log;
    std::vector<HostMenuSelect> selects;
    int measured = 0;

    void OnAdded() { log.push_back("added"); }
    void OnPlain() { log.push_back("plain"); }
    // Serves a whole range of ids, so the id goes into the log line to show which item was chosen.
    void OnSortKey(uint32_t id) { log.push_back("sort " + std::to_string(id)); }
    // Runs once for an item of the range and sets or clears its mark, so of the two sort items the
    // one by name gets the radio mark.
    void OnUpdateSortKey(HostCommandUi& ui) { ui.SetRadio(ui.Id() == kSortName); }
    void OnUpdateAdded(HostCommandUi& ui) {
        log.push_back("update added");
        ui.SetText(u"Added program");
    }

  protected:
    const HostCommandMapBase* Commands() const override { return &kCommands; }
    // Changes the menu while it is being prepared. The removal moves later items up by one:
    // "&Sort" goes from position 3 to 2. The append is tied to index 0, so a sub-menu prepared
    // with another index gets no extra item.
    void OnInitMenuPopup(HostMenu& menu, int index, bool) override {
        log.push_back("init " + std::to_string(index));
        const int at = menu.PositionOf(kRemoved);
        // The item is absent from sub-menus and from a menu whose hook has already run, so a
        // negative position has to be skipped.
        if (at >= 0) {
            menu.Remove(at);
        }
        if (index == 0) {
            menu.Append(HostMenuItem::Command(kAdded, u"program"));
        }
    }
    void OnMenuSelect(const HostMenuSelect& select) override { selects.push_back(select); }
    // Called for owner-drawn items. The count proves that the menu asked its owner for the size.
    void OnMeasureMenuItem(const HostMenuItem&, HostSize& size) override {
        ++measured;
        size = {150, 26};
    }

  private:
    static const HostCommandMap<Owner> kCommands;
};

// A row holds the first and last id, a handler without arguments, a handler that takes the id, and
// an update handler. Ids without a row, such as 33000, 33001 and 33129, have no handler, and their
// items become disabled when the popup is prepared.
const HostCommandMap<Owner> Owner::kCommands = {
    {kAdded, kAdded, &Owner::OnAdded, nullptr, &Owner::OnUpdateAdded},
    {kPlain, kPlain, &Owner::OnPlain},
    {32946, 32951, nullptr, &Owner::OnSortKey, &Owner::OnUpdateSortKey},
};

// Builds a menu with one item for each rule of preparation: handled, removed by the hook,
// separator, two sub-menus, system command and unhandled. The sub-menus are moved in, so they have
// to be complete before that.
HostMenu TestMenu() {
    HostMenu sort;
    sort.Append(HostMenuItem::Command(kSortDate, u"&Date"));
    sort.Append(HostMenuItem::Command(kSortName, u"&Name"));
    HostMenu none;
    none.Append(HostMenuItem::Command(33129, u"&Check"));
    HostMenu menu;
    menu.Append(HostMenuItem::Command(kPlain, u"&Open"));
    menu.Append(HostMenuItem::Command(kRemoved, u"&Announcements"));
    menu.Append(HostMenuItem::Separator());
    menu.Append(HostMenuItem::Popup(u"&Sort", std::move(sort)));
    menu.Append(HostMenuItem::Popup(u"&Library", std::move(none)));
    menu.Append(HostMenuItem::Command(kMinimize, u"Mi&nimize"));
    menu.Append(HostMenuItem::Command(33000, u"&Unhandled"));
    return menu;
}

class HostMenuViewTest : public HostUiTest {
  protected:
    // The base class goes first because the window needs its environment. The window is really
    // created and shown, since Track needs a live owner handle.
    void SetUp() override {
        HostUiTest::SetUp();
        HostCreateParams p;
        p.rect = {100, 100, 500, 400};
        p.style = HostStyle::kOverlapped;
        ASSERT_TRUE(owner.Create(p));
        driver.Show(owner);
    }
    // Reverse order of SetUp: the window goes while the environment still stands.
    void TearDown() override {
        owner.Destroy();
        HostUiTest::TearDown();
    }

    HostTestDriver driver;
    Owner owner;
};

TEST_F(HostMenuViewTest, APopupIsPreparedByItsOwnersHookThenTheUpdateHandlers) {
    HostMenu menu = TestMenu();
    // Prepares the popup without showing it, so the result can be read from the menu itself.
    HostMenuView::PreparePopup(menu, 0, &owner);
    // The hook ran first, so the item it added got its update.
    ASSERT_GE(owner.log.size(), 2u);
    EXPECT_EQ(owner.log[0], "init 0");
    EXPECT_EQ(owner.log[1], "update added");

    const std::vector<HostMenuItemState> items = driver.Menu(menu);
    // Searches the snapshot by id and returns a copy. A missing item comes back with the id
    // 0xDEAD, which lets the test check that kRemoved is gone.
    auto find = [&items](uint32_t id) {
        for (const auto& i : items) {
            if (i.id == id) {
                return i;
            }
        }
        HostMenuItemState missing;
        missing.id = 0xDEAD;
        return missing;
    };
    EXPECT_EQ(find(kRemoved).id, 0xDEADu);
    EXPECT_EQ(find(kAdded).text, u"Added program");
    EXPECT_TRUE(find(kAdded).enabled);
    EXPECT_TRUE(find(kPlain).enabled);     // a handler, no update handler
    EXPECT_FALSE(find(33000).enabled);     // no handler
    EXPECT_TRUE(find(kMinimize).enabled);  // system commands stay enabled
    // Sub-menu entries are never disabled for want of a handler; their items are prepared only
    // when they open.
    for (const auto& i : items) {
        // Sub-menu entries share this one id, so they are told apart by text and not by a command
        // id.
        if (i.id == HostMenu::kPopupId) {
            EXPECT_TRUE(i.enabled) << std::string(i.text.begin(), i.text.end());
        }
    }
    // The sub-menu has not been prepared yet, so OnUpdateSortKey has not set its mark.
    EXPECT_FALSE(find(kSortName).checked);

    HostMenu* sort = nullptr;
    int sortAt = -1;
    // The position is looked up after the hook has changed the menu, so it is 2 here and not the 3
    // of TestMenu.
    for (int i = 0; i < menu.Count(); ++i) {
        if (menu.At(i).text == u"&Sort") {
            sort = menu.SubMenuAt(i);
            sortAt = i;
        }
    }
    ASSERT_NE(sort, nullptr);
    ASSERT_EQ(sort->IdAt(0), kSortDate);
    // Opening the sub-menu is imitated by preparing it with its position in the parent.
    HostMenuView::PreparePopup(*sort, sortAt, &owner);
    // The hook's line is still the last one because OnUpdateSortKey writes nothing to the log.
    EXPECT_EQ(owner.log.back(), "init " + std::to_string(sortAt));
    EXPECT_FALSE(sort->At(0).checked);
    EXPECT_TRUE(sort->At(1).checked);
    EXPECT_TRUE(sort->At(1).radio);
}

TEST_F(HostMenuViewTest, TheChoiceIsPostedToTheOwnerUnlessItIsOnlyReturned) {
    const HostMenu menu = TestMenu();
    driver.ScriptPopup(kSortDate);  // inside the sub-menu, which the script opens
    EXPECT_EQ(menu.Track(0, {150, 150}, nullptr, owner.Handle()), kSortDate);
    // Track has returned the id but the command is only posted, so the handler must not have run
    // before the queue is pumped.
    EXPECT_TRUE(owner.log.empty() || owner.log.back() != "sort 32946");
    driver.Pump();
    EXPECT_EQ(owner.log.back(), "sort 32946");

    owner.log.clear();
    driver.ScriptPopup(kPlain);
    // With kReturnCommand the id is the whole answer. The pump afterwards would deliver a posted
    // command, so the missing "plain" line proves that none was posted.
    EXPECT_EQ(menu.Track(HostTrack::kReturnCommand, {150, 150}, nullptr, owner.Handle()), kPlain);
    driver.Pump();
    for (const std::string& line : owner.log) {
        EXPECT_NE(line, "plain");
    }

    // Not there, or disabled on the way: nothing is chosen.
    driver.ScriptPopup(kRemoved);
    // One script for each of the two Track calls below. The hook removes the first item, and the
    // second is disabled because nothing handles 33000.
    driver.ScriptPopup(33000);
    EXPECT_EQ(menu.Track(HostTrack::kReturnCommand, {150, 150}, nullptr, owner.Handle()), 0u);
    EXPECT_EQ(menu.Track(HostTrack::kReturnCommand, {150, 150}, nullptr, owner.Handle()), 0u);
}

TEST_F(HostMenuViewTest, AShownMenuIsChosenFromWithTheKeyboard) {
    HostMenu menu;
    menu.Append(HostMenuItem::Command(33000, u"&Unhandled"));
    HostMenuItem drawn = HostMenuItem::Command(kAdded, u"drawn by the owner");
    // Makes the menu ask the owner for the item's size, which is what the measured count checks
    // later.
    drawn.ownerDraw = true;
    menu.Append(drawn);
    menu.Append(HostMenuItem::Command(kPlain, u"&Open"));
    bool sawPopup = false;
    // Inside the menu's loop: the mnemonic of the last item chooses it.
    QTimer::singleShot(0, [&sawPopup] {
        // Track blocks in its own loop, so the key has to come from a timer set beforehand.
        // Without an open popup nothing is sent and sawPopup stays false.
        QWidget* popup = QApplication::activePopupWidget();
        if (popup == nullptr) {
            return;
        }
        sawPopup = true;
        // The letter matches the mnemonic in "&Open"; the owner-drawn item has none, and the other
        // item's is U.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_O, Qt::NoModifier, QStringLiteral("o"));
        QApplication::sendEvent(popup, &key);
    });
    // Keeps a failure from hanging the run: if the key chose nothing, the popup is closed after
    // five seconds and Track returns.
    QTimer::singleShot(5000, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
    });
    const uint32_t chosen = menu.Track(HostTrack::kReturnCommand, owner.ClientToScreen({10, 10}),
                                       nullptr, owner.Handle());
    ASSERT_TRUE(sawPopup);
    EXPECT_EQ(chosen, kPlain);
    // A lower bound, since the number of times a menu measures an item is not part of the rule.
    EXPECT_GE(owner.measured, 1);
    ASSERT_FALSE(owner.selects.empty());
    bool selectedPlain = false;
    // Looks through all reports, because other items may become active before the chosen one.
    for (const HostMenuSelect& s : owner.selects) {
        selectedPlain = selectedPlain || (!s.popup && !s.closed && s.id == kPlain);
    }
    EXPECT_TRUE(selectedPlain);
    EXPECT_TRUE(owner.selects.back().closed);
}

TEST_F(HostMenuViewTest, TheTrackHookSeesThePopupsKeysAndCancellingAnswersZero) {
    HostMenu menu;
    menu.Append(HostMenuItem::Command(33000, u"&Unhandled"));  // disabled: no handler
    menu.Append(HostMenuItem::Command(kPlain, u"&Open"));
    // This item has a handler and is therefore enabled. If Down were not eaten, the active item
    // would move here and the later check for kPlain would fail.
    menu.Append(HostMenuItem::Command(kAdded, u"&Added"));
    std::vector<HostMenuTrackEvent> seen;
    HostMenuView::SetNextTrackHook([&seen](const HostMenuTrackEvent& e) {
        seen.push_back(e);
        return e.key == HostKey::Down;  // Down is eaten: the active item stays
    });
    bool trackingInside = false;
    bool openInside = false;
    // Posted before Track because Track does not return until the menu ends. The values are noted
    // inside the loop and checked after it.
    HostMessageQueue::Instance().PostCall(owner.Handle(), [&] {
        // Posted calls run inside the menu's loop; the first item shows active once it opens.
        driver.PumpUntil([&] { return !owner.selects.empty(); }, 5000);
        trackingInside = HostMenuView::IsTracking();
        openInside = driver.IsMenuOpen();
        // Both keys reach the hook, but only Right is passed on. As kPlain has no sub-menu, Right
        // opens nothing and the depth stays 0.
        driver.MenuKey(HostKey::Down);
        driver.MenuKey(HostKey::Right);
        // Ends the loop from inside, so Track returns 0 as if nothing had been chosen.
        HostMenuView::CancelTracking();
    });
    QTimer::singleShot(10000, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
    });
    const uint32_t chosen = menu.Track(HostTrack::kReturnCommand | HostTrack::kSelectFirst,
                                       owner.ClientToScreen({10, 10}), nullptr, owner.Handle());
    EXPECT_EQ(chosen, 0u);
    EXPECT_TRUE(trackingInside);
    EXPECT_TRUE(openInside);
    EXPECT_FALSE(HostMenuView::IsTracking());
    EXPECT_FALSE(driver.IsMenuOpen());
    ASSERT_FALSE(owner.selects.empty());
    // 33000 comes first in the menu but is disabled, so the selection skips it.
    EXPECT_EQ(owner.selects.front().id, kPlain);  // the first enabled item
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].key, HostKey::Down);
    EXPECT_EQ(seen[1].kind, HostMenuTrackEvent::Kind::Key);
    EXPECT_EQ(seen[1].key, HostKey::Right);
    EXPECT_EQ(seen[1].depth, 0);
    EXPECT_EQ(seen[1].activeCommand, kPlain);
    EXPECT_FALSE(seen[1].activePopup);

    // The hook was for that Track only.
    seen.clear();
    // A scripted Track ends by itself, so no key or cancel is needed here.
    HostMenuView::ScriptForTesting(0);
    menu.Track(HostTrack::kReturnCommand, {150, 150}, nullptr, owner.Handle());
    EXPECT_TRUE(seen.empty());
}

TEST_F(HostMenuViewTest, SelectFirstLeavesASubMenuEntryClosedUntilRight) {
    HostMenu programs;  // nothing handles these: the sub-menu has no enabled item
    programs.Append(HostMenuItem::Command(33000, u"&Viewer"));
    programs.Append(HostMenuItem::Command(33001, u"&Editor"));
    HostMenu menu;
    menu.Append(HostMenuItem::Popup(u"&Programs", std::move(programs)));
    menu.Append(HostMenuItem::Command(kPlain, u"&Open"));
    // Starts at -1, a depth no open menu has, so a posted call that never ran fails the checks
    // below.
    int depthFirst = -1;
    int depthAfterRight = -1;
    HostMessageQueue::Instance().PostCall(owner.Handle(), [&] {
        driver.PumpUntil([&] { return !owner.selects.empty(); }, 5000);
        driver.Pump();  // a sub-menu opened with the entry would show by now
        depthFirst = driver.OpenMenuDepth();
        driver.MenuKey(HostKey::Right);
        // Opening may take some turns of the loop. The depth is read again after the wait, so a
        // timeout shows up as a wrong number and not as a hang.
        driver.PumpUntil([&] { return driver.OpenMenuDepth() == 2; }, 5000);
        depthAfterRight = driver.OpenMenuDepth();
        // Cancelling with two menus open has to close both, which the last check of the test
        // confirms.
        HostMenuView::CancelTracking();
    });
    QTimer::singleShot(10000, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
    });
    EXPECT_EQ(menu.Track(HostTrack::kReturnCommand | HostTrack::kSelectFirst,
                         owner.ClientToScreen({10, 10}), nullptr, owner.Handle()),
              0u);
    ASSERT_FALSE(owner.selects.empty());
    EXPECT_TRUE(owner.selects.front().popup);  // the entry of the sub-menu, first in the menu
    // An entry that opens a sub-menu has no command, so its report carries id 0 and the popup
    // flag.
    EXPECT_EQ(owner.selects.front().id, 0u);
    EXPECT_EQ(depthFirst, 1);
    EXPECT_EQ(depthAfterRight, 2);
    EXPECT_FALSE(driver.IsMenuOpen());
}

TEST_F(HostMenuViewTest, AMenuEndsTheCaptureOfTheWindowThatHeldIt) {
    uitest::RecordingWindow holder;
    ASSERT_TRUE(holder.CreateChild(owner, {0, 0, 100, 100}, 1));
    holder.SetCapture();
    // Without a capture at the start, the later check that it is gone would prove nothing.
    ASSERT_TRUE(holder.HasCapture());
    HostMenuView::ScriptForTesting(kPlain);
    HostMenu menu;
    menu.Append(HostMenuItem::Command(kPlain, u"&Open"));
    EXPECT_EQ(menu.Track(HostTrack::kReturnCommand, {150, 150}, nullptr, owner.Handle()), kPlain);
    EXPECT_FALSE(holder.HasCapture());
    // The holder is told of the loss exactly once, even though the menu both starts and ends in
    // between.
    EXPECT_EQ(holder.captureLosses, 1);
}

}  // namespace
