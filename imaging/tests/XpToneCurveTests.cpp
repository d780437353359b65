/*
 * Exercises a tone curve from its control points through to the lookup tables made from them.
 * Edits to the points shape a Bezier polygon, with 3n - 2 points for n control points, and from
 * that polygon come the 8-bit and 16-bit tables and the hit tests. The tests check that edits
 * reach the polygon and the tables, and that entries stay in range where the curve leaves the unit
 * square. Storage is checked against Python's plistlib in both directions, so python3 has to be
 * installed. A stored form that cannot be read must leave the curve as it was.
 */
#include "imaging/XpToneCurve.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/XpIniDict.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

using Point = XpToneCurve::Point;

TEST(ToneCurve, DefaultIsTheIdentityWithADiagonalTable) {
    XpToneCurve curve;
    EXPECT_TRUE(curve.IsIdentity());
    // Two control points need 3 * 2 - 2 = 4 polygon points. Both handles lie on the end points,
    // which makes the curve a straight line.
    EXPECT_EQ(curve.GetBezierPoints(), (std::vector<Point>{{0, 0}, {0, 0}, {1, 1}, {1, 1}}));
    const unsigned char* t8 = curve.GetTable8(256);
    ASSERT_NE(t8, nullptr);
    EXPECT_EQ(t8[0], 0);
    EXPECT_EQ(t8[255], 255);
    // One step of tolerance allows for the rounding of a curve that is evaluated rather than
    // copied.
    for (int i = 0; i < 256; ++i)
        EXPECT_LE(std::abs(t8[i] - i), 1) << i;
    const unsigned short* t16 = curve.GetTable16(1024);
    ASSERT_NE(t16, nullptr);
    EXPECT_EQ(t16[0], 0);
    EXPECT_EQ(t16[1023], 65535);
    // Neighbouring entries are 65535 / 1023, about 64, apart. The tolerance is one such step plus
    // 1 for rounding.
    for (int i = 0; i < 1024; ++i)
        EXPECT_LE(std::abs(t16[i] - i * 65535.0 / 1023), 65535.0 / 1023 + 1);
}

// AddPoint returns the index at which the point ended up, and two points never share an x here. A
// new point at x = 0.5, where one already stands, moves 1 % of the way to its left neighbour at 0:
// 0.5 - 0.005 = 0.495, so it goes in front of the old one. Points outside 0 to 1 are kept as given
// and become the new first or last point.
TEST(ToneCurve, AddPointKeepsTheOrderAndMovesPointsOffATakenX) {
    struct Case {
        std::vector<Point> before;  // added to a curve reset to no extra points
        Point add;
        int index;
        double x;
    } cases[] = {
        {{}, {0.5, 0.7}, 1, 0.5}, {{{0.5, 0.7}}, {0.5, 0.2}, 1, 0.495},  // 1 % back toward 0
        {{}, {0, 0.3}, 1, 0.01},  // on the first point: 1 % toward the second
        {{}, {1, 0.3}, 1, 0.99},  {{{0.5, 0.7}}, {0.75, 0.1}, 2, 0.75},
        {{}, {1.5, 1}, 2, 1.5},   {{}, {-0.5, 0}, 0, -0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.add.x << "," << c.add.y);
        XpToneCurve curve;
        for (const Point& p : c.before)
            curve.AddPoint(p);
        EXPECT_EQ(curve.AddPoint(c.add), c.index);
        EXPECT_DOUBLE_EQ(curve.GetPoint(c.index)->x, c.x);
        // Only x gives way; y stays as asked for.
        EXPECT_DOUBLE_EQ(curve.GetPoint(c.index)->y, c.add.y);
        // Every pair of neighbours has two handles between them, so three control points give a
        // polygon of 7.
        EXPECT_EQ(curve.GetBezierPoints().size(), 3u * curve.GetPointCount() - 2);
        EXPECT_FALSE(curve.IsIdentity());
    }
}

