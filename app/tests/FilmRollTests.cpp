// The film roll's panel and strip under a test parent standing for the viewer dialog: the zoom
// scale and its edge cases, the stored zoom (written and read with the sqlite3 shell in the user
// hive), the mode the combo box and the slider set in the film-roll filter manager, the slider's
// re-zoom at most every 50 ms on virtual time, the band's five windows and its painting, the
// follow flag, and the seeks the strip posts to the parent (App(20), milliseconds), also over a
// real movie (ffmpeg makes it, ffprobe gives its duration, the content tasks register it with its
// scenes from the recorder's metadata that Python's plistlib writes).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/FilmRollView.h"
#include "app/FilmRollWnd.h"
#include "app/FilmRollZoom.h"
#include "app/tests/AppMainFramePlacement.h"
#include "app/tests/AppTopFrame.h"
#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbContents.h"
#include "browser/core/browsers/BbBrowser.h"
#include "browser/core/browsers/BbFilterManagerForFilmroll.h"
#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIStyleFilmroll.h"
#include "browser/view/BbUIViewFilmroll.h"
#include "contentdb/HxContentCmd.h"
#include "contentdb/HxContentCmdThread.h"
#include "contentdb/HxContentNotifications.h"
#include "framework/FfApplication.h"
#include "framework/IXfNotificationObserver.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "framework/XfObject.h"
#include "framework/XfRegistryKeys.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostClock.h"
#include "imaging/tests/Mp4TestUtil.h"
#include "platform/XpFileTypeCodes.h"
#include "platform/XpSingleLock.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvContentDbFixture.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"
#include "testing/OrvWaitUntil.h"

namespace {

using SeekMessage = std::pair<uintptr_t, intptr_t>;

// The viewer dialog's part: the seeks it hears.
class ViewerDialog final : public HostWindow {
  public:
    std::vector<SeekMessage> seeks;

  protected:
    intptr_t OnMessage(HostMessage& m) override {
        if (m.id == FilmRollView::kMsgSeek) {
            seeks.emplace_back(m.wParam, m.lParam);
            return 0;
        }
        return HostWindow::OnMessage(m);
    }
};

// The panel with its slider's scroll handler in reach, as the slider calls it.
class TestPanel final : public FilmRollWnd {
  public:
    using FilmRollWnd::OnCommand;
    using FilmRollWnd::OnHScroll;
};

TEST(FilmRollZoom, IntervalsPositionsAndStoredRatios) {
    const struct {
        double zoom;
        int32_t interval;
    } intervals[] = {{2.0, 60}, {0.5, 300}, {30.0, 5}, {1.0, 300}, {4.0, 30}, {11.2, 10}};
    for (const auto& c : intervals) {
        EXPECT_EQ(FilmRollIntervalForZoom(c.zoom), c.interval) << c.zoom;
    }
    const struct {
        int position;
        double zoom;
    } positions[] = {{0, 0.5}, {250, 1.25}, {500, 2.0}, {750, 16.0}, {1000, 30.0}};
    for (const auto& c : positions) {
        EXPECT_DOUBLE_EQ(FilmRollZoomForPosition(c.position), c.zoom) << c.position;
        EXPECT_EQ(FilmRollPositionForZoom(FilmRollZoomForPosition(c.position)), c.position)
            << c.position;
    }
    const struct {
        uint32_t stored;
        double zoom;
    } ratios[] = {{100000, 30.0}, {2000, 2.0}, {1, 0.5}, {0, 0.5}, {12345, 12.345}};
    for (const auto& c : ratios) {
        EXPECT_DOUBLE_EQ(FilmRollZoomOfStoredRatio(c.stored), c.zoom) << c.stored;
    }
    EXPECT_EQ(FilmRollStoredRatioOfZoom(2.0), 2000u);
    EXPECT_EQ(FilmRollStoredRatioOfZoom(12.3456), 12345u);
}

class FilmRollTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_NE(app_.Create(), nullptr);
        ASSERT_TRUE(apptest::ShowTopFrame(dialog_, driver_, {0, 0, 620, 240}));
    }
    void TearDown() override {
        panel_.reset();
        dialog_.Destroy();
        app_.Destroy();
        HostUiTest::TearDown();
    }
    void Open(int width = 600, int height = 200) {
        panel_ = std::make_unique<TestPanel>();
        ASSERT_TRUE(panel_->Create({0, 0, width, height}, &dialog_, 7));
        ASSERT_NE(panel_->Strip(), nullptr);
        driver_.Pump();
    }
    BbFilterManagerForFilmroll& Filter() const {
        return *FfGetApplication()->GetFilmrollFilterManager();
    }
    // A child's rectangle in the panel's client coordinates.
    HostRect InPanel(const HostWindow& child) const {
        const HostRect r = child.GetWindowRect();
        const HostPoint p = panel_->ScreenToClient({r.left, r.top});
        return {p.x, p.y, p.x + r.Width(), p.y + r.Height()};
    }
    // Writes the stored zoom ratio as the settings store keeps a DWORD (type 4, little-endian).
    void StoreRatio(uint32_t ratio) {
        {
            const XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(u"WindowPlacement"));
            ASSERT_TRUE(key);
        }
        char hex[9];
        std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", ratio & 0xFF, (ratio >> 8) & 0xFF,
                      (ratio >> 16) & 0xFF, ratio >> 24);
        int status = 0;
        (void)OrvSqliteShell(app_.UserHive(),
                             std::string(".timeout 5000\nINSERT OR REPLACE INTO value "
                                         "SELECT id, 'Filmroll_ZoomRatio', 'filmroll_zoomratio', "
                                         "4, X'") +
                                 hex + "' FROM key WHERE name = 'WindowPlacement';",
                             &status);
        ASSERT_EQ(status, 0);
    }

    FfTestApplication app_;
    ViewerDialog dialog_;
    HostTestDriver driver_;
    std::unique_ptr<TestPanel> panel_;
};

