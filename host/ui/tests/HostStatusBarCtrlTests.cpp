// The status bar on the offscreen platform: part rectangles from right edges (-1 to the end,
// the gap between parts), texts kept per part, and painting: an owner-drawn part gets its item
// rectangle and cannot paint outside it, and a long text stays inside its own part.
#include "host/ui/HostStatusBarCtrl.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <vector>

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostUiTestWindows.h"

namespace {

// Red stands in the low byte here, unlike in Qt's QRgb, which is why IsRed compares channel by
// channel.
constexpr XpColorRef kRed = 0x0000FF;

// Fills far more than its item in red: only the item may turn red.
class OwnerBar final : public HostStatusBarCtrl {
  public:
    // One entry for each call, in order. A part may be painted more than once, so the last entry
    // is the one to read.
    std::vector<HostStatusDrawItem> drawn;

  protected:
    // Nothing in here limits the fill, which reaches far beyond a bar of 500 by 24. Only a clip
    // already set on the canvas can keep it inside the item.
    void OnDrawItem(HostCanvas& canvas, const HostStatusDrawItem& item) override {
        drawn.push_back(item);
        canvas.FillRect(XpRect(-1000, -1000, 5000, 5000), kRed);
    }
};

class HostStatusBarCtrlTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(frame.CreateTop({100, 100, 900, 400}));
        driver.Show(frame);
    }
    // Returns the result instead of asserting, so that the caller's ASSERT_TRUE ends the test
    // itself. The bar starts at x 0, so its width is also its right edge.
    bool MakeBar(HostStatusBarCtrl& bar, int width, int height) {
        HostCreateParams p;
        p.parent = &frame;
        p.rect = {0, 200, width, 200 + height};
        p.style = HostStyle::kChild | HostStyle::kVisible;
        p.controlId = 59393;
        return bar.Create(p);
    }
    static bool IsRed(QRgb c) { return qRed(c) == 255 && qGreen(c) == 0 && qBlue(c) == 0; }

    uitest::RecordingWindow frame;
    HostTestDriver driver;
};

TEST_F(HostStatusBarCtrlTest, PartsReachFromTheLastEdgeAndTheGapToTheirOwnRightEdge) {
    HostStatusBarCtrl bar;
    ASSERT_TRUE(MakeBar(bar, 500, 24));
    struct Case {
        // Right edges, not widths. Each part after the first starts 2 pixels past the edge before
        // it: 100, 200, 300 gives 0 to 100, 102 to 200 and 202 to 300. With 300, 250, -1 the
        // second part is empty at 302, and the third starts at 250 + 2 = 252, from the edge as
        // given.
        std::vector<int> edges;
        std::vector<HostRect> rects;
    } const cases[] = {
        {{100, 200, 300}, {{0, 2, 100, 24}, {102, 2, 200, 24}, {202, 2, 300, 24}}},
        {{300, 400, -1}, {{0, 2, 300, 24}, {302, 2, 400, 24}, {402, 2, 500, 24}}},
        {{-1}, {{0, 2, 500, 24}}},
        // An edge left of the part's start gives an empty part there.
        {{300, 250, -1}, {{0, 2, 300, 24}, {302, 2, 302, 24}, {252, 2, 500, 24}}},
    };
    for (const Case& c : cases) {
        // One bar serves all the cases, so each call has to replace the former parts entirely; the
        // count goes from three to one and back to three.
        ASSERT_TRUE(bar.SetParts(c.edges));
        ASSERT_EQ(bar.GetPartCount(), static_cast<int>(c.rects.size()));
        for (size_t i = 0; i < c.rects.size(); ++i) {
            EXPECT_EQ(bar.GetPartRect(static_cast<int>(i)), c.rects[i]) << c.edges[0] << " " << i;
        }
    }
    // The last part follows the bar's width.
    bar.SetParts({100, -1});
    // The -1 is kept as "to the end" and not turned into the 500 of the old width, so the last
    // part grows to 640 without another SetParts.
    bar.Move({0, 200, 640, 224});
    EXPECT_EQ(bar.GetPartRect(1), (HostRect{102, 2, 640, 24}));
    EXPECT_FALSE(bar.SetParts({}));
    EXPECT_FALSE(bar.SetParts(std::vector<int>(HostStatusBarCtrl::kMaxParts + 1, 10)));
    // There are two parts, 0 and 1; asking for one past the last gives an empty rectangle.
    EXPECT_TRUE(bar.GetPartRect(2).IsEmpty());
}

