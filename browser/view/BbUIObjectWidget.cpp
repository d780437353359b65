/*
 * Keeps a widget's two animation curves as copies of its own, so the caller's arrays need not
 * outlive the setter calls.
 */
#include "browser/view/BbUIObjectWidget.h"

#include "browser/view/BbUIObjectVisitor.h"

namespace {

void CopyCurve(std::vector<double>& curve, const double* values, int32_t n) {
    if (values == nullptr || n <= 0) {
        curve.clear();
        return;
    }
    curve.assign(values, values + n);
}

}  // namespace

BbUIObjectWidget::~BbUIObjectWidget() = default;

int32_t BbUIObjectWidget::Reset() {
    return BbUIObject::Reset();
}

void BbUIObjectWidget::Accept(BbUIObjectVisitor& visitor) {
    visitor.VisitWidget(this);
}

void BbUIObjectWidget::SetRectCurve(const double* values, int32_t n) {
    CopyCurve(rectCurve_, values, n);
    // Uses the stored length rather than n: null values with n = 5 empty the curve and give
    // position 0.
    rectPosition_ = GetRectCurveLength();
}

void BbUIObjectWidget::SetOpacityCurve(const double* values, int32_t n) {
    CopyCurve(opacityCurve_, values, n);
    opacityPosition_ = GetOpacityCurveLength();
}
