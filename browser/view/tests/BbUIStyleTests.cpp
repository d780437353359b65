// The read requests of the style base, seen in the command queue of a core whose worker is
// stopped: on-screen thumbnail reads before off-screen ones (those in reverse order), stale reads
// of objects that left the view dropped after a scroll, the item size raised to 112 x 112 for
// the pixmap keeper and for the choice of read, an urgent request that moves the queued
// thumbnail reads ahead, and the fine reads of a long scroll kept to the band around the view.
#include "browser/view/BbUIStyle.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "browser/core/BbCommand.h"
#include "browser/core/BbCore.h"
#include "browser/core/BbPixmapKeeper.h"
#include "browser/core/tests/BbCoreTestAccessor.h"
#include "browser/view/BbUIStyleThumbnail.h"
#include "browser/view/tests/BbUIStyleTestSupport.h"

namespace {

class SpyCore : public BbCore {
  public:
    int32_t Initialize() override {
        return RegisterAccessor(std::make_unique<bbcore_test::TestAccessor>(&GetCommandScheduler(),
                                                                            &GetContentsTree()));
    }
};

struct Read {
    int32_t type;
    const BbContents* target;
    friend bool operator==(const Read&, const Read&) = default;
};

std::ostream& operator<<(std::ostream& out, const Read& r) {
    return out << std::hex << r.type << std::dec << ":"
               << (r.target ? XpToUtf8(r.target->GetName()) : std::string("-"));
}

class StyleRequestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        core_ = std::make_unique<SpyCore>();
        ASSERT_EQ(core_->Initialize(), 0);
        BbSetCore(core_.get());
        // Commands stay queued for the test to look at.
        core_->GetCommandScheduler().Stop();
    }
    void TearDown() override {
        BbSetCore(nullptr);
        core_->Stop();
    }
    // The read queue, emptied.
    std::vector<Read> TakeReads() {
        std::vector<Read> reads;
        while (std::unique_ptr<BbCommand> command =
                   core_->GetCommandQueue().PopFromClass(BbCommandQueue::kReadQueue)) {
            reads.push_back({command->GetType(), command->GetTargetContents().get()});
        }
        return reads;
    }

    std::unique_ptr<SpyCore> core_;
};

TEST_F(StyleRequestTest, OnScreenReadsComeFirstAndStaleOnesGoAfterAScroll) {
    // 600 pictures without thumbnails in a 1720 x 1080 view: 13 cells to a row of 128 pixels,
    // each picture at top 128 x row + 14, 92 high. The area asked for reaches one view beyond
    // every edge.
    constexpr int32_t kCount = 600;
    const XpSharedPtr<BbContentsVector> list = bbstyletest::Pictures(kCount);
    BbUIStyleThumbnail style(BbUIListMode::kGrid);
    bbstyletest::Build(style, list);
    const auto expected = [&](int32_t scrollY) {
        std::vector<Read> onScreen;
        std::vector<Read> offScreen;
        for (int32_t i = 0; i < kCount; ++i) {
            const int32_t top = 128 * (i / 13) + 14 - scrollY;
            const int32_t bottom = top + 92;
            if (top < 1080 && bottom > 0) {
                onScreen.push_back({0x304, (*list)[i].get()});
            } else if (top < 2 * 1080 && bottom > -1080) {
                offScreen.push_back({0x304, (*list)[i].get()});
            }
        }
        onScreen.insert(onScreen.end(), offScreen.rbegin(), offScreen.rend());
        return onScreen;
    };
    (void)bbstyletest::ArrangeIn(style, 1720, 1080);
    EXPECT_EQ(TakeReads(), expected(0));

    (void)bbstyletest::ArrangeIn(style, 1720, 1080);
    ASSERT_TRUE(style.SetViewRect(XpRect(0, 3000, 1720, 4080)));
    const std::vector<Read> afterScroll = expected(3000);
    ASSERT_FALSE(afterScroll.empty());
    EXPECT_EQ(afterScroll.front().target, (*list)[23 * 13].get());
    // The reads queued for the first view that lie out of the new area are gone.
    EXPECT_EQ(TakeReads(), afterScroll);
    EXPECT_EQ(core_->GetPixmapKeeper()->GetDisplaySize(), XpPoint(112, 112));
}

