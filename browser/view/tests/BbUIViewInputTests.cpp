/*
 * Runs the input slots of a view directly, without a window, and checks the answer each gives and
 * the selection it leaves. Most of the behaviour is written as a table of cases: a case names the
 * view kind, the objects selected beforehand and a list of steps, and one parameterised test plays
 * the steps in order on a fresh view of twelve pictures. The steps of a case share that view, so
 * the focus, selection base and pressed state left by one step are the input of the next. Separate
 * tests cover the grid the table relies on, the hover marks, refused keys, a view without a style,
 * and an arranger that narrows the view kind.
 */
#include "browser/view/BbUIView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/core/BbBrowserManager.h"
#include "browser/core/browsers/BbBrowser.h"
#include "browser/view/BbUIArrangerTile.h"
#include "browser/view/tests/BbSuiteApplicationTest.h"
#include "browser/view/tests/BbUIStyleTestSupport.h"
#include "browser/view/tests/BbViewTestSupport.h"

namespace {

using bbviewtest::NotificationLog;
using bbviewtest::TestView;

constexpr uint32_t kCtrl = BbUIInputFlag::kCtrl;
constexpr uint32_t kShift = BbUIInputFlag::kShift;
constexpr int kEmpty = -1;     // a point below the grid, on no object
constexpr int kOutside = -2;   // the point (-1, -1): the pointer left the window
constexpr int kNoCheck = -99;  // the step's answer is not checked

// One input of a scripted case: the slot, the object pressed (its centre plus an offset) or
// empty space, the input flags, the answer expected and the selection after it ("" none, "-"
// not checked).
struct Step {
    enum Slot { kDown, kUp, kMove, kDouble, kRight, kKey } slot;
    int target = kEmpty;
    int dx = 0;
    int dy = 0;
    uint32_t flags = 0;
    int expect = kNoCheck;  // the action, or for keys 1 handled / 0 not
    // The indices must stand in ascending order with one space between them, since the text is
    // compared as a whole with what Selected() builds.
    const char* selected = "-";
    int key = 0;
};

struct Case {
    const char* name;
    uint32_t kind;
    const char* before;  // selected before the first step
    std::vector<Step> steps;
    int commands = -1;  // 31001 posts expected over the whole case, -1 not checked
};

// The press must answer action 0, and this is checked on each step built here.
Step Down(int target, uint32_t flags, const char* selected, int dx = 0) {
    return {Step::kDown, target, dx, 0, flags, 0, selected};
}
Step Up(int target, uint32_t flags, const char* selected) {
    return {Step::kUp, target, 0, 0, flags, 0, selected};
}
// The offset is added to the centre of the target. After a press on the same centre it is
// therefore the distance dragged, which the 4 and 5 pixel cases depend on.
Step Move(int target, int dx, int dy, uint32_t flags, int action, const char* selected = "-") {
    return {Step::kMove, target, dx, dy, flags, action, selected};
}
// The answer of the key is not compared, and kEmpty merely fills the target, as a key has no
// point.
Step Key(int key, uint32_t flags, const char* selected) {
    return {Step::kKey, kEmpty, 0, 0, flags, kNoCheck, selected, key};
}

constexpr uint32_t kMulti = BbUIViewKind::kContentsPane;    // 0xFE
constexpr uint32_t kSingle = BbUIViewKind::kThumbnailList;  // 0x361

// Objects 0-11 stand in a grid of 4 columns and 3 rows.
const std::vector<Case>& Cases() {
    // Built once, on the first call. The tests are instantiated with indices into this table, so a
    // new case needs no other change. The expected texts follow from the four columns: Down from 6
    // gives 10, and Shift with Down from 2 reaches 6 and selects the range 2 to 6. In the Shift
    // case the base stays at 1 after the first range, so a second Shift press on 3 shrinks 1 to 6
    // down to 1 to 3.
    static const std::vector<Case> cases = {
        {"a plain press on a selected object keeps the group until the release",
         kMulti,
         "1 2 5",
         {Down(2, 0, "1 2 5"), Up(2, 0, "2")}},
        {"a plain press on a selected object and a drag keeps the group",
         kMulti,
         "1 2 5",
         {Down(2, 0, "1 2 5"), Move(2, 5, 0, 0, BbUIInputResult::kStartDrag, "1 2 5")}},
        {"Shift selects the range from the selection base in child order",
         kMulti,
         "",
         {Down(1, 0, "1"), Up(1, 0, "1"), Down(6, kShift, "1 2 3 4 5 6"), Up(6, kShift, "-"),
          Down(3, kShift, "1 2 3")}},
        {"Ctrl toggles an object on the release",
         kMulti,
         "1",
         {Down(4, kCtrl, "1"), Up(4, kCtrl, "1 4"), Down(1, kCtrl, "1 4"), Up(1, kCtrl, "4")}},
        {"Ctrl with a drag selects the object and never deselects it",
         kMulti,
         "1",
         {Down(4, kCtrl, "1"), Move(4, 0, 5, kCtrl, BbUIInputResult::kStartDrag, "1 4")}},
        {"a move of 4 pixels starts no drag, 5 pixels does",
         kMulti,
         "",
         {Down(3, 0, "3"), Move(3, 4, -4, 0, BbUIInputResult::kNothing),
          Move(3, -5, 0, 0, BbUIInputResult::kStartDrag, "3")}},
        {"a press on empty space clears the selection",
         kMulti,
         "1 7",
         {Down(kEmpty, 0, ""), Up(kEmpty, 0, "")}},
        {"the band toggles the objects it enters and leaves",
         kMulti,
         "9",
         // Ctrl keeps the selection at the press; the band then covers the bottom row from
         // below, which turns 9 off and the others on, and leaving gives the old state back.
         {Down(kEmpty, kCtrl, "9"), Move(8, 0, 0, kCtrl, BbUIInputResult::kConsumed, "8 10 11"),
          Move(kEmpty, 0, 0, kCtrl, BbUIInputResult::kConsumed, "9"), Up(kEmpty, kCtrl, "9")}},
        {"arrows move the focus and keep its column",
         kMulti,
         "",
         {Down(6, 0, "6"), Up(6, 0, "6"), Key(BbUIKey::kDown, 0, "10"), Key(BbUIKey::kUp, 0, "6"),
          Key(BbUIKey::kUp, 0, "2"), Key(BbUIKey::kRight, 0, "3"), Key(BbUIKey::kLeft, 0, "2"),
          Key(BbUIKey::kDown, kShift, "2 3 4 5 6"), Key(BbUIKey::kEnd, 0, "11"),
          Key(BbUIKey::kHome, 0, "0")}},
        {"the first arrow without a focus takes the first visible object",
         kMulti,
         "",
         {Key(BbUIKey::kRight, 0, "0")}},
        {"a double click posts the object's command once",
         kMulti,
         "",
         {Down(5, 0, "5"), Up(5, 0, "5"), {Step::kDouble, 5, 0, 0, 0, 0, "5"}, Up(5, 0, "5")},
         1},
        {"a right press on an unselected object selects only it",
         kMulti,
         "1 2",
         {{Step::kRight, 7, 0, 0, 0, BbUIInputResult::kObjectMenu, "7"}}},
        {"a right press on a selected object keeps the group",
         kMulti,
         "1 2",
         {{Step::kRight, 2, 0, 0, 0, BbUIInputResult::kObjectMenu, "1 2"}}},
        {"a right press on empty space clears the selection",
         kMulti,
         "1 2",
         {{Step::kRight, kEmpty, 0, 0, 0, BbUIInputResult::kViewMenu, ""}}},
        {"a single-selection view ignores Shift and Ctrl",
         kSingle,
         "",
         {Down(1, 0, "1"), Up(1, 0, "1"), Down(5, kShift, "5"), Up(5, kShift, "5"),
          Down(7, kCtrl, "7"), Up(7, kCtrl, "7"), Key(BbUIKey::kLeft, kShift, "6")}},
        {"a single-selection view answers a right press with nothing",
         kSingle,
         "1",
         {{Step::kRight, 3, 0, 0, 0, BbUIInputResult::kNothing, "1"}}},
    };
    return cases;
}

// The parameter is an index into Cases(). The TEST_F tests share this fixture but have no
// parameter, so they must not call GetParam().
class ViewInputTest : public bbviewtest::SuiteApplicationTest<::testing::TestWithParam<size_t>> {
  protected:
    void TearDown() override {
        // The browser is made by Make and not in SetUp, so a test that ends before Make has
        // nothing to remove.
        if (browser_) {
            FfGetApplication()->GetBrowserManager()->RemoveBrowser(browser_.get());
        }
    }

