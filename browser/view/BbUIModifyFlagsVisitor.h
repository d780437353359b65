// The visitor that applies one flag change (set, clear and toggle masks) to every object of a tree
// and counts the objects whose flags word changed; the views use it, for example, to take the
// hot mark off a whole layer. A value of one pass, used on the thread that runs it.
#pragma once

#include <cstdint>

#include "browser/view/BbUIObjectVisitor.h"

class BbUIModifyFlagsVisitor : public BbUIObjectVisitor {
  public:
    BbUIModifyFlagsVisitor(uint32_t set, uint32_t clear, uint32_t toggle)
        : set_(set), clear_(clear), toggle_(toggle) {}

    void VisitButton(BbUIObjectButton* object) override;
    void VisitObject(BbUIObject* object) override;

    bool HasChanged() const { return changed_ != 0; }
    int32_t GetChangedCount() const { return changed_; }

  private:
    void Apply(BbUIObject* object);

    uint32_t set_;
    uint32_t clear_;
    uint32_t toggle_;
    int32_t changed_ = 0;
};
