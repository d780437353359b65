// The UI object tree and its visitors: flag arithmetic, the composite's index rules, grouping,
// the visitor slots' forwarding and traversal order, hit tests, the animation step and the
// contents finder. Expected values come from the documented formulas.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/view/BbContentsVisitorFindContents.h"
#include "browser/view/BbUIHitTestVisitor.h"
#include "browser/view/BbUIModifyFlagsVisitor.h"
#include "browser/view/BbUIMoveVisitor.h"
#include "browser/view/BbUIObjectButton.h"
#include "browser/view/BbUIObjectCalendar.h"
#include "browser/view/BbUIObjectCompositeWithGroups.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIObjectTreeNode.h"
#include "browser/view/BbUIObjectVisitor.h"
#include "browser/view/BbUIObjectWidget.h"
#include "browser/view/BbUIOffsetMoveVisitor.h"

namespace {

// Forwards the arguments unchanged, so an rvalue pointer is passed on as an rvalue and a braced or
// converted argument must already have its type at the call.
template <typename T, typename... A>
XpSharedPtr<T> Make(A&&... args) {
    return XpMakeShared<T>(std::forward<A>(args)...);
}

// Builds the plain leaf used by most cases: a contents object with an empty contents pointer,
// because only rectangle, flags and opacity matter here. Just the target rectangle and opacity are
// set. The drawn ones keep their initial values, which the fade case relies on when it expects the
// first pass to reach 30.
XpSharedPtr<BbUIObject> Object(const XpRect& rect, int32_t opacity = 255) {
    XpSharedPtr<BbUIObjectContents> o = Make<BbUIObjectContents>(XpSharedPtr<BbContents>());
    o->SetRect(rect);
    o->SetOpacity(opacity);
    return XpSharedPtr<BbUIObject>(o);
}

// Splits the children into groups of two, recording the specs it was given.
class PairSorter : public IBbUIObjectSorter {
  public:
    // The sorter has no state, so a newly made one is as good as a copy. The list in the composite
    // case is built from a temporary PairSorter that is gone after that declaration.
    std::unique_ptr<IBbUIObjectSorter> Clone() const override {
        return std::make_unique<PairSorter>();
    }
    // Groups by position alone and ignores both sort specs, so the expected groups follow from the
    // child count: five objects give groups starting at 0, 2 and 4. The output is cleared first,
    // so grouping again does not add to earlier groups.
    void Group(BbUIObjectVector& objects, const BbSortSpec&, BbUIObjectVector& groups,
               const BbSortSpec&) override {
        groups.clear();
        for (size_t i = 0; i < objects.size(); i += 2) {
            XpSharedPtr<BbUIObjectGroup> g = Make<BbUIObjectGroup>();
            g->SetFirstIndex(static_cast<int32_t>(i));
            // The last group takes what is left: with five objects and i = 4 the count is min(2,
            // 1) = 1.
            g->SetCount(static_cast<int32_t>(std::min<size_t>(2, objects.size() - i)));
            groups.push_back(XpSharedPtr<BbUIObject>(g));
        }
    }
    // Leaves the order as it is, so child indexes in the test stay the order of insertion.
    int32_t Sort(BbUIObjectVector&, const BbSortSpec&) override { return 0; }
};

// The rows follow ((flags | set) & ~clear) ^ toggle. For flags 0, clear 1 and toggle 1 the clear
// leaves 0 and the toggle then gives 1; in the opposite order the result would be 0.
TEST(UIObject, FlagArithmeticFollowsSetClearToggleInThatOrder) {
    const struct {
        uint32_t flags, set, clear, toggle, want;
        // Tells whether the final word differs from the starting one, not whether a bit was
        // touched on the way: setting and clearing 0x200 on an empty word counts as unchanged.
        bool changed;
    } rows[] = {
        {0x11, 0x10, 0, 0, 0x11, false},  // setting a set bit changes nothing
        {0, 0, 0x1, 0x1, 0x1, true},      // the toggle applies after the clear
        {0x109, 0, 0x1, 0, 0x108, true},  {0x4, 0, 0x4, 0, 0, true},
        {0x0, 0x200, 0x200, 0, 0, false},  // clear wins over set
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.flags << " " << r.set << " " << r.clear);
        XpSharedPtr<BbUIObject> a = Object(XpRect());
        a->SetFlagsWord(r.flags);
        EXPECT_EQ(a->ModifyFlags(r.set, r.clear, r.toggle), r.want);
        // The word is put back so that the second form starts from the row's flags again. Starting
        // from the first call's result, a row such as the plain clear would have nothing left to
        // change.
        a->SetFlagsWord(r.flags);
        EXPECT_EQ(a->ModifyFlagsChanged(r.set, r.clear, r.toggle), r.changed);
        EXPECT_EQ(a->GetFlagsWord(), r.want);
    }
    XpSharedPtr<BbUIObject> a = Object(XpRect());
    a->SetFlagsWord(0x109);
    // Deselecting clears bit 0x1 alone: 0x109 becomes 0x108 and the other bits stay.
    a->SetSelected(false);
    EXPECT_EQ(a->GetFlagsWord(), 0x108u);
    a->SetCommand(31001, 7);
    a->SetFlagsWord(0x10);
    EXPECT_FALSE(a->IsVisible());
    // Reset has to clear the command as well as the flags; id 31001 and parameter 7 were set just
    // above so that the zeros below prove it.
    EXPECT_EQ(a->Reset(), 0);
    EXPECT_EQ(a->GetFlagsWord(), 0u);
    EXPECT_EQ(a->GetCommandId(), 0);
    EXPECT_EQ(a->GetCommandParam(), 0);
}

