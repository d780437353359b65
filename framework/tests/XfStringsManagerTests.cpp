/*
 * Checks how text keys become texts: through links, folder fallbacks, several tables, typed
 * formatting, error codes and lens numbers. Most tests write small property-list files into a
 * temporary folder, load them into the fixture's application and then ask the free functions,
 * which search the tables that application holds. The installed-table tests load the real files
 * instead and hold them against the result codes parsed from the platform header. A table has to
 * be loaded before the first lookup, and a lookup that finds nothing shows up as an empty string,
 * not as an error.
 */
#include "framework/XfStringsManager.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/XfApplication.h"
#include "framework/XfNotification.h"
#include "framework/tests/XfTestSupport.h"

namespace {

XpStringT Text(const char* utf8) {
    return XpFromUtf8(utf8);
}

// String tables written as property-list files into the test's folder and loaded into the
// application in the given order.
class XfStringsTest : public xftest::ApplicationTest {
  protected:
    XpStringT WriteTable(const std::string& name, const std::string& dictBody) {
        // The stream is a temporary, so it is flushed and closed at the end of its statement. The
        // file is therefore complete before the caller gets the path and loads it.
        const std::string path = folder_.Path() + "/" + name;
        std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                            << "<plist version=\"1.0\"><dict>" << dictBody << "</dict></plist>\n";
        return Text(path.c_str());
    }
    // The position in the list names the file and sets the search order: bodies[0] becomes
    // table0.xml and is the main table. The function returns void because ASSERT_EQ needs that,
    // and a failed load leaves only this helper, so the calling test goes on.
    void LoadTables(const std::vector<std::string>& bodies) {
        std::vector<XpStringT> paths;
        for (size_t i = 0; i < bodies.size(); ++i) {
            paths.push_back(WriteTable("table" + std::to_string(i) + ".xml", bodies[i]));
        }
        ASSERT_EQ(App()->LoadStringTables(paths), kXpOk);
    }

    // Destroyed after TearDown, so the files outlast the application that loaded them.
    xftest::TempFolder folder_;
};

// A value starting with "::/" is a link from the root of the table, and one starting with "::"
// alone is looked up in the folder of its own key. "Name" gives a folder its own text, and "Other"
// answers for entries that the folder lacks. Loop links to itself, while Ping and Pong link to
// each other, which covers both a one-step and a two-step circle.
const char kMain[] = R"(
  <key>A</key><dict>
    <key>B</key><string>::/C/D</string>
    <key>Relative</key><string>::X</string>
    <key>Fallback</key><string>::Missing</string>
    <key>X</key><string>text of X</string>
    <key>Other</key><string>other of A</string>
    <key>Loop</key><string>::/A/Loop</string>
    <key>Ping</key><string>::Pong</string>
    <key>Pong</key><string>::Ping</string>
    <key>Number</key><integer>5</integer>
    <key>Empty</key><string></string>
  </dict>
  <key>C</key><dict><key>D</key><string>text of D</string></dict>
  <key>Named</key><dict><key>Name</key><string>the name</string><key>Extension</key><string>jpg</string></dict>
  <key>Top</key><string>::Plain</string>
  <key>Format</key><dict>
    <key>Count</key><string>%d items in %s</string>
    <key>Plain</key><string>no arguments</string>
    <key>Long</key><string>%s</string>
  </dict>
  <key>LensTable</key><dict>
    <key>30</key><string>lens 30</string>
    <key>255</key><string>lens 255</string>
    <key>Other</key><string>unknown lens</string>
  </dict>
  <key>Errors</key><dict>
    <key>Generic</key><dict><key>Other</key><string>generic %s failure</string></dict>
    <key>File</key><dict>
      <key>10</key><string>%s already exists</string>
      <key>5</key><string>::/C/D</string>
      <key>6</key><string>::10</string>
      <key>Other</key><string>file error with %s</string>
    </dict>
    <key>DocumentRead</key><dict><key>1</key><string>document %s</string></dict>
  </dict>)";

