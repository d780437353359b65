/*
 * Checks the parts of image reading that do not belong to one format: turning by orientation,
 * conversion from Adobe RGB, and the calls that take a path. The first two work on small pixmaps
 * in memory, compared with coordinates stored in the pixels and with lcms2. The others make JPEG
 * and TIFF files with command-line tools, read or change them through the JPEG and TIFF readers,
 * and let ImageMagick or exiftool judge the outcome. Each of these tests writes its source files
 * first, since the later steps copy and tag them.
 */
#include "imaging/XpImageIo.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <unistd.h>

#include <algorithm>
#include <string>

#include "imaging/XpImageIoJpeg.h"
#include "imaging/XpImageIoTiff.h"
#include "imaging/tests/JpegTestUtil.h"

namespace {

// A 3 x 2 pixmap whose pixel (x, y) holds the bytes x, y, 7.
std::unique_ptr<XpPixmapBase> Numbered() {
    auto pixmap = std::make_unique<XpPixmapBgr24NoHandle>();
    // An ASSERT macro returns without a value, so it cannot be used in a function that returns a
    // pixmap; EXPECT records the failure and goes on.
    EXPECT_EQ(pixmap->Create(3, 2), kXpOk);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            uint8_t* p = pixmap->GetPlane(0)->Row(y) + x * 3;
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = 7;
        }
    }
    return pixmap;
}

// Gives ReadThumbnail an empty body so that the functions of the base class can be called without
// a file format behind them.
class Reader : public XpImageIo {
  public:
    std::unique_ptr<XpPixmapBase> ReadThumbnail(XpAbstractFile&, int64_t) override {
        return nullptr;
    }
};

TEST(XpImageIo, ApplyOrientationTurnsTheShownPictureUpright) {
    // Where the stored pixel (x, y) of the 3 x 2 picture is shown, by the EXIF meaning of each
    // orientation (the row and column of the stored picture's first row and column).
    struct Case {
        int orientation;
        int width;
        int height;
        int (*toX)(int x, int y);
        int (*toY)(int x, int y);
    };
    // Example: orientation 6 shows the stored pixel (0, 0) at (1 - 0, 0) = (1, 0), the top right
    // corner of a 2 x 3 picture. Orientations 5 to 8 swap the sides. 0 and 9 lie outside the EXIF
    // range of 1 to 8 and must leave the picture as it is.
    const Case cases[] = {
        {1, 3, 2, [](int x, int) { return x; }, [](int, int y) { return y; }},
        {2, 3, 2, [](int x, int) { return 2 - x; }, [](int, int y) { return y; }},
        {3, 3, 2, [](int x, int) { return 2 - x; }, [](int, int y) { return 1 - y; }},
        {4, 3, 2, [](int x, int) { return x; }, [](int, int y) { return 1 - y; }},
        {5, 2, 3, [](int, int y) { return y; }, [](int x, int) { return x; }},
        {6, 2, 3, [](int, int y) { return 1 - y; }, [](int x, int) { return x; }},
        {7, 2, 3, [](int, int y) { return 1 - y; }, [](int x, int) { return 2 - x; }},
        {8, 2, 3, [](int, int y) { return y; }, [](int x, int) { return 2 - x; }},
        {0, 3, 2, [](int x, int) { return x; }, [](int, int y) { return y; }},
        {9, 3, 2, [](int x, int) { return x; }, [](int, int y) { return y; }},
    };
    for (const Case& c : cases) {
        Reader reader;
        // The call takes over the pixmap, so each case builds its own.
        auto turned = reader.ApplyOrientation(Numbered(), c.orientation);
        ASSERT_NE(turned, nullptr);
        ASSERT_EQ(turned->GetWidth(), c.width) << c.orientation;
        ASSERT_EQ(turned->GetHeight(), c.height) << c.orientation;
        // Walks the stored pixels and looks each one up at its shown place, where its first two
        // bytes must still name the stored x and y. The sizes are asserted before this, since a
        // wrong one would send the lookup outside the pixmap.
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                const uint8_t* p = turned->GetPlane(0)->Row(c.toY(x, y)) + c.toX(x, y) * 3;
                EXPECT_EQ(p[0], x) << c.orientation;
                EXPECT_EQ(p[1], y) << c.orientation;
            }
        }
    }
    Reader reader;
    // A null pixmap is treated as a failed allocation: null comes back, with the out-of-memory
    // code.
    EXPECT_EQ(reader.ApplyOrientation(nullptr, 6), nullptr);
    EXPECT_EQ(reader.GetResult(), kXpErrOutOfMemory);
}

