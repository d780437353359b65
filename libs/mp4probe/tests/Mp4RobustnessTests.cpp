// Real movies cut short at every offset and corrupted at random: every walk
// ends with one of its documented results, never a crash, a hang or an
// unbounded allocation (the sanitizers watch), and the track model answers
// lookups on whatever the walk accepted.

#include <cstdio>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "libs/mp4probe/Mp4Parser.h"
#include "libs/mp4probe/Mp4Probe.h"
#include "libs/mp4probe/Mp4SampleTable.h"
#include "libs/mp4probe/Mp4Tree.h"
#include "libs/mp4probe/tests/Mp4Fixtures.h"

namespace {

using namespace mp4test;

// Walk fails the test on any result outside this set, so an error code newly returned by the walks
// has to be added here.
const std::set<Mp4Result> kQuickResults = {kMp4Ok, kMp4ErrRead, kMp4ErrNoMemory, kMp4ErrTooSmall,
                                           kMp4ErrNotRead};
const std::set<Mp4Result> kFullResults = kQuickResults;
// Damaged tables may refuse a lookup, but only with one of these codes, and the refusal itself is
// not a failure.
const std::set<Mp4Result> kLookupResults = {kMp4Ok, kMp4ErrNotRead, kMp4ErrSample, kMp4ErrChunk,
                                            kMp4ErrWindow};

// What a walk leaves behind once its context and stream are closed. The creation time means
// something only when dated is true; otherwise it stays 0.
struct Outcome {
    Mp4Result quick = 0;
    Mp4Result full = 0;
    bool dated = false;  // the full walk read a movie header
    uint32_t creationTime = 0;
};

// Both walks on one copy of the bytes, then a bounded tour of every track's samples.
Outcome Walk(const Bytes& bytes) {
    Outcome o;
    // The stream reads straight from the vector, so the bytes must outlive it. Mode "rb" never
    // writes, which is what makes the const_cast acceptable.
    FILE* file = fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
    if (file == nullptr) {  // fmemopen refuses empty buffers
        return {kMp4ErrNotRead, kMp4ErrNotRead, false, 0};
    }
    Mp4ParserContext* context = nullptr;
    EXPECT_EQ(Mp4ParserCreate(&context), kMp4Ok);
    EXPECT_EQ(Mp4ParserAttachFile(context, file), kMp4Ok);
    uint32_t flags = 0;
    // Both walks share one context and one stream, so the full walk starts from whatever position
    // and state the quick one left.
    o.quick = Mp4ParserReadHeader(context, &flags);
    o.full = Mp4ParserReadMovie(context, &flags, kMp4CountFragments);
    if (o.full == kMp4Ok) {
        Mp4Tree& tree = *Mp4ParserGetTree(context);
        // A header size of 0 means that no movie header was read, and the creation time is then
        // not worth comparing.
        o.dated = tree.movie.header.size != 0;
        o.creationTime = tree.movie.header.creationTime;
        for (Mp4Track& track : tree.movie.tracks) {
            // Reported and skipped rather than dereferenced, so that the remaining tracks are
            // still visited.
            if (track.samples == nullptr) {
                ADD_FAILURE() << "a track without its sample table";
                continue;
            }
            Mp4SampleTable& t = *track.samples;
            // The count comes from the file, and corruption can make it run into billions; the cap
            // keeps each track's tour short.
            const uint32_t n = std::min<uint32_t>(t.SampleCount(), 300);
            // Two more than n: with 10 samples, s runs from 0 to 11, so 10 and 11 ask past the
            // end. In a table of more than 302 samples they are ordinary lookups.
            for (uint32_t s = 0; s < n + 2; ++s) {
                Mp4SampleRecord r;
                const Mp4Result result = t.GetSample(s, Mp4SampleExtent::kRestOfChunk, r);
                EXPECT_TRUE(kLookupResults.count(result)) << std::hex << result;
            }
        }
    }
    (void)Mp4ParserDestroy(context);
    // Closed only after the context is destroyed, because the context was attached to this stream.
    fclose(file);
    EXPECT_TRUE(kQuickResults.count(o.quick)) << std::hex << o.quick;
    EXPECT_TRUE(kFullResults.count(o.full)) << std::hex << o.full;
    return o;
}

class Mp4Robustness : public ::testing::Test {
  protected:
    // Movies with every kind of box the reader reads: video and sound
    // descriptions, the maker's profile and metadata boxes; plain and fragmented.
    std::vector<Bytes> Samples() {
        std::vector<Bytes> files;
        // The empty layout gives a plain movie, file 0. The other starts a fragment at each key
        // frame, and a key frame comes at least every 4 frames, so the movie gets several
        // fragments.
        const std::vector<std::vector<std::string>> layouts = {
            {}, {"-movflags", "frag_keyframe", "-g", "4"}};
        int i = 0;
        for (const auto& layout : layouts) {
            const std::string path = dir_.File("sample" + std::to_string(i++) + ".mp4");
            std::vector<std::string> args = {"-f",
                                             "lavfi",
                                             "-i",
                                             "sine=d=1:r=8000",
                                             "-c:v",
                                             "libx264",
                                             "-bf",
                                             "1",
                                             "-c:a",
                                             "aac",
                                             "-shortest",
                                             "-brand",
                                             "VIVU",
                                             "-metadata",
                                             "creation_time=2004-01-01T00:00:00Z"};
            args.insert(args.end(), layout.begin(), layout.end());
            MakeMovie(path, args, "12");
            Bytes file = ReadFile(path);
            // Only the plain movie gets the metadata boxes, one inside a track box and one inside
            // the movie box. Tests that use Samples()[0] rely on this file being first.
            if (layout.empty()) {
                const Bytes metadata =
                    MetadataBox({MetadataList("MTDF", {MetadataEntry(1, Bytes(6, 'm'))}),
                                 MetadataList("MTDT", {MetadataEntry(2, Bytes(20, 't'))})});
                AppendChild(file, "moov/trak", metadata);
                AppendChild(file, "moov", metadata);
            }
            Append(file, ProfileBox({ProfileRecord("FPRF", 0, {1, 2}),
                                     ProfileRecord("APRF", 0, {1, 2, 3, 4, 5, 6, 7, 8}),
                                     VideoProfile("avc1")}));
            files.push_back(std::move(file));
        }
        return files;
    }
    TempDir dir_;
};

// The uncut file is walked first as a baseline: without two successful walks of it, the results on
// the cuts would prove nothing.
TEST_F(Mp4Robustness, CutShortAtEveryOffset) {
    for (const Bytes& file : Samples()) {
        const Outcome whole = Walk(file);
        ASSERT_EQ(whole.quick, kMp4Ok);
        ASSERT_EQ(whole.full, kMp4Ok);
        // MP4 counts seconds from the start of 1904. To the start of 2004 that is 100 years with
        // 25 leap days: 36525 days * 86400 = 3155760000.
        ASSERT_EQ(whole.creationTime, 3155760000u);
        // Starts at 1 because Walk cannot open an empty buffer, and ends one byte short of the
        // whole file.
        for (size_t length = 1; length < file.size(); ++length) {
            const Bytes cut(file.begin(), file.begin() + std::ptrdiff_t(length));
            const Outcome o = Walk(cut);
            if (o.dated) {
                // A movie header is accepted only whole.
                EXPECT_EQ(o.creationTime, whole.creationTime) << length;
            }
            // The checks inside Walk do not stop the test, so it ends here at the first bad length
            // and names it, instead of repeating the failure for the following ones.
            if (::testing::Test::HasFailure()) {
                FAIL() << "cut at " << length << " of " << file.size();
            }
        }
    }
}

TEST_F(Mp4Robustness, CorruptedAtRandom) {
    // The fixed seed repeats the same mutations for the same input files. The generator runs on
    // from the first file into the second, so a mutation of the second can be repeated only after
    // all 3000 of the first.
    std::mt19937 random(20040101);
    // Values at the edges of size and count checks: around the 8 bytes of a box header, around the
    // sign bit, and the largest 32-bit number.
    const uint32_t words[] = {0, 1, 7, 8, 9, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    for (const Bytes& file : Samples()) {
        for (int i = 0; i < 3000; ++i) {
            Bytes bad = file;
            const int changes = 1 + int(random() % 4);
            for (int k = 0; k < changes; ++k) {
                // The offset is at most size - 5, so a four-byte write still ends inside the file.
                // The file must be longer than 4 bytes.
                const size_t at = random() % (bad.size() - 4);
                switch (random() % 3) {
                    case 0:
                        bad[at] ^= uint8_t(1u << (random() % 8));
                        break;
                    case 1:
                        Set32(bad, at, words[random() % std::size(words)]);
                        break;
                    default:
                        Set32(bad, at, uint32_t(random()));
                        break;
                }
            }
            // The outcome is dropped because a mutated file may still be valid; the checks inside
            // Walk are the test.
            Walk(bad);
            if (::testing::Test::HasFailure()) {
                FAIL() << "mutation " << i;
            }
        }
    }
}

// Sizes that the reader does not support (0: to the end of the file, 1: a
// 64-bit size), sizes below a header and sizes past the parent, put on each
// box that the walks descend into: always the inconsistency result.
TEST_F(Mp4Robustness, BoxSizesThatDoNotFit) {
    const Bytes file = Samples()[0];
    const char* paths[] = {"ftyp",
                           "mdat",
                           "moov",
                           "moov/mvhd",
                           "moov/trak",
                           "moov/trak/tkhd",
                           "moov/trak/mdia",
                           "moov/trak/mdia/minf",
                           "moov/trak/mdia/minf/stbl",
                           "moov/trak/mdia/minf/stbl/stts",
                           "moov/trak/mdia/minf/stbl/stsz"};
    for (const char* path : paths) {
        // A box begins with its 32-bit size, so the offset found here is also where the size is
        // overwritten.
        const size_t at = FindBox(file, path);
        ASSERT_NE(at, std::string::npos) << path;
        for (uint32_t size : {0u, 1u, 7u, 0xFFFFFFFFu}) {
            SCOPED_TRACE(std::string(path) + " of size " + std::to_string(size));
            Bytes bad = file;
            Set32(bad, at, size);
            const Outcome o = Walk(bad);
            // Only the full walk is held to one exact result; for the quick walk, Walk's check
            // against its set is enough.
            EXPECT_EQ(o.full, kMp4ErrNotRead);
        }
    }
}

// The exports on cut files: only the whole file has a type and a date.
TEST_F(Mp4Robustness, ExportsOnCutFiles) {
    const Bytes file = Samples()[0];
    const std::string path = dir_.File("cut.mp4");
    const std::u16string path16 = Utf16(path);
    // Length 0 covers the empty file, which Walk cannot. The exports take a path rather than a
    // stream, so each cut is written to disk first, and the step of 61 limits the number of
    // writes.
    for (size_t length = 0; length <= file.size(); length += 61) {
        WriteFile(path, Bytes(file.begin(), file.begin() + std::ptrdiff_t(length)));
        int16_t f[6];
        EXPECT_EQ(GetFormatType(path16.c_str()), 0) << length;
        EXPECT_FALSE(GetOriginalDateTime(path16.c_str(), &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]))
            << length;
    }
    WriteFile(path, file);
    int16_t f[6];
    EXPECT_EQ(GetFormatType(path16.c_str()), 2);
    EXPECT_TRUE(GetOriginalDateTime(path16.c_str(), &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]));
}

}  // namespace
