// The grid arranger: cell geometry at zoom 1.0 on the grid with and without the info line and
// scene browsing, the 4:3 rule for contents without a size or of the always-4:3 type, portrait
// and 3:2 pictures, groups whose members are all filtered out, scenes at the movie's start,
// the free-flow spread of a last row, list-mode insets and the scroll delta. Expected values are
// the documented formulas written out.
#include "browser/view/BbUIArrangerTile.h"

#include <gtest/gtest.h>

#include "browser/core/BbProperty.h"
#include "browser/view/BbUIObjectCompositeWithGroups.h"
#include "browser/view/BbUIStyleThumbnail.h"
#include "browser/view/tests/BbUIStyleTestSupport.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "platform/XpSingleLock.h"
#include "testing/FfTestApplication.h"

namespace {

using bbstyletest::ArrangeIn;
using bbstyletest::BrowseScenes;
using bbstyletest::Build;
using bbstyletest::Child;
using bbstyletest::Picture;
using bbstyletest::Pictures;
using bbstyletest::Text;

class TileArrangerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(app_.Create(), nullptr);
        Configuration().SetAlignPhotoToGrid(true);
        Configuration().SetThumbnailInfoForFolderView(0);
    }
    static FfConfiguration& Configuration() { return *FfGetApplication()->GetConfiguration(); }

    FfTestApplication app_;
    XpSharedPtr<BbFilterManagerForContents> filter_;
};

TEST_F(TileArrangerTest, ZoomOneOnTheGridPlacesCellsAtTheDocumentedPitches) {
    const struct {
        int32_t info;  // the info property; 0 none
        bool scenes;
        int32_t rowPitch;
    } rows[] = {{0, false, 128}, {0x10001, false, 145}, {0x10001, true, 150}, {0, true, 128}};
    constexpr int32_t kWidth = 1720;
    // Cells advance by 128 from x = 8 while x + 120 <= kWidth - 8: 13 to a row.
    constexpr int32_t kPerRow = (kWidth - 8 - 120 - 8) / 128 + 1;
    static_assert(kPerRow == 13);
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "info " << r.info << " scenes " << r.scenes);
        Configuration().SetThumbnailInfoForFolderView(r.info);
        BbUIStyleThumbnail style(BbUIListMode::kGrid);
        if (r.scenes) {
            filter_ = BrowseScenes(style);
        }
        Build(style, Pictures(30));
        const XpRect extent = ArrangeIn(style, kWidth, 1080);
        EXPECT_EQ(style.GetTileArranger().GetItemSize(), XpPoint(112, 112));
        for (uint32_t i = 0; i < 30; ++i) {
            const int32_t x = 8 + 128 * static_cast<int32_t>(i % kPerRow);
            const int32_t y = r.rowPitch * static_cast<int32_t>(i / kPerRow);
            // A 4:3 picture: 112 x 84 in the 112-pixel square, 120 x 92 with its border,
            // centred in the 120 x 120 slot.
            EXPECT_EQ(Text(Child(style, i).GetRect()), Text(XpRect(x, y + 14, x + 120, y + 106)))
                << i;
        }
        // The extent ends at the caption line of the last row plus the info line.
        const int32_t lastRow = r.rowPitch * (29 / kPerRow);
        const int32_t extra = r.info != 0 && r.scenes ? 5 : 0;
        EXPECT_EQ(extent.bottom, lastRow + 112 + 7 + extra + (r.info != 0 ? 17 : 0));
        EXPECT_EQ(extent.right, kWidth);
    }
}

TEST_F(TileArrangerTest, CellsTakeThePictureAspectAndFourByThreeWithoutASize) {
    const struct {
        int32_t width, height;
        XpFileType type;
        XpRect cell;  // in the first slot, which spans (8, 0) to (128, 120)
    } rows[] = {
        {640, 480, kXpFileTypeJpegPicture, {8, 14, 128, 106}},
        {0, 0, kXpFileTypeJpegPicture, {8, 14, 128, 106}},
        // The always-4:3 type bit wins over a portrait size.
        {480, 640, 0x20000101, {8, 14, 128, 106}},
        // 600 x 400 -> 112 x 400 * 112 / 600 = 112 x 74, with the border 120 x 82.
        {600, 400, kXpFileTypeJpegPicture, {8, 19, 128, 101}},
        // Portrait: 84 x 112 -> 92 x 120, centred horizontally.
        {480, 640, kXpFileTypeJpegPicture, {22, 0, 114, 120}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message()
                     << r.width << "x" << r.height << " type " << std::hex << r.type);
        BbUIStyleThumbnail style(BbUIListMode::kGrid);
        auto list = XpMakeShared<BbContentsVector>();
        list->push_back(Picture("a.jpg", r.width, r.height, r.type));
        Build(style, list);
        (void)ArrangeIn(style, 800, 600);
        EXPECT_EQ(Text(Child(style, 0).GetRect()), Text(r.cell));
        EXPECT_EQ(Child(style, 0).GetOpacity(), 255);
    }
}

