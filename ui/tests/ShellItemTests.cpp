// The folder namespace over plain folders: identifier lists compared by their components, paths
// parsed only when they are absolute, short enough and there, the user folders where
// xdg-user-dir finds them, attribute bits from the file system, child folders listed sorted,
// a symbolic link resolved once, and the filter's exclusions and attribute mask.
#include "ui/ShellItem.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ui/ShellItemFilter.h"
#include "ui/tests/ShellTestSupport.h"

namespace {

using shelltest::ShellTest;

// Checks the path parser, the identifier-list helpers, folder listing, link resolution and the
// filter against directories each test has just written, so the expected values come from a known
// disk. The fixture adds nothing to ShellTest: its SetUp makes a home with Bilder, Schreibtisch
// and Papiere, Folder() adds directories below it and W() turns UTF-8 into the string type the
// items take. The identifier-list tests need no home and stand outside the fixture. Elsewhere a
// path is usually parsed into a list first, and the list or an item made from it is then asked for
// its path, attributes or children.
class ShellItemTest : public ShellTest {};

TEST(ShellPidlTest, CompareGivesEqualPrefixOrUnrelated) {
    struct Case {
        ShellPidl first;
        ShellPidl second;
        // 2 means equal, 1 that first is a proper prefix of second, 0 that second is a proper
        // prefix of first, and 3 that they part at some component. The empty list is therefore a
        // prefix of every other list.
        int expected;
    };
    const Case cases[] = {
        {{}, {}, 2},
        {{}, {"home"}, 1},
        {{"home"}, {}, 0},
        {{"home", "u"}, {"home", "u"}, 2},
        {{"home"}, {"home", "u"}, 1},
        {{"home", "u", "Bilder"}, {"home", "u"}, 0},
        {{"home", "u"}, {"home", "v"}, 3},
        {{"Home"}, {"home"}, 3},  // bytes, not case
        {{"ho"}, {"home"}, 3},    // a whole component, not a byte prefix of one
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShellPidlCompare(c.first, c.second), c.expected)
            << c.first.size() << " against " << c.second.size();
    }
}

TEST(ShellPidlTest, CombineAppendsAndCopyIsEqual) {
    const ShellPidlPtr both = ShellPidlCombine({"home"}, {"u", "Bilder"});
    ASSERT_TRUE(both);
    EXPECT_EQ(*both, (ShellPidl{"home", "u", "Bilder"}));
    EXPECT_EQ(ShellPidlCompare(*ShellPidlCopy(*both), *both), 2);
    EXPECT_EQ(ShellPidlToPath(*both), XpStringT(u"/home/u/Bilder"));
    // The empty list is the root, so it gives "/" and not an empty string.
    EXPECT_EQ(ShellPidlToPath({}), XpStringT(u"/"));
}

TEST_F(ShellItemTest, OnlyAbsoluteExistingPathsOfAtMost4096BytesParse) {
    const std::string folder = Folder("Papiere/a");
    struct Case {
        std::string path;
        bool parses;
    };
    // The "/../a" case names a folder that exists, since Papiere/a/../a is Papiere/a again; its
    // refusal shows that ".." itself is not accepted. The last case is 4097 bytes long with its
    // slash, one more than the limit.
    const Case cases[] = {
        {"/", true},
        {folder, true},
        {folder + "/", true},
        {folder + "//", true},
        {folder + "/missing", false},
        {"Papiere/a", false},
        {"", false},
        {folder + "/../a", false},
        {"/" + std::string(4096, 'x'), false},
    };
    for (const Case& c : cases) {
        const ShellPidlPtr pidl = ShellParsePath(nullptr, W(c.path));
        EXPECT_EQ(pidl != nullptr, c.parses) << c.path.substr(0, 80);
    }
    EXPECT_EQ(ShellPidlToPath(*ShellParsePath(nullptr, W(folder + "/"))), W(folder));
    // The root parses to a list that is there but empty, while a refused path gives a null
    // pointer. Callers must test the pointer, not the emptiness.
    EXPECT_TRUE(ShellParsePath(nullptr, u"/")->empty());
    // A bad path gives no item.
    EXPECT_FALSE(ShellItem(nullptr, nullptr, W(folder + "/missing")).IsValid());
    EXPECT_FALSE(ShellItem(nullptr, nullptr, u"relative").IsValid());
    EXPECT_TRUE(ShellItem(nullptr, nullptr, W(folder)).IsValid());
}

