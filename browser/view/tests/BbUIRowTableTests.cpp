// The thumbnail style's rows over a list of ten thousand pictures: objects only around the view,
// a row's flags kept while it has no object, sorting, scrolling to the end, the filter and
// select all over every row, and a movie with scenes that keeps its object.
#include "browser/view/BbUIRowTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "browser/core/browsers/BbFilterManagerForContents.h"
#include "browser/core/browsers/BbUIObjectSorter.h"
#include "browser/view/BbUIStyleThumbnail.h"
#include "browser/view/tests/BbUIStyleTestSupport.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvTestSanitizer.h"

namespace {

constexpr int32_t kRowsOfTheList = 10000;

// An 800 x 600 view shows 6 x 5 cells; the objects kept reach three views above and below.
constexpr int64_t kMostObjectsKept = 8 * 30;

class ThumbnailRowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(app_.Create(), nullptr);
        BbInstallUIObjectSorters();
        list_ = bbstyletest::Pictures(kRowsOfTheList);
        bbstyletest::Build(style_, list_);
        extent_ = bbstyletest::ArrangeIn(style_, 800, 600);
        table_ = BbUIRowTable::Of(style_.GetLayer1());
        ASSERT_NE(table_, nullptr);
    }
    BbContentsVector Selection() {
        BbContentsVector selected;
        (void)style_.GetSelectedContents(selected);
        return selected;
    }

    FfTestApplication app_;
    BbUIStyleThumbnail style_{BbUIListMode::kGrid};
    XpSharedPtr<BbContentsVector> list_;
    XpRect extent_;
    BbUIRowTable* table_ = nullptr;
};

TEST_F(ThumbnailRowsTest, ObjectsAreKeptAroundTheViewAndARowKeepsItsFlagsWithout) {
    EXPECT_EQ(table_->GetRowCount(), static_cast<uint32_t>(kRowsOfTheList));
    EXPECT_GT(table_->CountObjects(), 30);
    EXPECT_LE(table_->CountObjects(), kMostObjectsKept);
    EXPECT_EQ(table_->GetObjectAt(kRowsOfTheList / 2), nullptr);

    // A far row's object, made and selected, goes when nothing holds it; its row stays selected
    // and the next object made from it is.
    bbstyletest::Child(style_, 5000).SetSelected(true);
    bbstyletest::Child(style_, 1).SetSelected(true);
    style_.UpdateVisible();
    EXPECT_EQ(table_->GetObjectAt(5000), nullptr);
    EXPECT_NE(table_->GetFlags(5000) & BbUIFlag::kSelected, 0u);
    EXPECT_EQ(Selection(), (BbContentsVector{(*list_)[1], (*list_)[5000]}));
    EXPECT_TRUE(bbstyletest::Child(style_, 5000).IsSelected());
    EXPECT_EQ(style_.CountContents(0, false), kRowsOfTheList);

    // Sorted backwards by name: the rows move with their flags.
    const BbSortSpec backwards{kBbPropertyFileName, false};
    style_.SetSortSpec(&backwards, nullptr);
    extent_ = bbstyletest::ArrangeIn(style_, 800, 600);
    EXPECT_EQ(table_->GetContentsPointer(0), (*list_)[kRowsOfTheList - 1].get());
    EXPECT_NE(table_->GetFlags(kRowsOfTheList - 1 - 5000) & BbUIFlag::kSelected, 0u);
    EXPECT_EQ(Selection(), (BbContentsVector{(*list_)[5000], (*list_)[1]}));
    EXPECT_LE(table_->CountObjects(), kMostObjectsKept);
}

// A sort whose order moves the rows along long cycles (sizes spread by a prime step): every row
// ends in its place with its flags, a row's object stays its row's, and sorting back by name
// gives the list again.
TEST_F(ThumbnailRowsTest, ASortMovesEveryRowWithItsFlagsAndObject) {
    for (int32_t i = 0; i < kRowsOfTheList; ++i) {
        (*list_)[static_cast<size_t>(i)]->SetFileSize((int64_t{i} * 7919) % kRowsOfTheList);
    }
    bbstyletest::Child(style_, 3).SetSelected(true);
    table_->ModifyFlags(7000, BbUIFlag::kSelected, 0, 0);
    const BbSortSpec bySize{kBbPropertyFileSize, true};
    style_.SetSortSpec(&bySize, nullptr);
    (void)bbstyletest::ArrangeIn(style_, 800, 600);
    int32_t selected = 0;
    for (uint32_t k = 0; k < table_->GetRowCount(); ++k) {
        const BbContents* shown = table_->GetContentsPointer(k);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetFileSize(), static_cast<int64_t>(k));
        if ((table_->GetFlags(k) & BbUIFlag::kSelected) != 0) {
            ++selected;
            EXPECT_TRUE(shown == (*list_)[3].get() || shown == (*list_)[7000].get());
        }
        if (const BbUIObject* object = table_->GetObjectAt(k)) {
            ASSERT_NE(object->AsContents(), nullptr);
            EXPECT_EQ(object->AsContents()->GetContentsPointer(), shown);
        }
    }
    EXPECT_EQ(selected, 2);

    const BbSortSpec byName{kBbPropertyFileName, true};
    style_.SetSortSpec(&byName, nullptr);
    for (uint32_t k = 0; k < table_->GetRowCount(); ++k) {
        ASSERT_EQ(table_->GetContentsPointer(k), (*list_)[k].get());
    }
    EXPECT_EQ(Selection(), (BbContentsVector{(*list_)[3], (*list_)[7000]}));
}

