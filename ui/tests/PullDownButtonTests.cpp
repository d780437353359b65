// The pull-down buttons in a frame whose menu holds the main menu's sub-menus, with the frame as
// the application's main window: the captions taken from the menu items (mnemonic groups
// dropped, the text set only when it changes), the records of the switching button, the ideal
// width beside HarfBuzz's advances of the same texts, the tooltip over a cut caption on virtual
// time, and a click that tracks the menu below the button and tells the parent.
#include "ui/PullDownButton.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/SfMenuUtilities.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostFrameWindow.h"
#include "host/ui/HostMetrics.h"
#include "host/ui/HostToolTipCtrl.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostDisplayFake.h"
#include "host/uicore/HostMenu.h"
#include "platform/XpStringT.h"
#include "testing/OrvHarfBuzz.h"

namespace {

constexpr uint32_t kId = 100;
constexpr uint32_t kSortDay = 34010;
constexpr uint32_t kSortMonth = 34011;
constexpr uint32_t kSortNone = 34020;
constexpr uint32_t kWhole = 34200;
constexpr uint32_t kScenes = 34201;
constexpr const char16_t* kLongText =
    u"Grouped by the camera that took each picture, one group per model&";

// The main menu: a sub-menu one level down holds the grouping, another the movies.
HostMenu MainMenu() {
    HostMenu group;
    group.Append(HostMenuItem::Command(kSortDay, u"&Day"));
    group.Append(HostMenuItem::Command(kSortMonth, u"Sort by (&S)"));
    group.Append(HostMenuItem::Separator());
    group.Append(HostMenuItem::Command(kSortNone, kLongText));
    HostMenu view;
    view.Append(HostMenuItem::Popup(u"&Group By", std::move(group)));
    HostMenu movies;
    movies.Append(HostMenuItem::Command(kWhole, u"&Whole Movies"));
    movies.Append(HostMenuItem::Command(kScenes, u"By &Scene"));
    view.Append(HostMenuItem::Popup(u"&Movies", std::move(movies)));
    HostMenu bar;
    bar.Append(HostMenuItem::Popup(u"&View", std::move(view)));
    return bar;
}

// Every menu tracked is recorded and dismissed.
class Recorder final : public IHostMenuPresenter {
  public:
    Recorder() : previous_(HostMenu::SetPresenter(this)) {}
    ~Recorder() override { (void)HostMenu::SetPresenter(previous_); }
    uint32_t Track(const HostMenu& menu, uint32_t, HostPoint point, const HostRect* exclude,
                   HostWindowHandle owner) override {
        counts.push_back(menu.Count());
        points.push_back(point);
        excluded.push_back(exclude != nullptr ? *exclude : HostRect{});
        owners.push_back(owner);
        pushedWhileOpen.push_back(button != nullptr && button->GetState());
        return 0;
    }
    const HostButton* button = nullptr;
    std::vector<int> counts;
    std::vector<HostPoint> points;
    std::vector<HostRect> excluded;
    std::vector<HostWindowHandle> owners;
    std::vector<bool> pushedWhileOpen;

  private:
    IHostMenuPresenter* previous_;
};

class Frame final : public HostFrameWindow {
  public:
    std::vector<uint32_t> messages;

  protected:
    intptr_t OnMessage(HostMessage& m) override {
        if (m.id >= HostMsg::App(0)) {
            messages.push_back(m.id);
            return 0;
        }
        return HostFrameWindow::OnMessage(m);
    }
};

// Counts the caption changes.
template <typename Button>
class Counting final : public Button {
  public:
    using Button::Button;
    int textSets = 0;
    void SetText(std::u16string_view text) override {
        ++textSets;
        Button::SetText(text);
    }
};

class PullDownButtonTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        frame_.SetMenu(MainMenu());
        HostCreateParams p;
        p.rect = {100, 100, 700, 400};
        p.style = HostStyle::kOverlapped;
        ASSERT_TRUE(frame_.Create(p));
        driver_.Show(frame_);
        HostApplication::Instance()->SetMainWindow(&frame_);
    }
    void TearDown() override {
        HostApplication::Instance()->SetMainWindow(nullptr);
        frame_.Destroy();
        HostUiTest::TearDown();
    }
    HostMenu& GroupMenu() { return *SfGetMenuContainingId(*frame_.GetMenu(), kSortDay, true); }

    Frame frame_;
    HostTestDriver driver_;
};

