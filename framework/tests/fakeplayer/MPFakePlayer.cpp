// A movie plug-in whose player does what the test's control block says and writes down what it
// is asked (see FakePlayerControl.h). Merit 10; claims the one type the block names.
#include <thread>

#include "framework/tests/fakeplayer/FakePlayerControl.h"
#include "imaging/XpMoviePluginInterface.h"

// Implements a movie player that decodes nothing: its calls are noted in one control block, and
// most of their answers are read from it. The test and the player share that block, so its fields
// are touched under its mutex. Events travel a longer way: the test's entry finds the open player,
// which starts a thread that queues the event in the block and then notifies the sink, and
// GetEvent takes it from the queue later. A player must have been opened with success before
// events can be sent through it.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Built on first use and kept at one address while the library stays loaded, so a pointer to it
// outlives the players.
FakePlayerControl& Control() {
    static FakePlayerControl control;
    return control;
}

class FakePlayer;
// Set by a successful Open alone; Close clears it only if it still names the closing player, so
// closing an older player leaves a newer one in place.
FakePlayer* g_openPlayer = nullptr;  // under the control's mutex

class FakePlayer final : public MoviePlayer {
  public:
    // Close must come first because it joins the event thread: destroying a std::thread that is
    // still joinable ends the process. A player already closed records a second "Close" here.
    void Release() override {
        Close();
        delete this;
    }
    int32_t GetInterfaceVersion() override { return kXpMoviePluginInterfaceVersion; }
    int32_t Open(const char16_t*, intptr_t surface, intptr_t sink, intptr_t message) override {
        std::function<void()> whileOpening;
        {
            // The hook is copied under the lock and run without it, because the mutex is not
            // recursive and a hook that uses the block would otherwise deadlock.
            std::lock_guard<std::mutex> lock(Control().mutex);
            whileOpening = Control().whileOpening;
        }
        if (whileOpening) {
            whileOpening();
        }
        std::lock_guard<std::mutex> lock(Control().mutex);
        Control().calls.push_back("Open");
        Control().surface = surface;
        Control().sink = sink;
        Control().message = message;
        // The arguments above are recorded for a refused open too, but only a successful one keeps
        // the sink and becomes the target of events.
        if (Control().openResult == kXpMovieOpenOk) {
            sink_ = reinterpret_cast<MoviePlayerEventSink*>(sink);
            message_ = message;
            g_openPlayer = this;
        }
        return Control().openResult;
    }
    bool Reserved3() override { return false; }
    bool SetOption(int32_t option, bool value) override {
        std::lock_guard<std::mutex> lock(Control().mutex);
        Control().option = option;
        Control().optionValue = value;
        return Answer("SetOption");
    }
    bool Reserved5() override { return false; }
    bool Run() override { return Simple("Run"); }
    bool Halt() override { return Simple("Halt"); }
    bool Stop() override { return Simple("Stop"); }
    bool Pause() override { return Simple("Pause"); }
    bool SetPosition(int64_t position) override {
        std::lock_guard<std::mutex> lock(Control().mutex);
        // A refused seek leaves the recorded position as it was, whereas SetOption stores its
        // arguments even when refused.
        if (!Answer("SetPosition")) {
            return false;
        }
        Control().position = position;
        return true;
    }
    bool GetPosition(int64_t* position) override {
        // A reported value of zero or more overrides the last position set: with reported 500 and
        // position 200 the answer is 500, with reported -1 it is 200.
        std::lock_guard<std::mutex> lock(Control().mutex);
        *position = Control().reported >= 0 ? Control().reported : Control().position;
        return Answer("GetPosition");
    }
    bool GetDuration(int64_t* duration) override {
        std::lock_guard<std::mutex> lock(Control().mutex);
        *duration = Control().duration;
        return Answer("GetDuration");
    }
    // Answers paused at once, whatever state is asked for.
    bool WaitForState(int32_t, int32_t* state) override {
        std::lock_guard<std::mutex> lock(Control().mutex);
        *state = kXpMoviePlayerPaused;
        return Answer("WaitForState");
    }
    bool GetEvent(int32_t* code, intptr_t* parameter1, intptr_t* parameter2,
                  int32_t timeoutMs) override {
        std::lock_guard<std::mutex> lock(Control().mutex);
        Control().calls.push_back("GetEvent");
        // The timeout is recorded but never waited for: an empty queue returns false immediately
        // and leaves the outputs untouched.
        Control().eventTimeouts.push_back(timeoutMs);
        if (Control().events.empty()) {
            return false;
        }
        const FakePlayerEvent event = Control().events.front();
        Control().events.pop_front();
        *code = event.code;
        *parameter1 = event.parameter1;
        *parameter2 = event.parameter2;
        return true;
    }
    bool FreeEventParams(int32_t code, intptr_t parameter1, intptr_t parameter2) override {
        std::lock_guard<std::mutex> lock(Control().mutex);
        Control().freed.push_back({code, parameter1, parameter2});
        return Answer("FreeEventParams");
    }
    bool GetAspectRatio(int32_t* x, int32_t* y) override {
        std::lock_guard<std::mutex> lock(Control().mutex);
        *x = Control().aspectX;
        *y = Control().aspectY;
        return Answer("GetAspectRatio");
    }
    bool GetVideoSize(int32_t* width, int32_t* height) override {
        std::lock_guard<std::mutex> lock(Control().mutex);
        *width = Control().width;
        *height = Control().height;
        return Answer("GetVideoSize");
    }
    bool Reserved18() override { return false; }
    bool SetVideoRect(int32_t left, int32_t top, int32_t width, int32_t height) override {
        std::lock_guard<std::mutex> lock(Control().mutex);
        if (!Answer("SetVideoRect")) {
            return false;
        }
        Control().rectLeft = left;
        Control().rectTop = top;
        Control().rectWidth = width;
        Control().rectHeight = height;
        return true;
    }
    bool Reserved20() override { return false; }
    void Close() override {
        // Joined before the mutex is taken, since the event thread needs that mutex to queue its
        // event. After the join no notification from this player is still running.
        JoinEventThread();
        std::lock_guard<std::mutex> lock(Control().mutex);
        Control().calls.push_back("Close");
        if (g_openPlayer == this) {
            g_openPlayer = nullptr;
        }
        sink_ = nullptr;
    }

