// The grid's arithmetic arrangement: the columns a width holds, the slot of a row from its index
// in groups with and without headers, the rows a band of the view meets, a point hit-tested back
// to its row, and the thumbnail grid laid out by it exactly as by a walk of every row.
#include "browser/view/BbUIGridGeometry.h"

#include <gtest/gtest.h>

#include <vector>

#include "browser/core/browsers/BbUIObjectSorter.h"
#include "browser/view/BbUIRowTable.h"
#include "browser/view/BbUIStyleThumbnail.h"
#include "browser/view/tests/BbUIStyleTestSupport.h"
#include "testing/FfTestApplication.h"

namespace {

TEST(GridGeometryTest, TheColumnsAWidthHolds) {
    struct Case {
        int32_t width;
        int32_t edge;
        int32_t columns;
    };
    // The first cell at 8; another while its left (8 + k (edge + 16)) plus edge + 8 is at most
    // width - 8.
    const Case cases[] = {
        {800, 112, 6}, {264, 112, 2},   {263, 112, 1}, {136, 112, 1},
        {40, 112, 1},  {1720, 112, 13}, {800, 56, 11}, {0, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BbUIGridGeometry::ColumnsFor(c.width, c.edge), c.columns)
            << c.width << " / " << c.edge;
    }
}

// Three columns of slots 100 wide from 8, lines 50 apart and 40 high: a group of seven rows under
// a header (lines at 36, 86, 136), one of two (at 250) and one of three without a header (at 400);
// an empty group takes nothing.
BbUIGridGeometry ThreeGroups() {
    BbUIGridGeometry geometry(8, 100, 3, 50, 40);
    geometry.AddGroup(0, 7, 36);
    geometry.AddGroup(7, 0, 250);
    geometry.AddGroup(7, 2, 250);
    geometry.AddGroup(9, 3, 400);
    return geometry;
}

TEST(GridGeometryTest, ARowsSlotComesFromItsIndexAndItsGroup) {
    const BbUIGridGeometry geometry = ThreeGroups();
    ASSERT_EQ(geometry.GetGroups().size(), 3u);
    EXPECT_EQ(geometry.GetEnd(), 12u);
    EXPECT_EQ(geometry.LinesOf(7), 3);
    EXPECT_EQ(geometry.LinesOf(3), 1);
    struct Case {
        uint32_t row;
        int64_t group;
        int32_t x;
        int32_t y;
    };
    const Case cases[] = {
        {0, 0, 8, 36},  {2, 0, 208, 36},  {3, 0, 8, 86},  {5, 0, 208, 86},
        {6, 0, 8, 136},  // the last row of a group, alone on its line
        {7, 1, 8, 250}, {8, 1, 108, 250}, {9, 2, 8, 400}, {11, 2, 208, 400},
    };
    for (const Case& c : cases) {
        XpPoint slot;
        ASSERT_TRUE(geometry.SlotOf(c.row, slot)) << c.row;
        EXPECT_EQ(geometry.GroupOf(c.row), c.group) << c.row;
        EXPECT_EQ(slot.x, c.x) << c.row;
        EXPECT_EQ(slot.y, c.y) << c.row;
    }
    XpPoint slot;
    EXPECT_FALSE(geometry.SlotOf(12, slot));
    EXPECT_EQ(geometry.GroupOf(12), -1);
}

TEST(GridGeometryTest, TheRowsABandMeetsAndTheRowUnderAPoint) {
    const BbUIGridGeometry geometry = ThreeGroups();
    struct Band {
        int32_t top;
        int32_t bottom;
        int64_t first;  // first > last: none
        int64_t last;
    };
    const Band bands[] = {
        {0, 36, 1, 0},       // the first header only
        {0, 37, 0, 2},       // and the first line
        {76, 86, 1, 0},      // between two lines
        {70, 90, 0, 5},      // the first two lines
        {120, 260, 3, 8},    // the end of the first group and the start of the second
        {176, 250, 1, 0},    // below the first group, above the second
        {0, 100000, 0, 11},  // all
        {439, 440, 9, 11},   // the last line's last pixel
        {440, 2000, 1, 0},   // below everything
        {300, 200, 1, 0},    // an empty band
    };
    for (const Band& b : bands) {
        int64_t first = 0;
        int64_t last = 0;
        geometry.RowsMeeting(b.top, b.bottom, first, last);
        if (b.first > b.last) {
            EXPECT_GT(first, last) << b.top << ".." << b.bottom;
        } else {
            EXPECT_EQ(first, b.first) << b.top << ".." << b.bottom;
            EXPECT_EQ(last, b.last) << b.top << ".." << b.bottom;
        }
    }
    struct Hit {
        XpPoint point;
        int64_t row;
    };
    const Hit hits[] = {
        {{8, 36}, 0},     {{107, 36}, 0},   {{108, 36}, 1},
        {{308, 36}, -1},                     // right of the columns
        {{8, 76}, -1},                       // between lines
        {{8, 136}, 6},    {{108, 136}, -1},  // beyond the group's last row
        {{7, 36}, -1},    {{8, 35}, -1},     // left of the slots, on the header
        {{208, 439}, 11}, {{8, 300}, -1},   {{8, 5000}, -1},
    };
    for (const Hit& h : hits) {
        EXPECT_EQ(geometry.RowAt(h.point), h.row) << h.point.x << "," << h.point.y;
    }
}

class GridGeometryStyleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(app_.Create(), nullptr);
        BbInstallUIObjectSorters();
    }
    FfTestApplication app_;
};

