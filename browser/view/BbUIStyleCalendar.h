// The calendar style of the contents pane (style type 2): every contents of the list is a row of
// layer 1 (a BbUIRowTable in date order) filed under the day of its date taken, and the years of
// the browsed range are shown through one of three arrangers (year, month, day). Only the rows
// shown in or near the view have a UI object; the others keep their flags and place in their row.
// The style keeps a current date that scrolling, the previous and next buttons and the calendar
// commands move; it tells the window of date and layout changes through the notification bus (30015
// the packed current date, 30009 the arrangement to switch to) and keeps the decoration widgets
// (navigation strip, page tiles, date box, buttons) that animate on every move.
//
// Threads: as BbUIStyle. Every override but GetStyleType and OnStateInherited takes the style's
// lock for its whole run, OnNotification, SetFocusObjectByPointer, SaveViewState and
// RestoreViewState included, since they read the date, widgets and focus that the animation
// step changes under it. The operations that are not virtual are called with it held.
#pragma once

#include <cstdint>
#include <vector>

#include "browser/view/BbUIArrangerDay.h"
#include "browser/view/BbUIArrangerMonth.h"
#include "browser/view/BbUIArrangerYear.h"
#include "browser/view/BbUICalendarCounts.h"
#include "browser/view/BbUIObjectCalendar.h"
#include "browser/view/BbUIRowTable.h"
#include "browser/view/BbUIStyle.h"
#include "framework/XfData.h"
#include "platform/XpDateTime.h"

// What the navigation strip and the date box show: the date of the last move, the nearest days
// with visible contents before and after it (00:00:00, or invalid), the range and the visible
// contents of the date's year, month and day.
struct BbUINavigatorData {
    XpDateTime date;
    XpDateTime previousDate;
    XpDateTime nextDate;
    XpDateTime rangeBegin;
    XpDateTime rangeEnd;
    int32_t yearCount = 0;
    int32_t monthCount = 0;
    int32_t dayCount = 0;
};

// The notification that carries the packed current date.
inline constexpr int32_t kBbUICalendarDateChanged = 30015;

// The calendar commands.
struct BbUICalendarCommand {
    static constexpr int32_t kZoomOut = 31002;
    static constexpr int32_t kYearView = 31003;
    static constexpr int32_t kMonthView = 31004;
    static constexpr int32_t kDayView = 31005;
    static constexpr int32_t kPrevious = 31006;
    static constexpr int32_t kNext = 31007;
};

// The source of "now" (XpDateTime::GetCurrentTime unless a test gives another).
using BbUICalendarClock = XpDateTime (*)();

class BbUIStyleCalendar : public BbUIStyle {
  public:
    // The widgets by their index in the widgets composite.
    struct Widget {
        static constexpr uint32_t kHeaderBand = 0;
        static constexpr uint32_t kStrip = 1;
        static constexpr uint32_t kTileUpper = 2;
        static constexpr uint32_t kTileLower = 3;
        static constexpr uint32_t kTileMoving = 4;
        static constexpr uint32_t kDateBox = 5;
        static constexpr uint32_t kDateBar = 6;
        static constexpr uint32_t kPrevious = 7;
        static constexpr uint32_t kNext = 8;
        static constexpr uint32_t kEmptyArea = 9;
    };
    // The day flags of the day view: a date header above the band, the band ends a block.
    static constexpr uint32_t kDayHeaderFlag = 0x1000000;
    static constexpr uint32_t kDayBlockEndFlag = 0x2000000;

    explicit BbUIStyleCalendar(BbUICalendarClock clock = &XpDateTime::GetCurrentTime);
    ~BbUIStyleCalendar() override;

