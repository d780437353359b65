// The seam through which a thread that waits keeps serving the prompts of the user interface.
// The GUI layer installs a pump hook at start-up; XfPumpPrivateMessages calls it, and every
// wait of the framework that may run on the UI thread (an answer wait without time-out, the
// unbinding of a plug or an observer while a dispatcher is inside it) calls
// XfPumpPrivateMessages between its tries. The hook is called on the waiting thread and serves
// only that thread's messages: on any other thread than the one it serves it returns false.
// All functions are safe from any thread.
#pragma once

#include <cstdint>
#include <functional>

// The private messages by which the GUI shows prompts (0x8000 + 5000 to 0x8000 + 5010).
constexpr uint32_t kXfPromptMessageFirst = 0x9388;
constexpr uint32_t kXfPromptMessageLast = 0x9392;

// Handles at most one pending message of the calling thread in the prompt range (and whatever
// the GUI must serve with it, such as messages sent from other threads); true when one was.
using XfPumpHook = std::function<bool()>;

// Installs the hook (an empty one removes it) and returns the previous one.
XfPumpHook XfSetPumpHook(XfPumpHook hook);

// Calls the installed hook once on the calling thread: true when it handled a message, false
// when it did not or no hook is installed.
bool XfPumpPrivateMessages();

// Waits until `done` returns true, pumping one private message between tries and otherwise
// pausing for at most a few milliseconds. For waits on other threads' progress that may run on
// the UI thread.
void XfWaitServingPrompts(const std::function<bool()>& done);
