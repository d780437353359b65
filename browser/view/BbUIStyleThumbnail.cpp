/*
 * Builds a layered object tree for a list of contents and shows it as a grid or a detail list.
 * Layer 1 holds a row for each contents; UpdateVisible makes objects for the rows near the view,
 * drops the far ones and refills layer 3 and the visible headers, and StepAnimation moves just
 * those. Adding, removing or replacing contents changes layer 1 first and then sorts or prepares
 * again, with an anchor object to hold the view in place. Arrange sets arranging_ around the
 * base's run, so that an UpdateVisible inside it starts objects from their places before the
 * arrangement, while one outside it starts them from the scroll.
 */
#include "browser/view/BbUIStyleThumbnail.h"

#include <algorithm>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "browser/view/BbUIArranger.h"
#include "browser/view/BbUIMoveVisitor.h"
#include "browser/view/BbUIObjectCompositeWithGroups.h"
#include "browser/view/BbUIObjectSorters.h"
#include "browser/view/BbUIRowTable.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "platform/XpSingleLock.h"

namespace {

// The visible set asks this of every object it looks at: the exact class is tested first, which
// costs a fraction of a cast through the hierarchy, since layer 1 holds nothing else.
XpRect ExtendedRect(const BbUIObject& object) {
    if (typeid(object) == typeid(BbUIObjectContentsWithMetas)) {
        return static_cast<const BbUIObjectContentsWithMetas&>(object).GetExtendedRect();
    }
    // typeid matches the exact class alone, so a class derived from it fails the test above and is
    // caught by this cast.
    if (const auto* movie = dynamic_cast<const BbUIObjectContentsWithMetas*>(&object)) {
        return movie->GetExtendedRect();
    }
    return object.GetRect();
}

// The object and its scenes drawn at `drawRect` moved by `offset` (its target for an offset of
// zero) with their target opacities.
void SettleObject(BbUIObject& object, const XpPoint& offset) {
    // The draw rectangle is computed from the target, not from where the object is drawn now, so
    // settling twice with the same offset gives the same result.
    const auto settle = [&offset](BbUIObject& one) {
        XpRect rect = one.GetRect();
        rect.Offset(offset.x, offset.y);
        one.SetDrawRect(rect);
        one.SetDrawOpacity(one.GetOpacity());
    };
    settle(object);
    if (auto* movie = dynamic_cast<BbUIObjectContentsWithMetas*>(&object)) {
        for (uint32_t i = 0; i < movie->GetMetaCount(); ++i) {
            if (BbUIObjectContentsMeta* meta = movie->GetMetaPtr(i)) {
                settle(*meta);
            }
        }
    }
}

// The pointers serve as identities for count() and are not dereferenced, since an entry may
// outlive its object once the layer is emptied.
std::unordered_set<const BbUIObject*> ObjectsOf(const BbUIObjectComposite& layer) {
    std::unordered_set<const BbUIObject*> objects;
    objects.reserve(layer.GetChildCount());
    for (const XpSharedPtr<BbUIObject>& child : layer.GetChildVector()) {
        objects.insert(child.get());
    }
    return objects;
}

}  // namespace

// The grid is the starting arrangement. Both arrangers are members, and SetArrangeType switches
// between these same two objects.
BbUIStyleThumbnail::BbUIStyleThumbnail(BbUIListMode mode)
    : tile_(this), detail_(this), listMode_(mode) {
    SetArranger(&tile_);
}

BbUIStyleThumbnail::~BbUIStyleThumbnail() = default;

void BbUIStyleThumbnail::BuildTree(const XpSharedPtr<BbContentsVector>& contents) {
    // Reset takes this lock again on the same thread, as SetSortSpec does when an operation that
    // holds it calls SortOrPrepare, so the lock has to be recursive.
    XpSingleLock lock(&GetLock());
    if (IsReady()) {
        Reset();
    }
    // A new tree awaits nothing, so SetAwaitedRowCount has an effect only when it is called after
    // BuildTree.
    awaitedRows_ = 0;
    const XpSharedPtr<BbUIObjectComposite> layer0 = XpMakeShared<BbUIObjectComposite>();
    // The rows of every contents; objects only for those near the view (UpdateVisible).
    const XpSharedPtr<BbUIRowTable> layer1 = XpMakeShared<BbUIRowTable>(
        BbUIObjectSorters::MakeContentsSorter(),
        [this](const XpSharedPtr<BbContents>& item) { return CreateContentsObject(item); });
    layer0->AddChild(layer1);
    // The table's group composite is fetched once, and UpdateVisible reads it on later calls.
    // Headers from a later grouping therefore show only as long as the table keeps filling this
    // same composite.
    groups_ = layer1->GetGroups();
    layer0->AddChild(groups_);
    if (contents) {
        layer1->ReserveRows(static_cast<uint32_t>(contents->size()));
        for (const XpSharedPtr<BbContents>& item : *contents) {
            layer1->AddRow(item, BbUIFlag::kMouseTarget);
        }
    }
    // Layer 2 gathers what UpdateVisible picks: layer 3 for the cells and visibleGroups_ for the
    // headers. Both start empty.
    const XpSharedPtr<BbUIObjectComposite> layer2 = XpMakeShared<BbUIObjectComposite>();
    const XpSharedPtr<BbUIObjectComposite> layer3 = XpMakeShared<BbUIObjectComposite>();
    layer2->AddChild(layer3);
    visibleGroups_ = XpMakeShared<BbUIObjectComposite>();
    layer2->AddChild(visibleGroups_);
    SetLayer(0, layer0);
    SetLayer(1, layer1);
    SetLayer(2, layer2);
    SetLayer(3, layer3);
    SetLayer(4, XpMakeShared<BbUIObjectComposite>());
    // Set last, because SetSortSpec, Arrange and StepAnimation take it as the sign that the layers
    // are in place.
    SetReady(true);
}

