// The track model: sample lookups over tables read in windows and over tables
// rebuilt for fragmented movies, checked packet by packet against ffprobe, and
// the rules by which samples are added.

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "libs/mp4probe/Mp4Parser.h"
#include "libs/mp4probe/Mp4SampleTable.h"
#include "libs/mp4probe/Mp4Tree.h"
#include "libs/mp4probe/tests/Mp4Fixtures.h"

namespace {

using namespace mp4test;
using Kind = Mp4SampleTable::Kind;

// One packet as ffprobe prints it: times in the stream's time base, and pos as the byte offset in
// the file, directly comparable with a sample's offset.
struct Packet {
    int64_t pts = 0;
    int64_t dts = 0;
    uint64_t size = 0;
    uint64_t pos = 0;
    bool key = false;
};

// The video packets of a file in file order, as ffprobe reads them.
std::vector<Packet> ProbePackets(const std::string& path) {
    // The compact format prints one packet per line as key=value fields joined by '|', and p=0
    // drops the section name in front. The parsing below depends on both.
    const ToolResult r =
        RunTool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                 "packet=pts,dts,size,pos,flags", "-of", "compact=p=0", path});
    EXPECT_EQ(r.status, 0);
    std::vector<Packet> packets;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        Packet p;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '|');) {
            const size_t eq = field.find('=');
            const std::string key = field.substr(0, eq);
            const std::string value = field.substr(eq + 1);
            if (key == "pts")
                p.pts = std::stoll(value);
            if (key == "dts")
                p.dts = std::stoll(value);
            if (key == "size")
                p.size = std::stoull(value);
            if (key == "pos")
                p.pos = std::stoull(value);
            // The flags are a short string of letters and fillers in which K marks a key frame.
            if (key == "flags")
                p.key = value.find('K') != std::string::npos;
        }
        packets.push_back(p);
    }
    return packets;
}

// The full walk of a file, kept open for lookups.
class Walked {
  public:
    // The checks here do not stop the test, so callers must look at result before they use the
    // tree.
    explicit Walked(const std::string& path) {
        file_ = fopen(path.c_str(), "rb");
        EXPECT_NE(file_, nullptr);
        EXPECT_EQ(Mp4ParserCreate(&context_), kMp4Ok);
        EXPECT_EQ(Mp4ParserAttachFile(context_, file_), kMp4Ok);
        result = Mp4ParserReadMovie(context_, &flags, kMp4CountFragments);
    }
    // The context goes first, while the stream attached to it is still open.
    ~Walked() {
        (void)Mp4ParserDestroy(context_);
        if (file_ != nullptr) {
            fclose(file_);
        }
    }
    // The tree belongs to the context, so references into it must not outlive this object.
    Mp4Tree& Tree() { return *Mp4ParserGetTree(context_); }
    Mp4Track* Video() {
        // Returns the first video track, the counterpart of the stream v:0 that ProbePackets
        // selects, or null when there is none.
        for (Mp4Track& t : Mp4ParserGetTree(context_)->movie.tracks) {
            if (t.handler.handlerType == 0x76696465) {  // 'vide'
                return &t;
            }
        }
        return nullptr;
    }
    Mp4Result result = 0;
    uint32_t flags = 0;

  private:
    FILE* file_ = nullptr;
    Mp4ParserContext* context_ = nullptr;
};

// Sample `s` against packet `s`: decoding times relative to the first sample,
// since ffprobe shifts them by the edit list.
void ExpectSampleMatches(Mp4SampleTable& table, uint32_t s, const std::vector<Packet>& packets,
                         uint64_t firstTime) {
    Mp4SampleRecord r;
    // A failed ASSERT leaves only this helper; the caller's loop goes on with its next sample.
    ASSERT_EQ(table.GetSample(s, Mp4SampleExtent::kSample, r), kMp4Ok) << s;
    uint64_t time = 0;
    uint32_t duration = 0;
    ASSERT_EQ(table.DecodingTime(s, time, duration), kMp4Ok);
    const Packet& p = packets[s];
    EXPECT_EQ(r.offset, p.pos) << s;
    EXPECT_EQ(r.size, p.size) << s;
    EXPECT_EQ(r.sync, p.key) << s;
    // With a first dts of -1024 and a packet dts of -512, the right side is 512. A table that
    // starts at 0 must then give 512 for this sample.
    EXPECT_EQ(int64_t(time - firstTime), p.dts - packets[0].dts) << s;
    // Any shift applied equally to pts and dts cancels out here, so this offset needs no
    // correction by the first sample.
    EXPECT_EQ(r.compositionOffset, p.pts - p.dts) << s;
}

