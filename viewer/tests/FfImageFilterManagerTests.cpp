// The plug-in host over a program folder of its own: the four real plug-ins copied from the
// build's program folder and stand-in libraries (one without the export, two with one id, one
// writable by others, one a link to such a file). Which libraries were opened is told by the
// marker files their constructors write; the red-eye text changes the picture as the filter
// itself does; the filters said to write every pixel give the same result whatever the
// destination held.

#include "viewer/FfImageFilterManager.h"
#include "viewer/FfSharpnessFilter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "imaging/tests/PixmapTestUtil.h"
#include "platform/tests/XpTestEnvironment.h"
#include "plugins/filters/FxRedEye.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"
#include "viewer/FfApplyFilterText.h"
#include "viewer/FfContentsViewerController.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kRedEyeId = 0x45444552;  // "REDE"
constexpr int32_t kHlsId = 0x20534C48;     // "HLS "
constexpr int32_t kToneId = 0x454E4F54;    // "TONE"
constexpr int32_t kAutoId = 0x4F545541;    // "AUTO"
constexpr int32_t kSameId = 0x454D4153;    // "SAME", the id of two stand-ins

const char* const kRealPlugins[] = {"FxRedEye", "FxToneCurve", "FxHls", "FxAutoCorrect"};

class FfImageFilterManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : kRealPlugins) {
            Copy(built_ + "/" + name + ".so", name + std::string(".so"), 0755);
        }
        const std::string stubs = ORV_VIEWER_STUB_DIR;
        Copy(stubs + "/FxStubNoExport.so", "FxStubNoExport.so", 0644);
        Copy(stubs + "/FxStubFirst.so", "FxStubFirst.so", 0644);
        Copy(stubs + "/FxStubSecond.so", "FxStubSecond.so", 0644);
        // Code that anyone could have planted: writable by others, directly or behind a link.
        Copy(stubs + "/FxStubRecorder.so", "FxWritable.so", 0666);
        Copy(stubs + "/FxStubRecorder.so", "planted.so", 0666);
        fs::create_symlink(program_.Path("planted.so"), program_.Path("FxLinked.so"));
        // A folder named like a plug-in is passed over.
        fs::create_directory(program_.Path("FxFolder.so"));
    }

    void Copy(const std::string& from, const std::string& name, int mode) {
        const std::string to = program_.Path(name);
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        ASSERT_EQ(chmod(to.c_str(), static_cast<mode_t>(mode)), 0);
    }
    bool Marked(const std::string& marker) const { return fs::exists(markers_.Path(marker)); }

    const std::string built_ = std::getenv("ORV_PROGRAM_DIR");  // the build's program folder
    OrvTempFolder program_{"program"};
    OrvTempFolder markers_{"markers"};
    ScopedEnv programDir_{"ORV_PROGRAM_DIR", program_.Path().c_str()};
    ScopedEnv markerDir_{"ORV_STUB_MARKERS", markers_.Path().c_str()};
};

TEST_F(FfImageFilterManagerTest, LookupsFindTheLoadedFiltersInIdOrder) {
    FfImageFilterManager manager;
    EXPECT_FALSE(Marked("FxStubFirst.loaded"));  // nothing before the first lookup
    // The plug-ins and the host's own sharpness filter.
    ASSERT_EQ(manager.GetCount(), 6);
    const int32_t inIdOrder[] = {kHlsId,  kRedEyeId, kSameId,
                                 kToneId, kAutoId,   static_cast<int32_t>(kFfSharpnessFilterId)};
    for (int32_t i = 0; i < 6; ++i) {
        FxBase* filter = manager.GetAt(i);
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(static_cast<int32_t>(filter->GetId()), inIdOrder[i]);
        EXPECT_EQ(manager.FindById(inIdOrder[i]), filter);
    }
    EXPECT_EQ(manager.GetAt(6), nullptr);
    EXPECT_EQ(manager.GetAt(-1), nullptr);
    EXPECT_EQ(manager.FindByText("REDE NUM1 PT0.500000:0.250000;"), manager.FindById(kRedEyeId));
    EXPECT_EQ(manager.FindByText("HLS  HVAL0 SVAL10 LVAL0;"), manager.FindById(kHlsId));
    EXPECT_EQ(manager.FindByText("SHRP AMOUNT3;"), manager.FindById(0x50524853));
    for (const char* text : {static_cast<const char*>(nullptr), "", "RED"}) {
        EXPECT_EQ(manager.FindByText(text), nullptr) << (text != nullptr ? text : "null");
    }
}