// What the grid keeps per contents beside the node, once built, sorted by name and laid out: its
// row (40 bytes) and its entry of the child vector (16), a few objects around the view shared
// out over the rows. An empty pointer of its own per entry, a second table of rows left by the
// sort or an object per row would each cost more than the margin.
TEST_F(ThumbnailRowsTest, ARowOfTheGridCostsLittleBesideItsNode) {
    const size_t before = OrvHeapInUse();
    {
        BbUIStyleThumbnail style(BbUIListMode::kGrid);
        bbstyletest::Build(style, list_);
        const BbSortSpec byName{kBbPropertyFileName, false};
        style.SetSortSpec(&byName, nullptr);
        (void)bbstyletest::ArrangeIn(style, 800, 600);
        const double perRow =
            (static_cast<double>(OrvHeapInUse()) - static_cast<double>(before)) / kRowsOfTheList;
        std::fprintf(stderr, "grid heap bytes per row: %.1f\n", perRow);
        EXPECT_GT(perRow, 40.0);
        EXPECT_LE(perRow, 64.0);
    }
}

TEST_F(ThumbnailRowsTest, AScrollToTheEndShowsTheLastRowWithObjectsOnlyThere) {
    const XpRect& v = style_.GetViewRect();
    ASSERT_GT(extent_.bottom, 100 * v.GetHeight());
    ASSERT_TRUE(style_.SetViewRect(XpRect(0, extent_.bottom - 600, 800, extent_.bottom)));
    bool lastShown = false;
    for (const XpSharedPtr<BbUIObject>& child : style_.GetLayer3()->GetChildVector()) {
        const BbUIObjectContents* cell = child ? child->AsContents() : nullptr;
        lastShown = lastShown || (cell != nullptr &&
                                  cell->GetContentsPointer() == (*list_)[kRowsOfTheList - 1].get());
    }
    EXPECT_TRUE(lastShown);
    EXPECT_LE(table_->CountObjects(), kMostObjectsKept);
    // Rows from the middle have none; the first row keeps its object for the Home key.
    EXPECT_EQ(table_->GetObjectAt(kRowsOfTheList / 2), nullptr);
    EXPECT_NE(table_->GetObjectAt(0), nullptr);
}

TEST_F(ThumbnailRowsTest, TheFilterAndSelectAllReachTheRowsWithoutObjects) {
    int32_t matching = 0;
    for (const XpSharedPtr<BbContents>& contents : *list_) {
        matching += XpToUtf8(contents->GetFileName()).find("999") != std::string::npos ? 1 : 0;
    }
    ASSERT_GT(matching, 10);
    auto filter = XpMakeShared<BbFilterManagerForContents>();
    filter->SetPendingSearchText(u"999");
    filter->Commit(false);
    style_.SetFilterManager(XpSharedPtr<BbFilterManager>(filter));
    style_.PrepareArrange(false);
    (void)bbstyletest::ArrangeIn(style_, 800, 600);
    EXPECT_EQ(style_.CountContents(0, false), matching);
    EXPECT_EQ(style_.CountContents(0, true), kRowsOfTheList);

    style_.SelectAll(BbUISelectMode::kSelect);
    EXPECT_EQ(static_cast<int32_t>(Selection().size()), matching);
    style_.SelectAll(BbUISelectMode::kInvert);
    EXPECT_TRUE(Selection().empty());

    // Without the filter every row is shown again, none of them selected.
    filter->ClearPendingSearchText();
    filter->Commit(false);
    style_.PrepareArrange(false);
    (void)bbstyletest::ArrangeIn(style_, 800, 600);
    EXPECT_EQ(style_.CountContents(0, false), kRowsOfTheList);
    style_.SelectAll(BbUISelectMode::kSelect);
    EXPECT_EQ(static_cast<int32_t>(Selection().size()), kRowsOfTheList);
}

TEST_F(ThumbnailRowsTest, AMovieWithScenesKeepsItsObjectWhereverItIs) {
    BbUIStyleThumbnail style(BbUIListMode::kGrid);
    XpSharedPtr<BbContentsVector> list = bbstyletest::Pictures(3000);
    list->push_back(bbstyletest::Movie("m.mov", {1.0, 2.0}));
    bbstyletest::Build(style, list);
    (void)bbstyletest::ArrangeIn(style, 800, 600);
    BbUIRowTable* table = BbUIRowTable::Of(style.GetLayer1());
    ASSERT_NE(table, nullptr);
    // Its scenes take cells of the grid wherever it lies, so its object is laid out with them.
    EXPECT_TRUE(table->GetRow(3000).keepsObject);
    EXPECT_NE(table->GetObjectAt(3000), nullptr);
    EXPECT_EQ(table->GetObjectAt(1500), nullptr);
    EXPECT_LE(table->CountObjects(), kMostObjectsKept);
}

}  // namespace
