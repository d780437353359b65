// Helpers of the viewer's tests: noise pictures, pictures from the PPM files that outside tools
// write (and the PPM of a picture for them to read), and pattern pictures made once per build tree
// by ffmpeg.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "imaging/XpPixmap.h"
#include "imaging/tests/JpegTestUtil.h"
#include "imaging/tests/PixmapTestUtil.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"

namespace viewer_test {

// A shared 24-bit picture of noise from the seed.
inline XpSharedPtr<XpPixmapBase> Noise(int width, int height, uint32_t seed) {
    return XpSharedPtr<XpPixmapBase>(
        pixmap_test::MakeNoise<XpPixmapBgr24NoHandle>(width, height, seed).release());
}

// A 24-bit BGR picture of an RGB reference; null when the reference is empty.
inline std::unique_ptr<XpPixmapBase> PixmapOfPpm(const jpeg_test::Ppm& ppm) {
    auto pixmap = std::make_unique<XpPixmapBgr24NoHandle>();
    if (ppm.width <= 0 || pixmap->Create(ppm.width, ppm.height) != kXpOk) {
        return nullptr;
    }
    for (int y = 0; y < ppm.height; ++y) {
        uint8_t* row = pixmap->GetPlane(0)->Row(y);
        for (int x = 0; x < ppm.width; ++x) {
            const uint8_t* rgb = ppm.At(x, y);
            row[x * 3] = rgb[2];
            row[x * 3 + 1] = rgb[1];
            row[x * 3 + 2] = rgb[0];
        }
    }
    return pixmap;
}

// The cached path of ffmpeg's test pattern of the size as a binary PPM; "" on failure.
inline std::string PatternPpm(int width, int height) {
    return OrvFixtureFile("pattern" + std::to_string(width) + "x" + std::to_string(height) + ".ppm",
                          "ffmpeg -v error -f lavfi -i testsrc2=size=" + std::to_string(width) +
                              "x" + std::to_string(height) +
                              " -pix_fmt rgb24 -frames:v 1 -f image2 -c:v ppm -y %OUT%");
}

inline jpeg_test::Ppm ReadPpm(const std::string& path) {
    return jpeg_test::ParsePpm(OrvRunForOutput("cat " + OrvShellQuote(path)));
}

}  // namespace viewer_test
