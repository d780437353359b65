// What controls tell their parent, in order, on the offscreen platform: the focus coming to and
// leaving an edit and an edit combo, a combo's list opened, chosen from with Enter and closed,
// the focus handed from an edit to a slider (the slider knows where it came from), and a
// window that paints nothing while its redraw is off, and a combo's rows with their pictures and
// indents.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QListView>

#include <algorithm>
#include <memory>
#include <vector>

#include "host/ui/HostImageList.h"

#include "host/ui/HostControls.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostUiTestWindows.h"

namespace {

struct Notice {
    uint32_t id;
    HostNotifyCode code;
    bool operator==(const Notice&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Notice& n) {
    return os << "{" << n.id << ", " << n.code << "}";
}

// A slider that notes the window the focus came from.
class FocusTakingSlider final : public HostSlider {
  public:
    HostWindowHandle cameFrom;

  protected:
    void OnSetFocus() override { cameFrom = GetPreviousFocus(); }
};

class HostControlNoticesTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(parent.CreateTop({100, 100, 500, 400}));
        parent.command = [this](uint32_t id, HostNotifyCode code, HostWindow*) {
            heard.push_back({id, code});
        };
    }
    template <class T>
    void Place(T& control, const HostRect& rect, uint32_t id) {
        HostCreateParams p;
        p.parent = &parent;
        p.rect = rect;
        p.controlId = id;
        p.style = HostStyle::kChild | HostStyle::kVisible | HostStyle::kTabStop;
        ASSERT_TRUE(control.Create(p));
    }

    uitest::RecordingWindow parent;
    std::vector<Notice> heard;
    HostTestDriver driver;
};

TEST_F(HostControlNoticesTest, FocusComingAndGoingIsHeardFromEditsAndEditCombos) {
    HostEdit edit;
    HostComboBox combo(HostComboBox::Kind::Edit);
    HostButton button;
    Place(edit, {10, 10, 200, 32}, 10);
    Place(combo, {10, 40, 200, 62}, 11);
    Place(button, {10, 70, 100, 93}, 12);
    driver.Show(parent);
    button.SetFocus();
    driver.Pump();
    heard.clear();
    edit.SetFocus();
    driver.Pump();
    combo.SetFocus();
    driver.Pump();
    button.SetFocus();
    driver.Pump();
    const std::vector<Notice> expected = {
        {10, HostNotify::kSetFocus},
        {10, HostNotify::kKillFocus},
        {11, HostNotify::kComboSetFocus},
        {11, HostNotify::kComboKillFocus},
    };
    EXPECT_EQ(heard, expected);
}

TEST_F(HostControlNoticesTest, AComboListOpenedAndChosenFromWithEnterTellsEachStep) {
    HostComboBox combo(HostComboBox::Kind::List);
    Place(combo, {10, 40, 200, 62}, 11);
    for (const char16_t* text : {u"Day", u"Month", u"Year"}) {
        combo.AddString(text);
    }
    combo.SetCurSel(0);
    driver.Show(parent);
    combo.SetFocus();
    driver.Pump();
    heard.clear();
    driver.Key(parent, HostKey::Down, HostModifiers(HostModifiers::kAlt));
    driver.Pump();
    ASSERT_TRUE(combo.IsDroppedDown());
    driver.Key(parent, HostKey::Down);
    driver.Key(parent, HostKey::Return);
    driver.Pump();
    EXPECT_FALSE(combo.IsDroppedDown());
    EXPECT_EQ(combo.GetCurSel(), 1);
    // The list's own focus never reaches the parent as the combo's.
    const std::vector<Notice> expected = {
        {11, HostNotify::kDropDown},
        {11, HostNotify::kCloseUp},
        {11, HostNotify::kSelEndOk},
        {11, HostNotify::kSelChange},
    };
    EXPECT_EQ(heard, expected);
}

TEST_F(HostControlNoticesTest, TabFromAnEditToASliderNamesTheEditAsThePreviousFocus) {
    HostEdit edit;
    FocusTakingSlider slider;
    Place(edit, {10, 10, 200, 32}, 10);
    Place(slider, {10, 40, 200, 62}, 13);
    driver.Show(parent);
    edit.SetFocus();
    driver.Pump();
    driver.Key(parent, HostKey::Tab);
    driver.Pump();
    EXPECT_EQ(HostWindow::GetFocus(), slider.Handle());
    EXPECT_EQ(slider.cameFrom, edit.Handle());
}

