// The browser of the main window. It drives two views: the contents pane (its main view), which
// shows the thumbnail list or the calendar, and the folder pane (its second view), which shows
// the registered folders (the keywords under "hxdb:///Tag/") or the calendar's time navigator.
// It navigates between the database locations, has the core load each pane, puts the loaded
// contents into the right pane when an enumeration ends, keeps both panes in step with the
// core's contents notifications, restores the calendar's state and the selection carried in a
// location, and falls back to a registered folder that still exists when its location goes.
//
// Threads: Navigate and the other navigation operations run on the UI thread (Navigate also from
// the enumeration handlers when they move to another folder), the contents-notification slots on
// the core's sender thread and OnNotify on a bus dispatcher. Each that reads or writes the
// browser's own state (the two flags, the folder order) holds the browser's navigation lock for
// its run, and takes it before any view's lock; so no caller may hold a view's lock when it calls
// one of them. The views guard themselves with their own locks.
#pragma once

#include <cstdint>
#include <vector>

#include "browser/core/browsers/BbBrowser.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpStringT.h"

class BbBrowserForMainView : public BbBrowser {
  public:
    BbBrowserForMainView();
    ~BbBrowserForMainView() override;

    // Navigates to a location: cancels what the current one still loads, starts the loading of
    // the panes the new one needs (or restores the calendar already loaded) and, when asked,
    // records it as the location. Always 0.
    [[nodiscard]] XpResult Navigate(const XpStringT& location, bool recordLocation) override;
    // Reloads the current location and, where it needs it, the keyword list. With
    // userRequested on a keyword location the accessor also checks the folder against the disk.
    void Refresh(bool userRequested);
    // Stores the calendar's state in the location when the calendar is shown, then Refresh.
    void SaveCalendarViewState(bool userRequested);
    // Reloads the folder pane: the keyword list, or the time navigator on the calendar.
    void RefreshFolderView();
    // Starts an enumeration of the location for one pane: 0 the contents pane, 1 the folder
    // pane, any other value both. An unknown location falls back to an existing folder.
    void EnumerateWithViewId(const XpStringT& location, int pane);
    // The same through the core's normalized enumeration; an empty location does nothing.
    void EnumerateNormalizedWithViewId(const XpStringT& location, int pane);
    // Moves to the nearest registered folder that is still available, when the folder pane
    // shows the registered folders; otherwise nothing.
    void FallBackToDefaultLocation();
    // Shows the first selected picture of the thumbnail list on its day in the calendar.
    void ShowInCalendar();
    // Shows the first selected picture of the calendar in its registered folder.
    void ShowInTag();
    // When the contents pane shows the calendar, post the browser notification that asks for
    // its year view (31003), its month view (31004), the previous (31006) or the next period
    // (31007); otherwise nothing.
    void PostCalendarCommand31003();
    void PostCalendarCommand31004();
    void PostCalendarCommand31006();
    void PostCalendarCommand31007();

    void OnEnumNotification(const BbContentsNotification* notification) override;
    void OnEnumBegin(const BbContentsNotification* notification) override;
    void OnEnumProgress(const BbContentsNotification* notification) override;
    void OnEnumEnd(const BbContentsNotification* notification) override;
    void OnEnumFailed(const BbContentsNotification* notification) override;
    void OnEnumCancelled(const BbContentsNotification* notification) override;
    void OnProgressNotification(const BbContentsNotification* notification) override;
    void OnKind2Notification(const BbContentsNotification* notification) override;
    void OnContentsRemoved(const BbContentsNotification* notification) override;
    void OnKind4Notification(const BbContentsNotification* notification) override;
    void OnContentsAdded(const BbContentsNotification* notification) override;
    void OnLocationContentsChanged(const BbContentsNotification* notification) override;
    void OnImagesRotated(const BbContentsNotification* notification) override;
    void OnDateTimesModified(const BbContentsNotification* notification) override;
    void OnContentsUpdated(const BbContentsNotification* notification) override;
    void OnImageRead(const BbContentsNotification* notification) override;
    void OnKind11Notification(const BbContentsNotification* notification) override;

    // The bus observer operation: OnNotification.
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override;
    // Handles 30013 (show another location) and 30020 (to the window), then the base's handling.
    int32_t OnNotification(const XpSharedPtr<XfNotification>& notification);

    // The state the handlers keep, for tests.
    bool IsCalendarLoadedForTesting() const;
    bool IsKeywordPaneLoadedForTesting() const;

  private:
    void PostCalendarCommand(int32_t id);
    // Navigating to `base` away from a list whose pages are still read stops them.
    void StopPagesOnLeaving(const XpStringT& base);
    // The children of a node after its first page `first`, which the grid (or the calendar)
    // shows, added to it as rows; false (and nothing done) when the view shows neither or the
    // list does not begin with that page.
    bool AppendAfterFirstPage(BbUIView& view, const XpSharedPtr<BbContentsVector>& first,
                              const XpSharedPtr<BbContentsVector>& list);
    // The accessor's request to show another location (30013).
    void ShowLocation(const XpStringT& location);

    // Serializes Navigate and guards the members below (recursive: a fallback navigates from
    // inside the handlers and Navigate).
    mutable XpCriticalSection lock_;
    // The contents of "hxdb:///Calendar/" are in the contents pane's calendar style.
    bool calendarLoaded_ = false;
    // The folder pane holds the keyword list of "hxdb:///Tag/".
    bool keywordPaneLoaded_ = false;
    // The locations of the folder pane's buttons in display order, as of the last time the
    // keyword list was put into the folder pane.
    std::vector<XpStringT> folderLocations_;
    // Counts the locations recorded, so that a navigation sees that a fallback inside it moved on.
    uint64_t navigationSerial_ = 0;
    // The node location whose first page the panes show while its other pages are read; its end
    // is shown only while the browser is still there.
    XpStringT pagedLocation_;
    XpSharedPtr<BbContentsVector> pagedFirst_;  // and the contents of that page
};
