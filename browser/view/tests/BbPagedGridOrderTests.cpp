// The first page of the grid of every contents for each sort key the database orders: the rows
// the grid's own sorter puts first after a read of every row, in that order, ties too, upward
// and downward; the pages after it bring every other row once, and the grid's sort of the rest
// in behind the page ends as over a read of every row. The library's rows (written by the
// sqlite3 shell) share their keys in runs, hold dates before 1899-12-30 whose stored value is
// not their order, and values a row lacks or holds as text. The same for a registered folder of
// more rows than a page. A key the database cannot order as the grid does, or a grouping, reads
// every row at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/core/BbCore.h"
#include "browser/core/BbDatabaseAccessorTrevaneDB.h"
#include "browser/core/BbProperty.h"
#include "browser/core/BbResult.h"
#include "browser/core/browsers/BbUIObjectSorter.h"
#include "contentdb/HxDBContentPages.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "testing/OrvContentDbFixture.h"

namespace {

constexpr int kOrderRows = 1500;
constexpr int kOrderFirstPage = HxDBSqlCommandGetFirstContents::kRows;

struct PagedOrderCase {
    int32_t key;
    bool ascending;
};

// 1,500 pictures: names as "IMG_12.jpg" and "img_9.jpg" not in ContentID order; dates taken in
// runs of equal values from 1899-12-27 to 1900-01-25, some before 1899-12-30 stored as the
// negative day with the time added (-1.25 is 1899-12-29 06:00, after -1.75), -0.5 the same
// instant as 0.5, some NULL; modification dates in other runs, one of them a text; file sizes
// in 40 runs, some NULL; rankings -1 to 5, some NULL. A row of a kind nobody reads comes first
// in most orders.
class BbPagedGridOrderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(db_.Create());
        (void)db_.Shell(
            "INSERT INTO Content (ContentID, ContentType, FullPath, FileSize, Date, UpdateDate, "
            "Ranking, Width, Height) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
            "FROM n WHERE i < " +
            std::to_string(kOrderRows) + ") SELECT i, " + std::to_string(kOrvJpegPicture) +
            ", '/lib/F' || (i % 15) || '/' || CASE WHEN i % 2 THEN 'IMG_' ELSE 'img_' END || "
            "((i * 7919) % 1500) || '.jpg', "
            "CASE WHEN i % 97 = 0 THEN NULL ELSE (i * 31) % 40 * 1000 END, "
            "CASE WHEN i % 89 = 0 THEN NULL WHEN i % 7 = 0 THEN -0.5 "
            "ELSE ((i * 13) % 30) - 3 + ((i % 4) * 0.25) END, "
            "CASE WHEN i = 700 THEN '12.5 days' ELSE ((i * 17) % 25) + 0.5 END, "
            "CASE WHEN i % 101 = 0 THEN NULL ELSE (i % 7) - 1 END, 64, 48 FROM n;"
            "INSERT INTO Content (ContentID, ContentType, FullPath, FileSize, Date, UpdateDate, "
            "Ranking, Width, Height) VALUES (1501, 16777216, '/lib/a.xyz', 0, -5.0, 0.0, -1, 1, "
            "1);");
        ASSERT_TRUE(db_.Open());
        node_ = db_.Core()->FindContents(u"hxdb:///AllContents/");
        ASSERT_TRUE(node_);
    }

    static void SetGridOrder(int32_t key, bool ascending, int32_t groupKey) {
        FfConfiguration* configuration = FfGetApplication()->GetConfiguration();
        configuration->SetViewSort(FfSortPair{key, ascending});
        configuration->SetViewGroupSort(FfSortPair{groupKey, true});
    }

    // The ids of the nodes in the order the grid's sorter gives them, read in ContentID order
    // (as a read of every row gives them) or in the node's order (the first page, then the rest).
    static std::vector<int32_t> GridOrder(const BbContentsVector& nodes, int32_t key,
                                          bool ascending, bool byContentId) {
        std::vector<BbContents*> contents;
        for (const XpSharedPtr<BbContents>& node : nodes) {
            contents.push_back(node.get());
        }
        if (byContentId) {
            std::sort(contents.begin(), contents.end(), [](BbContents* a, BbContents* b) {
                return a->GetContentId() < b->GetContentId();
            });
        }
        BbUIObjectVector groups;
        std::vector<int32_t> order;
        BbUIObjectSorter sorter;
        EXPECT_TRUE(
            sorter.OrderContents(contents, BbSortSpec{key, ascending}, nullptr, groups, order));
        std::vector<int32_t> ids;
        for (const int32_t index : order) {
            ids.push_back(contents[static_cast<size_t>(index)]->GetContentId());
        }
        return ids;
    }

    static std::vector<int32_t> IdsOfNodes(const BbContentsVector& list) {
        std::vector<int32_t> ids;
        for (const XpSharedPtr<BbContents>& child : list) {
            ids.push_back(child->GetContentId());
        }
        return ids;
    }

    std::string FileBytes() const {
        std::ifstream in(db_.File(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    OrvContentDbFixture db_;
    XpSharedPtr<BbContents> node_;
};

TEST_F(BbPagedGridOrderTest, TheFirstPageIsTheGridsStartForEveryKeyTheDatabaseOrders) {
    const PagedOrderCase cases[] = {
        {kBbPropertyFileName, true},         {kBbPropertyFileName, false},
        {kBbPropertyDateTaken, true},        {kBbPropertyDateTaken, false},
        {kBbPropertyModifiedDateTime, true}, {kBbPropertyModifiedDateTime, false},
        {kBbPropertyFileSize, true},         {kBbPropertyFileSize, false},
        {kBbPropertyRanking, true},          {kBbPropertyRanking, false},
    };
    const std::string schema = db_.Shell("SELECT sql FROM sqlite_master ORDER BY name;");
    const std::string bytes = FileBytes();
    BbDatabaseAccessorTrevaneDB& accessor = *db_.Accessor();
    for (const PagedOrderCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "key " << std::hex << c.key << std::dec
                                          << (c.ascending ? " upward" : " downward"));
        SetGridOrder(c.key, c.ascending, 0);
        (void)node_->RemoveAllChildren();
        BbEnumerationPages pages;
        ASSERT_EQ(accessor.EnumerateFirstPage(node_, false, pages), kBbOk);
        ASSERT_TRUE(pages.more);
        EXPECT_EQ(pages.total, kOrderRows + 1);
        const std::vector<int32_t> first = IdsOfNodes(*node_->GetChildren());
        int pageCount = 0;
        while (pages.more) {
            ASSERT_EQ(accessor.EnumerateNextPage(node_, pages), kBbOk);
            ASSERT_LT(++pageCount, 10);
        }
        const std::vector<int32_t> order =
            GridOrder(*node_->GetChildren(), c.key, c.ascending, true);
        ASSERT_EQ(order.size(), static_cast<size_t>(kOrderRows));  // the unread kind makes none
        // The row nobody reads may take a place of the page; the page is the grid's start.
        ASSERT_GE(first.size(), static_cast<size_t>(kOrderFirstPage - 1));
        ASSERT_LE(first.size(), static_cast<size_t>(kOrderFirstPage));
        EXPECT_EQ(first,
                  std::vector<int32_t>(order.begin(),
                                       order.begin() + static_cast<std::ptrdiff_t>(first.size())));
        std::vector<int32_t> all = IdsOfNodes(*node_->GetChildren());
        EXPECT_EQ(std::vector<int32_t>(all.begin(),
                                       all.begin() + static_cast<std::ptrdiff_t>(first.size())),
                  first);
        std::sort(all.begin(), all.end());
        EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());  // each row once
        EXPECT_EQ(all.size(), static_cast<size_t>(kOrderRows));
        // The grid sorting the rest in behind the page ends in the order of a read of every row.
        EXPECT_EQ(GridOrder(*node_->GetChildren(), c.key, c.ascending, false), order);
    }
    // The orders are asked of the database as it is: nothing of it changed.
    EXPECT_EQ(db_.Shell("SELECT sql FROM sqlite_master ORDER BY name;"), schema);
    EXPECT_EQ(FileBytes(), bytes);
}

