// The FFmpeg movie plug-in's player: plays one movie on a thread of its own, presenting each
// video frame into the caller's surface when its time comes by the player's clock (a steady
// clock that runs while playing) and decoding the sound track along with it, which goes to the
// sound output (silent without a sound device) and whose end counts for the end of playback. Its
// operations are called from one thread at a time; the surface and the event sink are called on the
// player's thread. Close and Release join that thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "imaging/XpMoviePluginInterface.h"

class MpFfmpegPlayer final : public MoviePlayer {
  public:
    MpFfmpegPlayer();
    MpFfmpegPlayer(const MpFfmpegPlayer&) = delete;
    MpFfmpegPlayer& operator=(const MpFfmpegPlayer&) = delete;

    void Release() override;
    int32_t GetInterfaceVersion() override;
    int32_t Open(const char16_t* path, intptr_t surface, intptr_t eventSink,
                 intptr_t message) override;
    [[nodiscard]] bool Reserved3() override { return false; }
    bool SetOption(int32_t option, bool value) override;
    [[nodiscard]] bool Reserved5() override { return false; }
    bool Run() override;
    [[nodiscard]] bool Halt() override;
    bool Stop() override;
    [[nodiscard]] bool Pause() override;
    bool SetPosition(int64_t position) override;
    [[nodiscard]] bool GetPosition(int64_t* position) override;
    bool GetDuration(int64_t* duration) override;
    bool WaitForState(int32_t timeoutMs, int32_t* state) override;
    [[nodiscard]] bool GetEvent(int32_t* code, intptr_t* parameter1, intptr_t* parameter2,
                                int32_t timeoutMs) override;
    [[nodiscard]] bool FreeEventParams(int32_t code, intptr_t parameter1,
                                       intptr_t parameter2) override;
    bool GetAspectRatio(int32_t* x, int32_t* y) override;
    [[nodiscard]] bool GetVideoSize(int32_t* width, int32_t* height) override;
    bool Reserved18() override { return false; }
    [[nodiscard]] bool SetVideoRect(int32_t left, int32_t top, int32_t width,
                                    int32_t height) override;
    bool Reserved20() override { return false; }
    void Close() override;

    struct Decoding;

  private:
    using Clock = std::chrono::steady_clock;
    struct Rect {
        int32_t left = 0, top = 0, width = 0, height = 0;
    };

    ~MpFfmpegPlayer();

    // Asks the thread for `state`, with a seek to `seekTo` first when it is not negative.
    [[nodiscard]] bool Request(int32_t state, int64_t seekTo);
    void ThreadMain();
    int64_t ClockLocked() const;
    // Queues an event and tells the sink, without the lock held while the sink runs.
    void Notify(std::unique_lock<std::mutex>& lock, int32_t code);

    std::unique_ptr<Decoding> decoding_;  // the thread's own while it runs
    MoviePlayerSurface* surface_ = nullptr;
    MoviePlayerEventSink* sink_ = nullptr;
    intptr_t message_ = 0;
    int64_t duration_ = -1;
    int32_t videoWidth_ = 0, videoHeight_ = 0;
    bool optionFlag_ = true;
    std::thread thread_;

    // Shared with the thread, under mutex_.
    mutable std::mutex mutex_;
    std::condition_variable wake_;     // a request for the thread
    std::condition_variable settled_;  // a request was carried out
    std::condition_variable queued_;   // an event was queued
    bool quit_ = false;
    uint64_t requested_ = 0, done_ = 0;
    int32_t wanted_ = kXpMoviePlayerStopped;
    int64_t seekTo_ = -1;
    int32_t state_ = kXpMoviePlayerStopped;
    int64_t position_ = 0;  // while not running
    int64_t runBase_ = 0;   // the position when the clock was started
    Clock::time_point runStart_;
    bool finished_ = false;  // the end was reached and told
    Rect rect_;
    struct Event {
        int32_t code;
    };
    std::deque<Event> events_;
};
