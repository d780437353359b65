#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "browser/core/BbPixmapKeeper.h"
#include "browser/core/tests/BbTestSupport.h"
#include "imaging/XpPixmap.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kGiB = 1024 * kMiB;

using bbtest::SmallPixmap;

// A machine whose memory figures the test sets.
struct FakeMachine {
    XpPhysicalMemory memory{8 * kGiB, 300 * kMiB};
    BbPixmapKeeper::MemoryProbe Probe() const {
        return [figures = memory] { return figures; };
    }
};

// Expected limits from the documented budget: h = available + occupied; thumbnails
// c * trunc(a * h / 451584), fine thumbnails c * trunc(f * h / 16 / (w * h * 3)), large images
// (h / 4 / 562500) / c, each with its minimum (worked out with Python's integer arithmetic).
TEST(BbPixmapKeeperTest, LimitsFollowMemoryAndDisplaySize) {
    struct Case {
        uint64_t total;
        uint64_t available;
        int32_t width;
        int32_t height;
        uint32_t thumbnails;
        uint32_t fine;
        uint32_t large;
    } const cases[] = {
        {8 * kGiB, 300 * kMiB, 112, 112, 2089, 522, 139},  // the worked example
        {8 * kGiB, 300 * kMiB, 400, 400, 1450, 210, 139},  // a = 1, f = 3; minimums hold
        {8 * kGiB, 4 * kGiB, 112, 112, 28532, 7133, 1908},
        {8 * kGiB, 4 * kGiB, 300, 300, 19021, 1988, 1908},  // a = 2, f = 2
        {8 * kGiB, 4 * kGiB, 400, 400, 9510, 1677, 1908},
        {150 * kMiB, 300 * kMiB, 112, 112, 4178, 1044, 100},  // small machine: c = 2
        {64 * kGiB, 64 * kGiB, 112, 112, 456522, 114130, 30541},
        {8 * kGiB, 10 * kMiB, 112, 112, 1450, 210, 100},
    };
    for (const Case& c : cases) {
        FakeMachine machine;
        machine.memory = {c.total, c.available};
        BbPixmapKeeper keeper(machine.Probe());
        keeper.SetDisplaySize({c.width, c.height});
        SCOPED_TRACE(testing::Message() << c.available << " bytes, " << c.width << "x" << c.height);
        EXPECT_EQ(keeper.GetThumbnailLimit(), c.thumbnails);
        EXPECT_EQ(keeper.GetFineThumbnailLimit(), c.fine);
        EXPECT_EQ(keeper.GetLargeImageLimit(), c.large);
    }
}

// 8000 large images occupy 4.5 GB of the budget: the sum must not wrap at 32 bits (which would
// give a limit of 30633 and shrink the budget as the cache fills).
TEST(BbPixmapKeeperTest, OccupiedBytesBeyondFourGigabytesDoNotWrap) {
    FakeMachine machine;
    machine.memory = {128 * kGiB, 64 * kGiB};
    BbPixmapKeeper keeper(machine.Probe());
    for (int32_t id = 0; id < 8000; ++id) {
        keeper.AddLargeImage(id, SmallPixmap());
    }
    EXPECT_EQ(keeper.GetLargeImageCount(), 8000u);
    // ((64 GiB + 8000 * 562600) / 4) / 562500
    EXPECT_EQ(keeper.GetLargeImageLimit(), 32542u);
}

TEST(BbPixmapKeeperTest, EvictionDropsExactlyTheLeastRecentlyUsedEntry) {
    FakeMachine machine;
    machine.memory = {8 * kGiB, 10 * kMiB};  // every limit at its minimum
    BbPixmapKeeper keeper(machine.Probe());
    ASSERT_EQ(keeper.GetThumbnailLimit(), 1450u);
    std::vector<XpWeakPtr<XpPixmapBase>> held;
    for (int32_t id = 0; id < 1450; ++id) {
        XpSharedPtr<XpPixmapBase> pixmap = SmallPixmap();
        held.emplace_back(pixmap);
        keeper.AddThumbnail(id, pixmap);
    }
    keeper.TouchThumbnail(0);  // 1 is now the oldest
    keeper.AddThumbnail(5000, SmallPixmap());
    EXPECT_EQ(keeper.GetThumbnailCount(), 1450u);
    EXPECT_TRUE(held[0].Lock());
    EXPECT_FALSE(held[1].Lock());
    EXPECT_TRUE(held[2].Lock());
}

TEST(BbPixmapKeeperTest, KeysAreContentIdAndSubIndexWithinEachList) {
    BbPixmapKeeper keeper(FakeMachine().Probe());
    XpSharedPtr<XpPixmapBase> first = SmallPixmap();
    XpWeakPtr<XpPixmapBase> firstWeak(first);
    keeper.AddThumbnail(7, first);
    first.Reset();
    keeper.AddThumbnail(7, SmallPixmap());  // replaces: the first pixmap is released
    EXPECT_FALSE(firstWeak.Lock());
    EXPECT_EQ(keeper.GetThumbnailCount(), 1u);

    keeper.AddVideoThumbnail(7, 0, SmallPixmap());
    keeper.AddFineThumbnail(7, SmallPixmap());
    EXPECT_EQ(keeper.GetThumbnailCount(), 2u);
    keeper.RemoveThumbnail(7);
    EXPECT_EQ(keeper.GetThumbnailCount(), 1u);  // the scene stays
    EXPECT_EQ(keeper.GetFineThumbnailCount(), 1u);

    keeper.AddThumbnail(-1, SmallPixmap());
    keeper.AddThumbnail(8, XpSharedPtr<XpPixmapBase>());
    keeper.RemoveLargeImage(99);
    keeper.TouchFineThumbnail(99);
    EXPECT_EQ(keeper.GetThumbnailCount(), 1u);

    keeper.AddLargeImage(1, SmallPixmap());
    keeper.AddLargeImage(2, SmallPixmap());
    keeper.ClearLargeImages();
    EXPECT_EQ(keeper.GetLargeImageCount(), 0u);
}

TEST(BbPixmapKeeperTest, APixmapHeldElsewhereOutlivesItsEntry) {
    BbPixmapKeeper keeper(FakeMachine().Probe());
    XpSharedPtr<XpPixmapBase> drawn = SmallPixmap();
    keeper.AddThumbnail(3, drawn);
    keeper.RemoveThumbnail(3);
    EXPECT_EQ(drawn.use_count(), 1);
    EXPECT_FALSE(drawn->IsEmpty());
}

TEST(BbPixmapKeeperTest, TheMachineProbeGivesLimitsAtLeastTheMinimums) {
    BbPixmapKeeper keeper;
    EXPECT_GE(keeper.GetThumbnailLimit(), BbPixmapKeeper::kMinThumbnails);
    EXPECT_GE(keeper.GetFineThumbnailLimit(), BbPixmapKeeper::kMinFineThumbnails);
    EXPECT_GE(keeper.GetLargeImageLimit(), BbPixmapKeeper::kMinLargeImages);
    EXPECT_EQ(keeper.GetDisplaySize(), (XpPointTemplate<int32_t>{112, 112}));
}

}  // namespace
