// The viewer controller's editing: the texts of the filter tools (also in a German locale), the
// brightness and contrast curves, edits through the real plug-ins on pictures drawn by
// ImageMagick, commit, revert, the red-eye history, the host's sharpness filter and the
// rotation of a file through the real browser core, read back by exiftool; the date insert
// through a stand-in drawing.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser/core/BbCommand.h"
#include "browser/core/BbCore.h"
#include "imaging/XpPixmapBlit.h"
#include "imaging/XpPixmapTransform.h"
#include "output/FfDatePrintSettings.h"
#include "platform/XpDateTime.h"
#include "plugins/filters/FxToneCurve.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"
#include "testing/OrvWaitUntil.h"
#include "viewer/FfContentsViewerController.h"
#include "viewer/FfSharpnessFilter.h"
#include "viewer/tests/FfContentsViewerControllerTestSupport.h"

namespace viewer_editing_test {

using viewer_test::ViewerControllerTest;
using Point = XpPointTemplate<int32_t>;

constexpr int32_t kNotQueued = static_cast<int32_t>(0xC002);
constexpr int32_t kNoStep = static_cast<int32_t>(0xC401);

// A grey 640 x 480 picture with a red disc (220, 20, 20) of radius 10 at (320, 120), drawn by
// ImageMagick.
std::string RedDisc() {
    return OrvFixtureFile("reddisc.jpg",
                          "convert -size 640x480 xc:gray60 -fill 'rgb(220,20,20)' -draw "
                          "'circle 320,120 330,120' -type TrueColor -quality 95 %OUT%");
}

// A plain grey JPEG of the size.
std::string Grey(int width, int height) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    return OrvFixtureFile("grey" + size + ".jpg",
                          "convert -size " + size + " xc:gray60 -quality 90 %OUT%");
}

// The pixel's blue, green and red.
struct Bgr {
    int b, g, r;
};
Bgr PixelAt(const XpPixmapBase& pixmap, int x, int y) {
    const XpPlaneBase* plane = pixmap.GetPlane(0);
    const uint8_t* p = plane->Row(y) + 3 * x;
    return Bgr{p[0], p[1], p[2]};
}

class FfContentsViewerEditingTest : public ViewerControllerTest {
  protected:
    void SetUp() override {
        ViewerControllerTest::SetUp();
        for (const char* plugin : {"FxRedEye.so", "FxToneCurve.so", "FxHls.so"}) {
            ASSERT_TRUE(app_.CopyProgramFile(plugin)) << plugin;
        }
    }
    // Starts on the one picture and shows it (the quick picture first).
    void ShowPicture(const std::string& path, XpFileType type = kXpFileTypeJpegPicture) {
        ASSERT_EQ(controller_->Start(List({Content(path, type, "picture")})), 0);
        ASSERT_EQ(controller_->ShowContent(0, true, false, false), 0);
        ASSERT_EQ(DrainedText(), "20036:0 20035:0");
    }
    int32_t Activity() { return controller_->GetState() & kFfStateActivityMask; }

    OrvTempFolder folder_;
};

