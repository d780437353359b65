// The print job's colour matching: BGR pixels converted between the two stock profiles give
// what LittleCMS's own transicc computes for the same colours, and files that are no RGB
// profile make no transform.
#include "imaging/XpIccTransform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "imaging/XpIccProfileMaker.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

// Writes the generated profile into the folder under its stock file name and returns the path,
// which both Create and the transicc command line need. The stream is a temporary, so the file is
// flushed and closed at the end of that statement, before a caller can open it.
std::string WriteProfile(const OrvTempFolder& folder, XpIccStockProfile kind) {
    const std::string path = folder.Path() + "/" + XpIccStockProfileFileName(kind);
    const std::vector<uint8_t> bytes = XpIccMakeStockProfile(kind);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

}  // namespace

TEST(XpIccTransformTest, AdobeRgbPixelsBecomeWhatTransiccGivesForSrgb) {
    OrvTempFolder folder("orv-icc");
    const std::string adobe = WriteProfile(folder, XpIccStockProfile::kAdobeRgb);
    const std::string srgb = WriteProfile(folder, XpIccStockProfile::kSrgb);
    const std::unique_ptr<XpIccTransform> transform =
        XpIccTransform::Create(XpFromUtf8(adobe), XpFromUtf8(srgb));
    ASSERT_NE(transform, nullptr);
    // Each entry is red, green, blue: three strong colours, a mid grey and a near white.
    const int colours[][3] = {
        {200, 40, 30}, {30, 180, 60}, {20, 50, 220}, {128, 128, 128}, {250, 250, 250}};
    XpPixmapBgr24 pixmap;
    // Five pixels wide and two rows high, both rows filled alike, so a conversion that stopped
    // after the first row would show.
    ASSERT_EQ(pixmap.Create(static_cast<int>(std::size(colours)), 2), kXpOk);
    for (int y = 0; y < 2; ++y) {
        for (size_t i = 0; i < std::size(colours); ++i) {
            uint8_t* p = pixmap.GetPlane(0)->Row(y) + i * 3;
            // The pixmap stores blue first: {200, 40, 30} goes in as the bytes 30, 40, 200.
            p[0] = static_cast<uint8_t>(colours[i][2]);
            p[1] = static_cast<uint8_t>(colours[i][1]);
            p[2] = static_cast<uint8_t>(colours[i][0]);
        }
    }
    // Converts in place: the loop below reads the results from the same pixmap, so the inputs
    // survive only in colours.
    ASSERT_TRUE(transform->Apply(pixmap));
    for (size_t i = 0; i < std::size(colours); ++i) {
        SCOPED_TRACE(i);
        std::ostringstream input;
        input << colours[i][0] << ' ' << colours[i][1] << ' ' << colours[i][2];
        // "r g b" in, "r.rrrr g.gggg b.bbbb" out.
        std::istringstream answer(OrvRunTool("echo " + input.str() + " | transicc -n -t 0 -i " +
                                             OrvShellQuote(adobe) + " -o " + OrvShellQuote(srgb) +
                                             " 2>/dev/null | tail -1"));
        // If the tool is missing or prints no numbers, extraction fails and the assertion below
        // stops the test, instead of comparing the pixels with zeros.
        double expected[3] = {};
        answer >> expected[0] >> expected[1] >> expected[2];
        ASSERT_FALSE(answer.fail());
        for (int y = 0; y < 2; ++y) {
            const uint8_t* p = pixmap.GetPlane(0)->Row(y) + i * 3;
            // The answer comes in red, green, blue order, so p[2] is held against expected[0]. The
            // tool prints fractions while the pixmap holds whole bytes, hence the tolerance of one
            // level.
            EXPECT_NEAR(p[2], expected[0], 1.0);
            EXPECT_NEAR(p[1], expected[1], 1.0);
            EXPECT_NEAR(p[0], expected[2], 1.0);
        }
    }
}

TEST(XpIccTransformTest, NoTransformWithoutTwoRgbProfiles) {
    OrvTempFolder folder("orv-icc");
    const std::string srgb = WriteProfile(folder, XpIccStockProfile::kSrgb);
    const std::string text = folder.Path() + "/text.icc";
    std::ofstream(text) << "no profile";
    // Three ways to lack a profile: a source that exists but holds plain text, a destination that
    // was never written, and an empty source path. The other side is a good profile each time, so
    // the bad one alone causes the null.
    EXPECT_EQ(XpIccTransform::Create(XpFromUtf8(text), XpFromUtf8(srgb)), nullptr);
    EXPECT_EQ(XpIccTransform::Create(XpFromUtf8(srgb), XpFromUtf8(folder.Path() + "/none.icc")),
              nullptr);
    EXPECT_EQ(XpIccTransform::Create(XpStringT(), XpFromUtf8(srgb)), nullptr);
    // Equal source and destination profiles still make a transform. It has to exist here so that
    // the false from Apply below can only come from the four-byte pixel format of the pixmap.
    const std::unique_ptr<XpIccTransform> same =
        XpIccTransform::Create(XpFromUtf8(srgb), XpFromUtf8(srgb));
    ASSERT_NE(same, nullptr);
    XpPixmapBgra32 other;
    ASSERT_EQ(other.Create(2, 2), kXpOk);
    EXPECT_FALSE(same->Apply(other));
}
