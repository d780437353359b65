// The tip of a calendar day (its long date, its number of contents and the calendar events of the
// day) or month (year and month, its number of contents), shown in its panel after the pointer
// rested 800 ms. UI thread only.
#pragma once

#include "app/ToolTipCtrlBase.h"
#include "app/ToolTipPanel.h"
#include "platform/XpStringT.h"

class ToolTipCtrlForCalendar final : public ToolTipCtrlBase {
  public:
    static constexpr uint32_t kHitFlags = 0x3000060;
    static constexpr int kLayer = 2;

    ToolTipCtrlForCalendar();
    ~ToolTipCtrlForCalendar() override;

    bool GetTipText(HostPoint offset, HostToolTipNotification& request) override;
    ToolTipPanel* GetPanel() override { return &panel_; }

    // The day's text: the long date, the count by "Strings/ContentsCount", then the events of
    // the day, each line ended by a line feed.
    static XpStringT DayText(int year, int month, int day, int count);
    // The month's text: the year and month of its first day and the count.
    static XpStringT MonthText(int year, int month, int count);

  private:
    ToolTipPanel panel_{2.0};
};
