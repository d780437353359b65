// The bar a window with kHScroll or kVScroll carries as its own, for the sources of host/ui.
// Qt repaints a whole slider when its value, range or page changes; a long bar's repaint then
// costs as much as a good part of the window's own frame (a scrolling view's layout changes the
// range and the position of its bar at every zoom). When such a change only moves or resizes
// the thumb, this bar invalidates the thumb's travel (from where it was last shown to where it
// is now, with a margin for what styles draw around the thumb) and, when the value is or was
// at an end of the range, that end's arrow button; every other change, and one to or from an
// empty range, repaints the whole bar as before. Shows Qt types; never included by a public
// header. UI thread.
#pragma once

#include <QRect>
#include <QScrollBar>

class HostScrollBar final : public QScrollBar {
  public:
    HostScrollBar(Qt::Orientation orientation, QWidget* parent);

  protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    // The thumb's rectangle for the bar's present state, in the bar's coordinates.
    QRect ThumbRect() const;
    // The part of the bar that changes from the state last shown (`shown_`), with the thumb at
    // `shownThumb_`, to the present one with the thumb at `thumb`; empty when the whole bar is
    // to be painted.
    QRect MovedArea(const QRect& thumb) const;
    void KeepShown(const QRect& thumb);

    QRect shownThumb_;  // the thumb as the bar shows it, or will with its pending repaint
    struct Shown {
        bool atMinimum = false;
        bool atMaximum = false;
        bool emptyRange = true;
    } shown_;
};
