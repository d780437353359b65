/*
 * Keeps a tone curve as control points and turns them into a lookup table in two stages. Edits
 * change points_ and go through Changed, which rebuilds the Bezier polygon in bezier_ at once and
 * marks the table dirty; Assign copies both lists and sets the mark itself. The table is filled
 * only when GetTable8, GetTable16 or HitTest asks for it, all through BuildTable. One table is
 * cached at a time, so a request for another size or entry width replaces it. Read and Write carry
 * only the control points, since the rest is derived from them.
 */
#include "imaging/XpToneCurve.h"

#include <algorithm>
#include <cmath>

#include "platform/XpSingleLock.h"

namespace {

using Point = XpToneCurve::Point;

Point Sub(const Point& a, const Point& b) {
    return {a.x - b.x, a.y - b.y};
}
Point Add(const Point& a, const Point& b) {
    return {a.x + b.x, a.y + b.y};
}
Point Scale(const Point& a, double f) {
    return {a.x * f, a.y * f};
}
double Length(const Point& a) {
    return std::sqrt(a.x * a.x + a.y * a.y);
}

// Keeps a handle no longer in x than the distance to the neighbour point.
Point LimitHandle(const Point& h, double neighbourDx) {
    const double ax = std::fabs(h.x);
    if (ax > 1e-10 && ax > neighbourDx) {
        return Scale(h, neighbourDx / ax);
    }
    return h;
}

// Start point twice, then per inner point its incoming handle, the point and its
// outgoing handle along the direction that balances both neighbours, end point twice.
std::vector<Point> BuildPolygon(const std::vector<Point>& p) {
    std::vector<Point> polygon;
    const size_t n = p.size();
    if (n < 2) {
        return polygon;
    }
    // Two points at each end and three per inner point make 3n - 2, so control point k sits at
    // polygon[3k] and segment k uses the four points from there. FillTable relies on this layout.
    polygon.reserve(3 * n - 2);
    polygon.push_back(p[0]);
    polygon.push_back(p[0]);
    for (size_t i = 1; i + 1 < n; ++i) {
        const Point toA = Sub(p[i - 1], p[i]);
        const Point toB = Sub(p[i + 1], p[i]);
        const double a = Length(toA);
        const double b = Length(toB);
        Point d{0, 0};
        // A neighbour at the same position would divide by zero; the direction then stays zero and
        // both handles fall on the point itself.
        if (a > 0 && b > 0) {
            // The peak (0.5, 1) between (0, 0) and (1, 0) has a = b = 1.118, so d is (1, 0) after
            // normalising. The handles, a third of each distance long, land at about (0.127, 1)
            // and (0.873, 1), which makes the curve level at the peak.
            d = Sub(Scale(toB, a / b), Scale(toA, b / a));
            const double len = Length(d);
            d = len > 0 ? Scale(d, 1 / len) : Point{0, 0};
        }
        const Point in = LimitHandle(Scale(d, -a / 3), std::fabs(toA.x));
        const Point out = LimitHandle(Scale(d, b / 3), std::fabs(toB.x));
        polygon.push_back(Add(p[i], in));
        polygon.push_back(p[i]);
        polygon.push_back(Add(p[i], out));
    }
    polygon.push_back(p[n - 1]);
    polygon.push_back(p[n - 1]);
    return polygon;
}

Point Bezier(const Point* q, double u) {
    const double v = 1 - u;
    const double b0 = v * v * v, b1 = 3 * v * v * u, b2 = 3 * v * u * u, b3 = u * u * u;
    return {b0 * q[0].x + b1 * q[1].x + b2 * q[2].x + b3 * q[3].x,
            b0 * q[0].y + b1 * q[1].y + b2 * q[2].y + b3 * q[3].y};
}

// A level times the entry maximum, truncated and kept to 0..max (NaN gives 0).
int Level(double value, int max) {
    const double v = value * max;
    if (!(v > 0)) {
        return 0;
    }
    return v >= max ? max : static_cast<int>(v);
}

// A table index from a position, truncated; positions off the curve's range stay
// outside 0..count-1 and are not written.
int64_t IndexOf(double x, int count) {
    const double v = x * (count - 1);
    // Casting a double beyond the int64_t range is undefined, so huge values and NaN are replaced
    // first. The replacements are half the limits so that FillTable can still subtract one index
    // from another without overflow.
    if (!(v > -1e18 && v < 1e18)) {
        return v > 0 ? INT64_MAX / 2 : INT64_MIN / 2;
    }
    return static_cast<int64_t>(v);
}

template <typename Entry>
void FillTable(const std::vector<Point>& polygon, Entry* table, int count, int max) {
    auto put = [&](int64_t i, double y) {
        if (i >= 0 && i < count) {
            table[i] = static_cast<Entry>(Level(y, max));
        }
    };
    // Starting at x 0 with the first point's y lets the first line also cover the entries left of
    // a first point that lies at, say, x 0.2.
    double x0 = 0;
    double y0 = polygon[0].y;
    const size_t segments = (polygon.size() - 1) / 3;
    for (size_t k = 0; k < segments; ++k) {
        for (int s = 1; s <= 32; ++s) {
            const Point b = Bezier(&polygon[3 * k], s / 32.0);
            const int64_t i0 = IndexOf(x0, count);
            const int64_t i1 = std::min<int64_t>(IndexOf(b.x, count), count - 1);
            const double slope = b.x != x0 ? (b.y - y0) / (b.x - x0) : 0;
            // Starting r at -i0 skips indices below 0, and i1 is capped at count - 1, so a curve
            // reaching far outside the unit square costs no extra steps.
            for (int64_t r = std::max<int64_t>(0, -i0); r <= i1 - i0; ++r) {
                put(i0 + r, y0 + r * slope / (count - 1));
            }
            x0 = b.x;
            y0 = b.y;
        }
    }
    // A curve that ends before x 1 continues level at its last y, so the entries to its right are
    // filled too.
    if (x0 < 1) {
        for (int64_t i = std::max<int64_t>(IndexOf(x0, count), 0); i < count; ++i) {
            put(i, y0);
        }
    }
}

}  // namespace