TEST_F(ShellItemTest, SpecialFoldersAreWhereXdgUserDirFindsThem) {
    struct Case {
        int32_t csidl;
        std::string expected;
    };
    const Case cases[] = {
        {kShellCsidlMyPictures, XdgUserDir("PICTURES")},
        {kShellCsidlDesktopDirectory, XdgUserDir("DESKTOP")},
        {kShellCsidlPersonal, XdgUserDir("DOCUMENTS")},
        {kShellCsidlProfile, home_},
        {kShellCsidlDesktop, "/"},
    };
    for (const Case& c : cases) {
        const std::vector<XpStringT> paths = ShellGetSpecialFolderPaths(c.csidl);
        // An ASSERT, because front() on the next line needs an element.
        ASSERT_EQ(paths.size(), 1u) << c.csidl;
        EXPECT_EQ(XpToUtf8(paths.front()), c.expected) << c.csidl;
        const ShellItem item(nullptr, nullptr, c.csidl);
        EXPECT_TRUE(item.IsValid()) << c.csidl;
    }
    // Pins the tool's answer to the entry SetUp wrote into user-dirs.dirs; without it the table
    // above would only show that two lookups agree.
    EXPECT_EQ(XdgUserDir("PICTURES"), home_ + "/Bilder");
    // Kinds without a folder here answer with an empty list, and an item made from one is invalid
    // rather than falling back to the root.
    for (const int32_t shared :
         {kShellCsidlCommonDocuments, kShellCsidlCommonPictures, kShellCsidlCommonMusic,
          kShellCsidlCommonVideo, kShellCsidlCommonDesktopDirectory, kShellCsidlNetwork}) {
        EXPECT_TRUE(ShellGetSpecialFolderPaths(shared).empty()) << shared;
        EXPECT_FALSE(ShellItem(nullptr, nullptr, shared).IsValid()) << shared;
    }
    // One kind may stand for several paths, and the comparison covers their order too.
    EXPECT_EQ(ShellGetSpecialFolderPaths(kShellCsidlProgramFiles),
              (std::vector<XpStringT>{u"/usr", u"/opt"}));
    EXPECT_EQ(ShellGetSpecialFolderPaths(kShellCsidlWindows),
              (std::vector<XpStringT>{u"/boot", u"/dev", u"/etc", u"/proc", u"/run", u"/sys"}));
}

TEST_F(ShellItemTest, AttributesComeFromTheFileSystem) {
    const std::string base = Folder("Papiere/attr");
    Folder("Papiere/attr/plain/inner");
    Folder("Papiere/attr/.secret");
    std::ofstream(base + "/note.txt") << "x";
    std::filesystem::create_directory_symlink(base + "/plain", base + "/shortcut");
    // The .secret folder is empty and still expected to carry kHasSubfolder, so that bit is no
    // proof that a child exists.
    constexpr uint32_t kFolderBits = ShellAttr::kFileSystem | ShellAttr::kFolder |
                                     ShellAttr::kFileSysAncestor | ShellAttr::kHasSubfolder;
    struct Case {
        std::string name;
        uint32_t bits;
    };
    const Case cases[] = {
        {"plain", kFolderBits},
        {".secret", kFolderBits | ShellAttr::kHidden},
        {"note.txt", ShellAttr::kFileSystem},
        {"shortcut", kFolderBits | ShellAttr::kLink},
        {"missing", 0},
    };
    const ShellFolder folder(*ShellParsePath(nullptr, W(base)));
    for (const Case& c : cases) {
        EXPECT_EQ(folder.GetAttributesOf(c.name), c.bits) << c.name;
    }
}

TEST_F(ShellItemTest, ChildFoldersAreListedSortedWithoutFiles) {
    const std::string base = Folder("Papiere/list");
    // Created out of order, so the sorted result below cannot be the order of creation.
    for (const char* name : {"b", "A", "a", ".h"}) {
        Folder(std::string("Papiere/list/") + name);
    }
    std::ofstream(base + "/file.jpg") << "x";
    ShellItem root(nullptr, nullptr, W(base));
    std::vector<std::unique_ptr<ShellItem>> children;
    ASSERT_TRUE(root.EnumChildFolders(nullptr, &children));
    std::vector<std::string> names;
    for (const auto& child : children) {
        names.push_back(XpToUtf8(child->GetDisplayName()));
        // Children point back to the item that listed them, so root has to outlive them.
        EXPECT_EQ(child->GetParent(), &root);
        EXPECT_EQ(XpToUtf8(child->GetPath()), base + "/" + names.back());
    }
    EXPECT_EQ(names, (std::vector<std::string>{".h", "A", "a", "b"}));
    EXPECT_LT(children[1]->CompareWith(*children[2]), 0);

    // The root item was made while the folder existed, so the failure comes from the listing
    // itself. The vector is cleared first to show that a failed call adds nothing.
    std::filesystem::remove_all(base);
    children.clear();
    EXPECT_FALSE(root.EnumChildFolders(nullptr, &children));
    EXPECT_TRUE(children.empty());
}

