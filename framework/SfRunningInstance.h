// The hand-over from a second start of the program to the instance that already runs. The
// running instance's main window marks itself as the instance (SfSetInstanceWindowProperty):
// it then serves a Unix-domain socket in the user's private folder, named after the program's
// instance mutex. A second start finds it (SfHandOverToRunningInstance), which asks the window
// to come forward, hands it the start's data and tells it of the start; the reply is the
// instance's state. Only processes of the same user are served, and the state and flags of a
// request add no trust: a request from another user or with a flag this side does not know is
// dropped unread and unanswered.
//
// The instance's state is 1 while it runs normally and 2 while it waits for a modal external
// program; with state 2 the window is never brought forward (a notify and the data still reach
// it).
//
// The marking and unmarking run on the UI thread; the window's callbacks run on the channel's
// own thread (the window posts to itself from there); the hand-over runs on the second start's
// UI thread and may wait up to about 30 seconds.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// What a second start hands over: a number and a block of bytes (the copy-data record).
struct SfInstanceData {
    uintptr_t number = 0;
    std::vector<uint8_t> bytes;

    bool operator==(const SfInstanceData&) const = default;
};

// The states the running instance marks itself with and replies.
inline constexpr int kSfInstanceStateRunning = 1;
inline constexpr int kSfInstanceStateWaiting = 2;  // a modal external program runs

// What a second start asks of the running instance.
struct SfInstanceRequest {
    // False leaves the window where and as it is (the "do not bring forward" switch).
    bool bringForward = true;
    // The window is told of the start (NotifyFromInstance), whatever the state.
    bool notify = false;
    // Handed to the window when not null.
    const SfInstanceData* data = nullptr;
};

// The running instance's main window as the channel tells it about a second start. Every
// callback runs on the channel's thread, in this order for one request.
class ISfInstanceWindow {
  public:
    virtual ~ISfInstanceWindow() = default;
    // Restore the window when minimised and bring it to the front; only asked in state 1.
    virtual void ActivateFromInstance() = 0;
    // The data of the second start.
    virtual void ReceiveInstanceData(const SfInstanceData& data) = 0;
    // A second start asked to notify; `peer` is its process id.
    virtual void NotifyFromInstance(pid_t peer) = 0;
};

// The largest block a second start may hand over; a longer one is refused unread.
inline constexpr uint32_t kSfInstanceDataLimit = 1u << 20;

// Marks the window as the running instance with the state (1 or 2): starts serving the
// instance socket. For the window marked already only the state changes (the channel goes on
// serving). False for another state, when another process serves it already or the socket
// cannot be made; a window marked before is unmarked first.
bool SfSetInstanceWindowProperty(ISfInstanceWindow* window, int state = kSfInstanceStateRunning);
// Removes the mark: stops serving (a hand-over in progress finishes first) and removes the
// socket. Nothing when the window is not the marked one.
void SfRemoveInstanceWindowProperty(ISfInstanceWindow* window);

// Finds the running instance within 300 tries 100 ms apart and hands it the request. The
// instance's state (1 or 2) when it took it; 0 when none turned up or the data is too long.
int SfHandOverToRunningInstance(const SfInstanceRequest& request);
// The same with another number of tries, for tests.
int SfHandOverToRunningInstanceForTesting(const SfInstanceRequest& request, int tries);
// The hand-over that brings the window forward with the data (none when null); true when the
// instance took it.
bool SfActivateRunningInstance(const SfInstanceData* data);
bool SfActivateRunningInstanceForTesting(const SfInstanceData* data, int tries);

// The socket's path: "instance-<hash of the instance mutex's name>.sock" in the user's private
// folder of named objects. Empty when no folder can be chosen.
std::string SfInstanceSocketPath();