TEST_F(PullDownButtonTest, CaptionsComeFromTheItemsAndAreSetOnlyWhenTheyChange) {
    Counting<PullDownButton> button;
    ASSERT_TRUE(
        button.CreateButton({10, 10, 210, 32}, &frame_, kId, static_cast<int32_t>(kSortDay), 100));
    ASSERT_EQ(button.GetMenu(), &GroupMenu());
    EXPECT_EQ(button.GetText(), u"");
    EXPECT_EQ(button.GetSelectedCommand(), PullDownButton::kNoCommand);
    struct Step {
        bool byPosition;
        int32_t value;
        int32_t chosen;
        const char16_t* caption;
        int sets;  // caption changes so far
    } const steps[] = {
        {false, static_cast<int32_t>(kSortDay), static_cast<int32_t>(kSortDay), u" Day", 1},
        {false, static_cast<int32_t>(kSortDay), static_cast<int32_t>(kSortDay), u" Day", 1},
        // A bracketed mnemonic at the end goes with its brackets.
        {true, 1, static_cast<int32_t>(kSortMonth), u" Sort by", 2},
        {true, 1, static_cast<int32_t>(kSortMonth), u" Sort by", 2},
        // Outside the menu: nothing changes.
        {true, 4, static_cast<int32_t>(kSortMonth), u" Sort by", 2},
        {true, -1, static_cast<int32_t>(kSortMonth), u" Sort by", 2},
        {false, static_cast<int32_t>(kSortNone), static_cast<int32_t>(kSortNone),
         u" Grouped by the camera that took each picture, one group per model", 3},
    };
    for (const Step& s : steps) {
        if (s.byPosition) {
            button.SelectCommandAt(s.value);
        } else {
            button.SelectCommand(s.value);
        }
        EXPECT_EQ(button.GetSelectedCommand(), s.chosen) << s.value;
        EXPECT_EQ(button.GetText(), s.caption) << s.value;
        EXPECT_EQ(button.textSets, s.sets) << s.value;
    }

    // A command no menu holds leaves the button without a menu: selecting and clicking do
    // nothing.
    Recorder recorder;
    Counting<PullDownButton> lone;
    ASSERT_TRUE(lone.CreateButton({10, 40, 210, 62}, &frame_, kId + 1, 99999, 100));
    EXPECT_EQ(lone.GetMenu(), nullptr);
    EXPECT_EQ(lone.GetIdealWidth(), 0);
    lone.SelectCommand(static_cast<int32_t>(kSortDay));
    lone.Click();
    driver_.Pump();
    EXPECT_EQ(lone.textSets, 0);
    EXPECT_EQ(lone.GetSelectedCommand(), PullDownButton::kNoCommand);
    EXPECT_TRUE(recorder.counts.empty());
    EXPECT_TRUE(frame_.messages.empty());
}

TEST_F(PullDownButtonTest, EachMenuKeepsItsOwnChoice) {
    HostMenu calendar;
    calendar.Append(HostMenuItem::Command(34041, u"Years, &Oldest First"));
    calendar.Append(HostMenuItem::Command(34042, u"Years, &Newest First"));
    PullDownButtonEx button;
    ASSERT_TRUE(button.CreateButton({10, 10, 210, 32}, &frame_, kId, 0, 0));
    EXPECT_EQ(button.GetMenuIndex(), -1);
    EXPECT_EQ(button.AddMainMenuSubmenu(kSortDay, 100, u""), 0);
    EXPECT_EQ(button.AddMainMenuSubmenu(99999, 100, u" nothing"), -1);
    EXPECT_EQ(button.AddMenu(&calendar, 100, u" Calendar Order"), 1);
    EXPECT_EQ(button.GetMenuCount(), 2);

    struct Step {
        int show;        // SelectMenu's index
        int32_t choose;  // then SelectCommand, 0 for none
        int index;       // the current record after both
        const char16_t* caption;
    } const steps[] = {
        {0, 0, 0, u""},
        {0, static_cast<int32_t>(kSortMonth), 0, u" Sort by"},
        {1, 0, 1, u" Calendar Order"},  // nothing chosen there yet: the default caption
        {1, 34042, 1, u" Years, Newest First"},
        {0, 0, 0, u" Sort by"},  // back: the choice made there
        {2, 0, 0, u" Sort by"},  // out of range: nothing changes
        {-1, 0, 0, u" Sort by"},
        {1, 0, 1, u" Years, Newest First"},
    };
    for (const Step& s : steps) {
        button.SelectMenu(s.show);
        if (s.choose != 0) {
            button.SelectCommand(s.choose);
        }
        EXPECT_EQ(button.GetMenuIndex(), s.index) << s.show;
        EXPECT_EQ(button.GetText(), s.caption) << s.show;
        EXPECT_EQ(button.GetMenu(), s.index == 0 ? &GroupMenu() : &calendar) << s.show;
    }
}

