/*
 * Drives one ALSA simple-mixer element. Open picks the element and attaches a callback to it; the
 * volume and mute calls then go straight to that element, and a watcher polls the descriptors and
 * passes the result to HandleEvents. The callback only records what happened in two flags, which
 * HandleEvents reads once ALSA has dispatched the events. Public methods take the one mutex, while
 * CloseLocked and the callback run with it already held.
 */
#include "framework/SfAlsaMixer.h"

#include <alsa/asoundlib.h>

#include <cstring>
#include <utility>

namespace {

// The variadic, printf-like signature is the one snd_lib_error_set_handler requires.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

// The element the controller drives: "Master" when it has a playback volume, else the first
// element with one.
snd_mixer_elem_t* FindVolumeElement(snd_mixer_t* mixer) {
    snd_mixer_elem_t* first = nullptr;
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer); e != nullptr;
         e = snd_mixer_elem_next(e)) {
        if (!snd_mixer_selem_is_active(e) || !snd_mixer_selem_has_playback_volume(e)) {
            continue;
        }
        // Simple elements are identified by name and index together, so a "Master" with index 1
        // only competes for first. With "PCM", "Master" 1 and "Master" 0 the third is returned;
        // without the third, "PCM" is.
        if (std::strcmp(snd_mixer_selem_get_name(e), "Master") == 0 &&
            snd_mixer_selem_get_index(e) == 0) {
            return e;
        }
        if (first == nullptr) {
            first = e;
        }
    }
    return first;
}

// The first channel the element plays on (front left, or mono, on most cards).
snd_mixer_selem_channel_id_t FirstChannel(snd_mixer_elem_t* element) {
    // SND_MIXER_SCHN_LAST is itself a valid channel, hence the inclusive bound.
    for (int c = 0; c <= SND_MIXER_SCHN_LAST; ++c) {
        const auto channel = static_cast<snd_mixer_selem_channel_id_t>(c);
        if (snd_mixer_selem_has_playback_channel(element, channel)) {
            return channel;
        }
    }
    return SND_MIXER_SCHN_MONO;
}

}  // namespace

SfAlsaMixer::SfAlsaMixer(std::string card) : card_(std::move(card)) {}

SfAlsaMixer::~SfAlsaMixer() {
    Close();
}

bool SfAlsaMixer::Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Drops an earlier handle first, so reopening leaks nothing and a failed attempt leaves the
    // object closed.
    CloseLocked();
    snd_mixer_t* mixer = nullptr;
    if (snd_mixer_open(&mixer, 0) < 0) {
        return false;
    }
    // A machine without a sound card is not worth a message; the library's handler is put back
    // at once.
    snd_lib_error_set_handler(Quiet);
    // The order matters: loading creates the elements from the attached card through the
    // registered simple-element class, and FindVolumeElement sees none before that.
    const bool loaded = snd_mixer_attach(mixer, card_.c_str()) >= 0 &&
                        snd_mixer_selem_register(mixer, nullptr, nullptr) >= 0 &&
                        snd_mixer_load(mixer) >= 0;
    snd_lib_error_set_handler(nullptr);
    snd_mixer_elem_t* element = loaded ? FindVolumeElement(mixer) : nullptr;
    // Mute is built on the playback switch, so an element with a volume but no switch fails the
    // whole Open.
    if (element == nullptr || !snd_mixer_selem_has_playback_switch(element)) {
        // The members are not set yet, so nothing else would close this handle.
        snd_mixer_close(mixer);
        return false;
    }
    mixer_ = mixer;
    element_ = element;
    changed_ = false;
    removed_ = false;
    // The pointer goes in before the callback that reads it.
    snd_mixer_elem_set_callback_private(element, this);
    snd_mixer_elem_set_callback(element, &SfAlsaMixer::OnElementEvent);
    return true;
}

void SfAlsaMixer::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    CloseLocked();
}

// The caller holds mutex_, which is not recursive; Open would deadlock if it called Close instead.
// Closing the mixer frees its elements, so element_ is cleared with it.
void SfAlsaMixer::CloseLocked() {
    if (mixer_ != nullptr) {
        snd_mixer_close(mixer_);
    }
    mixer_ = nullptr;
    element_ = nullptr;
}

