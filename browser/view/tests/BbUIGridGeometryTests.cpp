// The grid's arithmetic arrangement: the columns a width holds, the slot of a row from its index
// in groups with and without headers, the rows a band of the view meets, a point hit-tested back
// to its row, and the thumbnail grid (a list too, with rows filtered out or not) laid out by it
// exactly as by a walk of every row.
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

// Each row's target, opacity and caption, and the group headers' places and opacities.
struct GridPlaces {
    std::vector<XpRect> rows;
    std::vector<int32_t> opacities;
    std::vector<int32_t> captions;
    std::vector<XpRect> headers;
    std::vector<int32_t> headerOpacities;
};

GridPlaces PlacesOf(BbUIStyleThumbnail& style) {
    GridPlaces places;
    BbUIRowTable* table = BbUIRowTable::Of(style.GetLayer1());
    for (uint32_t i = 0; i < table->GetRowCount(); ++i) {
        places.rows.push_back(table->GetRowRect(i));
        places.opacities.push_back(table->GetRowOpacity(i));
        places.captions.push_back(table->GetRowCaption(i));
    }
    for (int32_t g = 0; g < table->GetGroupCount(); ++g) {
        places.headers.push_back(table->GetGroup(g)->GetRect());
        places.headerOpacities.push_back(table->GetGroup(g)->GetOpacity());
    }
    return places;
}

void ExpectSamePlaces(const GridPlaces& walked, const GridPlaces& arithmetic) {
    ASSERT_EQ(walked.rows.size(), arithmetic.rows.size());
    for (size_t i = 0; i < walked.rows.size(); ++i) {
        ASSERT_EQ(bbstyletest::Text(walked.rows[i]), bbstyletest::Text(arithmetic.rows[i]))
            << "row " << i;
        ASSERT_EQ(walked.opacities[i], arithmetic.opacities[i]) << "row " << i;
        ASSERT_EQ(walked.captions[i], arithmetic.captions[i]) << "row " << i;
    }
    ASSERT_EQ(walked.headers.size(), arithmetic.headers.size());
    for (size_t g = 0; g < walked.headers.size(); ++g) {
        EXPECT_EQ(bbstyletest::Text(walked.headers[g]), bbstyletest::Text(arithmetic.headers[g]))
            << "group " << g;
        EXPECT_EQ(walked.headerOpacities[g], arithmetic.headerOpacities[g]) << "group " << g;
    }
}

// Which rows the filter hides: none, every fifth, the last of each ranking's run (a group whose
// shown rows fill their last line then ends on a hidden row), the whole first run, every row.
enum class GridFilter { kNone, kEveryFifth, kRunEnds, kFirstRun, kAll };

bool HiddenBy(GridFilter filter, uint32_t i) {
    switch (filter) {
        case GridFilter::kNone:
            return false;
        case GridFilter::kEveryFifth:
            return i % 5 == 2;
        case GridFilter::kRunEnds:
            return i == 2 || i == 9 || i == 20 || i == 199;
        case GridFilter::kFirstRun:
            return i < 3;
        case GridFilter::kAll:
            return true;
    }
    return false;
}

