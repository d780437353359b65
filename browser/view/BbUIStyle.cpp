/*
 * Holds a view's objects in five layers and carries them from filtering to image loading, under
 * one lock that methods take again while already holding it, so it has to be re-entrant. Arrange
 * sets the filter flags on layer 1, lets the arranger lay the objects out, gathers those inside
 * the view into layer 3 and queues the image reads these still need. Selection works on layer 1,
 * where a row table may stand in for objects not yet made; focus and object lookup work on layer
 * 4. Between Reset and the next SetLayer a layer pointer is null, so layers are tested before use.
 */
#include "browser/view/BbUIStyle.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <unordered_set>

#include "browser/core/BbCommand.h"
#include "browser/core/BbCommandQueue.h"
#include "browser/core/BbCommandScheduler.h"
#include "browser/core/BbCore.h"
#include "browser/core/BbPixmapKeeper.h"
#include "browser/view/BbUIArranger.h"
#include "browser/view/BbUIMoveVisitor.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIRowTable.h"
#include "platform/XpSingleLock.h"

namespace {

// Whether an embedded thumbnail already shows the picture in a cell as well as a read of the
// picture would: it has the picture's proportions (no bars), upright or turned, and is at least
// as large as the picture fitted into the cell.
bool EmbeddedThumbnailSuffices(const XpPixmapBase& thumbnail,
                               const XpPointTemplate<int32_t>& picture, const XpPoint& cell) {
    // The 1.0 keeps a small picture from being enlarged. A 4000 x 3000 picture in a 160 x 160 cell
    // gives min(1, 0.04, 0.053) = 0.04, so 160 x 120 pixels are needed; the 1e-9 below keeps
    // rounding noise from lifting an exact 160 to 161.
    const double scale = std::min(
        {1.0, static_cast<double>(cell.x) / picture.x, static_cast<double>(cell.y) / picture.y});
    const int64_t neededWidth = static_cast<int64_t>(std::ceil(picture.x * scale - 1e-9));
    const int64_t neededHeight = static_cast<int64_t>(std::ceil(picture.y * scale - 1e-9));
    // The second round swaps the thumbnail's sides, for a thumbnail stored turned by a quarter
    // against the picture's size.
    for (const bool turned : {false, true}) {
        const int64_t width = turned ? thumbnail.GetHeight() : thumbnail.GetWidth();
        const int64_t height = turned ? thumbnail.GetWidth() : thumbnail.GetHeight();
        // The same proportions, within about a pixel of the thumbnail.
        const int64_t skew = width * picture.y - height * picture.x;
        // The cross product is zero for equal proportions: 160 x 120 against 4000 x 3000 gives
        // 480000 - 480000. Against 6000 x 4000 it gives 640000 - 720000, far beyond the allowed
        // 6000, so a thumbnail with bars is refused. The products are 64-bit because they outgrow
        // an int for large pictures.
        if (std::llabs(skew) <= std::max(picture.x, picture.y) && width >= neededWidth &&
            height >= neededHeight) {
            return true;
        }
    }
    return false;
}

// Null for a null object and for one that is not a contents object, since the cast gives null for
// both. The pointer is borrowed and lives no longer than its owner keeps it.
BbContents* ContentsOf(const BbUIObject* object) {
    const auto* contents = dynamic_cast<const BbUIObjectContents*>(object);
    return contents != nullptr ? contents->GetContentsPointer() : nullptr;
}

// `out` becomes the contents of the visible contents objects of the layer that are `wanted`.
void CollectVisibleContents(XpSharedPtr<BbUIObjectComposite> layer, BbContentsVector& out,
                            bool (*wanted)(const BbUIObjectContents& object)) {
    out.clear();
    if (!layer) {
        return;
    }
    if (BbUIRowTable* table = BbUIRowTable::Of(layer)) {
        // A row without an object has no scenes: its own flag says it.
        for (uint32_t i = 0; i < table->GetRowCount(); ++i) {
            const auto* object = dynamic_cast<const BbUIObjectContents*>(table->GetObjectAt(i));
            if (object != nullptr) {
                if (object->IsVisible() && wanted(*object)) {
                    out.push_back(object->GetContents());
                }
            } else if ((table->GetRow(i).flags & (BbUIFlag::kFilteredOut | BbUIFlag::kSelected)) ==
                       BbUIFlag::kSelected) {
                // The mask tests two flags at once: the result equals kSelected only when the row
                // is selected and not filtered out. `wanted` is not asked, as it needs an object.
                out.push_back(table->GetRow(i).contents);
            }
        }
        return;
    }
    for (const XpSharedPtr<BbUIObject>& child : layer->GetChildVector()) {
        const auto* object = dynamic_cast<const BbUIObjectContents*>(child.get());
        if (object != nullptr && object->IsVisible() && wanted(*object)) {
            out.push_back(object->GetContents());
        }
    }
}

// The view's rectangle moved to the origin. Object rectangles are compared with this one, so they
// count from the view's corner, not from the scrolled position; without an arranger the result is
// a default rectangle.
XpRect ViewSizeRect(const BbUIArranger* arranger) {
    if (arranger == nullptr) {
        return XpRect();
    }
    const XpRect& v = arranger->GetViewRectRef();
    return XpRect(0, 0, v.GetWidth(), v.GetHeight());
}

// The reads of one side (on screen or off screen) in queueing order.
struct ReadLists {
    std::vector<XpSharedPtr<BbContents>> thumbnails;
    // A movie travels with the list of its wanted scenes, because one request covers them
    // together.
    std::vector<std::pair<XpSharedPtr<BbContents>, XpSharedPtr<BbContentsVideoThumbnailVector>>>
        scenes;
    std::vector<XpSharedPtr<BbContents>> fine;
    std::vector<XpSharedPtr<BbContents>> large;
    bool Empty() const {
        return thumbnails.empty() && scenes.empty() && fine.empty() && large.empty();
    }
};

// A scene still to be read: no pixmap, and its reading neither started nor failed.
bool SceneWanted(BbContentsVideoThumbnail& scene) {
    return !scene.GetPixmap() && scene.GetPixmapState() == 0;
}

// Empty lists are dropped here, so Empty() stays true when no scene is wanted, and the grouping
// loop may close a group before it has met its first movie.
void AddScenes(ReadLists& side, const XpSharedPtr<BbContents>& movie,
               const XpSharedPtr<BbContentsVideoThumbnailVector>& scenes) {
    if (scenes && !scenes->empty()) {
        side.scenes.emplace_back(movie, scenes);
    }
}

}  // namespace

// The layers start as empty composites, so they can be filled without a SetLayer first.
BbUIStyle::BbUIStyle() {
    for (XpSharedPtr<BbUIObjectComposite>& layer : layers_) {
        layer = XpMakeShared<BbUIObjectComposite>();
    }
}

BbUIStyle::~BbUIStyle() = default;

