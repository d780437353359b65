// The tree on the offscreen platform: children added by the parent while an item opens, an
// opening or a selection the parent refuses, how a selection came (mouse or program), and
// handles that die with their items.
#include "host/ui/HostTreeCtrl.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostUiTestWindows.h"

namespace {

struct Heard {
    int32_t code;
    int action;
    HostTreeItem item;
    bool operator==(const Heard&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Heard& h) {
    return os << "{" << h.code << ", " << h.action << ", " << h.item << "}";
}

// Adds a folder's children when it opens, as the shell folder tree does.
class Browser final : public uitest::RecordingWindow {
  public:
    std::vector<Heard> heard;
    HostTreeCtrl* tree = nullptr;
    HostTreeItem refuseOpen = 0;
    HostTreeItem refuseSelect = 0;

  protected:
    bool OnNotify(HostNotification& n, intptr_t& result) override {
        auto& t = static_cast<HostTreeNotification&>(n);
        heard.push_back({n.code, t.action, t.itemNew});
        result = 0;
        if (n.code == HostTreeCtrl::kItemExpanding && t.action == HostTreeCtrl::kExpand) {
            if (t.itemNew == refuseOpen) {
                result = 1;
            } else if (tree->GetChildItem(t.itemNew) == 0) {
                tree->InsertItem(u"child", t.itemNew);
            }
        }
        if (n.code == HostTreeCtrl::kSelChanging && t.itemNew == refuseSelect && t.itemNew != 0) {
            result = 1;
        }
        return true;
    }
};

class HostTreeCtrlTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(browser.CreateTop({100, 100, 500, 500}));
        HostCreateParams p;
        p.parent = &browser;
        p.rect = {0, 0, 300, 380};
        p.style = HostStyle::kChild | HostStyle::kVisible;
        ASSERT_TRUE(tree.Create(p));
        browser.tree = &tree;
        pictures = tree.InsertItem(u"Pictures", HostTreeCtrl::kRoot, HostTreeCtrl::kLast, 11);
        music = tree.InsertItem(u"Music", HostTreeCtrl::kRoot, HostTreeCtrl::kLast, 12);
        videos = tree.InsertItem(u"Videos", HostTreeCtrl::kRoot, pictures, 13);
        tree.SetHasChildren(pictures, true);
        tree.SetHasChildren(music, true);
        driver.Show(browser);
        browser.heard.clear();
    }

    Browser browser;
    HostTreeCtrl tree;
    HostTestDriver driver;
    HostTreeItem pictures = 0;
    HostTreeItem music = 0;
    HostTreeItem videos = 0;
};

TEST_F(HostTreeCtrlTest, AnOpeningItemGetsTheChildrenItsParentAdds) {
    ASSERT_EQ(tree.GetChildItem(pictures), 0u);
    EXPECT_TRUE(tree.Expand(pictures, HostTreeCtrl::kExpand));
    EXPECT_TRUE(tree.IsExpanded(pictures));
    const HostTreeItem child = tree.GetChildItem(pictures);
    ASSERT_NE(child, 0u);
    EXPECT_EQ(tree.GetItemText(child), u"child");
    EXPECT_EQ(tree.GetParentItem(child), pictures);
    EXPECT_EQ(browser.heard,
              (std::vector<Heard>{{HostTreeCtrl::kItemExpanding, HostTreeCtrl::kExpand, pictures},
                                  {HostTreeCtrl::kItemExpanded, HostTreeCtrl::kExpand, pictures}}));
    browser.refuseOpen = music;
    EXPECT_FALSE(tree.Expand(music, HostTreeCtrl::kToggle));
    EXPECT_FALSE(tree.IsExpanded(music));
}

TEST_F(HostTreeCtrlTest, SelectionsSayHowTheyCameAndMayBeRefused) {
    EXPECT_TRUE(tree.SelectItem(music));
    EXPECT_EQ(tree.GetSelectedItem(), music);
    EXPECT_EQ(browser.heard,
              (std::vector<Heard>{{HostTreeCtrl::kSelChanging, HostTreeCtrl::kUnknown, music},
                                  {HostTreeCtrl::kSelChanged, HostTreeCtrl::kUnknown, music}}));
    browser.heard.clear();
    const HostRect row = tree.GetItemRect(videos);
    ASSERT_FALSE(row.IsEmpty());
    const HostPoint p{row.left + 20, (row.top + row.bottom) / 2};
    EXPECT_EQ(tree.HitTest(p), videos);
    driver.Press(tree, HostMouseButton::Left, p);
    driver.Release(tree, HostMouseButton::Left, p);
    EXPECT_EQ(tree.GetSelectedItem(), videos);
    ASSERT_GE(browser.heard.size(), 2u);
    EXPECT_EQ(browser.heard[0],
              (Heard{HostTreeCtrl::kSelChanging, HostTreeCtrl::kByMouse, videos}));
    EXPECT_EQ(browser.heard[1], (Heard{HostTreeCtrl::kSelChanged, HostTreeCtrl::kByMouse, videos}));

    browser.refuseSelect = pictures;
    EXPECT_FALSE(tree.SelectItem(pictures));
    EXPECT_EQ(tree.GetSelectedItem(), videos);
    const HostRect first = tree.GetItemRect(pictures);
    const HostPoint q{first.left + 20, (first.top + first.bottom) / 2};
    driver.Press(tree, HostMouseButton::Left, q);
    driver.Release(tree, HostMouseButton::Left, q);
    EXPECT_EQ(tree.GetSelectedItem(), videos) << "a refused click leaves the selection";
}

TEST_F(HostTreeCtrlTest, HandlesDieWithTheirItems) {
    EXPECT_EQ(tree.GetRootItem(), pictures);
    EXPECT_EQ(tree.GetNextSiblingItem(pictures), videos);
    EXPECT_EQ(tree.GetNextSiblingItem(videos), music);
    EXPECT_EQ(tree.GetPrevSiblingItem(music), videos);
    EXPECT_EQ(tree.GetPrevSiblingItem(pictures), 0u);
    const HostTreeItem child = tree.InsertItem(u"2024", pictures);
    const HostTreeItem grandchild = tree.InsertItem(u"March", child);
    EXPECT_EQ(tree.GetCount(), 5);
    EXPECT_EQ(tree.InsertItem(u"x", pictures, music), 0u) << "`after` must be a sibling";
    ASSERT_TRUE(tree.DeleteItem(pictures));
    EXPECT_EQ(tree.GetCount(), 2);
    EXPECT_EQ(tree.GetItemText(grandchild), u"");
    EXPECT_FALSE(tree.SetItemData(child, 1));
    EXPECT_EQ(tree.GetRootItem(), videos);
    EXPECT_EQ(tree.GetItemData(music), 12);
    // A new item never takes a dead handle.
    EXPECT_NE(tree.InsertItem(u"new"), pictures);
}

}  // namespace
