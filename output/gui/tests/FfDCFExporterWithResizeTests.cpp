// The resizing export to camera media, run as the export command runs it (the job started by
// Export, the progress dialog following it to its end): a cut fills the box exactly and a fit
// keeps the aspect inside it, from landscape and portrait pictures of 4000 x 3000 (identify);
// the copies carry the writer's software text, the source's maker and shooting date (exiftool)
// and quality 96 (identify); a cancel stops before the next picture and still ends with 100 %
// and the end notification; a job that cannot start is reported and its code returned; the
// configuration's boxes and root; the thread procedure without an exporter.
#include "output/gui/FfDCFExporterWithResize.h"

#include <pthread.h>

#include <gtest/gtest.h>

#include "framework/XfStringsManager.h"
#include "output/gui/tests/FfDCFExporterTestSupport.h"
#include "platform/XpDCFRootDir.h"
#include "testing/OrvTempFolder.h"
#include "testing/OrvWaitUntil.h"
#include "ui/DlgProgress.h"
#include "ui/tests/UiTestSupport.h"

namespace {

using dcftest::Content;
using dcftest::MakeJpeg;
using dcftest::Names;
using dcftest::Q;

TEST(FfDCFExporterWithResizeConfigTest, KindsGiveTheirBoxesAndThePathItsRoot) {
    OrvTempFolder card;
    const struct {
        bool crop;
        int32_t kind;
        int32_t width;
        int32_t height;
    } cases[] = {{true, 0, 640, 480}, {false, 1, 1920, 1080}, {true, 7, 640, 480}};
    for (const auto& c : cases) {
        FfDCFExporterWithResizeConfig config(XpFromUtf8(card.Path()), c.crop, c.kind);
        XpPointTemplate<int32_t> size;
        config.GetSize(&size);
        EXPECT_EQ(size, XpPointTemplate<int32_t>(c.width, c.height)) << c.kind;
        EXPECT_EQ(config.GetWidth(), c.width);
        EXPECT_EQ(config.GetHeight(), c.height);
        EXPECT_EQ(config.IsCrop(), c.crop);
        ASSERT_TRUE(config.GetRootDir());
    }
    EXPECT_TRUE(std::filesystem::is_directory(card.Path("DCIM")));
    EXPECT_FALSE(FfDCFExporterWithResizeConfig(XpStringT(), true, 0).GetRootDir());
    EXPECT_EQ(FfDCFExporterWithResizeThreadProc(nullptr), static_cast<uint32_t>(kXpErrGeneral));
}

class FfDCFExporterWithResizeTest : public uitest::DialogTest {
  protected:
    static void SetUpTestSuite() {
        // Pictures shared by the cases, made once for the program run.
        sources_ = new OrvTempFolder;
        MakeJpeg(sources_->Path("IMG_0001.JPG"), 4000, 3000, true, "red");
        MakeJpeg(sources_->Path("IMG_0002.JPG"), 3000, 4000, true, "green");
        MakeJpeg(sources_->Path("IMG_0003.JPG"), 4000, 3000, true, "yellow");
    }
    static void TearDownTestSuite() {
        delete sources_;
        sources_ = nullptr;
    }
    static std::string Source(const std::string& name) { return sources_->Path(name); }

    // Export of the contents to the card as the export command does it.
    void Run(const std::vector<XpSharedPtr<BbContents>>& contents, bool crop, int32_t kind) {
        XpSharedPtr<FfDCFExporterWithResize> exporter = XfMakeSharedView<FfDCFExporterWithResize>();
        exporter->SetContents(contents);
        EXPECT_EQ(exporter->SetResizeConfig(XpMakeShared<FfDCFExporterWithResizeConfig>(
                      XpFromUtf8(card_.Path()), crop, kind)),
                  kXpOk);
        exporter->SetDestination(XpFromUtf8(card_.Path()));
        static constexpr XfProgressStep kStep{FfDCFExporter::kIdProgress, FfDCFExporter::kIdEnd,
                                              1.0};
        DlgProgress dialog(nullptr);
        dialog.SetTitleKey(FfDCFExporterWithResize::kResizeProgressTitleKey);
        dialog.SetSteps(&kStep, 1);
        dialog.SetCycleCount(1);
        driver_.WhenModal(DlgProgress::kTemplateId, [](HostDialog&) {});
        ASSERT_EQ(exporter->Export(), kXpOk);
        (void)dialog.DoModal();
        (void)driver_.DropModalAnswers(DlgProgress::kTemplateId);
    }
    std::string Written(const std::string& name) const {
        return card_.Path("DCIM/101MVDCF/" + name);
    }

