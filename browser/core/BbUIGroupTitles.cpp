/*
 * Turns group keys and bucket indexes into display titles, and sizes into bucket indexes. Every
 * title that needs table text goes through GetTexts, which fills one shared cache on first use;
 * later calls only read it. Date titles unpack an integer key or take a date, then fall back to
 * the unknown text. The file-size table is not kept: each call builds it from the cached texts,
 * and the same table is then handed to the bucket search and to the title lookup.
 */
#include "browser/core/BbUIGroupTitles.h"

#include <cmath>
#include <memory>
#include <mutex>

#include "framework/XfStringsManager.h"
#include "platform/XpPath.h"
#include "platform/XpSpecialFolder.h"

namespace {

// The texts of the string tables the titles use, looked up once.
struct Texts {
    XpStringT unknown;
    XpStringT cameraUnknown;
    XpStringT yearFormat;
    XpStringT rankingFormat;
    XpStringT fileSizeLessThan;
    XpStringT fileSizeFromTo;
    std::array<XpStringT, 3> units;  // kilo, mega, giga
    std::array<XpStringT, 18> imageSize;
};

struct TextCache {
    std::once_flag once;
    Texts texts;
};

// Hands out the slot itself, not the cache, so that the reset can put a new cache in its place.
std::unique_ptr<TextCache>& CacheSlot() {
    static std::unique_ptr<TextCache> slot = std::make_unique<TextCache>();
    return slot;
}

// The format is table text known only at run time, so the compiler cannot check it: it must hold
// one conversion that fits an int32_t.
XpStringT Formatted(const XpStringT& format, int32_t value) {
    XpStringT text;
    text.Format(format.GetCStr(), value);
    return text;
}

// Runs inside the call_once of GetTexts, so it must work on `t` alone; calling GetTexts from here
// would enter the same once_flag again.
void Fill(Texts& t) {
    t.unknown = XfGetString(u"Messages/Unknwon");
    t.cameraUnknown = XfGetString(u"Grouping/Camera/Unknown");
    t.yearFormat = XfGetString(u"Strings/YearString");
    t.rankingFormat = XfGetString(u"Grouping/RankingGroup/Title");
    t.fileSizeLessThan = XfGetString(u"Grouping/FileSizeGroup/LessThan");
    t.fileSizeFromTo = XfGetString(u"Grouping/FileSizeGroup/FromTo");
    t.units = {XfGetStringOrOther(u"Strings", u"KiloByte"),
               XfGetStringOrOther(u"Strings", u"MegaByte"),
               XfGetStringOrOther(u"Strings", u"GigaByte")};
    const XpStringT lessThan = XfGetString(u"Grouping/ImageSizeGroup/LessThan");
    const XpStringT about = XfGetString(u"Grouping/ImageSizeGroup/About");
    const XpStringT greaterThan = XfGetString(u"Grouping/ImageSizeGroup/GreaterThan");
    t.imageSize[0] = Formatted(lessThan, 1);
    // The index doubles as the number shown, so a bucket index finds its title without a search.
    for (int32_t i = 1; i <= 15; ++i) {
        t.imageSize[static_cast<size_t>(i)] = Formatted(about, i);
    }
    t.imageSize[16] = Formatted(greaterThan, 15);
    // Needs t.unknown, which is why that text is looked up first.
    t.imageSize[17] = XpStringT(u"(") + t.unknown + u")";
}

const Texts& GetTexts() {
    TextCache& cache = *CacheSlot();
    // Threads that arrive during the first fill wait here until it ends. If the fill throws, the
    // flag stays unset and the next call tries again.
    std::call_once(cache.once, [&cache] { Fill(cache.texts); });
    return cache.texts;
}

// The text of a date or the unknown text when it has none.
XpStringT DateOrUnknown(const XpDateTime& date, int style) {
    XpStringT text = date.FormatDate(style);
    return text.IsEmpty() ? GetTexts().unknown : text;
}

// One row of the file-size table: v from start while v < end in steps, bound v x multiplier.
struct SizeRow {
    int unit;  // into Texts::units
    double multiplier;
    const char16_t* format;
    int start;
    int end;
    int step;
};

constexpr SizeRow kSizeRows[] = {
    {0, 1024.0, u"%.0lf ", 100, 250, 150},   {0, 1024.0, u"%.0lf ", 250, 500, 250},
    {0, 1024.0, u"%.0lf ", 500, 1000, 500},  {1, 1048576.0, u"%.0lf ", 1, 10, 1},
    {1, 1048576.0, u"%.0lf ", 10, 100, 10},  {1, 1048576.0, u"%.0lf ", 100, 1000, 100},
    {2, 1073741824.0, u"%.1lf ", 1, 105, 1},
};

// 100 x 1024 bytes, the bound that belongs to the "100 " text starting the table; the two must
// change together.
constexpr int64_t kFirstSizeBound = 102400;

}  // namespace

XpStringT BbUIGroupUnknownText() {
    return GetTexts().unknown;
}

XpStringT BbUIGroupUnknownCameraText() {
    return GetTexts().cameraUnknown;
}

XpStringT BbUIGroupTitleAsIs(const XpStringT& text) {
    return text;
}

const std::array<XpStringT, 18>& BbUIGroupImageSizeTitle() {
    return GetTexts().imageSize;
}

XpStringT BbUIGroupImageSizeTitleAt(int32_t index) {
    const std::array<XpStringT, 18>& table = BbUIGroupImageSizeTitle();
    // kBbUIGroupUnknownBucket (999999) is above 16 and so ends up at the unknown entry.
    if (index < 0 || index > kBbUIGroupLargestImageSize) {
        return table[17];
    }
    return table[static_cast<size_t>(index)];
}

