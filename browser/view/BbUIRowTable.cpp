/*
 * Keeps two parallel vectors, the rows and the child entries, in which index i means the same
 * item, so a change to one has to be made to the other. Adding, inserting or removing a single row
 * first writes the geometry's places back into the rows, then marks the derived data stale, then
 * changes both vectors. Places are read from the geometry while one is set, flags from the object
 * while a row has one. Derived data is built on demand in a chain: the list shapes need the shown
 * map, which needs the filter count, which needs the object indexes.
 */
#include "browser/view/BbUIRowTable.h"

#include <algorithm>
#include <cstdint>
#include <utility>

// What a row costs is the point of the table.
static_assert(sizeof(BbUIRow) <= 40);

namespace {

bool HasScenes(const XpSharedPtr<BbContents>& contents) {
    if (!contents) {
        return false;
    }
    const XpSharedPtr<BbContentsVideoThumbnailVector> scenes = contents->GetVideoThumbnails();
    return scenes && !scenes->empty();
}

// The entry of the child vector of a row without an object: copies of one empty pointer share
// its counter, where an empty pointer made for each row would make a counter for each.
const XpSharedPtr<BbUIObject>& NoObject() {
    static const XpSharedPtr<BbUIObject> none;
    return none;
}

// Exchanges every field of the two rows.
void SwapRows(BbUIRow& a, BbUIRow& b) {
    // A field added to BbUIRow has to be exchanged here too, or a sort would leave it behind with
    // the wrong row.
    a.contents.Swap(b.contents);
    std::swap(a.rect, b.rect);
    std::swap(a.flags, b.flags);
    std::swap(a.captionOffset, b.captionOffset);
    std::swap(a.opacity, b.opacity);
    std::swap(a.keepsObject, b.keepsObject);
}

}  // namespace

BbUIRowTable::BbUIRowTable(std::unique_ptr<IBbUIObjectSorter> sorter, ObjectMaker maker)
    : BbUIObjectCompositeWithGroups(std::move(sorter)), maker_(std::move(maker)) {}

BbUIRowTable::BbUIRowTable(std::unique_ptr<IBbUIObjectSorter> sorter, RowObjectMaker maker)
    : BbUIObjectCompositeWithGroups(std::move(sorter)), rowMaker_(std::move(maker)) {}

BbUIRowTable::~BbUIRowTable() = default;

BbUIRowTable* BbUIRowTable::Of(BbUIObjectComposite* layer) {
    return dynamic_cast<BbUIRowTable*>(layer);
}

// An empty child gives a default row, which has opacity 0 and so counts as not shown. A partly
// faded object, say of opacity 40, is stored as 255, since a row only records shown or not shown.
BbUIRow BbUIRowTable::RowOf(const XpSharedPtr<BbUIObject>& child) const {
    BbUIRow row;
    if (!child) {
        return row;
    }
    if (const BbUIObjectContents* contents = child->AsContents()) {
        row.contents = contents->GetContents();
        row.captionOffset = static_cast<int16_t>(contents->GetCaptionOffset());
    }
    row.flags = child->GetFlagsWord();
    row.rect = child->GetRect();
    row.opacity = child->GetOpacity() > 0 ? 255 : 0;
    const auto* movie = dynamic_cast<const BbUIObjectContentsWithMetas*>(child.get());
    row.keepsObject = movie != nullptr && movie->GetMetaCount() > 0;
    return row;
}

void BbUIRowTable::ReserveRows(uint32_t count) {
    rows_.reserve(count);
    ReserveChildren(count);
}

void BbUIRowTable::AddRow(const XpSharedPtr<BbContents>& contents, uint32_t flags) {
    // The geometry finds a place by index, so the places are saved before the row count changes.
    Materialize();
    RowsChanged();
    if (maker_ && HasScenes(contents)) {
        const XpSharedPtr<BbUIObjectContentsWithMetas> object = maker_(contents);
        // The flags must be on the object before AddChild, because RowOf copies them from there
        // into the new row.
        object->SetFlagsWord(flags);
        AddChild(object);
        return;
    }
    BbUIRow row;
    row.contents = contents;
    row.flags = flags;
    rows_.push_back(std::move(row));
    // The base's method is called directly, as the override would push a second row. The object
    // indexes stay valid: an entry without an object at the end moves no other one.
    BbUIObjectCompositeWithGroups::AddChild(NoObject());
}

