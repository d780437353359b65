// One movie opened with libavformat, with its video decoder (and, when asked, its audio
// decoder) ready: the opening shared by the FFmpeg plug-in's property reader and player, and
// the owners of FFmpeg's objects. Used by one thread at a time; FFmpeg's decoder threads are
// joined when the object is destroyed.
#pragma once

#include <cstdint>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

struct MpFfmpegFormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct MpFfmpegCodecCloser {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct MpFfmpegFrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct MpFfmpegPacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct MpFfmpegScalerFreer {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
using MpFfmpegFrame = std::unique_ptr<AVFrame, MpFfmpegFrameFreer>;
using MpFfmpegPacket = std::unique_ptr<AVPacket, MpFfmpegPacketFreer>;
using MpFfmpegScaler = std::unique_ptr<SwsContext, MpFfmpegScalerFreer>;

// 100-nanosecond units, the time unit of the plug-in interface.
constexpr AVRational kMpFfmpegHundredNanoseconds{1, 10000000};

enum class MpFfmpegAudio { kSkip, kDecode };

struct MpFfmpegMovieFile {
    std::unique_ptr<AVFormatContext, MpFfmpegFormatCloser> format;
    std::unique_ptr<AVCodecContext, MpFfmpegCodecCloser> decoder;       // video
    std::unique_ptr<AVCodecContext, MpFfmpegCodecCloser> audioDecoder;  // with kDecode only
    AVStream* video = nullptr;
    AVStream* audio = nullptr;
    AVRational sampleAspect{1, 1};
    int64_t startTime = 0;  // the container's start, AV_TIME_BASE units

    // Opens `path` (a terminated UTF-16 string); the plug-in interface's open results. Every
    // stream but the video (and, with kDecode, the audio) stream is discarded.
    int32_t Open(const char16_t* path, MpFfmpegAudio audioUse);
    // The display aspect, reduced; false when unknown.
    [[nodiscard]] bool DisplayAspect(uint32_t* x, uint32_t* y) const;
    // The movie's duration in 100-nanosecond units; -1 when unknown.
    int64_t Duration() const;
    // A time of `stream` as 100-nanosecond units from the movie's start.
    int64_t ToPosition(int64_t time, AVRational timeBase) const;
};