// The tree's tracks against ffprobe's streams: coding, time base, duration,
// picture size and sound format.
TEST(Mp4SampleTable, TracksMatchFfprobesStreams) {
    TempDir dir;
    const std::string path = dir.File("av.mp4");
    MakeMovie(path,
              {"-f", "lavfi", "-i", "sine=d=2:r=22050", "-c:v", "libx264", "-c:a", "aac", "-ac",
               "2", "-shortest"},
              "20");
    // The media durations as stored, before edit lists trim them.
    const ToolResult r =
        RunTool({"ffprobe", "-v", "error", "-ignore_editlist", "1", "-show_entries",
                 "stream=codec_tag_string,time_base,duration_ts,width,height,"
                 "sample_rate,channels:format=duration",
                 "-of", "compact=p=0", path});
    ASSERT_EQ(r.status, 0);
    Walked w(path);
    ASSERT_EQ(w.result, kMp4Ok) << std::hex << w.flags;
    const Mp4Movie& movie = w.Tree().movie;
    std::istringstream lines(r.out);
    size_t track = 0;
    for (std::string line; std::getline(lines, line);) {
        std::map<std::string, std::string> v;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '|');) {
            // Fields are kept by name, so the checks below do not depend on the order in which
            // ffprobe prints them.
            v[field.substr(0, field.find('='))] = field.substr(field.find('=') + 1);
        }
        // Stream lines carry a codec tag and the format line does not, which is how the two are
        // told apart.
        if (v.count("codec_tag_string") == 0) {
            // The format line: the movie's duration in seconds.
            ASSERT_GT(movie.header.timeScale, 0u);
            // The header counts in units of 1/timeScale second; the tolerance of 2 ms leaves room
            // for rounding to those units.
            EXPECT_NEAR(double(movie.header.duration) / movie.header.timeScale,
                        std::stod(v["duration"]), 0.002);
            continue;
        }
        SCOPED_TRACE(line);
        ASSERT_LT(track, movie.tracks.size());
        // Streams and tracks are paired by position, so the test also requires the tree to keep
        // the order that ffprobe reports.
        const Mp4Track& t = movie.tracks[track++];
        ASSERT_EQ(t.descriptions.size(), 1u);
        const Mp4SampleDescription& d = t.descriptions[0];
        // The code is packed with its first character in the top byte: 0x61766331 unpacks to
        // "avc1".
        const std::string format = {char(d.format >> 24), char(d.format >> 16), char(d.format >> 8),
                                    char(d.format)};
        EXPECT_EQ(format, v["codec_tag_string"]);
        EXPECT_EQ("1/" + std::to_string(t.mediaHeader.timeScale), v["time_base"]);
        EXPECT_EQ(std::to_string(t.mediaHeader.duration), v["duration_ts"]);
        // A width is printed for video streams only, so its presence chooses between the picture
        // checks and the sound checks.
        if (v.count("width") != 0) {
            EXPECT_EQ(std::to_string(d.width), v["width"]);
            EXPECT_EQ(std::to_string(d.height), v["height"]);
            EXPECT_GT(d.avcConfiguration.size, 0u);
            EXPECT_EQ(d.avcConfiguration.sequenceParameterSets.size(), 1u);
        } else {
            // The rate is 16.16 fixed point: 22050 is stored as 0x56220000, and the shift drops
            // the fraction.
            EXPECT_EQ(std::to_string(d.sampleRate >> 16), v["sample_rate"]);
            EXPECT_EQ(std::to_string(d.channelCount), v["channels"]);
            EXPECT_TRUE(d.hasEsds);
        }
    }
    // Catches tracks for which ffprobe printed no stream; the opposite case already stops at the
    // bounds check in the loop.
    EXPECT_EQ(track, movie.tracks.size());
}