TEST_F(FilmRollTest, TheStoredZoomStartsTheStripAndItsZoomIsStoredAtTheEnd) {
    StoreRatio(100000);
    Open();
    EXPECT_DOUBLE_EQ(panel_->Strip()->GetZoom(), 30.0);
    EXPECT_EQ(panel_->ZoomSlider().GetPos(), 1000);
    panel_->ApplyZoom(2.0);
    EXPECT_EQ(panel_->ZoomSlider().GetPos(), 500);
    panel_->Destroy();
    EXPECT_EQ(apptest::PlacementValue(app_.UserHive(), "Filmroll_ZoomRatio"), 2000);
    // Nothing stored: 2.0.
    (void)OrvSqliteShell(app_.UserHive(), "DELETE FROM value WHERE name = 'Filmroll_ZoomRatio';");
    Open();
    EXPECT_DOUBLE_EQ(panel_->Strip()->GetZoom(), 2.0);
    EXPECT_EQ(panel_->ZoomSlider().GetPos(), 500);
}

TEST_F(FilmRollTest, TheCreatedPanelHoldsItsControlsAndAStripWithABrowserOfItsOwn) {
    Open();
    EXPECT_EQ(panel_->ModeCombo().GetCount(), 2);
    EXPECT_EQ(panel_->ModeCombo().GetItemText(0), u"By scene");
    EXPECT_EQ(panel_->ModeCombo().GetItemText(1), u"At intervals");
    EXPECT_EQ(panel_->FollowButton().GetText(), u"Follow playback");
    EXPECT_EQ(panel_->Label(), u"Show frames:");
    EXPECT_EQ(panel_->ZoomSlider().GetRangeMax(), 1000);
    EXPECT_EQ(panel_->ZoomSlider().GetThumbLength(), 20);
    EXPECT_EQ(InPanel(panel_->ZoomBitmap()).Width(), 16);
    EXPECT_EQ(InPanel(panel_->ZoomBitmap()).Height(), 16);
    // The committed mode (by scene at first) chose the combo's item.
    EXPECT_EQ(Filter().GetMode(), FilmRollWnd::kModeByScene);
    EXPECT_EQ(panel_->ModeCombo().GetCurSel(), 0);

    FilmRollView& strip = *panel_->Strip();
    const XpSharedPtr<BbBrowser> browser = strip.Browser();
    ASSERT_TRUE(browser);
    EXPECT_EQ(FfGetApplication()->GetBrowserManager()->FindBrowser(browser.get()), browser);
    EXPECT_EQ(browser->GetView().get(), static_cast<BbUIView*>(&strip.FilmrollView()));
    ASSERT_NE(strip.View().GetScreen().GetPixmap(), nullptr);
    EXPECT_EQ(strip.View().GetScreen().GetPixmap()->GetWidth(), 1920);
    EXPECT_EQ(strip.View().GetScreen().GetPixmap()->GetHeight(), FilmRollView::kBackBufferHeight);
    panel_->Destroy();
    // The strip's end removed its browser from the manager.
    EXPECT_FALSE(FfGetApplication()->GetBrowserManager()->FindBrowser(browser.get()));
    // So does the end of a strip whose window was never made.
    XpSharedPtr<BbBrowser> unused;
    {
        FilmRollView never;
        unused = never.Browser();
        EXPECT_TRUE(FfGetApplication()->GetBrowserManager()->FindBrowser(unused.get()));
    }
    EXPECT_FALSE(FfGetApplication()->GetBrowserManager()->FindBrowser(unused.get()));
}

