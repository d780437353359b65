// The date and time picker over Qt's date-time edit: a date (short or long form), a time, or a
// custom picture in the conventional letters ("yyyy'/'MM'/'dd HH':'mm':'ss": d, dd, ddd,
// dddd, M, MM, MMM, MMMM, y, yy, yyyy, h, hh (12-hour), H, HH, m, mm, s, ss, t, tt, and quoted
// literals), edited field by field with the keys or the arrows (kUpDown) or a calendar pop-up.
// A change the user makes reaches the parent as kDateTimeChange with the new value; one the
// program makes tells nothing. The parent also hears the calendar open (kDropDown) and close
// (kCloseUp), and the focus come (kSetFocus) and go (kKillFocus). The frame's default accelerators
// stay off while it has the focus (it is a date-time control). UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/ui/HostWindow.h"
#include "host/ui/HostWindowTypes.h"

// A calendar date and time of day, field by field.
struct HostSystemTime {
    uint16_t year = 0;
    uint16_t month = 0;      // 1..12
    uint16_t dayOfWeek = 0;  // 0 Sunday .. 6; ignored when set
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;
};

struct HostDateTimeNotification : HostNotification {
    static constexpr uint32_t kValid = 0;
    uint32_t flags = kValid;
    HostSystemTime time;
};

class HostDateTimeCtrl : public HostWindow {
  public:
    static constexpr int32_t kDateTimeChange = -759;
    static constexpr int32_t kDropDown = -754;
    static constexpr int32_t kCloseUp = -753;
    static constexpr int32_t kSetFocus = -7;
    static constexpr int32_t kKillFocus = -8;
    // Control styles, with their conventional values.
    static constexpr uint32_t kUpDown = 0x0001;      // arrows instead of the calendar pop-up
    static constexpr uint32_t kLongDate = 0x0004;    // the long date form
    static constexpr uint32_t kTimeFormat = 0x0009;  // the time of day

    explicit HostDateTimeCtrl(uint32_t pickerStyle = 0);
    ~HostDateTimeCtrl() override;

    // False for a value that is no valid date and time (the shown value stays).
    bool SetTime(const HostSystemTime& time);
    bool GetTime(HostSystemTime* time) const;
    // Either bound may be null (no limit on that side).
    bool SetRange(const HostSystemTime* minimum, const HostSystemTime* maximum);
    // The picture; empty: the style's own form again.
    bool SetFormat(std::u16string_view picture);

    // The calendar is open.
    bool IsDroppedDown() const;
    // The arrow that opens the calendar, or the up and down arrows (kUpDown), client
    // coordinates.
    HostRect GetUpDownRect() const;

    // The Qt display format of a picture in the conventional letters (for tests and callers
    // that need to show the same text).
    static std::u16string QtFormatOf(std::u16string_view picture);

  protected:
    QWidget* OnCreateWidget(QWidget* parent) override;
    uint32_t WantedKeys() const override;
    void OnSetFocus() override;
    void OnKillFocus() override;

  private:
    uint32_t pickerStyle_;
    bool quiet_ = false;
};
