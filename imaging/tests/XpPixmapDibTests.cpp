/*
 * Checks that DIB bitmaps load into pixmaps from a file, from memory and from a resource folder.
 * ffmpeg writes a BMP and decodes that same file to raw rows, so the expected pixels come from a
 * second decoder and not from the code under test. The refusal cases each damage a copy of one
 * good bitmap. The tests need an ffmpeg command that the shell can find.
 */
#include "imaging/XpPixmapDib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "imaging/tests/PixmapTestUtil.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

using pixmap_test::Px;

// A BMP made by ffmpeg from its test picture, and the same picture as raw top-down
// rows in the pixmap's byte order.
struct Fixture {
    std::string bmp;
    std::string raw;
};

Fixture MakeWithFfmpeg(const OrvTempFolder& folder, const std::string& pixelFormat, int w, int h) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    const std::string bmp = folder.Path(pixelFormat + ".bmp");
    const std::string raw = folder.Path(pixelFormat + ".raw");
    int status = -1;
    // The second command reads the BMP just written, and && runs it only if the first succeeded,
    // so status reports a failure of either one.
    OrvRunForOutput("ffmpeg -v error -y -f lavfi -i testsrc2=size=" + size +
                        ":rate=1 -frames:v 1 -pix_fmt " + pixelFormat + " '" + bmp +
                        "' && ffmpeg -v error -y -i '" + bmp + "' -f rawvideo -pix_fmt " +
                        pixelFormat + " '" + raw + "'",
                    &status);
    // ASSERT macros cannot be used in a function that returns a value, so a failed run is recorded
    // here and the caller carries on.
    EXPECT_EQ(status, 0);
    return {OrvTempFolder::ReadPath(bmp), OrvTempFolder::ReadPath(raw)};
}

void ExpectPixels(const XpPixmapBase& p, const std::string& raw, int bytesPerPixel) {
    // Raw rows have no padding, so the size must be exactly width * height * bytes; with a shorter
    // buffer memcmp would read past its end.
    ASSERT_EQ(raw.size(), static_cast<size_t>(p.GetWidth()) * p.GetHeight() * bytesPerPixel);
    for (int y = 0; y < p.GetHeight(); ++y) {
        ASSERT_EQ(std::memcmp(Px(p, 0, y),
                              raw.data() + static_cast<size_t>(y) * p.GetWidth() * bytesPerPixel,
                              static_cast<size_t>(p.GetWidth()) * bytesPerPixel),
                  0)
            << "row " << y;
    }
}

TEST(PixmapDib, BitmapsFromFfmpegLoadWithTheirPixels) {
    OrvTempFolder folder;
    const struct {
        const char* format;
        int bytes, bits;
    } kinds[] = {{"bgr24", 3, 24}, {"bgra", 4, 32}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.format);
        const Fixture f = MakeWithFfmpeg(folder, kind.format, 6, 5);
        // With an empty file, size() - 14 below would wrap around to a huge length.
        ASSERT_FALSE(f.bmp.empty());
        auto fromFile = XpPixmapLoadFromFile(folder.Wide(std::string(kind.format) + ".bmp"));
        ASSERT_NE(fromFile, nullptr);
        EXPECT_EQ(fromFile->GetPlaneBitsPerPixel(0), kind.bits);
        EXPECT_NE(fromFile->GetBitmapHandle(), 0u);  // the classes with a handle
        EXPECT_EQ(fromFile->GetWidth(), 6);          // 18-byte rows padded to 20
        ExpectPixels(*fromFile, f.raw, kind.bytes);

        // The same bitmap without its 14-byte file header.
        auto bare = XpPixmapFromDib(f.bmp.data() + 14, static_cast<unsigned>(f.bmp.size() - 14));
        ASSERT_NE(bare, nullptr);
        ExpectPixels(*bare, f.raw, kind.bytes);
    }
}