TEST_F(FfContentsViewerEditingTest, TheTextsOfTheToolsAreWrittenAsTheFiltersReadThem) {
    XpToneCurve curves[4];
    curves[3].AddPoint(XpToneCurve::Point(0.25, 0.75));
    const struct {
        XpStringT text;
        const char* expected;
    } cases[] = {
        {FfContentsViewerController::MakeRedEyeText(Point(320, 120), FfRect(0, 0, 640, 480)),
         "REDE NUM1 PT0.500000:0.250000;"},
        {FfContentsViewerController::MakeHlsText(0, -35, 0), "HLS  HVAL0 SVAL-35 LVAL0;"},
        {FfContentsViewerController::MakeSharpnessText(40), "SHRP AMOUNT40;"},
        {FfContentsViewerController::MakeToneCurveText(curves, 4),
         "TONE RCOUNT2 PT0.000000:0.000000 PT1.000000:1.000000 GCOUNT2 PT0.000000:0.000000 "
         "PT1.000000:1.000000 BCOUNT2 PT0.000000:0.000000 PT1.000000:1.000000 RGBCOUNT3 "
         "PT0.000000:0.000000 PT0.250000:0.750000 PT1.000000:1.000000;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XpToUtf8(c.text), c.expected);
    }
}

TEST_F(FfContentsViewerEditingTest, AGermanLocaleKeepsThePointInTheTexts) {
    // A locale whose decimal separator is a comma, when the system has one.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    }
    const std::string german = XpToUtf8(
        FfContentsViewerController::MakeRedEyeText(Point(320, 120), FfRect(0, 0, 640, 480)));
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(german, "REDE NUM1 PT0.500000:0.250000;");
}

// The test program started again under LC_ALL=de_DE.UTF-8, taking its whole locale from there
// (the decimal separator a comma): the text it writes keeps the point.
TEST(FfContentsViewerEditTexts, AProcessStartedInAGermanLocaleWritesThePoint) {
    if (const char* out = std::getenv("ORV_VIEWER_LOCALE_TEXT")) {
        // The started program: what it saw and wrote, for the test that started it.
        ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr);
        std::ofstream(out) << std::localeconv()->decimal_point << "\n"
                           << XpToUtf8(FfContentsViewerController::MakeRedEyeText(
                                  Point(320, 120), FfRect(0, 0, 640, 480)));
        return;
    }
    if (OrvRunForOutput("locale -a | grep -ix 'de_DE.utf-\\?8' | head -1").empty()) {
        GTEST_SKIP() << "locale -a lists no de_DE.UTF-8";
    }
    char program[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", program, sizeof program - 1), 0);
    OrvTempFolder folder;
    const std::string out = folder.Path("text");
    const ::testing::TestInfo* self = ::testing::UnitTest::GetInstance()->current_test_info();
    int status = -1;
    (void)OrvRunForOutput("LC_ALL=de_DE.UTF-8 ORV_VIEWER_LOCALE_TEXT=" + OrvShellQuote(out) + " " +
                              OrvShellQuote(program) + " --gtest_filter=" +
                              self->test_suite_name() + "." + self->name() + " >/dev/null 2>&1",
                          &status);
    ASSERT_EQ(status, 0);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), ",\nREDE NUM1 PT0.500000:0.250000;");
}

TEST_F(FfContentsViewerEditingTest, BrightnessAndContrastMoveTheFivePoints) {
    const struct {
        int32_t a, b, c, d;
        double p1x, p1y, p2x, p2y, p3x, p3y;
    } cases[] = {
        {0, 0, 0, 0, 0.2, 0.2, 0.5, 0.5, 0.8, 0.8},
        {0, 100, 0, 0, 0.151, 0.249, 0.4, 0.6, 0.751, 0.849},
        {0, 0, 0, 100, 0.3, 0.1, 0.5, 0.5, 0.7, 0.9},
        {0, 0, 0, -100, 0.1, 0.3, 0.5, 0.5, 0.9, 0.7},
    };
    EXPECT_FALSE(FfContentsViewerController::BuildBrightnessContrastCurves(nullptr, 0, 0, 0, 0));
    for (const auto& c : cases) {
        XpToneCurve curves[3];
        curves[1].AddPoint(XpToneCurve::Point(0.3, 0.9));  // an earlier shape is replaced
        ASSERT_TRUE(
            FfContentsViewerController::BuildBrightnessContrastCurves(curves, c.a, c.b, c.c, c.d));
        const double expected[5][2] = {
            {0, 0}, {c.p1x, c.p1y}, {c.p2x, c.p2y}, {c.p3x, c.p3y}, {1, 1}};
        for (const XpToneCurve& curve : curves) {
            ASSERT_EQ(curve.GetPointCount(), 5);
            for (int i = 0; i < 5; ++i) {
                EXPECT_NEAR(curve.GetPoint(i)->x, expected[i][0], 1e-9) << c.b << " " << c.d;
                EXPECT_NEAR(curve.GetPoint(i)->y, expected[i][1], 1e-9) << c.b << " " << c.d;
            }
        }
    }
}

