/*
 * Keeps two vectors in step: entry i of rows_ belongs to child i of the base's child vector, which
 * is null while the entry has no button. Adding, removing, clearing and ordering change both
 * together, or an index would mean a different folder in each. Selection is read from the button
 * while there is one and otherwise from the entry.
 */
#include "browser/view/BbUIFolderListRows.h"

BbUIFolderListRows::BbUIFolderListRows(std::unique_ptr<IBbUIObjectSorter> sorter)
    : BbUIObjectCompositeWithGroups(std::move(sorter)) {}

BbUIFolderListRows::~BbUIFolderListRows() = default;

void BbUIFolderListRows::AddRow(BbUIFolderListRow row, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= rows_.size()) {
        rows_.push_back(std::move(row));
        // The null child holds the entry's place until SetObject fills it.
        BbUIObjectCompositeWithGroups::AddChild(XpSharedPtr<BbUIObject>());
        return;
    }
    rows_.insert(rows_.begin() + index, std::move(row));
    BbUIObjectCompositeWithGroups::InsertChild(XpSharedPtr<BbUIObject>(), index);
}

void BbUIFolderListRows::RemoveRowAt(uint32_t index) {
    rows_.erase(rows_.begin() + index);
    BbUIObjectCompositeWithGroups::RemoveChildAt(index);
}

void BbUIFolderListRows::RemoveAll() {
    rows_.clear();
    BbUIObjectCompositeWithGroups::RemoveAll();
}

void BbUIFolderListRows::SortChildren(const BbSortSpec* spec) {
    Order(spec, nullptr);
}

// Without a group spec nothing is ordered, not even by `spec`.
void BbUIFolderListRows::GroupChildren(const BbSortSpec* spec, const BbSortSpec* groupSpec) {
    if (groupSpec != nullptr) {
        Order(spec, groupSpec);
    }
}

void BbUIFolderListRows::Order(const BbSortSpec* spec, const BbSortSpec* groupSpec) {
    IBbUIObjectSorter* sorter = GetSorter();
    if (spec == nullptr || sorter == nullptr) {
        return;
    }
    // A sort with the stored group key groups again, as the base's does.
    const BbSortSpec storedGroup = GetGroupSpec();
    const BbSortSpec* group =
        groupSpec != nullptr ? groupSpec : (storedGroup.key != 0 ? &storedGroup : nullptr);
    std::vector<BbContents*> contents;
    contents.reserve(rows_.size());
    for (const BbUIFolderListRow& row : rows_) {
        contents.push_back(row.contents.get());
    }
    std::vector<int32_t> order;
    // A refusal or an order of the wrong length leaves entries and buttons in their places, and
    // MarkGrouped is not called.
    if (!sorter->OrderContents(contents, *spec, group, GetGroups()->GetChildVector(), order) ||
        order.size() != rows_.size()) {
        return;
    }
    if (group != nullptr) {
        MarkGrouped(*group);
    }
    std::vector<BbUIFolderListRow> rows;
    BbUIObjectVector children;
    rows.reserve(rows_.size());
    children.reserve(rows_.size());
    BbUIObjectVector& current = GetChildVector();
    // order[i] is the old index of what goes to place i: {2, 0, 1} turns A, B, C into C, A, B.
    // Entries are moved out, so each old index must occur exactly once.
    for (const int32_t from : order) {
        rows.push_back(std::move(rows_[static_cast<size_t>(from)]));
        children.push_back(std::move(current[static_cast<size_t>(from)]));
    }
    rows_ = std::move(rows);
    current = std::move(children);
}

bool BbUIFolderListRows::IsRowSelected(uint32_t index) const {
    const BbUIObject* object = GetObjectAt(index);
    return object != nullptr ? object->IsSelected() : rows_[index].selected;
}

// The entry's flag is written even when a button exists; DropObject later overwrites it with the
// button's state.
void BbUIFolderListRows::SetRowSelected(uint32_t index, bool selected) {
    rows_[index].selected = selected;
    if (BbUIObject* object = GetObjectAt(index)) {
        object->SetSelected(selected);
    }
}

void BbUIFolderListRows::SetObject(uint32_t index, const XpSharedPtr<BbUIObject>& object) {
    GetChildVector()[index] = object;
}

void BbUIFolderListRows::DropObject(uint32_t index) {
    XpSharedPtr<BbUIObject>& object = GetChildVector()[index];
    if (object) {
        // The button's state may have changed since the entry's flag was set, so it is copied back
        // before the reference goes.
        rows_[index].selected = object->IsSelected();
        object = XpSharedPtr<BbUIObject>();
    }
}

int64_t BbUIFolderListRows::IndexOfLocation(const XpStringT& location) const {
    if (location.IsEmpty()) {
        return -1;
    }
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].location.CompareNoCase(location.GetCStr()) == 0) {
            return static_cast<int64_t>(i);
        }
    }
    return -1;
}

int64_t BbUIFolderListRows::CountObjects() const {
    int64_t count = 0;
    for (const XpSharedPtr<BbUIObject>& child : GetChildVector()) {
        count += child ? 1 : 0;
    }
    return count;
}
