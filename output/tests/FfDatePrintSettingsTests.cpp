// The date stamp's settings record, its date texts and its controller: the defaults, the
// fourteen values of "DatePrint" as the sqlite3 shell reads them in the user hive (values out of
// range or hand-written badly load as the Part of sound values), the five texts of a date beside
// GNU date in the C locale, and every change of the controller copying the record, changing one
// field and storing it back (over a borrowed record and over a shared one it keeps alive).
#include "output/FfDatePrintSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/FfApplication.h"
#include "output/DatePrintDateTexts.h"
#include "output/FfViewDatePrintSettings.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShell.h"
#include "testing/OrvShellTools.h"
#include "testing/OrvStringPrinters.h"

namespace {

// The program's key is the string table's application key.
const std::string kSectionKey = "Software/Kivo Corporation/Orvanta/Browser/1.0/DatePrint";

// Alpha is compared with 255 for each colour, so reset, loading and the palette must all give
// opaque colours, although the stored values have no alpha.
void ExpectColor(const XpColor& color, int red, int green, int blue, const char* what) {
    EXPECT_EQ(color.GetRed(), red) << what;
    EXPECT_EQ(color.GetGreen(), green) << what;
    EXPECT_EQ(color.GetBlue(), blue) << what;
    EXPECT_EQ(color.GetAlpha(), 255) << what;
}

// Each test gets a program of its own with its own user hive. Store writes to that hive through
// the sqlite3 shell and Load reads from it, so reading and saving are checked apart from each
// other.
class FfDatePrintSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The string table has to be in place before Create, since the application key that
        // kSectionKey spells out comes from it.
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_NE(app_.Create(), nullptr);
    }

    // No exit status is asked for, so a failing script shows only as a difference in the text the
    // caller compares.
    std::string Sql(const std::string& script) { return OrvSqliteShell(app_.UserHive(), script); }
    // Makes the section key and sets the value in one script, so it works on a hive that has no
    // "DatePrint" yet; storing a name again replaces its value. `hex` holds the data bytes as
    // stored, and the ASSERT leaves only this helper, not the test that called it.
    void Store(const std::string& name, int type, const std::string& hex) {
        int status = -1;
        (void)OrvSqliteShell(app_.UserHive(),
                             OrvRegistryMakeKeySql(kSectionKey) +
                                 OrvRegistrySetValueSql(kSectionKey, name, type, hex),
                             &status);
        ASSERT_EQ(status, 0) << name;
    }
    // Type 4 is the registry's 32-bit number. Negative values are passed as their unsigned
    // pattern, and the bytes are stored lowest first.
    void StoreDword(const std::string& name, uint32_t value) { Store(name, 4, OrvDwordHex(value)); }

    FfTestApplication app_;
};

TEST_F(FfDatePrintSettingsTest, AFreshRecordHasTheDefaultsAndResetBringsThemBack) {
    FfDatePrintSettings record;
    // Compares all ten fields and runs three times: on a new record, after a load that finds
    // nothing, and after Reset.
    const auto expectDefaults = [](const FfDatePrintSettings& r, const char* what) {
        EXPECT_EQ(r.formatIndex, 2) << what;
        EXPECT_FALSE(r.useEdge) << what;
        ExpectColor(r.edgeColor, 51, 51, 51, what);
        EXPECT_EQ(r.edgeWidth, 2) << what;
        ExpectColor(r.charColor, 255, 57, 38, what);
        EXPECT_EQ(r.fontFaceName, XpStringT(u"Tahoma")) << what;
        EXPECT_EQ(r.fontSizeRatio, 4000) << what;
        EXPECT_EQ(r.fontPositionXRatio, 5000) << what;
        EXPECT_EQ(r.fontPositionYRatio, 5000) << what;
        EXPECT_EQ(r.arrangement, kFfDatePrintLowerRight) << what;
    };
    expectDefaults(record, "fresh");
    // Without a "DatePrint" section nothing is read.
    EXPECT_NE(record.Load(), kXpOk);
    // A failed Load must leave the record as it was, so a caller may ignore the result and go on
    // with the defaults.
    expectDefaults(record, "after a load without the section");

    record.formatIndex = 4;
    record.useEdge = true;
    record.charColor = XpColor(1, 2, 3, 255);
    record.fontFaceName = u"Other";
    record.arrangement = kFfDatePrintUpperLeft;
    // The copy is taken before Reset, so its later values show that it shares nothing with the
    // original, the font name included.
    const FfDatePrintSettings copy = record.Clone();
    record.Reset();
    expectDefaults(record, "reset");
    EXPECT_EQ(copy.formatIndex, 4);
    EXPECT_EQ(copy.fontFaceName, XpStringT(u"Other"));
    FfDatePrintSettings assigned;
    assigned = copy;
    EXPECT_TRUE(assigned.useEdge);
    EXPECT_EQ(assigned.arrangement, kFfDatePrintUpperLeft);
}

