// The box reader on files built box by box: the irregularities each walk
// flags, the results it gives for them, and the order of its operations.

#include <cstdio>
#include <ctime>
#include <random>

#include <gtest/gtest.h>

#include "libs/mp4probe/Mp4Parser.h"
#include "libs/mp4probe/Mp4Tree.h"
#include "libs/mp4probe/tests/Mp4Fixtures.h"

namespace {

using namespace mp4test;

// A parse context over bytes held in memory.
class Parsed {
  public:
    // The stream reads the bytes in place, so the object keeps its own copy: callers pass
    // temporaries such as the result of Concat, which are gone by the time a walk runs. The checks
    // are EXPECT because the ASSERT forms return from the function, which a constructor does not
    // allow.
    explicit Parsed(const Bytes& bytes) : bytes_(bytes) {
        file_ = fmemopen(bytes_.empty() ? nullptr : bytes_.data(), bytes_.size(), "rb");
        EXPECT_NE(file_, nullptr);
        EXPECT_EQ(Mp4ParserCreate(&context_), kMp4Ok);
        EXPECT_EQ(Mp4ParserAttachFile(context_, file_), kMp4Ok);
    }
    // The context goes first, while the stream attached to it is still open. The stream is closed
    // next, and bytes_, which it reads from, is released last, after this body has ended.
    ~Parsed() {
        (void)Mp4ParserDestroy(context_);
        if (file_ != nullptr) {
            fclose(file_);
        }
    }
    Mp4Result Header() { return Mp4ParserReadHeader(context_, &flags); }
    Mp4Result Movie(Mp4ReadMode mode = kMp4CountFragments) {
        return Mp4ParserReadMovie(context_, &flags, mode);
    }
    Mp4ParserContext* context() { return context_; }
    const Mp4Tree& tree() { return *Mp4ParserGetTree(context_); }
    // Result of the latest walk, public so that a test can check it next to the returned code.
    uint32_t flags = 0;

  private:
    Bytes bytes_;
    FILE* file_ = nullptr;
    Mp4ParserContext* context_ = nullptr;
};

// The brand list holds VIVU and isom, 8 bytes in all. Extra bytes are zeros behind it: 2 of them
// make the list 10 bytes long, which is no whole number of four-byte brands.
Bytes FileType(uint32_t extraBytes = 0) {
    Bytes body;
    PutFourCc(body, "VIVU");
    Put32(body, 0);
    PutFourCc(body, "VIVU");
    PutFourCc(body, "isom");
    body.resize(body.size() + extraBytes);
    return Box("ftyp", body);
}

// `size` is that of the whole box, and 12 of its bytes are the box header with version and flags:
// 108 leaves a body of 96. It must not be below 12, or the unsigned subtraction wraps. `version`
// changes only the version byte; the fields keep their 32-bit layout, so a version 1 box made here
// is good only for testing that the reader passes over it.
Bytes MovieHeader(uint8_t version = 0, uint32_t creation = 3155760000u, uint32_t size = 108) {
    Bytes body;
    Put32(body, creation);
    Put32(body, creation + 60);
    Put32(body, 1000);  // time scale
    Put32(body, 5000);  // duration
    Put32(body, 0x00010000);
    Put16(body, 0x0100);
    body.resize(size - 12, 0);
    return FullBox("mvhd", version, 0, body);
}

// The id comes third, after two zero times. The body is filled with zeros to 80 bytes, 92 with the
// header.
Bytes TrackHeader(uint32_t id) {
    Bytes body;
    Put32(body, 0);
    Put32(body, 0);
    Put32(body, id);
    body.resize(92 - 12, 0);
    return FullBox("tkhd", 0, 3, body);
}

Bytes Movie(const std::vector<Bytes>& children) {
    Bytes body;
    for (const Bytes& c : children) {
        Append(body, c);
    }
    return Box("moov", body);
}

Bytes Concat(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const Bytes& p : parts) {
        Append(all, p);
    }
    return all;
}

// The declared count is written as given and not derived from the words, so a test can make the
// two disagree. Words are not entries: an stts entry takes two, so four words hold two entries.
Bytes Table(const char* type, uint32_t declared, const std::vector<uint32_t>& words) {
    Bytes body;
    Put32(body, declared);
    for (uint32_t w : words) {
        Put32(body, w);
    }
    return FullBox(type, 0, 0, body);
}

