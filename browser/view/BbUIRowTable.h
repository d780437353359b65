// The contents list of a long grid: one small row per contents (its node, flags, laid-out place)
// and a UI object only for the rows in or near the view. The table is the layer-1 composite of
// the thumbnail style: its child vector has one entry per row, empty where the row has no object,
// so group spans and indexes mean rows. Sorting, grouping, filtering, selection and counts work
// on the rows; an object is made from its row when the row comes near the view and gives its
// flags back to the row when it is dropped. While a row has an object, the object's flags are
// the row's. Rows keep their rectangles in the coordinates of the view at the top-left (where
// the arrangers lay out); objects keep theirs in the coordinates of the view where it is. A grid
// of uniform cells gives the table its arithmetic arrangement instead of placing every row: the
// rows' places then come from their indexes (and their pictures' sizes), not from the rows.
// Used under the owning style's lock or on the view's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/view/BbUIGridGeometry.h"
#include "browser/view/BbUIObjectCompositeWithGroups.h"
#include "browser/view/BbUIObjectContents.h"
#include "platform/XpPointTemplate.h"
#include "platform/XpRectTemplate.h"
#include "platform/XpSharedPtr.h"

// One row: 40 bytes beside the contents node, 56 with its (empty) entry of the child vector.
struct BbUIRow {
    XpSharedPtr<BbContents> contents;
    XpRect rect;  // the target rectangle, with the view at the top-left (without a grid geometry)
    uint32_t flags = 0;
    int16_t captionOffset = 0;
    uint8_t opacity = 0;       // 0 or 255: whether the arranger shows it
    bool keepsObject = false;  // a movie with scenes: its object is never dropped
};

class BbUIRowTable : public BbUIObjectCompositeWithGroups {
  public:
    // Makes the object of a row's contents (flags and place are then taken from the row).
    using ObjectMaker =
        std::function<XpSharedPtr<BbUIObjectContentsWithMetas>(const XpSharedPtr<BbContents>&)>;

    // Makes the object of a row from its index and row (a row that stands for a part of its
    // contents, as a scene of the film roll's movie); never one at once in AddRow.
    using RowObjectMaker =
        std::function<XpSharedPtr<BbUIObjectContents>(uint32_t index, const BbUIRow& row)>;

    BbUIRowTable(std::unique_ptr<IBbUIObjectSorter> sorter, ObjectMaker maker);
    BbUIRowTable(std::unique_ptr<IBbUIObjectSorter> sorter, RowObjectMaker maker);
    ~BbUIRowTable() override;

    // The layer as a row table, or null.
    static BbUIRowTable* Of(BbUIObjectComposite* layer);
    static BbUIRowTable* Of(const XpSharedPtr<BbUIObjectComposite>& layer) {
        return Of(layer.get());
    }

    // Room for `count` rows and their entries of the child vector, before as many AddRow.
    void ReserveRows(uint32_t count);
    // A row without an object (with one at once for a movie with scenes).
    void AddRow(const XpSharedPtr<BbContents>& contents, uint32_t flags);
    // The row of an object's contents with the object's flags and place.
    void AddChild(const XpSharedPtr<BbUIObject>& child) override;
    void InsertChild(const XpSharedPtr<BbUIObject>& child, int32_t index) override;
    void RemoveChildAt(uint32_t index) override;
    void RemoveChild(const XpSharedPtr<BbUIObject>& child) override;
    void RemoveAll() override;
    // Both order the rows and their objects together.
    void SortChildren(const BbSortSpec* spec) override;
    void GroupChildren(const BbSortSpec* spec, const BbSortSpec* groupSpec) override;

    uint32_t GetRowCount() const { return static_cast<uint32_t>(rows_.size()); }
    const BbUIRow& GetRow(uint32_t index) const { return rows_[index]; }
    BbUIRow& GetRowMutable(uint32_t index) { return rows_[index]; }
    // The row's object, or null when it has none.
    BbUIObject* GetObjectAt(uint32_t index) const;
    BbContents* GetContentsPointer(uint32_t index) const { return rows_[index].contents.get(); }
    // The flags of the row's object when it has one, else the row's.
    uint32_t GetFlags(uint32_t index) const;
    bool IsRowVisible(uint32_t index) const {
        return (GetFlags(index) & BbUIFlag::kFilteredOut) == 0;
    }
    // ((flags | set) & ~clear) ^ toggle on the object or the row; true when the word changed.
    bool ModifyFlags(uint32_t index, uint32_t set, uint32_t clear, uint32_t toggle);
    // The row's object, made from the row when it has none: its flags, target and caption, its
    // current rectangle settled at the target; `origin` is the view's top-left.
    XpSharedPtr<BbUIObject> MakeObject(uint32_t index, const XpPoint& origin);
    // The object lets go of the row, which keeps its flags (hot no longer). Nothing for a row
    // that keeps its object.
    void DropObject(uint32_t index);
    // The index of the row of that object or contents; -1 when none.
    int64_t IndexOfObject(const BbUIObject* object) const;
    int64_t IndexOfContents(const BbContents* contents) const;
    // The first and the last row the filter shows; -1 for both when it shows none.
    void FindShownEnds(int64_t& first, int64_t& last) const;
    // Rows that have an object now.
    int64_t CountObjects() const;
    // Their indexes, in no particular order (found again after a change of the rows).
    const std::vector<uint32_t>& GetObjectIndexes();
    // The rectangle with the view at the top-left the row takes with its scenes.
    XpRect GetExtendedRect(uint32_t index, const XpPoint& origin) const;