// Longer than the windows, with reordered frames (composition offsets) and
// sync samples; and all-intra MJPEG, which has no sync table.
TEST(Mp4SampleTable, WindowedLookupsMatchFfprobe) {
    TempDir dir;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* frames;
    };
    // 2600 samples exceed the 1000 entries that a first window holds under the default limits, so
    // lookups in the long movie have to move the window. The short one is there for its missing
    // sync table, where each sample has to count as a sync sample.
    const Case cases[] = {
        {"long.mp4", {"-s", "16x16", "-c:v", "libx264", "-bf", "2", "-g", "40"}, "2600"},
        {"intra.mov", {"-c:v", "mjpeg", "-f", "mov"}, "40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        MakeMovie(path, c.args, c.frames);
        const std::vector<Packet> packets = ProbePackets(path);
        Walked w(path);
        ASSERT_EQ(w.result, kMp4Ok) << std::hex << w.flags;
        Mp4Track* video = w.Video();
        ASSERT_NE(video, nullptr);
        ASSERT_NE(video->samples, nullptr);
        Mp4SampleTable& table = *video->samples;
        // Besides comparing the counts, this keeps packets[s] in range for each s used below.
        ASSERT_EQ(table.SampleCount(), packets.size());
        uint64_t firstTime = 0;
        uint32_t duration = 0;
        ASSERT_EQ(table.DecodingTime(0, firstTime, duration), kMp4Ok);
        // In order, backwards, and at random.
        std::vector<uint32_t> order(packets.size());
        std::iota(order.begin(), order.end(), 0u);
        // Ascending lookups ask for entries just behind the loaded window, the case in which it
        // grows or slides.
        for (uint32_t s : order) {
            ExpectSampleMatches(table, s, packets, firstTime);
        }
        std::reverse(order.begin(), order.end());
        // Going backwards asks for entries in front of the window, which makes it start afresh at
        // an earlier block. The results must not depend on what was loaded before.
        for (uint32_t s : order) {
            ExpectSampleMatches(table, s, packets, firstTime);
        }
        // The fixed seed keeps the order the same from run to run, so a failing lookup can be
        // repeated.
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        for (uint32_t s : order) {
            ExpectSampleMatches(table, s, packets, firstTime);
        }
        Mp4SampleRecord r;
        // Valid indexes run from 0 to SampleCount() - 1, so the count itself is the first one
        // refused.
        EXPECT_EQ(table.GetSample(table.SampleCount(), Mp4SampleExtent::kSample, r), kMp4ErrSample);
    }
}

// A fragmented movie whose movie box holds the first samples: they are copied
// into a table in memory, and the fragments' samples are not.
TEST(Mp4SampleTable, FragmentedMovieKeepsTheMovieBoxSamples) {
    TempDir dir;
    const std::string path = dir.File("frag.mp4");
    MakeMovie(path, {"-c:v", "libx264", "-bf", "2", "-g", "12", "-movflags", "frag_keyframe"},
              "60");
    const std::vector<Packet> packets = ProbePackets(path);
    Walked w(path);
    ASSERT_EQ(w.result, kMp4Ok) << std::hex << w.flags;
    EXPECT_NE(w.flags & kMp4FlagFragments, 0u);
    Mp4Track* video = w.Video();
    ASSERT_NE(video, nullptr);
    Mp4SampleTable& table = *video->samples;
    // Together these two bounds show that the table holds some of the packets but not all of them.
    // The upper bound also keeps packets[s] in range below.
    ASSERT_GT(table.SampleCount(), 0u);
    ASSERT_LT(table.SampleCount(), packets.size());
    uint64_t firstTime = 0;
    uint32_t duration = 0;
    ASSERT_EQ(table.DecodingTime(0, firstTime, duration), kMp4Ok);
    // Packets come in file order and the movie box's samples lie before the fragments, so sample s
    // is still packet s.
    for (uint32_t s = 0; s < table.SampleCount(); ++s) {
        ExpectSampleMatches(table, s, packets, firstTime);
    }
}