TEST_F(FfContentsViewerEditingTest, ARedEyeClickRepairsThePupilAndItsStepsUndoAndRedo) {
    ShowPicture(RedDisc());
    const Bgr before = PixelAt(*controller_->GetCurrentPixmap(), 320, 120);
    ASSERT_GT(before.r, before.g + 100);
    EXPECT_FALSE(controller_->CanUndo());
    EXPECT_EQ(controller_->Undo(), kNoStep);

    // The call returns with the correction on screen.
    ASSERT_EQ(controller_->ReduceRedEye(Point(320, 120)), 0);
    EXPECT_EQ(Activity(), kFfStateEditing);
    EXPECT_EQ(DrainedText(), "20035:0");
    const Bgr repaired = PixelAt(*controller_->GetCurrentPixmap(), 320, 120);
    EXPECT_LE(repaired.r, std::max(repaired.g, repaired.b) + 20);
    const Bgr away = PixelAt(*controller_->GetCurrentPixmap(), 380, 120);
    const Bgr awayBefore = PixelAt(*controller_->GetKeeperForTesting().GetBase(), 380, 120);
    EXPECT_EQ(away.r, awayBefore.r);

    // A second click, then Undo, Undo, and a third Undo finds no step; Redo reapplies one.
    ASSERT_EQ(controller_->ReduceRedEye(Point(100, 100)), 0);
    EXPECT_EQ(DrainedText(), "20035:0");
    // The first repair stays beside the second.
    EXPECT_LE(PixelAt(*controller_->GetCurrentPixmap(), 320, 120).r, repaired.r + 2);
    EXPECT_TRUE(controller_->CanUndo());
    EXPECT_FALSE(controller_->CanRedo());
    EXPECT_EQ(controller_->Undo(), 0);
    EXPECT_EQ(controller_->Undo(), 0);
    EXPECT_EQ(controller_->Undo(), kNoStep);
    EXPECT_GT(PixelAt(*controller_->GetCurrentPixmap(), 320, 120).r, before.g + 100);
    EXPECT_TRUE(controller_->CanRedo());
    EXPECT_EQ(controller_->Redo(), 0);
    EXPECT_LE(PixelAt(*controller_->GetCurrentPixmap(), 320, 120).r, repaired.r + 2);

    // OK commits: editing stays on, the committed picture is the repaired one.
    controller_->CommitEdit();
    EXPECT_EQ(DrainedText(), "20035:0");
    EXPECT_EQ(Activity(), kFfStateEditing);
    EXPECT_TRUE(controller_->GetKeeperForTesting().HasEdited());
    EXPECT_LE(PixelAt(*controller_->GetCurrentPixmap(), 320, 120).r, repaired.r + 2);
    EXPECT_FALSE(controller_->CanUndo());
}

TEST_F(FfContentsViewerEditingTest, ToneCurveTwiceThenCancelLeavesEditingAndTheBasePicture) {
    ShowPicture(RedDisc());
    const XpSharedPtr<XpPixmapBase> base = controller_->GetCurrentPixmap();
    XpToneCurve curves[4];
    curves[3].AddPoint(XpToneCurve::Point(0.5, 0.8));
    ASSERT_EQ(controller_->SetToneCurve(curves, 4), 0);
    curves[3].AddPoint(XpToneCurve::Point(0.3, 0.6));
    ASSERT_EQ(controller_->SetToneCurve(curves, 4), 0);
    (void)Drained();
    EXPECT_EQ(Activity(), kFfStateEditing);
    EXPECT_GT(PixelAt(*controller_->GetCurrentPixmap(), 10, 10).g, PixelAt(*base, 10, 10).g + 20);

    controller_->RevertEdit();
    EXPECT_EQ(DrainedText(), "20035:0");
    EXPECT_EQ(Activity(), kFfStateShowing);
    EXPECT_EQ(controller_->GetCurrentPixmap().get(), base.get());
    EXPECT_EQ(controller_->SetToneCurve(nullptr, 4), kNotQueued);
}

