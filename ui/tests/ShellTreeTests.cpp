// The folder tree on the user folders, a mount table of the tests' own (an ext4 root, an nfs
// share, a removable vfat card in a fake device tree, proc) and temporary folders: the top
// level, the expand buttons after an expansion, the registration mark below a registered
// folder, SelectPath of a folder the filter hides, the highlight of the shown descendants, the
// 200 ms selection delay on virtual time, a folder the view cannot show, the friendly collapse
// rules by mouse and keys, and the icons the worker answers.
#include "ui/ShellTree.h"

#include <gtest/gtest.h>

#include <QImage>

#include <stdlib.h>

#include <QImage>

#include <filesystem>
#include <fstream>

#include "host/ui/HostImageList.h"
#include "platform/tests/XpFakeMachine.h"
#include "ui/ShellIconManager.h"
#include "ui/ShellItem.h"
#include "ui/ShellItemFilter.h"
#include "ui/ShellSystemImageList.h"
#include "ui/ShellView.h"
#include "ui/tests/ShellTestSupport.h"

namespace {

using shelltest::RecordingWindow;
using shelltest::ShellTest;

// Runs the real tree control, with or without a folder view beside it, inside a window that
// records the location messages it receives. A test prepares folders, registered paths or a mount
// table first, then calls Make, which creates the controls and populates the tree; later changes
// to that input are not picked up by themselves. Items are then found by path or name and driven
// by direct calls, mouse or keys. Navigation of the view hangs on a delay, so those tests advance
// the driver's virtual time before they look at the current path, the listing count or the
// recorded messages.
class ShellTreeTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        HostCreateParams p;
        p.rect = {40, 40, 640, 440};
        p.style = HostStyle::kOverlapped;
        ASSERT_TRUE(window_.Create(p));
        // Set for every test here, and the hidden-folder test relies on it: folders whose names
        // begin with a dot get no row.
        filter_.HideHiddenAndBrowsable();
    }
    void TearDown() override {
        // The tree goes first because it was given a bare pointer to the view; both go before the
        // window that is their parent, and the application goes last.
        tree_.reset();
        view_.reset();
        window_.Destroy();
        ShellTest::TearDown();
    }
    // The tree (with a view when asked) populated in the window.
    void Make(bool withView) {
        if (withView) {
            view_ = std::make_unique<ShellView>();
            ASSERT_TRUE(view_->Create({300, 0, 600, 400}, &window_));
            view_->SetFilter(&filter_);
        }
        // Without a view the tree gets a null pointer.
        tree_ = std::make_unique<ShellTree>(view_.get());
        ASSERT_TRUE(tree_->Create({0, 0, 300, 400}, &window_));
        // The filter and the registered folders have to be in place before Populate, which builds
        // the rows from them.
        tree_->SetFilter(&filter_);
        tree_->SetRegisteredFolders(registered_);
        tree_->Populate(&icons_);
        driver_.Show(window_);
    }
    // The top-level item of a path.
    HostTreeItem Top(const std::string& path) const {
        for (HostTreeItem i = tree_->GetRootItem(); i != 0; i = tree_->GetNextSiblingItem(i)) {
            if (XpToUtf8(tree_->GetShellItem(i)->GetPath()) == path) {
                return i;
            }
        }
        return 0;
    }
    HostTreeItem Child(HostTreeItem parent, const std::string& name) const {
        // Sees only rows already in the tree, so 0 can also mean that the parent was not expanded
        // or not refreshed since the folder appeared.
        for (HostTreeItem i = tree_->GetChildItem(parent); i != 0;
             i = tree_->GetNextSiblingItem(i)) {
            if (XpToUtf8(tree_->GetShellItem(i)->GetDisplayName()) == name) {
                return i;
            }
        }
        return 0;
    }
    // The item of a path the tree shows; 0 when it does not.
    HostTreeItem Shown(const std::string& path) {
        // This moves the selection, so it is not a pure lookup. The row can also belong to an
        // ancestor: for tree/lonely/.hidden it is the row of tree/lonely.
        if (!tree_->SelectPath(W(path))) {
            return 0;
        }
        return tree_->GetSelectedItem();
    }
    // A point of the row of an item where the hit test says `part`.
    HostPoint PointOn(HostTreeItem item, uint32_t part) const {
        const HostRect row = tree_->GetItemRect(item);
        // Walks the middle line of the row pixel by pixel across the 300 pixels Make gives the
        // tree, so no test depends on the indent or the width of a button.
        for (int x = 0; x < 300; ++x) {
            uint32_t flags = 0;
            const HostPoint p{x, (row.top + row.bottom) / 2};
            if (tree_->HitTest(p, &flags) == item && (flags & part)) {
                return p;
            }
        }
        // The ASSERT macros need a function returning void, so the failure is recorded and a point
        // is returned all the same.
        ADD_FAILURE() << "no part " << part << " on the row";
        return {};
    }
    void Click(HostTreeItem item, uint32_t part) {
        const HostPoint p = PointOn(item, part);
        driver_.Press(*tree_, HostMouseButton::Left, p);
        driver_.Release(*tree_, HostMouseButton::Left, p);
        driver_.Pump();
    }
    uint32_t Overlay(HostTreeItem item) const {
        // The overlay number sits in the state from bit 8 up: a state bit of 0x100 gives 1, the
        // registration mark, and 0 means no overlay.
        return tree_->GetItemState(item, HostTreeCtrl::kOverlayMask) >> 8;
    }
    bool Hilited(HostTreeItem item) const {
        return (tree_->GetItemState(item, HostTreeCtrl::kDropHilited) &
                HostTreeCtrl::kDropHilited) != 0;
    }

    // Members are destroyed in reverse order, so the window, the filter and the icon manager
    // outlive the view and the tree that use them.
    RecordingWindow window_{ShellTree::kMsgLocationChanged};
    ShellItemFilter filter_;
    ShellIconManager icons_;
    std::vector<XpStringT> registered_;
    std::unique_ptr<ShellView> view_;
    std::unique_ptr<ShellTree> tree_;
};