// Makes the next ApplyFilter run its pass even if the filter itself has not changed. Before the
// style is ready the call has no effect and leaves no request behind.
void BbUIStyle::PrepareArrange(bool resetAllFlags) {
    XpSingleLock lock(&lock_);
    if (!IsReady()) {
        return;
    }
    if (arranger_ != nullptr) {
        arranger_->Prepare(resetAllFlags);
    }
    refilter_ = true;
}

void BbUIStyle::Deactivate() {}

// The ready flag falls first, so methods that test it stop at once, and then the layers are let
// go. Someone still holding a pointer from a layer getter keeps that layer alive. Afterwards the
// layers are null, not empty, until SetLayer supplies new ones.
void BbUIStyle::Reset() {
    XpSingleLock lock(&lock_);
    SetReady(false);
    for (int32_t index : {1, 0, 3, 2, 4}) {
        layers_[index] = XpSharedPtr<BbUIObjectComposite>();
    }
}

// Reads an atomic without the lock. A method that relies on the answer for its whole run tests it
// after taking the lock, as Reset changes it under the same lock.
bool BbUIStyle::IsReady() const {
    return ready_.load();
}

// Moves selection, drawn position and opacity from a replaced layer to the new one, matching by
// content id instead of by pointer or index, so reordered contents keep their state and new
// contents keep their defaults. Old state is gathered into a map first, then each new child or row
// looks itself up.
void BbUIStyle::InheritState(const XpSharedPtr<BbUIObjectComposite>& oldLayer1) {
    XpSingleLock lock(&lock_);
    const XpSharedPtr<BbUIObjectComposite> layer1 = layers_[1];
    if (!layer1 || !oldLayer1) {
        return;
    }
    // The last old object or row of each content id; a row without an object gives only its
    // selection (the new object is settled where it is laid out).
    struct Old {
        // Borrowed from oldLayer1, which the caller holds for the length of this call.
        BbUIObject* object = nullptr;
        bool selected = false;
    };
    // If an id occurs twice in the old layer, the later entry overwrites the earlier one, and new
    // children with that id all receive the later state.
    std::map<int32_t, Old> old;
    const BbUIObjectVector& oldChildren = oldLayer1->GetChildVector();
    const BbUIRowTable* oldRows = BbUIRowTable::Of(oldLayer1);
    for (size_t i = 0; i < oldChildren.size(); ++i) {
        BbUIObject* child = oldChildren[i].get();
        BbContents* contents = ContentsOf(child);
        if (child == nullptr && oldRows != nullptr) {
            const BbUIRow& row = oldRows->GetRow(static_cast<uint32_t>(i));
            if (row.contents) {
                old[row.contents->GetContentId()] =
                    Old{nullptr, (row.flags & BbUIFlag::kSelected) != 0};
            }
        } else if (contents != nullptr) {
            old[contents->GetContentId()] = Old{child, child->IsSelected()};
        }
    }
    BbUIRowTable* rows = BbUIRowTable::Of(layer1);
    const BbUIObjectVector& children = layer1->GetChildVector();
    for (size_t i = 0; i < children.size(); ++i) {
        BbUIObject* child = children[i].get();
        // The contents come from the object if there is one, otherwise from the row at the same
        // index: the child vector and the row table run in parallel.
        BbContents* contents = child != nullptr ? ContentsOf(child)
                               : rows != nullptr
                                   ? rows->GetContentsPointer(static_cast<uint32_t>(i))
                                   : nullptr;
        if (contents == nullptr) {
            continue;
        }
        const auto found = old.find(contents->GetContentId());
        if (found == old.end()) {
            continue;
        }
        // An object is made only where the old layer had one too, because a row can hold the
        // selection but no draw rectangle or opacity. Rows that were never drawn stay without
        // objects, which keeps long lists cheap.
        if (child == nullptr && found->second.object != nullptr) {
            // The old object was drawn somewhere: the new one starts there.
            child = GetRowObject(static_cast<uint32_t>(i)).get();
        }
        // The table cannot be null here: the contents of a child without an object were read from
        // it. The flag is either set or cleared, so a selection the new row already had does not
        // survive.
        if (child == nullptr) {
            (void)rows->ModifyFlags(static_cast<uint32_t>(i),
                                    found->second.selected ? BbUIFlag::kSelected : 0,
                                    found->second.selected ? 0 : BbUIFlag::kSelected, 0);
            continue;
        }
        // Without an old object there is no drawn position to carry on, so the new one keeps its
        // own and takes over just the selection.
        if (found->second.object != nullptr) {
            child->SetDrawRect(found->second.object->GetDrawRect());
            child->SetDrawOpacity(found->second.object->GetDrawOpacity());
        }
        child->SetSelected(found->second.selected);
    }
    // Both hooks run after the last child is settled, still under the lock, so they see the
    // complete inherited selection.
    OnStateInherited();
    RefreshMetaSelection();
}

int32_t BbUIStyle::GetArrangeType() const {
    return arranger_ != nullptr ? arranger_->GetArrangeType() : 0;
}

// The order matters: filter flags are set before the arranger runs, and the visible objects are
// gathered after it, since that step reads the new rectangles. The result is the filter's own
// dirty state, not whether the layout changed: a pass forced by PrepareArrange alone gives false.
bool BbUIStyle::Arrange(const XpRect& view, const XpRect& layout, XpRect& content, XpRect& scroll,
                        BbUIExtraInfo* extra) {
    XpSingleLock lock(&lock_);
    if (!IsReady()) {
        return false;
    }
    const bool result = ApplyFilter();
    if (arranger_ != nullptr) {
        (void)arranger_->Arrange(view, layout, content, scroll, extra);
    }
    UpdateVisible();
    return result;
}

// False also means there was nothing to do: the same rectangle again, a locked view rectangle, no
// arranger, or a style that is not ready. UpdateVisible is not called here, so gathering the
// objects for the new position is a separate step.
bool BbUIStyle::SetViewRect(const XpRect& rect) {
    XpSingleLock lock(&lock_);
    if (!IsReady() || arranger_ == nullptr || rect == arranger_->GetViewRectRef() ||
        IsViewRectLocked()) {
        return false;
    }
    return arranger_->SetViewRect(rect);
}

bool BbUIStyle::Tick(int32_t frame) {
    XpSingleLock lock(&lock_);
    if (!IsReady() || arranger_ == nullptr) {
        return false;
    }
    return arranger_->Tick(frame);
}

// Gives the same value through `out` and as the result. It is (0, 0) for an object wholly inside
// the client area.
XpPoint BbUIStyle::GetScrollDelta(XpPoint& out, BbUIObject* object) {
    XpSingleLock lock(&lock_);
    out = XpPoint(0, 0);
    if (!IsReady() || arranger_ == nullptr || object == nullptr) {
        return out;
    }
    XpRect area;
    (void)arranger_->GetClientArea(area);
    XpRect inside;
    (void)inside.Intersect(object->GetRect(), area);
    // The part inside equals the object's rectangle only if nothing sticks out. In an area 600
    // high, an object from 550 to 650 is cut to 550 to 600, differs, and so the arranger is asked
    // how far to scroll.
    if (inside == object->GetRect()) {
        return out;
    }
    return arranger_->GetScrollDelta(out, object);
}

