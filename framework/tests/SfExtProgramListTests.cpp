/*
 * Checks how the list of external programs is built from property-list documents, edited and
 * written back. Each test first lays out its documents and hive strings, because the list reads
 * them when it is constructed, and then looks at the sublists, the command ids and the files that
 * result. Documents come from folders announced in the machine hive and from the user's own
 * folder, both inside the test's surroundings. Building a second list over the same folders stands
 * for a restart of the program.
 */
#include "framework/SfExtProgramList.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/XfResetList.h"
#include "framework/tests/SfTestSupport.h"

namespace {

using sftest::T;
using sftest::U;

// Keeps the order of the list, so comparing the result also checks the sorting.
std::vector<std::string> Names(const SfExtProgramEntryList& list) {
    std::vector<std::string> names;
    for (const SfExtProgramEntry& e : list) {
        names.push_back(U(e.AppName));
    }
    return names;
}

// A set, because a directory iterator returns files in no particular order.
std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class SfExtProgramListTest : public sftest::SuiteTest {
  protected:
    std::string UserFolder() const { return Path("data/Kivo Corporation/Orvanta/ExtTools"); }

    // A folder of documents announced by an installed program.
    std::string Announce(const std::string& relative) {
        const std::string folder = MakeDir(relative);
        // The mode is set explicitly so that it does not depend on the umask: a folder that others
        // may write to is not read, and its documents would silently be absent from the lists.
        chmod(folder.c_str(), 0755);
        PutMachineString(u"Software\\Kivo Corporation\\Orvanta\\Browser\\ExtProgramXML",
                         T(relative).GetView(), T(folder).GetView());
        return folder;
    }
};

TEST_F(SfExtProgramListTest, DocumentsAreFiledResolvedSortedAndNumbered) {
    // A suite program installed under a key without "CurrentVersion": version "1.0".
    const std::string tools = MakeDir("suite/Tools");
    sftest::WriteFile(tools + "/mailer", "#!/bin/sh\n");
    PutMachineString(u"Software\\Kivo Corporation\\Orvanta\\Mailer\\1.0", u"InstalledLocation",
                     T(tools).GetView());
    PutMachineString(u"Software\\Kivo Corporation\\Orvanta\\Mailer\\1.0", u"ExeName", u"mailer");
    // The target of the reference in c.xml below: the value is a folder, and the document names it
    // by its registry path.
    PutMachineString(u"Software\\Kivo Corporation\\Orvanta\\Paths", u"Editor", T(tools).GetView());

    const std::string installed = Announce("installed");
    // The documents are written as Python dictionary literals. This part gives the program's
    // folder directly, without going through the hive.
    const std::string loc = "'InstalledLocation': '" + tools + "', 'ExeName': 'tool'";
    // Mail and Second share the order 5 and First has 1, so the expected sequence is First, Mail,
    // Second whatever the file names say.
    sftest::WritePlist(installed + "/a.xml",
                       "{'AppName': 'Mail', 'GroupApp': True, 'DisplayLevel': 0, 'UIOrder': 5,"
                       " 'InstallSettingName': 'Mailer', 'IconName': 'mail.png'}");
    sftest::WritePlist(
        installed + "/b.xml",
        "{'AppName': 'Second', 'GroupApp': True, 'DisplayLevel': 0, 'UIOrder': 5," + loc + "}");
    // The location is a registry path that has to be looked up. Each backslash is written four
    // times, since both the C++ and the Python literal halve them. The lookup gives the tools
    // folder, and the program becomes "edit" inside it.
    sftest::WritePlist(installed + "/c.xml",
                       "{'AppName': 'First', 'GroupApp': True, 'DisplayLevel': 0, 'UIOrder': 1,"
                       " 'InstalledLocation': 'HKEY_LOCAL_MACHINE\\\\Software\\\\Kivo Corporation"
                       "\\\\Orvanta\\\\Paths\\\\Editor', 'ExeName': 'edit'}");
    // Two cases in one document. The location refers to a root that is not resolved, so the
    // program path is the bare "view". The masks are hexadecimal text: '1a' is 26, 'zz' is not a
    // number and becomes 0, '80003101' turns negative as an int32_t, and the repeated '1a' is
    // kept.
    sftest::WritePlist(installed + "/d.xml",
                       "{'AppName': 'Viewer', 'GroupApp': True, 'DisplayLevel': 2,"
                       " 'ContentTypeMaskList': ['1a', 'zz', '80003101', '1a'],"
                       " 'InstalledLocation': 'HKEY_CLASSES_ROOT\\\\x\\\\y', 'ExeName': 'view'}");
    // Level 5 puts one entry into two lists, the fifth and the sixth.
    sftest::WritePlist(installed + "/e.xml",
                       "{'AppName': 'Export', 'GroupApp': True, 'DisplayLevel': 5}");
    // An installed document without 'GroupApp' is left out of all seven lists, whereas the user's
    // document "Mine" below needs no such key.
    sftest::WritePlist(installed + "/f.xml", "{'AppName': 'NotSuite', 'DisplayLevel': 3}");
    sftest::WritePlist(installed + "/g.xml",
                       "{'AppName': 'Importer', 'GroupApp': True, 'DisplayLevel': 6}");
    // A document that cannot be parsed is passed over, and the others in the folder still load.
    sftest::WriteFile(installed + "/h.xml", "not a property list");
    // A folder that others may write is not read.
    const std::string open = Announce("open");
    chmod(open.c_str(), 0777);
    sftest::WritePlist(open + "/x.xml",
                       "{'AppName': 'Planted', 'GroupApp': True, 'DisplayLevel': 0}");
    // User documents: one plain, one whose suite program is missing (dropped).
    sftest::WritePlist(UserFolder() + "/1.xml",
                       "{'AppName': 'Mine', 'DisplayLevel': 1, 'UIOrder': 2," + loc + "}");
    sftest::WritePlist(UserFolder() + "/2.xml",
                       "{'AppName': 'Gone', 'DisplayLevel': 1, 'InstallSettingName': 'Gone'}");

    SfExtProgramList list;
    EXPECT_EQ(Names(list.GetEntries()), (std::vector<std::string>{"First", "Mail", "Second"}));
    EXPECT_EQ(Names(list.GetSecondList()), (std::vector<std::string>{"Mine"}));
    EXPECT_EQ(Names(list.GetThirdList()), (std::vector<std::string>{"Viewer"}));
    EXPECT_TRUE(list.GetFourthList().empty());
    EXPECT_EQ(Names(list.GetFifthList()), (std::vector<std::string>{"Export"}));
    EXPECT_EQ(Names(list.GetSixthList()), (std::vector<std::string>{"Export"}));
    EXPECT_EQ(Names(list.GetSeventhList()), (std::vector<std::string>{"Importer"}));

    // Returns a copy of the entry. The name must be in the list, because the search result is
    // dereferenced without a check.
    auto entry = [](SfExtProgramEntryList& l, const char* name) {
        return *std::find_if(l.begin(), l.end(),
                             [&](const SfExtProgramEntry& e) { return e.AppName == T(name); });
    };
    // The setting name "Mailer" leads to the key "Mailer\1.0", whose location and program name are
    // joined. The icon is looked for in the same folder.
    EXPECT_EQ(U(entry(list.GetEntries(), "Mail").ProgramPath), tools + "/mailer");
    EXPECT_EQ(U(entry(list.GetEntries(), "Mail").IconPath), tools + "/mail.png");
    EXPECT_EQ(U(entry(list.GetEntries(), "First").ProgramPath), tools + "/edit");
    EXPECT_EQ(U(entry(list.GetEntries(), "Second").ProgramPath), tools + "/tool");
    const SfExtProgramEntry viewer = entry(list.GetThirdList(), "Viewer");
    EXPECT_EQ(U(viewer.ProgramPath), "view");
    EXPECT_EQ(viewer.ContentTypeMasks,
              (std::vector<int32_t>{26, 0, static_cast<int32_t>(0x80003101u), 26}));

    SfExtProgramEntryList collected;
    // Viewer carries the mask 26 twice and is collected once for each. Type 27 matches nothing, so
    // an entry without masks does not count as matching every type.
    EXPECT_TRUE(list.CollectForContentType(26, &collected));
    EXPECT_EQ(collected.size(), 2u);
    EXPECT_FALSE(list.CollectForContentType(27, &collected));

    // Numbering starts one above the base: 41000 gives 41001 to 41003 for the first list, 41031
    // gives 41032 for the second and 41090 gives 41091 for the fifth. The seventh list gets no ids
    // and stays at 0.
    list.SetCommandIdBases(41000, 41031, 41060, 41051, 41090, 41095);
    list.AssignCommandIds();
    std::vector<int32_t> ids;
    for (const SfExtProgramEntry& e : list.GetEntries()) {
        ids.push_back(e.CommandId);
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{41001, 41002, 41003}));
    EXPECT_EQ(list.GetSecondList().front().CommandId, 41032);
    EXPECT_EQ(list.GetFifthList().front().CommandId, 41091);
    EXPECT_EQ(list.GetSeventhList().front().CommandId, 0);
    EXPECT_EQ(list.GetUserEntryCount(), 1);