TEST_F(StyleRequestTest, SmallItemSizesReadAt112AndUrgentRequestsPutThumbnailsFirst) {
    const XpSharedPtr<BbContentsVector> list = bbstyletest::Pictures(3);
    // The first has a thumbnail that is not decoded yet; the others have none.
    XpSharedPtr<XpPixmapBase> thumbnail = XpMakeShared<XpPixmapBgraHeap>();
    ASSERT_EQ(thumbnail->Create(8, 6), kXpOk);
    (*list)[0]->SetPixmapKeeper(core_->GetPixmapKeeper());
    (*list)[0]->SetThumbnail(thumbnail);
    ASSERT_TRUE((*list)[0]->GetThumbnail());
    ASSERT_FALSE((*list)[0]->IsThumbnailDecoded());
    (*list)[2]->SetThumbnailState(-1);  // reading failed before: not asked again

    BbUIStyleThumbnail style(BbUIListMode::kGrid);
    bbstyletest::Build(style, list);
    (void)bbstyletest::ArrangeIn(style, 800, 600);
    (void)TakeReads();
    const struct {
        XpPoint itemSize;
        XpPoint displaySize;
        int32_t read;  // for the undecoded thumbnail
    } rows[] = {{{100, 300}, {112, 112}, 0x305},
                {{112, 112}, {112, 112}, 0x305},
                {{200, 150}, {200, 150}, 0x307}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.itemSize.x << "x" << r.itemSize.y);
        style.GetTileArranger().SetItemSize(r.itemSize);
        style.UpdateVisible();
        EXPECT_EQ(core_->GetPixmapKeeper()->GetDisplaySize(), r.displaySize);
        EXPECT_EQ(TakeReads(),
                  (std::vector<Read>{{0x304, (*list)[1].get()}, {r.read, (*list)[0].get()}}));
    }

    // Not in view: false, and the queued thumbnail read still moves ahead of the others.
    (void)core_->RequestImageRead((*list)[0], 0x305, false, false);
    (void)core_->RequestImageRead((*list)[1], 0x304, false, false);
    EXPECT_FALSE(style.RequestThumbnail(bbstyletest::Picture("elsewhere", 4, 3), 1));
    EXPECT_EQ(TakeReads(),
              (std::vector<Read>{{0x304, (*list)[1].get()}, {0x305, (*list)[0].get()}}));
    // In view: queued urgently, in front.
    (void)core_->RequestImageRead((*list)[0], 0x305, false, false);
    EXPECT_TRUE(style.RequestThumbnail((*list)[1], 0));
    EXPECT_EQ(TakeReads(),
              (std::vector<Read>{{0x304, (*list)[1].get()}, {0x305, (*list)[0].get()}}));
}

// An embedded thumbnail that has the picture's proportions and covers the picture fitted into a
// small cell is shown as it is; one with bars or too small for the cell asks for a fine read.
TEST_F(StyleRequestTest, AnEmbeddedThumbnailThatCoversASmallCellNeedsNoFineRead) {
    const struct {
        XpPoint picture;
        XpPoint thumbnail;
        XpPoint itemSize;
        std::vector<int32_t> reads;
    } rows[] = {
        {{4000, 3000}, {160, 120}, {112, 112}, {}},       // 4:3 camera picture at zoom 1
        {{3000, 4000}, {160, 120}, {112, 112}, {}},       // turned by its orientation
        {{3000, 4000}, {120, 160}, {112, 112}, {}},       // a thumbnail turned as well
        {{6000, 4000}, {160, 120}, {112, 112}, {0x305}},  // 3:2 with bars in a 4:3 thumbnail
        {{4000, 3000}, {80, 60}, {112, 112}, {0x305}},    // smaller than the cell's picture
        {{4000, 3000}, {160, 120}, {200, 150}, {0x307}},  // a large cell reads the picture
        {{0, 0}, {160, 120}, {112, 112}, {0x305}},        // a picture of unknown size
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.picture.x << "x" << r.picture.y << " " << r.thumbnail.x
                                        << "x" << r.thumbnail.y);
        auto list = XpMakeShared<BbContentsVector>();
        list->push_back(bbstyletest::Picture("p.jpg", r.picture.x, r.picture.y));
        XpSharedPtr<XpPixmapBase> thumbnail = XpMakeShared<XpPixmapBgraHeap>();
        ASSERT_EQ(thumbnail->Create(r.thumbnail.x, r.thumbnail.y), kXpOk);
        (*list)[0]->SetPixmapKeeper(core_->GetPixmapKeeper());
        (*list)[0]->SetThumbnail(thumbnail);
        BbUIStyleThumbnail style(BbUIListMode::kGrid);
        bbstyletest::Build(style, list);
        (void)bbstyletest::ArrangeIn(style, 800, 600);
        (void)TakeReads();
        style.GetTileArranger().SetItemSize(r.itemSize);
        style.UpdateVisible();
        std::vector<Read> expected;
        for (const int32_t read : r.reads) {
            expected.push_back({read, (*list)[0].get()});
        }
        EXPECT_EQ(TakeReads(), expected);
    }
}

// An accessor whose fine read decodes at once: the contents then holds its decoded thumbnail.
class DecodingAccessor : public bbcore_test::TestAccessor {
  public:
    using TestAccessor::TestAccessor;
    int32_t ReadFineThumbnail(XpSharedPtr<BbContents> c, bool) override {
        c->SetThumbnailDecoded(true);
        return 0;
    }
};

class DecodingCore : public BbCore {
  public:
    int32_t Initialize() override {
        return RegisterAccessor(
            std::make_unique<DecodingAccessor>(&GetCommandScheduler(), &GetContentsTree()));
    }
};