TEST_F(TileArrangerTest, AGroupOfFilteredOutMembersIsTransparentAndTakesNoRoom) {
    BbUIStyleThumbnail style(BbUIListMode::kGrid);
    auto list = Pictures(6);
    const BbRanking rankings[] = {3, 3, 2, 2, 1, 1};
    for (size_t i = 0; i < list->size(); ++i) {
        (*list)[i]->SetRanking(rankings[i]);
    }
    Build(style, list);
    const BbSortSpec sort{kBbPropertyFileName, true};
    const BbSortSpec group{kBbGroupKeyRanking, false};
    style.SetSortSpec(&sort, &group);
    auto* layer1 = dynamic_cast<BbUIObjectCompositeWithGroups*>(style.GetLayer1().get());
    ASSERT_TRUE(layer1 && layer1->IsGrouped());
    ASSERT_EQ(layer1->GetGroupCount(), 3);
    // The middle group (ranking 2) is filtered out entirely.
    Child(style, 2).ModifyFlags(BbUIFlag::kFilteredOut, 0, 0);
    Child(style, 3).ModifyFlags(BbUIFlag::kFilteredOut, 0, 0);
    (void)ArrangeIn(style, 1720, 1080);
    const auto header = [&](int32_t g) { return layer1->GetGroup(g); };
    // Header 36, one row of cells, the group closed with E + 8 = 120.
    EXPECT_EQ(Text(header(0)->GetRect()), Text(XpRect(0, 0, 1720, 36)));
    EXPECT_EQ(header(0)->GetVisibleCount(), 2);
    EXPECT_EQ(header(1)->GetOpacity(), 0);
    EXPECT_EQ(header(2)->GetRect().top, 36 + 120);
    EXPECT_EQ(header(2)->GetOpacity(), 255);
    EXPECT_EQ(Child(style, 4).GetRect().top, 36 + 120 + 36 + 14);
    EXPECT_EQ(Child(style, 2).GetOpacity(), 0);
    EXPECT_EQ(Child(style, 2).GetRect().GetWidth(), 0);
}

TEST_F(TileArrangerTest, ScenesBesideTheirMovieLeaveOutTheOneAtTheStart) {
    BbUIStyleThumbnail style(BbUIListMode::kGrid);
    filter_ = BrowseScenes(style);
    auto list = XpMakeShared<BbContentsVector>();
    list->push_back(bbstyletest::Movie("m.mov", {0.0, 5.0, 9.0}));
    list->push_back(Picture("p.jpg", 640, 480));
    Build(style, list);
    // The filter shows the scenes of scene type 1.
    (void)ArrangeIn(style, 1720, 1080);
    auto& movie = bbstyletest::MovieObject(style, 0);
    ASSERT_EQ(movie.GetMetaCount(), 3u);
    EXPECT_EQ(movie.GetRect().left, 8);
    EXPECT_EQ(movie.GetMetaPtr(0)->GetOpacity(), 0);
    EXPECT_EQ(movie.GetMetaPtr(1)->GetRect().left, 8 + 128);
    EXPECT_EQ(movie.GetMetaPtr(2)->GetRect().left, 8 + 2 * 128);
    // One empty cell separates the scenes from the next object.
    EXPECT_EQ(Child(style, 1).GetRect().left, 8 + 4 * 128);
}