// Each row's target and caption, and the group headers' places.
struct GridPlaces {
    std::vector<XpRect> rows;
    std::vector<int32_t> captions;
    std::vector<XpRect> headers;
};

GridPlaces PlacesOf(BbUIStyleThumbnail& style, uint32_t rows) {
    GridPlaces places;
    BbUIRowTable* table = BbUIRowTable::Of(style.GetLayer1());
    for (uint32_t i = 0; i < rows; ++i) {
        places.rows.push_back(table->GetRowRect(i));
        places.captions.push_back(table->GetRowCaption(i));
    }
    for (int32_t g = 0; g < table->GetGroupCount(); ++g) {
        places.headers.push_back(table->GetGroup(g)->GetRect());
    }
    return places;
}

TEST_F(GridGeometryStyleTest, TheGridIsLaidOutByItsGeometryAsByAWalkOfEveryRow) {
    struct Case {
        bool grouped;
        int32_t width;
    };
    const Case cases[] = {{false, 800}, {true, 800}, {true, 263}, {false, 1720}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.grouped ? "grouped" : "plain") << " " << c.width);
        BbUIStyleThumbnail style(BbUIListMode::kGrid);
        // Pictures of three shapes, ranked in runs of 3, 7 and 11 for groups of uneven lengths.
        auto list = bbstyletest::Pictures(0);
        for (int32_t i = 0; i < 200; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "%05d.jpg", i);
            const int32_t shape = i % 3;
            list->push_back(bbstyletest::Picture(name, shape == 0 ? 640 : 480,
                                                 shape == 1 ? 640 : 480, kXpFileTypeJpegPicture,
                                                 i + 1));
            list->back()->SetRanking(static_cast<BbRanking>(i < 3    ? 5
                                                            : i < 10 ? 4
                                                            : i < 21 ? 3
                                                                     : 1));
        }
        bbstyletest::Build(style, list);
        if (c.grouped) {
            const BbSortSpec sort{kBbPropertyFileName, true};
            const BbSortSpec group{kBbGroupKeyRanking, false};
            style.SetSortSpec(&sort, &group);
        }
        const XpRect extent = bbstyletest::ArrangeIn(style, c.width, 600);
        BbUIRowTable* table = BbUIRowTable::Of(style.GetLayer1());
        ASSERT_TRUE(table->HasGeometry());
        const uint32_t n = table->GetRowCount();
        const GridPlaces arithmetic = PlacesOf(style, n - 1);
        // The last row's place and the extent's bottom.
        EXPECT_EQ(extent.bottom, table->GetRowRect(n - 1).bottom + table->GetRowCaption(n - 1));
        const int64_t hit =
            table->RowAt(XpPoint(arithmetic.rows[40].left + 2, arithmetic.rows[40].top + 2));
        EXPECT_EQ(hit, 40);

        // The last row filtered out: the arranger walks every row, and every other row stands
        // where the geometry put it.
        ASSERT_TRUE(table->ModifyFlags(n - 1, BbUIFlag::kFilteredOut, 0, 0));
        (void)bbstyletest::ArrangeIn(style, c.width, 600);
        ASSERT_FALSE(table->HasGeometry());
        const GridPlaces walked = PlacesOf(style, n - 1);
        for (uint32_t i = 0; i + 1 < n; ++i) {
            ASSERT_EQ(bbstyletest::Text(walked.rows[i]), bbstyletest::Text(arithmetic.rows[i]))
                << "row " << i;
            ASSERT_EQ(walked.captions[i], arithmetic.captions[i]) << "row " << i;
        }
        EXPECT_EQ(walked.headers.size(), arithmetic.headers.size());
        for (size_t g = 0; g < walked.headers.size() && g < arithmetic.headers.size(); ++g) {
            EXPECT_EQ(bbstyletest::Text(walked.headers[g]),
                      bbstyletest::Text(arithmetic.headers[g]))
                << "group " << g;
        }

        // Shown again: the geometry again, and an object made for a far row takes its place.
        ASSERT_TRUE(table->ModifyFlags(n - 1, 0, BbUIFlag::kFilteredOut, 0));
        (void)bbstyletest::ArrangeIn(style, c.width, 600);
        ASSERT_TRUE(table->HasGeometry());
        XpRect made = bbstyletest::Child(style, n - 2).GetRect();
        made.Offset(style.GetViewRect().left, style.GetViewRect().top);  // from the view's place
        EXPECT_EQ(bbstyletest::Text(made), bbstyletest::Text(arithmetic.rows[n - 2]));
    }
}

}  // namespace
