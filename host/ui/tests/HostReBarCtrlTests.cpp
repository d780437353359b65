// The rebar on the offscreen platform: band rectangles and rows by table (breaks, bands that no
// longer fit, wanted widths that give way from the right, the last band taking the rest), the
// children placed in their bands, the height-change notification exactly when the rows' height
// changes, moving, hiding and locking bands, grippers as painted pixels, and a gripper dragged
// by the mouse.
#include "host/ui/HostReBarCtrl.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <functional>
#include <memory>
#include <vector>

#include "host/qtdraw/HostSysColor.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostUiTestWindows.h"

namespace {

// The parent that records the rebar's notifications.
class Frame final : public uitest::RecordingWindow {
  public:
    // Codes pile up from Build onward, so a test that counts the notifications of one action
    // clears the list first.
    std::vector<int32_t> codes;

  protected:
    bool OnNotify(HostNotification& n, intptr_t& result) override {
        codes.push_back(n.code);
        result = 0;
        return true;
    }
};

// The minimums are the child's alone: a gripper adds 10 pixels to the band's width and the row
// adds 4 to the height. The wanted width covers the whole band, gripper included, and 0 asks for
// nothing beyond the minimum.
struct BandSpec {
    int minWidth;
    int minHeight;
    int width;
    uint32_t style;
};

class HostReBarCtrlTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(frame.CreateTop({100, 100, 900, 500}));
        driver.Show(frame);
    }
    // A rebar of the width with a child per band (ids 33202 and up).
    void Build(HostReBarCtrl& bar, int width, const std::vector<BandSpec>& bands) {
        HostCreateParams p;
        p.parent = &frame;
        p.rect = {0, 0, width, 60};
        p.style = HostStyle::kChild | HostStyle::kVisible;
        p.controlId = 59392;
        ASSERT_TRUE(bar.Create(p));
        for (const BandSpec& b : bands) {
            auto child = std::make_unique<uitest::RecordingWindow>();
            ASSERT_TRUE(child->CreateChild(bar, {0, 0, 10, 10}, 0));
            HostReBarBand band;
            band.child = child.get();
            band.id = 33202 + static_cast<uint32_t>(children.size());
            band.style = b.style;
            band.minChild = {b.minWidth, b.minHeight};
            band.width = b.width;
            // -1 appends, which keeps band index and child index equal until a band is moved.
            ASSERT_TRUE(bar.InsertBand(-1, band));
            children.push_back(std::move(child));
        }
    }
    // The index counts children in the order they were built, not bands as they now stand; the two
    // differ after MoveBand.
    HostRect ChildRect(HostReBarCtrl& bar, int i) {
        const HostRect r = children[static_cast<size_t>(i)]->GetWindowRect();
        const HostPoint p = bar.ScreenToClient({r.left, r.top});
        return {p.x, p.y, p.x + r.Width(), p.y + r.Height()};
    }

    Frame frame;
    HostTestDriver driver;
    std::vector<std::unique_ptr<uitest::RecordingWindow>> children;
};

