// The command thread's queue rules and its edit, rotate and trimming commands: the drained
// event before anything ran, stale decodes dropped, quick edits coalesced into one apply of the
// newest text (a recording stand-in plug-in in the real application's program folder), the
// failed edit's message, a rotation confirmed, unconfirmed or cut short by the stop, and the
// waits of the UI thread that serve the prompt a failed edit posts.

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "framework/FfApplication.h"
#include "framework/XfMessagePump.h"
#include "host/uicore/HostUiWait.h"
#include "imaging/tests/PixmapTestUtil.h"
#include "platform/tests/XpTestEnvironment.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvTempFolder.h"
#include "testing/OrvWaitUntil.h"
#include "viewer/IFfContentsViewerRotationTarget.h"
#include "viewer/tests/FfViewerCommandTestSupport.h"
#include "viewer/tests/FfViewerTestSupport.h"

namespace {

using viewer_test::Noise;

namespace fs = std::filesystem;
using viewer_test::Told;

using FfContentsViewerControllerThreadTest = viewer_test::ViewerCommandTest;

TEST_F(FfContentsViewerControllerThreadTest, TheDrainedEventIsSetBeforeAnythingRan) {
    EXPECT_TRUE(thread_.GetDrainedEvent().WaitDrained(0));
    EXPECT_EQ(thread_.GetDrainedEvent().GetKeeper(), &keeper_);
    thread_.QueueTrimming(0, FfRect(1, 2, 3, 4), 1, false);
    EXPECT_FALSE(thread_.GetDrainedEvent().WaitDrained(0));
    ASSERT_TRUE(thread_.Start());
    EXPECT_TRUE(thread_.GetDrainedEvent().WaitDrained(-1));
    thread_.WaitIdle();
    EXPECT_TRUE(thread_.GetDrainedEvent().WaitDrained(0));  // still set for other waiters
}

TEST_F(FfContentsViewerControllerThreadTest, StaleDecodesAndTheWholeQueueCanBeDropped) {
    keeper_.SetIndex(1);
    for (int32_t index : {0, 1, 2}) {
        thread_.QueueDecode(1, index, 20041, Content("/nowhere.jpg", kXpFileTypeJpegPicture));
    }
    thread_.QueueTrimming(1, FfRect(0, 0, 5, 5), 0, true);
    thread_.RemoveStaleDecodes();
    EXPECT_EQ(thread_.GetQueuedCountForTesting(), 2);
    thread_.ClearQueue();
    EXPECT_EQ(thread_.GetQueuedCountForTesting(), 0);
}

TEST_F(FfContentsViewerControllerThreadTest, TrimmingHandsTheFrameToTheKeeper) {
    ASSERT_TRUE(thread_.Start());
    keeper_.SetIndex(0);
    thread_.QueueTrimming(0, FfRect(10, 20, 110, 220), 3, false);
    thread_.WaitIdle();
    const FfRect display = keeper_.GetDisplayRect();
    EXPECT_EQ(std::vector<int>({display.left, display.top, display.right, display.bottom}),
              std::vector<int>({10, 20, 110, 220}));
    EXPECT_EQ(keeper_.GetPresetIndex(), 3);
    EXPECT_FALSE(keeper_.IsHorizontal());
    const std::vector<Told> told = TakeTold();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::pair(kFfNotifyDecodeComplete, 0));
}

// A controller that confirms (or not) as soon as the rotation is asked for, or never answers.
class RotationTarget : public IFfContentsViewerRotationTarget {
  public:
    enum class Answer { kConfirm, kRefuse, kNever };
    explicit RotationTarget(Answer answer) : answer_(answer) {}

    XpSharedPtr<BbContents> GetCurrentContents() override {
        asked_.store(true);
        if (answer_ != Answer::kNever) {
            confirmed_.store(answer_ == Answer::kConfirm);
            rotated_.Set();
        }
        return XpSharedPtr<BbContents>(
            XpMakeShared<BbContentsItem>(u"a.jpg", XpSharedPtr<BbContents>(), u"/nowhere/a.jpg"));
    }
    void SetRotationConfirmed(bool confirmed) override { confirmed_.store(confirmed); }
    bool IsRotationConfirmed() override { return confirmed_.load(); }
    FfContentsViewerControllerEvent& GetRotationEvent() override { return rotated_; }
    bool WasAsked() const { return asked_.load(); }

