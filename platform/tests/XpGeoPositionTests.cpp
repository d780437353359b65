/*
 * Checks a latitude and longitude pair: its unknown state, which bounds count as valid, the range
 * test, and exact comparison and copying.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "platform/XpGeoPosition.h"

namespace {

TEST(XpGeoPositionTest, UnknownIsNotValidAndEqualsAnotherUnknown) {
    XpGeoPosition a;
    // Real values go in first, so SetUnknown has to replace both of them.
    a.Set(1.0, 2.0);
    a.SetUnknown();
    EXPECT_EQ(a.GetLatitude(), 1000.0);
    EXPECT_EQ(a.GetLongitude(), 1000.0);
    EXPECT_FALSE(a.IsValid());
    XpGeoPosition b;
    b.SetUnknown();
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
}

TEST(XpGeoPositionTest, ValidityIncludesTheBounds) {
    struct Case {
        double latitude, longitude;
        bool valid;
    };
    const Case cases[] = {
        {90.0, -180.0, true},  {-90.0, 180.0, true},    {0.0, 0.0, true},
        {90.0001, 0.0, false}, {0.0, -180.0001, false}, {-90.0001, 180.0, false},
    };
    for (const Case& c : cases) {
        XpGeoPosition p(c.latitude, c.longitude);
        EXPECT_EQ(p.IsValid(), c.valid) << c.latitude << ", " << c.longitude;
    }
}

TEST(XpGeoPositionTest, RangeIsMaxMinLatitudeThenMaxMinLongitude) {
    XpGeoPosition p;
    p.Set(35.5, 139.7);
    // The larger bound comes before the smaller one in each pair; swapped arguments would describe
    // an empty range.
    EXPECT_TRUE(p.IsInRange(36.0, 35.0, 140.0, 139.0));
    EXPECT_FALSE(p.IsInRange(35.4, 35.0, 140.0, 139.0));
    EXPECT_FALSE(p.IsInRange(36.0, 35.0, 139.6, 139.0));
    EXPECT_TRUE(p.IsInRange(35.5, 35.5, 139.7, 139.7));  // bounds included
}

TEST(XpGeoPositionTest, EqualityIsExactAndAssignCopies) {
    XpGeoPosition a(35.5, 139.7);
    XpGeoPosition b;
    b.Assign(a);
    EXPECT_TRUE(a == b);
    // The nearest double above 139.7 already makes the two positions differ: equality allows no
    // tolerance.
    b.Set(35.5, std::nextafter(139.7, 180.0));
    EXPECT_TRUE(a != b);
    a.Assign(a);
    EXPECT_EQ(a.GetLongitude(), 139.7);
}

}  // namespace
