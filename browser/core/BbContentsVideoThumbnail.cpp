/*
 * Gives access to a scene's frame pixmap without keeping it alive: the scene has only a weak
 * pointer, and the keeper, if set, is told when a pixmap is set, fetched or cleared. A positive
 * state is corrected to 0 when a getter finds the pixmap gone.
 */
#include "browser/core/BbContentsVideoThumbnail.h"

#include "browser/core/BbPixmapKeeper.h"
#include "platform/XpSingleLock.h"

BbContentsVideoThumbnail::BbContentsVideoThumbnail() = default;

BbContentsVideoThumbnail::BbContentsVideoThumbnail(int32_t thumbnailId)
    : thumbnailId_(thumbnailId) {}

BbContentsVideoThumbnail::~BbContentsVideoThumbnail() = default;

void BbContentsVideoThumbnail::SetPixmapKeeper(const XpSharedPtr<BbPixmapKeeper>& keeper) {
    XpSingleLock lock(&lock_);
    keeper_ = keeper;
}

int32_t BbContentsVideoThumbnail::GetPixmapState() {
    XpSingleLock lock(&lock_);
    if (pixmapState_ > 0 && !pixmap_.Lock()) {
        pixmapState_ = 0;
    }
    return pixmapState_;
}

void BbContentsVideoThumbnail::SetPixmapState(int32_t state) {
    XpSingleLock lock(&lock_);
    pixmapState_ = state;
}

void BbContentsVideoThumbnail::SetPixmap(const XpSharedPtr<XpPixmapBase>& pixmap) {
    XpSingleLock lock(&lock_);
    if (keeper_) {
        if (pixmap) {
            // contentId_ and index_ are the keeper's key, so both must have their final values
            // before the first pixmap is set.
            keeper_->AddVideoThumbnail(contentId_, index_, pixmap);
        } else {
            keeper_->RemoveVideoThumbnail(contentId_, index_);
        }
    }
    pixmap_ = pixmap;
    pixmapState_ = pixmap ? 1 : 0;
}

XpSharedPtr<XpPixmapBase> BbContentsVideoThumbnail::GetPixmap() {
    XpSingleLock lock(&lock_);
    // The strong pointer taken here holds the pixmap for the caller even if the keeper drops its
    // own meanwhile.
    XpSharedPtr<XpPixmapBase> pixmap = pixmap_.Lock();
    if (pixmap) {
        if (keeper_) {
            keeper_->TouchVideoThumbnail(contentId_, index_);
        }
    } else if (pixmapState_ > 0) {
        pixmapState_ = 0;
    }
    return pixmap;
}
