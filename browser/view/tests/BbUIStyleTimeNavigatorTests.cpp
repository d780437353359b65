// The time navigator: the counted years (1900 to 2100) and months with the ranking threshold,
// the rows of an empty list, the largest month count, the configured order of years and months,
// folding with its row shifts, selection from a calendar location and the arrangement it asks
// for, and the removal of contents down to the current month's rows.
#include "browser/view/BbUIStyleTimeNavigator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/core/BbUrl.h"
#include "browser/view/tests/BbCalendarTestSupport.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/XfData.h"
#include "testing/FfTestApplication.h"

namespace timenavigatortest {

using bbcalendartest::DatedPicture;
using bbcalendartest::DatedPictures;
using bbcalendartest::FixedNow;
using bbstyletest::Text;

// Each test gets its own application and a style that takes the current date from FixedNow, which
// lies in May 2008; the rows expected of an empty tree rest on that date.
class TimeNavigatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The strings file is copied before Create() so that it is in place when the application
        // starts. A failed ASSERT here makes gtest skip the test body, so no test runs without an
        // application.
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_NE(app_.Create(), nullptr);
        // Tests change these settings and their expected counts and rectangles depend on them, so
        // each test starts from the same values. This has to follow Create(), because
        // Configuration() goes through the application.
        Configuration().SetAscendingOrderYear(true);
        Configuration().SetAscendingOrderMonth(true);
        Configuration().SetVisibleContentsRanking(0);
    }
    static FfConfiguration& Configuration() { return *FfGetApplication()->GetConfiguration(); }

    // Leaves the style ready for bbstyletest::ArrangeIn(). Tests that look only at rows, counts or
    // selection may call BuildTree() alone, since those exist before any arrangement.
    void Build(const std::vector<bbcalendartest::Date>& dates) {
        style_.BuildTree(DatedPictures(dates));
        (void)style_.SetArrangeType(BbUIArrangeType::kTimeNavigator);
        style_.PrepareArrange(true);
    }
    // Each row of the tree in tree order: "label count".
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (const XpSharedPtr<BbUIObject>& year : style_.GetRootNode()->GetChildVector()) {
            // The casts are unchecked: they rely on the root's children being tree nodes with year
            // buttons, and on their children being tree nodes with month buttons.
            const auto& node = static_cast<BbUIObjectTreeNode&>(*year);
            const auto& button = static_cast<BbUIObjectButtonYear&>(*node.GetButton());
            rows.push_back(std::string(button.GetLabel().ToMultiByte().GetCStr()) + " " +
                           std::to_string(button.GetCount()));
            for (const XpSharedPtr<BbUIObject>& month : node.GetChildVector()) {
                const auto& m = static_cast<BbUIObjectButtonMonth&>(
                    *static_cast<BbUIObjectTreeNode&>(*month).GetButton());
                // The two leading spaces tell a month row from a year row in the expected lists.
                rows.push_back("  " + std::string(m.GetLabel().ToMultiByte().GetCStr()) + " " +
                               std::to_string(m.GetCount()));
            }
        }
        return rows;
    }
    // The index counts in tree order, not in display order: with the newest year shown first, 2005
    // is still Year(0) and only its rectangle moves.
    BbUIObjectTreeNode& Year(uint32_t index) const {
        return static_cast<BbUIObjectTreeNode&>(*style_.GetRootNode()->GetChild(index));
    }
    static BbUIObject& MonthButton(BbUIObjectTreeNode& year, uint32_t index) {
        return *static_cast<BbUIObjectTreeNode&>(*year.GetChild(index)).GetButton();
    }
    // Expected labels take the month's name from XpDateTime, so no test spells out a month name; m
    // runs from 1 to 12.
    static std::string Month(int m) {
        return std::string(XpDateTime::GetMonthName(m, false).ToMultiByte().GetCStr());
    }

    FfTestApplication app_;
    // Declared after app_, so it is destroyed before the application; it is constructed before
    // SetUp() calls Create().
    BbUIStyleTimeNavigator style_{&FixedNow};
};

