// The folder pane of the main window (view kind 0x14C): the registered folders (style 3, with
// the configured folder group sort) and the time navigator (style 4, current after
// construction). When the calendar moves to a date (30015) the navigator selects its row.
//
// Threads: as BbUIView; OnNotify runs on the dispatcher and takes the view lock for the row.
#pragma once

#include "browser/view/BbUIView.h"

class BbUIViewFolder : public BbUIView {
  public:
    explicit BbUIViewFolder(const BbSortSpec& folderGroupSort);
    ~BbUIViewFolder() override;

    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override;
    // Builds the current style over the contents and prepares it, then posts 30007; no state is
    // inherited and the view's flags stay.
    virtual void SetTreeContents(const XpSharedPtr<BbContentsVector>& contents);
};
