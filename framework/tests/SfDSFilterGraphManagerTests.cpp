// Movie playback through the plug-ins of the shared folder. First over the scripted player of
// "MPFakePlayer.so" (merit 10): the state table, the seek rule, the exceptions of refused
// requests, the event loop and the event post from the player's thread. Then over
// "MPffmpeg.so" on clips made by ffmpeg, against what ffprobe reports of them. The shared folder
// is named by the machine hive's suite "InstalledLocation".
#include "framework/SfDSFilterGraphManager.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/FfProcessTables.h"
#include "framework/tests/SfTestSupport.h"
#include "framework/tests/SfUiTestSupport.h"
#include "framework/tests/fakeplayer/FakePlayerControl.h"
#include "framework/tests/fakeplayer/FakePlayerLibrary.h"
#include "host/uicore/HostUiWait.h"
#include "imaging/XpFileType.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

using Calls = std::vector<std::string>;
using State = int32_t;

constexpr State kClosed = SfDSFilterGraphManager::kStateClosed;
constexpr State kOpen = SfDSFilterGraphManager::kStateOpen;
constexpr State kRunning = SfDSFilterGraphManager::kStateRunning;
constexpr State kPaused = SfDSFilterGraphManager::kStatePaused;
constexpr State kStopped = SfDSFilterGraphManager::kStateStopped;

constexpr int64_t kSecond = 10000000;  // in the player's 100-ns units

// The suite's fixture and the UI thread: the registry and the per-user folders of the test,
// and the suite folder of the shared folder's plug-ins named in the machine hive.
class PlaybackTest : public sftest::SuiteTest {
  protected:
    // The program folder is read from ORV_PROGRAM_DIR before the base fixture sets up its
    // surroundings. A variable that is not set becomes an empty string, because std::string must
    // not be built from a null pointer.
    void SetUp() override {
        const char* programs = std::getenv("ORV_PROGRAM_DIR");
        buildPrograms_ = programs != nullptr ? programs : "";
        sftest::SuiteTest::SetUp();
        // The message queue is one instance for the whole process, so it is reset before and after
        // each test. Otherwise messages left by one test could be counted in the next.
        HostMessageQueue::Instance().ResetForTesting();
        HostUiWait::SetUiThread();
    }
    void TearDown() override {
        HostMessageQueue::Instance().ResetForTesting();
        HostUiWait::ClearUiThread();
        sftest::SuiteTest::TearDown();
    }
    // Points the suite at `folder`, the parent of "Shared2", and not at the plug-in folder itself.
    // Both derived fixtures call it in SetUp, before any manager exists.
    void UseSuiteFolder(const std::string& folder) {
        PutMachineString(u"Software\\Kivo Corporation\\Orvanta", u"InstalledLocation",
                         sftest::T(folder).GetView());
    }

    std::string buildPrograms_;  // the build tree's program folder
};

// Scripts the fake player: its shared folder holds a link to the built plug-in.
class FakePlayerTest : public PlaybackTest {
  protected:
    // The base SetUp comes first because MakeDir and the hive belong to the test's own
    // surroundings. The manager is created last, when the plug-in lies in "Shared2" and the hive
    // names its parent. A failed Load leaves SetUp early with manager_ still null; gtest then
    // skips the test body but still runs TearDown, where resetting a null pointer does nothing.
    void SetUp() override {
        PlaybackTest::SetUp();
        const std::string suite = MakeDir("fakesuite");
        std::string error;
        ASSERT_TRUE(library_.Load(ORV_FAKE_PLAYER_PATH, suite + "/Shared2", error)) << error;
        UseSuiteFolder(suite);
        control_ = library_.Control();
        eventFromPlayer_ = library_.EventFromPlayer();
        // The fake claims this one type, the one OpenMovie passes. A file of another type reaches
        // the fake only through the round of the generic type.
        control_->claimedType = kXpFileTypeMp4Avc;
        manager_ = std::make_unique<SfDSFilterGraphManager>();
    }
    void TearDown() override {
        // The manager goes first, because its destructor closes a movie that is still open and so
        // calls into the plug-in and its control block. The member order keeps the same rule:
        // manager_ is declared after library_ and is therefore destroyed before it.
        manager_.reset();
        PlaybackTest::TearDown();
    }