TEST_F(HostReBarCtrlTest, BandsFallIntoRowsAndShareTheirWidth) {
    constexpr uint32_t kBreak = HostReBarCtrl::kBreak;
    constexpr uint32_t kHidden = HostReBarCtrl::kHidden;
    // Grippers are 10 pixels when two or more bands show; rows are the tallest child + 4.
    struct Case {
        // In the first case the bands get 200 as wanted, 150 raised to the minimum 150 + 10 = 160,
        // and the remaining 240; the tallest child gives 24 + 4 = 28. At width 250, 110 + 160 =
        // 270 is too much for one row, so the second band wraps.
        const char* what;
        int width;
        std::vector<BandSpec> bands;
        std::vector<HostRect> rects;
        int height;
    } const cases[] = {
        {"one row, the last band takes the rest",
         600,
         {{100, 20, 200, 0}, {150, 24, 150, 0}, {50, 20, 0, 0}},
         {{0, 0, 200, 28}, {200, 0, 360, 28}, {360, 0, 600, 28}},
         28},
        {"a break starts a row",
         600,
         {{100, 20, 200, 0}, {150, 24, 150, kBreak}, {50, 20, 0, 0}},
         {{0, 0, 600, 24}, {0, 24, 160, 52}, {160, 24, 600, 52}},
         52},
        {"a band whose minimum does not fit starts a row",
         250,
         {{100, 20, 200, 0}, {150, 24, 150, 0}, {50, 20, 0, 0}},
         {{0, 0, 250, 24}, {0, 24, 160, 52}, {160, 24, 250, 52}},
         52},
        {"wanted widths give way from the right, down to the minimums",
         400,
         {{100, 20, 300, 0}, {150, 20, 300, 0}, {50, 20, 0, kHidden}},
         {{0, 0, 240, 24}, {240, 0, 400, 24}, {}},
         24},
        {"a lone band has no gripper",
         300,
         {{100, 20, 0, 0}, {100, 20, 0, kHidden}},
         {{0, 0, 300, 24}, {}},
         24},
    };
    // In the fourth case the wanted 300 + 300 exceed 400 by 200: the right band gives 140, down to
    // its minimum of 160, and the left one the other 60, leaving 240. A hidden band has an empty
    // rectangle and does not count towards the two that bring grippers.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostReBarCtrl bar;
        // The rebar of the pass before is gone by now, so its children can go too; clearing also
        // makes ids and child indexes start again.
        children.clear();
        Build(bar, c.width, c.bands);
        for (size_t i = 0; i < c.rects.size(); ++i) {
            EXPECT_EQ(bar.GetBandRect(static_cast<int>(i)), c.rects[i]) << i;
        }
        EXPECT_EQ(bar.GetBarHeight(), c.height);
        EXPECT_EQ(bar.GetPreferredHeight(), c.height);
        bar.Destroy();
    }
}

TEST_F(HostReBarCtrlTest, ChildrenSitRightOfTheGripperCentredInTheirRow) {
    HostReBarCtrl bar;
    Build(bar, 600, {{100, 20, 200, 0}, {150, 24, 150, 0}, {50, 16, 0, HostReBarCtrl::kNoGripper}});
    // The row is 28 high, so a child of 20 starts at (28 - 20) / 2 = 4.
    EXPECT_EQ(ChildRect(bar, 0), (HostRect{10, 4, 200, 24}));
    EXPECT_EQ(ChildRect(bar, 1), (HostRect{210, 2, 360, 26}));
    // Without a gripper the child still stands 4 pixels in from the band's edge: 360 + 4 = 364.
    EXPECT_EQ(ChildRect(bar, 2), (HostRect{364, 6, 600, 22}));
    EXPECT_TRUE(bar.HasGripper(0));
    EXPECT_FALSE(bar.HasGripper(2));
    // The height a narrower frame would give, without changing this one.
    EXPECT_EQ(bar.GetHeightForWidth(250), 28 + 24);
    EXPECT_EQ(bar.GetBarHeight(), 28);
}

