// The contents viewer's playback offscreen, over the scripted movie plug-in "MPFakePlayer.so"
// linked into the fixture's shared folder and the test clock: the time text with and without
// hours and how often it changes while a movie plays, the start time of the first movie only,
// seeking by the slider and by the scene strip's request, the movie's end, a movie the player
// refuses, the sound buttons without a mixer, and slide-show mode with its advance after a
// still, its frameless monitor-sized window and the window it gives back.
#include "viewer/ui/DlgContentsViewer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/FilmRollWnd.h"
#include "browser/core/BbContents.h"
#include "framework/SfSuiteEnvironment.h"
#include "framework/tests/fakeplayer/FakePlayerControl.h"
#include "framework/tests/fakeplayer/FakePlayerLibrary.h"
#include "host/ui/HostCursor.h"
#include "host/ui/HostToolBarCtrl.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostDisplayFake.h"
#include "host/uicore/HostKeepAwake.h"
#include "host/uicore/HostMessageQueue.h"
#include "imaging/XpFileType.h"
#include "imaging/XpMoviePluginInterface.h"
#include "platform/tests/XpTestEnvironment.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvMachineHive.h"
#include "testing/OrvShell.h"
#include "testing/OrvShellTools.h"
#include "testing/OrvTempFolder.h"
#include "ui/tests/UiTestSupport.h"
#include "viewer/ui/ContentViewWindow.h"
#include "viewer/ui/DlgSlideShowController.h"

namespace viewer_playback_test {

using Dlg = DlgContentsViewer;

// Ten million units make one second, so a start time of 12.345 s is expected as position
// 123450000, and kSecond / 10 is the 100 ms by which a scripted movie moves per tick.
constexpr int64_t kSecond = 10000000;  // the player's 100-ns units

// Brings a control's text to UTF-8 so that tests compare it with plain literals and a failure
// prints readably.
std::string Text(const std::u16string& text) {
    return XpToUtf8(XpStringT(text));
}

// Builds one entry for the viewer's list. The parent folder is static: it is made at the first
// call and shared by later ones, so the entries of a list are siblings.
XpSharedPtr<BbContents> Content(const std::string& path, const std::string& name, XpFileType type) {
    static const XpSharedPtr<BbContents> folder(
        XpMakeShared<BbContentsItem>(u"clips", XpSharedPtr<BbContents>()));
    auto content = XpSharedPtr<BbContents>(
        XpMakeShared<BbContentsItem>(XpFromUtf8(name), folder, XpFromUtf8(path)));
    // The caller states the type. The movie files made here hold just the word "movie", from which
    // a type could not be read.
    content->SetFileTypeAt(type, 0);
    content->UpdateLocation();
    return content;
}

// Counts the inhibitions the viewer asks of the desktop and the cookies it hands back.
class KeepAwakeRecord final : public IHostKeepAwake {
  public:
    uint32_t Inhibit(std::u16string_view /*reason*/) override {
        calls.push_back("Inhibit");
        // Raised before it is returned, so the first inhibition gets 41 from a start of 40 and a
        // test can expect "Release 41".
        return ++cookie;
    }
    void Release(uint32_t released) override {
        // Keeps the cookie in the text, so a test sees which inhibition was given back and not
        // merely that one was.
        calls.push_back("Release " + std::to_string(released));
    }
    // One entry per call, in the order the calls came; comparing the whole vector therefore also
    // catches extra calls.
    std::vector<std::string> calls;
    uint32_t cookie = 40;
};

// Runs the real viewer against a scripted player. SetUp loads the plug-in and creates an owner
// window; a test then sets the player's answers through Script, builds a list with Movie, Burst or
// Still, and hands Run a condition to wait for and a body to execute inside the modal loop. Timers
// move through driver_.AdvanceTime, so a test decides exactly which tick has happened.
class DlgContentsViewerPlaybackTest : public uitest::DialogTest {
  protected:
    void SetUp() override {
        // Has to come before the base SetUp, which brings the application up: the viewer's scene
        // strip depends on this key being there.
        if (analyzer_) {
            // The content analyzer registered in the machine hive, before the application.
            ASSERT_EQ(OrvSqliteShell(app_.MachineHive(),
                                     OrvRegistrySchemaSql() +
                                         OrvRegistryMakeKeySql(
                                             "Software/Kivo Corporation/Orvanta/ContentAnalyzer")),
                      "");
        }
        uitest::DialogTest::SetUp();
        // The plug-in in the shared folder beside the program folder, and its script block.
        std::string error;
        // A failed load ends SetUp, and gtest then skips the test body, so no test goes on with a
        // null control_.
        ASSERT_TRUE(library_.Load(ORV_FAKE_PLAYER_PATH, app_.SharedFolder(), error)) << error;
        control_ = library_.Control();
        eventFromPlayer_ = library_.EventFromPlayer();
        // The same type that Movie gives its entries; a player is offered the files whose type it
        // claims.
        control_->claimedType = kXpFileTypeMp4;
        // Size and shape agree, 640 : 360 being 16 : 9, so the picture needs no stretching for its
        // aspect.
        Script([](FakePlayerControl& c) {
            c.width = 640;
            c.height = 360;
            c.aspectX = 16;
            c.aspectY = 9;
        });
        // A real owner for the modal viewer. At 1600 x 1000 it is smaller than the 1920 x 1080
        // monitor, so a window covering the monitor cannot be mistaken for one covering the owner.
        HostCreateParams params;
        params.rect = {0, 0, 1600, 1000};
        params.style = HostStyle::kOverlapped;
        ASSERT_TRUE(owner_.Create(params));
        driver_.Show(owner_);
    }
    // The owner goes first, while what the base class set up still stands.
    void TearDown() override {
        owner_.Destroy();
        uitest::DialogTest::TearDown();
    }

