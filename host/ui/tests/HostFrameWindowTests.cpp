// A frame built from the resources of 128 (caption, menu, accelerators) with tool bar 128 docked
// at its top and a view in the rest, driven offscreen: keys reach the accelerators before the
// focused window (and not while an edit has the focus), commands go to the view before the
// frame, tool bar buttons follow their update handlers at idle, Alt alone and Alt with a letter
// arrive as the system command and the menu character, and a context menu answers the scripted
// command with its items prepared by the update handlers.
#include "host/ui/HostFrameWindow.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/ui/HostApplication.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostReBarCtrl.h"
#include "host/ui/HostStatusBarCtrl.h"
#include "host/ui/HostToolBarCtrl.h"
#include "host/ui/HostToolTipCtrl.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostUiTestWindows.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostResourceLibrary.h"
#include "host/uicore/HostUiWait.h"
#include "testing/OrvTempFolder.h"

namespace {

constexpr uint32_t kSelectAll = 32987;
constexpr uint32_t kDelete = 32961;
constexpr uint32_t kOpen = 32964;
constexpr uint32_t kBack = 32972;
constexpr uint32_t kImport = 32956;

using Log = std::vector<std::string>;

class TestView : public HostWindow {
  public:
    explicit TestView(Log& log) : log_(log) {}

    bool canDelete = false;
    uint32_t contextChoice = 0xFFFF;

    void OnSelectAll() { log_.push_back("view select-all"); }
    void OnDelete() { log_.push_back("view delete"); }
    void OnOpen() { log_.push_back("view open"); }
    void OnUpdateDelete(HostCommandUi& ui) { ui.Enable(canDelete); }

  protected:
    const HostCommandMapBase* Commands() const override { return &kCommands; }

    void OnContextMenu(HostWindow*, HostPoint screen) override {
        HostMenu menu;
        ASSERT_TRUE(HostUiTestEnvironment::App().Resources().LoadMenu(170, menu));
        const HostMenu* popup = menu.SubMenuAt(0);
        ASSERT_NE(popup, nullptr);
        contextChoice = popup->Track(HostTrack::kRightButton | HostTrack::kReturnCommand, screen,
                                     nullptr, Handle());
    }

  private:
    static const HostCommandMap<TestView> kCommands;
    Log& log_;
};

const HostCommandMap<TestView> TestView::kCommands = {
    {kSelectAll, kSelectAll, &TestView::OnSelectAll},
    {kDelete, kDelete, &TestView::OnDelete, nullptr, &TestView::OnUpdateDelete},
    {kOpen, kOpen, &TestView::OnOpen},
};

class TestFrame : public HostFrameWindow {
  public:
    explicit TestFrame(Log& log) : log_(log) {}

    int keyMenus = 0;
    std::u16string menuChars;
    std::vector<intptr_t> notifies;          // lParam of each App(400)
    std::vector<SfInstanceData> handedOver;  // what OnInstanceData got, on the UI thread

    void OnSelectAll() { log_.push_back("frame select-all"); }
    void OnBack() { log_.push_back("frame back"); }

  protected:
    const HostCommandMapBase* Commands() const override { return &kCommands; }
    bool OnSysCommand(HostSysCommand command, intptr_t lParam) override {
        if (command == HostSysCommand::KeyMenu && lParam == 0) {
            ++keyMenus;
            return true;
        }
        return HostFrameWindow::OnSysCommand(command, lParam);
    }
    void OnMenuChar(char16_t ch) override { menuChars += ch; }
    void OnInstanceData(const SfInstanceData& data) override {
        EXPECT_TRUE(HostUiWait::IsUiThread());
        handedOver.push_back(data);
    }
    intptr_t OnMessage(HostMessage& m) override {
        if (m.id == HostMsg::App(400)) {
            notifies.push_back(m.lParam);
            return 0;
        }
        return HostFrameWindow::OnMessage(m);
    }

  private:
    static const HostCommandMap<TestFrame> kCommands;
    Log& log_;
};

const HostCommandMap<TestFrame> TestFrame::kCommands = {
    {kSelectAll, kSelectAll, &TestFrame::OnSelectAll},
    {kBack, kBack, &TestFrame::OnBack},
};

// The application's own commands, the last stop of the route.
class AppCommands : public HostCommandTarget {
  public:
    explicit AppCommands(Log& log) : log_(log) {}
    void OnImport() { log_.push_back("app import"); }

  protected:
    const HostCommandMapBase* Commands() const override { return &kCommands; }

