// The information panel's own value texts: byte sizes beside numfmt's, GPS positions of a JPEG
// that exiftool tagged beside exiftool's own number split by hand, with the carry cases built
// here, the movie, codec, aspect and audio texts, and the colour space of embedded profiles (a
// version 4 profile written with lcms2, the sRGB profiles of icc-profiles-free (version 2) and
// colord (version 4)) beside exiftool's description.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/FfViewProperty.h"
#include "framework/XfStringsManager.h"
#include "imaging/XpIccProfile.h"
#include "imaging/XpImageIoFactory.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"
#include "testing/OrvStringPrinters.h"
#include "testing/OrvTempFolder.h"

namespace {

// Creates an application with the program's own string files, because many expected values are
// looked up by key instead of being written out. Both files are copied in before Create() so that
// they are in place when the application starts.
class FfViewPropertyFormatTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(app_.CopyProgramFile("CommonStrings.xml"));
        ASSERT_NE(app_.Create(), nullptr);
    }

    FfTestApplication app_;
    OrvTempFolder folder_;
};

// The coordinate text of the format with the three parts; "%1" stays.
XpStringT Coordinate(const char* degrees, const char* minutes, const char* seconds) {
    // Uses the program's own format text, so the tests check the three numbers and not the wording
    // around them. It needs the loaded strings and so may only be called from a test body, after
    // SetUp.
    XpStringT text = XfGetString(u"InformationPanel/DegreeFormat");
    (void)text.Replace(u"%2", XpFromUtf8(degrees).GetCStr());
    (void)text.Replace(u"%3", XpFromUtf8(minutes).GetCStr());
    (void)text.Replace(u"%4", XpFromUtf8(seconds).GetCStr());
    return text;
}

// Builds a rational entry with as many values as are given, so that a wrong count can be tested
// too. The tag number is always 2, the one read for GPSLatitude further down.
std::unique_ptr<XpTiffTagDataBase> Rationals(const std::vector<XpTiffRational>& values) {
    auto entry =
        XpTiffTagData<XpTiffTagTypeRational>::Create(2, static_cast<uint32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        entry->GetValues()[i] = values[i];
    }
    return entry;
}

// numfmt serves as the independent calculation. Rounding down matters: 1289748 bytes are just
// under 1.23 units of 1048576, so truncating gives 1.22 where rounding to nearest would give 1.23.
TEST_F(FfViewPropertyFormatTest, ByteSizesStepLikeNumfmtInUnitsOf1024) {
    for (uint64_t size : {0ull, 1023ull, 1024ull, 1289748ull, 1000000000ull, 1ull << 40}) {
        const std::string iec = OrvRunTool("numfmt --to=iec --round=down --format=%.2f " +
                                           std::to_string(size));  // "1.22M"
        const std::string text = XpToUtf8(FfViewProperty::FormatFileSize(size));
        // Below 1024 the number is shown in full with the word bytes, and numfmt's text only
        // appears in the failure message.
        if (size < 1024) {
            EXPECT_EQ(text, std::to_string(size) + " bytes") << iec;
            continue;
        }
        const char unit = iec.back();
        std::string digits = iec.substr(0, iec.size() - 1);  // two decimals, truncated
        // Three significant digits of the same truncated value.
        const size_t point = digits.find('.');
        // The position of the point tells how many whole digits there are. 1.22 already has three
        // digits and stays, two whole digits lose one decimal, and 953.67 for 1000000000 bytes is
        // cut at the point to 953.
        if (point == 2) {
            digits.pop_back();
        } else if (point >= 3) {
            digits.resize(point);
        }
        EXPECT_EQ(text, digits + " " + unit + "B") << iec;
    }
}

// The seconds are rounded to tenths first and carried afterwards. 59.96 becomes 60.0, which turns
// 41 minutes into 42 with 0 seconds; carrying before rounding would leave 60 seconds on display.
// In the same way 59, 59, 59.96 runs through the minutes up to 60 degrees, and 355/10 degrees
// gives 35 with the half going over as 30 minutes. Fewer than three parts or a zero denominator
// gives an empty text.
TEST_F(FfViewPropertyFormatTest, GpsSecondsAreRoundedBeforeTheyCarry) {
    const struct {
        const char* what;
        std::vector<XpTiffRational> parts;
        XpStringT expected;
    } cases[] = {
        {"59.96 seconds carry as 60", {{35, 1}, {41, 1}, {5996, 100}}, Coordinate("35", "42", "0")},
        {"exactly 60 seconds", {{35, 1}, {41, 1}, {60, 1}}, Coordinate("35", "42", "0")},
        {"whole seconds lose .0", {{35, 1}, {41, 1}, {45, 1}}, Coordinate("35", "41", "45")},
        {"tenths stay", {{35, 1}, {41, 1}, {75, 10}}, Coordinate("35", "41", "7.5")},
        {"fractional degrees flow into minutes",
         {{355, 10}, {0, 1}, {0, 1}},
         Coordinate("35", "30", "0")},
        {"the carry reaches the degrees",
         {{59, 1}, {59, 1}, {5996, 100}},
         Coordinate("60", "0", "0")},
        {"two components", {{35, 1}, {41, 1}}, XpStringT()},
        {"a zero denominator", {{35, 1}, {41, 0}, {1, 1}}, XpStringT()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FfViewProperty::FormatGpsCoordinate(*Rationals(c.parts)), c.expected) << c.what;
    }
}