    int32_t GetStyleType() const override { return BbUIStyleType::kCalendar; }
    void BuildTree(const XpSharedPtr<BbContentsVector>& contents) override;
    void Reset() override;
    [[nodiscard]] bool SetArrangeType(int32_t type) override;
    bool StepAnimation() override;
    void AddContentsList(const BbContentsVector& contents, int32_t position) override;
    void AddContents(XpSharedPtr<BbContents> contents, int32_t position) override;
    [[nodiscard]] bool RemoveContents(XpSharedPtr<BbContents> contents) override;
    void UpdateContentsList(const BbContentsVector& contents) override;
    void UpdateContents(XpSharedPtr<BbContents> contents) override;
    void UpdateVisible() override;
    // Scoped (not 0): the visible contents of the current date's scope around the focus
    // contents' date (or the current date), in date order.
    int32_t GetContentsList(BbContentsVector& out, int32_t scoped, bool includeFilteredOut,
                            const BbContents* focus) override;
    bool HasVisibleContents(int32_t scoped) override;
    // With bit 0x200: the scope of the current date only; everything else is deselected.
    void SelectAll(int32_t mode) override;
    [[nodiscard]] bool GetSelectedContents(BbContentsVector& out) override;
    bool HoldsAsSelected(const BbUIObjectContents& object) const override;
    void OnStateInherited() override;
    void RefreshMetaSelection() override;
    // The calendar commands 31002 to 31007; true for those, also when nothing moved.
    bool OnNotification(int32_t id, XpSharedPtr<XfObject> object,
                        XpSharedPtr<XfObject> data) override;
    XpSharedPtr<BbUIObject> SetFocusObjectByPointer(BbUIObject* object, bool clearAll) override;
    // "2/<type>/<year>/<month>/<day>/<hour>/<minute>/<second>".
    XpStringT SaveViewState() override;
    [[nodiscard]] bool RestoreViewState(const XpStringT& state) override;
    // The base's filter pass; the visible counts are taken again after a pass.
    bool ApplyFilter() override;
    // The counts of every day while the rows are only those of a first page (the first row of
    // each day): the visible counts are these until rows are added, or while a row of the page
    // is filtered out. Given before the page's tree is built; null before a tree of every row.
    void SetFirstPageCounts(const BbUICalendarCounts* counts);
    // A row's object made by GetRowObject: in the day arrangement layer 4 offers it.
    void OnRowObjectMade(uint32_t index, const XpSharedPtr<BbUIObject>& object) override;

    // ---- called with the lock held ----
    XpSharedPtr<BbUIObjectComposite> GetYears() const { return years_; }
    XpSharedPtr<BbUIObjectComposite> GetWidgets() const { return widgets_; }
    XpSharedPtr<BbUIObjectComposite> GetVisibleCells() const { return visibleCells_; }
    XpSharedPtr<BbUIObjectComposite> GetButtonsLayer() const { return buttonsLayer_; }
    const XpDateTime& GetCurrentDate() const { return currentDate_; }
    const XpDateTime& GetRangeBegin() const { return rangeBegin_; }
    const XpDateTime& GetRangeEnd() const { return rangeEnd_; }
    // The visible contents filed under each day, month and year of the tree.
    const BbUICalendarCounts& GetVisibleCounts() const { return visibleCounts_; }
    int32_t GetDayScroll() const { return dayScroll_; }
    void SetDayScroll(int32_t scroll) { dayScroll_ = scroll; }
    void SetCurrentDate(const XpDateTime& date, bool notify);
    // The month clamped to 1..12 first, then the day to the month's length, then the date into
    // the built range (years 1900 to 2100 before the tree is built).
    void SetCurrentDateParts(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                             int32_t second, bool notify);
    void ShowDate(int32_t type, int32_t year, int32_t month, int32_t day, int32_t hour,
                  int32_t minute, int32_t second, bool byCommand);
    void Navigate(const XpDateTime& from, const XpDateTime& to);
    void UpdateNavigationButtons();
    // The objects of a date; null when the tree lacks them.
    BbUIObjectYear* FindYear(int32_t year) const;
    BbUIObjectMonth* FindMonth(int32_t year, int32_t month) const;
    BbUIObjectDay* FindDay(int32_t year, int32_t month, int32_t day) const;
    BbUIObjectDay* FindDayOfDate(const XpDateTime& date) const;
    // The nearest earlier (later) day with visible contents at 00:00:00 within the range's
    // years; invalid when there is none or the date is invalid or outside the years.
    XpDateTime FindPreviousDayWithContents(const XpDateTime& date) const;
    XpDateTime FindNextDayWithContents(const XpDateTime& date) const;
    // The run of adjacent days with contents around the date's day; false when that day has
    // no visible contents.
    [[nodiscard]] bool GetConsecutiveDays(const XpDateTime& date, XpDateTime& first,
                                          XpDateTime& last) const;
    XpSharedPtr<BbUIObjectYear> BuildYear(int32_t year) const;
    // The object of a row's contents, with the day view's click command in the day view.
    XpSharedPtr<BbUIObjectContentsWithMetas> CreateContentsObject(
        const XpSharedPtr<BbContents>& contents) const;
    // Adds a row of the contents with the flags (and the old object's place when it had one),
    // widening the range when its year lies beyond it within 1900 to 2100; RefileDays follows.
    void InsertContents(const XpSharedPtr<BbContents>& contents, uint32_t flags,
                        const BbUIObject* old);
    // Layer 1 as its row table; null before a tree is built.
    BbUIRowTable* Table() const;
    // Gives each day the run of rows dated on it (layer 1 is in date order) and keeps each row's
    // time of day.
    void RefileDays();
    // The years from min's to max's (today's when min > max) and the current date within them.
    void BuildRange(XpDateTime min, XpDateTime max);
    // The row's hour * 65536 + minute * 256 + second as the last RefileDays found it.
    int32_t GetRowTimeKey(uint32_t row) const {
        return row < timeKeys_.size() ? timeKeys_[row] : 0;
    }
    // The row's place: `rect` in view coordinates, the row's own at the view's top-left; the
    // row's object, when it has one, takes both too.
    void PlaceRow(uint32_t row, const XpRect& rect, int32_t opacity);
    void SetRowOpacity(uint32_t row, int32_t opacity);
    // Layer 4 of the day view: the contents objects that exist and their scenes.
    void RefreshContentsTargets();
    // The navigator data a widget carries; empty for data of another type.
    static XpSharedPtr<XfData<BbUINavigatorData>> GetNavigatorData(
        const XpSharedPtr<XfObject>& data);
    // year * 65536 + month * 256 + day.
    static int32_t PackDate(int32_t year, int32_t month, int32_t day) {
        return year * 65536 + month * 256 + day;
    }

