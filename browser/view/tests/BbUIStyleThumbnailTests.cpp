// The thumbnail style and the style base it builds on: counting and listing the contents with
// filtered-out ones, selecting all, the one walk of the shown contents with their selection, focus
// and selection base, state inherited between trees, removals and replacements with the references
// moved, the view-state texts (parsed with saturation) and the request for another arrangement they
// post, and the animation of a scroll over what can be drawn.
#include "browser/view/BbUIStyleThumbnail.h"

#include <gtest/gtest.h>

#include <climits>
#include <mutex>
#include <vector>

#include "browser/view/BbUIObjectContents.h"
#include "browser/view/tests/BbUIStyleTestSupport.h"
#include "browser/view/tests/BbViewTestSupport.h"
#include "framework/FfApplication.h"
#include "framework/IXfNotificationObserver.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvWaitUntil.h"

namespace {

using bbstyletest::Build;
using bbstyletest::Child;
using bbstyletest::Pictures;

const BbContents* ContentsOf(const XpSharedPtr<BbUIObject>& object) {
    const auto* contents = dynamic_cast<const BbUIObjectContents*>(object.get());
    return contents != nullptr ? contents->GetContentsPointer() : nullptr;
}

// The arrangement requests (30009) posted on the bus, with their type, once a marker posted
// after them has come through.
class ArrangeRequests {
  public:
    std::vector<int32_t> Drain() {
        std::vector<int32_t> types;
        for (const bbviewtest::Seen& seen : log_.Drain()) {
            if (seen.id == kBbUIRequestArrangeType) {
                const XpSharedPtr<XfData<BbUIUpdateArrangerData>> data(seen.data);
                types.push_back(data ? data->value.type : -1);
            }
        }
        return types;
    }

  private:
    bbviewtest::NotificationLog log_;
};

class ThumbnailStyleTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(app_.Create(), nullptr); }
    FfTestApplication app_;
    BbUIStyleThumbnail style_{BbUIListMode::kGrid};
};

TEST_F(ThumbnailStyleTest, CountsListsAndSelectsAroundFilteredOutContents) {
    const XpSharedPtr<BbContentsVector> list = Pictures(10);
    Build(style_, list);
    for (uint32_t i : {1u, 4u, 7u}) {
        Child(style_, i).ModifyFlags(BbUIFlag::kFilteredOut | BbUIFlag::kSelected, 0, 0);
    }
    Child(style_, 2).SetSelected(true);
    EXPECT_EQ(style_.CountContents(0, false), 7);
    EXPECT_EQ(style_.CountContents(0, true), 10);
    EXPECT_TRUE(style_.HasVisibleContents(0));

    BbContentsVector shown;
    EXPECT_EQ(style_.GetContentsList(shown, 0, false, (*list)[5].get()), 3);  // after 0, 2, 3
    EXPECT_EQ(shown.size(), 7u);
    BbContentsVector all;
    EXPECT_EQ(style_.GetContentsList(all, 0, true, (*list)[5].get()), 5);
    EXPECT_EQ(style_.GetContentsList(all, 0, true, nullptr), -1);

    // Inverting twice gives back every visible object's selection; the filtered-out objects
    // end deselected.
    style_.SelectAll(BbUISelectMode::kInvert);
    EXPECT_FALSE(Child(style_, 2).IsSelected());
    EXPECT_TRUE(Child(style_, 3).IsSelected());
    style_.SelectAll(BbUISelectMode::kInvert);
    for (uint32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(Child(style_, i).IsSelected(), i == 2) << i;
    }
    style_.SelectAll(BbUISelectMode::kSelect);
    BbContentsVector selected;
    ASSERT_TRUE(style_.GetSelectedContents(selected));
    EXPECT_EQ(selected.size(), 7u);
    style_.SelectAll(BbUISelectMode::kClear);
    EXPECT_FALSE(style_.GetSelectedContents(selected));
}

TEST_F(ThumbnailStyleTest, OneWalkHandsTheShownContentsAndWhatTheSelectionHolds) {
    const XpSharedPtr<BbContentsVector> list = Pictures(5);
    list->push_back(bbstyletest::Movie("m.mov", {1.0, 2.0}));
    Build(style_, list);
    Child(style_, 1).ModifyFlags(BbUIFlag::kFilteredOut | BbUIFlag::kSelected, 0, 0);
    Child(style_, 3).SetSelected(true);
    // The movie itself is not selected, one of its scenes is.
    bbstyletest::MovieObject(style_, 5).GetMetaPtr(1)->SetSelected(true);

    BbContentsVector walked;
    BbContentsVector held;
    style_.VisitShownContents([&](const XpSharedPtr<BbContents>& contents, bool selected) {
        walked.push_back(contents);
        if (selected) {
            held.push_back(contents);
        }
    });
    BbContentsVector shown;
    (void)style_.GetContentsList(shown, 0, false, nullptr);
    BbContentsVector selection;
    ASSERT_TRUE(style_.GetSelectedContents(selection));
    EXPECT_EQ(walked, shown);
    EXPECT_EQ(held, selection);
    EXPECT_EQ(held, (BbContentsVector{(*list)[3], (*list)[5]}));
}

