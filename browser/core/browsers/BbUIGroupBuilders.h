// The group builders of the sorters: each turns an ordered map of group keys to the indexes of
// their objects into the view engine's group objects (BbUIObjectGroup, named here by declaration
// only), each with its title, the index of its
// first object and its object count, and writes every object's group number. The new groups take
// the drawn rectangle and opacity of the previous groups in walking order, so that a regrouping
// animates from where the old headers were. Used on the thread that rebuilds the UI object tree,
// under the owning style's lock.
//
// Every builder takes (key order, numbering, keys, groups, member groups):
//   keyAscending     true walks the map from the smallest key, false from the largest;
//   numberAscending  true numbers the groups 0, 1, 2 ... in walking order, false from the number
//                    of keys - 1 downward;
//   keys             the map; the member indexes are positions in the objects vector;
//   groups           the previous groups on entry, the new ones on return (empty for no keys);
//   memberGroups     one entry per object, the group number of every member is written.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "browser/core/BbUIFolderCompare.h"
#include "browser/core/BbUIObjectSort.h"
#include "browser/core/IBbUIObjectSorter.h"
#include "platform/XpStringT.h"

using BbUIGroupMembers = std::vector<int32_t>;

// Texts in case-insensitive order (file types, other properties).
using BbUIGroupTextMap = std::map<XpStringT, BbUIGroupMembers, BbUINoCaseLessFn>;
// Folder names in logical order.
using BbUIGroupFolderNameMap = std::map<XpStringT, BbUIGroupMembers, BbUILogicalLessFn>;
// Folder paths by their dates (the comparator's form; it also gives the titles' dates).
using BbUIGroupFolderPathMap = std::map<XpStringT, BbUIGroupMembers, BbUIFolderCompare>;
// Numbers: image-size and file-size buckets, date keys, rankings.
using BbUIGroupNumberMap = std::map<int32_t, BbUIGroupMembers>;

// A camera: its text, and whether it is the unknown camera (no make and no model).
struct BbUICameraKey {
    XpStringT text;
    bool unknown = false;
};
// Known cameras before the unknown one, then the texts in code-unit order.
struct BbUICameraKeyLess {
    bool operator()(const BbUICameraKey& a, const BbUICameraKey& b) const;
};
using BbUIGroupCameraMap = std::map<BbUICameraKey, BbUIGroupMembers, BbUICameraKeyLess>;

// Titled with the key text.
void BbUIGroupByFileType(bool keyAscending, bool numberAscending, const BbUIGroupTextMap& keys,
                         BbUIObjectVector& groups, std::vector<int32_t>& memberGroups);
// Megapixel buckets, titled from BbUIGroupImageSizeTitle.
void BbUIGroupByImageSize(bool keyAscending, bool numberAscending, const BbUIGroupNumberMap& keys,
                          BbUIObjectVector& groups, std::vector<int32_t>& memberGroups);
// Folder names, titled through BbUIGroupFolderTitle.
void BbUIGroupByFolder(bool keyAscending, bool numberAscending, const BbUIGroupFolderNameMap& keys,
                       BbUIObjectVector& groups, std::vector<int32_t>& memberGroups);
// Folder paths, titled with the folder's modification date (BbUIGroupByFolderPath) or creation
// date (BbUIGroupByFolderPath2) and its name.
void BbUIGroupByFolderPath(bool keyAscending, bool numberAscending,
                           const BbUIGroupFolderPathMap& keys, BbUIObjectVector& groups,
                           std::vector<int32_t>& memberGroups);
void BbUIGroupByFolderPath2(bool keyAscending, bool numberAscending,
                            const BbUIGroupFolderPathMap& keys, BbUIObjectVector& groups,
                            std::vector<int32_t>& memberGroups);
// Date keys (year x 65536, + month x 256, + day), titled by BbUIGroupYearTitle,
// BbUIGroupMonthTitle and BbUIGroupDayTitle.
void BbUIGroupByYear(bool keyAscending, bool numberAscending, const BbUIGroupNumberMap& keys,
                     BbUIObjectVector& groups, std::vector<int32_t>& memberGroups);
void BbUIGroupByMonth(bool keyAscending, bool numberAscending, const BbUIGroupNumberMap& keys,
                      BbUIObjectVector& groups, std::vector<int32_t>& memberGroups);
void BbUIGroupByDay(bool keyAscending, bool numberAscending, const BbUIGroupNumberMap& keys,
                    BbUIObjectVector& groups, std::vector<int32_t>& memberGroups);
// Cameras, titled with the key text.
void BbUIGroupByCamera(bool keyAscending, bool numberAscending, const BbUIGroupCameraMap& keys,
                       BbUIObjectVector& groups, std::vector<int32_t>& memberGroups);
// Rankings, titled by BbUIGroupRankingTitle.
void BbUIGroupByRanking(bool keyAscending, bool numberAscending, const BbUIGroupNumberMap& keys,
                        BbUIObjectVector& groups, std::vector<int32_t>& memberGroups);
// File-size bucket indexes, titled from the file-size table (BbUIGroupFileSizeTitle).
void BbUIGroupByFileSize(bool keyAscending, bool numberAscending, const BbUIGroupNumberMap& keys,
                         BbUIObjectVector& groups, std::vector<int32_t>& memberGroups);
