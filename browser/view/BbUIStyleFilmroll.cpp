/*
 * Shows the scenes of one movie along a time axis, each as a light row of the table in layer 1
 * that gets an object when it comes near the view. BuildTree makes the rows and their order in
 * time, ApplyFilter hides or shows them, and UpdateVisible makes and drops objects for the current
 * view and refills layers 3 and 4 from those that exist. Tree work runs under the style's lock,
 * while the drag point and the scroll origin are loaded and stored without it. Dragging the time
 * cursor changes the displayed time and posts seek notifications.
 */
#include "browser/view/BbUIStyleFilmroll.h"

#include <algorithm>
#include <numeric>

#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIObjectWidget.h"
#include "browser/view/BbUIRowTable.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "platform/XpSingleLock.h"

BbUIStyleFilmroll::BbUIStyleFilmroll() : time_(this), scene_(this) {
    SetArranger(&time_);
}

BbUIStyleFilmroll::~BbUIStyleFilmroll() = default;

// Works from the first contents only. Reset is called with the lock already held and takes it
// again, so the lock has to allow re-entry by the same thread.
void BbUIStyleFilmroll::BuildTree(const XpSharedPtr<BbContentsVector>& contents) {
    XpSingleLock lock(&GetLock());
    if (IsReady()) {
        Reset();
    }
    // The window hands an empty list when it has no movie: the film roll is then empty.
    const XpSharedPtr<BbContents> movie =
        contents && !contents->empty() ? contents->front() : XpSharedPtr<BbContents>();
    movie_ = movie;
    byTime_.clear();
    const auto layer0 = XpMakeShared<BbUIObjectComposite>();
    // A row per scene; the object of one is made when it comes near the view (UpdateVisible).
    const auto layer1 = XpMakeShared<BbUIRowTable>(
        nullptr, [this](uint32_t index, const BbUIRow& row) -> XpSharedPtr<BbUIObjectContents> {
            auto scene =
                XpMakeShared<BbUIObjectContentsMeta>(row.contents, static_cast<int32_t>(index));
            scene->SetCommand(kBbUICommandContentsClicked, 0);
            return scene;
        });
    layer0->AddChild(layer1);
    widgets_ = XpMakeShared<BbUIObjectComposite>();
    layer0->AddChild(widgets_);
    if (movie) {
        if (const XpSharedPtr<BbContentsVideoThumbnailVector> scenes =
                movie->GetVideoThumbnails()) {
            const size_t n = scenes->size();
            layer1->ReserveChildren(static_cast<uint32_t>(n));
            // A missing scene keeps its row and the time 0.0, so row numbers and scene numbers
            // stay equal.
            std::vector<double> times(n, 0.0);
            for (size_t i = 0; i < n; ++i) {
                layer1->AddRow(movie, BbUIFlag::kMouseTarget);
                if ((*scenes)[i]) {
                    times[i] = (*scenes)[i]->GetRepresentativeTime();
                }
            }
            // The order is stored only when the scenes are out of time order: times 5, 2, 9 give
            // byTime_ 1, 0, 2, while 2, 5, 9 leave it empty, which readers take as row order.
            if (!std::is_sorted(times.begin(), times.end())) {
                byTime_.resize(n);
                std::iota(byTime_.begin(), byTime_.end(), 0u);
                // The stable sort leaves scenes of equal time in row order.
                std::stable_sort(byTime_.begin(), byTime_.end(),
                                 [&](uint32_t a, uint32_t b) { return times[a] < times[b]; });
            }
        }
    }
    widgets_->AddChild(XpMakeShared<BbUIObjectWidget>(kRulerId));
    const auto cursor = XpMakeShared<BbUIObjectWidget>(kCursorId);
    cursor->ModifyFlags(BbUIFlag::kMouseTarget, 0, 0);
    widgets_->AddChild(cursor);
    const auto layer2 = XpMakeShared<BbUIObjectComposite>();
    const auto layer3 = XpMakeShared<BbUIObjectComposite>();
    layer2->AddChild(layer3);
    SetLayer(0, layer0);
    SetLayer(1, layer1);
    SetLayer(2, layer2);
    SetLayer(3, layer3);
    SetLayer(4, XpMakeShared<BbUIObjectComposite>());
    // Set last, once every layer is in place.
    SetReady(true);
}

void BbUIStyleFilmroll::Reset() {
    XpSingleLock lock(&GetLock());
    widgets_ = XpSharedPtr<BbUIObjectComposite>();
    movie_ = XpSharedPtr<BbContents>();
    byTime_.clear();
    BbUIStyle::Reset();
}

