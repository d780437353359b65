/*
 * Answers questions about one open movie and decodes single pictures of it into a caller's 24-bit
 * BGR buffer. Open builds a Movie, which holds the demuxer, decoder and scaler, and keeps it only
 * on success; without one the queries report failure or a count of 0. DecodeFrame turns a position
 * into a seek time and a target in stream ticks, DecodeAt seeks and retries further back,
 * DecodeFromSeek decodes forward to the target, and the scaler writes the rows. Each decode moves
 * the shared demuxer and decoder, and no lock is taken here, so calls on one reader must not
 * overlap.
 */
#include "plugins/mpffmpeg/MpFfmpegPropertyReader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "plugins/mpffmpeg/MpFfmpegMovieFile.h"

namespace {

// GetProperty returns this for every failure: no movie, an unknown stream or id, a value the file
// does not give, or a `type` that does not match. Success is 0.
constexpr int32_t kPropertyMissing = 1;

// Used for both streams. The PCM variants share one code, so sample width and byte order are lost
// here; the width can still be read through property 0x40003.
int32_t CodecCode(AVCodecID id) {
    switch (id) {
        case AV_CODEC_ID_MJPEG:
            return kXpMovieCodecMjpeg;
        case AV_CODEC_ID_MPEG1VIDEO:
            return kXpMovieCodecMpeg1;
        case AV_CODEC_ID_MPEG2VIDEO:
            return kXpMovieCodecMpeg2;
        case AV_CODEC_ID_MPEG4:
            return kXpMovieCodecMpeg4;
        case AV_CODEC_ID_H264:
            return kXpMovieCodecH264;
        case AV_CODEC_ID_DVVIDEO:
            return kXpMovieCodecDv;
        case AV_CODEC_ID_HEVC:
            return kXpMovieCodecHevc;
        case AV_CODEC_ID_PCM_S16LE:
        case AV_CODEC_ID_PCM_S16BE:
        case AV_CODEC_ID_PCM_U8:
        case AV_CODEC_ID_PCM_S24LE:
        case AV_CODEC_ID_PCM_DVD:
        case AV_CODEC_ID_PCM_BLURAY:
            return kXpMovieCodecPcm;
        case AV_CODEC_ID_AAC:
            return kXpMovieCodecAac;
        case AV_CODEC_ID_AC3:
            return kXpMovieCodecAc3;
        case AV_CODEC_ID_MP2:
            return kXpMovieCodecMp2;
        case AV_CODEC_ID_MP3:
            return kXpMovieCodecMp3;
        default:
            return kXpMovieCodecUnknown;
    }
}

// Saturates instead of wrapping: -1 gives 0, and 5000000000 gives 4294967295.
uint32_t Clip32(int64_t value) {
    if (value < 0) {
        return 0;
    }
    return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

}  // namespace

// Adds a scaler to the opened file so that it lives as long as the movie and can be reused from
// one DecodeFrame to the next.
struct MpFfmpegPropertyReader::Movie : MpFfmpegMovieFile {
    MpFfmpegScaler scaler;

