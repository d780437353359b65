// The controller through which a browser pane shows contents: it owns the pane's layout styles
// (one current), hands contents to the current style, keeps the selection bookkeeping, draws the
// style into its back buffer on each tick, turns pointer and key input into selection changes and
// commands, and reports to the rest of the program only through bus notifications and its
// browser. A view is an XfView made with XfMakeSharedView, which registers it on the bus once it
// is wholly constructed and owns it through a shared pointer whose deleter is XfReleaseView.
//
// Threads: the UI thread (input, ticks, layout, paint), the bus dispatchers (OnNotify) and the
// core's contents-notification sender (contents updates through the browser) all reach a view.
// The view lock (recursive) serialises them: every operation that reads or changes the current
// style, the selection cache or the input state takes it. Lock order: the view lock before the
// style's lock (BbUIStyle), never the other way round. The flags read without the lock
// (HasReadyStyle, NeedsLayout, IsRedrawPending, IsActive, the frozen and settled states, the zoom)
// are atomic. Invalidate, SetAllSelected, NotifySelectionChanged and ScrollToObject are called
// inside locked operations; AddStyle and SetViewKind during construction.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/view/BbUIObject.h"
#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/BbUIRubberBand.h"
#include "browser/view/BbUIScreen.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/IBbUIBrowser.h"
#include "browser/view/IBbUIFilter.h"
#include "framework/XfView.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpPointTemplate.h"
#include "platform/XpRectTemplate.h"
#include "platform/XpResult.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class BbUIExtraInfo;
class BbUIObjectGroup;

// Behaviour bits of the view kind (read through TestViewKind).
struct BbUIViewKind {
    static constexpr uint32_t kNotifyEverySelection = 0x1;  // 30016 on every selection change
    static constexpr uint32_t kMultiSelect = 0x2;
    static constexpr uint32_t kRightSelectsContents = 0x4;
    static constexpr uint32_t kRightButtonGestures = 0x8;
    static constexpr uint32_t kRecordsHistory = 0x10;
    static constexpr uint32_t kDragsObjects = 0x20;
    static constexpr uint32_t kHover = 0x40;
    static constexpr uint32_t kReportsSelectionSet = 0x80;  // keeps the saved selection, 30017
    static constexpr uint32_t kKeepSelectionOnEmptyClick = 0x100;
    static constexpr uint32_t kScrollsClickedObject = 0x200;

    // The kinds of the view classes.
    static constexpr uint32_t kThumbnailList = 0x361;
    static constexpr uint32_t kFolderPane = 0x14C;
    static constexpr uint32_t kContentsPane = 0xFE;
    static constexpr uint32_t kFilmroll = 0x341;
};

// The notifications a view posts or forwards.
inline constexpr int32_t kBbUIViewContentsChanged = 30007;
inline constexpr int32_t kBbUIViewStyleSwitched = 30008;
inline constexpr int32_t kBbUIViewArrangementChanged = 30010;
inline constexpr int32_t kBbUIViewScrollTo = 30011;
inline constexpr int32_t kBbUIViewSelectById = 30014;
inline constexpr int32_t kBbUIViewSelectionChanged = 30016;
inline constexpr int32_t kBbUIViewSelectionSetChanged = 30017;
inline constexpr int32_t kBbUIViewZoomChanged = 30019;
inline constexpr int32_t kBbUIViewLevelUp = 31002;
inline constexpr int32_t kBbUIViewConfigurationChanged = 40001;

// Input flags of the pointer and key slots.
struct BbUIInputFlag {
    static constexpr uint32_t kCtrl = 0x1;
    static constexpr uint32_t kShift = 0x2;
    static constexpr uint32_t kLeftButton = 0x4;
    static constexpr uint32_t kMiddleButton = 0x8;
    static constexpr uint32_t kRightButton = 0x10;
};

// Key codes of OnKeyDown.
struct BbUIKey {
    static constexpr int32_t kEnter = 0;
    static constexpr int32_t kSpace = 1;
    static constexpr int32_t kLeft = 2;
    static constexpr int32_t kRight = 3;
    static constexpr int32_t kUp = 4;
    static constexpr int32_t kDown = 5;
    static constexpr int32_t kPageUp = 6;
    static constexpr int32_t kPageDown = 7;
    static constexpr int32_t kHome = 8;
    static constexpr int32_t kEnd = 9;
    static constexpr int32_t kBackspace = 11;
    static constexpr int32_t kEscape = 12;
};