BbUIRowTable* BbUIStyleFilmroll::Table() const {
    return BbUIRowTable::Of(GetLayer1());
}

XpSharedPtr<BbContentsVideoThumbnailVector> BbUIStyleFilmroll::GetScenes() const {
    return movie_ ? movie_->GetVideoThumbnails() : XpSharedPtr<BbContentsVideoThumbnailVector>();
}

// An empty result means that the axis follows the row order. The reference to byTime_ holds only
// until the next BuildTree or Reset changes it, so callers use it under the lock.
const std::vector<uint32_t>& BbUIStyleFilmroll::GetAxisOrder() const {
    static const std::vector<uint32_t> kRowOrder;
    return GetArrangeType() == BbUIArrangeType::kFilmrollByTime ? byTime_ : kRowOrder;
}

// Runs when the filter is dirty or a refilter is pending, but returns true only for a dirty
// filter: a pass caused by SetArrangeType alone returns false.
bool BbUIStyleFilmroll::ApplyFilter() {
    const XpSharedPtr<IBbUIFilter> manager = GetFilterManager();
    if (!manager) {
        return false;
    }
    XpSingleLock lock(&GetLock());
    // Read before the passes below, so the result tells the filter's state on entry.
    const bool dirty = manager->IsDirty();
    if (!IsRefilterPending() && !dirty) {
        return false;
    }
    SetRefilter(false);
    (void)manager->Apply(GetLayer1().get());
    BbUIRowTable* table = Table();
    const XpSharedPtr<BbContentsVideoThumbnailVector> scenes = GetScenes();
    if (table == nullptr || !scenes) {
        return dirty;
    }
    // A row without an object is judged as its scene, by an object made for that alone.
    const uint32_t n = std::min<uint32_t>(table->GetRowCount(), scenes->size());
    for (uint32_t i = 0; i < n; ++i) {
        // Rows with an object are left to the pass over layer 1 above.
        if (table->GetObjectAt(i) != nullptr) {
            continue;
        }
        BbUIObjectContentsMeta judged(movie_, (*scenes)[i]);
        // The temporary object starts from the row's own flags. Only kFilteredOut goes back to the
        // row, so its other flags stay as they were.
        judged.SetFlagsWord(table->GetRow(i).flags);
        (void)manager->Apply(&judged);
        const bool shown = judged.IsVisible();
        (void)table->ModifyFlags(i, shown ? 0 : BbUIFlag::kFilteredOut,
                                 shown ? BbUIFlag::kFilteredOut : 0, 0);
    }
    return dirty;
}

// Finds the rows that meet the span from left up to, but not including, right, in the same
// coordinates as the rows' rects. A binary search skips the rows too far left to reach the span,
// then a walk along the axis tests the rest.
std::vector<uint32_t> BbUIStyleFilmroll::RowsIn(const BbUIRowTable& table, int32_t left,
                                                int32_t right) const {
    std::vector<uint32_t> found;
    const std::vector<uint32_t>& order = GetAxisOrder();
    const size_t n = table.GetRowCount();
    // An order of another length does not belong to these rows and could index past them, so
    // nothing is found.
    if (!order.empty() && order.size() != n) {
        return found;
    }
    const auto rowAt = [&](size_t k) {
        return order.empty() ? static_cast<uint32_t>(k) : order[k];
    };
    // Along the axis the rows' left edges never fall; no cell is wider than two item edges and
    // its border.
    const BbUIArranger* arranger = GetArranger();
    const int32_t widest = arranger != nullptr ? 2 * arranger->GetItemSize().x + 16 : 0;
    size_t lo = 0;
    size_t hi = n;
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        // With an item size of 100, widest is 216; for left 1000 the walk starts at the first row
        // whose left edge is at least 784.
        if (table.GetRow(rowAt(mid)).rect.left < left - widest) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    for (size_t k = lo; k < n; ++k) {
        const uint32_t i = rowAt(k);
        const BbUIRow& row = table.GetRow(i);
        // No later row on the axis can start before right either, so the walk ends here.
        if (row.rect.left >= right) {
            break;
        }
        if (row.opacity > 0 && row.rect.right > left) {
            found.push_back(i);
        }
    }
    // Callers get ascending row numbers, whatever the axis order.
    std::sort(found.begin(), found.end());
    return found;
}

