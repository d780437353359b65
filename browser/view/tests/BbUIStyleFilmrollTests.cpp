// The film roll over a ten-minute movie made by ffmpeg with five scenes, read from the content
// database through the movie plug-in: the duration as ffprobe reports it, the time arrangement's
// extent, cells and ruler labels at four zooms (the ticks found in the drawn picture), the scene
// arrangement, the cursor and the scenes under the displayed time, the seeks posted for points
// inside and outside the movie, and the empty film roll of an empty list.
#include "browser/view/BbUIStyleFilmroll.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>

#include "browser/view/BbBadgeManager.h"
#include "browser/view/BbHitTestStocker.h"
#include "browser/view/BbTextManager.h"
#include "browser/view/BbUIDrawVisitorFilmroll.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIScreen.h"
#include "browser/view/tests/BbUIStyleTestSupport.h"
#include "browser/view/tests/BbViewTestResources.h"
#include "browser/view/tests/BbViewTestSupport.h"
#include "framework/FfApplication.h"
#include "framework/IXfNotificationObserver.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "host/qtdraw/HostDrawTesting.h"
#include "platform/XpFileTypeCodes.h"
#include "testing/OrvContentDbFixture.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"
#include "testing/OrvWaitUntil.h"

namespace filmrolltest {

using bbstyletest::Text;

// The representative times of the scenes written into the database.
constexpr double kSceneTimes[] = {0, 100, 150, 300, 590};
// Each scene ends where the next one starts, and the last ends at the 600-second end of the movie,
// so every time from 0 up to 600 falls in exactly one scene. The cursor test relies on this when
// it expects a single marked scene.
constexpr double kSceneEnds[] = {100, 150, 300, 590, 600};

// Returns the path of the fixture movie: 600 seconds at 160x120 and five frames a second. An empty
// path means that making it failed, which Make() checks for.
std::string Movie() {
    return OrvFixtureFile("testsrc600.mp4",
                          "ffmpeg -v error -f lavfi -i testsrc=size=160x120:rate=5 -t 600 "
                          "-c:v mpeg4 -q:v 10 -y %OUT%");
}

// The seeks (31013) posted on the bus, once a marker posted after them has come through.
class Seeks {
  public:
    // Keeps the order of posting, which the seek test compares. A seek that carries no data still
    // adds an entry, 0.0, so the length of the result is the number of seeks seen.
    std::vector<double> Drain() {
        std::vector<double> seeks;
        for (const bbviewtest::Seen& seen : log_.Drain()) {
            if (seen.id == kBbUIFilmrollSeek) {
                const XpSharedPtr<XfData<double>> data(seen.data);
                seeks.push_back(data ? data->value : 0.0);
            }
        }
        return seeks;
    }

  private:
    bbviewtest::NotificationLog log_;
};

// The movie as the content database gives it: a Content row with ffprobe's duration and five
// VideoThumbnail rows, written with the sqlite3 shell and enumerated once per test program through
// the core's accessor. The movie counts as readable only through the built movie plug-in.
class FilmrollDb {
  public:
    // The order matters: the plug-in folder is linked before the database is created, and the rows
    // are written before it is opened and enumerated. Returns false as soon as a step leaves
    // nothing to test with; the EXPECT checks near the end record a failure but let it go on.
    bool Make() {
        movie_ = Movie();
        if (movie_.empty()) {
            ADD_FAILURE() << "ffmpeg failed";
            return false;
        }
        // Measured from the file instead of taken as 600, so the row in the database and the
        // duration given to the style agree with the real movie.
        duration_ = std::stod(OrvRunForOutput(
            "ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 " +
            OrvShellQuote(movie_)));
        if (!db_.App().LinkBuiltSharedFolder() || !db_.Create()) {
            ADD_FAILURE() << "no application over the build's movie plug-in";
            return false;
        }
        std::string scenes;
        for (size_t i = 0; i < std::size(kSceneTimes); ++i) {
            // Builds one row per scene, separated by commas, with the representative time equal to
            // the scene's start. The second row, for example, reads (2, 1, 2, 100.000000,
            // 150.000000, 100.000000, 1): the ids count from 1, FilmrollIndex from 0.
            scenes += std::string(scenes.empty() ? "" : ",") + "(" + std::to_string(i + 1) +
                      ", 1, 2, " + std::to_string(kSceneTimes[i]) + ", " +
                      std::to_string(kSceneEnds[i]) + ", " + std::to_string(kSceneTimes[i]) + ", " +
                      std::to_string(i) + ")";
        }
        (void)db_.Shell(
            "INSERT INTO Content (ContentID, ContentType, FullPath, FileSize, Width, Height, "
            "Duration) VALUES (1, " +
            std::to_string(kXpFileTypeMp4Mpeg4) + ", '" + movie_ + "', 1000, 160, 120, " +
            std::to_string(duration_) +
            ");\n"
            "INSERT INTO VideoThumbnail (ThumbnailID, ContentID, SceneType, InTime, OutTime, "
            "RepresentativeTime, FilmrollIndex) VALUES " +
            scenes + ";");
        if (!db_.Open()) {
            ADD_FAILURE() << "the database did not open";
            return false;
        }
        EXPECT_TRUE(db_.Accessor()->IsSupportedFileType(kXpFileTypeMp4Mpeg4));
        // Starts at -1 so that the 0 expected below can only have been written by the call.
        int32_t result = -1;
        EXPECT_EQ(db_.Children(u"hxdb:///AllContents/", &result), "1");
        EXPECT_EQ(result, 0);
        // The list holds one content, the movie. Its five scenes are not entries of this list;
        // they appear as children of the style's first layer once BuildTree has run.
        list_ = db_.Core()->FindContents(u"hxdb:///AllContents/")->GetChildren();
        return list_ && list_->size() == 1;
    }

