// The time navigator of the folder pane (style type 4): a tree of the years and months in which
// the browsed contents were taken, with the number of contents of each period, each row a button
// that sends the browser to the calendar of that year or month. Years fold and unfold (31011);
// the calendar's date changes select the matching row.
//
// Threads: as BbUIStyle. Every operation that reads or changes the tree takes the style's lock;
// OnNotification runs on the notification dispatcher and only posts.
#pragma once

#include <atomic>
#include <cstdint>

#include "browser/view/BbUIArrangerTimeNavigator.h"
#include "browser/view/BbUICalendarCounts.h"
#include "browser/view/BbUIObjectButton.h"
#include "browser/view/BbUIObjectTreeNode.h"
#include "browser/view/BbUIStyle.h"
#include "platform/XpDateTime.h"

// The navigator's commands: a year row, a month row.
inline constexpr int32_t kBbUICommandYear = 31009;
inline constexpr int32_t kBbUICommandMonth = 31010;

class BbUIStyleTimeNavigator : public BbUIStyle {
  public:
    // The source of the current year and month (XpDateTime::GetCurrentTime unless a test gives
    // another); read once, at construction.
    using Clock = XpDateTime (*)();
    explicit BbUIStyleTimeNavigator(Clock clock = nullptr);
    ~BbUIStyleTimeNavigator() override;

    int32_t GetStyleType() const override { return BbUIStyleType::kTimeNavigator; }
    void BuildTree(const XpSharedPtr<BbContentsVector>& contents) override;
    void Reset() override;
    [[nodiscard]] bool SetArrangeType(int32_t type) override;
    [[nodiscard]] bool RemoveContents(XpSharedPtr<BbContents> contents) override;
    void UpdateVisible() override;
    BbUIObject* FindObjectForLocation(const XpStringT& location) override;
    bool OnNotification(int32_t id, XpSharedPtr<XfObject> object,
                        XpSharedPtr<XfObject> data) override;
    XpStringT SaveViewState() override { return XpStringT(); }
    [[nodiscard]] bool RestoreViewState(const XpStringT&) override { return false; }
    virtual XpSharedPtr<BbUIObjectTreeNode> GetRootNode() const;
    virtual XpSharedPtr<BbUIObjectComposite> GetVisibleYears() const;

    // The counts of a calendar's first page (BbUIStyleCalendar::SetFirstPageCounts), whose rows
    // are only the first of each day: the next tree is built from them instead of from its
    // contents' dates, with the same years, months and counts as from every row; the trees
    // after it count their contents again. Null: the next one too.
    void SetFirstPageCounts(const BbUICalendarCounts* counts);

    // Selects the year row (month 0) or the month row, unfolding the month's year; the selected
    // button, or the earlier selection again when the period has no row, or none.
    XpSharedPtr<BbUIObjectButton> SelectYearMonth(int32_t year, int32_t month);
    int32_t GetMaxMonthCount() const { return maxMonthCount_; }
    // Set when a fold asked the window for a new arrangement, cleared by SetArrangeType.
    bool IsArrangeRequested() const { return arrangeRequested_.load(); }
    const XpPoint& GetScrollOrigin() const { return scrollOrigin_; }
    void SetScrollOrigin(const XpPoint& origin) { scrollOrigin_ = origin; }

    // The "viewdata" value of a calendar location and the location itself.
    static XpStringT MakeViewData(int32_t arrangeType, int32_t year, int32_t month);
    static XpStringT MakeCalendarLocation(int32_t arrangeType, int32_t year, int32_t month);

  private:
    XpSharedPtr<BbUIObjectButtonYear> MakeYearButton(int32_t year) const;
    XpSharedPtr<BbUIObjectButtonMonth> MakeMonthButton(int32_t year, int32_t month) const;
    void AddCurrentMonth();
    // A tree node with its expand button (shown, folded) and the button.
    XpSharedPtr<BbUIObjectTreeNode> MakeNode(const XpSharedPtr<BbUIObject>& button) const;
    XpSharedPtr<XpPixmapBase> Badge(uint32_t index) const;
    // Sets the arrange-request flag and asks the window for arrangement 7.
    void PostArrange();

    // The counts the next tree is built from, while `fromCounts_`.
    BbUICalendarCounts firstPageCounts_;
    bool fromCounts_ = false;
    XpSharedPtr<BbUIObjectTreeNode> root_;
    XpSharedPtr<BbUIObjectComposite> visibleYears_;
    BbUIArrangerTimeNavigator arranger_;
    int32_t maxMonthCount_ = 0;
    XpPoint scrollOrigin_;
    int32_t currentYear_ = 0;
    int32_t currentMonth_ = 0;
    std::atomic<bool> arrangeRequested_{false};
};