  private:
    static const HostCommandMap<AppCommands> kCommands;
    Log& log_;
};

const HostCommandMap<AppCommands> AppCommands::kCommands = {
    {kImport, kImport, &AppCommands::OnImport},
};

class HostFrameWindowTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        const HostResourceLibrary& resources = HostUiTestEnvironment::App().Resources();
        const HostToolBarResource* bar = resources.ToolBar(128);
        ASSERT_NE(bar, nullptr);
        HostCreateParams p;
        p.rect = {100, 100, 900, 700};
        p.style = HostStyle::kOverlapped;
        ASSERT_TRUE(frame.LoadFrame(128, p));
        ASSERT_TRUE(toolBar.CreateBar(frame, 0xE800));
        toolBar.LoadResource(*bar);
        frame.DockBar(toolBar, HostDockSide::Top);
        HostCreateParams v;
        v.parent = &frame;
        v.style = HostStyle::kChild | HostStyle::kVisible | HostStyle::kTabStop;
        v.controlId = 0xE900;
        ASSERT_TRUE(view.Create(v));
        frame.SetView(&view);
        HostCreateParams e;
        e.parent = &view;
        e.rect = {10, 10, 200, 34};
        e.style = HostStyle::kChild | HostStyle::kVisible | HostStyle::kTabStop;
        e.controlId = 200;
        ASSERT_TRUE(edit.Create(e));
        driver.Show(frame);
        view.SetFocus();
        driver.Pump();
    }
    void TearDown() override {
        HostUiTestEnvironment::App().SetCommandTarget(nullptr);
        frame.Destroy();
        HostUiTest::TearDown();
    }

    void Idle() {
        HostUiTestEnvironment::App().RunIdleHandlers();
        driver.Pump();
    }

    Log log;
    HostTestDriver driver;
    TestFrame frame{log};
    HostToolBarCtrl toolBar;
    TestView view{log};
    HostEdit edit;
};

TEST_F(HostFrameWindowTest, TheFrameIsBuiltFromItsResourcesWithTheBarAboveTheView) {
    EXPECT_EQ(frame.GetText(), HostUiTestEnvironment::App().Resources().String(128));
    ASSERT_NE(frame.GetMenu(), nullptr);
    EXPECT_GT(frame.GetMenu()->Count(), 0);
    ASSERT_NE(frame.GetAccelerators(), nullptr);
    EXPECT_EQ(frame.GetAccelerators()->Find(HostKeyOf('A'), HostModifiers(HostModifiers::kControl)),
              kSelectAll);

    const HostRect client = frame.GetClientRect();
    const HostRect bar = toolBar.GetWindowRect();
    const HostRect viewRect = view.GetWindowRect();
    const HostPoint origin = frame.ClientToScreen({0, 0});
    EXPECT_EQ(bar.top, origin.y);
    EXPECT_EQ(bar.Height(), toolBar.GetButtonSize().cy);
    EXPECT_EQ(bar.Width(), client.Width());
    EXPECT_EQ(viewRect.top, bar.bottom);
    EXPECT_EQ(viewRect.bottom, origin.y + client.Height());
    EXPECT_EQ(frame.GetViewRect().top, toolBar.GetButtonSize().cy);

    // A hidden bar takes no room.
    toolBar.Show(HostShow::Hide);
    frame.RecalcLayout();
    EXPECT_EQ(view.GetWindowRect().top, origin.y);
}

TEST_F(HostFrameWindowTest, AnAcceleratorReachesTheViewBeforeTheFrame) {
    driver.Key(view, HostKeyOf('A'), HostModifiers(HostModifiers::kControl));
    driver.Pump();
    EXPECT_EQ(log, Log{"view select-all"});

    // A command the view does not handle goes on to the frame.
    log.clear();
    driver.Key(view, HostKey::Left, HostModifiers(HostModifiers::kAlt));
    driver.Pump();
    EXPECT_EQ(log, Log{"frame back"});
    EXPECT_TRUE(frame.menuChars.empty());
}

TEST_F(HostFrameWindowTest, NoAcceleratorFiresWhileAnEditHasTheFocus) {
    edit.SetText(u"some text");
    edit.SetFocus();
    driver.Pump();
    ASSERT_EQ(HostWindow::GetFocus(), edit.Handle());
    driver.Key(view, HostKeyOf('A'), HostModifiers(HostModifiers::kControl));
    driver.Key(view, HostKey::Delete);
    driver.Pump();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(edit.GetText(), u"");  // the edit took both: it selected all and deleted it

    view.SetFocus();
    driver.Pump();
    driver.Key(view, HostKeyOf('A'), HostModifiers(HostModifiers::kControl));
    EXPECT_EQ(log, Log{"view select-all"});
}