TEST_F(XfStringsTest, KeysLinksAndFolderFallbacks) {
    LoadTables({kMain});
    struct Case {
        const char16_t* key;
        const char16_t* text;
    };
    // A/Fallback shows two rules together: its link leads to A/Missing, which does not exist, so
    // the folder's Other answers. No/Such/Key has no folder to fall back on and stays empty.
    const Case cases[] = {
        {u"Named", u"the name"},
        {u"Named/Extension", u"jpg"},
        {u"A/B", u"text of D"},
        {u"A/Relative", u"text of X"},
        {u"A/Fallback", u"other of A"},
        {u"Top", u"::Plain"},  // a relative link without a folder stays as it is
        {u"A/Loop", u""},      // links that go round end in nothing
        {u"A/Ping", u""},
        {u"A/Number", u""},  // not a text
        {u"A/Empty", u""},
        {u"A", u""},  // a dictionary without "Name"
        {u"No/Such/Key", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XfGetString(c.key), XpStringT(c.text)) << XpToUtf8(XpStringT(c.key));
    }
    // The entry is tried first and Other only when it is absent. The entry B is itself a link and
    // is still followed, and folder C has no Other, so the result there is empty.
    EXPECT_EQ(XfGetStringOrOther(u"A", u"X"), XpStringT(u"text of X"));
    EXPECT_EQ(XfGetStringOrOther(u"A", u"Nothing"), XpStringT(u"other of A"));
    EXPECT_EQ(XfGetStringOrOther(u"A", u"B"), XpStringT(u"text of D"));
    EXPECT_EQ(XfGetStringOrOther(u"C", u"Nothing"), XpStringT());
    // Contains asks only whether the key exists, so the integer counts here although GetString has
    // no text for it.
    EXPECT_TRUE(App()->GetMainStrings()->Contains(u"A/Number"));
    EXPECT_FALSE(App()->GetMainStrings()->Contains(u"A/Nothing"));
}