TEST_F(HostStatusBarCtrlTest, TextsAndFlagsStayWithTheirParts) {
    HostStatusBarCtrl bar;
    ASSERT_TRUE(MakeBar(bar, 500, 24));
    ASSERT_TRUE(bar.SetParts({300, 400, -1}));
    EXPECT_TRUE(bar.SetText(0, u"12 items", HostStatusBarCtrl::kOwnerDraw));
    EXPECT_TRUE(bar.SetText(1, u"3.4 MB"));
    // With three parts the last index is 2, so a text for part 3 is refused.
    EXPECT_FALSE(bar.SetText(3, u"none"));
    EXPECT_EQ(bar.GetText(0), u"12 items");
    EXPECT_EQ(bar.GetTextFlags(0), HostStatusBarCtrl::kOwnerDraw);
    EXPECT_EQ(bar.GetText(1), u"3.4 MB");
    EXPECT_EQ(bar.GetText(2), u"");
    // Without an index, GetText reads part 0.
    EXPECT_EQ(bar.GetText(), u"12 items");
    // New edges keep the texts of the parts that remain.
    ASSERT_TRUE(bar.SetParts({100, 200}));
    EXPECT_EQ(bar.GetText(1), u"3.4 MB");
    ASSERT_TRUE(bar.SetParts({100, 200, -1}));
    EXPECT_EQ(bar.GetText(2), u"");
}

TEST_F(HostStatusBarCtrlTest, TheOwnerPaintsItsItemAndNothingElse) {
    OwnerBar bar;
    ASSERT_TRUE(MakeBar(bar, 500, 24));
    ASSERT_TRUE(bar.SetParts({300, 400, -1}));
    bar.SetText(0, u"drawn by the owner", HostStatusBarCtrl::kOwnerDraw);
    bar.SetText(1, u"plain");
    driver.Pump();
    const QImage image = driver.Grab(bar);
    ASSERT_FALSE(bar.drawn.empty());
    // A reference into the vector: it holds only while no further paint adds to drawn, so events
    // must not be pumped while it is in use.
    const HostStatusDrawItem& item = bar.drawn.back();
    EXPECT_EQ(item.part, 0);
    EXPECT_EQ(item.text, u"drawn by the owner");
    const HostRect inside = bar.GetItemRect(0);
    EXPECT_EQ(item.rect, XpRect(inside.left, inside.top, inside.right, inside.bottom));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool red = IsRed(image.pixel(x, y));
            // Checked both ways: each pixel inside the item has to be red, and each one outside
            // must not be.
            EXPECT_EQ(red, inside.Contains({x, y})) << x << "," << y;
            if (red != inside.Contains({x, y})) {
                // Stops at the first wrong pixel; otherwise one misplaced clip could report
                // thousands of failures from the bar's 500 by 24 pixels.
                return;
            }
        }
    }
}

TEST_F(HostStatusBarCtrlTest, ALongTextStaysInsideItsPart) {
    // With black text on a known grey, the pixel checks below don't depend on the platform's
    // colours.
    HostSysColors::Pin(HostSysColor::ButtonText, 0x000000);
    HostSysColors::Pin(HostSysColor::ButtonFace, 0xC0C0C0);
    HostStatusBarCtrl bar;
    ASSERT_TRUE(MakeBar(bar, 500, 24));
    ASSERT_TRUE(bar.SetParts({120, 300, -1}));
    // Even at one pixel a letter, 200 letters are wider than the 120 pixels of the first part.
    bar.SetText(0, std::u16string(200, u'W'));
    driver.Pump();
    const QImage image = driver.Grab(bar);
    // Done before the pixel checks, since a failing ASSERT_EQ returns at once and would leave the
    // colours pinned. The image already holds what was painted with them.
    HostSysColors::UnpinAll();
    const HostRect first = bar.GetItemRect(0);
    const HostRect second = bar.GetItemRect(1);
    int dark = 0;
    for (int y = first.top; y < first.bottom; ++y) {
        for (int x = first.left; x < first.right; ++x) {
            // The face 0xC0C0C0 has a grey value of 192 and the text 0, so below 64 only mostly
            // black pixels count and the faint edges of letters don't.
            dark += qGray(image.pixel(x, y)) < 64 ? 1 : 0;
        }
    }
    for (int y = second.top; y < second.bottom; ++y) {
        for (int x = second.left; x < second.right; ++x) {
            // The second part has no text, so its whole item must show the plain face; a single
            // pixel of spilled text fails.
            ASSERT_EQ(QColor(image.pixel(x, y)), QColor(0xC0, 0xC0, 0xC0)) << x << "," << y;
        }
    }
    // Without this, a bar that drew no text at all would pass the check above.
    EXPECT_GT(dark, 0) << "the text was drawn";
}

}  // namespace