TEST_F(ShellTreeTest, TheTopLevelIsPicturesHomeDesktopThenTheFixedAndNetworkMounts) {
    XpFakeMachine machine;
    const std::string sda = machine.AddDisk({"sda", "8:0"});
    machine.AddPartition(sda, "sda1", "8:1", 1);
    const std::string sdb = machine.AddDisk({"sdb", "8:16", true, true});
    machine.AddPartition(sdb, "sdb1", "8:17", 1);
    const std::string table = machine.Path("shell-mountinfo");
    // The device numbers tie the mounts to the fake disks: 8:1 is the partition on sda, and 8:17
    // the one on sdb, the removable disk. The nfs share has no disk in the machine at all.
    std::ofstream(table) << XpFakeMachine::MountLine(21, {"/", "8:1", "/dev/sda1", "ext4"})
                         << XpFakeMachine::MountLine(22, {"/proc", "0:20", "proc", "proc"})
                         << XpFakeMachine::MountLine(23, {"/mnt/nas", "0:51", "nas:/photos", "nfs"})
                         << XpFakeMachine::MountLine(24,
                                                     {"/media/card", "8:17", "/dev/sdb1", "vfat"});
    setenv("ORV_MOUNTINFO", table.c_str(), 1);  // put back by the machine
    Make(false);

    std::vector<std::string> top;
    for (HostTreeItem i = tree_->GetRootItem(); i != 0; i = tree_->GetNextSiblingItem(i)) {
        top.push_back(XpToUtf8(tree_->GetShellItem(i)->GetPath()));
    }
    // The proc mount and the removable card are missing from the top level; the two drive items
    // counted next are "/" and the share.
    EXPECT_EQ(top, (std::vector<std::string>{XdgUserDir("PICTURES"), home_, XdgUserDir("DESKTOP"),
                                             "/", "/mnt/nas"}));
    EXPECT_EQ(tree_->GetDriveItems().size(), 2u);
    EXPECT_EQ(tree_->GetItemText(tree_->GetRootItem()), u"Bilder");
    EXPECT_TRUE(tree_->IsFriendlyStyle());
    EXPECT_EQ(tree_->GetTreeStyle(), ShellTree::kFriendlyStyle);
    // The Explorer look: two thirds of a plain tree's indent.
    HostTreeCtrl plain;
    HostCreateParams p;
    p.parent = &window_;
    p.rect = {0, 0, 10, 10};
    p.style = HostStyle::kChild;
    ASSERT_TRUE(plain.Create(p));
    // The order of the arithmetic matters with integers: an indent of 20 gives 40 / 3 = 13,
    // whereas 2 / 3 taken first would give 0.
    EXPECT_EQ(tree_->GetIndent(), plain.GetIndent() * 2 / 3);
    // Destroyed here because its parent window is torn down after the test body.
    plain.Destroy();
}