TEST(ToneCurve, EditingOperations) {
    XpToneCurve curve;
    EXPECT_EQ(curve.FindPoint({0.1, 0}), -1);  // exactly 0.1 away is not close enough
    // The distance is taken in both directions together: the root of 0.07² + 0.07² is about 0.099,
    // just under the limit of 0.1.
    EXPECT_EQ(curve.FindPoint({0.07, 0.07}), 0);
    EXPECT_EQ(curve.FindPoint({0.95, 1}), 1);
    // Index 5 does not exist; the call is ignored and adds no point.
    curve.SetPoint(5, {0.5, 0.5});
    EXPECT_EQ(curve.GetPointCount(), 2);
    curve.SetPoint(1, {0.9, 0.8});
    // Moving an end point must reach the polygon too, as the tables are made from it.
    EXPECT_EQ(curve.GetBezierPoints().back(), (Point{0.9, 0.8}));
    curve.AddPoint({0.5, 0.5});
    curve.RemovePoint(7);
    EXPECT_EQ(curve.GetPointCount(), 3);
    curve.RemovePoint(1);
    EXPECT_EQ(curve.GetPointCount(), 2);
    curve.Reset();
    EXPECT_TRUE(curve.IsIdentity());
    // Only one control point is left after this, and a single point spans no curve, so the polygon
    // becomes empty.
    curve.RemovePoint(0);
    EXPECT_TRUE(curve.GetBezierPoints().empty());
    EXPECT_EQ(curve.GetTable8(256), nullptr);  // no table without a polygon
}

// The table passes through the control points and follows later changes.
TEST(ToneCurve, TablePassesThroughThePointsAndFollowsChanges) {
    XpToneCurve curve;
    const unsigned char* before = curve.GetTable8(256);
    // The entry is copied out now because `before` points into the curve's own table, which the
    // next request may replace.
    const int diagonal = before[128];
    curve.AddPoint({0.5, 0.7});
    const unsigned char* t = curve.GetTable8(256);
    // Entry 127 stands for x = 127 / 255, about 0.498, the nearest below the control point at 0.5.
    // It should be near 0.7 * 255 = 178.5.
    EXPECT_NEAR(t[127], 0.7 * 255, 2);
    EXPECT_NE(t[128], diagonal);
    // The points rise from left to right, and the table must do so as well, without a dip between
    // them.
    for (int i = 1; i < 256; ++i)
        EXPECT_GE(t[i], t[i - 1]) << i;

    XpToneCurve copy(curve);
    EXPECT_EQ(copy.GetControlPoints(), curve.GetControlPoints());
    const unsigned char* copied = copy.GetTable8(256);
    // The copy needs a table of its own. If both shared one, a change to or the end of one curve
    // would spoil the other.
    EXPECT_NE(copied, t);
    EXPECT_EQ(std::vector<unsigned char>(copied, copied + 256),
              std::vector<unsigned char>(t, t + 256));

    // Another size or width is built anew, also when the byte size is the same.
    EXPECT_EQ(curve.GetTable8(512)[511], 255);
    // 512 entries of one byte and 256 of two bytes both take 512 bytes, so the byte size alone
    // cannot tell whether a kept table still fits.
    EXPECT_EQ(curve.GetTable16(256)[255], 65535);
    EXPECT_NEAR(curve.GetTable16(256)[127], 0.7 * 65535, 600);
}

TEST(ToneCurve, OvershootingHandlesAreClampedNotWrapped) {
    // The handles of the middle point rise above 1 (first curve) or dip below 0
    // (second): where the curve leaves the square the entries are held at the limit,
    // never wrapped round to the other end.
    const struct {
        Point middle;
        bool above;
    } cases[] = {{{0.2, 0.95}, true}, {{0.8, 0.05}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.above ? "above" : "below");
        XpToneCurve curve;
        curve.AddPoint(c.middle);
        const auto& polygon = curve.GetBezierPoints();
        // The middle control point is polygon[3], with its handles at [2] and [4]. At (0.2, 0.95)
        // the handle behind it rises above 1, at (0.8, 0.05) the one before it drops below 0. If
        // the handles were computed in another way and stayed inside, the checks below would prove
        // nothing, so the test stops here.
        ASSERT_TRUE(c.above ? polygon[4].y > 1 : polygon[2].y < 0)
            << "the handles must leave the unit square for this test";
        const unsigned char* t = curve.GetTable8(256);
        bool clamped = false;
        for (int i = 0; i < 256; ++i) {
            const double x = i / 255.0;
            // Only the side of the middle point where the curve leaves the square is checked.
            // There the curve stays near the limit, so a value that wrapped round would land at
            // the other end and miss the bound by far.
            if (c.above && x >= c.middle.x) {
                ASSERT_GE(t[i], 240) << i;
                clamped = clamped || t[i] == 255;
            }
            if (!c.above && x <= c.middle.x) {
                ASSERT_LE(t[i], 15) << i;
                clamped = clamped || t[i] == 0;
            }
        }
        EXPECT_TRUE(clamped);
        // The same check for 16 bits, with an entry for every possible input value. The bounds
        // 60000 and 4000 are about 0.92 and 0.06 of the full range, much like 240 and 15 above.
        const unsigned short* t16 = curve.GetTable16(65536);
        for (int i = 0; i < 65536; ++i) {
            const double x = i / 65535.0;
            if (c.above && x >= c.middle.x) {
                ASSERT_GE(t16[i], 60000) << i;
            }
            if (!c.above && x <= c.middle.x) {
                ASSERT_LE(t16[i], 4000) << i;
            }
        }
    }
}

