// The volume controller over a fake mixer: the percent arithmetic (rounded reading, truncated
// writing, a range without width), the ten-percent steps, everything refused while closed, the
// change message posted from the watch thread; then, where amixer finds a sound card, the
// system's mixer against what amixer reports.
#include "framework/SfSoundVolumeController.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/SfAlsaMixer.h"
#include "framework/tests/SfUiTestSupport.h"
#include "host/uicore/HostMessage.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"
#include "testing/OrvWaitUntil.h"

namespace {

// What the fake mixer answers and what it was asked; the test keeps it after the controller
// took the mixer.
struct FakeMixerState {
    std::mutex mutex;
    bool opens = true;
    bool hasRange = true;
    int64_t minimum = 0;
    int64_t maximum = 65535;
    int64_t value = 0;
    bool muted = false;
    int openCalls = 0;
    int closeCalls = 0;
    std::vector<int64_t> written;
    std::atomic<int> handled{0};  // HandleEvents calls
    int signal[2] = {-1, -1};     // a pipe: 'c' a change, 'n' an event that changed nothing

    FakeMixerState() {
        if (::pipe2(signal, O_CLOEXEC | O_NONBLOCK) != 0) {
            ADD_FAILURE() << "pipe2";
        }
    }
    ~FakeMixerState() {
        ::close(signal[0]);
        ::close(signal[1]);
    }
    void Send(char event) { ASSERT_EQ(::write(signal[1], &event, 1), 1); }
};

class FakeMixer final : public ISfMixer {
  public:
    explicit FakeMixer(std::shared_ptr<FakeMixerState> state) : state_(std::move(state)) {}

    bool Open() override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        ++state_->openCalls;
        return state_->opens;
    }
    void Close() override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        ++state_->closeCalls;
    }
    bool GetVolumeRange(int64_t& minimum, int64_t& maximum) override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        minimum = state_->minimum;
        maximum = state_->maximum;
        return state_->hasRange;
    }
    bool GetVolumeValue(int64_t& value) override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        value = state_->value;
        return true;
    }
    bool SetVolumeValue(int64_t value) override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->written.push_back(value);
        state_->value = value;
        return true;
    }
    bool GetMuted(bool& muted) override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        muted = state_->muted;
        return true;
    }
    bool SetMuted(bool muted) override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->muted = muted;
        return true;
    }
    std::vector<pollfd> PollDescriptors() override {
        return {pollfd{state_->signal[0], POLLIN, 0}};
    }
    SfMixerEvents HandleEvents(const std::vector<pollfd>&) override {
        char events[16];
        bool changed = false;
        for (ssize_t n; (n = ::read(state_->signal[0], events, sizeof events)) > 0;) {
            for (ssize_t i = 0; i < n; ++i) {
                changed = changed || events[i] == 'c';
            }
        }
        ++state_->handled;
        return changed ? SfMixerEvents::Changed : SfMixerEvents::None;
    }

  private:
    std::shared_ptr<FakeMixerState> state_;
};

class VolumeTest : public sftest::UiThreadTest {
  protected:
    // A controller over the fake, opened for `window` (none by default).
    std::unique_ptr<SfSoundVolumeController> Opened(HostWindowHandle window = {}) {
        auto controller =
            std::make_unique<SfSoundVolumeController>(std::make_unique<FakeMixer>(state_));
        EXPECT_TRUE(controller->Open(window));
        return controller;
    }
    void Set(int64_t minimum, int64_t maximum, int64_t value) {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->minimum = minimum;
        state_->maximum = maximum;
        state_->value = value;
        state_->written.clear();
    }
    std::vector<int64_t> Written() {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->written;
    }

    std::shared_ptr<FakeMixerState> state_ = std::make_shared<FakeMixerState>();
};

