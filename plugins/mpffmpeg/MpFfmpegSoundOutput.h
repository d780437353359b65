// The player's sound output: 16-bit stereo samples to ALSA's default playback device, written
// without blocking. Without a sound device the output stays closed and the player plays
// silently. Used on the player's thread only.
#pragma once

#include <cstdint>
#include <memory>

extern "C" {
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

class MpFfmpegSoundOutput {
  public:
    MpFfmpegSoundOutput();
    ~MpFfmpegSoundOutput();
    MpFfmpegSoundOutput(const MpFfmpegSoundOutput&) = delete;
    MpFfmpegSoundOutput& operator=(const MpFfmpegSoundOutput&) = delete;

    // Opens the device for sound at `sampleRate`; false (silence) when there is no device.
    [[nodiscard]] bool Open(int sampleRate);
    bool IsOpen() const { return device_ != nullptr; }
    // Converts the decoded frame to the device's form and queues it; what the device cannot
    // take at once is dropped rather than waited for.
    void Play(const AVFrame& frame);
    // Discards what is queued (a pause, a seek or a stop).
    void Discard();
    void Close();

  private:
    struct Device;
    std::unique_ptr<Device> device_;
    SwrContext* converter_ = nullptr;
    int sampleRate_ = 0;
};
