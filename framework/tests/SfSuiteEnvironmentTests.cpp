/*
 * Checks where the suite's programs, folders and version text are looked up, from the registry and
 * the disk, and what the answer is when a key or folder is absent. The fixture redirects the
 * registry, home, data, temporary and program folders into a temporary root, so expected paths are
 * built from that root. A test typically asks once with nothing registered, then writes machine or
 * user values and asks again, so the order of its statements matters. T and U convert between
 * UTF-8 and the suite's string type.
 */
#include "framework/SfSuiteEnvironment.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/tests/SfTestSupport.h"

namespace {

using sftest::T;
using sftest::U;

class SfSuiteEnvironmentTest : public sftest::SuiteTest {};

TEST_F(SfSuiteEnvironmentTest, ProgramPathsFallBackBesideTheRunningProgram) {
    // The program runs from <root>/suite/Browser: without keys the browser is found there, the
    // announcement program's folder does not exist and leaves the bare file name.
    MakeDir("suite/Browser");
    EXPECT_EQ(U(SfGetBrowserProgramPath()), Path("suite/Browser/ORVBrowser"));
    EXPECT_EQ(U(SfGetAnnounceProgramPath()), "ORVAnnounce");
    // Nothing has created Shared2, so this lookup answers with the path whether or not the folder
    // exists.
    EXPECT_EQ(U(SfGetSharedFolder()), Path("suite/Shared2"));
    EXPECT_EQ(U(SfGetSuiteComponentProgramPath(u"")), "");

    // A registered location is used as it is, also when the folder is missing.
    PutMachineString(u"Software\\Kivo Corporation\\Orvanta\\Announce", u"CurrentVersion", u"2.0");
    // The lookup takes two steps: CurrentVersion names the subkey, here 2.0, and that subkey holds
    // the folder and the program's file name.
    PutMachineString(u"Software\\Kivo Corporation\\Orvanta\\Announce\\2.0", u"InstalledLocation",
                     u"/opt/missing/Announce");
    PutMachineString(u"Software\\Kivo Corporation\\Orvanta\\Announce\\2.0", u"ExeName",
                     u"announce");
    EXPECT_EQ(U(SfGetAnnounceProgramPath()), "/opt/missing/Announce/announce");
    EXPECT_EQ(U(SfGetSuiteComponentProgramPath(u"Announce")), "/opt/missing/Announce/announce");
    // The full-key form keeps the folder only when it exists.
    EXPECT_EQ(U(SfGetSuiteKeyProgramPath(u"Software/Kivo Corporation/Orvanta/Announce")),
              "announce");
    EXPECT_EQ(U(SfGetSuiteCurrentVersion(u"Announce")), "2.0");
    // Neither the help folder nor the guide exists here; both paths are composed beside the
    // program without asking the disk.
    EXPECT_EQ(U(SfGetHelpFilePath()), Path("suite/Browser/help/LVNGuide.html"));
    EXPECT_EQ(U(SfGetHelpFolder()), Path("suite/Browser/help"));
}

TEST_F(SfSuiteEnvironmentTest, VersionTextIsTheFirstLineOfTheSuiteFile) {
    EXPECT_EQ(U(SfGetSuiteVersionText()), "");
    const std::string suite = MakeDir("suite");
    PutMachineString(u"Software\\Kivo Corporation\\Orvanta", u"InstalledLocation",
                     T(suite).GetView());
    // A registered location without Version.txt still gives empty text. The next call must see the
    // file once it is written, so an empty answer may not be remembered.
    EXPECT_EQ(U(SfGetSuiteVersionText()), "");
    sftest::WriteFile(suite + "/Version.txt", "5.1.0 build 77\r\nsecond line\r\n");
    EXPECT_EQ(U(SfGetSuiteVersionText()), "5.1.0 build 77");
    EXPECT_EQ(U(SfGetSharedFolder()), suite + "/Shared2");
}

TEST_F(SfSuiteEnvironmentTest, ImportDataFilesTakeTheNextFreeNumber) {
    const XpStringT first = SfCreateImportDataFile();
    const XpStringT second = SfCreateImportDataFile();
    ASSERT_FALSE(first.IsEmpty());
    ASSERT_FALSE(second.IsEmpty());
    const std::string folder = Path("data/Kivo Corporation/Orvanta/ImportData/");
    // With start position 0, rfind can match only at the beginning, which makes this a prefix
    // test. The substr calls below rely on it to leave just the file name.
    ASSERT_EQ(U(first).rfind(folder, 0), 0u);
    const long long a = std::stoll(U(first).substr(folder.size()));
    const long long b = std::stoll(U(second).substr(folder.size()));
    // The numbers must rise: if the first file is 100, the second may be 101 or 102.
    EXPECT_GE(b, a + 1);
    EXPECT_LE(b, a + 2);  // the clock may move on by one second between the two calls
    EXPECT_TRUE(std::filesystem::is_regular_file(U(second)));
    EXPECT_EQ(std::filesystem::file_size(U(second)), 0u);

    const std::string ext = U(SfGetExtToolsFolder());
    EXPECT_EQ(ext, Path("data/Kivo Corporation/Orvanta/ExtTools"));
    struct stat st {};
    // The fixture made only the data folder, so a successful stat shows that asking for the tools
    // folder also created it. The mask drops the file-type bits and leaves the permissions, which
    // must admit the owner alone.
    ASSERT_EQ(stat(ext.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SfSuiteEnvironmentTest, RegisteredFoldersComeBackAsLocalPaths) {
    const std::string documents = MakeDir("home/Documents");
    const std::string photos = MakeDir("home/Documents/Photos");
    const std::string other = MakeDir("pictures/Trip");
    MakeDir("pictures/Trip/Day1");
    sftest::WriteFile(other + "/a.jpg", "x");
    std::vector<XpStringT> folders;
    EXPECT_FALSE(SfGetRegisteredFolders(folders));

    // The version comes from the machine hive, while the folder list below is stored in the user
    // hive under that version.
    PutMachineString(u"Software\\Kivo Corporation\\Orvanta\\Browser", u"CurrentVersion", u"3.0");
    XpRegistry* key = XpRegistry::Open(
        u"Software/Kivo Corporation/Orvanta/Browser/3.0/"
        u"RegisteredFolders",
        kXpRegistryRootUser, kXpRegistryReadWrite);
    ASSERT_NE(key, nullptr);
    // One entry uses the placeholder and one is a plain path, so both forms must come back local.
    // The placeholder resolves to home/Documents below the redirected HOME.
    ASSERT_EQ(key->SetStringList(u"Folder", {u"<MYDOCUMENTS>/Photos", T(other)}), kXpOk);
    XpRegistry::Close(key);

    ASSERT_TRUE(SfGetRegisteredFolders(folders));
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(U(folders[0]), photos);
    EXPECT_EQ(U(folders[1]), other);

    // A registered folder itself and an existing folder below it count as under it. A parent, a
    // file inside and a missing subfolder do not.
    struct Case {
        std::string path;
        bool under;
    } const cases[] = {
        {photos, true},
        {other, true},
        {other + "/Day1", true},
        {documents, false},
        {other + "/a.jpg", false},
        {other + "/missing", false},
        {Path("pictures"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SfIsUnderRegisteredFolder(T(c.path)), c.under) << c.path;
    }
}

TEST_F(SfSuiteEnvironmentTest, FolderSettingsFallBackToTheTemporaryFolder) {
    PutMachineString(u"Software\\Kivo Corporation\\Orvanta\\Browser", u"CurrentVersion", u"3.0");
    const std::string temporary = Path("tmp/");
    // The fallback ends with a slash, whereas a configured folder comes back below as it was
    // written, without one. Code that appends file names has to cope with both.
    EXPECT_EQ(U(SfGetDiskCacheFolderSetting()), temporary);
    const XpStringT settings = u"Software/Kivo Corporation/Orvanta/Browser/3.0/Settings";
    // This folder is never created, so the setting is passed over in favour of the temporary
    // folder.
    PutUserString(settings, u"Configuration_diskCachePath", T(Path("nowhere")));
    EXPECT_EQ(U(SfGetDiskCacheFolderSetting()), temporary);
    const std::string cache = MakeDir("cachefolder");
    PutUserString(settings, u"Configuration_diskCachePath", T(cache));
    EXPECT_EQ(U(SfGetDiskCacheFolderSetting()), cache);
    EXPECT_EQ(U(SfGetTapsetTempFolder()), temporary);
}

}  // namespace
