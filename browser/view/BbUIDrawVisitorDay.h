// The draw visitor of the calendar's day view: each day band as 24 hour rows with their labels
// in time-of-day colours, the date tabs above a band after a gap and below a band that ends a
// block, the pictures with their captions (the setting's caption property, a date taken shown as
// its time of day), and with scene browsing a film band around each movie and its scenes with
// their time codes. A value of one repaint, used on the UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "browser/view/BbContentsToString.h"
#include "browser/view/BbUIDrawVisitorCalendar.h"

class BbUIDrawVisitorDay : public BbUIDrawVisitorCalendar {
  public:
    // `scenes`: scene browsing is on.
    explicit BbUIDrawVisitorDay(bool scenes);
    ~BbUIDrawVisitorDay() override;

    void VisitDay(BbUIObjectDay* object) override;
    void VisitContents(BbUIObjectContents* object) override;
    void VisitContentsWithMetas(BbUIObjectContentsWithMetas* object) override;
    void VisitContentsMeta(BbUIObjectContentsMeta* object) override;

    // The drawn heights of the day's 24 hour rows at its current height.
    static std::array<int32_t, 24> ComputeHourHeights(const BbUIObjectDay& day);
    // Year, month and day of the date, one under the other; nothing for an invalid date.
    void DrawDateLabel(const XpDateTime& date, const XpRect& R);

    static const std::array<XpColor, 24> kHourColors;

  protected:
    void DrawStripLabels(const BbUINavigatorData& data, const XpRect& R, int32_t m) override;
    XpStringT DateBoxText(const BbUINavigatorData& data, const BbUIObjectWidget& box) override;
    int32_t DateBoxCount(const BbUINavigatorData& data) const override;

  private:
    void DrawCaption(BbUIObjectContents& object, const XpRect& R);
    void DrawFilmBand(BbUIObjectContentsWithMetas& movie);
    // "%02d:%02d:%02d" of whole seconds.
    static XpStringT TimeCode(double seconds);

    std::unique_ptr<BbContentsToString::IConverter> converter_;
    int32_t captionProperty_ = 0x9003;
    bool scenes_;
};