TEST_F(FfContentsViewerEditingTest, ADragsStepsQueuedAtOnceEndInTheLastStepsPictureExactly) {
    const std::string path = OrvFixtureFile(
        "plasma1600.jpg", "convert -seed 7 -size 1600x1200 plasma:fractal -quality 90 %OUT%");
    ShowPicture(path);
    const XpSharedPtr<XpPixmapBase> base = controller_->GetCurrentPixmap();
    // Two drags: the first makes the preview while its later steps arrive, the second runs
    // over it.
    for (const int last : {40, -25}) {
        XpToneCurve curves[3];
        for (int step = 1; step <= std::abs(last); ++step) {
            ASSERT_TRUE(FfContentsViewerController::BuildBrightnessContrastCurves(
                curves, 0, (last > 0 ? step : -step) * 2, 0, 0));
            ASSERT_EQ(controller_->SetToneCurve(curves, 3), 0);
        }
        (void)Drained();
        std::unique_ptr<XpPixmapBase> expected = base->Clone();
        FxToneCurve filter;
        (void)filter.ParseParameterText(
            XpToUtf8(FfContentsViewerController::MakeToneCurveText(curves, 3)).c_str());
        ASSERT_TRUE(filter.Apply(base->GetWidth(), base->GetHeight(), base->GetPixelMemory(),
                                 expected->GetPixelMemory(), kFxApplyFlags));
        const XpSharedPtr<XpPixmapBase> shown = controller_->GetCurrentPixmap();
        ASSERT_NE(shown.get(), base.get());
        ASSERT_EQ(shown->GetByteCount(), base->GetByteCount());
        EXPECT_EQ(std::memcmp(shown->GetPixelMemory(), expected->GetPixelMemory(),
                              static_cast<size_t>(base->GetByteCount())),
                  0)
            << last;
    }
    controller_->RevertEdit();
    (void)Drained();
    EXPECT_EQ(controller_->GetCurrentPixmap().get(), base.get());
}

TEST_F(FfContentsViewerEditingTest, TheHostsSharpnessFilterBlendsBySharpnessAmount) {
    ShowPicture(RedDisc());
    const XpSharedPtr<XpPixmapBase> base = controller_->GetCurrentPixmap();
    XpPixmapBgr24NoHandle sharpened;
    ASSERT_TRUE(XpSucceeded(sharpened.Create(base->GetWidth(), base->GetHeight())));
    ASSERT_TRUE(XpSucceeded(XpPixmapSharpenInto(sharpened, *base)));
    // On the disc's rim the sharpening shows; the blend lies between by the amount.
    const int x = 330, y = 120;
    for (int amount : {0, 50, 100}) {
        ASSERT_EQ(controller_->SetSharpness(amount), 0);
        EXPECT_EQ(DrainedText(), "20035:0") << amount;
        const Bgr got = PixelAt(*controller_->GetCurrentPixmap(), x, y);
        const Bgr from = PixelAt(*base, x, y);
        const Bgr to = PixelAt(sharpened, x, y);
        EXPECT_NEAR(got.r, from.r + (to.r - from.r) * amount / 100.0, 1.0) << amount;
        EXPECT_NEAR(got.g, from.g + (to.g - from.g) * amount / 100.0, 1.0) << amount;
    }
    EXPECT_TRUE(Prompts().empty());

    FfSharpnessFilter filter;
    EXPECT_STREQ(filter.GetParameterText(), "SHRP AMOUNT0;");
    for (const char* bad : {"SHRP AMOUNT101;", "SHRP AMOUNTx;", "SHRP AMOUNT5"}) {
        (void)filter.ParseParameterText(bad);
        EXPECT_EQ(filter.GetAmount(), 0) << bad;
    }
}

TEST_F(FfContentsViewerEditingTest, TheColourToolPreviewsAReducedCopyAbove640By480) {
    const struct {
        int width, height, reducedWidth, reducedHeight;
    } cases[] = {{640, 480, 640, 480}, {641, 480, 400, 299}};
    for (const auto& c : cases) {
        NewController();
        ShowPicture(Grey(c.width, c.height));
        ASSERT_EQ(controller_->SetHls(0, 40), 0);
        // The quick preview first, then the full-size result.
        EXPECT_EQ(DrainedText(), "20037:0 20035:0");
        const XpSharedPtr<XpPixmapBase> reduced =
            controller_->GetKeeperForTesting().GetReducedSource();
        ASSERT_TRUE(reduced);
        EXPECT_EQ(reduced->GetWidth(), c.reducedWidth);
        EXPECT_EQ(reduced->GetHeight(), c.reducedHeight);
        EXPECT_EQ(controller_->GetCurrentPixmap()->GetWidth(), c.width);
    }
}

