// The align layouts: each item is anchored on each axis to the near edge, the far edge or both
// (it stretches), at given distances from the edges, with a fixed size or its preferred one. The
// auto-align layout measures the distances and sizes from the items' current rectangles within a
// reference rectangle when they are added. UI thread only.
#pragma once

#include <vector>

#include "platform/XpSharedPtr.h"
#include "ui/layout/SfDLLayout.h"

// Anchors of an axis. Any other value places the item on 0..0 of that axis and adds nothing to
// the layout's minimum.
enum SfDLAnchor : int32_t {
    kSfDLAnchorNear = 0,  // left or top
    kSfDLAnchorFar = 1,   // right or bottom
    kSfDLAnchorBoth = 2,  // stretches between the two
};

// One item's record; a fixed size of 0 stands for the item's preferred size.
struct SfDLAlignLayoutItem {
    XpSharedPtr<SfDLItem> item;
    int32_t horizontalAnchor = kSfDLAnchorNear;
    int32_t verticalAnchor = kSfDLAnchorNear;
    int32_t leftDistance = 0;
    int32_t topDistance = 0;
    int32_t rightDistance = 0;
    int32_t bottomDistance = 0;
    int32_t fixedWidth = 0;
    int32_t fixedHeight = 0;
};

class SfDLAlignLayout : public SfDLLayout {
  public:
    SfDLAlignLayout(int32_t minimumWidth, int32_t minimumHeight);

    // Appends one record (an empty item is not added).
    void Add(XpSharedPtr<SfDLItem> item, int32_t horizontalAnchor, int32_t verticalAnchor,
             int32_t leftDistance, int32_t topDistance, int32_t rightDistance,
             int32_t bottomDistance, int32_t fixedWidth, int32_t fixedHeight);

    SfDLSize CalcSize(const SfDLSize& available) override;
    void SetRect(const XpRect& rect, SfDLDeferHandle* handle) override;
    int32_t CountWindows() override;

  private:
    int32_t minimumWidth_ = 0;
    int32_t minimumHeight_ = 0;
    std::vector<XpSharedPtr<SfDLAlignLayoutItem>> items_;
};

class SfDLAutoAlignLayout : public SfDLAlignLayout {
  public:
    // The minimum is the reference rectangle's size.
    explicit SfDLAutoAlignLayout(const XpRect& reference);

    // Appends the item with the distances of its current rectangle from the reference
    // rectangle's edges and that rectangle's size as its fixed size.
    void Add(XpSharedPtr<SfDLItem> item, int32_t horizontalAnchor, int32_t verticalAnchor);

  private:
    XpRect reference_;
};
