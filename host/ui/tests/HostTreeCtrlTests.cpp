// The tree on the offscreen platform: children added by the parent while an item opens, an
// opening or a selection the parent refuses, how a selection came (mouse or program), handles
// that die with their items and the parent told of each with its data, children sorted as
// `LC_ALL=C sort` orders their names, the parts of a row found by hit tests where the grab shows
// the icon and the label, selected pictures and overlays, rows painted in the colours the
// parent asks for, a single-expand tree following the selection and a drop target's row.
#include "host/ui/HostTreeCtrl.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPalette>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/ui/HostImageList.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostUiTestWindows.h"
#include "platform/XpStringT.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

// Puts a tree inside a recording parent window and checks both sides of their exchange: what the
// tree answers about itself and what it told the parent. The fixture builds three top items, shows
// the window and then clears the log, so that a test's log begins with its own actions. A test
// steers the parent's answers by setting fields beforehand, such as the item whose opening is to
// be refused. Painting tests change something, pump the queue, grab the tree as an image and
// search a row's band for a colour.
struct Heard {
    int32_t code;
    int action;
    HostTreeItem item;
    // Memberwise equality lets a test compare the whole log, order included, in one expectation.
    bool operator==(const Heard&) const = default;
};

// GoogleTest prints a failed comparison through this operator instead of dumping the bytes.
std::ostream& operator<<(std::ostream& os, const Heard& h) {
    return os << "{" << h.code << ", " << h.action << ", " << h.item << "}";
}

// Adds a folder's children when it opens, as the shell folder tree does.
class Browser final : public uitest::RecordingWindow {
  public:
    // Arrival order is kept. Paint requests and deletions return before the push and so do not
    // appear here.
    std::vector<Heard> heard;
    HostTreeCtrl* tree = nullptr;
    // 0 is no item's handle, so by default no opening is refused.
    HostTreeItem refuseOpen = 0;
    // 0 means refuse nothing, but it can also stand for "no item" in a notification; the handler
    // tests for that separately.
    HostTreeItem refuseSelect = 0;
    // Handle and data are copied out of the notification, because the tree no longer answers for
    // the item afterwards.
    std::vector<std::pair<HostTreeItem, intptr_t>> deleted;
    intptr_t paintBlue = -1;  // the data of the item whose row is asked in blue

  protected:
    // The parent's answer travels in `result`: 0 lets the tree go on and 1 refuses an opening or a
    // selection. The codes are sorted first by the type they carry, then by what the tests want
    // recorded.
    bool OnNotify(HostNotification& n, intptr_t& result) override {
        result = 0;
        // Tested before anything else because this code carries a different type from the rest. It
        // also stays out of `heard`, where the number of repaints would upset exact comparisons.
        if (n.code == HostTreeCtrl::kCustomDraw) {
            auto& d = static_cast<HostTreeCustomDraw&>(n);
            if (d.data == paintBlue) {
                // Colours hold blue in the high byte and red in the low one, so 0xFF0000 is blue
                // here.
                d.backColor = 0xFF0000;
                d.textColor = 0xFFFFFF;
            }
            return true;
        }
        auto& t = static_cast<HostTreeNotification&>(n);
        // A deleted item is described by the old fields; the new ones describe the item being
        // opened or selected.
        if (n.code == HostTreeCtrl::kDeleteItem) {
            deleted.emplace_back(t.itemOld, t.dataOld);
            return true;
        }
        // Logged before the answer is chosen, so a refused request is in the log too.
        heard.push_back({n.code, t.action, t.itemNew});
        // The action matters: only an opening may be refused or filled with children.
        if (n.code == HostTreeCtrl::kItemExpanding && t.action == HostTreeCtrl::kExpand) {
            if (t.itemNew == refuseOpen) {
                result = 1;
            } else if (tree->GetChildItem(t.itemNew) == 0) {
                // Runs while the tree is still inside Expand, which must therefore look for
                // children after the parent returns. The test for an existing child keeps a second
                // opening from adding another one.
                tree->InsertItem(u"child", t.itemNew);
            }
        }
        // Without the test against 0, the default `refuseSelect` would refuse a change to no
        // selection at all.
        if (n.code == HostTreeCtrl::kSelChanging && t.itemNew == refuseSelect && t.itemNew != 0) {
            result = 1;
        }
        return true;
    }
};

