#include "imaging/XpColor.h"

#include <gtest/gtest.h>

namespace {

TEST(Color, ChannelsConversionsAndArithmetic) {
    XpColor c;
    EXPECT_EQ(c.GetAlpha(), 255);
    EXPECT_EQ(c.GetRed(), 0);

    c.SetRed(0x1FF);  // the int setters keep the low byte
    EXPECT_EQ(c.GetRed(), 0xFF);
    c.SetGreenF(0.5f);  // 127.5, truncated
    EXPECT_EQ(c.GetGreen(), 127);
    c.SetBlueF(1.0f);
    EXPECT_EQ(c.GetBlue(), 255);
    EXPECT_FLOAT_EQ(c.GetBlueF(), 255 * 0.003921569f);

    XpColor a(10, -8, 300, 7);  // stored as given, not clamped
    EXPECT_EQ((a / 3).GetRed(), 3);
    EXPECT_EQ((a / 3).GetGreen(), -2);   // division truncates toward zero
    EXPECT_EQ((a >> 1).GetGreen(), -4);  // the shift is arithmetic
    EXPECT_EQ((a << 33).GetRed(), 20);   // the count is taken modulo 32
    EXPECT_EQ((a * 0.5f).GetBlue(), 150);
    EXPECT_EQ((a * 0.5f).GetAlpha(), 3);
    EXPECT_EQ((a / 4.0f).GetRed(), 2);
    XpColor sum = a + XpColor(1, 2, 3, 4);
    EXPECT_EQ(sum.GetBlue(), 303);
    sum -= a;
    EXPECT_EQ(sum.GetAlpha(), 4);
    const XpColor& same = sum;
    sum = same;  // self-assignment keeps the value
    EXPECT_EQ(sum.GetGreen(), 2);

    XpColor ref;
    ref.SetFromColorRef(0x00332211);
    EXPECT_EQ(ref.GetRed(), 0x11);
    EXPECT_EQ(ref.GetGreen(), 0x22);
    EXPECT_EQ(ref.GetBlue(), 0x33);
    EXPECT_EQ(ref.GetAlpha(), 255);
    EXPECT_EQ(a.ToColorRef(), 0x002CF80Au);  // low bytes of 10, -8 and 300
}

}  // namespace