void BbUIStyleThumbnail::Reset() {
    XpSingleLock lock(&GetLock());
    // These are second references to composites that sit in layers 0 and 2. Kept past the base's
    // Reset, they would hold the old headers alive.
    groups_ = XpSharedPtr<BbUIObjectComposite>();
    visibleGroups_ = XpSharedPtr<BbUIObjectComposite>();
    BbUIStyle::Reset();
}

bool BbUIStyleThumbnail::SetArrangeType(int32_t type) {
    XpSingleLock lock(&GetLock());
    // Ends the lock that RequestArrangeType set. It comes before the early return, so that a
    // request for the arrangement already current frees the view too.
    SetViewRectLocked(false);
    if (GetArranger() != nullptr && type == GetArranger()->GetArrangeType()) {
        return false;
    }
    if (type == BbUIArrangeType::kTile) {
        SetArranger(&tile_);
    } else if (type == BbUIArrangeType::kDetail) {
        SetArranger(&detail_);
    }
    GetArranger()->Prepare(false);
    SetRefilter(true);
    return true;
}

void BbUIStyleThumbnail::SetSortSpec(const BbSortSpec* sort, const BbSortSpec* group) {
    XpSingleLock lock(&GetLock());
    auto* layer1 = dynamic_cast<BbUIObjectCompositeWithGroups*>(GetLayer1().get());
    if (IsReady() && layer1 != nullptr) {
        const XpRect& v = GetArranger()->GetViewRectRef();
        // Objects have rectangles relative to the view's top-left, unlike the table's rows, which
        // keep list coordinates. The clamping below therefore needs a view that starts at 0, 0.
        const XpRect view(0, 0, v.GetWidth(), v.GetHeight());
        // Looked up before the sort: afterwards another selected row could come first, and the
        // view would follow an object other than the topmost selected one.
        const XpSharedPtr<BbUIObject> candidate = FirstSelectedObject();
        if (group != nullptr) {
            layer1->GroupChildren(sort, group);
        } else {
            layer1->SortChildren(sort);
        }
        if (!candidate) {
            // With nothing selected the old anchor is cleared. Callers that want a different
            // anchor, such as AppendContentsRows and RemoveContents, set it after the sort for
            // this reason.
            SetAnchor(XpSharedPtr<BbUIObject>(), XpPoint(0, 0));
        } else {
            XpRect r = candidate->GetRect();
            // An object outside the view is anchored at the nearer edge, which scrolls it in. In a
            // view 600 high, a top of -50 becomes 0, and an object from 700 to 900 moves by -300
            // and is anchored at 400.
            if (r.top < view.top) {
                r.Offset(0, view.top - r.top);
            }
            // Tested after the top, so the bottom edge wins for an object taller than the view:
            // one from 0 to 800 in a view of 600 ends with its top at -200.
            if (r.bottom > view.bottom) {
                r.Offset(0, view.bottom - r.bottom);
            }
            SetAnchor(candidate, XpPoint(0, r.top));
        }
        BbUIStyle::PrepareArrange(false);
    }
    BbUIStyle::SetSortSpec(sort, group);
}

void BbUIStyleThumbnail::SortOrPrepare() {
    // A copy, since SetSortSpec stores the spec it is handed; a pointer into the stored one would
    // make it source and target at once.
    const BbSortSpec sort = GetSortSpecRef();
    if (sort.key != 0) {
        // Passing no group makes layer 1 sort without headers. A caller that has to keep a
        // grouping calls SetSortSpec itself with the group, as AppendContentsRows does.
        SetSortSpec(&sort, nullptr);
    } else {
        BbUIStyle::PrepareArrange(false);
    }
}

// The row table calls this through the function given to it in BuildTree, and InsertContents and
// ReplaceContents call it directly, so an object gets the same flags and command whichever way it
// is made.
XpSharedPtr<BbUIObjectContentsWithMetas> BbUIStyleThumbnail::CreateContentsObject(
    const XpSharedPtr<BbContents>& contents) const {
    XpSharedPtr<BbUIObjectContentsWithMetas> object = CreateObjectWithScenes(contents);
    object->SetFlagsWord(BbUIFlag::kMouseTarget);
    object->SetCommand(kBbUICommandContentsClicked, 0);
    return object;
}

