// The trimming tool's crop frame as tables: the smallest and largest crops of an aspect on a
// picture, what a preset's numbers do to the crop, which zone a view point grabs, and what drags
// of edges, corners and the inside do (the minimum size, the picture's edge with the aspect
// kept, Ctrl about the centre, Shift keeping the press proportions, a move kept inside). The
// expected numbers follow from the frame's rules: a 3000 x 2000 picture in a 600 x 400 view is
// five picture pixels to a view pixel.
#include "viewer/TrimmingFrame.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes the sides as left, top, right, bottom, so that a failed case shows the crop it really
// got.
std::string RectText(const XpRect& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

// A frame over a picture of that size, fitted into a view of that size.
TrimmingFrame MakeFrame(int width, int height, int viewWidth, int viewHeight) {
    // The view is given before the picture, so the display rectangle has to come out right
    // although the bounds arrive last.
    TrimmingFrame frame;
    frame.FitToView(XpRect(0, 0, viewWidth, viewHeight));
    frame.SetBounds(XpRect(0, 0, width, height));
    return frame;
}

// The aspect goes to SetAspect as it stands: a zero in either number means a free crop, two
// negatives mean the picture's own proportions. The limits are in picture pixels.
struct LimitCase {
    const char* name;
    int width, height;
    int aspectWidth, aspectHeight;
    int maxWidth, maxHeight, minWidth, minHeight;
};

TEST(TrimmingFrameLimits, AspectAndPictureGiveTheLargestAndSmallestCrop) {
    // Fractions are dropped. 3:2 on the portrait picture is held by the width: 2000 * 2 / 3 =
    // 1333.3 gives 1333. The smallest crop has 40 on one side and derives the other from the
    // aspect: on the landscape picture the width is 40 and the height 40 * 2 / 3 = 26.7, so 26; on
    // the portrait one the height is 40 and the width 40 * 3 / 2 = 60. A picture of 30 x 20 lowers
    // the minimum to its own size.
    const LimitCase cases[] = {
        {"3:2 on a landscape picture", 3000, 2000, 3, 2, 3000, 2000, 40, 26},
        {"3:2 on a portrait picture", 2000, 3000, 3, 2, 2000, 1333, 60, 40},
        {"free", 3000, 2000, 0, 0, 3000, 2000, 40, 40},
        {"free on a picture smaller than the minimum", 30, 20, 0, 0, 30, 20, 30, 20},
        {"a zero leaves the aspect free", 3000, 2000, 0, 5, 3000, 2000, 40, 40},
        {"the picture's own proportions", 3000, 2000, -1, -1, 3000, 2000, 40, 26},
        {"1:1 on a landscape picture", 3000, 2000, 1, 1, 2000, 2000, 40, 40},
    };
    for (const LimitCase& c : cases) {
        TrimmingFrame frame = MakeFrame(c.width, c.height, 600, 400);
        frame.SetAspect(c.aspectWidth, c.aspectHeight);
        EXPECT_EQ(frame.GetMaxWidth(), c.maxWidth) << c.name;
        EXPECT_EQ(frame.GetMaxHeight(), c.maxHeight) << c.name;
        EXPECT_EQ(frame.GetMinWidth(), c.minWidth) << c.name;
        EXPECT_EQ(frame.GetMinHeight(), c.minHeight) << c.name;
    }
}

// The minimum of 40 gives way to an empty picture as it does to a small one, so the smallest crop
// is not larger than what there is to cut.
TEST(TrimmingFrameLimits, EmptyBoundsHaveNoLimits) {
    TrimmingFrame frame = MakeFrame(0, 0, 600, 400);
    EXPECT_EQ(frame.GetMaxWidth(), 0);
    EXPECT_EQ(frame.GetMinHeight(), 0);
    EXPECT_TRUE(frame.GetDisplayRect().IsEmpty());
}

// The crop is the one expected after SetAspect, on a frame that held the chosen crop before.
struct PresetCase {
    const char* name;
    int aspectWidth, aspectHeight;
    XpRect crop;
};

TEST(TrimmingFramePresets, ARatioResetsTheCropAndAFreeOneKeepsIt) {
    // At 1000 x 400 this crop equals none of the reset results, so a kept crop cannot be taken for
    // a reset one.
    const XpRect chosen(1000, 800, 2000, 1200);
    // The largest crop of the ratio is centred with fractions dropped. For 1:1 the side is 2000
    // and the left (3000 - 2000) / 2 = 500. For 2:3 the width is 2000 * 2 / 3 = 1333, the left
    // (3000 - 1333) / 2 = 833 and the right 833 + 1333 = 2166.
    const PresetCase cases[] = {
        {"a zero keeps the free crop", 0, 3, chosen},
        {"both zero keep it", 0, 0, chosen},
        {"two negatives reset it to the whole picture", -1, -1, XpRect(0, 0, 3000, 2000)},
        {"1:1 gives the largest square, centred", 1, 1, XpRect(500, 0, 2500, 2000)},
        {"2:3 gives the largest upright crop, centred", 2, 3, XpRect(833, 0, 2166, 2000)},
    };
    for (const PresetCase& c : cases) {
        TrimmingFrame frame = MakeFrame(3000, 2000, 600, 400);
        // The crop has to be set first here, because SetAspect is the call that keeps or resets
        // it.
        frame.SetCropRect(chosen);
        frame.SetAspect(c.aspectWidth, c.aspectHeight);
        EXPECT_EQ(frame.GetCropRect(), c.crop) << c.name << ": " << RectText(frame.GetCropRect());
    }
}

TEST(TrimmingFrameCrop, ACropIsCutToThePictureAndToTheLargestSize) {
    TrimmingFrame frame = MakeFrame(3000, 2000, 600, 400);
    // The sides that stick out are cut off and the crop is not shifted inside: 1100 x 1000 becomes
    // 1000 x 500.
    frame.SetCropRect(XpRect(-100, 1500, 1000, 2500));
    EXPECT_EQ(frame.GetCropRect(), XpRect(0, 1500, 1000, 2000));
    frame.SetAspect(1, 1);
    // The largest 1:1 crop is 2000 x 2000. The crop keeps its top left corner and loses width on
    // the right, whereas SetAspect centres its result.
    frame.SetCropRect(XpRect(0, 0, 3000, 2000));
    EXPECT_EQ(frame.GetCropRect(), XpRect(0, 0, 2000, 2000));
}

TEST(TrimmingFrameView, APictureIsFittedAndCentredInTheView) {
    // 3000 x 2000 into 800 x 400: the height decides, 600 wide, centred.
    TrimmingFrame frame = MakeFrame(3000, 2000, 800, 400);
    EXPECT_EQ(frame.GetDisplayRect(), XpRect(100, 0, 700, 400));
    frame.SetCropRect(XpRect(1000, 500, 2000, 1500));
    // Each side is divided by five and moved by the display rectangle's corner: 1000 / 5 + 100 =
    // 300 on the left, 500 / 5 + 0 = 100 at the top.
    EXPECT_EQ(frame.CropToView(), XpRect(300, 100, 500, 300));
    // Into 600 x 600: the width decides, 400 high, centred.
    TrimmingFrame tall = MakeFrame(3000, 2000, 600, 600);
    EXPECT_EQ(tall.GetDisplayRect(), XpRect(0, 100, 600, 500));
}

// The point is in view pixels. The zone is a set of bits, so a corner is its two edges joined by
// an or.
struct HitCase {
    const char* name;
    int x, y;
    int zone;
};

// An edge grabs up to five view pixels away, that distance included: with the left edge at 200,
// 195 grabs and 194 does not. (404, 296) is four pixels from both the right and the bottom edge
// and so gets both bits. The edge lines end with the view, whose lower limit is exclusive: y = 400
// is already outside a view 400 high, although x = 203 is near the left edge.
TEST(TrimmingFrameHitTest, EdgesGrabAlongTheWholeView) {
    // The crop (1000, 1000, 2000, 1500) lies at (200, 200, 400, 300) in the view.
    const HitCase cases[] = {
        {"the left edge", 200, 250, TrimmingFrame::kZoneLeft},
        {"five pixels left of it", 195, 250, TrimmingFrame::kZoneLeft},
        {"six pixels left of it", 194, 250, TrimmingFrame::kZoneNone},
        {"the left edge's line far above the frame", 203, 10, TrimmingFrame::kZoneLeft},
        {"the right edge's line far below", 398, 395, TrimmingFrame::kZoneRight},
        {"the top edge's line far right", 590, 204, TrimmingFrame::kZoneTop},
        {"the bottom right corner", 404, 296,
         TrimmingFrame::kZoneRight | TrimmingFrame::kZoneBottom},
        {"the top left corner", 197, 203, TrimmingFrame::kZoneLeft | TrimmingFrame::kZoneTop},
        {"inside", 300, 250, TrimmingFrame::kZoneMove},
        {"outside the frame off the edge lines", 50, 50, TrimmingFrame::kZoneNone},
        {"outside the view", 203, 400, TrimmingFrame::kZoneNone},
    };
    TrimmingFrame frame = MakeFrame(3000, 2000, 600, 400);
    frame.SetCropRect(XpRect(1000, 1000, 2000, 1500));
    for (const HitCase& c : cases) {
        EXPECT_EQ(frame.HitTest(XpPoint(c.x, c.y)), c.zone) << c.name;
    }
}

// The crop and the result are in picture pixels, the press and the end of the drag in view pixels.
struct DragCase {
    const char* name;
    int width, height;  // the picture
    int viewWidth, viewHeight;
    int aspectWidth, aspectHeight;
    XpRect crop;
    XpPoint press;
    XpPoint to;
    int modifiers;
    XpRect result;
};

// A dragged edge goes to the pointer itself and does not keep its distance from the press: grabbed
// at 203 and dragged to 150, the left edge lands on 150 * 5 = 750, not on 1000 - 53 * 5 = 735. A
// move does use the distance: 10 view pixels to the right and 10 up shift the crop by 50 and -50.
TEST(TrimmingFrameDrag, EdgesCornersAndMovesFollowThePointerWithinTheRules) {
    // The opposite side mirrors the dragged one about the crop's centre: the right edge at 450 * 5
    // = 2250 is 750 from the centre at 1500, so the left edge goes to 750.
    constexpr int kCtrl = TrimmingFrame::kModifierCtrl;
    // The press found 1000 x 400, which is 5:2. The pointer asks for 1500 x 450; the width decides
    // and the height becomes 1500 * 2 / 5 = 600, measured from the fixed top left corner.
    constexpr int kShift = TrimmingFrame::kModifierShift;
    // A corner dragged past its opposite does not flip the crop, which stops at the minimum beside
    // the fixed corner. The bottom edge of the 3:2 crop at 260 * 5 = 1300 makes it 900 high, so
    // the width is 1350, laid evenly about the old centre at 1200: 525 to 1875. The far move would
    // shift by -4000 and 3500; it stops at the left and bottom edges and keeps the size of 1000 x
    // 400.
    const DragCase cases[] = {
        // View (200, 200, 400, 300).
        {"the left edge grabbed far above the frame follows the pointer",
         3000,
         2000,
         600,
         400,
         0,
         0,
         XpRect(1000, 1000, 2000, 1500),
         {203, 10},
         {150, 10},
         0,
         XpRect(750, 1000, 2000, 1500)},
        {"a free crop stops at 40 x 40",
         3000,
         2000,
         600,
         400,
         0,
         0,
         XpRect(1000, 1000, 2000, 1500),
         {400, 300},
         {100, 100},
         0,
         XpRect(1000, 1000, 1040, 1040)},
        {"a free crop of a small picture stops at the picture",
         30,
         20,
         300,
         200,
         0,
         0,
         XpRect(0, 0, 30, 20),
         {4, 3},
         {200, 150},
         0,
         XpRect(0, 0, 30, 20)},
        // 3:2, view (120, 80, 360, 240): the corner dragged beyond the picture.
        {"a corner past the picture stops at its edge with the aspect",
         3000,
         2000,
         600,
         400,
         3,
         2,
         XpRect(600, 400, 1800, 1200),
         {360, 240},
         {700, 500},
         0,
         XpRect(600, 400, 3000, 2000)},
        {"a corner past the top left stops there with the aspect",
         3000,
         2000,
         600,
         400,
         3,
         2,
         XpRect(600, 400, 1800, 1200),
         {120, 80},
         {-300, -300},
         0,
         XpRect(0, 0, 1800, 1200)},
        // View (200, 160, 400, 240).
        {"Ctrl grows both opposite sides",
         3000,
         2000,
         600,
         400,
         0,
         0,
         XpRect(1000, 800, 2000, 1200),
         {400, 200},
         {450, 200},
         kCtrl,
         XpRect(750, 800, 2250, 1200)},
        {"Ctrl at a corner grows all four sides",
         3000,
         2000,
         600,
         400,
         0,
         0,
         XpRect(1000, 800, 2000, 1200),
         {400, 240},
         {420, 250},
         kCtrl,
         XpRect(900, 750, 2100, 1250)},
        {"Shift keeps the proportions of the press",
         3000,
         2000,
         600,
         400,
         0,
         0,
         XpRect(1000, 800, 2000, 1200),
         {400, 240},
         {500, 250},
         kShift,
         XpRect(1000, 800, 2500, 1400)},
        {"a bottom edge of a 3:2 crop brings the width along, centred",
         3000,
         2000,
         600,
         400,
         3,
         2,
         XpRect(600, 400, 1800, 1200),
         {240, 240},
         {240, 260},
         0,
         XpRect(525, 400, 1875, 1300)},
        {"a move stays inside the picture",
         3000,
         2000,
         600,
         400,
         0,
         0,
         XpRect(1000, 800, 2000, 1200),
         {300, 200},
         {-500, 900},
         0,
         XpRect(0, 1600, 1000, 2000)},
        {"a move by a few pixels",
         3000,
         2000,
         600,
         400,
         0,
         0,
         XpRect(1000, 800, 2000, 1200),
         {300, 200},
         {310, 190},
         0,
         XpRect(1050, 750, 2050, 1150)},
    };
    for (const DragCase& c : cases) {
        TrimmingFrame frame = MakeFrame(c.width, c.height, c.viewWidth, c.viewHeight);
        // The aspect comes before the crop, since a ratio set afterwards would replace the crop
        // with the largest centred one.
        frame.SetAspect(c.aspectWidth, c.aspectHeight);
        frame.SetCropRect(c.crop);
        // If the start were cut to the limits, the case would drag another crop than the one it
        // describes.
        ASSERT_EQ(frame.GetCropRect(), c.crop) << c.name;
        // The press must grab something: where the expected result equals the start, as on the
        // small picture, a drag that never began would pass as well.
        ASSERT_NE(frame.BeginDrag(c.press), TrimmingFrame::kZoneNone) << c.name;
        (void)frame.Drag(c.to, c.modifiers);
        EXPECT_EQ(frame.GetCropRect(), c.result) << c.name << ": " << RectText(frame.GetCropRect());
    }
}

TEST(TrimmingFrameDrag, APressOutsideTheFrameAndItsLinesStartsNothing) {
    TrimmingFrame frame = MakeFrame(3000, 2000, 600, 400);
    frame.SetCropRect(XpRect(1000, 1000, 2000, 1500));
    EXPECT_EQ(frame.BeginDrag(XpPoint(50, 50)), TrimmingFrame::kZoneNone);
    // A drag after a press that grabbed nothing is allowed; it reports no zone and leaves the crop
    // alone.
    EXPECT_EQ(frame.Drag(XpPoint(10, 10), 0), TrimmingFrame::kZoneNone);
    EXPECT_EQ(frame.GetCropRect(), XpRect(1000, 1000, 2000, 1500));
}

}  // namespace
