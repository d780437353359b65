// What a contents read from the content database keeps on the heap: 10,000 rows that the sqlite3
// shell writes in one statement (folders of 100 pictures, as a camera's library lies), listed as
// every contents by the content-database accessor; the heap in use after the listing, less the
// heap before it, shared out over the rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "browser/core/BbContents.h"
#include "testing/OrvContentDbFixture.h"
#include "testing/OrvTestSanitizer.h"

namespace {

constexpr int kCostRows = 10000;

class BbContentsRowCostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(db_.Create());
        (void)db_.Shell(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(kCostRows) +
            ") INSERT INTO Content (ContentID, ContentType, FullPath, FileSize, Date, Ranking, "
            "Width, Height, Make, Model) SELECT i, " +
            std::to_string(kOrvJpegPicture) +
            ", printf('/library/Pictures/F%05d/IMG_%07d.JPG', i / 100, i), 1000000, "
            "45000.0 + i / 1440.0, 0, 1600, 1200, 'Kivo', 'Snapvex ' || (i % 3) FROM n;");
        ASSERT_EQ(db_.Shell("SELECT count(*) FROM Content;"), std::to_string(kCostRows));
        XpSharedPtr<BbContentsVector> contents;
        ASSERT_TRUE(db_.OpenAllContents(kCostRows, &contents));
    }

    // Lists every contents again into new nodes (the old ones let go first) and gives the heap
    // bytes the listing added, per row.
    double ListAgainAndCountBytesPerRow() {
        const XpSharedPtr<BbContents> node = db_.Core()->FindContents(u"hxdb:///AllContents/");
        EXPECT_TRUE(node);
        if (!node) {
            return 0.0;
        }
        (void)node->RemoveAllChildren();
        const size_t before = OrvHeapInUse();
        int32_t result = -1;
        result = db_.Accessor()->EnumerateChildren(node, false);
        const size_t after = OrvHeapInUse();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(node->GetChildren()->size(), static_cast<size_t>(kCostRows));
        return (static_cast<double>(after) - static_cast<double>(before)) / kCostRows;
    }

    OrvContentDbFixture db_;
};

// A row costs its item and its counter in one block (248 bytes), the file's own name (the folder
// and the camera's names are shared) and its place in the children: about 300 bytes, some 320
// with the C library's chunk heads. A counter apart from the item, an empty weak pointer's
// counter, a lock of its own, strings in buffers of 64 code units or the rare values kept in
// every item would each cost more than the margin.
TEST_F(BbContentsRowCostTest, ARowReadFromTheDatabaseKeepsASmallNode) {
    // Listed once already, so that the database's page cache and the reading threads' buffers
    // are made before the count.
    const double perRow = ListAgainAndCountBytesPerRow();
    std::fprintf(stderr, "heap bytes per row: %.1f (item %zu)\n", perRow, sizeof(BbContentsItem));
    EXPECT_GT(perRow, 100.0);  // the count sees the items at all
    EXPECT_LE(perRow, 330.0);
}

}  // namespace