TEST_F(ShellItemTest, ALinkIsResolvedOnceAndOneWithoutTargetGivesNoPath) {
    const std::string base = Folder("Papiere/links");
    const std::string target = Folder("Papiere/links/target");
    std::filesystem::create_directory_symlink(target, base + "/good");
    std::filesystem::create_directory_symlink(base + "/later", base + "/dangling");
    ShellItem parent(nullptr, nullptr, W(base));
    // The list holds one component, relative to parent, not the whole path from the root.
    ShellItem good(&parent, std::make_unique<ShellPidl>(1, "good"));
    ShellItem dangling(&parent, std::make_unique<ShellPidl>(1, "dangling"));
    EXPECT_EQ(XpToUtf8(good.GetPath()), target);
    XpStringT out;
    // This works on a path and does not touch the item, so it does not count as the item's own
    // attempt.
    EXPECT_EQ(ShellResolveLink(nullptr, W(base + "/dangling"), &out), kShellFail);
    EXPECT_TRUE(out.IsEmpty());
    // This call is the item's attempt and has to come before the target is created below, or the
    // link would resolve.
    EXPECT_TRUE(dangling.GetPath().IsEmpty());
    // Once tried, the link is not resolved again even when its target appears.
    Folder("Papiere/links/later");
    EXPECT_TRUE(dangling.GetPath().IsEmpty());
}

TEST_F(ShellItemTest, TheFilterRefusesExcludedPathsMaskedBitsAndNonFileSystemItems) {
    ShellItemFilter filter;
    filter.AddStandardExclusions();
    const std::string homeParent = std::filesystem::path(home_).parent_path().string();
    for (const std::string& excluded :
         {homeParent, std::string("/usr"), std::string("/opt"), std::string("/boot"),
          std::string("/dev"), std::string("/etc"), std::string("/proc"), std::string("/run"),
          std::string("/sys")}) {
        EXPECT_TRUE(filter.IsExcludedPath(W(excluded))) << excluded;
    }
    // Exclusion covers the exact path only: the parent of the home is excluded and the home is
    // not, just as /usr is and /usr/share is not.
    EXPECT_FALSE(filter.IsExcludedPath(W(home_)));
    EXPECT_FALSE(filter.IsExcludedPath(u"/USR"));  // paths compare exactly
    EXPECT_FALSE(filter.IsExcludedPath(u"/usr/share"));
    EXPECT_TRUE(filter.AddExcludedPath(W(home_ + "/Papiere")));
    // Adding a path a second time returns false, and so does a special folder that has no path, as
    // on the next line.
    EXPECT_FALSE(filter.AddExcludedPath(W(home_ + "/Papiere")));
    EXPECT_FALSE(filter.AddExcludedSpecialFolder(nullptr, kShellCsidlCommonDocuments));

    const uint32_t folder =
        ShellAttr::kFileSystem | ShellAttr::kFolder | ShellAttr::kFileSysAncestor;
    EXPECT_FALSE(filter.IsRefusedByAttributes(folder | ShellAttr::kHidden));
    // A plain file's bits lack kFolder and kFileSysAncestor, and that is refused even before a
    // mask is set.
    EXPECT_TRUE(filter.IsRefusedByAttributes(ShellAttr::kFileSystem));
    filter.HideHiddenAndBrowsable();
    EXPECT_EQ(filter.GetAttributeMask(), 0x08080000u);
    // The same bits were accepted above; only the mask set in between changes the answer.
    EXPECT_TRUE(filter.IsRefusedByAttributes(folder | ShellAttr::kHidden));
    EXPECT_FALSE(filter.IsRefusedByAttributes(folder));

    Folder("Papiere/x");
    const ShellFolder documents(*ShellParsePath(nullptr, W(home_)));
    // Nothing excluded this child by name: the match comes from the full path added above, joined
    // from the folder and the component.
    EXPECT_TRUE(filter.IsExcludedPidl(documents, "Papiere"));
    EXPECT_FALSE(filter.IsExcludedPidl(documents, "Bilder"));
    ShellItem root(nullptr, nullptr, W(home_));
    ShellItem excluded(&root, std::make_unique<ShellPidl>(1, "Papiere"));
    ShellItem shown(&root, std::make_unique<ShellPidl>(1, "Bilder"));
    EXPECT_TRUE(filter.IsRefused(excluded));
    EXPECT_FALSE(filter.IsRefused(shown));
    EXPECT_TRUE(filter.AcceptFolder(documents, "Bilder"));
}

}  // namespace
