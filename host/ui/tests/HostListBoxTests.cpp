// List boxes on the offscreen platform: rows added, inserted, deleted and found by point; an
// owner-drawn box whose rows are as high as it measured them and painted where it was told; the
// parent told of the user's selection and double click (with kNotify only), never of the
// program's; and the template kind "list".
#include "host/ui/HostListBox.h"

#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

#include "host/qtdraw/HostCanvas.h"
#include "host/ui/HostControls.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostUiTestWindows.h"
#include "host/uicore/HostResourceLibrary.h"

namespace {

// Rows 12 + 6 x index high, each filled with a colour of its own.
class SwatchList final : public HostListBox {
  public:
    using HostListBox::HostListBox;
    // One entry for each call of OnDrawItem, in the order of painting, so a row painted twice is
    // here twice.
    std::vector<HostListBoxDrawItem> drawn;

    // The lowest byte is red, so row 0 is red, row 1 green, row 2 blue and row 3 yellow. Row 4
    // would be red again; neighbouring rows always differ, which lets a pixel tell whose row it
    // lies in.
    static XpColorRef ColourOf(int index) {
        static const XpColorRef colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF};
        return colours[index % 4];
    }

  protected:
    // Gives 12, 18, 24 and 30 for the first four rows. No two heights agree, so a row that took
    // another's measure is noticed.
    void OnMeasureItem(int index, int& height) override { height = 12 + 6 * index; }
    void OnDrawItem(HostCanvas& canvas, const HostListBoxDrawItem& item) override {
        drawn.push_back(item);
        // Fills the whole rectangle the box handed over and nothing else, so the picture shows
        // just where the box placed the row.
        canvas.FillRect(XpRect(item.rect.left, item.rect.top, item.rect.right, item.rect.bottom),
                        ColourOf(item.index));
    }
};

class HostListBoxTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(parent.CreateTop({100, 100, 500, 400}));
        // Stores what the parent is told, in order. The tests compare this list with the notifies
        // they expect.
        parent.command = [this](uint32_t id, HostNotifyCode code, HostWindow*) {
            heard.push_back({id, code});
        };
    }
    // Makes the box a visible child of 200 x 200. A failed ASSERT leaves only this helper, so the
    // test itself would run on with a box that was not created.
    void Place(HostListBox& box, uint32_t id) {
        HostCreateParams p;
        p.parent = &parent;
        p.rect = {10, 10, 210, 210};
        p.controlId = id;
        p.style = HostStyle::kChild | HostStyle::kVisible | HostStyle::kTabStop;
        ASSERT_TRUE(box.Create(p));
    }
    static HostPoint Middle(const HostRect& r) {
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    uitest::RecordingWindow parent;
    std::vector<std::pair<uint32_t, HostNotifyCode>> heard;
    HostTestDriver driver;
};

TEST_F(HostListBoxTest, RowsAreAddedInsertedDeletedAndFoundByPoint) {
    HostListBox box;
    Place(box, 40);
    EXPECT_EQ(box.AddString(u"beta"), 0);
    EXPECT_EQ(box.AddString(u"gamma"), 1);
    EXPECT_EQ(box.InsertString(0, u"alpha"), 0);
    // There are three rows, so position 9 is refused with -1 rather than moved to the end.
    EXPECT_EQ(box.InsertString(9, u"x"), -1);
    // The data goes to "gamma", which the insertion at the top moved from row 1 to row 2.
    ASSERT_TRUE(box.SetItemData(2, 77));
    EXPECT_EQ(box.GetCount(), 3);
    EXPECT_EQ(box.GetText(1), u"beta");
    EXPECT_EQ(box.GetItemData(2), 77);
    // DeleteString gives the number of rows left, 3 - 1 = 2, and not the index it deleted; a row
    // that does not exist gives -1.
    EXPECT_EQ(box.DeleteString(0), 2);
    EXPECT_EQ(box.GetText(0), u"beta");
    EXPECT_EQ(box.DeleteString(5), -1);
    ASSERT_TRUE(box.SetCurSel(1));
    EXPECT_EQ(box.GetCurSel(), 1);
    // Taking the selection away with -1 counts as success, although -1 is also what GetCurSel
    // gives for no selection.
    ASSERT_TRUE(box.SetCurSel(-1));
    EXPECT_EQ(box.GetCurSel(), -1);
    driver.Show(parent);
    bool outside = true;
    EXPECT_EQ(box.ItemFromPoint(Middle(box.GetItemRect(1)), &outside), 1);
    EXPECT_FALSE(outside);
    // Two rows end well above y = 190, so the point hits neither: the last row is given as the
    // nearest and only the flag tells the difference.
    EXPECT_EQ(box.ItemFromPoint({20, 190}, &outside), 1) << "the nearest row";
    EXPECT_TRUE(outside);
    // Row 20 can reach the top only with enough rows below it to fill the box; there are 42 now.
    for (int i = 0; i < 40; ++i) {
        box.AddString(u"more");
    }
    ASSERT_TRUE(box.SetTopIndex(20));
    EXPECT_EQ(box.GetTopIndex(), 20);
    box.ResetContent();
    EXPECT_EQ(box.GetCount(), 0);
}