XpToneCurve::XpToneCurve() {
    // Detaching has to come after Reset, because Reset and AddPoint run the thread check
    // themselves.
    Reset();
    threadChecker_.DetachFromThread();  // owned by the first thread that edits it
}

// The new curve starts with an empty table and dirty_ set, so its first table request builds one.
XpToneCurve::XpToneCurve(const XpToneCurve& other)
    : points_(other.points_), bezier_(other.bezier_) {}

XpToneCurve& XpToneCurve::operator=(const XpToneCurve& other) {
    Assign(other);
    return *this;
}

void XpToneCurve::Assign(const XpToneCurve& other) {
    XP_DCHECK_ON_THREAD(threadChecker_);
    if (this == &other) {
        return;
    }
    points_ = other.points_;
    bezier_ = other.bezier_;
    dirty_ = true;
}

XpToneCurve::~XpToneCurve() = default;

// Must follow every change to points_, or bezier_ and the table keep describing the old curve.
// With fewer than two points the polygon becomes empty and BuildTable fills nothing.
void XpToneCurve::Changed() {
    bezier_ = BuildPolygon(points_);
    dirty_ = true;
}

int XpToneCurve::AddPoint(const Point& point) {
    XP_DCHECK_ON_THREAD(threadChecker_);
    Point p = point;
    int index = static_cast<int>(points_.size());
    // With fewer than two points the new one is simply appended, which Reset relies on; the shift
    // for an equal x needs an existing neighbour to measure against.
    if (points_.size() >= 2) {
        for (size_t i = 0; i < points_.size(); ++i) {
            if (points_[i].x > p.x) {
                index = static_cast<int>(i);
                break;
            }
            if (points_[i].x == p.x) {
                // On the identity curve, adding x = 1 inserts at 0.99 before the end point, and
                // adding x = 0 inserts at 0.01 after the start point. Both return index 1, and the
                // end points keep their places.
                if (i != 0) {
                    p.x -= 0.01 * (points_[i].x - points_[i - 1].x);
                    index = static_cast<int>(i);
                } else {
                    p.x += 0.01 * (points_[1].x - points_[0].x);
                    index = 1;
                }
                break;
            }
        }
    }
    points_.insert(points_.begin() + index, p);
    Changed();
    return index;
}

void XpToneCurve::SetPoint(int index, const Point& point) {
    XP_DCHECK_ON_THREAD(threadChecker_);
    if (index < 0 || index >= GetPointCount()) {
        return;
    }
    points_[static_cast<size_t>(index)] = point;
    Changed();
}

void XpToneCurve::RemovePoint(int index) {
    XP_DCHECK_ON_THREAD(threadChecker_);
    if (index < 0 || index >= GetPointCount()) {
        return;
    }
    points_.erase(points_.begin() + index);
    Changed();
}

void XpToneCurve::Reset() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    points_.clear();
    bezier_.clear();
    AddPoint({0, 0});
    AddPoint({1, 1});
}

