#include "imaging/XpImageIoJpeg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/XpFile.h"
#include "platform/XpMemoryFile.h"
#include "platform/tests/XpTestFolder.h"

namespace {

// An RGB picture as a reference reader wrote it (binary PPM, maxval 255).
struct Ppm {
    int width = 0;
    int height = 0;
    std::string rgb;
};

Ppm ParsePpm(const std::string& bytes) {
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

// Compares a BGR pixmap with an RGB reference; reports the first differing pixel.
void ExpectSamePixels(const XpPixmapBase& pixmap, const Ppm& reference, const std::string& what) {
    ASSERT_EQ(pixmap.GetWidth(), reference.width) << what;
    ASSERT_EQ(pixmap.GetHeight(), reference.height) << what;
    ASSERT_EQ(reference.rgb.size(), static_cast<size_t>(reference.width) * reference.height * 3);
    const XpPlaneBase* plane = pixmap.GetPlane(0);
    for (int y = 0; y < reference.height; ++y) {
        const uint8_t* row = plane->Row(y);
        for (int x = 0; x < reference.width; ++x) {
            const auto* rgb = reinterpret_cast<const uint8_t*>(reference.rgb.data()) +
                              (static_cast<size_t>(y) * reference.width + x) * 3;
            const uint8_t* bgr = row + x * 3;
            if (bgr[0] != rgb[2] || bgr[1] != rgb[1] || bgr[2] != rgb[0]) {
                FAIL() << what << ": pixel (" << x << ", " << y << ") is BGR " << int(bgr[0]) << ","
                       << int(bgr[1]) << "," << int(bgr[2]) << ", the reference RGB " << int(rgb[0])
                       << "," << int(rgb[1]) << "," << int(rgb[2]);
            }
        }
    }
}

class JpegFixture : public ::testing::Test {
  protected:
    // A test pattern of odd size, so that the reduced sizes round up.
    void SetUp() override {
        ASSERT_FALSE(folder_.Path().empty());
        Run("ffmpeg -v error -f lavfi -i testsrc2=size=204x158 -vf scale=203:157 -pix_fmt rgb24 "
            "-frames:v 1 -y " +
            Quoted("pattern.ppm"));
    }

    static std::string Quote(const std::string& s) { return XpShellQuote(s); }
    std::string Quoted(const std::string& name) const { return Quote(folder_.Path(name)); }
    void Run(const std::string& command) const {
        int status = -1;
        XpRunForOutput(command, &status);
        ASSERT_EQ(status, 0) << command;
    }
    // Encodes the pattern with cjpeg and the given options.
    std::string Encode(const std::string& name, const std::string& options) const {
        Run("cjpeg " + options + " -outfile " + Quoted(name) + " " + Quoted("pattern.ppm"));
        return folder_.ReadFile(name);
    }
    Ppm Reference(const std::string& name, const std::string& options) const {
        return ParsePpm(XpRunForOutput("djpeg -rgb -ppm " + options + " " + Quoted(name)));
    }

    XpTestFolder folder_;
};

TEST_F(JpegFixture, DecodesLikeTheReferenceDecoderAtEveryScale) {
    struct Encoding {
        const char* name;
        const char* cjpegOptions;
        bool progressive;
    };
    const Encoding encodings[] = {
        {"h2v2.jpg", "-quality 90 -sample 2x2", false},
        {"h1v1.jpg", "-quality 75 -sample 1x1", false},
        {"h2v1-restart.jpg", "-quality 60 -sample 2x1 -restart 3", false},
        {"gray.jpg", "-grayscale", false},
        {"progressive.jpg", "-progressive -sample 2x2", true},
    };
    for (const Encoding& e : encodings) {
        Encode(e.name, e.cjpegOptions);
        for (int scale : {1, 2, 4, 8}) {
            // The reference applies block smoothing to progressive pictures and cannot switch
            // it off; the reduced reads switch it off, so those are compared at full size only.
            if (e.progressive && scale != 1) {
                continue;
            }
            const std::string options =
                scale == 1 ? "" : "-nosmooth -scale 1/" + std::to_string(scale);
            const Ppm reference = Reference(e.name, options);
            XpImageIoJpeg reader;
            auto pixmap = reader.ReadReducedPixmapFromPath(folder_.Wide(e.name), scale, nullptr,
                                                           false, false);
            const std::string what = std::string(e.name) + " at 1/" + std::to_string(scale);
            ASSERT_NE(pixmap, nullptr) << what << " result " << reader.GetResult();
            EXPECT_EQ(reader.GetResult(), kXpOk) << what;
            ExpectSamePixels(*pixmap, reference, what);
        }
    }
}

TEST_F(JpegFixture, StoredSizeAndScaleChecks) {
    Run("ffmpeg -v error -f lavfi -i color=c=gray:s=4000x3000 -frames:v 1 -y " + Quoted("big.jpg"));
    XpImageIoJpeg reader;
    XpPointTemplate<int32_t> size;
    ASSERT_EQ(reader.GetStoredImageSizeFromPath(folder_.Wide("big.jpg"), &size), kXpOk);
    EXPECT_EQ(size, XpPointTemplate<int32_t>(4000, 3000));

    auto pixmap =
        reader.ReadReducedPixmapFromPath(folder_.Wide("big.jpg"), 8, nullptr, false, false);
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(pixmap->GetWidth(), 500);
    EXPECT_EQ(pixmap->GetHeight(), 375);

    for (int scale : {0, 3, 16, -2}) {
        EXPECT_EQ(
            reader.ReadReducedPixmapFromPath(folder_.Wide("big.jpg"), scale, nullptr, false, false),
            nullptr);
        EXPECT_EQ(reader.GetResult(), kXpErrRequestNotMet) << scale;
    }

    EXPECT_EQ(
        reader.ReadReducedPixmapFromPath(folder_.Wide("missing.jpg"), 1, nullptr, false, false),
        nullptr);
    EXPECT_EQ(reader.GetResult(), kXpErrFileNotFound);
    EXPECT_EQ(reader.GetStoredImageSizeFromPath(folder_.Wide("missing.jpg"), &size),
              kXpErrFileNotFound);
}

TEST_F(JpegFixture, ReadsAtAnOffsetInsideALargerFile) {
    const std::string jpeg = Encode("plain.jpg", "-quality 80");
    folder_.WriteFile("wrapped.bin", std::string(777, 'x') + jpeg + "trailing");
    XpFile file(folder_.Wide("wrapped.bin"));
    ASSERT_EQ(file.Open(kXpFileRead), kXpOk);
    XpImageIoJpeg reader;
    auto pixmap = reader.ReadReducedPixmap(file, 777, 2, nullptr, false, false);
    ASSERT_NE(pixmap, nullptr) << reader.GetResult();
    ExpectSamePixels(*pixmap, Reference("plain.jpg", "-nosmooth -scale 1/2"), "at offset 777");
    XpPointTemplate<int32_t> size;
    EXPECT_EQ(reader.GetStoredImageSize(file, 777, &size), kXpOk);
    EXPECT_EQ(size, XpPointTemplate<int32_t>(203, 157));
    (void)file.Close();
}

XpResult DecodeBytes(const std::string& bytes, std::unique_ptr<XpPixmapBase>* out = nullptr,
                     int scale = 1) {
    std::vector<char> copy(bytes.begin(), bytes.end());
    XpMemoryFile stream(copy.data(), static_cast<int64_t>(copy.size()),
                        XpBufferOwnership::kBorrowed);
    XpImageIoJpeg reader;
    auto pixmap = reader.ReadReducedPixmap(stream, 0, scale, nullptr, false, false);
    EXPECT_EQ(pixmap == nullptr, reader.GetResult() != kXpOk);
    if (out != nullptr) {
        *out = std::move(pixmap);
    }
    return reader.GetResult();
}

TEST(XpImageIoJpeg, BrokenStartsGiveCodes) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string bytes;
        XpResult expected;
    };
    const Case cases[] = {
        {"empty", "", kXpErrFileEof},
        {"one byte", "\xFF"s, kXpErrFileEof},
        {"not a JPEG", "GIF89a..."s, kXpErrImageDecode},
        {"APP0 of length 0 would loop", "\xFF\xD8\xFF\xE0\x00\x00\xFF\xD9"s, kXpErrImageDecode},
        {"APP0 of length 1", "\xFF\xD8\xFF\xE0\x00\x01\xFF\xD9"s, kXpErrImageDecode},
        {"ends inside an APP0 length", "\xFF\xD8\xFF\xE0\x00"s, kXpErrFileEof},
        {"ends behind an APP0", "\xFF\xD8\xFF\xE0\x00\x10JFIF"s, kXpErrFileEof},
        {"no marker after SOI", "\xFF\xD8\x12\x34"s, kXpErrImageDecode},
        {"end of image at once", "\xFF\xD8\xFF\xD9"s, kXpErrImageDecode},
        {"garbage tables", "\xFF\xD8\xFF\xDB\x00\x05\x77\x88\x99\xFF\xD9"s, kXpErrImageDecode},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeBytes(c.bytes), c.expected) << c.what;
    }
}