    // Opens a movie of the claimed type and forgets the calls so far.
    void OpenMovie() {
        // A failed ASSERT leaves only this helper, not the test that called it. The handle is a
        // default one, so tests that need the posted message open the movie themselves with a
        // receiver's handle.
        ASSERT_TRUE(manager_->Open(u"/movies/a.mp4", kXpFileTypeMp4Avc, nullptr, HostWindowHandle(),
                                   FfProcessTables::GraphNotifyMessage()));
        ForgetCalls();
    }
    // Brings an open movie into the state: running by Run, paused by Run and Pause, stopped by
    // Stop.
    void Reach(State state) {
        // Opening again closes the movie of the previous round, so Reach works from whatever state
        // the last table row left. No operation may be refused at this point, or Run, Pause or
        // Stop would throw here instead of in the step under test.
        OpenMovie();
        if (state == kRunning || state == kPaused) {
            manager_->Run();
        }
        if (state == kPaused) {
            manager_->Pause();
        }
        if (state == kStopped) {
            manager_->Stop();
        }
        ASSERT_EQ(manager_->GetState(), state);
        // Drops the Run, Pause or Stop used to get here, so that a test sees just the calls of its
        // own request.
        ForgetCalls();
    }
    void ForgetCalls() {
        std::lock_guard<std::mutex> lock(control_->mutex);
        control_->calls.clear();
    }
    // The refusal stays in force for later calls too. Tests that go on to another case clear the
    // set themselves.
    void Refuse(const std::string& operation) {
        std::lock_guard<std::mutex> lock(control_->mutex);
        control_->refused.insert(operation);
    }
    // The code of the exception `request` throws; -1 when it throws none.
    template <typename F>
    int32_t Thrown(F request) {
        try {
            request();
        } catch (const SfDSFilterGraphManagerException& e) {
            // Only the manager's own exception is turned into a code; another type passes through
            // and fails the test. The expected codes are 0 and 1, so -1 cannot be mistaken for one
            // of them.
            return e.GetCode();
        }
        return -1;
    }

    FakePlayerLibrary library_;
    FakePlayerControl* control_ = nullptr;
    FakePlayerEventFromPlayerThreadFn eventFromPlayer_ = nullptr;
    std::unique_ptr<SfDSFilterGraphManager> manager_;
};

