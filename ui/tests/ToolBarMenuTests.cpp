// The menu bar tool bar on the offscreen window layer, its popups really shown: Left in the top
// popup opens the previous button's menu (before the first, the last's), Left in a sub-menu only
// closes the sub-menu and leaves its popup open with the keyboard, and the item chosen then
// reaches the owner as a command; a menu opened by the keyboard on a sub-menu's entry leaves the
// sub-menu closed until Right, and Right on a command or in a sub-menu with nothing enabled opens
// the next button's menu (after the last, the first's); on the focused bar the menu key, Left,
// Right and Esc move the hot button and give the focus back.
#include "ui/ToolBarMenu.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "host/ui/HostMenuView.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostMessageQueue.h"

namespace {

constexpr uint32_t kOpen = 41001;
constexpr uint32_t kSave = 41002;
constexpr uint32_t kCopy = 41011;
constexpr uint32_t kPaste = 41012;
constexpr uint32_t kFirst = 41021;
constexpr uint32_t kSecond = 41022;
constexpr uint32_t kOptions = 41025;
constexpr uint32_t kViewer = 42001;  // the owner has no handler: disabled
constexpr uint32_t kEditor = 42002;
constexpr uint32_t kAbout = 41031;

// File, Edit (with a sub-menu between its two items), Tools (a sub-menu of disabled programs
// first) and Help.
HostMenu BarMenu() {
    HostMenu file;
    file.Append(HostMenuItem::Command(kOpen, u"&Open"));
    file.Append(HostMenuItem::Command(kSave, u"&Save"));
    HostMenu more;
    more.Append(HostMenuItem::Command(kFirst, u"&First"));
    more.Append(HostMenuItem::Command(kSecond, u"S&econd"));
    HostMenu edit;
    edit.Append(HostMenuItem::Command(kCopy, u"&Copy"));
    edit.Append(HostMenuItem::Popup(u"&More", std::move(more)));
    edit.Append(HostMenuItem::Command(kPaste, u"&Paste"));
    HostMenu programs;
    programs.Append(HostMenuItem::Command(kViewer, u"&Viewer"));
    programs.Append(HostMenuItem::Command(kEditor, u"&Editor"));
    HostMenu tools;
    tools.Append(HostMenuItem::Popup(u"&Programs", std::move(programs)));
    tools.Append(HostMenuItem::Command(kOptions, u"&Options"));
    HostMenu help;
    help.Append(HostMenuItem::Command(kAbout, u"&About"));
    HostMenu bar;
    bar.Append(HostMenuItem::Popup(u"&File", std::move(file)));
    bar.Append(HostMenuItem::Popup(u"&Edit", std::move(edit)));
    bar.Append(HostMenuItem::Popup(u"&Tools", std::move(tools)));
    bar.Append(HostMenuItem::Popup(u"&Help", std::move(help)));
    return bar;
}

// The main window as the bar sees it: it handles every command of the menu (so each item is
// enabled), hears which item the keyboard is on, and keeps the commands it is sent.
class Owner final : public HostWindow {
  public:
    ~Owner() override { Destroy(); }
    std::vector<uint32_t> commands;
    uint32_t selected = 0;  // the last command made active, 0 before any
    bool onEntry = false;   // the last item made active is a sub-menu's entry

    void OnAny(uint32_t id) { commands.push_back(id); }
    void OnUpdateAny(HostCommandUi&) {}

  protected:
    const HostCommandMapBase* Commands() const override { return &kCommands; }
    void OnMenuSelect(const HostMenuSelect& select) override {
        if (!select.closed) {
            onEntry = select.popup;
            if (!select.popup) {
                selected = select.id;
            }
        }
    }

  private:
    static const HostCommandMap<Owner> kCommands;
};

const HostCommandMap<Owner> Owner::kCommands = {
    {kOpen, kAbout, nullptr, &Owner::OnAny, &Owner::OnUpdateAny},
};

class ToolBarMenuTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        HostCreateParams top;
        top.rect = {40, 40, 640, 440};
        top.style = HostStyle::kOverlapped;
        ASSERT_TRUE(owner_.Create(top));
        driver_.Show(owner_);
        ASSERT_TRUE(bar_.Create(owner_, 24, 199, &owner_));
        driver_.Pump();
        ASSERT_EQ(bar_.GetButtonCount(), 4);
    }
    void TearDown() override {
        bar_.Destroy();
        owner_.Destroy();
        HostUiTest::TearDown();
    }

    // Runs the steps one after the other inside the menu loops: each waits (posted again) until
    // its condition holds, then presses its keys in the innermost popup. A step that does not
    // come within ten seconds is noted and the menus are closed.
    struct Step {
        const char* what;
        std::function<bool()> ready;
        std::function<void()> keys;
    };
    void RunInsideMenus(std::vector<Step> steps) {
        steps_ = std::move(steps);
        next_ = 0;
        deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        PostNextStep();
    }
    void PostNextStep() {
        (void)HostMessageQueue::Instance().PostCall(owner_.Handle(), [this] {
            if (next_ >= steps_.size()) {
                return;
            }
            const Step& step = steps_[next_];
            if (!(driver_.IsMenuOpen() && step.ready())) {
                if (std::chrono::steady_clock::now() > deadline_) {
                    failures_.push_back(std::string("timed out before: ") + step.what);
                    next_ = steps_.size();
                    HostMenuView::CancelTracking();
                    return;
                }
                PostNextStep();
                return;
            }
            ++next_;
            step.keys();
            PostNextStep();
        });
    }

    HostTestDriver driver_;
    Owner owner_;
    ToolBarMenu bar_{BarMenu()};
    std::vector<Step> steps_;
    size_t next_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    std::vector<std::string> failures_;
};

