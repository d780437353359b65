/*
 * Wraps one child that is placed larger than the layout itself. The stored rectangle is the
 * layout's own, without the amounts, and SetRect adds them only for the child.
 */
#include "ui/layout/SfDLExpansionLayout.h"

#include <algorithm>

namespace {

// The reverse of SetRect's enlargement, moved to the origin and never negative: a child of 100 by
// 50 with 4, 20, 4, 4 gives 92 by 26.
XpRect InitialRect(SfDLItem* child, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const XpRect c = child != nullptr ? child->GetRect() : XpRect();
    return {0, 0, std::max(0, c.GetWidth() - left - right),
            std::max(0, c.GetHeight() - top - bottom)};
}

}  // namespace

SfDLExpansionLayout::SfDLExpansionLayout(XpSharedPtr<SfDLItem> child, int32_t left, int32_t top,
                                         int32_t right, int32_t bottom)
    : SfDLLayout(InitialRect(child.get(), left, top, right, bottom)),
      child_(std::move(child)),
      left_(left),
      top_(top),
      right_(right),
      bottom_(bottom) {}

SfDLSize SfDLExpansionLayout::CalcSize(const SfDLSize& available) {
    return child_ ? child_->CalcSize(available) : available;
}

void SfDLExpansionLayout::SetRect(const XpRect& rect, SfDLDeferHandle* handle) {
    StoreRect(rect);
    if (child_) {
        child_->SetRect(
            {rect.left - left_, rect.top - top_, rect.right + right_, rect.bottom + bottom_},
            handle);
    }
}

int32_t SfDLExpansionLayout::CountWindows() {
    return child_ ? child_->CountWindows() : 0;
}

// Neither the child nor the stored rectangle changes here, so the old placement stands until
// SetRect runs again.
void SfDLExpansionLayout::SetExpansion(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
}

void SfDLExpansionLayout::GetExpansion(int32_t& left, int32_t& top, int32_t& right,
                                       int32_t& bottom) {
    left = left_;
    top = top_;
    right = right_;
    bottom = bottom_;
}
