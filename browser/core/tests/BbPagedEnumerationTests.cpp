#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "browser/core/BbCommandScheduler.h"
#include "browser/core/BbCommands.h"
#include "browser/core/BbContents.h"
#include "browser/core/BbContentsNotification.h"
#include "browser/core/BbCore.h"
#include "browser/core/BbDatabaseAccessorTrevaneDB.h"
#include "browser/core/BbResult.h"
#include "browser/core/BbUIObjectSort.h"
#include "browser/core/tests/BbCoreTestSupport.h"
#include "contentdb/HxDBContentPages.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "testing/OrvContentDbFixture.h"

namespace {

constexpr int kPagedRows = 1500;
constexpr int kFirstPage = HxDBSqlCommandGetFirstContents::kRows;

// A library of 1,500 pictures whose names are not in ContentID order, half of them in capitals
// ("IMG_10.jpg" and "img_9.jpg"), two more named as a third in other folders, and a row of a
// kind nobody reads whose name would come first. The grid sorts by file name upward.
class BbPagedEnumerationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(db_.Create());
        (void)db_.Shell(
            "INSERT INTO Content (ContentID, ContentType, FullPath, FileSize, Ranking, Width, "
            "Height) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(kPagedRows) + ") SELECT i, " + std::to_string(kOrvJpegPicture) +
            ", '/lib/F' || (i % 15) || '/' || CASE WHEN i % 2 THEN 'IMG_' ELSE 'img_' END || "
            "((i * 7919) % 1500) || '.jpg', 1000, 0, 64, 48 FROM n;"
            "INSERT INTO Content (ContentID, ContentType, FullPath, FileSize, Ranking, Width, "
            "Height) VALUES (1501, " +
            std::to_string(kOrvJpegPicture) + ", '/lib/G/img_0.jpg', 1000, 0, 64, 48), (1502, " +
            std::to_string(kOrvJpegPicture) +
            ", '/lib/H/IMG_0.jpg', 1000, 0, 64, 48), (1503, 16777216, '/lib/a.xyz', 1, 0, 1, 1);");
        ASSERT_TRUE(db_.Open());
        FfGetApplication()->GetConfiguration()->SetViewSort(FfSortPair{0x10001, true});
        FfGetApplication()->GetConfiguration()->SetViewGroupSort(FfSortPair{0, true});
        node_ = db_.Core()->FindContents(u"hxdb:///AllContents/");
        ASSERT_TRUE(node_);
    }

    // The readable pictures' ids in the grid's order: by file name, equal names by ContentID.
    std::vector<int32_t> GridOrder() const {
        struct Named {
            int32_t id;
            XpStringT name;
        };
        std::vector<Named> rows;
        std::string all = db_.Shell(
            "SELECT ContentID || '|' || FullPath FROM Content WHERE "
            "ContentType = " +
            std::to_string(kOrvJpegPicture) + " ORDER BY ContentID;");
        for (size_t at = 0; at < all.size();) {
            const size_t end = std::min(all.find(' ', at), all.size());
            const std::string row = all.substr(at, end - at);
            const size_t bar = row.find('|');
            rows.push_back(
                {std::stoi(row.substr(0, bar)), XpFromUtf8(row.substr(row.rfind('/') + 1))});
            at = end + 1;
        }
        std::stable_sort(rows.begin(), rows.end(), [](const Named& a, const Named& b) {
            return BbUILogicalLess(a.name, b.name);
        });
        std::vector<int32_t> ids;
        for (const Named& row : rows) {
            ids.push_back(row.id);
        }
        return ids;
    }

    static std::vector<int32_t> IdsOf(const BbContentsVector& list) {
        std::vector<int32_t> ids;
        for (const XpSharedPtr<BbContents>& child : list) {
            ids.push_back(child->GetContentId());
        }
        return ids;
    }

    OrvContentDbFixture db_;
    XpSharedPtr<BbContents> node_;
};

// The first page holds the rows the grid shows first, in its order, and no more nodes than that
// while the library has more rows; the pages after it bring every other row once.
TEST_F(BbPagedEnumerationTest, TheFirstPageIsTheStartOfTheGridAndThePagesBringTheRest) {
    BbDatabaseAccessorTrevaneDB& accessor = *db_.Accessor();
    BbEnumerationPages pages;
    ASSERT_EQ(accessor.EnumerateFirstPage(node_, false, pages), kBbOk);
    ASSERT_TRUE(pages.more);
    const std::vector<int32_t> order = GridOrder();
    ASSERT_EQ(order.size(), static_cast<size_t>(kPagedRows + 2));
    // The row nobody reads took a place of the page and made no node.
    const std::vector<int32_t> first = IdsOf(*node_->GetChildren());
    ASSERT_EQ(first.size(), static_cast<size_t>(kFirstPage - 1));
    EXPECT_EQ(first, std::vector<int32_t>(order.begin(), order.begin() + kFirstPage - 1));
    // Names with a 0 first: the three "img_0.jpg" by ContentID, "IMG_1.jpg" after them.
    EXPECT_EQ(std::vector<int32_t>(first.begin(), first.begin() + 3),
              (std::vector<int32_t>{1500, 1501, 1502}));

    int32_t pageCount = 0;
    while (pages.more) {
        ASSERT_EQ(accessor.EnumerateNextPage(node_, pages), kBbOk);
        ASSERT_LT(++pageCount, 10);
    }
    std::vector<int32_t> all = IdsOf(*node_->GetChildren());
    EXPECT_EQ(std::vector<int32_t>(all.begin(), all.begin() + kFirstPage - 1), first);
    std::sort(all.begin(), all.end());
    std::vector<int32_t> expected = order;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);  // each readable row once, the unreadable kind not at all

    // Read again, the node holding children: at once, as before.
    ASSERT_EQ(accessor.EnumerateFirstPage(node_, false, pages), kBbOk);
    EXPECT_FALSE(pages.more);
    EXPECT_EQ(node_->GetChildren()->size(), order.size());
}

