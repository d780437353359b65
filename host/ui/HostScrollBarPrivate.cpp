#include "host/ui/HostScrollBarPrivate.h"

#include <QPaintEvent>
#include <QStyle>
#include <QStyleOptionSlider>

HostScrollBar::HostScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}

QRect HostScrollBar::ThumbRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

QRect HostScrollBar::MovedArea(const QRect& thumb) const {
    // Bars that fade in and out are repainted whole, and so is a bar whose range is or was
    // empty (a style may draw it without a thumb or greyed).
    const bool emptyRange = minimum() == maximum();
    if (shownThumb_.isEmpty() || thumb.isEmpty() || emptyRange || shown_.emptyRange ||
        style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this) != 0) {
        return {};
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    // Between the two thumbs the page areas change sides; outside them nothing depends on
    // the value, the range or the page, except the thumb's outline or shadow that styles draw
    // a little outside its rectangle (Fusion: one pixel), taken here as up to the bar's
    // thickness, and an arrow that the style may grey out while the value is at its end of the
    // range. One rectangle: under a clip of several, the bar's long lines are drawn over the
    // clip's whole extent.
    const int margin = orientation() == Qt::Vertical ? width() : height();
    QRect area = shownThumb_.united(thumb).adjusted(-margin, -margin, margin, margin) & rect();
    if (value() == minimum() || shown_.atMinimum) {
        area |= style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSubLine,
                                        this);
    }
    if (value() == maximum() || shown_.atMaximum) {
        area |= style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine,
                                        this);
    }
    return area;
}

void HostScrollBar::KeepShown(const QRect& thumb) {
    shownThumb_ = thumb;
    shown_.atMinimum = value() == minimum();
    shown_.atMaximum = value() == maximum();
    shown_.emptyRange = minimum() == maximum();
}

void HostScrollBar::sliderChange(SliderChange change) {
    if (change == SliderValueChange || change == SliderRangeChange || change == SliderStepsChange) {
        const QRect thumb = ThumbRect();
        const QRect area = MovedArea(thumb);
        if (!area.isEmpty()) {
            KeepShown(thumb);
            update(area);
            return;
        }
    }
    // Unknown until the whole bar is painted again.
    shownThumb_ = QRect();
    QScrollBar::sliderChange(change);
}

void HostScrollBar::paintEvent(QPaintEvent* event) {
    QScrollBar::paintEvent(event);
    KeepShown(ThumbRect());
}
