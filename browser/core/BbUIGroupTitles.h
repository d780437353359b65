// The titles of the groups that the group builders make (BbUIGroupBuilders.h): the texts of the
// image-size, year, month, day, folder, ranking and file-size groups, the file-size buckets with
// their bounds, and the lookup of a size's bucket. The texts come from the string tables; each
// key is looked up once per run, on first use, and kept (the image-size table too). Safe from
// any thread: the kept texts are built once under std::call_once.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "browser/core/BbUIFolderCompare.h"
#include "platform/XpDateTime.h"
#include "platform/XpStringT.h"

// The bucket of the unknown image size, file size or date.
inline constexpr int32_t kBbUIGroupUnknownBucket = 999999;
// The largest image-size bucket (16 megapixels and more).
inline constexpr int32_t kBbUIGroupLargestImageSize = 16;

// The text of "Messages/Unknwon" (the key is spelled so in the installed tables).
XpStringT BbUIGroupUnknownText();
// The text of the unknown camera's group, "Grouping/Camera/Unknown".
XpStringT BbUIGroupUnknownCameraText();

// The bucket's text unchanged (file-type, other property and camera groups).
XpStringT BbUIGroupTitleAsIs(const XpStringT& text);
// The 18 image-size titles: entry 0 "Grouping/ImageSizeGroup/LessThan" with 1, entries 1 to 15
// "Grouping/ImageSizeGroup/About" with the entry's number, entry 16
// "Grouping/ImageSizeGroup/GreaterThan" with 15, entry 17 "(" + the unknown text + ")".
const std::array<XpStringT, 18>& BbUIGroupImageSizeTitle();
// Entry `index` of the table; entry 17 for any index above 16 (or below 0).
XpStringT BbUIGroupImageSizeTitleAt(int32_t index);
// "Strings/YearString" with key / 65536; the unknown text for key 0.
XpStringT BbUIGroupYearTitle(int32_t key);
// The first day of the key's month (year = key / 65536, month = key / 256 mod 256) in the
// user's year-and-month format; the key's day (key mod 256) in the long date format. The
// unknown text for key 0 or a key that is no date.
XpStringT BbUIGroupMonthTitle(int32_t key);
XpStringT BbUIGroupDayTitle(int32_t key);
// A folder name's display title (XpGetSpecialFolderTitle) without a trailing "/".
XpStringT BbUIGroupFolderTitle(const XpStringT& text);
// "(" + the folder's date in the long date format, or the unknown text for the empty date,
// + ") " + the last component of the folder path.
XpStringT BbUIGroupFolderDateTitle(const XpStringT& path, const XpDateTime& date);
// The same with the folder's creation or modification date, read through `dates` (a grouping's
// cache of that form), or from the disk without one.
XpStringT BbUIGroupFolderCreationTitle(const XpStringT& path, BbUIFolderDateCache* dates = nullptr);
XpStringT BbUIGroupFolderModificationTitle(const XpStringT& path,
                                           BbUIFolderDateCache* dates = nullptr);
// "Grouping/RankingGroup/Title" with the ranking.
XpStringT BbUIGroupRankingTitle(int32_t ranking);

// The file-size buckets: one title and one exclusive upper bound in bytes per bucket, and the
// title of sizes above every bound.
struct BbUIGroupFileSizeTable {
    std::vector<XpStringT> titles;
    XpStringT unknownTitle;
    std::vector<int64_t> upperBounds;
};
// The unit names of the table's seven rows, from the "Strings" table: "KiloByte" for rows 1 to
// 3, "MegaByte" for rows 4 to 6, "GigaByte" for row 7.
std::array<XpStringT, 7> BbUIGroupFileSizeUnitNames();
// The 135 buckets: below 100 KiB, then up to 100 KiB (again), 250 KiB, 500 KiB, 1 to 9 MiB, 10
// to 90 MiB, 100 to 900 MiB and 1 to 104 GiB, titled "Grouping/FileSizeGroup/LessThan" and
// "Grouping/FileSizeGroup/FromTo" ("%1" the previous bound's text, "%2" this one's).
BbUIGroupFileSizeTable BbUIGroupFileSizeTitle();
// The title of a bucket index, the unknown title for an index outside the table.
XpStringT BbUIGroupFileSizeTitleAt(const BbUIGroupFileSizeTable& table, int32_t index);
// The index of the first bucket whose upper bound exceeds the size; kBbUIGroupUnknownBucket when
// none does.
int32_t BbUIObjectSorterFindBucket(const BbUIGroupFileSizeTable& table, int64_t size);

// Forgets the kept texts, so that the next title looks them up again (tests that change the
// application's string tables; no title may be made at the same time).
void BbUIGroupResetTextsForTesting();
