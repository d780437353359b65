// The hit-test stocker's areas and marked items per owner and kind, and the rubber band.
#include "browser/view/BbHitTestStocker.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "browser/view/BbUIRubberBand.h"

namespace {

// The record is a BbRankingData even for areas registered as text or comment. The kind is passed
// to AddArea separately, so the tests tell records apart by pointer and rectangle.
XpSharedPtr<BbHitTestData> Record(const XpRect& rect) {
    XpSharedPtr<BbHitTestData> record = XpMakeShared<BbRankingData>();
    record->rect = rect;
    return record;
}

TEST(HitTestStocker, AreasAreFoundInRegistrationOrderPerOwnerAndKind) {
    BbHitTestStocker stocker;
    const XpSharedPtr<BbHitTestData> first = Record(XpRect(0, 0, 20, 20));
    const XpSharedPtr<BbHitTestData> second = Record(XpRect(10, 10, 30, 30));
    const XpSharedPtr<BbHitTestData> text = Record(XpRect(0, 0, 100, 100));
    const XpSharedPtr<BbHitTestData> comment = Record(XpRect(0, 0, 100, 100));
    stocker.AddArea(1, BbHitTestKind::kRanking, first);
    stocker.AddArea(1, BbHitTestKind::kRanking, second);
    stocker.AddArea(1, BbHitTestKind::kText, text);
    stocker.AddArea(1, BbHitTestKind::kComment, comment);
    stocker.AddArea(3, BbHitTestKind::kRanking, Record(XpRect(0, 0, 5, 5)));

    // Both ranking rectangles contain (15, 15), since they span 0 to 20 and 10 to 30, so the one
    // registered first answers. Only the second contains (25, 25).
    EXPECT_EQ(stocker.HitTest(1, 2, {15, 15}).get(), first.get());
    EXPECT_EQ(stocker.HitTest(1, 2, {25, 25}).get(), second.get());
    EXPECT_FALSE(stocker.HitTest(1, 2, {30, 30}));  // right and bottom are outside
    EXPECT_FALSE(stocker.HitTest(2, 2, {1, 1}));

    // Mask 6 never answers kind 1; of kinds 2 and 4 under the point, 2 comes first.
    int32_t kind = -1;
    EXPECT_EQ(stocker.HitTestAny(1, 6, {15, 15}, &kind).get(), first.get());
    EXPECT_EQ(kind, 2);
    // At (50, 50) neither ranking rectangle matches, so mask 6, which is 2 | 4, falls through to
    // the comment area.
    EXPECT_EQ(stocker.HitTestAny(1, 6, {50, 50}, &kind).get(), comment.get());
    EXPECT_EQ(kind, 4);
    EXPECT_EQ(stocker.HitTestAny(1, 1, {50, 50}, &kind).get(), text.get());
    EXPECT_FALSE(stocker.HitTestAny(1, 6, {200, 200}, &kind));
    // A miss writes 0 over the kind left by the previous hit.
    EXPECT_EQ(kind, 0);

    // A new pass of owner 3 drops only owner 3's areas, never the marked items.
    stocker.SetItem(3, 2, first);
    EXPECT_EQ(stocker.ReserveOwner(3), 3);
    EXPECT_FALSE(stocker.HitTest(3, 2, {1, 1}));
    EXPECT_EQ(stocker.HitTest(1, 2, {15, 15}).get(), first.get());
    EXPECT_EQ(stocker.GetItem(3, 2).get(), first.get());
    // Owner 0 is no wildcard: clearing it leaves the areas of owner 1 in place.
    stocker.ClearOwner(0);
    EXPECT_TRUE(stocker.HitTest(1, 2, {15, 15}));
    // A record found stays valid after its owner's areas are gone.
    const XpSharedPtr<BbHitTestData> kept = stocker.HitTest(1, 4, {1, 1});
    stocker.ClearOwner(1);
    EXPECT_EQ(kept->rect, XpRect(0, 0, 100, 100));
}

TEST(HitTestStocker, MarkedItemsAreReplacedAndRemovedByMask) {
    BbHitTestStocker stocker;
    const XpSharedPtr<BbHitTestData> a = Record(XpRect(0, 0, 1, 1));
    const XpSharedPtr<BbHitTestData> b = Record(XpRect(0, 0, 2, 2));
    stocker.SetItem(1, 2, a);
    stocker.SetItem(1, 2, b);
    stocker.SetItem(1, 4, a);
    EXPECT_EQ(stocker.GetItem(1, 2).get(), b.get());
    EXPECT_FALSE(stocker.GetItem(2, 2));
    // The result tells whether anything was removed: true here, then false for the same mask again
    // and for owner 7, which never had an item.
    EXPECT_TRUE(stocker.RemoveItems(1, 2));
    EXPECT_FALSE(stocker.GetItem(1, 2));
    EXPECT_EQ(stocker.GetItem(1, 4).get(), a.get());
    EXPECT_FALSE(stocker.RemoveItems(1, 2));
    EXPECT_FALSE(stocker.RemoveItems(7, 0xFF));
}

// Drawing threads register while a view hit-tests and marks: each map under its own lock.
TEST(HitTestStocker, AreasAndItemsAreSafeFromSeveralThreads) {
    BbHitTestStocker stocker;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&stocker, t] {
            for (int i = 0; i < 500; ++i) {
                // Each thread adds areas under its own owner, one unit wide at x = i, so point (i,
                // 0) hits only the area just added.
                stocker.AddArea(t + 1, 2, Record(XpRect(i, 0, i + 1, 1)));
                (void)stocker.HitTestAny(t + 1, 6, {i, 0}, nullptr);
                // All four threads write this same slot, so replacing and reading an item really
                // compete.
                stocker.SetItem(1, 2, Record(XpRect()));
                (void)stocker.GetItem(1, 2);
                // The last clearing comes at i = 400, after area 400 was added, so areas 401 to
                // 499 survive for the check at x = 499.
                if (i % 100 == 0) {
                    stocker.ReserveOwner(t + 1);
                }
            }
        });
    }
    // Joining comes before the final checks, so every registration is finished by then; destroying
    // a thread that is still joinable would also end the program.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 1; t <= 4; ++t) {
        EXPECT_TRUE(stocker.HitTest(t, 2, {499, 0})) << t;
    }
}

TEST(RubberBand, BeginDragAndEnd) {
    BbUIRubberBand band;
    // A drag without a preceding Begin is ignored: the band stays inactive and empty.
    band.Drag({10, 10});
    EXPECT_FALSE(band.IsActive());
    EXPECT_TRUE(band.GetRect().IsEmpty());
    band.Begin({50, 60});
    EXPECT_TRUE(band.IsActive());
    EXPECT_EQ(band.GetRect(), XpRect(50, 60, 50, 60));
    band.Drag({10, 100});
    // The drag went left of the anchor and below it, so the corners are reordered: x runs from 10
    // to 50 and y from 60 to 100, while the anchor keeps its place.
    EXPECT_EQ(band.GetRect(), XpRect(10, 60, 50, 100));
    EXPECT_EQ(band.GetAnchor(), XpPoint(50, 60));
    band.End();
    EXPECT_FALSE(band.IsActive());
    EXPECT_EQ(band.GetRect(), XpRect());
    EXPECT_EQ(band.GetAnchor(), XpPoint());
}

}  // namespace
