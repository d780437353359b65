/*
 * Forwards the viewer's requests to one movie player and turns each refusal into an exception,
 * changing the kept state only after the player has agreed. Open must come first, since it creates
 * the player and tells the poster which window to notify. Events travel the other way: the
 * player's thread posts a message, and the UI thread then empties the queue in HandleEvents. That
 * does not touch the state, so a movie that has reached its end still counts as running until the
 * caller stops or pauses it.
 */
#include "framework/SfDSFilterGraphManager.h"

#include "framework/SfSuiteEnvironment.h"
#include "host/uicore/HostMessageQueue.h"

namespace {

// The longest time for which one Seek asks the player to hold up the UI thread.
constexpr int32_t kSettleMs = 200;

}  // namespace

const char* SfDSFilterGraphManagerException::what() const noexcept {
    return code_ == kVideoPlacementFailed ? "the movie's video could not be placed"
                                          : "the movie player refused the request";
}

// The handle is kept as an atomic number because the UI thread sets it while the player's thread
// may be reading it.
void SfDSFilterGraphManager::EventPoster::SetWindow(HostWindowHandle window) {
    window_.store(window.Value(), std::memory_order_release);
}

// Runs on the player's thread, so it must not touch player_ or state_, which belong to the UI
// thread. The message is the one that Open gave to the player.
void SfDSFilterGraphManager::EventPoster::EventQueued(intptr_t message) {
    const HostWindowHandle window =
        HostWindowHandle::FromValue(window_.load(std::memory_order_acquire));
    HostMessageQueue::Instance().Post(window, static_cast<uint32_t>(message));
}

SfDSFilterGraphManager::SfDSFilterGraphManager() : XpMoviePluginManager(SfGetSharedFolder()) {}

// The player must be closed here, while poster_ still exists: members are destroyed before the
// base class that owns the player.
SfDSFilterGraphManager::~SfDSFilterGraphManager() {
    Close();
}

void SfDSFilterGraphManager::Fail(int32_t code) {
    throw SfDSFilterGraphManagerException(code);
}

// The old player is closed and the new window set before the player is created, so that even its
// first event goes to the right window.
bool SfDSFilterGraphManager::Open(const XpStringT& path, int32_t fileType,
                                  MoviePlayerSurface* video, HostWindowHandle notifyWindow,
                                  uint32_t message) {
    XP_DCHECK_ON_THREAD(threadChecker_);
    Close();
    poster_.SetWindow(notifyWindow);
    MoviePlayer* player = nullptr;
    // The sink is cast to its base class before it becomes a number, because the receiver can only
    // turn the number back into that same pointer type.
    const int32_t result =
        OpenPlayer(path, fileType, reinterpret_cast<intptr_t>(video),
                   reinterpret_cast<intptr_t>(static_cast<MoviePlayerEventSink*>(&poster_)),
                   static_cast<intptr_t>(message), &player);
    if (result != kXpMovieOpenOk || player == nullptr) {
        Fail(SfDSFilterGraphManagerException::kFailed);
    }
    player_ = player;
    // A refused option does not undo the opening: the movie is open even when this returns false.
    const bool set = player_->SetOption(kXpMoviePlayerOptionFlag, optionFlag_ != 0);
    state_ = kStateOpen;
    return set;
}

void SfDSFilterGraphManager::Close() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    if (player_ == nullptr) {
        return;
    }
    player_->Close();
    // The pointer is only dropped, not deleted, as the plug-in manager owns the player. A null
    // pointer also makes a second Close do nothing.
    player_ = nullptr;
    state_ = kStateClosed;
}

void SfDSFilterGraphManager::Run() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    if (player_ == nullptr) {
        return;
    }
    if (!player_->Run()) {
        Fail(SfDSFilterGraphManagerException::kFailed);
    }
    state_ = kStateRunning;
}

// Ends in the same state as Stop, so GetState cannot tell which of the two was used.
void SfDSFilterGraphManager::Halt() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    if (player_ == nullptr) {
        return;
    }
    if (!player_->Halt()) {
        Fail(SfDSFilterGraphManagerException::kFailed);
    }
    state_ = kStateStopped;
}

void SfDSFilterGraphManager::Stop() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    if (player_ == nullptr) {
        return;
    }
    if (!player_->Stop()) {
        Fail(SfDSFilterGraphManagerException::kFailed);
    }
    state_ = kStateStopped;
}

