/*
 * Checks a dictionary that is written and read as an XML property list, through text, files and
 * the clipboard. Entries are added by path, saved to text and compared with fixed documents, or
 * read from text and asked for by path with small helpers. Other tests feed in malformed, deeply
 * nested or entity-bearing documents, which must be refused with a result code. The file tests use
 * xmllint and Python as outside judges, and the clipboard tests install a clipboard in memory for
 * the time of each test.
 */
#include <sys/stat.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/XpClipboard.h"
#include "platform/XpIniDict.h"
#include "testing/OrvShell.h"
#include "testing/OrvStringPrinters.h"
#include "testing/OrvTempFolder.h"

namespace {

// The start of each saved document, compared character by character: the output has no line breaks
// or indentation between its elements.
constexpr char16_t kHead[] = u"<?xml version=\"1.0\" encoding=\"utf-8\"?><plist version=\"1.0\">";

// Saves the dictionary to text. A failed save is recorded but does not stop the test, and the
// comparison that follows then shows what was left in the string.
XpStringT Text(const XpIniDict& dict) {
    XpStringT text;
    EXPECT_EQ(dict.SaveToText(&text), kXpOk);
    return text;
}

// Wraps the entries of a top dictionary into a whole document. It serves both as the expected
// output of a save and as the input of a load.
XpStringT Plist(const char16_t* dictBody) {
    return XpStringT(kHead) + u"<dict>" + dictBody + u"</dict></plist>";
}

// Reads an integer for a comparison. A missing element is recorded as a failure and gives -999
// instead of a crash, so the test can go on with its other checks. Str and Real below work in the
// same way.
int64_t Int(const XpIniElement* element) {
    int64_t value = -999;
    EXPECT_NE(element, nullptr);
    if (element != nullptr) {
        EXPECT_EQ(element->GetInt64(&value), kXpOk);
    }
    return value;
}

XpStringT Str(const XpIniElement* element) {
    XpStringT value = u"<none>";
    EXPECT_NE(element, nullptr);
    if (element != nullptr) {
        EXPECT_EQ(element->GetString(&value), kXpOk);
    }
    return value;
}

double Real(const XpIniElement* element) {
    double value = -999.0;
    EXPECT_NE(element, nullptr);
    if (element != nullptr) {
        EXPECT_EQ(element->GetReal(&value), kXpOk);
    }
    return value;
}

// The kind is checked before the cast, because GetBytes exists only on XpIniMemChunk. The single
// byte 0xEE marks an element that is missing or of another kind.
std::vector<uint8_t> Bytes(const XpIniElement* element) {
    EXPECT_NE(element, nullptr);
    if (element == nullptr || element->GetType() != kXpIniMemChunk) {
        return {0xEE};
    }
    return static_cast<const XpIniMemChunk*>(element)->GetBytes();
}

// Saved files depend on these exact spellings. Reals have 15 decimals and no exponent, so 1e-20 is
// written as zero and lost; the date part is separated by colons; of the XML characters <, & and >
// are escaped while quotes stay as they are.
TEST(XpIniDocumentTest, EachKindIsWrittenInItsFixedForm) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; each one puts a
        // single entry named v into an empty dictionary.
        void (*fill)(XpIniDict&);
        const char16_t* written;
    };
    // Two kinds of path appear in the container rows: "v/-1" adds an element at the end of the
    // array v, and "v/k" sets the key k in the dictionary v. The container has to be added before
    // its contents.
    const Case cases[] = {
        {"true", [](XpIniDict& d) { (void)d.AddElement(u"v", kXpIniBool, 1); }, u"<true/>"},
        {"false", [](XpIniDict& d) { (void)d.AddElement(u"v", kXpIniBool, 0); }, u"<false/>"},
        {"integer", [](XpIniDict& d) { (void)d.AddElement(u"v", kXpIniInt, INT64_MIN); },
         u"<integer>-9223372036854775808</integer>"},
        {"half",
         [](XpIniDict& d) {
             (void)d.AddElement(u"v", kXpIniReal);
             (void)d.GetElement(u"v")->SetReal(0.5);
         },
         u"<real>0.500000000000000</real>"},
        {"tiny real",
         [](XpIniDict& d) {
             (void)d.AddElement(u"v", kXpIniReal);
             (void)d.GetElement(u"v")->SetReal(1e-20);
         },
         u"<real>0.000000000000000</real>"},
        {"negative real",
         [](XpIniDict& d) {
             (void)d.AddElement(u"v", kXpIniReal);
             (void)d.GetElement(u"v")->SetReal(-1234.25);
         },
         u"<real>-1234.250000000000000</real>"},
        {"string", [](XpIniDict& d) { (void)d.AddElement(u"v", kXpIniString, u"a<b&c>\"d'"); },
         u"<string>a&lt;b&amp;c&gt;\"d'</string>"},
        {"data",
         [](XpIniDict& d) {
             (void)d.AddElement(u"v", kXpIniMemChunk);
             // Each byte is written as two lower-case hex digits, the leading zero included: 00,
             // 0a and ff.
             static_cast<XpIniMemChunk*>(d.GetElement(u"v"))->SetBytes({0x00, 0x0A, 0xFF});
         },
         u"<data>000aff</data>"},
        {"date",
         [](XpIniDict& d) {
             (void)d.AddElement(u"v", kXpIniDate);
             (void)d.GetElement(u"v")->SetDate(XpDateTime(2008, 5, 17, 13, 45, 0));
         },
         u"<date>2008:05:17T13:45:00Z</date>"},
        {"array",
         [](XpIniDict& d) {
             (void)d.AddElement(u"v", kXpIniArray);
             (void)d.AddElement(u"v/-1", kXpIniInt, 2);
             (void)d.AddElement(u"v/-1", kXpIniString, u"x");
         },
         u"<array><integer>2</integer><string>x</string></array>"},
        {"dict",
         [](XpIniDict& d) {
             (void)d.AddElement(u"v", kXpIniDict);
             (void)d.AddElement(u"v/k", kXpIniBool, 1);
         },
         u"<dict><key>k</key><true/></dict>"},
    };
    for (const Case& c : cases) {
        XpIniDict dict;
        c.fill(dict);
        EXPECT_EQ(Text(dict), Plist((XpStringT(u"<key>v</key>") + c.written).GetCStr())) << c.name;
    }
}

