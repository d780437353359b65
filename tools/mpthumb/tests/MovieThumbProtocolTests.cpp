// ORVMPThumb driven over its pipes byte by byte: every record type, bad records, the command
// line, and frames and properties compared with what ffmpeg and ffprobe say of the movies.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/XpFileType.h"
#include "imaging/XpMoviePipe.h"
#include "platform/XpChildProcess.h"
#include "testing/MpTestMovies.h"

namespace {

// Checks the helper as a separate process, at the level of raw bytes. RawHelper starts it and
// keeps the test's ends of the two pipes; Tag, OpenRecord and FrameRecord build requests as
// strings that can be joined and sent in one go, and At picks numbers out of the replies by
// offset. Replies carry no number of their own, so a test must read one to its last byte before it
// looks at the next. Leftover bytes also make EndsQuietly fail.
XpStringT HelperPath() {
    const char* dir = std::getenv("ORV_PROGRAM_DIR");
    return XpFromUtf8(std::string(dir != nullptr ? dir : "") + "/ORVMPThumb");
}

// One helper process and the test's ends of its pipes.
class RawHelper {
  public:
    explicit RawHelper(std::vector<XpStringT> arguments = {u"/extract"}) {
        int request[2], reply[2];
        // O_CLOEXEC keeps the test's ends out of the child. A helper that held the write end of
        // its own request pipe would never see that pipe end. When a pipe cannot be made, started_
        // stays false and the tests stop at their Started check.
        if (pipe2(request, O_CLOEXEC) != 0 || pipe2(reply, O_CLOEXEC) != 0) {
            return;
        }
        started_ =
            process_.Start(HelperPath(), arguments, XpChildStdio{request[0], reply[1]}) == kXpOk;
        // The child's ends must go from this process: while the test itself held reply[1], Receive
        // would wait for its time limit instead of seeing the end of the pipe.
        close(request[0]);
        close(reply[1]);
        requestFd_ = request[1];
        replyFd_ = reply[0];
    }
    ~RawHelper() {
        // After CloseRequests this is close(-1), which fails without touching another descriptor.
        close(requestFd_);
        close(replyFd_);
    }
    bool Started() const { return started_; }
    // Lets the helper see the end of its input while replies can still be read.
    void CloseRequests() {
        close(requestFd_);
        requestFd_ = -1;
    }

    void Send(const std::string& bytes) {
        // A failed assertion leaves only Send; the calling test goes on to its next line.
        ASSERT_TRUE(XpPipeWriteAll(requestFd_, bytes.data(), bytes.size()));
    }
    // Exactly n bytes within 30 s; fewer when the helper ended or stayed silent.
    std::string Receive(size_t n) {
        std::string bytes;
        char buffer[65536];
        while (bytes.size() < n) {
            pollfd entry{replyFd_, POLLIN, 0};
            // The 30 s start anew with each poll, so they bound the silence between two pieces and
            // not the whole reply.
            if (poll(&entry, 1, 30000) <= 0) {
                break;
            }
            // Asks for no more than is missing, so that bytes of the next reply stay in the pipe.
            const ssize_t got = read(replyFd_, buffer, std::min(sizeof buffer, n - bytes.size()));
            if (got <= 0) {
                break;
            }
            bytes.append(buffer, static_cast<size_t>(got));
        }
        return bytes;
    }
    // True when the helper ends by itself (within 60 s: a loaded machine starts it slowly) with
    // exit code 0 and sent nothing more.
    bool EndsQuietly() {
        int code = -1;
        // Waiting comes first: once the helper is gone, the read below finds either a leftover
        // byte or the end of the pipe, without a delay.
        const bool ended = process_.Wait(60, &code) == kXpOk;
        return ended && code == 0 && Receive(1).empty();
    }