class HostTreeCtrlTest : public HostUiTest {
  protected:
    // A failed ASSERT here keeps the test body from running against a half-built window.
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(browser.CreateTop({100, 100, 500, 500}));
        HostCreateParams p;
        p.parent = &browser;
        p.rect = {0, 0, 300, 380};
        p.style = HostStyle::kChild | HostStyle::kVisible;
        ASSERT_TRUE(tree.Create(p));
        // Has to precede the first opening, since the handler goes through this pointer to add the
        // child.
        browser.tree = &tree;
        pictures = tree.InsertItem(u"Pictures", HostTreeCtrl::kRoot, HostTreeCtrl::kLast, 11);
        music = tree.InsertItem(u"Music", HostTreeCtrl::kRoot, HostTreeCtrl::kLast, 12);
        // Created last but placed after Pictures, so the rows read Pictures, Videos, Music while
        // the order of creation differs.
        videos = tree.InsertItem(u"Videos", HostTreeCtrl::kRoot, pictures, 13);
        // Only a mark: there is no child yet, so the item can be opened and the parent gets its
        // chance to add one.
        tree.SetHasChildren(pictures, true);
        tree.SetHasChildren(music, true);
        driver.Show(browser);
        // Drops whatever filling and showing the tree may have sent.
        browser.heard.clear();
    }

    // Declared before the tree, so it is destroyed after it and the tree never outlives its parent
    // object.
    Browser browser;
    HostTreeCtrl tree;
    HostTestDriver driver;
    HostTreeItem pictures = 0;
    HostTreeItem music = 0;
    HostTreeItem videos = 0;
};

// Starts from an item with a mark but no children, so the child found after Expand can only come
// from the parent's handler.
TEST_F(HostTreeCtrlTest, AnOpeningItemGetsTheChildrenItsParentAdds) {
    ASSERT_EQ(tree.GetChildItem(pictures), 0u);
    EXPECT_TRUE(tree.Expand(pictures, HostTreeCtrl::kExpand));
    EXPECT_TRUE(tree.IsExpanded(pictures));
    const HostTreeItem child = tree.GetChildItem(pictures);
    ASSERT_NE(child, 0u);
    EXPECT_EQ(tree.GetItemText(child), u"child");
    EXPECT_EQ(tree.GetParentItem(child), pictures);
    // Exactly two entries: inserting the child in the middle of the opening adds none of its own.
    EXPECT_EQ(browser.heard,
              (std::vector<Heard>{{HostTreeCtrl::kItemExpanding, HostTreeCtrl::kExpand, pictures},
                                  {HostTreeCtrl::kItemExpanded, HostTreeCtrl::kExpand, pictures}}));
    browser.refuseOpen = music;
    // The parent refuses only an action of kExpand, so the toggle of a closed item has to reach it
    // already resolved to an opening.
    EXPECT_FALSE(tree.Expand(music, HostTreeCtrl::kToggle));
    EXPECT_FALSE(tree.IsExpanded(music));
}