XpStringT BbUIGroupYearTitle(int32_t key) {
    const Texts& texts = GetTexts();
    if (key == 0) {
        return texts.unknown;
    }
    // The year sits above the low 16 bits: 2024-03-15 is 2024 x 65536 + 3 x 256 + 15 = 132645647,
    // and the division gives back 2024.
    return Formatted(texts.yearFormat, key / 65536);
}

XpStringT BbUIGroupMonthTitle(int32_t key) {
    if (key == 0) {
        return GetTexts().unknown;
    }
    // The day is fixed at 1, so the key's own day has no effect on the title. For 132645647, key /
    // 256 is 518147, and its remainder by 256 is month 3.
    return DateOrUnknown(XpDateTime(key / 65536, (key / 256) % 256, 1, 0, 0, 0), 2);
}

XpStringT BbUIGroupDayTitle(int32_t key) {
    if (key == 0) {
        return GetTexts().unknown;
    }
    return DateOrUnknown(XpDateTime(key / 65536, (key / 256) % 256, key % 256, 0, 0, 0), 1);
}

XpStringT BbUIGroupFolderTitle(const XpStringT& text) {
    XpStringT title = XpGetSpecialFolderTitle(text);
    XpPathRemoveTrailingSeparator(title);
    return title;
}

XpStringT BbUIGroupFolderDateTitle(const XpStringT& path, const XpDateTime& date) {
    const XpStringT when = date == XpDateTime() ? GetTexts().unknown : DateOrUnknown(date, 1);
    return XpStringT(u"(") + when + u") " + XpPathGetFileName(path);
}

namespace {

XpStringT FolderTitle(const XpStringT& path, BbUIFolderDateCache* dates, BbUIFolderDate form) {
    // A cache of the other form would supply the wrong kind of date, so it is passed over and a
    // local cache serves this one call.
    if (dates != nullptr && dates->GetForm() == form) {
        return BbUIGroupFolderDateTitle(path, dates->GetDate(path));
    }
    BbUIFolderDateCache own(form);
    return BbUIGroupFolderDateTitle(path, own.GetDate(path));
}

}  // namespace

XpStringT BbUIGroupFolderCreationTitle(const XpStringT& path, BbUIFolderDateCache* dates) {
    return FolderTitle(path, dates, BbUIFolderDate::kCreation);
}

XpStringT BbUIGroupFolderModificationTitle(const XpStringT& path, BbUIFolderDateCache* dates) {
    return FolderTitle(path, dates, BbUIFolderDate::kModification);
}

XpStringT BbUIGroupRankingTitle(int32_t ranking) {
    return Formatted(GetTexts().rankingFormat, ranking);
}

std::array<XpStringT, 7> BbUIGroupFileSizeUnitNames() {
    const std::array<XpStringT, 3>& units = GetTexts().units;
    return {units[0], units[0], units[0], units[1], units[1], units[1], units[2]};
}

// Titles and bounds are pushed in pairs, so one index fits both vectors. The rows must stay in
// ascending order, because the search takes the first bound that is large enough.
BbUIGroupFileSizeTable BbUIGroupFileSizeTitle() {
    const Texts& texts = GetTexts();
    const std::array<XpStringT, 7> units = BbUIGroupFileSizeUnitNames();
    BbUIGroupFileSizeTable table;
    XpStringT previous = XpStringT(u"100 ") + units[0];
    XpStringT first;
    first.Format(texts.fileSizeLessThan.GetCStr(), previous);
    table.titles.push_back(first);
    table.upperBounds.push_back(kFirstSizeBound);
    for (size_t row = 0; row < std::size(kSizeRows); ++row) {
        const SizeRow& r = kSizeRows[row];
        for (int v = r.start; v < r.end; v += r.step) {
            XpStringT upper;
            upper.Format(r.format, static_cast<double>(v));
            // Names are picked by row number, so the name array needs one entry for each row of
            // kSizeRows, in the same order.
            upper += units[row];
            // Replace edits in place, so each title starts from a fresh copy of the pattern.
            XpStringT title = texts.fileSizeFromTo;
            (void)title.Replace(u"%1", previous.GetCStr());
            (void)title.Replace(u"%2", upper.GetCStr());
            table.titles.push_back(title);
            // The multiplier is a double, so the product is not limited to int range; 104 x
            // 1073741824 = 111669149696 is still exact.
            table.upperBounds.push_back(std::llround(v * r.multiplier));
            // Carries the bound's text into the next title, across rows too: after 500 kilobytes
            // comes the title from there to 1 megabyte.
            previous = upper;
        }
    }
    table.unknownTitle = XpStringT(u"(") + texts.unknown + u")";
    return table;
}

XpStringT BbUIGroupFileSizeTitleAt(const BbUIGroupFileSizeTable& table, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= table.titles.size()) {
        return table.unknownTitle;
    }
    return table.titles[static_cast<size_t>(index)];
}

// Bounds are exclusive: 102399 falls in bucket 0, while 102400 passes both bounds of 102400 and
// lands in bucket 2, which ends at 256000. A size of 104 GiB or more gets the unknown bucket, an
// index outside the table, for which the title lookup returns unknownTitle.
int32_t BbUIObjectSorterFindBucket(const BbUIGroupFileSizeTable& table, int64_t size) {
    for (size_t i = 0; i < table.upperBounds.size(); ++i) {
        if (table.upperBounds[i] > size) {
            return static_cast<int32_t>(i);
        }
    }
    return kBbUIGroupUnknownBucket;
}

void BbUIGroupResetTextsForTesting() {
    // A once_flag cannot be rearmed, so flag and texts are replaced together. References obtained
    // earlier from BbUIGroupImageSizeTitle dangle after this.
    CacheSlot() = std::make_unique<TextCache>();
}