void BbUIStyleThumbnail::InsertContents(const XpSharedPtr<BbContents>& contents,
                                        int32_t* position) {
    const XpSharedPtr<BbUIObjectComposite> layer1 = GetLayer1();
    if (!layer1) {
        return;
    }
    // The object is made at once here, near the view or not; UpdateObjects may drop it later, when
    // its row is far away and nothing else holds it.
    const XpSharedPtr<BbUIObjectContentsWithMetas> object = CreateContentsObject(contents);
    if (position == nullptr || *position < 0) {
        layer1->AddChild(object);
    } else {
        layer1->InsertChild(object, *position);
        // Keeps a batch in its own order: three contents inserted at 5 land at 5, 6 and 7. A
        // negative position is left as it is, so the rest of the batch is appended too.
        ++*position;
    }
}

void BbUIStyleThumbnail::AddContentsList(const BbContentsVector& contents, int32_t position) {
    if (contents.empty()) {
        return;
    }
    XpSingleLock lock(&GetLock());
    int32_t at = position;
    for (const XpSharedPtr<BbContents>& item : contents) {
        // A null entry is skipped without advancing the position, so it leaves no gap between its
        // neighbours.
        if (item) {
            InsertContents(item, &at);
        }
    }
    // Once after the whole batch, so that many contents cost one sort instead of one each.
    SortOrPrepare();
}

bool BbUIStyleThumbnail::IsPastRows(const XpPoint& point) const {
    XpSingleLock lock(&GetLock());
    const BbUIRowTable* table = Table();
    // The awaited count is a total, not a remainder. With 1000 awaited and 200 rows in the table
    // there are rows to come; with 0 or 200 awaited there are none.
    if (table == nullptr || awaitedRows_ <= table->GetRowCount()) {
        return false;
    }
    const uint32_t count = table->GetRowCount();
    // Rows are awaited but none has come, so there is no last row to compare with and every point
    // lies past the rows.
    if (count == 0) {
        return true;
    }
    // Below the last row's line, or in that line after it.
    const XpRect last = table->GetRowRect(count - 1);
    // Say the last row spans 200 to 300 across and 400 to 500 down, with a caption of 20, so its
    // line ends at 520. Point (350, 450) is past the rows, being to the right in that line, and
    // (10, 521) is past them, being below it; (250, 510) is still in the row's caption.
    const int32_t lineBottom = last.bottom + table->GetRowCaption(count - 1);
    return point.y > lineBottom || (point.y >= last.top && point.x > last.right);
}

bool BbUIStyleThumbnail::AppendContentsRows(const BbContentsVector& contents) {
    XpSingleLock lock(&GetLock());
    BbUIRowTable* table = Table();
    if (table == nullptr) {
        return false;
    }
    // The first shown row and its place in the view, before the sort moves rows; in a view
    // past every row (scrolled into the extent of the rows awaited), the last row.
    const XpRect& view = GetViewRect();
    const uint32_t count = table->GetRowCount();
    int64_t first = -1;
    for (uint32_t i = 0; i < count && first < 0; ++i) {
        // A row cut by the view's top edge counts as shown, since only its bottom has to lie below
        // that edge. Rows of opacity 0 are passed over.
        if (table->GetRowOpacity(i) > 0 && table->GetRowRect(i).bottom > view.top) {
            first = i;
        }
    }
    if (first < 0 && count > 0) {
        first = count - 1;
    }
    const BbContents* kept =
        first >= 0 ? table->GetRow(static_cast<uint32_t>(first)).contents.get() : nullptr;
    // Negative for a row that is partly scrolled out: a top of 950 in a view at 1000 gives -50,
    // and anchoring there keeps the same part of the row cut off.
    const int32_t offset =
        first >= 0 ? table->GetRowRect(static_cast<uint32_t>(first)).top - view.top : 0;
    // Cleared before the sort, so that the arrangement prepared by it is laid out for the rows the
    // table really holds.
    awaitedRows_ = 0;
    // Adding rows ends the grouping: it is taken again after them.
    const bool grouped = table->IsGrouped();
    // Copied before the rows are added, because the table no longer has its grouping afterwards.
    const BbSortSpec group = table->GetGroupSpec();
    table->ReserveChildren(table->GetRowCount() + static_cast<uint32_t>(contents.size()));
    for (const XpSharedPtr<BbContents>& item : contents) {
        if (item) {
            table->AddRow(item, BbUIFlag::kMouseTarget);
        }
    }
    // Sorted in as grouped before (a grouping without a key too, whose one header stays).
    const BbSortSpec sort = GetSortSpecRef();
    if (sort.key != 0 && grouped) {
        SetSortSpec(&sort, &group);
    } else {
        SortOrPrepare();
    }
    // At the very top of the list the anchor is left alone: holding the first row there would push
    // the view down past rows that were sorted in ahead of it.
    if (kept != nullptr && view.top > 0) {
        // Searched again by contents, since the sort may have moved the row and the earlier index
        // would name another one.
        const int64_t at = table->IndexOfContents(kept);
        if (at >= 0) {
            // An anchor has to be an object, so one is made here if the row has none. It replaces
            // the anchor that SetSortSpec took from the selection.
            SetAnchor(GetRowObject(static_cast<uint32_t>(at)), XpPoint(0, offset));
        }
    }
    return true;
}

void BbUIStyleThumbnail::AddContents(XpSharedPtr<BbContents> contents, int32_t position) {
    if (!contents) {
        return;
    }
    XpSingleLock lock(&GetLock());
    int32_t at = position;
    InsertContents(contents, &at);
    SortOrPrepare();
}

