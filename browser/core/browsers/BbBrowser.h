// One browsing context of the program (the main window's panes, a thumbnail list, the contents
// viewer): its location, its browse history and its views. The browser receives every contents
// notification of the core and turns each kind into one of its virtual operations, which the
// variants override; it forwards the bus notifications that concern it to its window through its
// UI plug and answers the window's queries on its main view. On the bus a browser is the
// document its views' notifications are addressed to. A browser is an XfView: the manager's
// creators make it with XfMakeSharedView, which publishes it (bus and core) once it is wholly
// constructed and owns it through a shared pointer whose deleter is XfReleaseView.
//
// Threads: OnContentsNotification and the slots it calls run on the core's notification sender
// thread, OnNotification on a bus dispatcher, everything else on the UI thread. The location and
// the view pointers are guarded by the browser's member lock, since the other threads read them;
// the views guard their own state with their lock. The browse history belongs to the UI thread.
// Its views and their styles see it as the view engine's IBbUIBrowser. This header names the view
// engine's types by declaration only.
#pragma once

#include <atomic>
#include <cstdint>

#include "browser/core/BbBrowseHistory.h"
#include "browser/core/BbContentsNotification.h"
#include "browser/view/IBbUIBrowser.h"
#include "framework/XfObject.h"
#include "framework/XfView.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpResult.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class BbContents;
class BbContentsVector;
class BbUIView;

// The notifications a browser posts about itself; a changed location or shown contents is the
// views' kBbUIViewContentsChanged (browser/view/BbUIView.h).
inline constexpr int32_t kBbBrowserEnumBegun = 30005;
inline constexpr int32_t kBbBrowserEnumEnded = 30006;
// The refresh request a browser passes to its window, which refreshes its contents (nothing of
// the program posts it yet).
inline constexpr int32_t kBbBrowserRefreshRequested = 30012;
// The answer of Navigate on a browser that does not navigate.
inline constexpr XpResult kBbBrowserNotSupported = 0x8001;

class BbBrowser : public BbContentsObserver, public XfView, public XfDocument, public IBbUIBrowser {
  public:
    // Joins neither the bus nor the core: Publish does, once the browser is wholly constructed.
    BbBrowser();
    // Unregisters from the core when Unpublish has not, then releases the views.
    ~BbBrowser() override;

    // Joins the bus and registers with the core as a contents observer (once).
    void Publish() override;
    // Unregisters from the core before the browser's release may delete it, so that the sender
    // never calls a browser whose destructors have begun (a subclass's runs before this class's).
    void Unpublish() override;

    void OnContentsNotification(const BbContentsNotification* notification) override;
    virtual bool RestoreViewState(const XpStringT& viewdata);
    [[nodiscard]] XpResult Navigate(const XpStringT& location, bool recordLocation) override;
    virtual void OnEnumNotification(const BbContentsNotification* notification);
    virtual void OnEnumBegin(const BbContentsNotification* notification);
    virtual void OnEnumProgress(const BbContentsNotification* notification);
    virtual void OnEnumEnd(const BbContentsNotification* notification);
    virtual void OnEnumFailed(const BbContentsNotification* notification);
    virtual void OnEnumCancelled(const BbContentsNotification* notification);
    virtual void OnProgressNotification(const BbContentsNotification* notification);
    virtual void OnKind2Notification(const BbContentsNotification* notification);
    virtual void OnContentsRemoved(const BbContentsNotification* notification);
    virtual void OnKind4Notification(const BbContentsNotification* notification);
    virtual void OnContentsAdded(const BbContentsNotification* notification);
    virtual void OnLocationContentsChanged(const BbContentsNotification* notification);
    virtual void OnImagesRotated(const BbContentsNotification* notification);
    virtual void OnDateTimesModified(const BbContentsNotification* notification);
    virtual void OnContentsUpdated(const BbContentsNotification* notification);
    virtual void OnImageRead(const BbContentsNotification* notification);
    virtual void OnKind11Notification(const BbContentsNotification* notification);

    // The bus observer operation: OnNotification.
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override;
    int32_t OnNotification(const XpSharedPtr<XfNotification>& notification);

    BbBrowseHistory& GetBrowseHistory() override { return history_; }
    XpStringT GetLocation() const override;
    void SetLocation(const XpStringT& location) override;
    XpSharedPtr<BbUIView> GetView() const override;
    XpSharedPtr<BbUIView> GetSecondView() const override;
    // Each hands the view the browser's own shared pointer as found by the manager.
    void SetView(const XpSharedPtr<BbUIView>& view);
    void SetSecondView(const XpSharedPtr<BbUIView>& view);
    // The active view while it lives, else the main view.
    XpSharedPtr<BbUIView> GetActiveView() const;
    void SetActiveView(const XpSharedPtr<BbUIView>& view);
    void SetActiveViewByPointer(const BbUIView* view);
    void GoBack();
    void GoForward();

    // Queries on the main view, with their answers when there is none.
    int32_t GetViewType() const;  // 0
    bool IsThumbnailView() const;
    // A main view exists and shows the calendar.
    bool IsCalendarView() const;
    int32_t GetArrangeType() const override;  // 0
    bool HasSelection() const;
    int32_t GetSelectionCount() const;
    bool GetSelectedContents(BbContentsVector& out) const;
    // The contents of the main view's selected objects.
    bool GetAllContents(BbContentsVector& out) const;
    int32_t GetShownContents(BbContentsVector& out, int32_t flag, int32_t includeFiltered,
                             const BbContents* current) const;            // -1
    int32_t QueryStyle32(int32_t scoped, int32_t includeFiltered) const;  // -1
    // 1 select all, 0 none, 2 invert.
    void SetArrangeType(int32_t mode);
    void ApplyViewCommand(int32_t flags);
    void SetZoom(double zoom);
    double GetZoom() const;  // 1.0
    // Selects the contents of the location's "selectedId" in the main view.
    void SelectById(const XpStringT& location);
    void UpdateContentsInView(const XpSharedPtr<BbContents>& contents);
    void ShowContents(const XpSharedPtr<BbContents>& contents, int32_t index);
    void PostBrowserNotification(int32_t id);
    void PostLocationChanged();

  private:
    BbBrowseHistory history_;
    std::atomic<bool> observing_{false};
    mutable XpCriticalSection memberLock_;  // guards the four members below
    XpStringT location_;
    XpSharedPtr<BbUIView> mainView_;
    XpSharedPtr<BbUIView> secondView_;
    XpWeakPtr<BbUIView> activeView_;
};

// Register and unregister a contents observer with the application's core (nothing without one,
// or for a null observer).
void BbAddContentsObserver(BbContentsObserver* observer);
void BbRemoveContentsObserver(BbContentsObserver* observer);
// Pause the core's command scheduler (waiting for a running command) and resume it.
void BbPauseBrowserCommands();
void BbResumeBrowserCommands();
