#include "browser/core/BbUIObjectSort.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/XpPathFunctions.h"

namespace {

// Gathers the objects in the records' order by swaps into a vector of copies of one empty
// pointer: no object's use count is touched (a copy or a move of each object would add and drop
// a use on every object's counter, a cache miss each), and the gathers do not wait on each other
// as a walk along the permutation's cycles would. Only the one empty pointer's counter counts.
template <typename Record>
void Rebuild(BbUIObjectVector& objects, const std::vector<Record>& records) {
    const XpSharedPtr<BbUIObject> none;
    BbUIObjectVector sorted(records.size(), none);
    for (size_t i = 0; i < records.size(); ++i) {
        sorted[i].Swap(objects[static_cast<size_t>(records[i].index)]);
    }
    objects.swap(sorted);
}

// The same for a list that keeps indexes instead of objects.
template <typename Record>
void Rebuild(BbUIObjectOrder& order, const std::vector<Record>& records) {
    BbUIObjectOrder sorted(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        sorted[i] = order[static_cast<size_t>(records[i].index)];
    }
    order.swap(sorted);
}

// Sorts stably by `less` (ascending) or by the reversed relation (descending), then rebuilds.
template <typename Items, typename Record, typename Less>
void SortAndRebuild(bool ascending, Items& objects, std::vector<Record>& records, Less less) {
    if (ascending) {
        std::stable_sort(records.begin(), records.end(), less);
    } else {
        std::stable_sort(records.begin(), records.end(),
                         [&less](const Record& a, const Record& b) { return less(b, a); });
    }
    Rebuild(objects, records);
}

bool TextLess(const XpStringT& a, const XpStringT& b) {
    return a.Compare(b.GetCStr()) < 0;
}

// (group, key) in lexicographic order, the keys by `less`.
template <typename Items, typename Key, typename Less>
void SortInGroups(bool ascending, Items& objects,
                  std::vector<BbUIObjectSorterGroupRecord<Key>>& records, Less less) {
    using Record = BbUIObjectSorterGroupRecord<Key>;
    SortAndRebuild(ascending, objects, records, [&less](const Record& a, const Record& b) {
        if (a.group != b.group) {
            return a.group < b.group;
        }
        return less(a.key, b.key);
    });
}

// The collation keys of one keying part, packed into blocks that never move (the records point
// into them): a key of its own string per name would cost a block and a string's head each.
class KeyArena {
  public:
    const char* Add(std::string_view key) {
        if (blocks_.empty() || used_ + key.size() > blockSize_) {
            blockSize_ = std::max(kBlockBytes, key.size());
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(blockSize_));
            used_ = 0;
        }
        char* at = blocks_.back().get() + used_;
        std::copy(key.begin(), key.end(), at);
        used_ += key.size();
        return at;
    }

  private:
    static constexpr size_t kBlockBytes = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t used_ = 0;
    size_t blockSize_ = 0;
};

// A record with the name replaced by its logical sort key: the keys are made once per object,
// so the sort compares bytes instead of collating every pair of names.
struct KeyedNameRecord {
    const char* key;
    uint32_t length;
    int32_t index;
    int32_t group;
    // The record's place before the sort: records of equal keys keep their order by it, so the
    // sort needs no buffer of records to be stable.
    uint32_t place;
    std::string_view Key() const { return {key, length}; }
};

// The keyed records of a list with the arenas that hold their keys.
struct KeyedNames {
    std::vector<KeyedNameRecord> records;
    std::vector<KeyArena> arenas;
};

// The records below this count per part are keyed on the calling thread alone.
constexpr size_t kKeysPerPart = 2048;
constexpr size_t kMostKeyParts = 4;