// Keys are sorted by their code units, not by alphabet or by the order of adding. Upper case comes
// before lower case, A 0x41, B 0x42, a 0x61, b 0x62, and é, 0xE9, comes last.
TEST(XpIniDocumentTest, KeysAreWrittenInCodeUnitOrder) {
    XpIniDict dict;
    for (const char16_t* key : {u"a", u"B", u"\u00e9", u"A", u"b"}) {
        ASSERT_EQ(dict.AddElement(key, kXpIniBool, 1), kXpOk);
    }
    EXPECT_EQ(Text(dict), Plist(u"<key>A</key><true/><key>B</key><true/><key>a</key><true/>"
                                u"<key>b</key><true/><key>\u00e9</key><true/>"));
    // Without entries the dictionary is written as one self-closing tag.
    XpIniDict empty;
    EXPECT_EQ(Text(empty), XpStringT(kHead) + u"<dict/></plist>");
}

// Fills one entry of each kind, saves, loads the text into a second dictionary and compares the
// values. The last check records the one difference: a text made only of blanks comes back empty.
TEST(XpIniDocumentTest, EveryKindSurvivesATextRoundTrip) {
    XpIniDict source;
    ASSERT_EQ(source.AddElement(u"flag", kXpIniBool, 1), kXpOk);
    ASSERT_EQ(source.AddElement(u"big", kXpIniInt, INT64_MAX), kXpOk);
    ASSERT_EQ(source.AddElement(u"real", kXpIniReal), kXpOk);
    // This value is exact in binary and needs only three decimals, so 15 decimals bring it back
    // unchanged and it can be compared with ==.
    ASSERT_EQ(source.GetElement(u"real")->SetReal(-2.125), kXpOk);
    // Characters that a careless writer would lose. XML readers turn a plain CR LF into LF, U+0001
    // is not allowed in XML 1.0, the face lies outside the 16-bit range, and "&amp;" has to stay
    // these five letters instead of becoming &.
    const char16_t kOdd[] = u"line\r\nnext\ttab \u65e5\u672c \U0001F600 \u0001 &amp; ]]>";
    ASSERT_EQ(source.AddElement(u"text", kXpIniString, kOdd), kXpOk);
    ASSERT_EQ(source.AddElement(u"blank", kXpIniString, u"  "), kXpOk);
    ASSERT_EQ(source.AddElement(u"data", kXpIniMemChunk), kXpOk);
    static_cast<XpIniMemChunk*>(source.GetElement(u"data"))->SetBytes({0xDE, 0xAD, 0x00, 0x01});
    ASSERT_EQ(source.AddElement(u"when", kXpIniDate), kXpOk);
    ASSERT_EQ(source.GetElement(u"when")->SetDate(XpDateTime(1999, 12, 31, 23, 59, 58)), kXpOk);
    ASSERT_EQ(source.AddElement(u"list", kXpIniArray), kXpOk);
    // Adds a dictionary as element 0, so that the next path can pass through "list/0". The array
    // added after it becomes element 1.
    ASSERT_EQ(source.AddElement(u"list/-1", kXpIniDict), kXpOk);
    ASSERT_EQ(source.AddElement(u"list/0/inner", kXpIniInt, -7), kXpOk);
    ASSERT_EQ(source.AddElement(u"list/-1", kXpIniArray), kXpOk);
    // The empty key is allowed, and the empty path finds it again below.
    ASSERT_EQ(source.AddElement(u"", kXpIniString, u"empty key"), kXpOk);

    XpIniDict copy;
    ASSERT_EQ(copy.LoadFromText(Text(source).GetCStr()), kXpOk);
    EXPECT_EQ(copy.GetCount(), source.GetCount());
    bool flag = false;
    EXPECT_EQ(copy.GetElement(u"flag")->GetBool(&flag), kXpOk);
    EXPECT_TRUE(flag);
    EXPECT_EQ(Int(copy.GetElement(u"big")), INT64_MAX);
    EXPECT_EQ(Real(copy.GetElement(u"real")), -2.125);
    EXPECT_EQ(Str(copy.GetElement(u"text")), kOdd);
    EXPECT_EQ(Str(copy.GetElement(u"")), u"empty key");
    EXPECT_EQ(Bytes(copy.GetElement(u"data")), (std::vector<uint8_t>{0xDE, 0xAD, 0x00, 0x01}));
    XpDateTime when;
    EXPECT_EQ(copy.GetElement(u"when")->GetDate(&when), kXpOk);
    EXPECT_EQ(when.GetValue(), XpDateTime(1999, 12, 31, 23, 59, 58).GetValue());
    EXPECT_EQ(copy.GetElement(u"list")->GetCount(), 2);
    EXPECT_EQ(Int(copy.GetElement(u"list/0/inner")), -7);
    EXPECT_EQ(copy.GetElement(u"list/1")->GetType(), kXpIniArray);
    // Text that is only blanks is not a text child: it reads as the empty text.
    EXPECT_EQ(Str(copy.GetElement(u"blank")), u"");
}

