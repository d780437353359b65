// Folder enumeration, counts and sizes (against find and stat), the logical order of names, the
// canonical form of paths, and the special folders (against xdg-user-dir).
#include "platform/XpDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/XpFile.h"
#include "platform/XpFileAvailableChecker.h"
#include "platform/XpFileOperations.h"
#include "platform/XpPath.h"
#include "platform/XpPathFunctions.h"
#include "platform/XpSpecialFolder.h"
#include "platform/tests/XpTestEnvironment.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

// One listed entry: its name and whether it came as a folder (XpDir) or a file (XpFile).
struct Listed {
    std::string name;
    bool folder;
    // Equality covers both members, so comparing two vectors of these checks the names, the kinds
    // and the order of a listing in one step.
    bool operator==(const Listed&) const = default;
};

// Runs one enumeration to its end and returns the entries in the order FindNext gives them. An
// empty pointer ends the loop. FindClose is not called here, so a caller that lists the same XpDir
// again relies on FindFirst starting afresh.
std::vector<Listed> List(XpDir& dir, int32_t flags, const std::u16string& pattern) {
    std::vector<Listed> out;
    EXPECT_EQ(dir.FindFirst(flags, XpStringT(pattern.c_str())), kXpOk);
    while (XpSharedPtr<XpAbstractFSObj> entry = dir.FindNext()) {
        // The kind is read from the dynamic type of the object. Exactly one of the two casts must
        // succeed, and IsDirectory has to agree with it.
        const bool isDir = dynamic_cast<XpDir*>(entry.get()) != nullptr;
        const bool isFile = dynamic_cast<XpFile*>(entry.get()) != nullptr;
        EXPECT_NE(isDir, isFile);
        EXPECT_EQ(entry->IsDirectory(), isDir);
        out.push_back({XpToUtf8(XpPathGetFileName(entry->GetPath())), isDir});
    }
    return out;
}

// a.jpg, b.JPG, the folder x with one file, and a link to x.
class XpDirListingTest : public ::testing::Test {
  protected:
    // b.JPG is written before a.jpg, so the order of creation differs from the name order the
    // listings expect. The link's target is the relative text "x", which is resolved from the
    // folder that holds the link.
    void SetUp() override {
        folder_.WriteFile("b.JPG", "bb");
        folder_.WriteFile("a.jpg", "a");
        ::mkdir(folder_.Path("x").c_str(), 0755);
        folder_.WriteFile("x/inner.jpg", "1234");
        ASSERT_EQ(::symlink("x", folder_.Path("link").c_str()), 0);
    }
    OrvTempFolder folder_;
};

// Kind flags and a name test are joined with OR. An empty pattern without a name flag accepts each
// entry of the chosen kinds. Names are matched with regard to case: ".jpg" leaves out b.JPG, and
// "X" does not find x. The link counts as a folder because its target is one.
TEST_F(XpDirListingTest, FiltersByKindAndNameTestInNameOrder) {
    struct Case {
        int32_t flags;
        std::u16string pattern;
        std::vector<Listed> expected;
    };
    const std::vector<Case> cases = {
        {kXpDirFiles | kXpDirNameEnds, u".jpg", {{"a.jpg", false}}},
        {kXpDirFolders, u"", {{"link", true}, {"x", true}}},
        {kXpDirAll, u"", {{"a.jpg", false}, {"b.JPG", false}, {"link", true}, {"x", true}}},
        {kXpDirAll | kXpDirNameBegins, u"b", {{"b.JPG", false}}},
        {kXpDirAll | kXpDirNameEquals, u"x", {{"x", true}}},
        {kXpDirAll | kXpDirNameEquals, u"X", {}},
        {kXpDirFiles, u"", {{"a.jpg", false}, {"b.JPG", false}}},
    };
    // One object serves the whole table, so a listing must carry nothing over from the one before
    // it.
    XpDir dir(folder_.Wide());
    for (const Case& c : cases) {
        EXPECT_EQ(List(dir, c.flags, c.pattern), c.expected) << "flags " << c.flags;
    }
}

