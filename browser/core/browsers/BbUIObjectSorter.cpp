/*
 * Sorts and groups contents objects by a property key, or computes the order of a plain list of
 * contents. Objects are first reduced to a vector of contents pointers, from which the keys are
 * read, mostly into records that carry each item's position. Sorting passes them to the sort
 * helper for their key type. Grouping puts each item in a bucket, lets a builder make the groups,
 * copies the group numbers into the records and only then sorts. Items, contents and records must
 * line up by index until that last step.
 */
#include "browser/core/browsers/BbUIObjectSorter.h"

#include <algorithm>
#include <type_traits>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/core/BbContentsPropertyHelper.h"
#include "browser/core/BbProperty.h"
#include "browser/core/BbUIGroupTitles.h"
#include "browser/core/BbUIObjectSort.h"
#include "browser/core/browsers/BbUIGroupBuilders.h"
#include "browser/core/browsers/BbUIObjectRegisteredFolderSorter.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIObjectGroup.h"
#include "browser/view/BbUIObjectSorters.h"
#include "platform/XpPath.h"

namespace {

// How a sort key is read and compared.
enum class KeyKind {
    kNumber,        // the property's number, 0.0 without it
    kTaken,         // the date taken
    kDate,          // the property's date-time, the empty date without it
    kExposureBias,  // the property's number, -1000.0 without it
    kName,          // the file name, in logical order
    kFileType,      // the file type's name, by code unit
    kModified,      // the modification date
    kSize,          // the file size
    kRanking,       // the ranking
    kText,          // the property's text, empty without it
};

// Sorting with and without groups both choose their path by this kind, so a new kind needs a case
// in SortItems and in WithGroupRecords. Neither switch has a default branch; a kind left out would
// leave the items unsorted.
KeyKind KindOf(int32_t key) {
    switch (key) {
        case kBbPropertyFNumber:
        case kBbPropertyIsoSpeed:
        case kBbPropertyExposureTime:
        case kBbPropertyFocalLength:
        case kBbPropertyImageSize:
            return KeyKind::kNumber;
        case kBbPropertyDateTaken:
            return KeyKind::kTaken;
        case kBbPropertyDateDigitized:
            return KeyKind::kDate;
        case kBbPropertyExposureBias:
            return KeyKind::kExposureBias;
        case kBbPropertyFileName:
            return KeyKind::kName;
        case kBbPropertyFileType:
            return KeyKind::kFileType;
        case kBbPropertyModifiedDateTime:
            return KeyKind::kModified;
        case kBbPropertyFileSize:
            return KeyKind::kSize;
        case kBbPropertyRanking:
            return KeyKind::kRanking;
        // Unlisted keys are read as text, so a property that holds numbers is compared by its
        // characters unless it gets a case above.
        default:
            return KeyKind::kText;
    }
}

// The contents an object shows; null for objects that show none. The object keeps it alive.
BbContents* ContentsOf(const XpSharedPtr<BbUIObject>& object) {
    // The object's own answer: a virtual call, where a dynamic_cast would walk the type
    // information of each of a hundred thousand objects.
    const BbUIObjectContents* shown = object ? object->AsContents() : nullptr;
    return shown != nullptr ? shown->GetContentsPointer() : nullptr;
}

// The contents of every object, read once.
std::vector<BbContents*> ContentsOfAll(const BbUIObjectVector& objects) {
    std::vector<BbContents*> contents;
    contents.reserve(objects.size());
    for (const XpSharedPtr<BbUIObject>& object : objects) {
        // Objects without contents add a null instead of being left out, so that contents[i]
        // belongs to objects[i] throughout.
        contents.push_back(ContentsOf(object));
    }
    return contents;
}

double NumberKey(int32_t key, BbContents* c, double missing) {
    if (c == nullptr) {
        return missing;
    }
    const XpSharedPtr<BbPropertyBase> property = c->GetProperty(key);
    return property ? property->GetDouble() : missing;
}

XpDateTime DateKey(int32_t key, BbContents* c) {
    if (c == nullptr) {
        return XpDateTime();
    }
    const XpSharedPtr<BbPropertyBase> property = c->GetProperty(key);
    return property ? property->GetDateTime() : XpDateTime();
}

XpStringT TextKey(int32_t key, BbContents* c) {
    if (c == nullptr) {
        return XpStringT();
    }
    const XpSharedPtr<BbPropertyBase> property = c->GetProperty(key);
    return property ? property->GetText() : XpStringT();
}

XpStringT FileTypeKey(BbContents* c) {
    if (c == nullptr) {
        return XpStringT();
    }
    return BbContentsPropertyHelper::GetFileTypeName(c->GetFileType(), c->GetFilePath());
}

// One record per object: its index and its key (`read` of the index and the contents), read in
// one pass over the contents.
template <typename Record, typename Read>
std::vector<Record> Records(const std::vector<BbContents*>& contents, Read read) {
    std::vector<Record> records;
    records.reserve(contents.size());
    for (size_t i = 0; i < contents.size(); ++i) {
        // The position before sorting is stored with the key, so a record can be traced to its
        // item after the records move. The braces need a record type whose members are the index
        // and the key, in that order.
        records.push_back({static_cast<int32_t>(i), read(i, contents[i])});
    }
    return records;
}

// The same with room for the object's group number (0 until the groups are made).
template <typename Key, typename Read>
std::vector<BbUIObjectSorterGroupRecord<Key>> GroupRecords(const std::vector<BbContents*>& contents,
                                                           Read read) {
    std::vector<BbUIObjectSorterGroupRecord<Key>> records;
    records.reserve(contents.size());
    for (size_t i = 0; i < contents.size(); ++i) {
        records.push_back({static_cast<int32_t>(i), 0, read(i, contents[i])});
    }
    return records;
}

// The unused index gives these readers the signature that Records and GroupRecords call. Null
// contents give the empty date, empty text, size 0 or ranking 0.
XpDateTime TakenKey(size_t, BbContents* c) {
    return c != nullptr ? c->GetOriginalDateTime() : XpDateTime();
}
XpDateTime ModifiedKey(size_t, BbContents* c) {
    return c != nullptr ? c->GetModifiedDateTime() : XpDateTime();
}
XpStringT NameKey(size_t, BbContents* c) {
    return c != nullptr ? c->GetFileName() : XpStringT();
}
int64_t SizeKey(size_t, BbContents* c) {
    return c != nullptr ? c->GetFileSize() : 0;
}
BbRanking RankingKey(size_t, BbContents* c) {
    return c != nullptr ? c->GetRanking() : 0;
}

// Orders the items (the objects, or the order of a list without them) by the sort key of their
// contents.
template <typename Items>
void SortItems(Items& objects, const std::vector<BbContents*>& contents, const BbSortSpec& order) {
    // contents has to hold one entry per item in the items' present order, since the records take
    // their indexes from it.
    const int32_t key = order.key;
    const bool up = order.ascending;
    switch (KindOf(key)) {
        case KeyKind::kNumber:
        case KeyKind::kExposureBias: {
            // An exposure bias of 0.0 is an ordinary value and negative ones occur, so a missing
            // bias is put at -1000.0, well below them, where it does not mix with real values. The
            // other number keys use 0.0 for a missing property.
            const double missing = KindOf(key) == KeyKind::kNumber ? 0.0 : -1000.0;
            auto records = Records<BbUIObjectSorterNumberRecord>(
                contents,
                [key, missing](size_t, BbContents* c) { return NumberKey(key, c, missing); });
            BbUIObjectSortByNumber(up, objects, records);
            break;
        }
        case KeyKind::kRanking: {
            // The ranking goes through the number sort as a double here; with groups it stays an
            // int32_t and has its own helper.
            auto records = Records<BbUIObjectSorterNumberRecord>(
                contents, [](size_t i, BbContents* c) { return double(RankingKey(i, c)); });
            BbUIObjectSortByNumber(up, objects, records);
            break;
        }
        case KeyKind::kTaken:
        case KeyKind::kModified:
        case KeyKind::kDate: {
            const KeyKind kind = KindOf(key);
            auto records =
                Records<BbUIObjectSorterDateRecord>(contents, [kind, key](size_t i, BbContents* c) {
                    return kind == KeyKind::kTaken      ? TakenKey(i, c)
                           : kind == KeyKind::kModified ? ModifiedKey(i, c)
                                                        : DateKey(key, c);
                });
            BbUIObjectSortByDate(up, objects, records);
            break;
        }
        // No records are built in this case: the sort fetches each name by index, so contents must
        // stay unchanged until the call returns.
        case KeyKind::kName: {
            // The names are asked of the contents (nodes, safe from any thread) by the sort's
            // keying threads.
            BbUIObjectSortByNameOf(up, objects, contents.size(),
                                   [&contents](size_t i) { return NameKey(i, contents[i]); });
            break;
        }
        case KeyKind::kFileType:
        case KeyKind::kText: {
            const KeyKind kind = KindOf(key);
            auto records =
                Records<BbUIObjectSorterNameRecord>(contents, [kind, key](size_t, BbContents* c) {
                    return kind == KeyKind::kFileType ? FileTypeKey(c) : TextKey(key, c);
                });
            BbUIObjectSortByText(up, objects, records);
            break;
        }
        case KeyKind::kSize: {
            auto records = Records<BbUIObjectSorterSizeRecord>(contents, SizeKey);
            BbUIObjectSortBySize(up, objects, records);
            break;
        }
    }
}

// Reads the sort key of every object into records with room for the group numbers and calls
// `use`(records, helper) with the in-group helper that sorts them.
template <typename Use>
void WithGroupRecords(const std::vector<BbContents*>& contents, int32_t key, Use&& use) {
    // The record type depends on the key, so the records cannot be returned as one type. use has
    // to be generic, is compiled for each record type, and runs while records is still alive in
    // its case.
    switch (KindOf(key)) {
        case KeyKind::kNumber:
        case KeyKind::kExposureBias: {
            // The same values as in SortItems; if the two differed, items without the property
            // would be placed differently once grouping is switched on.
            const double missing = KindOf(key) == KeyKind::kNumber ? 0.0 : -1000.0;
            auto records = GroupRecords<double>(contents, [key, missing](size_t, BbContents* c) {
                return NumberKey(key, c, missing);
            });
            // The helper is handed over without being run, because the group numbers in the
            // records are still 0 at this point.
            use(records, [](bool up, auto& items, auto& keyed) {
                BbUIObjectSortInGroupsE(up, items, keyed);
            });
            break;
        }
        case KeyKind::kRanking: {
            auto records = GroupRecords<int32_t>(contents, RankingKey);
            use(records, [](bool up, auto& items, auto& keyed) {
                BbUIObjectSortInGroupsF(up, items, keyed);
            });
            break;
        }
        case KeyKind::kTaken:
        case KeyKind::kModified:
        case KeyKind::kDate: {
            const KeyKind kind = KindOf(key);
            auto records = GroupRecords<XpDateTime>(contents, [kind, key](size_t i, BbContents* c) {
                return kind == KeyKind::kTaken      ? TakenKey(i, c)
                       : kind == KeyKind::kModified ? ModifiedKey(i, c)
                                                    : DateKey(key, c);
            });
            use(records, [](bool up, auto& items, auto& keyed) {
                BbUIObjectSortInGroupsD(up, items, keyed);
            });
            break;
        }
        // With groups the names are read into records up front on the calling thread, where
        // SortItems lets the sort ask for them.
        case KeyKind::kName: {
            auto records = GroupRecords<XpStringT>(contents, NameKey);
            use(records, [](bool up, auto& items, auto& keyed) {
                BbUIObjectSortInGroupsA(up, items, keyed);
            });
            break;
        }
        case KeyKind::kFileType:
        case KeyKind::kText: {
            const KeyKind kind = KindOf(key);
            auto records = GroupRecords<XpStringT>(contents, [kind, key](size_t, BbContents* c) {
                return kind == KeyKind::kFileType ? FileTypeKey(c) : TextKey(key, c);
            });
            use(records, [](bool up, auto& items, auto& keyed) {
                BbUIObjectSortInGroupsC(up, items, keyed);
            });
            break;
        }
        case KeyKind::kSize: {
            auto records = GroupRecords<int64_t>(contents, SizeKey);
            use(records, [](bool up, auto& items, auto& keyed) {
                BbUIObjectSortInGroupsB(up, items, keyed);
            });
            break;
        }
    }
}

// The date bucket of a group key: year x 65536 (+ month x 256 (+ day)); 0 for a date that is
// not valid.
int32_t DateBucket(int32_t groupKey, const XpDateTime& date) {
    int year = 0;
    int month = 0;
    int day = 0;
    if (!date.GetParts(&year, &month, &day, nullptr, nullptr, nullptr)) {
        return 0;
    }
    // 17 May 2024 gives 132644864 + 1280 + 17 = 132646161 by day; the month key drops the 17 and
    // the year key drops the 1280 too. Month and day each fit in a byte, so number order is date
    // order, and the 0 of an invalid date comes before the real dates.
    switch (groupKey) {
        case kBbGroupKeyYear:
            return year * 65536;
        case kBbGroupKeyMonth:
            return (year * 256 + month) * 256;
        default:
            return year * 65536 + month * 256 + day;
    }
}

int32_t ImageSizeBucket(BbContents* c) {
    XpPointTemplate<int32_t> size;
    if (c == nullptr || !c->GetImageSize(&size)) {
        return kBbUIGroupUnknownBucket;
    }
    // Rounds to the nearest megapixel: 6000 x 4000 gives 24500000 / 1000000 = 24, 4032 x 3024
    // gives 12692768 / 1000000 = 12, and 640 x 480 gives 0. The factors are widened before
    // multiplying because 50000 x 50000 no longer fits in a signed 32-bit number.
    const int64_t megapixels =
        (static_cast<int64_t>(size.x) * static_cast<int64_t>(size.y) + 500000) / 1000000;
    // Images at or above the largest listed size share one bucket, and the cap makes the result
    // fit the narrower type.
    return static_cast<int32_t>(std::min<int64_t>(megapixels, kBbUIGroupLargestImageSize));
}

BbUICameraKey CameraKey(BbContents* c) {
    const XpStringT make = c != nullptr ? c->GetMake() : XpStringT();
    const XpStringT model = c != nullptr ? c->GetModel() : XpStringT();
    // The flag, not the text, marks the unknown camera, so a real camera that happens to have the
    // same text keeps its own group.
    if (make.IsEmpty() && model.IsEmpty()) {
        return {BbUIGroupUnknownCameraText(), true};
    }
    // Avoids naming the maker twice: make Abc with model Abc 100 gives Abc 100. Make Abc Co with
    // the same model gives Abc Co Abc 100, because the whole make has to match, case included.
    // Starting at 0, substr accepts a model shorter than the make and the comparison then fails.
    if (!make.IsEmpty() &&
        model.GetView().substr(0, static_cast<size_t>(make.GetLength())) == make.GetView()) {
        return {model, false};
    }
    return {make + u" " + model, false};
}

XpStringT FolderPathKey(BbContents* c) {
    XpStringT folder = XpPathGetDirectory(c != nullptr ? c->GetFilePath() : XpStringT());
    // Keeps the key from depending on whether the directory part ended in a separator.
    XpPathRemoveTrailingSeparator(folder);
    return folder;
}

// The buckets of every object by `bucket`, in a map of the given kind.
template <typename Map, typename Bucket>
Map Buckets(const std::vector<BbContents*>& contents, Map map, Bucket bucket) {
    // The map arrives by value because its comparator can carry state, as the folder-path maps do
    // with their kind of date. Members are appended in rising index order, and a key exists only
    // if some item has it, so no group is empty.
    for (size_t i = 0; i < contents.size(); ++i) {
        map[bucket(i, contents[i])].push_back(static_cast<int32_t>(i));
    }
    return map;
}

// The groups of the group key: each object's bucket, then the key's builder. `taken` gives an
// object's date taken.
template <typename Taken>
void MakeGroups(const BbSortSpec& groupOrder, bool numberUp,
                const std::vector<BbContents*>& contents, const Taken& taken,
                BbUIObjectVector& groups, std::vector<int32_t>& memberGroups) {
    // keyUp sets the order of the groups, while numberUp is the sort direction and sets only how
    // they are numbered. Exchanging them would break the match between the group numbers and the
    // final sort.
    const bool keyUp = groupOrder.ascending;
    const int32_t key = groupOrder.key;
    switch (key) {
        case kBbPropertyFileSize: {
            // BbUIGroupByFileSize takes its titles from a table of the same function, which is
            // what makes these bucket indexes and the titles correspond. Null contents count as 0
            // bytes.
            const BbUIGroupFileSizeTable table = BbUIGroupFileSizeTitle();
            BbUIGroupByFileSize(keyUp, numberUp,
                                Buckets(contents, BbUIGroupNumberMap(),
                                        [&table](size_t, BbContents* c) {
                                            return BbUIObjectSorterFindBucket(
                                                table, c != nullptr ? c->GetFileSize() : 0);
                                        }),
                                groups, memberGroups);
            break;
        }
        case kBbPropertyImageSize:
            BbUIGroupByImageSize(keyUp, numberUp,
                                 Buckets(contents, BbUIGroupNumberMap(),
                                         [](size_t, BbContents* c) { return ImageSizeBucket(c); }),
                                 groups, memberGroups);
            break;
        // The folder's name alone is the key, so files from two folders of the same name meet in
        // one group.
        case kBbGroupKeyFolderName:
            BbUIGroupByFolder(keyUp, numberUp,
                              Buckets(contents, BbUIGroupFolderNameMap(),
                                      [](size_t, BbContents* c) {
                                          return BbUIGetParentFolderName(
                                              c != nullptr ? c->GetFilePath() : XpStringT());
                                      }),
                              groups, memberGroups);
            break;
        // This case and the next use the same path key. The date kind given to the comparator and
        // the builder called have to be changed together, or the titles would show a different
        // date from the one that orders the groups.
        case kBbGroupKeyFolderPath:
            BbUIGroupByFolderPath(
                keyUp, numberUp,
                Buckets(contents,
                        BbUIGroupFolderPathMap(BbUIFolderCompare(BbUIFolderDate::kModification)),
                        [](size_t, BbContents* c) { return FolderPathKey(c); }),
                groups, memberGroups);
            break;
        case kBbGroupKeyFolderPath2:
            BbUIGroupByFolderPath2(
                keyUp, numberUp,
                Buckets(contents,
                        BbUIGroupFolderPathMap(BbUIFolderCompare(BbUIFolderDate::kCreation)),
                        [](size_t, BbContents* c) { return FolderPathKey(c); }),
                groups, memberGroups);
            break;
        case kBbGroupKeyYear:
        case kBbGroupKeyMonth:
        case kBbGroupKeyDay: {
            // The index is passed on to taken because GroupItems may answer from its records
            // instead of asking the contents again.
            const BbUIGroupNumberMap dates = Buckets(
                contents, BbUIGroupNumberMap(),
                [key, &taken](size_t i, BbContents* c) { return DateBucket(key, taken(i, c)); });
            if (key == kBbGroupKeyYear) {
                BbUIGroupByYear(keyUp, numberUp, dates, groups, memberGroups);
            } else if (key == kBbGroupKeyMonth) {
                BbUIGroupByMonth(keyUp, numberUp, dates, groups, memberGroups);
            } else {
                BbUIGroupByDay(keyUp, numberUp, dates, groups, memberGroups);
            }
            break;
        }
        case kBbGroupKeyCamera:
            BbUIGroupByCamera(keyUp, numberUp,
                              Buckets(contents, BbUIGroupCameraMap(),
                                      [](size_t, BbContents* c) { return CameraKey(c); }),
                              groups, memberGroups);
            break;
        case kBbGroupKeyRanking:
            BbUIGroupByRanking(keyUp, numberUp,
                               Buckets(contents, BbUIGroupNumberMap(),
                                       [](size_t, BbContents* c) {
                                           return c != nullptr ? c->GetRanking() : BbRanking{0};
                                       }),
                               groups, memberGroups);
            break;
        // Names that differ only in case share a group here, though SortItems compares them by
        // code unit.
        case kBbPropertyFileType:
            BbUIGroupByFileType(keyUp, numberUp,
                                Buckets(contents, BbUIGroupTextMap(),
                                        [](size_t, BbContents* c) { return FileTypeKey(c); }),
                                groups, memberGroups);
            break;
        // Other properties are grouped by their text, and items without the property meet under
        // the empty text. The file-type builder serves here because it uses the key text itself as
        // the title.
        default:
            BbUIGroupByFileType(keyUp, numberUp,
                                Buckets(contents, BbUIGroupTextMap(),
                                        [key](size_t, BbContents* c) { return TextKey(key, c); }),
                                groups, memberGroups);
            break;
    }
}

}  // namespace

