// The decode command on the command thread, on pictures made by cjpeg and ImageMagick: the
// quick and the full picture equal djpeg's 1/8 and full decodes, and the failures are reported
// for the index on screen only. A read held by the progress hook shows how showing another
// content cancels it, and that a pre-decode of the new index goes on.

#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "imaging/tests/JpegTestUtil.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"
#include "testing/OrvWaitUntil.h"
#include "viewer/tests/FfViewerCommandTestSupport.h"

namespace {

using viewer_test::Told;

constexpr int32_t kShown = 20041;  // the notification the controller asks for a full picture

// ffmpeg's test pattern of the size, encoded by cjpeg (made once per build tree).
std::string PatternJpeg(int width, int height) {
    return OrvFixtureFile("pattern" + std::to_string(width) + "x" + std::to_string(height) + ".jpg",
                          "ffmpeg -v error -f lavfi -i testsrc2=size=" + std::to_string(width) +
                              "x" + std::to_string(height) +
                              " -pix_fmt rgb24 -frames:v 1 -f image2pipe -c:v ppm - | cjpeg "
                              "-quality 90 > %OUT%");
}

jpeg_test::Ppm Djpeg(const std::string& path, const std::string& options) {
    return jpeg_test::ParsePpm(
        OrvRunForOutput("djpeg -rgb -ppm -dct int " + options + " " + OrvShellQuote(path)));
}

class FfContentsViewerDecodeCommandTest : public viewer_test::ViewerCommandTest {
  protected:
    void SetUp() override { ASSERT_FALSE(folder_.Path().empty()); }
    void Decode(int32_t index, const XpSharedPtr<BbContents>& content) {
        thread_.QueueDecode(keeper_.GetIndex(), index, kShown, content);
        thread_.WaitIdle();
    }
    OrvTempFolder folder_;
};

TEST_F(FfContentsViewerDecodeCommandTest, AJpegShowsItsEighthThenItsFullPictureAsDjpegDoes) {
    ASSERT_TRUE(thread_.Start());
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{4000, 3000}}) {
        SCOPED_TRACE(width);
        const std::string jpeg = PatternJpeg(width, height);
        ASSERT_FALSE(jpeg.empty());
        keeper_.SetIndex(width);
        const XpSharedPtr<BbContents> content = Content(jpeg, kXpFileTypeJpegPicture);
        Decode(width, content);

        const std::vector<Told> told = TakeTold();
        ASSERT_EQ(told.size(), 2u);
        EXPECT_EQ(told[0], std::pair(kFfNotifyQuickImage, 0));
        EXPECT_EQ(told[1], std::pair(kShown, 0));
        ASSERT_TRUE(told[0].base);
        jpeg_test::ExpectSamePixels(*told[0].base, Djpeg(jpeg, "-nosmooth -scale 1/8"), "eighth");
        jpeg_test::ExpectSamePixels(*keeper_.GetBase(), Djpeg(jpeg, ""), "full");
        EXPECT_EQ(keeper_.GetDecoded(width).get(), keeper_.GetBase().get());
    }
}

TEST_F(FfContentsViewerDecodeCommandTest, ATiffIsReadAtFullSizeWithoutAQuickPicture) {
    const std::string tiff = folder_.Path("t.tif");
    ASSERT_EQ(
        OrvRunForOutput("convert -size 300x200 xc:red " + OrvShellQuote(tiff) + " && echo ok"),
        "ok\n");
    ASSERT_TRUE(thread_.Start());
    keeper_.SetIndex(0);
    Decode(0, Content(tiff, kXpFileTypeTiff));
    const std::vector<Told> told = TakeTold();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::pair(kShown, 0));
    const XpSharedPtr<XpPixmapBase> base = keeper_.GetBase();
    ASSERT_TRUE(base);
    EXPECT_EQ(base->GetWidth(), 300);
    EXPECT_EQ(base->GetHeight(), 200);
    const uint8_t* bgr = base->GetPlane(0)->Row(100) + 150 * 3;
    EXPECT_EQ(std::vector<int>({bgr[0], bgr[1], bgr[2]}), std::vector<int>({0, 0, 255}));
}