// The reader forgives much that a strict one would refuse. Each row holds the body of the top
// dictionary, the path to look up, and the kind, value and number of entries expected; all of them
// must load with kXpOk.
TEST(XpIniDocumentTest, ReadingFollowsTheLenientRulesOfTheFormat) {
    struct Case {
        const char* name;
        const char16_t* body;  // inside the top "dict"
        const char16_t* path;
        int32_t kind;
        int64_t number;  // integers and booleans
        // Null means that this row's text is not compared.
        const char16_t* text;
        int32_t count;  // entries of the top dictionary
    };
    // Some results are less than obvious. Of two equal keys the first wins, so the value is 1 and
    // the count 1. In the array row the unknown element takes up no index, so "s" is found at l/1
    // although it is the third child. Text in a CDATA section is ignored, which leaves an empty
    // string.
    const Case cases[] = {
        {"repeated key keeps the first",
         u"<key>a</key><integer>1</integer><key>a</key>"
         u"<integer>2</integer>",
         u"a", kXpIniInt, 1, nullptr, 1},
        {"key without value", u"<key>a</key><true/><key>b</key>", u"a", kXpIniBool, 1, nullptr, 1},
        {"unknown value skipped", u"<key>x</key><float>1</float><key>a</key><false/>", u"a",
         kXpIniBool, 0, nullptr, 1},
        {"comments skipped", u"<!-- c --><key>a</key><!-- d --><integer>3</integer><!-- e -->",
         u"a", kXpIniInt, 3, nullptr, 1},
        {"integer stops at a non-digit", u"<key>a</key><integer> -12abc</integer>", u"a", kXpIniInt,
         -12, nullptr, 1},
        {"empty integer", u"<key>a</key><integer/>", u"a", kXpIniInt, 0, nullptr, 1},
        {"huge integer saturates", u"<key>a</key><integer>99999999999999999999</integer>", u"a",
         kXpIniInt, INT64_MAX, nullptr, 1},
        {"character data is not text", u"<key>a</key><string><![CDATA[hidden]]></string>", u"a",
         kXpIniString, 0, u"", 1},
        {"references", u"<key>a&amp;b</key><string>&lt;&#x41;&#66;&gt;</string>", u"a&b",
         kXpIniString, 0, u"<AB>", 1},
        {"key with a slash is one key", u"<key>a</key><dict/><key>a/b</key><integer>4</integer>",
         u"a", kXpIniDict, 0, nullptr, 2},
        {"empty key", u"<key></key><integer>5</integer><key>z</key><integer>6</integer>", u"",
         kXpIniInt, 5, nullptr, 2},
        {"value in a nested dict", u"<key>d</key><dict><key>e</key><string>f</string></dict>",
         u"d/e", kXpIniString, 0, u"f", 1},
        {"array keeps document order",
         u"<key>l</key><array><integer>1</integer><bogus/><string>s</string></array>", u"l/1",
         kXpIniString, 0, u"s", 1},
    };
    for (const Case& c : cases) {
        XpIniDict dict;
        EXPECT_EQ(dict.LoadFromText(Plist(c.body).GetCStr()), kXpOk) << c.name;
        EXPECT_EQ(dict.GetCount(), c.count) << c.name;
        const XpIniElement* element = dict.GetElement(c.path);
        // Has to be fatal, because the lines below use the element.
        ASSERT_NE(element, nullptr) << c.name;
        EXPECT_EQ(element->GetType(), c.kind) << c.name;
        if (c.kind == kXpIniInt) {
            EXPECT_EQ(Int(element), c.number) << c.name;
        } else if (c.kind == kXpIniBool) {
            // Starts as the opposite of the expected value, so a GetBool that stores nothing fails
            // the check.
            bool flag = !c.number;
            EXPECT_EQ(element->GetBool(&flag), kXpOk);
            EXPECT_EQ(flag, c.number != 0) << c.name;
        } else if (c.text != nullptr) {
            EXPECT_EQ(Str(element), c.text) << c.name;
        }
    }
    // A slash separates steps only in a path given by the caller. In a document it is an ordinary
    // character of the key, so "a/b" becomes a second top entry and the dictionary a stays empty.
    XpIniDict slash;
    ASSERT_EQ(slash.LoadFromText(Plist(u"<key>a</key><dict/><key>a/b</key><true/>").GetCStr()),
              kXpOk);
    EXPECT_EQ(slash.GetElement(u"a")->GetCount(), 0);  // not filed under "a"
}