TEST_F(ShellTreeTest, AnExpansionWithoutSubfoldersDropsTheButtonUnlessTheMountIsRemovable) {
    XpFakeMachine machine;
    const std::string sdb = machine.AddDisk({"sdb", "8:16", true, true});
    machine.AddPartition(sdb, "sdb1", "8:17", 1);
    const std::string card = Folder("card");
    const std::string empty = Folder("empty");
    const std::string table = machine.Path("shell-mountinfo");
    std::ofstream(table) << XpFakeMachine::MountLine(21, {"/", "8:1", "/dev/sda1", "ext4"})
                         << XpFakeMachine::MountLine(22, {card, "8:17", "/dev/sdb1", "vfat"});
    setenv("ORV_MOUNTINFO", table.c_str(), 1);
    Make(false);
    // Both rows are inserted by hand, as Populate does not give a removable mount a top-level row.
    const HostTreeItem cardItem = tree_->InsertItem(
        HostTreeCtrl::kRoot, std::make_unique<ShellItem>(nullptr, nullptr, W(card)),
        HostTreeCtrl::kLast);
    const HostTreeItem emptyItem = tree_->InsertItem(
        HostTreeCtrl::kRoot, std::make_unique<ShellItem>(nullptr, nullptr, W(empty)),
        HostTreeCtrl::kLast);
    struct Case {
        HostTreeItem item;
        bool buttonAfter;
    };
    // Both folders are empty and both start with a button. They differ only in that the card is
    // the mount point of a removable disk, so that alone decides whether the button survives the
    // expansion.
    for (const Case& c : {Case{cardItem, true}, Case{emptyItem, false}}) {
        EXPECT_TRUE(tree_->HasExpandButton(c.item));
        tree_->Expand(c.item, HostTreeCtrl::kExpand);
        driver_.Pump();
        EXPECT_EQ(tree_->GetChildItem(c.item), 0u);
        EXPECT_EQ(tree_->HasExpandButton(c.item), c.buttonAfter);
    }
}

TEST_F(ShellTreeTest, ARegisteredFolderAndEverythingBelowItCarryTheMark) {
    Folder("tree/a/x/deep");
    Folder("tree/b");
    // Has to be filled before Make, which hands the list to the tree.
    registered_ = {W(home_ + "/tree/a")};
    Make(false);
    const HostTreeItem deep = Shown(home_ + "/tree/a/x/deep");
    ASSERT_NE(deep, 0u);
    // SelectPath opened the whole chain down to deep, so the rows above it are reached by walking
    // up the parents: x, a, then tree.
    const HostTreeItem x = tree_->GetParentItem(deep);
    const HostTreeItem a = tree_->GetParentItem(x);
    const HostTreeItem tree = tree_->GetParentItem(a);
    EXPECT_EQ(Overlay(a), 1u);
    EXPECT_EQ(Overlay(x), 1u);
    EXPECT_EQ(Overlay(deep), 1u);
    EXPECT_EQ(Overlay(tree), 0u);
    // Neither the sibling of the registered folder nor the folders above it are marked; the mark
    // spreads downwards only.
    EXPECT_EQ(Overlay(Child(tree, "b")), 0u);
    EXPECT_EQ(Overlay(Top(home_)), 0u);
}