TEST_F(HostTreeCtrlTest, SelectionsSayHowTheyCameAndMayBeRefused) {
    EXPECT_TRUE(tree.SelectItem(music));
    EXPECT_EQ(tree.GetSelectedItem(), music);
    EXPECT_EQ(browser.heard,
              (std::vector<Heard>{{HostTreeCtrl::kSelChanging, HostTreeCtrl::kUnknown, music},
                                  {HostTreeCtrl::kSelChanged, HostTreeCtrl::kUnknown, music}}));
    // The click's entries are then at the front of the log and can be checked by index.
    browser.heard.clear();
    const HostRect row = tree.GetItemRect(videos);
    ASSERT_FALSE(row.IsEmpty());
    // Halfway down the row and 20 pixels in; the hit test that follows confirms the point belongs
    // to the item before it is clicked.
    const HostPoint p{row.left + 20, (row.top + row.bottom) / 2};
    EXPECT_EQ(tree.HitTest(p), videos);
    driver.Press(tree, HostMouseButton::Left, p);
    driver.Release(tree, HostMouseButton::Left, p);
    EXPECT_EQ(tree.GetSelectedItem(), videos);
    // At least two, since the press and release may be followed by further notifications; only the
    // first pair is pinned down.
    ASSERT_GE(browser.heard.size(), 2u);
    EXPECT_EQ(browser.heard[0],
              (Heard{HostTreeCtrl::kSelChanging, HostTreeCtrl::kByMouse, videos}));
    EXPECT_EQ(browser.heard[1], (Heard{HostTreeCtrl::kSelChanged, HostTreeCtrl::kByMouse, videos}));

    browser.refuseSelect = pictures;
    EXPECT_FALSE(tree.SelectItem(pictures));
    EXPECT_EQ(tree.GetSelectedItem(), videos);
    // Repeats by mouse the refusal just made by program, as the two ways in must both respect the
    // parent's answer.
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
    // Three top items from the fixture plus the two just added.
    EXPECT_EQ(tree.GetCount(), 5);
    // `music` is a top item, not a child of `pictures`, so nothing is inserted and the count does
    // not move.
    EXPECT_EQ(tree.InsertItem(u"x", pictures, music), 0u) << "`after` must be a sibling";
    ASSERT_TRUE(tree.DeleteItem(pictures));
    // The child and grandchild go with their parent: 5 - 3 = 2.
    EXPECT_EQ(tree.GetCount(), 2);
    // A dead handle is answered with an empty text or false, even for an item that was deleted
    // only through its ancestor.
    EXPECT_EQ(tree.GetItemText(grandchild), u"");
    EXPECT_FALSE(tree.SetItemData(child, 1));
    EXPECT_EQ(tree.GetRootItem(), videos);
    EXPECT_EQ(tree.GetItemData(music), 12);
    // A new item never takes a dead handle.
    EXPECT_NE(tree.InsertItem(u"new"), pictures);
}

TEST_F(HostTreeCtrlTest, EveryDeletedItemIsToldWithItsDataChildrenFirst) {
    const HostTreeItem year = tree.InsertItem(u"2024", pictures, HostTreeCtrl::kLast, 21);
    const HostTreeItem month = tree.InsertItem(u"March", year, HostTreeCtrl::kLast, 31);
    using Gone = std::vector<std::pair<HostTreeItem, intptr_t>>;
    ASSERT_TRUE(tree.DeleteItem(year));
    // The month comes before the year that held it, so a parent window can release a child's data
    // while its parent's is still there.
    EXPECT_EQ(browser.deleted, (Gone{{month, 31}, {year, 21}}));
    browser.deleted.clear();
    const HostTreeItem day = tree.InsertItem(u"1st", music, HostTreeCtrl::kLast, 41);
    tree.DeleteAllItems();
    // Top items go in the order of their rows, not of their creation, and `day` comes just before
    // `music`, which holds it.
    EXPECT_EQ(browser.deleted, (Gone{{pictures, 11}, {videos, 13}, {day, 41}, {music, 12}}));
    EXPECT_EQ(tree.GetCount(), 0);
    browser.deleted.clear();
    const HostTreeItem last =
        tree.InsertItem(u"last", HostTreeCtrl::kRoot, HostTreeCtrl::kLast, 51);
    // Destroying the window must report the remaining items as well, or data owned by the parent
    // window would leak.
    tree.Destroy();
    EXPECT_EQ(browser.deleted, (Gone{{last, 51}}));
}

TEST_F(HostTreeCtrlTest, DeletingTheChildrenTellsEachAndKeepsTheParentAndItsMark) {
    const HostTreeItem year = tree.InsertItem(u"2024", pictures, HostTreeCtrl::kLast, 21);
    const HostTreeItem month = tree.InsertItem(u"March", year, HostTreeCtrl::kLast, 31);
    const HostTreeItem other = tree.InsertItem(u"2025", pictures, HostTreeCtrl::kLast, 22);
    // Selects an item about to be deleted, so that a selection left on a dead handle would be
    // noticed below.
    ASSERT_TRUE(tree.SelectItem(month));
    ASSERT_TRUE(tree.DeleteChildItems(pictures));
    using Gone = std::vector<std::pair<HostTreeItem, intptr_t>>;
    EXPECT_EQ(browser.deleted, (Gone{{month, 31}, {year, 21}, {other, 22}}));
    EXPECT_EQ(tree.GetChildItem(pictures), 0u);
    // Only the three top items are left; the two years and the month are gone.
    EXPECT_EQ(tree.GetCount(), 3);
    EXPECT_TRUE(tree.HasExpandButton(pictures)) << "the mark outlives the children";
    EXPECT_NE(tree.GetSelectedItem(), month);
    EXPECT_FALSE(tree.DeleteChildItems(month)) << "a dead handle";
    EXPECT_TRUE(tree.DeleteChildItems(music)) << "nothing under it is nothing to do";
}

