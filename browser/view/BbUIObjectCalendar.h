// The calendar's own UI objects: a year (a composite of its twelve months), a month (a composite
// of its days, knowing its year) and a day (a leaf knowing its month). A day knows the run of rows
// of the style's row table (layer 1, in date order) whose contents are dated on it; the rows keep
// no object unless they are near the view, and a day's contents object is made from its row when
// asked for. Each object keeps a gesture-1024 command that the calendar arrangers store and that
// Reset clears with the base's state; a day also keeps the holiday mark, the entry the month view
// shows and the hour extents of the day view. Used under the owning style's lock or on the view's
// thread.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/BbUIObjectContents.h"

class BbUIObjectMonth;
class BbUIObjectYear;

class BbUIRowTable;
class BbUIStyle;

class BbUIObjectDay : public BbUIWithGestureCommand<BbUIObject> {
  public:
    BbUIObjectDay(BbUIObjectMonth* month, int32_t day) : month_(month), day_(day) {}
    ~BbUIObjectDay() override;

    // The base reset, then the gesture command cleared.
    [[nodiscard]] int32_t Reset() override;
    // VisitDay only; the contents entries are not visited.
    void Accept(BbUIObjectVisitor& visitor) override;

    BbUIObjectMonth* GetMonthObject() const { return month_; }
    int32_t GetYear() const;
    int32_t GetMonth() const;
    int32_t GetDay() const { return day_; }
    // 0 Sunday to 6 Saturday.
    int32_t GetWeekday() const;
    void SetHoliday(bool holiday) { holiday_ = holiday; }
    bool IsHoliday() const { return holiday_; }
    void SetShownIndex(int32_t index) { shownIndex_ = index; }
    int32_t GetShownIndex() const { return shownIndex_; }
    // The pass of the calendar's arrangers that last placed the day's rows (0: none).
    void SetRowsPlacedIn(uint32_t pass) { rowsPlacedIn_ = pass; }
    uint32_t GetRowsPlacedIn() const { return rowsPlacedIn_; }
    // Hours 0 to 23; others are ignored (0 when read).
    void SetHourExtent(int32_t hour, int32_t value);
    int32_t GetHourExtent(int32_t hour) const;
    // The sum of the first n extents.
    int32_t SumHourExtents(int32_t n) const;

    // The day's run of rows of the style's table: the rows first .. first + count - 1.
    void SetRows(BbUIStyle* style, uint32_t first, uint32_t count);
    void ClearRows() { first_ = count_ = 0; }
    uint32_t GetFirstRow() const { return first_; }
    BbUIRowTable* GetRowTable() const;
    // The rows of the day.
    int32_t GetContentsCount() const { return static_cast<int32_t>(count_); }
    // The object of the day's index-th row, made from the row when it has none; empty (null) out
    // of range.
    XpSharedPtr<BbUIObjectContents> GetContentsAt(uint32_t index) const;
    BbUIObjectContents* GetContentsObjectAt(uint32_t index) const;
    int32_t GetTimeKeyAt(uint32_t index) const;
    // Rows not filtered out.
    int32_t CountVisibleContents() const;

    // hour * 65536 + minute * 256 + second of the contents' date taken; 0 without one.
    static int32_t TimeKeyOf(const BbContents* contents);

  private:
    BbUIObjectMonth* month_;  // the owning month
    int32_t day_;
    bool holiday_ = false;
    int32_t shownIndex_ = 0;
    uint32_t rowsPlacedIn_ = 0;
    BbUIStyle* style_ = nullptr;  // the style whose layer 1 holds the rows
    uint32_t first_ = 0;
    uint32_t count_ = 0;
    std::array<int32_t, 24> hourExtents_{};
};

class BbUIObjectMonth : public BbUIWithGestureCommand<BbUIObjectComposite> {
  public:
    // With one day object per day of the month.
    BbUIObjectMonth(BbUIObjectYear* year, int32_t month);
    ~BbUIObjectMonth() override;

    [[nodiscard]] int32_t Reset() override;
    // VisitMonth, then each day in order.
    void Accept(BbUIObjectVisitor& visitor) override;

    int32_t GetYear() const;
    int32_t GetMonth() const { return month_; }
    // The weekday of the 1st, 0 Sunday to 6 Saturday.
    int32_t GetFirstWeekday() const { return firstWeekday_; }
    // Null out of range.
    BbUIObjectDay* GetDayObject(int32_t day) const;
    int32_t CountVisibleContents() const;

  private:
    BbUIObjectYear* year_;  // the owning year
    int32_t month_;
    int32_t firstWeekday_ = 0;
};

class BbUIObjectYear : public BbUIWithGestureCommand<BbUIObjectComposite> {
  public:
    // With its twelve months, January first.
    explicit BbUIObjectYear(int32_t year);
    ~BbUIObjectYear() override;

    [[nodiscard]] int32_t Reset() override;
    // VisitYear, then each month in order.
    void Accept(BbUIObjectVisitor& visitor) override;

    int32_t GetYear() const { return year_; }
    // The weekday of January 1, 0 Sunday to 6 Saturday.
    int32_t GetFirstWeekday() const { return firstWeekday_; }
    bool IsLeapYear() const;
    // Null outside 1 to 12.
    BbUIObjectMonth* GetMonthObject(int32_t month) const;
    int32_t CountVisibleContents() const;

  private:
    int32_t year_;
    int32_t firstWeekday_ = 0;
};