TEST_F(ToolBarMenuTest, LeftSwitchesTopPopupsButInASubMenuOnlyClosesIt) {
    std::vector<int> opened;
    const auto at = [&](int index, uint32_t item) {
        return [&, index, item] {
            if (bar_.GetOpenIndex() != index || owner_.selected != item || owner_.onEntry) {
                return false;
            }
            opened.push_back(index);
            return true;
        };
    };
    const auto key = [&](HostKey k) { return [&, k] { driver_.MenuKey(k); }; };
    RunInsideMenus({
        {"Edit open on its first item", at(1, kCopy), key(HostKey::Left)},
        {"Left: File open on its first item", at(0, kOpen), key(HostKey::Left)},
        {"Left before the first: Help, the last", at(3, kAbout), key(HostKey::Left)},
        {"Left: Tools", [&] { return bar_.GetOpenIndex() == 2; }, key(HostKey::Left)},
        {"Left: Edit again", at(1, kCopy),
         [&] {
             // Down to the sub-menu's entry, Right opens the sub-menu on its first item.
             driver_.MenuKey(HostKey::Down);
             driver_.MenuKey(HostKey::Right);
         }},
        {"the sub-menu open on its first item", at(1, kFirst), key(HostKey::Left)},
        // Closed the sub-menu only: Down goes on in Edit's own popup, past the sub-menu.
        {"Edit still open", [&] { return bar_.GetOpenIndex() == 1; }, key(HostKey::Down)},
        {"Down reached Paste in Edit", at(1, kPaste), key(HostKey::Return)},
    });
    bar_.TrackMenu(1, true);
    driver_.Pump();
    for (const std::string& failure : failures_) {
        ADD_FAILURE() << failure;
    }
    EXPECT_EQ(opened, (std::vector<int>{1, 0, 3, 1, 1, 1}));
    EXPECT_EQ(bar_.GetOpenIndex(), -1);
    EXPECT_FALSE(driver_.IsMenuOpen());
    EXPECT_EQ(owner_.commands, (std::vector<uint32_t>{kPaste}));
}

TEST_F(ToolBarMenuTest, RightOpensTheNextMenuFromACommandOrAnEmptySubMenu) {
    std::vector<int> opened;
    const auto at = [&](int index, uint32_t item) {
        return [&, index, item] {
            if (bar_.GetOpenIndex() != index || owner_.selected != item || owner_.onEntry ||
                driver_.OpenMenuDepth() != 1) {
                return false;
            }
            opened.push_back(index);
            return true;
        };
    };
    // Tools on the entry of its sub-menu, which stays closed (`depth` popups open).
    const auto onPrograms = [&](int depth) {
        return [&, depth] {
            if (bar_.GetOpenIndex() != 2 || !owner_.onEntry || driver_.OpenMenuDepth() != depth) {
                return false;
            }
            opened.push_back(2);
            return true;
        };
    };
    const auto key = [&](HostKey k) { return [&, k] { driver_.MenuKey(k); }; };
    RunInsideMenus({
        {"Tools open on its Programs entry, the sub-menu closed", onPrograms(1),
         key(HostKey::Right)},
        {"Right: the Programs sub-menu open, nothing in it enabled", onPrograms(2),
         key(HostKey::Right)},
        {"Right in it: Help open on its first item", at(3, kAbout), key(HostKey::Right)},
        {"Right after the last: File", at(0, kOpen), key(HostKey::Left)},
        {"Left before the first: Help", at(3, kAbout), key(HostKey::Left)},
        {"Left: Tools on its Programs entry again", onPrograms(1), key(HostKey::Down)},
        {"Down: Options", at(2, kOptions), key(HostKey::Right)},
        {"Right on a command: Help", at(3, kAbout), key(HostKey::Escape)},
    });
    bar_.TrackMenu(2, true);
    driver_.Pump();
    for (const std::string& failure : failures_) {
        ADD_FAILURE() << failure;
    }
    EXPECT_EQ(opened, (std::vector<int>{2, 2, 3, 0, 3, 2, 2, 3}));
    EXPECT_EQ(bar_.GetOpenIndex(), -1);
    EXPECT_FALSE(driver_.IsMenuOpen());
    EXPECT_TRUE(owner_.commands.empty());
}

TEST_F(ToolBarMenuTest, TheFocusedBarMovesItsHotButtonAndEscGivesTheFocusBack) {
    HostWindow other;
    HostCreateParams child;
    child.parent = &owner_;
    child.controlId = 5;
    child.style = HostStyle::kChild | HostStyle::kVisible;
    child.rect = {0, 100, 200, 200};
    ASSERT_TRUE(other.Create(child));
    other.SetFocus();
    driver_.Pump();
    // The menu key: the bar takes the focus with its first button hot.
    bar_.HandleMnemonic(0);
    driver_.Pump();
    EXPECT_EQ(HostWindow::GetFocus(), bar_.Handle());
    EXPECT_EQ(bar_.GetHotItem(), 0);
    const struct {
        HostKey key;
        int hot;
    } moves[] = {{HostKey::Left, 3}, {HostKey::Left, 2}, {HostKey::Right, 3}, {HostKey::Right, 0}};
    for (const auto& m : moves) {
        driver_.Key(owner_, m.key);
        driver_.Pump();
        EXPECT_EQ(bar_.GetHotItem(), m.hot);
    }
    driver_.Key(owner_, HostKey::Escape);
    driver_.Pump();
    EXPECT_EQ(bar_.GetHotItem(), -1);
    EXPECT_EQ(HostWindow::GetFocus(), other.Handle());
    other.Destroy();
}

}  // namespace