TEST_F(ThumbnailStyleTest, FocusKeepsTheFirstFocusedObjectAsSelectionBase) {
    Build(style_, Pictures(5));
    BbUIObject* a = &Child(style_, 1);
    BbUIObject* b = &Child(style_, 3);
    EXPECT_EQ(style_.SetFocusObjectByPointer(a, false).get(), a);
    EXPECT_EQ(style_.SetFocusObjectByPointer(b, false).get(), b);
    EXPECT_EQ(style_.GetSelectionBase().get(), a);
    EXPECT_FALSE(a->TestFlags(BbUIFlag::kFocused));
    EXPECT_TRUE(b->TestFlags(BbUIFlag::kFocused));
    // An object that is not in layer 4 changes nothing.
    BbUIObjectContents stranger{XpSharedPtr<BbContents>()};
    EXPECT_FALSE(style_.SetFocusObjectByPointer(&stranger, false));
    EXPECT_EQ(style_.GetFocusObject().get(), b);
    // Clearing all starts a new selection base.
    EXPECT_EQ(style_.SetFocusObjectByPointer(a, true).get(), a);
    EXPECT_EQ(style_.GetSelectionBase().get(), a);
    EXPECT_FALSE(b->TestFlags(BbUIFlag::kFocused));
    // The focus point: the middle of the object's rectangle unless a point inside was set.
    a->SetRect(XpRect(10, 10, 131, 101));
    EXPECT_EQ(style_.GetFocusPoint(), XpPoint(60, 45));
    style_.SetFocusPoint(XpPoint(5, 7));
    EXPECT_EQ(style_.GetFocusPoint(), XpPoint(5, 7));
    style_.SetFocusPoint(XpPoint(-3, 7));
    EXPECT_EQ(style_.GetFocusPoint(), XpPoint(60, 45));
}

TEST_F(ThumbnailStyleTest, ANewTreeInheritsTheLastOldStateOfEachContentId) {
    auto oldList = XpMakeShared<BbContentsVector>();
    oldList->push_back(bbstyletest::Picture("a", 4, 3, kXpFileTypeJpegPicture, 7));
    oldList->push_back(bbstyletest::Picture("b", 4, 3, kXpFileTypeJpegPicture, 7));
    Build(style_, oldList);
    const XpSharedPtr<BbUIObjectComposite> oldLayer1 = style_.GetLayer1();
    Child(style_, 0).SetDrawRect(XpRect(1, 1, 2, 2));
    Child(style_, 1).SetDrawRect(XpRect(5, 6, 7, 8));
    Child(style_, 1).SetDrawOpacity(90);
    Child(style_, 1).SetSelected(true);

    auto newList = XpMakeShared<BbContentsVector>();
    newList->push_back(bbstyletest::Picture("c", 4, 3, kXpFileTypeJpegPicture, 7));
    newList->push_back(bbstyletest::Picture("d", 4, 3, kXpFileTypeJpegPicture, 8));
    Build(style_, newList);
    Child(style_, 1).SetDrawRect(XpRect(20, 20, 30, 30));
    style_.InheritState(oldLayer1);
    EXPECT_EQ(Child(style_, 0).GetDrawRect(), XpRect(5, 6, 7, 8));
    EXPECT_EQ(Child(style_, 0).GetDrawOpacity(), 90);
    EXPECT_TRUE(Child(style_, 0).IsSelected());
    EXPECT_EQ(Child(style_, 1).GetDrawRect(), XpRect(20, 20, 30, 30));
    EXPECT_FALSE(Child(style_, 1).IsSelected());
}