void BbUIRowTable::AddChild(const XpSharedPtr<BbUIObject>& child) {
    Materialize();
    RowsChanged();
    objectIndexesKnown_ = false;
    rows_.push_back(RowOf(child));
    BbUIObjectCompositeWithGroups::AddChild(child);
}

void BbUIRowTable::InsertChild(const XpSharedPtr<BbUIObject>& child, int32_t index) {
    // An index equal to the row count is accepted and appends; a negative or larger one changes
    // nothing.
    if (index < 0 || static_cast<size_t>(index) > rows_.size()) {
        return;
    }
    Materialize();
    RowsChanged();
    objectIndexesKnown_ = false;
    rows_.insert(rows_.begin() + index, RowOf(child));
    BbUIObjectCompositeWithGroups::InsertChild(child, index);
}

void BbUIRowTable::RemoveChildAt(uint32_t index) {
    if (index >= rows_.size()) {
        return;
    }
    // Must come before the erase: afterwards each later row would have a lower index and would
    // take its neighbour's slot from the geometry.
    Materialize();
    RowsChanged();
    objectIndexesKnown_ = false;
    rows_.erase(rows_.begin() + index);
    BbUIObjectCompositeWithGroups::RemoveChildAt(index);
}

void BbUIRowTable::RemoveChild(const XpSharedPtr<BbUIObject>& child) {
    // Only rows with an object can be found this way; a null child gives -1 and nothing is
    // removed.
    const int64_t index = IndexOfObject(child.get());
    if (index >= 0) {
        RemoveChildAt(static_cast<uint32_t>(index));
    }
}

void BbUIRowTable::RemoveAll() {
    // The geometry is simply switched off without saving places, since the rows that would receive
    // them are cleared as well.
    hasGeometry_ = false;
    RowsChanged();
    objectIndexesKnown_ = false;
    rows_.clear();
    BbUIObjectCompositeWithGroups::RemoveAll();
}

void BbUIRowTable::SortChildren(const BbSortSpec* spec) {
    Order(spec, nullptr);
}

void BbUIRowTable::GroupChildren(const BbSortSpec* spec, const BbSortSpec* groupSpec) {
    if (spec == nullptr || groupSpec == nullptr) {
        return;
    }
    Order(spec, groupSpec);
}

void BbUIRowTable::Order(const BbSortSpec* spec, const BbSortSpec* groupSpec) {
    IBbUIObjectSorter* sorter = GetSorter();
    if (spec == nullptr || sorter == nullptr) {
        return;
    }
    const size_t n = rows_.size();
    // A sort with the stored group key groups again, as the base's does.
    const BbSortSpec storedGroup = GetGroupSpec();
    // An explicit group spec wins, then a stored one with a nonzero key; otherwise the rows are
    // sorted without groups.
    const BbSortSpec* group =
        groupSpec != nullptr ? groupSpec : (storedGroup.key != 0 ? &storedGroup : nullptr);
    std::vector<BbContents*> contents;
    contents.reserve(n);
    for (const BbUIRow& row : rows_) {
        contents.push_back(row.contents.get());
    }
    std::vector<int32_t> order;
    // A sorter that orders objects alone leaves the rows as they are.
    if (!sorter->OrderContents(contents, *spec, group, GetGroups()->GetChildVector(), order) ||
        order.size() != n) {
        return;
    }
    if (group != nullptr) {
        MarkGrouped(*group);
    }
    // Gives back the memory of the pointer array before the rows are moved; it is not needed once
    // the order is known.
    contents = std::vector<BbContents*>();
    // The rows take their places along, for the arrangement that follows to start from.
    Materialize();
    // Row k becomes the one at order[k]: the rows and their objects are swapped along the order's
    // cycles (a visited place's order becomes -1), where a second table of every row beside the
    // first would cost the sort the rows again. Swaps touch no use count.
    BbUIObjectVector& children = GetChildVector();
    // With rows A, B, C and order 2, 0, 1, the walk from 0 swaps places 0 and 2 (C, B, A), then 2
    // and 1 (C, A, B), and stops as the next source is the start. It relies on the order naming
    // each index from 0 to n - 1 once.
    for (size_t start = 0; start < n; ++start) {
        size_t at = start;
        while (order[at] >= 0) {
            const auto from = static_cast<size_t>(order[at]);
            order[at] = -1;
            if (from == start) {
                break;
            }
            SwapRows(rows_[at], rows_[from]);
            children[at].Swap(children[from]);
            at = from;
        }
    }
    // Indexes now mean other rows, so whatever is stored by index is stale. The filter count is
    // kept, because reordering changes no flags.
    objectIndexesKnown_ = false;
    shownKnown_ = false;
    shapeKnown_ = false;
}

