// Helpers of the JPEG tests: a private folder with fixtures made by outside tools (ffmpeg,
// cjpeg, exiftool; the ffmpeg patterns come from the fixture cache), reference pixels from djpeg,
// exiftool's tags, and pixel comparisons of BGR pixmaps.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "imaging/XpPixmap.h"
#include "platform/XpMemoryFile.h"
#include "testing/OrvExiftoolTags.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace jpeg_test {

// An RGB picture as a reference reader wrote it (binary PPM, maxval 255).
struct Ppm {
    int width = 0;
    int height = 0;
    std::string rgb;

    const uint8_t* At(int x, int y) const {
        return reinterpret_cast<const uint8_t*>(rgb.data()) +
               (static_cast<size_t>(y) * width + x) * 3;
    }
};

inline Ppm ParsePpm(const std::string& bytes) {
    Ppm ppm;
    size_t pos = 0;
    auto token = [&]() {
        while (pos < bytes.size() && isspace(static_cast<unsigned char>(bytes[pos]))) {
            ++pos;
        }
        const size_t start = pos;
        while (pos < bytes.size() && !isspace(static_cast<unsigned char>(bytes[pos]))) {
            ++pos;
        }
        return bytes.substr(start, pos - start);
    };
    if (token() != "P6") {
        return ppm;
    }
    ppm.width = std::stoi(token());
    ppm.height = std::stoi(token());
    if (token() != "255") {
        return Ppm();
    }
    ppm.rgb = bytes.substr(pos + 1);
    return ppm;
}

// The reference turned a quarter clockwise: (x, y) goes to (height - 1 - y, x).
inline Ppm TurnRight(const Ppm& in) {
    Ppm out;
    out.width = in.height;
    out.height = in.width;
    out.rgb.resize(in.rgb.size());
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            const size_t to = (static_cast<size_t>(x) * out.width + (in.height - 1 - y)) * 3;
            out.rgb.replace(to, 3, reinterpret_cast<const char*>(in.At(x, y)), 3);
        }
    }
    return out;
}

// Compares a BGR pixmap with an RGB reference; reports the first differing pixel.
inline void ExpectSamePixels(const XpPixmapBase& pixmap, const Ppm& reference,
                             const std::string& what, int tolerance = 0) {
    ASSERT_EQ(pixmap.GetWidth(), reference.width) << what;
    ASSERT_EQ(pixmap.GetHeight(), reference.height) << what;
    ASSERT_EQ(reference.rgb.size(), static_cast<size_t>(reference.width) * reference.height * 3);
    const XpPlaneBase* plane = pixmap.GetPlane(0);
    for (int y = 0; y < reference.height; ++y) {
        const uint8_t* row = plane->Row(y);
        for (int x = 0; x < reference.width; ++x) {
            const uint8_t* rgb = reference.At(x, y);
            const uint8_t* bgr = row + x * 3;
            if (std::abs(bgr[0] - rgb[2]) > tolerance || std::abs(bgr[1] - rgb[1]) > tolerance ||
                std::abs(bgr[2] - rgb[0]) > tolerance) {
                FAIL() << what << ": pixel (" << x << ", " << y << ") is BGR " << int(bgr[0]) << ","
                       << int(bgr[1]) << "," << int(bgr[2]) << ", the reference RGB " << int(rgb[0])
                       << "," << int(rgb[1]) << "," << int(rgb[2]);
            }
        }
    }
}

// The mean absolute difference of the samples of a BGR pixmap and an RGB reference of the
// same size; 255 when the sizes differ.
inline double MeanDifference(const XpPixmapBase& pixmap, const Ppm& reference) {
    if (pixmap.GetWidth() != reference.width || pixmap.GetHeight() != reference.height) {
        return 255;
    }
    int64_t sum = 0;
    for (int y = 0; y < reference.height; ++y) {
        const uint8_t* row = pixmap.GetPlane(0)->Row(y);
        for (int x = 0; x < reference.width; ++x) {
            for (int k = 0; k < 3; ++k) {
                sum += std::abs(row[x * 3 + k] - reference.At(x, y)[2 - k]);
            }
        }
    }
    return static_cast<double>(sum) / (3.0 * reference.width * reference.height);
}

// A read-only stream over a copy of the bytes.
class BytesStream {
  public:
    explicit BytesStream(const std::string& bytes)
        : copy_(bytes.begin(), bytes.end()),
          stream_(copy_.data(), static_cast<int64_t>(copy_.size()), XpBufferOwnership::kBorrowed) {}
    XpMemoryFile& operator*() { return stream_; }

  private:
    std::vector<char> copy_;
    XpMemoryFile stream_;
};

class JpegTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(folder_.Path().empty()); }

    std::string Quoted(const std::string& name) const { return OrvShellQuote(folder_.Path(name)); }
    std::string Run(const std::string& command) const {
        int status = -1;
        std::string out = OrvRunForOutput(command, &status);
        EXPECT_EQ(status, 0) << command;
        return out;
    }
    // A test picture of the size made by ffmpeg as PPM (made once per build tree, copied here).
    // The source is made at even size and scaled, since the pattern source needs even sizes.
    void Pattern(const std::string& name, int width, int height) const {
        const std::string made = OrvFixtureFile(
            "pattern.ppm",
            "ffmpeg -v error -f lavfi -i testsrc2=size=" + std::to_string((width + 1) & ~1) + "x" +
                std::to_string((height + 1) & ~1) + " -vf scale=" + std::to_string(width) + ":" +
                std::to_string(height) + " -pix_fmt rgb24 -frames:v 1 -y %OUT%");
        EXPECT_TRUE(OrvCopyFixture(made, folder_.Path(name))) << width << "x" << height;
    }
    // The pattern encoded by cjpeg with the options.
    std::string Encode(const std::string& name, const std::string& ppm,
                       const std::string& options) const {
        Run("cjpeg " + options + " -outfile " + Quoted(name) + " " + Quoted(ppm));
        return folder_.ReadFile(name);
    }
    // djpeg's pixels of the file.
    Ppm Reference(const std::string& name, const std::string& options) const {
        return ParsePpm(OrvRunForOutput("djpeg -rgb -ppm " + options + " " + Quoted(name)));
    }
    // exiftool's value of one tag, as a number (-n) or as text: what `exiftool -s3 -m [-n]
    // -TAG` prints, read with every other tag of the file in one exiftool run.
    std::string Tag(const std::string& name, const std::string& tag, bool number = true) const {
        return OrvExiftoolTag(folder_.Path(name), tag, number);
    }

    OrvTempFolder folder_;
};

}  // namespace jpeg_test
