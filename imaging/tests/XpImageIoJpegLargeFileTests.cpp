// Pictures whose compressed data spans many reads of the reader's input buffer.
#include <gtest/gtest.h>

#include <string>

#include "imaging/XpImageIoJpeg.h"
#include "imaging/tests/JpegTestUtil.h"

namespace {

using jpeg_test::ExpectSamePixels;

class JpegLargeFile : public jpeg_test::JpegTest {};

// A noisy camera-size picture compresses to several hundred kilobytes: every refill of the
// input in the middle of the entropy-coded data must continue exactly where the decoder
// stopped, or the picture fails to decode or decodes into garbage.
TEST_F(JpegLargeFile, DecodesLikeTheReferenceDecoderAcrossManyInputRefills) {
    Run("ffmpeg -v error -f lavfi -i testsrc2=size=1600x1200 -vf noise=alls=60:allf=u "
        "-pix_fmt rgb24 -frames:v 1 -y " +
        Quoted("noise.ppm"));
    for (const char* options : {"-quality 95 -sample 2x2", "-quality 92 -sample 2x1 -restart 5"}) {
        const std::string bytes = Encode("noise.jpg", "noise.ppm", options);
        ASSERT_GT(bytes.size(), 8u * 65536u) << options;
        for (int scale : {1, 8}) {
            const std::string what = std::string(options) + " at 1/" + std::to_string(scale);
            XpImageIoJpeg reader;
            auto pixmap = reader.ReadReducedPixmapFromPath(folder_.Wide("noise.jpg"), scale,
                                                           nullptr, false, false);
            ASSERT_NE(pixmap, nullptr) << what << " result " << reader.GetResult();
            ExpectSamePixels(
                *pixmap,
                Reference("noise.jpg", scale == 1 ? "-dct int" : "-dct int -nosmooth -scale 1/8"),
                what);
        }
    }
}

}  // namespace