    // The saved user document, as plistlib reads it: the masks written back as hexadecimal.
    SfExtProgramEntry copy = viewer;
    copy.XmlPath = T(Path("viewer.xml"));
    ASSERT_TRUE(SfExtProgramList::WriteEntry(copy));
    EXPECT_TRUE(sftest::PlistHolds(
        Path("viewer.xml"),
        "d['ContentTypeMaskList'] == ['1a', '0', '80003101', '1a'] and d['ExeName'] == 'view' "
        "and d['DisplayLevel'] == 2 and d['GroupApp'] is True and 'MediaTypeMaskList' not in d"));
}

TEST_F(SfExtProgramListTest, RemovedEntriesStayRemovedOverRestarts) {
    const std::string tools = MakeDir("suite/Tools");
    sftest::WriteFile(tools + "/tool", "#!/bin/sh\n");
    const std::string loc = "'InstalledLocation': '" + tools + "', 'ExeName': 'tool'";
    for (const char* name : {"A", "B", "C"}) {
        sftest::WritePlist(UserFolder() + "/" + name + ".xml", std::string("{'AppName': '") + name +
                                                                   "', 'DisplayLevel': 1," + loc +
                                                                   ", 'Option': '" + name + "'}");
    }
    // An installed suite description that the user removes, and one of another level under
    // the same setting name.
    PutMachineString(u"Software\\Kivo Corporation\\Orvanta\\Extra", u"CurrentVersion", u"2.0");
    PutMachineString(u"Software\\Kivo Corporation\\Orvanta\\Extra\\2.0", u"InstalledLocation",
                     T(tools).GetView());
    const std::string installed = Announce("installed");
    sftest::WritePlist(installed + "/extra.xml",
                       "{'AppName': 'Extra', 'GroupApp': True, 'DisplayLevel': 1,"
                       " 'InstallSettingName': 'Extra', 'ExeName': 'tool'}");
    sftest::WritePlist(installed + "/menu.xml",
                       "{'AppName': 'ExtraMenu', 'GroupApp': True, 'DisplayLevel': 0,"
                       " 'InstallSettingName': 'Extra', 'ExeName': 'tool'}");
    {
        SfExtProgramList list;
        ASSERT_EQ(Names(list.GetSecondList()), (std::vector<std::string>{"A", "B", "C", "Extra"}));
        // Entries are removed by command id, and ids are consecutive within a list, so the first
        // id plus one is B. The id of Extra is read only after B has gone, which stays right even
        // if removal renumbers the rest.
        list.Remove(list.GetSecondList().begin()->CommandId + 1);  // B
        list.Remove(list.GetSecondList().back().CommandId);        // Extra
        list.Remove(9999);                                         // none: nothing happens
        EXPECT_EQ(Names(list.GetSecondList()), (std::vector<std::string>{"A", "C"}));
    }
    // The second round shows that merely loading the list does not undo a removal. ExtraMenu must
    // survive although it shares the setting name with Extra, so the name alone does not decide
    // what stays hidden.
    for (int restart = 0; restart < 2; ++restart) {
        SfExtProgramList list;
        EXPECT_EQ(Names(list.GetSecondList()), (std::vector<std::string>{"A", "C"}))
            << "restart " << restart;
        EXPECT_EQ(Names(list.GetEntries()), (std::vector<std::string>{"ExtraMenu"}));
    }
    // The documents written as A.xml, B.xml and C.xml are now numbered by position. C moved up to
    // second place, hence "2.xml" and the order 2.
    EXPECT_EQ(FilesIn(UserFolder()), (std::set<std::string>{"1.xml", "2.xml"}));
    EXPECT_TRUE(
        sftest::PlistHolds(UserFolder() + "/2.xml", "d['AppName'] == 'C' and d['UIOrder'] == 2"));
    // The user's documents are also registered for deletion in the application's reset list, under
    // their new numbered paths.
    const std::vector<XpStringT> reset =
        XfResetList(kXfResetApplication).GetItems(u"ExpAppData", u"Delete");
    EXPECT_NE(std::find(reset.begin(), reset.end(), T(UserFolder() + "/2.xml")), reset.end());
}

