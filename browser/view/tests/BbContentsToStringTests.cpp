// The caption converters by property id: the texts of each policy, the empty results of missing
// values, and the ids without a converter. The string tables are the program's own.
#include "browser/view/BbContentsToString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "framework/XfApplication.h"

namespace {

// Runs caption converters against one content object, with a fresh fixture for each test. SetUp
// installs the application, loads its string tables and sets a fixed date; each test then changes
// the content and reads the text back through Caption. The application pointer is global state, so
// TearDown clears it before the fixture destroys app_.
class ContentsToStringTest : public testing::Test {
  protected:
    void SetUp() override {
        XfSetApplication(&app_);
        const char* program = std::getenv("ORV_PROGRAM_DIR");
        // Checked before use because building a std::string from a null pointer is undefined; a
        // fatal failure here also keeps the test body from running.
        ASSERT_NE(program, nullptr);
        ASSERT_EQ(app_.LoadStringTables(
                      {XpStringA((std::string(program) + "/Strings.xml").c_str()).ToWide()}),
                  kXpOk);
        ASSERT_TRUE(taken_.SetDateTime(2008, 5, 17, 7, 5, 9));
    }
    void TearDown() override { XfSetApplication(nullptr); }

    // Creates a new converter on each call. A missing one is recorded as a failure without ending
    // the test, and the empty text returned then avoids a null call, so a case that expects empty
    // text still fails.
    XpStringT Caption(int32_t id, bool timeOfDay, BbContents& contents) {
        std::unique_ptr<BbContentsToString::IConverter> converter =
            BbContentsToString::CreateConverter(id, timeOfDay);
        EXPECT_TRUE(converter) << std::hex << id;
        return converter ? converter->Convert(&contents) : XpStringT();
    }

    XfApplication app_;
    XpDateTime taken_;
    BbContentsItem contents_{u"1", XpSharedPtr<BbContents>(), u"/pictures/IMG_0001.JPG"};
};

TEST_F(ContentsToStringTest, DateTakenInBothForms) {
    contents_.SetOriginalDateTime(taken_);
    // Time of day: "%2d:%02d", five characters.
    EXPECT_EQ(Caption(0x9003, true, contents_), XpStringT(u" 7:05"));
    // The long form: the locale's short date, one space, the time with seconds.
    const std::string longForm = Caption(0x9003, false, contents_).ToMultiByte().GetCStr();
    // Only parts are looked for, since the order and separators of the short date depend on the
    // locale.
    EXPECT_NE(longForm.find("17"), std::string::npos) << longForm;
    EXPECT_NE(longForm.find("7:05:09"), std::string::npos) << longForm;
    EXPECT_NE(longForm.find(' '), std::string::npos) << longForm;
    // An invalid date: empty, and a single space in the long form.
    contents_.SetOriginalDateTime(XpDateTime());
    EXPECT_EQ(Caption(0x9003, true, contents_), XpStringT());
    EXPECT_EQ(Caption(0x9003, false, contents_), XpStringT(u" "));
}

TEST_F(ContentsToStringTest, NumbersFlashSizeAndTexts) {
    const struct {
        int32_t iso;
        const char16_t* want;
    } isos[] = {{-1, u""}, {0, u""}, {200, u"ISO 200"}};
    for (const auto& r : isos) {
        contents_.SetIsoSpeed(r.iso);
        EXPECT_EQ(Caption(0x8827, false, contents_), XpStringT(r.want)) << r.iso;
    }
    // Both 0x19 and 0x10 are nonzero, but only 0x19 has its lowest bit set, so a plain test for
    // nonzero would fail the last row.
    const struct {
        int32_t flash;
        const char16_t* want;
    } flashes[] = {{-1, u""}, {0x19, u"Flash fired"}, {0x10, u"Flash did not fire"}};
    for (const auto& r : flashes) {
        contents_.SetFlash(r.flash);
        EXPECT_EQ(Caption(0x30003, false, contents_), XpStringT(r.want)) << r.flash;
    }
    // Must come before SetImageSize, while the new content still has no size.
    EXPECT_EQ(Caption(0x30002, false, contents_), XpStringT());  // size unknown
    contents_.SetImageSize(XpPointTemplate<int32_t>(640, 480));
    EXPECT_EQ(Caption(0x30002, false, contents_), XpStringT(u"640 x 480"));

    contents_.SetMake(u"Maker");
    contents_.SetModel(u"Model 5");
    contents_.SetComment(u"On the beach");
    EXPECT_EQ(Caption(0x010F, false, contents_), XpStringT(u"Maker"));
    EXPECT_EQ(Caption(0x0110, false, contents_), XpStringT(u"Model 5"));
    EXPECT_EQ(Caption(0x30007, true, contents_), XpStringT(u"On the beach"));
    // Compared with the content's own getter, so this checks agreement with it and not a literal
    // name.
    EXPECT_EQ(Caption(0x10001, false, contents_), contents_.GetFileName());
    contents_.SetFileTypeAt(0x10000101, 0);
    EXPECT_EQ(Caption(0x10002, false, contents_),
              BbContentsPropertyHelper::GetFileTypeName(0x10000101, contents_.GetFilePath()));

    // Calls CreateConverter directly, because Caption would report the expected null as a failure.
    for (int32_t id : {0x30006, 0, 0x9004, 0x10008}) {
        EXPECT_FALSE(BbContentsToString::CreateConverter(id, false)) << std::hex << id;
        EXPECT_FALSE(BbContentsToString::CreateConverter(id, true)) << std::hex << id;
    }
}

}  // namespace
