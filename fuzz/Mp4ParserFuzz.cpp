// The MP4 probe's box reader: the quick and the full walk (each fragment mode) over the bytes,
// the queries of the probe's exports, and a bounded tour of every track's samples.
#include <algorithm>
#include <cstdio>

#include "fuzz/support/OrvFuzz.h"
#include "fuzz/support/OrvFuzzRecipes.h"
#include "imaging/tests/Mp4TestUtil.h"
#include "libs/mp4probe/Mp4Parser.h"
#include "libs/mp4probe/Mp4SampleTable.h"
#include "libs/mp4probe/Mp4Tree.h"

namespace {

// Reads the bytes as an in-memory file through the MP4 parser, once for each read mode with a
// fresh context. Header and brand queries run whatever they return, while dates and samples are
// reached only when the movie was read. Results are mostly dropped, since the point is to run the
// code on arbitrary input. The seeds are small movies made with ffmpeg.
void Walk(std::vector<uint8_t>& bytes, Mp4ReadMode mode) {
    FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    if (file == nullptr) {
        return;
    }
    Mp4ParserContext* context = nullptr;
    if (Mp4ParserCreate(&context) == kMp4Ok && Mp4ParserAttachFile(context, file) == kMp4Ok) {
        uint32_t flags = 0;
        (void)Mp4ParserReadHeader(context, &flags);
        uint32_t found = 0;
        (void)Mp4ParserHasCompatibleBrand(context, kMp4BrandVivu, &found);
        uint32_t values[10] = {};
        (void)Mp4ParserGetVideoProfile(context, 1, values);
        // Cleared so that the movie walk does not start with the header's flags.
        flags = 0;
        if (Mp4ParserReadMovie(context, &flags, mode) == kMp4Ok) {
            Mp4CalendarDate creation{}, modification{};
            (void)Mp4ParserGetMovieDates(context, &creation, &modification);
            for (Mp4Track& track : Mp4ParserGetTree(context)->movie.tracks) {
                if (track.samples == nullptr) {
                    continue;
                }
                Mp4SampleTable& table = *track.samples;
                // The count comes from the input, so the cap bounds the work. With 6 samples s
                // runs from 0 to 7 and asks past the end; with 1000, n is 64 and s stops at 65.
                const uint32_t n = std::min<uint32_t>(table.SampleCount(), 64);
                for (uint32_t s = 0; s < n + 2; ++s) {
                    Mp4SampleRecord record;
                    (void)table.GetSample(s, Mp4SampleExtent::kRestOfChunk, record);
                    uint64_t time = 0;
                    uint32_t duration = 0;
                    (void)table.DecodingTime(s, time, duration);
                }
            }
        }
    }
    (void)Mp4ParserDestroy(context);
    // Closed only after the context that was attached to it is destroyed.
    std::fclose(file);
}

}  // namespace

int OrvFuzzOne(const uint8_t* data, size_t size) {
    // A copy, because fmemopen takes a pointer to non-const data; the stream is read-only, so one
    // copy serves all modes.
    std::vector<uint8_t> bytes(data, data + size);
    for (const Mp4ReadMode mode : {kMp4ReadSkipFragments, kMp4ReadFragments, kMp4CountFragments}) {
        Walk(bytes, mode);
    }
    return 0;
}

void OrvFuzzWriteSeeds(OrvFuzzSeeds& seeds) {
    // The robustness tests' movies: H.264 with AAC sound and the recorders' brand, plain and
    // fragmented, with the maker's profile box; and an MPEG-4 Visual one.
    const struct {
        const char* name;
        // Put into the command unquoted, so it can hold several switches. With -g 4 key frames are
        // at most four frames apart, so the six frames of the fragmented movie span more than one
        // fragment.
        const char* options;
        const char* coding;
    } movies[] = {
        {"plain", "-c:v libx264 -bf 1", "avc1"},
        {"fragmented", "-c:v libx264 -bf 1 -movflags frag_keyframe -g 4", "avc1"},
        {"mpeg4", "-c:v mpeg4", "mp4v"},
    };
    for (const auto& movie : movies) {
        const std::string path = orv_fuzz::ScratchFile(seeds, ".mp4");
        seeds.Run(std::string("ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=64x48:rate=10 "
                              "-f lavfi -i sine=d=1:r=8000 -frames:v 6 ") +
                  movie.options +
                  " -c:a aac -shortest -brand VIVU -metadata creation_time=2004-01-01T00:00:00Z "
                  "-y " +
                  OrvFuzzSeeds::Quote(path));
        // Must come before the file is read back, or the seed would lack the profile.
        mp4_test::AppendProfile(path, movie.coding);
        seeds.Add(movie.name, OrvFuzzSeeds::ReadFile(path));
    }
}