TEST_F(FakePlayerTest, WithoutAMovieNothingHappensAndNothingThrows) {
    EXPECT_FALSE(manager_->IsOpen());
    EXPECT_EQ(manager_->GetState(), kClosed);
    manager_->Run();
    manager_->Pause();
    manager_->Halt();
    manager_->Stop();
    manager_->Seek(kSecond);
    manager_->SetVideoRect(XpRect(0, 0, 10, 10));
    // Values other than zero show that both queries leave their outputs alone when no movie is
    // open, rather than clearing them.
    int32_t x = 3, y = 4;
    manager_->GetAspectRatio(x, y);
    manager_->GetVideoSize(x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    EXPECT_EQ(manager_->GetPosition(), 0);
    EXPECT_EQ(manager_->GetDuration(), 0);
    // The flag starts as true to show that HandleEvents resets it even without a movie. The paused
    // flag gets no such reset, as the event test below shows.
    bool completed = true;
    bool paused = false;
    manager_->HandleEvents(completed, &paused);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(paused);
    manager_->Close();
    EXPECT_EQ(manager_->GetState(), kClosed);
    EXPECT_TRUE(control_->Calls().empty());
}

TEST_F(FakePlayerTest, OpeningHandsOverTheSurfaceTheSinkTheMessageAndTheOption) {
    // A type the plug-in does not claim opens in the round of the generic type.
    alignas(8) char surface[8];
    // Nothing is read through this pointer here. Its address is only compared with the number that
    // the fake recorded.
    const auto video = reinterpret_cast<MoviePlayerSurface*>(surface);
    EXPECT_TRUE(manager_->Open(u"/movies/a.mpg", kXpFileTypeMpeg2Ps, video, HostWindowHandle(),
                               FfProcessTables::GraphNotifyMessage()));
    EXPECT_TRUE(manager_->IsOpen());
    EXPECT_EQ(manager_->GetState(), kOpen);
    // The fake claims MP4 while this file is MPEG-2, yet the log holds a single Open: the round of
    // the specific type leaves no call behind.
    EXPECT_EQ(control_->Calls(), (Calls{"Open", "SetOption"}));
    EXPECT_EQ(control_->surface, reinterpret_cast<intptr_t>(video));
    EXPECT_NE(control_->sink, 0);
    EXPECT_EQ(control_->message, static_cast<intptr_t>(FfProcessTables::GraphNotifyMessage()));
    EXPECT_EQ(control_->option, 256);
    EXPECT_TRUE(control_->optionValue);

    // The flag goes to the next Open; an open movie is closed first. A refused option is the
    // answer, not an exception.
    manager_->SetOptionFlag(0);
    Refuse("SetOption");
    ForgetCalls();
    // The result tells whether the option was accepted, not whether the movie is open: Open
    // returns false here and the state is still kOpen. Close heads the log because the movie
    // opened above was never closed by the test.
    EXPECT_FALSE(
        manager_->Open(u"/movies/b.mp4", kXpFileTypeMp4Avc, nullptr, HostWindowHandle(), 1));
    EXPECT_EQ(control_->Calls(), (Calls{"Close", "Open", "SetOption"}));
    EXPECT_FALSE(control_->optionValue);
    EXPECT_EQ(manager_->GetState(), kOpen);
}

TEST_F(FakePlayerTest, AFileThatNoPlugInOpensThrows) {
    // A plug-in that declines the file and one that tries and fails look the same to the caller:
    // the exception carries kFailed and the manager stays closed.
    for (const int32_t result : {kXpMovieOpenNotHandled, kXpMovieOpenFailed}) {
        control_->openResult = result;
        EXPECT_EQ(Thrown([&] {
                      manager_->Open(u"/movies/a.mp4", kXpFileTypeMp4Avc, nullptr,
                                     HostWindowHandle(), 1);
                  }),
                  SfDSFilterGraphManagerException::kFailed)
            << result;
        EXPECT_FALSE(manager_->IsOpen());
        EXPECT_EQ(manager_->GetState(), kClosed);
    }
}

TEST_F(FakePlayerTest, TheStateTable) {
    enum Op { kRun, kPause, kStop, kHalt };
    // Indexed by Op, so the order must match the enum: kStop is 2 and names[2] is "Stop". The same
    // strings are the names under which the fake logs and refuses calls.
    const char* names[] = {"Run", "Pause", "Stop", "Halt"};
    // In each row `called` tells whether the request reaches the plug-in. Pausing a stopped player
    // is the one row where it does not: the state stays kStopped, the log stays empty and nothing
    // is thrown.
    const struct {
        State from;
        Op op;
        State to;
        bool called;
    } cases[] = {
        {kOpen, kRun, kRunning, true},     {kPaused, kRun, kRunning, true},
        {kStopped, kRun, kRunning, true},  {kRunning, kPause, kPaused, true},
        {kOpen, kPause, kPaused, true},    {kStopped, kPause, kStopped, false},
        {kRunning, kStop, kStopped, true}, {kPaused, kStop, kStopped, true},
        {kOpen, kHalt, kStopped, true},    {kRunning, kHalt, kStopped, true},
    };
    const auto apply = [this](Op op) {
        switch (op) {
            case kRun:
                manager_->Run();
                break;
            case kPause:
                manager_->Pause();
                break;
            case kStop:
                manager_->Stop();
                break;
            case kHalt:
                manager_->Halt();
                break;
        }
    };
    for (const auto& c : cases) {
        Reach(c.from);
        apply(c.op);
        EXPECT_EQ(manager_->GetState(), c.to) << names[c.op] << " from " << c.from;
        EXPECT_EQ(control_->Calls(), c.called ? Calls{names[c.op]} : Calls{})
            << names[c.op] << " from " << c.from;

        // Refused, the request throws and the state stays.
        if (c.called) {
            // The request above has already moved the player on to c.to, so the starting state is
            // built again before the refusal is set.
            Reach(c.from);
            Refuse(names[c.op]);
            EXPECT_EQ(Thrown([&] { apply(c.op); }), SfDSFilterGraphManagerException::kFailed)
                << names[c.op] << " from " << c.from;
            EXPECT_EQ(manager_->GetState(), c.from);
            // Without this the next Reach would fail on its own calls. After the row that refuses
            // Run from kOpen, for instance, the next row needs Run to get to kPaused.
            control_->refused.clear();
        }
    }
}

TEST_F(FakePlayerTest, SeekingPausesARunningOrStoppedPlayer) {
    // The position is always set before the pause, and the wait comes last. A player that is
    // already paused, or that was opened and never run, gets no Pause call; in the second case the
    // state remains kOpen although the position has changed.
    const struct {
        State from;
        State to;
        Calls calls;
    } cases[] = {
        {kRunning, kPaused, {"SetPosition", "Pause", "WaitForState"}},
        {kStopped, kPaused, {"SetPosition", "Pause", "WaitForState"}},
        {kPaused, kPaused, {"SetPosition", "WaitForState"}},
        {kOpen, kOpen, {"SetPosition", "WaitForState"}},
    };
    for (const auto& c : cases) {
        Reach(c.from);
        manager_->Seek(3 * kSecond);
        EXPECT_EQ(manager_->GetState(), c.to) << "from " << c.from;
        EXPECT_EQ(control_->Calls(), c.calls) << "from " << c.from;
        EXPECT_EQ(manager_->GetPosition(), 3 * kSecond);
    }

    // A refused position or pause throws and keeps the state; a settle wait that runs out
    // does not.
    const struct {
        const char* refused;
        int32_t code;
        State state;
    } refusals[] = {
        {"SetPosition", 0, kRunning}, {"Pause", 0, kRunning}, {"WaitForState", -1, kPaused}};
    for (const auto& r : refusals) {
        Reach(kRunning);
        Refuse(r.refused);
        EXPECT_EQ(Thrown([&] { manager_->Seek(kSecond); }), r.code) << r.refused;
        EXPECT_EQ(manager_->GetState(), r.state) << r.refused;
        // Refusals would otherwise add up and blur the rows: with SetPosition still refused, the
        // Pause row would throw the same code 0 without ever getting to Pause, and the last row
        // would throw although it expects no exception.
        control_->refused.clear();
    }
}

TEST_F(FakePlayerTest, QueriesAndTheVideoRectangle) {
    {
        std::lock_guard<std::mutex> lock(control_->mutex);
        control_->position = 12345;
        control_->duration = 3 * kSecond;
        control_->aspectX = 16;
        control_->aspectY = 9;
        control_->width = 720;
        control_->height = 576;
    }
    OpenMovie();
    EXPECT_EQ(manager_->GetPosition(), 12345);
    EXPECT_EQ(manager_->GetDuration(), 3 * kSecond);
    int32_t x = 0, y = 0;
    manager_->GetAspectRatio(x, y);
    // The ratio has to come from the player and not from the picture size: 720 x 576 would reduce
    // to 5:4, while the fake reports 16:9.
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(16, 9));
    manager_->GetVideoSize(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(720, 576));
    // The manager takes edges and the player takes a corner and a size: the width is 330 - 10 =
    // 320 and the height 260 - 20 = 240.
    manager_->SetVideoRect(XpRect(10, 20, 330, 260));
    EXPECT_EQ(control_->rectLeft, 10);
    EXPECT_EQ(control_->rectTop, 20);
    EXPECT_EQ(control_->rectWidth, 320);
    EXPECT_EQ(control_->rectHeight, 240);

    // Refused: placing the video throws 1, everything else 0.
    for (const char* name :
         {"GetPosition", "GetDuration", "GetAspectRatio", "GetVideoSize", "SetVideoRect"}) {
        Refuse(name);
    }
    // Unlike refused state requests, these calls have no state to roll back, so the check at the
    // end compares with the state found here.
    const State before = manager_->GetState();
    EXPECT_EQ(Thrown([&] { manager_->GetPosition(); }), 0);
    EXPECT_EQ(Thrown([&] { manager_->GetDuration(); }), 0);
    EXPECT_EQ(Thrown([&] { manager_->GetAspectRatio(x, y); }), 0);
    EXPECT_EQ(Thrown([&] { manager_->GetVideoSize(x, y); }), 0);
    EXPECT_EQ(Thrown([&] { manager_->SetVideoRect(XpRect(0, 0, 5, 5)); }),
              SfDSFilterGraphManagerException::kVideoPlacementFailed);
    EXPECT_EQ(manager_->GetState(), before);
}