TEST_F(HostTreeCtrlTest, AnItemInsertedWithItsFieldsEqualsOneGivenThemAfterwards) {
    HostTreeInsertItem fields;
    fields.text = u"2024";
    fields.data = 21;
    fields.image = 1;
    fields.selectedImage = 2;
    // Bits from 8 up hold the overlay's number, here 1. The selected bit is put in on purpose, and
    // the check below expects it to be dropped.
    fields.state = (1u << 8) | HostTreeCtrl::kDropHilited | HostTreeCtrl::kSelectedState;
    fields.hasChildren = true;
    const HostTreeItem year = tree.InsertItem(fields, pictures, HostTreeCtrl::kFirst);
    const HostTreeItem later = tree.InsertItem(u"2024", pictures, year, 21);
    ASSERT_TRUE(tree.SetItemImage(later, 1, 2));
    // The mask names the bits to change and the value gives their new state; bits outside the mask
    // stay as they are.
    ASSERT_TRUE(tree.SetItemState(later, (1u << 8) | HostTreeCtrl::kDropHilited,
                                  HostTreeCtrl::kOverlayMask | HostTreeCtrl::kDropHilited));
    ASSERT_TRUE(tree.SetHasChildren(later, true));
    for (const HostTreeItem item : {year, later}) {
        SCOPED_TRACE(item);
        EXPECT_EQ(tree.GetItemText(item), u"2024");
        EXPECT_EQ(tree.GetItemData(item), 21);
        int image = -1;
        int selected = -1;
        ASSERT_TRUE(tree.GetItemImage(item, &image, &selected));
        EXPECT_EQ(std::make_pair(image, selected), std::make_pair(1, 2));
        // A mask of all ones reads every bit, so any state beyond the overlay and the drop mark
        // would fail the comparison.
        EXPECT_EQ(tree.GetItemState(item, ~0u), (1u << 8) | HostTreeCtrl::kDropHilited)
            << "the selection is not a field to insert with";
        EXPECT_TRUE(tree.HasExpandButton(item));
    }
    // kFirst put `year` at the head, and passing `year` as `after` put the other one right behind
    // it.
    EXPECT_EQ(tree.GetChildItem(pictures), year);
    EXPECT_EQ(tree.GetNextSiblingItem(year), later);
}

TEST_F(HostTreeCtrlTest, ChildrenSortedByNameAreInTheOrderOfTheCLocalesSort) {
    // Chosen to separate byte order from dictionary order: "10 days" precedes "9 days", "Zoo"
    // precedes "apple", "_draft" falls between capitals and small letters, and the accented name
    // comes last.
    const std::vector<std::u16string> names = {u"beach",  u"Zoo",     u"apple",  u"Beach",
                                               u"_draft", u"10 days", u"9 days", u"\u00e9t\u00e9",
                                               u"eta",    u"Apple"};
    tree.DeleteAllItems();
    OrvTempFolder dir("treesort");
    std::string lines;
    for (size_t i = 0; i < names.size(); ++i) {
        // The item's data is its index in `names`, because the sort callback is given data, not
        // handles or texts.
        tree.InsertItem(names[i], HostTreeCtrl::kRoot, HostTreeCtrl::kLast,
                        static_cast<intptr_t>(i));
        lines += XpToUtf8(XpStringT(std::u16string_view(names[i]))) + "\n";
    }
    dir.WriteFile("names.txt", lines);
    // Compares UTF-16 units, which agrees with the byte order of UTF-8 as long as no name needs a
    // surrogate pair; none of these does.
    ASSERT_TRUE(tree.SortChildren(HostTreeCtrl::kRoot, [&](intptr_t a, intptr_t b) {
        return names[static_cast<size_t>(a)].compare(names[static_cast<size_t>(b)]);
    }));
    std::string sorted;
    for (HostTreeItem i = tree.GetRootItem(); i != 0; i = tree.GetNextSiblingItem(i)) {
        sorted += XpToUtf8(XpStringT(std::u16string_view(tree.GetItemText(i)))) + "\n";
    }
    // The tool's output is compared without its final line break, so the one added after the last
    // name goes too.
    sorted.pop_back();
    EXPECT_EQ(sorted, OrvRunTool("LC_ALL=C sort " + OrvShellQuote(dir.Path("names.txt"))));
    EXPECT_EQ(tree.GetCount(), static_cast<int>(names.size()));
}

