// The FFmpeg plug-in's player on movies made by ffmpeg: pausing, seeking and playing to the
// end, with the frames it presents compared with the frames ffmpeg extracts. Every wait is on
// the player's events or the test surface's frames, with a bounded timeout.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "imaging/XpFileType.h"
#include "imaging/XpMoviePluginManager.h"
#include "platform/tests/XpTestEnvironment.h"
#include "testing/MpTestMovies.h"
#include "testing/OrvTestThreads.h"

namespace {

constexpr int32_t kWaitMs = 60000;  // bounded, generous: sanitizer builds on a loaded machine
constexpr intptr_t kMessage = 0x8123;

// Keeps the last frame presented and counts frames and event notices.
class TestSurface final : public MoviePlayerSurface, public MoviePlayerEventSink {
  public:
    void PresentFrame(int32_t left, int32_t top, int32_t width, int32_t height, int32_t stride,
                      const uint8_t* pixels) override {
        std::lock_guard lock(mutex_);
        left_ = left;
        top_ = top;
        width_ = width;
        height_ = height;
        stride_ = stride;
        pixels_.assign(pixels, pixels + static_cast<size_t>(stride) * height);
        ++frames_;
        changed_.notify_all();
    }
    void EventQueued(intptr_t message) override {
        std::lock_guard lock(mutex_);
        notices_ += message == kMessage;
        changed_.notify_all();
    }
    // Waits until `count` frames were presented in all.
    bool WaitForFrames(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                                 [&] { return frames_ >= count; });
    }
    int Frames() {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    // Waits until the sink was told of `count` events in all (it is told after the event is
    // queued, so it may lag behind GetEvent).
    bool WaitForNotices(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                                 [&] { return notices_ >= count; });
    }
    // The last frame's likeness to ffmpeg's rows of the same size.
    double Psnr(const std::string& expected) {
        std::lock_guard lock(mutex_);
        return MpPsnr(expected, pixels_.data(), height_, width_ * 3, stride_, false);
    }
    std::pair<int, int> Size() {
        std::lock_guard lock(mutex_);
        return {width_, height_};
    }
    std::pair<int, int> Origin() {
        std::lock_guard lock(mutex_);
        return {left_, top_};
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint8_t> pixels_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0, stride_ = 0;
    int frames_ = 0;
    int notices_ = 0;
};

// Takes events until `code` comes (true) or the time runs out.
bool WaitForEvent(MoviePlayer* player, int32_t code) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
        int32_t got = 0;
        intptr_t p1 = 0, p2 = 0;
        if (player->GetEvent(&got, &p1, &p2, 500)) {
            EXPECT_TRUE(player->FreeEventParams(got, p1, p2));
            if (got == code) {
                return true;
            }
        }
    }
    return false;
}

int32_t Settled(MoviePlayer* player) {
    int32_t state = -1;
    EXPECT_TRUE(player->WaitForState(kWaitMs, &state));
    return state;
}

class MpFfmpegPlayerTest : public ::testing::Test {
  protected:
    OrvTempFolder folder_;
};

