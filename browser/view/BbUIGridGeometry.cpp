/*
 * Turns row indexes into slot positions and back by arithmetic, storing groups of rows instead of
 * a rectangle per cell. The caller adds groups in ascending row order, and the queries bisect
 * those vectors, so the order of the calls matters. Three layouts share the queries: a plain grid,
 * a grid over a map of shown rows, and a list whose lines differ by shape; SlotOf, RowsMeeting and
 * RowAt test for the list first. In the two grids the forward path divides a slot index by the
 * columns, and the inverse divides a distance by the pitches.
 */
#include "browser/view/BbUIGridGeometry.h"

#include <algorithm>

namespace {

// a / b rounded toward minus infinity, b > 0.
int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    // C++ division truncates toward zero, so a negative inexact quotient is lowered by one: -40 /
    // 50 gives 0 and becomes -1.
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

}  // namespace

// Pitch, columns and line pitch are later used as divisors, so zero or negative arguments are
// raised to 1.
BbUIGridGeometry::BbUIGridGeometry(int32_t left, int32_t pitch, int32_t columns, int32_t linePitch,
                                   int32_t lineHeight)
    : left_(left),
      pitch_(std::max(1, pitch)),
      columns_(std::max(1, columns)),
      linePitch_(std::max(1, linePitch)),
      lineHeight_(std::max(1, lineHeight)) {}

// For width 400 and edge 96, room is 280 and 280 / 112 is 2, so three columns fit: the third cell
// ends at 336, and a fourth would end at 448, past 392.
int32_t BbUIGridGeometry::ColumnsFor(int32_t width, int32_t edge) {
    // The k-th slot (k >= 1) stands at 8 + k (edge + 16) and fits while that plus edge + 8 is at
    // most width - 8.
    const int64_t room = int64_t{width} - 24 - edge;
    // Too narrow even for one cell; without this a strongly negative room would yield zero or
    // fewer columns.
    if (room < 0) {
        return 1;
    }
    return static_cast<int32_t>(1 + room / (int64_t{edge} + 16));
}

void BbUIGridGeometry::AddGroup(uint32_t first, uint32_t count, int32_t top) {
    // Dropping empty groups keeps the first rows strictly rising for the bisection and lets
    // RowsMeeting rely on at least one line per group.
    if (count > 0) {
        groups_.push_back(Group{first, count, top});
    }
}

// Rounds up, so a part-filled last line counts: 10 rows in 4 columns give 13 / 4 = 3, and no rows
// give 0.
int64_t BbUIGridGeometry::LinesOf(uint32_t count) const {
    return (int64_t{count} + columns_ - 1) / columns_;
}

uint32_t BbUIGridGeometry::GetEnd() const {
    return groups_.empty() ? 0 : groups_.back().first + groups_.back().count;
}

int64_t BbUIGridGeometry::GroupOf(uint32_t row) const {
    // Finds the first group starting after the row; the one before it is the only candidate, and
    // its count decides whether the row falls in a gap or past the end.
    const auto after = std::upper_bound(groups_.begin(), groups_.end(), row,
                                        [](uint32_t r, const Group& g) { return r < g.first; });
    if (after == groups_.begin()) {
        return -1;
    }
    const Group& g = *(after - 1);
    return row < g.first + g.count ? (after - 1) - groups_.begin() : -1;
}

void BbUIGridGeometry::AddRowGroup(const RowGroup& group) {
    if (group.count > 0) {
        rowGroups_.push_back(group);
    }
}

const BbUIGridGeometry::RowGroup* BbUIGridGeometry::RowGroupOf(uint32_t row) const {
    const auto after = std::upper_bound(rowGroups_.begin(), rowGroups_.end(), row,
                                        [](uint32_t r, const RowGroup& g) { return r < g.first; });
    if (after == rowGroups_.begin() || row >= (after - 1)->first + (after - 1)->count) {
        return nullptr;
    }
    return &*(after - 1);
}

bool BbUIGridGeometry::Holds(uint32_t row) const {
    if (!ByRowGroups()) {
        return GroupOf(row) >= 0;
    }
    return RowGroupOf(row) != nullptr;
}

