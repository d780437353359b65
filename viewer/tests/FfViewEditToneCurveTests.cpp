// The tone-curve tool's channel list: the four channels in their order and colours, positions
// counted from either end, the copies and resets by key under both of their names, and the
// canvas that the editor asks for.
#include "viewer/FfViewEditToneCurve.h"

#include <gtest/gtest.h>

namespace {

// The key a channel is found by, and its colour without the alpha, which the test expects to be
// 255 for each channel.
struct ExpectedChannel {
    int key;
    int red, green, blue;
};

TEST(FfViewEditToneCurveTest, ItStartsWithRgbRedGreenBlueAndRgbIsCurrent) {
    FfViewEditToneCurve controller(nullptr);
    // The index in this table is the position in the list, which is not the key: key 4 sits at
    // position 0 and key 0 at position 1, so a lookup that mixed up the two would fail here.
    const ExpectedChannel expected[] = {
        {4, 0, 0, 0}, {0, 255, 0, 0}, {1, 0, 255, 0}, {2, 0, 0, 255}};
    ASSERT_EQ(controller.GetChannelCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const ToneCurveChannel* channel = controller.GetChannelAt(i);
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->key, expected[i].key);
        EXPECT_EQ(channel->color.GetRed(), expected[i].red);
        EXPECT_EQ(channel->color.GetGreen(), expected[i].green);
        EXPECT_EQ(channel->color.GetBlue(), expected[i].blue);
        EXPECT_EQ(channel->color.GetAlpha(), 255);
        EXPECT_TRUE(channel->curve.IsIdentity());
        EXPECT_EQ(channel->histogram.Sum(0, 256), 0);
        // Both lookups must give the same address, so that a change made through one is seen
        // through the other.
        EXPECT_EQ(controller.FindChannel(expected[i].key), channel);
    }
    EXPECT_EQ(controller.GetCurrentCurve(), controller.GetChannelAt(0));
    // 3 is a valid position but no channel's key: the keys are 0, 1, 2 and 4.
    EXPECT_EQ(controller.FindChannel(3), nullptr);
    EXPECT_FALSE(controller.GetCanvas());
}

TEST(FfViewEditToneCurveTest, PositionsCountFromTheFrontOrBackwardsFromTheEnd) {
    FfViewEditToneCurve controller(nullptr);
    // A negative position is added to the count of four: -1 gives 3, the channel with key 2, and
    // -4 gives 0, the one with key 4. -5 gives -1, which lies before the front, so the answer is
    // null.
    const struct {
        int position;
        int key;  // -1: none
    } cases[] = {{0, 4}, {3, 2}, {4, -1}, {100, -1}, {-1, 2}, {-4, 4}, {-5, -1}};
    for (const auto& c : cases) {
        const ToneCurveChannel* channel = controller.GetChannelAt(c.position);
        if (c.key < 0) {
            EXPECT_EQ(channel, nullptr) << c.position;
        } else {
            ASSERT_NE(channel, nullptr) << c.position;
            EXPECT_EQ(channel->key, c.key) << c.position;
        }
    }
}

