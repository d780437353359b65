// The group builders and their titles: the common building steps (first indexes, group numbers
// both ways, the drawn state handed on in walking order), the titles with the installed string
// table, the file-size buckets as documented, and the folder order with its date cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/core/BbUIFolderCompare.h"
#include "browser/core/BbUIGroupTitles.h"
#include "browser/core/browsers/BbUIGroupBuilders.h"
#include "browser/view/BbUIObjectGroup.h"
#include "browser/view/tests/BbViewStringsFixture.h"
#include "platform/XpDateTime.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

using BuildersTest = BbViewStringsFixture;

// Casts by reference, so an element of another type throws std::bad_cast and fails the test there
// instead of being read as a group. The index must be below the vector's size.
const BbUIObjectGroup& GroupAt(const BbUIObjectVector& groups, size_t i) {
    return dynamic_cast<const BbUIObjectGroup&>(*groups[i]);
}

// Previous groups whose drawn rectangles and opacities tell them apart.
BbUIObjectVector PreviousGroups(int count) {
    BbUIObjectVector groups;
    for (int i = 0; i < count; ++i) {
        // Group 2, for example, gets the rectangle (200, 0, 250, 20) and opacity 12. Opacities
        // start at 10, so no previous group can be mistaken for a new one without drawn state,
        // whose opacity is expected to be 0.
        XpSharedPtr<BbUIObjectGroup> group = XpMakeShared<BbUIObjectGroup>();
        group->SetDrawRect(XpRect(i * 100, 0, i * 100 + 50, 20));
        group->SetDrawOpacity(10 + i);
        groups.push_back(XpSharedPtr<BbUIObject>(group));
    }
    return groups;
}

// The groups vector is input and output at once: the builder receives the previous groups in it
// and leaves the new ones there. Three previous groups against four keys leave one new group
// without a partner.
TEST_F(BuildersTest, GroupsTakeTheDrawnStateOfThePreviousGroupsInWalkingOrder) {
    // Rankings 1 to 4 with 2, 1, 3 and 1 members among 7 objects.
    const BbUIGroupNumberMap keys = {{1, {0, 4}}, {2, {1}}, {3, {2, 5, 6}}, {4, {3}}};
    // Descending keys reverse the creation order and also pair from the back: ranking 4 comes
    // first and takes previous group 2, and ranking 1, created last, gets none. A false
    // numberAscending counts the members' group numbers from the end instead: with ascending keys,
    // object 0 has ranking 1 at index 0 and gets number 4 - 1 - 0 = 3. With both flags false the
    // two reversals cancel out, and object 0 gets number 0.
    const struct {
        bool keyAscending, numberAscending;
        std::vector<int32_t> rankings;      // the groups' keys in creation order
        std::vector<int> pairedWith;        // the previous group each takes its state from
        std::vector<int32_t> memberGroups;  // per object
    } rows[] = {
        {true, true, {1, 2, 3, 4}, {0, 1, 2, -1}, {0, 1, 2, 3, 0, 2, 2}},
        {false, true, {4, 3, 2, 1}, {2, 1, 0, -1}, {3, 2, 1, 0, 3, 1, 1}},
        {true, false, {1, 2, 3, 4}, {0, 1, 2, -1}, {3, 2, 1, 0, 3, 1, 1}},
        {false, false, {4, 3, 2, 1}, {2, 1, 0, -1}, {0, 1, 2, 3, 0, 2, 2}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.keyAscending << r.numberAscending);
        BbUIObjectVector groups = PreviousGroups(3);
        // One entry per object, filled with a number that no row expects, so an object the builder
        // skips shows up in the comparison.
        std::vector<int32_t> memberGroups(7, -9);
        BbUIGroupByRanking(r.keyAscending, r.numberAscending, keys, groups, memberGroups);
        ASSERT_EQ(groups.size(), 4u);
        // Each group has to start where the one before it ended. In the first row the counts 2, 1,
        // 3 and 1 give the first indexes 0, 2, 3 and 6.
        int32_t first = 0;
        for (size_t i = 0; i < groups.size(); ++i) {
            const BbUIObjectGroup& g = GroupAt(groups, i);
            const int32_t ranking = r.rankings[i];
            EXPECT_EQ(XpToUtf8(g.GetTitle()), "Ranking " + std::to_string(ranking));
            EXPECT_EQ(g.GetFirstIndex(), first);
            EXPECT_EQ(g.GetCount(), static_cast<int32_t>(keys.at(ranking).size()));
            first += g.GetCount();
            const int pair = r.pairedWith[i];
            EXPECT_EQ(g.GetDrawRect(),
                      pair < 0 ? XpRect() : XpRect(pair * 100, 0, pair * 100 + 50, 20));
            EXPECT_EQ(g.GetDrawOpacity(), pair < 0 ? 0 : 10 + pair);
        }
        EXPECT_EQ(memberGroups, r.memberGroups);
    }
    // No keys: no groups.
    BbUIObjectVector groups = PreviousGroups(2);
    // There are no objects either, so the member list stays empty, while the two previous groups
    // must still be cleared away.
    std::vector<int32_t> memberGroups;
    BbUIGroupByYear(true, true, BbUIGroupNumberMap(), groups, memberGroups);
    EXPECT_TRUE(groups.empty());
}