TEST_F(FfContentsViewerDecodeCommandTest, FailuresOfThePictureOnScreenAreReported) {
    const std::string jpeg = PatternJpeg(640, 480);
    const std::string truncated = folder_.Path("truncated.jpg");
    ASSERT_EQ(OrvRunForOutput("head -c 400 " + OrvShellQuote(jpeg) + " > " +
                              OrvShellQuote(truncated) + " && echo ok"),
              "ok\n");
    const XpSharedPtr<XpPixmapBase> cached =
        XpSharedPtr<XpPixmapBase>(XpMakeShared<XpPixmapBgr24NoHandle>());
    ASSERT_EQ(cached->Create(80, 60), kXpOk);
    struct Case {
        const char* what;
        std::string path;
        XpFileType type;
        bool cachedLarge;
        std::vector<std::pair<int32_t, int32_t>> told;
    } const cases[] = {
        // Cut inside its headers: the 1/8 read fails, and no full read follows.
        {"truncated jpeg",
         truncated,
         kXpFileTypeJpegPicture,
         false,
         {{kFfNotifyDecodeComplete, 2}}},
        {"missing jpeg",
         folder_.Path("gone.jpg"),
         kXpFileTypeJpegPicture,
         false,
         {{kFfNotifyDecodeComplete, 2}}},
        {"missing jpeg with its large image",
         folder_.Path("gone.jpg"),
         kXpFileTypeJpegPicture,
         true,
         {{kFfNotifyQuickImage, 0}, {kFfNotifyDecodeComplete, 1}}},
        {"missing tiff",
         folder_.Path("gone.tif"),
         kXpFileTypeTiff,
         false,
         {{kFfNotifyDecodeComplete, 1}}},
    };
    ASSERT_TRUE(thread_.Start());
    int32_t index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        keeper_.SetIndex(++index);
        const XpSharedPtr<BbContents> content = Content(c.path, c.type);
        if (c.cachedLarge) {
            content->SetLargeImage(cached);
        }
        Decode(index, content);
        const std::vector<Told> told = TakeTold();
        ASSERT_EQ(told.size(), c.told.size());
        for (size_t k = 0; k < told.size(); ++k) {
            EXPECT_EQ(told[k], c.told[k]) << told[k];
        }
        EXPECT_FALSE(keeper_.IsDecoded(index));
        // The same failure of a pre-decode (another index than the one on screen) is silent.
        Decode(index + 100, Content(c.path, c.type));
        EXPECT_TRUE(TakeTold().empty());
    }
}

// The quick read runs beside the full one. A JPEG cut inside its headers fails both before any
// row is decoded; one cut halfway through its data decodes as far as the data goes at both
// scales, as djpeg decodes it.
TEST_F(FfContentsViewerDecodeCommandTest, ACutJpegFailsBothReadsOrDecodesAsFarAsItsData) {
    std::atomic<int> rows{0};
    thread_.SetProgressHookForTesting([&](int32_t, int) { rows.fetch_add(1); });
    ASSERT_TRUE(thread_.Start());
    const std::string jpeg = PatternJpeg(640, 480);
    const long size = std::stol(OrvRunForOutput("stat -c %s " + OrvShellQuote(jpeg)));
    const struct {
        const char* what;
        long bytes;
        bool decodes;
    } cases[] = {{"cut in its headers", 400, false}, {"cut in its data", size / 2, true}};
    int32_t index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string cut = folder_.Path("cut" + std::to_string(index) + ".jpg");
        ASSERT_EQ(OrvRunForOutput("head -c " + std::to_string(c.bytes) + " " + OrvShellQuote(jpeg) +
                                  " > " + OrvShellQuote(cut) + " && echo ok"),
                  "ok\n");
        keeper_.SetIndex(++index);
        rows.store(0);
        const XpSharedPtr<BbContents> content = Content(cut, kXpFileTypeJpegPicture);
        Decode(index, content);
        const std::vector<Told> told = TakeTold();
        if (!c.decodes) {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0], std::pair(kFfNotifyDecodeComplete, 2)) << told[0];
            EXPECT_EQ(rows.load(), 0);  // neither read decoded a row
            EXPECT_FALSE(content->GetLargeImage());
            EXPECT_FALSE(keeper_.IsDecoded(index));
            EXPECT_FALSE(keeper_.GetBase());
            continue;
        }
        ASSERT_EQ(told.size(), 2u);
        EXPECT_EQ(told[0], std::pair(kFfNotifyQuickImage, 0));
        EXPECT_EQ(told[1], std::pair(kShown, 0));
        ASSERT_TRUE(told[0].base);
        jpeg_test::ExpectSamePixels(*told[0].base, Djpeg(cut, "-nosmooth -scale 1/8"), "eighth");
        jpeg_test::ExpectSamePixels(*keeper_.GetBase(), Djpeg(cut, ""), "full");
        EXPECT_TRUE(keeper_.IsDecoded(index));
    }
}

