#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/core/BbContentsNotification.h"
#include "browser/core/BbCore.h"
#include "browser/core/BbDatabaseAccessorTrevaneDB.h"
#include "browser/core/BbFirstPageNotification.h"
#include "browser/core/BbResult.h"
#include "browser/core/tests/BbCoreTestSupport.h"
#include "contentdb/HxDBContentPages.h"
#include "testing/OrvContentDbFixture.h"

namespace {

constexpr int kCalendarRows = 900;
constexpr int kCalendarDays = 3;

std::vector<int32_t> CalendarIdsOf(const BbContentsVector& list) {
    std::vector<int32_t> ids;
    for (const XpSharedPtr<BbContents>& child : list) {
        ids.push_back(child->GetContentId());
    }
    return ids;
}

// A library of 900 pictures taken on three days of May 2024, seven times of day each, so that
// many rows share a time, and a row of a kind nobody reads taken first on the first day.
class BbPagedCalendarTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(db_.Create());
        (void)db_.Shell(
            "INSERT INTO Content (ContentID, ContentType, FullPath, FileSize, Date, Ranking, "
            "Width, Height) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
            "i < " +
            std::to_string(kCalendarRows) + ") SELECT i, " + std::to_string(kOrvJpegPicture) +
            ", '/lib/F' || (i % 9) || '/IMG_' || i || '.jpg', 1000, 45413 + i % " +
            std::to_string(kCalendarDays) +
            " + 0.25 + ((i * 5) % 7) * 0.01, 0, 64, 48 FROM n;"
            "INSERT INTO Content (ContentID, ContentType, FullPath, FileSize, Date, Ranking, "
            "Width, Height) VALUES (901, 16777216, '/lib/a.xyz', 1, 45413.1, 0, 1, 1);");
        ASSERT_TRUE(db_.Open());
        node_ = db_.Core()->FindContents(u"hxdb:///Calendar/");
        ASSERT_TRUE(node_);
    }

    // The pictures' ids that a calendar shows first for each day, as the sqlite3 shell finds
    // them: the earliest time of the day, equal times by ContentID; in ContentID order.
    // `where` narrows the rows taken.
    std::vector<int32_t> FirstOfEachDay(const std::string& where = std::string()) const {
        const std::string text = db_.Shell(
            "SELECT group_concat(ContentID, ' ') FROM (SELECT ContentID FROM (SELECT ContentID, "
            "ROW_NUMBER() OVER (PARTITION BY CAST(Date AS INTEGER) ORDER BY Date, ContentID) AS k "
            "FROM Content WHERE ContentType = " +
            std::to_string(kOrvJpegPicture) + where + ") WHERE k = 1 ORDER BY ContentID);");
        std::vector<int32_t> ids;
        for (size_t at = 0; at < text.size();) {
            const size_t end = std::min(text.find(' ', at), text.size());
            ids.push_back(std::stoi(text.substr(at, end - at)));
            at = end + 1;
        }
        return ids;
    }

    OrvContentDbFixture db_;
    XpSharedPtr<BbContents> node_;
};

// The calendar's first page holds the first picture of each day and the counts of every day;
// the pages after it bring every other picture once. A location of the day arrangement, which
// shows every picture of its days, reads them all at once.
TEST_F(BbPagedCalendarTest, TheFirstPageIsTheFirstPictureOfEachDayWithTheDaysCounts) {
    BbDatabaseAccessorTrevaneDB& accessor = *db_.Accessor();
    BbEnumerationPages pages;
    pages.request = u"hxdb:///Calendar/?viewdata=2/3/2024/5/1/0/0/0";
    ASSERT_EQ(accessor.EnumerateFirstPage(node_, false, pages), kBbOk);
    ASSERT_TRUE(pages.more);
    const std::vector<int32_t> first = CalendarIdsOf(*node_->GetChildren());
    ASSERT_EQ(first.size(), static_cast<size_t>(kCalendarDays));
    EXPECT_EQ(first, FirstOfEachDay());
    std::vector<int32_t> perDay;
    for (const HxDBDayTypeCount& count : pages.dayCounts) {
        EXPECT_EQ(count.contentType, kOrvJpegPicture);  // the unread kind is not counted
        perDay.push_back(count.count);
    }
    EXPECT_EQ(perDay, (std::vector<int32_t>(kCalendarDays, kCalendarRows / kCalendarDays)));

    int32_t pageCount = 0;
    while (pages.more) {
        ASSERT_EQ(accessor.EnumerateNextPage(node_, pages), kBbOk);
        ASSERT_LT(++pageCount, 5);
    }
    std::vector<int32_t> all = CalendarIdsOf(*node_->GetChildren());
    EXPECT_EQ(std::vector<int32_t>(all.begin(), all.begin() + kCalendarDays), first);
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), static_cast<size_t>(kCalendarRows));
    for (int i = 0; i < kCalendarRows; ++i) {
        ASSERT_EQ(all[static_cast<size_t>(i)], i + 1);
    }
}

