// The calendar's own UI objects: a year (a composite of its twelve months), a month (a composite
// of its days, knowing its year) and a day (a leaf knowing its month). Each keeps a gesture-1024
// command that the calendar arrangers store and that Reset clears with the base's state. The
// days' contents entries and the counts are added with the calendar style. Used under the owning
// style's lock or on the view's thread.
#pragma once

#include <cstdint>

#include "browser/view/BbUIObjectComposite.h"

class BbUIObjectMonth;
class BbUIObjectYear;

class BbUIObjectDay : public BbUIObject {
  public:
    BbUIObjectDay(BbUIObjectMonth* month, int32_t day) : month_(month), day_(day) {}
    ~BbUIObjectDay() override;

    // The base reset, then the gesture command cleared.
    [[nodiscard]] int32_t Reset() override;
    void SetGestureCommand(int32_t gesture, int32_t id, int32_t param) override;
    int32_t GetGestureCommandId(int32_t gesture) const override;
    int32_t GetGestureCommandParam(int32_t gesture) const override;
    // VisitDay only.
    void Accept(BbUIObjectVisitor& visitor) override;

    BbUIObjectMonth* GetMonthObject() const { return month_; }
    int32_t GetDay() const { return day_; }

  private:
    BbUIObjectMonth* month_;  // the owning month
    int32_t day_;
    BbUIGestureCommand gesture_;
};

class BbUIObjectMonth : public BbUIObjectComposite {
  public:
    // With one day object per day of the month.
    BbUIObjectMonth(BbUIObjectYear* year, int32_t month);
    ~BbUIObjectMonth() override;

    [[nodiscard]] int32_t Reset() override;
    void SetGestureCommand(int32_t gesture, int32_t id, int32_t param) override;
    int32_t GetGestureCommandId(int32_t gesture) const override;
    int32_t GetGestureCommandParam(int32_t gesture) const override;
    // VisitMonth, then each day in order.
    void Accept(BbUIObjectVisitor& visitor) override;

    int32_t GetYear() const;
    int32_t GetMonth() const { return month_; }

  private:
    BbUIObjectYear* year_;  // the owning year
    int32_t month_;
    BbUIGestureCommand gesture_;
};

class BbUIObjectYear : public BbUIObjectComposite {
  public:
    // With its twelve months, January first.
    explicit BbUIObjectYear(int32_t year);
    ~BbUIObjectYear() override;

    [[nodiscard]] int32_t Reset() override;
    void SetGestureCommand(int32_t gesture, int32_t id, int32_t param) override;
    int32_t GetGestureCommandId(int32_t gesture) const override;
    int32_t GetGestureCommandParam(int32_t gesture) const override;
    // VisitYear, then each month in order.
    void Accept(BbUIObjectVisitor& visitor) override;

    int32_t GetYear() const { return year_; }

  private:
    int32_t year_;
    BbUIGestureCommand gesture_;
};
