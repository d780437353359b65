// The contents viewer's browser: a thumbnail-list browser whose window fills its view through
// ShowContents, so added contents are not its concern. Notification slots run on the core's
// sender thread.
#pragma once

#include "browser/core/browsers/BbBrowserForThumbnailList.h"

class BbBrowserForContentsViewer : public BbBrowserForThumbnailList {
  public:
    BbBrowserForContentsViewer();
    ~BbBrowserForContentsViewer() override;

    void OnContentsAdded(const BbContentsNotification* notification) override;
};
