// The draw visitor of the film roll: the ruler with its time labels (spaced by the scale), the
// time cursor, the scene thumbnails, and for the scene under the mouse the band of its time span
// with its time code, drawn on top. A value of one repaint, used on the UI thread only.
#pragma once

#include <cstdint>

#include "browser/view/BbUIDrawVisitor.h"

class BbUIDrawVisitorFilmroll : public BbUIDrawVisitor {
  public:
    // `scale`: pixels per second (the style's zoom).
    explicit BbUIDrawVisitorFilmroll(double scale) : scale_(scale) {}
    ~BbUIDrawVisitorFilmroll() override;

    void VisitWidget(BbUIObjectWidget* object) override;
    void VisitContentsMeta(BbUIObjectContentsMeta* object) override;

    // The label interval in seconds for the scale: 60 doubled until labels are 120 pixels apart,
    // halved down to 15 while more than 240 apart, 5 when 15 would be more than 300. The doubling
    // stops at 2^20 seconds (beyond any movie) and a scale that is not positive gives 0 (no
    // labels), so that a tiny or zero zoom cannot loop without end.
    static int32_t LabelInterval(double scale);

  private:
    void DrawRulerLabels(const BbUIObjectWidget& ruler);
    // The scene's time span on the axis, from the cell's left edge at its representative time.
    XpRect SpanOf(const BbUIObjectContentsMeta& scene, const XpRect& cell) const;

    double scale_;
};