bool BbUIStyleThumbnail::RemoveContents(XpSharedPtr<BbContents> contents) {
    XpSingleLock lock(&GetLock());
    BbUIRowTable* layer1 = Table();
    if (!contents || layer1 == nullptr) {
        return false;
    }
    const int64_t found = layer1->IndexOfContents(contents.get());
    if (found < 0) {
        return false;
    }
    const auto index = static_cast<int32_t>(found);
    layer1->RemoveChildAt(static_cast<uint32_t>(index));
    // Sorted again or prepared again, so that layer 4 no longer offers the removed object.
    SortOrPrepare();
    // Follows SortOrPrepare, which can set or clear the anchor itself. The removed index now names
    // the row that moved up into the gap, so the search starts where the contents was, and the
    // rest closes up around the row found.
    if (const XpSharedPtr<BbUIObject> nearest = FindNearestVisible(index)) {
        SetAnchor(nearest, XpPoint(0, nearest->GetRect().top));
    }
    return true;
}

// Expects the style's lock to be held and does not sort, so that a batch can replace many rows and
// arrange once. False means that no row holds these contents.
bool BbUIStyleThumbnail::ReplaceContents(const XpSharedPtr<BbContents>& contents) {
    BbUIRowTable* layer1 = Table();
    if (!contents || layer1 == nullptr) {
        return false;
    }
    const int64_t found = layer1->IndexOfContents(contents.get());
    if (found < 0) {
        return false;
    }
    const auto index = static_cast<uint32_t>(found);
    const XpSharedPtr<BbUIObject> old = layer1->GetChild(index);
    if (!old) {
        // No object: the row takes the new node and keeps its flags and place; a movie whose
        // scenes have come gets its object, which the grid lays out with them.
        layer1->SetRowContents(index, contents);
        const XpSharedPtr<BbContentsVideoThumbnailVector> scenes = contents->GetVideoThumbnails();
        if (scenes && !scenes->empty()) {
            (void)GetRowObject(index);
        }
        return true;
    }
    const XpSharedPtr<BbUIObjectContentsWithMetas> replacement = CreateContentsObject(contents);
    // The new object is drawn where and as strongly as the old one was, so an animation under way
    // goes on from there instead of jumping.
    replacement->SetDrawRect(old->GetDrawRect());
    replacement->SetDrawOpacity(old->GetDrawOpacity());
    replacement->SetSelected(old->IsSelected());
    // New scenes start from the movie's own drawn place and move out to their targets from it.
    for (uint32_t i = 0; i < replacement->GetMetaCount(); ++i) {
        replacement->GetMetaPtr(i)->SetDrawRect(old->GetDrawRect());
    }
    // Done while the old object is still at hand to compare with; otherwise the anchor, the focus
    // and the selection base would go on naming an object that is no longer in the tree.
    ReplaceObjectReferences(old.get(), replacement);
    if (const auto* oldMovie = dynamic_cast<const BbUIObjectContentsWithMetas*>(old.get())) {
        // Scenes are paired by their position in the movie: with five old and three new ones,
        // scenes 0 to 2 take over the references.
        const uint32_t n = std::min(oldMovie->GetMetaCount(), replacement->GetMetaCount());
        for (uint32_t i = 0; i < n; ++i) {
            ReplaceObjectReferences(oldMovie->GetMetaPtr(i), replacement->GetMeta(i));
        }
    }
    layer1->RemoveChildAt(index);
    // The removal has shortened the table by one, and the index still fits: for the last of ten
    // rows, 9 is then the end of the nine left. The rows after it get their old indexes back.
    layer1->InsertChild(replacement, static_cast<int32_t>(index));
    return true;
}

void BbUIStyleThumbnail::ReplaceObjectReferences(const BbUIObject* oldObject,
                                                 const XpSharedPtr<BbUIObject>& newObject) {
    // An unset anchor, focus or base also compares equal to null, so without this test a null old
    // object would put the new one into every empty link.
    if (oldObject == nullptr) {
        return;
    }
    if (anchor_.get() == oldObject) {
        anchor_ = newObject;
    }
    if (GetFocusObject().get() == oldObject) {
        FocusLink() = newObject;
    }
    if (GetSelectionBase().get() == oldObject) {
        SelectionBaseLink() = newObject;
    }
}

void BbUIStyleThumbnail::UpdateContentsList(const BbContentsVector& contents) {
    XpSingleLock lock(&GetLock());
    bool replaced = false;
    for (const XpSharedPtr<BbContents>& item : contents) {
        // The call stands on the left of the ||; the other way round, the first success would
        // short-circuit it and leave the remaining contents unreplaced.
        replaced = ReplaceContents(item) || replaced;
    }
    if (replaced) {
        SortOrPrepare();
    }
}

void BbUIStyleThumbnail::UpdateContents(XpSharedPtr<BbContents> contents) {
    XpSingleLock lock(&GetLock());
    if (ReplaceContents(contents)) {
        SortOrPrepare();
    }
}

