// The report list on the offscreen platform: state changes reach the parent once each and in
// order, also when the parent's handler changes a state back (the column chooser keeps its
// first row checked); a click selects and is told; text and data changes are told as such;
// the parent's text colour paints its row and no other; items show their small pictures; columns
// are shown in the order asked.
#include "host/ui/HostListCtrl.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QImage>
#include <QScrollBar>

#include <memory>
#include <vector>

#include "host/ui/HostImageList.h"

#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostUiTestWindows.h"

namespace {

// The handler knows the row by this data and not by its index, so the rule would follow the row if
// it moved.
constexpr intptr_t kFirstColumn = 0x30001;

// The values of one notification, copied out so that they can be compared after the call has
// ended. Equality covers all five fields, so an expected entry has to name the old state as well
// as the new one.
struct Heard {
    int32_t code;
    int item;
    uint32_t oldState;
    uint32_t newState;
    uint32_t changed;
    bool operator==(const Heard&) const = default;
};

// Lets gtest print the entries of a failed comparison. The state masks are written in hex, and the
// stream is set back to decimal for whatever follows.
std::ostream& operator<<(std::ostream& os, const Heard& h) {
    return os << "{" << h.code << ", " << h.item << ", " << std::hex << h.oldState << ", "
              << h.newState << ", " << h.changed << std::dec << "}";
}

// Keeps the first column's row checked and grey, as the column chooser does.
class Chooser final : public uitest::RecordingWindow {
  public:
    std::vector<Heard> heard;
    // Set by the fixture before any row exists, as the handler calls through it without a check.
    HostListCtrl* list = nullptr;

  protected:
    bool OnNotify(HostNotification& n, intptr_t& result) override {
        result = 0;
        // The code decides which type the notification really is, so it has to be looked at before
        // either cast.
        if (n.code == HostListCtrl::kCustomDraw) {
            auto& d = static_cast<HostListCustomDraw&>(n);
            if (d.data == kFirstColumn) {
                d.textColor = 0x0000FF;  // red, to find it in the picture
            }
            // Paint requests leave here unrecorded. Their number depends on how often the list
            // repaints, which would make the exact comparisons of heard unstable.
            return true;
        }
        auto& l = static_cast<HostListNotification&>(n);
        // Recorded before the handler reacts. SetCheck below calls this method again from inside,
        // and its entry must come second.
        heard.push_back({n.code, l.item, l.oldState, l.newState, l.changed});
        // Ends after one extra round: the nested notification carries the checked state, so this
        // condition is false for it.
        if (n.code == HostListCtrl::kItemChanged && l.data == kFirstColumn &&
            (l.newState & HostListCtrl::kStateImageMask) == HostListCtrl::kUnchecked) {
            list->SetCheck(l.item, true);
        }
        return true;
    }
};

class HostListCtrlTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(chooser.CreateTop({100, 100, 500, 400}));
        HostCreateParams p;
        p.parent = &chooser;
        p.rect = {10, 10, 310, 260};
        p.style = HostStyle::kChild | HostStyle::kVisible;
        p.controlId = 2020;
        ASSERT_TRUE(list.Create(p));
        // The pointer has to be there before the first SetCheck, which already reaches the
        // handler.
        chooser.list = &list;
        list.InsertColumn(0, u"", 260);
        list.SetExtendedStyle(HostListCtrl::kExCheckBoxes);
        const intptr_t ids[] = {kFirstColumn, 0x10001, 0x10002, 0x9003};
        const char16_t* names[] = {u"Thumbnail", u"File name", u"File type", u"Date taken"};
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(list.InsertItem(i, names[i], ids[i]), i);
            // Rows 0 to 2 start checked and row 3 unchecked.
            list.SetCheck(i, i < 3);
        }
        driver.Show(chooser);
        // Filling and showing the list has been told too; each test starts from an empty record.
        chooser.heard.clear();
    }

    // Declared before the list, so it is destroyed after it and the list still has its parent
    // while it goes.
    Chooser chooser;
    HostListCtrl list{HostListCtrl::kSingleSelection};
    HostTestDriver driver;
};

