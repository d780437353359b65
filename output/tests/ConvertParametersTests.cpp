// The conversion record: the five presets, the preset match, the composed file names, and the
// stored values of both prefixes, written and read back with the sqlite3 shell in the user hive
// (values out of the dialogs' ranges are brought inside when loaded).
#include "output/ConvertParameters.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/FfApplication.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShell.h"
#include "testing/OrvShellTools.h"
#include "testing/OrvStringPrinters.h"

namespace {

// The program's key is named after the test program.
const std::string kSettingsKey = "Software/Kivo Corporation/Orvanta/output_tests/1.0/Settings";

// Each row holds only what tells the presets apart; quality, ratio, name kind and start number are
// the same in all five and are checked as constants in the loop. One `side` serves for width and
// height, since every preset is square. The second and fifth rows differ in `presetSize` alone, so
// that flag is what separates a fixed 640 from a typed one.
TEST(ConvertParametersTest, TheFivePresetsInOrder) {
    struct Row {
        bool original, setMaxSize, presetSize;
        int32_t side;
    } const rows[] = {
        {false, true, true, 320}, {false, true, true, 640},  {false, true, true, 1280},
        {true, false, true, 640}, {false, true, false, 640},
    };
    const auto presets = FfConvertParametersPresets();
    for (int i = 0; i < kConvertPresetCount; ++i) {
        const ConvertParameters& p = presets[i];
        EXPECT_EQ(p.original, rows[i].original) << i;
        EXPECT_EQ(p.setMaxSize, rows[i].setMaxSize) << i;
        EXPECT_EQ(p.presetSize, rows[i].presetSize) << i;
        EXPECT_EQ(p.width, rows[i].side) << i;
        EXPECT_EQ(p.height, rows[i].side) << i;
        EXPECT_EQ(p.quality, 70) << i;
        EXPECT_EQ(p.zoomRatio, 100) << i;
        EXPECT_EQ(p.preFileNameType, kConvertFileNameOriginal) << i;
        EXPECT_EQ(p.startNumber, 1) << i;
    }
    // The record's own defaults: 640 x 480 in zoom mode.
    const ConvertParameters plain;
    EXPECT_EQ(plain.width, 640);
    EXPECT_EQ(plain.height, 480);
    EXPECT_FALSE(plain.setMaxSize);
}

TEST(ConvertParametersTest, APresetIsRecognisedByItsSizeAndQualityOnly) {
    const auto presets = FfConvertParametersPresets();
    // With `setMaxSize` off, ratio 100 and quality 70 this record agrees with the fourth preset in
    // all of these; only `original` differs. The "zoom 100 as original" row therefore fails to
    // match on that flag alone.
    ConvertParameters zoom;  // zoom mode, ratio 100, quality 70
    ConvertParameters renamed = presets[1];
    renamed.modifyFileName = true;
    renamed.destinationFolder = u"/elsewhere";
    // Still 640 by 640 at quality 70, but with `presetSize` cleared it has the fifth preset's
    // values: it must stop matching index 1 and match index 4.
    ConvertParameters typed = presets[1];
    typed.presetSize = false;
    ConvertParameters better = presets[1];
    better.quality = 90;
    struct Case {
        const char* what;
        int32_t preset;
        // A reference, not a copy: the rows read the records declared above, so these must stay
        // unchanged until the loop has run.
        const ConvertParameters& record;
        bool matches;
    } const cases[] = {
        {"original itself", 3, presets[3], true},    {"original as JPEG1", 0, presets[3], false},
        {"original as JPEG2", 1, presets[3], false}, {"original as JPEG3", 2, presets[3], false},
        {"zoom 100 as JPEG1", 0, zoom, false},       {"zoom 100 as JPEG2", 1, zoom, false},
        {"zoom 100 as JPEG3", 2, zoom, false},       {"zoom 100 as original", 3, zoom, false},
        {"names and folder", 1, renamed, true},      {"typed size", 1, typed, false},
        {"typed size as user", 4, typed, true},      {"other quality", 1, better, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FfConvertParametersMatch(presets[c.preset], c.record), c.matches) << c.what;
    }
    // A preset in zoom mode matches a zoom record of its ratio and quality.
    ConvertParameters half;
    half.zoomRatio = 50;
    ConvertParameters halfRecord = half;
    // The width moves from 640 to 1 and the match must hold, because a zoom record's size plays no
    // part; one step of the ratio, 50 to 51, is then enough to break it.
    halfRecord.width = 1;
    EXPECT_TRUE(FfConvertParametersMatch(half, halfRecord));
    halfRecord.zoomRatio = 51;
    EXPECT_FALSE(FfConvertParametersMatch(half, halfRecord));
}

// Kind 1 takes the source's name, 2 the number and 3 the given text. The number is start plus
// index, padded to at least four digits: 1 + 2 gives 0003, while 9999 + 5 gives 10004 with no
// digit cut. When both parts come out empty the source's name is used, and the source's ".JPG"
// becomes ".jpg" in every row, even with `modify` off.
TEST(ConvertParametersTest, FileNamesFromTheTwoParts) {
    struct Case {
        bool modify;
        int32_t pre;
        const char16_t* preText;
        int32_t post;
        const char16_t* postText;
        int32_t start, index;
        const char16_t* expected;
    } const cases[] = {
        {true, 3, u"trip_", 2, u"", 1, 2, u"trip_0003.jpg"},
        {true, 1, u"", 0, u"", 1, 2, u"IMG_0007.jpg"},
        {true, 0, u"", 0, u"", 1, 2, u"IMG_0007.jpg"},
        {true, 2, u"", 2, u"", 1, 2, u"00030003.jpg"},
        {true, 2, u"", 0, u"", 9999, 5, u"10004.jpg"},
        {true, 2, u"", 0, u"", 0, 0, u"0000.jpg"},
        {true, 1, u"", 3, u"_small", 1, 0, u"IMG_0007_small.jpg"},
        {true, 7, u"", 3, u"", 1, 0, u"IMG_0007.jpg"},  // an unknown kind adds nothing
        {false, 3, u"trip_", 2, u"", 1, 2, u"IMG_0007.jpg"},
    };
    for (const Case& c : cases) {
        ConvertParameters record;
        record.modifyFileName = c.modify;
        record.preFileNameType = c.pre;
        record.preFileName = c.preText;
        record.postFileNameType = c.post;
        record.postFileName = c.postText;
        record.startNumber = c.start;
        EXPECT_EQ(FfConvertParametersMakeFileName(record, u"/card/DCIM/IMG_0007.JPG", c.index),
                  XpStringT(c.expected))
            << XpToUtf8(c.expected);
    }
}

// Seeds and inspects the user hive through the sqlite3 shell instead of the load and save
// functions, so an error made alike in both of those cannot cancel itself out. Each test gets its
// own fixture object and creates the application anew.
class ConvertParametersStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(app_.Create(), nullptr); }

    // Gives the type, a space, the data in hex and the shell's newline, so a DWORD of 1024 reads
    // "4 00040000\n".
    std::string Stored(const std::string& name) {
        return OrvSqliteShell(app_.UserHive(),
                              "SELECT type || ' ' || hex(data) FROM value WHERE key = " +
                                  OrvRegistryKeyIdSql(kSettingsKey) + " AND name = '" + name + "'");
    }
    // Makes the key before the value, as a test may call this before anything was saved. For
    // 99999, which is 0x1869F, the bytes go in as 9F860100.
    void StoreDword(const std::string& name, uint32_t value) {
        // Eight hex digits and the terminating null.
        char hex[9];
        // DWORDs are stored little-endian.
        std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", value & 0xFF, (value >> 8) & 0xFF,
                      (value >> 16) & 0xFF, value >> 24);
        // Starts as a failure, so a call that never sets it is not taken for success. The ASSERT
        // below leaves only this helper; the calling test runs on, marked as failed.
        int status = -1;
        (void)OrvSqliteShell(app_.UserHive(),
                             OrvRegistryMakeKeySql(kSettingsKey) +
                                 OrvRegistrySetValueSql(kSettingsKey, name, 4, hex),
                             &status);
        ASSERT_EQ(status, 0);
    }

    FfTestApplication app_;
};

