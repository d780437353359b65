// XpToneCurve: the curve of the tone-curve tool and filter. An ordered list of control
// points in the unit square, a smooth curve of cubic Bezier segments through them,
// and a cached lookup table sampled from it (8 or 16 bits per entry, any size).
// Threads: building and reading out the table run under the curve's lock, so one
// curve may serve a painting thread and a worker; the point-editing operations take
// no lock and belong to the thread that owns the curve. The curve is stored in a value
// tree under the key "ToneCurve".
#pragma once

#include <cstdint>
#include <vector>

#include "platform/XpCriticalSection.h"
#include "platform/XpPointTemplate.h"
#include "platform/XpSerialize.h"
#include "platform/XpThreadChecker.h"

class XpToneCurve : public XpSerialize {
  public:
    using Point = XpPointTemplate<double>;  // input level x, output level y, 0..1

    // The identity: control points (0, 0) and (1, 1).
    XpToneCurve();
    // Copies take the points; the table is not copied and is rebuilt on demand.
    XpToneCurve(const XpToneCurve& other);
    XpToneCurve& operator=(const XpToneCurve& other);
    void Assign(const XpToneCurve& other);
    ~XpToneCurve() override;

    int GetPointCount() const { return static_cast<int>(points_.size()); }
    // The control point at a valid index.
    const Point* GetPoint(int index) const { return &points_[static_cast<size_t>(index)]; }
    const std::vector<Point>& GetControlPoints() const { return points_; }
    // Start point, then per segment two handles and its end point (3n - 2 points).
    const std::vector<Point>& GetBezierPoints() const { return bezier_; }

    // Inserts keeping the points ascending by x; a point on an existing x is moved 1
    // percent of the way toward its neighbour. Returns the new point's index.
    int AddPoint(const Point& point);
    // Replaces the point at index (no re-sort); an index outside the list changes nothing.
    void SetPoint(int index, const Point& point);
    void RemovePoint(int index);
    // Back to the identity.
    void Reset();
    // The first control point closer than 0.1 to the point; -1 when none.
    int FindPoint(const Point& point) const;
    bool IsIdentity() const;
    // Whether the point lies within 0.1 of the curve (through the 65536-entry table); the two
    // names are one test.
    bool HitTest(const Point& point);
    bool IsNearCurve(const Point& point) { return HitTest(point); }

    // The table of count entries (0..255 or 0..65535), built when needed. It stays
    // owned by the curve and is valid until the next table request or point change.
    // A count below 1 or a curve of fewer than two points gives the current table
    // (null when none was built).
    const unsigned char* GetTable8(int count);
    const unsigned short* GetTable16(int count);

    // "ToneCurve": a dictionary of "ControlPointCount" and one dictionary "ControlPoint%d"
    // of the reals "X" and "Y" per point. 0x8000 when a write fails. Read replaces the
    // points (in the order read) only when every one was read; else 0x8000 and the curve
    // is unchanged.
    [[nodiscard]] XpResult Read(XpIniElement& dictionary) override;
    [[nodiscard]] XpResult Write(XpIniElement& dictionary) override;
    // A dictionary under the key holding "X" and "Y"; true when both were written.
    static bool WriteControlPoint(XpIniElement& dictionary, const XpStringT& key,
                                  const Point& point);
    // True when the key holds a dictionary with the reals "X" and "Y" (x may have been
    // written when y then fails).
    static bool ReadControlPoint(const XpIniElement& dictionary, const XpStringT& key,
                                 Point* point);

  private:
    void Changed();
    const void* BuildTable(int count, int bits);

    std::vector<Point> points_;
    std::vector<Point> bezier_;
    std::vector<uint16_t> table_;  // storage of the table, in bytes of the entry width
    int32_t tableBits_ = 0;
    int32_t tableCount_ = 0;
    bool dirty_ = true;
    XpCriticalSection lock_;
    XpThreadChecker threadChecker_;  // the point-editing operations
};