    OrvContentDbFixture db_;
    std::string movie_;
    double duration_ = 0;
    XpSharedPtr<BbContentsVector> list_;
};

// The database is made once and shared by all tests of the suite, while each test gets its own
// style, so zoom, time and arrangement set in one test do not reach the next.
class FilmrollTest : public ::testing::Test {
  protected:
    // A failed Make() leaves db_ null. The ASSERT in SetUp then fails each test before its body
    // runs, instead of letting it work on a half-made database.
    static void SetUpTestSuite() {
        db_ = new FilmrollDb();
        if (!db_->Make()) {
            delete db_;
            db_ = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete db_;
        db_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(db_, nullptr);
        duration_ = db_->duration_;
        style_ = std::make_unique<BbUIStyleFilmroll>();
        style_->BuildTree(db_->list_);
        (void)style_->SetArrangeType(BbUIArrangeType::kFilmrollByTime);
        style_->PrepareArrange(true);
        style_->SetDuration(duration_);
    }
    // Destroys the style after each test, hence before TearDownTestSuite deletes the database its
    // contents came from.
    void TearDown() override { style_.reset(); }

    XpRect Arrange(int32_t width, int32_t height) {
        return bbstyletest::ArrangeIn(*style_, width, height);
    }
    // The scene of the row, its object made when the view is far from it.
    BbUIObject& Scene(uint32_t i) { return bbstyletest::Child(*style_, i); }

    static FilmrollDb* db_;
    double duration_ = 0;
    std::unique_ptr<BbUIStyleFilmroll> style_;
};

FilmrollDb* FilmrollTest::db_ = nullptr;

TEST_F(FilmrollTest, TheTimeAxisPlacesScenesAtTheirTimesWithLabelsSpacedByTheZoom) {
    EXPECT_NEAR(duration_, 600.0, 0.01);
    ASSERT_EQ(style_->GetLayer1()->GetChildCount(), std::size(kSceneTimes));
    // The zoom is in pixels per second, so the spacing in pixels is the interval in seconds times
    // the zoom: 15 seconds at zoom 10 are 150 pixels.
    const struct {
        double zoom;
        int32_t interval;
        int32_t spacing;
    } rows[] = {{1.0, 120, 120}, {4.0, 60, 240}, {10.0, 15, 150}, {25.0, 5, 125}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.zoom);
        style_->SetZoom(r.zoom);
        style_->SetCurrentTime(0);
        const XpRect extent = Arrange(800, 200);
        // Right edge of the last scene: its time in pixels, a margin of 8 and its width of 120.
        // The extent must hold both this scene and the whole movie. For 600 seconds at zoom 1 the
        // scene decides, 718 + 8 = 726 against 616; at zoom 25 the movie does, 15016 against
        // 14886.
        const int32_t last = static_cast<int32_t>(590 * r.zoom) + 8 + 120;
        EXPECT_EQ(extent.right, std::max(static_cast<int32_t>(r.zoom * duration_) + 16, last + 8));
        // The view is centred on the displayed time (0 s).
        const int32_t viewLeft = style_->GetViewRect().left;
        // Half of the 800-pixel width lies left of time 0, so the view may start before the movie
        // does.
        EXPECT_EQ(viewLeft, -400);
        const int32_t top = (200 - 92 - 11) / 2;
        for (uint32_t i = 0; i < std::size(kSceneTimes); ++i) {
            // Object rectangles are relative to the view, so its left edge is subtracted. At zoom
            // 1 the scene at 100 seconds lands at 100 + 8 + 400 = 508.
            const int32_t x = static_cast<int32_t>(kSceneTimes[i] * r.zoom) + 8 - viewLeft;
            EXPECT_EQ(Text(Scene(i).GetRect()), Text(XpRect(x, top, x + 120, top + 92))) << i;
        }
        EXPECT_EQ(BbUIDrawVisitorFilmroll::LabelInterval(r.zoom), r.interval);
        EXPECT_EQ(r.interval * r.zoom, r.spacing);
    }
    // The limits of the zoom: zero gives no interval. At 1e-9 a label spacing of just 100 pixels
    // would take 1e11 seconds, more than 32 bits hold, yet the result must stay positive.
    EXPECT_EQ(BbUIDrawVisitorFilmroll::LabelInterval(0.0), 0);
    EXPECT_GT(BbUIDrawVisitorFilmroll::LabelInterval(1e-9), 0);
}

TEST_F(FilmrollTest, TheRulerIsDrawnWithTicksOneIntervalApart) {
    HostDrawTesting::EnsureGuiApplication();
    BbHitTestStocker stocker;
    BbTextManager text(&stocker);
    BbBadgeManager badges(XpStringA(BbTestResourceFolder().c_str()).ToWide());
    style_->SetDrawResources({&text, &badges, &stocker});
    BbUIScreen screen;
    ASSERT_EQ(screen.Create(800, 200), kXpOk);
    screen.SetBackgroundColor(XpColor(0, 0, 0, 255));
    style_->SetZoom(1.0);
    style_->SetCurrentTime(120.0);
    (void)Arrange(800, 200);
    // Runs the animation to its end so that the picture shows the settled state; the limit of 100
    // frames keeps an animation that never ends from hanging the test.
    for (int frame = 0; frame < 100 && style_->StepAnimation(); ++frame) {
    }
    style_->DrawArranger(&screen);
    const XpPixmapBgr24& pixels = *screen.GetPixmap();
    const int32_t rulerLeft = style_->GetWidgetLayer()->GetChild(0)->GetRect().left;
    std::vector<int> ticks;
    // Scans one row, 8 pixels above the bottom, three bytes to a pixel, and takes each pixel of
    // exactly this grey as a tick.
    for (int x = 0; x < 800; ++x) {
        const uint8_t* p = pixels.GetPlane(0)->Row(200 - 8) + x * 3;
        if (p[0] == 179 && p[1] == 179 && p[2] == 179) {
            ticks.push_back(x);
        }
    }
    // Without enough ticks the loop below would have little or nothing to compare and would pass.
    // The loop starts at the second tick; the first is covered by its distance from it.
    ASSERT_GE(ticks.size(), 5u);
    for (size_t i = 1; i < ticks.size(); ++i) {
        EXPECT_EQ(ticks[i] - ticks[i - 1], 120) << i;
        EXPECT_EQ((ticks[i] - rulerLeft) % 120, 0) << i;
    }
    // The cursor's yellow line is centred 8.5 pixels right of the time's x.
    const int32_t x = static_cast<int32_t>(120.0) + 8 - style_->GetViewRect().left;
    // The bytes are in the order blue, green, red, so yellow shows in the last two and leaves the
    // first at 0.
    const uint8_t* line = pixels.GetPlane(0)->Row(150) + x * 3;
    // Yellow faded over the black background at 255: 0 + (255 * 255 >> 8).
    EXPECT_EQ(line[2], 254);
    EXPECT_EQ(line[1], 254);
    EXPECT_EQ(line[0], 0);
    // Optional: writes the picture to a PPM file for looking at, with the variable's value as the
    // start of the path. It does not affect the result.
    if (const char* keep = std::getenv("ORV_KEEP_SHEET")) {
        std::ofstream out(std::string(keep) + "-filmroll.ppm", std::ios::binary);
        out << "P6\n800 200\n255\n";
        for (int y = 0; y < 200; ++y) {
            for (int i = 0; i < 800; ++i) {
                const uint8_t* p = pixels.GetPlane(0)->Row(y) + i * 3;
                // PPM wants red first, so the pixmap's three bytes are reversed.
                const char rgb[3] = {static_cast<char>(p[2]), static_cast<char>(p[1]),
                                     static_cast<char>(p[0])};
                out.write(rgb, 3);
            }
        }
    }
}

TEST_F(FilmrollTest, TheCursorFollowsTheTimeAndMarksTheScenesUnderIt) {
    style_->SetCurrentTime(120.0);
    (void)Arrange(800, 200);
    const BbUIObject& cursor = *style_->GetWidgetLayer()->GetChild(1);
    const int32_t left = style_->GetViewRect().left;
    // The cursor is 11 pixels wide around its line: 123 to 134 has its middle at 128.5, which is
    // 120 + 8.5.
    EXPECT_EQ(Text(cursor.GetRect()), Text(XpRect(123 - left, 0, 134 - left, 185)));
    // One digit per scene in order, 1 where the flag is set, so a failure shows at once which
    // scenes are marked.
    const auto marked = [&] {
        std::string s;
        for (uint32_t i = 0; i < std::size(kSceneTimes); ++i) {
            s += Scene(i).TestFlags(BbUIArrangerFilmroll::kCurrentSceneFlag) ? '1' : '0';
        }
        return s;
    };
    EXPECT_EQ(marked(), "01000");
    style_->SetCurrentTime(450.0);
    // The first tick applies the new time and reports a change; the second finds nothing left to
    // do. No new Arrange is needed for the marks and the cursor to move.
    EXPECT_TRUE(style_->Tick(1));
    EXPECT_FALSE(style_->Tick(2));
    EXPECT_EQ(marked(), "00010");
    // Uses the left edge read before the time changed: the cursor moves to 450 + 8 - 5 = 453 while
    // the view stays where it was.
    EXPECT_EQ(cursor.GetRect().left, 453 - left);
}

TEST_F(FilmrollTest, SeeksArePostedOnlyForPointsInsideTheMovie) {
    Seeks seeks;
    (void)Arrange(800, 200);
    // With the margin of 8 removed, these points are at 0, 600 and 250 seconds. The first two lie
    // on the movie's ends and post nothing.
    style_->PostTimeAtPoint(XpPoint(8, 50), true);
    style_->PostTimeAtPoint(XpPoint(8 + 600, 50), true);
    style_->PostTimeAtPoint(XpPoint(8 + 250, 50), true);
    style_->BeginTimeCursorDrag(XpPoint(8 + 100, 50));
    style_->DragTimeCursor(XpPoint(8 + 120, 50));
    // While dragging the displayed time follows the mouse inside the movie only.
    EXPECT_DOUBLE_EQ(style_->GetDisplayedTime(), 120.0);
    style_->SetCurrentTime(33.0);
    // 700 seconds is past the end, so this drag posts nothing and the displayed time falls back to
    // the current time set just before.
    style_->DragTimeCursor(XpPoint(8 + 700, 50));
    EXPECT_DOUBLE_EQ(style_->GetDisplayedTime(), 33.0);
    style_->EndTimeCursorDrag(XpPoint(8 + 130, 50));
    EXPECT_FALSE(style_->IsDraggingTimeCursor());
    // Clicks and the end of a drag arrive as negative times, a move during the drag as a positive
    // one. Beginning the drag posts nothing.
    EXPECT_EQ(seeks.Drain(), (std::vector<double>{-250.0, 120.0, -130.0}));
}

TEST_F(FilmrollTest, TheSceneArrangementPutsScenesSideBySideWithoutRulerOrCursor) {
    ASSERT_TRUE(style_->SetArrangeType(BbUIArrangeType::kFilmrollByScene));
    const XpRect extent = Arrange(800, 200);
    const int32_t top = (200 - 92 - 11) / 2;
    for (uint32_t i = 0; i < std::size(kSceneTimes); ++i) {
        // Scenes follow each other every 128 pixels, 120 of width and a gap of 8, whatever their
        // times: the last one starts at 520 and ends at 640.
        const int32_t x = 8 + 128 * static_cast<int32_t>(i);
        EXPECT_EQ(Text(Scene(i).GetRect()), Text(XpRect(x, top, x + 120, top + 92))) << i;
    }
    EXPECT_EQ(extent.right, 8 + 128 * 4 + 120 + 8);
    // The ruler (child 0) and the cursor (child 1) stay in the widget layer and are only made
    // fully transparent.
    EXPECT_EQ(style_->GetWidgetLayer()->GetChild(0)->GetOpacity(), 0);
    EXPECT_EQ(style_->GetWidgetLayer()->GetChild(1)->GetOpacity(), 0);
}

TEST(FilmrollEmptyTest, AnEmptyListBuildsTheRulerAndCursorOnly) {
    BbUIStyleFilmroll style;
    style.BuildTree(XpMakeShared<BbContentsVector>());
    ASSERT_TRUE(style.IsReady());
    EXPECT_EQ(style.GetLayer1()->GetChildCount(), 0u);
    EXPECT_EQ(style.GetWidgetLayer()->GetChildCount(), 2u);
    // A null list is treated like an empty one, and building again replaces the ruler and cursor
    // instead of adding a second pair.
    style.BuildTree(XpSharedPtr<BbContentsVector>());
    EXPECT_EQ(style.GetWidgetLayer()->GetChildCount(), 2u);
    const XpRect extent = bbstyletest::ArrangeIn(style, 800, 200);
    // With no scenes and no duration set, only the two margins of 8 remain.
    EXPECT_EQ(extent.right, 16);
}

}  // namespace filmrolltest