TEST_F(FfViewPropertyFormatTest, GpsOfAPictureTaggedByExiftoolSplitsItsDegrees) {
    const std::string path = OrvFixtureFile(
        "gps.jpg",
        "convert -size 16x12 xc:gray ppm:- | cjpeg -quality 85 > %OUT% && exiftool -q "
        "-overwrite_original -GPSLatitude=35.6895 -GPSLatitudeRef=N -GPSLongitude=139.6917 "
        "-GPSLongitudeRef=E -GPSVersionID=2.2.0.0 %OUT%");
    // An empty path means the picture could not be made, and nothing after this would have
    // anything to read.
    ASSERT_FALSE(path.empty());
    const XpSharedPtr<XpTiffTagManager> tags = XpImageIoReadExifTagsForPath(XpFromUtf8(path));
    ASSERT_TRUE(tags);
    XpTiffTagIFD* gps = tags->GetGpsIfd();
    ASSERT_NE(gps, nullptr);
    // Tags 2 and 4 are the latitude and longitude in the GPS directory, paired with the names
    // exiftool uses for them.
    for (const auto& [tag, name] : {std::pair{2, "GPSLatitude"}, std::pair{4, "GPSLongitude"}}) {
        // exiftool's decimal degrees, split by hand.
        const double value = std::stod(
            OrvRunTool("exiftool -s3 -n -" + std::string(name) + " " + OrvShellQuote(path)));
        // For 35.6895 the fraction gives 41.37 minutes, and 0.37 of a minute gives 22.2 seconds.
        // This simple split neither carries nor drops a final .0, so it only suits positions like
        // these two, which need neither.
        const double minutes = (value - std::trunc(value)) * 60.0;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", (minutes - std::trunc(minutes)) * 60.0);
        const XpTiffTagDataBase* entry = gps->FindTag(static_cast<uint16_t>(tag), false);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(FfViewProperty::FormatGpsCoordinate(*entry),
                  Coordinate(std::to_string(static_cast<int>(value)).c_str(),
                             std::to_string(static_cast<int>(minutes)).c_str(), seconds))
            << name;
    }
    // Trailing zero bytes are left out: 2.2.0.0 shows as 2.2.
    EXPECT_EQ(OrvRunTool("exiftool -s3 -GPSVersionID " + OrvShellQuote(path)), "2.2.0.0");
    EXPECT_EQ(FfViewProperty::FormatGpsVersion(*gps->FindTag(0, false)), u"2.2");
}

// The text ends at the last byte that is not zero, so a zero in between is kept: 2, 2, 0, 1 shows
// in full as 2.2.0.1. Four zeros leave nothing to show, and an entry of three bytes gives an empty
// text as well.
TEST_F(FfViewPropertyFormatTest, GpsVersionsFromTheLastNonZeroByte) {
    const struct {
        std::vector<uint8_t> bytes;
        const char16_t* expected;
    } cases[] = {
        {{2, 2, 0, 0}, u"2.2"}, {{2, 0, 0, 0}, u"2"}, {{2, 2, 0, 1}, u"2.2.0.1"},
        {{0, 0, 0, 0}, u""},    {{2, 2, 0}, u""},
    };
    for (const auto& c : cases) {
        auto entry =
            XpTiffTagData<XpTiffTagTypeByte>::Create(0, static_cast<uint32_t>(c.bytes.size()));
        std::copy(c.bytes.begin(), c.bytes.end(), entry->GetValues());
        EXPECT_EQ(FfViewProperty::FormatGpsVersion(*entry), c.expected);
    }
}