TEST_F(HostReBarCtrlTest, TheParentHearsOfEveryChangeOfTheHeightAndOnlyThen) {
    HostReBarCtrl bar;
    Build(bar, 600, {{100, 20, 0, 0}});
    const std::vector<int32_t> first = frame.codes;
    // Creating the bar and adding its first band give one notification between them.
    EXPECT_EQ(first, std::vector<int32_t>{HostReBarCtrl::kHeightChange});
    // Each step starts from the bar the one before left, so their order matters. At width 200 the
    // two bands of the second row need 110 + 110, so rows of 24, 24 and 34 give 82; hiding the
    // tallest leaves 48.
    struct Step {
        const char* what;
        std::function<void()> act;
        int height;
        bool heard;
    } const steps[] = {
        {"a band of the same height beside it",
         [&] {
             HostReBarBand b;
             b.minChild = {100, 20};
             bar.InsertBand(-1, b);
         },
         24, false},
        {"a taller band",
         [&] {
             HostReBarBand b;
             b.minChild = {100, 30};
             bar.InsertBand(-1, b);
         },
         34, true},
        {"a break makes a second row", [&] { bar.SetBandStyle(1, HostReBarCtrl::kBreak); }, 58,
         true},
        {"a wider bar changes nothing",
         [&] {
             bar.Move({0, 0, 700, 60});
         },
         58, false},
        {"too narrow for two in the second row",
         [&] {
             bar.Move({0, 0, 200, 60});
         },
         24 + 24 + 34, true},
        {"hiding a band", [&] { bar.ShowBand(2, false); }, 48, true},
        {"the same style again", [&] { bar.SetBandStyle(0, bar.GetBandStyle(0)); }, 48, false},
    };
    for (const Step& s : steps) {
        frame.codes.clear();
        s.act();
        EXPECT_EQ(bar.GetBarHeight(), s.height) << s.what;
        EXPECT_EQ(frame.codes.size(), s.heard ? 1u : 0u) << s.what;
    }
}

TEST_F(HostReBarCtrlTest, BandsMoveHideAndLock) {
    HostReBarCtrl bar;
    Build(bar, 600, {{100, 20, 150, 0}, {100, 20, 150, 0}, {100, 20, 0, 0}});
    ASSERT_TRUE(bar.MoveBand(0, 2));
    EXPECT_EQ(bar.GetBandId(0), 33203u);
    EXPECT_EQ(bar.GetBandId(2), 33202u);
    EXPECT_EQ(bar.IdToIndex(33204), 1);
    EXPECT_EQ(bar.IdToIndex(33201), -1);
    // The order is now 33203, 33204, 33202: 150 as wanted plus the minimum of 110 put the last
    // band at 260.
    EXPECT_EQ(ChildRect(bar, 0).left, 260 + 10);  // band 33202 is now last
    EXPECT_FALSE(bar.MoveBand(0, 3));

    ASSERT_TRUE(bar.ShowBand(1, false));
    EXPECT_TRUE(bar.GetBandStyle(1) & HostReBarCtrl::kHidden);
    EXPECT_FALSE(children[2]->IsVisible());
    EXPECT_TRUE(bar.GetBandRect(1).IsEmpty());
    ASSERT_TRUE(bar.ShowBand(1, true));
    EXPECT_TRUE(children[2]->IsVisible());

    EXPECT_FALSE(bar.IsLocked());
    bar.Lock(true);
    EXPECT_TRUE(bar.IsLocked());
    for (int i = 0; i < bar.GetBandCount(); ++i) {
        EXPECT_EQ(bar.GetBandStyle(i) & 0x180u, HostReBarCtrl::kNoGripper) << i;
        EXPECT_FALSE(bar.HasGripper(i));
    }
    bar.Lock(false);
    // Unlocking does not return to the style 0 the bands were built with: it leaves the
    // always-gripper bit set.
    EXPECT_EQ(bar.GetBandStyle(0) & 0x180u, HostReBarCtrl::kGripperAlways);
    EXPECT_TRUE(bar.HasGripper(0));
}

TEST_F(HostReBarCtrlTest, GrippersArePaintedOnlyWhileUnlocked) {
    HostReBarCtrl bar;
    Build(bar, 600, {{100, 20, 200, 0}, {100, 20, 0, 0}});
    auto gripperColumn = [&] {
        driver.Pump();
        const QImage image = driver.Grab(bar);
        const HostRect band = bar.GetBandRect(1);
        // Two pixels in is left of the child both with a gripper (10) and without (4), so the
        // rebar's own pixel is read. QColor ignores the alpha of the pixel, which suits the
        // comparison with an opaque colour.
        return QColor(image.pixel(band.left + 2, (band.top + band.bottom) / 2));
    };
    const XpColorRef face = HostSysColors::Get(HostSysColor::ButtonFace);
    // The colour value holds red in its low byte, then green, then blue.
    const QColor faceColor(face & 0xFF, (face >> 8) & 0xFF, (face >> 16) & 0xFF);
    EXPECT_NE(gripperColumn(), faceColor);
    bar.Lock(true);
    EXPECT_EQ(gripperColumn(), faceColor);
}

