// A browser with a view over the thumbnail style showing "hxdb:///AllContents/" of a content
// database (40 pictures that ffmpeg makes, rows written by the sqlite3 shell): the test drives the
// ticks itself, the frames stop once the animation has settled, and the settled frame is the same
// to the pixel (ImageMagick's compare) after a scroll away and back. Also the accessor's request
// to show an imported folder, addressed to the first browser. A folder of eight JPEG bombs
// (progressive files of a kilobyte claiming 16000 x 16000) shows eight broken cells, its reads
// within the process's memory bound (VmHWM of /proc/self/status).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbCore.h"
#include "browser/core/BbDatabaseAccessorTrevaneDB.h"
#include "browser/core/BbProperty.h"
#include "browser/core/browsers/BbBrowser.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/tests/BbViewTestSupport.h"
#include "contentdb/HxContentNotifications.h"
#include "host/qtdraw/HostDrawTesting.h"
#include "platform/XpSingleLock.h"
#include "testing/OrvContentDbFixture.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"

namespace {

using bbviewtest::NotificationLog;
using bbviewtest::PlugRecorder;
using bbviewtest::TestView;

constexpr int kCount = 40;
const XpRect kTop(0, 0, 800, 400);
const XpRect kScrolled(0, 450, 800, 850);

// 40 different test pictures of 640 x 480, p1.jpg to p40.jpg, made once per build tree.
std::string Pictures() {
    return OrvFixtureFolder("browser view pictures v1: ffmpeg testsrc 640x480, 40 frames\n",
                            {"ffmpeg"}, [](const std::string& folder) {
                                int status = 0;
                                OrvRunForOutput(
                                    "ffmpeg -v error -f lavfi -i testsrc=s=640x480:r=1 -frames:v " +
                                        std::to_string(kCount) + " -q:v 3 -y " +
                                        OrvShellQuote(folder + "/p%d.jpg"),
                                    &status);
                                return status == 0;
                            });
}

// Eight copies of a kilobyte progressive JPEG (cjpeg's file of a 64 x 64 picture) whose frame
// header Python then sets to 16000 x 16000, as the picture reader's hostile-file tests make it:
// bomb1.jpg to bomb8.jpg, made once per build tree.
constexpr int kBombs = 8;
constexpr char kClaimScript[] = R"(import sys
data = bytearray(open(sys.argv[1], 'rb').read())
i = 2
while data[i + 1] not in (0xC0, 0xC1, 0xC2):
    i += 2 + (data[i + 2] << 8 | data[i + 3])
data[i + 5:i + 9] = (16000).to_bytes(2, 'big') * 2
for path in sys.argv[2:]:
    open(path, 'wb').write(data)
)";

std::string Bombs() {
    return OrvFixtureFolder(
        "browser view bombs v1: cjpeg -progressive of 64x64, frame 16000x16000, 8 copies\n",
        {"convert", "cjpeg", "python3"}, [](const std::string& folder) {
            std::string copies;
            for (int i = 1; i <= kBombs; ++i) {
                copies += " " + OrvShellQuote(folder + "/bomb" + std::to_string(i) + ".jpg");
            }
            int status = 0;
            OrvRunForOutput(
                "convert -size 64x64 gradient:'#204060-#c0a080' ppm:- | "
                "cjpeg -progressive -outfile " +
                    OrvShellQuote(folder + "/small.jpg") + " && python3 -c " +
                    OrvShellQuote(kClaimScript) + " " + OrvShellQuote(folder + "/small.jpg") +
                    copies,
                &status);
            return status == 0;
        });
}

// A field of /proc/self/status ("VmHWM", "VmRSS") in bytes; -1 when it is missing.
int64_t StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stoll(line.substr(field.size() + 1)) * 1024;
        }
    }
    return -1;
}

class BrowserViewDbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HostDrawTesting::EnsureGuiApplication();
        ASSERT_TRUE(db_.Create());
        std::vector<std::string> rows;
        ASSERT_NO_FATAL_FAILURE(Rows(&rows));
        db_.InsertPictures(rows);
        ASSERT_TRUE(db_.OpenAllContents(rows.size(), &contents_));

        browser_ = FfGetApplication()->GetBrowserManager()->CreateBrowser();
        view_ = XfMakeSharedView<TestView>(BbUIViewKind::kContentsPane);
        browser_->SetView(view_);
        ASSERT_EQ(view_->CreateScreen(kTop.GetWidth(), kTop.GetHeight()), kXpOk);
    }
    void TearDown() override {
        if (browser_) {
            FfGetApplication()->GetBrowserManager()->RemoveBrowser(browser_.get());
        }
    }

    // The registered pictures' rows (OrvContentDbFixture::PictureRow).
    virtual void Rows(std::vector<std::string>* rows) {
        const std::string folder = Pictures();
        ASSERT_FALSE(folder.empty()) << "ffmpeg failed";
        for (int i = 1; i <= kCount; ++i) {
            rows->push_back(OrvContentDbFixture::PictureRow(
                i, folder + "/p" + std::to_string(i) + ".jpg", 640, 480));
        }
    }
    // Ticks at the scroll position, showing every frame, until a tick draws nothing; the frames.
    int TickUntilIdle(const PlugRecorder& plug, const XpRect& visible) {
        return bbviewtest::TickUntilIdle(*view_, plug, visible);
    }
    // Waits until the browser commands have drained (the worker has read the thumbnail of
    // every object in or near the view), then draws the settled frame again with them.
    void SettleWithThumbnails(PlugRecorder& plug, const XpRect& visible) {
        (void)TickUntilIdle(plug, visible);
        ASSERT_TRUE(BbGetCore()->GetCommandScheduler().WaitUntilDrained(std::chrono::seconds(60)))
            << "the thumbnail reads did not end";
        {
            XpSingleLock lock(&view_->GetLock());
            for (const XpSharedPtr<BbUIObject>& o :
                 view_->GetStyle()->GetLayer3()->GetChildVector()) {
                const auto* object = dynamic_cast<const BbUIObjectContents*>(o.get());
                ASSERT_NE(object, nullptr);
                ASSERT_EQ(object->GetContentsPointer()->GetThumbnailState(), 1);
            }
        }
        view_->SetNeedsLayout(true);
        EXPECT_EQ(TickUntilIdle(plug, visible), 1);
    }

    OrvContentDbFixture db_;
    XpSharedPtr<BbContentsVector> contents_;
    XpSharedPtr<BbBrowser> browser_;
    XpSharedPtr<TestView> view_;
};

TEST_F(BrowserViewDbTest, TheSettledFrameIsTheSameAfterAScrollAwayAndBack) {
    PlugRecorder plug(*view_);
    view_->SetContents(contents_);
    const BbSortSpec byName{kBbPropertyFileName, true};
    view_->SetSortSpec(&byName, nullptr);
    XpRect extent;
    XpRect scroll;
    view_->Arrange(kTop, kTop, extent, scroll, nullptr);
    EXPECT_GT(extent.GetHeight(), kScrolled.bottom) << "the list must reach past the scroll";
    EXPECT_GT(TickUntilIdle(plug, kTop), 1);
    EXPECT_TRUE(view_->IsSettled());
    SettleWithThumbnails(plug, kTop);
    ASSERT_TRUE(bbviewtest::WritePng(*view_->GetScreen().GetPixmap(), "browser-view-first.png"));

    SettleWithThumbnails(plug, kScrolled);
    ASSERT_TRUE(bbviewtest::WritePng(*view_->GetScreen().GetPixmap(), "browser-view-scrolled.png"));
    SettleWithThumbnails(plug, kTop);
    ASSERT_TRUE(bbviewtest::WritePng(*view_->GetScreen().GetPixmap(), "browser-view-back.png"));

    int status = -1;
    const std::string differing = OrvRunForOutput(
        "compare -metric AE browser-view-first.png browser-view-back.png null: 2>&1", &status);
    EXPECT_EQ(status, 0) << differing;
    EXPECT_EQ(differing, "0");
    // The scrolled frame shows something else.
    const std::string other = OrvRunForOutput(
        "compare -metric AE browser-view-first.png browser-view-scrolled.png null: 2>&1");
    EXPECT_NE(other, "0");
}