TEST(UIObject, CompositeIndexRulesAndGroupsOfAnUngroupedComposite) {
    BbUIObjectCompositeWithGroups list{PairSorter()};
    for (int i = 0; i < 5; ++i) {
        // Child i covers the heights from 10i to 10i + 10, so the group bounds expected further
        // down can be read off the child indexes.
        list.AddChild(Object(XpRect(0, i * 10, 10, i * 10 + 10)));
    }
    const XpSharedPtr<BbUIObject> extra = Object(XpRect());
    list.InsertChild(extra, 6);  // past the count plus one: ignored
    EXPECT_EQ(list.GetChildCount(), 5u);
    list.InsertChild(extra, 5);  // at the count: appended
    EXPECT_EQ(list.GetChild(5).get(), extra.get());
    // Removing at an index past the end, and removing an object that is no longer a child, both do
    // nothing. Of the three removals here just the first RemoveChild takes effect, bringing six
    // children back to five.
    list.RemoveChildAt(9);
    list.RemoveChild(extra);
    list.RemoveChild(extra);
    EXPECT_EQ(list.GetChildCount(), 5u);
    {
        XpSharedPtr<BbUIObject> beyond = list.GetChild(5);
        EXPECT_FALSE(beyond);
    }  // an empty pointer is released normally

    EXPECT_FALSE(list.IsGrouped());
    // An ungrouped composite still answers as one group over all its children, so callers can loop
    // over groups without a special case. Index 1 is already past the end and gives an empty
    // pointer.
    EXPECT_EQ(list.GetGroupCount(), 1);
    const XpSharedPtr<BbUIObjectGroup> all = list.GetGroup(0);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->GetFirstIndex(), 0);
    EXPECT_EQ(all->GetCount(), 5);
    EXPECT_EQ(all->GetVisibleCount(), 5);
    EXPECT_TRUE(all->GetTitle().IsEmpty());
    EXPECT_NE(list.GetGroup(0).get(), all.get());  // made on each call
    EXPECT_FALSE(list.GetGroup(1));
    XpRect untouched(1, 2, 3, 4);
    // The single group of an ungrouped composite has no bounds to report, although GetGroup(0)
    // returns an object for it. Callers must look at the result before using the rectangle.
    EXPECT_FALSE(list.GetGroupBounds(0, untouched));

    const BbSortSpec sort{0x10001, true};
    const BbSortSpec group{0x10008, true};
    // Runs PairSorter over the five children: groups of 2, 2 and 1, hence three groups and a last
    // one holding a single child.
    list.GroupChildren(&sort, &group);
    EXPECT_TRUE(list.IsGroupedByKey());
    EXPECT_EQ(list.GetGroupCount(), 3);
    EXPECT_EQ(list.GetGroup(2)->GetCount(), 1);
    // Bounds of a group: the first visible member's rectangle, raised to the last one's; a
    // filtered-out member does not count.
    XpRect bounds;
    // Group 1 covers children 2 and 3, at heights 20 to 30 and 30 to 40, so its bounds run from 20
    // to 40. With child 3 filtered out below, child 2 alone gives 20 to 30.
    ASSERT_TRUE(list.GetGroupBounds(1, bounds));
    EXPECT_EQ(bounds, XpRect(0, 20, 10, 40));
    list.GetChild(3)->SetFlagsWord(BbUIFlag::kFilteredOut);
    ASSERT_TRUE(list.GetGroupBounds(1, bounds));
    EXPECT_EQ(bounds, XpRect(0, 20, 10, 30));

    // A new child belongs to none of the existing groups, so adding one drops the grouping and the
    // composite answers as a single group again.
    list.AddChild(Object(XpRect()));
    EXPECT_FALSE(list.IsGrouped());
    EXPECT_EQ(list.GetGroupCount(), 1);
}