// What a pointer slot answers the window.
struct BbUIInputResult {
    // The window's part.
    enum Action : int32_t {
        kNothing = 0,
        kConsumed = 1,
        kObjectMenu = 2,  // a right press on an object
        kViewMenu = 3,    // a right press on empty space
        kStartDrag = 4,
    };
    int32_t action = kNothing;
    XpSharedPtr<BbUIObject> object;
    int32_t value = 0;  // 0 or the gesture handled (1024, 4096)
};

// Flags of BeginUpdate.
struct BbUIUpdateFlag {
    static constexpr uint32_t kSaveSelection = 0x1;
    static constexpr uint32_t kSaveCount = 0x2;
    static constexpr uint32_t kAlwaysReport = 0x10000000;
};

// The state BeginUpdate saves for EndUpdate.
struct BbUIViewUpdateRecord {
    uint32_t flags = 0;
    bool locked = false;
    BbContentsVector savedSelection;
    int32_t savedCount = 0;
};

class BbUIView : public XfView {
  public:
    BbUIView();
    // Deactivates, resets and deletes every style in key order.
    ~BbUIView() override;

    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override;
    // One animation and drawing step; `visible` is the client rectangle at the scroll position.
    virtual void OnTick(const XpRect& visible);
    virtual BbUIInputResult OnLButtonDown(uint32_t& flags, const XpPoint& point);
    virtual BbUIInputResult OnLButtonDblClk(uint32_t& flags, const XpPoint& point);
    virtual BbUIInputResult OnLButtonUp(uint32_t& flags, const XpPoint& point);
    virtual BbUIInputResult OnRButtonDown(uint32_t& flags, const XpPoint& point);
    // Reserved for a pointer event no window reports: an empty result.
    virtual BbUIInputResult OnPointerReserved(uint32_t& flags, const XpPoint& point);
    virtual BbUIInputResult OnMouseMove(uint32_t& flags, const XpPoint& point);
    // True when the key was handled.
    virtual bool OnKeyDown(const uint32_t& flags, int32_t key);
    // Asks the window for a repaint; with `relayout` the back buffer is also redrawn.
    virtual void Invalidate(bool relayout);
    // Selects or deselects every object of layer 4; the number of objects that changed.
    virtual int32_t SetAllSelected(bool select);

    // ---- styles and browser ----
    void SetViewKind(uint32_t kind) { viewKind_ = kind; }
    // Owns the style from now on, under its type number (replacing one of the same type); the
    // filter manager, when given, goes to the style.
    void AddStyle(std::unique_ptr<BbUIStyle> style, bool makeCurrent,
                  const XpSharedPtr<IBbUIFilter>& filter = XpSharedPtr<IBbUIFilter>());
    void SetBrowser(const XpSharedPtr<IBbUIBrowser>& browser);
    XpSharedPtr<IBbUIBrowser> GetBrowser() const;
    // Makes the style of that type current; false for an unknown type. The view stays frozen
    // until the next Arrange.
    bool SwitchStyle(int32_t key, bool reset, bool unused = true);
    BbUIStyle* GetStyle() const;
    // The current style's type; 0 without one.
    int32_t GetStyleType() const;
    bool HasReadyStyle() const;
    BbUIStyle* FindStyle(int32_t key) const;
    XpRect GetArrangerRect() const;
    // The view kind filtered by the current arranger, AND mask.
    uint32_t TestViewKind(uint32_t mask) const;

    // ---- contents ----
    void SetContents(const XpSharedPtr<BbContentsVector>& contents);
    void SetContents(const BbContentsVector& contents);
    void AddContentsList(const BbContentsVector& contents, int32_t position);
    // The contents as rows at the end of the grid, sorted in, the rows shown staying in place
    // (BbUIStyleThumbnail::AppendContentsRows), or as rows of the calendar filed under their
    // days; false, and nothing done, without a grid or a calendar.
    [[nodiscard]] bool AppendContentsRows(const BbContentsVector& contents);
    // While a grid shows the first rows of a list whose rest is still read: the grid lays out
    // its extent for `count` rows, and the commands that need every row (select all, the key
    // moves, a click past the rows there are) wait until EndAwaitingRows. No-op without a grid.
    void AwaitRows(uint32_t count);
    // The rest arrived (or will not): with `run` the waiting commands run one at each
    // arrangement from the next on, in the order they came (those that come meanwhile queue behind
    // them), else they are dropped.
    void EndAwaitingRows(bool run);
    bool IsAwaitingRows() const;
    // While the calendar shows the first picture of each day of a list whose rest is still
    // read: select all, the keys' moves and a Shift+click (a range) wait for the rest as the
    // grid's do, until EndAwaitingRows. No-op unless the calendar is shown.
    void AwaitCalendarRows();
    // While rows are awaited, or commands wait for them: `command` waits behind those (it runs
    // under the view lock after the arrangement that places the rows, and is dropped with them
    // when another list replaces the grid's), and true. Else false: the caller acts at once.
    bool WaitForRows(std::function<void()> command);
    // Whether rows are awaited or commands still wait for them.
    bool IsWaitingForRows() const;
    // The window's visible part of the view, when it scrolled since the style last took it
    // (the tick): the style takes it before a layout, so that the layout keeps that place.
    void FollowScroll(const XpRect& visible);
    void AddContents(const XpSharedPtr<BbContents>& contents, int32_t index);
    void RemoveContents(const XpSharedPtr<BbContents>& contents);
    void UpdateContents(const XpSharedPtr<BbContents>& contents);
    void UpdateContentsList(const BbContentsVector& contents);
    std::unique_ptr<BbUIViewUpdateRecord> BeginUpdate(bool lock, uint32_t flags);
    void EndUpdate(std::unique_ptr<BbUIViewUpdateRecord> record);