XpSharedPtr<BbUIObject> BbUIStyleThumbnail::FindNearestVisible(int32_t index) {
    BbUIRowTable* layer1 = Table();
    if (layer1 == nullptr) {
        return XpSharedPtr<BbUIObject>();
    }
    const int64_t n = layer1->GetRowCount();
    // The rows' rectangles are those of the view at the top-left: the view is where it is.
    const XpRect& view = GetViewRect();
    // After the last row is removed its index lies one past the end, so the search starts at the
    // new last row. An empty table gives -1 and ends below.
    const int64_t at = std::min<int64_t>(index, n - 1);
    if (at < 0) {
        return XpSharedPtr<BbUIObject>();
    }
    // Steps 0, 1, 2, 3, 4 look at at, at + 1, at - 1, at + 2, at - 2. The bound of 2n - 1 steps
    // reaches a distance of n - 1 to both sides, so the whole table is covered even from one of
    // its ends.
    for (int64_t t = 0; t < 2 * n - 1; ++t) {
        const int64_t distance = (t + 1) / 2;
        const int64_t i = t % 2 == 1 ? at + distance : at - distance;
        if (i < 0 || i >= n) {
            continue;
        }
        const auto row = static_cast<uint32_t>(i);
        if (layer1->GetRowOpacity(row) > 0 && XpRect::Intersects(layer1->GetRowRect(row), view)) {
            return GetRowObject(static_cast<uint32_t>(i));
        }
    }
    return XpSharedPtr<BbUIObject>();
}

BbUIRowTable* BbUIStyleThumbnail::Table() const {
    return BbUIRowTable::Of(GetLayer1());
}

void BbUIStyleThumbnail::OnRowObjectMade(uint32_t, const XpSharedPtr<BbUIObject>&) {
    BbUIArrangerTile::RefreshTargets(*this);
}

XpSharedPtr<BbUIObject> BbUIStyleThumbnail::FirstSelectedObject() {
    BbUIRowTable* layer1 = Table();
    if (layer1 == nullptr) {
        return XpSharedPtr<BbUIObject>();
    }
    for (uint32_t i = 0; i < layer1->GetRowCount(); ++i) {
        // Reads the object without making one, so that a search through a long list creates at
        // most the one object it returns.
        BbUIObject* object = layer1->GetObjectAt(i);
        if (object == nullptr) {
            // A row without an object keeps its selection in the row's flags, so skipping such
            // rows would miss selected contents away from the view.
            if ((layer1->GetRow(i).flags & BbUIFlag::kSelected) != 0) {
                return GetRowObject(i);
            }
            continue;
        }
        if (object->IsSelected()) {
            return layer1->GetChild(i);
        }
        if (auto* movie = dynamic_cast<BbUIObjectContentsWithMetas*>(object)) {
            for (uint32_t m = 0; m < movie->GetMetaCount(); ++m) {
                const XpSharedPtr<BbUIObjectContentsMeta> meta = movie->GetMeta(m);
                if (meta && meta->IsSelected()) {
                    return meta;
                }
            }
        }
    }
    return XpSharedPtr<BbUIObject>();
}

void BbUIStyleThumbnail::UpdateObjects(BbUIRowTable& table) {
    const XpRect& v = GetViewRect();
    const XpPoint origin(v.left, v.top);
    const int32_t w = v.GetWidth();
    const int32_t h = v.GetHeight();
    const int64_t n = table.GetRowCount();
    // The view, a view beyond each side and three beyond its top and bottom.
    const XpRect window(v.left - w, v.top - kObjectScreens * h, v.right + w,
                        v.bottom + kObjectScreens * h);
    int64_t first = 0;
    int64_t last = -1;
    // For a view 800 wide and 600 high at (0, 3000), the window runs from -800 to 1600 across and
    // from 1200 to 5400 down.
    table.FindRange(window, origin, first, last);
    // The first and the last shown rows keep theirs too, for the keys that go to either end.
    int64_t firstShown = -1;
    int64_t lastShown = -1;
    table.FindShownEnds(firstShown, lastShown);
    const auto wanted = [&](int64_t i) {
        return (i >= first && i <= last) || i == firstShown || i == lastShown;
    };
    bool made = false;
    const auto make = [&](int64_t i) {
        const auto at = static_cast<uint32_t>(i);
        if (table.GetObjectAt(at) != nullptr) {
            return;
        }
        const XpSharedPtr<BbUIObject> object = table.MakeObject(at, origin);
        made = true;
        PlaceBefore before;
        // Needed only during an arrangement. Outside one, UpdateVisible itself settles the objects
        // that newly enter layer 3.
        if (object && arranging_ && PlaceBeforeArrangement(table, at, before)) {
            // The place before is in list coordinates, so it is shifted by the view's origin of
            // that time, not the present one: a row at 5000 under a view at 4800 starts drawn at
            // 200.
            before.rect.Offset(-arrangedOrigin_.x, -arrangedOrigin_.y);
            object->SetDrawRect(before.rect);
            object->SetDrawOpacity(before.opacity);
        }
    };
    for (int64_t i = std::max<int64_t>(first, 0); i <= last; ++i) {
        make(i);
    }
    // Either end may lie inside the range already made, where make returns at once, or be -1 when
    // no row is shown.
    for (const int64_t end : {firstShown, lastShown}) {
        if (end >= 0 && end < n) {
            make(end);
        }
    }
    // Layer 4 is refreshed once for all new objects, and before the drop loop, whose reference
    // count assumes that layer 4 holds them.
    if (made) {
        BbUIArrangerTile::RefreshTargets(*this);
    }
    // An object is dropped only when the table and layer 4 alone hold it: the anchor, the focus,
    // the selection base and whatever the view keeps (a pressed object, a rubber band's) stay.
    const XpSharedPtr<BbUIObject> focus = GetFocusObject();
    // Focus and base look unused but matter: each adds a reference for the length of the loop,
    // which lifts its object above the two owners that allow a drop.
    const XpSharedPtr<BbUIObject> base = GetSelectionBase();
    bool dropped = false;
    const BbUIObjectVector& children = table.GetChildVector();
    // A copy, because dropping objects changes which rows have one while the loop runs.
    const std::vector<uint32_t> kept = table.GetObjectIndexes();
    for (const uint32_t i : kept) {
        // Bound by reference on purpose: a copied pointer would add an owner and raise the use
        // count tested below, so nothing would be dropped.
        const XpSharedPtr<BbUIObject>& child = children[i];
        if (!child || wanted(i) || table.GetRow(i).keepsObject || child.use_count() > 2) {
            continue;
        }
        table.DropObject(i);
        dropped = true;
    }
    if (dropped) {
        BbUIArrangerTile::RefreshTargets(*this);
    }
}