// Refills layer 4 with the objects that exist, in row order. It must follow each change to the set
// of objects, or layer 4 would lack new ones and keep dropped ones alive.
void BbUIStyleFilmroll::RefreshTargets(BbUIRowTable& table) {
    const XpSharedPtr<BbUIObjectComposite> layer4 = GetLayer4();
    if (!layer4) {
        return;
    }
    layer4->RemoveAll();
    std::vector<uint32_t> made = table.GetObjectIndexes();
    std::sort(made.begin(), made.end());
    for (const uint32_t i : made) {
        layer4->AddChild(table.GetChild(i));
    }
}

// Makes the missing objects first, then drops those no longer wanted. Layer 3 must be empty on
// entry, since its references count against the drop test.
void BbUIStyleFilmroll::UpdateObjects(BbUIRowTable& table) {
    const XpRect& v = GetViewRect();
    const XpPoint origin(v.left, v.top);
    const int32_t w = v.GetWidth();
    const int64_t n = table.GetRowCount();
    std::vector<uint32_t> wanted =
        RowsIn(table, v.left - kObjectScreens * w, v.right + kObjectScreens * w);
    // The first and the last shown rows keep theirs too, for the keys that go to either end.
    int64_t firstShown = -1;
    int64_t lastShown = -1;
    table.FindShownEnds(firstShown, lastShown);
    for (const int64_t end : {firstShown, lastShown}) {
        if (end >= 0 && end < n) {
            // This may repeat a row already wanted; the test for an existing object below keeps it
            // from being made twice.
            wanted.push_back(static_cast<uint32_t>(end));
        }
    }
    const double time = GetDisplayedTime();
    bool changed = false;
    for (const uint32_t i : wanted) {
        if (table.GetObjectAt(i) == nullptr) {
            if (const XpSharedPtr<BbUIObject> object = table.MakeObject(i, origin)) {
                // A new object has not seen earlier marking, so it is marked for the displayed
                // time here.
                BbUIArrangerFilmroll::MarkCurrentScene(*object, time);
                changed = true;
            }
        }
    }
    // The two ends were appended out of order, and the binary search below needs sorted rows.
    std::sort(wanted.begin(), wanted.end());
    // An object is dropped only when the table and layer 4 alone hold it: the focus, the
    // selection base and whatever the view keeps (a pressed object) stay.
    const XpSharedPtr<BbUIObject> focus = GetFocusObject();
    const XpSharedPtr<BbUIObject> base = GetSelectionBase();
    const BbUIObjectVector& children = table.GetChildVector();
    const std::vector<uint32_t> kept = table.GetObjectIndexes();
    for (const uint32_t i : kept) {
        // Must stay a reference: a copy would raise the count to three and no object would ever be
        // dropped.
        const XpSharedPtr<BbUIObject>& child = children[i];
        if (!child || std::binary_search(wanted.begin(), wanted.end(), i) ||
            child.use_count() > 2) {
            continue;
        }
        table.DropObject(i);
        changed = true;
    }
    if (changed) {
        RefreshTargets(table);
    }
}

void BbUIStyleFilmroll::UpdateVisible() {
    XpSingleLock lock(&GetLock());
    const XpRect& v = GetViewRect();
    // Objects are placed relative to the view's top-left corner, so the test area starts at 0, 0
    // and not at the view's scrolled position.
    const XpRect area(0, 0, v.GetWidth(), v.GetHeight());
    const XpSharedPtr<BbUIObjectComposite> layer3 = GetLayer3();
    BbUIRowTable* table = Table();
    if (layer3 && table != nullptr) {
        // Emptied before UpdateObjects: a reference left here would make every object of the last
        // view look held by someone else.
        layer3->RemoveAll();
        UpdateObjects(*table);
        std::vector<uint32_t> made = table->GetObjectIndexes();
        std::sort(made.begin(), made.end());
        for (const uint32_t i : made) {
            const XpSharedPtr<BbUIObject> child = table->GetChild(i);
            if (child && child->GetOpacity() > 0 && XpRect::Intersects(child->GetRect(), area)) {
                layer3->AddChild(child);
            }
        }
    }
    RequestVisibleImages(area);
}

// Marks the object and offers it in layer 4 at once, without waiting for the next UpdateVisible.
// The object must not be null.
void BbUIStyleFilmroll::OnRowObjectMade(uint32_t, const XpSharedPtr<BbUIObject>& object) {
    BbUIArrangerFilmroll::MarkCurrentScene(*object, GetDisplayedTime());
    if (BbUIRowTable* table = Table()) {
        RefreshTargets(*table);
    }
}