TEST(ToneCurve, HitTestAndIsNearCurveAreTrueWithinATenthOfTheCurve) {
    XpToneCurve curve;
    // The curve is still the diagonal. (0.5, 0.56) lies 0.06 above it and about 0.04 away at right
    // angles, (0.5, 0.7) lies 0.2 above and about 0.14 away, so the results hold for either way of
    // measuring.
    const struct {
        Point p;
        bool hit;
    } cases[] = {{{0.5, 0.5}, true},  {{0.5, 0.56}, true},  {{0.5, 0.7}, false},
                 {{0.0, 0.05}, true}, {{0.95, 0.2}, false}, {{1.0, 1.0}, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(curve.HitTest(c.p), c.hit) << c.p.x << "," << c.p.y;
        EXPECT_EQ(curve.IsNearCurve(c.p), c.hit) << c.p.x << "," << c.p.y;
    }
    curve.AddPoint({0.5, 0.9});
    EXPECT_TRUE(curve.HitTest({0.5, 0.9}));
    // The diagonal's middle point was a hit before; the curve has now moved away from it, so the
    // hit test must follow the edit.
    EXPECT_FALSE(curve.HitTest({0.5, 0.5}));
}

// Written documents are read by Python's plistlib with the right kinds, and a document
// that plistlib writes reads back in its stored order.
TEST(ToneCurve, StoredFormRoundTripsThroughPlistlib) {
    OrvTempFolder folder;
    XpToneCurve curve;
    curve.AddPoint({0.25, 0.125});
    curve.AddPoint({0.6, 0.9});
    XpIniDict document;
    ASSERT_EQ(curve.Write(document), kXpOk);
    EXPECT_EQ(curve.Write(document), kXpErrGeneral);  // "ToneCurve" is already there
    ASSERT_EQ(document.SaveFile(folder.Wide("curve.plist")), kXpOk);

    // The count must be a true integer, and the coordinates must be reals: repr would print an
    // integer as 0 and not as 0.0. A failed assert ends Python with a non-zero status. The digits
    // that repr prints identify a double exactly, so a value that lost precision on the way would
    // show.
    const std::string check =
        "python3 -c 'import plistlib,sys\n"
        "d=plistlib.load(open(sys.argv[1],\"rb\"))[\"ToneCurve\"]\n"
        "assert type(d[\"ControlPointCount\"]) is int\n"
        "print(d[\"ControlPointCount\"], *[repr((d[\"ControlPoint%d\"%i][\"X\"], "
        "d[\"ControlPoint%d\"%i][\"Y\"])) for i in range(d[\"ControlPointCount\"])])' '" +
        folder.Path("curve.plist") + "'";
    int status = -1;
    EXPECT_EQ(OrvRunForOutput(check, &status),
              "4 (0.0, 0.0) (0.25, 0.125) (0.6, 0.9) (1.0, 1.0)\n");
    EXPECT_EQ(status, 0);

    XpIniDict loaded;
    ASSERT_EQ(loaded.LoadFile(folder.Wide("curve.plist")), kXpOk);
    XpToneCurve back;
    ASSERT_EQ(back.Read(loaded), kXpOk);
    // The doubles are compared exactly, without tolerance, so writing and loading must not round
    // them.
    EXPECT_EQ(back.GetControlPoints(), curve.GetControlPoints());

    // Stored out of order by another writer: read as stored, not sorted.
    const std::string write =
        "python3 -c 'import plistlib,sys\n"
        "pts=[(0.0,0.0),(0.7,0.2),(0.3,0.8),(1.0,1.0)]\n"
        "d={\"ControlPointCount\":len(pts)}\n"
        "d.update({\"ControlPoint%d\"%i:{\"X\":x,\"Y\":y} for i,(x,y) in enumerate(pts)})\n"
        "plistlib.dump({\"ToneCurve\":d},open(sys.argv[1],\"wb\"))' '" +
        folder.Path("other.plist") + "'";
    OrvRunForOutput(write, &status);
    ASSERT_EQ(status, 0);
    // Both `loaded` and `back` still hold the first document, so loading and reading must replace
    // the old content and not add to it.
    ASSERT_EQ(loaded.LoadFile(folder.Wide("other.plist")), kXpOk);
    ASSERT_EQ(back.Read(loaded), kXpOk);
    EXPECT_EQ(back.GetControlPoints(),
              (std::vector<Point>{{0, 0}, {0.7, 0.2}, {0.3, 0.8}, {1, 1}}));
    // Four points make 3 * 4 - 2 = 10 polygon points, also when their x values go back from 0.7 to
    // 0.3.
    EXPECT_EQ(back.GetBezierPoints().size(), 10u);
}

TEST(ToneCurve, ReadOfABrokenStoredFormChangesNothing) {
    // Builds a stored form that is sound except for the flaw asked for. A count below -1 leaves
    // the count out, while -1 is written as it is; `yMissing` drops Y from the last point, and
    // `xInteger` stores the X of point 1 as an integer instead of a real.
    auto document = [](int count, int points, bool yMissing, bool xInteger) {
        auto d = std::make_unique<XpIniDict>();
        EXPECT_EQ(d->AddElement(u"ToneCurve", kXpIniDict), kXpOk);
        XpIniElement* c = d->GetElement(u"ToneCurve");
        if (count >= -1) {
            EXPECT_TRUE(XpSerialize::WriteInt(*c, u"ControlPointCount", count));
        }
        for (int i = 0; i < points; ++i) {
            XpStringT key;
            key.Format(u"ControlPoint%d", i);
            EXPECT_EQ(c->AddElement(key, kXpIniDict), kXpOk);
            XpIniElement* p = c->GetElement(key);
            if (xInteger && i == 1) {
                EXPECT_TRUE(XpSerialize::WriteInt(*p, u"X", 1));
            } else {
                EXPECT_TRUE(XpSerialize::WriteReal(*p, u"X", i * 0.5));
            }
            if (!(yMissing && i == points - 1)) {
                EXPECT_TRUE(XpSerialize::WriteReal(*p, u"Y", i * 0.5));
            }
        }
        return d;
    };
    const struct {
        const char* what;
        std::unique_ptr<XpIniDict> doc;
    } broken[] = {
        {"no count", document(-2, 3, false, false)},
        {"negative count", document(-1, 3, false, false)},
        {"count beyond the points", document(4, 3, false, false)},
        {"a point without Y", document(3, 3, true, false)},
        {"an integer X", document(3, 3, false, true)},
        {"no ToneCurve", std::make_unique<XpIniDict>()},
    };
    for (const auto& b : broken) {
        XpToneCurve curve;
        // The additional point makes the curve differ from the default, so a failed read that
        // reset it would be noticed as well as one that took over some of the points.
        curve.AddPoint({0.5, 0.6});
        const std::vector<Point> before = curve.GetControlPoints();
        EXPECT_EQ(curve.Read(*b.doc), kXpErrGeneral) << b.what;
        EXPECT_EQ(curve.GetControlPoints(), before) << b.what;
    }
    XpToneCurve curve;
    // The same helper without a flaw is read, which shows that the failures above come from the
    // flaws and not from the way the document is built.
    EXPECT_EQ(curve.Read(*document(3, 3, false, false)), kXpOk);
    EXPECT_EQ(curve.GetPointCount(), 3);
    // A count of 0 is valid, unlike a missing or negative one. It replaces the three points with
    // none, and without a polygon there is no table.
    EXPECT_EQ(curve.Read(*document(0, 0, false, false)), kXpOk);
    EXPECT_EQ(curve.GetPointCount(), 0);
    EXPECT_EQ(curve.GetTable16(256), nullptr);
}

}  // namespace
