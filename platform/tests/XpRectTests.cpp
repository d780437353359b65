#include "platform/XpRectTemplate.h"

#include <gtest/gtest.h>

#include <ostream>

template <typename T>
std::ostream& operator<<(std::ostream& os, const XpRectTemplate<T>& r) {
    return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

TEST(XpRect, EmptinessAndContainment) {
    EXPECT_TRUE(XpRect(0, 0, 0, 5).IsEmpty());
    EXPECT_TRUE(XpRect(0, 5, 10, 5).IsEmpty());
    EXPECT_TRUE(XpRect(10, 0, 0, 5).IsEmpty());
    EXPECT_FALSE(XpRect(0, 0, 1, 1).IsEmpty());

    const XpRect r(0, 0, 10, 10);
    EXPECT_TRUE(r.Contains(XpPoint(0, 0)));
    EXPECT_TRUE(r.Contains(XpPoint(9, 9)));
    EXPECT_FALSE(r.Contains(XpPoint(10, 5)));  // right edge is outside
    EXPECT_FALSE(r.Contains(XpPoint(5, 10)));  // bottom edge is outside
    EXPECT_FALSE(r.Contains(XpPoint(-1, 5)));
}

TEST(XpRect, ConstructionAndMoves) {
    XpRect r(XpPoint(3, 4), XpPoint(10, 20));
    EXPECT_EQ(r, XpRect(3, 4, 13, 24));
    EXPECT_EQ(r.GetSize(), XpPoint(10, 20));
    EXPECT_EQ(r.GetTopLeft(), XpPoint(3, 4));

    r.Offset(-3, 1);
    EXPECT_EQ(r, XpRect(0, 5, 10, 25));
    r.Offset(XpPoint(1, -5));
    EXPECT_EQ(r, XpRect(1, 0, 11, 20));
    r.Inflate(2, 3);
    EXPECT_EQ(r, XpRect(-1, -3, 13, 23));

    XpRect flipped(30, 60, 10, 20);
    flipped.Normalize();
    EXPECT_EQ(flipped, XpRect(10, 20, 30, 60));

    r.SetEmpty();
    EXPECT_EQ(r, XpRect());
    EXPECT_NE(XpPoint(1, 2), XpPoint(1, 3));

    const XpRectD d(0.5, 1.0, 2.0, 4.5);
    EXPECT_DOUBLE_EQ(d.GetWidth(), 1.5);
    EXPECT_DOUBLE_EQ(d.GetHeight(), 3.5);
    EXPECT_EQ(XpRectD(), XpRectD(0.0, 0.0, 0.0, 0.0));
}

struct CombineCase {
    XpRect a;
    XpRect b;
    bool intersects;
    XpRect intersection;
    XpRect unionRect;
    bool unionResult;
};

TEST(XpRect, IntersectAndUnion) {
    const CombineCase cases[] = {
        // Touching edges do not overlap.
        {{0, 0, 10, 10}, {10, 0, 20, 10}, false, {}, {0, 0, 20, 10}, true},
        {{0, 0, 10, 10}, {5, 5, 15, 15}, true, {5, 5, 10, 10}, {0, 0, 15, 15}, true},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, true, {2, 3, 4, 5}, {0, 0, 10, 10}, true},
        {{0, 0, 10, 10}, {20, 20, 30, 30}, false, {}, {0, 0, 30, 30}, true},
        // An empty rectangle is ignored by the union, however far away it lies.
        {{}, {1, 2, 3, 4}, false, {}, {1, 2, 3, 4}, true},
        {{1, 2, 3, 4}, {50, 50, 50, 60}, false, {}, {1, 2, 3, 4}, true},
        {{}, {5, 5, 5, 9}, false, {}, {}, false},
    };
    for (const CombineCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " and " << c.b);
        EXPECT_EQ(XpRect::Intersects(c.a, c.b), c.intersects);
        XpRect r(7, 7, 8, 8);
        EXPECT_EQ(r.Intersect(c.a, c.b), c.intersects);
        EXPECT_EQ(r, c.intersection);
        XpRect u(7, 7, 8, 8);
        EXPECT_EQ(u.Union(c.a, c.b), c.unionResult);
        EXPECT_EQ(u, c.unionRect);
    }

    // The target may be one of the operands.
    XpRect self(0, 0, 10, 10);
    EXPECT_TRUE(self.Intersect(self, XpRect(5, 5, 15, 15)));
    EXPECT_EQ(self, XpRect(5, 5, 10, 10));
    EXPECT_TRUE(self.Union(XpRect(0, 0, 1, 1), self));
    EXPECT_EQ(self, XpRect(0, 0, 10, 10));
}

