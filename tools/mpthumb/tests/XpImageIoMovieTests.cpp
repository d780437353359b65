// The movie reader against the real ORVMPThumb and against helpers that misbehave: frames,
// sizes and properties, restarts after a helper ended, and the reply time-out.
#include "imaging/XpImageIoMovie.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "imaging/XpFileType.h"
#include "imaging/XpImageIoFactory.h"
#include "testing/MpTestMovies.h"
#include "testing/OrvTestSanitizer.h"

namespace {

// The real helper's reply time-out: the program's own, four times as long in the
// ThreadSanitizer tree, where the helper runs many times slower.
constexpr int kReplyTimeoutMs =
    XpImageIoMovieInternal::kDefaultReplyTimeoutMs * (kOrvThreadSanitizer ? 4 : 1);

// Kills the process and returns once it has ended (at most 10 s).
bool KillAndAwait(pid_t pid) {
    // The descriptor is opened before the kill because it then stays bound to this very process.
    // Opened afterwards, the number could already be gone or belong to another process if the
    // owner had reaped the child in between.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0 || kill(pid, SIGKILL) != 0) {
        return false;
    }
    pollfd entry{pidfd, POLLIN, 0};
    // A pidfd turns readable when its process terminates, even while it is still an unreaped
    // zombie. A result of 0 (10 s passed) or -1 (poll failed) counts as not ended. Nothing is
    // reaped here; that stays with the reader that started the helper.
    const bool ended = poll(&entry, 1, 10000) == 1;
    close(pidfd);
    return ended;
}

// Gives each test its own folder with two freshly made movies. Files that a test adds, such as a
// fake helper, go into the same folder.
class XpImageIoMovieTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mp4_ = MpMakeTestMovie(folder_, MpTestMovies()[0]);  // 320 x 240
        ts_ = MpMakeTestMovie(folder_, MpTestMovies()[2]);   // 720 x 576 at 16:9
        // A fatal assertion in SetUp keeps the test body from running, so the tests can use both
        // paths without checking them.
        ASSERT_FALSE(mp4_.empty());
        ASSERT_FALSE(ts_.empty());
    }
    // A helper program that reads requests and never answers (the shell keeps the reply pipe
    // open while cat reads).
    XpStringT SilentHelper() {
        // Reading the requests matters as much as not answering: the reader's writes succeed and
        // its pipes stay open, so only the reply time-out can end the wait.
        const std::string path = folder_.Path("silent-helper");
        folder_.WriteFile("silent-helper", "#!/bin/sh\ncat > /dev/null\n");
        // The script is started as a program through its #! line, which needs the execute
        // permission.
        chmod(path.c_str(), 0700);
        return XpFromUtf8(path);
    }
    OrvTempFolder folder_;
    std::string mp4_, ts_;
};

// Checks scaling by the display aspect. At 16:9 a width of 160 gives 160 * 9 / 16 = 90 rows; the
// stored 720 x 576 pixels alone would have given 150 x 120 in the same box.
TEST_F(XpImageIoMovieTest, FrameComesTopDownAtTheFittedSize) {
    XpImageIoMovie reader(XpMovieHelperPriority::kLow, XpStringT(), kReplyTimeoutMs);
    XpMovieAspect aspect;
    // Times are in units of 100 ns: 12300000 is 1.23 s, the position at which the reference frame
    // below is taken.
    std::unique_ptr<XpPixmapBase> frame = reader.ReadFrame(
        XpFromUtf8(ts_), kXpFileTypeMpeg2, 12300000, XpMovieSize{160, 120}, true, &aspect);
    ASSERT_NE(frame, nullptr) << std::hex << reader.GetResult();
    EXPECT_EQ(reader.GetResult(), kXpOk);
    EXPECT_EQ(frame->GetWidth(), 160);
    EXPECT_EQ(frame->GetHeight(), 90);
    EXPECT_EQ(aspect.x, 16u);
    EXPECT_EQ(aspect.y, 9u);
    const XpPlaneBase* plane = frame->GetPlane(0);
    EXPECT_GE(
        MpPsnr(MpFfmpegFrame(ts_, 1.23, 160, 90), plane->data, 90, 160 * 3, plane->rowBytes, false),
        22.0);
    // Own size: 0 x 0.
    frame =
        reader.ReadFrame(XpFromUtf8(mp4_), kXpFileTypeMp4, 0, XpMovieSize{0, 0}, false, nullptr);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWidth(), 320);
    plane = frame->GetPlane(0);
    // An unscaled frame must come much closer to the reference (35 dB) than a scaled one (22 dB),
    // where two different scalers are compared.
    EXPECT_GE(MpPsnr(MpFfmpegFrame(mp4_, 0), plane->data, 240, 320 * 3, plane->rowBytes, false),
              35.0);
}