// Records which slot each visit reached and in which order.
class SlotRecorder : public BbUIObjectVisitor {
  public:
    // Four general slots are overridden, so a name recorded here shows where a more specific visit
    // ended up after the base class forwarded it. A specific slot that stopped forwarding would
    // leave its object out of this list.
    std::vector<std::string> seen;
    void VisitButton(BbUIObjectButton*) override { seen.push_back("button"); }
    void VisitContents(BbUIObjectContents*) override { seen.push_back("contents"); }
    void VisitComposite(BbUIObjectComposite*) override { seen.push_back("composite"); }
    void VisitObject(BbUIObject*) override { seen.push_back("object"); }
};

// Builds one tree holding each kind of forwarding and compares the whole visiting sequence, so
// both a wrong slot and a wrong order show up as a difference.
TEST(UIObject, SlotsForwardToTheGeneralOnesAndCompositesVisitInPreOrder) {
    BbUIObjectComposite root;
    XpSharedPtr<BbUIObjectContentsWithMetas> movie =
        Make<BbUIObjectContentsWithMetas>(XpSharedPtr<BbContents>());
    movie->AddMeta(Make<BbUIObjectContentsMeta>(XpSharedPtr<BbContents>(), 0));
    XpSharedPtr<BbUIObjectComposite> inner = Make<BbUIObjectComposite>();
    inner->AddChild(XpSharedPtr<BbUIObject>(Make<BbUIObjectButtonYear>()));
    inner->AddChild(XpSharedPtr<BbUIObject>(Make<BbUIObjectButtonRegisteredFolder>()));
    root.AddChild(XpSharedPtr<BbUIObject>(movie));
    root.AddChild(XpSharedPtr<BbUIObject>(inner));
    root.AddChild(XpSharedPtr<BbUIObject>(Make<BbUIObjectGroup>()));
    root.AddChild(XpSharedPtr<BbUIObject>(Make<BbUIObjectWidget>(7)));
    XpSharedPtr<BbUIObjectTreeNode> node = Make<BbUIObjectTreeNode>();
    node->SetButton(XpSharedPtr<BbUIObject>(Make<BbUIObjectButtonMonth>()));
    node->SetExpandButton(Make<BbUIObjectButtonTreeNodeExpand>(node, XpSharedPtr<XpPixmapBase>(),
                                                               XpSharedPtr<XpPixmapBase>()));
    // This child has neither button nor arrow of its own and so adds a single "composite" to the
    // sequence.
    node->AddChild(XpSharedPtr<BbUIObject>(Make<BbUIObjectTreeNode>()));
    root.AddChild(XpSharedPtr<BbUIObject>(node));
    SlotRecorder recorder;
    root.Accept(recorder);
    // Each composite comes before what it holds. A tree node is followed by its button, then its
    // children, and its expand arrow last. The arrow ends in the object slot, unlike the year and
    // folder buttons, which reach the button slot.
    const std::vector<std::string> want = {
        "composite",                                    // root
        "contents",  "contents",                        // the movie and its scene
        "composite", "button",   "button",              // year and folder buttons reach VisitButton
        "object",    "object",                          // group, widget
        "composite", "button",   "composite", "object"  // tree node, its button, child, arrow
    };
    EXPECT_EQ(recorder.seen, want);
}