    static OrvTempFolder* sources_;
    OrvTempFolder card_;
};

OrvTempFolder* FfDCFExporterWithResizeTest::sources_ = nullptr;

TEST_F(FfDCFExporterWithResizeTest, CutsFillTheBoxAndFitsKeepTheAspectWithTheTagsKept) {
    const struct {
        const char* source;
        bool crop;
        int32_t kind;
        const char* size;
    } cases[] = {
        {"IMG_0001.JPG", true, 0, "640 480"},  {"IMG_0002.JPG", true, 1, "1920 1080"},
        {"IMG_0001.JPG", false, 0, "640 480"}, {"IMG_0002.JPG", false, 0, "360 480"},
        {"IMG_0002.JPG", true, 0, "640 480"},  {"IMG_0001.JPG", true, 1, "1920 1080"},
    };
    int number = 0;
    for (const auto& c : cases) {
        auto recorder = XfMakeSharedView<dcftest::Recorder>();
        Run({Content(Source(c.source), true)}, c.crop, c.kind);
        char name[16];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", ++number);
        const std::string written = Q(Written(name));
        EXPECT_EQ(OrvRunTool("identify -format '%w %h' " + written), c.size)
            << c.source << " crop " << c.crop << " kind " << c.kind;
        EXPECT_EQ(OrvRunTool("exiftool -s3 -Software -Make -DateTimeOriginal " + written),
                  "Lumivane\nKivo\n2024:05:01 10:20:30");
        const int quality = std::atoi(OrvRunTool("identify -format %Q " + written).c_str());
        EXPECT_NEAR(quality, 96, 1);
        EXPECT_TRUE(recorder->Errors().empty());
    }
}

TEST_F(FfDCFExporterWithResizeTest, ACancelStopsBeforeTheNextPictureAndStillEnds) {
    auto recorder = XfMakeSharedView<dcftest::Recorder>(0);
    Run({Content(Source("IMG_0001.JPG"), true), Content(Source("IMG_0002.JPG"), true),
         Content(Source("IMG_0003.JPG"), true)},
        false, 1);
    EXPECT_EQ(Names(card_.Path("DCIM/101MVDCF")), std::vector<std::string>{"IMG_0001.JPG"});
    EXPECT_EQ(OrvRunTool("identify -format '%w %h' " + Q(Written("IMG_0001.JPG"))), "1440 1080");
    ASSERT_TRUE(OrvWaitUntil(
        [&] {
            const auto entries = recorder->Entries();
            return !entries.empty() && entries.back().id == FfDCFExporter::kIdEnd;
        },
        "the end notification"));
    const auto entries = recorder->Entries();
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[entries.size() - 2].percent, 100);
    EXPECT_EQ(entries.back().kind, kXfKindInternal);
    EXPECT_TRUE(recorder->Errors().empty());
}

// While it lives, every new thread of the process asks for a stack larger than the address
// space, so that no thread can be started; the previous default comes back after.
class NoThreadCanStart {
  public:
    NoThreadCanStart() {
        (void)pthread_getattr_default_np(&previous_);
        pthread_attr_t huge;
        (void)pthread_attr_init(&huge);
        (void)pthread_attr_setstacksize(&huge, size_t{1} << 50);
        (void)pthread_setattr_default_np(&huge);
        (void)pthread_attr_destroy(&huge);
    }
    ~NoThreadCanStart() {
        (void)pthread_setattr_default_np(&previous_);
        (void)pthread_attr_destroy(&previous_);
    }
    NoThreadCanStart(const NoThreadCanStart&) = delete;
    NoThreadCanStart& operator=(const NoThreadCanStart&) = delete;

  private:
    pthread_attr_t previous_;
};

TEST_F(FfDCFExporterWithResizeTest, AnExportThatCannotStartReportsItsCodeAndReturnsIt) {
    auto recorder = XfMakeSharedView<dcftest::Recorder>();
    XpSharedPtr<FfDCFExporterWithResize> exporter = XfMakeSharedView<FfDCFExporterWithResize>();
    exporter->SetContents({Content(Source("IMG_0001.JPG"), true)});
    ASSERT_EQ(exporter->SetResizeConfig(
                  XpMakeShared<FfDCFExporterWithResizeConfig>(XpFromUtf8(card_.Path()), true, 0)),
              kXpOk);
    exporter->SetDestination(XpFromUtf8(card_.Path()));
    XpResult result = kXpOk;
    {
        const NoThreadCanStart noThreads;
        result = exporter->Export();
    }
    // The caller shows no progress dialog after it: nothing else comes.
    EXPECT_EQ(result, kXpErrThread);
    ASSERT_EQ(recorder->Errors(), std::vector<XpStringT>{XfGetErrorString(kXpErrThread)});
    EXPECT_FALSE(recorder->Errors()[0].IsEmpty());
    for (const auto& e : recorder->Entries()) {
        EXPECT_NE(e.id, FfDCFExporter::kIdEnd);
    }
    EXPECT_EQ(Names(card_.Path("DCIM/101MVDCF")), std::vector<std::string>{});
}

}  // namespace