TEST_F(HostReBarCtrlTest, DraggingAGripperMovesTheBoundaryUnlessLocked) {
    HostReBarCtrl bar;
    Build(bar, 600, {{100, 20, 250, 0}, {100, 20, 150, 0}, {100, 20, 0, 0}});
    const HostRect band = bar.GetBandRect(1);
    ASSERT_EQ(band, (HostRect{250, 0, 400, 24}));
    // The mouse stays in the row's margin above the children (y 1), where the rebar gets it.
    const HostPoint grip{band.left + 4, 1};
    frame.codes.clear();
    driver.Press(bar, HostMouseButton::Left, grip);
    driver.Move(bar, {grip.x - 40, 1}, HostModifiers::kLeftButton);
    // The boundary moves by the pointer's distance, not to the pointer: 250 - 40 = 210, while the
    // pointer is at 214. The right edge stays at 400, so band 1 gains the 40.
    EXPECT_EQ(bar.GetBandRect(0), (HostRect{0, 0, 210, 24}));
    EXPECT_EQ(bar.GetBandRect(1), (HostRect{210, 0, 400, 24}));
    // Not below the minimum of the band before (10 + 100).
    driver.Move(bar, {grip.x - 200, 1}, HostModifiers::kLeftButton);
    EXPECT_EQ(bar.GetBandRect(0).right, 110);
    driver.Release(bar, HostMouseButton::Left, {grip.x - 200, 1});
    // Two moves and a release are heard as one layout change, with no height change since the row
    // stays at 24.
    EXPECT_EQ(frame.codes, std::vector<int32_t>{HostReBarCtrl::kLayoutChanged});

    bar.Lock(true);
    frame.codes.clear();
    const HostRect locked = bar.GetBandRect(1);
    driver.Press(bar, HostMouseButton::Left, {locked.left + 4, 1});
    driver.Move(bar, {locked.left + 60, 1}, HostModifiers::kLeftButton);
    driver.Release(bar, HostMouseButton::Left, {locked.left + 60, 1});
    EXPECT_EQ(bar.GetBandRect(1), locked);
    EXPECT_TRUE(frame.codes.empty());
}

// A child that makes its band taller while the rebar places it (a tool bar sizing itself):
// the rebar lays out once more instead of nesting, and ends with the child at its new height.
TEST_F(HostReBarCtrlTest, AChildThatChangesItsBandWhilePlacedIsPlacedAgain) {
    class Growing final : public uitest::RecordingWindow {
      public:
        HostReBarCtrl* bar = nullptr;
        bool grown = false;

      protected:
        void OnSize(HostSizeKind, int, int) override {
            HostReBarBand band;
            // GetBand fills in the band as it is, so only the minimum height differs when it is
            // set again.
            if (!grown && bar->GetBand(0, &band)) {
                // Set before SetBand, because the new layout can size this child again and come
                // back here.
                grown = true;
                band.minChild.cy = 30;
                bar->SetBand(0, band);
            }
        }
    };
    HostReBarCtrl bar;
    Build(bar, 600, {});
    Growing child;
    child.bar = &bar;
    ASSERT_TRUE(child.CreateChild(bar, {0, 0, 10, 10}, 0));
    HostReBarBand band;
    band.child = &child;
    band.minChild = {100, 20};
    ASSERT_TRUE(bar.InsertBand(-1, band));
    // The grown child's 30 + 4; the height first asked for, 20, would have given 24.
    EXPECT_EQ(bar.GetBarHeight(), 34);
    const HostRect r = child.GetWindowRect();
    EXPECT_EQ(r.Height(), 30);
    EXPECT_EQ(frame.codes.back(), HostReBarCtrl::kHeightChange);
}

}  // namespace