TEST_F(ShellTreeTest, SelectPathOfAHiddenFolderFailsUnlessItsShownAncestorHasNoChildren) {
    Folder("tree/a/.hidden");
    Folder("tree/a/shown");
    Folder("tree/lonely/.hidden");
    Make(false);
    // The folder a has a visible child, so the hidden one is reported as not found. The only child
    // of lonely is hidden, so there SelectPath settles for lonely itself and succeeds.
    EXPECT_FALSE(tree_->SelectPath(W(home_ + "/tree/a/.hidden")));
    const HostTreeItem lonely = Shown(home_ + "/tree/lonely/.hidden");
    ASSERT_NE(lonely, 0u);
    EXPECT_EQ(XpToUtf8(tree_->GetShellItem(lonely)->GetPath()), home_ + "/tree/lonely");
    EXPECT_FALSE(tree_->SelectPath(W(home_ + "/tree/missing")));
    EXPECT_FALSE(tree_->SelectPath(u"relative/path"));
}

TEST_F(ShellTreeTest, ASelectedPlainFolderHighlightsItsShownDescendantsADriveRootNothing) {
    Folder("tree/a/x");
    Folder("tree/a/y/z");
    Folder("tree/b");
    Make(false);
    const HostTreeItem y = Shown(home_ + "/tree/a/y");
    ASSERT_NE(y, 0u);
    tree_->Expand(y, HostTreeCtrl::kExpand);
    const HostTreeItem a = Shown(home_ + "/tree/a");
    ASSERT_NE(a, 0u);
    // Expanded again now that the selection has moved to a, since z needs a row for its highlight
    // to be checked.
    tree_->Expand(y, HostTreeCtrl::kExpand);
    (void)driver_.Grab(*tree_);
    const HostTreeItem z = Child(y, "z");
    ASSERT_NE(z, 0u);
    // x and y are children of the selected folder and z a grandchild, so the highlight reaches
    // every depth shown, while the selected row and its parent stay without it.
    EXPECT_TRUE(Hilited(Child(a, "x")));
    EXPECT_TRUE(Hilited(y));
    EXPECT_TRUE(Hilited(z));
    EXPECT_FALSE(Hilited(a));
    EXPECT_FALSE(Hilited(tree_->GetParentItem(a)));

    // front() needs an element, so a tree without any drive row stops the test here.
    ASSERT_FALSE(tree_->GetDriveItems().empty());
    const HostTreeItem drive = tree_->GetDriveItems().front();
    tree_->SelectTreeItem(drive);
    (void)driver_.Grab(*tree_);
    for (HostTreeItem i = tree_->GetChildItem(drive); i != 0; i = tree_->GetNextSiblingItem(i)) {
        EXPECT_FALSE(Hilited(i));
    }
}

TEST_F(ShellTreeTest, SelectionChangesFasterThan200MsNavigateOnceForTheLast) {
    for (const char* name : {"s/1", "s/2", "s/3", "s/4", "s/5"}) {
        Folder(std::string("tree/") + name);
    }
    Make(true);
    std::vector<HostTreeItem> items;
    for (const char* name : {"1", "2", "3", "4", "5"}) {
        items.push_back(Shown(home_ + "/tree/s/" + name));
        ASSERT_NE(items.back(), 0u);
    }
    // Finding the rows above already moved the selection, so messages and listings up to this
    // point are left out of the count.
    window_.heard.clear();
    const int listed = view_->GetListingCount();
    for (const HostTreeItem item : items) {
        tree_->SelectTreeItem(item);
        driver_.AdvanceTime(50);
    }
    // 250 ms have passed since the first selection and nothing was listed, so each new selection
    // starts the delay again. Only 50 ms of it have run for the last one.
    EXPECT_EQ(view_->GetListingCount(), listed);
    driver_.AdvanceTime(ShellTree::kSelectionDelayMs);
    EXPECT_EQ(view_->GetListingCount(), listed + 1);
    EXPECT_EQ(XpToUtf8(view_->GetCurrentPath()), home_ + "/tree/s/5");
    EXPECT_EQ(XpToUtf8(tree_->GetCurrentPath()), home_ + "/tree/s/5");
    ASSERT_EQ(window_.heard.size(), 1u);
    EXPECT_EQ(window_.heard[0].wParam, ShellTree::kControlId);
    // The current item is the very object the row holds, not an equal copy.
    EXPECT_EQ(tree_->GetCurrentItem(), tree_->GetShellItem(items.back()));
}

