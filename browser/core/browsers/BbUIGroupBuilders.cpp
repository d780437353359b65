/*
 * Turns an ordered map of group keys into group objects and records the group number of each
 * member object. The public functions differ in the map type and in how a key is titled; all of
 * them run BuildGroups. It saves the drawn state of the old groups, empties the vector and walks
 * the map once in the asked direction, adding up member counts into first indexes. The objects
 * themselves are not moved here: the caller still has to order them by the numbers in
 * memberGroups.
 */
#include "browser/core/browsers/BbUIGroupBuilders.h"

#include "browser/core/BbUIGroupTitles.h"
#include "browser/view/BbUIObjectGroup.h"

namespace {

// The drawn state of a previous group.
struct Drawn {
    XpRect rect;
    int32_t opacity = 0;
};

// The steps every builder shares; `title` makes the title of a key.
template <typename Map, typename Title>
void BuildGroups(bool keyAscending, bool numberAscending, const Map& keys, BbUIObjectVector& groups,
                 std::vector<int32_t>& memberGroups, Title title) {
    // Saved before groups is emptied, since the same vector brings the old groups in and takes the
    // new ones out.
    std::vector<Drawn> previous;
    previous.reserve(groups.size());
    for (const XpSharedPtr<BbUIObject>& group : groups) {
        // A null entry still gets a record, at opacity 0, so that positions in previous match
        // positions in the old vector.
        previous.push_back(group ? Drawn{group->GetDrawRect(), group->GetDrawOpacity()} : Drawn{});
    }
    groups.clear();
    groups.reserve(keys.size());

    const int32_t count = static_cast<int32_t>(keys.size());
    int32_t first = 0;
    // Four keys are numbered 0, 1, 2, 3 in walking order, or 3, 2, 1, 0 when numberAscending is
    // false, whichever way the keys are walked.
    int32_t number = numberAscending ? 0 : count - 1;
    const int32_t step = numberAscending ? 1 : -1;
    int32_t k = 0;
    // Advances first, number and k together, so it has to be called once per key and in walking
    // order.
    auto make = [&](const typename Map::value_type& entry) {
        XpSharedPtr<BbUIObjectGroup> group = XpMakeShared<BbUIObjectGroup>();
        const int32_t members = static_cast<int32_t>(entry.second.size());
        group->SetTitle(title(entry.first));
        group->SetFirstIndex(first);
        group->SetCount(members);
        // Old groups are paired by position, not by key: from the front when ascending, from the
        // back when descending. With three old groups and a descending walk, k = 0 takes
        // previous[2], k = 2 takes previous[0], and k = 3 gives -1, which leaves the new group
        // with its own defaults. The signed type lets that negative value be tested.
        const int64_t pair =
            keyAscending ? k : static_cast<int64_t>(previous.size()) - 1 - static_cast<int64_t>(k);
        if (pair >= 0 && pair < static_cast<int64_t>(previous.size())) {
            group->SetDrawRect(previous[static_cast<size_t>(pair)].rect);
            group->SetDrawOpacity(previous[static_cast<size_t>(pair)].opacity);
        }
        for (const int32_t member : entry.second) {
            if (member >= 0 && static_cast<size_t>(member) < memberGroups.size()) {
                memberGroups[static_cast<size_t>(member)] = number;
            }
        }
        groups.push_back(XpSharedPtr<BbUIObject>(group));
        // Member counts of 3, 2 and 4 give the first indexes 0, 3 and 5.
        first += members;
        number += step;
        ++k;
    };
    if (keyAscending) {
        for (auto it = keys.begin(); it != keys.end(); ++it) {
            make(*it);
        }
    } else {
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
            make(*it);
        }
    }
}

}  // namespace

bool BbUICameraKeyLess::operator()(const BbUICameraKey& a, const BbUICameraKey& b) const {
    // The flag decides before the text, so a descending walk meets the unknown camera first. Keys
    // with the same flag and the same text are equal and share one group.
    if (a.unknown != b.unknown) {
        return !a.unknown;
    }
    return a.text < b.text;
}

void BbUIGroupByFileType(bool keyAscending, bool numberAscending, const BbUIGroupTextMap& keys,
                         BbUIObjectVector& groups, std::vector<int32_t>& memberGroups) {
    BuildGroups(keyAscending, numberAscending, keys, groups, memberGroups, BbUIGroupTitleAsIs);
}