  private:
    XpChildProcess process_;
    int requestFd_ = -1;
    int replyFd_ = -1;
    bool started_ = false;
};

// The six bytes of a tag are three UTF-16 units: Tag('L') is '<', 0, 'L', 0, '>', 0.
std::string Tag(char letter) {
    const XpMoviePipeTag tag = XpMakeMoviePipeTag(static_cast<char16_t>(letter));
    return std::string(reinterpret_cast<const char*>(&tag), sizeof(tag));
}

// pathLength counts UTF-16 units, not bytes: "/some/path.mp4" has 14 of them and adds 28 bytes
// after the request.
std::string OpenRecord(const std::string& path, int32_t fileType = kXpFileTypeUnknown) {
    const std::u16string wide(XpFromUtf8(path).GetView());
    XpMovieOpenRequest request;
    request.fileType = fileType;
    request.pathLength = static_cast<int32_t>(wide.size());
    return Tag('O') + std::string(reinterpret_cast<const char*>(&request), sizeof(request)) +
           std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
}

// Positions are in units of 100 ns, so 2 seconds become 20000000. `fast` travels as waitReady.
std::string FrameRecord(double seconds, int32_t width, int32_t height, bool keepAspect = false,
                        bool fast = false) {
    XpMovieFrameRequest request;
    request.position = static_cast<int64_t>(seconds * 1e7);
    request.width = width;
    request.height = height;
    request.keepAspect = keepAspect;
    request.waitReady = fast;
    return Tag('L') + std::string(reinterpret_cast<const char*>(&request), sizeof(request));
}

// Copies because a field in the string need not be aligned for T. The offset is not checked, so
// callers assert the reply's size first.
template <typename T>
T At(const std::string& bytes, size_t offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

class MovieThumbProtocolTest : public ::testing::Test {
  protected:
    // The movie is made in this test's own folder, which goes with the fixture. A failure is
    // recorded but does not stop the test, and the path is then empty.
    std::string Movie(size_t index) {
        const std::string path = MpMakeTestMovie(folder_, MpTestMovies()[index]);
        EXPECT_FALSE(path.empty());
        return path;
    }
    OrvTempFolder folder_;
};

TEST_F(MovieThumbProtocolTest, FramesAreFittedIntoTheBoxAndSentBottomUp) {
    const std::string mp4 = Movie(0);  // 320 x 240, 4:3
    const std::string ts = Movie(2);   // 720 x 576 shown at 16:9
    struct Case {
        const std::string* path;
        int32_t boxWidth, boxHeight;
        int32_t width, height;  // expected reply
    };
    // In the third case the width rules and the height is cut, not rounded: 321 * 3 / 4 = 240.75
    // becomes 240. The 0 x 0 box asks for the movie's own size.
    const Case cases[] = {
        {&mp4, 160, 120, 160, 120}, {&ts, 160, 120, 160, 90}, {&mp4, 321, 1000, 321, 240},
        {&mp4, 0, 0, 320, 240},     {&ts, 1000, 90, 160, 90},
    };
    RawHelper helper;
    ASSERT_TRUE(helper.Started());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.boxWidth) + "x" + std::to_string(c.boxHeight));
        helper.Send(OpenRecord(*c.path) + FrameRecord(1.23, c.boxWidth, c.boxHeight));
        ASSERT_EQ(helper.Receive(6), Tag('L'));
        // Five four-byte fields: width, height, byte count, and the two parts of the aspect ratio.
        const std::string header = helper.Receive(20);
        ASSERT_EQ(header.size(), 20u);
        const int32_t width = At<int32_t>(header, 0), height = At<int32_t>(header, 4);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        // Rows are padded to a multiple of four bytes. Only the 321 wide case has padding: 963
        // bytes become 964.
        const int stride = (c.width * 3 + 3) / 4 * 4;
        EXPECT_EQ(At<int32_t>(header, 8), stride * c.height);
        const bool wide = c.path == &ts;
        EXPECT_EQ(At<uint32_t>(header, 12), wide ? 16u : 4u);
        EXPECT_EQ(At<uint32_t>(header, 16), wide ? 9u : 3u);
        const std::string pixels = helper.Receive(static_cast<size_t>(At<int32_t>(header, 8)));
        // Stops here on a short reply, since the loops and the comparison below index the full
        // stride * height bytes.
        ASSERT_EQ(pixels.size(), static_cast<size_t>(stride) * c.height);
        for (int y = 0; y < c.height; ++y) {
            for (int x = c.width * 3; x < stride; ++x) {
                ASSERT_EQ(pixels[static_cast<size_t>(y) * stride + x], 0);
            }
        }
        const std::string expected = MpFfmpegFrame(*c.path, 1.23, c.width, c.height);
        // Only the 0 x 0 case is sent without scaling, so it has to come closer to ffmpeg's frame
        // than the others.
        const double bound = c.boxWidth == 0 ? 35.0 : 22.0;  // scaled by another filter
        EXPECT_GE(MpPsnr(expected, reinterpret_cast<const uint8_t*>(pixels.data()), c.height,
                         c.width * 3, stride, true),
                  bound);
        helper.Send(Tag('C'));
    }
    // A box that gives no pixels, a negative box: "<E>", and the helper stays ready.
    helper.Send(OpenRecord(mp4) + FrameRecord(0, 100, 0));
    EXPECT_EQ(helper.Receive(6), Tag('E'));
    // No new open record: a refused frame leaves the movie open, and this request and the next use
    // the same reader.
    helper.Send(FrameRecord(0, -160, 120));
    EXPECT_EQ(helper.Receive(6), Tag('E'));
    helper.Send(FrameRecord(0, 64, 48, false, true));  // the fast mode is offered
    EXPECT_EQ(helper.Receive(6), Tag('L'));
    // 64 pixels make 192 bytes, already a multiple of four, so there is no padding.
    EXPECT_EQ(At<int32_t>(helper.Receive(20), 8), 192 * 48);
    EXPECT_EQ(helper.Receive(192 * 48).size(), 192u * 48);
    helper.Send(Tag('C') + Tag('Q'));
    EXPECT_TRUE(helper.EndsQuietly());
}