TEST_F(ThumbnailStyleTest, RemovalAndReplacementKeepTheLayersAndMoveTheReferences) {
    const XpSharedPtr<BbContentsVector> list = Pictures(3);
    const XpSharedPtr<BbContents> movie = bbstyletest::Movie("m.mov", {1.0, 2.0, 3.0});
    list->push_back(movie);
    Build(style_, list);
    (void)bbstyletest::ArrangeIn(style_, 1720, 1080);
    // Not shown: nothing changes.
    EXPECT_FALSE(style_.RemoveContents(bbstyletest::Picture("x", 4, 3)));
    EXPECT_EQ(style_.GetLayer1()->GetChildCount(), 4u);
    // Removed: the nearest object in view becomes the anchor.
    EXPECT_TRUE(style_.RemoveContents((*list)[1]));
    EXPECT_EQ(style_.GetLayer1()->GetChildCount(), 3u);
    EXPECT_EQ(style_.GetAnchor().get(), &Child(style_, 1));
    for (const XpSharedPtr<BbUIObject>& object : style_.GetLayer4()->GetChildVector()) {
        EXPECT_NE(ContentsOf(object), (*list)[1].get());
    }

    // The movie comes back with two scenes: references to its first two scenes move to the new
    // scene objects, one to its third scene stays with the old object.
    const XpSharedPtr<BbUIObject> oldMovieKept = style_.GetLayer1()->GetChild(2);
    auto& oldMovie = bbstyletest::MovieObject(style_, 2);
    const XpSharedPtr<BbUIObjectContentsMeta> firstScene = oldMovie.GetMeta(0);
    const XpSharedPtr<BbUIObjectContentsMeta> thirdScene = oldMovie.GetMeta(2);
    (void)style_.SetFocusObject(firstScene, true);
    (void)style_.SetSelectionBase(thirdScene);
    auto fewer = XpMakeShared<BbContentsVideoThumbnailVector>();
    fewer->push_back((*movie->GetVideoThumbnails())[0]);
    fewer->push_back((*movie->GetVideoThumbnails())[1]);
    movie->SetVideoThumbnails(fewer);
    style_.UpdateContents(movie);
    auto& newMovie = bbstyletest::MovieObject(style_, 2);
    ASSERT_NE(&newMovie, &oldMovie);
    EXPECT_EQ(newMovie.GetMetaCount(), 2u);
    EXPECT_EQ(style_.GetFocusObject().get(), newMovie.GetMetaPtr(0));
    EXPECT_EQ(style_.GetSelectionBase().get(), thirdScene.get());
}

TEST(ViewState, DigitRunsSplitAtSlashesAndSaturate) {
    const struct {
        const char16_t* text;
        bool parsed;
        std::vector<int32_t> values;
    } rows[] = {
        {u"1/2", true, {1, 2}},
        {u"1//3", true, {1, 0, 3}},
        {u"", false, {}},
        {u"/", true, {0}},
        {u"2/4/2007/3", true, {2, 4, 2007, 3}},
        {u"1/99999999999", true, {1, INT_MAX}},
        {u"1/-99999999999", true, {1, INT_MIN}},
        {u"7x/12", true, {7, 12}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(XpToUtf8(r.text));
        std::vector<int32_t> values;
        EXPECT_EQ(BbUIStyle::ParseViewState(r.text, values), r.parsed);
        EXPECT_EQ(values, r.values);
    }
}

TEST_F(ThumbnailStyleTest, ViewStatesNameTheArrangementAndRestoreItByRequest) {
    Build(style_, Pictures(4));
    EXPECT_EQ(style_.SaveViewState(), XpStringT(u"1/1"));
    ArrangeRequests requests;
    for (const char16_t* refused : {u"2/1", u"1", u"1/2/3", u""}) {
        EXPECT_FALSE(style_.RestoreViewState(refused)) << XpToUtf8(refused);
    }
    EXPECT_EQ(requests.Drain(), std::vector<int32_t>());
    EXPECT_FALSE(style_.IsViewRectLocked());

    (void)bbstyletest::ArrangeIn(style_, 800, 600);
    EXPECT_TRUE(style_.RestoreViewState(u"1/2"));
    EXPECT_EQ(requests.Drain(), std::vector<int32_t>{2});
    // Until the view sets the arrangement the old layout does not scroll.
    EXPECT_TRUE(style_.IsViewRectLocked());
    EXPECT_FALSE(style_.SetViewRect(XpRect(0, 100, 800, 700)));
    EXPECT_TRUE(style_.SetArrangeType(BbUIArrangeType::kDetail));
    EXPECT_FALSE(style_.IsViewRectLocked());
    EXPECT_EQ(style_.SaveViewState(), XpStringT(u"1/2"));
    EXPECT_FALSE(style_.SetArrangeType(BbUIArrangeType::kDetail));
}

TEST_F(ThumbnailStyleTest, ANotReadyStyleOnlyStoresTheSortSpecification) {
    const BbSortSpec sort{0x10001, false};
    style_.SetSortSpec(&sort, nullptr);
    EXPECT_EQ(style_.GetSortSpecRef().key, 0x10001);
    EXPECT_FALSE(style_.GetSortSpecRef().ascending);
    EXPECT_FALSE(style_.IsReady());
    EXPECT_FALSE(style_.StepAnimation());
}

}  // namespace