TEST_F(ShellTreeTest, AFolderTheViewCannotOpenKeepsTheLastShownItemAndTellsNothing) {
    Folder("tree/a");
    Folder("tree/gone");
    Make(true);
    const HostTreeItem a = Shown(home_ + "/tree/a");
    const HostTreeItem gone = Shown(home_ + "/tree/gone");
    ASSERT_NE(a, 0u);
    ASSERT_NE(gone, 0u);
    tree_->SelectTreeItem(a);
    driver_.AdvanceTime(ShellTree::kSelectionDelayMs);
    // Makes a the last shown item, the one the tree has to return to below.
    ASSERT_EQ(XpToUtf8(tree_->GetCurrentPath()), home_ + "/tree/a");
    window_.heard.clear();

    // Removed only now, so that the row exists while its folder does not.
    std::filesystem::remove_all(home_ + "/tree/gone");
    tree_->SelectTreeItem(gone);
    driver_.AdvanceTime(ShellTree::kSelectionDelayMs);
    // A second delay gives the return to a time to have effects of its own; it must not post a
    // message either.
    driver_.AdvanceTime(ShellTree::kSelectionDelayMs);
    EXPECT_EQ(tree_->GetSelectedItem(), a);
    EXPECT_EQ(XpToUtf8(tree_->GetCurrentPath()), home_ + "/tree/a");
    EXPECT_EQ(XpToUtf8(view_->GetCurrentPath()), home_ + "/tree/a");
    EXPECT_TRUE(window_.heard.empty());
}

TEST_F(ShellTreeTest, AClickElsewhereFoldsTheLastShownBranchOnlyBesideItTheButtonAndLeftAlways) {
    Folder("tree/a/x/deep");
    Folder("tree/a/y");
    Folder("tree/b/c");
    Make(true);
    const HostTreeItem x = Shown(home_ + "/tree/a/x");
    ASSERT_NE(x, 0u);
    driver_.AdvanceTime(ShellTree::kSelectionDelayMs);
    // Nothing expanded x explicitly: showing it in the view opened it.
    ASSERT_TRUE(tree_->IsExpanded(x));
    const HostTreeItem a = tree_->GetParentItem(x);
    const HostTreeItem b = Child(tree_->GetParentItem(a), "b");
    const HostTreeItem y = Child(a, "y");
    ASSERT_NE(b, 0u);
    ASSERT_NE(y, 0u);

    // Another parent: the branch of the shown item stays open.
    Click(b, HostTreeCtrl::kHitOnLabel);
    EXPECT_EQ(tree_->GetSelectedItem(), b);
    EXPECT_TRUE(tree_->IsExpanded(x));
    // Lets b become the shown item, so that x has to be shown afresh for the next step.
    driver_.AdvanceTime(ShellTree::kSelectionDelayMs);

    // The same parent as the shown item: it folds.
    Click(x, HostTreeCtrl::kHitOnLabel);
    // The delay has to run out before the click on y, because the folding rule looks at the item
    // last shown, not at the one last clicked.
    driver_.AdvanceTime(ShellTree::kSelectionDelayMs);
    ASSERT_TRUE(tree_->IsExpanded(x));
    Click(y, HostTreeCtrl::kHitOnLabel);
    EXPECT_EQ(tree_->GetSelectedItem(), y);
    // No time was advanced after the click, so the fold comes with the selection and does not wait
    // for the view.
    EXPECT_FALSE(tree_->IsExpanded(x));

    // The button folds.
    tree_->Expand(x, HostTreeCtrl::kExpand);
    ASSERT_TRUE(tree_->IsExpanded(x));
    Click(x, HostTreeCtrl::kHitOnButton);
    EXPECT_FALSE(tree_->IsExpanded(x));

    // The Left key folds the selected item.
    Click(x, HostTreeCtrl::kHitOnLabel);
    // The button had just folded x, so it was the click on the label that opened it again.
    ASSERT_TRUE(tree_->IsExpanded(x));
    tree_->SetFocus();
    driver_.Key(*tree_, HostKey::Left);
    driver_.Pump();
    EXPECT_FALSE(tree_->IsExpanded(x));
}