TEST_F(HostListBoxTest, OwnerDrawnRowsAreAsHighAsMeasuredAndPaintedWhereTold) {
    SwatchList box(HostListBox::kNotify | HostListBox::kOwnerDrawVariable);
    Place(box, 41);
    for (int i = 0; i < 4; ++i) {
        box.AddString(u"row " + std::u16string(1, static_cast<char16_t>(u'0' + i)));
        // The data follows the index, so that each recorded paint can be matched to its row below.
        box.SetItemData(i, 100 + i);
    }
    // Selected before the box is first shown, so the paints recorded from then on can carry the
    // state.
    box.SetCurSel(2);
    driver.Show(parent);
    const QImage grab = driver.Grab(box);
    for (int i = 0; i < 4; ++i) {
        const HostRect r = box.GetItemRect(i);
        EXPECT_EQ(r.Height(), 12 + 6 * i) << i;
        EXPECT_EQ(box.GetItemHeight(i), 12 + 6 * i) << i;
        const XpColorRef c = SwatchList::ColourOf(i);
        // Sampled just below the top edge and in the last pixel line, as bottom itself is outside
        // the rectangle. A row painted too short, or covered by its neighbour, shows the wrong
        // colour at one of the two.
        EXPECT_EQ(grab.pixelColor(r.left + 3, r.top + 1),
                  QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF))
            << i;
        EXPECT_EQ(grab.pixelColor(r.left + 3, r.bottom - 1),
                  QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF))
            << i;
    }
    // Without a recorded paint the loop below would check nothing and still pass.
    ASSERT_FALSE(box.drawn.empty());
    bool sawSelected = false;
    for (const HostListBoxDrawItem& item : box.drawn) {
        EXPECT_EQ(item.data, 100 + item.index);
        EXPECT_EQ(item.text, box.GetText(item.index));
        EXPECT_EQ(item.rect, box.GetItemRect(item.index));
        if (item.index == 2) {
            // One paint of row 2 as selected is enough, while the other rows may not be painted as
            // selected even once.
            sawSelected = sawSelected || (item.state & HostOwnerDraw::kSelected) != 0;
        } else {
            EXPECT_EQ(item.state & HostOwnerDraw::kSelected, 0u) << item.index;
        }
    }
    EXPECT_TRUE(sawSelected);
    // A fixed box asks once and every row takes it.
    SwatchList fixed(HostListBox::kOwnerDrawFixed);
    Place(fixed, 42);
    fixed.AddString(u"a");
    fixed.AddString(u"b");
    // 12 is the measure of index 0; had row 1 been measured for itself it would be 18.
    EXPECT_EQ(fixed.GetItemRect(1).Height(), 12);
    // Set through row 0, the height holds for row 1 as well, because a fixed box has one height
    // for all its rows.
    ASSERT_TRUE(fixed.SetItemHeight(0, 20));
    EXPECT_EQ(fixed.GetItemRect(1).Height(), 20);
}

TEST_F(HostListBoxTest, TheParentHearsTheUsersSelectionAndDoubleClickWithNotifyOnly) {
    for (const bool notify : {true, false}) {
        HostListBox box(notify ? HostListBox::kNotify : 0);
        Place(box, 43);
        box.AddString(u"one");
        box.AddString(u"two");
        driver.Show(parent);
        // Dropped here so that only what follows counts, the program's own selection included.
        heard.clear();
        box.SetCurSel(0);  // the program's: no word
        const HostPoint second = Middle(box.GetItemRect(1));
        // The four steps are a double click as the mouse delivers it. The first press moves the
        // selection from row 0 to row 1, which is the one kSelChange; the double click finds row 1
        // selected already and adds only kListDoubleClick.
        driver.Press(box, HostMouseButton::Left, second);
        driver.Release(box, HostMouseButton::Left, second);
        driver.DoubleClick(box, HostMouseButton::Left, second);
        driver.Release(box, HostMouseButton::Left, second);
        EXPECT_EQ(box.GetCurSel(), 1);
        const std::vector<std::pair<uint32_t, HostNotifyCode>> expected =
            notify
                ? std::vector<std::pair<uint32_t, HostNotifyCode>>{{43, HostNotify::kSelChange},
                                                                   {43,
                                                                    HostNotify::kListDoubleClick}}
                : std::vector<std::pair<uint32_t, HostNotifyCode>>{};
        EXPECT_EQ(heard, expected) << notify;
        // The next round puts a box with the same id on the same parent, so this one has to be
        // gone first.
        box.Destroy();
    }
}