// A track whose sample table holds one table box, in the full box chain.
Bytes TrackWithTable(const Bytes& table) {
    // The track header is a sibling of the media box, and the table sits four levels below the
    // track, so a fault in it has to travel up through each of these walks to reach the result.
    return Box("trak", Concat({TrackHeader(1), Box("mdia", Box("minf", Box("stbl", table)))}));
}

// `size` counts the 8-byte header and must be at least 8. The 16-byte user type follows the
// header, so 24 is the smallest box that holds a complete one: 20 leaves room for 12 bytes of it,
// 16 for 8.
Bytes Uuid(size_t size) {
    Bytes body(size - 8, 0);
    return Box("uuid", body);
}

// Unlike Box, this writes the size it is told, whatever the payload. Raw(4000, "mdat", 16) takes
// 24 bytes in the file but claims 4000.
Bytes Raw(uint32_t size, const char* type, size_t payload) {
    Bytes b;
    Put32(b, size);
    PutFourCc(b, type);
    b.resize(b.size() + payload, 0);
    return b;
}

// The tests check (flags & wanted) == wanted, which holds for any flags when wanted is 0. A row
// with this value therefore says nothing about the flags that were raised.
constexpr uint32_t kNoFlag = 0;

struct QuickCase {
    const char* name;
    Bytes file;
    Mp4Result result;
    uint32_t flags;  // flags that must be set
};

TEST(Mp4QuickWalk, ResultsForIrregularFiles) {
    const Bytes profile = ProfileBox({VideoProfile("avc1")});
    // Near pairs mark the limits. A uuid box of 20 bytes cannot hold its user type and fails,
    // while one of 24 bytes can, and is passed over as too short for a profile box. The VPRF
    // record with nine values has 12 + 9 * 4 = 48 bytes and is too small. An unknown record type
    // is skipped, but a wrong record count or a second FPRF fails the walk.
    const QuickCase cases[] = {
        {"regular", Concat({FileType(), profile, Movie({MovieHeader()})}), kMp4Ok, kNoFlag},
        {"first box of size 1", Concat({Raw(1, "ftyp", 24), profile}), kMp4ErrNotRead,
         kMp4FlagInconsistent},
        {"ftyp of 22 bytes", Concat({FileType(2), profile}), kMp4ErrNotRead, kMp4FlagInconsistent},
        {"two ftyp", Concat({FileType(), FileType(), Movie({})}), kMp4ErrNotRead,
         kMp4FlagDuplicate},
        {"uuid of 20 bytes", Concat({FileType(), Uuid(20)}), kMp4ErrTooSmall, kMp4FlagTooSmall},
        {"box of size 0 before the end", Concat({FileType(), Raw(0, "mdat", 16)}), kMp4ErrNotRead,
         kMp4FlagInconsistent},
        {"box larger than the file", Concat({FileType(), Raw(4000, "mdat", 16)}), kMp4ErrNotRead,
         kMp4FlagInconsistent},
        {"seven bytes left over", Concat({FileType(), Movie({}), Bytes(7, 0)}), kMp4ErrNotRead,
         kMp4FlagInconsistent},
        {"profile box below 32 bytes", Concat({FileType(), Uuid(24)}), kMp4Ok, kNoFlag},
        {"profile announcing 2 holding 3",
         Concat(
             {FileType(),
              ProfileBox({VideoProfile("avc1"), VideoProfile("avc1"), VideoProfile("avc1")}, 2)}),
         kMp4ErrNotRead, kMp4FlagInconsistent},
        {"VPRF of 48 bytes",
         Concat({FileType(), ProfileBox({ProfileRecord("VPRF", 0, {1, 2, 3, 4, 5, 6, 7, 8, 9})})}),
         kMp4ErrTooSmall, kMp4FlagTooSmall},
        {"two FPRF",
         Concat({FileType(),
                 ProfileBox({ProfileRecord("FPRF", 0, {1, 2}), ProfileRecord("FPRF", 0, {1, 2})})}),
         kMp4ErrNotRead, kMp4FlagCountMismatch | kMp4FlagInconsistent},
        {"unknown record type",
         Concat({FileType(), ProfileBox({ProfileRecord("XPRF", 0, {1}), VideoProfile("avc1")})}),
         kMp4Ok, kNoFlag},
        {"record shorter than its header", Concat({FileType(), ProfileBox({Raw(4, "VPRF", 0)})}),
         kMp4ErrNotRead, kMp4FlagInconsistent},
        {"record of 11 bytes", Concat({FileType(), ProfileBox({Raw(11, "APRF", 3)})}),
         kMp4ErrTooSmall, kMp4FlagTooSmall},
    };
    for (const QuickCase& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p(c.file);
        EXPECT_EQ(p.Header(), c.result);
        // Flags beyond the expected ones are accepted; only a missing one fails.
        EXPECT_EQ(p.flags & c.flags, c.flags) << std::hex << p.flags;
        // A failed walk leaves nothing to query, even in rows where the ftyp box was sound and the
        // error came from a later box.
        if (c.result != kMp4Ok) {
            uint32_t found = 7;
            EXPECT_EQ(Mp4ParserHasCompatibleBrand(p.context(), kMp4BrandVivu, &found),
                      kMp4ErrNotRead);
        }
    }
}

