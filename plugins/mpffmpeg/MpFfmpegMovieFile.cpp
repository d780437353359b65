/*
 * Opens a movie in steps, from container to streams to decoders, and later answers from the stored
 * result. Open must have succeeded before DisplayAspect or Duration is called, as they use the
 * video stream and the container unchecked. The stream pointers belong to the format context and
 * are valid only as long as it lives.
 */
#include "plugins/mpffmpeg/MpFfmpegMovieFile.h"

#include <sys/stat.h>

#include <string>

#include "imaging/XpMoviePluginInterface.h"
#include "platform/XpStringT.h"

namespace {

// Gives null when any step fails; the owner then frees the half-prepared context.
std::unique_ptr<AVCodecContext, MpFfmpegCodecCloser> OpenDecoder(const AVStream* stream,
                                                                 const AVCodec* codec) {
    std::unique_ptr<AVCodecContext, MpFfmpegCodecCloser> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0) {
        return nullptr;
    }
    decoder->thread_count = 0;  // as many decoder threads as processors
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        return nullptr;
    }
    return decoder;
}

}  // namespace

int32_t MpFfmpegMovieFile::Open(const char16_t* path, MpFfmpegAudio audioUse) {
    if (path == nullptr) {
        return kXpMovieOpenFailed;
    }
    const std::string file = XpToUtf8(XpStringT(path));
    struct stat info {};
    // Only regular files reach libavformat, which could otherwise take the string for a URL or a
    // device.
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return kXpMovieOpenFailed;
    }
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, file.c_str(), nullptr, nullptr) < 0) {
        return kXpMovieOpenNotHandled;
    }
    // Ownership starts only here, because avformat_open_input itself frees the context when it
    // fails.
    format.reset(opened);
    if (avformat_find_stream_info(opened, nullptr) < 0) {
        return kXpMovieOpenNotHandled;
    }
    const AVCodec* codec = nullptr;
    const int videoIndex = av_find_best_stream(opened, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (videoIndex == AVERROR_STREAM_NOT_FOUND) {
        return kXpMovieOpenNotHandled;
    }
    // A video stream exists but has no decoder here, unlike the result above for a file without
    // video.
    if (videoIndex < 0 || codec == nullptr) {
        return kXpMovieOpenUnsupported;
    }
    video = opened->streams[videoIndex];
    if (video->codecpar->width <= 0 || video->codecpar->height <= 0) {
        return kXpMovieOpenUnsupported;
    }
    const AVCodec* audioCodec = nullptr;
    // Passing the video index prefers sound from the same program.
    const int audioIndex =
        av_find_best_stream(opened, AVMEDIA_TYPE_AUDIO, -1, videoIndex, &audioCodec, 0);
    if (audioIndex >= 0) {
        audio = opened->streams[audioIndex];
    }
    decoder = OpenDecoder(video, codec);
    if (!decoder) {
        return kXpMovieOpenUnsupported;
    }
    // A sound track that cannot be decoded leaves a silent movie.
    if (audioUse == MpFfmpegAudio::kDecode && audio != nullptr && audioCodec != nullptr) {
        audioDecoder = OpenDecoder(audio, audioCodec);
    }
    // The demuxer drops packets of unused streams, including sound that is skipped or has no
    // decoder.
    for (unsigned i = 0; i < opened->nb_streams; ++i) {
        const bool used = static_cast<int>(i) == videoIndex ||
                          (audioDecoder && static_cast<int>(i) == audioIndex);
        opened->streams[i]->discard = used ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    // An unknown ratio comes back as 0/1 and leaves the default square pixels.
    const AVRational sar = av_guess_sample_aspect_ratio(opened, video, nullptr);
    if (sar.num > 0 && sar.den > 0) {
        sampleAspect = sar;
    }
    startTime = opened->start_time != AV_NOPTS_VALUE ? opened->start_time : 0;
    return kXpMovieOpenOk;
}

bool MpFfmpegMovieFile::DisplayAspect(uint32_t* x, uint32_t* y) const {
    const AVCodecParameters* parameters = video->codecpar;
    int num = 0, den = 0;
    // 720x576 with 16:15 pixels gives 11520:8640, reduced to 4:3. The products are 64-bit so that
    // large sizes cannot overflow.
    av_reduce(&num, &den, static_cast<int64_t>(parameters->width) * sampleAspect.num,
              static_cast<int64_t>(parameters->height) * sampleAspect.den, 1 << 30);
    if (num <= 0 || den <= 0) {
        return false;
    }
    *x = static_cast<uint32_t>(num);
    *y = static_cast<uint32_t>(den);
    return true;
}

int64_t MpFfmpegMovieFile::Duration() const {
    if (format->duration == AV_NOPTS_VALUE || format->duration < 0) {
        return -1;
    }
    return av_rescale_q(format->duration, AV_TIME_BASE_Q, kMpFfmpegHundredNanoseconds);
}

// With a 1/90000 time base and a start of 1000000, time 180000 becomes 20000000 - 10000000 =
// 10000000, one second in. Times before the start come out negative.
int64_t MpFfmpegMovieFile::ToPosition(int64_t time, AVRational timeBase) const {
    return av_rescale_q(time, timeBase, kMpFfmpegHundredNanoseconds) -
           av_rescale_q(startTime, AV_TIME_BASE_Q, kMpFfmpegHundredNanoseconds);
}