TEST_F(JpegFixture, TruncatedAndCorruptFilesNeverCrash) {
    const std::string jpeg = Encode("t.jpg", "-quality 85 -sample 2x2");
    const std::string progressive = Encode("p.jpg", "-progressive");

    // Cut in the scan data: the missing end is filled by the library and the size is whole.
    {
        std::unique_ptr<XpPixmapBase> pixmap;
        ASSERT_EQ(DecodeBytes(jpeg.substr(0, jpeg.size() * 2 / 3), &pixmap), kXpOk);
        EXPECT_EQ(pixmap->GetWidth(), 203);
        EXPECT_EQ(pixmap->GetHeight(), 157);
    }

    // Every cut and many damaged bytes end in a pixmap or a code, never in a fault.
    for (const std::string* bytes : {&jpeg, &progressive}) {
        for (size_t cut = 0; cut < bytes->size(); cut += 97) {
            const XpResult r = DecodeBytes(bytes->substr(0, cut), nullptr, cut % 2 ? 8 : 1);
            EXPECT_TRUE(r == kXpOk || r == kXpErrImageDecode || r == kXpErrFileEof)
                << "cut " << cut << " gave " << r;
        }
        for (size_t at = 2; at < bytes->size(); at += 53) {
            std::string damaged = *bytes;
            damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
            const XpResult r = DecodeBytes(damaged, nullptr, at % 2 ? 4 : 1);
            EXPECT_TRUE(r == kXpOk || r == kXpErrImageDecode || r == kXpErrFileEof)
                << "byte " << at << " gave " << r;
        }
    }
}

