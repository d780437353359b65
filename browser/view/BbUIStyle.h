// The base of the layout styles of a browser view. A style owns the pane's tree of UI objects in
// five layers (0 what moves, 1 the contents objects in display order, 2 the root of hit testing,
// 3 the objects of layer 1 in or near the view, 4 what can be focused and selected), drives its
// current arranger, runs the animation step, keeps the selection and the focused object, applies
// the contents filter and asks the content database for the thumbnails and images of the
// objects in view.
//
// Threads: the view's thread and the browser's notification handling both call a style. Every
// operation that touches the layers, flags, focus or read requests takes the style's recursive
// lock, which comes after the view's lock (BbUIView) in the lock order: code that holds a style's
// lock never takes its view's; GetArrangeType, GetViewRect, GetZoom, SetZoom and the weak-link
// getters do not (the layer getters take it for the copy of the pointer, which another thread may
// be replacing). The ready and view-rect-locked flags are atomic, since other threads read them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/view/BbUIDrawVisitor.h"
#include "browser/view/BbUIObject.h"
#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/IBbUIBrowser.h"
#include "browser/view/IBbUIFilter.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpPointTemplate.h"
#include "platform/XpRectTemplate.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class BbUIArranger;
class BbUIExtraInfo;
class BbUIObjectContentsWithMetas;
class BbUIScreen;

// The style types of GetStyleType.
struct BbUIStyleType {
    static constexpr int32_t kThumbnail = 1;
    static constexpr int32_t kCalendar = 2;
    static constexpr int32_t kRegisteredFolder = 3;
    static constexpr int32_t kTimeNavigator = 4;
    static constexpr int32_t kFilmroll = 5;
};

// The notification by which a style asks its view for another arrangement, and its data.
inline constexpr int32_t kBbUIRequestArrangeType = 30009;
struct BbUIUpdateArrangerData {
    int32_t type = 0;
    bool flag = false;
};

// The command a click on a contents object posts.
inline constexpr int32_t kBbUICommandContentsClicked = 31001;

// The smallest item size the image reads are made for.
inline constexpr int32_t kBbUIMinimumItemEdge = 112;

// Modes of SelectAll.
struct BbUISelectMode {
    static constexpr int32_t kClear = 0;
    static constexpr int32_t kSelect = 1;
    static constexpr int32_t kInvert = 2;
};

class BbUIStyle {
  public:
    BbUIStyle();
    // Releases the layers and the weak links; the arranger belongs to the subclass.
    virtual ~BbUIStyle();
    BbUIStyle(const BbUIStyle&) = delete;
    BbUIStyle& operator=(const BbUIStyle&) = delete;