TEST_F(FfImageFilterManagerTest, OnlyTrustedLibrariesAreOpenedAndTheLaterOfOneIdIsUsed) {
    {
        FfImageFilterManager manager;
        manager.LoadPlugins();
        // The library without the export was opened (and closed again); the writable one and
        // the link to a writable file never were.
        EXPECT_TRUE(Marked("FxStubNoExport.loaded"));
        EXPECT_FALSE(Marked("FxStubRecorder.loaded"));
        // Of the two objects with one id the earlier is deleted at once, the later is used.
        EXPECT_TRUE(Marked("FxStubFirst.deleted"));
        EXPECT_FALSE(Marked("FxStubSecond.deleted"));
        auto source = pixmap_test::MakeNoise<XpPixmapBgr24NoHandle>(7, 5, 3);
        auto destination = source->Clone();
        EXPECT_TRUE(FfApplyFilterText(manager, *source, destination.get(), u"SAME;"));
        EXPECT_EQ(pixmap_test::Px(*destination, 6, 4)[1],
                  static_cast<uint8_t>(~pixmap_test::Px(*source, 6, 4)[1]));
        EXPECT_TRUE(Marked("FxStubSecond.applied"));
        EXPECT_FALSE(Marked("FxStubFirst.applied"));
        // A second load does nothing.
        manager.LoadPlugins();
        EXPECT_EQ(manager.GetCount(), 6);
    }
    // The manager's end deletes its objects through their own destructors.
    EXPECT_TRUE(Marked("FxStubSecond.deleted"));
}

TEST_F(FfImageFilterManagerTest, TheRealPluginsExportOnlyCreateInstance) {
    for (const char* name : kRealPlugins) {
        const std::string listing = OrvRunForOutput(
            "nm -D --defined-only " + OrvShellQuote(program_.Path(name + std::string(".so"))));
        std::set<std::string> functions;
        std::istringstream lines(listing);
        std::string address, kind, symbol;
        while (lines >> address >> kind >> symbol) {
            if (kind == "T" || kind == "W" || kind == "i") {
                functions.insert(symbol);
            }
        }
        EXPECT_EQ(functions, std::set<std::string>{"CreateInstance"}) << name << "\n" << listing;
    }
}

// A grey face with a red pupil around (100, 40) of a 200 x 160 picture.
std::unique_ptr<XpPixmapBase> FaceWithRedPupil() {
    auto face = std::make_unique<XpPixmapBgr24NoHandle>();
    EXPECT_EQ(face->Create(200, 160), kXpOk);
    for (int y = 0; y < 160; ++y) {
        for (int x = 0; x < 200; ++x) {
            const bool pupil = (x - 100) * (x - 100) + (y - 40) * (y - 40) <= 36;
            uint8_t* bgr = pixmap_test::Px(*face, x, y);
            bgr[0] = pupil ? 30 : 80;
            bgr[1] = pupil ? 30 : 80;
            bgr[2] = pupil ? 200 : 80;
        }
    }
    return face;
}

TEST_F(FfImageFilterManagerTest, TheRedEyeTextRepairsThePupilAsTheFilterItselfDoes) {
    FfImageFilterManager manager;
    const std::unique_ptr<XpPixmapBase> face = FaceWithRedPupil();
    std::unique_ptr<XpPixmapBase> hosted = face->Clone();
    ASSERT_TRUE(FfApplyFilterText(manager, *face, hosted.get(), u"REDE NUM1 PT0.500000:0.250000;"));

    FxRedEye own;
    own.ParseParameterText("REDE NUM1 PT0.500000:0.250000;");
    std::unique_ptr<XpPixmapBase> expected = face->Clone();
    ASSERT_TRUE(
        own.Apply(200, 160, face->GetPixelMemory(), expected->GetPixelMemory(), kFxApplyFlags));
    EXPECT_EQ(std::memcmp(hosted->GetPixelMemory(), expected->GetPixelMemory(),
                          static_cast<size_t>(hosted->GetByteCount())),
              0);
    EXPECT_LT(pixmap_test::Px(*hosted, 100, 40)[2], 150);  // the pupil is no longer red
    EXPECT_EQ(pixmap_test::Px(*hosted, 10, 150)[2], 80);   // far away nothing changed
}