TEST_F(XfStringsTest, LaterTablesFillWhatEarlierOnesLack) {
    LoadTables({R"(<key>K</key><dict><key>Empty</key><string></string></dict>)",
                R"(<key>K</key><dict><key>Empty</key><string>second</string>
                   <key>Only</key><string>only second</string></dict>)"});
    // An empty text in an earlier table counts as lacking, so the search goes on to the second
    // table.
    EXPECT_EQ(XfGetString(u"K/Empty"), XpStringT(u"second"));
    EXPECT_EQ(XfGetString(u"K/Only"), XpStringT(u"only second"));
    // The main strings are the first table alone. Asking that object directly does not reach the
    // later tables, as XfGetString does.
    EXPECT_EQ(App()->GetMainStrings()->GetString(u"K/Only"), XpStringT());
}

TEST_F(XfStringsTest, FormatsGoThroughTheTypedFormatter) {
    LoadTables({kMain});
    // The arguments are checked against the format: 3 fits %d, but a text in its place, or no
    // argument for %s, gives an empty result instead of a partly filled one.
    EXPECT_EQ(XfFormatString(u"Format/Count", 3, u"the folder"),
              XpStringT(u"3 items in the folder"));
    EXPECT_EQ(XfFormatString(u"Format/Count", u"three", u"the folder"), XpStringT());
    EXPECT_EQ(XfFormatString(u"Format/Count", 3), XpStringT());
    // Arguments that the text does not use are ignored, as by a C format.
    EXPECT_EQ(XfFormatString(u"Format/Plain", 3, u"unused"), XpStringT(u"no arguments"));
    EXPECT_EQ(XfFormatString(u"Format/Missing", 3), XpStringT());

    // 5000 units have to exceed the format buffer for this to test the cut. One unit of the buffer
    // is kept for the terminator, hence the length minus 1.
    const XpStringT longText(std::u16string(5000, u'x').c_str());
    const XpStringT cut = XfFormatString(u"Format/Long", longText);
    EXPECT_EQ(cut.GetLength(), kXfFormatBufferLength - 1);
    std::u16string pairs;
    for (int i = 0; i < 600; ++i) {
        pairs += u"\U0001F600";
    }
    // Each emoji takes two UTF-16 units, so a cut at the odd length kXfFormatBufferLength - 1
    // would split a pair. The lone first half is dropped as well, leaving minus 2. This holds only
    // while the buffer length is even and below the 1200 units supplied.
    const XpStringT cutPairs = XfFormatString(u"Format/Long", XpStringT(pairs.c_str()));
    EXPECT_EQ(cutPairs.GetLength(), kXfFormatBufferLength - 2);  // no half pair at the end
}

TEST_F(XfStringsTest, ErrorTextsByCategoryAndEntry) {
    LoadTables({kMain});
    struct Case {
        XpResult code;
        const char16_t* text;
    };
    // The high byte without its top bit is the category and the low byte the entry: 0x810A is
    // category 1, entry 10. That is why 0xC001 and 0x4001 give the same text, both being category
    // 0x40, entry 1.
    const Case cases[] = {
        {kXpErrAlreadyExists, u"/a/b already exists"},      // 0x810A: Errors/File/10
        {kXpErrCopyFailed, u"file error with /a/b"},        // 0x8113: no Errors/File/19
        {kXpErrFileNotFound, u"text of D"},                 // an absolute link
        {kXpErrPathNotFound, u"/a/b already exists"},       // a link within the folder
        {0x8301, u"generic %s failure"},                    // category 3: unformatted
        {kXpErrIccTagType, u"generic %s failure"},          // 0x88: no category name
        {static_cast<XpResult>(0xC001), u"document /a/b"},  // category 64
        {0x4001, u"document /a/b"},
        {kXpErrTimeout, u""},  // Errors/Thread exists in no table
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XfGetErrorString(c.code, u"/a/b"), XpStringT(c.text)) << std::hex << c.code;
    }
    EXPECT_EQ(XfGetErrorCategoryName(0x8000), XpStringT(u"Generic"));
    EXPECT_EQ(XfGetErrorCategoryName(0x8601), XpStringT(u"DocumentRead"));
    EXPECT_EQ(XfGetErrorCategoryName(0x8701), XpStringT());
}

TEST_F(XfStringsTest, LensNames) {
    LoadTables({kMain});
    // The number matches a key either as it stands or divided by ten with the remainder dropped:
    // 300 finds 30 and 2555 finds 255. For 7 neither 7 nor 0 is a key, so Other answers.
    EXPECT_EQ(XfGetLensName(300), XpStringT(u"lens 30"));
    EXPECT_EQ(XfGetLensName(255), XpStringT(u"lens 255"));
    EXPECT_EQ(XfGetLensName(30), XpStringT(u"lens 30"));
    EXPECT_EQ(XfGetLensName(7), XpStringT(u"unknown lens"));
    EXPECT_EQ(XfGetLensName(2555), XpStringT(u"lens 255"));
}

TEST_F(XfStringsTest, TableThatCannotBeLoadedStaysEmpty) {
    XfStringsManager table;
    EXPECT_NE(table.Load(Text((folder_.Path() + "/missing.xml").c_str())), kXpOk);
    std::ofstream(folder_.Path() + "/array.xml")
        << "<plist><array><string>x</string></array></plist>";
    // A well-formed list whose root is an array is refused with a code of its own, because keys
    // need a dictionary at the root.
    EXPECT_EQ(table.Load(Text((folder_.Path() + "/array.xml").c_str())), kXpErrIniNotPlist);
    EXPECT_EQ(table.GetString(u"A"), XpStringT());
}

