/*
 * Configures the base view entirely at construction: its kind, then one list-mode thumbnail style
 * whose ownership passes to it.
 */
#include "browser/view/BbUIViewThumbnailList.h"

#include <memory>

#include "browser/view/BbUIStyleThumbnail.h"

BbUIViewThumbnailList::BbUIViewThumbnailList() {
    SetViewKind(BbUIViewKind::kThumbnailList);
    AddStyle(std::make_unique<BbUIStyleThumbnail>(BbUIListMode::kList), true);
}

BbUIViewThumbnailList::~BbUIViewThumbnailList() = default;