TEST_F(PullDownButtonTest, TheIdealWidthIsTheWidestStrippedTextBesideTheArrow) {
    PullDownButton button;
    ASSERT_TRUE(
        button.CreateButton({10, 10, 210, 32}, &frame_, kId, static_cast<int32_t>(kSortDay), 100));
    const int pixels = HostFonts::Stock(HostStockFont::Gui).PixelSize();
    const int extra = HostMetrics::Get(HostMetric::VScrollWidth) + 10;
    // The longest text decides; the separator and the short ones stay below it.
    const auto [advance, glyphs] = OrvHarfBuzzAdvance(
        " Grouped by the camera that took each picture, one group per model", pixels);
    ASSERT_GT(glyphs, 0) << "hb-shape gave no glyphs";
    EXPECT_NEAR(button.GetIdealWidth(), advance + extra, glyphs);
    EXPECT_EQ(button.GetIdealWidth(GroupMenu(), 2000), 2000);

    // Short texts: the minimum.
    HostMenu movies = *SfGetMenuContainingId(*frame_.GetMenu(), kWhole, true);
    const auto [whole, wholeGlyphs] = OrvHarfBuzzAdvance(" Whole Movies", pixels);
    EXPECT_NEAR(button.GetIdealWidth(movies, 0), whole + extra, wholeGlyphs);
    EXPECT_EQ(button.GetIdealWidth(movies, 300), 300);
}

TEST_F(PullDownButtonTest, OnlyACutCaptionGetsATipThatShowsItWholeOverTheCutText) {
    struct Case {
        int width;
        int32_t command;
        bool cut;
    } const cases[] = {
        {200, static_cast<int32_t>(kSortDay), false},
        {200, static_cast<int32_t>(kSortNone), true},
        {560, static_cast<int32_t>(kSortNone), false},
    };
    for (const Case& c : cases) {
        for (const bool themed : {true, false}) {
            auto button = themed ? std::make_unique<PullDownButton>()
                                 : std::make_unique<PullDownButton>(SfUxTheme::kUnloaded);
            ASSERT_TRUE(button->CreateButton({10, 10, 10 + c.width, 32}, &frame_, kId,
                                             static_cast<int32_t>(kSortDay), 100));
            EXPECT_EQ(button->IsThemed(), themed);
            button->SelectCommand(c.command);
            (void)driver_.Grab(*button);
            const HostRect overflow = button->GetOverflowRect();
            HostToolTipCtrl& tip = *button->GetToolTip();
            const HostPoint inside = overflow.IsEmpty()
                                         ? HostPoint{20, 11}
                                         : HostPoint{overflow.left + 20, overflow.top + 2};
            driver_.Move(*button, inside);
            driver_.AdvanceTime(static_cast<uint32_t>(tip.GetDelayTime(HostToolTipDelay::Initial)));
            EXPECT_EQ(!overflow.IsEmpty(), c.cut) << c.width << " " << themed;
            EXPECT_EQ(tip.IsTipShown(), c.cut) << c.width << " " << themed;
            if (c.cut) {
                EXPECT_EQ(tip.GetShownText(), button->GetText());
                // The tip's text box lies exactly on the cut caption.
                const HostRect text = tip.AdjustRect(tip.GetWindowRect(), false);
                const HostPoint at = button->ClientToScreen({overflow.left, overflow.top});
                EXPECT_EQ(text.left, at.x) << themed;
                EXPECT_EQ(text.top, at.y) << themed;
                const int height = HostFonts::Stock(HostStockFont::Gui).TextExtent(u"X").y;
                EXPECT_EQ(overflow.Height(), height);
            }
            driver_.Move(*button, {-5, -5});
            button->Destroy();
        }
    }
}

