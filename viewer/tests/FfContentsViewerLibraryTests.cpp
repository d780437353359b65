// The viewer controller over the contents of a real content database: a camera's folder of a
// photo, a movie, a burst photo and a photo with its movie, read into the database by the
// content scanner (which tells their kinds from the files), listed by the browser core's
// database accessor, and what the window is told walking through them.
#include <list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "contentdb/HxContentScanner.h"
#include "contentdb/HxDBKeywordData.h"
#include "contentdb/HxDataBaseManager.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "imaging/XpTiffTagData.h"
#include "imaging/tests/Mp4TestUtil.h"
#include "imaging/tests/TiffTestUtil.h"
#include "testing/OrvContentDbFixture.h"
#include "viewer/FfContentsViewerController.h"
#include "viewer/tests/FfContentsViewerControllerTestSupport.h"

namespace viewer_library_test {

class FfContentsViewerLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(db_.App().CopyProgramFile("Strings.xml"));
        // The built movie plug-ins in the shared folder and the MP4 probe beside the program, as
        // installed: movies count as readable, and the probe tells the maker's MP4 kinds.
        ASSERT_TRUE(db_.App().LinkBuiltSharedFolder());
        ASSERT_TRUE(db_.App().CopyProgramFile("Mp4Probe.so"));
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
    // A camera's folder: a photo, a movie with the maker's profile box, a burst photo (its maker
    // note's flag) and a photo recorded with a movie of the same name.
    const std::string folder = db_.App().Root() + "/Pictures";
    const std::string photo = viewer_test::DatedJpeg(320, 240, "2024:05:01 10:00:00", 0);
    const std::string movie =
        OrvFixtureFile("mpeg4.mp4",
                       "ffmpeg -v error -f lavfi -i testsrc=size=64x48:rate=25 -t 1 -c:v mpeg4 "
                       "-brand VIVU -metadata creation_time=2024-05-01T10:00:00Z -f mp4 -y %OUT%");
    ASSERT_EQ(
        OrvRunForOutput("mkdir -p " + OrvShellQuote(folder) + " && cd " + OrvShellQuote(folder) +
                        " && cp " + OrvShellQuote(photo) + " IMG_0001.JPG && cp " +
                        OrvShellQuote(movie) + " MOV_0002.MP4 && cp " + OrvShellQuote(photo) +
                        " IMG_0004.JPG && cp " + OrvShellQuote(movie) + " IMG_0004.MP4 && echo ok"),
        "ok\n");
    for (const char* name : {"MOV_0002.MP4", "IMG_0004.MP4"}) {
        mp4_test::AppendProfile(folder + "/" + name, "mp4v");
    }
    const std::string burst = folder + "/IMG_0003.JPG";
    ASSERT_TRUE(tiff_test::MakeJpeg(burst, 320, 240));
    tiff_test::TiffBuilder tags(false);
    const int ifd0 = tags.AddIfd();
    const int exif = tags.AddIfd();
    const int maker = tags.AddIfd();
    tags.AddAscii(ifd0, 271, "KIVO");
    tags.AddPointer(ifd0, kXpTiffTagExifIfd, exif);
    tags.AddAscii(exif, 36867, "2024:05:01 10:00:03");
    tags.AddMakerNote(exif, maker);
    tags.SetPrefix(maker, tiff_test::MakerNoteHeader(0));
    tags.AddValues<uint8_t>(maker, 4096, 7, {1});
    tiff_test::WriteBytes(burst, tiff_test::SpliceExif(tiff_test::ReadBytes(burst), tags.Build()));

    // The content scanner reads the folder into the database, as an import does.
    (void)db_.Shell(
        "INSERT INTO KeywordList (KeywordID, DisplayName) VALUES (5, 'Pictures');"
        "INSERT INTO RegisteredFolders (FolderPath, KeywordID) VALUES ('" +
        folder + "', 5);");
    {
        HxDataBaseManager writer;
        ASSERT_TRUE(writer.Open(XpSharedPtr<IHxPathConverter>(), XpFromUtf8(db_.File()), nullptr));
        HxContentScanner scanner(&writer);
        std::list<HxDBContentData> records;
        ASSERT_TRUE(scanner.ReadFolderContents(XpFromUtf8(folder), records));
        ASSERT_EQ(records.size(), 4u);
        const HxDBCommandRef<HxDBSqlCommandSetContentList> insert =
            HxDBMakeCommand<HxDBSqlCommandSetContentList>(records, 5);
        ASSERT_TRUE(writer.ExecuteCommand(insert.Get(), false));
    }
    EXPECT_EQ(db_.Shell("SELECT ContentType FROM Content ORDER BY FullPath;"),
              std::to_string(kXpFileTypeJpegPicture) + " " + std::to_string(kXpFileTypeJpegBurst) +
                  " " + std::to_string(kXpFileTypeJpegTwinRec) + " " +
                  std::to_string(kXpFileTypeMp4Mpeg4));
    XpSharedPtr<BbContentsVector> contents;
    ASSERT_TRUE(db_.OpenAllContents(4, &contents));
    Open(contents);
    // The list's order is the library's; each content is found by its file's name.
    const auto indexOf = [&](const char* name) {
        for (size_t i = 0; i < contents->size(); ++i) {
            if (XpToUtf8((*contents)[i]->GetFilePath()) == folder + "/" + name) {
                return static_cast<int32_t>(i);
            }
        }
        return -1;
    };
    const struct {
        const char* name;
        XpFileType type;
        const char* told;
        int32_t state;
    } steps[] = {
        {"IMG_0001.JPG", kXpFileTypeJpegPicture, "20036:0 20035:0", 0x110},
        {"MOV_0002.MP4", kXpFileTypeMp4Mpeg4, "20040:MOV_0002.MP4 20041:MOV_0002.MP4", 0x220},
        {"IMG_0003.JPG", kXpFileTypeJpegBurst, "20036:0 20038:0", 0x2A0},
        {"IMG_0004.JPG", kXpFileTypeJpegTwinRec, "20036:0 20035:0", 0x150},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const int32_t index = indexOf(step.name);
        ASSERT_NE(index, -1);
        ASSERT_EQ(controller_->ShowContent(index, true, true, false), 0);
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