namespace {

// Animation steps until nothing moves (at most `limit`); the steps taken.
int StepUntilSettled(BbUIStyle& style, int limit = 200) {
    int steps = 0;
    while (steps < limit && style.StepAnimation()) {
        ++steps;
    }
    return steps;
}

TEST_F(ThumbnailStyleTest, AScrollSlidesInTheCellsItBringsAndAFrameMovesOnlyWhatCanBeDrawn) {
    Build(style_, Pictures(3000));
    (void)bbstyletest::ArrangeIn(style_, 800, 600);
    ASSERT_LT(StepUntilSettled(style_), 200);
    const XpSharedPtr<BbUIObjectComposite> layer1 = style_.GetLayer1();
    const XpSharedPtr<BbUIObjectComposite> layer3 = style_.GetLayer3();
    for (const XpSharedPtr<BbUIObject>& child : layer3->GetChildVector()) {
        ASSERT_EQ(child->GetDrawRect(), child->GetRect());
        ASSERT_EQ(child->GetDrawOpacity(), 255);
    }

    // Three screens down: what the screen shows now lay 1,800 pixels lower, and slides up.
    ASSERT_TRUE(style_.SetViewRect(XpRect(0, 1800, 800, 2400)));
    const XpRect screen(0, 0, 800, 600);
    int shown = 0;
    for (const XpSharedPtr<BbUIObject>& child : layer3->GetChildVector()) {
        XpRect inside;
        if (inside.Intersect(child->GetRect(), screen)) {
            XpRect before = child->GetRect();
            before.Offset(0, 1800);
            EXPECT_EQ(child->GetDrawRect(), before) << bbstyletest::Text(child->GetRect());
            ++shown;
        }
    }
    EXPECT_GT(shown, 20);

    // A frame moves no more objects than layer 3 holds, however long the list (the rows far from
    // the view have no object at all).
    std::vector<XpRect> drawn;
    for (const XpSharedPtr<BbUIObject>& child : layer1->GetChildVector()) {
        drawn.push_back(child ? child->GetDrawRect() : XpRect());
    }
    ASSERT_TRUE(style_.StepAnimation());
    size_t moved = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        const XpSharedPtr<BbUIObject>& child = layer1->GetChildVector()[i];
        moved += !child || child->GetDrawRect() == drawn[i] ? 0 : 1;
    }
    EXPECT_GT(moved, 0u);
    EXPECT_LE(moved, layer3->GetChildCount());
    EXPECT_LT(layer3->GetChildCount(), 400u);
    ASSERT_LT(StepUntilSettled(style_), 200);
    for (const XpSharedPtr<BbUIObject>& child : layer3->GetChildVector()) {
        EXPECT_EQ(child->GetDrawRect(), child->GetRect());
    }
}

TEST_F(ThumbnailStyleTest, AScrollFarAwaySlidesInFromJustBeyondTheDrawnArea) {
    Build(style_, Pictures(3000));
    (void)bbstyletest::ArrangeIn(style_, 800, 600);
    ASSERT_LT(StepUntilSettled(style_), 200);
    const XpSharedPtr<BbUIObjectComposite> layer3 = style_.GetLayer3();
    const XpRect screen(0, 0, 800, 600);
    // The cells the screen shows after a scroll: each must start `offset` lower than its target.
    const auto startsLower = [&](int32_t offset) {
        int shown = 0;
        for (const XpSharedPtr<BbUIObject>& child : layer3->GetChildVector()) {
            XpRect inside;
            if (inside.Intersect(child->GetRect(), screen)) {
                XpRect before = child->GetRect();
                before.Offset(0, offset);
                EXPECT_EQ(child->GetDrawRect(), before) << bbstyletest::Text(child->GetRect());
                ++shown;
            }
        }
        return shown;
    };
    // Three screens down, the slide starts where the scroll found the cells; thirty screens
    // down, from three screens below as well, and lasts as long.
    ASSERT_TRUE(style_.SetViewRect(XpRect(0, 1800, 800, 2400)));
    EXPECT_GT(startsLower(1800), 20);
    const int near = StepUntilSettled(style_);
    ASSERT_TRUE(style_.SetViewRect(XpRect(0, 19800, 800, 20400)));
    EXPECT_GT(startsLower(1800), 20);
    EXPECT_EQ(StepUntilSettled(style_), near);
    // And back up as far: from three screens above.
    ASSERT_TRUE(style_.SetViewRect(XpRect(0, 0, 800, 600)));
    EXPECT_GT(startsLower(-1800), 20);
}

}  // namespace