TEST_F(MovieThumbProtocolTest, PropertiesRecordAgreesWithFfprobe) {
    const std::string path = Movie(0);
    const auto probe = MpProbe(path);
    // ffprobe's keys carry the stream's index, so the streams are looked up by kind first.
    const int v = MpProbeStream(probe, "video"), a = MpProbeStream(probe, "audio");
    RawHelper helper;
    ASSERT_TRUE(helper.Started());
    helper.Send(OpenRecord(path, kXpFileTypeMp4) + Tag('P'));
    ASSERT_EQ(helper.Receive(6), Tag('P'));
    const std::string reply = helper.Receive(168);
    ASSERT_EQ(reply.size(), 168u);
    // One video and one audio stream.
    EXPECT_EQ(At<int32_t>(reply, 0), 2);
    // A status of 0 stands before its value: the duration's at 12 for the eight bytes at 16, the
    // width's at 32 for the four at 36.
    EXPECT_EQ(At<int32_t>(reply, 12), 0);
    // The duration is in units of 100 ns, hence the division by 1e7.
    EXPECT_NEAR(At<uint64_t>(reply, 16) / 1e7, std::stod(probe.at("format.duration")), 1e-5);
    EXPECT_EQ(At<int32_t>(reply, 32), 0);
    EXPECT_EQ(At<uint32_t>(reply, 36),
              std::stoul(probe.at("streams.stream." + std::to_string(v) + ".width")));
    EXPECT_EQ(At<uint32_t>(reply, 44),
              std::stoul(probe.at("streams.stream." + std::to_string(v) + ".height")));
    EXPECT_EQ(At<uint32_t>(reply, 84), 0u);  // padding
    EXPECT_EQ(At<uint32_t>(reply, 132),
              std::stoul(probe.at("streams.stream." + std::to_string(a) + ".channels")));
    EXPECT_EQ(At<int32_t>(reply, 124),
              std::stoi(probe.at("streams.stream." + std::to_string(a) + ".sample_rate")));
    helper.Send(Tag('C') + Tag('Q'));
    EXPECT_TRUE(helper.EndsQuietly());
}

TEST_F(MovieThumbProtocolTest, WithoutAMovieTheAnswerTellsWhyTheLastOpenFailed) {
    const std::string movie = Movie(3);
    folder_.WriteFile("words.avi", "these are words, not a movie\n");
    struct Case {
        std::string before;  // records sent before the request
        char answer;
    };
    // One helper runs through the list, and the status of an open lasts until the next one. The
    // case without an open must therefore stay first; the others bring their own.
    const Case cases[] = {
        {"", 'E'},                                                  // no open yet
        {OpenRecord(folder_.Path("missing.avi")), 'B'},             // the file cannot be read
        {OpenRecord(folder_.Path("words.avi")), 'E'},               // no plug-in takes it
        {OpenRecord(movie) + Tag('C'), 'E'},                        // opened, then closed
        {OpenRecord(folder_.Path("missing.avi")) + Tag('C'), 'B'},  // status outlives "<C>"
        {OpenRecord(""), 'B'},                                      // an empty path
    };
    RawHelper helper;
    ASSERT_TRUE(helper.Started());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before.size());
        helper.Send(c.before + FrameRecord(0, 160, 120));
        EXPECT_EQ(helper.Receive(6), Tag(c.answer));
        // The properties request meets the same state, as neither request changes the status.
        helper.Send(Tag('P'));
        EXPECT_EQ(helper.Receive(6), Tag(c.answer));
    }
    helper.Send(Tag('Q'));
    EXPECT_TRUE(helper.EndsQuietly());
}