void BbUIStyleThumbnail::CollectVisible(const XpRect& area, const BbUIObjectComposite& source,
                                        int64_t first, int64_t last,
                                        BbUIObjectComposite& target) const {
    const BbUIObjectVector& children = source.GetChildVector();
    const auto single = [&](int64_t i) {
        const XpSharedPtr<BbUIObject>& child = children[static_cast<size_t>(i)];
        if (child && child->GetOpacity() > 0 && XpRect::Intersects(ExtendedRect(*child), area)) {
            target.AddChild(child);
        }
    };
    const auto meets = [&](int64_t a, int64_t b) {
        const BbUIObject* from = children[static_cast<size_t>(a)].get();
        const BbUIObject* to = children[static_cast<size_t>(b)].get();
        // An end without an object has no rectangle to bound the range with, so the range counts
        // as meeting the area and is divided further.
        if (from == nullptr || to == nullptr) {
            return true;
        }
        // Only the two ends of the range are measured. This relies on the children being laid out
        // in index order, so that what lies between the ends falls within their vertical span.
        const XpRect f = ExtendedRect(*from);
        const XpRect l = ExtendedRect(*to);
        const XpRect box(std::min(f.left, l.left), std::min(f.top, l.top),
                         std::max(f.right, l.right) + 1, std::max(f.bottom, l.bottom) + 1);
        return XpRect::Intersects(box, area);
    };
    if (last < first) {
        return;
    }
    // One or two children are tested singly, which ends the recursion.
    if (last - first <= 1) {
        single(first);
        if (last != first) {
            single(last);
        }
        return;
    }
    // The range 0 to 9 splits into 0 to 4 and 5 to 9. The lower half goes first, so the target
    // receives the children in their order in the source.
    const int64_t middle = (first + last) / 2;
    if (meets(first, middle)) {
        CollectVisible(area, source, first, middle, target);
    }
    if (meets(middle + 1, last)) {
        CollectVisible(area, source, middle + 1, last, target);
    }
}

void BbUIStyleThumbnail::UpdateVisible() {
    XpSingleLock lock(&GetLock());
    const XpRect& v = GetViewRect();
    const int32_t w = v.GetWidth();
    const int32_t h = v.GetHeight();
    const XpRect area(-w, -h, 2 * w, 2 * h);
    const XpSharedPtr<BbUIObjectComposite> layer1 = GetLayer1();
    const XpSharedPtr<BbUIObjectComposite> layer3 = GetLayer3();
    // The scroll since the last call moved every target by the origin's change; an object that
    // comes into layer 3 by it starts from where it was settled before it. A scroll longer than
    // the area drawn keeps no object of it, so the new ones all start just beyond the area, in
    // their own places relative to each other: the slide looks the same and lasts as long for
    // any length of the list, instead of half-stepping through screens that show nothing.
    const XpPoint back(std::clamp(v.left - visibleOrigin_.x, -3 * w, 3 * w),
                       std::clamp(v.top - visibleOrigin_.y, -3 * h, 3 * h));
    // Updated only after the difference was taken. Scrolling from 1000 to 1300 gives 300, so a
    // newcomer with its target at 500 is first drawn at 800 and slides up.
    visibleOrigin_ = XpPoint(v.left, v.top);
    if (layer3) {
        std::unordered_set<const BbUIObject*> before;
        if (!arranging_) {
            before = ObjectsOf(*layer3);
        }
        // Emptied before UpdateObjects runs, because a reference held by layer 3 would count as
        // another owner and keep objects that have left the window from being dropped.
        layer3->RemoveAll();
        int64_t first = 0;
        // Widened before subtracting, so that an empty layer gives -1 and an empty range instead
        // of wrapping around. Without a row table this full range is what gets searched.
        int64_t last = layer1 ? int64_t{layer1->GetChildCount()} - 1 : -1;
        if (BbUIRowTable* table = BbUIRowTable::Of(layer1)) {
            UpdateObjects(*table);
            XpRect inRows = area;
            // The area is relative to the view, while the table's rows are in list coordinates, so
            // it is moved by the view's origin for this query only.
            inRows.Offset(v.left, v.top);
            table->FindRange(inRows, XpPoint(v.left, v.top), first, last);
        }
        if (layer1 && first <= last) {
            CollectVisible(area, *layer1, first, last, *layer3);
        }
        if (!arranging_) {
            for (const XpSharedPtr<BbUIObject>& child : layer3->GetChildVector()) {
                // Objects that were in layer 3 already are left alone, since settling them would
                // restart the movement they are in.
                if (child && before.count(child.get()) == 0) {
                    SettleObject(*child, back);
                }
            }
        }
    }
    if (visibleGroups_) {
        // The headers as the cells: one a scroll brings in slides from where the scroll found
        // it; one out of the area is drawn nowhere and stands at its target.
        std::unordered_set<const BbUIObject*> before;
        if (!arranging_) {
            before = ObjectsOf(*visibleGroups_);
        }
        visibleGroups_->RemoveAll();
        if (groups_) {
            for (const XpSharedPtr<BbUIObject>& group : groups_->GetChildVector()) {
                if (!group) {
                    continue;
                }
                if (group->GetOpacity() > 0 && XpRect::Intersects(group->GetRect(), area)) {
                    visibleGroups_->AddChild(group);
                    if (!arranging_ && before.count(group.get()) == 0) {
                        SettleObject(*group, back);
                    }
                } else {
                    SettleObject(*group, XpPoint(0, 0));
                }
            }
        }
    }
    RequestVisibleImages(GetArrangeType() == BbUIArrangeType::kDetail ? XpRect() : area);
}