int XpToneCurve::FindPoint(const Point& point) const {
    for (size_t i = 0; i < points_.size(); ++i) {
        if (Length(Sub(points_[i], point)) < 0.1) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool XpToneCurve::IsIdentity() const {
    // The comparison is exact and by points, not by shape: a third point on the diagonal already
    // makes this false.
    return points_.size() == 2 && points_[0] == Point{0, 0} && points_[1] == Point{1, 1};
}

bool XpToneCurve::HitTest(const Point& point) {
    // Held across the scan so that another thread's table request cannot replace the table being
    // read. BuildTable enters the same lock again, so it must allow re-entry by its owner.
    XpSingleLock lock(&lock_);
    // This replaces a cached table of any other size or width, so pointers from earlier requests
    // must not be used afterwards.
    const unsigned short* table = GetTable16(65536);
    if (table == nullptr) {
        return false;
    }
    const double c = 65535;
    // The clamp bounds the value before it is cast to int. For x = 0.5, k is 32767, e is 6553 and
    // step is 1638, so the loop tests chords starting from 26214 up to 39318.
    const int k = static_cast<int>(c * std::clamp(point.x, -1.0, 2.0));
    const int e = static_cast<int>(c * 0.1);
    const int step = std::max(1, e / 4);
    for (int q = k - e; q < k + e; q += step) {
        const int a = std::clamp(q, 0, 65535);
        const int b = std::clamp(q + step, 0, 65535);
        // Both ends clamp to the same index beyond the table's edges; the chord would have no
        // length and the division below would be by zero.
        if (a == b) {
            continue;
        }
        const Point start{a / c, table[a] / 65535.0};
        const Point d = Sub(Point{b / c, table[b] / 65535.0}, start);
        // The foot of the perpendicular from the point onto the chord, 0 at its start and 1 at its
        // end. A foot off the chord counts as a miss for that chord.
        const double t =
            -((d.y * (start.y - point.y) + d.x * (start.x - point.x)) / (d.x * d.x + d.y * d.y));
        const double distance =
            (t < 0 || t > 1) ? 1e6 : Length(Sub(Add(start, Scale(d, t)), point));
        if (distance < 0.1) {
            return true;
        }
    }
    return false;
}

namespace {

XpStringT ControlPointKey(int index) {
    XpStringT key;
    key.Format(u"ControlPoint%d", index);
    return key;
}

}  // namespace

bool XpToneCurve::WriteControlPoint(XpIniElement& dictionary, const XpStringT& key,
                                    const Point& point) {
    if (dictionary.AddElement(key, kXpIniDict) != kXpOk) {
        return false;
    }
    XpIniElement* child = dictionary.GetElement(key);
    return child != nullptr && WriteReal(*child, u"X", point.x) && WriteReal(*child, u"Y", point.y);
}

bool XpToneCurve::ReadControlPoint(const XpIniElement& dictionary, const XpStringT& key,
                                   Point* point) {
    const XpIniElement* child = dictionary.GetElement(key);
    if (child == nullptr || child->GetType() != kXpIniDict) {
        return false;
    }
    return ReadReal(*child, u"X", &point->x) && ReadReal(*child, u"Y", &point->y);
}

XpResult XpToneCurve::Write(XpIniElement& dictionary) {
    if (dictionary.AddElement(u"ToneCurve", kXpIniDict) != kXpOk) {
        return kXpErrGeneral;
    }
    XpIniElement* curve = dictionary.GetElement(u"ToneCurve");
    if (curve == nullptr || !WriteInt(*curve, u"ControlPointCount", GetPointCount())) {
        return kXpErrGeneral;
    }
    for (int i = 0; i < GetPointCount(); ++i) {
        if (!WriteControlPoint(*curve, ControlPointKey(i), points_[static_cast<size_t>(i)])) {
            return kXpErrGeneral;
        }
    }
    return kXpOk;
}

XpResult XpToneCurve::Read(XpIniElement& dictionary) {
    XP_DCHECK_ON_THREAD(threadChecker_);
    const XpIniElement* curve = dictionary.GetElement(u"ToneCurve");
    int32_t count = 0;
    if (curve == nullptr || !ReadInt(*curve, u"ControlPointCount", &count) || count < 0) {
        return kXpErrGeneral;
    }
    // The points are collected one by one (no space is reserved for the stored count),
    // and the curve changes only when all of them were read.
    std::vector<Point> points;
    // A count larger than the stored points fails at the first absent key. A count of 0 or 1 is
    // accepted and leaves the curve without a polygon.
    for (int i = 0; i < count; ++i) {
        Point p;
        if (!ReadControlPoint(*curve, ControlPointKey(i), &p)) {
            return kXpErrGeneral;
        }
        points.push_back(p);
    }
    points_ = std::move(points);
    Changed();
    return kXpOk;
}

const unsigned char* XpToneCurve::GetTable8(int count) {
    return static_cast<const unsigned char*>(BuildTable(count, 8));
}

const unsigned short* XpToneCurve::GetTable16(int count) {
    return static_cast<const unsigned short*>(BuildTable(count, 16));
}

const void* XpToneCurve::BuildTable(int count, int bits) {
    XpSingleLock lock(&lock_);
    if (count < 1 || bezier_.empty()) {
        return table_.empty() ? nullptr : table_.data();
    }
    // A table of another size or entry width is built anew.
    if (count != tableCount_ || bits != tableBits_) {
        const size_t bytes = static_cast<size_t>(count) * (bits / 8);
        // Storage is in 16-bit units, rounded up for an odd number of bytes: 257 entries of 8 bits
        // take 129 units.
        table_.assign((bytes + 1) / 2, 0);
        tableBits_ = bits;
        tableCount_ = count;
        dirty_ = true;
    }
    if (dirty_) {
        if (bits == 8) {
            FillTable(bezier_, reinterpret_cast<unsigned char*>(table_.data()), count, 255);
        } else {
            FillTable(bezier_, table_.data(), count, 65535);
        }
        dirty_ = false;
    }
    return table_.data();
}
