// The manual events with which the viewer's command thread and its windows wait for each other:
// FfContentsViewerControllerEvent, and FfContentsViewDecodeEvent, the command thread's drained
// event, which carries the pixmap keeper whose pictures are final once it is signalled.
// Time-outs are in seconds, -1 meaning without limit. A wait on the UI thread keeps serving the
// prompts of the bus (a worker may be waiting for the answer to a question it posted); on any
// other thread it waits plainly. Safe from any thread.
#pragma once

#include "platform/XpManualEvent.h"

class FfContentsViewerPixmapKeeper;

class FfContentsViewerControllerEvent {
  public:
    explicit FfContentsViewerControllerEvent(bool signaled);
    virtual ~FfContentsViewerControllerEvent();
    FfContentsViewerControllerEvent(const FfContentsViewerControllerEvent&) = delete;
    FfContentsViewerControllerEvent& operator=(const FfContentsViewerControllerEvent&) = delete;

    void Set();
    void Reset();
    // Waits without limit, then clears the event; true when it was signalled.
    bool Wait();
    // Waits at most that many seconds (-1 without limit), then clears the event whether or not
    // it was signalled; true when it was.
    bool WaitFor(int seconds);
    // Waits like WaitFor but leaves the event as it is: for events that stand for a state
    // (idle, drained) and may have several waiters.
    bool WaitUntilSignaled(int seconds);
    // True when a wait of no time would time out.
    bool IsNotSignaled();

    // The event itself, for waits on several objects at once.
    XpManualEvent& GetEvent() { return event_; }

  private:
    XpManualEvent event_;
};

// The drained event of a command thread: signalled while its queue is empty and no command runs.
class FfContentsViewDecodeEvent {
  public:
    FfContentsViewDecodeEvent(FfContentsViewerPixmapKeeper* keeper, bool signaled);
    virtual ~FfContentsViewDecodeEvent();
    FfContentsViewDecodeEvent(const FfContentsViewDecodeEvent&) = delete;
    FfContentsViewDecodeEvent& operator=(const FfContentsViewDecodeEvent&) = delete;

    FfContentsViewerPixmapKeeper* GetKeeper() const { return keeper_; }
    FfContentsViewerControllerEvent& GetEvent() { return event_; }
    // Waits at most that many seconds (-1 without limit) until the queue has drained; the event
    // stays signalled for other waiters. True when drained.
    bool WaitDrained(int seconds) { return event_.WaitUntilSignaled(seconds); }

  private:
    FfContentsViewerPixmapKeeper* keeper_;
    FfContentsViewerControllerEvent event_;
};