// Fragments read in mode 1 hold every packet that is not in the movie box.
TEST(Mp4SampleTable, FragmentRunsHoldTheRemainingPackets) {
    TempDir dir;
    const std::string path = dir.File("frag.mp4");
    // With empty_moov the movie box describes no samples, so the runs have to account for the
    // whole packet count.
    MakeMovie(path, {"-c:v", "libx264", "-g", "10", "-movflags", "frag_keyframe+empty_moov"}, "45");
    const size_t packets = ProbePackets(path).size();
    FILE* file = fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    Mp4ParserContext* context = nullptr;
    ASSERT_EQ(Mp4ParserCreate(&context), kMp4Ok);
    ASSERT_EQ(Mp4ParserAttachFile(context, file), kMp4Ok);
    uint32_t flags = 0;
    EXPECT_EQ(Mp4ParserReadMovie(context, &flags, kMp4ReadFragments), kMp4Ok) << std::hex << flags;
    const Mp4Tree& tree = *Mp4ParserGetTree(context);
    size_t samples = 0;
    uint32_t sequence = 0;
    for (size_t i = 0; i < tree.fragments.size(); ++i) {
        const Mp4Fragment& f = tree.fragments[i];
        // Starting from 0, this asks for a first number of at least 1 and a strict rise after it,
        // so a repeated fragment would fail.
        EXPECT_GT(f.sequenceNumber, sequence);
        sequence = f.sequenceNumber;
        // Each fragment points to the start of the one after it, and the last holds 0 to end the
        // chain.
        EXPECT_EQ(f.nextStart, i + 1 < tree.fragments.size() ? tree.fragments[i + 1].start : 0);
        for (const Mp4TrackFragment& traf : f.trackFragments) {
            for (const Mp4TrackRun& run : traf.runs) {
                // Runs of all tracks are added up, while ProbePackets counts one video stream. The
                // sums agree only because the movie has no other track with samples.
                samples += run.sampleCount;
            }
        }
    }
    EXPECT_EQ(tree.fragmentCount, tree.fragments.size());
    EXPECT_EQ(samples, packets);
    (void)Mp4ParserDestroy(context);
    fclose(file);
}

// A run is given as count, duration of each sample, file offset and size of each sample. The
// offsets follow on from one another: 10 samples of 100 bytes from 0 end at 1000, where the next
// run begins.
TEST(Mp4SampleTable, AddedSamplesExtendTheLastEntries) {
    Mp4SampleTable table{Mp4SampleTableLimits{}};
    ASSERT_EQ(table.AddSamples({10, 1000, 0, 100}), kMp4Ok);
    ASSERT_EQ(table.AddSamples({5, 500, 1000, 100}), kMp4Ok);
    uint64_t time = 0;
    uint32_t duration = 0;
    // Sample 12 lies in the second entry: ten samples of 1000 come before that entry and two of
    // 500 inside it, which makes 11000.
    ASSERT_EQ(table.DecodingTime(12, time, duration), kMp4Ok);
    EXPECT_EQ(time, 10u * 1000 + 2 * 500);
    EXPECT_EQ(duration, 500u);
    ASSERT_EQ(table.RowCount(Kind::kTimeToSample), 2u);
    // Three more of the last entry's delta lengthen that entry.
    ASSERT_EQ(table.AddSamples({3, 500, 1500, 100}), kMp4Ok);
    ASSERT_EQ(table.RowCount(Kind::kTimeToSample), 2u);
    uint32_t row[4];
    ASSERT_EQ(table.Row(Kind::kTimeToSample, 1, row), kMp4Ok);
    // The 5 samples already in the entry plus the 3 new ones.
    EXPECT_EQ(row[0], 8u);
    // Sizes stay one common size until one differs.
    EXPECT_EQ(table.RowCount(Kind::kSampleSizes), 0u);
    ASSERT_EQ(table.AddSamples({1, 500, 1800, 7}), kMp4Ok);
    // The first 10 + 5 + 3 = 18 samples share the size 100 and need no rows. The 19th differs, so
    // the table is written out with one row per sample, and index 18 is the new one.
    ASSERT_EQ(table.RowCount(Kind::kSampleSizes), 19u);
    uint32_t size = 0;
    ASSERT_EQ(table.SampleSize(17, size), kMp4Ok);
    EXPECT_EQ(size, 100u);
    ASSERT_EQ(table.SampleSize(18, size), kMp4Ok);
    EXPECT_EQ(size, 7u);
}