TEST(Mp4QuickWalk, ProfileQueries) {
    {
        Parsed p(Concat({FileType(), ProfileBox({VideoProfile("mp4v"), VideoProfile("avc1")})}));
        ASSERT_EQ(p.Header(), kMp4Ok);
        uint32_t values[10] = {};
        // Record numbers start at 1. With two records, 0 is a bad argument, 2 is the last one and
        // 3 is past the end.
        EXPECT_EQ(Mp4ParserGetVideoProfile(p.context(), 0, values), kMp4ErrBadArgument);
        ASSERT_EQ(Mp4ParserGetVideoProfile(p.context(), 2, values), kMp4Ok);
        EXPECT_EQ(values[1], 0x61766331u);  // 'avc1'
        EXPECT_EQ(Mp4ParserGetVideoProfile(p.context(), 3, values), kMp4ErrIndex);
        // The start value is neither answer, so the 1 and the 0 checked below must have been
        // written by the calls.
        uint32_t found = 7;
        ASSERT_EQ(Mp4ParserHasCompatibleBrand(p.context(), kMp4BrandVivu, &found), kMp4Ok);
        EXPECT_EQ(found, 1u);
        // A brand that is not listed is no error: the call succeeds and reports 0.
        ASSERT_EQ(Mp4ParserHasCompatibleBrand(p.context(), 0x4D534E56, &found), kMp4Ok);
        EXPECT_EQ(found, 0u);
    }
    {
        // The only video record is of another version: skipped, and the flag
        // it raised does not fail the quick walk.
        Parsed p(Concat({FileType(), ProfileBox({ProfileRecord("VPRF", 1, {1, 2})})}));
        EXPECT_EQ(p.Header(), kMp4Ok);
        EXPECT_EQ(p.flags & kMp4FlagUnknown, 0u);
        uint32_t values[10];
        // The profile box was read but kept no video record, so number 1 is out of range. The next
        // block has no profile box at all, and there the same query answers kMp4ErrNotRead.
        EXPECT_EQ(Mp4ParserGetVideoProfile(p.context(), 1, values), kMp4ErrIndex);
    }
    {
        Parsed p(Concat({FileType(), Movie({MovieHeader()})}));
        EXPECT_EQ(p.Header(), kMp4Ok);
        uint32_t values[10];
        EXPECT_EQ(Mp4ParserGetVideoProfile(p.context(), 1, values), kMp4ErrNotRead);
    }
}

struct FullCase {
    const char* name;
    Bytes file;
    Mp4Result result;
    uint32_t flags;
};

