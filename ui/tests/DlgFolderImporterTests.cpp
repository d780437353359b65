// The folder import window fed by real folder registrations on the content-command thread, on
// virtual time: pictures made by cjpeg, half of them given an EXIF thumbnail of another colour by
// exiftool, so that the shown picture tells which of the two the tick decoded. One entry every
// 100 ms, only the newest folder's files, hidden one second after the end; movies and TIFF
// pictures by name alone; closed by the user, hidden through the next registration; the
// gradient and frame as grabbed pixels; the position the sqlite3 shell reads after the window
// went, and the one it wrote placing the next window; the drag where the window system has no
// move of its own.
#include "ui/DlgFolderImporter.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "contentdb/HxContentCmd.h"
#include "contentdb/HxContentCmdKind.h"
#include "contentdb/HxContentCmdThread.h"
#include "contentdb/HxDataBaseManager.h"
#include "contentdb/tests/ContentDbTestSupport.h"
#include "contentdb/tests/ContentTaskTestSupport.h"
#include "framework/FfApplication.h"
#include "framework/IXfNotificationObserver.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "platform/XpPath.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"
#include "testing/OrvShellTools.h"
#include "ui/tests/UiTestSupport.h"

namespace folder_importer_test {

// Remembers whether the registration's completion came.
class DoneObserver final : public IXfNotificationObserver {
  public:
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override {
        std::lock_guard<std::mutex> held(lock_);
        if (notification->GetId() == kHxIdFoldersAdded) {
            ++done_;
        }
        return 0;
    }
    int Done() {
        std::lock_guard<std::mutex> held(lock_);
        return done_;
    }

  private:
    std::mutex lock_;
    int done_ = 0;
};

// A red 320 x 240 picture by cjpeg, and the same with a blue 160 x 120 EXIF thumbnail.
std::string RedPicture() {
    return OrvFixtureFile("red.jpg",
                          "convert -size 320x240 xc:red ppm:- | cjpeg -quality 90 "
                          "-outfile %OUT%");
}
std::string RedPictureWithBlueThumbnail() {
    const std::string blue =
        OrvFixtureFile("blue.jpg", "convert -size 160x120 xc:blue ppm:- | cjpeg -outfile %OUT%");
    if (blue.empty()) {
        return blue;
    }
    return OrvFixtureFile("thumbed.jpg",
                          "convert -size 320x240 xc:red ppm:- | cjpeg -quality 90 -outfile %OUT% "
                          "&& exiftool -q -overwrite_original " +
                              OrvShellWord("-ThumbnailImage<=" + blue) + " %OUT%");
}

class FolderImporterTest : public uitest::DialogTest {
  protected:
    // The MP4 probe makes the movie a content, as installed beside the program.
    FolderImporterTest() : uitest::DialogTest({"Strings.xml", "Mp4Probe.so"}) {}

    void SetUp() override {
        uitest::DialogTest::SetUp();
        root_ = app_.Root() + "/pictures";
        std::filesystem::create_directories(root_);
        db_ = FfGetApplication()->GetDataBaseManager();
        ASSERT_NE(db_, nullptr);
        ASSERT_TRUE(
            db_->Open(XpSharedPtr<IHxPathConverter>(XpMakeShared<contentdb_test::CardConverter>()),
                      XpFromUtf8(app_.Root() + "/hxdb.sd3"), nullptr));
        ASSERT_TRUE(HxStartContentCmdThread());
        FfGetApplication()->GetNotificationManager()->AddObserver(&done_);
        HostCreateParams p;
        p.rect = {100, 100, 700, 500};
        p.style = HostStyle::kOverlapped;
        p.text = u"Frame";
        ASSERT_TRUE(frame_.Create(p));
        driver_.Show(frame_);
    }
    void TearDown() override {
        window_.reset();
        frame_.Destroy();
        HxStopContentCmdThread();
        FfGetApplication()->GetNotificationManager()->RemoveObserver(&done_);
        HxSetPathConverter(XpSharedPtr<IHxPathConverter>());
        uitest::DialogTest::TearDown();
    }