TEST_F(XpDirListingTest, CountsAndSizesNeverDescendIntoLinks) {
    // A link back to the top would make a walk through links endless.
    ASSERT_EQ(::symlink("..", folder_.Path("x/up").c_str()), 0);
    XpDir dir(folder_.Wide());
    // find without -L does not follow links either; it lists the top folder itself too.
    const int64_t found =
        std::stoll(OrvRunTool("find " + OrvShellQuote(folder_.Path()) + " | wc -l"));
    EXPECT_EQ(dir.CountEntries(true), found - 1);
    EXPECT_EQ(dir.CountEntries(false), 4);
    // Sizes of the files: 1 + 2 + 4, folders themselves add nothing.
    EXPECT_EQ(dir.GetSize(), 7);
    // Only inner.jpg counts here. The link x/up leads to the top folder, whose files would raise
    // the sum if it were followed.
    EXPECT_EQ(XpDir(folder_.Wide("x")).GetSize(), 4);
}

TEST_F(XpDirListingTest, EnumerationStatesAndErrors) {
    XpDir dir(folder_.Wide());
    // Before FindFirst there is nothing to step through: FindNext gives an empty pointer, and
    // FindClose reports that nothing is open.
    EXPECT_FALSE(dir.FindNext());
    EXPECT_EQ(dir.FindClose(), kXpErrFileNotOpen);
    ASSERT_EQ(dir.FindFirst(kXpDirFolders | kXpDirNameEquals, XpStringT(u"x")), kXpOk);
    EXPECT_TRUE(dir.FindNext());
    EXPECT_FALSE(dir.FindNext());
    // Asking again after the end still gives an empty pointer. The enumeration stays open until
    // FindClose, which therefore succeeds below.
    EXPECT_FALSE(dir.FindNext());
    EXPECT_EQ(dir.FindClose(), kXpOk);
    // Nothing accepted: the enumeration runs and yields nothing.
    ASSERT_EQ(dir.FindFirst(kXpDirAll | kXpDirNameEquals, XpStringT(u"none")), kXpOk);
    EXPECT_FALSE(dir.FindNext());
    EXPECT_EQ(dir.FindClose(), kXpOk);

    XpDir missing(folder_.Wide("missing"));
    EXPECT_EQ(missing.FindFirst(kXpDirAll, XpStringT()), kXpErrFileNotFound);
    // A FindFirst that failed leaves no enumeration open, so there is nothing to close.
    EXPECT_EQ(missing.FindClose(), kXpErrFileNotOpen);
    // The two results differ for a missing folder: the size is -1, which an empty folder would not
    // give, while the count is plain 0.
    EXPECT_EQ(missing.GetSize(), -1);
    EXPECT_EQ(missing.CountEntries(true), 0);
}

TEST_F(XpDirListingTest, FolderAttributesAndTimes) {
    XpDir dir(folder_.Wide("x"));
    EXPECT_TRUE(dir.IsDirectory());
    EXPECT_FALSE(dir.IsFile());
    EXPECT_EQ(dir.GetTitle(), u"x");
    EXPECT_FALSE(dir.IsHidden());
    EXPECT_FALSE(dir.IsReadOnly());
    ::mkdir(folder_.Path(".hidden").c_str(), 0555);
    // The leading dot makes the folder hidden, and mode 0555, which has no write bit, makes it
    // read-only. It lies beside x, so creating it leaves the times of x alone.
    EXPECT_TRUE(XpDir(folder_.Wide(".hidden")).IsHidden());
    EXPECT_TRUE(XpDir(folder_.Wide(".hidden")).IsReadOnly());
    XpDateTime modified;
    ASSERT_EQ(dir.GetTimes(nullptr, &modified, nullptr), kXpOk);
    // The %Y format prints the modification time in whole seconds since the epoch, the same scale
    // as ToTime64.
    const int64_t stamp = std::stoll(OrvRunTool("stat -c %Y " + OrvShellQuote(folder_.Path("x"))));
    EXPECT_EQ(modified.ToTime64(), stamp);
    EXPECT_EQ(XpDir(folder_.Wide("missing")).GetTimes(nullptr, &modified, nullptr),
              kXpErrFileNotFound);
}

