/*
 * Stores a tree as a flat depth-first array in which the subtree of row i is the range from i up
 * to its end, so a whole subtree is skipped in one jump. Adding, erasing or changing a fold marks
 * the cached list of shown rows stale, and GetShown rebuilds it on the next request. Erasing
 * shifts the indexes of later rows, so an index kept across RemoveLocation may mean another row.
 */
#include "browser/view/BbUIFolderRows.h"

#include <algorithm>

int32_t BbUIFolderRows::Add(int32_t parent, BbUIFolderRow row) {
    const auto index = static_cast<int32_t>(rows_.size());
    row.parent = parent;
    row.depth = parent < 0 ? 0 : static_cast<uint16_t>(rows_[parent].depth + 1);
    row.end = index + 1;
    rows_.push_back(std::move(row));
    // Each ancestor's subtree now reaches past the new row. With A at 0 and its child B at 1,
    // adding C below A makes A's end 3 and leaves B's at 2.
    for (int32_t p = parent; p >= 0; p = rows_[p].parent) {
        rows_[p].end = index + 1;
    }
    shownKnown_ = false;
    return index;
}

void BbUIFolderRows::Clear() {
    rows_.clear();
    shown_.clear();
    shownKnown_ = false;
}

int32_t BbUIFolderRows::ChildAt(int32_t parent, int32_t n) const {
    int32_t child = parent < 0 ? 0 : parent + 1;
    const int32_t end = parent < 0 ? GetCount() : rows_[parent].end;
    // A child's end is the index of its next sibling, so its descendants are passed over
    // uncounted.
    for (; child < end; child = rows_[child].end) {
        if (n-- == 0) {
            return child;
        }
    }
    return -1;
}

void BbUIFolderRows::SetFolded(int32_t index, bool folded) {
    if (rows_[index].folded != folded) {
        rows_[index].folded = folded;
        shownKnown_ = false;
    }
}

bool BbUIFolderRows::UnfoldAncestors(int32_t index) {
    bool changed = false;
    for (int32_t p = rows_[index].parent; p >= 0; p = rows_[p].parent) {
        changed = changed || rows_[p].folded;
        SetFolded(p, false);
    }
    return changed;
}

std::vector<XpStringT> BbUIFolderRows::GetFoldedPaths() const {
    std::vector<XpStringT> paths;
    for (const BbUIFolderRow& row : rows_) {
        if (row.folded && !row.path.IsEmpty()) {
            paths.push_back(row.path);
        }
    }
    return paths;
}

const std::vector<int32_t>& BbUIFolderRows::GetShown() const {
    if (!shownKnown_) {
        shown_.clear();
        for (int32_t i = 0; i < GetCount();) {
            shown_.push_back(i);
            // A folded row is itself shown but its subtree is skipped: if row 0 is folded with end
            // 3, the list goes from 0 straight to 3.
            i = rows_[i].folded ? rows_[i].end : i + 1;
        }
        shownKnown_ = true;
    }
    return shown_;
}

int32_t BbUIFolderRows::ShownPosition(int32_t index) const {
    const std::vector<int32_t>& shown = GetShown();
    // The shown indexes ascend, which the binary search relies on.
    const auto it = std::lower_bound(shown.begin(), shown.end(), index);
    return it != shown.end() && *it == index ? static_cast<int32_t>(it - shown.begin()) : -1;
}

int32_t BbUIFolderRows::IndexOfLocation(const XpStringT& location) const {
    if (location.IsEmpty()) {
        return -1;
    }
    for (int32_t i = 0; i < GetCount(); ++i) {
        if (!rows_[i].location.IsEmpty() &&
            rows_[i].location.CompareNoCase(location.GetCStr()) == 0) {
            return i;
        }
    }
    return -1;
}

// An offset of 0 returns the row itself, with or without a location.
int32_t BbUIFolderRows::StepWithLocation(int32_t index, int32_t offset) const {
    const int32_t step = offset < 0 ? -1 : 1;
    int32_t left = offset < 0 ? -offset : offset;
    int32_t i = index;
    while (left > 0) {
        i += step;
        if (i < 0 || i >= GetCount()) {
            return -1;
        }
        if (!rows_[i].location.IsEmpty()) {
            --left;
        }
    }
    return i;
}

// The row must have no children, as their parent index would not be adjusted. Parents and ends
// that lie past the row drop by one to follow the shift.
void BbUIFolderRows::Erase(int32_t index) {
    rows_.erase(rows_.begin() + index);
    for (BbUIFolderRow& row : rows_) {
        if (row.parent > index) {
            --row.parent;
        }
        if (row.end > index) {
            --row.end;
        }
    }
    shownKnown_ = false;
}

bool BbUIFolderRows::RemoveLocation(const XpStringT& location) {
    const int32_t index = IndexOfLocation(location);
    if (index < 0) {
        return false;
    }
    if (HasChildren(index)) {
        rows_[index].location = XpStringT();
        rows_[index].contents = XpSharedPtr<BbContents>();
        return true;
    }
    // Read before Erase removes the row. A parent lies before its child, so its index stays valid
    // afterwards.
    int32_t parent = rows_[index].parent;
    Erase(index);
    while (parent >= 0 && rows_[parent].location.IsEmpty() && !HasChildren(parent)) {
        const int32_t above = rows_[parent].parent;
        Erase(parent);
        parent = above;
    }
    return true;
}
