/*
 * Splits the dialog's preview into a picture column of fixed width and a date column that takes
 * the rest.
 */
#include "app/ModifyDateTimeThumbnailView.h"

#include <algorithm>
#include <utility>

ModifyDateTimeThumbnailView::ModifyDateTimeThumbnailView(XpSharedPtr<BbUIView> view)
    : ThumbnailView(std::move(view)) {
    // The base gets a pointer, so new columns in detail_ need no second assignment.
    extraArrangeInfo_ = &detail_;
}

ModifyDateTimeThumbnailView::~ModifyDateTimeThumbnailView() = default;

void ModifyDateTimeThumbnailView::OnSize(HostSizeKind kind, int cx, int cy) {
    // The client area leaves the scroll bar out.
    detail_.columns = {{kPictureColumn, kPictureColumnWidth},
                       {kDateTakenColumn, std::max(0, cx - kPictureColumnWidth)}};
    ThumbnailView::OnSize(kind, cx, cy);
}