TEST_F(FfViewPropertyFormatTest, MovieAndPictureValues) {
    // Durations count 10000000 to the second. The hour only appears once it is reached, and a part
    // of a second is cut off: 3600 seconds and 9999999 units still show 1:00:00.
    EXPECT_EQ(FfViewProperty::FormatMovieDuration(3599ull * 10000000), u"59:59");
    EXPECT_EQ(FfViewProperty::FormatMovieDuration(3600ull * 10000000 + 9999999), u"1:00:00");
    // The sides are divided by their greatest common divisor, here 120, which gives 16 and 9. A
    // zero on either side gives an empty text instead of a ratio.
    EXPECT_EQ(FfViewProperty::FormatAspectRatio(1920, 1080), u"16 : 9");
    EXPECT_TRUE(FfViewProperty::FormatAspectRatio(0, 9).IsEmpty());
    EXPECT_TRUE(FfViewProperty::FormatAspectRatio(9, 0).IsEmpty());
    // The second number is joined on with a point and left out when it is zero.
    EXPECT_EQ(FfViewProperty::FormatAudioValue(5, 1), u"5.1");
    EXPECT_EQ(FfViewProperty::FormatAudioValue(2, 0), u"2");
    EXPECT_EQ(FfViewProperty::FormatCodecName(5), u"H.264");
    EXPECT_EQ(FfViewProperty::FormatCodecName(999), XfGetString(u"Messages/Unknwon"));
    EXPECT_EQ(FfViewProperty::FormatImageSize(1920, 1080), u"1920 x 1080");
    EXPECT_TRUE(FfViewProperty::FormatImageSize(0, 1080).IsEmpty());
    // A leading part in angle brackets stands for a drive that cannot be found and is replaced by
    // the message, while the path after it stays. A path without brackets is returned unchanged.
    EXPECT_EQ(FfViewProperty::FormatFolderText(u"<0123ABCD4567EF89>/DCIM/100"),
              XfGetString(u"Messages/DataBase/NotDriveExists") + u"/DCIM/100");
    EXPECT_EQ(FfViewProperty::FormatFolderText(u"/srv/pictures"), u"/srv/pictures");
}

// Writes a version 4 sRGB profile with the given description through lcms2.
bool WriteVersion4Profile(const std::string& path, const char* description) {
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    if (profile == nullptr) {
        return false;
    }
    // Set before the description is written, because lcms2 chooses the stored type of that tag by
    // the profile's version.
    cmsSetProfileVersion(profile, 4.3);
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    // The chain stops at the first step that fails, and the clean-up below runs either way.
    // cmsWriteTag keeps its own copy of the text, so the text is still ours to free.
    const bool written = text != nullptr && cmsMLUsetASCII(text, "en", "US", description) &&
                         cmsWriteTag(profile, cmsSigProfileDescriptionTag, text) &&
                         cmsSaveProfileToFile(profile, path.c_str());
    if (text != nullptr) {
        cmsMLUfree(text);
    }
    cmsCloseProfile(profile);
    return written;
}

TEST_F(FfViewPropertyFormatTest, ColourSpaceOfEmbeddedProfilesByTheirDescription) {
    const std::string picture =
        OrvFixtureFile("plain.jpg", "convert -size 16x12 xc:gray ppm:- | cjpeg > %OUT%");
    ASSERT_FALSE(picture.empty());
    const std::string v4 = folder_.Path("v4.icc");
    ASSERT_TRUE(WriteVersion4Profile(v4, "sRGB IEC61966-2.1"));
    // Only the first profile carries the full name that leads to the value 1. The other two come
    // from installed packages, so the test needs those files on the machine.
    const struct {
        std::string profile;
        const char16_t* key;
    } cases[] = {
        {v4, u"ExifTag/40961/1"},
        // Described as "sRGB" alone: neither of the three names.
        {"/usr/share/color/icc/sRGB.icc", u"ExifTag/40961/Other"},
        {"/usr/share/color/icc/colord/sRGB.icc", u"ExifTag/40961/Other"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own numbered copy, because exiftool changes the picture in place and
        // the shared fixture has to stay without a profile.
        const std::string path = folder_.Path("p" + std::to_string(++n) + ".jpg");
        ASSERT_TRUE(OrvCopyFixture(picture, path));
        // The whole argument is quoted, since the shell would otherwise take the < for a
        // redirection. The quiet run prints nothing on success, so the echo supplies a word to
        // compare with.
        ASSERT_EQ(OrvRunTool("exiftool -q -overwrite_original " +
                             OrvShellQuote("-ICC_Profile<=" + c.profile) + " " +
                             OrvShellQuote(path) + " && echo ok"),
                  "ok");
        // Read back through exiftool, so the description our reader returns is compared with an
        // independent one and not with the text this test wrote.
        const std::string described =
            OrvRunTool("exiftool -s3 -ICC_Profile:ProfileDescription " + OrvShellQuote(path));
        const XpSharedPtr<XpImageIo> reader = XpImageIoCreateForPath(XpFromUtf8(path));
        ASSERT_TRUE(reader);
        const std::unique_ptr<icc_profile> profile =
            reader->ReadIccProfileFromPath(XpFromUtf8(path));
        ASSERT_NE(profile, nullptr) << c.profile;
        EXPECT_EQ(XpToUtf8(profile->GetDescriptionText()), described);
        const SfTiffTagFormatter formatter(XpImageIoReadExifTagsForPath(XpFromUtf8(path)));
        EXPECT_EQ(FfViewProperty::FormatColorSpace(formatter, XpFromUtf8(path)), XfGetString(c.key))
            << described;
    }
    // One name is given in small letters and the other in capitals; both still have to lead to
    // their values.
    EXPECT_EQ(FfViewProperty::ColorSpaceValueOfDescription(u"wide gamut rgb"), u"65533");
    EXPECT_EQ(FfViewProperty::ColorSpaceValueOfDescription(u"ADOBE RGB 1998 (KIVO CORPORATION)"),
              u"65535");
}

}  // namespace