// Values that are incomplete or malformed still load; they turn into a default or into the part
// that could be read. A caller cannot learn from the result code that a text was odd.
TEST(XpIniDocumentTest, RealsDataAndDatesReadAsTheirTextsSay) {
    XpIniDict dict;
    ASSERT_EQ(dict.LoadFromText(Plist(u"<key>r1</key><real>1e3</real>"
                                      u"<key>r2</key><real>0.000000000000000</real>"
                                      u"<key>r3</key><real>abc</real>"
                                      u"<key>r4</key><real/>"
                                      u"<key>r5</key><real> -0.5x</real>"
                                      u"<key>d1</key><data>0A1</data>"
                                      u"<key>d2</key><data>f</data>"
                                      u"<key>d3</key><data>zZ09</data>"
                                      u"<key>d4</key><data/>"
                                      u"<key>t1</key><date>2008-05-17T13:45:00Z</date>"
                                      u"<key>t2</key><date>2008:05:17T13:45:00Z</date>"
                                      u"<key>t3</key><date>2008-05-17</date>"
                                      u"<key>t4</key><date/>"
                                      u"<key>t5</key><date>2008-02-30T00:00:00Z</date>")
                                    .GetCStr()),
              kXpOk);
    EXPECT_EQ(Real(dict.GetElement(u"r1")), 1000.0);
    EXPECT_EQ(Real(dict.GetElement(u"r2")), 0.0);
    // No number at the start gives 0, the same as an empty element. In r5 the blank in front is
    // skipped and reading stops at the x, which leaves -0.5.
    EXPECT_EQ(Real(dict.GetElement(u"r3")), 0.0);
    EXPECT_EQ(Real(dict.GetElement(u"r4")), 0.0);
    EXPECT_EQ(Real(dict.GetElement(u"r5")), -0.5);
    // Two digits make a byte and an odd digit at the end is dropped: "0A1" gives only 0x0A, and
    // the lone "f" in d2 gives no byte at all.
    EXPECT_EQ(Bytes(dict.GetElement(u"d1")), std::vector<uint8_t>{0x0A});
    EXPECT_EQ(Bytes(dict.GetElement(u"d2")), std::vector<uint8_t>{});
    // Characters that are no hex digits count as the low four bits of their code: z is 0x7A.
    EXPECT_EQ(Bytes(dict.GetElement(u"d3")), (std::vector<uint8_t>{0xAA, 0x09}));
    EXPECT_EQ(Bytes(dict.GetElement(u"d4")), std::vector<uint8_t>{});
    const double expected = XpDateTime(2008, 5, 17, 13, 45, 0).GetValue();
    // Files from other programs separate the date with hyphens, while this format writes colons.
    // Both must give the same moment.
    for (const char16_t* key : {u"t1", u"t2"}) {
        XpDateTime date;
        EXPECT_EQ(dict.GetElement(key)->GetDate(&date), kXpOk);
        EXPECT_TRUE(date.IsValid());
        EXPECT_EQ(date.GetValue(), expected);
    }
    XpDateTime date;
    EXPECT_EQ(dict.GetElement(u"t3")->GetDate(&date), kXpOk);
    // A date without a time means midnight.
    EXPECT_EQ(date.GetValue(), XpDateTime(2008, 5, 17, 0, 0, 0).GetValue());
    EXPECT_EQ(dict.GetElement(u"t4")->GetDate(&date), kXpOk);  // empty: kept at its default
    EXPECT_FALSE(date.IsValid());
    // February 30 does not exist. GetDate still answers kXpOk, so the caller has to ask IsValid
    // before using the date.
    EXPECT_EQ(dict.GetElement(u"t5")->GetDate(&date), kXpOk);
    EXPECT_FALSE(date.IsValid());
}