// One solid cell per colour.
std::shared_ptr<HostImageList> SolidCells(const std::vector<XpColorRef>& colours) {
    auto list = std::make_shared<HostImageList>(16, 16);
    for (XpColorRef c : colours) {
        XpPixmapBgra32 cell;
        // EXPECT rather than ASSERT, since ASSERT returns without a value and this function must
        // return one.
        EXPECT_EQ(cell.Create(16, 16), kXpOk);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // Four bytes a pixel in the order blue, green, red, alpha. For 0x0000FF the bytes
                // become 0, 0, 255, 255, which is opaque red.
                uint8_t* px = cell.GetPlane(0)->Row(y) + x * 4;
                px[0] = static_cast<uint8_t>(c >> 16);
                px[1] = static_cast<uint8_t>(c >> 8);
                px[2] = static_cast<uint8_t>(c);
                px[3] = 255;
            }
        }
        // Cells are added in the order of the colours, and the tests use that position as the
        // image number.
        list->Add(cell, 0, 0);
    }
    return list;
}

// The first point of the row's band whose pixel the test accepts; (-1, -1) when none.
template <class F>
HostPoint FindInRow(const QImage& grab, const HostRect& row, F accept) {
    // Columns form the outer loop, so the result is the leftmost match, and the x of two results
    // tells which part stands further left. The whole width is searched, including the indent
    // before the row's rectangle.
    for (int x = 0; x < grab.width(); ++x) {
        for (int y = row.top; y < row.bottom; ++y) {
            if (accept(grab.pixelColor(x, y))) {
                return {x, y};
            }
        }
    }
    return {-1, -1};
}

TEST_F(HostTreeCtrlTest, HitTestsNameThePartsOfARowWhereTheGrabShowsThem) {
    tree.SetImageList(SolidCells({0x0000FF, 0x00FF00}));  // red, green
    // Videos is not selected, so its icon shows cell 0, red.
    tree.SetItemImage(videos, 0, 1);
    driver.Pump();
    const HostRect row = tree.GetItemRect(videos);
    const QImage grab = driver.Grab(tree);
    const HostPoint icon = FindInRow(grab, row, [](const QColor& c) { return c == Qt::red; });
    ASSERT_GE(icon.x, 0);
    const HostPoint label =
        FindInRow(grab, row, [&](const QColor& c) { return c.lightness() < 100 && c != Qt::red; });
    ASSERT_GT(label.x, icon.x);
    struct Case {
        HostPoint point;
        HostTreeItem item;
        uint32_t flags;
    } const cases[] = {
        {icon, videos, HostTreeCtrl::kHitOnIcon},
        {label, videos, HostTreeCtrl::kHitOnLabel},
        {{row.right - 3, label.y}, videos, HostTreeCtrl::kHitOnRight},
        {{icon.x, tree.GetClientRect().bottom - 3}, 0, HostTreeCtrl::kHitNowhere},
    };
    // Flags start at 0 for each point, so a value left from the previous case cannot pass.
    for (const Case& c : cases) {
        uint32_t flags = 0;
        EXPECT_EQ(tree.HitTest(c.point, &flags), c.item) << c.point.x << "," << c.point.y;
        EXPECT_EQ(flags, c.flags) << c.point.x << "," << c.point.y;
    }
    // A child's indent, with the glyph of its parent's open children in the last step before it.
    const HostTreeItem child = tree.InsertItem(u"Summer", videos);
    tree.SetHasChildren(child, true);
    // The child's row must be showing before its rectangle is measured.
    ASSERT_TRUE(tree.Expand(videos, HostTreeCtrl::kExpand));
    driver.Pump();
    const HostRect childRow = tree.GetItemRect(child);
    uint32_t flags = 0;
    EXPECT_EQ(
        tree.HitTest({childRow.left - tree.GetIndent() / 2, (childRow.top + childRow.bottom) / 2},
                     &flags),
        child);
    EXPECT_EQ(flags, HostTreeCtrl::kHitOnButton);
    EXPECT_EQ(
        tree.HitTest({childRow.left - tree.GetIndent() - 2, (childRow.top + childRow.bottom) / 2},
                     &flags),
        child);
    EXPECT_EQ(flags, HostTreeCtrl::kHitOnIndent);
}