// A location of the day arrangement, which shows every picture of its days, reads every picture
// of the day it shows and of the days after it up to a budget, then of the days before it, each
// day whole, beside the first picture of every other day; the rest comes with the pages.
TEST_F(BbPagedCalendarTest, ADayViewReadsEveryPictureOfTheDaysNearItsDayFirst) {
    static_assert(kCalendarRows / kCalendarDays * 2 ==
                  HxDBSqlCommandGetFirstContentsOfEachDay::kNearRows);
    const struct {
        const char16_t* request;
        std::vector<int> days;  // 0 to 2: May 1 to 3, whose pictures are read whole
    } cases[] = {
        {u"hxdb:///Calendar/?viewdata=2/5/2024/5/1/0/0/0", {0, 1}},     // 600 from it on
        {u"hxdb:///Calendar/?viewdata=2/5/2024/5/2/9/0/0", {0, 1, 2}},  // and the one before
        {u"hxdb:///Calendar/?viewdata=2/5/2024/5/3/0/0/0", {1, 2}},     // the ones before it
        {u"hxdb:///Calendar/?viewdata=2/5/2024/6/9/0/0/0", {1, 2}},     // past the last day
    };
    BbDatabaseAccessorTrevaneDB& accessor = *db_.Accessor();
    const std::vector<int32_t> firsts = FirstOfEachDay();
    for (const auto& c : cases) {
        (void)node_->RemoveAllChildren();
        BbEnumerationPages pages;
        pages.request = c.request;
        ASSERT_EQ(accessor.EnumerateFirstPage(node_, false, pages), kBbOk);
        std::vector<int32_t> expected;
        for (int i = 1; i <= kCalendarRows; ++i) {
            const int day = i % kCalendarDays;  // the fixture's day of picture i
            if (std::find(c.days.begin(), c.days.end(), day) != c.days.end() ||
                std::find(firsts.begin(), firsts.end(), i) != firsts.end()) {
                expected.push_back(i);
            }
        }
        EXPECT_EQ(CalendarIdsOf(*node_->GetChildren()), expected) << XpToUtf8(c.request);
        EXPECT_EQ(pages.firstIds, expected);
        EXPECT_TRUE(pages.more);  // the row of the unread kind, at least
        while (pages.more) {
            ASSERT_EQ(accessor.EnumerateNextPage(node_, pages), kBbOk);
        }
        EXPECT_EQ(node_->GetChildren()->size(), static_cast<size_t>(kCalendarRows));
    }
}

// A picture ranked below the ranking shown is neither counted nor a day's first; it comes with
// the pages, which the view filters.
TEST_F(BbPagedCalendarTest, TheFirstPageCountsAndShowsThePicturesTheRankingShows) {
    const int32_t hidden = FirstOfEachDay().front();
    (void)db_.Shell("UPDATE Content SET Ranking = -1 WHERE ContentID = " + std::to_string(hidden) +
                    ";");
    BbEnumerationPages pages;
    pages.request = u"hxdb:///Calendar/";
    ASSERT_EQ(db_.Accessor()->EnumerateFirstPage(node_, false, pages), kBbOk);
    EXPECT_EQ(CalendarIdsOf(*node_->GetChildren()), FirstOfEachDay(" AND Ranking >= 0"));
    int32_t counted = 0;
    for (const HxDBDayTypeCount& count : pages.dayCounts) {
        counted += count.count;
    }
    EXPECT_EQ(counted, kCalendarRows - 1);
    while (pages.more) {
        ASSERT_EQ(db_.Accessor()->EnumerateNextPage(node_, pages), kBbOk);
    }
    const std::vector<int32_t> all = CalendarIdsOf(*node_->GetChildren());
    EXPECT_NE(std::find(all.begin(), all.end(), hidden), all.end());
}

// An enumeration of the calendar reports the first picture of each day with the days' counts
// before the enumeration ends with every picture, which begins with that page: the calendar
// can show its first frame before the rows are read.
TEST_F(BbPagedCalendarTest, TheFirstFrameIsReportedBeforeEveryRowIsRead) {
    struct Seen : BbContentsObserver {
        void OnContentsNotification(const BbContentsNotification* n) override {
            if (n->GetKind() != kBbNotifyEnumeration || n->GetCode() == kBbCodeBegin) {
                return;
            }
            std::lock_guard<std::mutex> lock(mutex);
            codes.push_back(n->GetCode());
            lists.push_back(n->GetContentsList() ? CalendarIdsOf(*n->GetContentsList())
                                                 : std::vector<int32_t>());
            if (const auto* page = dynamic_cast<const BbFirstPageNotification*>(n)) {
                for (const HxDBDayTypeCount& count : page->GetDayCounts()) {
                    counted += count.count;
                }
            }
            ended = ended || n->GetCode() != kBbCodeProgress;
        }
        std::mutex mutex;
        std::vector<int32_t> codes;
        std::vector<std::vector<int32_t>> lists;
        int32_t counted = 0;
        std::atomic<bool> ended{false};
    } seen;
    BbCore& core = *db_.Core();
    core.GetNotificationSender().AddObserver(&seen);
    ASSERT_EQ(core.Enumerate(u"hxdb:///Calendar/"), kBbOk);
    ASSERT_TRUE(bbcore_test::SpinUntil([&] { return seen.ended.load(); }));
    core.GetNotificationSender().RemoveObserver(&seen);

    ASSERT_EQ(seen.codes, (std::vector<int32_t>{kBbCodeProgress, kBbCodeEnd}));
    EXPECT_EQ(seen.lists[0], FirstOfEachDay());
    EXPECT_EQ(seen.counted, kCalendarRows);
    ASSERT_EQ(seen.lists[1].size(), static_cast<size_t>(kCalendarRows));
    EXPECT_EQ(std::vector<int32_t>(seen.lists[1].begin(), seen.lists[1].begin() + kCalendarDays),
              seen.lists[0]);
}

}  // namespace
