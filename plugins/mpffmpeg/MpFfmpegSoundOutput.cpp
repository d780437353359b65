/*
 * Turns decoded audio frames into interleaved 16-bit stereo and hands them to ALSA without
 * waiting. Play has no effect until Open has succeeded; the first frame after an Open or a Discard
 * builds the converter from its own layout and format, and later frames reuse it. Discard keeps
 * the device for more sound, while Close gives up device and converter together.
 */
#include "plugins/mpffmpeg/MpFfmpegSoundOutput.h"

#include <alsa/asoundlib.h>

#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

namespace {

constexpr int kChannels = 2;
// At 48000 Hz this is room for about 9600 stereo pairs; a write to a full queue returns -EAGAIN.
constexpr unsigned kLatencyMicroseconds = 200000;

void Quiet(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

struct MpFfmpegSoundOutput::Device {
    // Device has no destructor, so Close must call snd_pcm_close before resetting device_.
    snd_pcm_t* pcm = nullptr;
    std::vector<int16_t> samples;
};

MpFfmpegSoundOutput::MpFfmpegSoundOutput() = default;

MpFfmpegSoundOutput::~MpFfmpegSoundOutput() {
    Close();
}

bool MpFfmpegSoundOutput::Open(int sampleRate) {
    Close();
    if (sampleRate <= 0) {
        return false;
    }
    snd_pcm_t* pcm = nullptr;
    // A machine without a sound device is not an error worth a message. The library's
    // handler is put back at once: this plug-in may be unloaded while the library stays.
    snd_lib_error_set_handler(Quiet);
    const int opened = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    snd_lib_error_set_handler(nullptr);
    if (opened < 0) {
        return false;
    }
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, kChannels,
                           static_cast<unsigned>(sampleRate), 1, kLatencyMicroseconds) < 0) {
        snd_pcm_close(pcm);
        return false;
    }
    // Set only once ALSA has accepted the parameters, so IsOpen means a configured device.
    device_ = std::make_unique<Device>();
    device_->pcm = pcm;
    sampleRate_ = sampleRate;
    return true;
}

void MpFfmpegSoundOutput::Play(const AVFrame& frame) {
    // The device was set up for one rate and the converter keeps input and output rates equal, so
    // a frame of another rate is skipped.
    if (device_ == nullptr || frame.nb_samples <= 0 || frame.sample_rate != sampleRate_) {
        return;
    }
    if (converter_ == nullptr) {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        AVChannelLayout input{};
        if (av_channel_layout_copy(&input, &frame.ch_layout) < 0) {
            return;
        }
        const bool ready = swr_alloc_set_opts2(&converter_, &stereo, AV_SAMPLE_FMT_S16, sampleRate_,
                                               &input, static_cast<AVSampleFormat>(frame.format),
                                               frame.sample_rate, 0, nullptr) >= 0 &&
                           swr_init(converter_) >= 0;
        av_channel_layout_uninit(&input);
        if (!ready) {
            swr_free(&converter_);
            Close();  // a sound track this output cannot take plays silently
            return;
        }
    }
    const int capacity = swr_get_out_samples(converter_, frame.nb_samples);
    if (capacity <= 0) {
        return;
    }
    // An int16_t per channel: a capacity of 1024 needs 2048 elements.
    device_->samples.resize(static_cast<size_t>(capacity) * kChannels);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(device_->samples.data())};
    const int converted =
        swr_convert(converter_, out, capacity, const_cast<const uint8_t**>(frame.extended_data),
                    frame.nb_samples);
    if (converted <= 0) {
        return;
    }
    // ALSA counts stereo pairs here, not single samples, so `converted` is passed without
    // multiplying by kChannels.
    snd_pcm_sframes_t written = snd_pcm_writei(device_->pcm, device_->samples.data(),
                                               static_cast<snd_pcm_uframes_t>(converted));
    if (written < 0 && written != -EAGAIN) {
        // An underrun or a suspended device: recover and try once more.
        if (snd_pcm_recover(device_->pcm, static_cast<int>(written), 1) == 0) {
            (void)snd_pcm_writei(device_->pcm, device_->samples.data(),
                                 static_cast<snd_pcm_uframes_t>(converted));
        }
    }
}

void MpFfmpegSoundOutput::Discard() {
    // After the drop the device accepts no writes until it is prepared again.
    if (device_ != nullptr) {
        (void)snd_pcm_drop(device_->pcm);
        (void)snd_pcm_prepare(device_->pcm);
    }
    // The converter may hold samples from before a seek; freeing it keeps them out of the next
    // sound.
    if (converter_ != nullptr) {
        swr_free(&converter_);
    }
}

void MpFfmpegSoundOutput::Close() {
    swr_free(&converter_);
    if (device_ != nullptr) {
        (void)snd_pcm_drop(device_->pcm);
        snd_pcm_close(device_->pcm);
        device_.reset();
    }
    sampleRate_ = 0;
}