TEST(Mp4FullWalk, ResultsForIrregularFiles) {
    const Bytes ftyp = FileType();
    Bytes twelveEntries;
    std::vector<Bytes> entries;
    for (int i = 0; i < 12; ++i) {
        entries.push_back(MetadataEntry(0x1000 + i, Bytes(4, uint8_t('a' + i))));
    }
    // The two stts rows miss in opposite directions. Four words make a box of 12 + 4 + 16 = 32
    // bytes with room for two entries, far below the 1000000 declared: a count mismatch. Three
    // words with one entry declared leave 4 bytes over: inconsistent. Unknown boxes and a movie
    // header of another version raise a flag, yet the walk succeeds.
    const FullCase cases[] = {
        {"regular", Concat({ftyp, Movie({MovieHeader()})}), kMp4Ok, kNoFlag},
        {"unknown top-level box", Concat({ftyp, Box("skip", Bytes(4)), Movie({MovieHeader()})}),
         kMp4Ok, kMp4FlagUnknown},
        {"metadata box at the top level",
         Concat({ftyp, MetadataBox({MetadataList("MTDT", entries)}), Movie({MovieHeader()})}),
         kMp4Ok, kMp4FlagUnknown},
        {"movie header of version 1", Concat({ftyp, Movie({MovieHeader(1, 5, 120)})}), kMp4Ok,
         kMp4FlagUnknown},
        {"movie header below 108 bytes", Concat({ftyp, Movie({MovieHeader(0, 5, 100)})}),
         kMp4ErrTooSmall, kMp4FlagTooSmall},
        {"two movie boxes", Concat({ftyp, Movie({MovieHeader()}), Movie({MovieHeader()})}),
         kMp4ErrNotRead, kMp4FlagDuplicate},
        {"two movie headers", Concat({ftyp, Movie({MovieHeader(), MovieHeader()})}), kMp4ErrNotRead,
         kMp4FlagDuplicate},
        {"stts declaring 1000000 entries in 32 bytes",
         Concat(
             {ftyp, Movie({MovieHeader(), TrackWithTable(Table("stts", 1000000, {1, 2, 3, 4}))})}),
         kMp4ErrNotRead, kMp4FlagCountMismatch},
        {"stts longer than its entries",
         Concat({ftyp, Movie({MovieHeader(), TrackWithTable(Table("stts", 1, {1, 2, 3}))})}),
         kMp4ErrNotRead, kMp4FlagInconsistent},
        {"co64 instead of stco",
         Concat({ftyp, Movie({MovieHeader(), TrackWithTable(Table("co64", 1, {0, 8}))})}), kMp4Ok,
         kMp4FlagUnknown},
        {"uuid of 16 bytes inside moov", Concat({ftyp, Movie({MovieHeader(), Uuid(16)})}),
         kMp4ErrNotRead, kMp4FlagInconsistent},
        {"uuid of 20 bytes at the top level", Concat({ftyp, Uuid(20), Movie({MovieHeader()})}),
         kMp4ErrTooSmall, kMp4FlagTooSmall},
        {"movie box larger than the file", Concat({ftyp, Raw(5000, "moov", 0), MovieHeader()}),
         kMp4ErrNotRead, kMp4FlagInconsistent},
        {"12 MTDF entries in the movie",
         Concat({ftyp, Movie({MovieHeader(), MetadataBox({MetadataList("MTDF", entries)})})}),
         kMp4Ok, kNoFlag},
        {"MTDF entry of 50 bytes",
         Concat({ftyp, Movie({MovieHeader(), MetadataBox({MetadataList(
                                                 "MTDF", {MetadataEntry(1, Bytes(40, 'x'))})})})}),
         kMp4ErrNotRead, kMp4FlagInconsistent},
        {"MTDT entry longer than its list",
         Concat({ftyp, Movie({MovieHeader(), MetadataBox({Raw(10 + 12, "MTDT", 0)})})}),
         kMp4ErrTooSmall, kMp4FlagTooSmall},
    };
    for (const FullCase& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p(c.file);
        EXPECT_EQ(p.Movie(), c.result) << std::hex << p.flags;
        EXPECT_EQ(p.flags & c.flags, c.flags) << std::hex << p.flags;
        Mp4CalendarDate created;
        const Mp4Result dates = Mp4ParserGetMovieDates(p.context(), &created, nullptr);
        // A walk can succeed without keeping a movie header, and then there are no dates to give.
        // The expected answer thus depends on the stored header size as well as on the result. The
        // null third argument asks for the creation date alone.
        if (c.result == kMp4Ok && p.tree().movie.header.size != 0) {
            EXPECT_EQ(dates, kMp4Ok);
        } else {
            EXPECT_EQ(dates, kMp4ErrNotRead);
        }
    }
}

