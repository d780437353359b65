// The calendar's own UI objects: a year (a composite of its twelve months), a month (a composite
// of its days, knowing its year) and a day (a leaf knowing its month). A day refers weakly to the
// contents objects dated on it, in date order, each with its packed time of day (hour * 65536 +
// minute * 256 + second); the style's contents layer holds the objects themselves. Each object
// keeps a gesture-1024 command that the calendar arrangers store and that Reset clears with the
// base's state; a day also keeps the holiday mark, the entry the month view shows and the hour
// extents of the day view. Used under the owning style's lock or on the view's thread.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/BbUIObjectContents.h"

class BbUIObjectMonth;
class BbUIObjectYear;

// One contents object filed under a day, with its packed time of day.
struct CalendarContentsEntry {
    XpWeakPtr<BbUIObjectContents> object;
    int32_t timeKey = 0;
};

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
    // Hours 0 to 23; others are ignored (0 when read).
    void SetHourExtent(int32_t hour, int32_t value);
    int32_t GetHourExtent(int32_t hour) const;
    // The sum of the first n extents.
    int32_t SumHourExtents(int32_t n) const;

    // Entries, expired ones included.
    int32_t GetContentsCount() const { return static_cast<int32_t>(contents_.size()); }
    // Empty (null) out of range or when the object is gone.
    XpSharedPtr<BbUIObjectContents> GetContentsAt(uint32_t index) const;
    BbUIObjectContents* GetContentsObjectAt(uint32_t index) const;
    int32_t GetTimeKeyAt(uint32_t index) const;
    // Entries whose object still exists and is not filtered out.
    int32_t CountVisibleContents() const;
    // A time key of -1 is computed from the contents' date taken.
    void AppendContents(const XpSharedPtr<BbUIObjectContents>& object, int32_t timeKey);
    // Before the first live entry whose date taken is later; after those of the same date.
    void InsertContents(const XpSharedPtr<BbUIObjectContents>& object, int32_t timeKey);
    // Removes and returns the first live entry showing exactly that contents; empty when none.
    XpSharedPtr<BbUIObjectContents> TakeContents(const XpSharedPtr<BbContents>& contents);
    void RemoveContents(const XpSharedPtr<BbUIObjectContents>& object);
    const std::vector<CalendarContentsEntry>& GetEntries() const { return contents_; }

    // hour * 65536 + minute * 256 + second of the contents' date taken; 0 without one.
    static int32_t TimeKeyOf(const BbUIObjectContents& object);

  private:
    BbUIObjectMonth* month_;  // the owning month
    int32_t day_;
    bool holiday_ = false;
    int32_t shownIndex_ = 0;
    std::vector<CalendarContentsEntry> contents_;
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
