// Plays one movie for the viewer: a movie plug-in manager over the suite's shared folder whose
// best plug-in opens a player for the file, then play, pause, stop, seek, position, size and the
// player's events through that player. The player draws into the viewer's surface and queues
// its events on a thread of its own; each queued event posts the viewer's message to its
// window, and the viewer then takes the events with HandleEvents. Every request the player
// refuses throws SfDSFilterGraphManagerException and leaves the state as it was; without an
// open movie every request but Open does nothing.
//
// States: 0 closed --Open--> 1 open; open, paused, stopped --Run--> 2 running;
// running --Pause or Seek--> 3 paused (a Seek also pauses a stopped player); any --Stop or
// Halt--> 4 stopped; any --Close--> 0. Pause while stopped does nothing.
//
// Used on the viewer's UI thread; the event posts come from the player's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>

#include "host/uicore/HostWindowHandle.h"
#include "imaging/XpMoviePluginManager.h"
#include "platform/XpRectTemplate.h"
#include "platform/XpStringT.h"
#include "platform/XpThreadChecker.h"

// What a refused player request throws: 1 when placing the video failed, 0 for every other
// failure.
class SfDSFilterGraphManagerException : public std::exception {
  public:
    static constexpr int32_t kFailed = 0;
    static constexpr int32_t kVideoPlacementFailed = 1;

    explicit SfDSFilterGraphManagerException(int32_t code) : code_(code) {}
    int32_t GetCode() const { return code_; }
    const char* what() const noexcept override;

  private:
    int32_t code_;
};

class SfDSFilterGraphManager : public XpMoviePluginManager {
  public:
    static constexpr int32_t kStateClosed = 0;
    static constexpr int32_t kStateOpen = 1;
    static constexpr int32_t kStateRunning = 2;
    static constexpr int32_t kStatePaused = 3;
    static constexpr int32_t kStateStopped = 4;

    // The plug-ins of the suite's shared folder (SfGetSharedFolder); option flag 1.
    SfDSFilterGraphManager();
    // Closes a movie that is still open, so that the player's thread has ended before the
    // plug-ins are unloaded.
    ~SfDSFilterGraphManager() override;

    // Opens the movie through the plug-ins that claim `fileType`, then through all of them;
    // the player draws into `video` (may be null) and each event it queues posts `message` to
    // `notifyWindow`. Hands the option flag to the player (option 256) and answers that call's
    // result; throws when no plug-in opens the file. An open movie is closed first.
    bool Open(const XpStringT& path, int32_t fileType, MoviePlayerSurface* video,
              HostWindowHandle notifyWindow, uint32_t message);
    void Close();
    void Run();
    void Halt();
    void Stop();
    void Pause();
    // Moves to `position` (100-ns units); a running or stopped player is paused there. Then
    // waits up to 200 ms for the player to settle.
    void Seek(int64_t position);
    // 100-ns units; 0 without a movie.
    int64_t GetPosition();
    int64_t GetDuration();
    // Takes every queued event without waiting: `completed` tells whether playback reached the
    // end among them; `paused`, when given, is set when a pause took effect and left alone
    // otherwise.
    void HandleEvents(bool& completed, bool* paused);
    void GetAspectRatio(int32_t& x, int32_t& y);
    void GetVideoSize(int32_t& width, int32_t& height);
    // Places the video at the rectangle's left and top with its width and height.
    void SetVideoRect(const XpRect& rect);
    bool IsOpen() const;
    int32_t GetState() const;
    // The option flag of the next Open.
    void SetOptionFlag(int32_t flag);

  private:
    // Posts the player's message to the window it was opened for; called on the player's
    // thread.
    class EventPoster final : public MoviePlayerEventSink {
      public:
        void SetWindow(HostWindowHandle window);
        void EventQueued(intptr_t message) override;

      private:
        std::atomic<uint64_t> window_{0};
    };

    [[noreturn]] static void Fail(int32_t code);

    MoviePlayer* player_ = nullptr;  // owned by the plug-in manager; null without a movie
    int32_t state_ = kStateClosed;
    int32_t optionFlag_ = 1;
    EventPoster poster_;
    XpThreadChecker threadChecker_;
};