// The tables installed beside the programs.
class InstalledStringsTest : public xftest::ApplicationTest {
  protected:
    // The base SetUp comes first because it creates the application that App() returns.
    // ORV_PROGRAM_DIR must be set to the folder holding both tables.
    void SetUp() override {
        xftest::ApplicationTest::SetUp();
        const std::string bin = getenv("ORV_PROGRAM_DIR");
        ASSERT_EQ(App()->LoadStringTables({Text((bin + "/Strings.xml").c_str())}), kXpOk);
        ASSERT_EQ(App()->GetCommonStrings()->Load(Text((bin + "/CommonStrings.xml").c_str())),
                  kXpOk);
    }
};

// The result codes as the platform's header declares them: "constexpr XpResult kXp... = 0x...;".
std::vector<std::pair<std::string, XpResult>> DeclaredResultCodes() {
    std::ifstream header(std::string(getenv("ORV_SOURCE_DIR")) + "/platform/XpResult.h");
    const std::string prefix = "constexpr XpResult ";
    std::vector<std::pair<std::string, XpResult>> codes;
    for (std::string line; std::getline(header, line);) {
        // Only lines that begin with the prefix count; an indented declaration is passed over.
        if (line.rfind(prefix, 0) != 0) {
            continue;
        }
        std::istringstream fields(line.substr(prefix.size()));
        std::string name, equals, value;
        // Splitting at white space turns "kXpErrAlreadyExists = 0x810A;" into the name, "=" and
        // "0x810A;". The semicolon may stay, since stoul stops at the first character that is not
        // a hex digit.
        fields >> name >> equals >> value;
        if (equals == "=" && value.rfind("0x", 0) == 0) {
            codes.emplace_back(name, static_cast<XpResult>(std::stoul(value, nullptr, 16)));
        }
    }
    return codes;
}

TEST_F(InstalledStringsTest, EveryResultCodeHasAText) {
    const auto codes = DeclaredResultCodes();
    // Keeps the loop from passing on nothing: a header that cannot be opened, or whose
    // declarations change their form, yields few codes or none.
    ASSERT_GT(codes.size(), 40u);
    for (const auto& [name, code] : codes) {
        // Asked both without and with a path, since a text containing %s has to give something in
        // either case.
        EXPECT_FALSE(XfGetErrorString(code).IsEmpty()) << name;
        EXPECT_FALSE(XfGetErrorString(code, u"/some/path").IsEmpty()) << name;
    }
}

TEST_F(InstalledStringsTest, NamedKeysHaveTexts) {
    for (const char16_t* key :
         {u"Strings/ApplicationName", u"Strings/ApplicationKey", u"Strings/FileFilter/Jpeg",
          u"Strings/FileFilter/Jpeg/Extension", u"Errors/File/EmptyFileName",
          u"Errors/File/SameNameExist", u"Errors/Generic/Other"}) {
        EXPECT_FALSE(XfGetString(key).IsEmpty()) << XpToUtf8(XpStringT(key));
    }
    EXPECT_EQ(XfGetString(u"Strings/FileFilter/Jpeg/Extension"), XpStringT(u"jpg"));
    const XpStringT invalid = XfFormatString(u"Errors/File/InvalidFileName", u"\\ / : * ");
    // Find gives -1 when the part is absent, so this shows that the argument really reached the
    // text through a placeholder.
    EXPECT_NE(invalid.Find(u"\\ / : * "), -1);
    EXPECT_FALSE(XfGetLensName(12345).IsEmpty());
    for (const char16_t* key :
         {u"Strings/FileFilter/Burstile/Type", u"Strings/FileFilter/TwinRec/Type",
          u"Strings/FileFilter/Voice/Type"}) {
        // These keys are asked of the common table itself, which is loaded separately from the
        // list given to LoadStringTables.
        EXPECT_FALSE(App()->GetCommonStrings()->GetString(key).IsEmpty())
            << XpToUtf8(XpStringT(key));
    }
    // A prompt made from empty arguments takes the application's name as its title.
    XfNotificationWarning prompt({}, {}, 0, {});
    EXPECT_EQ(prompt.GetTitle(), XfGetString(u"Strings/ApplicationName"));
}

}  // namespace
