#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/XpMountTable.h"
#include "platform/XpPath.h"
#include "platform/XpStringT.h"
#include "platform/tests/XpTestEnvironment.h"
#include "testing/OrvShell.h"

namespace {

std::string Utf8(const XpStringT& text) {
    return XpToUtf8(text);
}

TEST(XpPathTest, SplitIntoFolderTitleAndExtension) {
    struct Case {
        const char16_t* path;
        const char* directory;
        const char* title;
        const char* extension;
    };
    const Case cases[] = {
        {u"/a/b.txt", "/a/", "b", ".txt"},
        {u"/a.d/b", "/a.d/", "b", ""},  // the dot of a folder is no extension
        {u"/a/b/", "/a/", "b", ""},     // a folder path gives its parent and its name
        {u"/a/b.tar.gz", "/a/", "b.tar", ".gz"},
        {u"b.txt", "", "b", ".txt"},
        {u"/", "/", "", ""},
        {u"", "", "", ""},
        {u"/a/.profile", "/a/", "", ".profile"},
    };
    for (const Case& c : cases) {
        XpStringT directory, title, extension;
        XpPathSplit(c.path, &directory, &title, &extension);
        EXPECT_EQ(Utf8(directory), c.directory) << Utf8(c.path);
        EXPECT_EQ(Utf8(title), c.title) << Utf8(c.path);
        EXPECT_EQ(Utf8(extension), c.extension) << Utf8(c.path);
        EXPECT_EQ(Utf8(XpPathGetDirectory(c.path)), c.directory);
        EXPECT_EQ(Utf8(XpPathGetTitle(c.path)), c.title);
    }
    XpPathSplit(u"/a/b.txt", nullptr, nullptr, nullptr);  // every output may be null
}

TEST(XpPathTest, ExtensionAndFileName) {
    const std::pair<const char16_t*, const char*> extensions[] = {
        {u"/dir.x/file", ""}, {u"/a/b.tar.gz", ".gz"}, {u"b.JPG", ".JPG"},
        {u"/a/b.c/", ""},     {u"noext", ""},
    };
    for (const auto& [path, extension] : extensions) {
        EXPECT_EQ(Utf8(XpPathGetExtension(path)), extension) << Utf8(path);
    }
    const std::pair<const char16_t*, const char*> names[] = {
        {u"/a/b/", "b"}, {u"b.txt", "b.txt"}, {u"/a/b.txt", "b.txt"}, {u"/", ""}};
    for (const auto& [path, name] : names) {
        EXPECT_EQ(Utf8(XpPathGetFileName(path)), name) << Utf8(path);
    }
}

TEST(XpPathTest, CombineAndTrailingSeparators) {
    const struct {
        const char16_t* directory;
        const char16_t* name;
        const char* joined;
    } joins[] = {
        {u"/a", u"/b", "/a/b"}, {u"/a/", u"b", "/a/b"}, {u"", u"b", "b"},
        {u"/", u"b", "/b"},     {u"/a", u"", "/a/"},
    };
    for (const auto& j : joins) {
        EXPECT_EQ(Utf8(XpPathCombine(j.directory, j.name)), j.joined)
            << Utf8(j.directory) << " + " << Utf8(j.name);
    }
    const std::pair<const char16_t*, const char*> added[] = {
        {u"/a", "/a/"}, {u"/a/", "/a/"}, {u"", "/"}};
    for (const auto& [path, result] : added) {
        XpStringT p = path;
        XpPathAddTrailingSeparator(p);
        EXPECT_EQ(Utf8(p), result);
    }
    const std::pair<const char16_t*, const char*> removed[] = {
        {u"/a/", "/a"}, {u"/a", "/a"}, {u"/", "/"}, {u"a/", "a"}, {u"", ""}};
    for (const auto& [path, result] : removed) {
        XpStringT p = path;
        XpPathRemoveTrailingSeparator(p);
        EXPECT_EQ(Utf8(p), result) << Utf8(path);
    }
}

TEST(XpPathTest, CompareHierarchy) {
    const struct {
        const char16_t* first;
        const char16_t* second;
        int result;
    } cases[] = {
        {u"/a", u"/a/", kXpPathEqual},
        {u"/a", u"/a/b", kXpPathFirstContainsSecond},
        {u"/a/b/c", u"/a", kXpPathSecondContainsFirst},
        {u"/ab", u"/a", kXpPathUnrelated},  // a common prefix is not containment
        {u"/a", u"/ab", kXpPathUnrelated},
        {u"/a", u"/b", kXpPathUnrelated},
        {u"/A", u"/a/b", kXpPathUnrelated},  // path identity keeps case
        {u"/", u"/a", kXpPathFirstContainsSecond},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XpPathCompareHierarchy(c.first, c.second), c.result)
            << Utf8(c.first) << " vs " << Utf8(c.second);
    }
}

