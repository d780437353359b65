// The parts of the parameter texts that every filter shares: the base behaviour of FxBase, the
// number readers and the decimal separator of the user's locale.

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "plugins/filters/FxAutoCorrect.h"
#include "plugins/filters/FxParameterText.h"
#include "plugins/filters/FxRedEye.h"
#include "plugins/filters/FxToneCurve.h"
#include "plugins/filters/tests/FxTestPictures.h"

// glibc's newlocale does not free the search path it builds from LOCPATH, which the tests set to
// find the locale they make with localedef; the leak checker passes over that allocation.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:__argz_add_sep\n";
}

namespace {

// Where ParseParameterText answered, as an offset into the text; -1 for null.
long Offset(const char* text, const char* result) {
    return result == nullptr ? -1 : result - text;
}

TEST(FxBaseText, AnswersTheIdAndASemicolonInOneTextThatItKeeps) {
    FxAutoCorrect filter;
    const char* first = filter.GetParameterText();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "AUTO;");
    EXPECT_EQ(filter.GetParameterText(), first);
    // The id packs the same four characters, the first in the lowest byte.
    const uint32_t id = filter.GetId();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&id), 4), "AUTO");
}

TEST(FxBaseText, ParseFindsOnlyTheEndOfTheFirstCommand) {
    struct Case {
        const char* text;
        long offset;
    } cases[] = {
        {"AUTO;", -1}, {"AUTO;REDE NUM0;", 4},
        {"AUTO;;", 4}, {"AUTO", -1},  // no end: nothing
        {"", -1},      {"X;Y", 1},
    };
    FxAutoCorrect filter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Offset(c.text, filter.ParseParameterText(c.text)), c.offset);
    }
    EXPECT_EQ(filter.ParseParameterText(nullptr), nullptr);
    EXPECT_STREQ(filter.GetParameterText(), "AUTO;");
}

TEST(FxBaseText, ObjectsDeletedThroughTheBaseFreeTheirTexts) {
    // The leak checker of the test build sees anything left behind.
    for (int ask = 0; ask < 2; ++ask) {
        std::unique_ptr<FxBase> filters[] = {std::make_unique<FxAutoCorrect>(),
                                             std::make_unique<FxRedEye>(),
                                             std::make_unique<FxToneCurve>()};
        for (auto& filter : filters) {
            if (ask == 1) {
                ASSERT_NE(filter->GetParameterText(), nullptr);
                ASSERT_NE(filter->GetParameterText(), nullptr);
            }
        }
    }
}

TEST(FxNumbers, IntegersReadLikeAtolWithinThirtyTwoBits) {
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"12", 12},
        {"  -7x", -7},
        {"+5", 5},
        {"007", 7},
        {"x1", 0},
        {"", 0},
        {"-", 0},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"-99999999999999999999999", std::numeric_limits<int32_t>::min()},
        {"99999999999999999999999", 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FxReadInteger(c.text), c.value);
    }
}

TEST(FxNumbers, RealsReadWithEitherDecimalMark) {
    struct Case {
        const char* text;
        double value;
        long stop;  // offset of the first character after the number
    } cases[] = {
        {"0.25:1", 0.25, 4}, {"0,25:1", 0.25, 4}, {" 1.5;", 1.5, 4}, {"-2,5", -2.5, 4},
        {"1e2 PT", 100, 3},  {"3", 3, 1},         {".5", 0.5, 2},    {"1.2.3", 1.2, 3},
        {":1", 0, 0},        {"", 0, 0},          {"x", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* stop = nullptr;
        EXPECT_DOUBLE_EQ(FxReadReal(c.text, &stop), c.value);
        EXPECT_EQ(stop - c.text, c.stop);
    }
    EXPECT_TRUE(std::isnan(FxReadReal("nan")));
    EXPECT_TRUE(std::isinf(FxReadReal("inf")));
    EXPECT_TRUE(std::isinf(FxReadReal(("1" + std::string(400, '0')).c_str())));
}

TEST(FxNumbers, TextsUseTheDecimalSeparatorOfTheUsersLocale) {
    FxRedEye redEye;
    FxToneCurve tone;
    ASSERT_EQ(redEye.ParseParameterText("REDE NUM1 PT0.4567:0.25;"), nullptr);
    {
        ScopedEnv all("LC_ALL", "C");
        EXPECT_EQ(FxUserDecimalSeparator(), '.');
        EXPECT_STREQ(redEye.GetParameterText(), "REDE NUM1 PT0.457:0.250:3.00;");
    }
    CommaLocale comma;
    if (!comma.IsAvailable()) {
        GTEST_SKIP() << "localedef cannot make de_DE.UTF-8 here";
    }
    EXPECT_EQ(FxUserDecimalSeparator(), ',');
    EXPECT_STREQ(redEye.GetParameterText(), "REDE NUM1 PT0,457:0,250:3,00;");
    EXPECT_STREQ(tone.GetParameterText(),
                 "TONE RCOUNT2 PT0,000000:0,000000 PT1,000000:1,000000"
                 " GCOUNT2 PT0,000000:0,000000 PT1,000000:1,000000"
                 " BCOUNT2 PT0,000000:0,000000 PT1,000000:1,000000"
                 " RGBCOUNT2 PT0,000000:0,000000 PT1,000000:1,000000;");

    // The texts read back the same under the comma locale, and so do texts written with ".".
    const std::string written = redEye.GetParameterText();
    FxRedEye copy;
    copy.ParseParameterText(written.c_str());
    EXPECT_EQ(written, copy.GetParameterText());
    copy.ParseParameterText("REDE NUM1 PT0.125:0.5:2.5;");
    EXPECT_STREQ(copy.GetParameterText(), "REDE NUM1 PT0,125:0,500:2,50;");
}

TEST(FxNumbers, AnUnknownLocaleKeepsTheDecimalPoint) {
    ScopedEnv all("LC_ALL", "xx_NOWHERE.UTF-8");
    EXPECT_EQ(FxUserDecimalSeparator(), '.');
}

}  // namespace