// Returns a reference, so the value for a missing arranger is a static that outlives the call. No
// lock is taken here; the reference follows the arranger's later changes and must not outlive it.
const XpRect& BbUIStyle::GetViewRect() const {
    static const XpRect kNone;
    return arranger_ != nullptr ? arranger_->GetViewRectRef() : kNone;
}

// One walk over layer 0 gives two answers: the rectangle state is stored atomically for later
// calls, and the overall state is returned to tell the caller whether to go on stepping.
bool BbUIStyle::StepAnimation() {
    XpSingleLock lock(&lock_);
    if (!IsReady() || !layers_[0]) {
        return false;
    }
    BbUIMoveVisitor visitor;
    layers_[0]->Accept(visitor);
    rectMoving_.store(visitor.IsRectMoving());
    return visitor.IsMoving();
}

void BbUIStyle::DrawArranger(BbUIScreen* target) {
    XpSingleLock lock(&lock_);
    if (!IsReady() || arranger_ == nullptr) {
        return;
    }
    arranger_->Draw(target, ViewSizeRect(arranger_), !IsRectMoving());
}

// The spec is copied, so the caller's object may go afterwards. Null leaves the old spec in place,
// and the second argument is ignored. Nothing is sorted here.
void BbUIStyle::SetSortSpec(const BbSortSpec* sort, const BbSortSpec*) {
    XpSingleLock lock(&lock_);
    if (sort != nullptr) {
        sortSpec_ = *sort;
    }
}

double BbUIStyle::GetZoom() const {
    return zoom_.load();
}

// Only the number is stored, atomically and without the lock; no layout follows from this call.
void BbUIStyle::SetZoom(double zoom) {
    zoom_.store(zoom);
}

// The lock covers just the copying of the pointer. The caller's copy keeps the layer alive even if
// it is replaced, but the children can still change once the lock is released. The other layer
// getters work the same way.
XpSharedPtr<BbUIObjectComposite> BbUIStyle::GetLayer0() const {
    XpSingleLock lock(&lock_);
    return layers_[0];
}

XpSharedPtr<BbUIObjectComposite> BbUIStyle::GetLayer1() const {
    XpSingleLock lock(&lock_);
    return layers_[1];
}

XpSharedPtr<BbUIObjectComposite> BbUIStyle::GetLayer2() const {
    XpSingleLock lock(&lock_);
    return layers_[2];
}

XpSharedPtr<BbUIObjectComposite> BbUIStyle::GetLayer3() const {
    XpSingleLock lock(&lock_);
    return layers_[3];
}

XpSharedPtr<BbUIObjectComposite> BbUIStyle::GetLayer4() const {
    XpSingleLock lock(&lock_);
    return layers_[4];
}

// An index outside 0 to 4 is ignored, and null is accepted. The new layer is not filtered or laid
// out here, and no filter pass is requested: if the filter is not dirty, PrepareArrange must come
// before Arrange for the new objects to be filtered.
void BbUIStyle::SetLayer(int32_t index, const XpSharedPtr<BbUIObjectComposite>& layer) {
    XpSingleLock lock(&lock_);
    if (index >= 0 && index < 5) {
        layers_[index] = layer;
    }
}

void BbUIStyle::AddContentsList(const BbContentsVector&, int32_t) {}

void BbUIStyle::AddContents(XpSharedPtr<BbContents>, int32_t) {}

bool BbUIStyle::RemoveContents(XpSharedPtr<BbContents>) {
    return false;
}

void BbUIStyle::UpdateContentsList(const BbContentsVector&) {}

void BbUIStyle::UpdateContents(XpSharedPtr<BbContents>) {}

// Both steps use one area and one hold of the lock, so the reads are chosen from exactly the
// objects just gathered into layer 3.
void BbUIStyle::UpdateVisible() {
    XpSingleLock lock(&lock_);
    const XpRect area = ViewSizeRect(arranger_);
    CollectVisible(area);
    RequestVisibleImages(area);
}

// Appends to `out` without clearing it, and returns the index of the first match for `find` within
// `out`, or -1. With three entries already there and `find` as the second contents added, the
// result is 4.
int32_t BbUIStyle::GetContentsList(BbContentsVector& out, int32_t, bool includeFilteredOut,
                                   const BbContents* find) {
    XpSingleLock lock(&lock_);
    int32_t found = -1;
    const XpSharedPtr<BbUIObjectComposite> layer1 = layers_[1];
    if (!layer1) {
        return found;
    }
    // Rows are listed straight from the table, so no objects are made just to name their contents.
    if (BbUIRowTable* table = BbUIRowTable::Of(layer1)) {
        for (uint32_t i = 0; i < table->GetRowCount(); ++i) {
            if (!includeFilteredOut && !table->IsRowVisible(i)) {
                continue;
            }
            const XpSharedPtr<BbContents>& contents = table->GetRow(i).contents;
            if (find != nullptr && found < 0 && contents.get() == find) {
                found = static_cast<int32_t>(out.size());
            }
            out.push_back(contents);
        }
        return found;
    }
    for (const XpSharedPtr<BbUIObject>& child : layer1->GetChildVector()) {
        if (!child || (!includeFilteredOut && !child->IsVisible())) {
            continue;
        }
        const auto* object = dynamic_cast<const BbUIObjectContents*>(child.get());
        if (object == nullptr) {
            continue;
        }
        if (find != nullptr && found < 0 && object->GetContentsPointer() == find) {
            found = static_cast<int32_t>(out.size());
        }
        out.push_back(object->GetContents());
    }
    return found;
}

// With filtered-out contents included this is the plain child count, whatever kind the children
// are. GetContentsList leaves out children that are not contents objects, so the two need not
// agree for a mixed layer.
int32_t BbUIStyle::CountContents(int32_t, bool includeFilteredOut) {
    XpSingleLock lock(&lock_);
    const XpSharedPtr<BbUIObjectComposite> layer1 = layers_[1];
    if (!layer1) {
        return 0;
    }
    if (includeFilteredOut) {
        return static_cast<int32_t>(layer1->GetChildCount());
    }
    if (const BbUIRowTable* table = BbUIRowTable::Of(layer1)) {
        int32_t shown = 0;
        for (uint32_t i = 0; i < table->GetRowCount(); ++i) {
            shown += table->IsRowVisible(i) ? 1 : 0;
        }
        return shown;
    }
    const BbUIObjectVector& children = layer1->GetChildVector();
    return static_cast<int32_t>(std::count_if(
        children.begin(), children.end(),
        [](const XpSharedPtr<BbUIObject>& child) { return child && child->IsVisible(); }));
}

// Stops at the first visible row or child, which makes it cheaper than comparing CountContents
// with zero.
bool BbUIStyle::HasVisibleContents(int32_t) {
    XpSingleLock lock(&lock_);
    const XpSharedPtr<BbUIObjectComposite> layer1 = layers_[1];
    if (!layer1) {
        return false;
    }
    if (const BbUIRowTable* table = BbUIRowTable::Of(layer1)) {
        for (uint32_t i = 0; i < table->GetRowCount(); ++i) {
            if (table->IsRowVisible(i)) {
                return true;
            }
        }
        return false;
    }
    const BbUIObjectVector& children = layer1->GetChildVector();
    return std::any_of(children.begin(), children.end(), [](const XpSharedPtr<BbUIObject>& child) {
        return child && child->IsVisible();
    });
}

