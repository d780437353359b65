// States of the player's thread:
//   stopped  - nothing is presented; the position stays. Entered at open, by Halt, and by Stop
//              (which first seeks back to the start).
//   paused   - the frame at the position was presented; the clock stands. A pause that took
//              effect queues the event "paused".
//   running  - the clock runs from the position; each frame is presented when the clock
//              reaches its time, and the sound decoded along with it goes to the sound output
//              (what is queued there is discarded when playing stops or seeks); once both tracks
//              are decoded to their ends and the clock reached the later end, "complete" is queued
//              once and the clock stands at the end (still running, as far as the caller is
//              concerned).
// A decoding failure while running ends playback like the end of the movie, with "aborted"
// instead of "complete". Requests (state changes and seeks) are carried out by the thread in
// the order they were made; WaitForState waits until the last one was.
#include "plugins/mpffmpeg/MpFfmpegPlayer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "plugins/mpffmpeg/MpFfmpegMovieFile.h"
#include "plugins/mpffmpeg/MpFfmpegSoundOutput.h"

struct MpFfmpegPlayer::Decoding {
    MpFfmpegMovieFile movie;
    MpFfmpegPacket packet{av_packet_alloc()};
    MpFfmpegFrame scratch{av_frame_alloc()};
    MpFfmpegFrame next{av_frame_alloc()};  // decoded, not yet presented
    bool haveNext = false;
    int64_t nextPosition = 0;
    bool demuxEnded = false;
    bool videoEnded = false;
    bool failed = false;
    bool keySeen = false;  // pictures before the first key frame after a seek lack references
    int64_t videoEnd = 0;  // end of the last picture, 100-ns position
    int64_t audioEnd = 0;  // end of the last sound frame
    int64_t frameDuration = 0;
    MpFfmpegScaler scaler;
    std::vector<uint8_t> pixels;
    MpFfmpegSoundOutput sound;
    bool sounding = false;  // decoded sound goes to the output (only while playing)

    bool Allocated() const { return packet && scratch && next; }
    // Decodes the next picture into `next`; false at the end of the video or on failure.
    bool DecodeNext();
    // Seeks to `position` and decodes the first picture at or after it into `next`.
    void SeekTo(int64_t position);
    // Presents `next` into `surface` at `rect`.
    void Present(MoviePlayerSurface* surface, const Rect& rect);

  private:
    // Decodes to the first picture at or after `position` (the last one when the movie ends
    // before); `late` when the first picture decoded is already past it.
    void DecodeUpTo(int64_t position, bool* late);
    void DrainAudio();
    int64_t PictureEnd(int64_t position) const { return position + frameDuration; }
};

void MpFfmpegPlayer::Decoding::DrainAudio() {
    AVCodecContext* decoder = movie.audioDecoder.get();
    while (avcodec_receive_frame(decoder, scratch.get()) == 0) {
        const int64_t time = scratch->best_effort_timestamp;
        if (time != AV_NOPTS_VALUE && scratch->sample_rate > 0) {
            const int64_t start = movie.ToPosition(time, movie.audio->time_base);
            audioEnd = std::max(
                audioEnd, start + av_rescale(scratch->nb_samples, 10000000, scratch->sample_rate));
        }
        if (sounding) {
            sound.Play(*scratch);
        }
        av_frame_unref(scratch.get());
    }
}

bool MpFfmpegPlayer::Decoding::DecodeNext() {
    if (videoEnded) {
        return false;
    }
    AVCodecContext* picture = movie.decoder.get();
    for (;;) {
        const int status = avcodec_receive_frame(picture, next.get());
        if (status == 0) {
            const int64_t time = next->best_effort_timestamp;
            nextPosition = time != AV_NOPTS_VALUE ? movie.ToPosition(time, movie.video->time_base)
                                                  : PictureEnd(nextPosition);
            videoEnd = std::max(videoEnd, PictureEnd(nextPosition));
            haveNext = true;
            return true;
        }
        if (status != AVERROR(EAGAIN)) {
            failed = status != AVERROR_EOF;
            videoEnded = true;
            return false;
        }
        if (demuxEnded) {
            videoEnded = true;
            return false;
        }
        if (av_read_frame(movie.format.get(), packet.get()) < 0) {
            demuxEnded = true;
            (void)avcodec_send_packet(picture, nullptr);
            if (movie.audioDecoder) {
                (void)avcodec_send_packet(movie.audioDecoder.get(), nullptr);
                DrainAudio();
            }
            continue;
        }
        if (packet->stream_index == movie.video->index) {
            keySeen = keySeen || (packet->flags & AV_PKT_FLAG_KEY) != 0;
            if (keySeen) {
                (void)avcodec_send_packet(picture, packet.get());
            }
        } else if (movie.audioDecoder && packet->stream_index == movie.audio->index) {
            if (avcodec_send_packet(movie.audioDecoder.get(), packet.get()) == 0) {
                DrainAudio();
            }
        }
        av_packet_unref(packet.get());
    }
}