TEST(UIObject, GestureCommandsOfEachClass) {
    BbUIObjectGroup group;
    BbUIObjectButtonRegisteredFolder folder;
    BbUIObjectButtonYear year;
    BbUIObjectButtonMonth month;
    BbUIObjectWidget widget(3);
    // A widget keeps a command for the right press, value 1024 in the rows below. The double-click
    // call after it must neither be stored nor disturb this one.
    widget.SetGestureCommand(kBbUIGestureRightPress, 31003, 42);
    widget.SetGestureCommand(kBbUIGestureDoubleClick, 99, 99);  // ignored
    BbUIObjectYear calendarYear(2008);
    calendarYear.SetGestureCommand(kBbUIGestureRightPress, 31004, 5);
    // The group and the folder button answer 1024 with 31012 and the year button answers 4096 with
    // 31011 without being set up. The widget and the calendar year answer with what was set above.
    // A gesture without a command gives 0 for both the id and the parameter.
    const struct {
        const BbUIObject* object;
        int32_t gesture, id, param;
    } rows[] = {
        {&group, 1024, 31012, 0},    {&group, 4096, 0, 0},  {&folder, 1024, 31012, 0},
        {&year, 4096, 31011, 0},     {&year, 1024, 0, 0},   {&month, 4096, 0, 0},
        {&widget, 1024, 31003, 42},  {&widget, 4096, 0, 0}, {&calendarYear, 1024, 31004, 5},
        {&calendarYear, 2048, 0, 0},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.object->GetGestureCommandId(r.gesture), r.id) << r.gesture;
        EXPECT_EQ(r.object->GetGestureCommandParam(r.gesture), r.param) << r.gesture;
    }
    (void)calendarYear.Reset();
    // Reset takes the gesture command away but leaves the months in place, as the child count
    // below shows.
    EXPECT_EQ(calendarYear.GetGestureCommandId(1024), 0);
    // A year holds its twelve months, each its days: February 2008 has 29.
    ASSERT_EQ(calendarYear.GetChildCount(), 12u);
    // Children are indexed from 0, so index 1 is February.
    auto* february = dynamic_cast<BbUIObjectMonth*>(calendarYear.GetChild(1).get());
    ASSERT_NE(february, nullptr);
    EXPECT_EQ(february->GetYear(), 2008);
    EXPECT_EQ(february->GetChildCount(), 29u);
}

