// The display texts of EXIF and TIFF values: the rules over tag trees built here, one table of
// cases, and a JPEG whose tags exiftool wrote, its raw rationals read back with exiv2 and its
// flash meaning with exiftool. The string tables are the program's own.
#include "browser/core/SfTiffTagFormatter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/XfStringsManager.h"
#include "imaging/XpImageIoFactory.h"
#include "imaging/XpTiffTagText.h"
#include "platform/XpDateTime.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"
#include "testing/OrvStringPrinters.h"

namespace {

// A tag tree of IFD 0 with an EXIF IFD, filled by the test.
struct TagTree {
    // The manager owns the whole tree. `main` and `exif` only point into it, so they stay usable
    // just as long as `manager` lives.
    XpSharedPtr<XpTiffTagManager> manager{new XpTiffTagManager};
    XpTiffTagIFD* main = nullptr;
    XpTiffTagIFD* exif = nullptr;

    // With `withExif` false, `exif` stays null and only `main` may be filled. The check on
    // CreateEmpty is an EXPECT because a fatal ASSERT returns from its function, which a
    // constructor does not allow.
    explicit TagTree(bool withExif = true) {
        EXPECT_TRUE(manager->CreateEmpty());
        auto ifd = std::make_unique<XpTiffTagIFD>();
        // The raw pointer is taken before the move below, which leaves `ifd` empty.
        main = ifd.get();
        manager->GetRoot()->AddIfd(std::move(ifd));
        if (withExif) {
            exif = XpTiffEnsureSubIfd(*main, kXpTiffTagExifIfd);
        }
    }
};

// A failed ASSERT in these void helpers ends only the helper. The test is marked as failed but its
// body goes on with the tag unset.
void SetAsciiTag(XpTiffTagIFD* ifd, int tag, const char* text) {
    ASSERT_EQ(ifd->SetAscii(static_cast<uint16_t>(tag), text, -1), kXpOk);
}

// The byte count comes from the text without its terminator, so "0221" is stored as exactly four
// bytes and "022" as three. The version cases depend on that length.
void SetUndefinedTag(XpTiffTagIFD* ifd, int tag, const char* text) {
    ASSERT_EQ(ifd->SetUndefined(static_cast<uint16_t>(tag), text,
                                static_cast<uint32_t>(std::string(text).size())),
              kXpOk);
}

// The entry is created with its final count and then filled in place, so {1, 2, 3} becomes one tag
// of three values. Ownership of the entry passes to the IFD at the end.
void SetShorts(XpTiffTagIFD* ifd, int tag, const std::vector<uint16_t>& values) {
    auto entry = XpTiffTagData<XpTiffTagTypeShort>::Create(static_cast<uint16_t>(tag),
                                                           static_cast<uint32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        entry->GetValues()[i] = values[i];
    }
    ifd->SetTag(std::move(entry));
}

class SfTiffTagFormatterTest : public ::testing::Test {
  protected:
    // Both string files are put in place before Create, so that the application finds them when it
    // starts. A failure here keeps the test body from running. googletest builds a new fixture
    // object for each test, so no test sees another's application.
    void SetUp() override {
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(app_.CopyProgramFile("CommonStrings.xml"));
        ASSERT_NE(app_.Create(), nullptr);
    }