TEST_F(GridGeometryStyleTest, TheGridIsLaidOutByItsGeometryAsByAWalkOfEveryRow) {
    // The pictures' shapes: 4:3 in three sizes and movies (one shape); landscape, portrait and
    // square (two shapes to a list: the portrait and the square cells are as high); six
    // landscape shapes (too many for a list, which is then walked).
    enum class Shapes { kOne, kThree, kSix };
    struct Case {
        BbUIListMode mode;
        bool grouped;
        GridFilter filter;
        int32_t width;
        Shapes shapes;
        bool byGeometry;
    };
    using M = BbUIListMode;
    using F = GridFilter;
    using S = Shapes;
    const Case cases[] = {
        {M::kGrid, false, F::kNone, 800, S::kThree, true},
        {M::kGrid, true, F::kNone, 800, S::kThree, true},
        {M::kGrid, true, F::kNone, 263, S::kThree, true},
        {M::kGrid, false, F::kNone, 1720, S::kThree, true},
        {M::kGrid, false, F::kEveryFifth, 800, S::kThree, true},
        {M::kGrid, true, F::kEveryFifth, 1720, S::kSix, true},
        {M::kGrid, true, F::kRunEnds, 800, S::kThree, true},
        {M::kGrid, true, F::kRunEnds, 263, S::kThree, true},
        {M::kGrid, false, F::kRunEnds, 263, S::kThree, true},
        {M::kGrid, true, F::kFirstRun, 800, S::kThree, true},
        {M::kGrid, true, F::kAll, 800, S::kThree, true},
        // Narrower than two cells' room: a hidden row starts a line of its own in a walk.
        {M::kGrid, true, F::kEveryFifth, 120, S::kThree, false},
        {M::kGrid, true, F::kNone, 120, S::kThree, true},
        {M::kList, false, F::kNone, 800, S::kOne, true},
        {M::kList, true, F::kNone, 500, S::kOne, true},
        {M::kList, true, F::kEveryFifth, 800, S::kOne, true},
        {M::kList, true, F::kRunEnds, 300, S::kOne, true},
        {M::kList, true, F::kFirstRun, 800, S::kOne, true},
        {M::kList, false, F::kAll, 800, S::kOne, true},
        {M::kList, false, F::kNone, 800, S::kThree, true},
        {M::kList, true, F::kEveryFifth, 640, S::kThree, true},
        {M::kList, true, F::kRunEnds, 300, S::kThree, true},
        {M::kList, true, F::kEveryFifth, 800, S::kSix, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.mode == M::kList ? "list" : "grid") << (c.grouped ? " grouped" : "")
                     << " filter " << static_cast<int>(c.filter) << " " << c.width << " shapes "
                     << static_cast<int>(c.shapes));
        BbUIStyleThumbnail style(c.mode);
        // Ranked in runs of 3, 7 and 11 for groups of uneven lengths.
        auto list = bbstyletest::Pictures(0);
        for (int32_t i = 0; i < 200; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "%05d.jpg", i);
            const int32_t shape = i % 3;
            if (c.shapes == S::kThree) {
                list->push_back(bbstyletest::Picture(name, shape == 0 ? 640 : 480,
                                                     shape == 1 ? 640 : 480, kXpFileTypeJpegPicture,
                                                     i + 1));
            } else if (c.shapes == S::kSix) {
                list->push_back(bbstyletest::Picture(name, 600 + 40 * (i % 6), 400,
                                                     kXpFileTypeJpegPicture, i + 1));
            } else {
                list->push_back(bbstyletest::Picture(
                    name, 640 * (shape + 1), 480 * (shape + 1),
                    i % 4 == 3 ? kXpFileTypeMp4Mpeg4 : kXpFileTypeJpegPicture, i + 1));
            }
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
        BbUIRowTable* table = BbUIRowTable::Of(style.GetLayer1());
        (void)bbstyletest::ArrangeIn(style, c.width, 600);
        for (uint32_t i = 0; i < table->GetRowCount(); ++i) {
            if (HiddenBy(c.filter, i)) {
                (void)table->ModifyFlags(i, BbUIFlag::kFilteredOut, 0, 0);
            }
        }
        const XpRect extent = bbstyletest::ArrangeIn(style, c.width, 600);
        ASSERT_EQ(table->HasGeometry(), c.byGeometry);
        const GridPlaces arithmetic = PlacesOf(style);
        const uint32_t n = table->GetRowCount();
        if (c.filter != F::kAll) {
            const uint32_t probe = HiddenBy(c.filter, 40) ? 41 : 40;
            const int64_t hit = table->RowAt(
                XpPoint(arithmetic.rows[probe].left + 2, arithmetic.rows[probe].top + 2));
            EXPECT_EQ(hit, c.byGeometry ? int64_t{probe} : -1);
        }

        // The walk of every row places every row, shown or not, and every header as the
        // geometry did, and ends the extent at the same place.
        style.GetTileArranger().WalkEveryRowForTesting(true);
        const XpRect walkedExtent = bbstyletest::ArrangeIn(style, c.width, 600);
        ASSERT_FALSE(table->HasGeometry());
        ExpectSamePlaces(PlacesOf(style), arithmetic);
        EXPECT_EQ(bbstyletest::Text(walkedExtent), bbstyletest::Text(extent));

        // The geometry again: an object made for a far row takes its place.
        style.GetTileArranger().WalkEveryRowForTesting(false);
        (void)bbstyletest::ArrangeIn(style, c.width, 600);
        ASSERT_EQ(table->HasGeometry(), c.byGeometry);
        ExpectSamePlaces(PlacesOf(style), arithmetic);
        XpRect made = bbstyletest::Child(style, n - 2).GetRect();
        made.Offset(style.GetViewRect().left, style.GetViewRect().top);  // from the view's place
        EXPECT_EQ(bbstyletest::Text(made), bbstyletest::Text(arithmetic.rows[n - 2]));
    }
}

}  // namespace
