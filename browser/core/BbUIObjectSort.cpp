#include "browser/core/BbUIObjectSort.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/XpPathFunctions.h"

namespace {

// Sorts stably by `less` (ascending) or by the reversed relation (descending), then moves each
// object to its record's place.
template <typename Record, typename Less>
void SortAndRebuild(bool ascending, BbUIObjectVector& objects, std::vector<Record>& records,
                    Less less) {
    if (ascending) {
        std::stable_sort(records.begin(), records.end(), less);
    } else {
        std::stable_sort(records.begin(), records.end(),
                         [&less](const Record& a, const Record& b) { return less(b, a); });
    }
    BbUIObjectVector sorted;
    sorted.reserve(records.size());
    for (const Record& record : records) {
        sorted.push_back(std::move(objects[static_cast<size_t>(record.index)]));
    }
    objects.swap(sorted);
}

bool TextLess(const XpStringT& a, const XpStringT& b) {
    return a.Compare(b.GetCStr()) < 0;
}

// (group, key) in lexicographic order, the keys by `less`.
template <typename Key, typename Less>
void SortInGroups(bool ascending, BbUIObjectVector& objects,
                  std::vector<BbUIObjectSorterGroupRecord<Key>>& records, Less less) {
    using Record = BbUIObjectSorterGroupRecord<Key>;
    SortAndRebuild(ascending, objects, records, [&less](const Record& a, const Record& b) {
        if (a.group != b.group) {
            return a.group < b.group;
        }
        return less(a.key, b.key);
    });
}

// A record with the name replaced by its logical sort key: the keys are made once per object,
// so the sort compares bytes instead of collating every pair of names.
struct KeyedNameRecord {
    int32_t index;
    int32_t group;
    std::string key;
};

// The records keyed in their order, or false when a key could not be made (no collator): the
// caller then sorts by the pairwise comparison, which gives the same order.
template <typename Record, typename Text, typename Group>
bool MakeKeyedRecords(const std::vector<Record>& records, Text text, Group group,
                      std::vector<KeyedNameRecord>* keyed) {
    keyed->resize(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        KeyedNameRecord& record = (*keyed)[i];
        record.index = records[i].index;
        record.group = group(records[i]);
        if (!XpStrLogicalSortKey(text(records[i]), &record.key)) {
            return false;
        }
    }
    return true;
}

template <typename Key>
bool Less(const Key& a, const Key& b) {
    return a < b;
}

}  // namespace

void BbUIObjectSortByName(bool ascending, BbUIObjectVector& objects,
                          std::vector<BbUIObjectSorterNameRecord>& records) {
    std::vector<KeyedNameRecord> keyed;
    if (MakeKeyedRecords(
            records, [](const BbUIObjectSorterNameRecord& r) -> const XpStringT& { return r.text; },
            [](const BbUIObjectSorterNameRecord&) { return int32_t{0}; }, &keyed)) {
        SortAndRebuild(
            ascending, objects, keyed,
            [](const KeyedNameRecord& a, const KeyedNameRecord& b) { return a.key < b.key; });
        return;
    }
    SortAndRebuild(ascending, objects, records,
                   [](const BbUIObjectSorterNameRecord& a, const BbUIObjectSorterNameRecord& b) {
                       return BbUILogicalLess(a.text, b.text);
                   });
}

void BbUIObjectSortBySize(bool ascending, BbUIObjectVector& objects,
                          std::vector<BbUIObjectSorterSizeRecord>& records) {
    SortAndRebuild(ascending, objects, records,
                   [](const BbUIObjectSorterSizeRecord& a, const BbUIObjectSorterSizeRecord& b) {
                       return a.size < b.size;
                   });
}

void BbUIObjectSortByText(bool ascending, BbUIObjectVector& objects,
                          std::vector<BbUIObjectSorterNameRecord>& records) {
    SortAndRebuild(ascending, objects, records,
                   [](const BbUIObjectSorterNameRecord& a, const BbUIObjectSorterNameRecord& b) {
                       return TextLess(a.text, b.text);
                   });
}