TEST_F(ShellTreeTest, RefreshingTheSelectedParentShowsNewFoldersAndKeepsTheSelection) {
    Folder("tree/a");
    Make(false);
    const HostTreeItem a = Shown(home_ + "/tree/a");
    ASSERT_NE(a, 0u);
    EXPECT_FALSE(tree_->IsSelectedTopLevel());
    const HostTreeItem tree = tree_->GetParentItem(a);
    Folder("tree/new");
    // The new folder is on disk but has no row, as the tree does not notice it by itself.
    EXPECT_EQ(Child(tree, "new"), 0u);
    tree_->RefreshSelectedParent();
    EXPECT_NE(Child(tree, "new"), 0u);
    ASSERT_NE(tree_->GetSelectedItem(), 0u);
    // Compared by path because the refresh may rebuild the rows, and then the handle a would no
    // longer be the one selected.
    EXPECT_EQ(XpToUtf8(tree_->GetShellItem(tree_->GetSelectedItem())->GetPath()),
              home_ + "/tree/a");
    tree_->SelectTreeItem(Top(home_));
    EXPECT_TRUE(tree_->IsSelectedTopLevel());
    // Selecting 0 clears the selection, and the current path and item are empty at once.
    tree_->SelectTreeItem(0);
    EXPECT_TRUE(tree_->GetCurrentPath().IsEmpty());
    EXPECT_EQ(tree_->GetCurrentItem(), nullptr);
}

TEST_F(ShellTreeTest, TheWorkersAnswersGiveTheItemsTheirIcons) {
    // Started before Make, so the worker is already there when Populate asks for icons.
    ASSERT_TRUE(icons_.StartWorker());
    Make(false);
    const HostTreeItem pictures = tree_->GetRootItem();
    const HostTreeItem home = Top(home_);
    const int wanted = ShellSystemImageList::Instance().IndexOf("folder-pictures");
    const int wantedHome = ShellSystemImageList::Instance().IndexOf("user-home");
    auto image = [&](HostTreeItem item) {
        int normal = -1;
        int open = -1;
        return tree_->GetItemImage(item, &normal, &open) ? normal : -1;
    };
    // The answers reach the tree through the message loop, so the test has to pump until both
    // icons have arrived.
    ASSERT_TRUE(
        driver_.PumpUntil([&] { return image(pictures) == wanted && image(home) == wantedHome; }));
    // An icon number is an index into the tree's image list, so the larger one has to be below its
    // count.
    EXPECT_LT(std::max(wanted, wantedHome), tree_->GetImageList()->Count());
    // Listing a folder's children leaves every icon lookup to the worker.
    const int before = ShellSystemImageList::LookupsOnThisThread();
    tree_->RefreshChildren(home);
    EXPECT_NE(tree_->GetChildItem(home), 0u);
    EXPECT_EQ(ShellSystemImageList::LookupsOnThisThread(), before);
    icons_.StopWorker();
}

}  // namespace
