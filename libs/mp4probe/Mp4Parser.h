// The MP4 box reader: a parse context over a file that the caller opened,
// two walks (a quick one over the top level for the file-type and profile
// boxes, a full one over the movie with its tracks and fragments), the queries
// that the probe's exports ask, and the conversion of movie-header times to
// calendar fields. A context belongs to one thread at a time; contexts share
// nothing, so several threads may each use their own.
#pragma once

#include <cstdint>
#include <cstdio>

struct Mp4ParserContext;
struct Mp4Tree;

using Mp4Result = uint32_t;

// Result codes.
constexpr Mp4Result kMp4Ok = 0;
constexpr Mp4Result kMp4ErrNoMemory = 1;
constexpr Mp4Result kMp4ErrRead = 2;         // no file attached, a short read or a failed seek
constexpr Mp4Result kMp4ErrNoContext = 4;    // no context, or no tree yet
constexpr Mp4Result kMp4ErrBadArgument = 6;  // index 0
constexpr Mp4Result kMp4ErrWindow = 10;      // a table window could not deliver its entries
constexpr Mp4Result kMp4ErrState = 17;       // operation not allowed in the context's state
constexpr Mp4Result kMp4ErrTooSmall = 0x2001;
constexpr Mp4Result kMp4ErrIndex = 0x2002;
constexpr Mp4Result kMp4ErrNotRead = 0x2003;  // box not read, or the walk found a structural fault
constexpr Mp4Result kMp4ErrNoMovie = 0x200F;
constexpr Mp4Result kMp4ErrWalk = 0x5001;
constexpr Mp4Result kMp4ErrWalkFlags = 0x5005;

// Parse flags: a walk sets them and goes on; the operations judge them after it.
constexpr uint32_t kMp4FlagInconsistent = 0x1;       // sizes that do not add up
constexpr uint32_t kMp4FlagCountMismatch = 0x2;      // counts that do not fit their box
constexpr uint32_t kMp4FlagUnknown = 0x4;            // unknown box, version or record: skipped
constexpr uint32_t kMp4FlagDuplicate = 0x8;          // a second once-only box: skipped
constexpr uint32_t kMp4FlagTooMany = 0x10;           // more than 127 of a kind: surplus dropped
constexpr uint32_t kMp4FlagBadDataReference = 0x20;  // description names a missing data reference
constexpr uint32_t kMp4FlagFragments = 0x10000;      // movie fragments were seen (modes 1 and 2)
constexpr uint32_t kMp4FlagFragmentDuration = 0x40000;  // 'mvex' holds a 'mehd' (modes 1 and 2)
constexpr uint32_t kMp4FlagTooSmall = 0x20000000;       // fatal: box smaller than its fields
constexpr uint32_t kMp4FlagNoMemory = 0x40000000;       // fatal
constexpr uint32_t kMp4FlagReadError = 0x80000000;      // fatal: short read or failed seek
constexpr uint32_t kMp4FatalFlags = 0xE0000000;

// The compatible brand that marks the movies the probe answers for.
constexpr uint32_t kMp4BrandVivu = 0x56495655;  // 'VIVU'

// Calendar fields of a movie-header time.
struct Mp4CalendarDate {
    uint16_t second;
    uint16_t minute;
    uint16_t hour;
    uint16_t day;    // 1 to 31
    uint16_t month;  // 1 to 12
    uint16_t year;
};

// Seconds since 1904-01-01 00:00:00 to Gregorian calendar fields, without any
// time-zone or daylight-saving rule.
Mp4CalendarDate Mp4SecondsToDate(uint32_t seconds);

// The full walk's modes: how the second pass over a fragmented file treats
// each movie fragment.
enum Mp4ReadMode : uint32_t {
    kMp4ReadSkipFragments = 0,  // skipped as unknown boxes
    kMp4ReadFragments = 1,      // each fragment read and chained
    kMp4CountFragments = 2,     // counted and skipped
};

[[nodiscard]] Mp4Result Mp4ParserCreate(Mp4ParserContext** context);
[[nodiscard]] Mp4Result Mp4ParserAttachFile(Mp4ParserContext* context, FILE* file);
// Quick walk: the file-type box and the maker's profile box of the top level.
[[nodiscard]] Mp4Result Mp4ParserReadHeader(Mp4ParserContext* context, uint32_t* flags);
// Full walk: the movie with its tracks, and for fragmented files a second pass.
[[nodiscard]] Mp4Result Mp4ParserReadMovie(Mp4ParserContext* context, uint32_t* flags,
                                           Mp4ReadMode mode);
[[nodiscard]] Mp4Result Mp4ParserHasCompatibleBrand(Mp4ParserContext* context, uint32_t brand,
                                                    uint32_t* found);
// The ten values of the n-th (1-based) video profile record.
[[nodiscard]] Mp4Result Mp4ParserGetVideoProfile(Mp4ParserContext* context, uint32_t n,
                                                 uint32_t values[10]);
[[nodiscard]] Mp4Result Mp4ParserGetMovieDates(Mp4ParserContext* context, Mp4CalendarDate* creation,
                                               Mp4CalendarDate* modification);
[[nodiscard]] Mp4Result Mp4ParserDestroy(Mp4ParserContext* context);

// The tree of the last successful walk (null before a walk). It lives until
// the next walk or the context's end.
const Mp4Tree* Mp4ParserGetTree(const Mp4ParserContext* context);
// Non-const access for the track model's lookups, which move table cursors and
// load windows from the attached file.
Mp4Tree* Mp4ParserGetTree(Mp4ParserContext* context);