TEST_F(JpegFixture, LocatesExifOnlyAmongTheLeadingSegments) {
    const std::string plain = Encode("plain.jpg", "-quality 80");
    Run("exiftool -q -o " + Quoted("exif.jpg") + " -Orientation=6 -n " + Quoted("plain.jpg"));
    const std::string exif = folder_.ReadFile("exif.jpg");
    ASSERT_FALSE(exif.empty());
    // The same EXIF segment moved behind the first quantisation table.
    const size_t app1 = exif.find("\xFF\xE1");
    ASSERT_NE(app1, std::string::npos);
    const size_t app1Length = (uint8_t(exif[app1 + 2]) << 8 | uint8_t(exif[app1 + 3])) + 2;
    std::string late = exif.substr(0, app1) + exif.substr(app1 + app1Length);
    const size_t dqt = late.find("\xFF\xDB");
    ASSERT_NE(dqt, std::string::npos);
    const size_t dqtEnd = dqt + 2 + (uint8_t(late[dqt + 2]) << 8 | uint8_t(late[dqt + 3]));
    late.insert(dqtEnd, exif.substr(app1, app1Length));

    struct Case {
        const char* what;
        std::string bytes;
        XpResult expected;
    };
    const Case cases[] = {
        {"no EXIF", plain, kXpErrMarkerNotFound},
        {"EXIF", exif, kXpOk},
        {"EXIF behind a table", late, kXpErrMarkerNotFound},
        {"not a JPEG", "GIF89a", kXpErrImageDecode},
    };
    for (const Case& c : cases) {
        std::vector<char> copy(c.bytes.begin(), c.bytes.end());
        XpMemoryFile stream(copy.data(), static_cast<int64_t>(copy.size()),
                            XpBufferOwnership::kBorrowed);
        XpImageIoJpeg reader;
        EXPECT_EQ(reader.LocateExif(stream, 0), c.expected) << c.what;
        if (c.expected == kXpOk) {
            char tiff[4] = {};
            int64_t got = 0;
            ASSERT_EQ(stream.Read(tiff, 4, &got), kXpOk);
            const std::string header(tiff, 4);
            EXPECT_TRUE(header == std::string("II*\0", 4) || header == std::string("MM\0*", 4))
                << c.what;
        }
    }
    // The moved segment still decodes.
    EXPECT_EQ(DecodeBytes(late), kXpOk);
}

class RecordingProgress : public XpImageIoProgressCallback {
  public:
    explicit RecordingProgress(int cancelAtCall) : cancelAtCall_(cancelAtCall) {}
    int OnProgress(int percent) override {
        calls.push_back(percent);
        return static_cast<int>(calls.size()) == cancelAtCall_ ? 1 : 0;
    }
    std::vector<int> calls;

  private:
    int cancelAtCall_;
};

TEST_F(JpegFixture, ProgressEvery256RowsAndCancel) {
    Run("ffmpeg -v error -f lavfi -i testsrc2=size=64x600 -frames:v 1 -y " + Quoted("tall.jpg"));
    struct Case {
        int cancelAtCall;
        std::vector<int> calls;
        XpResult result;
    };
    // Rows 0, 256 and 512 of 600, then the end.
    const Case cases[] = {
        {0, {0, 42, 85, 100}, kXpOk},
        {1, {0}, kXpErrImageCancelled},
        {3, {0, 42, 85}, kXpErrImageCancelled},
        {4, {0, 42, 85, 100}, kXpErrImageCancelled},
    };
    for (const Case& c : cases) {
        RecordingProgress progress(c.cancelAtCall);
        XpImageIoJpeg reader;
        auto pixmap =
            reader.ReadReducedPixmapFromPath(folder_.Wide("tall.jpg"), 1, &progress, false, false);
        EXPECT_EQ(progress.calls, c.calls) << c.cancelAtCall;
        EXPECT_EQ(reader.GetResult(), c.result) << c.cancelAtCall;
        EXPECT_EQ(pixmap != nullptr, c.result == kXpOk) << c.cancelAtCall;
    }
}

}  // namespace