TEST_F(FilmRollTest, TheComboAndTheZoomSetTheFilmrollMode) {
    Open();
    const struct {
        double zoom;
        int item;
        int32_t mode;
    } cases[] = {
        {0.5, 0, 0x10000},       {2.0, 0, 0x10000},      {30.0, 0, 0x10000},
        {0.5, 1, 0x20000 | 300}, {2.0, 1, 0x20000 | 60}, {30.0, 1, 0x20000 | 5},
    };
    for (const auto& c : cases) {
        panel_->ApplyZoom(c.zoom);
        panel_->ModeCombo().SetCurSel(c.item);
        panel_->OnCommand(FilmRollWnd::kIdMode, HostNotify::kSelChange, &panel_->ModeCombo());
        EXPECT_EQ(Filter().GetMode(), c.mode) << c.zoom << " " << c.item;
    }
    // In interval mode a zoom change takes the zoom's interval, keeping the mode's high bits.
    Filter().SetPendingMode(0x420000 | 60);
    Filter().Commit(false);
    panel_->ApplyZoom(0.5);
    EXPECT_EQ(Filter().GetMode(), 0x420000 | 300);
    // A zoom the slider already shows changes nothing; neither does a combo without a choice.
    panel_->ApplyZoom(0.5);
    panel_->ModeCombo().SetCurSel(-1);
    panel_->OnCommand(FilmRollWnd::kIdMode, HostNotify::kSelChange, &panel_->ModeCombo());
    EXPECT_EQ(Filter().GetMode(), 0x420000 | 300);
}

TEST_F(FilmRollTest, TheSliderSnapsToTheMiddleWhileTrackedAndReZoomsAtMostEvery50Ms) {
    Open();
    SfNonFocusSliderCtrl& slider = panel_->ZoomSlider();
    const struct {
        int position;
        HostScrollCode code;
        int after;
    } snaps[] = {
        {520, HostScrollCode::ThumbTrack, 500}, {460, HostScrollCode::ThumbTrack, 460},
        {539, HostScrollCode::ThumbTrack, 500}, {461, HostScrollCode::ThumbTrack, 500},
        {540, HostScrollCode::ThumbTrack, 540}, {520, HostScrollCode::ThumbPosition, 520},
        {520, HostScrollCode::EndScroll, 520},
    };
    for (const auto& s : snaps) {
        slider.SetPos(s.position);
        panel_->OnHScroll(s.code, s.position, &slider);
        EXPECT_EQ(slider.GetPos(), s.after) << s.position << " " << static_cast<int>(s.code);
        EXPECT_TRUE(panel_->IsSliderTimerRunning());
        driver_.AdvanceTime(FilmRollWnd::kSliderDelayMs);
        EXPECT_FALSE(panel_->IsSliderTimerRunning());
        EXPECT_DOUBLE_EQ(panel_->Strip()->GetZoom(), FilmRollZoomForPosition(s.after));
    }
    // Two seconds of continuous tracking, a move every 10 ms: at most one zoom per 50 ms.
    int zooms = 0;
    double last = panel_->Strip()->GetZoom();
    for (int step = 0; step < 200; ++step) {
        const int position = 550 + step * 2;
        slider.SetPos(position);
        panel_->OnHScroll(HostScrollCode::ThumbTrack, position, &slider);
        driver_.AdvanceTime(10);
        if (panel_->Strip()->GetZoom() != last) {
            last = panel_->Strip()->GetZoom();
            ++zooms;
        }
    }
    EXPECT_LE(zooms, 41);
    EXPECT_GE(zooms, 30);
}