    void MakeWindow() {
        window_ = std::make_unique<DlgFolderImporter>();
        ASSERT_TRUE(window_->Create(&frame_));
        driver_.Pump();
    }
    // `count` pictures in the folder below the root, every second one with a thumbnail
    // ("t" names, the others "p").
    std::string Pictures(const std::string& name, int count) {
        const std::string folder = root_ + "/" + name;
        std::filesystem::create_directories(folder);
        const std::string red = RedPicture();
        const std::string thumbed = RedPictureWithBlueThumbnail();
        EXPECT_FALSE(red.empty());
        EXPECT_FALSE(thumbed.empty());
        for (int i = 0; i < count; ++i) {
            char file[32];
            std::snprintf(file, sizeof file, "/%c%03d.jpg", i % 2 ? 't' : 'p', i);
            EXPECT_TRUE(OrvCopyFixture(i % 2 ? thumbed : red, folder + file));
        }
        return folder;
    }
    // Registers the folders on the content thread and pumps until it is done; virtual time stands.
    void Register(const std::vector<std::string>& folders) {
        std::vector<XpStringT> list;
        for (const std::string& folder : folders) {
            list.push_back(XpFromUtf8(folder));
        }
        const int before = done_.Done();
        XpSharedPtr<HxContentCmd> command = XpMakeShared<HxContentCmdAddRegisterFolder>(list);
        command->kind = HxContentCmdKind::kAddFolders;
        ASSERT_TRUE(HxContentCmdThreadPost(command));
        ASSERT_TRUE(driver_.PumpUntil([&] { return done_.Done() > before; }, 30000));
        driver_.Pump();
    }
    // The colour in the middle of the shown picture.
    QColor ShownMiddle() const {
        const XpPixmapBase* shown = window_->GetShownPicture();
        const XpPlaneBase* plane = shown != nullptr ? shown->GetPlane(0) : nullptr;
        if (plane == nullptr) {
            return QColor();
        }
        const uint8_t* pixel =
            plane->Row(plane->height / 2) + (plane->width / 2) * plane->GetBitsPerPixel() / 8;
        return QColor(pixel[2], pixel[1], pixel[0]);
    }

