// The detail-list arranger: row, picture and scene-row sizes from the zoom, the columns and
// bottom margin the window hands over, the widths reaching the widest scene row, and the scroll
// delta of the list. Expected values are the documented formulas written out.
#include "browser/view/BbUIArrangerDetail.h"

#include <gtest/gtest.h>

#include "browser/view/BbUIStyleThumbnail.h"
#include "browser/view/tests/BbUIStyleTestSupport.h"

namespace {

using bbstyletest::Text;

TEST(DetailArranger, RowsAndSceneRowsFollowTheZoom) {
    const struct {
        double zoom;
        int32_t R, T, K;  // row height, picture width, caption height of the scene row
    } rows[] = {{0.75, 30, 40, 0}, {1.0, 40, 53, 11}, {1.5, 60, 80, 11}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "zoom " << r.zoom);
        BbUIStyleThumbnail style(BbUIListMode::kGrid);
        style.SetZoom(r.zoom);
        auto list = XpMakeShared<BbContentsVector>();
        list->push_back(bbstyletest::Movie("m.mov", {1.0, 5.0}));
        list->push_back(bbstyletest::Picture("p.jpg", 640, 480));
        bbstyletest::Build(style, list);
        ASSERT_TRUE(style.SetArrangeType(BbUIArrangeType::kDetail));
        BbUIExtraInfoThumbnailDetail extra;
        extra.columns = {{BbUIArrangerDetail::kThumbnailColumn, 80}, {0x10001, 300}};
        extra.bottomMargin = 10;
        const XpRect extent = bbstyletest::ArrangeIn(style, 800, 600, &extra);

        EXPECT_EQ(style.GetDetailArranger().GetItemSize(), XpPoint(80 - 9, r.R - 2));
        // The movie's row from y = 4, 4 pixels in; its scenes one row lower at S = y + 1.
        EXPECT_EQ(Text(bbstyletest::Child(style, 0).GetRect()), Text(XpRect(0, 8, 800, 8 + r.R)));
        const int32_t S = 4 + r.R + 8 + 1;
        auto& movie = bbstyletest::MovieObject(style, 0);
        const int32_t sx = r.T / 2 - 3;
        EXPECT_EQ(Text(movie.GetMetaPtr(0)->GetRect()),
                  Text(XpRect(sx, S, sx + r.T + 6, S + r.K + r.R + 6)));
        EXPECT_EQ(movie.GetMetaPtr(1)->GetRect().left, sx + r.T);
        EXPECT_EQ(movie.GetMetaPtr(0)->GetCaptionOffset(), r.K);
        // The picture's row below the scene row.
        const int32_t y = 4 + (r.R + 8) + (r.K + r.R + 8);
        EXPECT_EQ(Text(bbstyletest::Child(style, 1).GetRect()),
                  Text(XpRect(0, y + 4, 800, y + 4 + r.R)));
        EXPECT_EQ(Text(extent), Text(XpRect(0, 0, 800, y + r.R + 8 + 10)));
        EXPECT_EQ(style.SaveViewState(), XpStringT(u"1/2"));
    }
}

TEST(DetailArranger, WideColumnsWidenTheRowsAndTheHorizontalScrollSurvives) {
    BbUIStyleThumbnail style(BbUIListMode::kGrid);
    bbstyletest::Build(style, bbstyletest::Pictures(40));
    ASSERT_TRUE(style.SetArrangeType(BbUIArrangeType::kDetail));
    BbUIExtraInfoThumbnailDetail extra;
    extra.columns = {{BbUIArrangerDetail::kThumbnailColumn, 100}, {0x10001, 900}};
    EXPECT_EQ(bbstyletest::ArrangeIn(style, 600, 400, &extra).right, 1000);
    EXPECT_EQ(bbstyletest::Child(style, 0).GetRect().right, 1000);
    ASSERT_TRUE(style.SetViewRect(XpRect(150, 0, 750, 400)));
    (void)bbstyletest::ArrangeIn(style, 600, 400, &extra);
    EXPECT_EQ(style.GetViewRect().left, 150);

    // Rows are as wide as the content: no horizontal scroll to show one; row 20 (top
    // 4 + 20 x 48 + 4) lies below the 400-pixel view.
    XpPoint delta;
    EXPECT_EQ(style.GetScrollDelta(delta, &bbstyletest::Child(style, 20)),
              XpPoint(0, 4 + 20 * 48 + 4 + 40 - 400));
}

}  // namespace