TEST_F(HostTreeCtrlTest, ItemsShowTheirSelectedPictureTheirOverlayAndTheParentsColours) {
    auto cells = SolidCells({0x0000FF, 0x00FF00, 0x000000});  // red, green, and a black mark
    // Makes cell 2 overlay number 1, which an item asks for with 1 << 8 in its state.
    ASSERT_TRUE(cells->SetOverlayImage(2, 1));
    tree.SetImageList(cells);
    int image = -1;
    int selected = -1;
    ASSERT_TRUE(tree.GetItemImage(music, &image, &selected));
    EXPECT_EQ(image, 0) << "an item shows the first cell until told otherwise";
    ASSERT_TRUE(tree.SetItemImage(music, 0, 1));
    ASSERT_TRUE(tree.GetItemImage(music, &image, &selected));
    EXPECT_EQ(std::make_pair(image, selected), std::make_pair(0, 1));
    tree.SetFocus();
    ASSERT_TRUE(tree.SelectItem(music));
    driver.Pump();
    const HostRect row = tree.GetItemRect(music);
    // Takes a new grab on each call, so it sees a change only after the queue has been pumped.
    auto has = [&](const QColor& colour) {
        return FindInRow(driver.Grab(tree), row, [&](const QColor& c) { return c == colour; }).x >=
               0;
    };
    // Cell 1 is the selected picture; red, cell 0, must not show through or beside it.
    EXPECT_TRUE(has(Qt::green));
    EXPECT_FALSE(has(Qt::red));
    EXPECT_EQ(tree.GetItemState(music, HostTreeCtrl::kSelectedState), HostTreeCtrl::kSelectedState);

    ASSERT_TRUE(tree.SetItemState(music, 1 << 8, HostTreeCtrl::kOverlayMask));
    EXPECT_EQ(tree.GetItemState(music, HostTreeCtrl::kOverlayMask), 1u << 8);
    driver.Pump();
    EXPECT_FALSE(has(Qt::green)) << "the opaque overlay covers the cell";

    browser.paintBlue = 12;  // music's data
    // The colours are asked for during painting and nothing in the tree has changed, so the
    // repaint has to be requested.
    tree.Invalidate();
    driver.Pump();
    EXPECT_TRUE(has(Qt::blue));
    // A row whose data does not match keeps its own colours.
    const HostRect other = tree.GetItemRect(pictures);
    EXPECT_LT(FindInRow(driver.Grab(tree), other, [](const QColor& c) { return c == Qt::blue; }).x,
              0);
}

// A tree beside the fixture's, with styles of the test's choosing and the same items.
class StyledTree {
  public:
    StyledTree(HostWindow& parent, uint32_t style, const HostRect& rect) : tree(style) {
        HostCreateParams p;
        p.parent = &parent;
        p.rect = rect;
        p.style = HostStyle::kChild | HostStyle::kVisible;
        // A constructor cannot use ASSERT, so a failed creation is recorded and construction goes
        // on.
        EXPECT_TRUE(tree.Create(p));
        pictures = tree.InsertItem(u"Pictures");
        videos = tree.InsertItem(u"Videos");
        summer = tree.InsertItem(u"Summer", videos);
        winter = tree.InsertItem(u"Winter", videos);
        music = tree.InsertItem(u"Music");
        // Both children's rows are then visible, which gives the line test a first and a last
        // child.
        tree.Expand(videos, HostTreeCtrl::kExpand);
    }
    HostTreeCtrl tree;
    HostTreeItem pictures = 0;
    HostTreeItem videos = 0;
    HostTreeItem summer = 0;
    HostTreeItem winter = 0;
    HostTreeItem music = 0;
};