void SfDSFilterGraphManager::Pause() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    // Without this test a stopped movie would turn into a paused one. A movie that is open but not
    // yet run can be paused.
    if (player_ == nullptr || state_ == kStateStopped) {
        return;
    }
    if (!player_->Pause()) {
        Fail(SfDSFilterGraphManagerException::kFailed);
    }
    state_ = kStatePaused;
}

// The position is set before the pause. From running (2), Seek(50000000) moves to 5 s and ends in
// paused (3); an open movie stays at 1. If only the pause is refused, the position has been passed
// on although the state is unchanged.
void SfDSFilterGraphManager::Seek(int64_t position) {
    XP_DCHECK_ON_THREAD(threadChecker_);
    if (player_ == nullptr) {
        return;
    }
    if (!player_->SetPosition(position)) {
        Fail(SfDSFilterGraphManagerException::kFailed);
    }
    if (state_ == kStateRunning || state_ == kStateStopped) {
        if (!player_->Pause()) {
            Fail(SfDSFilterGraphManagerException::kFailed);
        }
        state_ = kStatePaused;
    }
    // A wait that runs out is no refusal: the player carries the requests out after it.
    int32_t settled = 0;
    (void)player_->WaitForState(kSettleMs, &settled);
}

int64_t SfDSFilterGraphManager::GetPosition() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    int64_t position = 0;
    if (player_ != nullptr && !player_->GetPosition(&position)) {
        Fail(SfDSFilterGraphManagerException::kFailed);
    }
    return position;
}

int64_t SfDSFilterGraphManager::GetDuration() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    int64_t duration = 0;
    if (player_ != nullptr && !player_->GetDuration(&duration)) {
        Fail(SfDSFilterGraphManagerException::kFailed);
    }
    return duration;
}

// One call may take the events of several posted messages; the later messages then find the queue
// empty and report completed as false. The caller sets paused to false beforehand, as it is only
// ever set to true here.
void SfDSFilterGraphManager::HandleEvents(bool& completed, bool* paused) {
    XP_DCHECK_ON_THREAD(threadChecker_);
    completed = false;
    if (player_ == nullptr) {
        return;
    }
    int32_t code = 0;
    intptr_t parameter1 = 0;
    intptr_t parameter2 = 0;
    while (player_->GetEvent(&code, &parameter1, &parameter2, 0)) {
        (void)player_->FreeEventParams(code, parameter1, parameter2);
        if (code == kXpMoviePlayerEventComplete) {
            completed = true;
        } else if (code == kXpMoviePlayerEventPaused && paused != nullptr) {
            *paused = true;
        }
    }
}

// Without a movie both values stay as the caller left them, so they need a start value.
void SfDSFilterGraphManager::GetAspectRatio(int32_t& x, int32_t& y) {
    XP_DCHECK_ON_THREAD(threadChecker_);
    if (player_ != nullptr && !player_->GetAspectRatio(&x, &y)) {
        Fail(SfDSFilterGraphManagerException::kFailed);
    }
}

void SfDSFilterGraphManager::GetVideoSize(int32_t& width, int32_t& height) {
    XP_DCHECK_ON_THREAD(threadChecker_);
    if (player_ != nullptr && !player_->GetVideoSize(&width, &height)) {
        Fail(SfDSFilterGraphManagerException::kFailed);
    }
}

// Throws a code of its own, so that the viewer can tell a failed placement from a failed playback
// request.
void SfDSFilterGraphManager::SetVideoRect(const XpRect& rect) {
    XP_DCHECK_ON_THREAD(threadChecker_);
    if (player_ != nullptr &&
        !player_->SetVideoRect(rect.left, rect.top, rect.GetWidth(), rect.GetHeight())) {
        Fail(SfDSFilterGraphManagerException::kVideoPlacementFailed);
    }
}

bool SfDSFilterGraphManager::IsOpen() const {
    XP_DCHECK_ON_THREAD(threadChecker_);
    return player_ != nullptr;
}

int32_t SfDSFilterGraphManager::GetState() const {
    XP_DCHECK_ON_THREAD(threadChecker_);
    return state_;
}

// Only stored: a movie already open keeps the flag it was opened with.
void SfDSFilterGraphManager::SetOptionFlag(int32_t flag) {
    XP_DCHECK_ON_THREAD(threadChecker_);
    optionFlag_ = flag;
}
