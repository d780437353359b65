// The animation step: one pass moves every object's current rectangle and opacity toward its
// target. Objects settle vertically first by half steps and then slide sideways; calendar boxes
// take half steps on all edges; widgets follow their curves. The opacity moves by at most 30 per
// pass. The state tells the style whether anything moved. A value of one pass, used on the
// thread that runs it.
#pragma once

#include <cstdint>

#include "browser/view/BbUIObjectVisitor.h"

class BbUIMoveVisitor : public BbUIObjectVisitor {
  public:
    static constexpr int32_t kRectMoved = 0x2;
    static constexpr int32_t kOpacityChanged = 0x1;
    static constexpr int32_t kOpacityPace = 30;

    BbUIMoveVisitor() = default;

    bool IsMoving() const { return state_ != 0; }
    bool IsRectMoving() const { return (state_ & kRectMoved) != 0; }
    int32_t GetState() const { return state_; }
    void ResetState() { state_ = 0; }

    void VisitDay(BbUIObjectDay* object) override;
    void VisitMonth(BbUIObjectMonth* object) override;
    void VisitYear(BbUIObjectYear* object) override;
    void VisitWidget(BbUIObjectWidget* object) override;
    void VisitObject(BbUIObject* object) override;

    // sign(d) + ((d * 128) >> 8) with an arithmetic shift: half of d, rounded toward minus
    // infinity, plus one step in d's direction.
    static int32_t HalfStep(int32_t d);
    // sign(d) + d / 16 (truncating): the sideways pace while an object still settles vertically.
    static int32_t SlowStep(int32_t d);

  private:
    void StepOpacity(BbUIObject* object);
    void StepBox(BbUIObject* object);

    int32_t state_ = 0;
};
