/*
 * Builds notice documents in folders, announces those folders under a machine key and checks which
 * entries the list keeps, their order and their paths. Good documents are mixed with ones of a
 * wrong type, extension or content, so a wrongly accepted entry shows up as an extra id. The HTML
 * escaping of texts is checked separately.
 */
#include "framework/SfLicenseNoticeList.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/tests/SfTestSupport.h"

namespace {

using sftest::T;
using sftest::U;

class SfLicenseNoticeListTest : public sftest::SuiteTest {
  protected:
    // Writes two entries, of which the list is expected to take only the first. extra is spliced
    // in after UIOrder, so it has to begin with a comma.
    std::string Notice(const std::string& relative, const std::string& id, int order,
                       const std::string& extra = "") {
        const std::string path = Path(relative);
        sftest::WritePlist(path, "{'XMLFileType': 'LicenseInfoXML', 'InfoList': [{'LicenseID': '" +
                                     id + "', 'LicenseString': 'Text of " + id +
                                     "', 'UIOrder': " + std::to_string(order) + extra +
                                     "}, {'LicenseID': 'second-of-" + id + "'}]}");
        return path;
    }
    void Announce(std::u16string_view name, const std::string& folder) {
        PutMachineString(u"Software\\Kivo Corporation\\Orvanta\\Browser\\LicenseXML", name,
                         T(folder).GetView());
    }
};

TEST_F(SfLicenseNoticeListTest, NoticesAreUniqueByIdAndSortedByOrder) {
    // With no folder announced yet, Load returns false.
    EXPECT_FALSE(SfLicenseNoticeList().Load());
    const std::string a = MakeDir("A");
    const std::string b = MakeDir("B");
    Notice("A/1.xml", "zlib", 3, ", 'LogoFileName': 'logo.bmp'");
    Notice("A/2.XML", "libjpeg", 1);
    // Ties with libjpeg at order 1 and comes after it, so ties are not sorted by id. The logo name
    // leads out of the folder, so the entry is kept with an empty LogoPath.
    Notice("A/3.xml", "icons", 1, ", 'LogoFileName': '../../etc/logo.bmp'");
    Notice("B/1.xml", "zlib", 0);  // known id: the first folder's entry stays
    sftest::WritePlist(b + "/4.xml",
                       "{'XMLFileType': 'ContentInfoXML', 'InfoList': "
                       "[{'LicenseID': 'other'}]}");
    sftest::WritePlist(b + "/5.xml", "{'XMLFileType': 'LicenseInfoXML', 'InfoList': []}");
    sftest::WritePlist(b + "/6.xml",
                       "{'XMLFileType': 'LicenseInfoXML', 'InfoList': "
                       "[{'LicenseString': 'no id'}]}");
    sftest::WriteFile(b + "/7.xml", "plain text");
    Notice("B/8.txt", "text-file", 0);
    Announce(u"First", a);
    Announce(u"Second", b);
    Announce(u"Gone", Path("missing"));

    SfLicenseNoticeList list;
    std::vector<std::string> ids;
    for (const SfLicenseNoticeEntry& e : list.GetEntries()) {
        ids.push_back(U(e.LicenseID));
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"libjpeg", "icons", "zlib"}));
    const SfLicenseNoticeEntry& zlib = list.GetEntries().back();
    EXPECT_EQ(U(zlib.LicenseString), "Text of zlib");
    EXPECT_EQ(U(zlib.LogoPath), a + "/logo.bmp");
    EXPECT_EQ(U(zlib.XmlPath), a + "/1.xml");
    // 3 and not 0 shows that the entry from A won over the one from B.
    EXPECT_EQ(zlib.UIOrder, 3);
    EXPECT_EQ(U(std::next(list.GetEntries().begin())->LogoPath), "");
    EXPECT_TRUE(list.Contains(u"zlib"));
    EXPECT_FALSE(list.Contains(u"ZLIB"));
    EXPECT_FALSE(list.Contains(u"second-of-zlib"));
}

TEST_F(SfLicenseNoticeListTest, TextsAreEscapedForHtml) {
    struct Case {
        const char16_t* text;
        const char* html;
    } const cases[] = {
        {u"plain", "plain"},
        {u"<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
        {u"a & b \"c\"", "a &amp; b &quot;c&quot;"},
        {u"", ""},
    };
    // Each character is escaped once: "<" becomes "&lt;" and the new ampersand is not escaped
    // again.
    for (const Case& c : cases) {
        EXPECT_EQ(U(SfHtmlEscape(c.text)), c.html);
    }
}

}  // namespace
