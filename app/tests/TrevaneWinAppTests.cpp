// The file hand-over of the start-up: which files given with i or w go into "ImportData" (an
// import-data document written by Python's plistlib, a contents-info document) and which stay
// where they are, byte for byte (a JPEG made by ImageMagick, other XML, a link, a folder, a
// missing file); a moved file keeps its inode on one volume and is on the reset list, as the
// sqlite3 shell reads the user hive.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/TrevaneWinApp.h"
#include "app/tests/AppImportData.h"
#include "framework/SfSuiteEnvironment.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"
#include "testing/OrvShellTools.h"
#include "testing/OrvTempFolder.h"

namespace {

namespace fs = std::filesystem;
using apptest::ImportDataFiles;
using apptest::ImportDataFilesAddedTo;
using apptest::ResetListItems;
using apptest::WritePlist;

// The answer is cmp's exit status: 0 for equal, 1 for different, more for trouble such as a
// missing file. Starting at -1 makes a command that never set the status count as different.
bool SameBytes(const std::string& a, const std::string& b) {
    int status = -1;
    OrvRunForOutput("cmp -s " + OrvShellQuote(a) + " " + OrvShellQuote(b), &status);
    return status == 0;
}

// lstat looks at the link itself and not at its target. A path that is not there gives 0.
ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(TrevaneWinApp, OnlyImportDataDocumentsAreMovedIntoImportData) {
    OrvTempFolder folder("handover");
    const std::string jpeg = OrvFixtureFile("red.jpg", "convert -size 16x16 xc:red %OUT%");
    ASSERT_FALSE(jpeg.empty());

    struct Case {
        const char* what;
        std::function<bool(const std::string& path)> make;
        bool moved;
    } const cases[] = {
        {"import data from plistlib",
         [&](const std::string& p) {
             // The text is a Python literal that plistlib writes out as a property list.
             return WritePlist(p, "{'ImportDirPath': '" + folder.Path() +
                                      "', 'ImportedDCFObjects': [{'Files': ['" + folder.Path() +
                                      "/a.jpg'], 'ContentType': 1}]}");
         },
         true},
        {"contents info",
         [&](const std::string& p) {
             return WritePlist(p, "{'XMLFileType': 'ContentInfoXML', 'SourceApp': 'x'}");
         },
         true},
        {"a property list of another type",
         [&](const std::string& p) { return WritePlist(p, "{'XMLFileType': 'Other'}"); }, false},
        {"a JPEG", [&](const std::string& p) { return OrvCopyFixture(jpeg, p); }, false},
        {"XML that is no property list",
         [&](const std::string& p) {
             // WriteFile takes a name inside the folder, not a path. As the path was built from
             // the same folder, the file lands exactly at p.
             folder.WriteFile(fs::path(p).filename().string(), "<html><body/></html>\n");
             return true;
         },
         false},
        {"a document with an entity of its own",
         [&](const std::string& p) {
             // A well-formed property list but for one thing, the entity declared in its own
             // DOCTYPE.
             folder.WriteFile(fs::path(p).filename().string(),
                              "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ENTITY e \"x\">]>\n"
                              "<plist version=\"1.0\"><dict><key>a</key><string>&e;</string>"
                              "</dict></plist>\n");
             return true;
         },
         false},
        {"a link to an import-data document",
         [&](const std::string& p) {
             // The target is a document that would be moved if it were given directly, so the
             // refusal can only come from the link.
             return WritePlist(p + ".target", "{'ImportedDCFObjects': []}") &&
                    ::symlink((p + ".target").c_str(), p.c_str()) == 0;
         },
         false},
        {"a folder", [&](const std::string& p) { return fs::create_directory(p); }, false},
        {"a missing file", [&](const std::string&) { return true; }, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The names run from given1.xml to given9.xml. The JPEG and the folder end in .xml too, so
        // the extension cannot decide the outcome.
        const std::string path = folder.Path("given" + std::to_string(++n) + ".xml");
        ASSERT_TRUE(c.make(path)) << c.what;
        // symlink_status does not follow links: the link counts as existing but not as a regular
        // file, and so gets no copy and no byte comparison below.
        const bool exists = fs::exists(fs::symlink_status(path));
        const bool regular = fs::is_regular_file(fs::symlink_status(path));
        const std::string copy = path + ".orig";
        if (regular) {
            // Taken before the call, because a moved file is no longer at its path to be compared
            // with.
            fs::copy_file(path, copy);
        }
        const ino_t inode = InodeOf(path);
        // The import folder and the reset list may hold entries from before. The checks therefore
        // look at what this call added, not at the whole content.
        const std::set<std::string> before = ImportDataFiles();
        const std::vector<std::string> listed = ResetListItems();

        EXPECT_EQ(TrevaneWinApp::HandOverImportFile(XpFromUtf8(path)), c.moved) << c.what;

        const std::set<std::string> added = ImportDataFilesAddedTo(before);
        if (c.moved) {
            EXPECT_FALSE(fs::exists(path)) << c.what;
            // Fatal, since the next line dereferences the first element of the set.
            ASSERT_EQ(added.size(), 1u) << c.what;
            const std::string target = *added.begin();
            const std::string name = fs::path(target).filename().string();
            // The first character that is no digit must be the dot of ".xml", four from the end:
            // "123.xml" has length 7 and its dot at 3.
            EXPECT_EQ(name.find_first_not_of("0123456789"), name.size() - 4) << name;
            EXPECT_EQ(fs::path(target).extension(), ".xml");
            EXPECT_TRUE(SameBytes(copy, target)) << c.what;
            EXPECT_EQ(InodeOf(target), inode) << "a rename on one volume: " << c.what;
            // Names are counted from the time, so a name used and removed before may be on the
            // list already; it is there once.
            const std::vector<std::string> items = ResetListItems();
            EXPECT_EQ(std::count(items.begin(), items.end(), target), 1) << c.what;
        } else {
            // A refusal must leave no trace: nothing new in the folder, the path as present or
            // absent as before, and for a regular file the same bytes in the same inode, so
            // rewriting it in place of leaving it would show.
            EXPECT_TRUE(added.empty()) << c.what;
            EXPECT_EQ(fs::exists(fs::symlink_status(path)), exists) << c.what;
            if (regular) {
                EXPECT_TRUE(SameBytes(copy, path)) << c.what;
                EXPECT_EQ(InodeOf(path), inode) << c.what;
            }
            // Compares the lists whole, so a changed order would fail as well as an added entry.
            EXPECT_EQ(ResetListItems(), listed) << c.what;
        }
    }
}

TEST(TrevaneWinApp, NewImportDataFilesAreNumberedAndClaimed) {
    const XpStringT first = TrevaneWinApp::GetNewImportDataFile();
    // Asked for while the first file is still there, so the two names have to differ.
    const XpStringT second = TrevaneWinApp::GetNewImportDataFile();
    ASSERT_FALSE(first.IsEmpty());
    ASSERT_FALSE(second.IsEmpty());
    EXPECT_NE(XpToUtf8(first), XpToUtf8(second));
    EXPECT_EQ(fs::path(XpToUtf8(first)).parent_path(), fs::path(XpToUtf8(SfGetImportDataFolder())));
    EXPECT_TRUE(fs::is_regular_file(XpToUtf8(first)));  // claimed, so no other start takes it
    // The claimed files are real ones on the disk; without this they would stay in the import
    // folder after the test.
    fs::remove(XpToUtf8(first));
    fs::remove(XpToUtf8(second));
}

}  // namespace