// A registered folder of 1,200 of the rows and the row nobody reads: its first page is the grid's
// start among its rows, the pages bring its other rows once and no row of another folder, and a
// second read of the folder takes its nodes again. A folder of 50 rows is read whole in ContentID
// order, as before.
TEST_F(BbPagedGridOrderTest, AFolderOfMoreThanAPageIsReadInPagesOfItsOwnRows) {
    const std::string root = db_.App().Root();
    std::filesystem::create_directories(root + "/Big");
    std::filesystem::create_directories(root + "/Small");
    (void)db_.Shell(
        "INSERT INTO KeywordList (KeywordID, DisplayName) VALUES (7, 'Big'), (8, 'Small');"
        "INSERT INTO ContentKeywordRelation (ContentID, KeywordID) SELECT ContentID, 7 FROM "
        "Content WHERE ContentID % 5 <> 0;"
        "INSERT INTO ContentKeywordRelation (ContentID, KeywordID) SELECT ContentID, 8 FROM "
        "Content WHERE ContentID % 5 = 0 AND ContentID <= 250;"
        "INSERT INTO RegisteredFolders (FolderPath, KeywordID) VALUES ('" +
        root + "/Big', 7), ('" + root + "/Small', 8);");
    const std::string bigRows = db_.Shell(
        "SELECT ContentID FROM ContentKeywordRelation WHERE KeywordID = 7 AND ContentID <= " +
        std::to_string(kOrderRows) + " ORDER BY ContentID;");
    const std::string smallRows = db_.Shell(
        "SELECT ContentID FROM ContentKeywordRelation WHERE KeywordID = 8 ORDER BY ContentID;");
    db_.List({u"hxdb:///Tag/"});
    const XpSharedPtr<BbContents> big = db_.Core()->FindContents(u"hxdb:///Tag/7/");
    const XpSharedPtr<BbContents> small = db_.Core()->FindContents(u"hxdb:///Tag/8/");
    ASSERT_TRUE(big);
    ASSERT_TRUE(small);
    const auto joined = [](const std::vector<int32_t>& ids) {
        std::string text;
        for (const int32_t id : ids) {
            text += (text.empty() ? "" : " ") + std::to_string(id);
        }
        return text;
    };
    BbDatabaseAccessorTrevaneDB& accessor = *db_.Accessor();
    SetGridOrder(kBbPropertyDateTaken, false, 0);

    BbEnumerationPages pages;
    ASSERT_EQ(accessor.EnumerateFirstPage(big, false, pages), kBbOk);
    ASSERT_TRUE(pages.more);
    EXPECT_EQ(pages.total, 1200 + 1);
    const std::vector<int32_t> first = IdsOfNodes(*big->GetChildren());
    EXPECT_EQ(first.size(), static_cast<size_t>(kOrderFirstPage));
    while (pages.more) {
        ASSERT_EQ(accessor.EnumerateNextPage(big, pages), kBbOk);
    }
    const std::vector<int32_t> order =
        GridOrder(*big->GetChildren(), kBbPropertyDateTaken, false, true);
    EXPECT_EQ(first, std::vector<int32_t>(order.begin(), order.begin() + kOrderFirstPage));
    std::vector<int32_t> all = IdsOfNodes(*big->GetChildren());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(joined(all), bigRows);

    // Read again: every node of the pages is taken again, now in ContentID order.
    std::vector<const BbContents*> nodes;
    for (const XpSharedPtr<BbContents>& child : *big->GetChildren()) {
        nodes.push_back(child.get());
    }
    std::sort(nodes.begin(), nodes.end(), [](const BbContents* a, const BbContents* b) {
        return a->GetContentId() < b->GetContentId();
    });
    ASSERT_EQ(accessor.EnumerateFirstPage(big, false, pages), kBbOk);
    EXPECT_FALSE(pages.more);
    std::vector<const BbContents*> again;
    for (const XpSharedPtr<BbContents>& child : *big->GetChildren()) {
        again.push_back(child.get());
    }
    EXPECT_EQ(again, nodes);

    ASSERT_EQ(accessor.EnumerateFirstPage(small, false, pages), kBbOk);
    EXPECT_FALSE(pages.more);
    EXPECT_EQ(joined(IdsOfNodes(*small->GetChildren())), smallRows);
}