    // On the test's thread, which also makes the player's calls.
    bool StartEvent(const FakePlayerEvent& event) {
        // Assigning to a joinable std::thread would end the process, so the previous event is
        // delivered in full first, which also keeps events in order.
        JoinEventThread();
        MoviePlayerEventSink* sink = sink_;
        if (sink == nullptr) {
            return false;
        }
        const intptr_t message = message_;
        // The thread works on copies of the sink, message and event and reads no member of the
        // player.
        eventThread_ = std::thread([sink, message, event] {
            {
                // Released before the sink is notified, so that a sink calling GetEvent directly
                // can take the mutex.
                std::lock_guard<std::mutex> lock(Control().mutex);
                Control().events.push_back(event);
            }
            sink->EventQueued(message);
        });
        return true;
    }
    void JoinEventThread() {
        // False when no thread was started or it was already joined, so repeated calls do nothing.
        // The event thread must not get here, as it cannot join itself.
        if (eventThread_.joinable()) {
            eventThread_.join();
        }
    }

  private:
    ~FakePlayer() = default;

    // With the control's mutex held.
    bool Answer(const char* name) {
        // Recorded before the refusal is looked up, so refused calls show in the list as well.
        Control().calls.push_back(name);
        return Control().refused.count(name) == 0;
    }
    bool Simple(const char* name) {
        std::lock_guard<std::mutex> lock(Control().mutex);
        return Answer(name);
    }

    MoviePlayerEventSink* sink_ = nullptr;
    intptr_t message_ = 0;
    std::thread eventThread_;
};

}  // namespace

FAKE_EXPORT bool IsSupportedType(int32_t fileType) {
    std::lock_guard<std::mutex> lock(Control().mutex);
    // A claimed type of 0 claims nothing, not even a file type of 0.
    return Control().claimedType != 0 && fileType == Control().claimedType;
}
FAKE_EXPORT int32_t GetMeritValue() {
    return 10;
}
// The caller ends the player with Release, as its destructor is private.
FAKE_EXPORT MoviePlayer* CreatePlayerInstance() {
    return new FakePlayer();
}
FAKE_EXPORT FakePlayerControl* FakePlayerControlBlock() {
    return &Control();
}
FAKE_EXPORT bool FakePlayerEventFromPlayerThread(FakePlayerEvent event) {
    // The player is used by the test's thread only, which is the thread that calls this.
    FakePlayer* player = nullptr;
    {
        // Held only for the lookup: StartEvent may join an earlier event thread that is waiting
        // for this mutex.
        std::lock_guard<std::mutex> lock(Control().mutex);
        player = g_openPlayer;
    }
    return player != nullptr && player->StartEvent(event);
}