TEST_F(ConvertParametersStoreTest, ThirteenValuesAreWrittenAndReadBack) {
    ConvertParameters record;
    record.setMaxSize = true;
    record.width = 1024;
    record.height = 768;
    record.quality = 90;
    record.modifyFileName = true;
    record.preFileNameType = 3;
    record.preFileName = u"trip_";
    record.postFileNameType = 2;
    record.startNumber = 42;
    // The folder and the total size are set although they are not among the stored values: the
    // count of 13 and the empty folder after loading show that they stay out.
    record.destinationFolder = u"/never/stored";
    record.totalSize = 12345;
    ASSERT_EQ(FfConvertParametersSave(record, kConvertPrefixFileConversion), kXpOk);

    EXPECT_EQ(Stored("FileConversion_original"), "4 00000000\n");
    EXPECT_EQ(Stored("FileConversion_setMaxSize"), "4 01000000\n");
    EXPECT_EQ(Stored("FileConversion_width"), "4 00040000\n");
    EXPECT_EQ(Stored("FileConversion_quality"), "4 5A000000\n");
    EXPECT_EQ(Stored("FileConversion_startNumber"), "4 2A000000\n");
    // Only the type, 1 for a string, is compared here; the text itself is checked by loading it
    // back.
    EXPECT_EQ(Stored("FileConversion_preFileName").substr(0, 2), "1 ");
    EXPECT_EQ(OrvSqliteShell(app_.UserHive(), "SELECT count(*) FROM value WHERE key = " +
                                                  OrvRegistryKeyIdSql(kSettingsKey)),
              "13\n");

    // A fresh record, so values such as 1024, 768 and 90 can only come from the store and not from
    // the defaults 640, 480 and 70.
    ConvertParameters loaded;
    ASSERT_EQ(FfConvertParametersLoad(loaded, kConvertPrefixFileConversion), kXpOk);
    EXPECT_TRUE(loaded.setMaxSize);
    EXPECT_EQ(loaded.width, 1024);
    EXPECT_EQ(loaded.height, 768);
    EXPECT_EQ(loaded.quality, 90);
    EXPECT_TRUE(loaded.modifyFileName);
    EXPECT_EQ(loaded.preFileNameType, 3);
    EXPECT_EQ(loaded.preFileName, XpStringT(u"trip_"));
    EXPECT_EQ(loaded.postFileNameType, 2);
    EXPECT_EQ(loaded.startNumber, 42);
    EXPECT_TRUE(loaded.destinationFolder.IsEmpty());

    // The other prefix has nothing stored: its record keeps every value.
    ConvertParameters mail;
    // Absent values are no error: the load still reports success.
    ASSERT_EQ(FfConvertParametersLoad(mail, kConvertPrefixSendMail), kXpOk);
    EXPECT_EQ(mail.quality, 70);
    EXPECT_EQ(mail.width, 640);
}