bool SfAlsaMixer::GetVolumeRange(int64_t& minimum, int64_t& maximum) {
    std::lock_guard<std::mutex> lock(mutex_);
    long low = 0;
    long high = 0;
    if (element_ == nullptr ||
        snd_mixer_selem_get_playback_volume_range(element_, &low, &high) < 0) {
        return false;
    }
    minimum = low;
    maximum = high;
    return true;
}

bool SfAlsaMixer::GetVolumeValue(int64_t& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    long read = 0;
    // Reads one channel although SetVolumeValue writes all of them, so a left/right balance is not
    // reported and is levelled by the next set.
    if (element_ == nullptr ||
        snd_mixer_selem_get_playback_volume(element_, FirstChannel(element_), &read) < 0) {
        return false;
    }
    value = read;
    return true;
}

bool SfAlsaMixer::SetVolumeValue(int64_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    return element_ != nullptr &&
           snd_mixer_selem_set_playback_volume_all(element_, static_cast<long>(value)) >= 0;
}

bool SfAlsaMixer::GetMuted(bool& muted) {
    std::lock_guard<std::mutex> lock(mutex_);
    int on = 0;
    if (element_ == nullptr ||
        snd_mixer_selem_get_playback_switch(element_, FirstChannel(element_), &on) < 0) {
        return false;
    }
    muted = on == 0;
    return true;
}

bool SfAlsaMixer::SetMuted(bool muted) {
    std::lock_guard<std::mutex> lock(mutex_);
    return element_ != nullptr &&
           snd_mixer_selem_set_playback_switch_all(element_, muted ? 0 : 1) >= 0;
}

std::vector<pollfd> SfAlsaMixer::PollDescriptors() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (mixer_ == nullptr) {
        return {};
    }
    const int count = snd_mixer_poll_descriptors_count(mixer_);
    if (count <= 0) {
        return {};
    }
    std::vector<pollfd> fds(static_cast<size_t>(count));
    // ALSA may fill fewer entries than it counted; the resize drops the unused ones, and an error
    // gives an empty list.
    const int filled = snd_mixer_poll_descriptors(mixer_, fds.data(), static_cast<unsigned>(count));
    fds.resize(filled > 0 ? static_cast<size_t>(filled) : 0);
    return fds;
}

SfMixerEvents SfAlsaMixer::HandleEvents(const std::vector<pollfd>& ready) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (mixer_ == nullptr) {
        return SfMixerEvents::Failed;
    }
    std::vector<pollfd> fds = ready;
    unsigned short revents = 0;
    // ALSA translates the descriptors' revents into one mask for the mixer; it takes a non-const
    // array, hence the copy.
    if (snd_mixer_poll_descriptors_revents(mixer_, fds.data(), static_cast<unsigned>(fds.size()),
                                           &revents) < 0 ||
        (revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
        return SfMixerEvents::Failed;
    }
    if ((revents & POLLIN) == 0) {
        return SfMixerEvents::None;
    }
    // Cleared just before dispatch, so the answer covers this batch only. removed_ is left alone
    // and stays set until the next Open.
    changed_ = false;
    if (snd_mixer_handle_events(mixer_) < 0) {
        return SfMixerEvents::Failed;
    }
    if (removed_) {
        // The card went away: the element's memory is the mixer's no longer.
        element_ = nullptr;
        return SfMixerEvents::Failed;
    }
    return changed_ ? SfMixerEvents::Changed : SfMixerEvents::None;
}

std::string SfAlsaMixer::ElementName() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return element_ != nullptr ? snd_mixer_selem_get_name(element_) : std::string();
}

// Runs inside snd_mixer_handle_events, under the lock HandleEvents holds.
int SfAlsaMixer::OnElementEvent(snd_mixer_elem_t* element, unsigned int mask) {
    auto* self = static_cast<SfAlsaMixer*>(snd_mixer_elem_get_callback_private(element));
    if (self == nullptr) {
        return 0;
    }
    // The remove mask has all bits set and would also pass the value test below, so it is compared
    // whole and first.
    if (mask == SND_CTL_EVENT_MASK_REMOVE) {
        self->removed_ = true;
        self->changed_ = true;
    } else if ((mask & SND_CTL_EVENT_MASK_VALUE) != 0) {
        self->changed_ = true;
    }
    return 0;
}
