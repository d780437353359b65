// The registered-folder pane: the sort keys of the tree, the tree below two registered roots
// (a dimmed level for a parent without contents, logical order, "Photos" beside "photos", a
// folder under no root only listed), the list and tree layouts with their folding, the fold
// state saved in the configuration across rebuilds (with case), removal with the pruning of
// emptied levels, selection by location and by neighbour into a folded subtree, the network
// folder's picture for the folders on a network mount (by a mount table), and the drawing
// of the list, the tree and the time navigator (written as PNG files, kept with
// ORV_KEEP_SHEET=<prefix>).
#include "browser/view/BbUIStyleRegisteredFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "browser/view/BbBadgeManager.h"
#include "browser/view/BbHitTestStocker.h"
#include "browser/view/BbTextManager.h"
#include "browser/view/BbUIHitTestVisitor.h"
#include "browser/view/BbUIStyleTimeNavigator.h"
#include "browser/view/tests/BbCalendarTestSupport.h"
#include "browser/view/tests/BbDrawnScreen.h"
#include "browser/view/tests/BbUIStyleTestSupport.h"
#include "browser/view/tests/BbViewTestResources.h"
#include "contentdb/HxContentScanner.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "host/qtdraw/HostDrawTesting.h"
#include "platform/XpSingleLock.h"
#include "platform/tests/XpTestEnvironment.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace folderpanetest {

using bbstyletest::Text;

using bbstyletest::Rgb;

std::string Utf8(const XpStringT& text) {
    return text.ToMultiByte().GetCStr();
}

class FolderPaneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HostDrawTesting::EnsureGuiApplication();
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_NE(app_.Create(), nullptr);
        // The registered roots are kept in their canonical form.
        char* real = ::realpath(tree_.Path().c_str(), nullptr);
        ASSERT_NE(real, nullptr);
        base_ = real;
        std::free(real);
        for (const char* dir : {"one", "one/deep", "one/deep/leaf", "one/img2", "one/img10", "two",
                                "two/Photos", "two/photos", "elsewhere"}) {
            ASSERT_EQ(::mkdir(Path(dir).c_str(), 0755), 0) << dir;
        }
        ASSERT_TRUE(HxContentScanner::SaveRegisteredFolders({Wide("two"), Wide("one")}));
        badges_ =
            std::make_unique<BbBadgeManager>(XpStringA(BbTestResourceFolder().c_str()).ToWide());
    }
    static FfConfiguration& Configuration() { return *FfGetApplication()->GetConfiguration(); }

    // A folder contents of the list as the database's accessor makes it.
    XpSharedPtr<BbContents> Folder(const std::string& relative, int32_t id) const {
        const XpStringT location =
            XpFromUtf8("hxdb:///RegisteredFolder/" + std::to_string(id) + "/");
        auto contents =
            XpMakeShared<BbContentsItem>(location, XpSharedPtr<BbContents>(), Wide(relative));
        contents->SetContentId(id);
        return contents;
    }
    XpSharedPtr<BbContentsVector> Folders() const {
        auto list = XpMakeShared<BbContentsVector>();
        int32_t id = 1;
        for (const char* dir : {"one", "one/deep/leaf", "one/img10", "one/img2", "two/photos",
                                "two/Photos", "elsewhere"}) {
            list->push_back(Folder(dir, id++));
        }
        return list;
    }
    void Build(BbUIStyleRegisteredFolder& style) {
        style.SetDrawResources({&text_, badges_.get(), &stocker_});
        style.BuildTree(Folders());
        const BbSortSpec sort{0x40001, true};
        style.SetSortSpec(&sort, nullptr);
        style.PrepareArrange(true);
    }
    static std::vector<std::string> TreeRows(const BbUIStyleRegisteredFolder& style) {
        return bbstyletest::TreeRows(style.GetFolderRows());
    }
    // The tree row at the path of child indexes from the top.
    static int32_t Row(const BbUIStyleRegisteredFolder& style,
                       std::initializer_list<int32_t> path) {
        int32_t row = -1;
        for (int32_t i : path) {
            row = style.GetFolderRows().ChildAt(row, i);
        }
        return row;
    }
    // The row's button and arrow, made while the row has none.
    static BbUIObjectButtonRegisteredFolder& Button(BbUIStyleRegisteredFolder& style,
                                                    std::initializer_list<int32_t> path) {
        return *style.GetTreeButton(Row(style, path));
    }
    static XpSharedPtr<BbUIObjectButtonTreeNodeExpand> Arrow(BbUIStyleRegisteredFolder& style,
                                                             std::initializer_list<int32_t> path) {
        return style.GetTreeArrow(Row(style, path));
    }
    void ArrangeAndDraw(BbUIStyle& style, int32_t width, int32_t height) {
        screen_.ArrangeAndDraw(style, width, height);
    }
    Rgb At(int x, int y) const { return screen_.At(x, y); }
    bool Holds(const XpRect& r, const Rgb& c) const { return screen_.Holds(r, c); }
    void WritePng(const std::string& name) const { screen_.WritePng(name); }

    std::string Path(const std::string& relative) const { return base_ + "/" + relative; }
    XpStringT Wide(const std::string& relative) const { return XpFromUtf8(Path(relative)); }

    FfTestApplication app_;
    OrvTempFolder tree_;
    std::string base_;
    BbHitTestStocker stocker_;
    BbTextManager text_{&stocker_};
    std::unique_ptr<BbBadgeManager> badges_;
    bbstyletest::DrawnScreen screen_;
};

