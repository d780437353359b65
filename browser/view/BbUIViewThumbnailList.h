// The single-column strip of thumbnails of the contents viewer, the date-modification dialog and
// the print preview (view kind 0x361): one thumbnail style in list mode.
//
// Threads: as BbUIView.
#pragma once

#include "browser/view/BbUIView.h"

class BbUIViewThumbnailList : public BbUIView {
  public:
    BbUIViewThumbnailList();
    ~BbUIViewThumbnailList() override;
};