void BbUIObjectSortByDate(bool ascending, BbUIObjectVector& objects,
                          std::vector<BbUIObjectSorterDateRecord>& records) {
    SortAndRebuild(ascending, objects, records,
                   [](const BbUIObjectSorterDateRecord& a, const BbUIObjectSorterDateRecord& b) {
                       return a.date < b.date;
                   });
}

void BbUIObjectSortByNumber(bool ascending, BbUIObjectVector& objects,
                            std::vector<BbUIObjectSorterNumberRecord>& records) {
    SortAndRebuild(ascending, objects, records,
                   [](const BbUIObjectSorterNumberRecord& a,
                      const BbUIObjectSorterNumberRecord& b) { return a.number < b.number; });
}

void BbUIObjectSortInGroupsA(bool ascending, BbUIObjectVector& objects,
                             std::vector<BbUIObjectSorterGroupRecord<XpStringT>>& records) {
    using Record = BbUIObjectSorterGroupRecord<XpStringT>;
    std::vector<KeyedNameRecord> keyed;
    if (MakeKeyedRecords(
            records, [](const Record& r) -> const XpStringT& { return r.key; },
            [](const Record& r) { return r.group; }, &keyed)) {
        SortAndRebuild(ascending, objects, keyed,
                       [](const KeyedNameRecord& a, const KeyedNameRecord& b) {
                           if (a.group != b.group) {
                               return a.group < b.group;
                           }
                           return a.key < b.key;
                       });
        return;
    }
    SortInGroups(ascending, objects, records, BbUILogicalLess);
}

void BbUIObjectSortInGroupsB(bool ascending, BbUIObjectVector& objects,
                             std::vector<BbUIObjectSorterGroupRecord<int64_t>>& records) {
    SortInGroups(ascending, objects, records, Less<int64_t>);
}

void BbUIObjectSortInGroupsC(bool ascending, BbUIObjectVector& objects,
                             std::vector<BbUIObjectSorterGroupRecord<XpStringT>>& records) {
    SortInGroups(ascending, objects, records, TextLess);
}

void BbUIObjectSortInGroupsD(bool ascending, BbUIObjectVector& objects,
                             std::vector<BbUIObjectSorterGroupRecord<XpDateTime>>& records) {
    SortInGroups(ascending, objects, records, Less<XpDateTime>);
}

void BbUIObjectSortInGroupsE(bool ascending, BbUIObjectVector& objects,
                             std::vector<BbUIObjectSorterGroupRecord<double>>& records) {
    SortInGroups(ascending, objects, records, Less<double>);
}

void BbUIObjectSortInGroupsF(bool ascending, BbUIObjectVector& objects,
                             std::vector<BbUIObjectSorterGroupRecord<int32_t>>& records) {
    SortInGroups(ascending, objects, records, Less<int32_t>);
}

XpStringT BbUIGetParentFolderName(const XpStringT& path) {
    const int32_t last = path.ReverseFindChar(u'/');
    if (last < 0) {
        return path;
    }
    const XpStringT folder = path.Left(last);
    const int32_t before = folder.ReverseFindChar(u'/');
    if (before < 0) {
        // One "/": the file lies directly in the root (or below a relative folder).
        return last == 0 ? XpStringT(u"/") : folder;
    }
    return folder.Mid(before + 1, last - before - 1);
}

bool BbUILogicalLess(const XpStringT& a, const XpStringT& b) {
    return XpStrCmpLogical(a, b) < 0;
}

bool BbUINoCaseLess(const XpStringT& a, const XpStringT& b) {
    return a.CompareNoCase(b.GetCStr()) < 0;
}

bool BbUIDateOrder(bool ascending, const XpDateTime& a, const XpDateTime& b) {
    return ascending ? a < b : a > b;
}
