/*
 * Checks how typed values go into an XpIniDict and come back through the XpSerialize helpers. A
 * sample object is written to a dictionary, saved as text, loaded into a second dictionary and
 * read into a fresh object. The other tests use the helpers directly to pin down what happens to
 * taken keys, missing keys, values of another kind and numbers that do not fit.
 */
#include <cstdint>

#include <gtest/gtest.h>

#include "platform/XpIniDict.h"
#include "platform/XpSerialize.h"

namespace {

// An object stored the way the import history stores each file.
struct ImportedFile : XpSerialize {
    // The && chain stops at the first value that cannot be read, so after an error the members
    // before it may already hold new values while the later ones keep their old ones.
    XpResult Read(XpIniElement& dictionary) override {
        return ReadString(dictionary, u"Path", &path) &&
                       ReadDate(dictionary, u"Modified", &modified) &&
                       ReadDate(dictionary, u"Created", &created) &&
                       ReadInt(dictionary, u"Size", &size)
                   ? kXpOk
                   : kXpErrGeneral;
    }
    // The keys and kinds must match those in Read. A refused key ends the chain, and entries
    // written before it stay in the dictionary.
    XpResult Write(XpIniElement& dictionary) override {
        return WriteString(dictionary, u"Path", path) &&
                       WriteDate(dictionary, u"Modified", modified) &&
                       WriteDate(dictionary, u"Created", created) &&
                       WriteInt(dictionary, u"Size", size)
                   ? kXpOk
                   : kXpErrGeneral;
    }
    XpStringT path;
    XpDateTime modified, created;
    int32_t size = 0;
};

TEST(XpSerializeTest, AnObjectSurvivesADocumentRoundTrip) {
    ImportedFile original;
    original.path = u"/media/card/DCIM/100KIVO/IMG_0001.JPG";
    original.modified = XpDateTime(2009, 7, 1, 10, 0, 0);
    original.created = XpDateTime(2009, 6, 30, 9, 59, 58);
    original.size = -5;
    XpIniDict dict;
    ASSERT_EQ(original.Write(dict), kXpOk);
    // The first key, Path, is already taken, so the chain ends there.
    EXPECT_EQ(original.Write(dict), kXpErrGeneral);  // nothing is overwritten
    XpStringT text;
    ASSERT_EQ(dict.SaveToText(&text), kXpOk);

    // A separate dictionary ensures that the values read below come from the text alone.
    XpIniDict loaded;
    ASSERT_EQ(loaded.LoadFromText(text.GetCStr()), kXpOk);
    ImportedFile copy;
    ASSERT_EQ(copy.Read(loaded), kXpOk);
    EXPECT_EQ(copy.path, original.path);
    EXPECT_EQ(copy.modified.GetValue(), original.modified.GetValue());
    EXPECT_EQ(copy.created.GetValue(), original.created.GetValue());
    EXPECT_EQ(copy.size, -5);
    int64_t stored = 0;
    EXPECT_EQ(loaded.GetElement(u"Size")->GetInt64(&stored), kXpOk);
    EXPECT_EQ(stored, -5);  // widened with its sign
}

TEST(XpSerializeTest, WritingAKeyTwiceKeepsTheFirstValue) {
    XpIniDict dict;
    // 0.25 has an exact binary form, so the plain comparison below is sound.
    EXPECT_TRUE(XpSerialize::WriteReal(dict, u"X", 0.25));
    EXPECT_FALSE(XpSerialize::WriteReal(dict, u"X", 0.75));
    // The key alone decides: a value of another kind is refused too.
    EXPECT_FALSE(XpSerialize::WriteString(dict, u"X", u"text"));
    double x = 0.0;
    EXPECT_TRUE(XpSerialize::ReadReal(dict, u"X", &x));
    EXPECT_EQ(x, 0.25);
    // A path reaches into a child dictionary that exists, and only then.
    EXPECT_FALSE(XpSerialize::WriteInt(dict, u"Point/X", 1));
    // Writing through a path does not create the parent, so the child dictionary has to be added
    // first.
    ASSERT_EQ(dict.AddElement(u"Point", kXpIniDict), kXpOk);
    EXPECT_TRUE(XpSerialize::WriteInt(dict, u"Point/X", 1));
    int32_t px = 0;
    EXPECT_TRUE(XpSerialize::ReadInt(dict, u"Point/X", &px));
    EXPECT_EQ(px, 1);
}

TEST(XpSerializeTest, ReadsAnswerFalseForMissingValuesAndOtherKinds) {
    XpIniDict dict;
    ASSERT_EQ(dict.AddElement(u"Int", kXpIniInt, 7), kXpOk);
    // This is 2^31, one more than an int32_t can hold.
    ASSERT_EQ(dict.AddElement(u"Big", kXpIniInt, int64_t{2147483648}), kXpOk);
    ASSERT_EQ(dict.AddElement(u"Minus", kXpIniInt, -1), kXpOk);
    ASSERT_TRUE(XpSerialize::WriteReal(dict, u"Real", 1.0 / 3.0));
    ASSERT_TRUE(XpSerialize::WriteString(dict, u"Text", u"t"));

    double real = 9.0;
    // An integer is not converted to a real; the starting 9.0 shows that a failed read leaves the
    // target alone.
    EXPECT_FALSE(XpSerialize::ReadReal(dict, u"Int", &real));
    EXPECT_FALSE(XpSerialize::ReadReal(dict, u"Missing", &real));
    EXPECT_EQ(real, 9.0);
    float narrow = 9.0f;
    EXPECT_FALSE(XpSerialize::ReadFloat(dict, u"Text", &narrow));
    EXPECT_EQ(narrow, 9.0f);
    EXPECT_TRUE(XpSerialize::ReadFloat(dict, u"Real", &narrow));
    // One third has no exact form, so this shows the stored double being rounded to the nearest
    // float.
    EXPECT_EQ(narrow, static_cast<float>(1.0 / 3.0));

    int32_t value = 3;
    EXPECT_FALSE(XpSerialize::ReadInt(dict, u"Real", &value));
    EXPECT_EQ(value, 3);
    EXPECT_TRUE(XpSerialize::ReadInt(dict, u"Minus", &value));
    EXPECT_EQ(value, -1);
    // Unlike the failures above, this one changes the target: 2147483648 is 0x80000000, which
    // reads as INT32_MIN in 32 bits. Callers must test the answer before using the value.
    EXPECT_FALSE(XpSerialize::ReadInt(dict, u"Big", &value));
    EXPECT_EQ(value, INT32_MIN);  // the low 32 bits were written

    XpStringT text = u"kept";
    EXPECT_FALSE(XpSerialize::ReadString(dict, u"Int", &text));
    EXPECT_EQ(text, u"kept");
    XpDateTime date(2000, 1, 1, 0, 0, 0);
    EXPECT_FALSE(XpSerialize::ReadDate(dict, u"Text", &date));
    EXPECT_EQ(date.GetValue(), XpDateTime(2000, 1, 1, 0, 0, 0).GetValue());
}

}  // namespace