TEST(XpIniDocumentTest, DocumentsThatAreNoPropertyListsAreRefused) {
    struct Case {
        const char* name;
        XpStringT text;
        XpResult result;
        // Not always 0: a document can fail after some entries were stored, and those stay.
        int32_t count;  // entries read before the failure
    };
    // The results tell three failures apart: no root element to work with, text that is not
    // well-formed XML, and well-formed XML that is not a property list. In the row with a string
    // where a key is due, the entry a was already read, so the count is 1. The last row succeeds
    // because the dictionary need not be the first child of the root.
    const Case cases[] = {
        {"empty text", XpStringT(u""), kXpErrIniDocument, 0},
        {"only a comment", XpStringT(u"<!-- nothing -->"), kXpErrIniDocument, 0},
        {"not XML", XpStringT(u"<plist><dict></plist>"), kXpErrIniParse, 0},
        {"plain text", XpStringT(u"hello"), kXpErrIniDocument, 0},
        {"two roots", XpStringT(u"<plist><dict/></plist><plist/>"), kXpErrIniParse, 0},
        {"other root", XpStringT(u"<list><dict/></list>"), kXpErrIniNotPlist, 0},
        {"array at the top", XpStringT(kHead) + u"<array><integer>1</integer></array></plist>",
         kXpErrIniNotPlist, 0},
        {"something else where a key is due",
         Plist(u"<key>a</key><true/><string>b</string><key>c</key><true/>"), kXpErrIniNotPlist, 1},
        {"dict after other children",
         XpStringT(u"<plist><array/><dict><key>a</key><true/></dict></plist>"), kXpOk, 1},
    };
    for (const Case& c : cases) {
        XpIniDict dict;
        // An entry from before the load, which has to be gone even when the load fails.
        ASSERT_EQ(dict.AddElement(u"old", kXpIniBool, 1), kXpOk);
        EXPECT_EQ(dict.LoadFromText(c.text.GetCStr()), c.result) << c.name;
        EXPECT_EQ(dict.GetCount(), c.count) << c.name;
        EXPECT_EQ(dict.GetElement(u"old"), nullptr) << c.name;  // emptied before reading
    }
    // A null pointer is answered like an empty text.
    XpIniDict dict;
    EXPECT_EQ(dict.LoadFromText(nullptr), kXpErrIniDocument);
}

// Declarations inside the document are refused as a whole, so no entity can name a file or grow
// without bound. Of the references only the five built-in names and numbers of permitted
// characters are left; zero and the lone surrogate D800 are no characters in XML.
TEST(XpIniDocumentTest, DtdsAndEntitiesOfTheDocumentAreNeverExpanded) {
    const char16_t* const hostile[] = {
        // An outside entity.
        u"<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]>"
        u"<plist><dict><key>a</key><string>&xxe;</string></dict></plist>",
        // Exponential expansion.
        u"<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
        u"<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
        u"<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"
        u"<plist><dict><key>a</key><string>&lol3;</string></dict></plist>",
        // A declaration list without entities is refused too.
        u"<!DOCTYPE plist [<!ELEMENT plist ANY>]><plist><dict/></plist>",
        // An entity that nothing declares.
        u"<plist><dict><key>a</key><string>&nbsp;</string></dict></plist>",
        u"<plist><dict><key>&undeclared;</key><true/></dict></plist>",
        u"<plist><dict><key>a</key><string>a & b</string></dict></plist>",
        u"<plist><dict><key>a</key><string>&#0;</string></dict></plist>",
        u"<plist><dict><key>a</key><string>&#xD800;</string></dict></plist>",
    };
    for (const char16_t* text : hostile) {
        XpIniDict dict;
        EXPECT_EQ(dict.LoadFromText(text), kXpErrIniParse) << XpToUtf8(XpStringT(text));
        // Nothing may be stored from such a document, not even the key that was read before the
        // bad reference.
        EXPECT_EQ(dict.GetCount(), 0);
    }
    // Naming an outside DTD is harmless: it is never read.
    XpIniDict dict;
    // Here the DOCTYPE holds no declarations of its own. The square brackets belong to the quoted
    // name, so a reader that merely searches for a bracket would refuse this document by mistake.
    EXPECT_EQ(dict.LoadFromText(u"<?xml version=\"1.0\"?><!DOCTYPE plist PUBLIC \"-//A//DTD "
                                u"PLIST 1.0//EN\" \"http://127.0.0.1:9/x[1].dtd\"><plist><dict>"
                                u"<key>a</key><integer>1</integer></dict></plist>"),
              kXpOk);
    EXPECT_EQ(Int(dict.GetElement(u"a")), 1);
}

