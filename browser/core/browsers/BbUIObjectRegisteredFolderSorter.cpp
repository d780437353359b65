/*
 * Orders and groups registered folders through two templates, SortFolders and GroupFolders, that
 * run over either folder buttons or indexes of contents nodes. A small keys object supplies the
 * title and dates for the item type, so Sort, Group and OrderContents follow one set of rules.
 * Grouping by date fills buckets, lets a year or month builder make the groups and number the
 * members, and then sorts the items by group number and key. Those numbers refer to positions
 * before the sort, so the steps cannot be swapped.
 */
#include "browser/core/browsers/BbUIObjectRegisteredFolderSorter.h"

#include <vector>

#include "browser/core/BbProperty.h"
#include "browser/core/BbUIObjectSort.h"
#include "browser/core/browsers/BbUIGroupBuilders.h"
#include "browser/view/BbUIObjectButton.h"
#include "browser/view/BbUIObjectGroup.h"

namespace {

// The keys of the folder buttons being ordered; an object other than a folder button has empty
// keys.
struct BbUIFolderButtonKeys {
    static const BbUIObjectButtonRegisteredFolder* FolderOf(const XpSharedPtr<BbUIObject>& object) {
        // Null for a null object as well as for one of another type, so the callers below need one
        // test for both.
        return dynamic_cast<const BbUIObjectButtonRegisteredFolder*>(object.get());
    }
    XpStringT Title(const XpSharedPtr<BbUIObject>& object) const {
        const BbUIObjectButtonRegisteredFolder* folder = FolderOf(object);
        return folder != nullptr ? folder->GetLabel() : XpStringT();
    }
    XpDateTime Updated(const XpSharedPtr<BbUIObject>& object) const {
        const BbUIObjectButtonRegisteredFolder* folder = FolderOf(object);
        return folder != nullptr ? folder->GetUpdateDate() : XpDateTime();
    }
    XpDateTime Created(const XpSharedPtr<BbUIObject>& object) const {
        const BbUIObjectButtonRegisteredFolder* folder = FolderOf(object);
        return folder != nullptr ? folder->GetCreateDate() : XpDateTime();
    }
};

// The same of folder contents named by their index, which a button takes from its contents: the
// title is the file name, the dates the modified and created ones; a null node has empty keys.
struct BbUIFolderContentsKeys {
    // A reference, so the vector has to outlive the keys object; OrderContents makes one on its
    // stack for a single call.
    const std::vector<BbContents*>& contents;
    XpStringT Title(int32_t index) const {
        // The index is not checked here; OrderContents supplies the values 0 to size - 1.
        BbContents* folder = contents[static_cast<size_t>(index)];
        return folder != nullptr ? folder->GetFileName() : XpStringT();
    }
    XpDateTime Updated(int32_t index) const {
        const BbContents* folder = contents[static_cast<size_t>(index)];
        return folder != nullptr ? folder->GetModifiedDateTime() : XpDateTime();
    }
    XpDateTime Created(int32_t index) const {
        const BbContents* folder = contents[static_cast<size_t>(index)];
        return folder != nullptr ? folder->GetCreatedDateTime() : XpDateTime();
    }
};

// Year x 65536, or (year x 256 + month) x 256; 0 for a date that is not valid.
int32_t DateBucket(bool byMonth, const XpDateTime& date) {
    int year = 0;
    int month = 0;
    if (!date.GetParts(&year, &month, nullptr, nullptr, nullptr, nullptr)) {
        return 0;
    }
    // May 2024 gives (2024 x 256 + 5) x 256 = 132646144 by month and 2024 x 65536 = 132644864 by
    // year. The month fits in its byte, so number order is date order, and the low byte, the place
    // of the day, stays 0.
    return byMonth ? (year * 256 + month) * 256 : year * 65536;
}

// Sort over buttons or over indexes of contents.
template <typename Items, typename Keys>
int32_t SortFolders(Items& objects, const Keys& keys, const BbSortSpec& sortOrder) {
    const int32_t key = sortOrder.key;
    if (key == kBbPropertyFileName) {
        std::vector<BbUIObjectSorterNameRecord> records;
        records.reserve(objects.size());
        for (size_t i = 0; i < objects.size(); ++i) {
            // The record keeps the position the item has before sorting, which still ties the key
            // to its item once the records change places.
            records.push_back({static_cast<int32_t>(i), keys.Title(objects[i])});
        }
        BbUIObjectSortByName(sortOrder.ascending, objects, records);
        return 0;
    }
    if (key == kBbPropertyModifiedDateTime || key == kBbPropertyCreatedDateTime) {
        std::vector<BbUIObjectSorterDateRecord> records;
        records.reserve(objects.size());
        for (size_t i = 0; i < objects.size(); ++i) {
            records.push_back({static_cast<int32_t>(i), key == kBbPropertyModifiedDateTime
                                                            ? keys.Updated(objects[i])
                                                            : keys.Created(objects[i])});
        }
        BbUIObjectSortByDate(sortOrder.ascending, objects, records);
        return 0;
    }
    // The three handled keys have returned by now, so this is never 0: a sort key of 0x40008 gives
    // 0x30004. The items have not been touched.
    return key - kBbPropertyCreatedDateTime;
}

// Group over buttons or over indexes of contents.
template <typename Items, typename Keys>
void GroupFolders(Items& objects, const Keys& keys, const BbSortSpec& sortOrder,
                  BbUIObjectVector& groups, const BbSortSpec& groupOrder) {
    const int32_t groupKey = groupOrder.key;
    const bool byUpdate =
        groupKey == kBbGroupKeyModifiedYear || groupKey == kBbGroupKeyModifiedMonth;
    const bool byCreate = groupKey == kBbGroupKeyCreatedYear || groupKey == kBbGroupKeyCreatedMonth;
    // Any other group key means one group over everything. That group is made even for no objects,
    // with a count of 0, where the date path would leave groups empty.
    if (!byUpdate && !byCreate) {
        (void)SortFolders(objects, keys, sortOrder);
        // The previous grouping is replaced, not added to.
        groups.clear();
        XpSharedPtr<BbUIObjectGroup> all = XpMakeShared<BbUIObjectGroup>();
        all->SetFirstIndex(0);
        all->SetCount(static_cast<int32_t>(objects.size()));
        groups.push_back(XpSharedPtr<BbUIObject>(all));
        return;
    }
    const bool byMonth =
        groupKey == kBbGroupKeyModifiedMonth || groupKey == kBbGroupKeyCreatedMonth;
    BbUIGroupNumberMap buckets;
    for (size_t i = 0; i < objects.size(); ++i) {
        const XpDateTime date = byUpdate ? keys.Updated(objects[i]) : keys.Created(objects[i]);
        // Indexes are added in rising order, so each bucket lists its members in their present
        // order. Folders without a valid date meet in bucket 0, the smallest key.
        buckets[DateBucket(byMonth, date)].push_back(static_cast<int32_t>(i));
    }
    // Each index sits in exactly one bucket, so the builder overwrites each of these zeros.
    std::vector<int32_t> memberGroups(objects.size(), 0);
    if (byMonth) {
        // The sort direction, not the group direction, drives the numbering, and the in-group sort
        // below gets the same flag. With a descending sort the first group carries the highest
        // number, so the two flags have to stay equal for the items to match the groups' first
        // indexes.
        BbUIGroupByMonth(groupOrder.ascending, sortOrder.ascending, buckets, groups, memberGroups);
    } else {
        BbUIGroupByYear(groupOrder.ascending, sortOrder.ascending, buckets, groups, memberGroups);
    }

    // Inside the groups by the sort key; other keys keep the buttons' order in each group.
    const int32_t sortKey = sortOrder.key;
    if (sortKey == kBbPropertyFileName) {
        std::vector<BbUIObjectSorterGroupRecord<XpStringT>> records;
        records.reserve(objects.size());
        for (size_t i = 0; i < objects.size(); ++i) {
            records.push_back({static_cast<int32_t>(i), memberGroups[i], keys.Title(objects[i])});
        }
        BbUIObjectSortInGroupsA(sortOrder.ascending, objects, records);
        return;
    }
    // A year key and a month key choose the same records here: they carry the whole date, not its
    // bucket, so folders within one month can still be told apart.
    const bool sortByUpdate =
        sortKey == kBbGroupKeyModifiedYear || sortKey == kBbGroupKeyModifiedMonth;
    const bool sortByCreate =
        sortKey == kBbGroupKeyCreatedYear || sortKey == kBbGroupKeyCreatedMonth;
    if (sortByUpdate || sortByCreate) {
        std::vector<BbUIObjectSorterGroupRecord<XpDateTime>> records;
        records.reserve(objects.size());
        for (size_t i = 0; i < objects.size(); ++i) {
            records.push_back({static_cast<int32_t>(i), memberGroups[i],
                               sortByUpdate ? keys.Updated(objects[i]) : keys.Created(objects[i])});
        }
        BbUIObjectSortInGroupsD(sortOrder.ascending, objects, records);
        return;
    }
    std::vector<BbUIObjectSorterGroupRecord<int32_t>> records;
    records.reserve(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        // A constant key leaves the group number as the only thing in which the records' keys
        // differ.
        records.push_back({static_cast<int32_t>(i), memberGroups[i], 0});
    }
    BbUIObjectSortInGroupsF(sortOrder.ascending, objects, records);
}

}  // namespace