TEST_F(BuildersTest, TitlesComeFromTheStringTable) {
    // Indexes 1 to 15 name their own number of megapixels. Index 17 is the table's last entry, and
    // 999999, far beyond the table, has to give the same unknown title rather than be used as a
    // subscript.
    const struct {
        int32_t index;
        const char* title;
    } sizes[] = {{0, "Less than 1 MP"}, {1, "About 1 MP"},       {5, "About 5 MP"},
                 {15, "About 15 MP"},   {16, "More than 15 MP"}, {17, "(Unknown)"},
                 {999999, "(Unknown)"}};
    for (const auto& s : sizes) {
        EXPECT_EQ(XpToUtf8(BbUIGroupImageSizeTitleAt(s.index)), s.title) << s.index;
    }
    EXPECT_EQ(BbUIGroupImageSizeTitle().size(), 18u);
    // A date key is year * 65536 + month * 256 + day, and a year key leaves month and day at zero.
    EXPECT_EQ(XpToUtf8(BbUIGroupYearTitle(2008 * 65536)), "2008");
    EXPECT_EQ(XpToUtf8(BbUIGroupYearTitle(0)), "Unknown");
    // (2008 * 256 + 5) * 256 is the day key's layout with day 0. The title is that of the month's
    // first day in the month format.
    EXPECT_EQ(BbUIGroupMonthTitle((2008 * 256 + 5) * 256),
              XpDateTime(2008, 5, 1, 0, 0, 0).FormatDate(2));
    EXPECT_EQ(BbUIGroupDayTitle(2008 * 65536 + 5 * 256 + 17),
              XpDateTime(2008, 5, 17, 0, 0, 0).FormatDate(1));
    // Two empty strings would also pass the comparison above, so the title is checked to hold
    // text.
    EXPECT_FALSE(BbUIGroupDayTitle(2008 * 65536 + 5 * 256 + 17).IsEmpty());
    // A zero key, month 13 and February 30 name no calendar day. They must give the unknown title
    // and not roll over into a neighbouring month.
    for (int32_t key : {0, 2008 * 65536 + 13 * 256 + 1, 2008 * 65536 + 2 * 256 + 30}) {
        EXPECT_EQ(XpToUtf8(BbUIGroupDayTitle(key)), "Unknown") << key;
    }
    EXPECT_EQ(XpToUtf8(BbUIGroupMonthTitle(0)), "Unknown");
    EXPECT_EQ(XpToUtf8(BbUIGroupRankingTitle(3)), "Ranking 3");
    // The number is put into the title as it is, with no check of its range.
    EXPECT_EQ(XpToUtf8(BbUIGroupRankingTitle(-1)), "Ranking -1");
    EXPECT_EQ(XpToUtf8(BbUIGroupUnknownCameraText()), "Unknown camera");
    // The trailing slash is dropped before the last path component is taken, but the root has no
    // other name and keeps its slash.
    EXPECT_EQ(XpToUtf8(BbUIGroupFolderTitle(u"2007/")), "2007");
    EXPECT_EQ(XpToUtf8(BbUIGroupFolderTitle(u"/")), "/");
    // The title joins the date in parentheses with only the last component of the path; an empty
    // date gives the unknown text in its place.
    const XpDateTime date(2011, 7, 9, 15, 30, 0);
    EXPECT_EQ(BbUIGroupFolderDateTitle(u"/data/Trip", date),
              XpStringT(u"(") + date.FormatDate(1) + u") Trip");
    EXPECT_EQ(XpToUtf8(BbUIGroupFolderDateTitle(u"/data/Trip", XpDateTime())), "(Unknown) Trip");
}