TEST(FfViewEditToneCurveTest, CurvesAreCopiedAndResetByKeyUnderBothNames) {
    FfViewEditToneCurve controller(nullptr);
    // The new point lands at index 1, between the two end points of the identity curve, so the
    // copies below have three points.
    controller.FindChannel(1)->curve.AddPoint({0.25, 0.75});
    using Copy = bool (FfViewEditToneCurve::*)(int, XpToneCurve*);
    using Reset = bool (FfViewEditToneCurve::*)(int);
    // Pointers to the methods let one loop put both pairs of names through the same checks.
    const struct {
        Copy copy;
        Reset reset;
    } names[] = {{&FfViewEditToneCurve::GetChannelCurve, &FfViewEditToneCurve::ResetChannel},
                 {&FfViewEditToneCurve::GetCurve, &FfViewEditToneCurve::ResetCurve}};
    for (const auto& name : names) {
        // This changes nothing in the first round. In the second it moves the point that the end
        // of the loop added at (0.5, 0.5).
        controller.FindChannel(1)->curve.SetPoint(1, {0.25, 0.75});
        XpToneCurve copy;
        ASSERT_TRUE((controller.*name.copy)(1, &copy));
        ASSERT_EQ(copy.GetPointCount(), 3);
        EXPECT_DOUBLE_EQ(copy.GetPoint(1)->x, 0.25);
        EXPECT_DOUBLE_EQ(copy.GetPoint(1)->y, 0.75);
        // An unknown key leaves the curve as it was.
        EXPECT_FALSE((controller.*name.copy)(3, &copy));
        EXPECT_EQ(copy.GetPointCount(), 3);

        EXPECT_FALSE((controller.*name.reset)(3));
        EXPECT_TRUE((controller.*name.reset)(1));
        EXPECT_TRUE(controller.FindChannel(1)->curve.IsIdentity());
        // The copy is the caller's: the reset did not reach it.
        EXPECT_EQ(copy.GetPointCount(), 3);
        // The reset took the middle point away, and SetPoint(1, ...) at the top of the next round
        // needs one there.
        controller.FindChannel(1)->curve.AddPoint({0.5, 0.5});
    }
}

TEST(FfViewEditToneCurveTest, TheCanvasIsANewWhitePictureOfTheSizeAskedUnderBothNames) {
    FfViewEditToneCurve controller(nullptr);
    ASSERT_EQ(controller.CreateCanvas(40, 30), kXpOk);
    // This share keeps the first picture alive after it is replaced, so the second cannot get the
    // same address and the comparison of the two pointers below means something.
    const XpSharedPtr<XpPixmapBase> first = controller.GetCanvas();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetWidth(), 40);
    EXPECT_EQ(first->GetHeight(), 30);
    EXPECT_EQ(first->GetPlaneBitsPerPixel(0), 24);
    // The first and the last row stand for the whole picture. Each has 40 * 3 = 120 bytes of
    // pixels at 24 bits, and white is 255 in each of them whatever the order of the colours.
    for (int y : {0, 29}) {
        const uint8_t* row = first->GetPlane(0)->Row(y);
        for (int i = 0; i < 40 * 3; ++i) {
            ASSERT_EQ(row[i], 255) << y << " " << i;
        }
    }
    ASSERT_EQ(controller.CreateHistogramImage(8, 6), kXpOk);
    const XpSharedPtr<XpPixmapBase> second = controller.GetHistogramImage();
    ASSERT_TRUE(second);
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(second->GetWidth(), 8);
    EXPECT_EQ(controller.GetCanvas().get(), second.get());
    // The old canvas lives on for whoever still shares it.
    EXPECT_EQ(first->GetWidth(), 40);
    // A size that cannot be made leaves no canvas.
    EXPECT_EQ(controller.CreateCanvas(0, 10), kXpErrOutOfMemory);
    EXPECT_FALSE(controller.GetCanvas());
}

TEST(FfViewEditToneCurveTest, WithoutChannelsThereIsNoCurrentCurve) {
    FfViewEditToneCurve controller(nullptr);
    // Key 4 is the current channel at the start and goes first, so the current curve must end as
    // null and not as a pointer to a removed channel.
    for (int key : {4, 0, 1, 2}) {
        controller.RemoveChannelForTesting(key);
    }
    EXPECT_EQ(controller.GetChannelCount(), 0);
    EXPECT_EQ(controller.GetCurrentCurve(), nullptr);
    EXPECT_EQ(controller.GetChannelAt(0), nullptr);
    // Counted from the end of an empty list, -1 stays -1 and is as far out of range as 0.
    EXPECT_EQ(controller.GetChannelAt(-1), nullptr);
    XpToneCurve curve;
    EXPECT_FALSE(controller.GetChannelCurve(4, &curve));
    EXPECT_FALSE(controller.ResetChannel(4));
}

}  // namespace
