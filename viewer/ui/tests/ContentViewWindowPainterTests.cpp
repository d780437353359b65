// The painters' layouts in an 800 x 500 content view window: the zoom steps and their limits,
// the auto mode's two-pixel rule, a zoomed picture narrower than the window, zoom steps that keep
// the view's centre, a burst photo's frames, the movie rectangle and the hand-over of mode, zoom
// and visible rectangle from one painter to the next.
#include <gtest/gtest.h>

#include "host/ui/HostMetrics.h"
#include "viewer/ui/tests/ContentViewWindowTestSupport.h"

namespace {

using namespace content_view_test;

// The tests read this after a layout, because the client area depends on which scroll bars that
// layout left visible.
XpRect ClientOf(const ContentViewWindow& window) {
    const HostRect r = window.GetClientRect();
    return {r.left, r.top, r.right, r.bottom};
}

TEST_F(ContentViewTest, ZoomStepsUpToEightAndDownToOneTwentieth) {
    ContentViewWindowPainter& painter = ShowStill(SolidPixmap(400, 300), 4000, 3000, kModeFit);
    // The zoom is measured against the 4000 x 3000 source rectangle, not the 400 x 300 pixmap.
    // Height is the tighter side: 500 / 3000 is about 0.167, against 800 / 4000 = 0.2.
    EXPECT_NEAR(painter.GetZoom(), 500.0 / 3000.0, 1e-9);
    painter.ShowActualSize();
    EXPECT_EQ(painter.GetDisplayMode(), kModeZoom);
    EXPECT_DOUBLE_EQ(painter.GetZoom(), 1.0);
    // A step multiplies by 1.5. From 7.59375 it would reach 11.39, so it stops at 8.0, and the
    // repeated 8.0 shows that a further step changes nothing.
    const double up[] = {1.5, 2.25, 3.375, 5.0625, 7.59375, 8.0, 8.0};
    for (double expected : up) {
        painter.ZoomIn();
        EXPECT_NEAR(painter.GetZoom(), expected, 1e-9);
    }
    EXPECT_TRUE(painter.IsAtMaxZoom());
    painter.SetZoom(1.0);
    // A step divides by 1.5. From 128 / 2187, about 0.0585, it would reach 0.039, so it is held at
    // 0.05.
    const double down[] = {2.0 / 3,    4.0 / 9,      8.0 / 27, 16.0 / 81, 32.0 / 243,
                           64.0 / 729, 128.0 / 2187, 0.05,     0.05};
    for (double expected : down) {
        EXPECT_FALSE(painter.IsAtMinZoom());
        painter.ZoomOut();
        EXPECT_NEAR(painter.GetZoom(), expected, 1e-9);
        // Leaves at the limit, because the check at the head of the loop expects the zoom to be
        // still above it.
        if (expected == 0.05) {
            break;
        }
    }
    EXPECT_TRUE(painter.IsAtMinZoom());
    EXPECT_EQ(painter.GetDisplayMode(), kModeZoom);
}

TEST_F(ContentViewTest, AutoModeFitsOnlyWhatExceedsTheViewByTwoPixels) {
    struct Case {
        int width, height;
        bool fitted;
    };
    // One pixel too many in either direction keeps the picture at 1.0; from two pixels on it is
    // fitted. Both directions are tried on their own, so either one is enough to cause the fit.
    const Case cases[] = {{800, 500, false}, {801, 500, false}, {800, 501, false},
                          {802, 500, true},  {800, 502, true},  {400, 200, false}};
    for (const Case& c : cases) {
        ContentViewWindowPainter& painter =
            ShowStill(SolidPixmap(c.width, c.height), c.width, c.height, kModeAuto);
        // The cast is unchecked. It holds because a still with a pixmap and no placeholder gets a
        // Still painter.
        auto& still = static_cast<ContentViewWindowPainterStill&>(painter);
        EXPECT_EQ(still.IsFitted(), c.fitted) << c.width << "x" << c.height;
        // Dragging follows from not being fitted, not from having room to scroll: the 400 x 200
        // picture lies wholly inside the window and still reports true.
        EXPECT_EQ(still.CanDrag(), !c.fitted) << c.width << "x" << c.height;
        if (!c.fitted) {
            EXPECT_DOUBLE_EQ(still.GetZoom(), 1.0);
        }
    }
    // A small picture is centred at its own size.
    const XpRect display = window_.GetPainter().GetDisplayRect();
    // Relies on 400 x 200 being the last case of the loop: (800 - 400) / 2 = 200 and (500 - 200) /
    // 2 = 150. Cases added after it would change this rectangle.
    EXPECT_EQ(display, XpRect(200, 150, 600, 350));
}

TEST_F(ContentViewTest, AFittedPictureFillsOneDirectionCentredInTheOther) {
    struct Case {
        int width, height;
        XpRect display;
    };
    // Fractions are dropped: 4000 x 3000 gets a width of 4000 x 500 / 3000 = 666 and a left edge
    // of 66. The 10 x 10 case shows that this mode also enlarges, where the auto mode leaves small
    // pictures at 1.0.
    const Case cases[] = {
        {4000, 3000, {66, 0, 66 + 666, 500}},  // (800 x 3000 - 500 x 4000) / (2 x 3000)
        {1600, 500, {0, 125, 800, 375}},
        {1600, 1000, {0, 0, 800, 500}},
        {10, 10, {150, 0, 650, 500}},
    };
    for (const Case& c : cases) {
        ContentViewWindowPainter& painter =
            ShowStill(SolidPixmap(c.width, c.height), c.width, c.height, kModeFit);
        EXPECT_EQ(painter.GetDisplayRect(), c.display) << c.width << "x" << c.height;
        // The height gives the exact ratio here because no case has its height truncated; 666 /
        // 4000 would already miss the tolerance. For 10 x 10 the zoom is 50, so the 8.0 limit of
        // the zoom steps does not bound a fit.
        EXPECT_NEAR(painter.GetZoom(), static_cast<double>(c.display.GetHeight()) / c.height,
                    1e-12);
        EXPECT_FALSE(window_.IsScrollBarVisible(HostBar::Horizontal));
        EXPECT_FALSE(window_.IsScrollBarVisible(HostBar::Vertical));
    }
    // An empty source rectangle is not laid out.
    window_.SetContentForTesting(kStill, 0, SolidPixmap(8, 8), false, 8, 8, 0, 0);
    // Unlike ShowStill, this path sets no source rectangle after the content, so the layout has
    // nothing to place even though the content is 8 x 8.
    window_.GetPainter().SetFitToWindow(1);
    EXPECT_TRUE(window_.GetPainter().GetDisplayRect().IsEmpty());
}

TEST_F(ContentViewTest, AZoomedPictureNarrowerThanTheWindowIsCentredAndDoesNotScrollThatWay) {
    ContentViewWindowPainter& painter = ShowStill(SolidPixmap(400, 2000), 400, 2000, kModeZoom);
    const XpRect client = ClientOf(window_);
    EXPECT_TRUE(window_.IsScrollBarVisible(HostBar::Vertical));
    EXPECT_FALSE(window_.IsScrollBarVisible(HostBar::Horizontal));
    // Centred in the client area rather than in the 800 pixels of the window, since the vertical
    // bar may take part of the width. The height is the client's too, as 2000 rows exceed it.
    const int off = (client.GetWidth() - 400) / 2;
    EXPECT_EQ(painter.GetDisplayRect(), XpRect(off, 0, off + 400, client.GetHeight()));
    EXPECT_EQ(painter.GetVisibleRect().left, 0);
    EXPECT_EQ(painter.GetVisibleRect().right, 400);
    // The horizontal part is dropped because the full width of 400 is already visible. At zoom 1.0
    // the 300 scrolled pixels are also 300 picture rows.
    window_.ScrollBy(100, 300);
    EXPECT_EQ(window_.GetHorzScrollPos(), 0);
    EXPECT_EQ(window_.GetVertScrollPos(), 300);
    EXPECT_EQ(painter.GetVisibleRect().left, 0);
    EXPECT_EQ(painter.GetVisibleRect().top, 300);
}

TEST_F(ContentViewTest, ZoomKeepsTheCentreAndIsPushedInsideNearTheEdges) {
    ContentViewWindowPainter& painter = ShowStill(SolidPixmap(400, 300), 4000, 3000, kModeFit);
    painter.ShowActualSize();
    // Coming from the fitted view, the visible rectangle was the whole picture, so actual size
    // opens on its middle. The tolerance of 1 allows for whole-pixel corners.
    const XpPoint centre = painter.GetVisibleCenter();
    EXPECT_NEAR(centre.x, 2000, 1);
    EXPECT_NEAR(centre.y, 1500, 1);
    painter.ZoomIn();
    painter.ZoomIn();
    EXPECT_NEAR(painter.GetVisibleCenter().x, 2000, 1);
    EXPECT_NEAR(painter.GetVisibleCenter().y, 1500, 1);
    // Read after the two steps, so that the client size and the zoom of 2.25 belong to the same
    // layout; the cases below compute with both.
    const XpRect client = ClientOf(window_);
    const double z = painter.GetZoom();
    // The scroll position shows the visible rectangle's corner, rounded up.
    const XpRect v = painter.GetVisibleRect();
    // The cast truncates, and 1 is added when a fraction was lost: a left of 1801 gives 4052.25
    // and so position 4053.
    EXPECT_EQ(window_.GetHorzScrollPos(),
              static_cast<int>(v.left * z) + (static_cast<int>(v.left * z) < v.left * z ? 1 : 0));
    struct Case {
        XpRect before;
        bool right, bottom;  // pushed against the right or bottom edge, else the left or top
    };
    const Case cases[] = {{{0, 0, 10, 10}, false, false},
                          {{3990, 2990, 4000, 3000}, true, true},
                          {{3990, 0, 4000, 10}, true, false}};
    for (const Case& c : cases) {
        // The 10 x 10 rectangle matters for its centre alone. The relayout gives it the size the
        // client shows at this zoom, and around (5, 5) that would reach past the picture's edge,
        // so it is moved back inside.
        painter.SetVisibleRect(c.before.left, c.before.top, c.before.right, c.before.bottom);
        window_.Relayout(true);
        const XpRect after = painter.GetVisibleRect();
        // The client width in picture pixels, rounded up: a client 800 wide would show 355.6, so
        // 356. Pushing against an edge must move the rectangle without shrinking it.
        const int vw = static_cast<int>(client.GetWidth() / z) +
                       (static_cast<int>(client.GetWidth() / z) < client.GetWidth() / z ? 1 : 0);
        EXPECT_EQ(after.GetWidth(), vw);
        EXPECT_EQ(c.right ? after.right : after.left, c.right ? 4000 : 0);
        EXPECT_EQ(c.bottom ? after.bottom : after.top, c.bottom ? 3000 : 0);
        if (!c.right) {
            EXPECT_EQ(window_.GetHorzScrollPos(), 0);
        }
    }
}

TEST_F(ContentViewTest, BurstFramesAreTheCellsOfTheFourByFourGrid) {
    window_.SetContentForTesting(kBurst, 0, SolidPixmap(1600, 1200), false, 1600, 1200, 0, 0);
    ContentViewWindowPainter& painter = window_.GetPainter();
    painter.SetDisplayMode(kModeZoom);
    struct Case {
        int index;
        XpRect source;
    };
    // A cell is 1600 / 4 = 400 by 1200 / 4 = 300, counted along the rows: index 5 is column 5 % 4
    // = 1 and row 5 / 4 = 1, which starts at (400, 300).
    const Case cases[] = {
        {0, {0, 0, 400, 300}}, {5, {400, 300, 800, 600}}, {15, {1200, 900, 1600, 1200}}};
    for (const Case& c : cases) {
        painter.SelectFrame(c.index);
        EXPECT_EQ(static_cast<ContentViewWindowPainterStill&>(painter).GetSourceRect(), c.source)
            << c.index;
        // Own size, centred.
        EXPECT_EQ(painter.GetDisplayRect(), XpRect(200, 100, 600, 400)) << c.index;
        // The visible rectangle is in the coordinates of the whole grid picture, not of the cell,
        // so it moves with the frame while the display rectangle stays put.
        EXPECT_EQ(painter.GetVisibleRect(), c.source);
    }
    painter.SelectAllFrames();
    EXPECT_EQ(painter.GetDisplayRect(), XpRect(66, 0, 66 + 666, 500));  // fitted: too large
    EXPECT_FALSE(painter.CanDrag());
    // The fitted grid stands at 500 / 1200, about 0.417. A plain step would give 0.625, but the
    // first step from here goes straight to 1.0.
    painter.ZoomIn();
    EXPECT_DOUBLE_EQ(painter.GetZoom(), 1.0);
}

TEST_F(ContentViewTest, TheMovieRectangle) {
    struct Case {
        int width, height, ax, ay, mode;
        XpRect display;
    };
    // The width comes from the height and the aspect, not from the stored width: 480 x 16 / 9 is
    // 853, more than 800. Fitted to 800 the height is 450, which leaves 25 above and below.
    const Case cases[] = {
        {320, 240, 4, 3, kModeZoom, {240, 130, 560, 370}},  // native, centred
        {720, 480, 16, 9, kModeZoom, {0, 25, 800, 475}},    // 853 wide: fitted in mode 2 too
        {1920, 1080, 16, 9, kModeZoom, {0, 25, 800, 475}},  // larger than the window
        {320, 240, 4, 3, kModeFit, {66, 0, 732, 500}},      // 800 x 3 > 4 x 500: the full height
        {320, 240, 0, 0, kModeZoom, {}},                    // no aspect, no rectangle
        {320, 240, 0, 0, kModeFit, {}},
    };
    for (const Case& c : cases) {
        window_.SetContentForTesting(kMovie, 0, {}, false, c.width, c.height, c.ax, c.ay);
        // Fetched again after the content is set, because the content decides which kind of
        // painter the window holds.
        ContentViewWindowPainter& painter = window_.GetPainter();
        painter.SetDisplayMode(c.mode);
        window_.Relayout(false);
        EXPECT_EQ(painter.GetDisplayRect(), c.display)
            << c.width << "x" << c.height << " " << c.ax << ":" << c.ay << " mode " << c.mode;
    }
}

TEST_F(ContentViewTest, ThePainterFollowsTheContentAndInheritsModeZoomAndVisibleRectangle) {
    const XpSharedPtr<XpPixmapBase> pixmap = SolidPixmap(64, 48);
    struct Case {
        int32_t state;
        int placeholder;
        bool pixmap;
        const char* kind;
    };
    // Placeholder 2 wins over a usable pixmap. A burst without its pixmap falls back to the movie
    // painter, a movie ignores both pixmap and placeholder 1, and an unclassified state gets the
    // null painter even with a pixmap.
    const Case cases[] = {
        {kStill, 2, true, "Error"},
        {kStill, 0, true, "Still"},
        {kStill, 0, false, "Null"},
        {kBurst, 0, true, "Multi"},
        {kBurst, 0, false, "Movie"},
        {kMovie, 0, true, "Movie"},
        {kFfStateUnclassified, 0, true, "Null"},
        {kMovie, 1, false, "Movie"},
    };
    for (const Case& c : cases) {
        window_.SetContentForTesting(c.state, c.placeholder, c.pixmap ? pixmap : nullptr, false,
                                     640, 480, 4, 3);
        ContentViewWindowPainter* p = &window_.GetPainter();
        // Multi must be asked before Still: a Multi painter is also a Still, so the other order
        // would report bursts as "Still".
        const char* kind = dynamic_cast<ContentViewWindowPainterError*>(p)   ? "Error"
                           : dynamic_cast<ContentViewWindowPainterMulti*>(p) ? "Multi"
                           : dynamic_cast<ContentViewWindowPainterStill*>(p) ? "Still"
                           : dynamic_cast<ContentViewWindowPainterMovie*>(p) ? "Movie"
                                                                             : "Null";
        EXPECT_STREQ(kind, c.kind) << std::hex << c.state << " " << c.placeholder;
    }
    // Mode, zoom and visible rectangle pass on; a movie hands on 1.0 and an empty rectangle.
    ContentViewWindowPainter& zoomed = ShowStill(pixmap, 4000, 3000, kModeFit);
    zoomed.ShowActualSize();
    zoomed.ZoomIn();
    // Copied by value, since the next content may replace the painter that the reference names.
    const XpRect visible = zoomed.GetVisibleRect();
    window_.SetContentForTesting(kStill, 0, pixmap, false, 4000, 3000, 0, 0);
    EXPECT_EQ(window_.GetPainter().GetDisplayMode(), kModeZoom);
    EXPECT_DOUBLE_EQ(window_.GetPainter().GetZoom(), 1.5);
    // Compared before a source rectangle is set or a relayout runs, so this is the rectangle as
    // handed over, not one computed afresh.
    EXPECT_EQ(window_.GetPainter().GetVisibleRect(), visible);
    window_.SetContentForTesting(kMovie, 0, {}, false, 320, 240, 4, 3);
    EXPECT_EQ(window_.GetPainter().GetDisplayMode(), kModeZoom);
    window_.SetContentForTesting(kStill, 0, pixmap, false, 4000, 3000, 0, 0);
    ContentViewWindowPainter& next = window_.GetPainter();
    EXPECT_DOUBLE_EQ(next.GetZoom(), 1.0);
    EXPECT_TRUE(next.GetVisibleRect().IsEmpty());
    // The source rectangle is not among the things handed on, and without one the relayout would
    // have nothing to lay out.
    next.SetSourceRect(0, 0, 4000, 3000);
    window_.Relayout(true);
    // Centred at the top-left corner, then pushed inside.
    EXPECT_EQ(next.GetVisibleRect().left, 0);
    EXPECT_EQ(next.GetVisibleRect().top, 0);
    EXPECT_EQ(window_.GetScrollPosition(), (HostPoint{0, 0}));
    // ClearContent keeps the mode.
    window_.ClearContent();
    EXPECT_EQ(window_.GetPainter().GetDisplayMode(), kModeZoom);
}

}  // namespace