TEST_F(MpFfmpegPlayerTest, PauseSeekAndPlayToTheEnd) {
    const int threadsBefore = OrvThreadCount();
    for (const size_t index : {size_t{0}, size_t{2}}) {  // H.264 MP4, MPEG-2 transport stream
        const MpTestMovie& movie = MpTestMovies()[index];
        SCOPED_TRACE(movie.name);
        const std::string path = MpMakeTestMovie(folder_, movie);
        ASSERT_FALSE(path.empty());
        const auto probe = MpProbe(path);
        const int v = MpProbeStream(probe, "video");
        const int width = std::stoi(probe.at("streams.stream." + std::to_string(v) + ".width"));
        const int height = std::stoi(probe.at("streams.stream." + std::to_string(v) + ".height"));

        XpMoviePluginManager manager(MpProgramFolder());
        TestSurface surface;
        MoviePlayer* player = nullptr;
        ASSERT_EQ(manager.OpenPlayer(
                      XpFromUtf8(path), kXpFileTypeUnknown, reinterpret_cast<intptr_t>(&surface),
                      reinterpret_cast<intptr_t>(static_cast<MoviePlayerEventSink*>(&surface)),
                      kMessage, &player),
                  kXpMovieOpenOk);
        EXPECT_TRUE(player->SetOption(kXpMoviePlayerOptionFlag, true));
        int32_t w = 0, h = 0;
        ASSERT_TRUE(player->GetVideoSize(&w, &h));
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        int64_t duration = 0;
        ASSERT_TRUE(player->GetDuration(&duration));
        EXPECT_NEAR(duration / 1e7, std::stod(probe.at("format.duration")), 1e-5);

        // Pausing an opened movie shows its first frame and tells "paused".
        ASSERT_TRUE(player->Pause());
        EXPECT_EQ(Settled(player), kXpMoviePlayerPaused);
        ASSERT_TRUE(WaitForEvent(player, kXpMoviePlayerEventPaused));
        ASSERT_TRUE(surface.WaitForFrames(1));
        EXPECT_GE(surface.Psnr(MpFfmpegFrame(path, 0)), 30.0);

        // A seek while paused shows the frame at the new position, which ffmpeg agrees on.
        ASSERT_TRUE(player->SetPosition(12000000));
        EXPECT_EQ(Settled(player), kXpMoviePlayerPaused);
        int64_t position = -1;
        ASSERT_TRUE(player->GetPosition(&position));
        EXPECT_EQ(position, 12000000);
        ASSERT_TRUE(surface.WaitForFrames(2));
        EXPECT_GE(surface.Psnr(MpFfmpegFrame(path, 1.2)), 30.0);

        // Playing presents frames into the video rectangle and moves the clock on.
        ASSERT_TRUE(player->SetVideoRect(8, 4, 160, 90));
        const int seen = surface.Frames();
        ASSERT_TRUE(player->Run());
        EXPECT_EQ(Settled(player), kXpMoviePlayerRunning);
        ASSERT_TRUE(surface.WaitForFrames(seen + 5));
        EXPECT_EQ(surface.Size(), std::make_pair(160, 90));
        EXPECT_EQ(surface.Origin(), std::make_pair(8, 4));
        ASSERT_TRUE(player->Pause());
        EXPECT_EQ(Settled(player), kXpMoviePlayerPaused);
        ASSERT_TRUE(WaitForEvent(player, kXpMoviePlayerEventPaused));
        int64_t paused = 0;
        ASSERT_TRUE(player->GetPosition(&paused));
        EXPECT_GT(paused, 12000000);
        // While paused nothing moves: no event comes, no frame, the same position.
        const int framesWhilePaused = surface.Frames();
        int32_t code = 0;
        EXPECT_FALSE(player->GetEvent(&code, nullptr, nullptr, 300));
        ASSERT_TRUE(player->GetPosition(&position));
        EXPECT_EQ(position, paused);
        EXPECT_EQ(surface.Frames(), framesWhilePaused);

        // Played on, the movie ends with "complete" at its duration.
        ASSERT_TRUE(player->Run());
        ASSERT_TRUE(WaitForEvent(player, kXpMoviePlayerEventComplete));
        ASSERT_TRUE(player->GetPosition(&position));
        EXPECT_NEAR(position / 1e7, duration / 1e7, 0.05);
        EXPECT_TRUE(surface.WaitForNotices(3));  // two pauses and the end

        // Halted, a seek moves the position only; Stop returns to the start.
        ASSERT_TRUE(player->Halt());
        ASSERT_TRUE(player->SetPosition(5000000));
        EXPECT_EQ(Settled(player), kXpMoviePlayerStopped);
        ASSERT_TRUE(player->GetPosition(&position));
        EXPECT_EQ(position, 5000000);
        ASSERT_TRUE(player->Stop());
        EXPECT_EQ(Settled(player), kXpMoviePlayerStopped);
        ASSERT_TRUE(player->GetPosition(&position));
        EXPECT_EQ(position, 0);
        EXPECT_FALSE(player->SetPosition(duration + 10000000));
        player->Close();
    }
    EXPECT_EQ(OrvWaitForThreadCount(threadsBefore), threadsBefore);  // joined, maybe still listed
}