TEST_F(TimeNavigatorTest, CountsYearsAndMonthsWithinTheRangeAndAboveTheThreshold) {
    // 1899 and 2101 lie one year outside the range and give no rows, while 1900 and 2100 are still
    // counted.
    auto list = DatedPictures({{1899, 12, 31},
                               {1900, 1, 1},
                               {2007, 3, 4},
                               {2007, 3, 9},
                               {2007, 11, 2},
                               {2100, 12, 31},
                               {2101, 1, 1}});
    // A third picture for March 2007: it raises the month from 2 to 3 and the year from 3 to 4.
    auto ranked = DatedPicture({2007, 3, 20}, 99);
    ranked->SetRanking(3);
    list->push_back(ranked);
    // A picture without a date adds to no year and no month.
    list->push_back(bbstyletest::Picture("undated.jpg", 640, 480, kXpFileTypeJpegPicture, 100));
    style_.BuildTree(list);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1900 1", "  " + Month(1) + " 1", "2007 4",
                                                "  " + Month(3) + " 3", "  " + Month(11) + " 1",
                                                "2100 1", "  " + Month(12) + " 1"}));
    // Above a threshold of 2 only the ranked picture counts.
    Configuration().SetVisibleContentsRanking(2);
    // The tree is built again for the new threshold to show. Ranking 3 passes it; years and months
    // left without a counted picture lose their rows instead of showing 0.
    style_.BuildTree(list);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"2007 1", "  " + Month(3) + " 1"}));
}

TEST_F(TimeNavigatorTest, AnEmptyListShowsTheCurrentYearAndMonthFolded) {
    Build({});
    EXPECT_EQ(Rows(), (std::vector<std::string>{"2008 0", "  " + Month(5) + " 0"}));
    EXPECT_FALSE(Year(0).GetExpandButton()->IsExpanded());
    // Two rows and two children: folding the year does not reduce the layer.
    EXPECT_EQ(style_.GetLayer4()->GetChildCount(), 2u);
}

TEST_F(TimeNavigatorTest, TheMaxMonthCountIsTheLargestMonthAndAtLeast500) {
    // With 600 and 100 the larger month wins, not the year's total of 700; with 120 and 3 the
    // lower limit of 500 applies.
    const struct { int big, small, want; } cases[] = {{600, 100, 600}, {120, 3, 500}};
    for (const auto& c : cases) {
        auto list = XpMakeShared<BbContentsVector>();
        for (int i = 0; i < c.big; ++i) {
            // The remainder keeps the day between 1 and 28, which is valid in February too: i = 27
            // gives day 28 and i = 28 starts again at 1.
            list->push_back(DatedPicture({2006, 2, 1 + i % 28}, i));
        }
        for (int i = 0; i < c.small; ++i) {
            list->push_back(DatedPicture({2006, 7, 1 + i % 28}, 1000 + i));
        }
        style_.BuildTree(list);
        EXPECT_EQ(style_.GetMaxMonthCount(), c.want) << c.big;
    }
}

TEST_F(TimeNavigatorTest, FoldingShiftsRowsByThirtyPixelsPerMonthInTheConfiguredOrder) {
    Build({{2005, 1, 1}, {2005, 6, 1}, {2005, 9, 1}, {2007, 2, 1}});
    (void)bbstyletest::ArrangeIn(style_, 200, 600);
    // Folded: two year rows; the months have zero height and opacity 0.
    EXPECT_EQ(Text(Year(0).GetButton()->GetRect()), "(0, 0, 200, 30)");
    EXPECT_EQ(Text(Year(1).GetButton()->GetRect()), "(0, 30, 200, 60)");
    // A folded month lies at the lower edge of its year's row, with top and bottom both 30.
    EXPECT_EQ(Text(MonthButton(Year(0), 1).GetRect()), "(0, 30, 200, 30)");
    EXPECT_EQ(MonthButton(Year(0), 1).GetOpacity(), 0);
    // Only years with months show an arrow: 14 x 15 at (4, 7) of the row.
    EXPECT_EQ(Text(Year(1).GetExpandButton()->GetRect()), "(4, 37, 18, 52)");
    // Unfolding 2005 (its row's double-click command) moves 2007 down by three months.
    // The view names the row by an XfPointer to it.
    (void)style_.OnNotification(kBbUICommandExpand,
                                XpMakeShared<XfPointer>(Year(0).GetButton().get()),
                                XpSharedPtr<XfObject>());
    // The command leaves a request pending. SetArrangeType() settles it, although it names the
    // type Build() has already set, and ArrangeIn() then lays out the rows.
    EXPECT_TRUE(style_.IsArrangeRequested());
    (void)style_.SetArrangeType(BbUIArrangeType::kTimeNavigator);
    EXPECT_FALSE(style_.IsArrangeRequested());
    (void)bbstyletest::ArrangeIn(style_, 200, 600);
    // The 2005 row ends at 30 and its months start at 30, 60 and 90, so 2007 follows at 30 + 3 *
    // 30 = 120.
    EXPECT_EQ(Text(MonthButton(Year(0), 2).GetRect()), "(0, 90, 200, 120)");
    EXPECT_EQ(MonthButton(Year(0), 2).GetOpacity(), 255);
    EXPECT_EQ(Text(Year(1).GetButton()->GetRect()), "(0, 120, 200, 150)");
    // Newest year first; months independently newest first.
    Configuration().SetAscendingOrderYear(false);
    (void)bbstyletest::ArrangeIn(style_, 200, 600);
    // 2007 is still folded and takes 0 to 30, 2005 takes 30 to 60, and January, still the first
    // month, follows at 60.
    EXPECT_EQ(Text(Year(1).GetButton()->GetRect()), "(0, 0, 200, 30)");
    EXPECT_EQ(Text(MonthButton(Year(0), 0).GetRect()), "(0, 60, 200, 90)");
    Configuration().SetAscendingOrderMonth(false);
    (void)bbstyletest::ArrangeIn(style_, 200, 600);
    // September now has the place January had; its index in the tree is still 2.
    EXPECT_EQ(Text(MonthButton(Year(0), 2).GetRect()), "(0, 60, 200, 90)");
    // The Left key's payload folds it again.
    (void)style_.OnNotification(kBbUICommandExpand, Year(0).GetButton(),
                                XpMakeShared<XfData<bool>>(false));
    (void)bbstyletest::ArrangeIn(style_, 200, 600);
    EXPECT_EQ(Text(Year(0).GetButton()->GetRect()), "(0, 30, 200, 60)");
}