// Twenty page steps through 2,000 pictures whose embedded thumbnails have bars, on a virtual
// clock: a fine read takes 100 ms on each of 4 decode threads and a step comes every 250 ms, so
// ten reads run between two steps. Every read that runs is for a cell inside the band the view
// asks for (the view and one view beyond each edge) at that moment, and once the scroll stopped
// only the cells of that band are read, the whole last screen among them.
TEST(StyleScrollTest, AScrollThroughTwoThousandPicturesReadsOnlyTheBandWhereItStops) {
    DecodingCore core;
    ASSERT_EQ(core.Initialize(), 0);
    BbSetCore(&core);
    core.GetCommandScheduler().Stop();  // the test runs the reads itself
    constexpr int32_t kCount = 2000;
    constexpr int32_t kWidth = 1720;
    constexpr int32_t kHeight = 1080;
    constexpr int32_t kReadsBetweenSteps = 4 * 250 / 100;
    const XpSharedPtr<BbContentsVector> list = bbstyletest::Pictures(kCount, 6000, 4000);
    XpSharedPtr<XpPixmapBase> embedded = XpMakeShared<XpPixmapBgraHeap>();
    ASSERT_EQ(embedded->Create(160, 120), kXpOk);
    for (const XpSharedPtr<BbContents>& contents : *list) {
        contents->SetThumbnail(embedded);  // 4:3 with bars over a 3:2 picture
    }
    BbUIStyleThumbnail style(BbUIListMode::kGrid);
    bbstyletest::Build(style, list);
    const XpRect extent = bbstyletest::ArrangeIn(style, kWidth, kHeight);
    ASSERT_GT(extent.GetHeight(), 15 * kHeight);

    // 13 cells to a row of 128 pixels, each picture at top 128 x row + 14, 92 high.
    int32_t scrollY = 0;
    const auto inBand = [&](const BbContents* target, int32_t margin) {
        const int32_t i = static_cast<int32_t>(target->GetContentId()) - 1;
        const int32_t top = 128 * (i / 13) + 14 - scrollY;
        return top < kHeight + margin && top + 92 > -margin;
    };
    int32_t outOfBand = 0;
    const auto runReads = [&](int32_t limit) {
        int32_t ran = 0;
        while (ran < limit) {
            std::unique_ptr<BbCommand> command =
                core.GetCommandQueue().PopFromClass(BbCommandQueue::kReadQueue);
            if (!command) {
                break;
            }
            EXPECT_EQ(command->GetType(), kBbCmdReadFineThumbnail);
            if (!inBand(command->GetTargetContents().get(), kHeight)) {
                ++outOfBand;
            }
            command->Execute();
            ++ran;
        }
        return ran;
    };
    int32_t readsDuringScroll = runReads(kReadsBetweenSteps);
    constexpr int kSteps = 20;
    const int32_t step = (extent.GetHeight() - kHeight) / kSteps;
    for (int s = 1; s <= kSteps; ++s) {
        scrollY = s * step;
        ASSERT_TRUE(style.SetViewRect(XpRect(0, scrollY, kWidth, scrollY + kHeight)));
        if (s < kSteps) {
            readsDuringScroll += runReads(kReadsBetweenSteps);
        }
    }
    const int32_t readsAfterScroll = runReads(kCount);

    int32_t band = 0;
    for (const XpSharedPtr<BbContents>& contents : *list) {
        if (inBand(contents.get(), kHeight)) {
            ++band;
        }
        if (inBand(contents.get(), 0)) {
            EXPECT_TRUE(contents->IsThumbnailDecoded()) << XpToUtf8(contents->GetName());
        }
    }
    EXPECT_EQ(outOfBand, 0);
    EXPECT_GT(readsAfterScroll, 0);
    EXPECT_LE(readsAfterScroll, band);
    EXPECT_LE(readsDuringScroll, (kSteps)*kReadsBetweenSteps);
    EXPECT_LT(readsDuringScroll + readsAfterScroll, kCount / 4);
    BbSetCore(nullptr);
    core.Stop();
}

TEST_F(StyleRequestTest, TheScenesOfAMovieInViewAreOneVideoRequestAfterTheThumbnails) {
    auto list = XpMakeShared<BbContentsVector>();
    const XpSharedPtr<BbContents> movie = bbstyletest::Movie("m.mov", {0.0, 5.0, 9.0});
    list->push_back(movie);
    list->push_back(bbstyletest::Picture("p.jpg", 640, 480));
    BbUIStyleThumbnail style(BbUIListMode::kGrid);
    const auto filter = bbstyletest::BrowseScenes(style);
    bbstyletest::Build(style, list);
    (void)bbstyletest::ArrangeIn(style, 1720, 1080);
    // The scene at the movie's start is not shown, so not read.
    const std::vector<Read> reads = TakeReads();
    EXPECT_EQ(reads, (std::vector<Read>{
                         {0x304, movie.get()}, {0x304, (*list)[1].get()}, {0x309, movie.get()}}));
}

}  // namespace