TEST_F(HostFrameWindowTest, ButtonsFollowTheirUpdateHandlersAtIdle) {
    AppCommands app(log);
    Idle();
    // Update handler of the view: disabled; a handler on the route (view, frame): enabled;
    // no handler anywhere: disabled.
    EXPECT_FALSE(driver.ToolBarButton(toolBar, kDelete).enabled);
    EXPECT_TRUE(driver.ToolBarButton(toolBar, kOpen).enabled);
    EXPECT_TRUE(driver.ToolBarButton(toolBar, kBack).enabled);
    EXPECT_FALSE(driver.ToolBarButton(toolBar, kImport).enabled);

    view.canDelete = true;
    HostUiTestEnvironment::App().SetCommandTarget(&app);
    Idle();
    EXPECT_TRUE(driver.ToolBarButton(toolBar, kDelete).enabled);
    EXPECT_TRUE(driver.ToolBarButton(toolBar, kImport).enabled);  // the application's

    // A click on the enabled button runs the view's handler through the frame's route.
    const HostRect r = driver.ToolBarButton(toolBar, kDelete).rect;
    const HostPoint centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    driver.Press(toolBar, HostMouseButton::Left, centre, HostModifiers::kLeftButton);
    driver.Release(toolBar, HostMouseButton::Left, centre);
    driver.Pump();
    EXPECT_EQ(log, Log{"view delete"});

    view.canDelete = false;
    Idle();
    log.clear();
    driver.Press(toolBar, HostMouseButton::Left, centre, HostModifiers::kLeftButton);
    driver.Release(toolBar, HostMouseButton::Left, centre);
    driver.Pump();
    EXPECT_TRUE(log.empty());  // a greyed button does nothing
}

// The tool bar in a band of a rebar docked at the top, a status bar docked at the bottom: the
// view takes what is between, and the band's tool bar still follows the update handlers.
TEST_F(HostFrameWindowTest, ARebarAndAStatusBarDockAroundTheView) {
    HostReBarCtrl rebar;
    HostStatusBarCtrl status;
    HostToolBarCtrl inBand;
    ASSERT_TRUE(rebar.CreateBar(frame, 0xE81B));
    ASSERT_TRUE(status.CreateBar(frame, 0xE801));
    ASSERT_TRUE(inBand.CreateBar(rebar, 0xE802));
    inBand.LoadResource(*HostUiTestEnvironment::App().Resources().ToolBar(128));
    frame.UndockBar(toolBar);
    toolBar.Show(HostShow::Hide);
    HostReBarBand band;
    band.child = &inBand;
    band.id = 1;
    band.minChild = {200, inBand.GetButtonSize().cy};
    ASSERT_TRUE(rebar.InsertBand(-1, band));
    frame.DockBar(rebar, HostDockSide::Top);
    frame.DockBar(status, HostDockSide::Bottom);
    frame.RecalcLayout();

    const HostPoint origin = frame.ClientToScreen({0, 0});
    const HostRect client = frame.GetClientRect();
    const HostRect top = rebar.GetWindowRect();
    const HostRect bottom = status.GetWindowRect();
    const HostRect middle = view.GetWindowRect();
    EXPECT_EQ(top.top, origin.y);
    EXPECT_EQ(top.Height(), rebar.GetHeightForWidth(client.Width()));
    EXPECT_EQ(top.Height(), inBand.GetButtonSize().cy + 2 * HostReBarCtrl::kRowMargin);
    EXPECT_EQ(bottom.bottom, origin.y + client.Height());
    EXPECT_EQ(bottom.Height(), status.GetPreferredHeight());
    EXPECT_EQ(bottom.Width(), client.Width());
    EXPECT_EQ(middle.top, top.bottom);
    EXPECT_EQ(middle.bottom, bottom.top);

    Idle();
    EXPECT_FALSE(driver.ToolBarButton(inBand, kDelete).enabled);
    view.canDelete = true;
    Idle();
    EXPECT_TRUE(driver.ToolBarButton(inBand, kDelete).enabled);
    frame.UndockBar(rebar);
    frame.UndockBar(status);
}

// The frame as the running instance: a second start (on a thread of the test) restores the
// minimised frame and activates it, its data reaches OnInstanceData and its notify App(400).
TEST_F(HostFrameWindowTest, ASecondStartBringsTheMarkedFrameForwardWithItsDataAndNotify) {
    OrvTempFolder runtime("hostframe", "/tmp");  // holds the instance socket
    const char* old = getenv("XDG_RUNTIME_DIR");
    const std::string oldRuntime = old != nullptr ? old : "";
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    uitest::RecordingWindow other;
    ASSERT_TRUE(other.CreateTop({500, 100, 700, 300}));
    driver.Show(other);
    ASSERT_TRUE(frame.MarkInstance());
    frame.Show(HostShow::Minimize);
    driver.Activate(other);
    ASSERT_TRUE(frame.IsIconic());

    SfInstanceData data;
    data.number = 3;
    data.bytes = {'/', 'p'};
    std::atomic<int> reply{-1};
    std::thread start([&] {
        reply = SfHandOverToRunningInstanceForTesting({true, true, &data}, 50);
    });
    EXPECT_TRUE(driver.PumpUntil([&] { return reply.load() != -1; }, 20000));
    start.join();
    driver.Pump();
    EXPECT_EQ(reply.load(), kSfInstanceStateRunning);
    EXPECT_FALSE(frame.IsIconic());
    EXPECT_EQ(QApplication::activeWindow(), frame.OuterWidget());
    EXPECT_EQ(frame.handedOver, std::vector<SfInstanceData>{data});
    EXPECT_EQ(frame.notifies, std::vector<intptr_t>{getpid()});

    frame.UnmarkInstance();
    other.Destroy();
    setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
}