// The browser over a registered folder of eight JPEG bombs, each a kilobyte whose frame says
// 16000 x 16000: every cell's thumbnail read fails, so each shows a broken picture, and opening
// the folder raises the process's peak resident size (VmHWM, first reset to the resident size
// through clear_refs) by less than 64 MB, so that a program of 73 MB stays well under 150 MB.
// Each bomb's read used to cost 732 MB and end in a grey picture. The bound is on what the
// opening adds: run whole, or under another sanitizer, the program holds more before.
class BrowserViewBombTest : public BrowserViewDbTest {
  protected:
    void Rows(std::vector<std::string>* rows) override {
        const std::string folder = Bombs();
        ASSERT_FALSE(folder.empty()) << "the bombs could not be made";
        ASSERT_EQ(OrvRunTool("exiftool -s3 -ImageSize " + OrvShellQuote(folder + "/bomb1.jpg")),
                  "16000x16000");
        for (int i = 1; i <= kBombs; ++i) {
            rows->push_back(OrvContentDbFixture::PictureRow(
                i, folder + "/bomb" + std::to_string(i) + ".jpg", 16000, 16000));
        }
    }
};

TEST_F(BrowserViewBombTest, AFolderOfEightJpegBombsShowsBrokenCellsWithinItsMemory) {
    PlugRecorder plug(*view_);
    std::ofstream("/proc/self/clear_refs") << "5";
    const int64_t before = StatusBytes("VmRSS");
    view_->SetContents(contents_);
    XpRect extent;
    XpRect scroll;
    view_->Arrange(kTop, kTop, extent, scroll, nullptr);
    (void)TickUntilIdle(plug, kTop);
    ASSERT_TRUE(BbGetCore()->GetCommandScheduler().WaitUntilDrained(std::chrono::seconds(60)))
        << "the thumbnail reads did not end";
    const int64_t peak = StatusBytes("VmHWM");
    int cells = 0;
    {
        XpSingleLock lock(&view_->GetLock());
        for (const XpSharedPtr<BbUIObject>& o : view_->GetStyle()->GetLayer3()->GetChildVector()) {
            const auto* object = dynamic_cast<const BbUIObjectContents*>(o.get());
            ASSERT_NE(object, nullptr);
            BbContents* contents = object->GetContentsPointer();
            EXPECT_EQ(contents->GetThumbnailState(), -1) << XpToUtf8(contents->GetFilePathAt(0));
            EXPECT_FALSE(contents->GetThumbnail());
            ++cells;
        }
    }
    EXPECT_EQ(cells, kBombs);
    constexpr int64_t kMB = 1000 * 1000;
    ASSERT_GT(before, 0);
    EXPECT_LT(peak - before, 64 * kMB) << "peak resident size " << peak / kMB << " MB, "
                                       << before / kMB << " MB before the folder opened";
    RecordProperty("peak_resident_MB", std::to_string(peak / kMB));
    RecordProperty("resident_before_MB", std::to_string(before / kMB));
}

TEST_F(BrowserViewDbTest, TheImportedFolderIsShownInTheFirstBrowser) {
    NotificationLog log;
    XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), kHxIdImporterResultImported,
        XpSharedPtr<XfObject>(XpMakeShared<XfData<int32_t>>(12)), false, true)));
    const XpSharedPtr<BbBrowser> first = FfGetApplication()->GetBrowserManager()->GetFirstBrowser();
    ASSERT_EQ(first.get(), browser_.get());
    bool seen = false;
    for (int drain = 0; drain < 5 && !seen; ++drain) {
        for (const bbviewtest::Seen& s : log.Drain()) {
            if (s.id != kBbIdShowImportedFolder) {
                continue;
            }
            seen = true;
            EXPECT_EQ(s.document, static_cast<const XfDocument*>(first.get()));
            const XpSharedPtr<XfData<XpStringT>> location(s.data);
            ASSERT_TRUE(location);
            EXPECT_EQ(XpToUtf8(location->value), "hxdb:///Tag/12/");
        }
    }
    EXPECT_TRUE(seen);
}

TEST_F(BrowserViewDbTest, AStopRequestRaisesTheStopOfTheLocationsAccessor) {
    browser_->SetLocation(u"hxdb:///AllContents/");
    (void)db_.Accessor()->ClearDirty();
    // Whatever its document.
    (void)browser_->OnNotify(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), kHxIdCancelRequest,
        XpSharedPtr<XfObject>(), false, true)));
    EXPECT_TRUE(db_.Accessor()->IsDirty());
}

}  // namespace