    // The rows whose target (with their scenes) meets `area` (with the view at the top-left),
    // found by bisection as the arrangement is ordered, or from the grid geometry's lines;
    // [first, last], or first > last.
    void FindRange(const XpRect& area, const XpPoint& origin, int64_t& first, int64_t& last) const;

    // ---- the arithmetic arrangement of a grid of uniform cells ----
    // The picture's cell size (border included) in a cell of the edge.
    using CellSizer = XpPoint (*)(const BbContents* contents, int32_t edge);
    // From now on the rows' places come from the geometry: a row's cell of `sizer`'s size is
    // centred in the geometry's cell of its slot.
    void SetGeometry(const BbUIGridGeometry& geometry, CellSizer sizer);
    // The rows keep their own places again, those the geometry gave them (for an arranger that
    // places every row).
    void ClearGeometry() { Materialize(); }
    bool HasGeometry() const { return hasGeometry_; }
    const BbUIGridGeometry& GetGeometry() const { return geometry_; }
    // The row's target (view at the top-left), opacity and caption offset: from the geometry
    // when there is one, else the row's own.
    XpRect GetRowRect(uint32_t index) const;
    uint8_t GetRowOpacity(uint32_t index) const;
    int32_t GetRowCaption(uint32_t index) const;
    // The row's target in `geometry` (for the place a row had before an arrangement).
    XpRect GetRowRectIn(const BbUIGridGeometry& geometry, uint32_t index) const;
    // The row under a point (view at the top-left) by the geometry's slots; -1 without one.
    int64_t RowAt(const XpPoint& point) const;
    // Rows filtered out now: those without an object counted once after the rows change (and
    // kept as their flags change), those with one read from their objects.
    int64_t CountFilteredOut();
    // The map of the rows the filter shows now, for a grid geometry; null while it shows every
    // row. Made again only after the rows or their filter flags change (the objects' flags are
    // read again at each call).
    std::shared_ptr<const BbUIGridGeometry::ShownRows> GetShownRows();
    // The row takes another node of its contents.
    void SetRowContents(uint32_t index, const XpSharedPtr<BbContents>& contents);
    // What a row's cell shape is (rows of one key take cells of one height at any edge).
    using ShapeKeyer = uint64_t (*)(const BbContents* contents);
    // The shown rows of a list counted by their shapes by `keyer` (at most kListShapes of them);
    // null with more shapes. Made again only after the rows or the shown ones change.
    static constexpr uint32_t kListShapes = 4;
    std::shared_ptr<const BbUIGridGeometry::ListRows> GetListRows(ShapeKeyer keyer);
    // Whether a row keeps its object (a movie with scenes, laid out with them).
    bool HasRowsKeepingObjects();

  private:
    // FindRange's bisection over [lo, hi].
    void Examine(const XpRect& area, const XpPoint& origin, int64_t lo, int64_t hi, int64_t& first,
                 int64_t& last) const;
    BbUIRow RowOf(const XpSharedPtr<BbUIObject>& child) const;
    // The rows take their places from the geometry, which ends (before the rows change).
    void Materialize();
    // Sorts or groups (`groupSpec` null: sorts, grouping again by a stored group key) the rows
    // by their contents, and their objects with them.
    void Order(const BbSortSpec* spec, const BbSortSpec* groupSpec);

    std::vector<BbUIRow> rows_;
    ObjectMaker maker_;
    RowObjectMaker rowMaker_;
    BbUIGridGeometry geometry_;
    bool hasGeometry_ = false;
    CellSizer sizer_ = nullptr;
    int64_t filteredOut_ = 0;  // of the rows without an object, while `filteredKnown_`
    bool filteredKnown_ = false;
    // Whether the map of the shown rows says the row is shown.
    bool ShownInMap(uint32_t index) const;
    // The map of the shown rows (null: every row) while `shownKnown_`.
    std::shared_ptr<const BbUIGridGeometry::ShownRows> shownRows_;
    bool shownKnown_ = false;
    // The list's rows by shape (null: too many shapes) for `shapeKeyer_` and the map of the
    // shown rows `listShown_`, while `shapeKnown_`.
    ShapeKeyer shapeKeyer_ = nullptr;
    std::shared_ptr<const BbUIGridGeometry::ListRows> listRows_;
    std::shared_ptr<const BbUIGridGeometry::ShownRows> listShown_;
    bool shapeKnown_ = false;
    // The rows changed: what was found of them is found again.
    void RowsChanged() {
        filteredKnown_ = false;
        shownKnown_ = false;
        shapeKnown_ = false;
    }
    // The rows with objects, while `objectIndexesKnown_`.
    std::vector<uint32_t> objectIndexes_;
    bool objectIndexesKnown_ = false;
};