TEST_F(MovieThumbProtocolTest, BadRecordsEndTheHelper) {
    XpMovieOpenRequest tooLong;
    // One unit over the limit. No path follows, so the helper has to refuse on the length alone;
    // if it tried to read the path, it would wait on the open pipe.
    tooLong.pathLength = kXpMoviePipeMaxPath + 1;
    // The explicit length of 6 keeps the zero bytes, at which a plain literal would end. Letters
    // are case-sensitive, so 'l' is unknown.
    const std::string bad[] = {
        Tag('X'),
        Tag('l'),
        std::string("[\0L\0>\0", 6),
        std::string("<\0L\0]\0", 6),
        Tag('O') + std::string(reinterpret_cast<const char*>(&tooLong), sizeof(tooLong)),
    };
    for (const std::string& record : bad) {
        RawHelper helper;
        ASSERT_TRUE(helper.Started());
        helper.Send(record);  // the pipe stays open: the helper ends by itself
        // The exit code is 0 here too, because the program's main function drops the result of
        // Run.
        EXPECT_TRUE(helper.EndsQuietly()) << record.size();
    }
    // Records cut short by the end of the pipe.
    for (const std::string& cut : {std::string("<\0", 2), FrameRecord(0, 160, 120).substr(0, 20),
                                   OpenRecord("/some/path.mp4").substr(0, 20)}) {
        RawHelper helper;
        ASSERT_TRUE(helper.Started());
        helper.Send(cut);
        // The helper would wait for the rest of the record as long as this end stayed open.
        helper.CloseRequests();
        EXPECT_TRUE(helper.EndsQuietly()) << cut.size();
    }
}

TEST_F(MovieThumbProtocolTest, LongPathsReachThePlugin) {
    // A path far beyond 259 code units, still within the pipe's limit.
    std::string dir = folder_.Path("");
    // Each round adds 17 characters and one level, since mkdir makes no missing parents. The loop
    // ends with a path of 600 to 616 bytes.
    while (dir.size() < 600) {
        dir += "deep-folder-name/";
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    }
    const std::string source = Movie(0);
    const std::string path = dir + "movie.mp4";
    // Both places lie in the test's folder, so a plain rename can move the movie.
    ASSERT_EQ(rename(source.c_str(), path.c_str()), 0);
    RawHelper helper;
    ASSERT_TRUE(helper.Started());
    helper.Send(OpenRecord(path) + FrameRecord(0, 32, 24));
    // The tag alone proves that the movie was opened. The header and the 96 * 24 = 2304 pixel
    // bytes stay unread, so EndsQuietly would fail here.
    EXPECT_EQ(helper.Receive(6), Tag('L'));
}

TEST_F(MovieThumbProtocolTest, CommandLineOtherThanExtractEndsAtOnce) {
    // The argument is compared exactly, letter case included. No "<Q>" is sent and the request
    // pipe stays open, so the exit comes from the command line alone.
    const std::vector<std::vector<XpStringT>> lines = {{}, {u"/EXTRACT"}, {u"/extrac"}, {u"x"}};
    for (const auto& line : lines) {
        RawHelper helper(line);
        ASSERT_TRUE(helper.Started());
        EXPECT_TRUE(helper.EndsQuietly());
    }
    // Shows that the second argument is accepted and requests are still served; the priority
    // itself is not checked.
    RawHelper lowPriority({u"/extract", u"/lowpri"});
    ASSERT_TRUE(lowPriority.Started());
    lowPriority.Send(Tag('Q'));
    EXPECT_TRUE(lowPriority.EndsQuietly());
}

}  // namespace
