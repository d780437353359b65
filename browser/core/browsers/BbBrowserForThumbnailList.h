// The browser of a thumbnail list (and the base of the contents viewer's browser): its main view
// shows a flat list of contents that its window hands it; it does not navigate. Only the end of
// an enumeration and a picture read concern it. Notification slots run on the core's sender
// thread like every browser's.
#pragma once

#include "browser/core/browsers/BbBrowser.h"

class BbBrowserForThumbnailList : public BbBrowser {
  public:
    BbBrowserForThumbnailList();
    ~BbBrowserForThumbnailList() override;

    // Only an end marks the main view for a new layout; nothing is posted.
    void OnEnumNotification(const BbContentsNotification* notification) override;
    // Refreshes the object of the contents read.
    void OnImageRead(const BbContentsNotification* notification) override;
    void OnKind2Notification(const BbContentsNotification* notification) override;
    void OnContentsRemoved(const BbContentsNotification* notification) override;
    void OnKind4Notification(const BbContentsNotification* notification) override;
    void OnContentsAdded(const BbContentsNotification* notification) override;
    void OnLocationContentsChanged(const BbContentsNotification* notification) override;
    void OnKind11Notification(const BbContentsNotification* notification) override;
};
