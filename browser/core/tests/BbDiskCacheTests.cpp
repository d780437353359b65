#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "browser/core/BbDiskCache.h"
#include "browser/core/tests/BbTestSupport.h"
#include "framework/tests/XfTestSupport.h"
#include "platform/XpAbstractFile.h"
#include "platform/XpFile.h"

namespace {

using bbtest::RunTool;

// A cache in the test's folder over picture files made there; entries are checked by djpeg.
class BbThumbnailDiskCacheTest : public ::testing::Test {
  protected:
    std::string Path(const std::string& name) const { return folder.Path() + "/" + name; }

    // A source file whose times the entries record.
    XpStringT Source(const std::string& name) {
        std::ofstream(Path(name)) << "picture";
        return XpFromUtf8(Path(name));
    }
    // A 24-bit picture: a smooth ramp, or noise that compresses badly.
    static XpSharedPtr<XpPixmapBase> Picture(int width, int height, bool noise) {
        XpSharedPtr<XpPixmapBase> pixmap = XpMakeShared<XpPixmapBgr24NoHandle>();
        EXPECT_EQ(pixmap->Create(width, height), kXpOk);
        std::mt19937 random(7);
        const XpPlaneBase* plane = pixmap->GetPlane(0);
        for (int y = 0; y < height; ++y) {
            uint8_t* row = plane->Row(y);
            for (int x = 0; x < width * 3; ++x) {
                row[x] = noise ? static_cast<uint8_t>(random())
                               : static_cast<uint8_t>((x / 3 + y) * 255 / (width + height));
            }
        }
        return pixmap;
    }
    // The bytes of the source's entry, written into a file for the outside tools.
    std::string DumpEntry(BbDiskCache& cache, const XpStringT& source) {
        XpSharedPtr<XpAbstractFile> entry = cache.Open(source, u"Thumbnail", true);
        if (!entry || entry->Open(kXpFileRead) != kXpOk) {
            return {};
        }
        std::string bytes(static_cast<size_t>(entry->GetSize()), '\0');
        int64_t read = 0;
        EXPECT_EQ(entry->Read(bytes.data(), entry->GetSize(), &read), kXpOk);
        (void)entry->Close();
        const std::string path = Path("entry.jpg");
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The first value of the luminance quantization table as djpeg reports it: 5 at quality
    // 85, larger at lower qualities.
    static int FirstQuantizer(const std::string& jpeg) {
        std::istringstream lines(RunTool("djpeg -verbose -verbose '" + jpeg + "' 2>&1 >/dev/null"));
        std::string line;
        while (std::getline(lines, line)) {
            if (line.find("Define Quantization Table 0") != std::string::npos &&
                std::getline(lines, line)) {
                return std::atoi(line.c_str());
            }
        }
        return -1;
    }

    // Writes the entry with the source file's own times, as the disk-cache chain does.
    static XpResult Write(BbDiskCache& cache, const XpStringT& source,
                          const XpSharedPtr<XpPixmapBase>& pixmap) {
        XpDateTime created, modified, accessed;
        EXPECT_EQ(XpFile(source).GetTimes(&created, &modified, &accessed), kXpOk);
        return cache.WriteThumbnail(source, pixmap, created, modified);
    }

    xftest::TempFolder folder;
};

TEST_F(BbThumbnailDiskCacheTest, StoresAFittedJpegAndReadsItBack) {
    BbDiskCache cache(XpFromUtf8(folder.Path()), u"Test", u"Cache", u"BrowserDiskCache",
                      {112, 112});
    const XpStringT source = Source("a.jpg");
    EXPECT_FALSE(cache.HasThumbnail(source));
    ASSERT_EQ(Write(cache, source, Picture(640, 480, false)), kXpOk);

    const std::string entry = DumpEntry(cache, source);
    ASSERT_FALSE(entry.empty());
    EXPECT_EQ(RunTool("djpeg -pnm '" + entry + "' | head -c 20 | sed -n 2p"), "112 84");
    EXPECT_EQ(FirstQuantizer(entry), 5);
    XpSharedPtr<XpPixmapBase> read = cache.ReadThumbnail(source);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetWidth(), 112);
    EXPECT_EQ(read->GetHeight(), 84);
}

TEST_F(BbThumbnailDiskCacheTest, NoisyThumbnailsStepTheQualityDownUntilTheyFit) {
    BbDiskCache cache(XpFromUtf8(folder.Path()), u"Test", u"Cache", u"BrowserDiskCache",
                      {112, 112});
    const XpStringT source = Source("noise.jpg");
    ASSERT_EQ(Write(cache, source, Picture(112, 112, true)), kXpOk);
    const std::string entry = DumpEntry(cache, source);
    ASSERT_FALSE(entry.empty());
    EXPECT_LE(std::ifstream(entry, std::ios::ate | std::ios::binary).tellg(), 4096);
    EXPECT_GT(FirstQuantizer(entry), 5);  // below quality 85
    EXPECT_EQ(RunTool("djpeg '" + entry + "' >/dev/null && echo ok"), "ok");
}

// A box so large that even the lowest quality does not fit: the write ends with the entry's
// capacity error instead of stepping on for ever, and leaves no entry that would look valid.
TEST_F(BbThumbnailDiskCacheTest, AThumbnailThatNeverFitsEndsWithoutAnEntry) {
    BbDiskCache cache(XpFromUtf8(folder.Path()), u"Test", u"Cache", u"BrowserDiskCache",
                      {640, 640});
    const XpStringT source = Source("huge.jpg");
    EXPECT_EQ(Write(cache, source, Picture(640, 640, true)), kXpErrDiskFull);
    EXPECT_FALSE(cache.HasThumbnail(source));
    EXPECT_FALSE(cache.ReadThumbnail(source));
}

TEST_F(BbThumbnailDiskCacheTest, AnExcludedPathIsIgnoredUntilItsThumbnailIsWrittenAgain) {
    BbDiskCache cache(XpFromUtf8(folder.Path()), u"Test", u"Cache", u"BrowserDiskCache",
                      {112, 112});
    const XpStringT source = Source("turned.jpg");
    ASSERT_EQ(Write(cache, source, Picture(80, 60, false)), kXpOk);
    cache.ExcludePath(source);
    EXPECT_TRUE(cache.HasExcludedPath(source));
    EXPECT_FALSE(cache.HasThumbnail(source));
    EXPECT_FALSE(cache.ReadThumbnail(source));

    ASSERT_EQ(Write(cache, source, Picture(60, 80, false)), kXpOk);
    EXPECT_FALSE(cache.HasExcludedPath(source));
    EXPECT_TRUE(cache.HasThumbnail(source));
    XpSharedPtr<XpPixmapBase> read = cache.ReadThumbnail(source);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetWidth(), 84);
    EXPECT_EQ(read->GetHeight(), 112);
}

}  // namespace