    // Must run before Object, PointOf or Selected, which read the objects of view_. The contents
    // are set before Arrange, because the arrangement is what gives the objects the rectangles
    // that the points are taken from.
    void Make(uint32_t kind) {
        browser_ = FfGetApplication()->GetBrowserManager()->CreateBrowser();
        view_ = XfMakeSharedView<TestView>(kind);
        browser_->SetView(view_);
        view_->SetContents(bbstyletest::Pictures(12));
        XpRect contents;
        XpRect scroll;
        // The width yields the four columns, and the size also keeps the empty point (520, 470)
        // inside the view.
        const XpRect view(0, 0, 530, 500);
        view_->Arrange(view, view, contents, scroll, nullptr);
        view_->OnTick(view);  // the visible set and the view rectangle
    }
    BbUIObject& Object(int index) const { return bbstyletest::Child(*view_->GetStyle(), index); }
    XpPoint PointOf(int target) const {
        // The two negative targets are handled first, as they are no child indices and must not
        // reach Object().
        if (target == kOutside) {
            return XpPoint(-1, -1);
        }
        if (target == kEmpty) {
            return XpPoint(520, 470);
        }
        const XpRect& r = Object(target).GetRect();
        return XpPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Lists the selected objects by ascending index, for example "1 2 5", and gives an empty text
    // for none. The 12 must match the number of pictures set in Make.
    std::string Selected() const {
        std::string text;
        for (int i = 0; i < 12; ++i) {
            if (Object(i).IsSelected()) {
                text += (text.empty() ? "" : " ") + std::to_string(i);
            }
        }
        return text;
    }

    XpSharedPtr<BbBrowser> browser_;
    XpSharedPtr<TestView> view_;
};

// Guards the layout that the scripted cases take for granted. If the picture size or spacing
// changes, this test tells a moved grid from a change in the input handling.
TEST_F(ViewInputTest, TheGridStandsInFourColumnsAndThreeRows) {
    Make(kMulti);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        // Each object is compared with the head of its column and of its row: object 6 must share
        // its left with object 2 and its top with object 4.
        EXPECT_EQ(Object(i).GetRect().left, Object(i % 4).GetRect().left);
        EXPECT_EQ(Object(i).GetRect().top, Object(4 * (i / 4)).GetRect().top);
        EXPECT_LT(Object(i).GetRect().bottom, PointOf(kEmpty).y);
    }
    // Without these two checks, twelve objects lying on one spot would pass the loop above.
    EXPECT_LT(Object(0).GetRect().left, Object(1).GetRect().left);
    EXPECT_LT(Object(0).GetRect().top, Object(4).GetRect().top);
}

TEST_P(ViewInputTest, ScriptedInput) {
    const Case& c = Cases()[GetParam()];
    SCOPED_TRACE(c.name);
    Make(c.kind);
    NotificationLog log;
    std::string before = c.before;
    // Reads the indices from a text such as "1 2 5". At the last number find returns npos: substr
    // then takes the rest, and the position is set to the size, because npos + 1 would wrap to 0
    // and start over. An empty text skips the loop.
    for (size_t at = 0; at < before.size();) {
        const size_t end = before.find(' ', at);
        // Selected directly rather than by a press, so the case starts without an earlier click.
        Object(std::stoi(before.substr(at, end - at))).SetSelected(true);
        at = end == std::string::npos ? before.size() : end + 1;
    }
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        SCOPED_TRACE(testing::Message() << "step " << i);
        XpPoint point = PointOf(step.target);
        point.x += step.dx;
        point.y += step.dy;
        // A copy, so nothing a slot does with its flags can reach the shared table.
        uint32_t flags = step.flags;
        BbUIInputResult result;
        switch (step.slot) {
            case Step::kDown:
                result = view_->OnLButtonDown(flags, point);
                break;
            case Step::kUp:
                result = view_->OnLButtonUp(flags, point);
                break;
            case Step::kMove:
                result = view_->OnMouseMove(flags, point);
                break;
            case Step::kDouble:
                result = view_->OnLButtonDblClk(flags, point);
                break;
            case Step::kRight:
                result = view_->OnRButtonDown(flags, point);
                break;
            case Step::kKey:
                (void)view_->OnKeyDown(flags, step.key);
                break;
        }
        if (step.expect != kNoCheck) {
            EXPECT_EQ(result.action, step.expect);
        }
        if (step.expect == BbUIInputResult::kStartDrag ||
            step.expect == BbUIInputResult::kObjectMenu) {
            // Compares addresses: the answer must carry the very object of the step. A move
            // expected to start a drag must therefore name the object that was pressed.
            EXPECT_EQ(result.object.get(), &Object(step.target));
        }
        // An empty text is a real expectation, that nothing is selected; "-" skips the check.
        if (std::string(step.selected) != "-") {
            EXPECT_EQ(Selected(), step.selected);
        }
    }
    // The log is read once after the last step, so the count covers the whole case. The double
    // click case expects 1 over two presses and two releases, which shows that the release after
    // the double click posts no second command.
    if (c.commands >= 0) {
        EXPECT_EQ(bbviewtest::Count(NotificationLog::Ids(log.Drain()), kBbUICommandContentsClicked),
                  c.commands);
    }
}