TEST_F(FfDatePrintSettingsTest, SaveWritesTheFourteenValuesAndLoadReadsThemBack) {
    FfDatePrintSettings record;
    // Every field gets a value other than its default, so a field that Save or Load left out would
    // show up below.
    record.formatIndex = 3;
    record.useEdge = true;
    record.edgeColor = XpColor(10, 20, 30, 255);
    record.edgeWidth = 7;
    record.charColor = XpColor(0, 0, 255, 255);
    record.fontFaceName = u"DejaVu Serif";
    record.fontSizeRatio = 6000;
    record.fontPositionXRatio = 1234;
    record.fontPositionYRatio = 4321;
    record.arrangement = kFfDatePrintUpperRight;
    ASSERT_EQ(record.Save(), kXpOk);

    const std::string key = OrvRegistryKeyIdSql(kSectionKey);
    // The data is the number's four bytes, lowest first: 1234 is 0x04D2 and appears as D2040000,
    // 6000 is 0x1770 and appears as 70170000. These are thirteen of the fourteen values; the font
    // name is the only text.
    EXPECT_EQ(Sql("SELECT name || ' ' || type || ' ' || hex(data) FROM value WHERE key = " + key +
                  " AND type = 4 ORDER BY name"),
              "Arrangement 4 01000000\n"
              "CharColorBlue 4 FF000000\n"
              "CharColorGreen 4 00000000\n"
              "CharColorRed 4 00000000\n"
              "EdgeColorBlue 4 1E000000\n"
              "EdgeColorGreen 4 14000000\n"
              "EdgeColorRed 4 0A000000\n"
              "EdgeWidth 4 07000000\n"
              "FontPositionXRatio 4 D2040000\n"
              "FontPositionYRatio 4 E1100000\n"
              "FontSizeRatio 4 70170000\n"
              "FormatIndex 4 03000000\n"
              "UseEdge 4 01000000\n");
    EXPECT_EQ(Sql("SELECT type || ' ' || hex(data) FROM value WHERE key = " + key +
                  " AND name = 'FontFaceName'"),
              "1 " + OrvUtf16Hex("DejaVu Serif") + "\n");
    // Counts values of any type, so a further value of a type the two queries above do not select
    // would be noticed.
    EXPECT_EQ(Sql("SELECT count(*) FROM value WHERE key = " + key), "14\n");

    // A new record starts from the defaults, and none of them equals what was saved, so each value
    // compared here must have come from the hive.
    FfDatePrintSettings loaded;
    ASSERT_EQ(loaded.Load(), kXpOk);
    EXPECT_EQ(loaded.formatIndex, 3);
    EXPECT_TRUE(loaded.useEdge);
    ExpectColor(loaded.edgeColor, 10, 20, 30, "outline");
    EXPECT_EQ(loaded.edgeWidth, 7);
    ExpectColor(loaded.charColor, 0, 0, 255, "text");
    EXPECT_EQ(loaded.fontFaceName, XpStringT(u"DejaVu Serif"));
    EXPECT_EQ(loaded.fontSizeRatio, 6000);
    EXPECT_EQ(loaded.fontPositionXRatio, 1234);
    EXPECT_EQ(loaded.fontPositionYRatio, 4321);
    EXPECT_EQ(loaded.arrangement, kFfDatePrintUpperRight);
}

// Bad values are treated in two ways. An index or ratio out of range is ignored and the field
// stays (format 7 leaves 2, size -16 leaves 4000), while a colour part is clamped to 0..255 (300
// gives 255, -1 gives 0).
TEST_F(FfDatePrintSettingsTest, HandWrittenValuesOutOfRangeKeepTheFieldOrAreClamped) {
    StoreDword("FormatIndex", 7);
    StoreDword("Arrangement", 9);
    StoreDword("EdgeColorRed", 300);
    StoreDword("CharColorGreen", 0xFFFFFFFF);  // -1
    StoreDword("FontSizeRatio", 0xFFFFFFF0);   // -16
    // As a signed number this is the lowest 32-bit value, so it counts as negative and the
    // position stays at 5000. The 0 stored next is in range and is taken.
    StoreDword("FontPositionXRatio", 0x80000000);
    StoreDword("FontPositionYRatio", 0);
    FfDatePrintSettings record;
    ASSERT_EQ(record.Load(), kXpOk);
    EXPECT_EQ(record.formatIndex, 2);
    EXPECT_EQ(record.arrangement, kFfDatePrintLowerRight);
    // Only red was stored for the outline; green and blue have no value in the hive and keep their
    // 51.
    ExpectColor(record.edgeColor, 255, 51, 51, "outline");
    ExpectColor(record.charColor, 255, 0, 38, "text");
    EXPECT_EQ(record.fontSizeRatio, 4000);
    EXPECT_EQ(record.fontPositionXRatio, 5000);
    EXPECT_EQ(record.fontPositionYRatio, 0);

    // In range, each is taken; the values missing keep what the record holds.
    StoreDword("FormatIndex", 0);
    StoreDword("Arrangement", 0);
    // No FontFaceName was ever stored in this hive, so Load has to leave the name set here alone
    // instead of going back to the default.
    record.fontFaceName = u"Kept";
    ASSERT_EQ(record.Load(), kXpOk);
    EXPECT_EQ(record.formatIndex, 0);
    EXPECT_EQ(record.arrangement, kFfDatePrintUpperLeft);
    EXPECT_EQ(record.fontFaceName, XpStringT(u"Kept"));
}