    // Applies the whole change under one lock, so the player sees all its fields together. The
    // mutex is not recursive: the change must not call Script or Position itself, or it would wait
    // for its own lock.
    void Script(const std::function<void(FakePlayerControl&)>& change) {
        std::lock_guard<std::mutex> lock(control_->mutex);
        change(*control_);
    }
    // The position the player was last given, in 100-ns units. It can differ from what the player
    // answers when a test scripts `reported`, and from the time text, which shows what the viewer
    // made of the answer.
    int64_t Position() {
        std::lock_guard<std::mutex> lock(control_->mutex);
        return control_->position;
    }
    // Counts exact matches in the player's call log. Tests mostly take the count before an action
    // and compare afterwards, because opening a movie already leaves entries there.
    int Count(const std::string& call) {
        const std::vector<std::string> calls = control_->Calls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
    // A file the player "opens" (the fake reads nothing of it).
    XpSharedPtr<BbContents> Movie(const std::string& name) {
        const std::string path = app_.HomeFolder() + "/" + name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before an entry is made for it.
        std::ofstream(path) << "movie";
        return Content(path, name, kXpFileTypeMp4);
    }
    // A 640 x 480 JPEG shown as a burst photo's 4 x 4 frames.
    XpSharedPtr<BbContents> Burst(const std::string& name) {
        // Cut 4 by 4, a picture of 640 x 480 gives sixteen frames of 160 x 120 with nothing left
        // over.
        const std::string fixture =
            OrvFixtureFile("viewer-burst.jpg",
                           "convert -size 640x480 plasma:fractal -seed 7 ppm:- | cjpeg > %OUT%");
        // The test shows a copy in its own home folder under the wanted name, and the fixture file
        // stays as it was made.
        const std::string path = app_.HomeFolder() + "/" + name;
        EXPECT_TRUE(OrvCopyFixture(fixture, path));
        return Content(path, name, kXpFileTypeJpegBurst);
    }
    // A plain 640 x 480 picture. The colour must start with "#", which is dropped for the
    // fixture's name: "#DC1E1E" gives viewer-DC1E1E.jpg. An empty colour would make substr throw.
    XpSharedPtr<BbContents> Still(const std::string& colour, const std::string& name) {
        const std::string fixture =
            OrvFixtureFile("viewer-" + colour.substr(1) + ".jpg",
                           "convert -size 640x480 " + OrvShellWord("xc:" + colour) +
                               " ppm:- | cjpeg -quality 90 > %OUT%");
        const std::string path = app_.HomeFolder() + "/" + name;
        EXPECT_TRUE(OrvCopyFixture(fixture, path));
        return Content(path, name, kXpFileTypeJpegPicture);
    }

    // Runs the viewer; `look` sees it once `ready` holds; then it is closed.
    void Run(const BbContentsVector& list, double startTime, bool slideShow,
             const std::function<bool(Dlg&)>& ready, const std::function<void(Dlg&)>& look) {
        // The list is passed by pointer, so it has to live until DoModal returns; the tests keep
        // it as a local around this call. Showing starts at entry 0.
        Dlg dialog(&list, 0, startTime, slideShow, &owner_);
        bool looked = false;
        // Registered before DoModal, which does not return until the dialog ends; the callback
        // runs inside its modal loop. The template id picks out the viewer, which makes the cast
        // below valid.
        driver_.WhenModal(Dlg::kTemplateId, [&](HostDialog& d) {
            auto& viewer = static_cast<Dlg&>(d);
            // Pumps messages until the condition holds or the driver gives up. On failure the
            // controller's state is printed in hex, the form in which the tests write it.
            const bool shown = driver_.PumpUntil([&] { return ready(viewer); });
            EXPECT_TRUE(shown) << std::hex << viewer.GetController()->GetState();
            if (shown) {
                look(viewer);
                // Reached even when an ASSERT in `look` fails, since that returns from `look`
                // alone; the failure itself is still recorded.
                looked = true;
            }
            // Done on failure too, because otherwise DoModal would go on waiting and the test
            // would hang instead of failing.
            viewer.EndDialog(HostDialogId::kCancel);
        });
        (void)dialog.DoModal();
        // Catches both a condition that was not met in time and a viewer that did not become modal
        // at all, where none of the checks in `look` would have run.
        EXPECT_TRUE(looked);
    }
    // In these tests 0x220 is the state of a running movie, and 0x120 that of one which was paused
    // or has reached its end.
    static bool Playing(Dlg& viewer) {
        return viewer.IsMovieOpen() && viewer.GetController()->GetState() == 0x220;
    }
    static std::string TimeText(Dlg& viewer) {
        return Text(viewer.GetDlgItem(Dlg::kIdTime)->GetText());
    }
    bool Enabled(Dlg& viewer, uint32_t bar, uint32_t id) {
        return driver_.ToolBarButton(*viewer.ToolBar(bar), id).enabled;
    }
    // Tells the play button's three looks apart by image index. GetButton wants a position on the
    // bar, so the command is turned into an index first.
    int PlayImage(Dlg& viewer) {
        HostToolBarCtrl& bar = *viewer.ToolBar(Dlg::kIdPlaybackBar);
        HostToolButton button;
        EXPECT_TRUE(bar.GetButton(bar.CommandToIndex(Dlg::kBtnPlay), button));
        return button.image;
    }

    // Read by SetUp, so a derived fixture has to set it in its constructor; in a test body it
    // would be too late.
    bool analyzer_ = false;
    FakePlayerLibrary library_;
    // The script and call log shared with the player. Script and Position take its mutex, as the
    // player may use it from another thread.
    FakePlayerControl* control_ = nullptr;
    // Sends an event the way the player does, for example the one that reports the end of a movie.
    FakePlayerEventFromPlayerThreadFn eventFromPlayer_ = nullptr;
    HostWindow owner_;
};

// The duration chooses the format for both halves, so the text keeps its shape while a movie
// plays: at 0 of 3700 s the position already reads 0:00:00.
TEST(DlgContentsViewerTimeText, HoursShowInBothHalvesFromAnHourOnAndAMisfitFormatGivesNothing) {
    const XpStringT outer = u"%s / %s";
    const XpStringT minSec = u"%d:%02d";
    const XpStringT hourMinSec = u"%d:%02d:%02d";
    struct Case {
        int64_t position;
        int64_t duration;
        const char* text;
    };
    // 3700 s is 3600 + 60 + 40, hence 1:01:40, and 3661 s is 1:01:01. 3599 s is the last duration
    // without hours, hence 59:59.
    for (const Case& c : {Case{0, 3700, "0:00:00 / 1:01:40"}, Case{3661, 3700, "1:01:01 / 1:01:40"},
                          Case{0, 90, "0:00 / 1:30"}, Case{65, 90, "1:05 / 1:30"},
                          Case{59, 3599, "0:59 / 59:59"}}) {
        EXPECT_EQ(XpToUtf8(Dlg::FormatTimeText(outer, minSec, hourMinSec, c.position, c.duration)),
                  c.text);
    }
    // A part that asks for a string where the numbers go reads nothing: the text is empty.
    EXPECT_EQ(XpToUtf8(Dlg::FormatTimeText(outer, u"%s", hourMinSec, 5, 90)), "");
    // 3700 s uses the hour format, so this reaches the misfit there; the 90 s above reached the
    // one in minutes.
    EXPECT_EQ(XpToUtf8(Dlg::FormatTimeText(outer, minSec, u"%s:%d", 5, 3700)), "");
}

// Runs the same ten seconds once with hours and once without, polling as the viewer's position
// timer does.
TEST_F(DlgContentsViewerPlaybackTest, AMoviePlaysAtOnceAndItsTimeTextChangesOncePerSecond) {
    struct Case {
        int64_t duration;
        const char* start;
        const char* later;  // after ten seconds
    };
    for (const Case& c : {Case{3700, "0:00:00 / 1:01:40", "0:00:10 / 1:01:40"},
                          Case{90, "0:00 / 1:30", "0:10 / 1:30"}}) {
        Script([&](FakePlayerControl& f) {
            f.duration = c.duration * kSecond;
            f.position = 0;
        });
        const BbContentsVector list{Movie("MOV_1.MP4")};
        Run(list, 0.0, false, Playing, [&](Dlg& viewer) {
            // A lower bound, because the claim is that the movie starts without a key press, not
            // how often the player is told to run.
            EXPECT_GE(Count("Run"), 1);
            EXPECT_EQ(TimeText(viewer), c.start);
            EXPECT_EQ(PlayImage(viewer), Dlg::kPlayImagePlaying);
            EXPECT_TRUE(viewer.VideoSurface()->IsVisible());
            // Ten seconds of 100-ms ticks: the text changes with each whole second only.
            std::string last = TimeText(viewer);
            int changes = 0;
            for (int tick = 1; tick <= 100; ++tick) {
                // Multiplying before dividing keeps tenths exact: tick 37 gives 37000000, which is
                // 3.7 s and still reads as three seconds.
                Script([&](FakePlayerControl& f) { f.position = tick * kSecond / 10; });
                // One interval of the position timer, so the viewer asks the player once per pass.
                driver_.AdvanceTime(Dlg::kPositionMs);
                const std::string now = TimeText(viewer);
                // The comparison adds 1 when the text differs from that of the previous tick.
                changes += now != last;
                last = now;
            }
            EXPECT_EQ(last, c.later);
            EXPECT_LE(changes, 11);
            // From 0:00 to 0:10 the text must change ten times; the upper bound of 11 leaves room
            // for one more refresh.
            EXPECT_GE(changes, 10);
            // The slider follows: a ninth (or 10 / 3700) of the way.
            EXPECT_EQ(viewer.SeekSlider()->GetPos(), 10 * Dlg::kSeekRange / c.duration);
        });
        control_->Reset();
        // Claimed again after the reset, so that the next case's movie finds a player.
        control_->claimedType = kXpFileTypeMp4;
    }
}

// The start time is a number of seconds with a fraction: 12.345 s must arrive at the player as
// 123450000.
TEST_F(DlgContentsViewerPlaybackTest, TheStartTimeServesTheFirstMovieOnly) {
    Script([](FakePlayerControl& f) { f.duration = 90 * kSecond; });
    const BbContentsVector list{Movie("MOV_1.MP4"), Movie("MOV_2.MP4")};
    Run(list, 12.345, false, Playing, [&](Dlg& viewer) {
        EXPECT_EQ(Position(), 123450000);
        // Puts the first movie somewhere else, so that neither its 40 s nor the start time could
        // pass unnoticed for the 0 expected of the second.
        Script([](FakePlayerControl& f) { f.position = 40 * kSecond; });
        driver_.Key(viewer, HostKey::Right);
        // Both conditions are needed: right after the key the first movie may still count as
        // playing, and the index alone does not show that the second has opened.
        EXPECT_TRUE(driver_.PumpUntil(
            [&] { return Playing(viewer) && viewer.GetController()->GetCurrentIndex() == 1; }));
        EXPECT_EQ(Position(), 0);
    });
}

// Both ways of seeking must end at the right position, and the player's Run count tells whether
// the movie was told to go on.
TEST_F(DlgContentsViewerPlaybackTest, TheSliderAndTheSceneStripSeekAndAResumeFollowsAPlayingMovie) {
    Script([](FakePlayerControl& f) { f.duration = 90 * kSecond; });
    const BbContentsVector list{Movie("MOV_1.MP4")};
    Run(list, 0.0, false, Playing, [&](Dlg& viewer) {
        // A drag to the slider's middle: half the duration; the release runs the player on.
        SfSeekSliderCtrl& seek = *viewer.SeekSlider();
        const HostRect r = seek.GetClientRect();
        // Taken before the press, so the checks below count just the runs that the drag and the
        // requests cause.
        const int runs = Count("Run");
        driver_.Press(seek, HostMouseButton::Left, HostPoint{r.Width() / 4, r.Height() / 2});
        driver_.Move(seek, HostPoint{r.Width() / 2, r.Height() / 2}, HostModifiers::kLeftButton);
        driver_.Release(seek, HostMouseButton::Left, HostPoint{r.Width() / 2, r.Height() / 2});
        driver_.Pump();
        // The slider turns pixels into whole steps, so the expected time is worked out from the
        // step it really reached, which may be a little off 500.
        const int64_t half = seek.GetPos();
        EXPECT_NEAR(half, 500, 10);
        // At step 500 of 1000 this is 45 s, or 450000000. The product is formed in 64 bits, which
        // 900000000 * 500 needs.
        EXPECT_EQ(Position(), 90 * kSecond * half / 1000);
        // Exactly one more for the whole drag: the seeks at the press and on the way must not each
        // start the player.
        EXPECT_EQ(Count("Run"), runs + 1);

        // The scene strip's request: 5 s, then with lParam 1 the movie plays on.
        (void)HostMessageQueue::Instance().Post(viewer.Handle(), Dlg::kMsgSeekRequest, 5000, 0);
        // The request was posted, not sent, so nothing happens until the queue is pumped. 5000 ms
        // become 50000000 units.
        driver_.Pump();
        EXPECT_EQ(Position(), 5 * kSecond);
        // With lParam 0 the request moves the position and leaves the player as it is, so the
        // count stays.
        EXPECT_EQ(Count("Run"), runs + 1);
        (void)HostMessageQueue::Instance().Post(viewer.Handle(), Dlg::kMsgSeekRequest, 7000, 1);
        driver_.Pump();
        EXPECT_EQ(Position(), 7 * kSecond);
        EXPECT_EQ(Count("Run"), runs + 2);
        // No AdvanceTime comes before this, so the text has to follow from the request and not
        // from the next tick of the position timer.
        EXPECT_EQ(TimeText(viewer), "0:07 / 1:30");
    });
}

TEST_F(DlgContentsViewerPlaybackTest, ADragEndsWhereThePointerLeftItWhileThePlayerIsStillSeeking) {
    // The player takes the seeks but still answers the old position, as a loaded one does while
    // it decodes up to the target: the slider's notices, handled after the drag, keep the
    // positions they were sent with.
    Script([](FakePlayerControl& f) {
        f.duration = 90 * kSecond;
        // The player answers 0 whatever it is told, while `position` still takes the seeks. A
        // viewer that believed the answer during the drag would send the slider back to the start.
        f.reported = 0;
    });
    const BbContentsVector list{Movie("MOV_1.MP4")};
    Run(list, 0.0, false, Playing, [&](Dlg& viewer) {
        SfSeekSliderCtrl& seek = *viewer.SeekSlider();
        const HostRect r = seek.GetClientRect();
        const HostPoint middle{r.Width() / 2, r.Height() / 2};
        driver_.Press(seek, HostMouseButton::Left, HostPoint{r.Width() / 4, r.Height() / 2});
        driver_.Move(seek, middle, HostModifiers::kLeftButton);
        driver_.Release(seek, HostMouseButton::Left, middle);
        driver_.Pump();
        // Expected from the pointer's place and not from GetPos, because the slider itself may
        // have been set back to the reported 0.
        EXPECT_EQ(Position(), 90 * kSecond * seek.PositionAt(middle.x) / Dlg::kSeekRange);
    });
}

// The end and a pause leave the same state, 0x120, and differ in the play button's image: idle
// after the end, stopped after the pause.
TEST_F(DlgContentsViewerPlaybackTest, AtItsEndAMovieGoesBackToItsStartAndF6PlaysItAgain) {
    Script([](FakePlayerControl& f) { f.duration = 4 * kSecond; });
    const BbContentsVector list{Movie("MOV_1.MP4")};
    Run(list, 0.0, false, Playing, [&](Dlg& viewer) {
        // The player stands at its end before it reports it, in the order a real one would.
        Script([](FakePlayerControl& f) { f.position = 4 * kSecond; });
        ASSERT_TRUE(eventFromPlayer_(FakePlayerEvent{kXpMoviePlayerEventComplete, 0, 0}));
        // The event is handled later in the viewer's loop, so the test waits for the state and for
        // the Stop call together.
        EXPECT_TRUE(driver_.PumpUntil(
            [&] { return viewer.GetController()->GetState() == 0x120 && Count("Stop") >= 1; }));
        EXPECT_EQ(Position(), 0);
        EXPECT_EQ(PlayImage(viewer), Dlg::kPlayImageIdle);
        EXPECT_EQ(TimeText(viewer), "0:00 / 0:04");
        // F6 plays, a second F6 pauses.
        const int runs = Count("Run");
        driver_.Key(viewer, HostFunctionKey(6));
        // The count is checked along with the state to prove that the key led to a new Run call.
        EXPECT_TRUE(driver_.PumpUntil([&] { return Playing(viewer) && Count("Run") > runs; }));
        EXPECT_EQ(PlayImage(viewer), Dlg::kPlayImagePlaying);
        const int pauses = Count("Pause");
        driver_.Key(viewer, HostFunctionKey(6));
        EXPECT_TRUE(driver_.PumpUntil([&] {
            return viewer.GetController()->GetState() == 0x120 && Count("Pause") > pauses;
        }));
        EXPECT_EQ(PlayImage(viewer), Dlg::kPlayImageStopped);
    });
}

TEST_F(DlgContentsViewerPlaybackTest, AMovieThePlayerRefusesShowsTheBrokenMoviePlaceholder) {
    // The player claims the file's type and then fails to open it, which is a different case from
    // having no player.
    Script([](FakePlayerControl& f) { f.openResult = 1; });
    const BbContentsVector list{Movie("MOV_1.MP4")};
    // Waits for placeholder kind 4, as a refused movie does not reach the playing state that the
    // other tests wait for.
    Run(
        list, 0.0, false, [](Dlg& viewer) { return viewer.GetPlaceholderKind() == 4; },
        [&](Dlg& viewer) {
            EXPECT_FALSE(viewer.IsMovieOpen());
            EXPECT_FALSE(viewer.VideoSurface()->IsVisible());
            EXPECT_FALSE(viewer.GetDlgItem(Dlg::kIdTime)->IsVisible());
        });
}

TEST_F(DlgContentsViewerPlaybackTest,
       TheViewPaintsNothingWhileThePlayerOpensOnItAndAfterwardsAgain) {
    // The next movie opening or refused: either way the view paints again once it is done.
    for (const int32_t openResult : {kXpMovieOpenOk, kXpMovieOpenFailed}) {
        SCOPED_TRACE(openResult);
        const BbContentsVector list{Movie("MOV_1.MP4"), Movie("MOV_2.MP4")};
        Run(list, 0.0, false, Playing, [&](Dlg& viewer) {
            std::vector<bool> redrawWhileOpening;
            Script([&](FakePlayerControl& f) {
                f.openResult = openResult;
                // Called by the player while it opens a file, the one moment at which the view's
                // redraw flag can be observed. It refers to locals of this body and is therefore
                // taken out again below, before they go.
                f.whileOpening = [&] {
                    redrawWhileOpening.push_back(viewer.ContentView()->IsRedrawOn());
                };
            });
            driver_.Key(viewer, HostKey::Right);
            // The awaited sign depends on the case: the second movie playing, or its placeholder
            // showing. The index is needed for both, since the first movie is playing when the key
            // is pressed.
            EXPECT_TRUE(driver_.PumpUntil([&] {
                return viewer.GetController()->GetCurrentIndex() == 1 &&
                       (openResult == kXpMovieOpenOk ? Playing(viewer)
                                                     : viewer.GetPlaceholderKind() == 4);
            }));
            Script([](FakePlayerControl& f) { f.whileOpening = nullptr; });
            // A refused file is offered to every player that claims the type: never painted.
            EXPECT_FALSE(redrawWhileOpening.empty());
            EXPECT_EQ(std::count(redrawWhileOpening.begin(), redrawWhileOpening.end(), true), 0);
            // The flag must come back after a refusal as well, or the view would stay blank from
            // then on.
            EXPECT_TRUE(viewer.ContentView()->IsRedrawOn());
        });
        // Set back between the passes, as the first movie of the next one has to open normally.
        Script([](FakePlayerControl& f) { f.openResult = kXpMovieOpenOk; });
    }
}

// No test mixer is installed here. The volume-up button sits on the scene bar and the other two on
// the sound bar, so both bars are asked.
TEST_F(DlgContentsViewerPlaybackTest, WithoutAMixerTheThreeSoundButtonsAreDisabled) {
    const BbContentsVector list{Movie("MOV_1.MP4")};
    Run(list, 0.0, false, Playing, [&](Dlg& viewer) {
        EXPECT_FALSE(Enabled(viewer, Dlg::kIdSoundBar, Dlg::kBtnMute));
        EXPECT_FALSE(Enabled(viewer, Dlg::kIdSoundBar, Dlg::kBtnVolumeDown));
        EXPECT_FALSE(Enabled(viewer, Dlg::kIdSceneBar, Dlg::kBtnVolumeUp));
        // Shows that the missing mixer costs just the sound: play and stop still work.
        EXPECT_TRUE(Enabled(viewer, Dlg::kIdPlaybackBar, Dlg::kBtnPlay));
        EXPECT_TRUE(Enabled(viewer, Dlg::kIdPlaybackBar, Dlg::kBtnStop));
    });
}

TEST_F(DlgContentsViewerPlaybackTest, F11CoversTheMonitorAStillMovesOnAfterTwoSecondsEscRestores) {
    const BbContentsVector list{Still("#DC1E1E", "IMG_1.jpg"), Still("#1EB428", "IMG_2.jpg"),
                                Still("#283CDC", "IMG_3.jpg")};
    // A still shown; in a slide show its activity is the show's playing.
    const auto shown = [](Dlg& viewer) {
        const int32_t state = viewer.GetController()->GetState();
        // A still has state 0x110 in the window and 0x210 in the slide show. The busy check keeps
        // the test from going on while the picture is still being prepared.
        return (state == 0x110 || state == 0x210) && !viewer.IsBusy();
    };
    Run(list, 0.0, false, shown, [&](Dlg& viewer) {
        // Kept from before F11, to be compared with the window that Escape gives back.
        const HostRect framed = viewer.GetWindowRect();
        const std::u16string title = viewer.GetText();
        driver_.Key(viewer, HostFunctionKey(11));
        driver_.Pump();
        EXPECT_TRUE(viewer.GetController()->IsSlideShow());
        EXPECT_EQ(viewer.GetStyle() & HostStyle::kCaption, 0u);
        // The whole of the fake monitor; with the splitter at 0 nothing is left beside the
        // content.
        EXPECT_EQ(viewer.GetWindowRect(), (HostRect{0, 0, 1920, 1080}));
        EXPECT_EQ(viewer.GetSplitterPos(), 0);
        // The still shows again, then the next entry follows after two seconds, not before.
        EXPECT_TRUE(driver_.PumpUntil([&] { return shown(viewer); }))
            << std::hex << viewer.GetController()->GetState();
        // Stops 100 ms short of the two seconds, so the wait is checked from both sides: still
        // entry 0 after 1.9 s, entry 1 after the last tenth.
        driver_.AdvanceTime(Dlg::kAdvanceAfterMovieMs - 100);
        EXPECT_EQ(viewer.GetController()->GetCurrentIndex(), 0);
        driver_.AdvanceTime(100);
        EXPECT_TRUE(driver_.PumpUntil(
            [&] { return viewer.GetController()->GetCurrentIndex() == 1 && shown(viewer); }));

        driver_.Key(viewer, HostKey::Escape);
        EXPECT_TRUE(driver_.PumpUntil([&] { return !viewer.GetController()->IsSlideShow(); }));
        driver_.Pump();
        EXPECT_NE(viewer.GetStyle() & HostStyle::kCaption, 0u);
        EXPECT_EQ(viewer.GetWindowRect().Width(), framed.Width());
        EXPECT_EQ(viewer.GetWindowRect().Height(), framed.Height());
        EXPECT_EQ(viewer.GetSplitterPos(), Dlg::kDefaultSplitter);
        // Escape ends the slide show here and not the dialog, so the viewer must still be modal.
        EXPECT_TRUE(viewer.IsModal());
        EXPECT_NE(viewer.GetText(), title);  // the second entry's title
    });
}

// Frames are counted from 1 in the text and on the slider; frame 0 stands for the whole picture.
// The state is 0x2A0 while the frames step and 0x190 once the whole picture shows.
TEST_F(DlgContentsViewerPlaybackTest,
       ABurstPhotoStepsItsSixteenFramesEveryHalfSecondThenShowsWhole) {
    const BbContentsVector list{Burst("BURST_1.JPG")};
    const auto stepping = [](Dlg& viewer) {
        return viewer.GetController()->GetState() == 0x2A0 && TimeText(viewer) == "1 / 16";
    };
    Run(list, 0.0, false, stepping, [&](Dlg& viewer) {
        EXPECT_EQ(viewer.SeekSlider()->GetRangeMax(), Dlg::kBurstFrames);
        // Starts at 2 because the first frame is already showing when the body runs.
        for (int frame = 2; frame <= Dlg::kBurstFrames; ++frame) {
            // One millisecond before the step is due the old frame must still show, and the last
            // millisecond must bring the next, so a period that is too short or too long fails.
            driver_.AdvanceTime(Dlg::kFrameMs - 1);
            EXPECT_EQ(TimeText(viewer), std::to_string(frame - 1) + " / 16");
            driver_.AdvanceTime(1);
            EXPECT_EQ(TimeText(viewer), std::to_string(frame) + " / 16");
            EXPECT_EQ(viewer.SeekSlider()->GetPos(), frame);
        }
        // Half a second after the sixteenth frame: the whole picture, without the frame text.
        driver_.AdvanceTime(Dlg::kFrameMs);
        EXPECT_TRUE(driver_.PumpUntil([&] { return viewer.GetController()->GetState() == 0x190; }));
        EXPECT_EQ(viewer.CurrentFrame(), 0);
        EXPECT_EQ(PlayImage(viewer), Dlg::kPlayImageIdle);
        EXPECT_FALSE(viewer.GetDlgItem(Dlg::kIdTime)->IsVisible());
    });
}

TEST_F(DlgContentsViewerPlaybackTest,
       ADragThroughABurstPhotoStopsTheSteppingAndAReleaseOnZeroShowsItWhole) {
    const BbContentsVector list{Burst("BURST_1.JPG")};
    const auto stepping = [](Dlg& viewer) {
        return viewer.GetController()->GetState() == 0x2A0 && TimeText(viewer) == "1 / 16";
    };
    Run(list, 0.0, false, stepping, [&](Dlg& viewer) {
        SfSeekSliderCtrl& seek = *viewer.SeekSlider();
        const HostRect r = seek.GetClientRect();
        int at8 = 0;
        // Searches for the leftmost pixel that the slider maps to step 8, so the test does not
        // depend on the slider's width or margins. The width bounds the search.
        while (at8 < r.Width() && seek.PositionAt(at8) < 8) {
            ++at8;
        }
        driver_.Press(seek, HostMouseButton::Left, HostPoint{at8, r.Height() / 2});
        // The press alone moves the picture to frame 8, before any drag.
        driver_.Pump();
        EXPECT_EQ(TimeText(viewer), "8 / 16");
        // Held there, the frames do not step.
        driver_.AdvanceTime(3 * Dlg::kFrameMs);
        EXPECT_EQ(TimeText(viewer), "8 / 16");
        // The left end maps to 0, which selects the whole picture and not a frame.
        driver_.Move(seek, HostPoint{0, r.Height() / 2}, HostModifiers::kLeftButton);
        driver_.Release(seek, HostMouseButton::Left, HostPoint{0, r.Height() / 2});
        EXPECT_TRUE(driver_.PumpUntil([&] { return viewer.GetController()->GetState() == 0x190; }))
            << std::hex << viewer.GetController()->GetState();
        EXPECT_EQ(viewer.CurrentFrame(), 0);
        EXPECT_FALSE(viewer.GetDlgItem(Dlg::kIdTime)->IsVisible());
        // After the release the stepping must not start again, so the state is checked once more
        // three periods later.
        driver_.AdvanceTime(3 * Dlg::kFrameMs);
        EXPECT_EQ(viewer.GetController()->GetState(), 0x190);
    });
}

TEST_F(DlgContentsViewerPlaybackTest, TheSlideShowHoldsTheDesktopAwakeOnceAndHandsItsCookieBack) {
    KeepAwakeRecord record;
    // Puts the recorder in place for the whole process. It is a local, so the previous one has to
    // be put back before this test returns.
    IHostKeepAwake* previous = IHostKeepAwake::Install(&record);
    const BbContentsVector list{Still("#DC1E1E", "IMG_1.jpg"), Still("#1EB428", "IMG_2.jpg")};
    Run(
        list, 0.0, false, [](Dlg& viewer) { return viewer.GetController()->GetState() == 0x110; },
        [&](Dlg& viewer) {
            // Looking at a still in the framed window asks nothing of the desktop.
            EXPECT_TRUE(record.calls.empty());
            driver_.Key(viewer, HostFunctionKey(11));
            driver_.Pump();
            driver_.AdvanceTime(Dlg::kAdvanceAfterMovieMs);
            EXPECT_TRUE(
                driver_.PumpUntil([&] { return viewer.GetController()->GetCurrentIndex() == 1; }));
            // Two entries have been shown by now, so one inhibition covers the show and not each
            // entry.
            EXPECT_EQ(record.calls, (std::vector<std::string>{"Inhibit"}));
            driver_.Key(viewer, HostKey::Escape);
            EXPECT_TRUE(driver_.PumpUntil([&] { return !viewer.GetController()->IsSlideShow(); }));
            // 41 is the cookie that the recorder handed out for that one inhibition.
            EXPECT_EQ(record.calls, (std::vector<std::string>{"Inhibit", "Release 41"}));
        });
    // Checked again after the dialog has closed: closing must not release the same cookie a second
    // time.
    EXPECT_EQ(record.calls, (std::vector<std::string>{"Inhibit", "Release 41"}));
    (void)IHostKeepAwake::Install(previous);
}

TEST_F(DlgContentsViewerPlaybackTest,
       TheBarHidesAfterThreeRestedTicksAndComesBackOnMoreThanTenPixels) {
    HostDisplayFake& display = HostUiTestEnvironment::Display();
    const BbContentsVector list{Movie("MOV_1.MP4"), Movie("MOV_2.MP4")};
    Script([](FakePlayerControl& f) { f.duration = 90 * kSecond; });
    // The true here opens the viewer directly in slide-show mode, without F11.
    Run(list, 0.0, true, Playing, [&](Dlg& viewer) {
        ContentViewWindow& view = *viewer.ContentView();
        ASSERT_TRUE(driver_.PumpUntil(
            [&] { return view.SlideShowBar()->IsCreated() && view.SlideShowBar()->IsVisible(); }));
        DlgSlideShowController& bar = *view.SlideShowBar();
        const HostRect v = view.GetWindowRect();
        // At the bottom edge, with the slider row of a movie.
        EXPECT_TRUE(bar.IsBottomSide());
        EXPECT_TRUE(bar.IsSliderRowShown());
        EXPECT_EQ(bar.GetWindowRect().bottom, v.bottom);
        // The tick after a move does not count; the third rested one after it hides the bar.
        display.SetCursorPosition(HostPoint{v.left + 100, v.top + 100});
        driver_.Move(view, HostPoint{100, 100});
        // The cursor's show count before hiding. The bar's return must bring back exactly this
        // value, since each hide has to be matched by one show.
        const int shown = HostCursor::ShowCount();
        // Of these three ticks the first follows the move and does not count, which makes two
        // rested ones; the tick after the loop is the third.
        for (int tick = 0; tick < 3; ++tick) {
            driver_.AdvanceTime(ContentViewWindow::kHideTickMs);
        }
        EXPECT_FALSE(bar.IsAutoHidden());
        driver_.AdvanceTime(ContentViewWindow::kHideTickMs);
        EXPECT_TRUE(bar.IsAutoHidden());
        // A cursor is hidden while its show count is below zero.
        EXPECT_LT(HostCursor::ShowCount(), 0);
        // It slides out five pixels per 20 ms, then hides.
        driver_.AdvanceTime(DlgSlideShowController::kSlideMs);
        EXPECT_EQ(bar.SlideOffset(), DlgSlideShowController::kHideStep);
        // One pass per pixel of height is more than enough, as each moves the bar five pixels.
        for (int i = 0; i < bar.BarHeight(); ++i) {
            driver_.AdvanceTime(DlgSlideShowController::kSlideMs);
        }
        EXPECT_FALSE(bar.IsVisible());
        // Ten pixels are not enough to bring it back, eleven are.
        driver_.Move(view, HostPoint{110, 110});
        EXPECT_TRUE(bar.IsAutoHidden());
        // Eleven pixels across from (100, 100), but one from the previous move. The distance must
        // be measured from the place where the pointer rested, or a slow movement would not bring
        // the bar back.
        driver_.Move(view, HostPoint{111, 100});
        EXPECT_FALSE(bar.IsAutoHidden());
        EXPECT_EQ(HostCursor::ShowCount(), shown);
        // Ends as soon as the bar is fully out; the height bounds the loop if it does not move.
        for (int i = 0; i < bar.BarHeight() && bar.SlideOffset() != 0; ++i) {
            driver_.AdvanceTime(DlgSlideShowController::kSlideMs);
        }
        EXPECT_EQ(bar.SlideOffset(), 0);
        EXPECT_TRUE(bar.IsVisible());
        EXPECT_EQ(bar.GetWindowRect().bottom, v.bottom);

        // A quarter of the height up, the bar goes to the top edge and its slider row below.
        const HostRect b = bar.GetWindowRect();
        const HostPoint press{4, b.Height() - 3};
        driver_.Press(bar, HostMouseButton::Left, press);
        // Five pixels beyond a quarter of the view's height; a view 1080 high gives 275.
        const int up = v.Height() / 4 + 5;
        driver_.Move(bar, HostPoint{press.x, press.y - up}, HostModifiers::kLeftButton);
        driver_.Release(bar, HostMouseButton::Left, HostPoint{press.x, press.y - up});
        driver_.Pump();
        EXPECT_FALSE(bar.IsBottomSide());
        EXPECT_EQ(bar.GetWindowRect().top, v.top);
    });
}

TEST_F(DlgContentsViewerPlaybackTest, TheBarStaysWhileItsOptionsMenuIsOpenAndHidesAfterwards) {
    HostDisplayFake& display = HostUiTestEnvironment::Display();
    const BbContentsVector list{Movie("MOV_1.MP4"), Movie("MOV_2.MP4")};
    Script([](FakePlayerControl& f) { f.duration = 90 * kSecond; });
    Run(list, 0.0, true, Playing, [&](Dlg& viewer) {
        ContentViewWindow& view = *viewer.ContentView();
        ASSERT_TRUE(driver_.PumpUntil(
            [&] { return view.SlideShowBar()->IsCreated() && view.SlideShowBar()->IsVisible(); }));
        DlgSlideShowController& bar = *view.SlideShowBar();
        const HostRect v = view.GetWindowRect();
        // The pointer rests away from the bar the whole time, also while the menu is open.
        const HostPoint away{v.left + 100, v.top + 100};
        display.SetCursorPosition(away);
        driver_.Move(view, HostPoint{100, 100});
        // Recorded while the menu is open and checked after it has closed. It stays false if the
        // scripted menu does not run.
        bool stayed = false;
        // The menu answers 0, so no command follows. The callback runs while the menu is open and
        // lets six ticks pass, more than the four that hid the bar after a move in the test above.
        driver_.ScriptPopup(0, [&] {
            display.SetCursorPosition(away);
            for (int tick = 0; tick < 6; ++tick) {
                driver_.AdvanceTime(ContentViewWindow::kHideTickMs);
            }
            stayed = !bar.IsAutoHidden();
        });
        HostToolBarCtrl& tools = *bar.ToolBar();
        const HostToolButtonState options =
            driver_.ToolBarButton(tools, DlgSlideShowController::kBtnOptions);
        ASSERT_TRUE(options.exists && options.enabled);
        const HostPoint centre{(options.rect.left + options.rect.right) / 2,
                               (options.rect.top + options.rect.bottom) / 2};
        driver_.Press(tools, HostMouseButton::Left, centre);
        driver_.Release(tools, HostMouseButton::Left, centre);
        driver_.Pump();
        // Proves that the click did open a menu.
        EXPECT_FALSE(driver_.LastPopup().empty());
        EXPECT_TRUE(stayed);
        EXPECT_FALSE(bar.IsAutoHidden());
        // Closed, the menu holds it no longer: three rested ticks hide it.
        display.SetCursorPosition(away);
        // No move is sent this time, so no tick is lost to one and three are enough. The loop
        // stops early if the bar hides sooner.
        for (int tick = 0; tick < 3 && !bar.IsAutoHidden(); ++tick) {
            driver_.AdvanceTime(ContentViewWindow::kHideTickMs);
        }
        EXPECT_TRUE(bar.IsAutoHidden());
    });
}

// The same fixture with the content analyzer registered; the flag is set in the constructor
// because gtest runs that before SetUp.
class DlgContentsViewerSceneStripTest : public DlgContentsViewerPlaybackTest {
  protected:
    DlgContentsViewerSceneStripTest() { analyzer_ = true; }
};

TEST_F(DlgContentsViewerSceneStripTest, WithTheContentAnalyzerTheSceneStripAndItsButtonExist) {
    const BbContentsVector list{Movie("MOV_1.MP4")};
    Run(list, 0.0, false, Playing, [&](Dlg& viewer) {
        ASSERT_NE(viewer.SceneStrip(), nullptr);
        // The strip must also be found under its control id, and be the same window.
        EXPECT_EQ(viewer.GetDlgItem(Dlg::kIdSceneStrip), viewer.SceneStrip());
        EXPECT_TRUE(
            driver_.ToolBarButton(*viewer.ToolBar(Dlg::kIdSceneBar), Dlg::kBtnSceneStrip).exists);
        // A movie without two scenes keeps the strip hidden and its button disabled.
        EXPECT_FALSE(viewer.SceneStrip()->IsVisible());
        EXPECT_FALSE(Enabled(viewer, Dlg::kIdSceneBar, Dlg::kBtnSceneStrip));
    });
}

// The counterpart without the registry key: the strip is not created and its button is absent,
// which is more than hidden and disabled.
TEST_F(DlgContentsViewerPlaybackTest, WithoutTheContentAnalyzerThereIsNoSceneStrip) {
    const BbContentsVector list{Movie("MOV_1.MP4")};
    Run(list, 0.0, false, Playing, [&](Dlg& viewer) {
        EXPECT_EQ(viewer.SceneStrip(), nullptr);
        EXPECT_EQ(viewer.GetDlgItem(Dlg::kIdSceneStrip), nullptr);
        EXPECT_FALSE(
            driver_.ToolBarButton(*viewer.ToolBar(Dlg::kIdSceneBar), Dlg::kBtnSceneStrip).exists);
    });
}

// The options button's menu as "id" with "x" for a greyed item, "c" for a checked one, "-" for
// a separator; `choose` is the command the menu answers with (0: none).
std::string OptionsMenu(HostTestDriver& driver, Dlg& viewer, uint32_t choose) {
    // Scripted before the click, because the menu takes over the loop as soon as it opens.
    driver.ScriptPopup(choose);
    HostToolBarCtrl& bar = *viewer.ToolBar(Dlg::kIdMainBar);
    const HostToolButtonState state = driver.ToolBarButton(bar, Dlg::kBtnOptions);
    EXPECT_TRUE(state.exists && state.enabled);
    const HostPoint centre{(state.rect.left + state.rect.right) / 2,
                           (state.rect.top + state.rect.bottom) / 2};
    driver.Press(bar, HostMouseButton::Left, centre);
    driver.Release(bar, HostMouseButton::Left, centre);
    driver.Pump();
    std::string items;
    for (const HostMenuItemState& item : driver.LastPopup()) {
        // Items are joined with a space after each, so the result ends in one: a checked item, a
        // separator and a greyed item read "35003c - 35005x ". An item both greyed and checked
        // gets "xc".
        items += (item.id == 0 ? std::string("-") : std::to_string(item.id)) +
                 (item.enabled ? "" : "x") + (item.checked ? "c" : "") + " ";
    }
    return items;
}

TEST_F(DlgContentsViewerPlaybackTest, TheOptionsMenuTogglesTheFitAndOffersTheHelpWhenItExists) {
    const std::string tools = app_.HomeFolder() + "/tools";
    const std::string opened = app_.HomeFolder() + "/opened";
    // Without this folder the opener below could not be written, and the test would fall through
    // to the desktop's own.
    ASSERT_EQ(::mkdir(tools.c_str(), 0755), 0);
    // The desktop's opener, first on the search path, records what it is asked to open.
    std::ofstream(tools + "/xdg-open", std::ios::binary)
        << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " << OrvShellQuote(opened) << "\n";
    ::chmod((tools + "/xdg-open").c_str(), 0755);
    const char* path = std::getenv("PATH");
    // Holds for the rest of the test, since the viewer starts the opener from within Run. The
    // test's folder comes first, so its script is found before an installed one.
    const ScopedEnv searched("PATH", (tools + ":" + (path != nullptr ? path : "")).c_str());
    {
        // The browser installed in the test's program folder, whose help folder is beside it.
        OrvMachineHive hive(app_.MachineHive());
        hive.String("Software\\Kivo Corporation\\Orvanta\\Browser", "CurrentVersion", "1.0");
        hive.String("Software\\Kivo Corporation\\Orvanta\\Browser\\1.0", "InstalledLocation",
                    app_.ProgramFolder());
        hive.String("Software\\Kivo Corporation\\Orvanta\\Browser\\1.0", "ExeName", "ORVBrowser");
    }
    const std::string help = XpToUtf8(SfGetHelpFilePath());
    // The expected path is fixed here because a shell command below creates folders and a file at
    // it.
    ASSERT_EQ(help, app_.ProgramFolder() + "/help/LVNGuide.html");
    const BbContentsVector list{Movie("MOV_1.MP4")};
    Run(list, 0.0, false, Playing, [&](Dlg& viewer) {
        // Without the content analyzer the scene item and the separator after it are gone.
        const bool fitted = !viewer.IsFitOff();
        // The returned text is the menu as it opened, so it shows the old check mark although this
        // call also chooses the toggle.
        EXPECT_EQ(OptionsMenu(driver_, viewer, kCmdViewerToggleFitMode),
                  std::string("35003") + (fitted ? "c" : "") + " - 35005x ");
        EXPECT_EQ(viewer.IsFitOff(), fitted);
        // Opens the menu again without choosing, to see the mark that the toggle left.
        EXPECT_EQ(OptionsMenu(driver_, viewer, 0),
                  std::string("35003") + (fitted ? "" : "c") + " - 35005x ");
        ASSERT_EQ(
            OrvRunForOutput("mkdir -p \"$(dirname " + OrvShellQuote(help) +
                            ")\" && echo '<html></html>' > " + OrvShellQuote(help) + " && echo ok"),
            "ok\n");
        // The help file exists now, and the same viewer offers the item ungreyed: the file is
        // looked for each time the menu opens.
        EXPECT_EQ(OptionsMenu(driver_, viewer, kCmdViewerHelp),
                  std::string("35003") + (fitted ? "" : "c") + " - 35005 ");
        EXPECT_TRUE(driver_.PumpUntil([&] {
            // The opener is a separate process, so its record is awaited. The single line proves
            // that it got the help path as one argument and was started once.
            return OrvTempFolder::ReadPath(opened) == help + "\n";
        })) << OrvTempFolder::ReadPath(opened);
    });
}

TEST_F(DlgContentsViewerSceneStripTest, WithTheContentAnalyzerTheOptionsMenuHasTheSceneItem) {
    const BbContentsVector list{Movie("MOV_1.MP4")};
    Run(list, 0.0, false, Playing, [&](Dlg& viewer) {
        // A movie without two scenes: the strip is not hidden by the user, its item greyed.
        const std::string fit = viewer.IsFitOff() ? "35003" : "35003c";
        EXPECT_EQ(OptionsMenu(driver_, viewer, 0), fit + " - 5037xc - 35005x ");
    });
}

}  // namespace viewer_playback_test