TEST_F(MpFfmpegPlayerTest, TheSoundTrackThatOutlastsThePicturesSetsTheEnd) {
    const std::string path = folder_.Path("short-picture.mp4");
    int status = -1;
    OrvRunForOutput(
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=160x120:rate=25:duration=0.6 "
        "-f lavfi -i sine=f=440:r=48000:duration=1.6 -c:v libx264 -preset "
        "ultrafast -pix_fmt yuv420p -c:a aac " +
            OrvShellQuote(path) + " 2>&1",
        &status);
    ASSERT_EQ(status, 0);
    const double soundEnd = std::stod(
        OrvRunForOutput("ffprobe -v error -select_streams a:0 -show_entries stream=duration "
                        "-of csv=p=0 " +
                        OrvShellQuote(path)));
    ASSERT_GT(soundEnd, 1.4);

    XpMoviePluginManager manager(MpProgramFolder());
    MoviePlayer* player = nullptr;
    ASSERT_EQ(manager.OpenPlayer(XpFromUtf8(path), kXpFileTypeMp4Avc, 0, 0, 0, &player),
              kXpMovieOpenOk);
    ASSERT_TRUE(player->Run());
    ASSERT_TRUE(WaitForEvent(player, kXpMoviePlayerEventComplete));
    int64_t position = 0;
    ASSERT_TRUE(player->GetPosition(&position));
    EXPECT_NEAR(position / 1e7, soundEnd, 0.1);
}

// With a sound device the sound track is played: here ALSA's file device, which keeps what it
// was given.
TEST_F(MpFfmpegPlayerTest, SoundTrackGoesToTheSoundDevice) {
    const std::string path = MpMakeTestMovie(folder_, MpTestMovies()[0]);  // 2 s at 48 kHz
    ASSERT_FALSE(path.empty());
    const std::string played = folder_.Path("played.raw");
    folder_.WriteFile("asound.conf",
                      "pcm.!default { type file slave { pcm { type null } } file \"" + played +
                          "\" format raw }\n");
    ScopedEnv alsa("ALSA_CONFIG_PATH", folder_.Path("asound.conf").c_str());
    {
        XpMoviePluginManager manager(MpProgramFolder());
        MoviePlayer* player = nullptr;
        ASSERT_EQ(manager.OpenPlayer(XpFromUtf8(path), kXpFileTypeMp4Avc, 0, 0, 0, &player),
                  kXpMovieOpenOk);
        ASSERT_TRUE(player->Run());
        ASSERT_TRUE(WaitForEvent(player, kXpMoviePlayerEventComplete));
        player->Close();
    }
    const std::string bytes = folder_.ReadFile("played.raw");
    // 16-bit stereo at 48000 samples a second for 2 s, and a tone rather than silence.
    EXPECT_NEAR(static_cast<double>(bytes.size()), 2 * 48000 * 4, 0.2 * 48000 * 4);
    double sum = 0;
    const size_t samples = bytes.size() / 2;
    for (size_t i = 0; i < samples; ++i) {
        int16_t sample = 0;
        std::memcpy(&sample, bytes.data() + i * 2, 2);
        sum += static_cast<double>(sample) * sample;
    }
    EXPECT_GT(samples > 0 ? std::sqrt(sum / samples) : 0.0, 1000.0);
}

TEST(MpFfmpegPlayerOpenTest, RefusesWhatItCannotPlay) {
    OrvTempFolder folder;
    folder.WriteFile("notes.mp4", "words, not a movie\n");
    XpMoviePluginManager manager(MpProgramFolder());
    MoviePlayer* player = nullptr;
    EXPECT_EQ(manager.OpenPlayer(folder.Wide("notes.mp4"), kXpFileTypeMp4, 0, 0, 0, &player),
              kXpMovieOpenNotHandled);
    EXPECT_EQ(manager.OpenPlayer(folder.Wide("gone.mp4"), kXpFileTypeMp4, 0, 0, 0, &player),
              kXpMovieOpenFailed);
}

}  // namespace
