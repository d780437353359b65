// The licence page: header, one row per shown notice of the announced notice documents, footer;
// read back by xmllint and Python's html.parser. The files are UTF-8 read in 4096-byte blocks,
// compared with iconv's UTF-16; the installed JPEG notice against the JPEG library's Debian
// copyright file.
#include "app/LicenseNoticeText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/FfTestApplication.h"
#include "testing/OrvMachineHive.h"
#include "testing/OrvPlist.h"
#include "testing/OrvShell.h"

namespace {

class LicenseNoticeTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_NE(app_.Create(), nullptr);
        license_ = app_.ProgramFolder() + "/license";
        std::filesystem::create_directories(license_);
        Write(license_ + "/LiHeader", "<html><body><table>\n");
        Write(license_ + "/LiFooter", "</table></body></html>\n");
    }
    static void Write(const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // A notice document (written by plistlib) in the folder.
    static void Notice(const std::string& folder, const std::string& id, const std::string& text,
                       const std::string& logo, int order) {
        std::filesystem::create_directories(folder);
        std::string literal = "{'XMLFileType': 'LicenseInfoXML', 'InfoList': [{'LicenseID': '" +
                              id + "', 'UIOrder': " + std::to_string(order);
        if (!text.empty()) {
            literal += ", 'LicenseString': '" + text + "'";
        }
        if (!logo.empty()) {
            literal += ", 'LogoFileName': '" + logo + "'";
        }
        literal += "}]}";
        ASSERT_TRUE(OrvWritePlist(folder + "/" + id + ".xml", literal));
    }
    // What html.parser finds in the page: a line per row with its cells' colspan and the img src.
    static std::string Rows(const std::string& page) {
        return OrvRunProgram({"python3", "-c",
                              "import sys\n"
                              "from html.parser import HTMLParser\n"
                              "class P(HTMLParser):\n"
                              "    def handle_starttag(self, tag, attrs):\n"
                              "        a = dict(attrs)\n"
                              "        if tag == 'tr': print('row', end='')\n"
                              "        if tag == 'td': print(' td' + ('/' + a['colspan'] if "
                              "'colspan' in a else ''), end='')\n"
                              "        if tag == 'img': print(' img=' + a['src'], end='')\n"
                              "    def handle_endtag(self, tag):\n"
                              "        if tag == 'tr': print()\n"
                              "    def handle_data(self, data):\n"
                              "        if data.strip(): print(' [' + data.strip() + ']', end='')\n"
                              "P().feed(sys.stdin.read())\n"},
                             page)
            .output;
    }

    FfTestApplication app_;
    std::string license_;
};

TEST_F(LicenseNoticeTextTest, ShownNoticesBecomeRowsOfTheirKindAndTheDiscEngineAddsItsOwn) {
    // A folder whose name needs escaping in an attribute.
    const std::string folder = app_.Root() + "/notices \"a&b\"";
    Notice(folder, "jpeg", "JPEG <b>notice</b>", "logo.png", 1);
    Notice(folder, "AVCHD", "", "avchd.png", 2);
    Notice(folder, "DolbyAC3", "Dolby notice", "", 3);
    Notice(folder, "SonicSolutions", "Disc notice", "", 4);
    Notice(folder, "zlib", "never shown", "", 0);
    OrvMachineHive hive(app_.MachineHive());
    hive.String("Software\\Kivo Corporation\\Orvanta\\Browser\\LicenseXML", "Notices", folder);

    XpStringT page;
    ASSERT_TRUE(LicenseNoticeText().Build(&page));
    const std::string html = XpToUtf8(page);
    EXPECT_EQ(OrvRunProgram({"xmllint", "--html", "--noout", "-"}, html).status, 0) << html;
    EXPECT_EQ(Rows(html), "row td img=" + folder + "/logo.png td [JPEG] [notice]\n" +
                              "row td/2 img=" + folder + "/avchd.png\n" +
                              "row td/2 [Dolby notice]\n");

    // The disc engine's version file beside the program's folder shows its notice.
    Write(app_.Root() + "/DiscEngine/Version.txt", "1.0\n");
    ASSERT_TRUE(LicenseNoticeText::IsDiscEngineInstalled());
    ASSERT_TRUE(LicenseNoticeText().Build(&page));
    EXPECT_NE(Rows(XpToUtf8(page)).find("row td/2 [Disc notice]\n"), std::string::npos);

    // Without the footer nothing is given, though header and rows were read.
    std::filesystem::remove(license_ + "/LiFooter");
    XpStringT kept(u"as it was");
    EXPECT_FALSE(LicenseNoticeText().Build(&kept));
    EXPECT_EQ(kept, XpStringT(u"as it was"));
}

// Characters whose bytes straddle the 4096- and 8192-byte block ends come out whole, as iconv
// converts the file.
TEST_F(LicenseNoticeTextTest, AFileOfSeveralBlocksIsConvertedWhole) {
    std::string text(4095, 'a');
    text += "\xC3\xA9";  // é across 4096
    text += std::string(8191 - text.size(), 'b');
    text += "\xE2\x82\xAC";  // € across 8192
    text += std::string(10000 - text.size(), 'c');
    ASSERT_EQ(text.size(), 10000u);
    Write(license_ + "/LiHeader", text);

    XpStringT page;
    ASSERT_TRUE(LicenseNoticeText().Build(&page));  // the header, no rows, the footer
    const std::string expected =
        OrvRunProgram({"iconv", "-f", "UTF-8", "-t", "UTF-16LE", license_ + "/LiHeader"}).output;
    const std::u16string_view view = page.GetView();
    ASSERT_GE(2 * view.size(), expected.size());
    const std::string got(reinterpret_cast<const char*>(view.data()), expected.size());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(view.find(u'\uFFFD'), std::u16string_view::npos);
}

// The installed JPEG notice is the acknowledgement the JPEG library's licence asks for, as the
// library's Debian copyright file words it.
TEST_F(LicenseNoticeTextTest, TheInstalledJpegNoticeIsTheLibrarysOwnAcknowledgement) {
    std::filesystem::create_directories(license_ + "/notices");
    for (const char* file : {"license/LiHeader", "license/LiFooter", "license/notices/jpeg.xml"}) {
        ASSERT_TRUE(app_.CopyProgramFile(file)) << file << " is not installed";
    }
    SfLicenseNoticeEntry entry;
    ASSERT_TRUE(SfReadLicenseInfoXml(XpFromUtf8(license_ + "/notices/jpeg.xml"), &entry));
    EXPECT_EQ(XpToUtf8(entry.LicenseID), "jpeg");
    const std::string statement = OrvRunTool(
        "pkg=$(dpkg -S \"$(readlink -f /usr/lib/$(gcc -print-multiarch)/libjpeg.so.62)\" "
        "| cut -d: -f1); python3 -c \"import re,sys; t=' '.join(open(sys.argv[1]).read()"
        ".replace(' .', '').split()); print(re.search(r'must state that \\\"([^\\\"]+)\\\"', "
        "t).group(1))\" /usr/share/doc/$pkg/copyright");
    ASSERT_FALSE(statement.empty());
    std::string notice = XpToUtf8(entry.LicenseString);
    notice[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(notice[0])));
    EXPECT_EQ(notice, statement + ".");
    // The installed header and footer make a page that xmllint reads.
    XpStringT page;
    ASSERT_TRUE(LicenseNoticeText().Build(&page));
    EXPECT_EQ(OrvRunProgram({"xmllint", "--html", "--noout", "-"}, XpToUtf8(page)).status, 0);
}

}  // namespace