// The type's name (a text of the program's strings), a tag's text and a grouping: every row is
// read at once, as before.
TEST_F(BbPagedGridOrderTest, AKeyTheDatabaseCannotOrderReadsEveryRowAtOnce) {
    const PagedOrderCase cases[] = {
        {kBbPropertyFileType, true}, {kBbPropertyMake, true}, {kBbPropertyImageSize, false}};
    BbDatabaseAccessorTrevaneDB& accessor = *db_.Accessor();
    for (const PagedOrderCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "key " << std::hex << c.key);
        SetGridOrder(c.key, c.ascending, 0);
        (void)node_->RemoveAllChildren();
        BbEnumerationPages pages;
        ASSERT_EQ(accessor.EnumerateFirstPage(node_, false, pages), kBbOk);
        EXPECT_FALSE(pages.more);
        EXPECT_EQ(node_->GetChildren()->size(), static_cast<size_t>(kOrderRows));
    }
    SetGridOrder(kBbPropertyDateTaken, true, kBbGroupKeyDay);
    (void)node_->RemoveAllChildren();
    BbEnumerationPages pages;
    ASSERT_EQ(accessor.EnumerateFirstPage(node_, false, pages), kBbOk);
    EXPECT_FALSE(pages.more);
    EXPECT_EQ(node_->GetChildren()->size(), static_cast<size_t>(kOrderRows));
}

}  // namespace