TEST_F(FfContentsViewerEditingTest, EditsOfAMovieAreNotQueued) {
    ASSERT_EQ(
        controller_->Start(List({Content(viewer_test::Movie("m.mp4", "2024-05-01T10:00:00.000000Z"),
                                         kXpFileTypeMp4, "movie")})),
        0);
    ASSERT_EQ(controller_->ShowContent(0, true, false, true), 0);
    (void)Drained();
    EXPECT_EQ(controller_->AutoCorrect(), kNotQueued);
    EXPECT_EQ(controller_->SetSharpness(10), kNotQueued);
    EXPECT_EQ(controller_->Trim(FfRect(0, 0, 10, 10), 0, true), kNotQueued);
    EXPECT_EQ(controller_->InsertDate(FfDatePrintSettings(), XpDateTime(2024, 5, 1, 10, 0, 0)),
              kNotQueued);
    EXPECT_EQ(controller_->GetState() & kFfStateEditing, 0);
    EXPECT_EQ(controller_->DiscardEdits(), 0);
}

// Stands in for the windows' date drawing: it records the form it was given and paints the
// lower-right 40 x 20 pixels white.
class EditingStampDrawer : public IFfContentsViewerDateDrawer {
  public:
    void DrawDate(XpPixmapBase& pixmap, const FfDatePrintSettings& settings,
                  const XpDateTime& /*date*/) override {
        forms.push_back(settings.formatIndex);
        XpPixmapFillRectBGR24(pixmap, pixmap.GetWidth() - 40, pixmap.GetHeight() - 20, 40, 20, 255,
                              255, 255);
    }
    std::vector<int32_t> forms;  // written on the command thread, read once it is idle
};

TEST_F(FfContentsViewerEditingTest, TheDateInsertStampsACopyOfTheSettingsThroughTheDrawer) {
    ShowPicture(RedDisc());
    const XpSharedPtr<XpPixmapBase> base = controller_->GetCurrentPixmap();
    FfDatePrintSettings settings;  // year, month and day at the lower right
    const XpDateTime date(2024, 5, 1, 10, 0, 0);
    // Without a drawer the command still reports, and the picture on screen stays.
    EXPECT_EQ(controller_->InsertDate(settings, date), 0);
    EXPECT_EQ(Activity(), kFfStateEditing);
    EXPECT_EQ(DrainedText(), "20052:0");
    EXPECT_EQ(controller_->GetCurrentPixmap().get(), base.get());

    const auto drawer = std::make_shared<EditingStampDrawer>();
    controller_->SetDateDrawer(drawer);
    settings.formatIndex = 3;
    EXPECT_EQ(controller_->InsertDate(settings, date), 0);
    settings.formatIndex = 0;  // the queued command holds its own copy
    EXPECT_EQ(DrainedText(), "20052:0");
    EXPECT_EQ(drawer->forms, std::vector<int32_t>{3});
    const XpSharedPtr<XpPixmapBase> stamped = controller_->GetCurrentPixmap();
    ASSERT_NE(stamped.get(), base.get());
    EXPECT_EQ(PixelAt(*stamped, 630, 470).r, 255);
    EXPECT_EQ(PixelAt(*stamped, 10, 10).r, PixelAt(*base, 10, 10).r);

    // OK keeps the stamp as the edit.
    controller_->CommitEdit();
    EXPECT_EQ(DrainedText(), "20035:0");
    EXPECT_EQ(controller_->GetCurrentPixmap().get(), stamped.get());
    EXPECT_TRUE(controller_->GetKeeperForTesting().IsModified());
}