TEST(XpImageIo, AdobeToSrgbAgreesWithTheColourManagementLibrary) {
    // Adobe RGB (1998): D65, its primaries and the power 563/256.
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    // The three channels share one curve, so it is freed once at the end.
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE adobe = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform =
        cmsCreateTransform(adobe, TYPE_BGR_8, srgb, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    ASSERT_NE(transform, nullptr);

    XpPixmapBgr24NoHandle pixmap;
    ASSERT_EQ(pixmap.Create(16, 16), kXpOk);
    // 256 colours spread over the cube: the first two bytes run from 0 to 15 * 17 = 255 in steps
    // of 17, and the third is mixed from both coordinates, for example (75 + 165) * 3 % 256 = 208
    // at (15, 15).
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = pixmap.GetPlane(0)->Row(y) + x * 3;
            p[0] = static_cast<uint8_t>(x * 17);
            p[1] = static_cast<uint8_t>(y * 17);
            p[2] = static_cast<uint8_t>((x * 5 + y * 11) * 3 % 256);
        }
    }
    XpPixmapBgr24NoHandle expected;
    ASSERT_EQ(expected.Create(16, 16), kXpOk);
    // The expected pixels must be computed before the conversion below, which overwrites its
    // input. Going row by row makes the check independent of padding between rows.
    for (int y = 0; y < 16; ++y) {
        cmsDoTransform(transform, pixmap.GetPlane(0)->Row(y), expected.GetPlane(0)->Row(y), 16);
    }
    cmsDeleteTransform(transform);
    cmsCloseProfile(adobe);
    cmsCloseProfile(srgb);
    cmsFreeToneCurve(gamma);

    XpConvertBgrAdobeToSrgb(pixmap);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const uint8_t* got = pixmap.GetPlane(0)->Row(y) + x * 3;
            const uint8_t* want = expected.GetPlane(0)->Row(y) + x * 3;
            for (int k = 0; k < 3; ++k) {
                // Two levels of difference are allowed, because the two calculations may round
                // differently.
                EXPECT_NEAR(got[k], want[k], 2) << "pixel " << x << "," << y << " channel " << k;
            }
        }
    }

    // Grey stays grey.
    XpPixmapBgr24NoHandle grey;
    ASSERT_EQ(grey.Create(256, 1), kXpOk);
    for (int v = 0; v < 256; ++v) {
        std::fill_n(grey.GetPlane(0)->Row(0) + v * 3, 3, static_cast<uint8_t>(v));
    }
    XpConvertBgrAdobeToSrgb(grey);
    for (int v = 0; v < 256; ++v) {
        const uint8_t* p = grey.GetPlane(0)->Row(0) + v * 3;
        // Only the equality of the three channels is required, not the old level, since the two
        // colour spaces have different tone curves. The tolerance of the comparison above would
        // let a slight tint pass; this does not.
        EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << v;
    }
}

class ImageIoFiles : public jpeg_test::JpegTest {
  protected:
    // ImageMagick's pixels of the file turned upright by its own reading of the orientation.
    jpeg_test::Ppm AutoOriented(const std::string& name, const std::string& options = "") {
        // The options stand before the file name because ImageMagick applies read settings to the
        // files that follow them. The PPM goes to standard output and is parsed from there.
        return jpeg_test::ParsePpm(
            Run("convert " + options + " " + Quoted(name) + " -auto-orient ppm:-"));
    }
};