    FfTestApplication app_;
};

// One row of the rule table. `fill` writes into a fresh tree and `tag` is what the formatter is
// asked for, which may differ from what was written: the ApertureValue rows ask for FNumber.
// `expected` is a function, so string table texts and dates are worked out when the row runs.
struct FormatCase {
    const char* what;
    std::function<void(TagTree&)> fill;
    int tag;
    std::function<XpStringT()> expected;
};

XpStringT Text(const char16_t* text) {
    return XpStringT(text);
}

TEST_F(SfTiffTagFormatterTest, EachTagFollowsItsRule) {
    // The expected dates go through the same FormatDateTime arguments as the display, so the rows
    // hold under whatever date format the machine uses. The rows capture this lambda by reference,
    // so it must be declared before the table and outlive it.
    const auto date = [](int y, int mo, int d, int h, int mi, int s) {
        return XpDateTime(y, mo, d, h, mi, s).FormatDateTime(0, 2, false);
    };
    // An aperture value A becomes the F-number 2^(A/2): 4 gives 2^2 = 4.0, 3 gives 2^1.5 = 2.83,
    // shown as F2.8, and 0xFFFFFFFF overflows to infinity, which gives no text. A bias carries its
    // sign even at zero, and -2/3 = -0.667 rounds to -0.7. A version drops its leading zero and a
    // trailing zero, but keeps one decimal: 0220 gives 2.2, 0100 gives 1.0. A date that does not
    // parse is shown as stored. Make is looked for in IFD 0 alone.
    const std::vector<FormatCase> cases = {
        {"FNumber 28/10", [](TagTree& t) { (void)t.exif->SetRational(kSfTagFNumber, 28, 10); },
         kSfTagFNumber, [] { return Text(u"F2.8"); }},
        {"ApertureValue 4/1 without FNumber",
         [](TagTree& t) { (void)t.exif->SetRational(kSfTagAperture, 4, 1); }, kSfTagFNumber,
         [] { return Text(u"F4.0"); }},
        {"ApertureValue 3 without FNumber",
         [](TagTree& t) { (void)t.exif->SetRational(kSfTagAperture, 3, 1); }, kSfTagFNumber,
         [] { return Text(u"F2.8"); }},
        {"neither FNumber nor ApertureValue", [](TagTree&) {}, kSfTagFNumber,
         [] { return XpStringT(); }},
        {"FNumber over a zero denominator (no F0.0)",
         [](TagTree& t) { (void)t.exif->SetRational(kSfTagFNumber, 28, 0); }, kSfTagFNumber,
         [] { return XpStringT(); }},
        {"ApertureValue whose F-number is not finite",
         [](TagTree& t) { (void)t.exif->SetRational(kSfTagAperture, 0xFFFFFFFFu, 1); },
         kSfTagFNumber, [] { return XpStringT(); }},
        {"MaxApertureValue 3",
         [](TagTree& t) { (void)t.exif->SetRational(kSfTagMaxAperture, 3, 1); }, kSfTagMaxAperture,
         [] { return Text(u"F2.8"); }},
        {"ExposureBiasValue 0/3",
         [](TagTree& t) { (void)t.exif->SetSRational(kSfTagExposureBias, 0, 3); },
         kSfTagExposureBias, [] { return Text(u"+0.0 EV"); }},
        {"ExposureBiasValue -2/3",
         [](TagTree& t) { (void)t.exif->SetSRational(kSfTagExposureBias, -2, 3); },
         kSfTagExposureBias, [] { return Text(u"-0.7 EV"); }},
        {"ExposureBiasValue -1/3",
         [](TagTree& t) { (void)t.exif->SetSRational(kSfTagExposureBias, -1, 3); },
         kSfTagExposureBias, [] { return Text(u"-0.3 EV"); }},
        {"ExposureBiasValue over a zero denominator (no +0.0 EV)",
         [](TagTree& t) { (void)t.exif->SetSRational(kSfTagExposureBias, 1, 0); },
         kSfTagExposureBias, [] { return XpStringT(); }},
        {"FocalLength 63/10",
         [](TagTree& t) { (void)t.exif->SetRational(kSfTagFocalLength, 63, 10); },
         kSfTagFocalLength, [] { return Text(u"6.3 mm"); }},
        {"FocalLength over a zero denominator (no 0.0 mm)",
         [](TagTree& t) { (void)t.exif->SetRational(kSfTagFocalLength, 63, 0); }, kSfTagFocalLength,
         [] { return XpStringT(); }},
        {"ExposureTime 1/125",
         [](TagTree& t) { (void)t.exif->SetRational(kSfTagExposureTime, 1, 125); },
         kSfTagExposureTime, [] { return u"1/125 " + XfGetString(u"InformationPanel/Second"); }},
        {"DateTimeOriginal", [](TagTree& t) { SetAsciiTag(t.exif, 36867, "2024:05:06 07:08:09"); },
         kSfTagDateTimeOriginal, [&] { return date(2024, 5, 6, 7, 8, 9); }},
        {"DateTimeOriginal of month 13",
         [](TagTree& t) { SetAsciiTag(t.exif, 36867, "2024:13:06 07:08:09"); },
         kSfTagDateTimeOriginal, [] { return Text(u"2024:13:06 07:08:09"); }},
        {"DateTime of IFD 0", [](TagTree& t) { SetAsciiTag(t.main, 306, "2001:02:03 04:05:06"); },
         kSfTagDateTime, [&] { return date(2001, 2, 3, 4, 5, 6); }},
        {"Make of IFD 0", [](TagTree& t) { SetAsciiTag(t.main, kSfTagMake, "KIVO"); }, kSfTagMake,
         [] { return Text(u"KIVO"); }},
        {"Make only in the EXIF IFD", [](TagTree& t) { SetAsciiTag(t.exif, kSfTagMake, "KIVO"); },
         kSfTagMake, [] { return XpStringT(); }},
        {"ISO speed", [](TagTree& t) { SetShorts(t.exif, kSfTagIsoSpeed, {200}); }, kSfTagIsoSpeed,
         [] { return Text(u"200"); }},
        {"ExifVersion 0221", [](TagTree& t) { SetUndefinedTag(t.exif, 36864, "0221"); },
         kSfTagExifVersion, [] { return Text(u"2.21"); }},
        {"ExifVersion 0220", [](TagTree& t) { SetUndefinedTag(t.exif, 36864, "0220"); },
         kSfTagExifVersion, [] { return Text(u"2.2"); }},
        {"ExifVersion 0100", [](TagTree& t) { SetUndefinedTag(t.exif, 36864, "0100"); },
         kSfTagExifVersion, [] { return Text(u"1.0"); }},
        {"ExifVersion of three characters",
         [](TagTree& t) { SetUndefinedTag(t.exif, 36864, "022"); }, kSfTagExifVersion,
         [] { return XpStringT(); }},
        {"MeteringMode in the value table",
         [](TagTree& t) { SetShorts(t.exif, kSfTagMeteringMode, {5}); }, kSfTagMeteringMode,
         [] { return XfGetString(u"ExifTag/37383/5"); }},
        {"MeteringMode the table lacks",
         [](TagTree& t) { SetShorts(t.exif, kSfTagMeteringMode, {77}); }, kSfTagMeteringMode,
         [] { return XfGetString(u"ExifTag/37383/Other"); }},
        {"Orientation of IFD 0", [](TagTree& t) { SetShorts(t.main, kSfTagOrientation, {6}); },
         kSfTagOrientation, [] { return XfGetString(u"TiffTag/274/6"); }},
        {"Flash has only texts", [](TagTree& t) { SetShorts(t.exif, kSfTagFlash, {1}); },
         kSfTagFlash, [] { return XpStringT(); }},
    };
    for (const FormatCase& c : cases) {
        // Each row needs its own tree: the rows that fall back to ApertureValue work only while no
        // FNumber is left over from an earlier row.
        TagTree tree;
        c.fill(tree);
        const SfTiffTagFormatter formatter(tree.manager);
        const XpStringT expected = c.expected();
        // A nonfatal check, so one failing row does not hide the rows after it; the label tells
        // which one failed.
        EXPECT_EQ(formatter.FormatTag(c.tag), expected) << c.what;
    }
    // Guards the "table lacks" row: if the lookup of "Other" gave an empty text, that row could
    // pass by comparing two empty strings.
    EXPECT_FALSE(XfGetString(u"ExifTag/37383/Other").IsEmpty());
}

// Covers two kinds of nothing: no manager at all, and a tree whose IFD 0 holds no tags and has no
// EXIF IFD. Make and Orientation are in the list because they are read from IFD 0, so they reach
// past the missing EXIF IFD.
TEST_F(SfTiffTagFormatterTest, WithoutTreeOrExifIfdTheTextsAreEmpty) {
    // The braces matter: with parentheses this line would declare a function instead of a
    // formatter.
    const SfTiffTagFormatter none{XpSharedPtr<XpTiffTagManager>()};
    TagTree bare(false);
    const SfTiffTagFormatter noExif(bare.manager);
    for (int tag : {kSfTagFNumber, kSfTagExposureTime, kSfTagMeteringMode, kSfTagExifVersion,
                    kSfTagMake, kSfTagOrientation}) {
        EXPECT_TRUE(none.FormatTag(tag).IsEmpty()) << tag;
        EXPECT_TRUE(noExif.FormatTag(tag).IsEmpty()) << tag;
    }
    std::vector<XpStringT> texts;
    // Without an EXIF IFD there are no flash texts at all. An EXIF IFD that merely lacks the tag
    // gives three, as the missing-flash test below shows.
    noExif.FormatTagTexts(kSfTagFlash, texts);
    EXPECT_TRUE(texts.empty());
    EXPECT_EQ(none.GetNumericValue(kSfTagFNumber), 0.0);
}

// The prefix decides how an unlisted value is shown. Metering mode 77 gives the "Other" text under
// ExifTag in the rule table above, but the bare number under a prefix that has no table.
TEST_F(SfTiffTagFormatterTest, ATagWithoutValueTableShowsEveryValue) {
    TagTree tree;
    SetShorts(tree.exif, kSfTagMeteringMode, {77});
    SetShorts(tree.exif, kSfTagLightSource, {1, 2, 3});
    SetAsciiTag(tree.exif, 42036, "Lens, 50mm");
    const SfTiffTagFormatter formatter(tree.manager);
    // No "Other" entry under the prefix: no table, the plain values.
    EXPECT_EQ(formatter.FormatByTable(tree.exif, u"NoTable", kSfTagMeteringMode), u"77");
    // Several numbers are joined with a comma and a space, while the comma inside the lens text
    // below is simply part of its one value.
    EXPECT_EQ(formatter.FormatByTable(tree.exif, u"NoTable", kSfTagLightSource), u"1, 2, 3");
    EXPECT_EQ(formatter.FormatByTable(tree.exif, u"NoTable", 42036), u"Lens, 50mm");
    // Tag 41728 was never set, so there is no value to fall back on.
    EXPECT_TRUE(formatter.FormatByTable(tree.exif, u"NoTable", 41728).IsEmpty());
}

// A missing flash tag reads like the value 0: bit 0 clear means not fired, the mode bits give 0,
// and red-eye reduction is off. The EXIF IFD exists here but is empty.
TEST_F(SfTiffTagFormatterTest, MissingFlashGivesTheNotFiredModeZeroAndOffTexts) {
    TagTree tree;
    const SfTiffTagFormatter formatter(tree.manager);
    std::vector<XpStringT> texts;
    formatter.FormatTagTexts(kSfTagFlash, texts);
    const std::vector<XpStringT> expected = {XfGetString(u"InformationPanel/Flash/NotUsed"),
                                             XfGetString(u"InformationPanel/Flash/0"),
                                             XfGetString(u"InformationPanel/Flash/Off")};
    EXPECT_EQ(texts, expected);
    // Cleared so that the size below counts the texts of the second call alone.
    texts.clear();
    formatter.FormatTagTexts(kSfTagMake, texts);
    // Make is not set, yet the list gets one entry. A nonempty list is therefore no sign that the
    // tag has a value.
    EXPECT_EQ(texts.size(), 1u);
}

// One entry of each stored type, read back as a double. The lookup is not tied to one IFD: the
// EXIF values and the Make of IFD 0 are requested through the same call.
TEST_F(SfTiffTagFormatterTest, NumericValuesOfEveryKindOfEntry) {
    TagTree tree;
    (void)tree.exif->SetRational(kSfTagFNumber, 28, 10);
    (void)tree.exif->SetRational(kSfTagFocalLength, 63, 0);
    (void)tree.exif->SetSRational(kSfTagExposureBias, -2, 4);
    SetShorts(tree.exif, kSfTagIsoSpeed, {400});
    (void)tree.exif->SetSLong(37500 + 1, -7);
    (void)tree.exif->SetDouble(37500 + 2, 1.25);
    SetUndefinedTag(tree.exif, kSfTagExifVersion, "0220");
    SetAsciiTag(tree.main, kSfTagMake, "12");
    const SfTiffTagFormatter formatter(tree.manager);
    EXPECT_DOUBLE_EQ(formatter.GetNumericValue(kSfTagFNumber), 2.8);  // found in the sub-IFD
    // 63/0 gives 0.0 rather than infinity, so a caller may use the result in arithmetic but cannot
    // tell it from a real zero.
    EXPECT_EQ(formatter.GetNumericValue(kSfTagFocalLength), 0.0);
    EXPECT_DOUBLE_EQ(formatter.GetNumericValue(kSfTagExposureBias), -0.5);
    EXPECT_EQ(formatter.GetNumericValue(kSfTagIsoSpeed), 400.0);
    EXPECT_EQ(formatter.GetNumericValue(37501), -7.0);
    EXPECT_EQ(formatter.GetNumericValue(37502), 1.25);
    // The version's digits are read as a decimal number, so the leading zero of "0220" does not
    // make it octal.
    EXPECT_EQ(formatter.GetNumericValue(kSfTagExifVersion), 220.0);
    EXPECT_EQ(formatter.GetNumericValue(kSfTagMake), 0.0);  // texts other than the version
    // A tag that is absent also gives 0.0, the same answer as a zero denominator or a plain text.
    EXPECT_EQ(formatter.GetNumericValue(kSfTagSharpness), 0.0);
}

// A plain TEST without the fixture, so no application is created here and the unit for seconds is
// looked up instead of written out. The append and prepend helpers leave an empty text empty,
// which keeps a missing value from showing as a lone unit or mark.
TEST(SfCaptionFunctions, UnitsAndMarksAndTheirEmptyCases) {
    EXPECT_EQ(SfFormatFocalLength(6.3), u"6.3 mm");
    EXPECT_EQ(SfFormatFNumber(28.0 / 10), u"F2.8");
    EXPECT_EQ(SfFormatExposureTime(1, 125),
              XpExifFormatExposureTime(1, 125) + u" " + XfGetString(u"InformationPanel/Second"));
    // An exposure time of zero counts as missing and gives no text.
    EXPECT_TRUE(SfFormatExposureTime(0, 125).IsEmpty());
    EXPECT_TRUE(SfAppendSecondUnit(XpStringT()).IsEmpty());
    EXPECT_TRUE(SfAppendMillimetreUnit(XpStringT()).IsEmpty());
    EXPECT_TRUE(SfPrependFNumberMark(XpStringT()).IsEmpty());
    // By remainders: 1920 and 1080 leave 840, then 240, then 120, which divides 240 evenly.
    EXPECT_EQ(GreatestCommonDivisor(1920, 1080), 120);
    // Zero is not treated alike on both sides: a zero second argument gives 0, a zero first
    // argument gives the second. Code that divides by the result must allow for 0.
    EXPECT_EQ(GreatestCommonDivisor(9, 0), 0);
    EXPECT_EQ(GreatestCommonDivisor(0, 9), 9);
}

// ---- A picture whose tags exiftool wrote ------------------------------------------------------
// Flash is named with its group: "-Flash#=" alone writes the XMP flash, not the EXIF tag.

// The raw values that `exiv2 -pv` prints, by tag number: "28/10" for a rational.
std::map<int, std::string> Exiv2RawValues(const std::string& path) {
    // The sample line below becomes key 33437 (0x829d) with value "28/10". The group is not part
    // of the key, so when two groups hold the same tag number the later line wins. If exiv2 prints
    // nothing, the map is empty.
    std::map<int, std::string> values;
    std::istringstream lines(OrvRunForOutput("exiv2 -pv " + OrvShellQuote(path) + " 2>/dev/null"));
    std::string line;
    while (std::getline(lines, line)) {
        // 0x829d Photo        FNumber      Rational    1  28/10
        std::istringstream words(line);
        std::string tag, group, name, type, count, value;
        // Lines with fewer than five words are skipped before their first word reaches std::stoul,
        // which throws on text that is not a number.
        if (!(words >> tag >> group >> name >> type >> count)) {
            continue;
        }
        // The rest of the line is taken whole because a value may contain spaces, as the four
        // bytes "48 50 50 49" do.
        std::getline(words, value);
        // Strips the column padding. A blank value must be caught below, since substr with npos as
        // its start would throw.
        const size_t start = value.find_first_not_of(' ');
        values[static_cast<int>(std::stoul(tag, nullptr, 16))] =
            start == std::string::npos ? "" : value.substr(start);
    }
    return values;
}

// numerator / denominator of "n/d" by the documented display rule, "%.1lf".
std::string OneDecimal(const std::string& rational) {
    // The denominator starts at 1, so a text that fails to scan divides by one instead of by an
    // unset number. The check is an EXPECT because a function that returns a value cannot use
    // ASSERT.
    long long numerator = 0, denominator = 1;
    EXPECT_EQ(std::sscanf(rational.c_str(), "%lld/%lld", &numerator, &denominator), 2) << rational;
    char text[64];
    // "63/10" gives "6.3". A positive number gets no plus sign here.
    std::snprintf(text, sizeof text, "%.1f",
                  static_cast<double>(numerator) / static_cast<double>(denominator));
    return text;
}

std::string TaggedJpeg(int flash) {
    // The flash value is part of the file name, so each value gets its own picture. The "#" after
    // a tag name makes exiftool take the raw number instead of a descriptive text. An empty path
    // means failure, and callers check for it.
    return OrvFixtureFile(
        "tagged" + std::to_string(flash) + ".jpg",
        "convert -size 16x12 xc:gray ppm:- | cjpeg -quality 85 > %OUT% && exiftool -q "
        "-overwrite_original -FNumber=2.8 -ExposureTime=1/125 -FocalLength=6.3 "
        "-ExposureCompensation=-0.67 -EXIF:Flash#=" +
            std::to_string(flash) +
            " -ExifVersion=0221 -GPSLatitude=35.6895 -GPSLatitudeRef=N -GPSLongitude=139.6917 "
            "-GPSLongitudeRef=E -GPSVersionID=2.2.0.0 -MeteringMode#=5 %OUT%");
}

TEST_F(SfTiffTagFormatterTest, TextsOfAPictureTaggedByExiftoolFollowTheRawValues) {
    const std::string path = TaggedJpeg(25);
    ASSERT_FALSE(path.empty());
    const std::map<int, std::string> raw = Exiv2RawValues(path);
    // Checked first because `at` throws for a missing key; an empty map, as when exiv2 could not
    // run, stops the test here with a clear message.
    ASSERT_EQ(raw.count(kSfTagFNumber), 1u);
    const SfTiffTagFormatter formatter(XpImageIoReadExifTagsForPath(XpFromUtf8(path)));
    ASSERT_NE(formatter.GetExifIfd(), nullptr);

    // The text is held first against the rational actually stored in the file, then against a
    // fixed literal, so a wrong fixture and a wrong format can be told apart.
    EXPECT_EQ(XpToUtf8(formatter.FormatTag(kSfTagFNumber)), "F" + OneDecimal(raw.at(0x829d)));
    EXPECT_EQ(XpToUtf8(formatter.FormatTag(kSfTagFNumber)), "F2.8");
    EXPECT_EQ(raw.at(0x829a), "1/125");
    EXPECT_EQ(formatter.FormatTag(kSfTagExposureTime),
              u"1/125 " + XfGetString(u"InformationPanel/Second"));
    EXPECT_EQ(XpToUtf8(formatter.FormatTag(kSfTagFocalLength)), OneDecimal(raw.at(0x920a)) + " mm");
    // This comparison works because the bias is negative: the formatter puts a plus sign on zero,
    // which OneDecimal does not.
    EXPECT_EQ(XpToUtf8(formatter.FormatTag(kSfTagExposureBias)),
              OneDecimal(raw.at(0x9204)) + " EV");
    EXPECT_EQ(XpToUtf8(formatter.FormatTag(kSfTagExposureBias)), "-0.7 EV");
    // exiv2 prints undefined data as decimal byte values, and 48 is the character '0'.
    EXPECT_EQ(raw.at(0x9000), "48 50 50 49");  // "0221"
    EXPECT_EQ(formatter.FormatTag(kSfTagExifVersion), u"2.21");
    EXPECT_EQ(formatter.FormatTag(kSfTagMeteringMode), XfGetString(u"ExifTag/37383/5"));
}

TEST_F(SfTiffTagFormatterTest, FlashTextsAgreeWithExiftoolsReading) {
    // The values cover the bits in question: 0 is not fired; 1 is fired; 25 = 16 + 8 + 1 is fired
    // in mode 3; 65 = 64 + 1 is fired with red-eye reduction; 89 = 64 + 16 + 8 + 1 has all three.
    for (int flash : {0, 1, 25, 65, 89}) {
        const std::string path = TaggedJpeg(flash);
        ASSERT_FALSE(path.empty());
        const std::string meaning =
            OrvRunTool("exiftool -s3 -EXIF:Flash " + OrvShellQuote(path));  // "Auto, Fired", ...
        // Makes sure the picture really carries the wanted number before its description is used
        // as the reference.
        ASSERT_EQ(OrvRunTool("exiftool -s3 -n -EXIF:Flash " + OrvShellQuote(path)),
                  std::to_string(flash));
        // The match depends on case and on the last letter, so a description such as "Off, Did not
        // fire" does not count as fired.
        const bool fired = meaning.find("Fired") != std::string::npos;
        const bool redEye = meaning.find("Red-eye reduction") != std::string::npos;
        const SfTiffTagFormatter formatter(XpImageIoReadExifTagsForPath(XpFromUtf8(path)));
        std::vector<XpStringT> texts;
        formatter.FormatTagTexts(kSfTagFlash, texts);
        // Fatal, because the lines below index the three texts.
        ASSERT_EQ(texts.size(), 3u) << flash;
        EXPECT_EQ(texts[0], XfGetString(fired ? u"InformationPanel/Flash/Used"
                                              : u"InformationPanel/Flash/NotUsed"))
            << flash << " " << meaning;
        EXPECT_EQ(texts[2], XfGetString(redEye ? u"InformationPanel/Flash/On"
                                               : u"InformationPanel/Flash/Off"))
            << flash << " " << meaning;
        XpStringT mode;
        // The mode is bits 3 and 4: 89 >> 3 is 11, and 11 & 3 is 3, which selects the text
        // "InformationPanel/Flash/3".
        mode.Format(u"InformationPanel/Flash/%d", (flash >> 3) & 3);
        EXPECT_EQ(texts[1], XfGetString(mode)) << flash;
    }
}

}  // namespace