TEST_F(FilmRollTest, TheBandLaysOutItsFiveWindowsInOneBatch) {
    Open();
    const int h = panel_->ControlHeight();
    const int comboTop = (FilmRollWnd::kBandHeight - h) / 2;
    for (const int width : {600, 1200}) {
        SCOPED_TRACE(width);
        panel_->Move({0, 0, width, 200});
        driver_.Pump();
        const FilmRollLayout l = panel_->ComputeLayout(panel_->GetClientRect());
        EXPECT_EQ(InPanel(panel_->ModeCombo()), l.combo);
        EXPECT_EQ(InPanel(panel_->ZoomSlider()), l.slider);
        EXPECT_EQ(InPanel(panel_->ZoomBitmap()), l.bitmap);
        EXPECT_EQ(InPanel(panel_->FollowButton()), l.follow);
        EXPECT_EQ(InPanel(*panel_->Strip()), l.strip);

        EXPECT_EQ(l.combo.left, panel_->LabelSize().cx + 16);
        EXPECT_EQ(l.combo.top, comboTop);
        EXPECT_EQ(l.slider, (HostRect{width - 164, 3, width - 4, 32}));
        EXPECT_EQ(l.bitmap, (HostRect{width - 182, 8, width - 166, 24}));
        EXPECT_EQ(l.follow.right, width - 190);
        EXPECT_GE(l.follow.Width(), 75 + 24);
        EXPECT_EQ(l.follow.top, comboTop);
        EXPECT_EQ(l.follow.Height(), h);
        EXPECT_EQ(l.strip, (HostRect{0, 32, width, 200}));
    }
}

TEST_F(FilmRollTest, TheBandIsAShadowLineOverTheButtonFaceWithTheLabel) {
    Open();
    const std::string dir = ::testing::TempDir() + "film-roll-band";
    (void)OrvRunForOutput("mkdir -p " + OrvShellQuote(dir));
    ASSERT_TRUE(driver_.GrabToFile(*panel_, dir + "/panel.png"));
    // The colours of a block of the grab as ImageMagick reads them: "count first-colour".
    const auto colours = [&](const HostRect& r) {
        return OrvRunForOutput("cd " + OrvShellQuote(dir) +
                               " && convert panel.png -alpha off -crop " +
                               std::to_string(r.Width()) + "x" + std::to_string(r.Height()) + "+" +
                               std::to_string(r.left) + "+" + std::to_string(r.top) +
                               " +repage -unique-colors -format '%w %[hex:p{0,0}]' info:");
    };
    const auto hex = [](HostSysColor c) {
        const XpColorRef ref = HostSysColors::Get(c);
        char text[8];
        std::snprintf(text, sizeof text, "%02X%02X%02X", ref & 0xFF, (ref >> 8) & 0xFF,
                      (ref >> 16) & 0xFF);
        return std::string(text);
    };
    ASSERT_NE(hex(HostSysColor::ButtonShadow), hex(HostSysColor::ButtonFace));
    const int width = panel_->GetClientRect().Width();
    EXPECT_EQ(colours({0, 0, width, 1}), "1 " + hex(HostSysColor::ButtonShadow));
    // Between the label and the combo box, and right of the slider: the face only.
    const FilmRollLayout l = panel_->ComputeLayout(panel_->GetClientRect());
    const int labelRight = 4 + panel_->LabelSize().cx;
    const int band = FilmRollWnd::kBandHeight;
    EXPECT_EQ(colours({labelRight, 1, l.combo.left, band}), "1 " + hex(HostSysColor::ButtonFace));
    EXPECT_EQ(colours({l.slider.right, 1, width, band}), "1 " + hex(HostSysColor::ButtonFace));
    EXPECT_EQ(colours({0, 1, 4, band}), "1 " + hex(HostSysColor::ButtonFace));
    // The label's text is drawn there.
    const std::string label = colours({4, 1, labelRight, band});
    EXPECT_GT(std::stoi(label.substr(0, label.find(' '))), 2) << label;
}