TEST_F(XpImageIoMovieTest, SizeAndPropertiesComeFromTheHelper) {
    XpImageIoMovie reader(XpMovieHelperPriority::kNormal, XpStringT(), kReplyTimeoutMs);
    XpMovieSize size;
    // The size is that of the stored pixels: the 16:9 movie reports 720 x 576, not a width
    // stretched to its aspect.
    ASSERT_EQ(reader.GetImageSize(XpFromUtf8(ts_), &size), kXpOk);
    EXPECT_EQ(size.width, 720);
    EXPECT_EQ(size.height, 576);
    XpSharedPtr<XpMovieProperties> properties = reader.GetMovieProperties(XpFromUtf8(mp4_));
    ASSERT_TRUE(properties);
    const auto probe = MpProbe(mp4_);
    EXPECT_EQ(properties->GetStreamCount(), 2);
    uint64_t duration = 0;
    // Index -1 addresses the movie as a whole, while 0 and 1 below address its streams.
    ASSERT_EQ(properties->GetUInt64(-1, 0x10002, &duration), kXpOk);
    // Dividing by 1e7 turns 100 ns units into seconds; the tolerance of 1e-5 s is 100 such units.
    EXPECT_NEAR(duration / 1e7, std::stod(probe.at("format.duration")), 1e-5);
    int32_t kind = 0;
    EXPECT_EQ(properties->GetInt32(1, 0x20000, &kind), kXpOk);
    EXPECT_EQ(kind, 3);
    uint32_t width = 0;
    EXPECT_EQ(properties->GetUInt32(0, 0x30000, &width), kXpOk);
    EXPECT_EQ(width, 320u);
}

// Goes through the factory and the general picture interface instead of the movie class. The box
// of 160 x 160 is limited by the width: 320 x 240 halves to 160 x 120.
TEST_F(XpImageIoMovieTest, AsPictureReaderGivesTheFirstFrameAndTheMovieSize) {
    XpSharedPtr<XpImageIo> reader = XpImageIoCreateForPath(XpFromUtf8(mp4_));
    ASSERT_TRUE(reader);
    std::unique_ptr<XpPixmapBase> frame = reader->ReadFittedPixmapFromPath(
        XpFromUtf8(mp4_), XpPointTemplate<int32_t>(160, 160), nullptr, false, false);
    ASSERT_NE(frame, nullptr) << std::hex << reader->GetResult();
    EXPECT_EQ(frame->GetWidth(), 160);
    EXPECT_EQ(frame->GetHeight(), 120);
    const XpPlaneBase* plane = frame->GetPlane(0);
    EXPECT_GE(
        MpPsnr(MpFfmpegFrame(mp4_, 0, 160, 120), plane->data, 120, 160 * 3, plane->rowBytes, false),
        22.0);
    XpPointTemplate<int32_t> size;
    ASSERT_EQ(reader->GetImageSizeFromPath(XpFromUtf8(ts_), &size), kXpOk);
    EXPECT_EQ(size.x, 720);
    EXPECT_EQ(size.y, 576);
    // A movie has no embedded thumbnail to offer, so this call fails with a code of its own
    // although the frame above could be read.
    EXPECT_EQ(reader->ReadThumbnailFromPath(XpFromUtf8(mp4_)), nullptr);
    EXPECT_EQ(reader->GetResult(), kXpErrNotPossible);
}

TEST_F(XpImageIoMovieTest, FramesOfOneOpenAndTheProgressThatStops) {
    XpImageIoMovie reader(XpMovieHelperPriority::kNormal, XpStringT(), kReplyTimeoutMs);
    std::vector<XpSharedPtr<XpPixmapBase>> frames;
    int calls = 0;
    ASSERT_EQ(reader.ReadFrames(XpFromUtf8(mp4_), kXpFileTypeMp4, XpMovieSize{80, 60},
                                {0, 5000000, 15000000}, &frames,
                                [&calls](int number, int count, const XpSharedPtr<XpPixmapBase>&) {
                                    // The counter is raised before the comparison, so the frame
                                    // numbers must run 1, 2, 3 without a gap or a repeat.
                                    // Returning 0 lets the reading go on.
                                    EXPECT_EQ(number, ++calls);
                                    EXPECT_EQ(count, 3);
                                    return 0;
                                }),
              kXpOk);
    ASSERT_EQ(frames.size(), 3u);
    for (const auto& frame : frames) {
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->GetWidth(), 80);
    }
    // Emptied so that the count after the cancelled call covers that call's frames alone.
    frames.clear();
    EXPECT_EQ(
        reader.ReadFrames(XpFromUtf8(mp4_), kXpFileTypeMp4, XpMovieSize{80, 60}, {0, 5000000},
                          &frames, [](int, int, const XpSharedPtr<XpPixmapBase>&) { return 1; }),
        kXpErrImageCancelled);
    // The callback stops at the first of two frames. That frame stays in the vector although the
    // call as a whole reports the cancellation.
    EXPECT_EQ(frames.size(), 1u);
    // The helper is still in step after the stop.
    EXPECT_NE(
        reader.ReadFrame(XpFromUtf8(mp4_), kXpFileTypeMp4, 0, XpMovieSize{80, 60}, true, nullptr),
        nullptr);
}