TEST_F(HostControlNoticesTest, NothingPaintsWhileRedrawIsOffThenTheWindowPaintsOnce) {
    uitest::RecordingWindow view;
    ASSERT_TRUE(view.CreateChild(parent, {0, 0, 200, 200}, 20));
    driver.Show(parent);
    view.SetRedraw(false);
    const int before = view.paints;
    for (int i = 0; i < 3; ++i) {
        view.Invalidate();
        driver.Pump();
    }
    EXPECT_EQ(view.paints, before);
    view.SetRedraw(true);
    driver.Pump();
    EXPECT_EQ(view.paints, before + 1);
}

// Adds a 16 x 16 cell of one colour, with `corner` only its top left 4 x 4 pixels (an overlay
// mark); its index.
int AddCell(HostImageList& list, XpColorRef colour, bool corner = false) {
    XpPixmapBgra32 cell;
    EXPECT_EQ(cell.Create(16, 16), kXpOk);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            uint8_t* px = cell.GetPlane(0)->Row(y) + x * 4;
            const bool inside = !corner || (x < 4 && y < 4);
            px[0] = static_cast<uint8_t>(colour >> 16);
            px[1] = static_cast<uint8_t>(colour >> 8);
            px[2] = static_cast<uint8_t>(colour);
            px[3] = inside ? 255 : 0;
        }
    }
    return list.Add(cell, 0, 0);
}

TEST_F(HostControlNoticesTest, AComboShowsItsRowsPicturesAndIndents) {
    auto cells = std::make_shared<HostImageList>(16, 16);
    ASSERT_EQ(AddCell(*cells, 0x0000FF), 0);        // red
    ASSERT_EQ(AddCell(*cells, 0x00FF00), 1);        // green
    ASSERT_EQ(AddCell(*cells, 0x000000, true), 2);  // a black corner
    ASSERT_TRUE(cells->SetOverlayImage(2, 1));
    HostComboBox combo(HostComboBox::Kind::List);
    Place(combo, {10, 40, 200, 62}, 11);
    combo.SetImageList(cells);
    // Each row's picture red, green when selected; the third with overlay 1 on it.
    struct Row {
        const char16_t* text;
        int overlay;
        int indent;
        bool red;    // the normal picture shows
        bool green;  // the selected picture shows
        bool black;  // the overlay shows
    } const rows[] = {
        {u"Pictures", 0, 0, false, true, false},  // the current row, shown selected in the list
        {u"2024", 0, 2, true, false, false},
        {u"Marked", 1, 0, true, false, true},
    };
    for (int i = 0; i < 3; ++i) {
        combo.AddString(rows[i].text);
        ASSERT_TRUE(combo.SetItemImage(i, 0, 1, rows[i].overlay));
        ASSERT_TRUE(combo.SetItemIndent(i, rows[i].indent));
    }
    EXPECT_FALSE(combo.SetItemIndent(5, 1));
    EXPECT_FALSE(combo.SetItemImage(5, 0, 1, 0));
    combo.SetCurSel(0);
    driver.Show(parent);
    combo.ShowDropDown(true);
    driver.Pump();
    ASSERT_TRUE(combo.IsDroppedDown());
    auto* view = static_cast<QComboBox*>(combo.OuterWidget())->view();
    const QImage list = view->viewport()->grab().toImage();
    // The first column holding the colour in a row, or -1.
    auto first = [&](int row, const QColor& colour) {
        const QRect r = view->visualRect(view->model()->index(row, 0));
        for (int x = 0; x < list.width(); ++x) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                if (list.pixelColor(x, y) == colour) {
                    return x;
                }
            }
        }
        return -1;
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(first(i, QColor(255, 0, 0)) >= 0, rows[i].red);
        EXPECT_EQ(first(i, QColor(0, 255, 0)) >= 0, rows[i].green);
        const int picture = std::max(first(i, QColor(255, 0, 0)), first(i, QColor(0, 255, 0)));
        const int black = first(i, QColor(0, 0, 0));
        EXPECT_EQ(black >= 0 && black < picture + 4, rows[i].black) << "text lies further right";
    }
    // The second row's picture stands two steps further in than the third's.
    EXPECT_EQ(first(1, QColor(255, 0, 0)) - first(2, QColor(255, 0, 0)),
              2 * HostComboBox::kIndentStep);
    combo.ShowDropDown(false);
}

}  // namespace