TEST_F(PullDownButtonTest, AClickDropsTheMenuBelowTheButtonInsideTheWorkArea) {
    HostDisplayFake& display = HostUiTestEnvironment::Display();
    struct Case {
        HostRect work;     // the monitor's work area
        int expectedLeft;  // -1: the button's left edge
    } const cases[] = {
        {{0, 0, 1920, 1080}, -1},
        {{0, 0, 150, 1080}, 150},  // the button's left edge lies right of the work area
    };
    for (const Case& c : cases) {
        display.SetMonitors({{{0, 0, 1920, 1080}, c.work, true}});
        display.SetCursorPosition({100, 100});
        Recorder recorder;
        PullDownButton button;
        recorder.button = &button;
        ASSERT_TRUE(button.CreateButton({90, 10, 290, 32}, &frame_, kId,
                                        static_cast<int32_t>(kSortDay), 100));
        button.SelectCommand(static_cast<int32_t>(kSortDay));
        frame_.messages.clear();
        button.Click();
        driver_.Pump();
        const HostRect r = button.GetWindowRect();
        ASSERT_EQ(recorder.counts, std::vector<int>{GroupMenu().Count()});
        EXPECT_EQ(recorder.points[0].y, r.bottom);
        EXPECT_EQ(recorder.points[0].x, c.expectedLeft < 0 ? r.left : c.expectedLeft);
        EXPECT_EQ(recorder.excluded[0], r);
        EXPECT_EQ(recorder.owners[0], frame_.Handle());
        EXPECT_TRUE(recorder.pushedWhileOpen[0]);
        EXPECT_FALSE(button.GetState());
        // The parent hears that the menu closed; the caption stays for the owner to change.
        EXPECT_EQ(frame_.messages, std::vector<uint32_t>{PullDownButton::kMsgMenuClosed});
        EXPECT_EQ(button.GetText(), u" Day");
        button.Destroy();
    }
}

// The classic look on pinned colours: the caption on the window colour (the face colour and
// grey text when disabled) left of the arrow part, which takes the last scroll-bar width; the
// themed look draws the caption left of its own arrow part too.
TEST_F(PullDownButtonTest, TheCaptionStandsLeftOfTheArrowPartInBothLooks) {
    constexpr XpColorRef kWindow = 0x00F0E0D0;
    constexpr XpColorRef kText = 0x00800000;
    constexpr XpColorRef kFace = 0x00405060;
    constexpr XpColorRef kGrey = 0x0000C000;
    HostSysColors::Pin(HostSysColor::Window, kWindow);
    HostSysColors::Pin(HostSysColor::WindowText, kText);
    HostSysColors::Pin(HostSysColor::ButtonFace, kFace);
    HostSysColors::Pin(HostSysColor::GrayText, kGrey);
    const auto colour = [](XpColorRef c) {
        return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                      static_cast<int>((c >> 16) & 0xFF));
    };
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 24 && std::abs(a.green() - b.green()) <= 24 &&
               std::abs(a.blue() - b.blue()) <= 24;
    };
    struct Case {
        bool themed;
        bool enabled;
    } const cases[] = {{false, true}, {false, false}, {true, true}, {true, false}};
    const int arrow = HostMetrics::Get(HostMetric::VScrollWidth);
    for (const Case& c : cases) {
        auto button = c.themed ? std::make_unique<PullDownButton>()
                               : std::make_unique<PullDownButton>(SfUxTheme::kUnloaded);
        ASSERT_TRUE(button->CreateButton({10, 10, 210, 34}, &frame_, kId,
                                         static_cast<int32_t>(kSortDay), 100));
        button->SelectCommand(static_cast<int32_t>(kSortMonth));
        button->Enable(c.enabled);
        const QImage image = driver_.Grab(*button);
        ASSERT_EQ(image.width(), 200);
        const QColor back = image.pixelColor(150, 12);
        // " Sort by" takes the first 90 columns; nothing stands between it and the arrow part.
        int ink = 0;
        int between = 0;
        for (int y = 4; y < 20; ++y) {
            for (int x = 3; x < 200 - arrow - 2; ++x) {
                const QColor p = image.pixelColor(x, y);
                if (!near(p, back)) {
                    ++(x < 90 ? ink : between);
                }
            }
        }
        EXPECT_GT(ink, 15) << c.themed << c.enabled;
        EXPECT_EQ(between, 0) << c.themed << c.enabled;
        if (!c.themed) {
            EXPECT_TRUE(near(back, colour(c.enabled ? kWindow : kFace))) << c.enabled;
            // The arrow part stands on the face colour.
            EXPECT_TRUE(near(image.pixelColor(200 - arrow + 2, 4), colour(kFace))) << c.enabled;
            bool textColour = false;
            for (int x = 3; x < 60 && !textColour; ++x) {
                for (int y = 4; y < 20 && !textColour; ++y) {
                    textColour = near(image.pixelColor(x, y), colour(c.enabled ? kText : kGrey));
                }
            }
            EXPECT_TRUE(textColour) << c.enabled;
        }
        button->Destroy();
    }
    HostSysColors::UnpinAll();
}

}  // namespace