// One stack frame for each of 100000 levels could exhaust the stack, so the reader has to stop at
// a depth limit and answer a parse error.
TEST(XpIniDocumentTest, DeepNestingIsRefusedNotRecursedInto) {
    std::u16string text = u"<plist><dict><key>a</key>";
    for (int i = 0; i < 100000; ++i) {
        text += u"<array>";
    }
    XpIniDict dict;
    EXPECT_EQ(dict.LoadFromText(text.c_str()), kXpErrIniParse);
    // The first text lacks its closing tags and would be refused in any case. This one is closed
    // properly, so only its depth can be the reason.
    std::u16string closed = u"<plist><dict><key>a</key>";
    for (int i = 0; i < 100000; ++i) {
        closed += u"<array>";
    }
    for (int i = 0; i < 100000; ++i) {
        closed += u"</array>";
    }
    closed += u"</dict></plist>";
    EXPECT_EQ(dict.LoadFromText(closed.c_str()), kXpErrIniParse);
}

// Gives each test its own temporary folder; the test framework builds a new fixture object for
// each one, so no files are shared between them.
class XpIniFileTest : public ::testing::Test {
  protected:
    // One entry or more of each kind, with characters that need escaping, a nested list and an
    // empty key. A failed ASSERT returns only from this function, not from the test that called
    // it, so the test goes on with a partly filled dictionary.
    static void Fill(XpIniDict* dict) {
        ASSERT_EQ(dict->AddElement(u"Name", kXpIniString, u"caf\u00e9 & <tea>"), kXpOk);
        ASSERT_EQ(dict->AddElement(u"Count", kXpIniInt, 42), kXpOk);
        ASSERT_EQ(dict->AddElement(u"Ratio", kXpIniReal), kXpOk);
        ASSERT_EQ(dict->GetElement(u"Ratio")->SetReal(0.25), kXpOk);
        ASSERT_EQ(dict->AddElement(u"When", kXpIniDate), kXpOk);
        ASSERT_EQ(dict->GetElement(u"When")->SetDate(XpDateTime(2010, 1, 2, 3, 4, 5)), kXpOk);
        ASSERT_EQ(dict->AddElement(u"Blob", kXpIniMemChunk), kXpOk);
        static_cast<XpIniMemChunk*>(dict->GetElement(u"Blob"))->SetBytes({1, 2, 3});
        ASSERT_EQ(dict->AddElement(u"List", kXpIniArray), kXpOk);
        ASSERT_EQ(dict->AddElement(u"List/-1", kXpIniDict), kXpOk);
        ASSERT_EQ(dict->AddElement(u"List/0/On", kXpIniBool, 1), kXpOk);
        ASSERT_EQ(dict->AddElement(u"", kXpIniString, u"no key"), kXpOk);
    }
    OrvTempFolder folder_;
};

TEST_F(XpIniFileTest, SavedFilesAreWellFormedAndLoadBack) {
    XpIniDict dict;
    Fill(&dict);
    const std::string path = folder_.Path("doc.xml");
    ASSERT_EQ(dict.SaveFile(XpFromUtf8(path)), kXpOk);
    int status = -1;
    const std::string complaints =
        OrvRunForOutput("xmllint --noout " + OrvShellQuote(path) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << complaints;
    // With 0 as the start, rfind looks only at the beginning, so this asks whether the file starts
    // with the XML declaration.
    EXPECT_EQ(folder_.ReadFile("doc.xml").rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0),
              0u);

    XpIniDict copy;
    ASSERT_EQ(copy.LoadFile(XpFromUtf8(path)), kXpOk);
    // Both dictionaries are compared through their saved texts, which covers the kinds, values and
    // nesting of all entries at once.
    XpStringT original, loaded;
    ASSERT_EQ(dict.SaveToText(&original), kXpOk);
    ASSERT_EQ(copy.SaveToText(&loaded), kXpOk);
    EXPECT_EQ(loaded, original);
}