    std::string root_;
    HxDataBaseManager* db_ = nullptr;
    DoneObserver done_;
    HostWindow frame_;
    std::unique_ptr<DlgFolderImporter> window_;
};

TEST_F(FolderImporterTest, ShowsTheNewestFolderOneEntryEvery100MsAndHidesOneSecondAfterTheEnd) {
    const std::string older = Pictures("older", 60);
    const std::string newest = Pictures("newest", 40);
    ASSERT_NO_FATAL_FAILURE(MakeWindow());
    EXPECT_FALSE(window_->IsVisible());
    ASSERT_NO_FATAL_FAILURE(Register({older, newest}));
    EXPECT_EQ(contentdb_test::Sqlite3(app_.Root() + "/hxdb.sd3", "SELECT COUNT(*) FROM Content;"),
              "100\n");
    // The task has ended; only the last folder's files wait, nothing shown yet.
    ASSERT_TRUE(window_->IsVisible());
    EXPECT_TRUE(window_->IsActive());
    const size_t waiting = window_->GetQueuedCount();
    ASSERT_TRUE(waiting == 60 || waiting == 40) << waiting;
    const std::string last = waiting == 60 ? "older" : "newest";
    EXPECT_TRUE(window_->GetFileText().IsEmpty());

    std::set<std::string> names;
    for (int tick = 1; tick <= 9; ++tick) {
        driver_.AdvanceTime(DlgFolderImporter::kTickMs);
        ASSERT_EQ(window_->GetQueuedCount(), waiting - tick) << tick;
        const std::string name = XpToUtf8(window_->GetFileText());
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_EQ(XpToUtf8(window_->GetFolderText()), root_ + "/" + last);
        EXPECT_TRUE(std::filesystem::exists(root_ + "/" + last + "/" + name)) << name;
        // Blue from the EXIF thumbnail, else red from the reduced decode; fitted to 50 x 37.
        const XpPixmapBase* shown = window_->GetShownPicture();
        ASSERT_NE(shown, nullptr) << name;
        EXPECT_EQ(shown->GetWidth(), 50);
        EXPECT_EQ(shown->GetHeight(), 37);
        const QColor middle = ShownMiddle();
        if (name[0] == 't') {
            EXPECT_LT(middle.red(), 40) << name;
            EXPECT_GT(middle.blue(), 200) << name;
        } else {
            EXPECT_GT(middle.red(), 200) << name;
            EXPECT_LT(middle.blue(), 40) << name;
        }
        EXPECT_TRUE(window_->IsVisible()) << tick;
    }
    // One second after the end it hides and forgets what waits.
    driver_.AdvanceTime(DlgFolderImporter::kTickMs);
    EXPECT_FALSE(window_->IsVisible());
    EXPECT_FALSE(window_->IsActive());
    EXPECT_EQ(window_->GetQueuedCount(), 0u);
}

TEST_F(FolderImporterTest, MoviesAndTiffPicturesShowTheirNamesWithoutThumbnail) {
    const std::string folder = root_ + "/mixed";
    std::filesystem::create_directories(folder);
    ASSERT_NO_FATAL_FAILURE(contentdb_test::MakeMp4(folder + "/clip.mp4", "2009-06-01T10:00:00Z"));
    const std::string tiff = OrvFixtureFile("page.tif", "convert -size 64x48 xc:green %OUT%");
    ASSERT_FALSE(tiff.empty());
    ASSERT_TRUE(OrvCopyFixture(tiff, folder + "/page.tif"));
    ASSERT_NO_FATAL_FAILURE(MakeWindow());
    ASSERT_NO_FATAL_FAILURE(Register({folder}));
    ASSERT_EQ(window_->GetQueuedCount(), 2u);
    std::set<std::string> names;
    for (int tick = 0; tick < 2; ++tick) {
        driver_.AdvanceTime(DlgFolderImporter::kTickMs);
        names.insert(XpToUtf8(window_->GetFileText()));
        EXPECT_EQ(window_->GetShownPicture(), nullptr);
        EXPECT_EQ(XpToUtf8(window_->GetFolderText()), folder);
    }
    EXPECT_EQ(names, (std::set<std::string>{"clip.mp4", "page.tif"}));
}

TEST_F(FolderImporterTest, ClosedByItsButtonOrEscItStaysHiddenThroughLaterRegistrations) {
    for (const bool byButton : {true, false}) {
        SCOPED_TRACE(byButton ? "button" : "Esc");
        ASSERT_NO_FATAL_FAILURE(MakeWindow());
        const std::string folder = Pictures(byButton ? "first" : "second", 4);
        ASSERT_NO_FATAL_FAILURE(Register({folder}));
        ASSERT_TRUE(window_->IsVisible());
        HostWindow* close = window_->GetDlgItem(DlgFolderImporter::kIdClose);
        ASSERT_NE(close, nullptr);
        // The button sits at its natural size in the top-right corner, 4 pixels in.
        const HostRect c = window_->GetClientRect();
        const HostRect b = close->GetWindowRect();
        const HostPoint at = window_->ScreenToClient({b.left, b.top});
        EXPECT_EQ(b.Width(), 12);
        EXPECT_EQ(b.Height(), 12);
        EXPECT_EQ(at.x + b.Width(), c.right - DlgFolderImporter::kCloseMargin);
        EXPECT_EQ(at.y, DlgFolderImporter::kCloseMargin);
        if (byButton) {
            driver_.Click(*close);
        } else {
            driver_.Activate(*window_);
            driver_.Key(*window_, HostKey::Escape);
        }
        driver_.Pump();
        EXPECT_FALSE(window_->IsVisible());
        EXPECT_TRUE(window_->IsClosedByUser());
        driver_.AdvanceTime(DlgFolderImporter::kEndMs);
        ASSERT_NO_FATAL_FAILURE(Register({Pictures(byButton ? "third" : "fourth", 4)}));
        EXPECT_FALSE(window_->IsVisible());
        driver_.AdvanceTime(DlgFolderImporter::kTickMs);
        EXPECT_FALSE(window_->IsVisible());
        window_.reset();
    }
}

TEST_F(FolderImporterTest, PaintsAWhiteFrameAroundTheGradientRowByRow) {
    ASSERT_NO_FATAL_FAILURE(MakeWindow());
    ASSERT_NO_FATAL_FAILURE(Register({Pictures("painted", 2)}));
    driver_.AdvanceTime(DlgFolderImporter::kTickMs);
    const QImage image = driver_.Grab(*window_);
    const HostRect c = window_->GetClientRect();
    ASSERT_EQ(image.height(), c.Height());
    ASSERT_EQ(image.width(), c.Width());
    const int w = image.width();
    const int h = image.height();
    for (int x = 0; x < w; ++x) {
        EXPECT_EQ(image.pixelColor(x, 0), QColor(Qt::white)) << x;
        EXPECT_EQ(image.pixelColor(x, h - 1), QColor(Qt::white)) << x;
    }
    // Row i of the h - 2 inner rows: 38 + 90 i / (h - 3), truncated; on both inner edges, away
    // from the texts, the thumbnail and the button.
    for (int y = 1; y < h - 1; ++y) {
        EXPECT_EQ(image.pixelColor(0, y), QColor(Qt::white)) << y;
        EXPECT_EQ(image.pixelColor(w - 1, y), QColor(Qt::white)) << y;
        const int grey = 38 + (128 - 38) * (y - 1) / (h - 3);
        EXPECT_EQ(image.pixelColor(1, y), QColor(grey, grey, grey)) << y;
        EXPECT_EQ(image.pixelColor(w - 2, y), QColor(grey, grey, grey)) << y;
    }
    // The shown picture, centred in the thumbnail box.
    const HostRect t = window_->GetThumbnailRect();
    const QColor middle = image.pixelColor((t.left + t.right) / 2, (t.top + t.bottom) / 2);
    EXPECT_TRUE(middle.red() > 200 || middle.blue() > 200) << middle.name().toStdString();
}

TEST_F(FolderImporterTest, KeepsItsPositionBetweenRunsInTheUserHive) {
    // The first run: the bottom-right corner of the work area (the fake monitor's, above its
    // 40-pixel panel).
    ASSERT_NO_FATAL_FAILURE(MakeWindow());
    HostRect r = window_->GetWindowRect();
    EXPECT_EQ(r.right, 1920);
    EXPECT_EQ(r.bottom, 1040);
    const HostRect moved{300, 200, 300 + r.Width(), 200 + r.Height()};
    window_->Move(moved);
    window_.reset();
    const auto value = [&](const std::string& name) {
        return OrvSqliteShell(app_.UserHive(),
                              "SELECT hex(v.data) FROM value v JOIN key k ON v.key = k.id WHERE "
                              "k.folded = 'windowplacement' AND v.folded = '" +
                                  OrvFolded(name) + "';");
    };
    EXPECT_EQ(value("FolderImporter_Left"), OrvDwordHex(300) + "\n");
    EXPECT_EQ(value("FolderImporter_Top"), OrvDwordHex(200) + "\n");
    // The shell moves it; the next run opens there.
    const std::string key = uitest::kProgramKey + "/WindowPlacement";
    (void)OrvSqliteShell(
        app_.UserHive(),
        OrvRegistrySetValueSql(key, "FolderImporter_Left", 4, OrvDwordHex(640)) +
            OrvRegistrySetValueSql(key, "FolderImporter_Top", 4, OrvDwordHex(480)));
    ASSERT_NO_FATAL_FAILURE(MakeWindow());
    r = window_->GetWindowRect();
    EXPECT_EQ(r.left, 640);
    EXPECT_EQ(r.top, 480);
}

TEST_F(FolderImporterTest, ALeftPressOnTheBodyDragsTheWindow) {
    ASSERT_NO_FATAL_FAILURE(MakeWindow());
    ASSERT_NO_FATAL_FAILURE(Register({Pictures("dragged", 2)}));
    ASSERT_TRUE(window_->IsVisible());
    const HostRect before = window_->GetWindowRect();
    driver_.Press(*window_, HostMouseButton::Left, {2, 30});
    driver_.Move(*window_, {52, -10}, HostModifiers::kLeftButton);
    driver_.Release(*window_, HostMouseButton::Left, {2, 30});
    const HostRect after = window_->GetWindowRect();
    EXPECT_EQ(after.left, before.left + 50);
    EXPECT_EQ(after.top, before.top - 40);
}

}  // namespace folder_importer_test
