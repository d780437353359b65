// The horizontal split layout: a left and a right pane side by side with a splitter gap between
// them; the split position is the left pane's width. A placement too narrow for the right pane's
// preferred width moves the split position left for good (never below 0). A pane that was not
// set counts as an empty space of any size. UI thread only.
#pragma once

#include "platform/XpSharedPtr.h"
#include "ui/layout/SfDLLayout.h"

class SfDLHorizSplitLayout : public SfDLLayout {
  public:
    explicit SfDLHorizSplitLayout(int32_t splitterWidth);

    // The left pane, the split position and its maximum (0: none).
    void SetLeft(XpSharedPtr<SfDLItem> item, int32_t splitPosition, int32_t maximumPosition);
    void SetRight(XpSharedPtr<SfDLItem> item);

    SfDLSize CalcSize(const SfDLSize& available) override;
    void SetRect(const XpRect& rect, SfDLDeferHandle* handle) override;
    int32_t CountWindows() override;

    // The allowed position for a requested one, measured against the stored rectangle: moving
    // left, the left pane keeps its minimum; moving right, the maximum or the right pane's
    // minimum stops it.
    virtual int32_t ClampSplitPosition(int32_t position);
    // With `relayout` the stored rectangle is placed again at once.
    virtual void SetSplitPosition(int32_t position, bool relayout);
    virtual int32_t GetSplitPosition();
    virtual XpRect GetSplitterRect();

  private:
    XpSharedPtr<SfDLItem> left_;
    XpSharedPtr<SfDLItem> right_;
    int32_t splitPosition_ = 0;
    int32_t splitterWidth_ = 0;
    int32_t maximumPosition_ = 0;
};