TEST_F(FilmRollTest, ScrollingClearsTheFollowFlagAndTheButtonSetsItAgain) {
    Open();
    FilmRollView& strip = *panel_->Strip();
    EXPECT_TRUE(strip.IsFollowing());
    driver_.Wheel(strip, {50, 50}, 1);
    EXPECT_FALSE(strip.IsFollowing());
    driver_.Click(panel_->FollowButton());
    EXPECT_TRUE(strip.IsFollowing());
    driver_.Wheel(strip, {50, 50}, -1);
    EXPECT_FALSE(strip.IsFollowing());
    strip.SetFollow();
    EXPECT_TRUE(strip.IsFollowing());
}

TEST_F(FilmRollTest, OnlyTheStripsOwnSeeksReachTheParentInMilliseconds) {
    Open();
    FilmRollView& strip = *panel_->Strip();
    const XpSharedPtr<BbBrowser> other = FfGetApplication()->GetBrowserManager()->CreateBrowser();
    const auto post = [](const XpSharedPtr<BbBrowser>& document, int32_t id,
                         XpSharedPtr<XfObject> sender, XpSharedPtr<XfObject> data) {
        XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
            XpSharedPtr<XfDocument>(document), std::move(sender), id, std::move(data), false,
            true)));
    };
    const auto time = [](double t) {
        return XpSharedPtr<XfObject>(XpMakeShared<XfData<double>>(t));
    };
    // Another browser's seek, a click whose object is gone, then the strip's own seeks.
    post(other, kBbUIFilmrollSeek, XpSharedPtr<XfObject>(), time(4.0));
    static int gone = 0;
    post(strip.Browser(), kBbUICommandContentsClicked,
         XpSharedPtr<XfObject>(XpMakeShared<XfPointer>(&gone)),
         XpSharedPtr<XfObject>(XpMakeShared<XfData<int32_t>>(0)));
    post(strip.Browser(), kBbUIFilmrollSeek, XpSharedPtr<XfObject>(), time(-3.5));
    post(strip.Browser(), kBbUIFilmrollSeek, XpSharedPtr<XfObject>(), time(12.3456));
    ASSERT_TRUE(driver_.PumpUntil([&] { return dialog_.seeks.size() >= 2; }));
    EXPECT_EQ(dialog_.seeks, (std::vector<SeekMessage>{{3500, 1}, {12345, 0}}));
    FfGetApplication()->GetBrowserManager()->RemoveBrowser(other.get());
}

// ---- A real movie --------------------------------------------------------------------------

// The scenes' start times the recorder's metadata names, seconds.
constexpr double kSceneStarts[] = {0, 6, 12, 18, 24};

// Counts the ends of folder registrations (a dispatcher thread tells it).
class RegistrationEnds final : public IXfNotificationObserver {
  public:
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override {
        if (notification && notification->GetId() == kHxIdFoldersAdded) {
            ++done;
        }
        return 0;
    }
    std::atomic<int> done{0};
};

