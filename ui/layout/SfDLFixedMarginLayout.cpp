/*
 * Wraps one child in margins that are taken off on the way in and added back on the way out.
 * CalcSize and SetRect must use the same four amounts, or the child would be placed in a size it
 * did not ask for.
 */
#include "ui/layout/SfDLFixedMarginLayout.h"

namespace {

XpRect InitialRect(SfDLItem* child, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const XpRect c = child != nullptr ? child->GetRect() : XpRect();
    return {0, 0, c.GetWidth() + left + right, c.GetHeight() + top + bottom};
}

}  // namespace

SfDLFixedMarginLayout::SfDLFixedMarginLayout(XpSharedPtr<SfDLItem> child, int32_t left, int32_t top,
                                             int32_t right, int32_t bottom)
    : SfDLLayout(InitialRect(child.get(), left, top, right, bottom)),
      child_(std::move(child)),
      left_(left),
      top_(top),
      right_(right),
      bottom_(bottom) {}

SfDLSize SfDLFixedMarginLayout::CalcSize(const SfDLSize& available) {
    // For a preferred size the inner size is negative, and the child gets it as it is. Without a
    // child the margins cancel out and the answer equals the available size.
    const SfDLSize inner(available.x - left_ - right_, available.y - top_ - bottom_);
    const SfDLSize c = child_ ? child_->CalcSize(inner) : inner;
    return {c.x + left_ + right_, c.y + top_ + bottom_};
}

void SfDLFixedMarginLayout::SetRect(const XpRect& rect, SfDLDeferHandle* handle) {
    StoreRect(rect);
    if (child_) {
        child_->SetRect(
            {rect.left + left_, rect.top + top_, rect.right - right_, rect.bottom - bottom_},
            handle);
    }
}

int32_t SfDLFixedMarginLayout::CountWindows() {
    return child_ ? child_->CountWindows() : 0;
}