void BbUIGroupByImageSize(bool keyAscending, bool numberAscending, const BbUIGroupNumberMap& keys,
                          BbUIObjectVector& groups, std::vector<int32_t>& memberGroups) {
    BuildGroups(keyAscending, numberAscending, keys, groups, memberGroups,
                BbUIGroupImageSizeTitleAt);
}

void BbUIGroupByFolder(bool keyAscending, bool numberAscending, const BbUIGroupFolderNameMap& keys,
                       BbUIObjectVector& groups, std::vector<int32_t>& memberGroups) {
    BuildGroups(keyAscending, numberAscending, keys, groups, memberGroups, BbUIGroupFolderTitle);
}

void BbUIGroupByFolderPath(bool keyAscending, bool numberAscending,
                           const BbUIGroupFolderPathMap& keys, BbUIObjectVector& groups,
                           std::vector<int32_t>& memberGroups) {
    // The cache is reached through the map's comparator, so the dates in the titles come from
    // where the key order takes them.
    BbUIFolderDateCache* dates = &keys.key_comp().GetCache();
    BuildGroups(
        keyAscending, numberAscending, keys, groups, memberGroups,
        [dates](const XpStringT& path) { return BbUIGroupFolderModificationTitle(path, dates); });
}

void BbUIGroupByFolderPath2(bool keyAscending, bool numberAscending,
                            const BbUIGroupFolderPathMap& keys, BbUIObjectVector& groups,
                            std::vector<int32_t>& memberGroups) {
    BbUIFolderDateCache* dates = &keys.key_comp().GetCache();
    BuildGroups(
        keyAscending, numberAscending, keys, groups, memberGroups,
        [dates](const XpStringT& path) { return BbUIGroupFolderCreationTitle(path, dates); });
}

void BbUIGroupByYear(bool keyAscending, bool numberAscending, const BbUIGroupNumberMap& keys,
                     BbUIObjectVector& groups, std::vector<int32_t>& memberGroups) {
    BuildGroups(keyAscending, numberAscending, keys, groups, memberGroups, BbUIGroupYearTitle);
}

void BbUIGroupByMonth(bool keyAscending, bool numberAscending, const BbUIGroupNumberMap& keys,
                      BbUIObjectVector& groups, std::vector<int32_t>& memberGroups) {
    BuildGroups(keyAscending, numberAscending, keys, groups, memberGroups, BbUIGroupMonthTitle);
}

void BbUIGroupByDay(bool keyAscending, bool numberAscending, const BbUIGroupNumberMap& keys,
                    BbUIObjectVector& groups, std::vector<int32_t>& memberGroups) {
    BuildGroups(keyAscending, numberAscending, keys, groups, memberGroups, BbUIGroupDayTitle);
}

void BbUIGroupByCamera(bool keyAscending, bool numberAscending, const BbUIGroupCameraMap& keys,
                       BbUIObjectVector& groups, std::vector<int32_t>& memberGroups) {
    BuildGroups(keyAscending, numberAscending, keys, groups, memberGroups,
                [](const BbUICameraKey& key) { return BbUIGroupTitleAsIs(key.text); });
}

void BbUIGroupByRanking(bool keyAscending, bool numberAscending, const BbUIGroupNumberMap& keys,
                        BbUIObjectVector& groups, std::vector<int32_t>& memberGroups) {
    BuildGroups(keyAscending, numberAscending, keys, groups, memberGroups, BbUIGroupRankingTitle);
}

void BbUIGroupByFileSize(bool keyAscending, bool numberAscending, const BbUIGroupNumberMap& keys,
                         BbUIObjectVector& groups, std::vector<int32_t>& memberGroups) {
    // Fetched once for the whole walk; the lambda may hold a reference because BuildGroups calls
    // title before it returns. The bucket indexes in keys have to refer to this same table.
    const BbUIGroupFileSizeTable table = BbUIGroupFileSizeTitle();
    BuildGroups(keyAscending, numberAscending, keys, groups, memberGroups,
                [&table](int32_t bucket) { return BbUIGroupFileSizeTitleAt(table, bucket); });
}