// A 30 s movie that ffmpeg makes as the maker's recorders do (their brand and profile box) with
// the recorder's metadata beside it (Python's plistlib writes its duration and five scenes),
// registered by the content tasks as a user's folder is, and read through the core; movies
// count as readable through the built movie plug-in.
class FilmRollMovieTest : public HostUiTest {
  protected:
    static void SetUpTestSuite() {
        db_ = new OrvContentDbFixture;
        const std::string made =
            OrvFixtureFile("filmroll-testsrc30-vivu.mp4",
                           "ffmpeg -v error -f lavfi -i testsrc=size=640x360:rate=25 -t 30 "
                           "-c:v mpeg4 -brand VIVU -y %OUT%");
        ASSERT_FALSE(made.empty()) << "ffmpeg failed";
        const std::string folder = db_->App().HomeFolder() + "/Movies";
        movie_ = folder + "/M0001.mp4";
        ASSERT_EQ(OrvRunTool("mkdir -p " + OrvShellQuote(folder) + " && cp " + OrvShellQuote(made) +
                             " " + OrvShellQuote(movie_) + " && chmod u+w " +
                             OrvShellQuote(movie_) + " && echo ok"),
                  "ok");
        mp4_test::AppendProfile(movie_, "mp4v");
        duration_ = std::stod(OrvRunForOutput(
            "ffprobe -v error -show_entries format=duration -of csv=p=0 " + OrvShellQuote(movie_)));
        std::string scenes;
        for (size_t i = 0; i < std::size(kSceneStarts); ++i) {
            const double end = i + 1 < std::size(kSceneStarts) ? kSceneStarts[i + 1] : duration_;
            char scene[128];
            std::snprintf(scene, sizeof scene, "'1:2:%.16f:%.16f:%.16f:%d',", kSceneStarts[i], end,
                          kSceneStarts[i], static_cast<int>(i));
            scenes += scene;
        }
        ASSERT_EQ(
            OrvRunTool("python3 -c " + OrvShellQuote("import plistlib\n"
                                                     "plistlib.dump({'XMLFileType': 'ModdXML', "
                                                     "'MetaDataList': [{'Duration': " +
                                                     std::to_string(duration_) + ", 'VTList': [" +
                                                     scenes + "]}]}, open('" + folder +
                                                     "/M0001.modd', 'wb'))\nprint('ok')")),
            "ok");
        ASSERT_TRUE(db_->App().CopyProgramFile("Mp4Probe.so"));
        ASSERT_TRUE(db_->App().LinkBuiltSharedFolder());
        ASSERT_TRUE(db_->Create());
        ASSERT_TRUE(db_->Open());
        RegistrationEnds ends;
        FfGetApplication()->GetNotificationManager()->AddObserver(&ends);
        ASSERT_TRUE(HxStartContentCmdThread());
        XpSharedPtr<HxContentCmd> command =
            XpMakeShared<HxContentCmdAddRegisterFolder>(XpFromUtf8(folder));
        command->kind = HxContentCmdKind::kAddFolders;
        const bool posted = HxContentCmdThreadPost(command);
        const ::testing::AssertionResult ended =
            posted ? OrvWaitUntil([&] { return ends.done.load() > 0; }, "the registration's end",
                                  std::chrono::seconds(60))
                   : ::testing::AssertionFailure() << "the command was not taken";
        HxStopContentCmdThread();
        FfGetApplication()->GetNotificationManager()->RemoveObserver(&ends);
        ASSERT_TRUE(ended);
        // One movie (the metadata is its side file) with its five scenes.
        EXPECT_EQ(db_->Shell("SELECT ContentType, FullPath FROM Content;"),
                  std::to_string(kXpFileTypeMp4Mpeg4) + "|" + movie_);
        EXPECT_EQ(db_->Shell("SELECT group_concat(InTime, ' ') FROM (SELECT InTime FROM "
                             "VideoThumbnail ORDER BY InTime);"),
                  "0.0 6.0 12.0 18.0 24.0");
        ASSERT_TRUE(db_->OpenAllContents(1, &list_));
    }
    static void TearDownTestSuite() {
        list_.Reset();
        delete db_;
        db_ = nullptr;
    }
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_NE(db_, nullptr);
        ASSERT_TRUE(apptest::ShowTopFrame(dialog_, driver_, {0, 0, 820, 300}));
        panel_ = std::make_unique<FilmRollWnd>();
        ASSERT_TRUE(panel_->Create({0, 0, 800, 280}, &dialog_, 7));
        panel_->ApplyZoom(30.0);
        panel_->SetMovie((*list_)[0], 0.0, duration_);
        Settle();
    }
    void TearDown() override {
        panel_.reset();
        dialog_.Destroy();
        HostUiTest::TearDown();
    }
    FilmRollView& Strip() const { return *panel_->Strip(); }
    // Ticks on virtual time until the strip's frames stop.
    void Settle() {
        HostManualClock& clock = HostUiTestEnvironment::Clock();
        BbUIView& view = Strip().View();
        for (int tick = 0; tick < 600; ++tick) {
            ASSERT_TRUE(clock.WaitForSleepers(1, 5000));
            driver_.AdvanceTime(BaseView::kTickMs);
            driver_.Pump();
            if (tick > 3 && view.IsSettled() && !view.IsRedrawPending()) {
                return;
            }
        }
        FAIL() << "the strip never settled";
    }
    // The centre of a scene mark in the strip's client coordinates (the film-roll style places
    // its objects relative to the visible area).
    HostPoint SceneCentre(uint32_t index) const {
        const XpRect r = Strip().View().GetStyle()->GetRowObject(index)->GetRect();
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    static OrvContentDbFixture* db_;
    static std::string movie_;
    static double duration_;
    static XpSharedPtr<BbContentsVector> list_;
    ViewerDialog dialog_;
    HostTestDriver driver_;
    std::unique_ptr<FilmRollWnd> panel_;
};