TEST(UIObject, HitTestKindsConditionsAndTopMostHit) {
    BbUIObjectComposite root;
    root.SetRect(XpRect(0, 0, 100, 100));
    root.SetOpacity(255);
    const XpSharedPtr<BbUIObject> under = Object(XpRect(0, 0, 50, 50));
    const XpSharedPtr<BbUIObject> over = Object(XpRect(10, 10, 60, 60));
    // Covers the whole root with opacity 0, so it turns up exactly in those contents queries that
    // leave out the opacity bit 0x1000000.
    const XpSharedPtr<BbUIObject> hidden = Object(XpRect(0, 0, 100, 100), 0);
    // Gives this object both the mouse target flag and a click command; no other object here gets
    // either, so the queries that ask for one of them must single it out.
    under->SetFlagsWord(BbUIFlag::kMouseTarget);
    under->SetCommand(31001, 0);
    XpSharedPtr<BbUIObjectContentsMeta> scene =
        Make<BbUIObjectContentsMeta>(XpSharedPtr<BbContents>(), 0);
    scene->SetRect(XpRect(20, 20, 30, 30));
    scene->SetOpacity(255);
    XpSharedPtr<BbUIObjectGroup> group = Make<BbUIObjectGroup>();
    group->SetRect(XpRect(0, 0, 100, 100));
    group->SetOpacity(255);
    XpSharedPtr<BbUIObjectButtonYear> yearButton = Make<BbUIObjectButtonYear>();
    // The opacity is not set here, and the query meant to find this button, 0x40000200, carries no
    // opacity condition.
    yearButton->SetRect(XpRect(0, 0, 100, 100));
    root.AddChild(under);
    root.AddChild(over);
    root.AddChild(hidden);
    root.AddChild(XpSharedPtr<BbUIObject>(scene));
    root.AddChild(XpSharedPtr<BbUIObject>(group));
    root.AddChild(XpSharedPtr<BbUIObject>(yearButton));

    // Runs one query with a new visitor, since hits pile up in a visitor that is used again. Each
    // query also checks that the top hit is the last one found: later siblings lie over earlier
    // ones. The raw pointers stay valid because root and the locals above hold the objects.
    auto hits = [&](uint32_t flags, auto setTest) {
        BbUIHitTestVisitor v;
        v.SetFlags(flags);
        setTest(v);
        root.Accept(v);
        std::vector<BbUIObject*> out;
        for (int i = 0; i < v.GetHitCount(); ++i) {
            out.push_back(v.GetHit(i));
        }
        EXPECT_EQ(v.GetTopHit(), out.empty() ? nullptr : out.back());
        return out;
    };
    auto point = [](int x, int y) {
        // Captures by value because the returned lambda is called after the parameters of the
        // outer one are gone.
        return [=](BbUIHitTestVisitor& v) { v.SetTestPoint({x, y}); };
    };
    auto rect = [](XpRect r) { return [=](BbUIHitTestVisitor& v) { v.SetTestRect(r); }; };
    using Hits = std::vector<BbUIObject*>;
    // The default word: opaque contents, in pre-order, the scene as a contents.
    EXPECT_EQ(hits(0x1000004, point(25, 25)), (Hits{under.get(), over.get(), scene.get()}));
    // The point (5, 5) lies in the first object but left of and above the second, which begins at
    // 10. The transparent one also contains the point and is dropped by the opacity bit.
    EXPECT_EQ(hits(0x1000004, point(5, 5)), (Hits{under.get()}));
    EXPECT_EQ(hits(0x1000004, point(50, 50)), (Hits{over.get()}));  // right edge excluded
    EXPECT_EQ(hits(0x4, point(80, 80)), (Hits{hidden.get()}));      // no opacity condition
    EXPECT_EQ(hits(0x1000001, point(5, 5)), (Hits{group.get()}));   // groups are kind 1 only
    // Kinds add up: 0x2 brings in composites and 0x4 contents, so the root itself is reported,
    // ahead of its child.
    EXPECT_EQ(hits(0x1000006, point(5, 5)), (Hits{&root, under.get()}));
    EXPECT_EQ(hits(0x300ffff, point(25, 25)), (Hits{under.get()}));      // flag 0x100 needed
    EXPECT_EQ(hits(0x900ffff, point(25, 25)), (Hits{under.get()}));      // a click command
    EXPECT_EQ(hits(0x1000ffff, point(5, 5)), (Hits{group.get()}));       // answers gesture 1024
    EXPECT_EQ(hits(0x40000200, point(5, 5)), (Hits{yearButton.get()}));  // answers 4096
    // Without the opacity bit the transparent object joins in. It comes second because it was
    // added after the first.
    EXPECT_EQ(hits(0x4, point(5, 5)), (Hits{under.get(), hidden.get()}));
    // Rectangles: any overlap, or lying wholly inside with 0x4000000.
    EXPECT_EQ(hits(0x1000004, rect(XpRect(45, 45, 55, 55))), (Hits{under.get(), over.get()}));
    // It is the tested rectangle that must lie inside the object: 45 to 55 fits within 10 to 60,
    // but sticks out of 0 to 50.
    EXPECT_EQ(hits(0x5000004, rect(XpRect(45, 45, 55, 55))), (Hits{over.get()}));
    // Without a test a visitor finds nothing; a new test keeps the earlier hits.
    BbUIHitTestVisitor none;
    root.Accept(none);
    EXPECT_EQ(none.GetHitCount(), 0);
    none.SetTestPoint({5, 5});
    root.Accept(none);
    // The same visitor goes on: (5, 5) found the first object, and (55, 55) lies in the second
    // alone, which makes two hits in total.
    none.SetTestPoint({55, 55});
    root.Accept(none);
    EXPECT_EQ(none.GetHitCount(), 2);
}