// Applies one mode to the visible rows, objects and scenes, and deselects the hidden ones in every
// mode. Select all and invert therefore cannot leave something selected that the user does not
// see.
void BbUIStyle::SelectAll(int32_t mode) {
    XpSingleLock lock(&lock_);
    const XpSharedPtr<BbUIObjectComposite> layer1 = layers_[1];
    if (!layer1) {
        return;
    }
    // At most one of the three masks is non-zero. For an unknown mode all are zero, so visible
    // items keep their state while hidden ones are still deselected.
    const uint32_t set = mode == BbUISelectMode::kSelect ? BbUIFlag::kSelected : 0;
    const uint32_t clear = mode == BbUISelectMode::kClear ? BbUIFlag::kSelected : 0;
    const uint32_t toggle = mode == BbUISelectMode::kInvert ? BbUIFlag::kSelected : 0;
    BbUIRowTable* table = BbUIRowTable::Of(layer1);
    const BbUIObjectVector& children = layer1->GetChildVector();
    for (size_t at = 0; at < children.size(); ++at) {
        const XpSharedPtr<BbUIObject>& child = children[at];
        // A null child is a row whose object was not made yet; its flags live in the table and are
        // changed there, without making the object.
        if (!child) {
            if (table != nullptr) {
                const auto i = static_cast<uint32_t>(at);
                if (table->IsRowVisible(i)) {
                    (void)table->ModifyFlags(i, set, clear, toggle);
                } else {
                    (void)table->ModifyFlags(i, 0, BbUIFlag::kSelected, 0);
                }
            }
            continue;
        }
        // Null for objects without scenes, which then have just their own flag changed.
        auto* withMetas = dynamic_cast<BbUIObjectContentsWithMetas*>(child.get());
        if (child->IsVisible()) {
            child->ModifyFlags(set, clear, toggle);
            if (withMetas != nullptr) {
                for (uint32_t i = 0; i < withMetas->GetMetaCount(); ++i) {
                    BbUIObjectContentsMeta* meta = withMetas->GetMetaPtr(i);
                    if (meta == nullptr) {
                        continue;
                    }
                    // Scenes are filtered one by one, so a visible movie may have hidden scenes.
                    // With invert, a selected hidden scene ends deselected, like a selected
                    // visible one.
                    if (meta->IsVisible()) {
                        meta->ModifyFlags(set, clear, toggle);
                    } else {
                        meta->SetSelected(false);
                    }
                }
            }
        } else {
            // A hidden movie takes its scenes with it: they are deselected without looking at
            // their own visibility.
            child->SetSelected(false);
            if (withMetas != nullptr) {
                for (uint32_t i = 0; i < withMetas->GetMetaCount(); ++i) {
                    if (BbUIObjectContentsMeta* meta = withMetas->GetMetaPtr(i)) {
                        meta->SetSelected(false);
                    }
                }
            }
        }
    }
}

BbUIObject* BbUIStyle::FindObjectForLocation(const XpStringT&) {
    return nullptr;
}

BbUIObject* BbUIStyle::SelectNeighbour(int32_t) {
    return nullptr;
}

BbUIObject* BbUIStyle::SelectByIndex(uint32_t) {
    return nullptr;
}

// Gives the object of a row, making it on first demand. A layer without a row table hands out its
// existing child; an index past the last row gives null. The lock is held from the test to the
// making, so two callers cannot both make one.
XpSharedPtr<BbUIObject> BbUIStyle::GetRowObject(uint32_t index) {
    XpSingleLock lock(&lock_);
    const XpSharedPtr<BbUIObjectComposite> layer1 = layers_[1];
    BbUIRowTable* table = BbUIRowTable::Of(layer1);
    if (table == nullptr) {
        return layer1 ? layer1->GetChild(index) : XpSharedPtr<BbUIObject>();
    }
    if (index >= table->GetRowCount()) {
        return XpSharedPtr<BbUIObject>();
    }
    // An existing object is returned as it is, without running the hook a second time.
    if (table->GetObjectAt(index) != nullptr) {
        return table->GetChild(index);
    }
    // The new object is made with the current scroll position of the view, its left and top.
    const XpRect& v = GetViewRect();
    XpSharedPtr<BbUIObject> object = table->MakeObject(index, XpPoint(v.left, v.top));
    if (object) {
        // The hook sees the object before any caller does, still under the lock, so it can
        // complete it first.
        OnRowObjectMade(index, object);
    }
    return object;
}

void BbUIStyle::OnRowObjectMade(uint32_t, const XpSharedPtr<BbUIObject>&) {}

// `out` is emptied first, and the result tells whether it holds anything. Selected contents that
// are filtered out are not included.
bool BbUIStyle::GetSelectedContents(BbContentsVector& out) {
    XpSingleLock lock(&lock_);
    CollectVisibleContents(layers_[1], out,
                           [](const BbUIObjectContents& object) { return object.IsSelected(); });
    return !out.empty();
}

// Also takes a movie that is not selected itself but has a selected scene. A row without an object
// has no scenes, so its own flag decides.
bool BbUIStyle::GetSelectedContentsOrScenes(BbContentsVector& out) {
    XpSingleLock lock(&lock_);
    CollectVisibleContents(layers_[1], out, &IsSelectedOrHasSelectedScene);
    return !out.empty();
}

// The callback runs once per shown contents, in child order, with the lock held. It must not wait
// for another thread that needs this style, and must not change layer 1, whose child vector is
// being walked.
void BbUIStyle::VisitShownContents(const ShownContentsVisit& visit) {
    XpSingleLock lock(&lock_);
    const XpSharedPtr<BbUIObjectComposite> layer1 = layers_[1];
    if (!layer1) {
        return;
    }
    const BbUIRowTable* table = BbUIRowTable::Of(layer1);
    const BbUIObjectVector& children = layer1->GetChildVector();
    for (size_t i = 0; i < children.size(); ++i) {
        const XpSharedPtr<BbUIObject>& child = children[i];
        if (!child && table != nullptr) {
            const BbUIRow& row = table->GetRow(static_cast<uint32_t>(i));
            if ((row.flags & BbUIFlag::kFilteredOut) == 0) {
                // Without an object there is nothing to hand to HoldsAsSelected, so the row's flag
                // is the answer.
                visit(row.contents, (row.flags & BbUIFlag::kSelected) != 0);
            }
            continue;
        }
        const BbUIObjectContents* object = child ? child->AsContents() : nullptr;
        if (object != nullptr && object->IsVisible()) {
            visit(object->GetContentsRef(), HoldsAsSelected(*object));
        }
    }
}

bool BbUIStyle::HoldsAsSelected(const BbUIObjectContents& object) const {
    return object.IsSelected();
}