BbUIObjectRegisteredFolderSorter::~BbUIObjectRegisteredFolderSorter() = default;

std::unique_ptr<IBbUIObjectSorter> BbUIObjectRegisteredFolderSorter::Clone() const {
    return std::make_unique<BbUIObjectRegisteredFolderSorter>();
}

int32_t BbUIObjectRegisteredFolderSorter::Sort(BbUIObjectVector& objects,
                                               const BbSortSpec& sortOrder) {
    return SortFolders(objects, BbUIFolderButtonKeys{}, sortOrder);
}

void BbUIObjectRegisteredFolderSorter::Group(BbUIObjectVector& objects, const BbSortSpec& sortOrder,
                                             BbUIObjectVector& groups,
                                             const BbSortSpec& groupOrder) {
    GroupFolders(objects, BbUIFolderButtonKeys{}, sortOrder, groups, groupOrder);
}

bool BbUIObjectRegisteredFolderSorter::OrderContents(const std::vector<BbContents*>& contents,
                                                     const BbSortSpec& sortOrder,
                                                     const BbSortSpec* groupOrder,
                                                     BbUIObjectVector& groups,
                                                     std::vector<int32_t>& order) {
    // Starts as 0, 1, 2 ... and is then permuted, so that order[p] names the contents node for
    // position p. The contents vector itself is not reordered.
    order.resize(contents.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<int32_t>(i);
    }
    const BbUIFolderContentsKeys keys{contents};
    // Without a group order, groups is left as it came. An unsupported sort key leaves the
    // starting order in place and the result is still true.
    if (groupOrder != nullptr) {
        GroupFolders(order, keys, sortOrder, groups, *groupOrder);
    } else {
        (void)SortFolders(order, keys, sortOrder);
    }
    return true;
}
