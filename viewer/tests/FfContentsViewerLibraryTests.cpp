// The viewer controller over the contents of a real content database: the rows of a photo, a
// movie, a burst photo and a photo with its movie (written by the sqlite3 shell in the form the
// content scanner records them), listed by the browser core's database accessor, and what the
// window is told walking through them.
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "testing/OrvContentDbFixture.h"
#include "viewer/FfContentsViewerController.h"
#include "viewer/tests/FfContentsViewerControllerTestSupport.h"

namespace viewer_library_test {

class FfContentsViewerLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(db_.App().CopyProgramFile("Strings.xml"));
        // The built movie plug-ins in the shared folder, as installed: movies count as readable.
        ASSERT_TRUE(db_.App().LinkBuiltSharedFolder());
        ASSERT_TRUE(db_.Create());
        FfGetApplication()->SetCallbacks(&FfContentsViewerLibraryTest::MainWindow, nullptr, this);
    }
    void TearDown() override {
        if (controller_) {
            controller_->Close();
            controller_->GetNotifier()->SetCallbacks(nullptr, nullptr, nullptr);
        }
        FfGetApplication()->SetCallbacks(nullptr, nullptr, nullptr);
    }
    std::string Drained() {
        controller_->GetThreadForTesting().WaitIdle();
        std::lock_guard<std::mutex> lock(lock_);
        return viewer_test::Describe(std::exchange(told_, {}));
    }

    OrvContentDbFixture db_;
    std::unique_ptr<FfContentsViewerController> controller_;

  private:
    static bool ViewerWindow(XpSharedPtr<XfNotification> notification, void* self) {
        auto* test = static_cast<FfContentsViewerLibraryTest*>(self);
        std::string payload;
        const XpSharedPtr<XfObject> data = notification->GetData();
        if (auto result = XpSharedPtr<XfData<DecodeCompleteResult>>(data)) {
            payload = std::to_string(static_cast<int>(result->value));
        } else if (auto path = XpSharedPtr<XfData<XpStringT>>(data)) {
            const std::string text = XpToUtf8(path->value);
            payload = text.substr(text.rfind('/') + 1);
        }
        std::lock_guard<std::mutex> lock(test->lock_);
        test->told_.push_back(viewer_test::Heard{notification->GetId(), payload});
        return true;
    }
    static bool MainWindow(XpSharedPtr<XfNotification> notification, void*) {
        notification->SetAnswer(kXfButtonOk);
        return true;
    }

  protected:
    void Open(const XpSharedPtr<BbContentsVector>& contents) {
        controller_ = std::make_unique<FfContentsViewerController>();
        controller_->GetNotifier()->SetCallbacks(&FfContentsViewerLibraryTest::ViewerWindow,
                                                 nullptr, this);
        ASSERT_EQ(controller_->Start(contents), 0);
    }

  private:
    std::mutex lock_;
    std::vector<viewer_test::Heard> told_;
};

TEST_F(FfContentsViewerLibraryTest, TheLibrarysContentsAreShownByTheirKinds) {
    const std::string folder = db_.App().Root() + "/Pictures";
    const std::string photo = viewer_test::DatedJpeg(320, 240, "2024:05:01 10:00:00", 0);
    const std::string movie = viewer_test::Movie("movie.mp4", "2024-05-01T10:00:00.000000Z");
    ASSERT_EQ(
        OrvRunForOutput("mkdir -p " + OrvShellQuote(folder) + " && cd " + OrvShellQuote(folder) +
                        " && cp " + OrvShellQuote(photo) + " IMG_0001.JPG && cp " +
                        OrvShellQuote(movie) + " MOV_0002.MP4 && cp " + OrvShellQuote(photo) +
                        " IMG_0003.JPG && cp " + OrvShellQuote(photo) + " IMG_0004.JPG && cp " +
                        OrvShellQuote(movie) + " IMG_0004.MP4 && echo ok"),
        "ok\n");
    const auto row = [&](int id, XpFileType type, const std::string& name, const char* side,
                         XpFileType sideType) {
        return "(" + std::to_string(id) + ", " + std::to_string(type) + ", '" + folder + "/" +
               name + "', 1000, 0, 320, 240, " +
               (side != nullptr ? "'" + folder + "/" + side + "'" : std::string("NULL")) + ", " +
               std::to_string(side != nullptr ? sideType : 0) + ")";
    };
    (void)db_.Shell(
        "INSERT INTO Content (ContentID, ContentType, FullPath, FileSize, Ranking, Width, Height, "
        "SubFilePath1, SubFileType1) VALUES " +
        row(1, kXpFileTypeJpegPicture, "IMG_0001.JPG", nullptr, 0) + ", " +
        row(2, kXpFileTypeMp4Mpeg4, "MOV_0002.MP4", nullptr, 0) + ", " +
        row(3, kXpFileTypeJpegBurst, "IMG_0003.JPG", nullptr, 0) + ", " +
        row(4, kXpFileTypeJpegTwinRec, "IMG_0004.JPG", "IMG_0004.MP4", kXpFileTypeMp4Mpeg4) + ";");
    XpSharedPtr<BbContentsVector> contents;
    ASSERT_TRUE(db_.OpenAllContents(4, &contents));
    Open(contents);
    const struct {
        int32_t index;
        XpFileType type;
        const char* told;
        int32_t state;
    } steps[] = {
        {0, kXpFileTypeJpegPicture, "20036:0 20035:0", 0x110},
        {1, kXpFileTypeMp4Mpeg4, "20040:MOV_0002.MP4 20041:MOV_0002.MP4", 0x220},
        {2, kXpFileTypeJpegBurst, "20036:0 20038:0", 0x2A0},
        {3, kXpFileTypeJpegTwinRec, "20036:0 20035:0", 0x150},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.index);
        ASSERT_EQ(controller_->ShowContent(step.index, true, true, false), 0);
        EXPECT_EQ(Drained(), step.told);
        EXPECT_EQ(controller_->GetCurrentFileType(), step.type);
        EXPECT_EQ(controller_->GetState(), step.state) << std::hex << controller_->GetState();
    }
    // The photo's movie part, the second file of its row, plays.
    ASSERT_EQ(controller_->Advance(), 0);
    EXPECT_EQ(Drained(), "20040:IMG_0004.MP4 20041:IMG_0004.MP4");
    EXPECT_EQ(controller_->GetState(), 0x260);
}

}  // namespace viewer_library_test