// For each of the eight EXIF orientations (set by exiftool in a JPEG and its EXIF thumbnail,
// by tiffset in a TIFF), the size query gives the shown size and the upright read gives what
// ImageMagick shows.
TEST_F(ImageIoFiles, EveryOrientationIsShownAsImageMagickShowsIt) {
    // Unequal sides make a missing swap of width and height visible. The JPEG is encoded without
    // chroma subsampling by -sample 1x1.
    Pattern("p.ppm", 67, 45);
    Pattern("t.ppm", 160, 120);
    Encode("plain.jpg", "p.ppm", "-quality 90 -sample 1x1");
    Encode("thumb.jpg", "t.ppm", "-quality 90");
    Run("ffmpeg -v error -i " + Quoted("p.ppm") + " -compression_algo raw -y " +
        Quoted("plain.tif"));
    // The picture's 4:3 frame keeps the thumbnail as it is (no letterbox to trim).
    Pattern("f.ppm", 80, 60);
    Encode("frame.jpg", "f.ppm", "-quality 90");
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE("orientation " + std::to_string(n));
        const std::string jpeg = "o" + std::to_string(n) + ".jpg";
        const std::string tiff = "o" + std::to_string(n) + ".tif";
        const std::string framed = "f" + std::to_string(n) + ".jpg";
        const std::string thumb = "t" + std::to_string(n) + ".jpg";
        // The # after the tag name makes exiftool take the value as a number, and -o writes a new
        // file, so plain.jpg stays ready for the next orientation.
        Run("exiftool -q -o " + Quoted(jpeg) + " -Orientation#=" + std::to_string(n) + " " +
            Quoted("plain.jpg"));
        // tiffset changes a file in place, hence the copy first. 274 is the Orientation tag.
        Run("cp " + Quoted("plain.tif") + " " + Quoted(tiff) + " && tiffset -s 274 " +
            std::to_string(n) + " " + Quoted(tiff));
        Run("exiftool -q -o " + Quoted(framed) + " -Orientation#=" + std::to_string(n) +
            " '-ThumbnailImage<=" + folder_.Path("thumb.jpg") + "' " + Quoted("frame.jpg"));
        // The thumbnail also gets the picture's orientation as a file of its own, so that
        // ImageMagick turns it just as the reader should turn the embedded one.
        Run("exiftool -q -o " + Quoted(thumb) + " -Orientation#=" + std::to_string(n) + " " +
            Quoted("thumb.jpg"));

        XpImageIoJpeg jpegReader;
        const jpeg_test::Ppm jpegShown =
            AutoOriented(jpeg, "-define jpeg:dct-method=islow -define jpeg:fancy-upsampling=on");
        XpPointTemplate<int32_t> size;
        ASSERT_EQ(jpegReader.GetImageSizeFromPath(folder_.Wide(jpeg), &size), kXpOk);
        // For orientations 5 to 8 the 67 x 45 picture has to be reported as 45 x 67, without
        // decoding being asked for.
        EXPECT_EQ(size, XpPointTemplate<int32_t>(jpegShown.width, jpegShown.height));
        auto upright =
            jpegReader.ReadReducedPixmapFromPath(folder_.Wide(jpeg), 1, nullptr, false, true);
        ASSERT_NE(upright, nullptr);
        jpeg_test::ExpectSamePixels(*upright, jpegShown, jpeg, 1);

        XpImageIoTiff tiffReader;
        const jpeg_test::Ppm tiffShown = AutoOriented(tiff);
        ASSERT_EQ(tiffReader.GetImageSizeFromPath(folder_.Wide(tiff), &size), kXpOk);
        EXPECT_EQ(size, XpPointTemplate<int32_t>(tiffShown.width, tiffShown.height));
        upright = tiffReader.ReadReducedPixmapFromPath(folder_.Wide(tiff), 1, nullptr, false, true);
        ASSERT_NE(upright, nullptr);
        jpeg_test::ExpectSamePixels(*upright, tiffShown, tiff);

        // The embedded thumbnail, read upright, is the thumbnail as ImageMagick shows it
        // under the picture's orientation.
        upright = jpegReader.ReadThumbnailFromPath(folder_.Wide(framed));
        ASSERT_NE(upright, nullptr);
        jpeg_test::ExpectSamePixels(*upright, AutoOriented(thumb, "-define jpeg:dct-method=islow"),
                                    framed, 1);
    }
}