TEST(UIObject, HalfStepsAndTheSidewaysPace) {
    const struct {
        // The half step is the sign plus half the distance, with negative halves rounded down: 10
        // gives 1 + 5 = 6 and -3 gives -1 - 2 = -3. A distance of -1 gives -2, one more than is
        // needed.
        int32_t d, half;
    } halves[] = {{10, 6}, {3, 2}, {2, 2}, {1, 1}, {0, 0}, {-1, -2}, {-3, -3}, {-10, -6}};
    for (const auto& h : halves) {
        EXPECT_EQ(BbUIMoveVisitor::HalfStep(h.d), h.half) << h.d;
    }
    // dTop -4 moves left and right by sign + d/16; dTop -3 by the half step.
    const struct {
        // The slow sideways pace starts at +3 in one direction but at -4 in the other; -3 still
        // uses the half step. For a distance of 40 the slow pace is 1 + 2 = 3 and the half step 1
        // + 20 = 21.
        int32_t dTop, dLeft, movedLeft;
    } rows[] = {{-4, 40, 1 + 40 / 16}, {-3, 40, 1 + 20}, {3, -40, -1 - 40 / 16}, {2, -40, -1 - 20}};
    for (const auto& r : rows) {
        XpSharedPtr<BbUIObject> o = Object(XpRect(r.dLeft, r.dTop, r.dLeft + 10, r.dTop + 10));
        // Drawing starts at the origin, so the target's left and top are the very distances given
        // in the row. The drawn opacity is set to its target next, so the state reports the
        // rectangle's move and no fade.
        o->SetDrawRect(XpRect(0, 0, 10, 10));
        o->SetDrawOpacity(255);
        BbUIMoveVisitor v;
        o->Accept(v);
        EXPECT_EQ(o->GetDrawRect().left, r.movedLeft) << r.dTop;
        EXPECT_EQ(o->GetDrawRect().top, BbUIMoveVisitor::HalfStep(r.dTop));
        EXPECT_EQ(v.GetState(), BbUIMoveVisitor::kRectMoved);
    }
}

TEST(UIObject, FadeTakesNinePassesAndWidgetCurvesHoldTheirEnd) {
    XpSharedPtr<BbUIObject> o = Object(XpRect());
    std::vector<int32_t> opacities;
    for (;;) {
        // The moving state belongs to one pass, so each pass gets a new visitor. The loop ends
        // with the first pass that changes nothing, which is not recorded.
        BbUIMoveVisitor v;
        o->Accept(v);
        if (!v.IsMoving()) {
            break;
        }
        EXPECT_FALSE(v.IsRectMoving());
        opacities.push_back(o->GetDrawOpacity());
    }
    // Each pass adds 30 until 240; the ninth is held at 255 instead of reaching 270.
    EXPECT_EQ(opacities, (std::vector<int32_t>{30, 60, 90, 120, 150, 180, 210, 240, 255}));

    // A curve of 13 values set back to 0: 13 passes move, then the last value holds.
    BbUIObjectWidget w(1);
    // With left going from 0 to 100, a curve value v puts the drawn left at 100v, cut to a whole
    // number.
    w.SetStartRect(XpRect(0, 0, 10, 10));
    w.SetRect(XpRect(100, 0, 110, 10));
    std::vector<double> curve(13);
    for (int i = 0; i < 13; ++i) {
        curve[static_cast<size_t>(i)] = (i + 1) / 13.0;
    }
    curve[11] = 1.1;  // an overshoot
    w.SetRectCurve(curve.data(), 13);
    // A position equal to the number of values means the curve has run out. Setting a curve leaves
    // it there, so nothing plays until the position is set back.
    EXPECT_EQ(w.GetRectCurvePosition(), 13);
    {
        // Just set, the curve is idle: the last value at once and no movement reported.
        BbUIMoveVisitor v;
        w.Accept(v);
        EXPECT_FALSE(v.IsRectMoving());
        EXPECT_EQ(w.GetDrawRect().left, 100);
    }
    // Going back to 0 is what starts the curve.
    w.SetRectCurvePosition(0);
    int moving = 0;
    // Twenty passes are more than the thirteen values, so the seven left over must report no
    // movement.
    for (int pass = 0; pass < 20; ++pass) {
        BbUIMoveVisitor v;
        w.Accept(v);
        moving += v.IsRectMoving() ? 1 : 0;
        if (pass == 0) {
            // The first value is 1/13, and 100/13 = 7.69 is cut to 7.
            EXPECT_EQ(w.GetDrawRect().left, static_cast<int32_t>(100.0 / 13.0));
        }
        if (pass == 11) {
            // The overshoot is drawn as given: 1.1 puts the left edge at 110, past the target of
            // 100, and the last value brings it back.
            EXPECT_EQ(w.GetDrawRect().left, static_cast<int32_t>(1.1 * 100.0));
        }
    }
    EXPECT_EQ(moving, 13);
    EXPECT_EQ(w.GetDrawRect(), XpRect(100, 0, 110, 10));
}