    virtual int32_t GetStyleType() const = 0;
    // Replaces the layers with a tree of the contents and becomes ready.
    virtual void BuildTree(const XpSharedPtr<BbContentsVector>& contents) = 0;
    // When ready: the arranger's Prepare, then the filter must be applied again.
    virtual void PrepareArrange(bool resetAllFlags);
    virtual void Deactivate();
    // Not ready; layers 1, 0, 3, 2 and 4 become empty pointers.
    virtual void Reset();
    virtual bool IsReady() const;
    // Each new object of layer 1 whose content id was among the old composite's children takes
    // over the current rectangle, current opacity and selection of the last old one of that id.
    virtual void InheritState(const XpSharedPtr<BbUIObjectComposite>& oldLayer1);
    virtual int32_t GetArrangeType() const;
    [[nodiscard]] virtual bool SetArrangeType(int32_t type) = 0;
    // When ready: ApplyFilter, the arranger's Arrange with the arguments, then UpdateVisible;
    // whether the filter was dirty.
    virtual bool Arrange(const XpRect& view, const XpRect& layout, XpRect& content, XpRect& scroll,
                         BbUIExtraInfo* extra);
    // False when not ready, when the rectangle is the arranger's already or while the view rect
    // is locked; else the arranger's SetViewRect.
    virtual bool SetViewRect(const XpRect& rect);
    virtual bool Tick(int32_t frame);
    // (0, 0) when not ready or the object lies wholly in the client area; else the arranger's.
    virtual XpPoint GetScrollDelta(XpPoint& out, BbUIObject* object);
    virtual const XpRect& GetViewRect() const;
    // One animation step over layer 0; whether any rectangle or opacity still changes.
    virtual bool StepAnimation();
    virtual void DrawArranger(BbUIScreen* target);
    virtual void SetSortSpec(const BbSortSpec* sort, const BbSortSpec* group);
    virtual double GetZoom() const;
    virtual void SetZoom(double zoom);
    virtual XpSharedPtr<BbUIObjectComposite> GetLayer0() const;
    virtual XpSharedPtr<BbUIObjectComposite> GetLayer1() const;
    virtual XpSharedPtr<BbUIObjectComposite> GetLayer2() const;
    virtual XpSharedPtr<BbUIObjectComposite> GetLayer3() const;
    virtual XpSharedPtr<BbUIObjectComposite> GetLayer4() const;
    // The contents hooks; the base only lets go of its arguments.
    virtual void AddContentsList(const BbContentsVector& contents, int32_t position);
    virtual void AddContents(XpSharedPtr<BbContents> contents, int32_t position);
    [[nodiscard]] virtual bool RemoveContents(XpSharedPtr<BbContents> contents);
    virtual void UpdateContentsList(const BbContentsVector& contents);
    virtual void UpdateContents(XpSharedPtr<BbContents> contents);
    // CollectVisible and RequestVisibleImages over the view's rectangle at (0, 0).
    virtual void UpdateVisible();
    // Appends the contents of layer 1's visible children (all with `includeFilteredOut`); the
    // position at which `find` was appended, or -1.
    virtual int32_t GetContentsList(BbContentsVector& out, int32_t unused, bool includeFilteredOut,
                                    const BbContents* find);
    virtual int32_t CountContents(int32_t unused, bool includeFilteredOut);
    virtual bool HasVisibleContents(int32_t unused);
    // BbUISelectMode over the visible children of layer 1 and their visible scenes; what is
    // filtered out is deselected.
    virtual void SelectAll(int32_t mode);
    virtual BbUIObject* FindObjectForLocation(const XpStringT& location);
    virtual BbUIObject* SelectNeighbour(int32_t offset);
    virtual BbUIObject* SelectByIndex(uint32_t index);
    // The object of layer 1's child at the index; when layer 1 is a row table that keeps objects
    // only near the view, made from the row (settled at its place in the view where it is) and
    // handed to OnRowObjectMade. Empty out of range.
    virtual XpSharedPtr<BbUIObject> GetRowObject(uint32_t index);
    [[nodiscard]] virtual bool GetSelectedContents(BbContentsVector& out);
    // Hands each contents of GetContentsList's unscoped list (visible children of layer 1, in
    // order) to `visit` with whether GetSelectedContents holds it: one walk, nothing copied.
    // `visit` runs under the style's lock and must call back into neither the style nor its view.
    using ShownContentsVisit =
        std::function<void(const XpSharedPtr<BbContents>& contents, bool selected)>;
    void VisitShownContents(const ShownContentsVisit& visit);
    [[nodiscard]] virtual bool GetSelectedObjects(BbUIObjectVector& out);
    // Queues, urgently, the read the contents needs for its objects in view; true when it is in
    // view. Queued thumbnail reads then move ahead of the other reads.
    virtual bool RequestThumbnail(XpSharedPtr<BbContents> contents, int32_t param);
    virtual XpSharedPtr<BbUIObject> GetHeaderObject();
    virtual void OnStateInherited();
    virtual void RefreshMetaSelection();
    virtual bool OnNotification(int32_t id, XpSharedPtr<XfObject> object,
                                XpSharedPtr<XfObject> data) = 0;
    virtual XpSharedPtr<BbUIObject> SetFocusObjectByPointer(BbUIObject* object, bool clearAll);
    virtual XpSharedPtr<BbUIObject> SetFocusObject(XpSharedPtr<BbUIObject> object, bool clearAll);
    virtual XpStringT SaveViewState() = 0;
    [[nodiscard]] virtual bool RestoreViewState(const XpStringT& state) = 0;
    // Applies the filter manager to layer 1 when the filter must be applied again or the
    // manager is dirty; whether it was dirty. False without a filter manager.
    virtual bool ApplyFilter();

    // ---- not virtual ----
    void SetBrowser(const XpSharedPtr<IBbUIBrowser>& browser) { browser_ = browser; }
    XpSharedPtr<IBbUIBrowser> GetBrowser() const { return browser_.Lock(); }
    void SetFilterManager(const XpSharedPtr<IBbUIFilter>& manager) { filter_ = manager; }
    XpSharedPtr<IBbUIFilter> GetFilterManager() const { return filter_.Lock(); }
    XpSharedPtr<BbUIObject> GetFocusObject() const { return focus_.Lock(); }
    XpSharedPtr<BbUIObject> GetSelectionBase() const { return selectionBase_.Lock(); }
    XpSharedPtr<BbUIObject> SetSelectionBase(const XpSharedPtr<BbUIObject>& object);
    XpSharedPtr<BbUIObject> SetSelectionBaseByPointer(BbUIObject* object);
    // A negative coordinate makes the point (-1, -1): none.
    void SetFocusPoint(const XpPoint& point);
    // A point inside the focus object relative to its top-left: the stored one when it lies
    // inside, else the middle of the object's visible part; (-1, -1) without a focus object.
    XpPoint GetFocusPoint();
    // Depth-first, pre-order search of the composite for the object.
    XpSharedPtr<BbUIObject> FindObject(const XpSharedPtr<BbUIObjectComposite>& composite,
                                       const BbUIObject* object);
    int32_t FilterViewMode(int32_t mode) const;
    // The two halves of UpdateVisible: layer 3 from layer 1 by bisection, and the reads for it.
    void CollectVisible(const XpRect& area);
    void RequestVisibleImages(const XpRect& area);
    // The decimal values of a "viewdata" text split at '/' (a digit run beyond the int range
    // saturates); false when there is none.
    [[nodiscard]] static bool ParseViewState(const XpStringT& text, std::vector<int32_t>& out);