// Covers both ends of the ranges. 0xFFFFFFFF must come out as quality 1, the lower end: it counts
// as -1 and not as a huge number that would go to the upper end.
TEST_F(ConvertParametersStoreTest, StoredValuesOutOfRangeAreBroughtInside) {
    struct Case {
        const char* name;
        uint32_t stored;
        // A pointer to member lets the loop below read a different field for each row.
        int32_t ConvertParameters::*field;
        int32_t expected;
    } const cases[] = {
        {"SendMail_width", 99999, &ConvertParameters::width, 1600},
        {"SendMail_height", 0, &ConvertParameters::height, 1},
        {"SendMail_quality", 0xFFFFFFFF, &ConvertParameters::quality, 1},
        {"SendMail_zoomRatio", 250, &ConvertParameters::zoomRatio, 100},
        {"SendMail_startNumber", 123456, &ConvertParameters::startNumber, 9999},
        {"SendMail_preFileNameType", 9, &ConvertParameters::preFileNameType, 3},
    };
    // Everything is stored before the single load, so each value must be limited on its own,
    // whatever the others hold.
    for (const Case& c : cases) {
        StoreDword(c.name, c.stored);
    }
    ConvertParameters loaded;
    ASSERT_EQ(FfConvertParametersLoad(loaded, kConvertPrefixSendMail), kXpOk);
    for (const Case& c : cases) {
        EXPECT_EQ(loaded.*c.field, c.expected) << c.name;
    }
}

TEST(ConvertParametersNoStoreTest, WithoutTheProgramsKeyNothingChanges) {
    // No application: the program's key cannot be opened.
    ConvertParameters record;
    // Differs from the default 70, so a failed load that reset the record would show.
    record.quality = 55;
    EXPECT_EQ(FfConvertParametersLoad(record, kConvertPrefixSendMail), kXpErrGeneral);
    EXPECT_EQ(record.quality, 55);
    EXPECT_EQ(FfConvertParametersSave(record, kConvertPrefixSendMail), kXpErrGeneral);
}

}  // namespace