// The contents notifications of an enumeration of every contents: the first page comes as a
// progress with its nodes alone, then the end with every node, which begins with that page.
TEST_F(BbPagedEnumerationTest, TheFirstPageIsReportedBeforeTheEnumerationEnds) {
    struct Seen : BbContentsObserver {
        void OnContentsNotification(const BbContentsNotification* n) override {
            if (n->GetKind() != kBbNotifyEnumeration || n->GetCode() == kBbCodeBegin) {
                return;
            }
            std::lock_guard<std::mutex> lock(mutex);
            codes.push_back(n->GetCode());
            lists.push_back(n->GetContentsList() ? IdsOf(*n->GetContentsList())
                                                 : std::vector<int32_t>());
            ended = ended || n->GetCode() != kBbCodeProgress;
        }
        std::mutex mutex;
        std::vector<int32_t> codes;
        std::vector<std::vector<int32_t>> lists;
        std::atomic<bool> ended{false};
    } seen;
    BbCore& core = *db_.Core();
    core.GetNotificationSender().AddObserver(&seen);
    ASSERT_EQ(core.Enumerate(u"hxdb:///AllContents/"), kBbOk);
    ASSERT_TRUE(bbcore_test::SpinUntil([&] { return seen.ended.load(); }));
    core.GetNotificationSender().RemoveObserver(&seen);

    ASSERT_EQ(seen.codes, (std::vector<int32_t>{kBbCodeProgress, kBbCodeEnd}));
    const std::vector<int32_t> order = GridOrder();
    const auto firstPage = static_cast<std::ptrdiff_t>(kFirstPage - 1);
    EXPECT_EQ(seen.lists[0], std::vector<int32_t>(order.begin(), order.begin() + firstPage));
    ASSERT_EQ(seen.lists[1].size(), order.size());
    EXPECT_EQ(std::vector<int32_t>(seen.lists[1].begin(), seen.lists[1].begin() + firstPage),
              seen.lists[0]);
}

// A comparison with the database asked while the pages are read (a change the database reports)
// waits for the last page: it adds no row the pages bring, and runs once they end.
TEST_F(BbPagedEnumerationTest, AComparisonAskedWhileThePagesAreReadWaitsForTheLastPage) {
    struct Seen : BbContentsObserver {
        void OnContentsNotification(const BbContentsNotification* n) override {
            std::lock_guard<std::mutex> lock(mutex);
            if (n->GetKind() == kBbNotifyEnumeration && n->GetCode() == kBbCodeEnd) {
                ended = true;
            }
            if (n->GetKind() == kBbNotifyAdded && n->GetContentsList()) {
                added.push_back(static_cast<int32_t>(n->GetContentsList()->size()));
                compared = true;
            }
        }
        std::mutex mutex;
        std::vector<int32_t> added;
        std::atomic<bool> ended{false};
        std::atomic<bool> compared{false};
    } seen;
    BbCore& core = *db_.Core();
    BbCommandScheduler& scheduler = *db_.Accessor()->GetCommandScheduler();
    core.GetNotificationSender().AddObserver(&seen);
    BbCommandEnumContentsPage::HoldPagesForTesting(true);
    ASSERT_EQ(core.Enumerate(u"hxdb:///AllContents/"), kBbOk);
    ASSERT_TRUE(bbcore_test::SpinUntil(
        [&] { return BbCommandEnumContentsPage::GetAwaitedCount(node_.get()) > 0; }));
    ASSERT_TRUE(scheduler.WaitUntilDrained(std::chrono::seconds(20)));
    ASSERT_EQ(core.CheckChildrenDifference(u"hxdb:///AllContents/"), kBbOk);
    ASSERT_TRUE(scheduler.WaitUntilDrained(std::chrono::seconds(20)));
    EXPECT_FALSE(seen.compared.load());
    EXPECT_EQ(node_->GetChildren()->size(), static_cast<size_t>(kFirstPage - 1));

    BbCommandEnumContentsPage::HoldPagesForTesting(false);
    ASSERT_TRUE(bbcore_test::SpinUntil([&] { return seen.ended.load() && seen.compared.load(); }));
    core.GetNotificationSender().RemoveObserver(&seen);
    EXPECT_EQ(seen.added, std::vector<int32_t>{0});
    std::vector<int32_t> all = IdsOf(*node_->GetChildren());
    std::sort(all.begin(), all.end());
    std::vector<int32_t> expected = GridOrder();
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
}

}  // namespace