TEST(XpRect, Centering) {
    struct Case {
        XpRect rect;
        XpRect outer;
        XpRect centred;
        XpRect vertically;
    };
    const Case cases[] = {
        {{0, 0, 3, 3}, {0, 0, 10, 10}, {3, 3, 6, 6}, {0, 3, 3, 6}},
        {{5, 5, 9, 7}, {10, 20, 30, 30}, {18, 24, 22, 26}, {5, 24, 9, 26}},
        // Larger than the outer rectangle: the half difference truncates toward zero.
        {{0, 0, 13, 13}, {0, 0, 10, 10}, {-1, -1, 12, 12}, {0, -1, 13, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect << " in " << c.outer);
        XpRect r = c.rect;
        r.CenterIn(c.outer);
        EXPECT_EQ(r, c.centred);
        r = c.rect;
        r.CenterVerticallyIn(c.outer);
        EXPECT_EQ(r, c.vertically);
    }
}

struct FitCase {
    int32_t w, h, boxW, boxH;
    int32_t insideW, insideH;
    int32_t coverW, coverH;
};

TEST(XpFitSize, InsideAndCovering) {
    const FitCase cases[] = {
        {400, 300, 100, 100, 100, 75, 133, 100},
        {300, 400, 100, 100, 75, 100, 100, 133},
        {640, 480, 320, 240, 320, 240, 320, 240},
        {50, 20, 200, 200, 200, 80, 500, 200},
        // No height, or a box without height: nothing.
        {400, 0, 100, 100, 0, 0, 0, 0},
        {400, 300, 100, 0, 0, 0, 0, 0},
        // A width of 0 must not fail: a zero-width picture fits as a line of
        // full height and cannot cover a box.
        {0, 300, 100, 100, 0, 100, 0, 0},
        {0, 300, 0, 100, 0, 0, 0, 100},
        {400, 300, 0, 100, 0, 0, 133, 100},
        // Products beyond 32 bits: 100000 x 60000 = 6e9.
        {100000, 50000, 60000, 60000, 60000, 30000, 120000, 60000},
        {65536, 65536, 40000, 30000, 30000, 30000, 40000, 40000},
        // A covering height beyond the 32-bit range is held at the limit.
        {1, 2000000000, 2000000000, 1, 0, 1, 2000000000, INT32_MAX},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " to " << c.boxW << "x" << c.boxH);
        int32_t w = -1;
        int32_t h = -1;
        XpFitSizeInside(c.w, c.h, c.boxW, c.boxH, w, h);
        EXPECT_EQ(w, c.insideW);
        EXPECT_EQ(h, c.insideH);
        w = h = -1;
        XpFitSizeOutside(c.w, c.h, c.boxW, c.boxH, w, h);
        EXPECT_EQ(w, c.coverW);
        EXPECT_EQ(h, c.coverH);
    }
}

TEST(XpRect, FitInsideAndOutsideCentre) {
    XpRect r(0, 0, 400, 300);
    r.FitInside(XpRect(10, 10, 110, 110));
    EXPECT_EQ(r, XpRect(10, 22, 110, 97));

    // 133 x 100 around a 100 x 100 box: (100 - 133) / 2 truncates to -16.
    r = XpRect(0, 0, 400, 300);
    r.FitOutside(XpRect(10, 10, 110, 110));
    EXPECT_EQ(r, XpRect(-6, 10, 127, 110));
}

TEST(XpRect, RotateByQuarterTurns) {
    struct Case {
        int turns;
        XpRect expected;
    };
    // (10, 20, 30, 60) inside a 100 x 80 area.
    const Case cases[] = {
        {0, {10, 20, 30, 60}}, {1, {20, 70, 60, 90}}, {2, {70, 20, 90, 60}},  {3, {20, 10, 60, 30}},
        {4, {10, 20, 30, 60}}, {5, {20, 70, 60, 90}}, {-1, {20, 10, 60, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.turns << " turns");
        XpRect r(10, 20, 30, 60);
        r.Rotate(c.turns, 100, 80);
        EXPECT_EQ(r, c.expected);
    }

    // One turn in W x H and three more in the turned H x W area come back.
    XpRect r(7, 11, 40, 50);
    r.Rotate(1, 100, 80);
    r.Rotate(3, 80, 100);
    EXPECT_EQ(r, XpRect(7, 11, 40, 50));
    // Two half turns in the same area come back as well.
    r.Rotate(2, 100, 80);
    r.Rotate(2, 100, 80);
    EXPECT_EQ(r, XpRect(7, 11, 40, 50));
}

}  // namespace
