// The viewer controller's saves through the real browser core over a content database: the
// edited picture written over its file, read back by exiftool, identify, djpeg and the sqlite3
// shell; a read-only file is refused without a write; the question before leaving an edit.
#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "testing/OrvContentDbFixture.h"
#include "testing/OrvTempFolder.h"
#include "testing/OrvWaitUntil.h"
#include "viewer/FfContentsViewerController.h"
#include "viewer/tests/FfContentsViewerControllerTestSupport.h"

namespace viewer_saving_test {

constexpr int32_t kNothing = static_cast<int32_t>(0xC000);
constexpr int32_t kDeclined = static_cast<int32_t>(0xC603);
constexpr int32_t kStarted = static_cast<int32_t>(0xC604);
constexpr int32_t kDiscarded = static_cast<int32_t>(0xC605);

class FfContentsViewerSavingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(db_.App().CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(db_.Create());
        FfGetApplication()->SetCallbacks(&FfContentsViewerSavingTest::MainWindow, nullptr, this);
        folder_ = db_.App().Root() + "/Pictures";
        path_ = folder_ + "/IMG_0001.JPG";
        // A camera's picture: shot turned a quarter clockwise (Orientation 6), with its model.
        ASSERT_EQ(OrvRunForOutput(
                      "mkdir -p " + OrvShellQuote(folder_) + " && cp " +
                      OrvShellQuote(viewer_test::DatedJpeg(640, 480, "2024:05:01 10:00:00", 6)) +
                      " " + OrvShellQuote(path_) + " && chmod 0644 " + OrvShellQuote(path_) +
                      " && exiftool -q -overwrite_original -Model=KivoCam " + OrvShellQuote(path_) +
                      " && echo ok"),
                  "ok\n");
        db_.InsertPictures({OrvContentDbFixture::PictureRow(1, path_, 640, 480)});
        XpSharedPtr<BbContentsVector> contents;
        ASSERT_TRUE(db_.OpenAllContents(1, &contents));
        controller_ = std::make_unique<FfContentsViewerController>();
        controller_->GetNotifier()->SetCallbacks(&FfContentsViewerSavingTest::ViewerWindow, nullptr,
                                                 this);
        controller_->SetUiRunner([](std::function<void()>) {});
        ASSERT_EQ(controller_->Start(contents), 0);
        ASSERT_EQ(controller_->ShowContent(0, true, false, false), 0);
        controller_->GetThreadForTesting().WaitIdle();
        (void)Told();
    }
    void TearDown() override {
        if (controller_) {
            controller_->Close();
            controller_->GetNotifier()->SetCallbacks(nullptr, nullptr, nullptr);
        }
        FfGetApplication()->SetCallbacks(nullptr, nullptr, nullptr);
    }
    // An edit of the sharpness tool, committed by its OK.
    void EditAndCommit() {
        ASSERT_EQ(controller_->SetSharpness(60), 0);
        controller_->CommitEdit();
        controller_->GetThreadForTesting().WaitIdle();
        (void)Told();
    }
    std::string Told() {
        std::lock_guard<std::mutex> lock(lock_);
        return viewer_test::Describe(std::exchange(told_, {}));
    }
    std::string Run(const std::string& command) { return OrvRunForOutput(command); }
    std::string Quoted() const { return OrvShellQuote(path_); }

    OrvContentDbFixture db_;
    std::unique_ptr<FfContentsViewerController> controller_;
    std::string folder_;
    std::string path_;
    int32_t promptAnswer_ = kXfButtonYes;   // of the bus's prompts
    int32_t saveAnswer_ = kXfButtonCancel;  // of the viewer window's save questions
    std::vector<std::string> prompts_;

