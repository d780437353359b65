// The seam between the sound-volume controller and the system's mixer: one volume element with
// its bounds, its value and its mute state, and the descriptors that become ready when a
// control of the mixer changes. SfAlsaMixer is the system's (ALSA's simple mixer); tests
// install a fake. An open mixer is used by the controller's thread and by its watch thread at
// once, so implementations are safe from any thread.
#pragma once

#include <poll.h>

#include <cstdint>
#include <vector>

enum class SfMixerEvents {
    None,     // the pending events changed no control of the element
    Changed,  // the element's volume or mute changed
    Failed,   // the mixer cannot be watched any longer (the device went away)
};

class ISfMixer {
  public:
    virtual ~ISfMixer() = default;

    // Opens the device and finds the volume element and its mute control; false (and closed)
    // when any of them is missing.
    virtual bool Open() = 0;
    // Closes the device; nothing when it is closed.
    virtual void Close() = 0;

    // The bounds of the element's volume.
    virtual bool GetVolumeRange(int64_t& minimum, int64_t& maximum) = 0;
    // The volume of the first channel.
    virtual bool GetVolumeValue(int64_t& value) = 0;
    // Sets every channel to `value`.
    virtual bool SetVolumeValue(int64_t value) = 0;
    virtual bool GetMuted(bool& muted) = 0;
    virtual bool SetMuted(bool muted) = 0;

    // The descriptors to poll while the mixer is open, with the events to wait for.
    virtual std::vector<pollfd> PollDescriptors() = 0;
    // Takes the events after poll reported some of `ready` (PollDescriptors with revents set).
    virtual SfMixerEvents HandleEvents(const std::vector<pollfd>& ready) = 0;
};