// A name taken from a document is joined to a folder only when it passes: it
// must never lead out of that folder.
TEST(XpPathTest, ValidFileNamesCannotLeaveTheirFolder) {
    EXPECT_EQ(Utf8(XpPathGetInvalidNameChars()), "\\/:,;*?\"<>|");
    const std::pair<XpStringT, bool> cases[] = {
        {u"a b.jpg", true},
        {u"..a", true},
        {u"a..b", true},
        {u".hidden", true},
        {u"a;b", false},
        {u"a,b", false},
        {u"..", false},
        {u".", false},
        {u"", false},
        {u"../x", false},
        {u"a/b", false},
        {u"a\\b", false},
        {u"C:x", false},
        {u"a*", false},
        {u"a?", false},
        {u"a\"b", false},
        {u"<a>", false},
        {u"a|b", false},
        {u"\u00e9t\u00e9.jpg", true},
        {XpStringT(u"a\0b", 3), false},  // a NUL would cut the name short
    };
    for (const auto& [name, valid] : cases) {
        EXPECT_EQ(XpPathIsValidFileName(name), valid) << Utf8(name);
    }
}

TEST(XpPathTest, TrimLeadingSpace) {
    EXPECT_EQ(Utf8(XpStringTrimLeadingSpace(u" \t\r\n a b ")), "a b ");
    EXPECT_EQ(Utf8(XpStringTrimLeadingSpace(u"\u3000x")), "x");  // ideographic space
    EXPECT_EQ(Utf8(XpStringTrimLeadingSpace(u"   ")), "");
    EXPECT_EQ(Utf8(XpStringTrimLeadingSpace(u"x ")), "x ");
}

// A mount table file for $ORV_MOUNTINFO.
class MountTableFile {
  public:
    explicit MountTableFile(const std::string& text) {
        std::ofstream(folder_ / "mountinfo") << text;
    }

  private:
    TempFolder folder_;
    ScopedEnv env_{"ORV_MOUNTINFO", (folder_ / "mountinfo").c_str()};
};

constexpr const char* kMounts =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "30 22 0:40 /export /net rw,relatime shared:5 - nfs4 server:/export rw,vers=4.2\n"
    "31 30 8:2 / /net/local rw - ext4 /dev/sda2 rw\n"
    "32 22 0:41 / /media/my\\040share rw - cifs //nas/share rw\n"
    "33 22 0:42 / /home/u/remote rw master:3 - fuse.sshfs u@host:/ rw\n"
    "34 22 0:43 / /mnt rw - nfs srv:/a rw\n"
    "35 22 8:3 / /mnt rw - ext4 /dev/sdb1 rw\n"  // mounted over the NFS share
    "garbage line\n";

TEST(XpPathTest, NetworkPathsByTheirMount) {
    MountTableFile mounts(kMounts);
    const std::pair<const char16_t*, bool> cases[] = {
        {u"/net/photos/a.jpg", true}, {u"/net", true},
        {u"/network/a.jpg", false},    // a longer name is not below /net
        {u"/net/local/a.jpg", false},  // a local disk mounted inside the share
        {u"/media/my share/a", true}, {u"/home/u/remote/x", true},
        {u"/home/u/remotes", false},  {u"/mnt/a", false},
        {u"relative/net/a", false},   {u"/tmp/a", false},
    };
    for (const auto& [path, network] : cases) {
        EXPECT_EQ(XpPathIsNetworkPath(path), network) << Utf8(path);
    }
}

TEST(XpMountTableTest, ParsesTheKernelsForm) {
    const std::vector<XpMountEntry> entries = XpParseMountInfo(kMounts);
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[1].mountPoint, "/net");
    EXPECT_EQ(entries[1].root, "/export");
    EXPECT_EQ(entries[1].fileSystemType, "nfs4");
    EXPECT_EQ(entries[1].source, "server:/export");
    EXPECT_EQ(entries[3].mountPoint, "/media/my share");
    const XpMountEntry* root = XpFindMountOfPath(entries, "/usr/bin");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->source, "/dev/sda1");
    const XpMountEntry* over = XpFindMountOfPath(entries, "/mnt");
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(over->source, "/dev/sdb1");
    EXPECT_EQ(XpFindMountOfPath({}, "/a"), nullptr);
}

// The process's own table as findmnt(8) lists it.
TEST(XpMountTableTest, ReadsTheSameMountsAsFindmnt) {
    std::vector<XpMountEntry> entries;
    ASSERT_EQ(XpReadMountTable(&entries), kXpOk);
    std::set<std::pair<std::string, std::string>> mine;
    for (const XpMountEntry& e : entries) {
        mine.insert({e.mountPoint, e.fileSystemType});
    }
    int status = -1;
    const std::string listing =
        OrvRunForOutput("findmnt --raw --noheadings --kernel -o TARGET,FSTYPE", &status);
    ASSERT_EQ(status, 0);
    std::set<std::pair<std::string, std::string>> theirs;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string target, type;
        in >> target >> type;
        // The raw form writes unusual bytes as \xHH.
        std::string decoded;
        for (size_t i = 0; i < target.size(); ++i) {
            if (target.compare(i, 2, "\\x") == 0 && i + 3 < target.size()) {
                decoded += static_cast<char>(std::stoi(target.substr(i + 2, 2), nullptr, 16));
                i += 3;
            } else {
                decoded += target[i];
            }
        }
        theirs.insert({decoded, type});
    }
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(mine, theirs);
}

}  // namespace
