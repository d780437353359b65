// The TIFF reader against files made by ffmpeg and tiffcp: pixels equal to the source or to
// tiff2rgba's decode for every compression (JPEG included, in the right colour order), TIFF
// data at an offset in the stream, orientation, reduced reads with their progress, and the
// paths taken without libtiff.
#include "imaging/XpImageIoTiff.h"

#include <gtest/gtest.h>

#include <vector>

#include "imaging/tests/JpegTestUtil.h"

namespace {

using jpeg_test::BytesStream;
using jpeg_test::ExpectSamePixels;
using jpeg_test::ParsePpm;
using jpeg_test::Ppm;

class TiffTest : public jpeg_test::JpegTest {
  protected:
    void SetUp() override {
        JpegTest::SetUp();
        Pattern("src.ppm", 67, 45);
        Run("ffmpeg -v error -i " + Quoted("src.ppm") + " -compression_algo raw -y " +
            Quoted("plain.tif"));
        source_ = ParsePpm(folder_.ReadFile("src.ppm"));
    }
    // tiff2rgba's pixels of the file, through ffmpeg's reading of its uncompressed output.
    Ppm Tiff2Rgba(const std::string& name) {
        Run("tiff2rgba -c none " + Quoted(name) + " " + Quoted(name + ".rgba.tif"));
        return ParsePpm(Run("ffmpeg -v error -i " + Quoted(name + ".rgba.tif") +
                            " -f image2pipe -vcodec ppm -"));
    }

    Ppm source_;
};

class Progress : public XpImageIoProgressCallback {
  public:
    int OnProgress(int percent) override {
        seen.push_back(percent);
        return cancel ? 1 : 0;
    }
    std::vector<int> seen;
    bool cancel = false;
};

TEST_F(TiffTest, EveryCompressionDecodesToTheReferencePixels) {
    struct Case {
        const char* name;
        const char* tiffcp;  // options, or null for the ffmpeg file itself
        bool exact;          // equal to the source; else equal to tiff2rgba's decode
    };
    const Case cases[] = {
        {"plain.tif", nullptr, true},
        {"lzw.tif", "-c lzw", true},
        {"zip.tif", "-c zip -r 7", true},
        {"jpeg-ycbcr.tif", "-c jpeg -r 16", false},
        {"jpeg-rgb.tif", "-c jpeg:r -r 16", false},
    };
    for (const Case& c : cases) {
        if (c.tiffcp != nullptr) {
            Run(std::string("tiffcp ") + c.tiffcp + " " + Quoted("plain.tif") + " " +
                Quoted(c.name));
        }
        const Ppm reference = c.exact ? source_ : Tiff2Rgba(c.name);
        // At the start of the stream and after 100 bytes of something else.
        for (const int64_t offset : {int64_t{0}, int64_t{100}}) {
            BytesStream stream(std::string(static_cast<size_t>(offset), 'z') +
                               folder_.ReadFile(c.name));
            XpImageIoTiff reader;
            XpPointTemplate<int32_t> size;
            ASSERT_EQ(reader.GetImageSize(*stream, offset, &size), kXpOk) << c.name;
            EXPECT_EQ(size, XpPointTemplate<int32_t>(67, 45)) << c.name;
            auto pixmap = reader.ReadReducedPixmap(*stream, offset, 1, nullptr, true, true);
            ASSERT_NE(pixmap, nullptr) << c.name << " " << reader.GetResult();
            EXPECT_EQ(reader.GetResult(), kXpOk);
            ExpectSamePixels(*pixmap, reference,
                             std::string(c.name) + " at " + std::to_string(offset));
        }
    }
    // JPEG compression is lossy, yet tiff2rgba's picture stays close to the source: a
    // red-blue exchange in both would not pass.
    auto pixmap = XpImageIoTiff().ReadReducedPixmapFromPath(folder_.Wide("jpeg-ycbcr.tif"), 1,
                                                            nullptr, false, false);
    ASSERT_NE(pixmap, nullptr);
    EXPECT_LT(jpeg_test::MeanDifference(*pixmap, source_), 16.0);
}

TEST_F(TiffTest, OrientationSixIsTurnedUprightWhenAsked) {
    Run("cp " + Quoted("plain.tif") + " " + Quoted("o6.tif") + " && tiffset -s 274 6 " +
        Quoted("o6.tif"));
    XpImageIoTiff reader;
    XpPointTemplate<int32_t> size;
    ASSERT_EQ(reader.GetImageSizeFromPath(folder_.Wide("o6.tif"), &size), kXpOk);
    EXPECT_EQ(size, XpPointTemplate<int32_t>(45, 67));
    ASSERT_EQ(reader.GetStoredImageSizeFromPath(folder_.Wide("o6.tif"), &size), kXpOk);
    EXPECT_EQ(size, XpPointTemplate<int32_t>(67, 45));
    auto upright =
        reader.ReadReducedPixmapFromPath(folder_.Wide("o6.tif"), 1, nullptr, false, true);
    ASSERT_NE(upright, nullptr);
    ExpectSamePixels(*upright, jpeg_test::TurnRight(source_), "orientation 6");
}

TEST_F(TiffTest, ReducedReadsKeepEveryNthRowAndReportProgress) {
    struct Case {
        int width, height, scale, outWidth, outHeight;
        std::vector<int> progress;
    };
    const Case cases[] = {
        {1000, 1000, 4, 250, 250, {0, 25, 51, 76, 100}},
        {8, 600, 1, 8, 600, {0, 42, 85, 100}},
        {64, 10, 4, 16, 3, {0, 100}},
    };
    for (const Case& c : cases) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        Run("ffmpeg -v error -f lavfi -i color=c=0x204060:size=" + size +
            " -frames:v 1 -pix_fmt rgb24 -compression_algo lzw -y " + Quoted(size + ".tif"));
        XpImageIoTiff reader;
        Progress progress;
        auto pixmap = reader.ReadReducedPixmapFromPath(folder_.Wide(size + ".tif"), c.scale,
                                                       &progress, false, false);
        ASSERT_NE(pixmap, nullptr) << size;
        EXPECT_EQ(pixmap->GetWidth(), c.outWidth) << size;
        EXPECT_EQ(pixmap->GetHeight(), c.outHeight) << size;
        EXPECT_EQ(progress.seen, c.progress) << size;
        // The bottom row is the picture's own bottom row.
        const Ppm reference = ParsePpm(
            Run("ffmpeg -v error -i " + Quoted(size + ".tif") + " -f image2pipe -vcodec ppm -"));
        ASSERT_EQ(reference.height, c.height);
        const uint8_t* bgr = pixmap->GetPlane(0)->Row(pixmap->GetHeight() - 1);
        const uint8_t* rgb = reference.At(0, c.height - 1);
        EXPECT_EQ(bgr[0], rgb[2]);
        EXPECT_EQ(bgr[1], rgb[1]);
        EXPECT_EQ(bgr[2], rgb[0]);
    }
}