TEST_F(TileArrangerTest, FreeFlowSpreadsTheLastRowNoWiderThanTheOneBefore) {
    Configuration().SetAlignPhotoToGrid(false);
    // W = 400: 4:3 cells of 120 advance by 128 from 8; three fit (x = 392 after them).
    BbUIStyleThumbnail style(BbUIListMode::kGrid);
    Build(style, Pictures(5));
    (void)ArrangeIn(style, 400, 600);
    // The first row is spread by (W - x - 8) / 2 = (400 - 392 - 8) / 2 = 0: natural spacing.
    EXPECT_EQ(Child(style, 1).GetRect().left, 136);
    // The last row (two cells) may not spread beyond the first row's spread of 0.
    EXPECT_EQ(Child(style, 3).GetRect().left, 8);
    EXPECT_EQ(Child(style, 4).GetRect().left, 136);

    // W = 420: the first row spreads by (420 - 392 - 8) / 2 = 10, the last one by
    // min((420 - 256 - 16) / 1, 10) = 10.
    (void)ArrangeIn(style, 420, 600);
    EXPECT_EQ(Child(style, 1).GetRect().left, 136 + 10);
    EXPECT_EQ(Child(style, 2).GetRect().left, 264 + 20);
    EXPECT_EQ(Child(style, 4).GetRect().left, 136 + 10);

    // A group of one row keeps its natural spacing.
    BbUIStyleThumbnail single(BbUIListMode::kGrid);
    Build(single, Pictures(2));
    (void)ArrangeIn(single, 420, 600);
    EXPECT_EQ(Child(single, 1).GetRect().left, 136);
}

TEST_F(TileArrangerTest, ListModeIsOneColumnWithInsetsOfAThird) {
    BbUIStyleThumbnail style(BbUIListMode::kList);
    Build(style, Pictures(3));
    // W - 16 = 200 and H = 500: n = 200, then 66 (500 < 3 x 200 but not < 3 x 66).
    (void)ArrangeIn(style, 216, 500);
    const XpRect& margins = style.GetTileArranger().GetMargins();
    EXPECT_EQ(margins.top, 66);
    EXPECT_EQ(margins.bottom, 66);
    // 4:3 in 200: 200 x 150, with the border 208 x 158; the next row 158 + 8 lower.
    EXPECT_EQ(Text(Child(style, 0).GetRect()), Text(XpRect(8, 0, 216, 158)));
    EXPECT_EQ(Text(Child(style, 1).GetRect()), Text(XpRect(8, 166, 216, 324)));
    EXPECT_EQ(dynamic_cast<BbUIObjectContents&>(Child(style, 1)).GetCaptionOffset(), 3);
}

TEST_F(TileArrangerTest, ScrollingToAnObjectMovesByWhatLiesOutsideTheClientArea) {
    BbUIStyleThumbnail style(BbUIListMode::kGrid);
    Build(style, Pictures(60));
    (void)ArrangeIn(style, 1720, 300);
    XpPoint delta;
    // Row 0 lies wholly inside: no scroll and the arranger is not asked.
    EXPECT_EQ(style.GetScrollDelta(delta, &Child(style, 0)), XpPoint(0, 0));
    // Row 2 (top 256 + 14, bottom 256 + 106) reaches 62 below the view's bottom of 300.
    EXPECT_EQ(style.GetScrollDelta(delta, &Child(style, 26)), XpPoint(0, 256 + 106 - 300));
    EXPECT_EQ(delta, XpPoint(0, 62));
    // Once the view has scrolled down by 300, row 0 lies above it.
    ASSERT_TRUE(style.SetViewRect(XpRect(0, 300, 1720, 600)));
    EXPECT_EQ(style.GetScrollDelta(delta, &Child(style, 0)), XpPoint(0, 14 - 300));
}

// Every entry of an arranger comes through its style with the style's lock held: a debug build
// stops at the arranger's own entry when a caller skips the style.
TEST_F(TileArrangerTest, EnteringTheArrangerWithoutTheStyleLockFailsTheCheck) {
    BbUIStyleThumbnail style(BbUIListMode::kGrid);
    Build(style, Pictures(3));
    (void)ArrangeIn(style, 800, 600);
    BbUIArrangerTile& arranger = style.GetTileArranger();
    XpRect content;
    XpRect scroll;
    const XpRect view(0, 0, 800, 600);
    EXPECT_DEATH(arranger.Prepare(false), "XP_DCHECK failed: .*IsHeldByCurrentThread");
    EXPECT_DEATH((void)arranger.Arrange(view, view, content, scroll, nullptr),
                 "XP_DCHECK failed: .*IsHeldByCurrentThread");
    XpSingleLock lock(&style.GetLock());
    (void)arranger.Arrange(view, view, content, scroll, nullptr);
    EXPECT_GT(content.GetHeight(), 0);
}

}  // namespace