TEST(FolderTreeSortKey, AFolderSortsBeforeItsSubfoldersAndLongerSiblings) {
    const auto key = [](const char16_t* path) {
        BbUIStyleRegisteredFolder::TreeData record;
        record.SetPath(XpStringT(path));
        return record.sortKey;
    };
    EXPECT_LT(key(u"/m/A/").Compare(key(u"/m/A/B/").GetCStr()), 0);
    EXPECT_LT(key(u"/m/A/B/").Compare(key(u"/m/A B/").GetCStr()), 0);
    EXPECT_EQ(key(u"/m/A/"), XpStringT(u"\x01m\x01"
                                       u"A"));
}

TEST_F(FolderPaneTest, TheTreeHasDimmedLevelsLogicalOrderAndCaseDistinctFolders) {
    BbUIStyleRegisteredFolder style(BbSortSpec{0x41001, true});
    EXPECT_EQ(style.GetArranger()->GetArrangeType(), BbUIArrangeType::kRegisteredFolderTree);
    Build(style);
    EXPECT_EQ(TreeRows(style),
              (std::vector<std::string>{"one", "  deep*", "    leaf", "  img2", "  img10", "two*",
                                        "  Photos", "  photos"}));
    // The list holds the folders with contents only, "elsewhere" under no root too.
    EXPECT_EQ(style.GetListRows()->GetRowCount(), 7u);
    EXPECT_EQ(Utf8(Button(style, {0, 0}).GetPath()), Path("one/deep/"));
    // Tree rows of 24 pixels below the All-contents row, 12 pixels per level.
    (void)bbstyletest::ArrangeIn(style, 300, 400);
    EXPECT_EQ(Text(style.GetTopRow()->GetChild(0)->GetRect()), "(0, 0, 300, 28)");
    EXPECT_EQ(Button(style, {0, 0, 0}).GetRect().top, 28 + 2 * 24);
    EXPECT_EQ(Button(style, {0, 0, 0}).GetRect().left, 2 * 12 + 20);
    EXPECT_EQ(Button(style, {0, 0}).GetOpacity(), 63);
    EXPECT_EQ(Text(Arrow(style, {0})->GetRect()), "(3, 32, 17, 47)");
    EXPECT_EQ(Arrow(style, {0, 1}), nullptr);  // a row without subfolders has no arrow
    // Clicks and the browser find a tree row's button in layer 4, at the row's place.
    BbUIHitTestVisitor hit(XpPoint(100, 28 + 2 * 24 + 12));
    hit.SetFlags(0xFFFF);
    style.GetLayer4()->Accept(hit);
    EXPECT_EQ(hit.GetTopHit(), &Button(style, {0, 0, 0}));
    // Folding "one" moves "two" up by its four descendant rows.
    const int32_t before = Button(style, {1}).GetRect().top;
    (void)style.OnNotification(kBbUICommandExpand, Arrow(style, {0}), XpSharedPtr<XfObject>());
    EXPECT_TRUE(style.IsArrangeRequested());
    (void)bbstyletest::ArrangeIn(style, 300, 400);
    EXPECT_EQ(Button(style, {1}).GetRect().top, before - 4 * 24);
    EXPECT_EQ(Button(style, {0, 1}).GetOpacity(), 0);
    // A label wider than the pane widens every row, the All-contents row too.
    auto wide = Folder("two/" + std::string(60, 'w'), 50);
    ASSERT_EQ(::mkdir(Path("two/" + std::string(60, 'w')).c_str(), 0755), 0);
    auto list = Folders();
    list->push_back(wide);
    style.BuildTree(list);
    XpRect content = bbstyletest::ArrangeIn(style, 300, 400);
    EXPECT_GT(content.right, 300);
    EXPECT_EQ(style.GetTopRow()->GetChild(0)->GetRect().right, content.right);
    EXPECT_EQ(Button(style, {0}).GetRect().right, content.right);
}