TEST_F(TiffTest, FailuresGiveTheirCodes) {
    const std::string bytes = folder_.ReadFile("plain.tif");
    BytesStream stream(bytes);
    XpImageIoTiff reader;

    EXPECT_EQ(reader.ReadReducedPixmap(*stream, 0, 3, nullptr, false, false), nullptr);
    EXPECT_EQ(reader.GetResult(), kXpErrRequestNotMet);

    Progress cancel;
    cancel.cancel = true;
    EXPECT_EQ(reader.ReadReducedPixmap(*stream, 0, 1, &cancel, false, false), nullptr);
    EXPECT_EQ(reader.GetResult(), kXpErrImageCancelled);

    // Without libtiff the size still comes from the system's own tag reader.
    XpTiffLibrarySetAvailable(false);
    EXPECT_EQ(reader.ReadReducedPixmap(*stream, 0, 1, nullptr, false, false), nullptr);
    EXPECT_EQ(reader.GetResult(), kXpErrImageEncode);
    XpPointTemplate<int32_t> size;
    EXPECT_EQ(reader.GetImageSize(*stream, 0, &size), kXpOk);
    XpTiffLibrarySetAvailable(true);

    // Not a TIFF: no tags, no pixels; a TIFF has no thumbnail of its own.
    BytesStream junk(std::string(64, 'x'));
    EXPECT_EQ(reader.GetImageSize(*junk, 0, &size), kXpErrImageDecode);
    EXPECT_EQ(reader.ReadReducedPixmap(*junk, 0, 1, nullptr, false, false), nullptr);
    EXPECT_EQ(reader.GetResult(), kXpErrImageEncode);
    EXPECT_EQ(reader.ReadThumbnail(*stream, 0), nullptr);
    EXPECT_EQ(reader.GetResult(), kXpOk);
}

}  // namespace
