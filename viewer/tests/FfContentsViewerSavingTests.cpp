// The viewer controller's saves through the real browser core over a content database: the
// edited picture written over its file, read back by exiftool, identify, djpeg and the sqlite3
// shell; a read-only file is refused without a write; the question before leaving an edit.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/SfSaveAsOperationInfo.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "testing/OrvContentDbFixture.h"
#include "testing/OrvTempFolder.h"
#include "testing/OrvWaitUntil.h"
#include "viewer/FfContentsViewerController.h"
#include "viewer/tests/FfContentsViewerControllerTestSupport.h"

namespace viewer_saving_test {

class FfContentsViewerSavingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(db_.App().CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(db_.Create());
        FfGetApplication()->SetCallbacks(&FfContentsViewerSavingTest::MainWindow, nullptr, this);
        folder_ = db_.App().Root() + "/Pictures";
        path_ = folder_ + "/IMG_0001.JPG";
        // A camera's picture: shot turned a quarter clockwise (Orientation 6), with its model.
        OpenOn("cp " + OrvShellQuote(viewer_test::DatedJpeg(640, 480, "2024:05:01 10:00:00", 6)) +
                   " %P && chmod 0644 %P && exiftool -q -overwrite_original -Model=KivoCam %P",
               kXpFileTypeJpegPicture);
    }
    // Replaces the picture by the one the command writes to %P, of the type, and shows it.
    void OpenOn(const std::string& command, XpFileType type) {
        if (controller_) {
            controller_->Close();
            controller_->GetNotifier()->SetCallbacks(nullptr, nullptr, nullptr);
            controller_.reset();
        }
        std::string line = "mkdir -p " + OrvShellQuote(folder_) + " && rm -f " + Quoted() + " && " +
                           command + " && echo ok";
        for (size_t at = line.find("%P"); at != std::string::npos; at = line.find("%P")) {
            line.replace(at, 2, Quoted());
        }
        ASSERT_EQ(OrvRunForOutput(line), "ok\n");
        if (!opened_) {
            db_.InsertPictures({OrvContentDbFixture::PictureRow(1, path_, 640, 480)});
            // The folder is a registered one, where new files are recorded.
            (void)db_.Shell(
                "INSERT INTO KeywordList (KeywordID, DisplayName) VALUES (5, 'Pictures');"
                "INSERT INTO RegisteredFolders (FolderPath, KeywordID) VALUES ('" +
                folder_ + "', 5);");
        }
        (void)db_.Shell("UPDATE Content SET ContentType = " + std::to_string(type) +
                        ", FullPath = '" + path_ + "' WHERE ContentID = 1;");
        XpSharedPtr<BbContentsVector> contents;
        if (!opened_) {
            ASSERT_TRUE(db_.OpenAllContents(1, &contents));
            opened_ = true;
        } else {
            contents = XpMakeShared<BbContentsVector>(*all_);
            contents->front()->SetFileTypeAt(type, 0);
            contents->front()->SetFilePathAt(XpFromUtf8(path_), 0);
        }
        all_ = contents;
        ShowInNewController(true);
    }
    // A controller (the old one closed) over the contents, showing the first; its window's
    // runner keeps what the sender thread hands over, or there is none.
    void ShowInNewController(bool withRunner) {
        if (controller_) {
            controller_->Close();
            controller_->GetNotifier()->SetCallbacks(nullptr, nullptr, nullptr);
        }
        controller_ = std::make_unique<FfContentsViewerController>();
        controller_->GetNotifier()->SetCallbacks(&FfContentsViewerSavingTest::ViewerWindow, nullptr,
                                                 this);
        if (withRunner) {
            controller_->SetUiRunner([this](std::function<void()> call) {
                std::lock_guard<std::mutex> lock(lock_);
                uiCalls_.push_back(std::move(call));
            });
        }
        ASSERT_EQ(controller_->Start(all_), 0);
        ASSERT_EQ(controller_->ShowContent(0, true, false, false), 0);
        controller_->GetThreadForTesting().WaitIdle();
        (void)Told();
    }
    bool HasUiCalls() {
        std::lock_guard<std::mutex> lock(lock_);
        return !uiCalls_.empty();
    }
    size_t RunUiCalls() {
        std::vector<std::function<void()>> calls;
        {
            std::lock_guard<std::mutex> lock(lock_);
            calls.swap(uiCalls_);
        }
        for (auto& call : calls) {
            call();
        }
        return calls.size();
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
    // Adds what the window was told since the last call to `told`; whether it holds the id now.
    bool Gather(std::string& told, const std::string& id) {
        const std::string more = Told();
        if (!more.empty()) {
            told += (told.empty() ? "" : " ") + more;
        }
        return told.find(id) != std::string::npos;
    }
    std::string Run(const std::string& command) { return OrvRunForOutput(command); }
    std::string Quoted() const { return OrvShellQuote(path_); }

    OrvContentDbFixture db_;
    std::unique_ptr<FfContentsViewerController> controller_;
    std::string folder_;
    std::string path_;
    // Read on the threads that deliver the prompts and questions.
    std::atomic<int32_t> promptAnswer_{kXfButtonYes};   // of the bus's prompts
    std::atomic<int32_t> saveAnswer_{kXfButtonCancel};  // of the viewer window's save questions
    std::atomic<bool> answersSave_{true};               // false: the window leaves them unanswered
    std::vector<std::string> prompts_;
    std::string chosenName_;  // typed into the save-as question
    bool opened_ = false;
    XpSharedPtr<BbContentsVector> all_;
    std::vector<std::function<void()>> uiCalls_;

  private:
    static bool ViewerWindow(XpSharedPtr<XfNotification> notification, void* self) {
        auto* test = static_cast<FfContentsViewerSavingTest*>(self);
        const int32_t id = notification->GetId();
        if (id == kFfNotifyAskSaveAs) {
            auto info = XpSharedPtr<SfSaveAsOperationInfo>(notification->GetData());
            // As the save-as dialog: the name typed, the quality it sets.
            if (!info || info->Validate(XpFromUtf8(test->chosenName_)) != 0) {
                notification->SetAnswer(kXfButtonCancel);
                return true;
            }
            info->SetQuality(96);
        }
        if ((id == kFfNotifyAskSave || id == kFfNotifyAskSaveAs) && test->answersSave_) {
            notification->SetAnswer(test->saveAnswer_);
        }
        std::string payload;
        if (auto result = XpSharedPtr<XfData<DecodeCompleteResult>>(notification->GetData())) {
            payload = std::to_string(static_cast<int>(result->value));
        } else if (auto index = XpSharedPtr<XfData<unsigned long>>(notification->GetData())) {
            payload = "#" + std::to_string(index->value);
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
    EXPECT_EQ(controller_->SaveEdited(), kFfSaveNothing);  // nothing edited yet
    EditAndCommit();
    ASSERT_EQ(controller_->SaveEdited(), kFfSaveStarted);
    // The sender thread tells the adopted picture, clears the state, then tells the save's end:
    // a poll may fall between them, so what was told is gathered until both are there.
    std::string told;
    ASSERT_TRUE(OrvWaitUntil(
        [&] {
            (void)Gather(told, "20045");
            return (controller_->GetState() & kFfStateEditing) == 0 && told == "20035:0 20045";
        },
        "the save's end"))
        << told;
    EXPECT_EQ(controller_->GetState() & kFfStateActivityMask, kFfStateShowing);
    // The picture was upright on screen (480 x 640); so is the file, without a turn to do.
    EXPECT_EQ(Run("exiftool -s3 -n -DateTimeOriginal -Model -Orientation " + Quoted()),
              "2024:05:01 10:00:00\nKivoCam\n1\n");
    EXPECT_EQ(Run("identify -format '%w %h %Q' " + Quoted()), "480 640 96");
    EXPECT_EQ(Run("djpeg " + Quoted() + " >/dev/null && echo decodes"), "decodes\n");
    EXPECT_EQ(db_.Shell("SELECT Width, Height FROM Content WHERE ContentID = 1;"), "480|640");
    EXPECT_EQ(Run("ls -A " + OrvShellQuote(folder_)), "IMG_0001.JPG\n");
}

// The file system refuses the write halfway (a file-size limit below the new picture's size):
// the save reports its failure and the picture, its folder and its row stay as they were.
TEST_F(FfContentsViewerSavingTest, ASaveThatCannotFinishWritingKeepsTheOriginal) {
    EditAndCommit();
    const std::string original = Run("md5sum < " + Quoted());
    struct stat before {};
    ASSERT_EQ(stat(path_.c_str(), &before), 0);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Without the signal a write past the limit fails with EFBIG instead of ending the process.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = static_cast<rlim_t>(before.st_size / 4);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const int32_t started = controller_->SaveEdited();
    const bool ended = OrvWaitUntil([&] { return Told() == "20046"; }, "the save's failure");
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, previous);
    ASSERT_EQ(started, kFfSaveStarted);
    ASSERT_TRUE(ended);
    EXPECT_EQ(Run("md5sum < " + Quoted()), original);
    EXPECT_EQ(Run("ls -A " + OrvShellQuote(folder_)), "IMG_0001.JPG\n");
    EXPECT_EQ(db_.Shell("SELECT Width, Height FROM Content WHERE ContentID = 1;"), "640|480");
    // The edit is still there to be saved once there is room.
    EXPECT_EQ(controller_->GetState() & kFfStateEditing, kFfStateEditing);
    ASSERT_EQ(controller_->SaveEdited(), kFfSaveStarted);
    EXPECT_TRUE(OrvWaitUntil([&] { return (controller_->GetState() & kFfStateEditing) == 0; },
                             "the second save's end"));
    EXPECT_EQ(Run("identify -format '%w %h %Q' " + Quoted()), "480 640 96");
}

// A red pupil repaired with the red-eye tool and saved over the file: read back by ImageMagick,
// red no longer dominates at its centre, and the grey beside it is unchanged.
TEST_F(FfContentsViewerSavingTest, ARepairedRedEyeIsWhatTheSavedFileHolds) {
    ASSERT_TRUE(db_.App().CopyProgramFile("FxRedEye.so"));
    OpenOn(
        "convert -size 640x480 xc:gray60 -fill 'rgb(220,20,20)' -draw 'circle 320,120 "
        "330,120' jpg:%P",
        kXpFileTypeJpegPicture);
    const auto pixel = [&](int x, int y) {
        return Run("convert " + Quoted() + " -format '%[fx:int(255*p{" + std::to_string(x) + "," +
                   std::to_string(y) + "}.r)] %[fx:int(255*p{" + std::to_string(x) + "," +
                   std::to_string(y) + "}.g)]' info:");
    };
    const std::string away = pixel(380, 120);
    ASSERT_EQ(controller_->ReduceRedEye(XpPointTemplate<int32_t>(320, 120)), 0);
    controller_->CommitEdit();
    controller_->GetThreadForTesting().WaitIdle();
    (void)Told();
    ASSERT_EQ(controller_->SaveEdited(), kFfSaveStarted);
    ASSERT_TRUE(OrvWaitUntil([&] { return (controller_->GetState() & kFfStateEditing) == 0; },
                             "the save's end"));
    int red = 0, green = 0;
    ASSERT_EQ(std::sscanf(pixel(320, 120).c_str(), "%d %d", &red, &green), 2);
    EXPECT_LE(red, green + 20);
    int awayRed = 0, awayGreen = 0, savedRed = 0, savedGreen = 0;
    ASSERT_EQ(std::sscanf(away.c_str(), "%d %d", &awayRed, &awayGreen), 2);
    ASSERT_EQ(std::sscanf(pixel(380, 120).c_str(), "%d %d", &savedRed, &savedGreen), 2);
    EXPECT_NEAR(savedRed, awayRed, 3);
    EXPECT_NEAR(savedGreen, awayGreen, 3);
}

TEST_F(FfContentsViewerSavingTest, ATrimmedPictureIsSavedAtTheCropsSize) {
    ASSERT_EQ(controller_->Trim(FfRect(100, 100, 340, 420), 0, false), 0);
    controller_->CommitEdit();
    (void)Told();
    ASSERT_EQ(controller_->SaveEdited(), kFfSaveStarted);
    ASSERT_TRUE(OrvWaitUntil([&] { return (controller_->GetState() & kFfStateEditing) == 0; },
                             "the save's end"));
    EXPECT_EQ(Run("identify -format '%w %h %Q' " + Quoted()), "240 320 96");
    EXPECT_EQ(db_.Shell("SELECT Width, Height FROM Content WHERE ContentID = 1;"), "240|320");
    // The saved crop is the picture now, its rectangles the crop's size.
    EXPECT_EQ(controller_->GetImageRect().GetWidth(), 240);
    EXPECT_EQ(controller_->GetDisplayRect().GetHeight(), 320);
}

TEST_F(FfContentsViewerSavingTest, AnAdobeRgbPictureKeepsItsProfileWhenSaved) {
    ASSERT_TRUE(db_.App().CopyProgramFile("Kivo_AdobeRGB_1998.icc"));
    const std::string profile = db_.App().ProgramFolder() + "/Kivo_AdobeRGB_1998.icc";
    OpenOn("cp " + OrvShellQuote(viewer_test::DatedJpeg(640, 480, "2024:05:01 10:00:00", 0)) +
               " %P && chmod 0644 %P && exiftool -q -overwrite_original -ColorSpace#=65535 "
               "'-icc_profile<=" +
               profile + "' %P",
           kXpFileTypeJpegPicture);
    const std::string description = Run("exiftool -s3 -ProfileDescription " + Quoted());
    ASSERT_NE(description, "");
    EditAndCommit();
    ASSERT_EQ(controller_->SaveEdited(), kFfSaveStarted);
    ASSERT_TRUE(OrvWaitUntil([&] { return (controller_->GetState() & kFfStateEditing) == 0; },
                             "the save's end"));
    EXPECT_EQ(Run("exiftool -s3 -ProfileDescription " + Quoted()), description);
}

TEST_F(FfContentsViewerSavingTest, TheCoreTurnsTheFileAndTheViewerItsPictures) {
    // Kind 1 writes Orientation 8 (a quarter counter-clockwise), kind 3 Orientation 6.
    const struct {
        bool counterClockwise;
        const char* orientation;
    } cases[] = {{true, "8\n"}, {false, "6\n"}};
    for (const auto& c : cases) {
        OpenOn("cp " + OrvShellQuote(viewer_test::DatedJpeg(640, 480, "2024:05:01 10:00:00", 1)) +
                   " %P && chmod 0644 %P",
               kXpFileTypeJpegPicture);
        ASSERT_EQ(controller_->Rotate(c.counterClockwise), 0);
        // Confirmed by the core's end of the rotation, long before the command's time-out.
        std::string told;
        ASSERT_TRUE(OrvWaitUntil(
            [&] {
                controller_->GetThreadForTesting().WaitIdle();
                told += " " + Told();
                return told.find("20044") != std::string::npos;
            },
            "the rotation"));
        EXPECT_NE(told.find("20044:0"), std::string::npos) << told;
        EXPECT_NE(told.find("20052:0"), std::string::npos) << told;
        EXPECT_EQ(Run("exiftool -s3 -n -Orientation " + Quoted()), c.orientation);
        EXPECT_EQ(controller_->GetImageRect().GetWidth(), 480);
    }
    // With committed edits the file is untouched; the edited picture turns.
    EditAndCommit();
    const std::string before = Run("md5sum < " + Quoted());
    ASSERT_EQ(controller_->Rotate(true), 0);
    controller_->GetThreadForTesting().WaitIdle();
    EXPECT_TRUE(OrvWaitUntil([&] { return Told() == "20052:0"; }, "the turned picture's report"))
        << Told();
    EXPECT_EQ(Run("md5sum < " + Quoted()), before);
    EXPECT_EQ(controller_->GetImageRect().GetWidth(), 640);
}

TEST_F(FfContentsViewerSavingTest, AReadOnlyFileOrADeclinedQuestionWritesNothing) {
    EditAndCommit();
    const std::string before = Run("md5sum < " + Quoted());
    promptAnswer_ = kXfButtonNo;
    EXPECT_EQ(controller_->SaveEdited(), kFfSaveDeclined);
    ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
    // The file as stat shows it: its inode, size, times and mode stay.
    const std::string stat = "stat -c '%i %s %Y.%y %Z %a' " + Quoted();
    const std::string unchanged = Run(stat);
    promptAnswer_ = kXfButtonYes;
    EXPECT_EQ(controller_->SaveEdited(), kFfSaveDeclined);
    ASSERT_EQ(prompts_.size(), 2u);
    EXPECT_NE(prompts_[1].find("IMG_0001.JPG"), std::string::npos) << prompts_[1];
    EXPECT_EQ(Run(stat), unchanged);
    EXPECT_EQ(Run("ls -A " + OrvShellQuote(folder_)), "IMG_0001.JPG\n");
    EXPECT_EQ(Run("md5sum < " + Quoted()), before);
    // Editing stays on; leaving asks, and its answers choose.
    EXPECT_EQ(controller_->GetState() & kFfStateEditing, kFfStateEditing);
    saveAnswer_ = kXfButtonCancel;
    EXPECT_EQ(controller_->AskSaveOnLeave(), kFfSaveDeclined);
    saveAnswer_ = kXfButtonNo;
    EXPECT_EQ(controller_->AskSaveOnLeave(), kFfSaveDiscarded);
    EXPECT_FALSE(controller_->GetKeeperForTesting().HasEdited());
    EXPECT_EQ(controller_->AskSaveOnLeave(), 0);  // not editing: no question
    EXPECT_EQ(Run("md5sum < " + Quoted()), before);
}

// The question before leaving an edited picture: no answer is a cancel, 4 saves over the file,
// 1 saves as a new file (after the save-as question).
TEST_F(FfContentsViewerSavingTest, TheAnswerBeforeLeavingChoosesTheSave) {
    EditAndCommit();
    answersSave_ = false;
    EXPECT_EQ(controller_->AskSaveOnLeave(), kFfSaveDeclined);
    EXPECT_EQ(Told(), "20049");
    EXPECT_EQ(controller_->GetState() & kFfStateEditing, kFfStateEditing);

    answersSave_ = true;
    saveAnswer_ = kXfButtonYes;
    ASSERT_EQ(controller_->AskSaveOnLeave(), kFfSaveStarted);
    std::string told;
    ASSERT_TRUE(OrvWaitUntil(
        [&] { return Gather(told, "20045") && (controller_->GetState() & kFfStateEditing) == 0; },
        "the save over the file"))
        << told;
    EXPECT_EQ(told, "20049 20035:0 20045");
    EXPECT_EQ(Run("identify -format '%w %h %Q' " + Quoted()), "480 640 96");

    EditAndCommit();
    saveAnswer_ = kXfButtonOk;
    chosenName_ = "left.jpg";
    ASSERT_EQ(controller_->AskSaveOnLeave(), kFfSaveStarted);
    ASSERT_TRUE(OrvWaitUntil([&] { return HasUiCalls(); }, "the copy's registration")) << Told();
    EXPECT_EQ(RunUiCalls(), 1u);
    EXPECT_EQ(Told(), "20049 20050 20047:#1");
    EXPECT_EQ(Run("identify -format '%w %h' " + OrvShellQuote(folder_ + "/left.jpg")), "480 640");
    EXPECT_EQ(controller_->GetCount(), 2);
}

// Without a window's runner the saved copy is written and registered, but not inserted off the
// UI thread.
TEST_F(FfContentsViewerSavingTest, WithoutAUiRunnerTheSavedCopyIsNotInserted) {
    ShowInNewController(false);
    EditAndCommit();
    chosenName_ = "copy.jpg";
    saveAnswer_ = kXfButtonOk;
    ASSERT_EQ(controller_->SaveEditedAs(), kFfSaveStarted);
    const std::string copy = folder_ + "/copy.jpg";
    ASSERT_TRUE(OrvWaitUntil(
        [&] {
            return db_.Shell("SELECT COUNT(*) FROM Content WHERE FullPath = '" + copy + "';") ==
                   "1";
        },
        "the copy's row"));
    // The core's end of the save has been heard once the edit is adopted.
    ASSERT_TRUE(OrvWaitUntil([&] { return !controller_->GetKeeperForTesting().HasEdited(); },
                             "the edit adopted"));
    EXPECT_EQ(Told(), "20050");
    EXPECT_EQ(controller_->GetCount(), 1);
    EXPECT_FALSE(HasUiCalls());
}

// The new file cannot be written to its end (a file-size limit): 20048, no file and no row of
// it, nothing inserted, and the edit still there.
TEST_F(FfContentsViewerSavingTest, ASaveAsThatCannotBeWrittenReportsItsFailure) {
    EditAndCommit();
    chosenName_ = "copy.jpg";
    saveAnswer_ = kXfButtonOk;
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const int32_t started = controller_->SaveEditedAs();
    std::string told;
    const bool ended = OrvWaitUntil([&] { return Gather(told, "20048"); }, "the save's failure");
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, previous);
    ASSERT_EQ(started, kFfSaveStarted);
    ASSERT_TRUE(ended) << told;
    EXPECT_EQ(told, "20050 20048");
    EXPECT_FALSE(HasUiCalls());
    EXPECT_EQ(controller_->GetCount(), 1);
    EXPECT_EQ(Run("ls -A " + OrvShellQuote(folder_)), "IMG_0001.JPG\n");
    EXPECT_EQ(db_.Shell("SELECT COUNT(*) FROM Content;"), "1");
    EXPECT_EQ(controller_->GetState() & kFfStateEditing, kFfStateEditing);
}

// A JPEG without EXIF turned through the core is turned losslessly, as jpegtran turns it, and
// keeps its XMP.
TEST_F(FfContentsViewerSavingTest, AJpegWithoutExifIsTurnedAsJpegtranTurnsIt) {
    const struct {
        bool counterClockwise;
        const char* jpegtran;
    } cases[] = {{true, "-rotate 270"}, {false, "-rotate 90"}};
    const std::string source = folder_ + "/../source.jpg";
    ASSERT_EQ(Run("convert -size 640x480 gradient:red-blue -fill white -draw 'circle 100,100 "
                  "140,100' -quality 90 -sampling-factor 2x2 jpg:" +
                  OrvShellQuote(source) +
                  " && exiftool -q -overwrite_original "
                  "'-XMP:Title=A title of its own' " +
                  OrvShellQuote(source) + " && echo ok"),
              "ok\n");
    ASSERT_EQ(Run("exiftool -s -EXIF:all " + OrvShellQuote(source)), "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jpegtran);
        OpenOn("cp " + OrvShellQuote(source) + " %P && chmod 0644 %P", kXpFileTypeJpegPicture);
        ASSERT_EQ(controller_->Rotate(c.counterClockwise), 0);
        std::string told;
        ASSERT_TRUE(OrvWaitUntil(
            [&] {
                controller_->GetThreadForTesting().WaitIdle();
                told += " " + Told();
                return told.find("20044") != std::string::npos;
            },
            "the rotation"));
        EXPECT_NE(told.find("20044:0"), std::string::npos) << told;
        EXPECT_EQ(Run("djpeg -ppm " + Quoted() + " | md5sum"),
                  Run("jpegtran " + std::string(c.jpegtran) + " " + OrvShellQuote(source) +
                      " | djpeg -ppm | md5sum"));
        EXPECT_EQ(Run("identify -format '%w %h' " + Quoted()), "480 640");
        EXPECT_EQ(Run("exiftool -s3 -XMP:Title " + Quoted()), "A title of its own\n");
        EXPECT_EQ(Run("exiftool -s -EXIF:Orientation " + Quoted()), "");
    }
}

TEST_F(FfContentsViewerSavingTest, SavingAsWritesANewJpegBesideTheFileAndInsertsIt) {
    // From a TIFF and from a JPEG without EXIF; the new file is a JPEG whose EXIF holds the
    // shooting date.
    const struct {
        const char* command;
        XpFileType type;
        const char* name;
        bool dateAlone;  // the source has no EXIF: the copy's EXIF is its date and nothing else
    } cases[] = {
        {"convert -size 300x200 xc:red tiff:%P", kXpFileTypeTiff, "fromtiff.jpg", false},
        {"convert -size 300x200 xc:blue -type TrueColor jpg:%P", kXpFileTypeJpegPicture,
         "fromjpeg.jpg", true},
    };
    for (const auto& c : cases) {
        OpenOn(c.command, c.type);
        const std::string copy = folder_ + "/" + c.name;
        controller_->GetCurrentContents()->SetOriginalDateTime(XpDateTime(2021, 3, 4, 5, 6, 7));
        EditAndCommit();
        chosenName_ = c.name;
        saveAnswer_ = kXfButtonOk;
        ASSERT_EQ(controller_->SaveEditedAs(), kFfSaveStarted) << c.command;
        ASSERT_TRUE(OrvWaitUntil([&] { return HasUiCalls(); }, "the copy's registration"))
            << Told();
        EXPECT_EQ(RunUiCalls(), 1u);
        // The question, then the copy after the current entry.
        EXPECT_EQ(Told(), "20050 20047:#1");
        ASSERT_EQ(controller_->GetCount(), 2);
        EXPECT_EQ(XpToUtf8(controller_->GetContentsAt(1)->GetFilePath()), copy);
        EXPECT_EQ(Run("file -b " + OrvShellQuote(copy) + " | cut -c1-15"), "JPEG image data\n");
        EXPECT_NE(Run("exiftool -s -EXIF:DateTimeOriginal " + OrvShellQuote(copy)), "");
        if (c.dateAlone) {
            // The viewer hands the writer a block of the shooting date alone (the content's, not
            // the time of the save); the JPEG writer completes it as it does for every picture
            // it writes: its IFD0 entries, the EXIF version, digitizing date, colour space and
            // pixel size, the interoperability IFD and the thumbnail's IFD1. Nothing else.
            EXPECT_EQ(Run("exiftool -s3 -EXIF:DateTimeOriginal " + OrvShellQuote(copy)),
                      "2021:03:04 05:06:07\n");
            EXPECT_EQ(Run("exiftool -q -a -EXIF:all -s -G1 " + OrvShellQuote(copy) +
                          " | awk '{printf \"%s%s \", $1, $2}'"),
                      "[IFD0]ImageDescription [IFD0]Make [IFD0]Model [IFD0]Orientation "
                      "[IFD0]XResolution [IFD0]YResolution [IFD0]ResolutionUnit [IFD0]Software "
                      "[IFD0]ModifyDate [IFD0]YCbCrPositioning [ExifIFD]ExifVersion "
                      "[ExifIFD]DateTimeOriginal [ExifIFD]CreateDate "
                      "[ExifIFD]ComponentsConfiguration [ExifIFD]FlashpixVersion "
                      "[ExifIFD]ColorSpace [ExifIFD]ExifImageWidth [ExifIFD]ExifImageHeight "
                      "[InteropIFD]InteropIndex [InteropIFD]InteropVersion [IFD1]Compression "
                      "[IFD1]Orientation [IFD1]XResolution [IFD1]YResolution "
                      "[IFD1]ResolutionUnit [IFD1]ThumbnailOffset [IFD1]ThumbnailLength "
                      "[IFD1]ThumbnailImage ");
        }
        EXPECT_EQ(db_.Shell("SELECT COUNT(*) FROM Content WHERE FullPath = '" + copy + "';"), "1");
    }
}

}  // namespace viewer_saving_test