void MpFfmpegPlayer::Decoding::SeekTo(int64_t position) {
    // Containers that seek by decoding time land after the wanted picture when pictures are
    // reordered: start a little earlier, and further back while the first picture is late.
    int64_t backOff = movie.video->codecpar->video_delay > 0 ? AV_TIME_BASE / 5 : 0;
    const int64_t target =
        movie.startTime + av_rescale_q(position, kMpFfmpegHundredNanoseconds, AV_TIME_BASE_Q);
    for (int attempt = 0;; ++attempt) {
        const int64_t from = std::max(movie.startTime, target - backOff);
        if (avformat_seek_file(movie.format.get(), -1, INT64_MIN, from, from, 0) < 0) {
            (void)avformat_seek_file(movie.format.get(), -1, INT64_MIN, movie.startTime,
                                     movie.startTime, 0);
        }
        avcodec_flush_buffers(movie.decoder.get());
        if (movie.audioDecoder) {
            avcodec_flush_buffers(movie.audioDecoder.get());
        }
        demuxEnded = videoEnded = failed = keySeen = haveNext = false;
        videoEnd = audioEnd = 0;
        bool late = false;
        DecodeUpTo(position, &late);
        if (!late || from == movie.startTime || attempt == 5) {
            return;
        }
        backOff = std::max<int64_t>(backOff * 2, AV_TIME_BASE / 2);
    }
}

void MpFfmpegPlayer::Decoding::DecodeUpTo(int64_t position, bool* late) {
    // Keep the last picture before the position in case the movie ends there.
    MpFfmpegFrame kept(av_frame_alloc());
    bool haveKept = false;
    int64_t keptPosition = 0;
    bool first = true;
    while (DecodeNext()) {
        if (first && nextPosition > position + frameDuration / 2) {
            *late = true;
        }
        first = false;
        if (nextPosition + frameDuration / 2 >= position || !kept) {
            return;
        }
        av_frame_unref(kept.get());
        av_frame_move_ref(kept.get(), next.get());
        keptPosition = nextPosition;
        haveKept = true;
        haveNext = false;
    }
    if (haveKept) {
        av_frame_move_ref(next.get(), kept.get());
        nextPosition = keptPosition;
        haveNext = true;
    }
}