TEST_F(HostListCtrlTest, AStateTheHandlerPutsBackIsToldOnceAfterTheChange) {
    constexpr uint32_t kC = HostListCtrl::kChecked;
    constexpr uint32_t kU = HostListCtrl::kUnchecked;
    constexpr uint32_t kS = HostListCtrl::kChangedState;
    // The check boxes only (the focus may sit on a row since the window was shown).
    auto checks = [this] {
        // Works on a copy, so heard keeps the full states.
        std::vector<Heard> r = chooser.heard;
        for (Heard& h : r) {
            h.oldState &= HostListCtrl::kStateImageMask;
            h.newState &= HostListCtrl::kStateImageMask;
        }
        return r;
    };
    // The parent hears checked to unchecked, puts the check back during that call, and hears
    // unchecked to checked. When SetCheck returns the row is checked again, though false was asked
    // for.
    list.SetCheck(0, false);
    EXPECT_TRUE(list.GetCheck(0));
    EXPECT_EQ(checks(), (std::vector<Heard>{{HostListCtrl::kItemChanged, 0, kC, kU, kS},
                                            {HostListCtrl::kItemChanged, 0, kU, kC, kS}}));
    chooser.heard.clear();
    // Row 2 has other data, so the handler leaves it alone and the change is told once.
    list.SetCheck(2, false);
    EXPECT_FALSE(list.GetCheck(2));
    EXPECT_EQ(checks(), (std::vector<Heard>{{HostListCtrl::kItemChanged, 2, kC, kU, kS}}));
    chooser.heard.clear();
    list.SetCheck(2, false);
    EXPECT_TRUE(chooser.heard.empty()) << "no change, nothing told";
}

TEST_F(HostListCtrlTest, AClickSelectsAndFocusesTheRowAndIsTold) {
    const HostRect row = list.GetItemRect(2);
    ASSERT_FALSE(row.IsEmpty());
    // The middle of the row is well away from the check box at its left end, so the click selects
    // and does not toggle.
    const HostPoint p{row.left + row.Width() / 2, (row.top + row.bottom) / 2};
    EXPECT_EQ(list.HitTest(p), 2);
    driver.Press(list, HostMouseButton::Left, p);
    driver.Release(list, HostMouseButton::Left, p);
    EXPECT_EQ(list.GetItemState(2, HostListCtrl::kSelected | HostListCtrl::kFocused),
              HostListCtrl::kSelected | HostListCtrl::kFocused);
    // The search starts after the index given, so -1 takes in row 0, and starting from 2 finds no
    // further row in a list of single selection.
    EXPECT_EQ(list.GetNextItem(-1, HostListCtrl::kNextSelected), 2);
    EXPECT_EQ(list.GetNextItem(2, HostListCtrl::kNextSelected), -1);
    // Item 2 changed its selection and focus (told once, whatever the order of Qt's signals),
    // then the click.
    std::vector<Heard> states;
    bool clicked = false;
    for (const Heard& h : chooser.heard) {
        // Changes of other rows are passed over, as the focus may have been on one of them and
        // left it.
        if (h.code == HostListCtrl::kItemChanged && h.item == 2) {
            EXPECT_FALSE(clicked) << "the state comes before the click";
            states.push_back(h);
        } else if (h.code == HostListCtrl::kClick) {
            clicked = true;
            EXPECT_EQ(h.item, 2);
        }
    }
    EXPECT_TRUE(clicked);
    ASSERT_FALSE(states.empty());
    // Selection and focus may come in one notification or in two, so only the ends are fixed: the
    // first starts with neither and the last finishes with both. The mask drops the check box
    // bits, which are set too because row 2 is checked.
    EXPECT_EQ(states.back().newState & 0x3u, HostListCtrl::kSelected | HostListCtrl::kFocused);
    EXPECT_EQ(states.front().oldState & 0x3u, 0u);
}

TEST_F(HostListCtrlTest, TextAndDataChangesAreToldAsSuch) {
    list.SetItemText(1, 0, u"Name");
    list.SetItemData(1, 0x10009);
    // One notification for each of the two calls, so changing a text does not also count as a
    // change of data or state.
    ASSERT_EQ(chooser.heard.size(), 2u);
    EXPECT_EQ(chooser.heard[0].changed, HostListCtrl::kChangedText);
    EXPECT_EQ(chooser.heard[1].changed, HostListCtrl::kChangedData);
    EXPECT_EQ(list.GetItemText(1, 0), u"Name");
    EXPECT_EQ(list.GetItemData(1), 0x10009);
    ASSERT_TRUE(list.DeleteItem(0));
    EXPECT_EQ(list.GetItemCount(), 3);
    // With row 0 gone the renamed row moves up from 1 to 0 and brings its text along.
    EXPECT_EQ(list.GetItemText(0, 0), u"Name");
}

TEST_F(HostListCtrlTest, TheParentsTextColourPaintsItsRowOnly) {
    driver.Pump();
    const QImage image = driver.Grab(list);
    // Counts clearly red pixels only. The blended edges of the letters may fall outside these
    // limits, which is why the coloured row has to show more than none and not an exact number.
    auto redIn = [&](const HostRect& r) {
        int red = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                const QRgb c = image.pixel(x, y);
                red += qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90 ? 1 : 0;
            }
        }
        return red;
    };
    EXPECT_GT(redIn(list.GetItemRect(0)), 0);
    EXPECT_EQ(redIn(list.GetItemRect(1)), 0);
    EXPECT_EQ(redIn(list.GetItemRect(3)), 0);
}

