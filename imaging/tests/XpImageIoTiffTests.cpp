// The TIFF reader against files made by ffmpeg and tiffcp: pixels equal to the source or to
// tiff2rgba's decode for every compression (JPEG included, in the right colour order), TIFF
// data at an offset in the stream, orientation, reduced reads with their progress, and the
// paths taken without libtiff.
#include "imaging/XpImageIoTiff.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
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

// An uncompressed 67 x 45 YCbCr TIFF with its colour halved both ways, in strips of the rows
// given (the last strip ends in half a block), written by Python: no tool writes one.
void WriteSubsampledYCbCr(const std::string& path, int rowsPerStrip) {
    const std::string program = R"(import struct, sys
w, h, rps = 67, 45, int(sys.argv[2])
bw, bh = (w + 1) // 2, (h + 1) // 2
strips = []
for top in range(0, bh, rps // 2):
    data = bytearray()
    for by in range(top, min(top + rps // 2, bh)):
        for bx in range(bw):
            data += bytes(((bx * 7 + by * 11 + k * 40) % 256) for k in range(4))
            data += bytes([(bx * 13) % 256, (by * 17 + 64) % 256])
    strips.append(bytes(data))
n = len(strips)
count = 13
ifd_size = 2 + 12 * count + 4
extra = 8 + ifd_size
bps_at, offsets_at, counts_at = extra, extra + 6, extra + 6 + 4 * n
data_at = counts_at + 4 * n
offsets, at = [], data_at
for s in strips:
    offsets.append(at)
    at += len(s)
entries = [(256, 3, 1, w), (257, 3, 1, h), (258, 3, 3, bps_at), (259, 3, 1, 1), (262, 3, 1, 6),
           (273, 4, n, offsets_at), (277, 3, 1, 3), (278, 3, 1, rps), (279, 4, n, counts_at),
           (284, 3, 1, 1), (296, 3, 1, 1), (530, 3, 2, None), (531, 3, 1, 1)]
out = bytearray(b'II*\0' + struct.pack('<I', 8) + struct.pack('<H', count))
for tag, kind, cnt, value in entries:
    out += struct.pack('<HHI', tag, kind, cnt)
    if tag == 530:
        out += struct.pack('<HH', 2, 2)
    elif kind == 3 and cnt == 1:
        out += struct.pack('<HH', value, 0)
    else:
        out += struct.pack('<I', value)
out += struct.pack('<I', 0) + struct.pack('<HHH', 8, 8, 8)
out += b''.join(struct.pack('<I', o) for o in offsets)
out += b''.join(struct.pack('<I', len(s)) for s in strips)
out += b''.join(strips)
open(sys.argv[1], 'wb').write(out)
)";
    std::ofstream(path + ".py") << program;
    int status = -1;
    (void)OrvRunForOutput("python3 " + OrvShellQuote(path + ".py") + " " + OrvShellQuote(path) +
                              " " + std::to_string(rowsPerStrip),
                          &status);
    EXPECT_EQ(status, 0);
}

// The layouts a TIFF may have: tiles (clipped at the edges), separate planes, one row per
// strip, grey, palette, bilevel, 16-bit and alpha samples, subsampled YCbCr in strips. Each is
// read through its own path (rows, strips, tiles) and gives the pixels of libtiff's own RGBA
// reader (tiff2rgba).
TEST_F(TiffTest, EveryLayoutDecodesToTheReferencePixels) {
    struct Case {
        const char* name;
        const char* command;  // makes the file from plain.tif (IN) into OUT, or null
    };
    const Case cases[] = {
        {"tiled.tif", "tiffcp -t -w 16 -l 16 IN OUT"},
        {"tiled-zip.tif", "tiffcp -c zip -t -w 32 -l 16 IN OUT"},
        {"tiled-jpeg.tif", "tiffcp -c jpeg -t -w 16 -l 16 IN OUT"},
        {"separate.tif", "tiffcp -p separate IN OUT"},
        {"separate-lzw.tif", "tiffcp -p separate -c lzw -r 5 IN OUT"},
        {"separate-tiled.tif", "tiffcp -p separate -t -w 16 -l 16 IN OUT"},
        {"separate-one-strip.tif", "tiffcp -p separate -c zip -r 45 IN OUT"},
        {"rows.tif", "tiffcp -r 1 -c lzw IN OUT"},
        {"gray.tif", "convert IN -colorspace Gray -depth 8 OUT"},
        {"palette.tif", "convert IN -type Palette OUT"},
        {"bilevel.tif", "convert IN -monochrome OUT"},
        {"deep.tif", "convert IN -depth 16 OUT"},
        {"alpha.tif", "convert IN -alpha set -channel A -evaluate set 60% +channel OUT"},
        {"ycbcr.tif", nullptr},
        {"ycbcr-one-strip.tif", nullptr},
    };
    for (const Case& c : cases) {
        if (c.command == nullptr) {
            WriteSubsampledYCbCr(folder_.Path(c.name), std::string(c.name) == "ycbcr.tif" ? 4 : 44);
        } else {
            std::string command = c.command;
            command.replace(command.find("IN"), 2, Quoted("plain.tif"));
            command.replace(command.find("OUT"), 3, Quoted(c.name));
            Run(command);
        }
        XpImageIoTiff reader;
        auto pixmap =
            reader.ReadReducedPixmapFromPath(folder_.Wide(c.name), 1, nullptr, false, false);
        ASSERT_NE(pixmap, nullptr) << c.name << " " << reader.GetResult();
        ExpectSamePixels(*pixmap, Tiff2Rgba(c.name), c.name);
    }
}

// A reduced read is the mean of each block of scale x scale pixels, as ImageMagick's -scale
// averages them, in strips and in tiles alike.
TEST_F(TiffTest, ReducedReadsAverageEachBlockAsImageMagickScales) {
    Pattern("big.ppm", 320, 256);
    Run("ffmpeg -v error -i " + Quoted("big.ppm") + " -compression_algo raw -y " +
        Quoted("big.tif"));
    Run("tiffcp -t -w 48 -l 32 -c zip " + Quoted("big.tif") + " " + Quoted("big-tiled.tif"));
    for (const char* name : {"big.tif", "big-tiled.tif"}) {
        for (const int scale : {2, 4, 8, 32}) {
            const std::string size =
                std::to_string(320 / scale) + "x" + std::to_string(256 / scale) + "!";
            const Ppm reference =
                ParsePpm(Run("convert " + Quoted("big.ppm") + " -scale " + size + " ppm:-"));
            XpImageIoTiff reader;
            auto pixmap =
                reader.ReadReducedPixmapFromPath(folder_.Wide(name), scale, nullptr, false, false);
            ASSERT_NE(pixmap, nullptr) << name;
            ExpectSamePixels(*pixmap, reference,
                             std::string(name) + " at 1/" + std::to_string(scale), 1);
        }
    }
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

TEST_F(TiffTest, ReducedReadSizesAndProgress) {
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