bool BbUIGridGeometry::IsShown(uint32_t row) const {
    if (!shown_) {
        return Holds(row);
    }
    // A shown row raises the running count, so with before = {0, 1, 1, 2} rows 0 and 2 are shown
    // and row 1 is not. The size test keeps row + 1 within the map.
    return Holds(row) && row + 1 < shown_->before.size() &&
           shown_->before[row + 1] > shown_->before[row];
}

void BbUIGridGeometry::SetListRows(std::shared_ptr<const ListRows> rows,
                                   std::vector<int32_t> pitches, std::vector<int32_t> heights) {
    list_ = std::move(rows);
    listPitches_ = std::move(pitches);
    listHeights_ = std::move(heights);
}

// Subtracting running counts gives the shown rows of each shape without walking the rows: three of
// pitch 20 and one of pitch 50 span 110. Both bounds must lie within the table, whose last entries
// stand for the row just past the end.
int64_t BbUIGridGeometry::ListSpan(uint32_t first, uint32_t end) const {
    int64_t span = 0;
    const uint32_t shapes = list_->shapes;
    for (uint32_t s = 0; s < shapes; ++s) {
        const int64_t count = int64_t{list_->before[size_t{end} * shapes + s]} -
                              list_->before[size_t{first} * shapes + s];
        span += count * listPitches_[s];
    }
    return span;
}

int64_t BbUIGridGeometry::ShownCount() const {
    if (shown_) {
        return static_cast<int64_t>(shown_->rows.size());
    }
    // Without a map each row takes a slot, so the count is the table's number of row entries less
    // the extra one at the end.
    return static_cast<int64_t>(list_->before.size() / list_->shapes) - 1;
}

int32_t BbUIGridGeometry::ListTop(uint32_t row) const {
    const RowGroup* g = RowGroupOf(row);
    return g != nullptr ? static_cast<int32_t>(g->top + ListSpan(g->first, row)) : 0;
}

int32_t BbUIGridGeometry::ListHeight(uint32_t row) const {
    const uint32_t shapes = list_->shapes;
    for (uint32_t s = 0; s < shapes; ++s) {
        // The shape whose count rises across the row is the row's own; a filtered-out row raises
        // none.
        if (list_->before[size_t{row + 1} * shapes + s] > list_->before[size_t{row} * shapes + s]) {
            return listHeights_[s];
        }
    }
    return 0;  // not shown
}

int64_t BbUIGridGeometry::RowOfSlot(int64_t index) const {
    if (!shown_) {
        return index;
    }
    return index >= 0 && index < static_cast<int64_t>(shown_->rows.size())
               ? shown_->rows[static_cast<size_t>(index)]
               : -1;
}

bool BbUIGridGeometry::SlotOf(uint32_t row, XpPoint& slot) const {
    if (list_) {
        // Below the lines of the shown rows ahead of it in its group; a row filtered out at the
        // top of the next shown row's line.
        if (RowGroupOf(row) == nullptr) {
            return false;
        }
        slot.x = left_;
        slot.y = ListTop(row);
        return true;
    }
    if (shown_) {
        // A row filtered out takes the slot of the next shown row of its group.
        const RowGroup* held = RowGroupOf(row);
        if (held == nullptr || row >= shown_->before.size()) {
            return false;
        }
        const RowGroup& g = *held;
        const int64_t k = int64_t{shown_->before[row]} - g.firstShown;
        slot.x = static_cast<int32_t>(left_ + (k % columns_) * pitch_);
        slot.y = static_cast<int32_t>(g.top + (k / columns_) * linePitch_);
        return true;
    }
    const int64_t at = GroupOf(row);
    if (at < 0) {
        return false;
    }
    const Group& g = groups_[static_cast<size_t>(at)];
    const int64_t k = row - g.first;
    slot.x = static_cast<int32_t>(left_ + (k % columns_) * pitch_);
    slot.y = static_cast<int32_t>(g.top + (k / columns_) * linePitch_);
    return true;
}

