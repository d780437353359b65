// The draw visitors of the calendar's year and month views and what all three calendar views
// paint alike: BbUIDrawVisitorCalendar draws the previous and next buttons (four states stacked
// in one image), the navigation strip with its page tiles and labels and the date box with the
// date and the count of the date's pictures; BbUIDrawVisitorYear adds the month boxes with their
// names and the day boxes; BbUIDrawVisitorMonth the day cells with edged day numbers and the
// header band of abbreviated weekday names. Colours follow the weekday (Sunday and holidays red,
// Saturday blue). Values of one repaint, used on the UI thread only.
#pragma once

#include <cstdint>

#include "browser/view/BbUIDrawVisitor.h"
#include "imaging/XpColor.h"
#include "platform/XpDateTime.h"

struct BbUINavigatorData;

class BbUIDrawVisitorCalendar : public BbUIDrawVisitor {
  public:
    static const XpColor kBoxFrame;      // (191, 191, 191)
    static const XpColor kOtherMonth;    // (247, 247, 238)
    static const XpColor kStripColor;    // (222, 219, 203)
    static const XpColor kDateBarColor;  // (102, 76, 58)
    static const XpColor kMonthNumber;   // (51, 51, 51)
    // The fill of a day box and the colour of its texts, by weekday (0 Sunday); a holiday takes
    // Sunday's.
    static XpColor DayBoxFill(int32_t weekday, bool holiday);
    static XpColor WeekdayTextColor(int32_t weekday, bool holiday);

    BbUIDrawVisitorCalendar();
    ~BbUIDrawVisitorCalendar() override;

    void VisitButton(BbUIObjectButton* object) override;
    void VisitWidget(BbUIObjectWidget* object) override;

    // The date box's main text of this view for the data and box.
    XpStringT DateBoxTextForTesting(const BbUINavigatorData& data, const BbUIObjectWidget& box) {
        return DateBoxText(data, box);
    }

  protected:
    // The labels of the navigation strip inside `R` (narrowed by 4), middle line `m`.
    virtual void DrawStripLabels(const BbUINavigatorData& data, const XpRect& R, int32_t m) = 0;
    // The date box's main text (empty for none) and count.
    virtual XpStringT DateBoxText(const BbUINavigatorData& data, const BbUIObjectWidget& box) = 0;
    virtual int32_t DateBoxCount(const BbUINavigatorData& data) const = 0;
    // Pass 2 of the widgets of one view only (the month view's header band).
    virtual void DrawOwnWidget(BbUIObjectWidget&) {}
    // The text's width at the size, 0 without a text manager.
    int32_t TextWidth(const XpStringT& text, int32_t size) const;
    // "%d" of the number.
    static XpStringT Number(int32_t value);
    // The back buffer's frame and selection-fill colours (black without a back buffer).
    XpColor GetScreenFrameColor() const;
    XpColor GetScreenSelectionColor() const;
};

class BbUIDrawVisitorYear : public BbUIDrawVisitorCalendar {
  public:
    BbUIDrawVisitorYear();
    ~BbUIDrawVisitorYear() override;

    void VisitDay(BbUIObjectDay* object) override;
    void VisitMonth(BbUIObjectMonth* object) override;
    void VisitContents(BbUIObjectContents* object) override;
    void VisitContentsMeta(BbUIObjectContentsMeta* object) override;

    // The name a month box of that width shows: the full name when it fits in width - 8 at
    // size 24, else the abbreviated one, else the number.
    XpStringT MonthLabel(int32_t month, int32_t width) const;

  protected:
    void DrawStripLabels(const BbUINavigatorData& data, const XpRect& R, int32_t m) override;
    XpStringT DateBoxText(const BbUINavigatorData& data, const BbUIObjectWidget& box) override;
    int32_t DateBoxCount(const BbUINavigatorData& data) const override;
};

class BbUIDrawVisitorMonth : public BbUIDrawVisitorCalendar {
  public:
    BbUIDrawVisitorMonth();
    ~BbUIDrawVisitorMonth() override;

    void VisitDay(BbUIObjectDay* object) override;
    void VisitContents(BbUIObjectContents* object) override;
    void VisitContentsMeta(BbUIObjectContentsMeta* object) override;

    // The year at size 12 over the month at size 24, both centred.
    void DrawYearMonthLabel(int32_t year, int32_t month, const XpRect& R);

  protected:
    void DrawStripLabels(const BbUINavigatorData& data, const XpRect& R, int32_t m) override;
    XpStringT DateBoxText(const BbUINavigatorData& data, const BbUIObjectWidget& box) override;
    int32_t DateBoxCount(const BbUINavigatorData& data) const override;
    void DrawOwnWidget(BbUIObjectWidget& widget) override;
};