TEST_F(FfDatePrintSettingsTest, TheFiveTextsAreThoseOfGnuDateInTheCLocale) {
    // The position in this array is the format index, so the order must match that of
    // DatePrintDateTexts. The dash in %-d, %-I and %-m drops the leading zero, which makes 5 March
    // "2024 3 5" in form 2, the default.
    const char* formats[kFfDatePrintFormatCount] = {"+%-d %-I:%M %p", "+%-d %H:%M", "+%Y %-m %-d",
                                                    "+%b %-d %Y", "+%-d %-m %Y"};
    // The hours are the edges of the twelve-hour clock in form 0: 0:59 becomes 12:59 AM, 12:00
    // becomes 12:00 PM and 18:30 becomes 6:30 PM.
    struct Case {
        int year, month, day, hour, minute;
    } const cases[] = {
        {2024, 3, 5, 0, 0},      // midnight
        {2024, 3, 5, 0, 59},     // in the first hour
        {2024, 3, 5, 12, 0},     // noon
        {2024, 3, 5, 12, 5},     // in the afternoon's first hour
        {2024, 3, 5, 23, 59},    // the last minute
        {2023, 12, 31, 18, 30},  // 31 December
        {2024, 1, 1, 9, 7},      // 1 January
        {2024, 2, 29, 7, 45},    // 29 February
    };
    for (const Case& c : cases) {
        char when[32];
        std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d", c.year, c.month, c.day, c.hour,
                      c.minute);
        const std::vector<XpStringT> texts =
            DatePrintDateTexts(XpDateTime(c.year, c.month, c.day, c.hour, c.minute, 0));
        // The size is asserted before the loop below indexes the texts.
        ASSERT_EQ(texts.size(), static_cast<size_t>(kFfDatePrintFormatCount)) << when;
        for (int form = 0; form < kFfDatePrintFormatCount; ++form) {
            // LC_ALL=C fixes the English month names and AM/PM, and TZ=UTC keeps a daylight saving
            // gap of the machine's zone from making a time invalid. Both arguments are quoted
            // because they contain blanks.
            std::string expected =
                OrvRunForOutput("LC_ALL=C TZ=UTC date -d " + OrvShellQuote(when) + " " +
                                OrvShellQuote(formats[form]));
            // date ends its output with a newline that the drawn text does not have.
            if (!expected.empty() && expected.back() == '\n') {
                expected.pop_back();
            }
            EXPECT_EQ(XpToUtf8(texts[static_cast<size_t>(form)]), expected)
                << when << " form " << form;
        }
    }
    // The hour of 12:05 in the afternoon is 12, with the Post text.
    EXPECT_EQ(DatePrintDateTexts(XpDateTime(2024, 3, 5, 12, 5, 0))[0], XpStringT(u"5 12:05 PM"));
    // An invalid date gives an empty list, not five empty texts, so a caller has to check before
    // indexing.
    EXPECT_TRUE(DatePrintDateTexts(XpDateTime()).empty());
}

// Adds nothing to the base fixture; the controller's tests get a suite name of their own and the
// same running program.
class FfViewDatePrintSettingsTest : public FfDatePrintSettingsTest {};