BbUIObject* BbUIRowTable::GetObjectAt(uint32_t index) const {
    const BbUIObjectVector& children = GetChildVector();
    return index < children.size() ? children[index].get() : nullptr;
}

uint32_t BbUIRowTable::GetFlags(uint32_t index) const {
    if (const BbUIObject* object = GetObjectAt(index)) {
        return object->GetFlagsWord();
    }
    // There is no range check here: the index has to be below the row count.
    return rows_[index].flags;
}

bool BbUIRowTable::ModifyFlags(uint32_t index, uint32_t set, uint32_t clear, uint32_t toggle) {
    if (BbUIObject* object = GetObjectAt(index)) {
        // The caches are not touched for a row with an object, since CountFilteredOut and
        // GetShownRows read the objects' flags again on each call.
        return object->ModifyFlagsChanged(set, clear, toggle);
    }
    uint32_t& flags = rows_[index].flags;
    const uint32_t before = flags;
    // Toggle is applied last, so a bit in both clear and toggle ends up set. Flags 0101 with set
    // 0010, clear 0001 and toggle 0100 become 0111, then 0110, then 0010.
    flags = ((flags | set) & ~clear) ^ toggle;
    if (((flags ^ before) & BbUIFlag::kFilteredOut) != 0) {
        if (filteredKnown_) {
            filteredOut_ += (flags & BbUIFlag::kFilteredOut) != 0 ? 1 : -1;
        }
        shownKnown_ = false;
    }
    return flags != before;
}

XpSharedPtr<BbUIObject> BbUIRowTable::MakeObject(uint32_t index, const XpPoint& origin) {
    BbUIObjectVector& children = GetChildVector();
    if (index >= children.size()) {
        return XpSharedPtr<BbUIObject>();
    }
    // An existing object is returned as it is, without being placed again; a table with no maker
    // returns the empty entry.
    if (children[index] || (!maker_ && !rowMaker_)) {
        return children[index];
    }
    const BbUIRow& row = rows_[index];
    XpSharedPtr<BbUIObjectContentsWithMetas> movie;
    XpSharedPtr<BbUIObjectContents> object;
    if (maker_) {
        movie = maker_(row.contents);
        object = movie;
    } else {
        object = rowMaker_(index, row);
    }
    // A maker may decline by returning null, and the row then stays without an object.
    if (!object) {
        return children[index];
    }
    object->SetFlagsWord(row.flags);
    XpRect rect = GetRowRect(index);
    // From the coordinates of the view at the top-left to those of the view where it is: with an
    // origin of y 500, a row at top 620 gets an object at top 120.
    rect.Offset(-origin.x, -origin.y);
    const uint8_t opacity = GetRowOpacity(index);
    object->SetRect(rect);
    object->SetOpacity(opacity);
    object->SetDrawRect(rect);
    object->SetDrawOpacity(opacity);
    object->SetCaptionOffset(GetRowCaption(index));
    if (movie) {
        movie->ResetExtendedSize();
        rows_[index].keepsObject = movie->GetMetaCount() > 0;
    }
    // From here on GetFlags reads the object instead of the row, so the count below, which covers
    // only rows without an object, has to give this row up.
    children[index] = XpSharedPtr<BbUIObject>(object);
    if (filteredKnown_ && (row.flags & BbUIFlag::kFilteredOut) != 0) {
        --filteredOut_;  // the object holds the row's flags now
    }
    if (objectIndexesKnown_) {
        // Appending keeps the index list valid without a new scan of all children.
        objectIndexes_.push_back(index);
    }
    return children[index];
}