TEST_F(HostListBoxTest, TheTemplateKindListMakesAListBox) {
    HostDialogControl control;
    control.kind = "list";
    const std::unique_ptr<HostWindow> made = HostMakeTemplateControl(control);
    EXPECT_NE(dynamic_cast<HostListBox*>(made.get()), nullptr);
}

TEST_F(HostListBoxTest, RowsOfOneHeightShowWholeUnlessTheBoxAsksForAnyHeight) {
    struct Case {
        uint32_t style;
        int rowHeight;  // owner-drawn fixed: set; 0 the font's
        bool whole;
    } const cases[] = {
        {HostListBox::kNotify, 0, true},
        {HostListBox::kNotify | HostListBox::kNoIntegralHeight, 0, false},
        {HostListBox::kOwnerDrawFixed, 23, true},
        {HostListBox::kOwnerDrawFixed | HostListBox::kNoIntegralHeight, 23, false},
        {HostListBox::kOwnerDrawVariable, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        SwatchList box(c.style);
        Place(box, 43);
        // At 23 pixels a row, 30 rows take 690, far more than any height asked for, so it is the
        // box and not the rows that sets the limit.
        for (int i = 0; i < 30; ++i) {
            box.AddString(u"row");
        }
        if (c.rowHeight > 0) {
            ASSERT_TRUE(box.SetItemHeight(0, c.rowHeight));
        }
        for (const int asked : {200, 157, 131}) {
            // Each height is asked for afresh and does not build on what the last one was rounded
            // to.
            box.Move({10, 10, 210, 10 + asked});
            driver.Pump();
            const int row = box.GetItemRect(0).Height();
            const int frame = box.GetItemRect(0).top;  // the rows start inside the frame
            const int height = box.GetClientRect().Height();
            // Takes the frame to be as thick at the bottom as at the top.
            const int rows = height - 2 * frame;
            if (c.whole) {
                // The rows' space divides evenly, less than one row is given up, and the box never
                // grows past what was asked. With a 1-pixel frame and rows of 23, 200 leaves 198,
                // room for 8 rows, so the height becomes 184 + 2 = 186, which is above 200 - 23 =
                // 177.
                EXPECT_EQ(rows % row, 0) << asked;
                EXPECT_GT(height, asked - row) << asked;
                EXPECT_LE(height, asked);
            } else {
                // Rows of varying height have no common step to round to, so that box keeps the
                // height asked for, as one with kNoIntegralHeight does.
                EXPECT_EQ(height, asked);
            }
        }
    }
}

TEST_F(HostListBoxTest, OwnerDrawnRowsKeepTheirTextsOnlyWithHasStrings) {
    struct Case {
        uint32_t style;
        bool texts;
    } const cases[] = {
        {HostListBox::kNotify, true},  // a box that paints no rows itself always keeps them
        {HostListBox::kOwnerDrawFixed, false},
        {HostListBox::kOwnerDrawFixed | HostListBox::kHasStrings, true},
        {HostListBox::kOwnerDrawVariable, false},
        {HostListBox::kOwnerDrawVariable | HostListBox::kHasStrings, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        SwatchList box(c.style);
        Place(box, 44);
        // The row is added and gets its index even where the text is not kept.
        ASSERT_EQ(box.AddString(u"General"), 0);
        ASSERT_TRUE(box.SetItemData(0, 71));
        driver.Show(parent);
        EXPECT_EQ(box.GetText(0), c.texts ? u"General" : u"");
        EXPECT_EQ(box.GetItemData(0), 71);
        // Empty for the box that paints its rows itself, so this loop checks only owner-drawn
        // ones; the test after it makes sure those did paint.
        for (const HostListBoxDrawItem& item : box.drawn) {
            EXPECT_EQ(item.text, c.texts ? u"General" : u"");
            EXPECT_EQ(item.data, 71);
        }
        if (c.style & (HostListBox::kOwnerDrawFixed | HostListBox::kOwnerDrawVariable)) {
            EXPECT_FALSE(box.drawn.empty());
        }
    }
}

}  // namespace