TEST_F(FfViewDatePrintSettingsTest, EachChangeStoresOneFieldInTheRecord) {
    FfDatePrintSettings record;
    // These two fields are set away from their defaults and no setter below names them. As the
    // controller stores a whole record back at each change, they would be lost if it started from
    // anything but the current one.
    record.useEdge = true;
    record.fontFaceName = u"Face";
    const XpDateTime date(2024, 2, 29, 7, 45, 0);
    // The controller works on `record` itself without owning it. The record is declared first and
    // so outlives the controller.
    const XpSharedPtr<FfViewDatePrintSettings> view =
        XfMakeSharedView<FfViewDatePrintSettings>(record, date);

    EXPECT_EQ(view->GetDateTexts(), DatePrintDateTexts(date));
    EXPECT_EQ(view->GetFormatIndex(), 2);
    view->SetFormatIndex(4);
    EXPECT_EQ(record.formatIndex, 4);
    // The values just outside both ends are ignored, not clamped: the index stays 4.
    for (int32_t outside : {-1, kFfDatePrintFormatCount}) {
        view->SetFormatIndex(outside);
        EXPECT_EQ(record.formatIndex, 4) << outside;
    }

    ASSERT_EQ(view->GetPaletteCount(), 4);
    const int palette[4][3] = {{255, 57, 38}, {0, 0, 255}, {255, 255, 255}, {255, 255, 0}};
    for (int32_t i = 0; i < 4; ++i) {
        ExpectColor(view->GetPaletteColor(i), palette[i][0], palette[i][1], palette[i][2],
                    "palette");
    }
    // The default text colour 255, 57, 38 is the palette's first entry, hence index 0 before
    // anything is chosen.
    EXPECT_EQ(view->GetTextColorIndex(), 0);
    view->SelectColor(2);
    ExpectColor(record.charColor, 255, 255, 255, "chosen");
    EXPECT_EQ(view->GetTextColorIndex(), 2);
    // A colour outside the palette shows the first as chosen.
    record.charColor = XpColor(1, 2, 3, 255);
    EXPECT_EQ(view->GetTextColorIndex(), 0);
    // The palette ends at index 3, so 4 changes nothing.
    view->SelectColor(4);
    ExpectColor(record.charColor, 1, 2, 3, "outside the palette");

    EXPECT_EQ(view->GetCornerIndex(), 3);
    const std::vector<XpStringT> names = view->GetCornerNames();
    EXPECT_EQ(names, (std::vector<XpStringT>{u"Upper left", u"Upper right", u"Lower left",
                                             u"Lower right"}));
    view->SetCorner(1);
    EXPECT_EQ(record.arrangement, kFfDatePrintUpperRight);
    view->SetCorner(7);
    EXPECT_EQ(record.arrangement, kFfDatePrintUpperRight);
    // Written straight into the record; the controller sees it because it reads the borrowed
    // record at each call. The getter then falls back to the first corner.
    record.arrangement = 9;  // not a corner value
    EXPECT_EQ(view->GetCornerIndex(), 0);

    // The fields no change named are as they were.
    EXPECT_TRUE(record.useEdge);
    EXPECT_EQ(record.fontFaceName, XpStringT(u"Face"));

    FfDatePrintSettings undo;
    // Replaces the whole record, unlike the setters above: useEdge, which they left alone, goes
    // back to false.
    view->SetSettings(undo);
    EXPECT_EQ(record.formatIndex, 2);
    EXPECT_FALSE(record.useEdge);
    EXPECT_EQ(record.arrangement, kFfDatePrintLowerRight);
}

TEST_F(FfViewDatePrintSettingsTest, OverASharedRecordTheDateInsertsNamesReachTheSameFields) {
    auto shared = XpMakeShared<FfDatePrintSettings>();
    // This raw pointer is valid only as long as something owns the record, which after the Reset
    // below is the controller alone.
    FfDatePrintSettings* record = shared.get();
    const XpDateTime date(2023, 12, 31, 18, 30, 0);
    const XpSharedPtr<FfViewDatePrintSettings> view =
        XfMakeSharedView<FfViewDatePrintSettings>(shared, date);
    shared.Reset();  // the controller keeps the record alive

    // From here on the date insert's names are used. Each change is checked through its getter or
    // directly in the record, which shows that they work on the fields the other names use.
    EXPECT_EQ(view->GetFormattedDates(), DatePrintDateTexts(date));
    view->SetFormat(1);
    EXPECT_EQ(view->GetFormat(), 1);
    EXPECT_EQ(record->formatIndex, 1);
    EXPECT_EQ(view->GetPositionNames().size(), 4u);
    view->SetPositionIndex(2);
    EXPECT_EQ(view->GetPositionIndex(), 2);
    EXPECT_EQ(record->arrangement, kFfDatePrintLowerLeft);
    EXPECT_EQ(view->GetColorCount(), 4);
    view->SelectColor(3);
    EXPECT_EQ(view->GetColorIndex(), 3);
    ExpectColor(view->GetColor(3), 255, 255, 0, "yellow");
    ExpectColor(record->charColor, 255, 255, 0, "chosen");
    // The defaults bring back format 2 and the first palette colour, so the colour index returns
    // from 3 to 0.
    view->RestoreSettings(FfDatePrintSettings());
    EXPECT_EQ(record->formatIndex, 2);
    EXPECT_EQ(view->GetColorIndex(), 0);
}

}  // namespace