// Newer info headers (here the 124-byte form) are longer than 40 bytes; the bits
// follow the whole header.
TEST(PixmapDib, BitsFollowALongerInfoHeader) {
    OrvTempFolder folder;
    const Fixture f = MakeWithFfmpeg(folder, "bgr24", 6, 4);
    // Keeps the 40 header bytes after the file header, adds 84 zeros to reach 124, then appends
    // the pixels from offset 54. The size field is little-endian, so changing its lowest byte
    // turns 40 into 124.
    std::string v5 = f.bmp.substr(14, 40) + std::string(84, '\0') + f.bmp.substr(54);
    v5[0] = 124;
    auto pixmap = XpPixmapFromDib(v5.data(), static_cast<unsigned>(v5.size()));
    ASSERT_NE(pixmap, nullptr);
    ExpectPixels(*pixmap, f.raw, 3);
}

TEST(PixmapDib, MalformedBitmapsAreRefused) {
    OrvTempFolder folder;
    const std::string bmp = MakeWithFfmpeg(folder, "bgr24", 4, 3).bmp;
    ASSERT_GE(bmp.size(), 54u);
    // Returns a patched copy, so the cases don't affect each other. Offsets count from the file
    // header: width is at 18, height at 22, bit count at 28.
    auto with = [&bmp](size_t offset, std::initializer_list<uint8_t> bytes) {
        std::string b = bmp;
        size_t i = offset;
        for (uint8_t v : bytes)
            b[i++] = static_cast<char>(v);
        return b;
    };
    // The patched numbers are little-endian: FD FF FF FF is -3, the picture's own height with its
    // sign turned.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"top-down height", with(22, {0xFD, 0xFF, 0xFF, 0xFF})},
        {"zero width", with(18, {0, 0, 0, 0})},
        {"8 bits", with(28, {8, 0})},
        {"no bit count", with(28, {0, 0})},
        {"header size below 40", with(14, {12, 0, 0, 0})},
        {"width whose rows pass 32 bits", with(18, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"height whose bits pass 32 bits", with(22, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"bits cut short", bmp.substr(0, bmp.size() - 1)},
        {"header cut short", bmp.substr(0, 50)},
        {"fewer than 40 bytes", bmp.substr(14, 39)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XpPixmapFromDib(c.bytes.data(), static_cast<unsigned>(c.bytes.size())), nullptr)
            << c.what;
    }
    // The undamaged bitmap must load, or the refusals above would prove nothing.
    EXPECT_NE(XpPixmapFromDib(bmp.data(), static_cast<unsigned>(bmp.size())), nullptr);
    EXPECT_EQ(XpPixmapLoadFromFile(folder.Wide("missing.bmp")), nullptr);
    folder.WriteFile("empty.bmp", "");
    EXPECT_EQ(XpPixmapLoadFromFile(folder.Wide("empty.bmp")), nullptr);
}

TEST(PixmapDib, ResourcesComeFromTheBitmapsFolder) {
    OrvTempFolder folder;
    const std::string bmp = MakeWithFfmpeg(folder, "bgr24", 2, 2).bmp;
    std::filesystem::create_directory(folder.Path("bitmaps"));
    folder.WriteFile("bitmaps/400.bmp", bmp);
    folder.WriteFile("bitmaps/logo.bmp", bmp);
    auto byId = XpPixmapLoadFromResource(folder.Wide(), u"400");
    ASSERT_NE(byId, nullptr);
    EXPECT_EQ(byId->GetWidth(), 2);
    EXPECT_NE(XpPixmapLoadFromResource(folder.Wide(), u"logo.bmp"), nullptr);
    EXPECT_EQ(XpPixmapLoadFromResource(folder.Wide(), u"401"), nullptr);
    // This path leads back to a file that exists, so null here means the name was refused, not
    // that the file was missing.
    EXPECT_EQ(XpPixmapLoadFromResource(folder.Wide(), u"../bitmaps/400.bmp"), nullptr);
    EXPECT_EQ(XpPixmapLoadFromResource(folder.Wide(), u""), nullptr);
}

}  // namespace