// Whether any pixel of the columns x and x + 1 between y0 and y1 (excluded) differs from `back`
// (the lines are dotted).
bool Marked(const QImage& grab, int x, int y0, int y1, const QColor& back) {
    // The end row is excluded, so an empty range gives false. Column x + 1 is read too, so x must
    // lie before the last column.
    for (int y = y0; y < y1; ++y) {
        if (grab.pixelColor(x, y) != back || grab.pixelColor(x + 1, y) != back) {
            return true;
        }
    }
    return false;
}

TEST_F(HostTreeCtrlTest, LinesRunFromEachParentToItsChildrenOnlyWithTheLinesStyle) {
    for (const uint32_t style :
         {HostTreeCtrl::kLinesAtRoot, HostTreeCtrl::kLinesAtRoot | HostTreeCtrl::kHasLines}) {
        SCOPED_TRACE(style);
        StyledTree t(browser, style, {0, 0, 300, 380});
        driver.Pump();
        const QImage grab = driver.Grab(t.tree);
        const HostRect summer = t.tree.GetItemRect(t.summer);
        const HostRect winter = t.tree.GetItemRect(t.winter);
        const HostRect music = t.tree.GetItemRect(t.music);
        const int step = t.tree.GetIndent();
        // Lines run down the middle of an indent step. With summer.left at 60 and a step of 20,
        // the top items' line is at 60 - 40 + 10 = 30 and the children's at 60 - 20 + 10 = 50.
        const int outer = summer.left - 2 * step + step / 2;  // the top items' line
        const int inner = summer.left - step + step / 2;      // the children's line
        // The background is sampled below the rows instead of being assumed, so the test holds
        // under any palette.
        const QColor back = grab.pixelColor(grab.width() / 2, grab.height() - 4);
        const int middle = (summer.top + summer.bottom) / 2;
        const bool lines = (style & HostTreeCtrl::kHasLines) != 0;
        // The rows sampled belong to items without children, so no button glyph can be mistaken
        // for a line. Cases expecting `false` hold under both styles.
        struct Case {
            const char* where;
            int x;
            int y0;
            int y1;
            bool marked;
        } const cases[] = {
            {"the top items' line beside a child", outer, summer.top, summer.bottom, lines},
            {"the top items' line above the last top item", outer, music.top,
             (music.top + music.bottom) / 2, lines},
            {"nothing below the last top item", outer - 1, music.bottom - 2, music.bottom + 20,
             false},
            {"the children's line through the first child", inner, summer.top, summer.bottom,
             lines},
            {"the elbow to the first child", inner + 3, middle - 1, middle + 2, lines},
            {"the children's line down to the last child", inner, winter.top,
             (winter.top + winter.bottom) / 2, lines},
            {"nothing below the last child's middle", inner - 1,
             (winter.top + winter.bottom) / 2 + 2, winter.bottom, false},
        };
        for (const Case& c : cases) {
            EXPECT_EQ(Marked(grab, c.x, c.y0, c.y1, back), c.marked) << c.where;
        }
    }
}

