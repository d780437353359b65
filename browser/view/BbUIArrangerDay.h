// The day view of the calendar (arrangement type 5): every day with pictures as a band under the
// one before, split into 24 hour rows; the pictures of an hour flow from a 49-pixel label column
// and wrap to further lines (aligned to a grid or justified). A band after days without pictures
// gets a 36-pixel date header, a band before them a block end. Without any contents one widget
// covers the view and leads to the month view. Called with the style's lock held (see
// BbUIArranger).
#pragma once

#include "browser/view/BbUIArrangerCalendar.h"

class BbUIArrangerDay : public BbUIArrangerCalendar {
  public:
    // The height of a date header and of the space after the last band.
    static constexpr int32_t kHeaderHeight = 36;
    // The width of the hour-label column.
    static constexpr int32_t kLabelWidth = 49;

    explicit BbUIArrangerDay(BbUIStyleCalendar* style) : BbUIArrangerCalendar(style) {}
    ~BbUIArrangerDay() override;

    int32_t GetArrangeType() const override { return BbUIArrangeType::kCalendarDay; }
    void Prepare(bool resetAllFlags) override;
    [[nodiscard]] int32_t Arrange(const XpRect& view, const XpRect& layout, XpRect& content,
                                  XpRect& scroll, BbUIExtraInfo* extra) override;
    bool SetViewRect(const XpRect& rect) override;
    void Draw(BbUIScreen* target, const XpRect& clip, bool final) override;

    // Whether the style's filter manager has scene browsing on.
    static bool IsSceneBrowsing(const BbUIStyleCalendar& style);
};
