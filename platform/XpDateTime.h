// Date-times and durations: XpDateTime holds a local wall-clock time as days
// since 1899-12-30 00:00 (the time of day is the fraction; before that day the
// integer part is the negative day number and the fraction is still the time of
// day), XpDateTimeSpan a signed number of days. Both are small value classes;
// a single object is not synchronised, separate objects may be used from any
// thread. The conversions to and from seconds since 1970 follow the local time
// zone ($TZ) with the rules of the date itself, and the texts come from ICU in
// the user's locale.
#pragma once

#include <time.h>

#include <cstdint>

#include "platform/XpStringT.h"

class XpDateTimeSpan;

class XpDateTime {
  public:
    // 0100-01-01 00:00:00 and 9999-12-31 23:59:59, both included.
    static constexpr double kMinValue = -657434.0;
    static constexpr double kMaxValue = 2958465.0 + 86399.0 / 86400.0;

    XpDateTime() = default;
    XpDateTime(double value);  // NOLINT: dates are read back from stored doubles
    XpDateTime(int year, int month, int day, int hour, int minute, int second);
    // The local calendar time of `time` (seconds since 1970-01-01 UTC); 0.0 and
    // not valid when it cannot be converted.
    explicit XpDateTime(const int64_t* time);
    virtual ~XpDateTime() = default;
    XpDateTime(const XpDateTime&) = default;
    XpDateTime& operator=(const XpDateTime&) = default;

    XpDateTime& operator=(double value);

    // Sets the date from calendar parts; refused parts keep the old value but
    // mark it not valid. Returns the new validity.
    [[nodiscard]] bool SetDateTime(int year, int month, int day, int hour, int minute, int second);
    // Sets the local calendar time of `time`; false and nothing changed when
    // it cannot be converted.
    bool SetFromTime64(const int64_t* time);

    // Now, as local time.
    static XpDateTime GetCurrentTime();

    bool IsValid() const { return valid_; }
    double GetValue() const { return value_; }
    // The value on one line (days since the epoch, the time of day added also before it): its
    // order as a number is the order of the instants, so sort keys can be compared as numbers.
    double GetLinearValue() const;

    // The parts, rounded to the nearest second; -1 when not valid.
    int GetYear() const;
    int GetMonth() const;      // 1 to 12
    int GetDay() const;        // 1 to 31
    int GetHour() const;       // 0 to 23
    int GetMinute() const;     // 0 to 59
    int GetSecond() const;     // 0 to 59
    int GetDayOfWeek() const;  // 0 Sunday to 6 Saturday
    int GetDayOfYear() const;  // 1 to 366
    // All parts at once; false, and no output written, when not valid. Every
    // output may be null.
    [[nodiscard]] bool GetParts(int* year, int* month, int* day, int* hour, int* minute,
                                int* second, int* dayOfWeek = nullptr,
                                int* dayOfYear = nullptr) const;

    // Reads year, month, day, hour, minute and second, in this order, with a
    // scanf-like format of %d conversions (for EXIF texts
    // u"%04d:%02d:%02d %02d:%02d:%02d"). Three to six fields must be read;
    // missing ones are 0. False and nothing changed with fewer than three;
    // otherwise the result of SetDateTime.
    [[nodiscard]] bool Parse(const XpStringT& text, const XpStringT& format);

    // Texts in the user's locale; empty when not valid. Date style 0 short,
    // 1 long, 2 year and month, other values the locale's default form. Time
    // style 0 hours, 1 hours and minutes, other values with seconds.
    XpStringT FormatDate(int style) const;
    XpStringT FormatTime(int style, bool force24Hours) const;
    // FormatDate, one space, FormatTime.
    XpStringT FormatDateTime(int dateStyle, int timeStyle, bool force24Hours) const;

    // Localized names; empty outside 0 (Sunday) to 6 and 1 (January) to 12.
    static XpStringT GetWeekdayName(int dayOfWeek, bool abbreviated);
    static XpStringT GetMonthName(int month, bool abbreviated);