bool BbUIStyleFilmroll::SetArrangeType(int32_t type) {
    XpSingleLock lock(&GetLock());
    if (GetArranger() != nullptr && type == GetArranger()->GetArrangeType()) {
        return false;
    }
    if (type == BbUIArrangeType::kFilmrollByTime) {
        SetArranger(&time_);
    } else if (type == BbUIArrangeType::kFilmrollByScene) {
        SetArranger(&scene_);
    }
    GetArranger()->Prepare(false);
    // Makes the next ApplyFilter run even if the filter itself has not changed.
    SetRefilter(true);
    return true;
}

bool BbUIStyleFilmroll::Tick(int32_t frame) {
    XpSingleLock lock(&GetLock());
    return GetArranger() != nullptr && GetArranger()->Tick(frame);
}

bool BbUIStyleFilmroll::OnNotification(int32_t, XpSharedPtr<XfObject>, XpSharedPtr<XfObject>) {
    return false;
}

XpStringT BbUIStyleFilmroll::SaveViewState() {
    return XpStringT();
}

bool BbUIStyleFilmroll::RestoreViewState(const XpStringT&) {
    return false;
}

// During a drag this is the time under the pointer, otherwise the current time. With a drag x of
// 150, a view left of 350 and a zoom of 50 it is (500 - kAxisOrigin) / 50. A result at or below 0,
// or at or beyond the duration, falls back to the current time.
double BbUIStyleFilmroll::GetDisplayedTime() const {
    const double zoom = GetZoom();
    if (IsDraggingTimeCursor() && zoom > 0) {
        const double t = (dragX_.load() + GetViewRect().left - kAxisOrigin) / zoom;
        if (t > 0 && t < GetDuration()) {
            return t;
        }
    }
    return GetCurrentTime();
}

// Stored relative to the view, so if the view scrolls under a resting pointer the displayed time
// moves with it.
void BbUIStyleFilmroll::SetDragPoint(const XpPoint& point) {
    const XpRect& view = GetViewRect();
    dragX_.store(point.x - view.left);
    dragY_.store(point.y - view.top);
}

void BbUIStyleFilmroll::BeginTimeCursorDrag(const XpPoint& point) {
    dragging_.store(true);
    SetDragPoint(point);
}

void BbUIStyleFilmroll::DragTimeCursor(const XpPoint& point) {
    SetDragPoint(point);
    // A move while no drag is under way is posted as a final seek.
    PostTimeAtPoint(point, !IsDraggingTimeCursor());
}

void BbUIStyleFilmroll::EndTimeCursorDrag(const XpPoint& point) {
    SetDragPoint(point);
    PostTimeAtPoint(point, true);
    // Cleared last, so GetDisplayedTime keeps to the drag point until the final seek is posted.
    dragging_.store(false);
}

// Takes the point in scrolled coordinates, so unlike GetDisplayedTime it adds no view offset. The
// sign carries the kind of seek: 2.5 is posted as 2.5 during a drag and as -2.5 when final.
void BbUIStyleFilmroll::PostTimeAtPoint(const XpPoint& point, bool final) {
    const double zoom = GetZoom();
    if (zoom <= 0) {
        return;
    }
    const double t = (point.x - kAxisOrigin) / zoom;
    // Zero is refused too, as it could not carry the sign; the negated test also turns away a time
    // that is not a number.
    if (!(t > 0 && t < GetDuration())) {
        return;
    }
    XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
        XpSharedPtr<XfDocument>(GetBrowser()), XpSharedPtr<XfObject>(XpMakeShared<XfPointer>(this)),
        kBbUIFilmrollSeek, XpSharedPtr<XfObject>(XpMakeShared<XfData<double>>(final ? -t : t)),
        false, true)));
}

// The returned pointer keeps the layer alive for the caller even if Reset lets go of it
// afterwards.
XpSharedPtr<BbUIObjectComposite> BbUIStyleFilmroll::GetWidgetLayer() const {
    XpSingleLock lock(&GetLock());
    return widgets_;
}

void BbUIStyleFilmroll::SetScrollOrigin(const XpPoint& origin) {
    originX_.store(origin.x);
    originY_.store(origin.y);
}

XpPoint BbUIStyleFilmroll::GetScrollOrigin() const {
    return XpPoint(originX_.load(), originY_.load());
}