BbUIObjectSorter::~BbUIObjectSorter() = default;

std::unique_ptr<IBbUIObjectSorter> BbUIObjectSorter::Clone() const {
    return std::make_unique<BbUIObjectSorter>();
}

int32_t BbUIObjectSorter::Sort(BbUIObjectVector& objects, const BbSortSpec& sortOrder) {
    // The contents pointers are collected before any object moves. Unlisted keys sort as text, so
    // no key is refused and the result is 0 for all of them.
    SortItems(objects, ContentsOfAll(objects), sortOrder);
    return 0;
}

namespace {

// Group over the contents, the items (objects or an order) rebuilt in the grouped order.
template <typename Items>
void GroupItems(Items& objects, const std::vector<BbContents*>& contents,
                const BbSortSpec& sortOrder, BbUIObjectVector& groups,
                const BbSortSpec& groupOrder) {
    // Key 0 means no grouping: a single group, given no title here, spans all items and is made
    // even for an empty list.
    if (groupOrder.key == 0) {
        SortItems(objects, contents, sortOrder);
        groups.clear();
        XpSharedPtr<BbUIObjectGroup> all = XpMakeShared<BbUIObjectGroup>();
        all->SetFirstIndex(0);
        all->SetCount(static_cast<int32_t>(contents.size()));
        groups.push_back(XpSharedPtr<BbUIObject>(all));
        return;
    }
    // The keys are read first, the groups are made next and the sort comes last, because the taken
    // lambda relies on records[i] belonging to contents[i].
    WithGroupRecords(contents, sortOrder.key, [&](auto& records, auto sortInGroups) {
        // The dates taken of the date groups: the records' keys when they are those dates, so
        // that each content is read once.
        const bool keysAreTaken = KindOf(sortOrder.key) == KeyKind::kTaken;
        const auto taken = [&records, keysAreTaken](size_t i, BbContents* c) -> XpDateTime {
            // The compile-time test is needed because the record keys may be texts or numbers,
            // which are not the return type. The run-time test then tells dates taken from other
            // dates, such as modification dates, that have the same key type.
            if constexpr (std::is_same_v<decltype(records[0].key), XpDateTime>) {
                if (keysAreTaken) {
                    return records[i].key;
                }
            }
            return TakenKey(i, c);
        };
        std::vector<int32_t> memberGroups(contents.size(), 0);
        MakeGroups(groupOrder, sortOrder.ascending, contents, taken, groups, memberGroups);
        for (auto& record : records) {
            // Looked up through the stored index, the same number with which the buckets were
            // filled.
            record.group = memberGroups[static_cast<size_t>(record.index)];
        }
        // The same direction went to MakeGroups for the numbering. With three groups and a
        // descending sort, the first group carries number 2, so ordering from high to low puts its
        // items at the front, where its first index of 0 expects them.
        sortInGroups(sortOrder.ascending, objects, records);
    });
}

}  // namespace