bool BbUIStyle::IsSelectedOrHasSelectedScene(const BbUIObjectContents& object) {
    return object.IsSelected() || object.HasSelectedMeta();
}

void BbUIStyle::RefreshLayer1MetaSelection() {
    XpSingleLock lock(&lock_);
    if (const XpSharedPtr<BbUIObjectComposite> layer1 = layers_[1]) {
        for (const XpSharedPtr<BbUIObject>& child : layer1->GetChildVector()) {
            auto* movie = dynamic_cast<BbUIObjectContentsWithMetas*>(child.get());
            // Filtered-out movies are skipped and keep the scene selection state they had.
            if (movie != nullptr && movie->IsVisible()) {
                (void)movie->UpdateMetaSelection();
            }
        }
    }
}

// Null contents, or contents without a scene list, give an object with no scenes, never null. The
// scenes are added in the order of the list, and each shares the movie's contents. The object is
// not put into a layer here.
XpSharedPtr<BbUIObjectContentsWithMetas> BbUIStyle::CreateObjectWithScenes(
    const XpSharedPtr<BbContents>& contents) {
    auto object = XpMakeShared<BbUIObjectContentsWithMetas>(contents);
    if (contents) {
        if (const XpSharedPtr<BbContentsVideoThumbnailVector> scenes =
                contents->GetVideoThumbnails()) {
            object->ReserveMetas(static_cast<uint32_t>(scenes->size()));
            for (const XpSharedPtr<BbContentsVideoThumbnail>& scene : *scenes) {
                object->AddMeta(XpMakeShared<BbUIObjectContentsMeta>(contents, scene));
            }
        }
    }
    return object;
}

// Reads the direct children of layer 4, unlike GetSelectedContents, which reads layer 1. Rows
// without an object have nothing to return and do not appear.
bool BbUIStyle::GetSelectedObjects(BbUIObjectVector& out) {
    XpSingleLock lock(&lock_);
    out.clear();
    if (const XpSharedPtr<BbUIObjectComposite> layer4 = layers_[4]) {
        for (const XpSharedPtr<BbUIObject>& child : layer4->GetChildVector()) {
            if (child && child->IsSelected() && child->IsVisible()) {
                out.push_back(child);
            }
        }
    }
    return !out.empty();
}

// Picks the one read that brings the contents closest to what the cell needs. Without a thumbnail
// a plain thumbnail comes first; once it is there, later calls ask for a finer or larger image.
// The answer thus changes as reads finish, and kNone ends the chain.
BbUIStyle::ReadKind BbUIStyle::NeededRead(BbContents& contents, const XpPoint& itemSize) {
    // One edge above the minimum is enough to make the cell large.
    const bool large = itemSize.x > kBbUIMinimumItemEdge || itemSize.y > kBbUIMinimumItemEdge;
    if (const XpSharedPtr<XpPixmapBase> thumbnail = contents.GetThumbnail()) {
        // The thumbnail was not decoded from the picture itself. A large cell goes straight to the
        // large read, without a fine thumbnail in between.
        if (!contents.IsThumbnailDecoded()) {
            if (large) {
                return ReadKind::kLarge;
            }
            // A camera's embedded thumbnail mostly covers a small cell: decoding the picture
            // again would give the same pixels.
            XpPointTemplate<int32_t> picture;
            // If the picture's size is not known, the thumbnail cannot be judged and the fine read
            // is chosen.
            return contents.GetImageSize(&picture) &&
                           EmbeddedThumbnailSuffices(*thumbnail, picture, itemSize)
                       ? ReadKind::kNone
                       : ReadKind::kFine;
        }
        if (large) {
            const XpSharedPtr<XpPixmapBase> fine = contents.GetFineThumbnail();
            // The fine thumbnail must match the cell exactly in both directions, so after a change
            // of the item size one made for the old size counts as missing.
            if (!fine || fine->GetWidth() != itemSize.x || fine->GetHeight() != itemSize.y) {
                return ReadKind::kLarge;
            }
        }
        return ReadKind::kNone;
    }
    // These two states stop further requests for contents that have no thumbnail; without this
    // test each update of the visible objects would ask again.
    const int32_t state = contents.GetThumbnailState();
    return state == -1 || state == -2 ? ReadKind::kNone : ReadKind::kThumbnail;
}

// Returns the arranger's item size and passes it on to the pixmap keeper. If either edge is below
// the minimum, both are replaced, so the result is never smaller than the minimum in one
// direction.
XpPoint BbUIStyle::UpdateItemSize() {
    XpPoint size(kBbUIMinimumItemEdge, kBbUIMinimumItemEdge);
    if (arranger_ != nullptr) {
        size = arranger_->GetItemSize();
        if (size.x < kBbUIMinimumItemEdge || size.y < kBbUIMinimumItemEdge) {
            size = XpPoint(kBbUIMinimumItemEdge, kBbUIMinimumItemEdge);
        }
    }
    BbCore* core = BbGetCore();
    if (core == nullptr) {
        return size;
    }
    const XpSharedPtr<BbPixmapKeeper> keeper = core->GetPixmapKeeper();
    // The scheduler is paused only for a real change, since this runs on every update of the
    // visible objects. Callers here ask for the size before their own Pause, so the two pauses do
    // not nest.
    if (keeper && keeper->GetDisplaySize() != size) {
        core->GetCommandScheduler().Pause(false);
        keeper->SetDisplaySize(size);
        core->GetCommandScheduler().Resume();
    }
    return size;
}

// Takes no lock and does not check that the object belongs to a layer. The base is held weakly:
// once the object is gone it reads as null.
XpSharedPtr<BbUIObject> BbUIStyle::SetSelectionBase(const XpSharedPtr<BbUIObject>& object) {
    selectionBase_ = object;
    return object;
}

// Turns a bare pointer into the shared one by looking for it in layer 4. The pointer is compared,
// not followed. Null clears the base; an object that is not found leaves the old base, and null is
// returned in both cases.
XpSharedPtr<BbUIObject> BbUIStyle::SetSelectionBaseByPointer(BbUIObject* object) {
    XpSingleLock lock(&lock_);
    if (object == nullptr) {
        selectionBase_ = XpSharedPtr<BbUIObject>();
        return XpSharedPtr<BbUIObject>();
    }
    XpSharedPtr<BbUIObject> found = FindObject(layers_[4], object);
    if (found) {
        selectionBase_ = found;
    }
    return found;
}

// One negative coordinate is enough to mean no point: (-1, 20) is stored as (-1, -1), the single
// value GetFocusPoint tests for.
void BbUIStyle::SetFocusPoint(const XpPoint& point) {
    XpSingleLock lock(&lock_);
    focusPoint_ = point.x < 0 || point.y < 0 ? XpPoint(-1, -1) : point;
}

