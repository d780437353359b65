// The month view of the calendar (arrangement type 4): all months as one continuous grid of week
// rows, 7 columns wide and 6 rows per view under a 32-pixel header row; the current month is
// opaque and the others half transparent; each day cell shows one picture, which changes by
// itself about once a second when the setting asks for it (the day is picked by a seeded
// generator). Scrolling snaps to the month with the largest visible part. Called with the
// style's lock held (see BbUIArranger).
#pragma once

#include <cstdint>
#include <random>

#include "browser/view/BbUIArrangerCalendar.h"

class BbUIArrangerMonth : public BbUIArrangerCalendar {
  public:
    explicit BbUIArrangerMonth(BbUIStyleCalendar* style);
    ~BbUIArrangerMonth() override;

    int32_t GetArrangeType() const override { return BbUIArrangeType::kCalendarMonth; }
    void Prepare(bool resetAllFlags) override;
    [[nodiscard]] int32_t Arrange(const XpRect& view, const XpRect& layout, XpRect& content,
                                  XpRect& scroll, BbUIExtraInfo* extra) override;
    bool SetViewRect(const XpRect& rect) override;
    // Every 30th tick: another picture of a random day of the current month.
    bool Tick(int32_t frame) override;
    XpPoint GetScrollDelta(XpPoint& out, BbUIObject* object) override;
    void Draw(BbUIScreen* target, const XpRect& clip, bool final) override;
    int32_t FilterViewMode(int32_t mode) const override { return WithoutMultipleSelection(mode); }

    // The opacities of the days and their pictures for the current month (the pictures of the
    // days near the view at once, the others as they come near it).
    void UpdateOpacities();
    // The start column of a month whose 1st falls on `firstWeekday` under the setting's first
    // weekday.
    static int32_t StartColumn(int32_t firstWeekday, int32_t settingFirstWeekday) {
        return (firstWeekday + 7 - settingFirstWeekday) % 7;
    }
    void SeedForTesting(uint32_t seed) { random_.seed(seed); }

  private:
    // The days of the current month opaque, the others half transparent.
    void SetDayOpacities();

    std::mt19937 random_;
};