    static bool IsLeapYear(int year);
    static int GetDaysInMonth(int year, int month);           // 0 for a month outside 1 to 12
    static int GetDayOfYearOf(int year, int month, int day);  // 1 to 366

    // Seconds since 1970-01-01 UTC of this local time, with the daylight-saving
    // rule of that date; -1 when not valid or not representable.
    int64_t ToTime64() const;
    // The same instant as a file time (UTC); false when not valid or not
    // representable.
    [[nodiscard]] bool ToFileTime(struct timespec* utc) const;

    // Moves the value by hours, minutes and seconds; returns the new validity.
    [[nodiscard]] bool AddTime(int hours, int minutes, int seconds);
    bool SubtractTime(int hours, int minutes, int seconds);

    // Whole seconds from `other` to this; false and 0 when either is not valid.
    bool GetSecondsSince(const XpDateTime& other, int64_t* seconds) const;

    // Takes the value as UTC and makes it the local time of that instant, with
    // the daylight-saving rule of that date. False and unchanged on failure;
    // else the new validity.
    bool ConvertUtcToLocal();

    // Order of the instants; validity is not compared.
    bool operator==(const XpDateTime& other) const;
    bool operator!=(const XpDateTime& other) const;
    bool operator<(const XpDateTime& other) const;
    bool operator>(const XpDateTime& other) const;
    bool operator<=(const XpDateTime& other) const;
    bool operator>=(const XpDateTime& other) const;

    XpDateTime operator+(const XpDateTimeSpan& span) const;
    XpDateTime operator-(const XpDateTimeSpan& span) const;
    XpDateTime& operator+=(const XpDateTimeSpan& span);
    XpDateTime& operator-=(const XpDateTimeSpan& span);
    XpDateTimeSpan operator-(const XpDateTime& other) const;

    // Calendar parts to the day value; false for parts outside the calendar
    // (year 100 to 9999), the value is then left unchanged.
    static bool DateFromParts(int year, int month, int day, int hour, int minute, int second,
                              double* value);

  private:
    double value_ = 0.0;
    bool valid_ = false;
};

class XpDateTimeSpan {
  public:
    static constexpr double kMaxDays = 3615899.0 + 86399.0 / 86400.0;

    XpDateTimeSpan() = default;
    XpDateTimeSpan(double days);  // NOLINT: a span is a number of days
    XpDateTimeSpan(int32_t days, int hours, int minutes, int seconds);
    virtual ~XpDateTimeSpan() = default;
    XpDateTimeSpan(const XpDateTimeSpan&) = default;
    XpDateTimeSpan& operator=(const XpDateTimeSpan&) = default;

    XpDateTimeSpan& operator=(double days);
    void SetDateTimeSpan(int32_t days, int hours, int minutes, int seconds);

    bool IsValid() const { return valid_ != 0; }
    double GetValue() const { return days_; }

    int32_t GetDays() const;  // truncated toward zero
    // Rounded to the nearest second, then truncated toward zero.
    int32_t GetTotalDays() const;
    int32_t GetTotalHours() const;
    int64_t GetTotalMinutes() const;
    int64_t GetTotalSeconds() const;
    // The components below the next unit; negative for negative spans.
    int GetHours() const;
    int GetMinutes() const;
    int GetSeconds() const;

    bool operator==(const XpDateTimeSpan& other) const;
    bool operator!=(const XpDateTimeSpan& other) const;
    bool operator<(const XpDateTimeSpan& other) const;
    bool operator>(const XpDateTimeSpan& other) const;
    bool operator<=(const XpDateTimeSpan& other) const;
    bool operator>=(const XpDateTimeSpan& other) const;

    XpDateTimeSpan operator+(const XpDateTimeSpan& other) const;
    XpDateTimeSpan operator-(const XpDateTimeSpan& other) const;
    XpDateTimeSpan& operator+=(const XpDateTimeSpan& other);
    XpDateTimeSpan& operator-=(const XpDateTimeSpan& other);
    XpDateTimeSpan operator-() const;

  private:
    int32_t valid_ = 1;
    double days_ = 0.0;
};