// The point counts from the focused object's corner. (-1, -1) means that no object has the focus
// or that it no longer exists.
XpPoint BbUIStyle::GetFocusPoint() {
    XpSingleLock lock(&lock_);
    const XpSharedPtr<BbUIObject> focus = focus_.Lock();
    if (!focus) {
        return XpPoint(-1, -1);
    }
    XpRect r = focus->GetRect();
    // The stored point is used only while it lies within the object's present size. A point at x =
    // 150 holds for a width of 160, but is passed over once the object has shrunk to 100.
    if (focusPoint_ != XpPoint(-1, -1) && focusPoint_.x < r.GetWidth() &&
        focusPoint_.y < r.GetHeight()) {
        return focusPoint_;
    }
    if (IsReady()) {
        XpRect visible;
        if (visible.Intersect(r, ViewSizeRect(arranger_))) {
            r = visible;
        }
    }
    return XpPoint(r.GetWidth() / 2, r.GetHeight() / 2);
}

// Searches depth first and returns the owner's shared pointer. Null children never match, because
// a null `object` was turned away before the loop. The recursion takes the lock again on each
// level.
XpSharedPtr<BbUIObject> BbUIStyle::FindObject(const XpSharedPtr<BbUIObjectComposite>& composite,
                                              const BbUIObject* object) {
    XpSingleLock lock(&lock_);
    if (!composite || object == nullptr) {
        return XpSharedPtr<BbUIObject>();
    }
    for (const XpSharedPtr<BbUIObject>& child : composite->GetChildVector()) {
        if (child.get() == object) {
            return child;
        }
        // The conversion gives null for a child that is not a composite, or is null, so only real
        // composites are entered.
        const XpSharedPtr<BbUIObjectComposite> inner(child);
        if (inner) {
            XpSharedPtr<BbUIObject> found = FindObject(inner, object);
            if (found) {
                return found;
            }
        }
    }
    return XpSharedPtr<BbUIObject>();
}

int32_t BbUIStyle::FilterViewMode(int32_t mode) const {
    return arranger_ != nullptr ? arranger_->FilterViewMode(mode) : mode;
}

// Null and not found differ: null goes on to SetFocusObject and drops the focus, while an object
// missing from layer 4 returns null and leaves the focus as it was.
XpSharedPtr<BbUIObject> BbUIStyle::SetFocusObjectByPointer(BbUIObject* object, bool clearAll) {
    XpSingleLock lock(&lock_);
    XpSharedPtr<BbUIObject> found;
    if (object != nullptr) {
        found = FindObject(layers_[4], object);
        if (!found) {
            return XpSharedPtr<BbUIObject>();
        }
    }
    return SetFocusObject(found, clearAll);
}

// Moves the focus and, where needed, the selection base. The stored point belongs to the old
// object's corner, so it is dropped on every call, even if the same object is focused again.
XpSharedPtr<BbUIObject> BbUIStyle::SetFocusObject(XpSharedPtr<BbUIObject> object, bool clearAll) {
    XpSingleLock lock(&lock_);
    focusPoint_ = XpPoint(-1, -1);
    // Takes the flag from all direct children of layer 4, not just from the remembered object, and
    // forgets the base, so that the new object becomes the base below.
    if (clearAll) {
        if (const XpSharedPtr<BbUIObjectComposite> layer4 = layers_[4]) {
            for (const XpSharedPtr<BbUIObject>& child : layer4->GetChildVector()) {
                if (child) {
                    child->ModifyFlags(0, BbUIFlag::kFocused, 0);
                }
            }
        }
        focus_ = XpSharedPtr<BbUIObject>();
        selectionBase_ = XpSharedPtr<BbUIObject>();
    }
    if (!object) {
        focus_ = XpSharedPtr<BbUIObject>();
        selectionBase_ = XpSharedPtr<BbUIObject>();
        return XpSharedPtr<BbUIObject>();
    }
    // A base that is still alive stays: moving the focus without clearAll keeps the start of a
    // range selection where it was.
    if (!selectionBase_.Lock()) {
        selectionBase_ = object;
    }
    // The old flag is cleared before the new one is set. If both are the same object it ends
    // focused; the other order would leave it without the flag.
    if (const XpSharedPtr<BbUIObject> previous = focus_.Lock()) {
        previous->ModifyFlags(0, BbUIFlag::kFocused, 0);
    }
    focus_ = object;
    object->ModifyFlags(BbUIFlag::kFocused, 0, 0);
    return object;
}

// Asks for the read one set of contents needs, provided layer 3 has an object showing it. True
// means such an object was found, even if it needs no read or there is no core to take the
// request.
bool BbUIStyle::RequestThumbnail(XpSharedPtr<BbContents> contents, int32_t param) {
    XpSingleLock lock(&lock_);
    if (!contents) {
        return false;
    }
    BbCore* core = BbGetCore();
    bool result = false;
    bool paused = false;
    if (const XpSharedPtr<BbUIObjectComposite> layer3 = layers_[3]) {
        XpPoint itemSize(kBbUIMinimumItemEdge, kBbUIMinimumItemEdge);
        if (arranger_ != nullptr) {
            // Fetched before the loop, as it may pause and resume the scheduler itself.
            itemSize = UpdateItemSize();
        }
        for (const XpSharedPtr<BbUIObject>& child : layer3->GetChildVector()) {
            // Compared by pointer, so another contents object with the same id does not count.
            if (ContentsOf(child.get()) != contents.get()) {
                continue;
            }
            // Paused on the first match and only once, so contents that are not in layer 3 do not
            // hold up the worker.
            if (core != nullptr && !paused) {
                core->GetCommandScheduler().Pause(false);
                paused = true;
            }
            int32_t kind = 0;
            switch (NeededRead(*contents, itemSize)) {
                case ReadKind::kThumbnail:
                    kind = kBbCmdReadThumbnail;
                    break;
                case ReadKind::kFine:
                    kind = kBbCmdReadFineThumbnail;
                    break;
                case ReadKind::kLarge:
                    kind = kBbCmdReadLargeImage;
                    break;
                case ReadKind::kNone:
                    break;
            }
            if (kind != 0 && core != nullptr) {
                (void)core->RequestImageRead(contents, kind, true, param != 0);
            }
            result = true;
        }
    }
    if (core != nullptr) {
        core->GetCommandQueue().RemoveReadCommandsIf(kBbCmdReadThumbnail);
        // Resumes only what this call paused; the flag keeps Pause and Resume paired when no
        // object matched.
        if (paused) {
            core->GetCommandScheduler().Resume();
        }
    }
    return result;
}

XpSharedPtr<BbUIObject> BbUIStyle::GetHeaderObject() {
    return XpSharedPtr<BbUIObject>();
}

void BbUIStyle::OnStateInherited() {}

void BbUIStyle::RefreshMetaSelection() {}

