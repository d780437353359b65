// The hand-over from a second start of the program to the instance that already runs. The
// running instance's main window marks itself as the instance (SfSetInstanceWindowProperty):
// it then serves a Unix-domain socket in the user's private folder, named after the program's
// instance mutex. A second start finds it (SfActivateRunningInstance), which brings the window
// forward and hands it the start's data. Only processes of the same user are served.
//
// The marking and unmarking run on the UI thread; the window's callbacks run on the channel's
// own thread (the window posts to itself from there); SfActivateRunningInstance runs on the
// second start's UI thread and may wait up to about 30 seconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a second start hands over: a number and a block of bytes (the copy-data record).
struct SfInstanceData {
    uintptr_t number = 0;
    std::vector<uint8_t> bytes;

    bool operator==(const SfInstanceData&) const = default;
};

// The running instance's main window as the channel tells it about a second start.
class ISfInstanceWindow {
  public:
    virtual ~ISfInstanceWindow() = default;
    // Restore the window when minimised and bring it to the front. On the channel's thread.
    virtual void ActivateFromInstance() = 0;
    // The data of the second start, after ActivateFromInstance. On the channel's thread.
    virtual void ReceiveInstanceData(const SfInstanceData& data) = 0;
};

// The largest block a second start may hand over; a longer one is refused unread.
inline constexpr uint32_t kSfInstanceDataLimit = 1u << 20;

// Marks the window as the running instance: starts serving the instance socket. False when
// another process serves it already or the socket cannot be made; a window marked before is
// unmarked first.
bool SfSetInstanceWindowProperty(ISfInstanceWindow* window);
// Removes the mark: stops serving (a hand-over in progress finishes first) and removes the
// socket. Nothing when the window is not the marked one.
void SfRemoveInstanceWindowProperty(ISfInstanceWindow* window);
// Finds the running instance within 300 tries 100 ms apart, has it come forward and hands it
// the data (none when null). True when the instance took it; false when none turned up.
bool SfActivateRunningInstance(const SfInstanceData* data);
// The same with another number of tries, for tests.
bool SfActivateRunningInstanceForTesting(const SfInstanceData* data, int tries);

// The socket's path: "instance-<hash of the instance mutex's name>.sock" in the user's private
// folder of named objects. Empty when no folder can be chosen.
std::string SfInstanceSocketPath();
