// The speakers' volume and mute for the viewer's volume slider and its buttons, over the
// system's mixer (SfAlsaMixer; tests pass a fake ISfMixer). Open also watches the mixer on a
// thread of its own and posts HostMsg::kMixerControlChange to the window each time a control
// changed, whoever changed it; Close joins that thread. Every operation answers false and does
// nothing while the mixer is closed. Volumes are percentages of the element's range, rounded to
// the nearest on reading; a range without width reads as 0 percent and writes its minimum.
// Used on the UI thread; the posts come from the watch thread.
#pragma once

#include <cstdint>
#include <memory>
#include <thread>

#include "framework/ISfMixer.h"
#include "host/uicore/HostWindowHandle.h"
#include "platform/XpThreadChecker.h"
#include "platform/XpUniqueFd.h"

class SfSoundVolumeController {
  public:
    // Over the system's mixer.
    SfSoundVolumeController();
    explicit SfSoundVolumeController(std::unique_ptr<ISfMixer> mixer);
    // Does not close the mixer (the viewer calls Close); only the watch thread is ended, so
    // that nothing is posted for a controller that is gone.
    virtual ~SfSoundVolumeController();
    SfSoundVolumeController(const SfSoundVolumeController&) = delete;
    SfSoundVolumeController& operator=(const SfSoundVolumeController&) = delete;

    // Opens the mixer and starts watching it for `window`; false, closed, when the mixer or its
    // volume element or mute control is missing. An open controller is closed first.
    bool Open(HostWindowHandle window);
    // Ends the watch and closes the mixer; nothing while closed.
    void Close();
    bool IsOpen() const;

    bool GetVolume(int32_t& percent);
    // Every channel to the percentage (0 to 100).
    bool SetVolume(int32_t percent);
    // The volume 10 percent up or down, kept within 0 to 100.
    bool VolumeUp();
    bool VolumeDown();
    bool GetMute(bool& muted);
    bool SetMute(bool muted);

  private:
    void StopWatching();
    void Watch(HostWindowHandle window);
    bool ChangeVolumeBy(int32_t delta);

    std::unique_ptr<ISfMixer> mixer_;
    bool open_ = false;
    int64_t minimum_ = 0;
    int64_t maximum_ = 0;
    XpUniqueFd stop_;  // readable when the watch is to end
    std::thread watch_;
    XpThreadChecker threadChecker_;
};