    BbUIArranger* GetArranger() const { return arranger_; }
    bool IsViewRectLocked() const { return viewRectLocked_.load(); }
    bool IsRectMoving() const { return rectMoving_.load(); }
    const BbSortSpec& GetSortSpecRef() const { return sortSpec_; }
    // The drawing managers of the draw passes (by default the application's).
    void SetDrawResources(const BbUIDrawResources& resources) {
        drawResources_ = resources;
        hasDrawResources_ = true;
    }
    BbUIDrawResources GetDrawResources() const;
    // The style's lock, for the arrangers and subclasses that must hold it around several calls.
    XpCriticalSection& GetLock() const { return lock_; }

  protected:
    // The reads an object's contents needs at the item size (step 4 of the request rule).
    enum class ReadKind { kNone, kThumbnail, kFine, kLarge };
    static ReadKind NeededRead(BbContents& contents, const XpPoint& itemSize);
    // The arranger's item size raised to 112 x 112 when either edge is smaller; the pixmap
    // keeper's display size follows it (the scheduler paused meanwhile).
    XpPoint UpdateItemSize();
    void SetReady(bool ready) { ready_.store(ready); }
    void SetViewRectLocked(bool locked) { viewRectLocked_.store(locked); }
    void SetRectMoving(bool moving) { rectMoving_.store(moving); }
    void SetArranger(BbUIArranger* arranger) { arranger_ = arranger; }
    void SetLayer(int32_t index, const XpSharedPtr<BbUIObjectComposite>& layer);
    void SetRefilter(bool refilter) { refilter_ = refilter; }
    bool IsRefilterPending() const { return refilter_; }
    BbSortSpec& GetSortSpecMutable() { return sortSpec_; }
    XpWeakPtr<BbUIObject>& FocusLink() { return focus_; }
    XpWeakPtr<BbUIObject>& SelectionBaseLink() { return selectionBase_; }
    // What the calendar and thumbnail styles share. The visible contents of layer 1 that are
    // selected or have a selected scene, the lock taken; true when there are any.
    bool GetSelectedContentsOrScenes(BbContentsVector& out);
    // Whether GetSelectedContents holds a visible contents object of layer 1: selected (the
    // calendar and thumbnail styles: or with a selected scene).
    virtual bool HoldsAsSelected(const BbUIObjectContents& object) const;
    static bool IsSelectedOrHasSelectedScene(const BbUIObjectContents& object);
    // GetRowObject made the row's object (with the lock held): the style offers it where its
    // other objects are (layer 4). Nothing here.
    virtual void OnRowObjectMade(uint32_t index, const XpSharedPtr<BbUIObject>& object);
    // Every visible movie object of layer 1 sets its meta-selected flag from its scenes.
    void RefreshLayer1MetaSelection();
    // A contents object with a scene object for each video thumbnail of the contents.
    static XpSharedPtr<BbUIObjectContentsWithMetas> CreateObjectWithScenes(
        const XpSharedPtr<BbContents>& contents);

  private:
    void ExamineRange(const BbUIObjectVector& children, int64_t lo, int64_t hi, const XpRect& area,
                      BbUIObjectComposite& target) const;

    XpWeakPtr<IBbUIBrowser> browser_;
    XpWeakPtr<BbUIObject> focus_;
    XpPoint focusPoint_{-1, -1};
    XpWeakPtr<BbUIObject> selectionBase_;
    XpWeakPtr<IBbUIFilter> filter_;
    std::atomic<bool> ready_{false};
    std::atomic<double> zoom_{1.0};
    XpSharedPtr<BbUIObjectComposite> layers_[5];
    BbUIArranger* arranger_ = nullptr;  // not owned: one of the subclass's members
    std::atomic<bool> viewRectLocked_{false};
    std::atomic<bool> rectMoving_{false};
    bool refilter_ = true;
    BbSortSpec sortSpec_{0, true};
    BbUIDrawResources drawResources_;
    bool hasDrawResources_ = false;
    mutable XpCriticalSection lock_;
};
