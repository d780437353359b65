// The year view of the calendar (arrangement type 3): one page per year, one view high, with the
// twelve months in 4 columns and 3 rows, each a grid of 7 weekday columns whose day cells show
// one picture. Scrolling snaps to a page and moves the current year. Called with the style's
// lock held (see BbUIArranger).
#pragma once

#include "browser/view/BbUIArrangerCalendar.h"

class BbUIArrangerYear : public BbUIArrangerCalendar {
  public:
    explicit BbUIArrangerYear(BbUIStyleCalendar* style) : BbUIArrangerCalendar(style) {}
    ~BbUIArrangerYear() override;

    int32_t GetArrangeType() const override { return BbUIArrangeType::kCalendarYear; }
    void Prepare(bool resetAllFlags) override;
    [[nodiscard]] int32_t Arrange(const XpRect& view, const XpRect& layout, XpRect& content,
                                  XpRect& scroll, BbUIExtraInfo* extra) override;
    bool SetViewRect(const XpRect& rect) override;
    XpPoint GetScrollDelta(XpPoint& out, BbUIObject* object) override;
    void Draw(BbUIScreen* target, const XpRect& clip, bool final) override;
    int32_t FilterViewMode(int32_t mode) const override { return WithoutMultipleSelection(mode); }

    int32_t GetPageHeight() const { return pageHeight_; }

  private:
    int32_t pageHeight_ = 1;
};