TEST(XpStrCmpLogicalTest, NumbersByValueLettersWithoutCase) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int sign;
    };
    // Runs of digits compare as numbers, so 2 comes before 10 and 0099 counts as 99, before 100.
    // In x1y2 and x1y10 the first runs are equal and the second ones decide. The last case needs
    // language-aware ordering, since the code of U+00E4 is larger than that of "Z".
    const Case cases[] = {
        {u"img2.jpg", u"img10.jpg", -1},
        {u"img10.jpg", u"img2.jpg", 1},
        {u"DSC_0099", u"DSC_100", -1},
        {u"photo.JPG", u"Photo.jpg", 0},
        {u"a", u"B", -1},
        {u"100MSDCF", u"99MSDCF", 1},
        {u"x1y2", u"x1y10", -1},
        {u"", u"a", -1},
        {u"\u00e4rger", u"Zebra", -1},
    };
    for (const Case& c : cases) {
        const int result = XpStrCmpLogical(XpStringT(c.a), XpStringT(c.b));
        // Only the sign of the result matters, so it is reduced to -1, 0 or 1 before comparing.
        EXPECT_EQ((result > 0) - (result < 0), c.sign)
            << XpToUtf8(XpStringT(c.a)) << " vs " << XpToUtf8(XpStringT(c.b));
        // The same over UTF-8 texts.
        const int utf8 = XpStrCmpLogicalUtf8(XpToUtf8(XpStringT(c.a)), XpToUtf8(XpStringT(c.b)));
        EXPECT_EQ((utf8 > 0) - (utf8 < 0), c.sign) << XpToUtf8(XpStringT(c.a)) << " (UTF-8)";
    }
}

TEST(XpPathCanonicalizeTest, ResolvesDotsBySeparatorText) {
    // In the first path "." and the empty part between the slashes vanish, and ".." takes away b.
    // An absolute path cannot climb above "/". In "a/../../b" the first ".." cancels a, and the
    // second has nothing left to cancel and stays. The folders named here need not exist.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"/a/./b//../c.jpg", u"/a/c.jpg"},
        {u"/a/b/", u"/a/b"},
        {u"/..", u"/"},
        {u"/", u"/"},
        {u"a/../../b", u"../b"},
        {u"", u""},
        {u"a/..", u""},
    };
    for (const auto& [path, canonical] : cases) {
        EXPECT_EQ(XpPathCanonicalize(XpStringT(path)), canonical) << XpToUtf8(XpStringT(path));
    }
    // The file-name extraction goes through it.
    EXPECT_EQ(XpPathGetFileNameOfFullPath(u"/a/b/../c/"), u"c");
}

// Points the environment variables behind the special folders into a temporary home, so the
// results depend on the files written here and not on the user's own settings.
class XpSpecialFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::mkdir(home_.Path("config").c_str(), 0700);
        ::mkdir(home_.Path("bin").c_str(), 0700);
        // The three values cover a path built on $HOME, an absolute path and a name with a space.
        // Music and Desktop have no key, which the checks of the fallback folders depend on.
        home_.WriteFile("config/user-dirs.dirs",
                        "# written by the test\n"
                        "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                        "XDG_VIDEOS_DIR=\"" +
                            home_.Path("films") +
                            "\"\n"
                            "XDG_DOCUMENTS_DIR=\"$HOME/My Documents\"\n");
    }
    OrvTempFolder home_;
    // The variables take their values from home_, so home_ must be declared before them. Members
    // are destroyed in reverse order, which ends these settings before the folder object goes.
    ScopedEnv homeEnv_{"HOME", home_.Path().c_str()};
    ScopedEnv configEnv_{"XDG_CONFIG_HOME", home_.Path("config").c_str()};
    ScopedEnv dataEnv_{"XDG_DATA_HOME", home_.Path("data").c_str()};
    ScopedEnv programEnv_{"ORV_PROGRAM_DIR", home_.Path("bin").c_str()};
};