void BbUIRowTable::DropObject(uint32_t index) {
    BbUIObjectVector& children = GetChildVector();
    if (index >= children.size() || !children[index] || rows_[index].keepsObject) {
        return;
    }
    // The flags are read back before the entry is emptied, as the object may be destroyed with it.
    // Changes made while it existed survive in the row this way.
    rows_[index].flags = children[index]->GetFlagsWord() & ~BbUIFlag::kHot;
    children[index] = NoObject();
    if (shownKnown_ && ShownInMap(index) != ((rows_[index].flags & BbUIFlag::kFilteredOut) == 0)) {
        shownKnown_ = false;  // the object's filter flag changed while it held the row's
    }
    if (filteredKnown_ && (rows_[index].flags & BbUIFlag::kFilteredOut) != 0) {
        ++filteredOut_;
    }
    if (objectIndexesKnown_) {
        // The last index takes the place of the dropped one, so 4, 9, 2 without 4 becomes 2, 9.
        // GetObjectIndexes hands out this same vector by reference, so a loop over it that drops
        // objects would see its entries move.
        const auto found = std::find(objectIndexes_.begin(), objectIndexes_.end(), index);
        if (found != objectIndexes_.end()) {
            *found = objectIndexes_.back();
            objectIndexes_.pop_back();
        }
    }
}

int64_t BbUIRowTable::IndexOfObject(const BbUIObject* object) const {
    if (object == nullptr) {
        return -1;
    }
    const BbUIObjectVector& children = GetChildVector();
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i].get() == object) {
            return static_cast<int64_t>(i);
        }
    }
    return -1;
}

// Several rows may share one contents node; the lowest index is returned.
int64_t BbUIRowTable::IndexOfContents(const BbContents* contents) const {
    if (contents == nullptr) {
        return -1;
    }
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].contents.get() == contents) {
            return static_cast<int64_t>(i);
        }
    }
    return -1;
}

void BbUIRowTable::FindShownEnds(int64_t& first, int64_t& last) const {
    const auto n = static_cast<int64_t>(rows_.size());
    first = 0;
    while (first < n && !IsRowVisible(static_cast<uint32_t>(first))) {
        ++first;
    }
    last = n - 1;
    while (last >= 0 && !IsRowVisible(static_cast<uint32_t>(last))) {
        --last;
    }
    // With no shown row, or no rows at all, the second loop has already left last at -1; only
    // first needs changing to match.
    if (first == n) {
        first = -1;
    }
}

int64_t BbUIRowTable::CountObjects() const {
    const BbUIObjectVector& children = GetChildVector();
    return std::count_if(children.begin(), children.end(),
                         [](const XpSharedPtr<BbUIObject>& child) { return bool(child); });
}

const std::vector<uint32_t>& BbUIRowTable::GetObjectIndexes() {
    if (!objectIndexesKnown_) {
        // A fresh scan lists the indexes in ascending order; later additions and drops do not keep
        // that order.
        objectIndexes_.clear();
        const BbUIObjectVector& children = GetChildVector();
        for (size_t i = 0; i < children.size(); ++i) {
            if (children[i]) {
                objectIndexes_.push_back(static_cast<uint32_t>(i));
            }
        }
        objectIndexesKnown_ = true;
    }
    return objectIndexes_;
}