TEST_F(FakePlayerTest, EventsAreDrainedWithoutWaitingAndFreedOneByOne) {
    OpenMovie();
    // Nothing queued: completed false, the paused output untouched.
    bool completed = true;
    bool paused = true;
    manager_->HandleEvents(completed, &paused);
    EXPECT_FALSE(completed);
    EXPECT_TRUE(paused);

    // All codes and parameters differ, so an event that is freed twice, skipped or freed with the
    // values of another would show in the comparison below. One HandleEvents call takes all three
    // and sets both flags.
    const std::vector<FakePlayerEvent> events = {{14, 1, 2}, {5, 3, 4}, {1, 5, 6}};
    {
        std::lock_guard<std::mutex> lock(control_->mutex);
        control_->events.assign(events.begin(), events.end());
        // The call above has already recorded a look at the empty queue. Clearing it leaves the
        // looks of the next call: three that find an event and a fourth that does not, each with
        // timeout 0.
        control_->eventTimeouts.clear();
    }
    paused = false;
    manager_->HandleEvents(completed, &paused);
    EXPECT_TRUE(completed);
    EXPECT_TRUE(paused);
    // Taken only after HandleEvents has returned, and held to the end of the body. It is released
    // before TearDown destroys the manager, whose closing call goes to the fake again.
    std::lock_guard<std::mutex> lock(control_->mutex);
    EXPECT_TRUE(control_->events.empty());
    ASSERT_EQ(control_->freed.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(control_->freed[i].code, events[i].code);
        EXPECT_EQ(control_->freed[i].parameter1, events[i].parameter1);
        EXPECT_EQ(control_->freed[i].parameter2, events[i].parameter2);
    }
    // Every event taken without waiting, and one more look that found none.
    EXPECT_EQ(control_->eventTimeouts, std::vector<int32_t>(events.size() + 1, 0));
}