TEST_F(XpSpecialFolderTest, UserFoldersAsXdgUserDirTellsThem) {
    const std::pair<int32_t, const char*> kinds[] = {
        {kXpSpecialFolderPictures, "PICTURES"},
        {kXpSpecialFolderVideos, "VIDEOS"},
        {kXpSpecialFolderDocuments, "DOCUMENTS"},
    };
    // The tool has to see the same HOME and XDG_CONFIG_HOME as the tested function for the
    // comparison to mean anything.
    for (const auto& [kind, key] : kinds) {
        EXPECT_EQ(XpToUtf8(XpGetSpecialFolderPath(kind, false)),
                  OrvRunTool(std::string("xdg-user-dir ") + key))
            << key;
    }
    // Keys the file does not hold fall back to the usual folders in the home folder.
    EXPECT_EQ(XpGetSpecialFolderPath(kXpSpecialFolderMusic, false), home_.Wide("Music"));
    EXPECT_EQ(XpGetSpecialFolderPath(kXpSpecialFolderDesktop, false), home_.Wide("Desktop"));
    EXPECT_EQ(XpGetSpecialFolderPath(kXpSpecialFolderProfile, false), home_.Wide());
    EXPECT_EQ(XpGetSpecialFolderPath(kXpSpecialFolderApplicationData, false), home_.Wide("data"));
    // The program folder comes with a trailing slash, as the temporary folder does below; the
    // other folders come without one.
    EXPECT_EQ(XpGetSpecialFolderPath(kXpSpecialFolderProgram, false), home_.Wide("bin/"));
    EXPECT_EQ(XpGetSpecialFolderPath(kXpSpecialFolderCommonPictures, false), u"");
    // A kind that is not known gives an empty text, even when creation is requested.
    EXPECT_EQ(XpGetSpecialFolderPath(99, true), u"");
    char program[4096] = {};
    // readlink adds no terminating zero. The zeroed buffer and the size less one leave room for
    // it.
    ASSERT_GT(::readlink("/proc/self/exe", program, sizeof program - 1), 0);
    EXPECT_EQ(XpToUtf8(XpGetSpecialFolderPath(kXpSpecialFolderProgramFile, false)), program);

    ScopedEnv tmp("TMPDIR", home_.Path("t").c_str());
    EXPECT_EQ(XpGetSpecialFolderPath(kXpSpecialFolderTemporary, false), home_.Wide("t/"));
}

TEST_F(XpSpecialFolderTest, CreatesMissingFoldersOnRequest) {
    EXPECT_FALSE(XpDirectoryExists(home_.Wide("Bilder")));
    EXPECT_EQ(XpGetSpecialFolderPath(kXpSpecialFolderPictures, true), home_.Wide("Bilder"));
    EXPECT_TRUE(XpDirectoryExists(home_.Wide("Bilder")));
    // A second request finds the folder already there and still returns its path.
    EXPECT_EQ(XpGetSpecialFolderPath(kXpSpecialFolderPictures, true), home_.Wide("Bilder"));
    // A file in the way makes the lookup fail.
    home_.WriteFile("Music", "not a folder");
    EXPECT_EQ(XpGetSpecialFolderPath(kXpSpecialFolderMusic, true), u"");
    // The application-data folder of the path-level operations is the same folder.
    EXPECT_EQ(XpPathMakeInSpecialFolder(u"Kivo", u"Orvanta", u"", true),
              home_.Wide("data/Kivo/Orvanta"));
}

TEST_F(XpSpecialFolderTest, TitlesAndProgramFiles) {
    // The display name is the last part of the configured path, not a fixed word for the kind.
    EXPECT_EQ(XpGetSpecialFolderDisplayName(kXpSpecialFolderDocuments), u"My Documents");
    EXPECT_EQ(XpGetSpecialFolderDisplayName(kXpSpecialFolderProgram), u"");
    const std::string pictures = home_.Path("Bilder");
    // The leading path of the special folder is replaced by its display name and the rest is kept,
    // so the home part disappears.
    EXPECT_EQ(XpGetSpecialFolderTitle(XpFromUtf8(pictures + "/2008")), u"Bilder/2008");
    EXPECT_EQ(XpGetSpecialFolderTitle(XpFromUtf8(pictures)), u"Bilder");
    // Only at a "/" boundary, and exactly.
    EXPECT_EQ(XpGetSpecialFolderTitle(XpFromUtf8(pictures + "2008/x")),
              XpFromUtf8(pictures + "2008/x"));
    // A difference in case means no match, and the path comes back unchanged.
    EXPECT_EQ(XpGetSpecialFolderTitle(home_.Wide("bilder/x")), home_.Wide("bilder/x"));

    // The result is empty until the file exists in the program folder, so this check has to come
    // before the file is written.
    EXPECT_EQ(XpGetProgramRelativePath(u"StgDevInfo.so"), u"");
    home_.WriteFile("bin/StgDevInfo.so", "x");
    EXPECT_EQ(XpGetProgramRelativePath(u"StgDevInfo.so"), home_.Wide("bin/StgDevInfo.so"));
}

}  // namespace