void MpFfmpegPlayer::Decoding::Present(MoviePlayerSurface* surface, const Rect& rect) {
    haveNext = false;
    if (surface == nullptr || rect.width <= 0 || rect.height <= 0) {
        av_frame_unref(next.get());
        return;
    }
    const int stride = (rect.width * 3 + 3) & ~3;
    pixels.resize(static_cast<size_t>(stride) * rect.height);
    scaler.reset(sws_getCachedContext(
        scaler.release(), next->width, next->height, static_cast<AVPixelFormat>(next->format),
        rect.width, rect.height, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr));
    uint8_t* planes[4] = {pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    if (scaler && sws_scale(scaler.get(), next->data, next->linesize, 0, next->height, planes,
                            strides) == rect.height) {
        for (int y = 0; y < rect.height; ++y) {
            std::memset(pixels.data() + static_cast<size_t>(y) * stride + rect.width * 3, 0,
                        static_cast<size_t>(stride - rect.width * 3));
        }
        surface->PresentFrame(rect.left, rect.top, rect.width, rect.height, stride, pixels.data());
    }
    av_frame_unref(next.get());
}

MpFfmpegPlayer::MpFfmpegPlayer() = default;

MpFfmpegPlayer::~MpFfmpegPlayer() {
    Close();
}

void MpFfmpegPlayer::Release() {
    delete this;
}

int32_t MpFfmpegPlayer::GetInterfaceVersion() {
    return kXpMoviePluginInterfaceVersion;
}

int32_t MpFfmpegPlayer::Open(const char16_t* path, intptr_t surface, intptr_t eventSink,
                             intptr_t message) {
    Close();
    auto decoding = std::make_unique<Decoding>();
    if (!decoding->Allocated()) {
        return kXpMovieOpenFailed;
    }
    const int32_t result = decoding->movie.Open(path, MpFfmpegAudio::kDecode);
    if (result != kXpMovieOpenOk) {
        return result;
    }
    const AVStream* video = decoding->movie.video;
    const AVRational rate = video->avg_frame_rate.num > 0 && video->avg_frame_rate.den > 0
                                ? video->avg_frame_rate
                                : video->r_frame_rate;
    decoding->frameDuration =
        rate.num > 0 && rate.den > 0 ? av_rescale(10000000, rate.den, rate.num) : 400000;
    if (decoding->movie.audioDecoder) {
        // Without a sound device the movie plays silently.
        (void)decoding->sound.Open(decoding->movie.audioDecoder->sample_rate);
    }
    surface_ = reinterpret_cast<MoviePlayerSurface*>(surface);
    sink_ = reinterpret_cast<MoviePlayerEventSink*>(eventSink);
    message_ = message;
    duration_ = decoding->movie.Duration();
    videoWidth_ = video->codecpar->width;
    videoHeight_ = video->codecpar->height;
    {
        std::lock_guard lock(mutex_);
        quit_ = false;
        requested_ = done_ = 0;
        wanted_ = state_ = kXpMoviePlayerStopped;
        seekTo_ = -1;
        position_ = runBase_ = 0;
        finished_ = false;
        rect_ = Rect{0, 0, videoWidth_, videoHeight_};
        events_.clear();
    }
    decoding_ = std::move(decoding);
    try {
        thread_ = std::thread(&MpFfmpegPlayer::ThreadMain, this);
    } catch (...) {
        decoding_.reset();
        return kXpMovieOpenFailed;
    }
    return kXpMovieOpenOk;
}

bool MpFfmpegPlayer::SetOption(int32_t option, bool value) {
    if (option != kXpMoviePlayerOptionFlag) {
        return false;
    }
    optionFlag_ = value;
    return true;
}

bool MpFfmpegPlayer::Request(int32_t state, int64_t seekTo) {
    if (!thread_.joinable()) {
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        wanted_ = state;
        if (seekTo >= 0) {
            seekTo_ = seekTo;
        }
        ++requested_;
    }
    wake_.notify_all();
    return true;
}

bool MpFfmpegPlayer::Run() {
    return Request(kXpMoviePlayerRunning, -1);
}

bool MpFfmpegPlayer::Halt() {
    return Request(kXpMoviePlayerStopped, -1);
}

bool MpFfmpegPlayer::Stop() {
    return Request(kXpMoviePlayerStopped, 0);
}

bool MpFfmpegPlayer::Pause() {
    return Request(kXpMoviePlayerPaused, -1);
}

bool MpFfmpegPlayer::SetPosition(int64_t position) {
    if (position < 0 || (duration_ >= 0 && position > duration_)) {
        return false;
    }
    int32_t state = kXpMoviePlayerStopped;
    {
        std::lock_guard lock(mutex_);
        state = wanted_;
    }
    return Request(state, position);
}

int64_t MpFfmpegPlayer::ClockLocked() const {
    if (state_ != kXpMoviePlayerRunning || finished_) {
        return position_;
    }
    const int64_t elapsed =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - runStart_).count() /
        100;
    const int64_t position = runBase_ + elapsed;
    return duration_ >= 0 ? std::min(position, duration_) : position;
}

bool MpFfmpegPlayer::GetPosition(int64_t* position) {
    if (!thread_.joinable() || position == nullptr) {
        return false;
    }
    std::lock_guard lock(mutex_);
    *position = ClockLocked();
    return true;
}

bool MpFfmpegPlayer::GetDuration(int64_t* duration) {
    if (!thread_.joinable() || duration == nullptr || duration_ < 0) {
        return false;
    }
    *duration = duration_;
    return true;
}

bool MpFfmpegPlayer::WaitForState(int32_t timeoutMs, int32_t* state) {
    if (!thread_.joinable()) {
        return false;
    }
    std::unique_lock lock(mutex_);
    const bool settled = settled_.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                           [this] { return done_ == requested_; });
    if (state != nullptr) {
        *state = settled ? state_ : wanted_;
    }
    return settled;
}

bool MpFfmpegPlayer::GetEvent(int32_t* code, intptr_t* parameter1, intptr_t* parameter2,
                              int32_t timeoutMs) {
    if (!thread_.joinable() || code == nullptr) {
        return false;
    }
    std::unique_lock lock(mutex_);
    if (!queued_.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                          [this] { return !events_.empty(); })) {
        return false;
    }
    *code = events_.front().code;
    events_.pop_front();
    if (parameter1 != nullptr) {
        *parameter1 = 0;
    }
    if (parameter2 != nullptr) {
        *parameter2 = 0;
    }
    return true;
}

bool MpFfmpegPlayer::FreeEventParams(int32_t, intptr_t, intptr_t) {
    return true;  // the events carry no allocated parameters
}