TEST_F(ImageIoFiles, PathFormsAndInPlaceSetters) {
    Pattern("p.ppm", 64, 48);
    Encode("plain.jpg", "p.ppm", "-quality 80");
    Run("exiftool -q -o " + Quoted("exif.jpg") + " -Orientation=1 -n " +
        "-DateTimeOriginal='2020:01:02 03:04:05' " + Quoted("plain.jpg"));
    const std::string plain = folder_.ReadFile("plain.jpg");
    // What exiftool finds wrong before the changes is the baseline; the same text is expected
    // after all the rewrites.
    const std::string warnings = Tag("exif.jpg", "Validate", false);
    XpImageIoJpeg reader;

    // Missing files: the setters do not create them, the readers report the open.
    EXPECT_EQ(reader.SetOrientationInPath(folder_.Wide("missing.jpg"), 1), kXpErrFileNotFound);
    EXPECT_EQ(reader.SetDateTimeInPath(folder_.Wide("missing.jpg"), XpDateTime(2021, 1, 1, 0, 0, 0),
                                       false),
              kXpErrFileNotFound);
    // A nonzero result means that the file does not exist, so neither setter left a new one
    // behind.
    EXPECT_NE(access(folder_.Path("missing.jpg").c_str(), F_OK), 0);
    EXPECT_FALSE(reader.ReadExifTagsFromPath(folder_.Wide("missing.jpg")));
    EXPECT_EQ(reader.GetResult(), kXpErrFileNotFound);
    EXPECT_EQ(reader.ReadThumbnailFromPath(folder_.Wide("missing.jpg")), nullptr);
    EXPECT_EQ(reader.GetResult(), kXpErrFileNotFound);

    // No EXIF: the locate's code, the file as it was.
    EXPECT_EQ(reader.SetOrientationInPath(folder_.Wide("plain.jpg"), 1), kXpErrMarkerNotFound);
    EXPECT_EQ(folder_.ReadFile("plain.jpg"), plain);
    EXPECT_FALSE(reader.ReadExifTagsFromPath(folder_.Wide("plain.jpg")));
    EXPECT_EQ(reader.GetResult(), kXpErrMarkerNotFound);

    // A quarter turn and back; the date of the change is stamped.
    ASSERT_EQ(reader.SetOrientationInPath(folder_.Wide("exif.jpg"), 1), kXpOk);
    const std::string turned = Tag("exif.jpg", "Orientation");
    // Either direction is accepted here; what matters is that it is a quarter turn and that the
    // step of -1 below undoes it.
    EXPECT_TRUE(turned == "6" || turned == "8") << turned;
    ASSERT_EQ(reader.SetOrientationInPath(folder_.Wide("exif.jpg"), -1), kXpOk);
    EXPECT_EQ(Tag("exif.jpg", "Orientation"), "1");

    ASSERT_EQ(reader.SetDateTimeOriginalInPath(folder_.Wide("exif.jpg"),
                                               XpDateTime(2019, 12, 31, 23, 59, 58)),
              kXpOk);
    EXPECT_EQ(Tag("exif.jpg", "DateTimeOriginal"), "2019:12:31 23:59:58");
    // The rewrites add no fault of their own.
    EXPECT_EQ(Tag("exif.jpg", "Validate", false), warnings);
}

}  // namespace