TEST_F(FakePlayerTest, ThePlayersThreadPostsTheMessageToTheWindow) {
    sftest::CountingReceiver window;
    const uint32_t message = FfProcessTables::GraphNotifyMessage();
    ASSERT_TRUE(
        manager_->Open(u"/movies/a.mp4", kXpFileTypeMp4Avc, nullptr, window.Handle(), message));
    ASSERT_TRUE(eventFromPlayer_({kXpMoviePlayerEventComplete, 0, 0}));
    // The message carries no event itself; it only says that one is waiting. The test therefore
    // waits for the post first and then fetches the event with HandleEvents.
    ASSERT_TRUE(window.WaitFor(message, 1));
    bool completed = false;
    // The paused output is optional, and a null pointer is accepted.
    manager_->HandleEvents(completed, nullptr);
    EXPECT_TRUE(completed);

    // Closing ends the movie; the manager's destructor closes one that is still open.
    manager_->Close();
    EXPECT_FALSE(manager_->IsOpen());
    EXPECT_EQ(manager_->GetState(), kClosed);
    // After Close the player has nobody to report to, so the same event that was delivered above
    // is now turned down.
    EXPECT_FALSE(eventFromPlayer_({kXpMoviePlayerEventComplete, 0, 0}));
    OpenMovie();
    manager_.reset();
    // OpenMovie cleared the log, so this Close can only come from the destructor. The control
    // block is still valid because library_ outlives the manager.
    EXPECT_EQ(control_->Calls().front(), "Close");
}