OrvContentDbFixture* FilmRollMovieTest::db_ = nullptr;
std::string FilmRollMovieTest::movie_;
double FilmRollMovieTest::duration_ = 0;
XpSharedPtr<BbContentsVector> FilmRollMovieTest::list_;

// A click selects a scene mark (the film roll draws no selection) and seeks nowhere: the scene's
// command is the double click's, as in every view of the engine.
TEST_F(FilmRollMovieTest, AClickSelectsASceneMarkAndADoubleClickSeeksTheViewerToItsStart) {
    EXPECT_NEAR(duration_, 30.0, 0.1);
    ASSERT_EQ(Strip().View().GetStyle()->GetLayer1()->GetChildCount(), std::size(kSceneStarts));
    const auto selected = [&](uint32_t index) {
        XpSingleLock lock(&Strip().View().GetLock());
        return Strip().View().GetStyle()->GetRowObject(index)->IsSelected();
    };
    for (uint32_t i = 0; i < std::size(kSceneStarts); ++i) {
        SCOPED_TRACE(i);
        // The view follows the playing position to the scene.
        panel_->SetCurrentTime(kSceneStarts[i]);
        Settle();
        Settle();  // the scroll the cursor asked for, then its frames
        const HostPoint p = SceneCentre(i);
        ASSERT_TRUE(Strip().GetClientRect().Contains(p)) << p.x << "," << p.y;
        dialog_.seeks.clear();
        const uint32_t t = 10000 + 5000 * i;
        driver_.Press(Strip(), HostMouseButton::Left, p, HostModifiers::kLeftButton, t);
        driver_.Release(Strip(), HostMouseButton::Left, p, 0, t + 1);
        driver_.Pump();
        EXPECT_TRUE(selected(i));
        EXPECT_TRUE(dialog_.seeks.empty());
        // A second press within the double-click time.
        driver_.Press(Strip(), HostMouseButton::Left, p, HostModifiers::kLeftButton, t + 200);
        driver_.Release(Strip(), HostMouseButton::Left, p, 0, t + 201);
        ASSERT_TRUE(driver_.PumpUntil([&] { return !dialog_.seeks.empty(); }));
        const uintptr_t expected = static_cast<uintptr_t>(kSceneStarts[i] * 1000.0);
        ASSERT_EQ(dialog_.seeks.size(), 1u);
        EXPECT_EQ(dialog_.seeks[0], (SeekMessage{expected, 1}));
        EXPECT_LT(dialog_.seeks[0].first, static_cast<uintptr_t>(duration_ * 1000.0));
    }
}

TEST_F(FilmRollMovieTest, AfterAWheelNotchThePlayingPositionMovesNoViewUntilFollowIsPressed) {
    panel_->SetCurrentTime(12.0);
    Settle();
    EXPECT_TRUE(Strip().IsFollowing());
    driver_.Wheel(Strip(), {100, 100}, 1);
    EXPECT_FALSE(Strip().IsFollowing());
    Settle();
    const HostPoint scrolled = Strip().GetScrollPosition();
    panel_->SetCurrentTime(24.0);
    Settle();
    EXPECT_EQ(Strip().GetScrollPosition(), scrolled);
    driver_.Click(panel_->FollowButton());
    EXPECT_TRUE(Strip().IsFollowing());
    panel_->SetCurrentTime(24.5);
    Settle();
    EXPECT_NE(Strip().GetScrollPosition(), scrolled);
}

}  // namespace