TEST(UIObject, FlagAndOffsetVisitorsOverATree) {
    BbUIObjectComposite layer;
    for (int i = 0; i < 5; ++i) {
        XpSharedPtr<BbUIObject> o = Object(XpRect(0, 200, 10, 210));
        o->SetDrawRect(XpRect(0, 200, 10, 210));
        // Children 0 to 2 start out selected, so selecting all five changes just two. The visitor
        // counts changes, not visits.
        o->SetSelected(i < 3);
        layer.AddChild(o);
    }
    BbUIModifyFlagsVisitor select(BbUIFlag::kSelected, 0, 0);
    for (uint32_t i = 0; i < 5; ++i) {
        layer.GetChild(i)->Accept(select);
    }
    EXPECT_EQ(select.GetChangedCount(), 2);
    // Over the whole layer the composite itself is visited (and selected) too.
    BbUIModifyFlagsVisitor again(BbUIFlag::kSelected, 0, 0);
    layer.Accept(again);
    // The children are all selected by now, so the one change is the layer's own flag.
    EXPECT_EQ(again.GetChangedCount(), 1);
    BbUIOffsetMoveVisitor up(0, -120);
    // The offset applies to the target alone: 200 - 120 = 80, while the drawn rectangle stays at
    // 200. The difference is what a later move pass animates.
    layer.Accept(up);
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(layer.GetChild(i)->GetRect(), XpRect(0, 80, 10, 90));
        EXPECT_EQ(layer.GetChild(i)->GetDrawRect(), XpRect(0, 200, 10, 210));
    }
}

TEST(UIObject, MetasSelectionAndExtendedSize) {
    BbUIObjectContentsWithMetas movie(XpSharedPtr<BbContents>{});
    movie.SetRect(XpRect(10, 10, 122, 122));
    for (int i = 0; i < 3; ++i) {
        XpSharedPtr<BbUIObjectContentsMeta> scene =
            Make<BbUIObjectContentsMeta>(XpSharedPtr<BbContents>(), i);
        // Scene i ends at 160 + 40i, so the bottoms are 160, 200 and 240.
        scene->SetRect(XpRect(10, 130 + 40 * i, 50, 160 + 40 * i));
        movie.AddMeta(scene);
    }
    // With the lowest scene filtered out the extent must stop at 200, not 240.
    movie.GetMeta(2)->SetFlagsWord(BbUIFlag::kFilteredOut);
    EXPECT_TRUE(movie.GetMeta(0)->IsAtStart());
    // An index past the last scene gives an empty pointer from one accessor and a null one from
    // the other.
    EXPECT_FALSE(movie.GetMeta(3));
    EXPECT_EQ(movie.GetMetaPtr(3), nullptr);
    movie.UpdateExtendedSize();
    EXPECT_EQ(movie.GetExtendedRect(), XpRect(10, 10, 122, 200));  // down to meta 1's bottom
    // The result is false while no scene is selected and true once scene 1 is. The call comes
    // before IsMetaSelected is read, so the movie has taken in the change to its scene.
    EXPECT_FALSE(movie.UpdateMetaSelection());
    movie.GetMeta(1)->SetSelected(true);
    EXPECT_TRUE(movie.UpdateMetaSelection());
    EXPECT_TRUE(movie.IsMetaSelected());
    // A filtered-out movie takes no room for its scenes: the extent falls back to its own
    // rectangle even though scenes 0 and 1 are still visible.
    movie.SetFlagsWord(movie.GetFlagsWord() | BbUIFlag::kFilteredOut);
    movie.UpdateExtendedSize();
    EXPECT_EQ(movie.GetExtendedRect(), XpRect(10, 10, 122, 122));
}