// The clips of the real plug-in: three seconds of ffmpeg's test source, 320 x 240 at 25 frames
// a second.
struct Clip {
    const char* name;
    int32_t type;
    const char* coding;
};
// The tests below pick clips by position, 0 for MP4 and 1 for MPEG-2, so new entries belong at the
// end.
const Clip kClips[] = {
    {"clip.mp4", kXpFileTypeMp4Avc, "-c:v libx264 -preset ultrafast -pix_fmt yuv420p"},
    {"clip.mpg", kXpFileTypeMpeg2Ps, "-c:v mpeg2video -q:v 2 -f vob"},
};
// One frame lasts 10000000 / 25 = 400000 units, or 40 ms. It is the tolerance for durations and
// positions.
constexpr int64_t kFrame = kSecond / 25;

std::string MakeClip(const Clip& clip) {
    // An empty path means that the clip could not be made, so callers check it before opening. The
    // rate and the size given here must agree with kFrame and with the description of the clips
    // above.
    return OrvFixtureFile(clip.name, std::string("ffmpeg -nostdin -v error -y -f lavfi -i "
                                                 "testsrc=size=320x240:rate=25 -t 3 ") +
                                         clip.coding + " %OUT%");
}

// ffprobe's value of one entry ("format=duration", "stream=width").
std::string Probe(const std::string& path, const std::string& entry, bool videoStream) {
    const std::string select = videoStream ? "-select_streams v:0 " : "";
    // The output format drops section wrappers and keys and leaves the bare value, which std::stod
    // and std::stoi can parse. An empty answer makes them throw, so a failed probe cannot pass as
    // zero.
    std::string text = OrvRunForOutput("ffprobe -v error " + select + "-show_entries " + entry +
                                       " -of default=nw=1:nk=1 " + OrvShellQuote(path));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

class FfmpegPlaybackTest : public PlaybackTest {
  protected:
    void SetUp() override {
        PlaybackTest::SetUp();
        // The build tree is laid out as an installed suite: its programs' folder and, beside
        // it, the shared folder with the plug-in.
        const std::string suite = std::filesystem::path(buildPrograms_).parent_path().string();
        ASSERT_TRUE(std::filesystem::exists(suite + "/Shared2/MPffmpeg.so")) << suite;
        UseSuiteFolder(suite);
    }

    // Takes events as the messages come until playback completed or `until`; whether it did.
    bool HandleUntilCompleted(SfDSFilterGraphManager& manager, sftest::CountingReceiver& window,
                              std::chrono::steady_clock::time_point until, bool* paused) {
        const uint32_t message = FfProcessTables::GraphNotifyMessage();
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            // Each wait is for one message more than the receiver has counted so far, within the
            // time that is left. The remaining time is worked out anew in each round, so a stream
            // of other events cannot extend the deadline.
            if (left.count() <= 0 || !window.WaitFor(message, window.Count(message) + 1, left)) {
                return false;
            }
            bool completed = false;
            manager.HandleEvents(completed, paused);
            if (completed) {
                return true;
            }
        }
    }
};