// The records keyed in their order, or false when a key could not be made (no collator): the
// caller then sorts by the pairwise comparison, which gives the same order. A collation key costs
// about a microsecond, so a long list is keyed in up to four parts side by side (the collator is
// shared read-only, which is safe); each part writes only its own records and its own arena.
// `describe` sets the index and group of keyed record i of `count` and gives its text.
template <typename Describe>
bool MakeKeyed(size_t count, Describe describe, KeyedNames* keyed) {
    keyed->records.resize(count);
    const size_t parts = std::clamp<size_t>(count / kKeysPerPart, 1, kMostKeyParts);
    keyed->arenas.resize(parts);
    const auto keyRange = [&describe, keyed](size_t part, size_t begin, size_t end) {
        std::string key;
        KeyArena& arena = keyed->arenas[part];
        for (size_t i = begin; i < end; ++i) {
            KeyedNameRecord& record = keyed->records[i];
            if (!XpStrLogicalSortKey(describe(i, record), &key)) {
                return false;
            }
            record.key = arena.Add(key);
            record.length = static_cast<uint32_t>(key.size());
            record.place = static_cast<uint32_t>(i);
        }
        return true;
    };
    if (parts == 1) {
        return keyRange(0, 0, count);
    }
    const size_t step = (count + parts - 1) / parts;
    std::atomic<bool> keyedAll{true};
    {
        std::vector<std::jthread> helpers;
        for (size_t part = 1; part < parts; ++part) {
            const size_t begin = part * step;
            const size_t end = std::min(count, begin + step);
            helpers.emplace_back([&keyRange, &keyedAll, part, begin, end] {
                if (!keyRange(part, begin, end)) {
                    keyedAll.store(false);
                }
            });
        }
        if (!keyRange(0, 0, step)) {
            keyedAll.store(false);
        }
    }
    return keyedAll.load();
}

template <typename Record, typename Text, typename Group>
bool MakeKeyedRecords(const std::vector<Record>& records, Text text, Group group,
                      KeyedNames* keyed) {
    return MakeKeyed(
        records.size(),
        [&records, &text, &group](size_t i, KeyedNameRecord& record) -> const XpStringT& {
            record.index = records[i].index;
            record.group = group(records[i]);
            return text(records[i]);
        },
        keyed);
}

// Sorts the keyed records by (group, key), both upward or both downward, records of equal group
// and key in their places' order (the stable order), then rebuilds; the keys are let go.
template <typename Items>
void SortKeyedAndRebuild(bool ascending, Items& objects, KeyedNames& keyed) {
    const auto compare = [](const KeyedNameRecord& a, const KeyedNameRecord& b) {
        if (a.group != b.group) {
            return a.group < b.group ? -1 : 1;
        }
        return a.Key().compare(b.Key());
    };
    if (ascending) {
        std::sort(keyed.records.begin(), keyed.records.end(),
                  [&compare](const KeyedNameRecord& a, const KeyedNameRecord& b) {
                      const int order = compare(a, b);
                      return order != 0 ? order < 0 : a.place < b.place;
                  });
    } else {
        std::sort(keyed.records.begin(), keyed.records.end(),
                  [&compare](const KeyedNameRecord& a, const KeyedNameRecord& b) {
                      const int order = compare(a, b);
                      return order != 0 ? order > 0 : a.place < b.place;
                  });
    }
    keyed.arenas = std::vector<KeyArena>();
    Rebuild(objects, keyed.records);
}

// A record with the date replaced by its linear value, whose order as a number is the dates'
// order: the sort moves 16 bytes and compares numbers instead of converting both dates at every
// comparison.
struct KeyedDateRecord {
    double key;
    int32_t index;
    int32_t group;
};

// Sorts the keyed dates by key, upward or downward, equal keys in their index order (so the order
// is the stable one; the sort that needs no buffer is the faster).
void SortDates(bool ascending, std::vector<KeyedDateRecord>::iterator begin,
               std::vector<KeyedDateRecord>::iterator end) {
    if (ascending) {
        std::sort(begin, end, [](const KeyedDateRecord& a, const KeyedDateRecord& b) {
            return a.key != b.key ? a.key < b.key : a.index < b.index;
        });
    } else {
        std::sort(begin, end, [](const KeyedDateRecord& a, const KeyedDateRecord& b) {
            return a.key != b.key ? a.key > b.key : a.index < b.index;
        });
    }
}