TEST_F(XpImageIoMovieTest, FailuresGiveTheirCodes) {
    folder_.WriteFile("words.avi", "not a movie\n");
    XpImageIoMovie reader(XpMovieHelperPriority::kNormal, XpStringT(), kReplyTimeoutMs);
    const XpStringT missing = folder_.Wide("missing.mp4");
    EXPECT_EQ(reader.ReadFrame(missing, kXpFileTypeMp4, 0, {}, true, nullptr), nullptr);
    EXPECT_EQ(reader.GetResult(), kXpErrNotPossible);
    // The same missing file gives a different code here than through ReadFrame, so callers cannot
    // treat the two calls alike.
    EXPECT_EQ(reader.ReadFrames(missing, kXpFileTypeMp4, {}, {0}, nullptr, nullptr),
              kXpErrRequestNotMet);
    XpMovieSize size;
    // A size request for an unreadable movie fails without costing the helper, unlike the frame
    // request for the same file further down.
    EXPECT_EQ(reader.GetImageSize(folder_.Wide("words.avi"), &size), kXpErrNotPossible);
    EXPECT_FALSE(reader.GetMovieProperties(missing));
    // "<E>" to a frame request drops the helper; the next request has a new one.
    const pid_t first = reader.GetHelperProcessIdForTesting();
    // A positive id shows that a helper is still running after the failed requests above; without
    // it the drop checked below would prove nothing.
    ASSERT_GT(first, 0);
    EXPECT_EQ(reader.ReadFrame(folder_.Wide("words.avi"), kXpFileTypeAvi, 0, {}, true, nullptr),
              nullptr);
    EXPECT_EQ(reader.GetResult(), kXpErrMovieHelper);
    EXPECT_EQ(reader.GetHelperProcessIdForTesting(), -1);
    EXPECT_NE(reader.ReadFrame(XpFromUtf8(mp4_), kXpFileTypeMp4, 0, {64, 48}, true, nullptr),
              nullptr);
}

TEST_F(XpImageIoMovieTest, KilledHelperIsStartedAgainAtTheNextRequest) {
    XpImageIoMovie reader(XpMovieHelperPriority::kNormal, XpStringT(), kReplyTimeoutMs);
    ASSERT_NE(reader.ReadFrame(XpFromUtf8(mp4_), kXpFileTypeMp4, 0, {64, 48}, true, nullptr),
              nullptr);
    const pid_t first = reader.GetHelperProcessIdForTesting();
    // Waiting for the end makes sure that the next request meets a dead helper and not one that is
    // still dying and might yet take the request.
    ASSERT_TRUE(KillAndAwait(first));
    ASSERT_NE(reader.ReadFrame(XpFromUtf8(mp4_), kXpFileTypeMp4, 0, {64, 48}, true, nullptr),
              nullptr)
        << std::hex << reader.GetResult();
    EXPECT_NE(reader.GetHelperProcessIdForTesting(), first);
}

TEST_F(XpImageIoMovieTest, HelperThatNeverAnswersTimesOut) {
    // Each request to this helper waits out the whole time-out, so 300 ms replaces the long limit
    // that the real helper needs.
    XpImageIoMovie reader(XpMovieHelperPriority::kNormal, SilentHelper(), 300);
    EXPECT_EQ(reader.ReadFrame(XpFromUtf8(mp4_), kXpFileTypeMp4, 0, {64, 48}, true, nullptr),
              nullptr);
    EXPECT_EQ(reader.GetResult(), kXpErrMovieHelper);
    EXPECT_EQ(reader.GetHelperProcessIdForTesting(), -1);  // dropped, killed and reaped
    // A second request after the drop must fail in the same way, neither hanging nor returning
    // properties.
    EXPECT_FALSE(reader.GetMovieProperties(XpFromUtf8(mp4_)));
    EXPECT_EQ(reader.GetResult(), kXpErrMovieHelper);
}

TEST_F(XpImageIoMovieTest, HelperThatCannotStartIsNotTriedAgain) {
    XpImageIoMovie reader(XpMovieHelperPriority::kNormal, folder_.Wide("no-such-helper"));
    // The second round checks that the remembered failure gives the same code as the first
    // attempt.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(reader.ReadFrame(XpFromUtf8(mp4_), kXpFileTypeMp4, 0, {}, true, nullptr),
                  nullptr);
        EXPECT_EQ(reader.GetResult(), kXpErrImageEncode);
    }
    // Made available later, it is still not tried.
    std::filesystem::copy_file(std::string(std::getenv("ORV_PROGRAM_DIR")) + "/ORVMPThumb",
                               folder_.Path("no-such-helper"));
    XpMovieSize size;
    // A working helper now lies at the path, so success here would mean that the reader had tried
    // to start it again.
    EXPECT_EQ(reader.GetImageSize(XpFromUtf8(mp4_), &size), kXpErrImageEncode);
}

}  // namespace
