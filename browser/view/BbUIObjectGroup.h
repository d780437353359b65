// A group of a composite's children: a range of its child list (first index, count) with the
// count of members not filtered out, which arrangers write for the group header, and the header's
// title. It answers the right-press gesture with the context-menu command. Used under the owning
// style's lock or on the view's thread.
#pragma once

#include <cstdint>

#include "browser/view/BbUIObject.h"
#include "platform/XpStringT.h"

class BbUIObjectGroup : public BbUIObject {
  public:
    BbUIObjectGroup() = default;
    ~BbUIObjectGroup() override;

    // Gesture 1024: 31012 with parameter 0; other gestures as the base.
    int32_t GetGestureCommandId(int32_t gesture) const override;
    int32_t GetGestureCommandParam(int32_t gesture) const override;
    void Accept(BbUIObjectVisitor& visitor) override;

    void SetFirstIndex(int32_t index) { firstIndex_ = index; }
    int32_t GetFirstIndex() const { return firstIndex_; }
    // Sets the count and the visible count to one value.
    void SetCount(int32_t count) { count_ = visibleCount_ = count; }
    int32_t GetCount() const { return count_; }
    void IncrementCount() { ++count_; }
    void SetVisibleCount(int32_t count) { visibleCount_ = count; }
    int32_t GetVisibleCount() const { return visibleCount_; }
    void SetTitle(const XpStringT& title) { title_ = title; }
    const XpStringT& GetTitle() const { return title_; }

  private:
    int32_t firstIndex_ = 0;
    int32_t count_ = 0;
    int32_t visibleCount_ = 0;
    XpStringT title_;
};