TEST(Mp4FullWalk, KeepsTheMakersMetadata) {
    std::vector<Bytes> fixed;
    // Tag and data both follow the index, so a mixed-up entry shows: number 11 has tag 0x0A0B and
    // the letter 'a' + 11 = 'l'.
    for (int i = 0; i < 12; ++i) {
        fixed.push_back(MetadataEntry(0x0A00 + i, Bytes(4, uint8_t('a' + i))));
    }
    // Too long for a length kept in one byte, and for the MTDF list, where 40 bytes of data are
    // already refused; hence it goes into MTDT.
    const Bytes text(300, 't');
    Parsed p(Concat(
        {FileType(),
         Movie({MovieHeader(),
                MetadataBox(
                    {MetadataList("MTDF", fixed), MetadataList("MTDT", {MetadataEntry(7, text)})}),
                Box("trak",
                    Concat({TrackHeader(1), MetadataBox({MetadataList("MTDF", {fixed[3]})})}))})}));
    ASSERT_EQ(p.Movie(), kMp4Ok) << std::hex << p.flags;
    const Mp4MetadataBox& movie = p.tree().movie.metadata;
    ASSERT_EQ(movie.fixedEntries.size(), 12u);
    EXPECT_EQ(movie.fixedEntries[11].tag, 0x0A0Bu);
    EXPECT_EQ(movie.fixedEntries[11].data, Bytes(4, 'l'));
    ASSERT_EQ(movie.textEntries.size(), 1u);
    EXPECT_EQ(movie.textEntries[0].data, text);
    ASSERT_EQ(p.tree().movie.tracks.size(), 1u);
    // The track's entries are kept apart from the movie's: it has just the one it was given, a
    // copy of the movie's fourth.
    ASSERT_EQ(p.tree().movie.tracks[0].metadata.fixedEntries.size(), 1u);
    EXPECT_EQ(p.tree().movie.tracks[0].metadata.fixedEntries[0].tag, 0x0A03u);
}

TEST(Mp4FullWalk, TrackIdsStayUnique) {
    struct Case {
        std::vector<uint32_t> stored;
        std::vector<uint32_t> kept;
        uint32_t nextFree;
    };
    // The first use of a nonzero id is kept; a zero or a repeat gets the lowest id still free. For
    // {3, 0, 3}: 3 stays, 0 becomes 1, the second 3 becomes 2, and 4 is next. The next free id
    // fills gaps and is not the highest plus one: {1, 5} gives 2.
    const Case cases[] = {
        {{1, 2}, {1, 2}, 3},
        {{1, 1}, {1, 2}, 3},
        {{0, 5}, {1, 5}, 2},
        {{3, 0, 3}, {3, 1, 2}, 4},
    };
    for (const Case& c : cases) {
        std::vector<Bytes> children = {MovieHeader()};
        for (uint32_t id : c.stored) {
            children.push_back(Box("trak", TrackHeader(id)));
        }
        Parsed p(Concat({FileType(), Movie(children)}));
        ASSERT_EQ(p.Movie(), kMp4Ok);
        std::vector<uint32_t> kept;
        for (const Mp4Track& t : p.tree().movie.tracks) {
            kept.push_back(t.trackId);
        }
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(p.tree().movie.nextFreeTrackId, c.nextFree);
    }
}

