// The GIF reader against ffmpeg-made and gifbuild-made files: pixels of the first frame as
// ffmpeg or gif2rgb decode them, the type probe, transparency, clipping at the screen, and
// the paths taken without giflib; ImageMagick-made pictures read as ImageMagick reads them,
// whole and reduced.
#include "imaging/XpImageIoGIF.h"

#include <gtest/gtest.h>

#include "imaging/tests/JpegTestUtil.h"

namespace {

using jpeg_test::BytesStream;
using jpeg_test::ExpectSamePixels;
using jpeg_test::ParsePpm;
using jpeg_test::Ppm;

class GifTest : public jpeg_test::JpegTest {
  protected:
    // gifbuild's GIF of the text description.
    std::string Build(const std::string& name, const std::string& text) {
        folder_.WriteFile(name + ".txt", text);
        Run("gifbuild " + Quoted(name + ".txt") + " > " + Quoted(name));
        return folder_.ReadFile(name);
    }
    // ffmpeg's first frame of the file.
    Ppm FfmpegFrame(const std::string& name) {
        return ParsePpm(
            Run("ffmpeg -v error -i " + Quoted(name) + " -frames:v 1 -f image2pipe -vcodec ppm -"));
    }
    // gif2rgb's screen of a single-image file.
    Ppm Gif2Rgb(const std::string& name, int width, int height) {
        Run("gif2rgb -1 -o " + Quoted(name + ".rgb") + " " + Quoted(name));
        Ppm ppm;
        ppm.width = width;
        ppm.height = height;
        ppm.rgb = folder_.ReadFile(name + ".rgb");
        return ppm;
    }
};

TEST_F(GifTest, FfmpegPicturesAndAnimationsGiveTheirFirstFrameAndType) {
    struct Case {
        const char* name;
        const char* options;
        XpFileType type;
    };
    const Case cases[] = {
        {"still.gif", "-frames:v 1", kXpFileTypeGifPicture},
        {"anim.gif", "-frames:v 3 -r 10", kXpFileTypeGifAnimation},
    };
    for (const Case& c : cases) {
        Run(std::string("ffmpeg -v error -f lavfi -i testsrc2=size=70x46:rate=10 ") + c.options +
            " -y " + Quoted(c.name));
        const std::string bytes = folder_.ReadFile(c.name);
        XpImageIoGIF reader;
        BytesStream stream(bytes);
        EXPECT_EQ(XpImageIoGIF::ProbeTypeInStream(*stream, 0), c.type) << c.name;
        XpPointTemplate<int32_t> size;
        ASSERT_EQ(reader.GetImageSize(*stream, 0, &size), kXpOk) << c.name;
        EXPECT_EQ(size, XpPointTemplate<int32_t>(70, 46)) << c.name;
        auto pixmap = reader.ReadReducedPixmap(*stream, 0, 1, nullptr, true, true);
        ASSERT_NE(pixmap, nullptr) << c.name;
        EXPECT_EQ(reader.GetResult(), kXpOk);
        ExpectSamePixels(*pixmap, FfmpegFrame(c.name), c.name);

        // A fitted read keeps the aspect, enlarging too.
        auto fitted = reader.ReadFittedPixmap(*stream, 0, 140, 140, nullptr, true, true);
        ASSERT_NE(fitted, nullptr);
        EXPECT_EQ(fitted->GetWidth(), 140);
        EXPECT_EQ(fitted->GetHeight(), 92);
    }
}

TEST_F(GifTest, InterlacedImageDecodesAsGif2rgbDoes) {
    const std::string bytes = Build("inter.gif",
                                    "screen width 3\nscreen height 9\nscreen colors 4\n"
                                    "screen background 0\nscreen map\n"
                                    "\trgb 0 0 0 is a\n\trgb 255 0 0 is b\n"
                                    "\trgb 0 255 0 is c\n\trgb 0 0 255 is d\nend\n"
                                    "image\nimage left 0\nimage top 0\nimage interlaced\n"
                                    "image bits 3 by 9\nabc\nbcd\ncda\ndab\naab\nbbc\nccd\nddb\n"
                                    "abd\n");
    XpImageIoGIF reader;
    BytesStream stream(bytes);
    auto pixmap = reader.ReadReducedPixmap(*stream, 0, 1, nullptr, false, false);
    ASSERT_NE(pixmap, nullptr);
    ExpectSamePixels(*pixmap, Gif2Rgb("inter.gif", 3, 9), "interlaced");
}

TEST_F(GifTest, ThePixmapIsWhatTheScreenShowsOfTheFrame) {
    // A 4 x 3 screen on blue (index 1); a 3 x 2 image at (2, 2) with index 0 transparent
    // reaches past the right and bottom edges: the screen shows its top-left 2 x 1 part,
    // and that is the picture.
    const std::string screen =
        "screen width 4\nscreen height 3\nscreen colors 4\n"
        "screen background 1\nscreen map\n"
        "\trgb 9 9 9 is a\n\trgb 0 0 255 is b\n"
        "\trgb 255 0 0 is c\n\trgb 0 255 0 is d\nend\n"
        "graphics control\n\ttransparent index 0\nend\n";
    const std::string bytes = Build("clip.gif", screen +
                                                    "image\nimage left 2\nimage top 2\n"
                                                    "image bits 3 by 2\nacd\nddd\n");
    XpImageIoGIF reader;
    BytesStream stream(bytes);
    XpPointTemplate<int32_t> size;
    ASSERT_EQ(reader.GetImageSize(*stream, 0, &size), kXpOk);
    EXPECT_EQ(size, XpPointTemplate<int32_t>(2, 1));
    auto pixmap = reader.ReadReducedPixmap(*stream, 0, 1, nullptr, false, false);
    ASSERT_NE(pixmap, nullptr);
    Ppm expected;
    expected.width = 2;
    expected.height = 1;
    // (2, 2) is transparent and shows the blue background; (3, 2) is red.
    expected.rgb = std::string("\x00\x00\xff\xff\x00\x00", 6);
    ExpectSamePixels(*pixmap, expected, "clipped");

    // An image wholly outside the screen shows nothing: there is no picture.
    const std::string outside = Build("outside.gif", screen +
                                                         "image\nimage left 4\nimage top 0\n"
                                                         "image bits 1 by 1\nc\n");
    BytesStream away(outside);
    EXPECT_EQ(reader.ReadReducedPixmap(*away, 0, 1, nullptr, false, false), nullptr);
    EXPECT_EQ(reader.GetResult(), kXpErrImageDecode);
    EXPECT_EQ(reader.GetImageSize(*away, 0, &size), kXpErrImageDecode);
    // Still a GIF picture by type.
    EXPECT_EQ(XpImageIoGIF::ProbeTypeInStream(*away, 0), kXpFileTypeGifPicture);
}

TEST_F(GifTest, WithoutGiflibEveryGifIsUnknownAndReadsFail) {
    Run("ffmpeg -v error -f lavfi -i testsrc2=size=16x16 -frames:v 1 -y " + Quoted("a.gif"));
    const std::string bytes = folder_.ReadFile("a.gif");
    BytesStream stream(bytes);
    XpImageIoGIF reader;
    XpGifLibrarySetAvailable(false);
    EXPECT_EQ(XpImageIoGIF::ProbeTypeInStream(*stream, 0), kXpFileTypeUnknown);
    EXPECT_EQ(reader.ReadReducedPixmap(*stream, 0, 1, nullptr, false, false), nullptr);
    EXPECT_EQ(reader.GetResult(), kXpErrImageEncode);
    XpPointTemplate<int32_t> size;
    EXPECT_EQ(reader.GetImageSize(*stream, 0, &size), kXpErrImageEncode);
    XpGifLibrarySetAvailable(true);

    // Not a GIF at all: unknown, no pixmap, and the size reports a broken file.
    BytesStream junk(std::string(64, 'x'));
    EXPECT_EQ(XpImageIoGIF::ProbeTypeInStream(*junk, 0), kXpFileTypeUnknown);
    EXPECT_EQ(reader.ReadReducedPixmap(*junk, 0, 1, nullptr, false, false), nullptr);
    EXPECT_EQ(reader.GetImageSize(*junk, 0, &size), kXpErrImageDecode);
    EXPECT_EQ(reader.ReadThumbnail(*stream, 0), nullptr);
    EXPECT_EQ(reader.GetResult(), kXpErrNotPossible);
}

}  // namespace