TEST_F(SfExtProgramListTest, UserListStopsAtItsLimitAndReplaceAllRenumbers) {
    SfExtProgramList list;
    list.SetCommandIdBases(41000, 41031, 41060, 41051, 41090, 41095);
    list.AssignCommandIds();
    SfExtProgramEntry entry;
    entry.DisplayLevel = 1;
    // One more than the limit: 21 entries are offered and 20 are kept.
    for (int i = 0; i < 21; ++i) {
        entry.AppName.Format(u"P%d", i);
        list.AddEntry(entry);
    }
    EXPECT_EQ(list.GetSecondList().size(), 20u);
    EXPECT_EQ(list.GetUserEntryCount(), 20);
    // For an entry that is already in the list the answer is its command id, here the first one,
    // 41031 + 1.
    EXPECT_EQ(list.FindOrAdd(list.GetSecondList().front()), 41032);

    // Two copies of the loop's last entry, of which the second is renamed so that it can be told
    // apart.
    SfExtProgramEntryList replacement(2, entry);
    replacement.back().AppName = u"Q";
    list.ReplaceAll(replacement);
    ASSERT_EQ(list.GetSecondList().size(), 2u);
    // The replacements carried no paths or ids of their own; both follow from the position, so the
    // second entry gets "2.xml" and 41031 + 2 = 41033. After saving, the folder holds these two
    // documents and none from the former twenty.
    EXPECT_EQ(U(list.GetSecondList().back().XmlPath), UserFolder() + "/2.xml");
    EXPECT_EQ(list.GetSecondList().back().CommandId, 41033);
    EXPECT_TRUE(list.SaveUserEntries());
    EXPECT_EQ(FilesIn(UserFolder()), (std::set<std::string>{"1.xml", "2.xml"}));
}

}  // namespace