bool BbUIStyleThumbnail::Arrange(const XpRect& view, const XpRect& layout, XpRect& content,
                                 XpRect& scroll, BbUIExtraInfo* extra) {
    XpSingleLock lock(&GetLock());
    const XpSharedPtr<BbUIObjectComposite> layer1 = GetLayer1();
    const XpSharedPtr<BbUIObjectComposite> layer3 = GetLayer3();
    BbUIRowTable* table = Table();
    if (IsReady() && layer1 && layer3) {
        const std::unordered_set<const BbUIObject*> drawn = ObjectsOf(*layer3);
        const BbUIObjectVector& children = layer1->GetChildVector();
        const auto settle = [&](const XpSharedPtr<BbUIObject>& child) {
            // StepAnimation moves only what is in layer 3, so an object outside it may still have
            // an old draw place. Settled first, it starts the new arrangement from its true
            // position.
            if (child && drawn.count(child.get()) == 0) {
                SettleObject(*child, XpPoint(0, 0));
            }
        };
        if (table != nullptr) {
            // Visits just the rows that have objects, which keeps this cheap for a long list.
            for (const uint32_t i : table->GetObjectIndexes()) {
                settle(children[i]);
            }
        } else {
            for (const XpSharedPtr<BbUIObject>& child : children) {
                settle(child);
            }
        }
    }
    // Where the rows without objects were before: an object made for one during the
    // arrangement moves from there, as one kept all along would. Rows placed by a grid
    // geometry were where that geometry put them: it is kept instead of every row's place.
    arrangedByGeometry_ = false;
    if (IsReady() && table != nullptr) {
        const XpRect& v = GetViewRect();
        arrangedOrigin_ = XpPoint(v.left, v.top);
        if (table->HasGeometry()) {
            arrangedGeometry_ = table->GetGeometry();
            arrangedByGeometry_ = true;
        } else {
            arrangedFrom_.resize(table->GetRowCount());
            for (uint32_t i = 0; i < table->GetRowCount(); ++i) {
                const BbUIRow& row = table->GetRow(i);
                arrangedFrom_[i] = PlaceBefore{row.rect, row.opacity};
            }
        }
    }
    // Covers exactly the base's run: UpdateObjects uses the recorded places, and UpdateVisible
    // leaves out its scroll offsets, only while this is set.
    arranging_ = true;
    const bool dirty = BbUIStyle::Arrange(view, layout, content, scroll, extra);
    arranging_ = false;
    arrangedByGeometry_ = false;
    arrangedGeometry_ = BbUIGridGeometry();
    arrangedFrom_.clear();
    // clear() alone keeps the capacity, which for a long list would hold one entry per row between
    // arrangements.
    arrangedFrom_.shrink_to_fit();
    const XpRect& v = GetViewRect();
    // The arrangement may have moved the view, for instance to keep the anchor in place. Taking
    // the new origin here keeps the next UpdateVisible from treating that jump as a scroll.
    visibleOrigin_ = XpPoint(v.left, v.top);
    return dirty;
}

bool BbUIStyleThumbnail::PlaceBeforeArrangement(const BbUIRowTable& table, uint32_t row,
                                                PlaceBefore& out) const {
    if (arrangedByGeometry_) {
        if (!arrangedGeometry_.Holds(row)) {
            return false;
        }
        // A geometry knows only whether a row is shown, so the opacity before becomes 255 or 0.
        out = PlaceBefore{table.GetRowRectIn(arrangedGeometry_, row),
                          static_cast<uint8_t>(arrangedGeometry_.IsShown(row) ? 255 : 0)};
        return true;
    }
    // False leaves a new object with the draw place it was made with.
    if (row >= arrangedFrom_.size()) {
        return false;
    }
    out = arrangedFrom_[row];
    return true;
}