TEST_F(HostTreeCtrlTest, TheItemUnderThePointerIsUnderlinedOnlyWhileTracking) {
    for (const uint32_t style : {0u, HostTreeCtrl::kTrackSelect}) {
        SCOPED_TRACE(style);
        StyledTree t(browser, style, {0, 0, 300, 380});
        driver.Pump();
        const HostRect music = t.tree.GetItemRect(t.music);
        const HostRect pictures = t.tree.GetItemRect(t.pictures);
        // Cuts the row's full-width strip out of a new grab, so two strips can be compared pixel
        // by pixel.
        auto rowOf = [&](const HostRect& r) {
            return driver.Grab(t.tree).copy(0, r.top, t.tree.GetClientRect().right, r.Height());
        };
        // Both strips are taken before the pointer moves in and serve as the untouched look for
        // every later comparison.
        const QImage musicBefore = rowOf(music);
        const QImage picturesBefore = rowOf(pictures);
        driver.Move(t.tree, {music.left + 10, (music.top + music.bottom) / 2});
        driver.Pump();
        const bool tracking = style == HostTreeCtrl::kTrackSelect;
        // Without the style the strip must be identical; with it, it must differ.
        EXPECT_EQ(rowOf(music) != musicBefore, tracking) << "the row under the pointer";
        EXPECT_EQ(rowOf(pictures), picturesBefore) << "another row";
        driver.Move(t.tree, {pictures.left + 10, (pictures.top + pictures.bottom) / 2});
        driver.Pump();
        EXPECT_EQ(rowOf(music), musicBefore) << "the row the pointer left";
        EXPECT_EQ(rowOf(pictures) != picturesBefore, tracking);
        // No item lies here, so leaving the last row must restore it even though no other row
        // takes over.
        driver.Move(t.tree, {10, t.tree.GetClientRect().bottom - 5});  // below the items
        driver.Pump();
        EXPECT_EQ(rowOf(pictures), picturesBefore);
    }
}

TEST_F(HostTreeCtrlTest, ASingleExpandTreeOpensTheSelectionAndClosesTheOneBefore) {
    for (const uint32_t style : {0u, HostTreeCtrl::kSingleExpand}) {
        SCOPED_TRACE(style);
        StyledTree t(browser, style, {0, 0, 300, 380});
        // Pictures needs a child, or selecting it would have nothing to open.
        t.tree.InsertItem(u"2024", t.pictures);
        // The constructor left Videos open; the steps below begin with every item closed.
        t.tree.Expand(t.videos, HostTreeCtrl::kCollapse);
        const bool single = style == HostTreeCtrl::kSingleExpand;
        // The steps share one tree, so each starts from the state the one before it left, and
        // their order matters.
        struct Step {
            const char* what;
            HostTreeItem select;
            bool pictures;  // open afterwards
            bool videos;
        } const steps[] = {
            {"pictures", t.pictures, single, false},
            {"videos: the old selection closes", t.videos, false, single},
            {"music", t.music, false, false},
            {"videos again", t.videos, false, single},
            // A selection below a closed item opens it anyway, to show it.
            {"summer: the old selection holds it and stays open", t.summer, false, true},
        };
        for (const Step& step : steps) {
            // Selected by program, so the opening and closing must follow from the selection
            // itself and not from a click.
            ASSERT_TRUE(t.tree.SelectItem(step.select));
            EXPECT_EQ(t.tree.IsExpanded(t.pictures), step.pictures) << step.what;
            EXPECT_EQ(t.tree.IsExpanded(t.videos), step.videos) << step.what;
        }
    }
}

TEST_F(HostTreeCtrlTest, ADropTargetRowIsPaintedInTheSelectionsColour) {
    // Read from the palette, so the test follows whatever theme the platform uses.
    const QColor highlight = QGuiApplication::palette().color(QPalette::Highlight);
    auto marked = [&](HostTreeItem item) {
        return FindInRow(driver.Grab(tree), tree.GetItemRect(item), [&](const QColor& c) {
                   return c == highlight;
               }).x >= 0;
    };
    // The selection is looked for in the highlight colour while the tree has the focus, so the
    // focus is set first.
    tree.SetFocus();
    ASSERT_TRUE(tree.SelectItem(music));
    driver.Pump();
    ASSERT_TRUE(marked(music));
    EXPECT_FALSE(marked(pictures));
    ASSERT_TRUE(
        tree.SetItemState(pictures, HostTreeCtrl::kDropHilited, HostTreeCtrl::kDropHilited));
    // The drop mark changes only the row's look; it must not make the item count as selected.
    EXPECT_EQ(tree.GetItemState(pictures, ~0u) & HostTreeCtrl::kSelectedState, 0u);
    driver.Pump();
    EXPECT_TRUE(marked(pictures));
    // Two rows carry the colour at once: marking a drop target does not take it from the
    // selection.
    EXPECT_TRUE(marked(music));
    // A value of 0 under the same mask clears just this bit.
    ASSERT_TRUE(tree.SetItemState(pictures, 0, HostTreeCtrl::kDropHilited));
    driver.Pump();
    EXPECT_FALSE(marked(pictures));
}

}  // namespace