TEST_F(HostFrameWindowTest, AltAloneIsTheMenuKeyAndAltWithALetterTheMenuCharacter) {
    driver.Key(view, HostKey::Alt, HostModifiers(HostModifiers::kAlt));
    driver.Pump();
    EXPECT_EQ(frame.keyMenus, 1);

    // Alt held while F is typed: the menu character, and the release is no menu key.
    driver.KeyPress(view, HostKey::Alt, HostModifiers(HostModifiers::kAlt));
    driver.Key(view, HostKeyOf('F'), HostModifiers(HostModifiers::kAlt));
    driver.KeyRelease(view, HostKey::Alt);
    driver.Pump();
    EXPECT_EQ(frame.menuChars, u"f");
    EXPECT_EQ(frame.keyMenus, 1);

    // Alt with a key of the accelerators is that command, not a menu character; a click between
    // Alt's press and release cancels the menu key.
    driver.KeyPress(view, HostKey::Alt, HostModifiers(HostModifiers::kAlt));
    driver.Key(view, HostKey::Left, HostModifiers(HostModifiers::kAlt));
    driver.KeyRelease(view, HostKey::Alt);
    driver.KeyPress(view, HostKey::Alt, HostModifiers(HostModifiers::kAlt));
    driver.Press(view, HostMouseButton::Left, {50, 50}, HostModifiers::kLeftButton);
    driver.Release(view, HostMouseButton::Left, {50, 50});
    driver.KeyRelease(view, HostKey::Alt);
    driver.Pump();
    EXPECT_EQ(log, Log{"frame back"});
    EXPECT_EQ(frame.menuChars, u"f");
    EXPECT_EQ(frame.keyMenus, 1);
}

TEST_F(HostFrameWindowTest, AContextMenuAnswersTheScriptedCommandWithItsItemsPrepared) {
    driver.ScriptPopup(kOpen);
    const HostPoint screen = view.ClientToScreen({40, 40});
    HostMessageQueue::Instance().Post(
        view.Handle(), HostMsg::kContextMenu, view.Handle().Value(),
        static_cast<intptr_t>((screen.y << 16) | (screen.x & 0xFFFF)));
    driver.Pump();
    EXPECT_EQ(view.contextChoice, kOpen);

    bool sawDelete = false;
    for (const HostMenuItemState& item : driver.LastPopup()) {
        if (item.id == kDelete) {
            sawDelete = true;
            EXPECT_FALSE(item.enabled);  // its update handler
        } else if (item.id == kOpen) {
            EXPECT_TRUE(item.enabled);  // a handler, no update handler
        } else if (item.id == 57634) {
            EXPECT_FALSE(item.enabled) << "no handler for copy on this route";
        }
    }
    EXPECT_TRUE(sawDelete);

    // A disabled item cannot be chosen.
    driver.ScriptPopup(kDelete);
    HostMessageQueue::Instance().Post(view.Handle(), HostMsg::kContextMenu, view.Handle().Value(),
                                      static_cast<intptr_t>((screen.y << 16) | screen.x));
    driver.Pump();
    EXPECT_EQ(view.contextChoice, 0u);
}

TEST_F(HostFrameWindowTest, ABarButtonTipIsTheTipPartOfTheCommandsString) {
    HostToolTipCtrl* tips = toolBar.GetToolTips();
    ASSERT_NE(tips, nullptr);
    const HostRect r = driver.ToolBarButton(toolBar, kDelete).rect;
    driver.Move(toolBar, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    driver.AdvanceTime(static_cast<uint32_t>(tips->GetDelayTime(HostToolTipDelay::Initial)));
    ASSERT_TRUE(tips->IsTipShown());
    const std::u16string whole = HostUiTestEnvironment::App().Resources().String(kDelete);
    ASSERT_NE(whole.find(u'\n'), std::u16string::npos);
    EXPECT_EQ(tips->GetShownText(), whole.substr(whole.find(u'\n') + 1));
}

}  // namespace