    BbUIArrangerYear& GetYearArranger() { return yearArranger_; }
    BbUIArrangerMonth& GetMonthArranger() { return monthArranger_; }
    BbUIArrangerDay& GetDayArranger() { return dayArranger_; }

  private:
    // Whether the date lies in the scope of the reference in the current arrangement.
    struct Scope {
        int32_t type = 0;
        XpDateTime begin;  // the day view's run of days
        XpDateTime end;
        bool run = false;
        int32_t year = 0;
        int32_t month = 0;
        int32_t day = 0;
        bool Contains(const XpDateTime& date) const;
    };
    Scope ScopeOf(const XpDateTime& reference) const;
    // Orders layer 1 by date taken with the installed contents sorter (the lock is held).
    void SortContentsLayer();
    void PostDateChanged();
    void PostArrangeType(int32_t type, bool byCommand);
    // The widget of the index, or null.
    BbUIObject* WidgetAt(uint32_t index) const;
    XpSharedPtr<BbUIObjectComposite> BuildWidgets() const;
    // Counts the visible contents of layer 1 filed under a day again.
    void RecountVisible();
    // Objects for the shown rows of the days within a screen above and below the view (three in
    // the day view), and for the first and last shown rows in the day view; the others are dropped
    // unless something else holds them.
    void UpdateObjects();
    // The days that meet the area (view coordinates), in date order.
    template <typename Visit>
    void ForDaysIn(const XpRect& area, Visit visit) const;
    // Takes the contents' row out (and its object out of layer 4); false when there is none.
    bool DetachContents(const XpSharedPtr<BbContents>& contents, uint32_t* flags,
                        XpSharedPtr<BbUIObject>* object);
    // Whether the contents' date files it under a day of the years the tree can have.
    static bool IsFiledDate(const XpDateTime& date);

    BbUICalendarClock clock_;
    int32_t dayScroll_ = 0;
    XpDateTime currentDate_;
    XpDateTime rangeBegin_;
    XpDateTime rangeEnd_;
    BbUICalendarCounts visibleCounts_;
    BbUICalendarCounts firstPageCounts_;
    bool firstPage_ = false;
    // Layer 1 while a tree is built (the arrangers place every row through it), and the time of
    // day of each of its rows.
    BbUIRowTable* table_ = nullptr;
    std::vector<int32_t> timeKeys_;
    // Whether the last RefileDays found every row with a filed date in its day's run (the
    // visible counts are then taken from the days).
    bool daysHoldFiledRows_ = false;
    // The earliest date from 1900 on and the latest before 2101 that the last RefileDays read.
    XpDateTime refiledMin_;
    XpDateTime refiledMax_;
    XpSharedPtr<BbUIObjectComposite> years_;
    XpSharedPtr<BbUIObjectComposite> widgets_;
    XpSharedPtr<BbUIObjectComposite> visibleCells_;
    XpSharedPtr<BbUIObjectComposite> buttonsLayer_;
    BbUIArrangerYear yearArranger_;
    BbUIArrangerMonth monthArranger_;
    BbUIArrangerDay dayArranger_;
};