TEST_F(BuildersTest, TheFileSizeTableHasTheDocumentedBuckets) {
    const BbUIGroupFileSizeTable table = BbUIGroupFileSizeTitle();
    // The bounds as documented: 100 KiB twice, 250 KiB, 500 KiB, 1 to 9 MiB, 10 to 90 MiB in
    // tens, 100 to 900 MiB in hundreds, 1 to 104 GiB.
    std::vector<int64_t> bounds = {100 * 1024, 100 * 1024, 250 * 1024, 500 * 1024};
    // The order of these loops matters, because the bounds are compared as a whole vector. A shift
    // by 20 turns a count into MiB, and the shift by 30 below turns it into GiB, in 64 bits
    // because 104 GiB does not fit in 32.
    for (int64_t m = 1; m <= 9; ++m)
        bounds.push_back(m << 20);
    for (int64_t m = 10; m <= 90; m += 10)
        bounds.push_back(m << 20);
    for (int64_t m = 100; m <= 900; m += 100)
        bounds.push_back(m << 20);
    for (int64_t g = 1; g <= 104; ++g)
        bounds.push_back(g << 30);
    EXPECT_EQ(table.upperBounds, bounds);
    // One title per bound: 4 + 9 + 9 + 9 + 104 = 135.
    ASSERT_EQ(table.titles.size(), 135u);
    // Title i names the range from bound i - 1 up to bound i. Bound 4 is 1 MiB, so bounds 12 and
    // 13 are 9 and 10 MiB, which is title 13.
    const struct {
        size_t index;
        const char* title;
    } titles[] = {{0, "Less than 100 KB"},      {1, "100 KB to 100 KB"}, {2, "100 KB to 250 KB"},
                  {3, "250 KB to 500 KB"},      {4, "500 KB to 1 MB"},   {5, "1 MB to 2 MB"},
                  {13, "9 MB to 10 MB"},        {22, "90 MB to 100 MB"}, {31, "900 MB to 1.0 GB"},
                  {134, "103.0 GB to 104.0 GB"}};
    for (const auto& t : titles) {
        EXPECT_EQ(XpToUtf8(table.titles[t.index]), t.title) << t.index;
    }
    EXPECT_EQ(XpToUtf8(table.unknownTitle), "(Unknown)");
    EXPECT_EQ(BbUIGroupFileSizeTitleAt(table, 999999), table.unknownTitle);
    const std::array<XpStringT, 7> units = BbUIGroupFileSizeUnitNames();
    EXPECT_EQ(XpToUtf8(units[2]) + XpToUtf8(units[3]) + XpToUtf8(units[6]), "KBMBGB");

    // A size belongs to the first bucket whose upper bound is greater than it. 102399 is below
    // bound 0, while 102400 equals bounds 0 and 1 and so lands in bucket 2. The last bound is
    // exclusive too: 104 GiB itself gets 999999, the index for no bucket, and a negative size
    // falls into bucket 0.
    const struct {
        int64_t size;
        int32_t bucket;
    } sizes[] = {{0, 0},
                 {102399, 0},
                 {102400, 2},
                 {255999, 2},
                 {256000, 3},
                 {1048575, 4},
                 {1048576, 5},
                 {(104LL << 30) - 1, 134},
                 {104LL << 30, 999999},
                 {-1, 0}};
    for (const auto& s : sizes) {
        EXPECT_EQ(BbUIObjectSorterFindBucket(table, s.size), s.bucket) << s.size;
    }
    // With no bounds at all, even size 0 finds no bucket.
    EXPECT_EQ(BbUIObjectSorterFindBucket(BbUIGroupFileSizeTable(), 0), 999999);
}