// Sees the marks the test posts after its notifications: once a mark arrived, everything posted
// before it was delivered.
class SenderMarks : public BbContentsObserver {
  public:
    void OnContentsNotification(const BbContentsNotification* notification) override {
        if (notification->GetKind() == kBbNotifyProgress && notification->GetParam() == kMark) {
            ++marks;
        }
    }
    static constexpr int32_t kMark = 0x6D61726B;
    std::atomic<int> marks{0};
};

TEST_F(FfContentsViewerEditingTest, TheCoresNotificationsConfirmOrRefuseARotation) {
    SenderMarks senderMarks;
    FfGetApplication()->GetCore()->AddContentsObserver(&senderMarks);
    // What the core posts for a rotation of the content: its update (kind 9 of the rotate
    // command) confirms it unless the file was not found; the end (kind 7) wakes the command.
    const struct {
        bool updated;
        int32_t thumbnailState;
        int32_t endCode;
        const char* told;
        int32_t width;
    } cases[] = {
        {true, 0, kBbCodeEnd, "20044:0 20052:0", 48},
        {false, 0, kBbCodeFailed, "20044:5", 64},
        {true, -2, kBbCodeEnd, "20035:1 20044:5", 64},
    };
    for (const auto& c : cases) {
        NewController();
        ShowPicture(viewer_test::DatedJpeg(64, 48, "2024:05:01 10:00:00", 0));
        const XpSharedPtr<BbContents> content = controller_->GetCurrentContents();
        content->SetThumbnailState(c.thumbnailState);
        // The command clears the rotation's event just before it asks the core and waits: set
        // here, its clearing shows that what is posted from then on reaches the waiting command.
        controller_->GetRotationEvent().Set();
        ASSERT_EQ(controller_->Rotate(true), 0);
        ASSERT_TRUE(OrvWaitUntil([&] { return controller_->GetRotationEvent().IsNotSignaled(); },
                                 "the rotate command's wait"));
        BbContentsNotificationSender& sender =
            FfGetApplication()->GetCore()->GetNotificationSender();
        // What the core posts for the rotation: its begin, the update, its end.
        sender.Post(std::make_unique<BbContentsNotification>(
            kBbNotifyRotated, kBbCodeBegin, XpSharedPtr<BbContents>(), 1, XpStringT()));
        if (c.updated) {
            sender.Post(std::make_unique<BbContentsNotification>(
                kBbNotifyUpdated, kBbCodeDone, content, kBbCmdRotateImages, XpStringT()));
        }
        sender.Post(std::make_unique<BbContentsNotification>(
            kBbNotifyRotated, c.endCode, XpSharedPtr<BbContents>(), 1, XpStringT()));
        // The window's reports and the rotation's end come from two threads, so the order
        // between them is not fixed: each thing told, once, is what the window hears.
        std::istringstream wanted(c.told);
        const std::set<std::string> expected{std::istream_iterator<std::string>(wanted),
                                             std::istream_iterator<std::string>()};
        std::vector<viewer_test::Heard> heard;
        ASSERT_TRUE(OrvWaitUntil(
            [&] {
                for (const viewer_test::Heard& one : Drained()) {
                    heard.push_back(one);
                }
                return heard.size() >= expected.size();
            },
            "the rotation's end"));
        std::set<std::string> told;
        for (const viewer_test::Heard& each : heard) {
            told.insert(viewer_test::Describe({each}));
        }
        EXPECT_EQ(told, expected);
        EXPECT_EQ(heard.size(), expected.size());
        EXPECT_EQ(controller_->GetCurrentPixmap()->GetWidth(), c.width);
        EXPECT_EQ(controller_->GetImageRect().GetWidth(), c.width);
        // The reports still queued reach this controller, not the next case's.
        const int marks = senderMarks.marks.load();
        sender.Post(std::make_unique<BbContentsNotification>(kBbNotifyProgress, kBbCodeDone,
                                                             XpSharedPtr<BbContents>(),
                                                             SenderMarks::kMark, XpStringT()));
        ASSERT_TRUE(OrvWaitUntil([&] { return senderMarks.marks.load() > marks; }, "the mark"));
    }
    FfGetApplication()->GetCore()->RemoveContentsObserver(&senderMarks);
}

}  // namespace viewer_editing_test