// Orders the keyed dates by (group, key), both upward or both downward, then rebuilds. The
// records are first dealt out to their groups in group order (the group numbers are the groups'
// places, a narrow range), then each group's run is sorted by itself: small sorts that stay in
// the cache, instead of one sort of all records by both fields.
template <typename Items>
void SortDatesAndRebuild(bool ascending, Items& objects, std::vector<KeyedDateRecord>& keyed) {
    int32_t low = 0;
    int32_t high = 0;
    for (size_t i = 0; i < keyed.size(); ++i) {
        low = i == 0 ? keyed[i].group : std::min(low, keyed[i].group);
        high = i == 0 ? keyed[i].group : std::max(high, keyed[i].group);
    }
    const int64_t span = int64_t{high} - int64_t{low} + 1;
    if (span <= 1 || span > static_cast<int64_t>(keyed.size())) {
        if (span <= 1) {
            SortDates(ascending, keyed.begin(), keyed.end());
        } else {
            std::sort(keyed.begin(), keyed.end(),
                      [ascending](const KeyedDateRecord& a, const KeyedDateRecord& b) {
                          if (a.group != b.group) {
                              return ascending ? a.group < b.group : a.group > b.group;
                          }
                          if (a.key != b.key) {
                              return ascending ? a.key < b.key : a.key > b.key;
                          }
                          return a.index < b.index;
                      });
        }
        Rebuild(objects, keyed);
        return;
    }
    // The place of a group among the groups in the asked order.
    const auto place = [ascending, low, high](int32_t group) {
        return static_cast<size_t>(ascending ? group - low : high - group);
    };
    std::vector<size_t> starts(static_cast<size_t>(span) + 1, 0);
    for (const KeyedDateRecord& record : keyed) {
        ++starts[place(record.group) + 1];
    }
    for (size_t g = 1; g < starts.size(); ++g) {
        starts[g] += starts[g - 1];
    }
    std::vector<KeyedDateRecord> dealt(keyed.size());
    std::vector<size_t> next(starts.begin(), starts.end() - 1);
    for (const KeyedDateRecord& record : keyed) {
        dealt[next[place(record.group)]++] = record;
    }
    for (size_t g = 0; g + 1 < starts.size(); ++g) {
        const auto begin = dealt.begin() + static_cast<std::ptrdiff_t>(starts[g]);
        const auto end = dealt.begin() + static_cast<std::ptrdiff_t>(starts[g + 1]);
        SortDates(ascending, begin, end);
    }
    Rebuild(objects, dealt);
}

template <typename Record, typename Date, typename Group>
std::vector<KeyedDateRecord> MakeKeyedDates(const std::vector<Record>& records, Date date,
                                            Group group) {
    std::vector<KeyedDateRecord> keyed(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        keyed[i] = {date(records[i]).GetLinearValue(), records[i].index, group(records[i])};
    }
    return keyed;
}

template <typename Key>
bool Less(const Key& a, const Key& b) {
    return a < b;
}

}  // namespace

template <typename Items>
void BbUIObjectSortByName(bool ascending, Items& objects,
                          std::vector<BbUIObjectSorterNameRecord>& records) {
    KeyedNames keyed;
    if (MakeKeyedRecords(
            records, [](const BbUIObjectSorterNameRecord& r) -> const XpStringT& { return r.text; },
            [](const BbUIObjectSorterNameRecord&) { return int32_t{0}; }, &keyed)) {
        SortKeyedAndRebuild(ascending, objects, keyed);
        return;
    }
    SortAndRebuild(ascending, objects, records,
                   [](const BbUIObjectSorterNameRecord& a, const BbUIObjectSorterNameRecord& b) {
                       return BbUILogicalLess(a.text, b.text);
                   });
}

template <typename Items>
void BbUIObjectSortByNameOf(bool ascending, Items& objects, size_t count,
                            const std::function<XpStringT(size_t)>& nameOf) {
    KeyedNames keyed;
    if (MakeKeyed(
            count,
            [&nameOf](size_t i, KeyedNameRecord& record) {
                record.index = static_cast<int32_t>(i);
                record.group = 0;
                return nameOf(i);
            },
            &keyed)) {
        SortKeyedAndRebuild(ascending, objects, keyed);
        return;
    }
    keyed = KeyedNames();
    std::vector<BbUIObjectSorterNameRecord> records;
    records.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        records.push_back({static_cast<int32_t>(i), nameOf(i)});
    }
    BbUIObjectSortByName(ascending, objects, records);
}