  private:
    Answer answer_;
    std::atomic<bool> confirmed_{true};
    std::atomic<bool> asked_{false};
    FfContentsViewerControllerEvent rotated_{true};  // a signal left from before
};

TEST_F(FfContentsViewerControllerThreadTest, PicturesTurnOnlyAfterAConfirmedRotation) {
    struct Case {
        RotationTarget::Answer answer;
        bool edited;
        bool turned;
    } const cases[] = {
        {RotationTarget::Answer::kConfirm, false, true},
        {RotationTarget::Answer::kRefuse, false, false},
        // With committed edits only the pictures in memory turn; the file is not asked for.
        {RotationTarget::Answer::kRefuse, true, true},
    };
    ASSERT_TRUE(thread_.Start());
    for (const Case& c : cases) {
        keeper_.SetIndex(-1);
        keeper_.SetIndex(0);
        keeper_.SetBase(Noise(40, 30, 1));
        keeper_.SetImageRect(FfRect(0, 0, 40, 30));
        if (c.edited) {
            keeper_.CommitPreview();
        }
        RotationTarget target(c.answer);
        thread_.QueueRotate(0, kFfRotateClockwise, &target);
        thread_.WaitIdle();
        EXPECT_EQ(target.WasAsked(), !c.edited);
        EXPECT_EQ(keeper_.GetWorkingPixmap()->GetWidth(), c.turned ? 30 : 40);
        const std::vector<Told> told = TakeTold();
        EXPECT_EQ(told.size(), c.turned ? 1u : 0u);
        if (c.turned) {
            EXPECT_EQ(told[0], std::pair(kFfNotifyEditApplied, 0));
        }
    }
}

TEST_F(FfContentsViewerControllerThreadTest, StoppingEndsARotationThatWaitsForTheCore) {
    ASSERT_TRUE(thread_.Start());
    keeper_.SetIndex(0);
    keeper_.SetBase(Noise(40, 30, 1));
    RotationTarget target(RotationTarget::Answer::kNever);
    thread_.QueueRotate(0, kFfRotateCounterClockwise, &target);
    ASSERT_TRUE(OrvWaitUntil([&] { return target.WasAsked(); }, "the rotation"));
    const auto before = std::chrono::steady_clock::now();
    thread_.Stop();
    // Far sooner than the rotation's own time-out.
    EXPECT_LT(
        std::chrono::steady_clock::now() - before,
        std::chrono::seconds(FfContentsViewerControllerRotateCommand::kRotationWaitSeconds / 2));
    EXPECT_EQ(keeper_.GetBase()->GetWidth(), 40);
    EXPECT_TRUE(TakeTold().empty());
}

TEST_F(FfContentsViewerControllerThreadTest, ARotationTheCoreNeverEndsTimesOutAsAFailedOne) {
    // A limit of one second stands for the two minutes of the program.
    thread_.SetRotationWaitForTesting(1);
    ASSERT_TRUE(thread_.Start());
    keeper_.SetIndex(0);
    keeper_.SetBase(Noise(40, 30, 1));
    keeper_.SetImageRect(FfRect(0, 0, 40, 30));
    RotationTarget target(RotationTarget::Answer::kNever);
    thread_.QueueRotate(0, kFfRotateClockwise, &target);
    thread_.WaitIdle();
    EXPECT_TRUE(target.WasAsked());
    const std::vector<Told> told = TakeTold();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0],
              std::pair(kFfNotifyRotated, static_cast<int32_t>(kDecodeCompleteRotationFailed)));
    EXPECT_EQ(keeper_.GetWorkingPixmap()->GetWidth(), 40);
    EXPECT_EQ(keeper_.GetImageRect().GetWidth(), 40);
    // The thread goes on with the next command.
    thread_.QueueTrimming(0, FfRect(0, 0, 20, 10), 0, true);
    thread_.WaitIdle();
    EXPECT_EQ(TakeTold().size(), 1u);
}

