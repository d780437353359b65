// The FFmpeg movie plug-in, loaded from the program folder through the plug-in manager, on
// movies made by ffmpeg and compared with what ffprobe and ffmpeg say of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/XpFileType.h"
#include "imaging/XpMoviePluginManager.h"
#include "testing/MpTestMovies.h"
#include "testing/OrvTestThreads.h"

namespace {

// A name that is not in the table gives -1, so a test movie with a new codec needs an entry here.
int32_t CodecCodeOf(const std::string& ffprobeName) {
    static const std::map<std::string, int32_t> codes = {
        {"h264", kXpMovieCodecH264},    {"mpeg2video", kXpMovieCodecMpeg2},
        {"mjpeg", kXpMovieCodecMjpeg},  {"dvvideo", kXpMovieCodecDv},
        {"aac", kXpMovieCodecAac},      {"mp2", kXpMovieCodecMp2},
        {"pcm_s16le", kXpMovieCodecPcm}};
    const auto found = codes.find(ffprobeName);
    return found != codes.end() ? found->second : -1;
}

// Reads one property and fails the test, without ending it, when the reader refuses. T must have
// the size that `type` stands for, because GetProperty writes through a void pointer: uint64_t
// goes with kXpMoviePropertyUInt64. Stream -1 asks about the movie as a whole, as for its
// duration.
template <typename T>
T Property(MoviePropertyReader* reader, int32_t stream, int32_t id, int32_t type) {
    T value{};
    EXPECT_EQ(reader->GetProperty(stream, id, type, &value), 0) << stream << " " << std::hex << id;
    return value;
}

class MpFfmpegPluginTest : public ::testing::Test {
  protected:
    OrvTempFolder folder_;
};

// Two numberings meet here. The plug-in is asked for video as stream 0 and audio as stream 1,
// while `v` and `a` are the positions ffprobe reports, used only to build the keys into its
// output.
TEST_F(MpFfmpegPluginTest, PropertiesAgreeWithFfprobe) {
    XpMoviePluginManager manager(MpProgramFolder());
    for (const MpTestMovie& movie : MpTestMovies()) {
        SCOPED_TRACE(movie.name);
        const std::string path = MpMakeTestMovie(folder_, movie);
        ASSERT_FALSE(path.empty());
        const auto probe = MpProbe(path);
        const int v = MpProbeStream(probe, "video");
        const int a = MpProbeStream(probe, "audio");
        ASSERT_GE(v, 0);
        ASSERT_GE(a, 0);
        const std::string vs = "streams.stream." + std::to_string(v) + ".";
        const std::string as = "streams.stream." + std::to_string(a) + ".";

        MoviePropertyReader* reader = nullptr;
        ASSERT_EQ(manager.OpenPropertyReader(XpFromUtf8(path), kXpFileTypeUnknown, &reader),
                  kXpMovieOpenOk);
        EXPECT_EQ(reader->GetStreamCount(), 2);
        const uint64_t duration = Property<uint64_t>(reader, -1, 0x10002, kXpMoviePropertyUInt64);
        // Durations count 100-nanosecond units, so 20000000 is 2 seconds. The tolerance of 1e-5 s
        // is 100 units, enough for ffprobe's printing to microseconds.
        EXPECT_NEAR(duration / 1e7, std::stod(probe.at("format.duration")), 1e-5);
        EXPECT_EQ(Property<int32_t>(reader, 0, 0x20001, kXpMoviePropertyInt32),
                  CodecCodeOf(probe.at(vs + "codec_name")));
        // Checks the test movie itself: ffmpeg must have used the codec that the table names, or
        // the comparison above would cover a different one.
        EXPECT_EQ(probe.at(vs + "codec_name"), movie.codec);
        EXPECT_EQ(Property<uint32_t>(reader, 0, 0x30000, kXpMoviePropertyUInt32),
                  static_cast<uint32_t>(std::stoi(probe.at(vs + "width"))));
        EXPECT_EQ(Property<uint32_t>(reader, 0, 0x30001, kXpMoviePropertyUInt32),
                  static_cast<uint32_t>(std::stoi(probe.at(vs + "height"))));
        // Frame rate as a fraction: num/den equals ffprobe's average rate.
        const std::string rate = probe.at(vs + "avg_frame_rate");
        const int64_t num = std::stoll(rate.substr(0, rate.find('/')));
        const int64_t den = std::stoll(rate.substr(rate.find('/') + 1));
        const int64_t ourNum = Property<uint32_t>(reader, 0, 0x30002, kXpMoviePropertyUInt32);
        const int64_t ourDen = Property<uint32_t>(reader, 0, 0x30003, kXpMoviePropertyUInt32);
        // Cross-multiplying accepts equal fractions in different terms: 30000/1001 against
        // 60000/2002 gives 60060000 on both sides. The values are widened to 64 bits first so that
        // the products fit.
        EXPECT_EQ(ourNum * den, num * ourDen) << rate;
        // Display aspect as ffprobe states it, when it does.
        const auto dar = probe.find(vs + "display_aspect_ratio");
        if (dar != probe.end() && dar->second != "N/A") {
            const uint32_t ax = Property<uint32_t>(reader, 0, 0x30004, kXpMoviePropertyUInt32);
            const uint32_t ay = Property<uint32_t>(reader, 0, 0x30005, kXpMoviePropertyUInt32);
            // Compared as text, so the plug-in must give the ratio in lowest terms: 16 and 9 match
            // "16:9", but 32 and 18 would not.
            EXPECT_EQ(std::to_string(ax) + ":" + std::to_string(ay), dar->second);
        }
        EXPECT_EQ(Property<int32_t>(reader, 1, 0x20001, kXpMoviePropertyInt32),
                  CodecCodeOf(probe.at(as + "codec_name")));
        EXPECT_EQ(Property<int32_t>(reader, 1, 0x40000, kXpMoviePropertyInt32),
                  std::stoi(probe.at(as + "sample_rate")));
        // Only the sum of the two properties is compared with ffprobe's channel count; how the
        // channels are divided between them is not checked.
        EXPECT_EQ(Property<uint32_t>(reader, 1, 0x40001, kXpMoviePropertyUInt32) +
                      Property<uint32_t>(reader, 1, 0x40002, kXpMoviePropertyUInt32),
                  static_cast<uint32_t>(std::stoi(probe.at(as + "channels"))));
        // A value asked for with another type is refused.
        uint64_t wide = 0;
        // The same property was read as UInt32 above, so the type alone can be the cause of the
        // refusal.
        EXPECT_NE(reader->GetProperty(0, 0x30000, kXpMoviePropertyUInt64, &wide), 0);
        reader->Close();
    }
}

TEST_F(MpFfmpegPluginTest, FrameAtATimeMatchesFfmpeg) {
    XpMoviePluginManager manager(MpProgramFolder());
    for (const MpTestMovie& movie : MpTestMovies()) {
        SCOPED_TRACE(movie.name);
        const std::string path = MpMakeTestMovie(folder_, movie);
        ASSERT_FALSE(path.empty());
        MoviePropertyReader* reader = nullptr;
        ASSERT_EQ(manager.OpenPropertyReader(XpFromUtf8(path), kXpFileTypeUnknown, &reader),
                  kXpMovieOpenOk);
        ASSERT_TRUE(reader->SelectFrameMode(kXpMovieFrameModeThumbnail, 0));
        int32_t width = 0, height = 0;
        ASSERT_TRUE(reader->GetFrameSize(&width, &height));
        // Rows are padded to a multiple of four bytes: a width of 322 gives 966 bytes of pixels
        // and a stride of 968.
        const int stride = (width * 3 + 3) & ~3;
        // Times between pictures (after the container's start offset), later then earlier.
        for (double seconds : {0.0, 1.23, 0.63}) {
            SCOPED_TRACE(seconds);
            // The filler is not zero, so padding that DecodeFrame leaves unwritten is caught by
            // the loop below.
            std::vector<uint8_t> frame(static_cast<size_t>(stride) * height, 0xEE);
            // Positions are in 100-nanosecond units, about 12300000 for 1.23 s. The last time lies
            // before the second, so the reader has to go backwards as well.
            ASSERT_TRUE(reader->DecodeFrame(static_cast<int64_t>(seconds * 1e7),
                                            static_cast<int32_t>(frame.size()), frame.data()));
            const std::string expected = MpFfmpegFrame(path, seconds);
            // Likeness rather than equality, as two conversions to BGR may round differently. For
            // 8-bit values 35 dB is a root-mean-square error of about 4.5.
            EXPECT_GE(MpPsnr(expected, frame.data(), height, width * 3, stride, false), 35.0);
            // The padding after each row must be zero. With a width of 320 the row is 960 bytes,
            // already a multiple of four, and the inner loop has nothing to check.
            for (int y = 0; y < height; ++y) {
                for (int x = width * 3; x < stride; ++x) {
                    ASSERT_EQ(frame[static_cast<size_t>(y) * stride + x], 0);
                }
            }
        }
        // Sixteen bytes cannot hold even one row of a picture six pixels wide, which takes 18
        // before padding, so DecodeFrame must refuse by the byte count it is given.
        std::vector<uint8_t> small(16);
        EXPECT_FALSE(reader->DecodeFrame(0, static_cast<int32_t>(small.size()), small.data()));
        reader->Close();
    }
}

// Tells two failures apart: a file that exists but holds no movie is "not handled", even with a
// movie's extension and type, while a file that is missing is "failed".
TEST_F(MpFfmpegPluginTest, OpenResultsAndClaimedTypes) {
    XpMoviePluginManager manager(MpProgramFolder());
    folder_.WriteFile("notes.avi", "not a movie at all, just some words in a file\n");
    MoviePropertyReader* reader = nullptr;
    EXPECT_EQ(manager.OpenPropertyReader(folder_.Wide("notes.avi"), kXpFileTypeAvi, &reader),
              kXpMovieOpenNotHandled);
    EXPECT_EQ(manager.OpenPropertyReader(folder_.Wide("missing.mp4"), kXpFileTypeMp4, &reader),
              kXpMovieOpenFailed);
    // These questions are put to the manager by type alone, with no file opened, and both must be
    // answered yes for each type.
    for (int32_t type : {kXpFileTypeMp4Avc, kXpFileTypeMpeg2Ps, kXpFileTypeAviDv,
                         kXpFileTypeMpeg2TsHdmv, kXpFileTypeWmv}) {
        EXPECT_TRUE(manager.IsSupportedByAny(type)) << std::hex << type;
        EXPECT_TRUE(manager.IsAnalyzableByAny(type)) << std::hex << type;
    }
    EXPECT_FALSE(manager.IsSupportedByAny(0x10000101));  // a JPEG picture
    EXPECT_FALSE(manager.IsSupportedByAny(0x20000301));  // a GIF animation
    EXPECT_FALSE(manager.IsSupportedByAny(kXpFileTypeUnknown));
}

TEST_F(MpFfmpegPluginTest, NoThreadOutlivesTheManager) {
    const std::string path = MpMakeTestMovie(folder_, MpTestMovies()[0]);
    ASSERT_FALSE(path.empty());
    // Counted before the manager exists, so threads started by loading the plug-in or by decoding
    // show up as extra.
    const int before = OrvThreadCount();
    {
        XpMoviePluginManager manager(MpProgramFolder());
        MoviePropertyReader* reader = nullptr;
        ASSERT_EQ(manager.OpenPropertyReader(XpFromUtf8(path), kXpFileTypeMp4, &reader),
                  kXpMovieOpenOk);
        int32_t width = 0, height = 0;
        ASSERT_TRUE(reader->GetFrameSize(&width, &height));
        std::vector<uint8_t> frame(static_cast<size_t>((width * 3 + 3) & ~3) * height);
        ASSERT_TRUE(
            reader->DecodeFrame(10000000, static_cast<int32_t>(frame.size()), frame.data()));
        // Without this the final comparison would also pass for a decoder that never started a
        // thread. The reader is left open, so the end of this block, where the manager is
        // destroyed, has to end its threads.
        EXPECT_GT(OrvThreadCount(), before);  // the decoder works with threads
    }
    EXPECT_EQ(OrvWaitForThreadCount(before), before);  // joined, maybe still listed
}

}  // namespace