// Runs the filter over layer 1 if the filter changed or PrepareArrange asked for it. Without a
// filter the request stays pending until one is there. The result reports a changed filter only,
// so a pass run just on request returns false.
bool BbUIStyle::ApplyFilter() {
    const XpSharedPtr<IBbUIFilter> manager = filter_.Lock();
    if (!manager) {
        return false;
    }
    XpSingleLock lock(&lock_);
    // Read before the pass and kept, because it is also the result after it.
    const bool dirty = manager->IsDirty();
    if (!refilter_ && !dirty) {
        return false;
    }
    refilter_ = false;
    (void)manager->Apply(layers_[1].get());
    if (BbUIRowTable* table = BbUIRowTable::Of(layers_[1])) {
        // The rows without objects, by the same pass's expression.
        for (uint32_t i = 0; i < table->GetRowCount(); ++i) {
            // Rows with an object are left out, since the pass over the layer has dealt with their
            // objects.
            if (table->GetObjectAt(i) == nullptr) {
                const bool shown = manager->Shows(table->GetContentsPointer(i));
                (void)table->ModifyFlags(i, shown ? 0 : BbUIFlag::kFilteredOut,
                                         shown ? BbUIFlag::kFilteredOut : 0, 0);
            }
        }
    }
    return dirty;
}

// Finds the children in the area by halving the range and skipping halves whose bounding box
// misses it, so a long list is not tested child by child. It relies on the layout following child
// order: the box is built from the first and last child alone, and those between must lie within
// it. The left half goes first, so the target keeps the child order.
void BbUIStyle::ExamineRange(const BbUIObjectVector& children, int64_t lo, int64_t hi,
                             const XpRect& area, BbUIObjectComposite& target) const {
    const auto single = [&](int64_t i) {
        const XpSharedPtr<BbUIObject>& child = children[static_cast<size_t>(i)];
        // Fully transparent children are not gathered even when inside the area, so no images are
        // requested for them.
        if (child && child->GetOpacity() > 0 && XpRect::Intersects(child->GetRect(), area)) {
            target.AddChild(child);
        }
    };
    const auto box = [&](int64_t a, int64_t b) {
        const BbUIObject* first = children[static_cast<size_t>(a)].get();
        const BbUIObject* last = children[static_cast<size_t>(b)].get();
        if (first == nullptr || last == nullptr) {
            return true;  // no bounds to trust: look inside
        }
        const XpRect& f = first->GetRect();
        const XpRect& l = last->GetRect();
        // First (0, 0, 100, 100) and last (300, 200, 400, 300) give (0, 0, 401, 301). The extra
        // pixel makes the test err towards looking inside, where `single` decides by the child's
        // real rectangle.
        const XpRect span(std::min(f.left, l.left), std::min(f.top, l.top),
                          std::max(f.right, l.right) + 1, std::max(f.bottom, l.bottom) + 1);
        return XpRect::Intersects(span, area);
    };
    if (hi < lo) {
        return;
    }
    // One or two children are tested directly, which ends the recursion. Three or more split into
    // two smaller parts that are not empty: 0 to 2 becomes 0 to 1 and 2 to 2.
    if (hi - lo <= 1) {
        single(lo);
        if (hi != lo) {
            single(hi);
        }
        return;
    }
    const int64_t mid = (lo + hi) / 2;
    if (box(lo, mid)) {
        ExamineRange(children, lo, mid, area, target);
    }
    if (box(mid + 1, hi)) {
        ExamineRange(children, mid + 1, hi, area, target);
    }
}

// Fills layer 3 anew with pointers shared with layer 1. It is emptied even if layer 1 has nothing
// to offer, so no object of an earlier view stays in it.
void BbUIStyle::CollectVisible(const XpRect& area) {
    XpSingleLock lock(&lock_);
    const XpSharedPtr<BbUIObjectComposite> layer3 = layers_[3];
    if (!layer3) {
        return;
    }
    layer3->RemoveAll();
    const XpSharedPtr<BbUIObjectComposite> layer1 = layers_[1];
    if (layer1 && layer1->GetChildCount() > 0) {
        const BbUIObjectVector& children = layer1->GetChildVector();
        ExamineRange(children, 0, static_cast<int64_t>(children.size()) - 1, area, *layer3);
    }
}