// The edits in the real application, whose program folder holds the recording stand-in
// ("RCRD" texts) beside nothing else; the main window answers every prompt with OK.
class EditCommands : public viewer_test::ViewerCommandTest {
  protected:
    void SetUp() override {
        const std::string library = app_.ProgramFolder() + "/FxRecorder.so";
        fs::copy_file(std::string(ORV_VIEWER_STUB_DIR) + "/FxStubRecorder.so", library);
        ASSERT_EQ(chmod(library.c_str(), 0755), 0);
        ASSERT_NE(app_.Create(), nullptr);
        FfGetApplication()->SetCallbacks(&EditCommands::Prompt, nullptr, this);
        ASSERT_TRUE(thread_.Start());
        keeper_.SetIndex(0);
        keeper_.SetBase(Noise(16, 9, 7));
    }
    void TearDown() override {
        thread_.Stop();
        FfGetApplication()->SetCallbacks(nullptr, nullptr, nullptr);
    }
    static bool Prompt(XpSharedPtr<XfNotification> notification, void* self) {
        auto* test = static_cast<EditCommands*>(self);
        if (auto prompt = XpSharedPtr<XfNotificationWithPrompt>(notification)) {
            test->prompts_.fetch_add(1);
            if (test->answerAtOnce_) {
                prompt->SetAnswer(kXfButtonOk);
            } else {
                std::lock_guard<std::mutex> lock(test->pendingLock_);
                test->pending_.push_back(prompt);
            }
            return true;
        }
        return false;
    }
    std::string Marker(const std::string& name) const {
        std::ifstream in(markers_.Path(name));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    OrvTempFolder markers_{"markers"};
    ScopedEnv markerDir_{"ORV_STUB_MARKERS", markers_.Path().c_str()};
    FfTestApplication app_;
    std::atomic<int> prompts_{0};
    bool answerAtOnce_ = true;
    std::mutex pendingLock_;
    std::vector<XpSharedPtr<XfNotificationWithPrompt>> pending_;
};

TEST_F(EditCommands, QuickEditsDropTheRunningResultAndApplyOnlyTheNewestText) {
    thread_.QueueEdit(0, u"RCRD WAIT 1;");
    ASSERT_TRUE(
        OrvWaitUntil([&] { return !Marker("FxStubRecorder.entered").empty(); }, "the first apply"));
    thread_.QueueEdit(0, u"RCRD 2;");
    thread_.QueueEdit(0, u"RCRD 3;");
    thread_.QueueEdit(0, u"RCRD 4;");
    EXPECT_EQ(thread_.GetQueuedCountForTesting(), 1);
    std::ofstream(markers_.Path("release")).put('x');
    thread_.WaitIdle();

    EXPECT_EQ(Marker("FxStubRecorder.applied"), "RCRD WAIT 1;\nRCRD 4;\n");
    const std::vector<Told> told = TakeTold();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::pair(kFfNotifyDecodeComplete, 0));
    // The preview holds the stand-in's result (every byte inverted) of the working picture.
    const XpSharedPtr<XpPixmapBase> preview = keeper_.GetPixmap(0, false);
    EXPECT_EQ(pixmap_test::Px(*preview, 3, 2)[0],
              static_cast<uint8_t>(~pixmap_test::Px(*keeper_.GetBase(), 3, 2)[0]));
}

TEST_F(EditCommands, AnEditNoFilterTakesOrThatFailsIsReportedAfterTheMessage) {
    for (const char16_t* text : {u"BLUR AMOUNT3;", u"RCRD FAIL;"}) {
        const int before = prompts_.load();
        thread_.QueueEdit(0, text);
        thread_.WaitIdle();
        EXPECT_EQ(prompts_.load(), before + 1);
        const std::vector<Told> told = TakeTold();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], std::pair(kFfNotifyEditApplied, 0));
    }
}

TEST_F(EditCommands, TheUiThreadsWaitServesTheMessageOfAFailedEdit) {
    // The message is shown through the UI thread's prompt pump, as the main window does.
    answerAtOnce_ = false;
    HostUiWait::SetUiThread();
    const XfPumpHook previous = XfSetPumpHook([this] {
        std::lock_guard<std::mutex> lock(pendingLock_);
        if (pending_.empty()) {
            return false;
        }
        pending_.back()->SetAnswer(kXfButtonOk);
        pending_.pop_back();
        return true;
    });
    thread_.QueueEdit(0, u"RCRD FAIL;");
    thread_.WaitIdle();  // would never return without serving the prompt
    EXPECT_TRUE(thread_.GetDrainedEvent().WaitDrained(-1));
    XfSetPumpHook(previous);
    HostUiWait::ClearUiThread();
    EXPECT_EQ(prompts_.load(), 1);
    EXPECT_EQ(TakeTold().size(), 1u);
}

}  // namespace
