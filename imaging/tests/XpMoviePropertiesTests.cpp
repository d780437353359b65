/*
 * Checks the typed key-value store for movie properties: a value comes back only under its key and
 * its stored type, and each kind of failure has its own code.
 */
#include "imaging/XpMovieProperties.h"

#include <gtest/gtest.h>

namespace {

TEST(XpMoviePropertiesTest, GettersCheckKeyTypeAndOutput) {
    XpMovieProperties properties;
    properties.SetInt32(0, 0x20001, 5);
    properties.SetUInt32(0, 0x30000, 1920);
    properties.SetUInt64(-1, 0x10002, 123456789012ULL);
    properties.SetString(-1, 7, u"name");
    properties.SetDouble(1, 8, 2.5);

    int32_t i = -1;
    uint32_t u = 77;
    uint64_t w = 0;
    XpStringT s;
    double d = 0;
    EXPECT_EQ(properties.GetInt32(0, 0x20001, &i), kXpOk);
    EXPECT_EQ(i, 5);
    EXPECT_EQ(properties.GetUInt64(-1, 0x10002, &w), kXpOk);
    EXPECT_EQ(w, 123456789012ULL);
    EXPECT_EQ(properties.GetString(-1, 7, &s), kXpOk);
    EXPECT_EQ(s, u"name");
    EXPECT_EQ(properties.GetDouble(1, 8, &d), kXpOk);
    EXPECT_EQ(d, 2.5);

    // The key exists, but holds a signed value: even 5, which fits both types, is not converted.
    EXPECT_EQ(properties.GetUInt32(0, 0x20001, &u), kXpErrPropertyType);
    EXPECT_EQ(properties.GetUInt32(1, 0x40001, &u), kXpErrNoSuchProperty);
    EXPECT_EQ(u, 77u);  // untouched on failure
    EXPECT_EQ(properties.GetUInt32(0, 0x30000, nullptr), kXpErrNoOutput);
    // Values stored under 0 and 1 do not raise the stream count.
    EXPECT_EQ(properties.GetStreamCount(), 0);
}

TEST(XpMoviePropertiesTest, FirstValueOfAKeyIsKept) {
    XpMovieProperties properties;
    properties.SetUInt32(0, 0x30000, 640);
    properties.SetUInt32(0, 0x30000, 320);
    // The type is not part of the key, so a signed value cannot replace or join the unsigned 640.
    properties.SetInt32(0, 0x30000, -1);
    uint32_t width = 0;
    EXPECT_EQ(properties.GetUInt32(0, 0x30000, &width), kXpOk);
    EXPECT_EQ(width, 640u);
}

}  // namespace