TEST_F(TimeNavigatorTest, ACalendarLocationSelectsItsMonthOrYear) {
    Build({{2007, 3, 4}, {2007, 5, 1}, {2008, 1, 1}});
    // The three arguments become the second to fourth fields of viewdata.
    const XpStringT march = BbUIStyleTimeNavigator::MakeCalendarLocation(4, 2007, 3);
    EXPECT_EQ(BbUrlGetQueryValue(march, XpStringT(u"viewdata")), XpStringT(u"2/4/2007/3/1/0/0/0"));
    // Finding also changes state: the month's button is selected and its year unfolded.
    BbUIObject* found = style_.FindObjectForLocation(march);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, &MonthButton(Year(0), 0));
    EXPECT_TRUE(found->IsSelected());
    EXPECT_TRUE(Year(0).GetExpandButton()->IsExpanded());
    // A month without a row keeps the selection; a malformed viewdata selects nothing.
    EXPECT_EQ(style_.SelectYearMonth(2007, 4), nullptr);
    EXPECT_TRUE(MonthButton(Year(0), 0).IsSelected());
    // The year is given but the month field is missing, which is enough to find nothing.
    EXPECT_EQ(style_.FindObjectForLocation(XpStringT(u"hxdb:///Calendar/?viewdata=2/4/2007")),
              nullptr);
    EXPECT_EQ(style_.FindObjectForLocation(XpStringT(u"hxdb:///AllContents/")), nullptr);
    // The year itself.
    EXPECT_EQ(style_.SelectYearMonth(2008, 0).get(), Year(1).GetButton().get());
    // Month 0 stands for the year's own row, and selecting it takes the selection away from March.
    EXPECT_FALSE(MonthButton(Year(0), 0).IsSelected());
}

TEST_F(TimeNavigatorTest, RemovingTheLastContentsBringsBackTheCurrentMonth) {
    auto list = DatedPictures({{2006, 4, 1}, {2006, 4, 2}});
    style_.BuildTree(list);
    // The result is false although the picture was removed, because the tree still holds another
    // one; the rows below show the count going from 2 to 1.
    EXPECT_FALSE(style_.RemoveContents((*list)[0]));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"2006 1", "  " + Month(4) + " 1"}));
    // A picture whose year has no row changes nothing.
    EXPECT_FALSE(style_.RemoveContents(DatedPicture({1999, 1, 1})));
    // True here reports that the tree ran empty and was replaced by the current month's rows, so
    // objects of the old rows must not be used afterwards.
    EXPECT_TRUE(style_.RemoveContents((*list)[1]));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"2008 0", "  " + Month(5) + " 0"}));
    // The selection goes to the new year's row, not to its month.
    EXPECT_TRUE(Year(0).GetButton()->IsSelected());
    EXPECT_EQ(style_.GetLayer4()->GetChildCount(), 2u);
}

}  // namespace timenavigatortest