    // ---- queries ----
    int32_t GetContentsList(BbContentsVector& out, int32_t scoped, bool includeFiltered,
                            const BbContents* current);
    int32_t CountContents(int32_t scoped, bool includeFiltered);
    bool HasVisibleContents(int32_t scoped);
    bool GetSelection(BbContentsVector& out);
    // BbUIStyle::VisitShownContents of the ready style under the view lock (nothing without
    // one): each shown contents with whether GetSelection holds it, in one walk without a copy.
    // `visit` runs under the view's and the style's locks and must not call back into the view.
    void VisitShownContents(const BbUIStyle::ShownContentsVisit& visit);
    bool HasSelection();
    int32_t GetSelectionCount();
    // The selected, visible objects of layer 4.
    bool GetCheckedContents(BbUIObjectVector& out);
    double GetZoom() const { return zoom_.load(); }
    XpSharedPtr<BbUIObject> FindContentsObject(const XpSharedPtr<BbContents>& contents);

    // ---- selection ----
    void SetSelectedAt(int32_t index, bool select, bool scroll);
    // As SetSelectedAt without the scroll; with `makeCurrent` the object also becomes the style's
    // focus (the view's current object). An index outside layer 1 does nothing.
    void SelectItem(int32_t index, bool select, bool makeCurrent);
    void SelectContents(const XpSharedPtr<BbContents>& contents, bool select, bool scroll);
    void ScrollToContents(const XpSharedPtr<BbContents>& contents);
    bool SelectContentsById(int32_t contentId, bool exclusive, bool deferred);
    bool SelectByLocation(const XpStringT& location, bool exclusive);
    void SelectRange(const XpSharedPtr<BbUIObjectGroup>& group, uint32_t flags);
    // The low byte of flags: 1 set, 0 clear, 2 toggle the group's objects of layer 1.
    void ModifyGroupSelection(const XpSharedPtr<BbUIObjectGroup>& group, uint32_t flags);
    void SelectGroups(uint32_t flags);
    void SelectAll(int32_t mode);
    void SetSelectionDirty(bool dirty);
    void SetSortSpec(const BbSortSpec* sort, const BbSortSpec* group);

    // ---- arrangement, zoom, history ----
    void Arrange(const XpRect& viewRect, const XpRect& clientRect, XpRect& outContents,
                 XpRect& outScroll, BbUIExtraInfo* option);
    void SetArrangeType(int32_t type, bool flag);
    void SetZoom(double zoom);
    // Records the location and selection in the browser's history (views of kind 0x10 only):
    // with `replace` over the current entry, else as a new one.
    void RecordHistory(bool replace);

    // ---- selection reports ----
    void NotifySelectionChanged();
    bool HasSelectionChanged(bool force);
    void PostSelectionSetChanged(bool force);
    void ScrollToObject(BbUIObject* object);

    // ---- drawing support ----
    [[nodiscard]] XpResult CreateScreen(int32_t width, int32_t height);
    BbUIScreen& GetScreen() { return screen_; }
    BbUIRubberBand& GetRubberBand() { return rubberBand_; }
    bool IsRubberBandActive() const;
    void SetRedrawPending(bool pending) { redrawPending_.store(pending); }
    void SetNeedsLayout(bool needs) { needsLayout_.store(needs); }
    void SetActive(bool active);
    bool NeedsLayout() const { return needsLayout_.load(); }
    bool IsRedrawPending() const { return redrawPending_.load(); }
    bool IsActive() const { return active_.load(); }
    bool IsSettled() const { return settled_.load(); }
    bool IsFrozen() const { return frozen_.load(); }
    void Lock();
    void Unlock();
    // The view lock itself, for a scope (XpSingleLock) and for AssertHeld where a caller must
    // hold it. Taken before the current style's lock, never while holding it.
    XpCriticalSection& GetLock() const { return lock_; }