TEST_F(FolderPaneTest, TheListShowsFoldersWithContentsUnderTheAllContentsRow) {
    BbUIStyleRegisteredFolder style(BbSortSpec{0x40009, true});
    EXPECT_EQ(style.GetArranger()->GetArrangeType(), BbUIArrangeType::kRegisteredFolderList);
    Build(style);
    (void)bbstyletest::ArrangeIn(style, 300, 400);
    int32_t shown = 0;
    int32_t bottom = 28;
    for (const XpSharedPtr<BbUIObject>& child : style.GetListRoot()->GetChildVector()) {
        ASSERT_TRUE(child);  // every row is in view
        EXPECT_FALSE(static_cast<const BbUIObjectButton&>(*child).GetLocation().IsEmpty());
        ++shown;
        EXPECT_EQ(child->GetRect().top, bottom);
        bottom = child->GetRect().bottom;
    }
    EXPECT_EQ(shown, 7);
    // Layer 4: the All-contents row, then the list in its order.
    EXPECT_EQ(style.GetLayer4()->GetChildCount(), 8u);
    EXPECT_EQ(style.SelectByIndex(0), style.GetTopRow()->GetChild(0).get());
    EXPECT_EQ(style.SelectNeighbour(1), style.GetLayer4()->GetChild(1).get());
    EXPECT_EQ(style.SelectNeighbour(-2), nullptr);
    // A switch to the tree needs no rebuild.
    EXPECT_TRUE(style.SetArrangeType(BbUIArrangeType::kRegisteredFolderTree));
    EXPECT_EQ(style.GetLayer0()->GetChildCount(), 2u);
    EXPECT_FALSE(style.SetArrangeType(BbUIArrangeType::kRegisteredFolderTree));
}

