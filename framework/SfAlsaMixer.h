// The system's mixer for the sound-volume controller: ALSA's simple mixer of the "default"
// card, its "Master" element when that has a playback volume, else the first element with a
// playback volume. Mute is the element's playback switch, inverted (the switch is on while the
// sound plays). Safe from any thread: one lock serialises the calls into the mixer handle.
#pragma once

#include <mutex>
#include <string>

#include "framework/ISfMixer.h"

typedef struct _snd_mixer snd_mixer_t;
typedef struct _snd_mixer_elem snd_mixer_elem_t;

class SfAlsaMixer final : public ISfMixer {
  public:
    // `card` is the name of the mixer device to open.
    explicit SfAlsaMixer(std::string card = "default");
    ~SfAlsaMixer() override;
    SfAlsaMixer(const SfAlsaMixer&) = delete;
    SfAlsaMixer& operator=(const SfAlsaMixer&) = delete;

    bool Open() override;
    void Close() override;
    bool GetVolumeRange(int64_t& minimum, int64_t& maximum) override;
    bool GetVolumeValue(int64_t& value) override;
    bool SetVolumeValue(int64_t value) override;
    bool GetMuted(bool& muted) override;
    bool SetMuted(bool muted) override;
    std::vector<pollfd> PollDescriptors() override;
    SfMixerEvents HandleEvents(const std::vector<pollfd>& ready) override;

    // The name of the element in use; empty while closed.
    std::string ElementName() const;

  private:
    static int OnElementEvent(snd_mixer_elem_t* element, unsigned int mask);
    void CloseLocked();

    const std::string card_;
    mutable std::mutex mutex_;
    snd_mixer_t* mixer_ = nullptr;         // owned while open
    snd_mixer_elem_t* element_ = nullptr;  // belongs to mixer_; null when it went away
    bool changed_ = false;                 // set by the element's callback in HandleEvents
    bool removed_ = false;
};