// The range excludes its end, so the last index is size() - 1.
INSTANTIATE_TEST_SUITE_P(Cases, ViewInputTest, ::testing::Range<size_t>(0, Cases().size()));

TEST_F(ViewInputTest, HoverMarksFollowThePointerAndLeaveWithIt) {
    Make(kMulti);
    uint32_t none = 0;
    (void)view_->OnMouseMove(none, PointOf(3));
    EXPECT_TRUE(Object(3).TestFlags(BbUIFlag::kHot));
    (void)view_->OnMouseMove(none, PointOf(4));
    EXPECT_FALSE(Object(3).TestFlags(BbUIFlag::kHot));
    EXPECT_TRUE(Object(4).TestFlags(BbUIFlag::kHot));
    (void)view_->OnMouseMove(none, PointOf(kOutside));
    // Every object is checked, not just 4, so a mark left behind on an earlier one is found too.
    for (int i = 0; i < 12; ++i) {
        EXPECT_FALSE(Object(i).TestFlags(BbUIFlag::kHot)) << i;
    }
}

TEST_F(ViewInputTest, KeysOutsideTheTableAndWithoutAStyleDoNothing) {
    Make(kMulti);
    const uint32_t none = 0;
    // Enter counts as handled even with nothing selected, while the other three are refused; none
    // of the four may select an object.
    EXPECT_TRUE(view_->OnKeyDown(none, BbUIKey::kEnter));
    EXPECT_FALSE(view_->OnKeyDown(none, BbUIKey::kEscape));
    EXPECT_FALSE(view_->OnKeyDown(none, 10));
    EXPECT_FALSE(view_->OnKeyDown(none, 40));
    EXPECT_EQ(Selected(), "");
    // This view was given no style, so the slots have no objects to look at and must still answer.
    const auto bare = XfMakeSharedView<BbUIView>();
    uint32_t flags = 0;
    EXPECT_EQ(bare->OnLButtonDown(flags, XpPoint(5, 5)).action, BbUIInputResult::kNothing);
    EXPECT_EQ(bare->OnPointerReserved(flags, XpPoint(5, 5)).action, BbUIInputResult::kNothing);
    EXPECT_FALSE(bare->OnKeyDown(flags, BbUIKey::kDown));
}