TEST_F(FfContentsViewerDecodeCommandTest, APreDecodeIsKeptWithoutAReport) {
    ASSERT_TRUE(thread_.Start());
    keeper_.SetIndex(0);
    Decode(1, Content(PatternJpeg(640, 480), kXpFileTypeJpegPicture));
    EXPECT_TRUE(TakeTold().empty());
    EXPECT_FALSE(keeper_.GetBase());
    EXPECT_TRUE(keeper_.IsDecoded(1));
    // Decoding it again when it is shown finds it in the list and does nothing.
    keeper_.SetIndex(1);
    Decode(1, Content(PatternJpeg(640, 480), kXpFileTypeJpegPicture));
    EXPECT_TRUE(TakeTold().empty());
}

// A read held at its first progress call until the test lets it go.
class HeldRead : public FfContentsViewerDecodeCommandTest {
  protected:
    void SetUp() override {
        FfContentsViewerDecodeCommandTest::SetUp();
        thread_.SetProgressHookForTesting([this](int32_t index, int) {
            calls_[index & 1].fetch_add(1);
            if (calls_[index & 1].load() == 1) {
                held_.store(true);
                while (!released_.load()) {
                    std::this_thread::yield();
                }
            }
        });
        ASSERT_TRUE(thread_.Start());
        // A big picture whose large image is cached, so the full read is the first.
        large_ = XpSharedPtr<XpPixmapBase>(XpMakeShared<XpPixmapBgr24NoHandle>());
        ASSERT_EQ(large_->Create(500, 375), kXpOk);
    }
    XpSharedPtr<BbContents> Big() {
        auto content = Content(PatternJpeg(4000, 3000), kXpFileTypeJpegPicture);
        content->SetLargeImage(large_);
        return content;
    }
    void WaitHeld() {
        ASSERT_TRUE(OrvWaitUntil([this] { return held_.load(); }, "the read"));
    }
    void Release() { released_.store(true); }

    std::atomic<int> calls_[2] = {0, 0};
    std::atomic<bool> held_{false};
    std::atomic<bool> released_{false};
    XpSharedPtr<XpPixmapBase> large_;
};

TEST_F(HeldRead, ShowingAnotherContentStopsTheReadAtItsNextPoll) {
    keeper_.SetIndex(0);
    thread_.QueueDecode(0, 0, kShown, Big());
    WaitHeld();
    // What the controller does when the user steps on.
    keeper_.SetIndex(1);
    thread_.ClearQueue();
    thread_.CancelDecode(1);
    Release();
    thread_.WaitIdle();
    EXPECT_EQ(calls_[0].load(), 1);  // the poll that saw the cancel was the read's last
    const std::vector<Told> told = TakeTold();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::pair(kFfNotifyQuickImage, 0));  // before the step, for index 0
    EXPECT_FALSE(keeper_.IsDecoded(0));
}

TEST_F(HeldRead, APreDecodeOfTheIndexSteppedToGoesOnAndReportsIt) {
    keeper_.SetIndex(0);
    thread_.QueueDecode(0, 1, kShown, Big());
    WaitHeld();
    keeper_.SetIndex(1);
    thread_.CancelDecode(1);
    Release();
    thread_.WaitIdle();
    EXPECT_GT(calls_[1].load(), 1);
    const std::vector<Told> told = TakeTold();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::pair(kShown, 0));
    EXPECT_TRUE(keeper_.IsDecoded(1));
    EXPECT_EQ(keeper_.GetBase()->GetWidth(), 4000);
}

}  // namespace