XpRect BbUIRowTable::GetExtendedRect(uint32_t index, const XpPoint& origin) const {
    if (rows_[index].keepsObject) {
        if (const auto* movie =
                dynamic_cast<const BbUIObjectContentsWithMetas*>(GetObjectAt(index))) {
            XpRect rect = movie->GetExtendedRect();
            // The object's rectangle is relative to the view where it is, so the origin is added
            // back, the reverse of what MakeObject does.
            rect.Offset(origin.x, origin.y);
            return rect;
        }
    }
    return GetRowRect(index);
}

void BbUIRowTable::FindRange(const XpRect& area, const XpPoint& origin, int64_t& first,
                             int64_t& last) const {
    // These start values already form an empty range, and they let Examine widen it with plain min
    // and max.
    first = INT64_MAX;
    last = -1;
    if (hasGeometry_) {
        // The shown rows stand in their slots, and the area spans the lines' width.
        int64_t from = 0;
        int64_t to = -1;
        geometry_.RowsMeeting(area.top, area.bottom, from, to);
        if (from <= to) {
            first = from;
            // The geometry's last line may reach beyond the last row, so the end is cut to the row
            // count.
            last = std::min<int64_t>(to, static_cast<int64_t>(rows_.size()) - 1);
        }
        return;
    }
    Examine(area, origin, 0, static_cast<int64_t>(rows_.size()) - 1, first, last);
}

void BbUIRowTable::Examine(const XpRect& area, const XpPoint& origin, int64_t lo, int64_t hi,
                           int64_t& first, int64_t& last) const {
    if (hi < lo) {
        return;
    }
    // One or two rows are tested singly, and only here does opacity count. Since just the lowest
    // and highest hits are kept, the resulting range may include rows between them that do not
    // meet the area.
    if (hi - lo <= 1) {
        for (int64_t i = lo; i <= hi; ++i) {
            const auto at = static_cast<uint32_t>(i);
            if (GetRowOpacity(at) > 0 && XpRect::Intersects(GetExtendedRect(at, origin), area)) {
                first = std::min(first, i);
                last = std::max(last, i);
            }
        }
        return;
    }
    // A half is judged by the box around its first and last rows alone, which is why the
    // arrangement has to be ordered. The added 1 keeps the box from being empty when both rows are
    // collapsed to no width.
    const auto meets = [&](int64_t a, int64_t b) {
        const XpRect f = GetExtendedRect(static_cast<uint32_t>(a), origin);
        const XpRect l = GetExtendedRect(static_cast<uint32_t>(b), origin);
        const XpRect box(std::min(f.left, l.left), std::min(f.top, l.top),
                         std::max(f.right, l.right) + 1, std::max(f.bottom, l.bottom) + 1);
        return XpRect::Intersects(box, area);
    };
    const int64_t middle = (lo + hi) / 2;
    if (meets(lo, middle)) {
        Examine(area, origin, lo, middle, first, last);
    }
    if (meets(middle + 1, hi)) {
        Examine(area, origin, middle + 1, hi, first, last);
    }
}

void BbUIRowTable::SetGeometry(const BbUIGridGeometry& geometry, CellSizer sizer) {
    geometry_ = geometry;
    sizer_ = sizer;
    // A null sizer turns the geometry off, and the rows' own stored places apply again.
    hasGeometry_ = sizer != nullptr;
}

bool BbUIRowTable::ShownInMap(uint32_t index) const {
    // The map holds running counts with one extra entry at the end, so index + 1 is valid for the
    // last row too. A row is shown when the count rises across it; no map means that every row is
    // shown.
    return !shownRows_ || shownRows_->before[index + 1] > shownRows_->before[index];
}

