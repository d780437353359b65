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

void BbUIObjectWidget::SetGestureCommand(int32_t gesture, int32_t id, int32_t param) {
    gesture_.Set(gesture, id, param);
}

int32_t BbUIObjectWidget::GetGestureCommandId(int32_t gesture) const {
    return gesture_.Id(gesture);
}

int32_t BbUIObjectWidget::GetGestureCommandParam(int32_t gesture) const {
    return gesture_.Param(gesture);
}

void BbUIObjectWidget::Accept(BbUIObjectVisitor& visitor) {
    visitor.VisitWidget(this);
}

void BbUIObjectWidget::SetRectCurve(const double* values, int32_t n) {
    CopyCurve(rectCurve_, values, n);
    rectPosition_ = GetRectCurveLength();
}

void BbUIObjectWidget::SetOpacityCurve(const double* values, int32_t n) {
    CopyCurve(opacityCurve_, values, n);
    opacityPosition_ = GetOpacityCurveLength();
}