TEST(Mp4Operations, WalksFollowTheContextsStates) {
    const Bytes file =
        Concat({FileType(), ProfileBox({VideoProfile("avc1")}), Movie({MovieHeader()})});
    {
        // The quick walk may be repeated and may come before the full walk. Once the full walk has
        // succeeded, both are refused.
        Parsed p(file);
        EXPECT_EQ(p.Header(), kMp4Ok);
        EXPECT_EQ(p.Header(), kMp4Ok);
        EXPECT_EQ(p.Movie(), kMp4Ok);
        EXPECT_EQ(p.Movie(), kMp4ErrState);
        EXPECT_EQ(p.Header(), kMp4ErrState);
    }
    {
        // A failed walk commits no state: the context may walk again.
        Parsed p(Concat({FileType(), FileType()}));
        EXPECT_EQ(p.Movie(), kMp4ErrNotRead);
        EXPECT_EQ(p.Movie(), kMp4ErrNotRead);
    }
    // Made by hand, because Parsed attaches a file at once. Without one, the brand query answers
    // kMp4ErrNoContext although the context exists, while both walks answer kMp4ErrRead.
    Mp4ParserContext* context = nullptr;
    ASSERT_EQ(Mp4ParserCreate(&context), kMp4Ok);
    uint32_t flags = 0;
    uint32_t found = 0;
    EXPECT_EQ(Mp4ParserHasCompatibleBrand(context, kMp4BrandVivu, &found), kMp4ErrNoContext);
    EXPECT_EQ(Mp4ParserReadHeader(context, &flags), kMp4ErrRead);
    EXPECT_EQ(Mp4ParserReadMovie(context, &flags, kMp4CountFragments), kMp4ErrRead);
    EXPECT_EQ(Mp4ParserDestroy(context), kMp4Ok);
    EXPECT_EQ(Mp4ParserDestroy(nullptr), kMp4ErrNoContext);
    EXPECT_EQ(Mp4ParserAttachFile(nullptr, nullptr), kMp4ErrNoContext);
    EXPECT_EQ(Mp4ParserReadHeader(nullptr, &flags), kMp4ErrNoContext);
    EXPECT_EQ(Mp4ParserGetMovieDates(nullptr, nullptr, nullptr), kMp4ErrNoContext);
}

// The documented conversion against the C library's calendar: seconds since
// 1904 are seconds since 1970 plus 2,082,844,800.
TEST(Mp4SecondsToDate, MatchesTheGregorianCalendar) {
    struct Case {
        uint32_t seconds;
        Mp4CalendarDate date;  // second, minute, hour, day, month, year
    };
    // The rows are the first second, a whole century, the largest 32-bit value and a leap day.
    // 3155760000 is 36525 days: 100 years with 25 leap days. 3029529600 is 1 January 2000, and 59
    // days later comes 29 February, as 2000 is a leap year.
    const Case cases[] = {
        {0, {0, 0, 0, 1, 1, 1904}},
        {3155760000u, {0, 0, 0, 1, 1, 2004}},
        {4294967295u, {15, 28, 6, 6, 2, 2040}},
        {3029529600u + 86400u * 59, {0, 0, 0, 29, 2, 2000}},
    };
    for (const Case& c : cases) {
        const Mp4CalendarDate d = Mp4SecondsToDate(c.seconds);
        EXPECT_EQ(std::tie(d.year, d.month, d.day, d.hour, d.minute, d.second),
                  std::tie(c.date.year, c.date.month, c.date.day, c.date.hour, c.date.minute,
                           c.date.second))
            << c.seconds;
    }
    // The fixed seed repeats the same values in every run, so a failure can be reproduced. The
    // generator covers the full 32-bit range.
    std::mt19937 random(1904);
    for (int i = 0; i < 20000; ++i) {
        const uint32_t seconds = random();
        // Negative for dates before 1970: 0 seconds gives -2082844800, which is the start of 1904.
        const time_t unix = time_t(seconds) - 2082844800;
        struct tm tm;
        ASSERT_NE(gmtime_r(&unix, &tm), nullptr);
        const Mp4CalendarDate d = Mp4SecondsToDate(seconds);
        // The C library counts years from 1900 and months from 0, hence the two additions. ASSERT
        // ends the test at the first mismatch instead of reporting thousands.
        ASSERT_EQ(std::tie(d.year, d.month, d.day, d.hour, d.minute, d.second),
                  std::make_tuple(uint16_t(tm.tm_year + 1900), uint16_t(tm.tm_mon + 1),
                                  uint16_t(tm.tm_mday), uint16_t(tm.tm_hour), uint16_t(tm.tm_min),
                                  uint16_t(tm.tm_sec)))
            << seconds;
    }
}

}  // namespace