template <typename Items>
void BbUIObjectSortBySize(bool ascending, Items& objects,
                          std::vector<BbUIObjectSorterSizeRecord>& records) {
    SortAndRebuild(ascending, objects, records,
                   [](const BbUIObjectSorterSizeRecord& a, const BbUIObjectSorterSizeRecord& b) {
                       return a.size < b.size;
                   });
}

template <typename Items>
void BbUIObjectSortByText(bool ascending, Items& objects,
                          std::vector<BbUIObjectSorterNameRecord>& records) {
    SortAndRebuild(ascending, objects, records,
                   [](const BbUIObjectSorterNameRecord& a, const BbUIObjectSorterNameRecord& b) {
                       return TextLess(a.text, b.text);
                   });
}

template <typename Items>
void BbUIObjectSortByDate(bool ascending, Items& objects,
                          std::vector<BbUIObjectSorterDateRecord>& records) {
    std::vector<KeyedDateRecord> keyed = MakeKeyedDates(
        records, [](const BbUIObjectSorterDateRecord& r) -> const XpDateTime& { return r.date; },
        [](const BbUIObjectSorterDateRecord&) { return int32_t{0}; });
    SortDatesAndRebuild(ascending, objects, keyed);
}

template <typename Items>
void BbUIObjectSortByNumber(bool ascending, Items& objects,
                            std::vector<BbUIObjectSorterNumberRecord>& records) {
    SortAndRebuild(ascending, objects, records,
                   [](const BbUIObjectSorterNumberRecord& a,
                      const BbUIObjectSorterNumberRecord& b) { return a.number < b.number; });
}

template <typename Items>
void BbUIObjectSortInGroupsA(bool ascending, Items& objects,
                             std::vector<BbUIObjectSorterGroupRecord<XpStringT>>& records) {
    using Record = BbUIObjectSorterGroupRecord<XpStringT>;
    KeyedNames keyed;
    if (MakeKeyedRecords(
            records, [](const Record& r) -> const XpStringT& { return r.key; },
            [](const Record& r) { return r.group; }, &keyed)) {
        SortKeyedAndRebuild(ascending, objects, keyed);
        return;
    }
    SortInGroups(ascending, objects, records, BbUILogicalLess);
}

template <typename Items>
void BbUIObjectSortInGroupsB(bool ascending, Items& objects,
                             std::vector<BbUIObjectSorterGroupRecord<int64_t>>& records) {
    SortInGroups(ascending, objects, records, Less<int64_t>);
}

template <typename Items>
void BbUIObjectSortInGroupsC(bool ascending, Items& objects,
                             std::vector<BbUIObjectSorterGroupRecord<XpStringT>>& records) {
    SortInGroups(ascending, objects, records, TextLess);
}

template <typename Items>
void BbUIObjectSortInGroupsD(bool ascending, Items& objects,
                             std::vector<BbUIObjectSorterGroupRecord<XpDateTime>>& records) {
    using Record = BbUIObjectSorterGroupRecord<XpDateTime>;
    std::vector<KeyedDateRecord> keyed = MakeKeyedDates(
        records, [](const Record& r) -> const XpDateTime& { return r.key; },
        [](const Record& r) { return r.group; });
    SortDatesAndRebuild(ascending, objects, keyed);
}

template <typename Items>
void BbUIObjectSortInGroupsE(bool ascending, Items& objects,
                             std::vector<BbUIObjectSorterGroupRecord<double>>& records) {
    SortInGroups(ascending, objects, records, Less<double>);
}

template <typename Items>
void BbUIObjectSortInGroupsF(bool ascending, Items& objects,
                             std::vector<BbUIObjectSorterGroupRecord<int32_t>>& records) {
    SortInGroups(ascending, objects, records, Less<int32_t>);
}

// The two kinds of items the sorts rebuild.
template void BbUIObjectSortByName<BbUIObjectVector>(bool, BbUIObjectVector&,
                                                     std::vector<BbUIObjectSorterNameRecord>&);
template void BbUIObjectSortByName<BbUIObjectOrder>(bool, BbUIObjectOrder&,
                                                    std::vector<BbUIObjectSorterNameRecord>&);