TEST_F(VolumeTest, ReadingRoundsToTheNearestPercent) {
    // ((value - min) x 100 + (max - min) / 2) / (max - min).
    const struct {
        int64_t minimum, maximum, value;
        int32_t percent;
    } cases[] = {
        {0, 65535, 32768, 50}, {0, 65535, 65535, 100}, {0, 65535, 0, 0},
        {0, 65535, 327, 0},    {0, 65535, 328, 1},     {100, 200, 150, 50},
        {0, 87, 34, 39},       {5, 5, 5, 0},     // equal bounds read as 0
        {0, 100, 150, 100},    {10, 100, 0, 0},  // outside the bounds: held at them
    };
    for (const auto& c : cases) {
        Set(c.minimum, c.maximum, c.value);
        auto controller = Opened();
        int32_t percent = -1;
        EXPECT_TRUE(controller->GetVolume(percent));
        EXPECT_EQ(percent, c.percent) << c.value << " in " << c.minimum << ".." << c.maximum;
        controller->Close();
    }
}

TEST_F(VolumeTest, WritingTruncatesAndReachesEveryChannelAtOnce) {
    // min + (max - min) x p / 100.
    const struct {
        int64_t minimum, maximum;
        int32_t percent;
        int64_t value;
    } cases[] = {
        {0, 65535, 100, 65535}, {0, 65535, 50, 32767}, {0, 65535, 0, 0},
        {100, 200, 33, 133},    {0, 87, 40, 34},       {5, 5, 70, 5},  // equal bounds: minimum
        {0, 100, 150, 100},     {0, 100, -5, 0},
    };
    for (const auto& c : cases) {
        Set(c.minimum, c.maximum, 0);
        auto controller = Opened();
        EXPECT_TRUE(controller->SetVolume(c.percent));
        EXPECT_EQ(Written(), std::vector<int64_t>{c.value})
            << c.percent << "% of " << c.minimum << ".." << c.maximum;
        controller->Close();
    }
}

TEST_F(VolumeTest, TenPercentStepsStayWithinTheRange) {
    const struct {
        int64_t value;
        bool up;
        int64_t written;
    } cases[] = {{95, true, 100}, {5, false, 0}, {50, true, 60}, {50, false, 40}, {100, true, 100}};
    for (const auto& c : cases) {
        Set(0, 100, c.value);
        auto controller = Opened();
        EXPECT_TRUE(c.up ? controller->VolumeUp() : controller->VolumeDown());
        EXPECT_EQ(Written(), std::vector<int64_t>{c.written})
            << c.value << (c.up ? " up" : " down");
        controller->Close();
    }
}

TEST_F(VolumeTest, MuteAndEverythingRefusedWhileClosed) {
    auto controller = Opened();
    bool muted = true;
    EXPECT_TRUE(controller->GetMute(muted));
    EXPECT_FALSE(muted);
    EXPECT_TRUE(controller->SetMute(true));
    EXPECT_TRUE(controller->GetMute(muted));
    EXPECT_TRUE(muted);
    controller->Close();
    controller->Close();
    EXPECT_EQ(state_->closeCalls, 1);

    int32_t percent = 0;
    EXPECT_FALSE(controller->IsOpen());
    EXPECT_FALSE(controller->GetVolume(percent));
    EXPECT_FALSE(controller->SetVolume(10));
    EXPECT_FALSE(controller->VolumeUp());
    EXPECT_FALSE(controller->VolumeDown());
    EXPECT_FALSE(controller->GetMute(muted));
    EXPECT_FALSE(controller->SetMute(false));
    EXPECT_TRUE(Written().empty());

    // A mixer that does not open, or whose volume has no bounds, leaves the controller closed.
    state_->opens = false;
    EXPECT_FALSE(controller->Open(HostWindowHandle()));
    state_->opens = true;
    state_->hasRange = false;
    EXPECT_FALSE(controller->Open(HostWindowHandle()));
    EXPECT_EQ(state_->closeCalls, 2);
    EXPECT_FALSE(controller->GetVolume(percent));
}