// Sorts the objects of layer 3 by the read they need and by whether they touch the view, then
// replaces the queued reads with these lists. The sorting is done before the scheduler is paused,
// to keep the worker's pause short.
void BbUIStyle::RequestVisibleImages(const XpRect& area) {
    XpSingleLock lock(&lock_);
    const XpSharedPtr<BbUIObjectComposite> layer3 = layers_[3];
    if (!layer3) {
        return;
    }
    const XpPoint itemSize = UpdateItemSize();
    const XpRect screen = ViewSizeRect(arranger_);
    const BbUIObjectVector& children = layer3->GetChildVector();
    ReadLists on;
    ReadLists off;
    // The first child decides for the whole layer: it holds either scene objects or contents
    // objects. In the scene case, children of another kind are skipped.
    if (!children.empty() && dynamic_cast<BbUIObjectContentsMeta*>(children[0].get()) != nullptr) {
        // Scene objects, grouped by their movie.
        XpSharedPtr<BbContents> movie;
        XpSharedPtr<BbContentsVideoThumbnailVector> onScenes;
        XpSharedPtr<BbContentsVideoThumbnailVector> offScenes;
        // Ends a movie's group. The filled lists are now shared with the read lists, so new ones
        // must be made; going on with the old ones would add the next movie's scenes to this
        // movie's request.
        const auto close = [&] {
            AddScenes(on, movie, onScenes);
            AddScenes(off, movie, offScenes);
            onScenes = XpMakeShared<BbContentsVideoThumbnailVector>();
            offScenes = XpMakeShared<BbContentsVideoThumbnailVector>();
        };
        onScenes = XpMakeShared<BbContentsVideoThumbnailVector>();
        offScenes = XpMakeShared<BbContentsVideoThumbnailVector>();
        for (const XpSharedPtr<BbUIObject>& child : children) {
            auto* meta = dynamic_cast<BbUIObjectContentsMeta*>(child.get());
            if (meta == nullptr) {
                continue;
            }
            // Groups are runs of neighbouring scenes. A movie that turns up again after another
            // one gets a second group.
            if (meta->GetContentsPointer() != movie.get()) {
                close();
                movie = meta->GetContents();
            }
            const XpSharedPtr<BbContentsVideoThumbnail> scene = meta->GetVideoThumbnail();
            if (meta->GetOpacity() > 0 && scene && SceneWanted(*scene)) {
                (XpRect::Intersects(meta->GetRect(), screen) ? onScenes : offScenes)
                    ->push_back(scene);
            }
        }
        // The last group has no following movie to end it.
        close();
    } else {
        const bool withScenes =
            !children.empty() && dynamic_cast<BbUIObjectContentsWithMetas*>(children[0].get());
        for (const XpSharedPtr<BbUIObject>& child : children) {
            const auto* object = dynamic_cast<const BbUIObjectContents*>(child.get());
            if (object == nullptr || object->GetOpacity() <= 0 || !object->GetContentsPointer()) {
                continue;
            }
            const XpSharedPtr<BbContents> contents = object->GetContents();
            // An object that touches the view counts as on screen as a whole; the off side fills
            // only from objects gathered for a larger area.
            ReadLists& side = XpRect::Intersects(object->GetRect(), screen) ? on : off;
            switch (NeededRead(*contents, itemSize)) {
                case ReadKind::kThumbnail:
                    side.thumbnails.push_back(contents);
                    break;
                case ReadKind::kFine:
                    side.fine.push_back(contents);
                    break;
                case ReadKind::kLarge:
                    side.large.push_back(contents);
                    break;
                case ReadKind::kNone:
                    break;
            }
            const auto* withMetas = dynamic_cast<const BbUIObjectContentsWithMetas*>(object);
            if (!withScenes || withMetas == nullptr) {
                continue;
            }
            auto onScenes = XpMakeShared<BbContentsVideoThumbnailVector>();
            auto offScenes = XpMakeShared<BbContentsVideoThumbnailVector>();
            // The scenes are placed by their own rectangles, as a movie's object may be in view
            // while some of its scenes are not. Those outside both the view and the area are not
            // requested at all.
            for (uint32_t i = 0; i < withMetas->GetMetaCount(); ++i) {
                const BbUIObjectContentsMeta* meta = withMetas->GetMetaPtr(i);
                if (meta == nullptr || meta->GetOpacity() <= 0) {
                    continue;
                }
                const XpSharedPtr<BbContentsVideoThumbnail> scene = meta->GetVideoThumbnail();
                if (!scene || !SceneWanted(*scene)) {
                    continue;
                }
                if (XpRect::Intersects(meta->GetRect(), screen)) {
                    onScenes->push_back(scene);
                } else if (XpRect::Intersects(meta->GetRect(), area)) {
                    offScenes->push_back(scene);
                }
            }
            AddScenes(on, contents, onScenes);
            AddScenes(off, contents, offScenes);
        }
    }
    BbCore* core = BbGetCore();
    if (core == nullptr) {
        return;
    }
    // The disk cache is filled for the pictures in and around the view: one scrolled away before
    // its turn is not decoded for the cache.
    std::unordered_set<const BbContents*> band;
    // Every contents in layer 3 goes into the band, including those that need no read now. The
    // pointers serve for comparing only and stay valid through layer 3 while the lock is held.
    for (const XpSharedPtr<BbUIObject>& child : children) {
        if (const auto* object = dynamic_cast<const BbUIObjectContents*>(child.get())) {
            band.insert(object->GetContentsPointer());
        } else if (const auto* meta = dynamic_cast<const BbUIObjectContentsMeta*>(child.get())) {
            band.insert(meta->GetContentsPointer());
        }
    }
    const auto inBand = [&band](const BbContents* contents) { return band.count(contents) != 0; };
    // Done before the early return below, so disk cache work for contents scrolled away is dropped
    // even when nothing new has to be read.
    core->GetCommandQueue().DeleteCommandsUnless(kBbCmdReserveDiskCache, inBand);
    core->GetCommandQueue().DeleteCommandsUnless(kBbCmdReadThumbForDiskCache, inBand);
    if (on.Empty() && off.Empty()) {
        return;
    }
    // The worker must not pick a stale read while the queue is emptied and refilled.
    BbCommandScheduler& scheduler = core->GetCommandScheduler();
    scheduler.Pause(false);
    BbCommandQueue& queue = core->GetCommandQueue();
    // The same four kinds are queued again below from the current lists, so the queue follows the
    // present view instead of growing with each scroll step.
    for (int32_t kind : {kBbCmdReadLargeImage, kBbCmdReadFineThumbnail, kBbCmdReadThumbnail,
                         kBbCmdReadVideoThumbnails}) {
        queue.DeleteReadCommandsIf(kind);
    }
    // Within a side the order is thumbnails, scenes, fine, then large: objects with nothing to
    // show yet are asked for before those that merely improve.
    const auto queueSide = [&](const ReadLists& side, bool reverseThumbnails) {
        if (reverseThumbnails) {
            // With thumbnails A, B, C gathered in that order, the requests go out as C, B, A.
            for (auto it = side.thumbnails.rbegin(); it != side.thumbnails.rend(); ++it) {
                (void)core->RequestImageRead(*it, kBbCmdReadThumbnail, false, false);
            }
        } else {
            for (const XpSharedPtr<BbContents>& contents : side.thumbnails) {
                (void)core->RequestImageRead(contents, kBbCmdReadThumbnail, false, false);
            }
        }
        for (const auto& scenes : side.scenes) {
            (void)core->RequestVideoThumbnails(scenes.first, scenes.second,
                                               kBbCmdReadVideoThumbnails, false);
        }
        for (const XpSharedPtr<BbContents>& contents : side.fine) {
            (void)core->RequestImageRead(contents, kBbCmdReadFineThumbnail, false, false);
        }
        for (const XpSharedPtr<BbContents>& contents : side.large) {
            (void)core->RequestImageRead(contents, kBbCmdReadLargeImage, false, false);
        }
    };
    // The whole on-screen side is requested before anything off screen, large images included.
    queueSide(on, false);
    queueSide(off, true);
    // No path between Pause and here returns early; one added there would leave the scheduler
    // paused.
    scheduler.Resume();
}

// The style's own resources win once they are set; otherwise the application's are fetched anew on
// each call.
BbUIDrawResources BbUIStyle::GetDrawResources() const {
    return hasDrawResources_ ? drawResources_ : BbUIDrawResources::FromApplication();
}

// Reads whole numbers separated by '/', appending one per field to `out`, which is not cleared. A
// field without digits counts as 0 and text after the digits is skipped: "12/-3/x" gives 12, -3, 0
// and "7abc/8" gives 7, 8. The result is false only for an empty text.
bool BbUIStyle::ParseViewState(const XpStringT& text, std::vector<int32_t>& out) {
    const int32_t length = text.GetLength();
    const char16_t* p = text.GetCStr();
    bool appended = false;
    int32_t i = 0;
    while (i < length) {
        // Leading white space and a sign, as the C library's reading of a decimal int allows.
        int32_t j = i;
        while (j < length && (p[j] == u' ' || p[j] == u'\t')) {
            ++j;
        }
        bool negative = false;
        if (j < length && (p[j] == u'-' || p[j] == u'+')) {
            negative = p[j] == u'-';
            ++j;
        }
        int64_t value = 0;
        while (j < length && p[j] >= u'0' && p[j] <= u'9') {
            // Saturates instead of overflowing: the texts come from locations.
            value = std::min<int64_t>(value * 10 + (p[j] - u'0'), int64_t{INT_MAX} + 1);
            ++j;
        }
        // The cap above is one beyond INT_MAX so that INT_MIN can be reached: 2147483648 becomes
        // 2147483647 when positive, and exactly -2147483648 with a minus sign.
        value = negative ? -value : std::min<int64_t>(value, INT_MAX);
        out.push_back(static_cast<int32_t>(std::max<int64_t>(value, INT_MIN)));
        appended = true;
        // Scans from the start of the field, so whatever the number reading left over is passed
        // too.
        while (i < length && p[i] != u'/') {
            ++i;
        }
        // A '/' at the very end opens no further field: "5/" gives just 5, while "1//2" gives 1,
        // 0, 2.
        if (i < length) {
            ++i;  // past the '/'
        }
    }
    return appended;
}