  private:
    static bool ViewerWindow(XpSharedPtr<XfNotification> notification, void* self) {
        auto* test = static_cast<FfContentsViewerSavingTest*>(self);
        const int32_t id = notification->GetId();
        if (id == kFfNotifyAskSave || id == kFfNotifyAskSaveAs) {
            notification->SetAnswer(test->saveAnswer_);
        }
        std::string payload;
        if (auto result = XpSharedPtr<XfData<DecodeCompleteResult>>(notification->GetData())) {
            payload = std::to_string(static_cast<int>(result->value));
        }
        std::lock_guard<std::mutex> lock(test->lock_);
        test->told_.push_back(viewer_test::Heard{id, payload});
        return true;
    }
    static bool MainWindow(XpSharedPtr<XfNotification> notification, void* self) {
        auto* test = static_cast<FfContentsViewerSavingTest*>(self);
        if (auto prompt = XpSharedPtr<XfNotificationWithPrompt>(notification)) {
            std::lock_guard<std::mutex> lock(test->lock_);
            test->prompts_.push_back(XpToUtf8(prompt->GetMessage()));
        }
        notification->SetAnswer(test->promptAnswer_);
        return true;
    }

    std::mutex lock_;
    std::vector<viewer_test::Heard> told_;
};

TEST_F(FfContentsViewerSavingTest, SavingOverTheFileKeepsTheTagsAndWritesThePixelsUpright) {
    EXPECT_EQ(controller_->SaveEdited(), kNothing);  // nothing edited yet
    EditAndCommit();
    ASSERT_EQ(controller_->SaveEdited(), kStarted);
    ASSERT_TRUE(OrvWaitUntil([&] { return (controller_->GetState() & kFfStateEditing) == 0; },
                             "the save's end"));
    EXPECT_EQ(Told(), "20035:0 20045");
    EXPECT_EQ(controller_->GetState() & kFfStateActivityMask, kFfStateShowing);
    // The picture was upright on screen (480 x 640); so is the file, without a turn to do.
    EXPECT_EQ(Run("exiftool -s3 -n -DateTimeOriginal -Model -Orientation " + Quoted()),
              "2024:05:01 10:00:00\nKivoCam\n1\n");
    EXPECT_EQ(Run("identify -format '%w %h %Q' " + Quoted()), "480 640 96");
    EXPECT_EQ(Run("djpeg " + Quoted() + " >/dev/null && echo decodes"), "decodes\n");
    EXPECT_EQ(db_.Shell("SELECT Width, Height FROM Content WHERE ContentID = 1;"), "480|640");
    EXPECT_EQ(Run("ls -A " + OrvShellQuote(folder_)), "IMG_0001.JPG\n");
}

TEST_F(FfContentsViewerSavingTest, AReadOnlyFileOrADeclinedQuestionWritesNothing) {
    EditAndCommit();
    const std::string before = Run("md5sum < " + Quoted());
    promptAnswer_ = kXfButtonNo;
    EXPECT_EQ(controller_->SaveEdited(), kDeclined);
    ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
    promptAnswer_ = kXfButtonYes;
    EXPECT_EQ(controller_->SaveEdited(), kDeclined);
    ASSERT_EQ(prompts_.size(), 2u);
    EXPECT_NE(prompts_[1].find("IMG_0001.JPG"), std::string::npos) << prompts_[1];
    EXPECT_EQ(Run("md5sum < " + Quoted()), before);
    // Editing stays on; leaving asks, and its answers choose.
    EXPECT_EQ(controller_->GetState() & kFfStateEditing, kFfStateEditing);
    saveAnswer_ = kXfButtonCancel;
    EXPECT_EQ(controller_->AskSaveOnLeave(), kDeclined);
    saveAnswer_ = kXfButtonNo;
    EXPECT_EQ(controller_->AskSaveOnLeave(), kDiscarded);
    EXPECT_FALSE(controller_->GetKeeperForTesting().HasEdited());
    EXPECT_EQ(controller_->AskSaveOnLeave(), 0);  // not editing: no question
    EXPECT_EQ(Run("md5sum < " + Quoted()), before);
}

}  // namespace viewer_saving_test
