// The folder pane's rows without objects: display order with parents and subtree ends, the rows
// the folds leave shown, the unfolding of a row's ancestors, steps between the rows with a
// location through folded subtrees, and the removal of a folder (a level kept for its subfolders,
// emptied levels pruned).
#include "browser/view/BbUIFolderRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/view/tests/BbUIStyleTestSupport.h"

namespace {

// The tree below two registered roots: "one" holding contents with the level "deep" (none of its
// own) above "leaf", "img2" and "img10"; the level "two" above "Photos" and "photos".
BbUIFolderRows TwoRootsRows() {
    BbUIFolderRows rows;
    int32_t id = 0;
    const auto add = [&](int32_t parent, const std::string& path, bool holds) {
        BbUIFolderRow row;
        row.path = XpFromUtf8(path);
        const std::string bare = path.substr(0, path.size() - 1);
        row.label = XpFromUtf8(bare.substr(bare.rfind('/') + 1));
        if (holds) {
            row.location = XpFromUtf8("hxdb:///RegisteredFolder/" + std::to_string(++id) + "/");
        }
        return rows.Add(parent, row);
    };
    const int32_t one = add(-1, "/m/one/", true);
    const int32_t deep = add(one, "/m/one/deep/", false);
    (void)add(deep, "/m/one/deep/leaf/", true);
    (void)add(one, "/m/one/img2/", true);
    (void)add(one, "/m/one/img10/", true);
    const int32_t two = add(-1, "/m/two/", false);
    (void)add(two, "/m/two/Photos/", true);
    (void)add(two, "/m/two/photos/", true);
    return rows;
}

TEST(FolderRowsTest, RowsKeepDisplayOrderWithTheirParentsAndSubtrees) {
    const BbUIFolderRows rows = TwoRootsRows();
    EXPECT_EQ(bbstyletest::TreeRows(rows),
              (std::vector<std::string>{"one", "  deep*", "    leaf", "  img2", "  img10", "two*",
                                        "  Photos", "  photos"}));
    EXPECT_EQ(rows.ChildAt(-1, 1), 5);
    EXPECT_EQ(rows.ChildAt(0, 2), 4);
    EXPECT_EQ(rows.ChildAt(0, 3), -1);
    EXPECT_EQ(rows.ChildAt(2, 0), -1);
    EXPECT_EQ(rows.Get(0).end, 5);
    EXPECT_EQ(rows.Get(2).parent, 1);
    EXPECT_TRUE(rows.HasChildren(1));
    EXPECT_FALSE(rows.HasChildren(2));
}

TEST(FolderRowsTest, FoldsHideSubtreesUntilARowsAncestorsUnfold) {
    BbUIFolderRows rows = TwoRootsRows();
    EXPECT_EQ(rows.GetShown().size(), 8u);
    rows.SetFolded(1, true);  // "deep"
    rows.SetFolded(0, true);  // "one"
    EXPECT_EQ(rows.GetShown(), (std::vector<int32_t>{0, 5, 6, 7}));
    EXPECT_EQ(rows.ShownPosition(6), 2);
    EXPECT_EQ(rows.ShownPosition(2), -1);
    EXPECT_EQ(rows.GetFoldedPaths(),
              (std::vector<XpStringT>{XpStringT(u"/m/one/"), XpStringT(u"/m/one/deep/")}));
    // The leaf's ancestors unfold; unfolding them again changes nothing.
    EXPECT_TRUE(rows.UnfoldAncestors(2));
    EXPECT_FALSE(rows.UnfoldAncestors(2));
    EXPECT_EQ(rows.ShownPosition(2), 2);
    EXPECT_EQ(rows.GetShown().size(), 8u);
}

TEST(FolderRowsTest, StepsGoBetweenRowsWithALocationWhateverTheFolds) {
    BbUIFolderRows rows = TwoRootsRows();
    rows.SetFolded(0, true);
    EXPECT_EQ(rows.IndexOfLocation(XpStringT(u"HXDB:///registeredfolder/2/")), 2);
    EXPECT_EQ(rows.IndexOfLocation(XpStringT(u"hxdb:///RegisteredFolder/99/")), -1);
    EXPECT_EQ(rows.IndexOfLocation(XpStringT()), -1);
    const struct {
        int32_t from;
        int32_t offset;
        int32_t to;
    } cases[] = {{0, 1, 2}, {2, 2, 4}, {4, 1, 6}, {6, -3, 2}, {7, 1, -1}, {0, -1, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(rows.StepWithLocation(c.from, c.offset), c.to) << c.from << " " << c.offset;
    }
}

TEST(FolderRowsTest, RemovalKeepsALevelForSubfoldersAndPrunesEmptiedLevels) {
    BbUIFolderRows rows = TwoRootsRows();
    EXPECT_TRUE(rows.RemoveLocation(XpStringT(u"hxdb:///RegisteredFolder/2/")));  // the leaf
    EXPECT_TRUE(rows.RemoveLocation(XpStringT(u"hxdb:///RegisteredFolder/1/")));  // "one"
    EXPECT_FALSE(rows.RemoveLocation(XpStringT(u"hxdb:///RegisteredFolder/99/")));
    EXPECT_EQ(
        bbstyletest::TreeRows(rows),
        (std::vector<std::string>{"one*", "  img2", "  img10", "two*", "  Photos", "  photos"}));
    EXPECT_EQ(rows.Get(0).end, 3);
    EXPECT_EQ(rows.Get(4).parent, 3);
    // The last folders of the level "two" take it with them.
    EXPECT_TRUE(rows.RemoveLocation(XpStringT(u"hxdb:///RegisteredFolder/5/")));
    EXPECT_TRUE(rows.RemoveLocation(XpStringT(u"hxdb:///RegisteredFolder/6/")));
    EXPECT_EQ(bbstyletest::TreeRows(rows), (std::vector<std::string>{"one*", "  img2", "  img10"}));
    EXPECT_EQ(rows.GetShown().size(), 3u);
}

}  // namespace