void BbUIGridGeometry::RowsMeeting(int32_t top, int32_t bottom, int64_t& first,
                                   int64_t& last) const {
    // An empty range is set first, so a return without a match leaves first > last.
    first = 1;
    last = 0;
    if (list_) {
        // The shown rows' lines go down as the rows do: the first whose line ends below the
        // band's top to the last whose line starts above its bottom.
        const int64_t n = ShownCount();
        const auto topOf = [this](int64_t k) {
            return ListTop(static_cast<uint32_t>(RowOfSlot(k)));
        };
        const auto bottomOf = [&](int64_t k) {
            return topOf(k) + ListHeight(static_cast<uint32_t>(RowOfSlot(k)));
        };
        int64_t lo = 0;
        int64_t hi = n;
        while (lo < hi) {
            const int64_t mid = lo + (hi - lo) / 2;
            if (bottomOf(mid) <= top) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        const int64_t from = lo;
        // lo stays at from: the lines before it end at or above the band's top, so for a non-empty
        // band they also start above its bottom.
        hi = n;
        while (lo < hi) {
            const int64_t mid = lo + (hi - lo) / 2;
            if (topOf(mid) < bottom) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        if (bottom > top && from < lo) {
            first = RowOfSlot(from);
            last = RowOfSlot(lo - 1);
        }
        return;
    }
    if (groups_.empty() || bottom <= top) {
        return;
    }
    // The bottom of a group's last line; it grows with the groups as their tops do.
    const auto endOf = [this](const Group& g) {
        return int64_t{g.top} + (LinesOf(g.count) - 1) * linePitch_ + lineHeight_;
    };
    const auto from = std::partition_point(groups_.begin(), groups_.end(),
                                           [&](const Group& g) { return endOf(g) <= top; });
    const auto to = std::partition_point(groups_.begin(), groups_.end(),
                                         [&](const Group& g) { return g.top < bottom; });
    // A band lying wholly between two groups makes from the later group and to - 1 the earlier
    // one.
    if (from == groups_.end() || to == groups_.begin() || to - 1 < from) {
        return;
    }
    const Group& a = *from;
    const int64_t fromLine =
        std::max<int64_t>(0, FloorDiv(int64_t{top} - a.top - lineHeight_, linePitch_) + 1);
    const Group& b = *(to - 1);
    const int64_t toLine =
        std::min(LinesOf(b.count) - 1, FloorDiv(int64_t{bottom} - 1 - b.top, linePitch_));
    first = a.first + fromLine * columns_;
    last =
        std::min<int64_t>(int64_t{b.first} + (toLine + 1) * columns_, int64_t{b.first} + b.count) -
        1;
    if (first > last) {
        first = 1;
        last = 0;
        return;
    }
    // The groups count slots when a map is set, so the ends are turned into rows only after the
    // arithmetic.
    first = RowOfSlot(first);
    last = RowOfSlot(last);
}

int64_t BbUIGridGeometry::RowAt(const XpPoint& point) const {
    if (list_) {
        // The last shown row whose line starts at or above the point.
        int64_t lo = 0;
        int64_t hi = ShownCount();
        while (lo < hi) {
            const int64_t mid = lo + (hi - lo) / 2;
            if (ListTop(static_cast<uint32_t>(RowOfSlot(mid))) <= point.y) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        if (lo == 0 || point.x < left_ || point.x >= int64_t{left_} + pitch_) {
            return -1;
        }
        const auto row = static_cast<uint32_t>(RowOfSlot(lo - 1));
        return point.y < ListTop(row) + ListHeight(row) ? row : -1;
    }
    const auto after = std::partition_point(groups_.begin(), groups_.end(),
                                            [&](const Group& g) { return g.top <= point.y; });
    // Division truncates toward zero, so a point slightly left of the grid would otherwise land in
    // column 0.
    if (after == groups_.begin() || point.x < left_) {
        return -1;
    }
    const Group& g = *(after - 1);
    const int64_t dy = int64_t{point.y} - g.top;
    const int64_t line = dy / linePitch_;
    const int64_t column = (int64_t{point.x} - left_) / pitch_;
    if (line >= LinesOf(g.count) || dy - line * linePitch_ >= lineHeight_ || column >= columns_) {
        return -1;
    }
    const int64_t k = line * columns_ + column;
    // The last line may be part-filled, so a column within range can still lie past the group's
    // rows.
    return k < g.count ? RowOfSlot(g.first + k) : -1;
}