template void BbUIObjectSortByNameOf<BbUIObjectVector>(bool, BbUIObjectVector&, size_t,
                                                       const std::function<XpStringT(size_t)>&);
template void BbUIObjectSortByNameOf<BbUIObjectOrder>(bool, BbUIObjectOrder&, size_t,
                                                      const std::function<XpStringT(size_t)>&);
template void BbUIObjectSortBySize<BbUIObjectVector>(bool, BbUIObjectVector&,
                                                     std::vector<BbUIObjectSorterSizeRecord>&);
template void BbUIObjectSortBySize<BbUIObjectOrder>(bool, BbUIObjectOrder&,
                                                    std::vector<BbUIObjectSorterSizeRecord>&);
template void BbUIObjectSortByText<BbUIObjectVector>(bool, BbUIObjectVector&,
                                                     std::vector<BbUIObjectSorterNameRecord>&);
template void BbUIObjectSortByText<BbUIObjectOrder>(bool, BbUIObjectOrder&,
                                                    std::vector<BbUIObjectSorterNameRecord>&);
template void BbUIObjectSortByDate<BbUIObjectVector>(bool, BbUIObjectVector&,
                                                     std::vector<BbUIObjectSorterDateRecord>&);
template void BbUIObjectSortByDate<BbUIObjectOrder>(bool, BbUIObjectOrder&,
                                                    std::vector<BbUIObjectSorterDateRecord>&);
template void BbUIObjectSortByNumber<BbUIObjectVector>(bool, BbUIObjectVector&,
                                                       std::vector<BbUIObjectSorterNumberRecord>&);
template void BbUIObjectSortByNumber<BbUIObjectOrder>(bool, BbUIObjectOrder&,
                                                      std::vector<BbUIObjectSorterNumberRecord>&);
template void BbUIObjectSortInGroupsA<BbUIObjectVector>(
    bool, BbUIObjectVector&, std::vector<BbUIObjectSorterGroupRecord<XpStringT>>&);
template void BbUIObjectSortInGroupsA<BbUIObjectOrder>(
    bool, BbUIObjectOrder&, std::vector<BbUIObjectSorterGroupRecord<XpStringT>>&);
template void BbUIObjectSortInGroupsB<BbUIObjectVector>(
    bool, BbUIObjectVector&, std::vector<BbUIObjectSorterGroupRecord<int64_t>>&);
template void BbUIObjectSortInGroupsB<BbUIObjectOrder>(
    bool, BbUIObjectOrder&, std::vector<BbUIObjectSorterGroupRecord<int64_t>>&);
template void BbUIObjectSortInGroupsC<BbUIObjectVector>(
    bool, BbUIObjectVector&, std::vector<BbUIObjectSorterGroupRecord<XpStringT>>&);
template void BbUIObjectSortInGroupsC<BbUIObjectOrder>(
    bool, BbUIObjectOrder&, std::vector<BbUIObjectSorterGroupRecord<XpStringT>>&);
template void BbUIObjectSortInGroupsD<BbUIObjectVector>(
    bool, BbUIObjectVector&, std::vector<BbUIObjectSorterGroupRecord<XpDateTime>>&);
template void BbUIObjectSortInGroupsD<BbUIObjectOrder>(
    bool, BbUIObjectOrder&, std::vector<BbUIObjectSorterGroupRecord<XpDateTime>>&);
template void BbUIObjectSortInGroupsE<BbUIObjectVector>(
    bool, BbUIObjectVector&, std::vector<BbUIObjectSorterGroupRecord<double>>&);
template void BbUIObjectSortInGroupsE<BbUIObjectOrder>(
    bool, BbUIObjectOrder&, std::vector<BbUIObjectSorterGroupRecord<double>>&);
template void BbUIObjectSortInGroupsF<BbUIObjectVector>(
    bool, BbUIObjectVector&, std::vector<BbUIObjectSorterGroupRecord<int32_t>>&);
template void BbUIObjectSortInGroupsF<BbUIObjectOrder>(
    bool, BbUIObjectOrder&, std::vector<BbUIObjectSorterGroupRecord<int32_t>>&);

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
