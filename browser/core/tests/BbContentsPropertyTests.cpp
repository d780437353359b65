/*
 * Checks the values a contents node gives out by property id, the conversions of the value objects
 * behind them, the names of file types, and what a node takes over from TIFF tags. Before each
 * test the fixture writes two string tables and then creates the application, because texts such
 * as "Flash fired" and "JPEG image" come from those tables. The property helper's cache is cleared
 * before and after, so a test does not see what an earlier one left there. Tag values are compared
 * with exiftool's reading of the same file, while tags with impossible values are built in memory.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/core/BbContentsPropertyHelper.h"
#include "browser/core/BbProperty.h"
#include "browser/core/tests/BbTestSupport.h"
#include "framework/tests/XfTestSupport.h"
#include "imaging/XpTiffTagManager.h"
#include "platform/tests/XpTestEnvironment.h"
#include "testing/FfTestApplication.h"

namespace {

using bbtest::RunTool;

// Loads the whole file into memory and parses it there. A refused parse gives an empty pointer
// instead of a half-filled manager; a file that cannot be opened reaches ReadMemory as zero bytes.
XpSharedPtr<XpTiffTagManager> ReadTiffFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator make this a variable; without them the line
    // would declare a function named bytes.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    XpSharedPtr<XpTiffTagManager> tags = XpMakeShared<XpTiffTagManager>();
    if (!tags->ReadMemory(bytes.data(), bytes.size(), kXpMakerNoteIfdWithHeader)) {
        return XpSharedPtr<XpTiffTagManager>();
    }
    return tags;
}

XpSharedPtr<BbContents> Item(const XpStringT& path = XpStringT()) {
    return XpSharedPtr<BbContents>(XpMakeShared<BbContentsItem>(u"1", nullptr, path));
}

// The program's application with a main and a common string table of the test's own.
class BbContentsPropertyTest : public ::testing::Test {
  protected:
    // The tables must be on disk before Create is called. A failed ASSERT here skips the test
    // body, but TearDown still runs.
    void SetUp() override {
        BbContentsPropertyHelper::ClearCacheForTesting();
        ASSERT_TRUE(
            application_.WriteProgramFile("Strings.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<plist version="1.0"><dict>
  <key>InformationPanel</key><dict>
    <key>Second</key><string>s</string>
    <key>Flash</key><dict>
      <key>Used</key><string>Flash fired</string>
      <key>NotUsed</key><string>No flash</string>
    </dict>
  </dict>
  <key>StringFormat</key><dict><key>SizeTimesSize</key><string>%d x %d</string></dict>
  <key>Strings</key><dict><key>FileFilter</key><dict>
    <key>Jpeg</key><dict><key>Type</key><string>JPEG image</string></dict>
    <key>Tiff</key><dict><key>Type</key><string>TIFF image</string></dict>
    <key>Other</key><dict><key>Type</key><string>%s file</string></dict>
  </dict></dict>
</dict></plist>
)"));
        // The numeric keys are file types in decimal: 268436225 is 0x10000301 and 536940801 is
        // 0x20011101, both used in FileTypeNames. "Other" serves 0x20031101 there, which has no
        // key of its own.
        ASSERT_TRUE(application_.WriteProgramFile("CommonStrings.xml",
                                                  R"(<?xml version="1.0" encoding="utf-8"?>
<plist version="1.0"><dict>
  <key>FileType</key><dict>
    <key>268436225</key><string>GIF</string>
    <key>536940801</key><string>MPEG movie</string>
    <key>Other</key><string>unknown</string>
  </dict>
</dict></plist>
)"));
        ASSERT_NE(application_.Create(), nullptr);
    }
    void TearDown() override {
        application_.Destroy();
        BbContentsPropertyHelper::ClearCacheForTesting();
    }

    FfTestApplication application_;
    xftest::TempFolder folder_;
};

TEST_F(BbContentsPropertyTest, FixedIdsAnswerFromTheCurrentFields) {
    XpSharedPtr<BbContents> node = Item(u"/p/IMG_0001.JPG");
    // Unset values.
    EXPECT_EQ(node->GetProperty(kBbPropertyImageSize)->GetText(), u"");
    // Unset values have no common marker: the image size reads as 1.0, while ISO speed and flash
    // read as -1. An empty text is what these three share.
    EXPECT_EQ(node->GetProperty(kBbPropertyImageSize)->GetDouble(), 1.0);
    EXPECT_EQ(node->GetProperty(kBbPropertyIsoSpeed)->GetText(), u"");
    EXPECT_EQ(node->GetProperty(kBbPropertyIsoSpeed)->GetInt(), -1);
    EXPECT_EQ(node->GetProperty(kBbPropertyFlash)->GetText(), u"");
    EXPECT_EQ(node->GetProperty(kBbPropertyFlash)->GetInt(), -1);
    // The node has a path, yet the name property is still empty. It gets its text from the
    // GetFileName call further down, so the order of these checks matters.
    EXPECT_EQ(node->GetProperty(kBbPropertyFileName)->GetText(), u"");
    EXPECT_FALSE(node->GetProperty(kBbPropertyDateTaken)->GetDateTime().IsValid());
    int32_t numerator = 0;
    int32_t denominator = 0;
    // An unset exposure time still returns true and gives -1/-1, so the return value alone does
    // not tell whether a time is known.
    ASSERT_TRUE(node->GetProperty(kBbPropertyExposureTime)->GetFraction(&numerator, &denominator));
    EXPECT_EQ(numerator, -1);
    EXPECT_EQ(denominator, -1);
    // Ids that are neither fixed nor stored.
    for (int32_t id : {0x10004, 0x9004, 0x9204, 0x40001, 0x12345}) {
        EXPECT_FALSE(node->GetProperty(id)) << id;
    }

    EXPECT_EQ(node->GetFileName(), u"IMG_0001.JPG");
    EXPECT_EQ(node->GetProperty(kBbPropertyFileName)->GetText(), u"IMG_0001.JPG");
    node->SetImageSize({640, 480});
    node->SetIsoSpeed(200);
    node->SetExposureTime(1, 250);
    node->SetRanking(3);
    node->SetComment(u"12 boats");
    node->SetFileSize(1234567);
    EXPECT_EQ(node->GetProperty(kBbPropertyImageSize)->GetText(), u"640 x 480");
    // As an integer the size is its area: 640 * 480 = 307200.
    EXPECT_EQ(node->GetProperty(kBbPropertyImageSize)->GetInt(), 307200);
    EXPECT_EQ(node->GetProperty(kBbPropertyIsoSpeed)->GetText(), u"200");
    EXPECT_EQ(node->GetProperty(kBbPropertyExposureTime)->GetText(), u"1/250 s");
    EXPECT_DOUBLE_EQ(node->GetProperty(kBbPropertyExposureTime)->GetDouble(), 0.004);
    EXPECT_EQ(node->GetProperty(kBbPropertyRanking)->GetInt(), 3);
    // The integer is the number the text begins with, 12 from "12 boats", but the same text gives
    // 0.0 as a double.
    EXPECT_EQ(node->GetProperty(kBbPropertyComment)->GetInt(), 12);
    EXPECT_EQ(node->GetProperty(kBbPropertyComment)->GetDouble(), 0.0);
    EXPECT_EQ(node->GetProperty(kBbPropertyFileSize)->GetInt64(), 1234567);

    // Bit 0 of an Exif flash value says whether the flash fired: it is clear in 0x10 and set in
    // 0x19. It is set in -1 too, but -1 means unset here and must give no text.
    struct FlashCase {
        int32_t flash;
        const char16_t* text;
    } const flashes[] = {{0x10, u"No flash"}, {0x19, u"Flash fired"}, {-1, u""}};
    for (const FlashCase& c : flashes) {
        node->SetFlash(c.flash);
        EXPECT_EQ(node->GetProperty(kBbPropertyFlash)->GetText(), c.text) << c.flash;
        EXPECT_EQ(node->GetProperty(kBbPropertyFlash)->GetInt(), c.flash);
    }

    node->SetProperty(0x20001, XpSharedPtr<BbPropertyBase>(XpMakeShared<BbPropertyInt32>(1)));
    EXPECT_TRUE(node->HasProperty(0x20001));
    EXPECT_FALSE(node->HasProperty(kBbPropertyRanking));  // fixed ids are not in the map
    EXPECT_EQ(node->GetProperty(0x20001)->GetText(), u"1");
}

TEST_F(BbContentsPropertyTest, ValueObjectsConvertAsTheirKindSays) {
    // Leading blanks are skipped and reading ends at the first character that is not a digit. Text
    // without a number gives 0, and a number too large for the type stops at its maximum instead
    // of wrapping.
    EXPECT_EQ(BbPropertyString(u"12abc").GetInt(), 12);
    EXPECT_EQ(BbPropertyString(u"  -7").GetInt64(), -7);
    EXPECT_EQ(BbPropertyString(u"abc").GetInt(), 0);
    EXPECT_EQ(BbPropertyString(u"99999999999").GetInt(), INT32_MAX);
    // Doubles are cut toward zero, so -2.9 becomes -2 and not -3.
    EXPECT_EQ(BbPropertyTiffTag(u"", -2.9).GetInt(), -2);
    EXPECT_EQ(BbPropertyTiffTag(u"", 1e300).GetInt(), INT32_MAX);
    // The shift binds before the OR, so the size is 5 * 4294967296 + 7 = 21474836487, of which
    // GetInt keeps the 7.
    EXPECT_EQ(BbPropertySize(int64_t{5} << 32 | 7).GetInt(), 7);  // the low 32 bits
    // A plain integer has no fraction. The null pointers show that a refusal writes nothing
    // through them.
    EXPECT_FALSE(BbPropertyInt32(4).GetFraction(nullptr, nullptr));

    // Kilobytes rounded up, grouped as the locale groups digits.
    {
        // 1234567 / 1024 is about 1205.6, hence 1,206 KB. The locale has to be looked up again for
        // a later text: the German block below expects a point in the same process.
        ScopedEnv english("LC_ALL", "en_US.UTF-8");
        EXPECT_EQ(BbPropertySize(0).GetText(), u"0 KB");
        EXPECT_EQ(BbPropertySize(1).GetText(), u"1 KB");
        EXPECT_EQ(BbPropertySize(1024).GetText(), u"1 KB");
        EXPECT_EQ(BbPropertySize(1234567).GetText(), u"1,206 KB");
    }
    {
        ScopedEnv german("LC_ALL", "de_DE.UTF-8");
        EXPECT_EQ(BbPropertySize(1234567).GetText(), u"1.206 KB");
    }

    const XpDateTime date(2008, 5, 1, 12, 0, 0);
    const BbPropertyDateTime dated(date);
    EXPECT_EQ(dated.GetDateTime(), date);
    // The expected text comes from the date class itself, so the check holds whatever format the
    // locale asks for.
    EXPECT_EQ(dated.GetText(), date.FormatDateTime(0, 2, false));
    EXPECT_EQ(dated.GetInt(), 0);
}

TEST_F(BbContentsPropertyTest, FileTypeNames) {
    // The two GIF rows and the MPEG row take their names from the common table and put them into
    // "%s file". 0x10000401 is in neither table, so the path's extension is used: "bmp file", or "
    // file" with its leading blank when there is no extension.
    struct Case {
        XpFileType type;
        const char16_t* path;
        const char16_t* name;
    } const cases[] = {
        {0x10000101, u"/p/a.jpg", u"JPEG image"},
        {0x10000201, u"/p/a.tif", u"TIFF image"},
        {0x10000301, u"/p/a.gif", u"GIF file"},
        {0x20000301, u"/p/a.gif", u"GIF file"},  // the movie kind is named as the still one
        {0x20011101, u"/p/a.mpg", u"MPEG movie file"},
        {0x20031101, u"/p/a.mov", u"unknown file"},  // the folder's "Other" entry
        {0x10000401, u"/p/a.bmp", u"bmp file"},
        {0x10000401, u"/p/noextension", u" file"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BbContentsPropertyHelper::GetFileTypeName(c.type, c.path), c.name) << c.type;
    }
    XpSharedPtr<BbContents> node = Item(u"/p/IMG_0001.JPG");
    node->SetFileTypeAt(0x10000101, 0);
    EXPECT_EQ(BbContentsPropertyHelper::GetPropertyText(node, kBbPropertyFileType), u"JPEG image");
    EXPECT_EQ(BbContentsPropertyHelper::GetPropertyText(node, kBbPropertyFileName),
              u"IMG_0001.JPG");
    // An unknown id gives an empty text here, where GetProperty on the node gives an empty
    // pointer.
    EXPECT_EQ(BbContentsPropertyHelper::GetPropertyText(node, 0x12345), u"");
}

// The values a picture's tags give agree with what exiftool reads from the same file.
TEST_F(BbContentsPropertyTest, TagsOfAPictureAgreeWithExiftool) {
    const std::string path = folder_.Path() + "/camera.tif";
    // The shell prints "ok" after ffmpeg has succeeded, so any other output means that there is no
    // usable picture.
    ASSERT_EQ(RunTool("ffmpeg -loglevel error -f lavfi -i testsrc=size=64x48 -frames:v 1 '" + path +
                      "' && echo ok"),
              "ok");
    // The # after Flash writes the raw number, and 25 is 0x19. The N and W references are written
    // as well, because Exif stores coordinates without a sign and keeps the hemisphere apart.
    ASSERT_EQ(RunTool("exiftool -q -overwrite_original -Make=KIVO '-Model=KV 100' "
                      "'-DateTimeOriginal=2008:05:01 12:34:56' -FNumber=2.8 -ExposureTime=1/250 "
                      "-ISO=200 -FocalLength=6.3 -ExifIFD:Flash#=25 -GPSLatitude=35.6666666 "
                      "-GPSLatitudeRef=N -GPSLongitude=139.75 -GPSLongitudeRef=W '" +
                      path + "' && echo ok"),
              "ok");
    // One exiftool run for the numbers, one for the texts: "Tag: value" lines.
    auto read = [&](const std::string& options) {
        std::map<std::string, std::string> values;
        std::istringstream lines(
            RunTool("exiftool -s " + options +
                    " -Make -Model -DateTimeOriginal -FNumber -ExposureTime -ISO -FocalLength "
                    "-ExifIFD:Flash -GPSLatitude -GPSLongitude '" +
                    path + "'"));
        // With -s a line looks like "FNumber      : 2.8": the tag ends at the first blank and the
        // value starts after the first ": ". The colons inside a date have no blank after them and
        // do no harm.
        for (std::string line; std::getline(lines, line);) {
            const size_t colon = line.find(": ");
            if (colon != std::string::npos) {
                values[line.substr(0, line.find(' '))] = line.substr(colon + 2);
            }
        }
        return values;
    };
    std::map<std::string, std::string> numbers = read("-n");
    std::map<std::string, std::string> texts = read("");
    // A tag exiftool did not print comes back as an empty string, on which std::stod and std::stoi
    // throw, so a missing tag fails the test.
    auto tool = [&](const std::string& tag, bool numeric = true) {
        return numeric ? numbers[tag] : texts[tag];
    };

    XpSharedPtr<BbContents> node = Item();
    node->SetFromTiffTags(ReadTiffFile(path));
    EXPECT_EQ(XpToUtf8(node->GetMake()), tool("Make"));
    EXPECT_EQ(XpToUtf8(node->GetModel()), tool("Model"));
    EXPECT_DOUBLE_EQ(node->GetFNumber(), std::stod(tool("FNumber")));
    EXPECT_DOUBLE_EQ(node->GetFocalLength(), std::stod(tool("FocalLength")));
    EXPECT_DOUBLE_EQ(node->GetExposureTime(), std::stod(tool("ExposureTime")));
    EXPECT_EQ(XpToUtf8(node->GetExposureTimeText()), tool("ExposureTime", false) + " s");
    EXPECT_EQ(node->GetIsoSpeed(), std::stoi(tool("ISO")));
    EXPECT_EQ(node->GetFlash(), std::stoi(tool("Flash")));
    // Exif keeps an angle as fractions for degrees, minutes and seconds, so the sum may differ
    // from exiftool's in the last digits.
    EXPECT_NEAR(node->GetGpsPosition().GetLatitude(), std::stod(tool("GPSLatitude")), 1e-9);
    EXPECT_NEAR(node->GetGpsPosition().GetLongitude(), std::stod(tool("GPSLongitude")), 1e-9);
    const XpDateTime shot = node->GetOriginalDateTime();
    ASSERT_TRUE(shot.IsValid());
    char text[32];
    snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", shot.GetYear(), shot.GetMonth(),
             shot.GetDay(), shot.GetHour(), shot.GetMinute(), shot.GetSecond());
    EXPECT_EQ(text, tool("DateTimeOriginal"));
    EXPECT_EQ(XpToUtf8(node->GetFNumberText()), "F" + tool("FNumber", false));
}

// Tags built in memory for the cases a camera does not write.
TEST_F(BbContentsPropertyTest, BrokenTagsLeaveTheValuesAlone) {
    XpSharedPtr<XpTiffTagManager> tags = XpMakeShared<XpTiffTagManager>();
    ASSERT_TRUE(tags->CreateEmpty());
    tags->GetRoot()->AddIfd(std::make_unique<XpTiffTagIFD>());
    XpTiffTagIFD* ifd = tags->GetIfd(0);
    ASSERT_NE(ifd, nullptr);
    // In Exif 0x829A is the exposure time, here with a zero denominator, and 0x9003 the original
    // date, here in month 13. Make and ISO speed are left out, to see what a missing tag does.
    ASSERT_EQ(ifd->SetRational(0x829A, 1, 0), kXpOk);
    ASSERT_EQ(ifd->SetAscii(0x9003, "2008:13:01 12:00:00", -1), kXpOk);

    XpSharedPtr<BbContents> node = Item();
    const XpDateTime before(2001, 2, 3, 4, 5, 6);
    node->SetOriginalDateTime(before);
    node->SetExposureTime(1, 60);
    node->SetMake(u"kept");
    node->SetIsoSpeed(100);
    node->SetFromTiffTags(tags);
    int32_t numerator = 0;
    int32_t denominator = 0;
    node->GetExposureTimeFraction(&numerator, &denominator);
    // The zero denominator does not leave 1/60 in place: the exposure time goes back to unset,
    // -1/-1. The impossible date and the missing tags do keep the earlier values.
    EXPECT_EQ(numerator, -1);
    EXPECT_EQ(denominator, -1);
    EXPECT_EQ(node->GetOriginalDateTime(), before);
    EXPECT_EQ(node->GetMake(), u"kept");
    EXPECT_EQ(node->GetIsoSpeed(), 100);

    // An empty tag pointer is accepted and leaves the make as it was.
    node->SetFromTiffTags(XpSharedPtr<XpTiffTagManager>());
    EXPECT_EQ(node->GetMake(), u"kept");
}

}  // namespace
