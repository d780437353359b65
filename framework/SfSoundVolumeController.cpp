/*
 * Converts between percentages and the mixer's raw values, and runs a thread that sleeps until the
 * mixer reports an event. Open reads the raw range once, and GetVolume and SetVolume scale with
 * that stored copy until the next Open. The thread shares the mixer and the stop descriptor with
 * the UI thread, so both must exist before it starts and outlast it. StopWatching is the one place
 * that ends the thread, for Close as well as for the destructor.
 */
#include "framework/SfSoundVolumeController.h"

#include <errno.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "framework/SfAlsaMixer.h"
#include "host/uicore/HostMessage.h"
#include "host/uicore/HostMessageQueue.h"

SfSoundVolumeController::SfSoundVolumeController()
    : SfSoundVolumeController(std::make_unique<SfAlsaMixer>()) {}

SfSoundVolumeController::SfSoundVolumeController(std::unique_ptr<ISfMixer> mixer)
    : mixer_(std::move(mixer)) {}

SfSoundVolumeController::~SfSoundVolumeController() {
    StopWatching();
}

bool SfSoundVolumeController::Open(HostWindowHandle window) {
    XP_DCHECK_ON_THREAD(threadChecker_);
    // An earlier watch thread has to be joined here, because assigning a new std::thread over a
    // joinable one terminates the program.
    Close();
    // A null mixer stops here, so open_ cannot become true without one. The other methods test
    // open_ before they use mixer_.
    if (!mixer_ || !mixer_->Open()) {
        return false;
    }
    int64_t minimum = 0;
    int64_t maximum = 0;
    if (!mixer_->GetVolumeRange(minimum, maximum)) {
        mixer_->Close();
        return false;
    }
    stop_.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (stop_.Get() < 0) {
        mixer_->Close();
        return false;
    }
    // The std::thread constructor throws when the system cannot start a thread; that becomes an
    // ordinary false with everything undone.
    try {
        watch_ = std::thread(&SfSoundVolumeController::Watch, this, window);
    } catch (...) {
        stop_.Reset();
        mixer_->Close();
        return false;
    }
    minimum_ = minimum;
    maximum_ = maximum;
    open_ = true;
    return true;
}

void SfSoundVolumeController::Close() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    if (!open_) {
        return;
    }
    // The thread calls into the mixer, so it must have ended before the mixer closes.
    StopWatching();
    mixer_->Close();
    open_ = false;
}

bool SfSoundVolumeController::IsOpen() const {
    XP_DCHECK_ON_THREAD(threadChecker_);
    return open_;
}

void SfSoundVolumeController::StopWatching() {
    // Also true for a thread that already returned after a mixer failure; the write then wakes
    // nobody and join returns at once. The descriptor is released only after the join, as the
    // thread polls it.
    if (watch_.joinable()) {
        const uint64_t one = 1;
        (void)!::write(stop_.Get(), &one, sizeof one);
        watch_.join();
    }
    stop_.Reset();
}

// The watch thread: sleeps in poll on the mixer's descriptors and the stop descriptor, and
// posts the change message when the mixer's events changed a control. A mixer that fails ends
// the watch; the controller stays open.
void SfSoundVolumeController::Watch(HostWindowHandle window) {
    std::vector<pollfd> fds = mixer_->PollDescriptors();
    const size_t mixerCount = fds.size();
    // The stop descriptor goes last, so fds.back() finds it and the first mixerCount entries stay
    // the mixer's own.
    fds.push_back(pollfd{stop_.Get(), POLLIN, 0});
    for (;;) {
        for (pollfd& fd : fds) {
            fd.revents = 0;
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Tested before the mixer's events, so a stop request wins when both arrive together and
        // nothing more is posted.
        if (fds.back().revents != 0) {
            return;
        }
        const std::vector<pollfd> ready(fds.begin(), fds.begin() + static_cast<long>(mixerCount));
        const bool any = std::any_of(ready.begin(), ready.end(),
                                     [](const pollfd& fd) { return fd.revents != 0; });
        if (!any) {
            continue;
        }
        switch (mixer_->HandleEvents(ready)) {
            case SfMixerEvents::Changed:
                HostMessageQueue::Instance().Post(window, HostMsg::kMixerControlChange);
                break;
            case SfMixerEvents::None:
                break;
            case SfMixerEvents::Failed:
                return;
        }
    }
}

bool SfSoundVolumeController::GetVolume(int32_t& percent) {
    XP_DCHECK_ON_THREAD(threadChecker_);
    int64_t value = 0;
    if (!open_ || !mixer_->GetVolumeValue(value)) {
        return false;
    }
    const int64_t range = maximum_ - minimum_;
    if (range <= 0) {
        percent = 0;
        return true;
    }
    value = std::clamp(value, minimum_, maximum_);
    // Adding half the range rounds to the nearest: with a range of 0 to 87, value 44 gives (4400 +
    // 43) / 87 = 51, where plain division would give 50.
    percent = static_cast<int32_t>(((value - minimum_) * 100 + range / 2) / range);
    return true;
}

bool SfSoundVolumeController::SetVolume(int32_t percent) {
    XP_DCHECK_ON_THREAD(threadChecker_);
    if (!open_) {
        return false;
    }
    const int64_t p = std::clamp(percent, 0, 100);
    const int64_t range = std::max<int64_t>(maximum_ - minimum_, 0);
    return mixer_->SetVolumeValue(minimum_ + range * p / 100);
}

bool SfSoundVolumeController::ChangeVolumeBy(int32_t delta) {
    int32_t percent = 0;
    if (!GetVolume(percent)) {
        return false;
    }
    // At 95 percent a step of 10 asks for 105 and is held at 100.
    return SetVolume(std::clamp(percent + delta, 0, 100));
}

bool SfSoundVolumeController::VolumeUp() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    return ChangeVolumeBy(10);
}

bool SfSoundVolumeController::VolumeDown() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    return ChangeVolumeBy(-10);
}

bool SfSoundVolumeController::GetMute(bool& muted) {
    XP_DCHECK_ON_THREAD(threadChecker_);
    return open_ && mixer_->GetMuted(muted);
}

bool SfSoundVolumeController::SetMute(bool muted) {
    XP_DCHECK_ON_THREAD(threadChecker_);
    return open_ && mixer_->SetMuted(muted);
}