bool BbUIStyleThumbnail::StepAnimation() {
    XpSingleLock lock(&GetLock());
    const XpSharedPtr<BbUIObjectComposite> layer3 = GetLayer3();
    if (!IsReady() || !layer3) {
        return false;
    }
    // One visitor goes through both layers, so its answers cover the cells and the headers
    // together, and movement in either is reported.
    BbUIMoveVisitor visitor;
    layer3->Accept(visitor);
    if (visibleGroups_) {
        visibleGroups_->Accept(visitor);
    }
    SetRectMoving(visitor.IsRectMoving());
    return visitor.IsMoving();
}

bool BbUIStyleThumbnail::GetSelectedContents(BbContentsVector& out) {
    return GetSelectedContentsOrScenes(out);
}

bool BbUIStyleThumbnail::HoldsAsSelected(const BbUIObjectContents& object) const {
    return IsSelectedOrHasSelectedScene(object);
}

XpSharedPtr<BbUIObject> BbUIStyleThumbnail::GetHeaderObject() {
    XpSingleLock lock(&GetLock());
    BbUIRowTable* layer1 = Table();
    if (layer1 == nullptr) {
        return XpSharedPtr<BbUIObject>();
    }
    const XpSharedPtr<BbUIObjectComposite> headers = XpMakeShared<BbUIObjectComposite>();
    const BbUIObjectVector& children = layer1->GetChildVector();
    for (int32_t g = 0; g < layer1->GetGroupCount(); ++g) {
        const XpSharedPtr<BbUIObjectGroup> group = layer1->GetGroup(g);
        if (!group) {
            continue;
        }
        const int64_t first = std::max(0, group->GetFirstIndex());
        // The group's range is cut to the children that exist: a group that starts at 8 with a
        // count of 5 in a table of 10 gives rows 8 and 9. The sum is taken in 64 bits so that it
        // cannot overflow.
        const int64_t end = std::min<int64_t>(int64_t{group->GetFirstIndex()} + group->GetCount(),
                                              static_cast<int64_t>(children.size()));
        for (int64_t i = first; i < end; ++i) {
            // Flags are read from the row, so selected contents without an object count too. A
            // selected row that is filtered out does not bring in its header.
            const uint32_t flags = layer1->GetFlags(static_cast<uint32_t>(i));
            if ((flags & BbUIFlag::kFilteredOut) == 0 && (flags & BbUIFlag::kSelected) != 0) {
                headers->AddChild(group);
                // One selected row is enough; going on would add the same header again.
                break;
            }
        }
    }
    return headers->GetChildCount() > 0 ? XpSharedPtr<BbUIObject>(headers)
                                        : XpSharedPtr<BbUIObject>();
}

void BbUIStyleThumbnail::OnStateInherited() {}

void BbUIStyleThumbnail::RefreshMetaSelection() {
    RefreshLayer1MetaSelection();
}

bool BbUIStyleThumbnail::OnNotification(int32_t, XpSharedPtr<XfObject>, XpSharedPtr<XfObject>) {
    return false;
}

XpStringT BbUIStyleThumbnail::SaveViewState() {
    XpStringT text;
    text.Format(u"%d/%d", 1, GetArrangeType());
    return text;
}

bool BbUIStyleThumbnail::RestoreViewState(const XpStringT& state) {
    std::vector<int32_t> values;
    // Accepts only the form SaveViewState writes, two numbers of which the first is 1: "1/2"
    // passes, "2/2" and "1/2/3" do not.
    if (!ParseViewState(state, values) || values.size() != 2 || values[0] != 1) {
        return false;
    }
    // The arrangement the grid has already: no request, whose wait would hold the view where
    // it is against the user's scroll until the request comes back.
    if (GetArranger() != nullptr && values[1] == GetArrangeType()) {
        return true;
    }
    // The change is only posted here, so true means that it was asked for, not that the
    // arrangement has changed yet.
    RequestArrangeType(values[1], false);
    return true;
}

void BbUIStyleThumbnail::RequestArrangeType(int32_t type, bool flag) {
    // Holds the view still until the request comes back through SetArrangeType, which clears the
    // lock.
    SetViewRectLocked(true);
    // Addressed to the style's browser (to nobody in particular when it is gone).
    XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
        XpSharedPtr<XfDocument>(GetBrowser()), XpSharedPtr<XfObject>(XpMakeShared<XfPointer>(this)),
        kBbUIRequestArrangeType,
        XpSharedPtr<XfObject>(
            XpMakeShared<XfData<BbUIUpdateArrangerData>>(BbUIUpdateArrangerData{type, flag})),
        false, true)));
}

// The point is relative to the view's top-left, and the callers here give it an x of 0 and the
// object's top as y. A null object clears the anchor.
void BbUIStyleThumbnail::SetAnchor(const XpSharedPtr<BbUIObject>& object, const XpPoint& point) {
    anchor_ = object;
    anchorPoint_ = point;
}