bool MpFfmpegPlayer::GetAspectRatio(int32_t* x, int32_t* y) {
    if (!decoding_ || x == nullptr || y == nullptr) {
        return false;
    }
    uint32_t ax = 0, ay = 0;
    if (!decoding_->movie.DisplayAspect(&ax, &ay)) {
        return false;
    }
    *x = static_cast<int32_t>(ax);
    *y = static_cast<int32_t>(ay);
    return true;
}

bool MpFfmpegPlayer::GetVideoSize(int32_t* width, int32_t* height) {
    if (!thread_.joinable() || width == nullptr || height == nullptr) {
        return false;
    }
    *width = videoWidth_;
    *height = videoHeight_;
    return true;
}

bool MpFfmpegPlayer::SetVideoRect(int32_t left, int32_t top, int32_t width, int32_t height) {
    if (!thread_.joinable() || width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        return false;
    }
    std::lock_guard lock(mutex_);
    rect_ = Rect{left, top, width, height};
    return true;
}

void MpFfmpegPlayer::Close() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    decoding_.reset();
    surface_ = nullptr;
    sink_ = nullptr;
    duration_ = -1;
    std::lock_guard lock(mutex_);
    events_.clear();
    state_ = wanted_ = kXpMoviePlayerStopped;
    requested_ = done_ = 0;
}

void MpFfmpegPlayer::Notify(std::unique_lock<std::mutex>& lock, int32_t code) {
    events_.push_back(Event{code});
    queued_.notify_all();
    if (sink_ != nullptr) {
        lock.unlock();
        sink_->EventQueued(message_);
        lock.lock();
    }
}

void MpFfmpegPlayer::ThreadMain() {
    Decoding& decoding = *decoding_;
    std::unique_lock lock(mutex_);
    while (!quit_) {
        if (done_ != requested_) {
            const uint64_t request = requested_;
            const int32_t wanted = wanted_;
            const int64_t seekTo = seekTo_;
            seekTo_ = -1;
            const int32_t was = state_;
            if (was == kXpMoviePlayerRunning) {
                position_ = ClockLocked();
                if (wanted != kXpMoviePlayerRunning || seekTo >= 0) {
                    decoding.sound.Discard();
                }
            }
            if (seekTo >= 0) {
                const Rect rect = rect_;
                lock.unlock();
                decoding.SeekTo(seekTo);
                if (wanted != kXpMoviePlayerStopped && decoding.haveNext) {
                    decoding.Present(surface_, rect);
                }
                lock.lock();
                position_ = seekTo;
                finished_ = false;
            } else if (wanted == kXpMoviePlayerPaused && was == kXpMoviePlayerStopped &&
                       !finished_ && (decoding.haveNext || decoding.DecodeNext())) {
                // A pause from stopped shows the frame at the position.
                const Rect rect = rect_;
                lock.unlock();
                decoding.Present(surface_, rect);
                lock.lock();
            }
            if (wanted == kXpMoviePlayerRunning && (was != kXpMoviePlayerRunning || seekTo >= 0)) {
                runBase_ = position_;
                runStart_ = Clock::now();
            }
            state_ = wanted;
            done_ = request;
            settled_.notify_all();
            if (wanted == kXpMoviePlayerPaused && was != kXpMoviePlayerPaused) {
                Notify(lock, kXpMoviePlayerEventPaused);
            }
            continue;
        }
        if (state_ != kXpMoviePlayerRunning || finished_) {
            wake_.wait(lock);
            continue;
        }
        if (!decoding.haveNext && !decoding.videoEnded) {
            lock.unlock();
            decoding.sounding = true;
            (void)decoding.DecodeNext();
            decoding.sounding = false;
            lock.lock();
            continue;
        }
        const int64_t clock = ClockLocked();
        if (decoding.haveNext) {
            if (decoding.nextPosition <= clock) {
                const Rect rect = rect_;
                lock.unlock();
                decoding.Present(surface_, rect);
                lock.lock();
            } else {
                wake_.wait_until(lock, runStart_ + std::chrono::nanoseconds(
                                                       (decoding.nextPosition - runBase_) * 100));
            }
            continue;
        }
        // Both tracks decoded: playback ends when the clock reaches the later end.
        int64_t end = std::max(decoding.videoEnd, decoding.audioEnd);
        if (duration_ >= 0) {
            end = std::min(end, duration_);
        }
        if (clock >= end || decoding.failed) {
            position_ = std::max(clock, end);
            if (duration_ >= 0) {
                position_ = std::min(position_, duration_);
            }
            finished_ = true;
            Notify(lock,
                   decoding.failed ? kXpMoviePlayerEventAborted : kXpMoviePlayerEventComplete);
            continue;
        }
        wake_.wait_until(lock, runStart_ + std::chrono::nanoseconds((end - runBase_) * 100));
    }
}