TEST_F(FfmpegPlaybackTest, TheClipsAsFfprobeDescribesThem) {
    for (const Clip& clip : kClips) {
        const std::string path = MakeClip(clip);
        ASSERT_FALSE(path.empty()) << clip.name;
        SfDSFilterGraphManager manager;
        sftest::CountingReceiver window;
        ASSERT_TRUE(manager.Open(sftest::T(path), clip.type, nullptr, window.Handle(),
                                 FfProcessTables::GraphNotifyMessage()))
            << clip.name;
        const double duration = std::stod(Probe(path, "format=duration", false));
        // ffprobe reports seconds and the manager 100-ns units: three seconds become 30000000, and
        // the result may be off by one frame, 400000.
        EXPECT_NEAR(static_cast<double>(manager.GetDuration()), duration * kSecond, kFrame)
            << clip.name;
        int32_t width = 0, height = 0;
        manager.GetVideoSize(width, height);
        EXPECT_EQ(width, std::stoi(Probe(path, "stream=width", true))) << clip.name;
        EXPECT_EQ(height, std::stoi(Probe(path, "stream=height", true))) << clip.name;
        int32_t x = 0, y = 0;
        manager.GetAspectRatio(x, y);
        // The manager has to give the ratio in lowest terms, since it is compared as text: 320 x
        // 240 with square pixels is "4:3" and not "320:240".
        EXPECT_EQ(std::to_string(x) + ":" + std::to_string(y),
                  Probe(path, "stream=display_aspect_ratio", true))
            << clip.name;
        manager.Close();
    }
}

TEST_F(FfmpegPlaybackTest, PlayingToTheEndPostsAndCompletes) {
    const std::string path = MakeClip(kClips[0]);
    ASSERT_FALSE(path.empty());
    SfDSFilterGraphManager manager;
    sftest::CountingReceiver window;
    ASSERT_TRUE(manager.Open(sftest::T(path), kClips[0].type, nullptr, window.Handle(),
                             FfProcessTables::GraphNotifyMessage()));
    const int64_t duration = manager.GetDuration();
    // The clock starts before Run, so the player's start-up counts against the extra second.
    // Dividing by 10000 turns units into milliseconds: 30000000 become 3000 ms, which puts the
    // deadline at about four seconds.
    const auto started = std::chrono::steady_clock::now();
    manager.Run();
    EXPECT_EQ(manager.GetState(), kRunning);
    EXPECT_TRUE(HandleUntilCompleted(
        manager, window,
        started + std::chrono::milliseconds(duration / 10000) + std::chrono::seconds(1), nullptr));
    manager.Close();
}

TEST_F(FfmpegPlaybackTest, ASeekWhileRunningLeavesItPausedThere) {
    const std::string path = MakeClip(kClips[1]);
    ASSERT_FALSE(path.empty());
    SfDSFilterGraphManager manager;
    sftest::CountingReceiver window;
    const uint32_t message = FfProcessTables::GraphNotifyMessage();
    ASSERT_TRUE(manager.Open(sftest::T(path), kClips[1].type, nullptr, window.Handle(), message));
    manager.Run();
    // Seek sets the manager's state to kPaused before it returns, while the player's own report of
    // the pause arrives later as an event. The position is therefore read only after that event.
    manager.Seek(kSecond);
    EXPECT_EQ(manager.GetState(), kPaused);
    // The pause has taken effect when the player reports it.
    bool paused = false;
    // Twenty seconds is only an upper bound, as the loop ends with the first event that sets
    // `paused`. The assertion after it tells that case from a wait that ran out.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!paused && window.WaitFor(message, window.Count(message) + 1,
                                     std::chrono::duration_cast<std::chrono::milliseconds>(
                                         until - std::chrono::steady_clock::now()))) {
        bool completed = false;
        manager.HandleEvents(completed, &paused);
    }
    ASSERT_TRUE(paused);
    EXPECT_NEAR(static_cast<double>(manager.GetPosition()), static_cast<double>(kSecond), kFrame);
    manager.Close();
}

}  // namespace