std::shared_ptr<const BbUIGridGeometry::ShownRows> BbUIRowTable::GetShownRows() {
    if (shownKnown_) {
        // The objects' flags change on the objects themselves: they are read now.
        for (const uint32_t i : GetObjectIndexes()) {
            if (ShownInMap(i) != IsRowVisible(i)) {
                shownKnown_ = false;
                break;
            }
        }
    }
    if (!shownKnown_) {
        shownKnown_ = true;
        shownRows_.reset();
        if (CountFilteredOut() != 0) {
            // A new map is built instead of changing the old one, so holders of an earlier pointer
            // keep a consistent map, and GetListRows can detect a change by comparing pointers.
            auto shown = std::make_shared<BbUIGridGeometry::ShownRows>();
            shown->before.resize(rows_.size() + 1);
            shown->rows.reserve(rows_.size() - static_cast<size_t>(CountFilteredOut()));
            for (uint32_t i = 0; i < rows_.size(); ++i) {
                // With rows 0 and 2 shown and row 1 hidden, before becomes 0, 1, 1, 2 and rows
                // becomes 0, 2.
                shown->before[i] = static_cast<uint32_t>(shown->rows.size());
                if (IsRowVisible(i)) {
                    shown->rows.push_back(i);
                }
            }
            shown->before[rows_.size()] = static_cast<uint32_t>(shown->rows.size());
            shownRows_ = std::move(shown);
        }
    }
    return shownRows_;
}

void BbUIRowTable::SetRowContents(uint32_t index, const XpSharedPtr<BbContents>& contents) {
    if (index < rows_.size()) {
        rows_[index].contents = contents;
        // Only the shape key is computed from the contents; the filter count and shown map depend
        // on flags and stay valid.
        shapeKnown_ = false;
    }
}

std::shared_ptr<const BbUIGridGeometry::ListRows> BbUIRowTable::GetListRows(ShapeKeyer keyer) {
    const std::shared_ptr<const BbUIGridGeometry::ShownRows> shown = GetShownRows();
    if (shapeKnown_ && keyer == shapeKeyer_ && shown == listShown_) {
        return listRows_;
    }
    shapeKeyer_ = keyer;
    listShown_ = shown;
    // Set before the scan, so that a null result for too many shapes is remembered as well and the
    // rows are not scanned again on every call.
    shapeKnown_ = true;
    listRows_.reset();
    // The shapes in the order their first rows come.
    std::vector<uint64_t> keys;
    std::vector<uint8_t> shapeOf(rows_.size());
    auto list = std::make_shared<BbUIGridGeometry::ListRows>();
    for (uint32_t i = 0; i < rows_.size(); ++i) {
        const uint64_t key = keyer(rows_[i].contents.get());
        const auto found = std::find(keys.begin(), keys.end(), key);
        if (found == keys.end()) {
            // Hidden rows count towards the limit too, as the keys are gathered before the filter
            // is looked at.
            if (keys.size() == kListShapes) {
                return listRows_;
            }
            keys.push_back(key);
            list->samples.push_back(i);
        }
        shapeOf[i] = static_cast<uint8_t>(std::find(keys.begin(), keys.end(), key) - keys.begin());
    }
    // A table without rows still gets one column, so the shape count is never 0.
    const uint32_t shapes = std::max<uint32_t>(1, static_cast<uint32_t>(keys.size()));
    list->shapes = shapes;
    list->before.assign((rows_.size() + 1) * shapes, 0);
    for (uint32_t i = 0; i < rows_.size(); ++i) {
        // Each row's line of counts starts as a copy of the line before it, then its own shape
        // goes up by one if it is shown. Shapes A, B, A, all shown, give 0 0, 1 0, 1 1, 2 1.
        const size_t at = size_t{i} * shapes;
        std::copy_n(list->before.begin() + static_cast<std::ptrdiff_t>(at), shapes,
                    list->before.begin() + static_cast<std::ptrdiff_t>(at + shapes));
        if (ShownInMap(i)) {
            ++list->before[at + shapes + shapeOf[i]];
        }
    }
    listRows_ = std::move(list);
    return listRows_;
}