namespace {

// Pictures made by ImageMagick read as it reads them: whole, and reduced to every scale-th
// row and column of that; a fitted read never decodes more than twice the fitted size.
TEST_F(GifTest, ImageMagickPicturesReadAsImageMagickReadsThem) {
    for (const char* source : {"gradient:'#ff8000-#0040c0' -colors 200", "plasma:fractal -seed 5",
                               "pattern:checkerboard -interlace GIF"}) {
        Run(std::string("convert -size 301x203 ") + source + " " + Quoted("real.gif"));
        const Ppm whole = ParsePpm(Run("convert " + Quoted("real.gif") + " -depth 8 ppm:-"));
        ASSERT_EQ(whole.width, 301) << source;
        for (const int scale : {1, 2, 4, 8}) {
            const std::string what = std::string(source) + " at 1/" + std::to_string(scale);
            Ppm reduced;
            reduced.width = (whole.width + scale - 1) / scale;
            reduced.height = (whole.height + scale - 1) / scale;
            for (int y = 0; y < reduced.height; ++y) {
                for (int x = 0; x < reduced.width; ++x) {
                    reduced.rgb.append(
                        reinterpret_cast<const char*>(whole.At(x * scale, y * scale)), 3);
                }
            }
            XpImageIoGIF reader;
            auto pixmap = reader.ReadReducedPixmapFromPath(folder_.Wide("real.gif"), scale, nullptr,
                                                           false, false);
            ASSERT_NE(pixmap, nullptr) << what;
            ExpectSamePixels(*pixmap, reduced, what);
        }
        XpImageIoGIF reader;
        auto fitted = reader.ReadFittedPixmapFromPath(folder_.Wide("real.gif"), {112, 112}, nullptr,
                                                      false, false);
        ASSERT_NE(fitted, nullptr) << source;
        EXPECT_EQ(fitted->GetWidth(), 112) << source;
        EXPECT_EQ(fitted->GetHeight(), 203 * 112 / 301) << source;
    }
}

}  // namespace