TEST(Mp4SampleTable, ChunksOfSamples) {
    // Runs (1, 4, 1) and (3, 2, 1) over 5 chunks.
    Mp4SampleTable table{Mp4SampleTableLimits{}};
    // Chunks start at samples 0, 4, 8, 10 and 12, for 14 samples in all. Two equal chunks followed
    // by three equal ones make two runs.
    const uint32_t perChunk[5] = {4, 4, 2, 2, 2};
    uint64_t offset = 1000;
    for (uint32_t n : perChunk) {
        ASSERT_EQ(table.AddSamples({n, 10, offset, 50}), kMp4Ok);
        // Closing the chunk ends the group of samples, so the next AddSamples begins a new one at
        // its own offset.
        ASSERT_EQ(table.CloseChunk(), kMp4Ok);
        offset += 1000;
    }
    // The last chunk is already closed and nothing was added since, so there is nothing to close.
    EXPECT_EQ(table.CloseChunk(), kMp4ErrNoSamples);
    ASSERT_EQ(table.RowCount(Kind::kSampleToChunk), 2u);
    uint32_t row[4];
    ASSERT_EQ(table.Row(Kind::kSampleToChunk, 1, row), kMp4Ok);
    // A row holds the run's first chunk, its samples per chunk and its description. Chunks are
    // numbered from 1 here but from 0 in the lookups: chunk 3 of this row is chunk 2 for sample 8.
    EXPECT_EQ((std::vector<uint32_t>{row[0], row[1], row[2]}), (std::vector<uint32_t>{3, 2, 1}));
    struct Case {
        uint32_t sample, chunk, chunkFirst;
    };
    // Covers the first and last samples of chunks on both sides of the run border. The last two
    // entries step backwards, so a lookup cannot lean on the position of the one before.
    const Case cases[] = {{0, 0, 0}, {3, 0, 0},   {4, 1, 4},   {7, 1, 4}, {8, 2, 8},
                          {9, 2, 8}, {13, 4, 12}, {10, 3, 10}, {1, 0, 0}};
    for (const Case& c : cases) {
        uint32_t chunk = 99, first = 99;
        ASSERT_EQ(table.ChunkOfSample(c.sample, chunk, first), kMp4Ok) << c.sample;
        EXPECT_EQ(chunk, c.chunk) << c.sample;
        EXPECT_EQ(first, c.chunkFirst) << c.sample;
        uint64_t at = 0;
        ASSERT_EQ(table.SampleOffset(c.sample, at), kMp4Ok);
        // For sample 13, chunk 4 begins at 5000 and one sample of 50 bytes precedes it there, so
        // its offset is 5050.
        EXPECT_EQ(at, 1000 + 1000 * c.chunk + 50 * (c.sample - c.chunkFirst));
    }
    uint32_t chunk = 0, first = 0, count = 0, description = 0;
    // Samples run from 0 to 13 and chunks from 0 to 4, so 14 here and chunk 5 below are the first
    // values out of range.
    EXPECT_EQ(table.ChunkOfSample(14, chunk, first), kMp4ErrSample);
    ASSERT_EQ(table.ChunkSamples(3, first, count, description), kMp4Ok);
    EXPECT_EQ(first, 10u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(table.ChunkSamples(5, first, count, description), kMp4ErrChunk);
    Mp4SampleRecord r;
    // Chunk 1 holds samples 4 to 7. From sample 5 on, itself included, 3 remain: 3 * 50 = 150
    // bytes and 3 * 10 = 30 units of time.
    ASSERT_EQ(table.GetSample(5, Mp4SampleExtent::kRestOfChunk, r), kMp4Ok);
    EXPECT_EQ(r.restCount, 3u);
    EXPECT_EQ(r.restBytes, 150u);
    EXPECT_EQ(r.restDuration, 30u);
}

TEST(Mp4SampleTable, SyncSamplesAndOffsetsAppearWhenNeeded) {
    Mp4SampleTable table{Mp4SampleTableLimits{}};
    ASSERT_EQ(table.AddSamples({3, 10, 0, 1}), kMp4Ok);
    // While all samples are sync samples no table is kept, so no rows means that each one is a
    // sync sample.
    EXPECT_EQ(table.RowCount(Kind::kSyncSamples), 0u);
    Mp4SampleRun other{2, 10, 3, 1};
    other.sync = false;
    other.compositionOffset = 20;
    ASSERT_EQ(table.AddSamples(other), kMp4Ok);
    ASSERT_EQ(table.AddSamples({1, 10, 5, 1}), kMp4Ok);
    const bool expectedSync[6] = {true, true, true, false, false, true};
    const int32_t expectedOffset[6] = {0, 0, 0, 20, 20, 0};
    for (uint32_t s = 0; s < 6; ++s) {
        bool sync = false;
        // Starts at -1, a value not expected for any sample, so a lookup that succeeds without
        // setting it is caught.
        int32_t offset = -1;
        ASSERT_EQ(table.IsSync(s, sync), kMp4Ok);
        ASSERT_EQ(table.CompositionOffset(s, offset), kMp4Ok);
        EXPECT_EQ(sync, expectedSync[s]) << s;
        EXPECT_EQ(offset, expectedOffset[s]) << s;
    }
    // The first sample that is not sync forces the table into being, and the earlier ones must
    // then be listed too: samples 0, 1, 2 and 5.
    EXPECT_EQ(table.RowCount(Kind::kSyncSamples), 4u);
    // Runs of equal offsets share a row: three samples of 0, two of 20 and one of 0. The first row
    // covers samples added before an offset was needed.
    EXPECT_EQ(table.RowCount(Kind::kCompositionOffsets), 3u);
}

TEST(Mp4SampleTable, AdditionsThatPass32BitsFail) {
    Mp4SampleTable table{Mp4SampleTableLimits{}};
    // 0x10000 samples of 0x10000 units last exactly 2^32, one more than 32 bits hold.
    EXPECT_EQ(table.AddSamples({0x10000, 0x10000, 0, 1}), kMp4ErrDurationOverflow);
    // The second sample would start at 0x100000000, just past the largest 32-bit offset.
    EXPECT_EQ(table.AddSamples({2, 1, 0xFFFFFFF0u, 16}), kMp4ErrOffsetOverflow);
    // Zero durations and sizes keep the other two limits out of play, so only the sample count
    // comes near its end.
    ASSERT_EQ(table.AddSamples({0xFFFFFFF0u, 0, 0, 0}), kMp4Ok);
    EXPECT_EQ(table.AddSamples({0x20, 0, 0, 0}), kMp4ErrCountOverflow);
    // The count equals the one accepted run, which shows that none of the refused additions left
    // samples behind.
    EXPECT_EQ(table.SampleCount(), 0xFFFFFFF0u);
}

TEST(Mp4SampleTable, WindowsGrowSlideOrStartAfresh) {
    const Mp4SampleTableLimits limits;
    struct Case {
        Mp4Window current;
        uint64_t request, total;
        Mp4Window next;
    };
    // Windows begin at multiples of 1000 and hold at most 3000 entries. Entry 3000 after {0, 3000}
    // would need a fourth block, so the first is dropped: {1000, 3000}. Entry 2200 is not in the
    // block right after {0, 1000}, so a new window starts at 2000 and is cut to the 500 entries
    // left.
    const Case cases[] = {
        {{0, 0}, 0, 2500, {0, 1000}},            // first window
        {{0, 0}, 0, 600, {0, 600}},              // a short table
        {{0, 1000}, 1000, 2500, {0, 2000}},      // grows
        {{0, 2000}, 2000, 2500, {0, 2500}},      // grows to the end
        {{0, 3000}, 3000, 10000, {1000, 3000}},  // slides
        {{0, 1000}, 2200, 2500, {2000, 500}},    // fresh, cut at the end
        {{2000, 1000}, 500, 10000, {0, 1000}},   // fresh, backwards
        {{0, 0}, 5500, 10000, {5000, 1000}},     // fresh
        {{0, 0}, 700, 900, {0, 900}},            // the whole table
    };
    for (const Case& c : cases) {
        const Mp4Window w = Mp4NextWindow(c.current, c.request, c.total, limits);
        EXPECT_EQ(w.first, c.next.first) << c.request;
        EXPECT_EQ(w.length, c.next.length) << c.request;
    }
}

}  // namespace
