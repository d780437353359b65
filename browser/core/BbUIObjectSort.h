// The sorting helpers of the UI object sorters (BbUIObjectSorter,
// BbUIObjectRegisteredFolderSorter): records that pair an object's index with its key, computed
// once before sorting, and helpers that sort the records stably and rebuild the objects vector in
// the records' order; with them the comparisons of names, texts and dates and the folder name of a
// file. A sort is stable in both directions: descending orders by the reversed relation, so equal
// keys keep their order. The helpers reach the objects only through their shared pointers (the view
// engine's UI object types are named by declaration only). Safe from any thread on vectors the
// caller owns.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "browser/core/IBbUIObjectSorter.h"
#include "platform/XpDateTime.h"
#include "platform/XpStringT.h"

// An object's position in the objects vector with its key.
struct BbUIObjectSorterNameRecord {
    int32_t index;
    XpStringT text;
};
struct BbUIObjectSorterSizeRecord {
    int32_t index;
    int64_t size;
};
struct BbUIObjectSorterDateRecord {
    int32_t index;
    XpDateTime date;
};
struct BbUIObjectSorterNumberRecord {
    int32_t index;
    double number;
};
// The same with the number of the object's group, which orders before the key.
template <typename Key>
struct BbUIObjectSorterGroupRecord {
    int32_t index;
    int32_t group;
    Key key;
};

// The indexes of a list that keeps no object for most of its entries, in the place of its
// objects: a sort makes it the indexes at the records' indexes, so that an order begun as
// 0, 1, 2, ... ends as the entries' indexes in the sorted order.
using BbUIObjectOrder = std::vector<int32_t>;

// Each sorts the records (one per object, each index once) and makes `objects` (a
// BbUIObjectVector or a BbUIObjectOrder) the objects at the records' indexes in record order.
// Ascending orders by "less", descending by "greater". By name: BbUILogicalLess. By text: code-unit
// order (case-sensitive). By date: XpDateTime's order.
template <typename Items>
void BbUIObjectSortByName(bool ascending, Items& objects,
                          std::vector<BbUIObjectSorterNameRecord>& records);
// The same by the name `nameOf` gives of the entry at an index below `count`: each name is let go
// once its collation key is made, so the names of a long list are never all held at once.
// `nameOf` is called from several threads at once.
template <typename Items>
void BbUIObjectSortByNameOf(bool ascending, Items& objects, size_t count,
                            const std::function<XpStringT(size_t)>& nameOf);
template <typename Items>
void BbUIObjectSortBySize(bool ascending, Items& objects,
                          std::vector<BbUIObjectSorterSizeRecord>& records);
template <typename Items>
void BbUIObjectSortByText(bool ascending, Items& objects,
                          std::vector<BbUIObjectSorterNameRecord>& records);
template <typename Items>
void BbUIObjectSortByDate(bool ascending, Items& objects,
                          std::vector<BbUIObjectSorterDateRecord>& records);
template <typename Items>
void BbUIObjectSortByNumber(bool ascending, Items& objects,
                            std::vector<BbUIObjectSorterNumberRecord>& records);
// The same over (group number, key): ascending orders both upward, descending both downward.
// A: names (BbUILogicalLess), B: sizes, C: texts (code-unit order), D: dates, E: doubles,
// F: integers.
template <typename Items>
void BbUIObjectSortInGroupsA(bool ascending, Items& objects,
                             std::vector<BbUIObjectSorterGroupRecord<XpStringT>>& records);
template <typename Items>
void BbUIObjectSortInGroupsB(bool ascending, Items& objects,
                             std::vector<BbUIObjectSorterGroupRecord<int64_t>>& records);
template <typename Items>
void BbUIObjectSortInGroupsC(bool ascending, Items& objects,
                             std::vector<BbUIObjectSorterGroupRecord<XpStringT>>& records);
template <typename Items>
void BbUIObjectSortInGroupsD(bool ascending, Items& objects,
                             std::vector<BbUIObjectSorterGroupRecord<XpDateTime>>& records);
template <typename Items>
void BbUIObjectSortInGroupsE(bool ascending, Items& objects,
                             std::vector<BbUIObjectSorterGroupRecord<double>>& records);
template <typename Items>
void BbUIObjectSortInGroupsF(bool ascending, Items& objects,
                             std::vector<BbUIObjectSorterGroupRecord<int32_t>>& records);

// The name of the folder that holds a file: the text between the last two "/" of the path; "/"
// for a file directly in the root; the text before the only "/" of a relative path; a path
// without "/" unchanged.
XpStringT BbUIGetParentFolderName(const XpStringT& path);
// XpStrCmpLogical(a, b) < 0: digit runs by value, letters without regard to case.
bool BbUILogicalLess(const XpStringT& a, const XpStringT& b);
// Case-insensitive (Unicode case folding) comparison < 0.
bool BbUINoCaseLess(const XpStringT& a, const XpStringT& b);
// Ascending: a before b; descending: a after b.
bool BbUIDateOrder(bool ascending, const XpDateTime& a, const XpDateTime& b);

// The two text orders as comparison objects, for ordered maps.
struct BbUILogicalLessFn {
    bool operator()(const XpStringT& a, const XpStringT& b) const { return BbUILogicalLess(a, b); }
};
struct BbUINoCaseLessFn {
    bool operator()(const XpStringT& a, const XpStringT& b) const { return BbUINoCaseLess(a, b); }
};