TEST_F(VolumeTest, AChangePostsTheMixerMessageFromTheWatchThread) {
    sftest::CountingReceiver window;
    auto controller = Opened(window.Handle());
    state_->Send('c');
    ASSERT_TRUE(window.WaitFor(HostMsg::kMixerControlChange, 1));

    // An event that changed nothing posts nothing: after both are handled and the watch is
    // over, one more message only.
    state_->Send('n');
    ASSERT_TRUE(OrvWaitUntil([&] { return state_->handled >= 2; }, "both events handled"));
    state_->Send('c');
    ASSERT_TRUE(window.WaitFor(HostMsg::kMixerControlChange, 2));
    controller->Close();
    window.DispatchQueued();
    EXPECT_EQ(window.Count(HostMsg::kMixerControlChange), 2);

    // Closed, the watch is over: a change is not taken.
    const int handled = state_->handled;
    state_->Send('c');
    window.DispatchQueued();
    EXPECT_EQ(state_->handled, handled);

    // The destructor ends the watch but does not close the mixer.
    { auto other = Opened(window.Handle()); }
    EXPECT_EQ(state_->closeCalls, 1);
}

// The sound card's "Master" as amixer reports it: raw value, bounds and percent.
struct AmixerMaster {
    bool found = false;
    long minimum = 0, maximum = 0, value = 0;
    int percent = -1;
};

AmixerMaster ReadAmixerMaster() {
    int status = -1;
    const std::string text = OrvRunForOutput("amixer get Master 2>/dev/null", &status);
    AmixerMaster master;
    std::smatch m;
    if (status != 0 ||
        !std::regex_search(text, m, std::regex(R"(Limits: (?:Playback )?(-?\d+) - (-?\d+))"))) {
        return master;
    }
    master.minimum = std::stol(m[1]);
    master.maximum = std::stol(m[2]);
    if (!std::regex_search(text, m, std::regex(R"(: Playback (-?\d+) \[(\d+)%\])"))) {
        return master;
    }
    master.value = std::stol(m[1]);
    master.percent = std::stoi(m[2]);
    master.found = true;
    return master;
}

TEST_F(VolumeTest, TheSystemMixerAgainstAmixer) {
    int status = -1;
    OrvRunForOutput("amixer 2>/dev/null", &status);
    const AmixerMaster before = ReadAmixerMaster();
    if (status != 0) {
        // Without a card the system's mixer does not open, and the controller stays closed.
        SfSoundVolumeController controller;
        EXPECT_FALSE(controller.Open(HostWindowHandle()));
        int32_t percent = 0;
        EXPECT_FALSE(controller.GetVolume(percent));
        GTEST_SKIP() << "amixer finds no sound card here";
    }
    if (!before.found) {
        GTEST_SKIP() << "the sound card has no Master control with a playback volume";
    }
    SfAlsaMixer probe;
    ASSERT_TRUE(probe.Open());
    if (probe.ElementName() != "Master") {
        GTEST_SKIP() << "the card's volume element is " << probe.ElementName();
    }
    probe.Close();

    sftest::CountingReceiver window;
    SfSoundVolumeController controller;
    ASSERT_TRUE(controller.Open(window.Handle()));
    ASSERT_TRUE(controller.SetVolume(40));
    const AmixerMaster after = ReadAmixerMaster();
    EXPECT_EQ(after.value, after.minimum + (after.maximum - after.minimum) * 40 / 100);
    EXPECT_NEAR(after.percent, 40, 1);

    // A change made by another program posts the message.
    window.DispatchQueued();
    const int posted = window.Count(HostMsg::kMixerControlChange);
    OrvRunForOutput("amixer -q set Master 10%+");
    EXPECT_TRUE(window.WaitFor(HostMsg::kMixerControlChange, posted + 1));
    controller.Close();
    OrvRunForOutput("amixer -q set Master " + std::to_string(before.value));
}

}  // namespace
