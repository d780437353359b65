// The arithmetic arrangement of a grid whose cells are uniform: every row takes one slot, `pitch`
// wide, in lines of `columns` slots `linePitch` apart, the first slot at `left`; each group starts
// a line of its own at the top the arranger gave it (below its header). The slot of row i comes
// from its index and the group that holds it (found by bisection over the groups' first rows),
// and the rows a band of the view meets, or the row under a point, from the inverse, so that
// placing, finding and hit-testing cost the same for any number of rows.
// With rows filtered out the slots count the shown rows: a map of the rows to their shown indexes
// gives each row its slot (a row filtered out stands, collapsed, in the slot of the next shown row
// of its group, as a walk of the rows leaves it), and the groups of rows give the lines' tops.
// A list (one column, each cell at the top of its line) may hold rows of a few shapes, each
// shape's lines of a height of their own: a row's line then stands below the lines of the shown
// rows ahead of it in its group, counted by shape.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/XpPointTemplate.h"

class BbUIGridGeometry {
  public:
    // One group's rows [first, first + count) in lines from `top` down.
    struct Group {
        uint32_t first = 0;
        uint32_t count = 0;
        int32_t top = 0;
    };

    // The rows shown: before[i] counts the shown rows ahead of row i (one entry beyond the last
    // row), rows[k] is the k-th shown row.
    struct ShownRows {
        std::vector<uint32_t> before;
        std::vector<uint32_t> rows;
    };
    // With a map of the shown rows: a group's rows [first, first + count) whose shown ones take
    // the slots from `firstShown` on, in lines from `top` down (a group with none shown too).
    struct RowGroup {
        uint32_t first = 0;
        uint32_t count = 0;
        uint32_t firstShown = 0;
        int32_t top = 0;
    };

    // The rows of a list by shape: before[i * shapes + s] counts the shown rows of shape s ahead
    // of row i (entries for one row beyond the last); samples[s] is a row of shape s.
    struct ListRows {
        uint32_t shapes = 1;
        std::vector<uint32_t> before;
        std::vector<uint32_t> samples;
    };

    BbUIGridGeometry() = default;
    // Slots `pitch` wide from `left`, `columns` to a line (at least one), lines `linePitch` apart
    // and `lineHeight` high (the height a cell and its caption take in its line).
    BbUIGridGeometry(int32_t left, int32_t pitch, int32_t columns, int32_t linePitch,
                     int32_t lineHeight);

    // The columns that fit a view `width` wide: the first slot at 8, every further one while its
    // cell (`edge` + 8) ends no later than 8 from the right; at least one.
    static int32_t ColumnsFor(int32_t width, int32_t edge);

    // The cell in each slot: `edge` + 8 square, its caption's base `captionBase` below its line's
    // top.
    void SetCell(int32_t edge, int32_t captionBase) {
        edge_ = edge;
        captionBase_ = captionBase;
    }
    // List mode: a cell stands at the top of its line, its caption `caption` below it.
    void SetTopAligned(int32_t caption) {
        topAligned_ = true;
        fixedCaption_ = caption;
    }
    bool IsTopAligned() const { return topAligned_; }
    int32_t GetFixedCaption() const { return fixedCaption_; }
    int32_t GetEdge() const { return edge_; }
    int32_t GetCaptionBase() const { return captionBase_; }

    // Appends a group that follows the last one in row order; an empty one is not kept. With a
    // map of the shown rows, `first` and `count` count shown rows.
    void AddGroup(uint32_t first, uint32_t count, int32_t top);
    // The rows' map to their slots: from now on the groups (AddGroup) count shown rows, and each
    // group of rows is added by AddRowGroup in row order.
    void SetShownRows(std::shared_ptr<const ShownRows> shown) { shown_ = std::move(shown); }
    bool HasShownRows() const { return shown_ != nullptr; }
    void AddRowGroup(const RowGroup& group);
    // A list by shape: the lines of shape s are pitches[s] apart and heights[s] high. The groups
    // of rows (AddRowGroup) give the lines' tops; a column's width is the pitch.
    void SetListRows(std::shared_ptr<const ListRows> rows, std::vector<int32_t> pitches,
                     std::vector<int32_t> heights);
    bool HasListRows() const { return list_ != nullptr; }
    // The rows' lines from the start of the group of rows [first, end): their pitches summed.
    int64_t ListSpan(uint32_t first, uint32_t end) const;
    // Whether the geometry places the row, and whether it shows it.
    bool Holds(uint32_t row) const;
    bool IsShown(uint32_t row) const;
    // The lines a group of `count` rows takes.
    int64_t LinesOf(uint32_t count) const;

    int32_t GetLeft() const { return left_; }
    int32_t GetPitch() const { return pitch_; }
    int32_t GetColumns() const { return columns_; }
    int32_t GetLinePitch() const { return linePitch_; }
    int32_t GetLineHeight() const { return lineHeight_; }
    const std::vector<Group>& GetGroups() const { return groups_; }
    // The rows from the first group's first to the last group's end.
    uint32_t GetEnd() const;

    // The index of the group holding the slot of that index (a row's without a map of the shown
    // rows), or -1 when none does.
    int64_t GroupOf(uint32_t row) const;
    // The top-left of the row's slot (x of its slot, y of its line's top); false when the
    // geometry does not hold the row.
    bool SlotOf(uint32_t row, XpPoint& slot) const;
    // The rows whose lines meet the band [top, bottom) of y: [first, last] from the first shown
    // one to the last, or first > last.
    void RowsMeeting(int32_t top, int32_t bottom, int64_t& first, int64_t& last) const;
    // The shown row whose slot (`pitch` wide, `lineHeight` high) holds the point, or -1.
    int64_t RowAt(const XpPoint& point) const;

  private:
    int32_t left_ = 8;
    int32_t pitch_ = 1;
    int32_t columns_ = 1;
    int32_t linePitch_ = 1;
    int32_t lineHeight_ = 1;
    int32_t edge_ = 0;
    int32_t captionBase_ = 0;
    bool topAligned_ = false;
    int32_t fixedCaption_ = 0;
    std::vector<Group> groups_;
    std::shared_ptr<const ShownRows> shown_;
    std::vector<RowGroup> rowGroups_;
    std::shared_ptr<const ListRows> list_;
    std::vector<int32_t> listPitches_;
    std::vector<int32_t> listHeights_;
    // The row of a slot's index (itself without a map).
    int64_t RowOfSlot(int64_t index) const;
    // The rows are placed through their groups of rows (with a map of the shown rows or a list
    // by shape).
    bool ByRowGroups() const { return shown_ != nullptr || list_ != nullptr; }
    // The group of rows holding the row, or null.
    const RowGroup* RowGroupOf(uint32_t row) const;
    // A list by shape: the shown rows, the k-th one, its line's top and its height.
    int64_t ShownCount() const;
    int32_t ListTop(uint32_t row) const;
    int32_t ListHeight(uint32_t row) const;
};