TEST_F(XpIniFileTest, SavingReplacesTheOldFileWholeAndLeavesNoTemporaryFile) {
    const std::string path = folder_.Path("doc.xml");
    // Much longer than the new document, so if the save wrote over the old file without cutting
    // it, the leftover x characters would spoil the comparison.
    folder_.WriteFile("doc.xml", std::string(100000, 'x'));
    XpIniDict dict;
    ASSERT_EQ(dict.AddElement(u"a", kXpIniInt, 1), kXpOk);
    ASSERT_EQ(dict.SaveFile(XpFromUtf8(path)), kXpOk);
    EXPECT_EQ(folder_.ReadFile("doc.xml"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><plist version=\"1.0\"><dict>"
              "<key>a</key><integer>1</integer></dict></plist>");
    int entries = 0;
    // Counts what is in the folder. The iterator leaves out "." and "..", so a temporary file left
    // behind would make the count 2.
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);

    // A folder that does not exist: a code of the file layer, and nothing is created.
    const XpResult failed = dict.SaveFile(XpFromUtf8(folder_.Path("missing/doc.xml")));
    // Only the category is fixed, not the exact code; callers can tell a file problem from a
    // document problem.
    EXPECT_EQ(XpResultCategory(failed), kXpCategoryFile) << std::hex << failed;
    EXPECT_FALSE(std::filesystem::exists(folder_.Path("missing")));
}

TEST_F(XpIniFileTest, LoadingAnswersTheFileLayersCodes) {
    XpIniDict dict;
    ASSERT_EQ(dict.AddElement(u"old", kXpIniBool, 1), kXpOk);
    EXPECT_EQ(dict.LoadFile(XpFromUtf8(folder_.Path("missing.xml"))), kXpErrFileNotFound);
    // The dictionary is emptied even when the file cannot be opened. Loading from the clipboard
    // behaves differently and keeps the entries when there is no data.
    EXPECT_EQ(dict.GetCount(), 0);
    folder_.WriteFile("broken.xml", "<plist><dict>");
    EXPECT_EQ(dict.LoadFile(XpFromUtf8(folder_.Path("broken.xml"))), kXpErrIniParse);
    folder_.WriteFile("empty.xml", "");
    EXPECT_EQ(dict.LoadFile(XpFromUtf8(folder_.Path("empty.xml"))), kXpErrIniDocument);
    // UTF-16 with a byte-order mark, as other programs may write it.
    std::string utf16 = "\xFF\xFE";
    // The two bytes before are the mark of little-endian UTF-16. Each ASCII character then becomes
    // its own byte followed by a zero byte.
    for (char c : std::string("<plist><dict><key>k</key><integer>9</integer></dict></plist>")) {
        utf16 += c;
        utf16 += '\0';
    }
    folder_.WriteFile("wide.xml", utf16);
    ASSERT_EQ(dict.LoadFile(XpFromUtf8(folder_.Path("wide.xml"))), kXpOk);
    EXPECT_EQ(Int(dict.GetElement(u"k")), 9);
}

// Python's plistlib writes the file here, so the reader is tested on a document that its own
// writer did not produce.
TEST_F(XpIniFileTest, PythonPropertyListsLoadWithTheirKindsAndValues) {
    const std::string path = folder_.Path("py.plist");
    // The doubled backslashes leave the escapes for Python to resolve, which keeps the script
    // itself plain ASCII.
    const std::string script =
        "import plistlib, datetime, sys\n"
        "doc = {'Name': 'Zo\\u00eb \\u65e5\\u672c & <x>', 'Count': -17, 'Big': 2**62,\n"
        "       'Ratio': 0.1, 'Tiny': 1e-20, 'On': True, 'Off': False,\n"
        "       'When': datetime.datetime(2008, 5, 17, 13, 45, 0),\n"
        "       'List': [1, 'two', {'Deep': 3.5}], 'Empty': {}, 'Blob': b'\\x01\\x02'}\n"
        "with open(sys.argv[1], 'wb') as f:\n"
        "    plistlib.dump(doc, f, fmt=plistlib.FMT_XML)\n";
    folder_.WriteFile("make.py", script);
    int status = -1;
    const std::string output = OrvRunForOutput(
        "python3 " + OrvShellQuote(folder_.Path("make.py")) + " " + OrvShellQuote(path) + " 2>&1",
        &status);
    // Nothing below makes sense without the file, so a failed script ends the test and shows its
    // output.
    ASSERT_EQ(status, 0) << output;

    XpIniDict dict;
    ASSERT_EQ(dict.LoadFile(XpFromUtf8(path)), kXpOk);
    EXPECT_EQ(dict.GetCount(), 11);
    EXPECT_EQ(Str(dict.GetElement(u"Name")), u"Zo\u00eb \u65e5\u672c & <x>");
    EXPECT_EQ(Int(dict.GetElement(u"Count")), -17);
    EXPECT_EQ(Int(dict.GetElement(u"Big")), int64_t{1} << 62);
    EXPECT_EQ(Real(dict.GetElement(u"Ratio")), 0.1);
    // A real in exponent form is read in full, although saving this dictionary again would round
    // the value to zero with its 15 decimals.
    EXPECT_EQ(Real(dict.GetElement(u"Tiny")), 1e-20);
    for (const auto& [key, expected] : {std::pair{u"On", true}, std::pair{u"Off", false}}) {
        bool flag = !expected;
        ASSERT_NE(dict.GetElement(key), nullptr);
        EXPECT_EQ(dict.GetElement(key)->GetBool(&flag), kXpOk);
        EXPECT_EQ(flag, expected);
    }
    XpDateTime when;
    ASSERT_NE(dict.GetElement(u"When"), nullptr);
    EXPECT_EQ(dict.GetElement(u"When")->GetDate(&when), kXpOk);
    // plistlib writes the date with hyphens and a Z at the end. The Z causes no shift into local
    // time: 13:45 stays 13:45.
    EXPECT_EQ(when.GetValue(), XpDateTime(2008, 5, 17, 13, 45, 0).GetValue());
    EXPECT_EQ(dict.GetElement(u"List")->GetCount(), 3);
    EXPECT_EQ(Int(dict.GetElement(u"List/0")), 1);
    EXPECT_EQ(Str(dict.GetElement(u"List/1")), u"two");
    EXPECT_EQ(Real(dict.GetElement(u"List/2/Deep")), 3.5);
    EXPECT_EQ(dict.GetElement(u"Empty")->GetType(), kXpIniDict);
    // Python writes data in base 64, which is not this format's hex: only the kind is shared.
    EXPECT_EQ(dict.GetElement(u"Blob")->GetType(), kXpIniMemChunk);
}