TEST_F(HostListCtrlTest, ItemsShowTheirSmallPicturesInTheFirstColumn) {
    XpPixmapBgra32 cell;
    ASSERT_EQ(cell.Create(16, 16), kXpOk);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            uint8_t* px = cell.GetPlane(0)->Row(y) + x * 4;
            px[0] = 255;  // blue
            px[1] = px[2] = 0;
            px[3] = 255;
        }
    }
    auto cells = std::make_shared<HostImageList>(16, 16);
    ASSERT_EQ(cells->Add(cell, 0, 0), 0);
    list.SetImageList(cells, HostListCtrl::kSmallImages);
    EXPECT_EQ(list.GetImageList(HostListCtrl::kSmallImages), cells.get());
    EXPECT_EQ(list.GetImageList(HostListCtrl::kNormalImages), nullptr);
    // -1 means no picture. Row 0 was never given one and still reports 0, so a new item shows the
    // first cell unless told otherwise.
    ASSERT_TRUE(list.SetItemImage(1, -1));
    EXPECT_EQ(list.GetItemImage(0), 0);
    EXPECT_EQ(list.GetItemImage(1), -1);
    // The list has four rows, so there is no row 9 to change.
    EXPECT_FALSE(list.SetItemImage(9, 0));
    driver.Pump();
    const QImage image = driver.Grab(list);
    auto blueIn = [&](const HostRect& r) {
        int blue = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                const QRgb c = image.pixel(x, y);
                blue += qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60 ? 1 : 0;
            }
        }
        return blue;
    };
    // The cell has 16 * 16 = 256 blue pixels. 160 of them are enough, which leaves room for a row
    // somewhat lower than the picture.
    EXPECT_GE(blueIn(list.GetItemRect(0)), 16 * 10);
    EXPECT_EQ(blueIn(list.GetItemRect(1)), 0);
}

TEST_F(HostListCtrlTest, ColumnsAreShownInTheOrderAsked) {
    list.InsertColumn(1, u"Size", 60);
    list.InsertColumn(2, u"Date", 80);
    EXPECT_EQ(list.GetColumnOrderArray(), (std::vector<int>{0, 1, 2}));
    // The array gives column numbers by place from the left: "Date" (2) first, then the fixture's
    // column 0, then "Size" (1).
    ASSERT_TRUE(list.SetColumnOrderArray({2, 0, 1}));
    EXPECT_EQ(list.GetColumnOrderArray(), (std::vector<int>{2, 0, 1}));
    // An order that names a column twice or leaves one out is refused as a whole, and the order
    // set before stays.
    EXPECT_FALSE(list.SetColumnOrderArray({2, 2, 1}));
    EXPECT_FALSE(list.SetColumnOrderArray({0, 1}));
    EXPECT_EQ(list.GetColumnOrderArray(), (std::vector<int>{2, 0, 1}));
    // The first item's texts keep their columns.
    ASSERT_TRUE(list.SetItemText(0, 2, u"2024"));
    // Column 2 still means "Date", although it is now shown first: texts go by column number and
    // not by place.
    EXPECT_EQ(list.GetItemText(0, 2), u"2024");
}

// Columns that fill the rows' width exactly need no horizontal scroll bar: it is inside the frame
// and a shown vertical bar.
TEST_F(HostListCtrlTest, ColumnsFillingTheClientWidthNeedNoHorizontalScrollBar) {
    auto* tree = qobject_cast<QAbstractScrollArea*>(list.ClientWidget());
    ASSERT_NE(tree, nullptr);
    for (int rows : {0, 40}) {  // without, then with a vertical scroll bar
        for (int i = 0; i < rows; ++i) {
            // Added to the fixture's four, the second round has 44 rows, too many for a box 250
            // high.
            list.InsertItem(list.GetItemCount(), u"more");
        }
        driver.Pump();
        // Asked for again in each round, after the pump has settled the layout, because a vertical
        // bar takes its width from the viewport.
        const int width = list.GetRowsWidth();
        EXPECT_EQ(width, tree->viewport()->width()) << rows;
        // Column 0 is the only one, so the columns now end exactly at the viewport's edge, the
        // widest they can be without scrolling.
        list.SetColumnWidth(0, width);
        driver.Pump();
        EXPECT_FALSE(tree->horizontalScrollBar()->isVisible()) << rows;
    }
}

}  // namespace