void BbUIObjectSorter::Group(BbUIObjectVector& objects, const BbSortSpec& sortOrder,
                             BbUIObjectVector& groups, const BbSortSpec& groupOrder) {
    GroupItems(objects, ContentsOfAll(objects), sortOrder, groups, groupOrder);
}

bool BbUIObjectSorter::OrderContents(const std::vector<BbContents*>& contents,
                                     const BbSortSpec& sortOrder, const BbSortSpec* groupOrder,
                                     BbUIObjectVector& groups, std::vector<int32_t>& order) {
    // order begins as 0, 1, 2 ... and is rearranged in place of objects, so no UI objects are
    // needed. Afterwards order[p] is the index in contents of the item at position p.
    order.resize(contents.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<int32_t>(i);
    }
    // groups is written only when there is a group order; otherwise the caller's vector is left
    // alone.
    if (groupOrder != nullptr) {
        GroupItems(order, contents, sortOrder, groups, *groupOrder);
    } else {
        SortItems(order, contents, sortOrder);
    }
    return true;
}

void BbInstallUIObjectSorters() {
    // Stateless: one instance of each serves every clone.
    static const BbUIObjectSorter contents;
    // Static storage keeps both sorters alive after this function returns, as Install is given
    // their addresses. Later calls pass the same two instances.
    static const BbUIObjectRegisteredFolderSorter folders;
    BbUIObjectSorters::Install(&contents, &folders);
}