    // The frame at or after `target` (stream time base); the last frame when the movie ends
    // before it; with `fast` the first frame after the seek.
    // `seekTo` is the same time as `target`, in AV_TIME_BASE units.
    bool DecodeAt(int64_t seekTo, int64_t target, bool fast, AVFrame* out);
    // Decodes after a seek; `late` when the first picture is already past `target`.
    bool DecodeFromSeek(int64_t target, bool fast, AVFrame* out, bool* late);
};

bool MpFfmpegPropertyReader::Movie::DecodeAt(int64_t seekTo, int64_t target, bool fast,
                                             AVFrame* out) {
    // Containers that seek by decoding time land after the wanted picture when pictures are
    // reordered: start a little earlier, and further back while the first picture is late.
    int64_t backOff = video->codecpar->video_delay > 0 ? 3 * AV_TIME_BASE / 23 : 0;
    // With reordered pictures the tries start about 0.13, 0.5, 1, 2, 4 and 8 seconds before the
    // wanted time; without them the first starts at the time itself. Each try overwrites `out`, so
    // the last one counts.
    for (int attempt = 0; attempt < 6; ++attempt) {
        // Never seeks before the start of the movie. For a start of 0, a wanted time of 0.3 s and
        // a back-off of 0.5 s, this gives 0 and makes the try the last one.
        const int64_t from = std::max(startTime, seekTo - backOff);
        const bool atStart = from == startTime;
        // Stream -1 means the time is in AV_TIME_BASE units. Passing `from` as the upper limit too
        // asks for a point at or before it, since decoding can only go forward to the target. If
        // that is refused, decoding starts from the beginning of the movie.
        if (avformat_seek_file(format.get(), -1, INT64_MIN, from, from, 0) < 0) {
            (void)avformat_seek_file(format.get(), -1, INT64_MIN, startTime, startTime, 0);
        }
        // The decoder still holds pictures from the old place, and after an earlier run to the end
        // it accepts no packets until flushed. Without this, stale pictures would come out first.
        avcodec_flush_buffers(decoder.get());
        bool late = false;
        if (!DecodeFromSeek(target, fast, out, &late)) {
            return false;
        }
        // A late picture is accepted in fast mode, where any picture near the time will do, and
        // when the seek was already at the start, as nothing earlier exists to try.
        if (!late || fast || atStart) {
            return true;
        }
        backOff = std::max<int64_t>(backOff * 2, AV_TIME_BASE / 2);
    }
    // All tries came out late. `out` holds the picture from the last one, which is past the target
    // but still usable.
    return true;
}

bool MpFfmpegPropertyReader::Movie::DecodeFromSeek(int64_t target, bool fast, AVFrame* out,
                                                   bool* late) {
    // Both are reused for every packet and picture in the loop and are freed on each return path.
    MpFfmpegPacket packet(av_packet_alloc());
    MpFfmpegFrame frame(av_frame_alloc());
    if (!packet || !frame) {
        return false;
    }
    bool have = false;
    bool draining = false;
    // Pictures decoded before the first key frame lack their references.
    bool keySeen = false;
    // Takes pictures until the decoder asks for more input, then feeds one packet. Emptying the
    // decoder first means it has room for the packet that follows.
    for (;;) {
        int status = avcodec_receive_frame(decoder.get(), frame.get());
        if (status == 0) {
            // Timestamps are in the stream's time base, the same as `target`. Only the first
            // picture is tested for lateness: if it is at or before the target, a later one beyond
            // it simply means that no picture has exactly that time.
            const int64_t time = frame->best_effort_timestamp;
            if (!have && time != AV_NOPTS_VALUE && time > target) {
                *late = true;  // the seek went past the picture
            }
            // Every picture replaces the one before, so when the movie ends short of the target
            // `out` is left with the last picture.
            av_frame_unref(out);
            av_frame_move_ref(out, frame.get());
            have = true;
            // A picture without a timestamp cannot be compared with the target and is taken as it
            // is. For a target of 3003, pictures at 0 and 1501 are passed over and the one at 3003
            // or the next after it is returned.
            if (fast || time == AV_NOPTS_VALUE || time >= target) {
                return true;
            }
            continue;
        }
        // EAGAIN means the decoder needs input. Anything else, or EAGAIN after the final flush,
        // ends the search, which succeeds if at least one picture came out.
        if (status != AVERROR(EAGAIN) || draining) {
            return have;
        }
        status = av_read_frame(format.get(), packet.get());
        if (status < 0) {
            // A failed read counts as the end of the file. The null packet makes the decoder hand
            // out the reordered pictures it still holds, and the loop goes round to collect them.
            draining = true;
            (void)avcodec_send_packet(decoder.get(), nullptr);
            continue;
        }
        // Packets of other streams are read as well, because the demuxer returns them interleaved,
        // and are dropped.
        if (packet->stream_index == video->index) {
            keySeen = keySeen || (packet->flags & AV_PKT_FLAG_KEY) != 0;
            if (keySeen) {
                (void)avcodec_send_packet(decoder.get(), packet.get());
            }
        }
        // Each packet read owns its data, so it is released here whether or not it went to the
        // decoder.
        av_packet_unref(packet.get());
    }
}

// The constructor and destructor are defined here because destroying movie_ needs the complete
// Movie type, which exists only in this file.
MpFfmpegPropertyReader::MpFfmpegPropertyReader() = default;
MpFfmpegPropertyReader::~MpFfmpegPropertyReader() = default;

// The object must have been created with new, and the caller must not touch it afterwards.
void MpFfmpegPropertyReader::Release() {
    delete this;
}

int32_t MpFfmpegPropertyReader::GetInterfaceVersion() {
    return kXpMoviePluginInterfaceVersion;
}

// The old movie is closed first, so after a failed Open the reader is empty rather than still on
// the previous file. The new movie is stored only once it has opened.
int32_t MpFfmpegPropertyReader::Open(const char16_t* path) {
    Close();
    auto movie = std::make_unique<Movie>();
    const int32_t result = movie->Open(path, MpFfmpegAudio::kSkip);
    if (result == kXpMovieOpenOk) {
        movie_ = std::move(movie);
    }
    return result;
}

// Needs an open movie. The choice lasts until the next Open or Close, both of which reset it to
// exact decoding, so call this after Open.
bool MpFfmpegPropertyReader::SelectFrameMode(int32_t mode, int32_t fast) {
    if (mode != kXpMovieFrameModeThumbnail || !movie_) {
        return false;
    }
    fast_ = fast != 0;
    return true;
}

// Negative positions count as 0. On failure the buffer may already be partly written, as the last
// checks come after scaling.
bool MpFfmpegPropertyReader::DecodeFrame(int64_t position, int32_t byteCount, uint8_t* buffer) {
    int32_t width = 0, height = 0;
    if (buffer == nullptr || !GetFrameSize(&width, &height)) {
        return false;
    }
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16, a
    // width of 4 takes exactly 12. The 64-bit arithmetic keeps stride times height from
    // overflowing in the size check.
    const int64_t stride = (static_cast<int64_t>(width) * 3 + 3) & ~int64_t{3};
    if (byteCount < stride * height) {
        return false;
    }
    Movie& movie = *movie_;
    const int64_t offset = position < 0 ? 0 : position;
    // The position counts from the start of the movie while file timestamps may begin elsewhere,
    // so startTime is added to both values. This one is in AV_TIME_BASE units for the demuxer;
    // `target` is in stream ticks, to compare with picture timestamps.
    const int64_t seekTo =
        movie.startTime + av_rescale_q(offset, kMpFfmpegHundredNanoseconds, AV_TIME_BASE_Q);
    // The first picture at or after the time: round the target up to the stream's ticks.
    const int64_t target =
        av_rescale_q_rnd(movie.startTime, AV_TIME_BASE_Q, movie.video->time_base, AV_ROUND_UP) +
        av_rescale_q_rnd(offset, kMpFfmpegHundredNanoseconds, movie.video->time_base, AV_ROUND_UP);
    MpFfmpegFrame frame(av_frame_alloc());
    if (!frame || !movie.DecodeAt(seekTo, target, fast_, frame.get())) {
        return false;
    }
    // The buffer was measured against the size in the stream's parameters, so a picture that
    // decodes to another size is refused instead of being scaled to fit.
    if (frame->width != width || frame->height != height) {
        return false;
    }
    // sws_getCachedContext either returns the context it is given or frees it and makes a new one.
    // Ownership is therefore released before the call and taken back from the result; keeping it
    // in `scaler` would free it twice.
    movie.scaler.reset(sws_getCachedContext(
        movie.scaler.release(), width, height, static_cast<AVPixelFormat>(frame->format), width,
        height, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!movie.scaler) {
        return false;
    }
    uint8_t* planes[4] = {buffer, nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(stride), 0, 0, 0};
    if (sws_scale(movie.scaler.get(), frame->data, frame->linesize, 0, height, planes, strides) !=
        height) {
        return false;
    }
    // Clears the padding at the end of each row so that the caller gets defined bytes there; for a
    // width of 5 that is one byte per row.
    for (int32_t y = 0; y < height; ++y) {
        std::memset(buffer + y * stride + width * 3, 0, static_cast<size_t>(stride - width * 3));
    }
    return true;
}

bool MpFfmpegPropertyReader::GetAspectRatio(uint32_t* x, uint32_t* y) {
    if (!movie_ || x == nullptr || y == nullptr) {
        return false;
    }
    return movie_->DisplayAspect(x, y);
}

bool MpFfmpegPropertyReader::GetDisplaySize(int32_t* width, int32_t* height) {
    if (!movie_ || width == nullptr || height == nullptr) {
        return false;
    }
    // Only the width is corrected for non-square pixels: 720 by 576 with a sample aspect of 16:15
    // gives 768 by 576.
    const AVCodecParameters* video = movie_->video->codecpar;
    *width = static_cast<int32_t>(
        av_rescale(video->width, movie_->sampleAspect.num, movie_->sampleAspect.den));
    *height = video->height;
    // The outputs have been written even when this returns false.
    return *width > 0 && *height > 0;
}

bool MpFfmpegPropertyReader::GetFrameSize(int32_t* width, int32_t* height) {
    if (!movie_ || width == nullptr || height == nullptr) {
        return false;
    }
    *width = movie_->video->codecpar->width;
    *height = movie_->video->codecpar->height;
    return *width > 0 && *height > 0;
}

int32_t MpFfmpegPropertyReader::GetStreamCount() {
    if (!movie_) {
        return 0;
    }
    // Matches the stream numbers GetProperty takes: 0 is the picture, 1 the sound.
    return movie_->audio != nullptr ? 2 : 1;
}

// Stream -1 stands for the whole file. Each case sets `result` and the one type it is offered in,
// and the value is written only after the caller's `type` has been checked, so on failure `value`
// stays untouched.
int32_t MpFfmpegPropertyReader::GetProperty(int32_t stream, int32_t id, int32_t type, void* value) {
    if (!movie_ || value == nullptr) {
        return kPropertyMissing;
    }
    const AVFormatContext* format = movie_->format.get();
    const AVStream* video = movie_->video;
    const AVStream* audio = movie_->audio;
    int64_t result = 0;
    int32_t kind = kXpMoviePropertyUInt32;
    switch (stream) {
        case -1:
            if (id == 0x10000) {
                kind = kXpMoviePropertyInt32;
                result = format->bit_rate > INT32_MAX ? INT32_MAX : format->bit_rate;
            } else if (id == 0x10002) {
                result = movie_->Duration();
                if (result < 0) {
                    return kPropertyMissing;
                }
                kind = kXpMoviePropertyUInt64;
            } else {
                return kPropertyMissing;
            }
            break;
        case 0: {
            // The average rate is preferred; r_frame_rate serves when the average is unset or has
            // a zero part.
            const AVRational rate = video->avg_frame_rate.num > 0 && video->avg_frame_rate.den > 0
                                        ? video->avg_frame_rate
                                        : video->r_frame_rate;
            uint32_t aspectX = 0, aspectY = 0;
            switch (id) {
                case 0x20001:
                    kind = kXpMoviePropertyInt32;
                    result = CodecCode(video->codecpar->codec_id);
                    break;
                case 0x20003:
                    result = Clip32(video->codecpar->bit_rate);
                    break;
                case 0x30000:
                    result = video->codecpar->width;
                    break;
                case 0x30001:
                    result = video->codecpar->height;
                    break;
                case 0x30002:  // frame rate, numerator
                    result = Clip32(rate.num);
                    break;
                case 0x30003:  // frame rate, denominator
                    result = Clip32(rate.den);
                    break;
                case 0x30004:
                case 0x30005:
                    if (!GetAspectRatio(&aspectX, &aspectY)) {
                        return kPropertyMissing;
                    }
                    result = id == 0x30004 ? aspectX : aspectY;
                    break;
                case 0x30006:  // number of frames
                    kind = kXpMoviePropertyUInt64;
                    if (video->nb_frames > 0) {
                        result = video->nb_frames;
                    } else if (format->duration > 0 && rate.num > 0 && rate.den > 0) {
                        // Without a stored count it is estimated from the duration: 10 seconds at
                        // 30000/1001 is 299.7, rounded to 300. The denominator is widened first,
                        // as one above 2147 times AV_TIME_BASE would overflow 32 bits.
                        result = av_rescale(format->duration, rate.num,
                                            static_cast<int64_t>(rate.den) * AV_TIME_BASE);
                    } else {
                        return kPropertyMissing;
                    }
                    break;
                case 0x30007:  // 1 for interlaced pictures
                    // An unknown field order is reported as not interlaced.
                    result = video->codecpar->field_order != AV_FIELD_UNKNOWN &&
                             video->codecpar->field_order != AV_FIELD_PROGRESSIVE;
                    break;
                default:
                    return kPropertyMissing;
            }
            break;
        }
        case 1: {
            if (audio == nullptr) {
                return kPropertyMissing;
            }
            const AVCodecParameters* sound = audio->codecpar;
            const int channels = sound->ch_layout.nb_channels;
            int lowFrequency = 0;
            // Low-frequency channels are counted apart from the others: a 5.1 layout has 6
            // channels with one of them low-frequency, so 0x40001 gives 5 and 0x40002 gives 1. A
            // negative index means the layout lacks that channel.
            for (AVChannel channel : {AV_CHAN_LOW_FREQUENCY, AV_CHAN_LOW_FREQUENCY_2}) {
                if (av_channel_layout_index_from_channel(&sound->ch_layout, channel) >= 0) {
                    ++lowFrequency;
                }
            }
            switch (id) {
                case 0x20001:
                    kind = kXpMoviePropertyInt32;
                    result = CodecCode(sound->codec_id);
                    break;
                case 0x20003:
                    result = Clip32(sound->bit_rate);
                    break;
                case 0x40000:  // samples per second
                    kind = kXpMoviePropertyInt32;
                    result = sound->sample_rate;
                    break;
                case 0x40001:
                    result = channels - lowFrequency;
                    break;
                case 0x40002:
                    result = lowFrequency;
                    break;
                case 0x40003:  // bits per sample
                    // The codec's own width is the fallback: 16 for 16-bit PCM, and 0 for
                    // compressed sound such as AAC, which has no fixed width.
                    result = sound->bits_per_raw_sample > 0
                                 ? sound->bits_per_raw_sample
                                 : av_get_bits_per_sample(sound->codec_id);
                    break;
                case 0x40004:  // bytes per sample block
                    result = Clip32(sound->block_align);
                    break;
                default:
                    return kPropertyMissing;
            }
            break;
        }
        default:
            return kPropertyMissing;
    }
    // No conversion is made: asking for the picture width as a signed value fails, because it is
    // offered only as kXpMoviePropertyUInt32.
    if (type != kind) {
        return kPropertyMissing;
    }
    // The caller's memory must hold 8 bytes for this type and 4 for the other two. Copying with
    // memcpy puts no alignment demand on `value`.
    if (kind == kXpMoviePropertyUInt64) {
        const uint64_t wide = static_cast<uint64_t>(result);
        std::memcpy(value, &wide, sizeof(wide));
    } else if (kind == kXpMoviePropertyInt32) {
        const int32_t narrow = static_cast<int32_t>(result);
        std::memcpy(value, &narrow, sizeof(narrow));
    } else {
        const uint32_t narrow = static_cast<uint32_t>(result);
        std::memcpy(value, &narrow, sizeof(narrow));
    }
    return 0;
}

// May be called repeatedly or with nothing open. Open relies on it to start from a clean state.
void MpFfmpegPropertyReader::Close() {
    movie_.reset();
    fast_ = false;
}