// Puts a clipboard in memory in place of the installed one, so the tests neither need a desktop
// nor disturb its contents.
class XpIniClipboardTest : public ::testing::Test {
  protected:
    void SetUp() override { previous_ = XpInstallClipboard(&clipboard_); }
    // The earlier clipboard has to come back, because the member that was installed is destroyed
    // with the fixture and the global pointer would be left dangling.
    void TearDown() override { XpInstallClipboard(previous_); }
    XpMemoryClipboard clipboard_;
    IXpClipboard* previous_ = nullptr;
};

TEST_F(XpIniClipboardTest, TheTextGoesOnTheClipboardInUtf16WithItsNul) {
    XpIniDict dict;
    ASSERT_EQ(dict.AddElement(u"k", kXpIniString, u"\u00e9"), kXpOk);
    ASSERT_EQ(dict.SaveToClipboard(0xC123), kXpOk);
    std::vector<uint8_t> data;
    ASSERT_EQ(clipboard_.GetData(0xC123, &data), kXpOk);
    const XpStringT text = Text(dict);
    // Two bytes for each code unit and two more for the NUL.
    ASSERT_EQ(data.size(), static_cast<size_t>(text.GetLength()) * 2 + 2);
    for (int32_t i = 0; i < text.GetLength(); ++i) {
        // The low byte comes first: é, 0xE9, is stored as E9 00.
        EXPECT_EQ(data[2 * i] | (data[2 * i + 1] << 8), text.GetCStr()[i]);
    }
    EXPECT_EQ(data[data.size() - 2], 0);
    EXPECT_EQ(data[data.size() - 1], 0);

    XpIniDict copy;
    ASSERT_EQ(copy.LoadFromClipboard(0xC123), kXpOk);
    EXPECT_EQ(Str(copy.GetElement(u"k")), u"\u00e9");
}

// The first load finds nothing under its format and must keep the old entry. The later parts check
// data without a NUL and a clipboard that is not there.
TEST_F(XpIniClipboardTest, MissingDataLeavesTheDictionaryAsItWas) {
    XpIniDict dict;
    ASSERT_EQ(dict.AddElement(u"keep", kXpIniBool, 1), kXpOk);
    EXPECT_EQ(dict.LoadFromClipboard(0xC124), kXpErrGeneral);
    EXPECT_EQ(dict.GetCount(), 1);

    // Data without a NUL is read up to its end and no further.
    const std::string body = "<plist><dict><key>a</key><true/></dict></plist>";
    std::vector<uint8_t> data;
    for (char c : body) {
        data.push_back(static_cast<uint8_t>(c));
        data.push_back(0);
    }
    // The length is now odd. Only whole code units may be read, so this byte has to be ignored
    // instead of being paired with memory past the end.
    data.push_back('<');  // half a code unit
    ASSERT_EQ(clipboard_.SetData(0xC125, data), kXpOk);
    ASSERT_EQ(dict.LoadFromClipboard(0xC125), kXpOk);
    EXPECT_NE(dict.GetElement(u"a"), nullptr);

    // With no clipboard installed, loading and saving both answer kXpErrGeneral. The one entry
    // still counted afterwards is a from the load before, and TearDown installs the earlier
    // clipboard again.
    XpInstallClipboard(nullptr);
    EXPECT_EQ(dict.LoadFromClipboard(0xC125), kXpErrGeneral);
    EXPECT_EQ(dict.GetCount(), 1);
    EXPECT_EQ(dict.SaveToClipboard(0xC125), kXpErrGeneral);
}

}  // namespace