TEST_F(FfImageFilterManagerTest, TextsNoFilterTakesAndUnfitPicturesFail) {
    FfImageFilterManager manager;
    const std::unique_ptr<XpPixmapBase> face = FaceWithRedPupil();
    std::unique_ptr<XpPixmapBase> copy = face->Clone();
    for (const char16_t* text : {u"", u"RED", u"SAME FAIL;"}) {
        EXPECT_FALSE(FfApplyFilterText(manager, *face, copy.get(), text));
    }
    EXPECT_FALSE(FfApplyFilterText(manager, *face, nullptr, u"AUTO;"));
    XpPixmapBgr24NoHandle empty;
    EXPECT_FALSE(FfApplyFilterText(manager, *face, &empty, u"AUTO;"));
}

TEST_F(FfImageFilterManagerTest, TwoThreadsApplyingToOneFilterEachGetTheirOwnText) {
    FfImageFilterManager manager;
    const std::unique_ptr<XpPixmapBase> face = FaceWithRedPupil();
    const char16_t* const texts[] = {u"HLS  HVAL0 SVAL-100 LVAL0;", u"HLS  HVAL0 SVAL80 LVAL0;"};
    std::unique_ptr<XpPixmapBase> alone[2];
    for (int i = 0; i < 2; ++i) {
        alone[i] = face->Clone();
        ASSERT_TRUE(FfApplyFilterText(manager, *face, alone[i].get(), texts[i]));
    }
    ASSERT_NE(std::memcmp(alone[0]->GetPixelMemory(), alone[1]->GetPixelMemory(),
                          static_cast<size_t>(face->GetByteCount())),
              0);
    bool same[2] = {true, true};
    std::thread threads[2];
    for (int i = 0; i < 2; ++i) {
        threads[i] = std::thread([&, i] {
            for (int round = 0; round < 20 && same[i]; ++round) {
                std::unique_ptr<XpPixmapBase> result = face->Clone();
                same[i] = FfApplyFilterText(manager, *face, result.get(), texts[i]) &&
                          std::memcmp(result->GetPixelMemory(), alone[i]->GetPixelMemory(),
                                      static_cast<size_t>(face->GetByteCount())) == 0;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_TRUE(same[0]);
    EXPECT_TRUE(same[1]);
}

TEST_F(FfImageFilterManagerTest, FiltersThatWriteEveryPixelIgnoreWhatTheDestinationHeld) {
    FfImageFilterManager manager;
    const std::unique_ptr<XpPixmapBase> face = FaceWithRedPupil();
    XpToneCurve curves[3];
    ASSERT_TRUE(FfContentsViewerController::BuildBrightnessContrastCurves(curves, 0, 60, 0, 0));
    struct Case {
        XpStringT text;
        bool everyPixel;
    };
    const Case cases[] = {
        {FfContentsViewerController::MakeToneCurveText(curves, 3), true},
        {u"HLS  HVAL20 SVAL-30 LVAL10;", true},
        {u"AUTO;", true},
        {u"SHRP AMOUNT60;", true},
        {u"REDE NUM1 PT0.500000:0.250000;", false},
        {u"RED", false},
        {u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.ToMultiByte().GetCStr());
        EXPECT_EQ(FfFilterTextWritesEveryPixel(c.text), c.everyPixel);
        if (c.text.GetLength() < 4) {
            continue;
        }
        // Into a copy of the source, and into pictures of the size full of other values.
        std::unique_ptr<XpPixmapBase> fromCopy = face->Clone();
        ASSERT_TRUE(FfApplyFilterText(manager, *face, fromCopy.get(), c.text));
        bool sameFromAnything = true;
        for (const uint8_t fill : {uint8_t{0}, uint8_t{0xA5}}) {
            std::unique_ptr<XpPixmapBase> blank = face->CreateBlank();
            ASSERT_NE(blank, nullptr);
            std::memset(blank->GetPixelMemory(), fill, static_cast<size_t>(blank->GetByteCount()));
            ASSERT_TRUE(FfApplyFilterText(manager, *face, blank.get(), c.text));
            sameFromAnything =
                sameFromAnything && std::memcmp(blank->GetPixelMemory(), fromCopy->GetPixelMemory(),
                                                static_cast<size_t>(face->GetByteCount())) == 0;
        }
        EXPECT_EQ(sameFromAnything, c.everyPixel);
    }
}

}  // namespace