TEST_F(FolderPaneTest, FoldersOnANetworkMountShowTheNetworkFolder) {
    // A mount table in the kernel's format: the root file system and an NFS mount at "two".
    OrvTempFolder folder;
    const std::string table = folder.Path("mountinfo");
    {
        std::ofstream out(table);
        out << "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
            << "36 22 0:32 / " << Path("two") << " rw,relatime shared:2 - nfs4 srv:/export rw\n";
    }
    ScopedEnv mounts("ORV_MOUNTINFO", table.c_str());
    BbUIStyleRegisteredFolder style(BbSortSpec{0x41001, true});
    Build(style);
    ASSERT_EQ(TreeRows(style)[5], "two*");
    const XpSharedPtr<XpPixmapBase> network = badges_->GetBadge(BbBadgeManager::kNetworkFolder);
    ASSERT_TRUE(network);
    const auto image = [&](std::initializer_list<int32_t> path) {
        return Button(style, path).GetImage();
    };
    // The dimmed level "two" and the folders below it, whatever their own rows' state.
    EXPECT_EQ(image({1}), network);
    EXPECT_EQ(image({1, 0}), network);
    EXPECT_EQ(image({1, 1}), network);
    EXPECT_NE(image({0}), network);
    EXPECT_NE(image({0, 1}), network);
    // The rows without objects know it too.
    std::vector<bool> networkRows;
    for (int32_t i = 0; i < style.GetFolderRows().GetCount(); ++i) {
        networkRows.push_back(style.GetFolderRows().Get(i).network);
    }
    EXPECT_EQ(networkRows,
              (std::vector<bool>{false, false, false, false, false, true, true, true}));
}

TEST_F(FolderPaneTest, FoldingIsSavedWithCaseAcrossRebuilds) {
    BbUIStyleRegisteredFolder style(BbSortSpec{0x41001, true});
    Configuration().SetCollapsedFolders(
        {XpFromUtf8(Path("ONE/")), XpFromUtf8(Path("two/Photos/"))});
    Build(style);
    // "ONE" is another folder; the leaf entry has no arrow but stays folded.
    EXPECT_EQ(TreeRows(style),
              (std::vector<std::string>{"one", "  deep*", "    leaf", "  img2", "  img10", "two*",
                                        "  Photos+", "  photos"}));
    // A reset of an unbuilt style keeps the saved list.
    BbUIStyleRegisteredFolder unbuilt(BbSortSpec{0x41001, true});
    unbuilt.Reset();
    EXPECT_EQ(Configuration().GetCollapsedFolders().size(), 2u);
    style.SetFolded(Row(style, {0, 0}), true);
    style.BuildTree(Folders());
    EXPECT_EQ(TreeRows(style)[1], "  deep*+");
    std::vector<std::string> saved;
    for (const XpStringT& entry : Configuration().GetCollapsedFolders()) {
        saved.push_back(Utf8(entry));
    }
    EXPECT_EQ(saved, (std::vector<std::string>{Path("one/deep/"), Path("two/Photos/")}));
}

TEST_F(FolderPaneTest, SelectionFindsItsRowAndMovesIntoFoldedSubtrees) {
    BbUIStyleRegisteredFolder style(BbSortSpec{0x41001, true});
    Build(style);
    style.SetFolded(Row(style, {0}), true);
    style.SetFolded(Row(style, {0, 0}), true);
    // The leaf's location in another case, with a query: found, and its ancestors unfolded.
    BbUIObject* leaf =
        style.FindObjectForLocation(XpStringT(u"HXDB:///registeredfolder/2/?sort=1"));
    ASSERT_EQ(leaf, &Button(style, {0, 0, 0}));
    EXPECT_TRUE(leaf->IsSelected());
    EXPECT_TRUE(Arrow(style, {0})->IsExpanded());
    EXPECT_TRUE(Arrow(style, {0, 0})->IsExpanded());
    // From "one" the next entry with a location is the leaf, inside the folded "deep".
    EXPECT_NE(style.FindObjectForLocation(XpStringT(u"hxdb:///RegisteredFolder/1/")), nullptr);
    style.SetFolded(Row(style, {0}), true);
    EXPECT_EQ(style.SelectNeighbour(1), leaf);
    EXPECT_EQ(style.FindObjectForLocation(XpStringT(u"hxdb:///RegisteredFolder/99/")), nullptr);
    EXPECT_FALSE(leaf->IsSelected());
}

