// Tag texts: exposure-time texts with their rounding, the nominal shutter speeds, the exposure
// time and F-number of a tag tree, and the EXIF date text.
#include <gtest/gtest.h>

#include <cmath>

#include "imaging/XpTiffTagManager.h"
#include "imaging/XpTiffTagText.h"

namespace {

// Times of a second or more are shown with one decimal, shorter ones as 1/n, with a decimal only
// where n is not whole: 1250/10 gives 1/125, 3/2 gives 1/1.5. A zero on either side gives an empty
// text, and signs are dropped. Two ties pin down the rounding: 1.05 becomes 1.0 but 2.95 becomes
// 3.0, so plain rounding half up would not do. The last row exceeds 32 bits.
TEST(XpTiffTagText, ExposureTimeTexts) {
    struct Case {
        int64_t numerator, denominator;
        const char16_t* text;
    } cases[] = {
        {1, 60, u"1/60"},
        {2, 1, u"2.0"},
        {1, 2, u"1/2"},
        {2, 3, u"1/1.5"},
        {0, 1, u""},
        {1, 0, u""},
        {10, 1250, u"1/125"},
        {1, 3, u"1/3"},
        {10, 13, u"1/1.3"},
        {100, 105, u"1/1.0"},
        {5, 2, u"2.5"},
        {-1, -60, u"1/60"},
        {1, -125, u"1/125"},
        {10, 29, u"1/2.9"},
        {100, 295, u"1/3.0"},
        {1, 1, u"1.0"},
        {3000000000, 1, u"3000000000.0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XpExifFormatExposureTime(c.numerator, c.denominator), XpStringT(c.text))
            << c.numerator << "/" << c.denominator;
    }
}

// The index is a power of two in exposure steps, but the table holds the customary speeds: index 7
// is 1/125 and not 1/128, and -5 is 30 seconds and not 32. The indexes -6 and 13 lie just outside
// the table.
TEST(XpTiffTagText, NominalShutterSpeeds) {
    struct Case {
        int index;
        bool found;
        uint32_t numerator, denominator;
    } cases[] = {
        {-6, false, 0, 0}, {-5, true, 30, 1}, {-1, true, 2, 1},    {0, true, 1, 1},
        {4, true, 1, 15},  {7, true, 1, 125}, {12, true, 1, 4000}, {13, false, 0, 0},
    };
    for (const Case& c : cases) {
        // Both start at 0, and the rows that are not found expect 0, so a failed lookup must not
        // leave other values behind.
        uint32_t n = 0;
        uint32_t d = 0;
        EXPECT_EQ(XpTiffShutterTable(c.index, &n, &d), c.found) << c.index;
        EXPECT_EQ(n, c.numerator) << c.index;
        EXPECT_EQ(d, c.denominator) << c.index;
    }
}

// A manager whose IFD0 leads to an EXIF IFD; returns that IFD.
XpTiffTagIFD* WithExif(XpTiffTagManager& manager) {
    // The tree takes over each IFD and list through its unique_ptr. The returned pointer is only
    // borrowed from the manager and must not be used after the tree is gone.
    manager.CreateEmpty();
    manager.GetRoot()->AddIfd(std::make_unique<XpTiffTagIFD>());
    auto list = std::make_unique<XpTiffTagDataIFD>(kXpTiffTagExifIfd);
    list->AddIfd(std::make_unique<XpTiffTagIFD>());
    manager.GetIfd(0)->SetTag(std::move(list));
    // Asks the manager for the IFD instead of keeping a pointer from above, so the link through
    // the tag in IFD0 is used as well.
    return manager.GetExifIfd();
}

TEST(XpTiffTagText, ExposureTimeOfATree) {
    struct Case {
        int32_t speedNumerator, speedDenominator;
        bool found;
        uint32_t numerator, denominator;
        const char16_t* text;
    } cases[] = {
        {69, 10, true, 1, 125, u"1/125"},  // 6.9 + 0.5 -> 7
        {65, 10, true, 1, 125, u"1/125"},  // exactly 7.0
        {64, 10, true, 1, 60, u"1/60"},
        {-57, 10, true, 30, 1, u"30.0"},  // -5.2 truncates toward zero to -5
        {13, 1, false, 0, 0, u""},
        {5, 0, false, 0, 0, u""},
    };
    for (const Case& c : cases) {
        XpTiffTagManager manager;
        XpTiffTagIFD* exif = WithExif(manager);
        ASSERT_EQ(exif->SetSRational(37377, c.speedNumerator, c.speedDenominator), kXpOk);
        uint32_t n = 0;
        uint32_t d = 0;
        EXPECT_EQ(manager.GetExposureTime(&n, &d), c.found) << c.speedNumerator;
        // The outputs are compared only after a success; a failed call makes no promise about them
        // here.
        if (c.found) {
            EXPECT_EQ(n, c.numerator) << c.speedNumerator;
            EXPECT_EQ(d, c.denominator) << c.speedNumerator;
        }
        EXPECT_EQ(manager.FormatExposureText(), XpStringT(c.text)) << c.speedNumerator;
    }
    // ExposureTime wins over ShutterSpeedValue, even with a zero denominator.
    XpTiffTagManager manager;
    XpTiffTagIFD* exif = WithExif(manager);
    ASSERT_EQ(exif->SetSRational(37377, 7, 1), kXpOk);
    ASSERT_EQ(exif->SetRational(33434, 10, 0), kXpOk);
    uint32_t n = 0;
    // Starts at 1 so that the 0 expected below can only come from the call.
    uint32_t d = 1;
    EXPECT_TRUE(manager.GetExposureTime(&n, &d));
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(d, 0u);
    // Outside the EXIF IFD nothing counts.
    XpTiffTagManager noExif;
    EXPECT_TRUE(noExif.CreateEmpty());
    noExif.GetRoot()->AddIfd(std::make_unique<XpTiffTagIFD>());
    // The entry is a good exposure time, but it stands in IFD0 itself and there is no EXIF IFD.
    ASSERT_EQ(noExif.GetIfd(0)->SetRational(33434, 1, 60), kXpOk);
    EXPECT_FALSE(noExif.GetExposureTime(&n, &d));
}

TEST(XpTiffTagText, FNumberFromFNumberOrApertureValue) {
    double f = 0.0;
    XpTiffTagManager manager;
    XpTiffTagIFD* exif = WithExif(manager);
    // With neither of the two tags present there is no F-number.
    EXPECT_FALSE(manager.GetFNumber(&f));
    // The F-number is 2 to the power of half the APEX value, so 4 gives 2^2 = 4.
    ASSERT_EQ(exif->SetRational(37378, 4, 1), kXpOk);  // APEX 4: f/4
    ASSERT_TRUE(manager.GetFNumber(&f));
    EXPECT_DOUBLE_EQ(f, 4.0);
    ASSERT_EQ(exif->SetRational(33437, 28, 0), kXpOk);  // no denominator: the APEX value counts
    ASSERT_TRUE(manager.GetFNumber(&f));
    EXPECT_DOUBLE_EQ(f, 4.0);
    ASSERT_EQ(exif->SetRational(33437, 28, 10), kXpOk);
    ASSERT_TRUE(manager.GetFNumber(&f));
    EXPECT_DOUBLE_EQ(f, 2.8);
    // Any entry type is taken as a numerator and denominator.
    ASSERT_EQ(exif->SetSRational(33437, 56, 10), kXpOk);
    ASSERT_TRUE(manager.GetFNumber(&f));
    EXPECT_DOUBLE_EQ(f, 5.6);
    // An APEX value whose F-number overflows to infinity is no aperture at all.
    XpTiffTagManager huge;
    ASSERT_EQ(WithExif(huge)->SetRational(37378, 0xFFFFFFFFu, 1), kXpOk);
    // A value no aperture can have, to show that a failed call leaves the output alone.
    f = -1.0;
    EXPECT_FALSE(huge.GetFNumber(&f));
    EXPECT_EQ(f, -1.0);
    // Half of 2046 is 1023, the highest power of two a double can hold, so this is the last whole
    // APEX value before 2^1024 becomes infinite.
    ASSERT_EQ(WithExif(huge)->SetRational(37378, 2046, 1), kXpOk);  // 2^1023: still finite
    ASSERT_TRUE(huge.GetFNumber(&f));
    // A power of two is exact in a double, so no tolerance is needed.
    EXPECT_EQ(f, std::ldexp(1.0, 1023));
}

TEST(XpTiffTagText, DateTexts) {
    EXPECT_EQ(XpTiffFormatDateTime(XpDateTime(2006, 3, 9, 7, 5, 1)),
              XpStringA("2006:03:09 07:05:01"));
    EXPECT_EQ(XpTiffFormatDateTime(XpDateTime(9999, 12, 31, 23, 59, 59)),
              XpStringA("9999:12:31 23:59:59"));
    // Month 13 is kept in the object as an invalid date, and its text is empty rather than
    // malformed.
    XpDateTime invalid(2006, 13, 9, 7, 5, 1);
    ASSERT_FALSE(invalid.IsValid());
    EXPECT_EQ(XpTiffFormatDateTime(invalid), XpStringA());
    // The current time is not predictable, so only the length is checked: 14 digits, 4 colons and
    // a space.
    EXPECT_EQ(XpTiffFormatNow().GetLength(), 19);
}

}  // namespace