XpRect BbUIRowTable::GetRowRectIn(const BbUIGridGeometry& geometry, uint32_t index) const {
    XpPoint slot;
    // The sizer outlives the geometry it came with, so places in an earlier geometry can still be
    // computed after Materialize.
    if (sizer_ == nullptr || !geometry.SlotOf(index, slot)) {
        return rows_[index].rect;
    }
    const int32_t edge = geometry.GetEdge();
    const XpPoint cell = sizer_(rows_[index].contents.get(), edge);
    // Half of the leftover width goes to the left: with an edge of 100 and a picture cell 80 wide,
    // (108 - 80) / 2 puts it 14 right of the slot.
    const int32_t left = slot.x + (edge + 8 - cell.x) / 2;
    const int32_t top = geometry.IsTopAligned() ? slot.y : slot.y + (edge + 8 - cell.y) / 2;
    // A row filtered out is collapsed to its left edge.
    const int32_t right = geometry.IsShown(index) ? left + cell.x : left;
    return XpRect(left, top, right, top + cell.y);
}

XpRect BbUIRowTable::GetRowRect(uint32_t index) const {
    return hasGeometry_ ? GetRowRectIn(geometry_, index) : rows_[index].rect;
}

uint8_t BbUIRowTable::GetRowOpacity(uint32_t index) const {
    if (hasGeometry_ && geometry_.Holds(index)) {
        return geometry_.IsShown(index) ? 255 : 0;
    }
    return rows_[index].opacity;
}

int32_t BbUIRowTable::GetRowCaption(uint32_t index) const {
    XpPoint slot;
    if (!hasGeometry_ || !geometry_.SlotOf(index, slot)) {
        return rows_[index].captionOffset;
    }
    if (geometry_.IsTopAligned()) {
        return geometry_.GetFixedCaption();
    }
    // The offset is measured from the picture's bottom, so captions line up whatever the picture's
    // height. With slot.y 200 and base 130, a bottom of 310 gives 20 and one of 322 gives 8, both
    // ending at 330.
    return slot.y + geometry_.GetCaptionBase() - GetRowRect(index).bottom;
}

int64_t BbUIRowTable::RowAt(const XpPoint& point) const {
    if (!hasGeometry_) {
        return -1;
    }
    const int64_t row = geometry_.RowAt(point);
    // A slot past the last row counts as no row.
    return row < static_cast<int64_t>(rows_.size()) ? row : -1;
}

void BbUIRowTable::Materialize() {
    if (!hasGeometry_) {
        return;
    }
    for (uint32_t i = 0; i < rows_.size(); ++i) {
        XpPoint slot;
        if (!geometry_.SlotOf(i, slot)) {
            // A row the geometry has no slot for keeps the place already stored in it.
            continue;
        }
        BbUIRow& row = rows_[i];
        row.rect = GetRowRect(i);
        row.opacity = GetRowOpacity(i);
        row.captionOffset = static_cast<int16_t>(GetRowCaption(i));
    }
    // Cleared only after the loop, because the getters used in it take their values from the
    // geometry only while this is set.
    hasGeometry_ = false;
}

int64_t BbUIRowTable::CountFilteredOut() {
    const BbUIObjectVector& children = GetChildVector();
    if (!filteredKnown_) {
        // Only rows without an object go into the stored count; those with one are added below on
        // each call. Three filtered rows without objects and one filtered object give 4, with 3
        // stored.
        filteredOut_ = 0;
        for (uint32_t i = 0; i < rows_.size(); ++i) {
            filteredOut_ += !children[i] && (rows_[i].flags & BbUIFlag::kFilteredOut) != 0 ? 1 : 0;
        }
        filteredKnown_ = true;
    }
    // The objects' flags change on the objects themselves: they are read now.
    int64_t count = filteredOut_;
    for (const uint32_t i : GetObjectIndexes()) {
        count += children[i] && !children[i]->IsVisible() ? 1 : 0;
    }
    return count;
}

bool BbUIRowTable::HasRowsKeepingObjects() {
    // Looking only at rows with objects is enough, as the table sets keepsObject just where it has
    // an object at hand, and it spares a walk over all the rows.
    for (const uint32_t i : GetObjectIndexes()) {
        if (rows_[i].keepsObject) {
            return true;
        }
    }
    return false;
}