TEST_F(FolderPaneTest, RemovalDimsRowsWithSubfoldersAndPrunesEmptiedLevels) {
    BbUIStyleRegisteredFolder style(BbSortSpec{0x41001, true});
    Build(style);
    const XpSharedPtr<BbContentsVector> list = Folders();
    EXPECT_TRUE(style.RemoveContents((*list)[1]));  // the leaf: "deep" goes with it
    EXPECT_TRUE(style.RemoveContents((*list)[0]));  // "one" keeps its subfolders
    EXPECT_FALSE(style.RemoveContents(Folder("none", 99)));
    EXPECT_EQ(TreeRows(style), (std::vector<std::string>{"one*", "  img2", "  img10", "two*",
                                                         "  Photos", "  photos"}));
}

TEST_F(FolderPaneTest, DrawsTheListTheTreeAndTheTimeNavigator) {
    BbUIStyleRegisteredFolder list(BbSortSpec{0x40009, true});
    Build(list);
    (void)list.FindObjectForLocation(XpStringT(u"hxdb:///RegisteredFolder/3/"));
    ArrangeAndDraw(list, 240, 320);
    WritePng("folder-list.png");
    // The selected row (the fourth list row) in the selection colour; the All-contents line.
    EXPECT_EQ(At(2, 28 * 3 + 14), (Rgb{49, 106, 197}));
    EXPECT_EQ(At(100, 27), (Rgb{166, 163, 152}));
    EXPECT_EQ(At(2, 14), (Rgb{255, 255, 255}));

    BbUIStyleRegisteredFolder tree(BbSortSpec{0x41001, true});
    Build(tree);
    (void)tree.SetArrangeType(BbUIArrangeType::kRegisteredFolderTree);
    Button(tree, {0, 0}).SetSelected(true);  // the dimmed "deep"
    ArrangeAndDraw(tree, 240, 320);
    WritePng("folder-tree.png");
    const XpRect deep = Button(tree, {0, 0}).GetDrawRect();
    EXPECT_EQ(At(deep.left, deep.top + 5), (Rgb{49, 106, 197}));       // the frame
    EXPECT_EQ(At(deep.left + 2, deep.top + 5), (Rgb{247, 247, 238}));  // the light fill

    Configuration().SetAscendingOrderYear(true);
    Configuration().SetAscendingOrderMonth(true);
    BbUIStyleTimeNavigator navigator(&bbcalendartest::FixedNow);
    navigator.SetDrawResources({&text_, badges_.get(), &stocker_});
    auto dated = bbcalendartest::DatedPictures({{2007, 3, 1}, {2008, 5, 1}});
    for (int i = 0; i < 250; ++i) {
        dated->push_back(bbcalendartest::DatedPicture({2007, 4, 1 + i % 28}, 100 + i));
    }
    navigator.BuildTree(dated);
    (void)navigator.SelectYearMonth(2007, 4);
    ArrangeAndDraw(navigator, 240, 320);
    WritePng("time-navigator.png");
    // April 2007 (selected) has 250 of 500: a bar half of (R.right - I.right - 10) long.
    auto& year = static_cast<BbUIObjectTreeNode&>(*navigator.GetRootNode()->GetChild(0));
    auto& april = *static_cast<BbUIObjectTreeNode&>(*year.GetChild(1)).GetButton();
    const XpRect r = april.GetDrawRect();
    const int32_t iconRight =
        r.left + 50 + badges_->GetBadge(BbBadgeManager::kTreeButtonMonth)->GetWidth();
    const int32_t barRight = iconRight + 8 + 250 * (r.right - iconRight - 10) / 500;
    EXPECT_EQ(At(r.left + 2, r.top + 2), (Rgb{49, 106, 197}));
    EXPECT_TRUE(
        Holds(XpRect(iconRight + 8, r.bottom - 7, barRight, r.bottom - 2), {100, 220, 110}));
    EXPECT_FALSE(Holds(XpRect(barRight + 1, r.bottom - 7, r.right, r.bottom - 2), {100, 220, 110}));
}

}  // namespace folderpanetest
