// The view of the film-roll window (view kind 0x341): it owns the film-roll style, passes the
// seeks the style posts (31013) on to its window, lets the time cursor be dragged and a double
// click beside the scenes seek (one on a scene is the scene's command), and on every tick scrolls
// so that the cursor stays in sight (30011): while dragging at least 112 pixels from either edge,
// while playing back to the middle once it is 113 pixels or more away from it. Its back buffer's
// background is black.
//
// Threads: as BbUIView. The mouse slots, the tick and RequestTimeCursorUpdate take the view lock.
#pragma once

#include <cstdint>

#include "browser/view/BbUIView.h"

class BbUIStyleFilmroll;

class BbUIViewFilmroll : public BbUIView {
  public:
    explicit BbUIViewFilmroll(const XpSharedPtr<IBbUIBrowser>& browser);
    ~BbUIViewFilmroll() override;

    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override;
    void OnTick(const XpRect& visible) override;
    BbUIInputResult OnLButtonDown(uint32_t& flags, const XpPoint& point) override;
    BbUIInputResult OnLButtonDblClk(uint32_t& flags, const XpPoint& point) override;
    BbUIInputResult OnLButtonUp(uint32_t& flags, const XpPoint& point) override;
    BbUIInputResult OnMouseMove(uint32_t& flags, const XpPoint& point) override;

    // The window gave the style a new time or duration: the next tick moves the cursor.
    void RequestTimeCursorUpdate();
    // With the view lock held: scrolls to keep the cursor in sight (see above).
    void FollowTimeCursor();

    BbUIStyleFilmroll* GetFilmrollStyle() const;

  private:
    // The widget under the point (content coordinates), or null; flag 0x4 set on it and cleared
    // on the others.
    BbUIObject* MarkWidgetAt(BbUIStyleFilmroll& style, const XpPoint& point);

    bool updateRequested_ = false;  // guarded by the view lock
};