// A grid whose arranger takes multiple selection away, as the calendar's year and month levels
// do: the view's kind is read through it.
class SingleSelectArranger : public BbUIArrangerTile {
  public:
    using BbUIArrangerTile::BbUIArrangerTile;
    int32_t FilterViewMode(int32_t mode) const override {
        // Clears the multiple selection bits and passes the others on, so dragging objects stays
        // possible.
        return mode & ~static_cast<int32_t>(BbUIViewKind::kMultiSelect);
    }
};

class SingleSelectStyle : public BbUIStyleThumbnail {
  public:
    SingleSelectStyle() : BbUIStyleThumbnail(BbUIListMode::kGrid), arranger_(this) {
        // The base gets the address of a member, so this is done in the body, when arranger_ has
        // been constructed. The style owns the arranger.
        SetArranger(&arranger_);
    }

  private:
    SingleSelectArranger arranger_;
};

class FilteredKindView : public BbUIView {
  public:
    FilteredKindView() {
        // Asks for the kind that includes multiple selection, so its absence in the test can come
        // from the arranger alone.
        SetViewKind(BbUIViewKind::kContentsPane);
        AddStyle(std::make_unique<SingleSelectStyle>(), true);
    }
};

TEST_F(ViewInputTest, TheArrangerFiltersTheViewKind) {
    Make(kMulti);
    // The counter-check: the same kind under the ordinary arranger keeps multiple selection.
    EXPECT_NE(view_->TestViewKind(BbUIViewKind::kMultiSelect), 0u);
    const auto filtered = XfMakeSharedView<FilteredKindView>();
    browser_->SetView(filtered);
    // Object, PointOf and Selected go through view_ and are of no use from here on, hence the
    // local centre below.
    view_ = XpSharedPtr<TestView>();
    filtered->SetContents(bbstyletest::Pictures(12));
    XpRect contents;
    XpRect scroll;
    const XpRect rect(0, 0, 530, 500);
    filtered->Arrange(rect, rect, contents, scroll, nullptr);
    EXPECT_EQ(filtered->TestViewKind(BbUIViewKind::kMultiSelect), 0u);
    EXPECT_NE(filtered->TestViewKind(BbUIViewKind::kDragsObjects), 0u);
    // Shift no longer makes a range.
    BbUIStyle& style = *filtered->GetStyle();
    const auto centre = [&](int i) {
        const XpRect& r = bbstyletest::Child(style, i).GetRect();
        return XpPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    uint32_t none = 0;
    uint32_t shift = kShift;
    (void)filtered->OnLButtonDown(none, centre(1));
    (void)filtered->OnLButtonUp(none, centre(1));
    (void)filtered->OnLButtonDown(shift, centre(5));
    (void)filtered->OnLButtonUp(shift, centre(5));
    BbContentsVector selection;
    ASSERT_TRUE(filtered->GetSelection(selection));
    // With multiple selection the Shift press would have selected objects 1 to 5; here it replaces
    // 1 with 5, as a plain press does.
    ASSERT_EQ(selection.size(), 1u);
    EXPECT_EQ(selection[0]->GetContentId(), 6);  // object 5 shows the sixth picture
}

}  // namespace