TEST(UIObject, TheLiveCountFollowsTheObjectsMadeAndReleased) {
    // Objects made elsewhere in the process may be alive, so the case compares differences from
    // this starting value.
    const int64_t before = BbUIObject::GetLiveCount();
    {
        const XpSharedPtr<BbUIObjectComposite> layer = Make<BbUIObjectComposite>();
        for (int i = 0; i < 5; ++i) {
            layer->AddChild(Make<BbUIObjectContentsWithMetas>(XpSharedPtr<BbContents>{}));
        }
        // A plain pointer does not hold the object, so it cannot keep the movie alive past the
        // layer and spoil the last check.
        auto* movie = dynamic_cast<BbUIObjectContentsWithMetas*>(layer->GetChild(0).get());
        ASSERT_NE(movie, nullptr);
        movie->AddMeta(Make<BbUIObjectContentsMeta>(XpSharedPtr<BbContents>(), 0));
        EXPECT_EQ(BbUIObject::GetLiveCount(), before + 7);  // the layer, five objects, a scene
        // Child 4 has no scene, so the count falls by one; removing child 0 would take its scene
        // along and lower it by two.
        layer->RemoveChildAt(4);
        EXPECT_EQ(BbUIObject::GetLiveCount(), before + 6);
    }
    // The end of the scope releases the layer, and with it the four movies left and the scene.
    EXPECT_EQ(BbUIObject::GetLiveCount(), before);
}

TEST(UIObject, FindContentsEntersOnlyTheCompositeThatBeginsTheLocation) {
    // The root has an empty name and no parent. Each node below is given its parent on
    // construction and must still be added to it, since the walk goes down through the children.
    XpSharedPtr<BbContents> root =
        XpMakeShared<BbContentsComposite>(u"", XpSharedPtr<BbContents>());
    XpSharedPtr<BbContents> scheme = XpMakeShared<BbContentsComposite>(u"hxdb:///", root);
    XpSharedPtr<BbContents> tag = XpMakeShared<BbContentsComposite>(u"Tag/", scheme);
    XpSharedPtr<BbContents> all = XpMakeShared<BbContentsComposite>(u"AllContents/", scheme);
    XpSharedPtr<BbContents> folder = XpMakeShared<BbContentsComposite>(u"5/", tag);
    XpSharedPtr<BbContents> item = XpMakeShared<BbContentsItem>(u"12", folder);
    ASSERT_EQ(root->AddChild(scheme), 0);
    // Added before the tag node, so the walk has to pass over a sibling that does not begin the
    // wanted location.
    ASSERT_EQ(scheme->AddChild(all), 0);
    ASSERT_EQ(scheme->AddChild(tag), 0);
    ASSERT_EQ(tag->AddChild(folder), 0);
    ASSERT_EQ(folder->AddChild(item), 0);
    // Parents stand before their children in this list, so a location built on the parent's finds
    // that one already updated.
    for (const XpSharedPtr<BbContents>& node : {scheme, tag, all, folder, item}) {
        node->UpdateLocation();
    }
    // Names and locations compare without regard to case; the walk down takes a name only
    // as it is written.
    const struct {
        const char16_t* location;
        // Null where the walk must end without a result. For Tag/6/12 it gets as far as Tag/,
        // finds no child named 6/ and does not settle for the nearest parent.
        BbContents* want;
    } rows[] = {{u"hxdb:///Tag/5/12", item.get()}, {u"hxdb:///Tag/5/", folder.get()},
                {u"hxdb:///Tag/", tag.get()},      {u"hxdb:///TAG/5/", nullptr},
                {u"hxdb:///Tag/6/12", nullptr},    {u"hxdb:///Other/12", nullptr}};
    for (const auto& r : rows) {
        // Each location gets its own finder, so an earlier result cannot pass for a later one.
        BbContentsVisitorFindContents finder{XpStringT(r.location)};
        // The walk starts at the root itself: a node without a parent cannot hand itself to a
        // visitor through Accept.
        finder.Visit(root);
        EXPECT_EQ(finder.GetFound().get(), r.want) << XpStringT(r.location).ToMultiByte().GetCStr();
    }
}

}  // namespace