TEST_F(BuildersTest, CamerasGroupKnownOnesByTextAndTheUnknownOneLast) {
    // The flag in the key marks the unknown camera and outweighs its text: in plain character
    // order "Unknown camera" would come before "abc 100". Texts that differ only in case remain
    // separate groups.
    const BbUIGroupCameraMap keys = {{{u"Unknown camera", true}, {0}},
                                     {{u"ABC 100", false}, {1, 2}},
                                     {{u" X100", false}, {3}},
                                     {{u"abc 100", false}, {4}}};
    BbUIObjectVector groups;
    std::vector<int32_t> memberGroups(5);
    BbUIGroupByCamera(true, true, keys, groups, memberGroups);
    std::vector<std::string> titles;
    for (size_t i = 0; i < groups.size(); ++i) {
        titles.push_back(XpToUtf8(GroupAt(groups, i).GetTitle()));
    }
    EXPECT_EQ(titles, (std::vector<std::string>{" X100", "ABC 100", "abc 100", "Unknown camera"}));
    // Objects are numbered by the groups' final order: object 3 belongs to " X100" and gets 0, and
    // object 0, the unknown camera, gets 3.
    EXPECT_EQ(memberGroups, (std::vector<int32_t>{3, 1, 1, 0, 2}));
}

TEST(UIFolderCompare, FoldersOrderByDateThenNameAndTheirDatesAreReadOnce) {
    OrvTempFolder folder;
    for (const char* dir : {"a/Folder10", "b/Folder2", "c/2007", "d/2007"}) {
        // The commands are chained, so "ok" is printed only if each step worked. The date is set
        // after mkdir, since creating the folder stamps it with the current time, and all four
        // share it so that the name decides between them.
        ASSERT_EQ(OrvRunForOutput("mkdir -p " + OrvShellQuote(folder.Path(dir)) +
                                  " && touch -d '2021-03-03 12:00:00' " +
                                  OrvShellQuote(folder.Path(dir)) + " && echo ok"),
                  "ok\n");
    }
    ASSERT_EQ(OrvRunForOutput("mkdir " + OrvShellQuote(folder.Path("Old")) + " && touch -d " +
                              "'2001-01-01 08:00:00' " + OrvShellQuote(folder.Path("Old")) +
                              " && echo ok"),
              "ok\n");
    const XpStringT ten = folder.Wide("a/Folder10");
    const XpStringT two = folder.Wide("b/Folder2");
    const XpStringT c2007 = folder.Wide("c/2007");
    const XpStringT d2007 = folder.Wide("d/2007");
    const XpStringT old = folder.Wide("Old");
    const BbUIFolderCompare less(BbUIFolderDate::kModification);
    // A folder is not less than itself, as sorting and ordered containers require.
    EXPECT_FALSE(less(ten, ten));
    EXPECT_TRUE(less(two, ten));  // the same date: digit runs by value
    EXPECT_FALSE(less(ten, two));
    EXPECT_TRUE(less(old, two));  // the earlier date first, whatever the name
    EXPECT_FALSE(less(two, old));
    // The same name and date in two places are still two folders.
    EXPECT_TRUE(less(c2007, d2007) != less(d2007, c2007));

    // A folder's date is kept from its first reading on; a missing folder has the empty date.
    const XpDateTime before = less.GetCache().GetDate(old);
    // The comparisons above have already read this folder's date, so removing it now shows whether
    // later calls use the kept value.
    ASSERT_EQ(OrvRunForOutput("rmdir " + OrvShellQuote(folder.Path("Old")) + " && echo ok"),
              "ok\n");
    EXPECT_EQ(less.GetCache().GetDate(old), before);
    // Rules out that the equality above held merely between two empty dates.
    EXPECT_TRUE(before.IsValid());
    // A new comparer starts with a cache of its own and reads the date only after the folder is
    // gone.
    const BbUIFolderCompare fresh(BbUIFolderDate::kModification);
    EXPECT_EQ(fresh.GetCache().GetDate(old), XpDateTime());
    EXPECT_TRUE(fresh(old, two));  // the empty date sorts first
}

}  // namespace