    // ---- keyboard search helpers ----
    BbUIObject* FindNearestObject(const XpRect& searchRect, const XpPoint& point, uint32_t options,
                                  int32_t weightX, int32_t weightY, XpPoint& outPoint);
    BbUIObject* FindFirstVisibleObject(BbUIObjectComposite* composite, const XpRect& rect);

  protected:
    // Posts an internal broadcast notification addressed to the view's browser, from `sender`
    // (the view when null).
    void Post(int32_t id, XpSharedPtr<XfObject> data, void* sender = nullptr);
    // Posts an object's click command.
    void PostCommand(BbUIObject* object);
    BbUIStyle* CurrentStyle() const { return current_.load(); }
    BbUIStyle* ReadyStyle() const;
    // For the subclasses' input handlers, with the view lock held: forget the pending press (the
    // deferred object and the drag candidate), whether a drag candidate exists, save the
    // selection (kind 0x80), and a window point in the current style's coordinates.
    void ForgetPress() { ClearInputState(); }
    bool HasDragCandidate() const { return static_cast<bool>(candidate_); }
    void SaveSelectionState() { SaveSelection(); }
    XpPoint ToStyleCoordinates(const XpPoint& point) const { return ToStyle(point); }

  private:
    // The view lock held.
    void RefreshSelection();
    void SaveSelection();
    void ClearInputState();
    // Step 5 of a style switch: the new style's focus keeps its mark only when it may be clicked.
    void SettleFocus(BbUIStyle& style);
    bool SameContentsSet(const BbContentsVector& a, const BbContentsVector& b) const;
    XpSharedPtr<BbUIObject> LookUp(int32_t layer, BbUIObject* object) const;
    BbUIObject* HitTest(int32_t layer, const XpPoint& point, uint32_t options) const;
    void MakeFocus(BbUIObject* object, const XpPoint& point);
    // A right press on an object of the layer: it becomes the focus and the drag candidate and,
    // unless already selected, the only selected object.
    void RightPressSelect(BbUIObject& object, int32_t layer, const XpPoint& point);
    // Selects exactly the objects of layer 4 from the selection base to the focus.
    void SelectBaseToFocus();
    bool IsMulti() const { return TestViewKind(BbUIViewKind::kMultiSelect) != 0; }
    XpPoint ToStyle(const XpPoint& point) const;
    bool MoveKey(const uint32_t& flags, int32_t key);
    // The commands that waited for the rows, once they are there and arranged.
    void RunAfterRows();
    // A Shift+click on `hit` while the calendar waits for its rows (they are awaited, or a
    // command waits for them still): queued to take its focus and select the range once they
    // are there; false (nothing queued) otherwise.
    bool QueueCalendarRange(BbUIObject* hit, const XpPoint& point);
    // A press (or a double click) that lands past the rows there are while the rest is awaited,
    // or that comes behind input waiting for them, waits too: true when it was queued.
    bool QueueClickForRows(uint32_t flags, const XpPoint& point, bool doubleClick);
    // Likewise a key move while the rest is awaited, and a key behind input waiting for them.
    bool QueueKeyForRows(uint32_t flags, int32_t key);

    XpWeakPtr<IBbUIBrowser> browser_;
    std::atomic<BbUIStyle*> current_{nullptr};
    BbUIStyle* previous_ = nullptr;
    std::map<int32_t, std::unique_ptr<BbUIStyle>> styles_;
    BbUIScreen screen_;
    bool selectionDirty_ = true;
    BbContentsVector cachedSelection_;
    BbContentsVector savedSelection_;
    BbUIRubberBand rubberBand_;
    std::vector<XpSharedPtr<BbUIObject>> bandList_;
    // Shared, so that a contents removal between press and release cannot leave them dangling.
    XpSharedPtr<BbUIObject> deferred_;
    XpSharedPtr<BbUIObject> candidate_;
    XpPoint pressPoint_;
    std::atomic<bool> redrawPending_{false};
    std::atomic<bool> needsLayout_{true};
    std::atomic<bool> settled_{false};
    std::atomic<bool> frozen_{false};
    std::atomic<bool> active_{true};
    std::atomic<double> zoom_{1.0};
    int32_t tickCounter_ = 0;
    // Whether the rows are awaited, and the commands that wait for them.
    bool awaitingRows_ = false;
    std::vector<std::function<void()>> afterRows_;
    // The release of a press queued for the rows is the queued click's.
    bool clickForRows_ = false;
    mutable XpCriticalSection lock_;
    uint32_t viewKind_ = 0;
};
