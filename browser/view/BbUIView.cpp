// The view's styles, contents, selection bookkeeping, arrangement, ticks and notifications. Input
// handling is in BbUIViewInput.cpp.
//
// Drawing states of a tick: needs layout (set by any change) -> frame drawn into the back buffer
// (needs layout cleared, redraw pending set) -> the window shows it (SetRedrawPending(false)). A
// frame is never drawn over one that has not been shown. The animation is settled or not:
// SetContents, SwitchStyle, SetArrangeType and Arrange unsettle it, ticks step it until the style
// reports that nothing moved. SwitchStyle freezes the view (ticks do nothing) until the next
// Arrange with a non-empty client rectangle.
#include "browser/view/BbUIView.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <utility>

#include "browser/core/BbUrl.h"
#include "browser/view/BbUIModifyFlagsVisitor.h"
#include "browser/view/BbUIObjectCompositeWithGroups.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIObjectGroup.h"
#include "browser/view/BbUIRowTable.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIStyleThumbnail.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "imaging/XpColor.h"
#include "platform/XpSingleLock.h"

namespace {

// The selection colours of an active and an inactive view: selection, its text, the frame.
struct SelectionColors {
    XpColor selection;
    XpColor text;
    XpColor frame;
};
// The frame has the colour of the selection in both sets. OnTick picks the set for each frame it
// draws.
const SelectionColors kActiveColors{XpColor(49, 106, 197, 255), XpColor(255, 255, 255, 255),
                                    XpColor(49, 106, 197, 255)};
const SelectionColors kInactiveColors{XpColor(169, 190, 225, 255), XpColor(0, 0, 0, 255),
                                      XpColor(169, 190, 225, 255)};

}  // namespace

BbUIView::BbUIView() : XfView(Registration::kByMaker) {}

// The map owns the styles, while current_ and previous_ only borrow from it. Styles are
// deactivated and reset while they all still exist, and the borrowed pointers are cleared before
// the map lets the styles go.
BbUIView::~BbUIView() {
    for (auto& [key, style] : styles_) {
        if (style) {
            style->Deactivate();
            style->Reset();
        }
    }
    current_.store(nullptr);
    previous_ = nullptr;
    styles_.clear();
}

// ---- styles and browser ----

void BbUIView::AddStyle(std::unique_ptr<BbUIStyle> style, bool makeCurrent,
                        const XpSharedPtr<IBbUIFilter>& filter) {
    if (!style) {
        return;
    }
    XpSingleLock lock(&lock_);
    BbUIStyle* added = style.get();
    const int32_t key = added->GetStyleType();
    // There is one style for each type. A new type gets an empty slot here; a known type has its
    // old style shut down below and destroyed when the slot is assigned.
    std::unique_ptr<BbUIStyle>& slot = styles_[key];
    if (slot) {
        // The replaced style may be current or previous: neither may point at it once it goes.
        if (current_.load() == slot.get()) {
            current_.store(added);
        }
        if (previous_ == slot.get()) {
            previous_ = nullptr;
        }
        slot->Deactivate();
        slot->Reset();
    }
    slot = std::move(style);
    // Only the pointer is set. The freezing, the handing over of state and the notifications
    // belong to SwitchStyle.
    if (makeCurrent) {
        current_.store(added);
    }
    if (filter) {
        added->SetFilterManager(filter);
    }
    // The browser is held weakly. A style added after SetBrowser receives it here; one added
    // earlier receives it from SetBrowser.
    if (const XpSharedPtr<IBbUIBrowser> browser = browser_.Lock()) {
        added->SetBrowser(browser);
    }
}

void BbUIView::SetBrowser(const XpSharedPtr<IBbUIBrowser>& browser) {
    XpSingleLock lock(&lock_);
    browser_ = browser;
    for (auto& [key, style] : styles_) {
        style->SetBrowser(browser);
    }
}

XpSharedPtr<IBbUIBrowser> BbUIView::GetBrowser() const {
    XpSingleLock lock(&lock_);
    return browser_.Lock();
}

// Brings the focus in line with what the style can show: a focus object that takes the mouse has
// its focused flag set again, and one that does not loses the focus altogether.
void BbUIView::SettleFocus(BbUIStyle& style) {
    if (const XpSharedPtr<BbUIObject> focus = style.GetFocusObject()) {
        if (focus->TestFlags(BbUIFlag::kMouseTarget)) {
            focus->ModifyFlags(BbUIFlag::kFocused, 0, 0);
        } else {
            (void)style.SetFocusObjectByPointer(nullptr, false);
        }
    }
}

bool BbUIView::SwitchStyle(int32_t key, bool reset, bool /*unused*/) {
    XpSingleLock lock(&lock_);
    const auto found = styles_.find(key);
    if (found == styles_.end()) {
        return false;
    }
    BbUIStyle* next = found->second.get();
    BbUIStyle* current = current_.load();
    // Choosing the current style again is a success that changes nothing: no reset, no freeze and
    // no notification.
    if (next == current) {
        return true;
    }
    ClearInputState();
    if (current != nullptr) {
        current->Deactivate();
        if (reset) {
            current->Reset();
        }
    }
    // Kept beyond this call, because the next SetContents uses it to decide whether the new tree
    // takes over the state of an older one.
    previous_ = current;
    current_.store(next);
    SettleFocus(*next);
    // The state comes from layer 1 of the style being left, which has already been deactivated
    // and, when asked for, reset.
    if (previous_ != nullptr) {
        next->InheritState(previous_->GetLayer1());
    }
    next->PrepareArrange(false);
    needsLayout_.store(true);
    selectionDirty_ = true;
    settled_.store(false);
    frozen_.store(true);
    Post(kBbUIViewStyleSwitched, XpSharedPtr<XfObject>());
    // The report is forced, so it goes out without comparing selections, provided that the new
    // style's view kind reports the selection set.
    PostSelectionSetChanged(true);
    return true;
}

BbUIStyle* BbUIView::GetStyle() const {
    XpSingleLock lock(&lock_);
    // The lock covers only the reading of the pointer. The style stays owned by the view and goes
    // away when AddStyle replaces it.
    return current_.load();
}

int32_t BbUIView::GetStyleType() const {
    XpSingleLock lock(&lock_);
    BbUIStyle* style = current_.load();
    return style != nullptr ? style->GetStyleType() : 0;
}

bool BbUIView::HasReadyStyle() const {
    return ReadyStyle() != nullptr;
}

// Takes no lock itself. Methods that go on to use the style hold lock_ around both the call and
// the use; HasReadyStyle does not, so its answer can be out of date by the time it is read.
BbUIStyle* BbUIView::ReadyStyle() const {
    BbUIStyle* style = current_.load();
    return style != nullptr && style->IsReady() ? style : nullptr;
}

BbUIStyle* BbUIView::FindStyle(int32_t key) const {
    XpSingleLock lock(&lock_);
    const auto found = styles_.find(key);
    return found != styles_.end() ? found->second.get() : nullptr;
}

XpRect BbUIView::GetArrangerRect() const {
    XpSingleLock lock(&lock_);
    BbUIStyle* style = current_.load();
    return style != nullptr ? style->GetViewRect() : XpRect();
}

// The current style may alter the view's own kind before the mask is applied. Without a style the
// raw kind is tested. The result is the matching bits, so callers compare it with 0.
uint32_t BbUIView::TestViewKind(uint32_t mask) const {
    XpSingleLock lock(&lock_);
    BbUIStyle* style = current_.load();
    const uint32_t kind =
        style != nullptr
            ? static_cast<uint32_t>(style->FilterViewMode(static_cast<int32_t>(viewKind_)))
            : viewKind_;
    return kind & mask;
}

// ---- contents ----

void BbUIView::SetContents(const XpSharedPtr<BbContentsVector>& contents) {
    if (!contents) {
        return;
    }
    XpSingleLock lock(&lock_);
    // The style need not be ready, since building the tree is what can make it so. Most other
    // operations here go through ReadyStyle instead.
    BbUIStyle* style = current_.load();
    if (style == nullptr) {
        return;
    }
    ClearInputState();
    selectionDirty_ = true;
    settled_.store(false);
    // A frame still waiting to be shown belongs to the old contents, so it no longer holds back
    // the next one.
    redrawPending_.store(false);
    needsLayout_.store(true);
    // Fetched before the build, because previous_ may be this very style and BuildTree then
    // replaces its layers. The shared pointer keeps the old tree alive until its state has been
    // taken over.
    XpSharedPtr<BbUIObjectComposite> oldTree;
    if (previous_ != nullptr) {
        oldTree = previous_->GetLayer1();
    }
    style->BuildTree(contents);
    style->PrepareArrange(true);
    // Null until a switch has left a style behind. The first contents after a switch inherit from
    // the style that was left; after that previous_ is the current style, so each new tree
    // inherits from the one it replaces.
    if (previous_ != nullptr) {
        style->InheritState(oldTree);
        previous_ = style;
    }
    Post(kBbUIViewContentsChanged, XpSharedPtr<XfObject>());
    PostSelectionSetChanged(true);
}

void BbUIView::SetContents(const BbContentsVector& contents) {
    // The copy gives the tree a vector of its own that the caller cannot change afterwards.
    auto copy = XpMakeShared<BbContentsVector>();
    copy->assign(contents.begin(), contents.end());
    SetContents(copy);
}

void BbUIView::AddContentsList(const BbContentsVector& contents, int32_t position) {
    XpSingleLock lock(&lock_);
    // Without a ready style the call has no effect; the methods below that add, remove or update
    // contents behave in the same way.
    if (BbUIStyle* style = ReadyStyle()) {
        style->AddContentsList(contents, position);
    }
}

bool BbUIView::AppendContentsRows(const BbContentsVector& contents) {
    XpSingleLock lock(&lock_);
    BbUIStyle* style = ReadyStyle();
    auto* grid = dynamic_cast<BbUIStyleThumbnail*>(style);
    if (grid != nullptr) {
        if (!grid->AppendContentsRows(contents)) {
            return false;
        }
    } else if (style != nullptr && style->GetStyleType() == BbUIStyleType::kCalendar) {
        // The calendar files the rows under their days; its date and arrangement stay.
        style->AddContentsList(contents, 0);
    } else {
        // False means that the rows were not taken: the current style is missing, not ready, of
        // another kind, or a grid that refused them. Nothing has been marked or posted in that
        // case.
        return false;
    }
    selectionDirty_ = true;
    settled_.store(false);
    needsLayout_.store(true);
    Post(kBbUIViewContentsChanged, XpSharedPtr<XfObject>());
    PostSelectionSetChanged(true);
    return true;
}

void BbUIView::AwaitRows(uint32_t count) {
    XpSingleLock lock(&lock_);
    auto* grid = dynamic_cast<BbUIStyleThumbnail*>(ReadyStyle());
    if (grid == nullptr) {
        return;
    }
    {
        // The style's lock is taken inside the view's. Other code that needs both must keep this
        // order, or two threads could block each other.
        XpSingleLock styleLock(&grid->GetLock());
        grid->SetAwaitedRowCount(count);
    }
    // From here on SelectAll queues itself instead of running, until EndAwaitingRows.
    awaitingRows_ = true;
    needsLayout_.store(true);
    Post(kBbUIViewContentsChanged, XpSharedPtr<XfObject>());
}

void BbUIView::EndAwaitingRows(bool run) {
    XpSingleLock lock(&lock_);
    if (!awaitingRows_) {
        return;
    }
    // Cleared whether or not the grid is still the current style, so a switch made while waiting
    // cannot leave SelectAll queuing for good.
    awaitingRows_ = false;
    if (auto* grid = dynamic_cast<BbUIStyleThumbnail*>(ReadyStyle())) {
        XpSingleLock styleLock(&grid->GetLock());
        grid->SetAwaitedRowCount(0);
    }
    // With run false the queued actions are dropped rather than carried out on an incomplete set
    // of rows.
    if (!run) {
        afterRows_.clear();
    }
    // What waited runs after the next arrangement, which places the rows that joined.
    needsLayout_.store(true);
    Post(kBbUIViewContentsChanged, XpSharedPtr<XfObject>());
    PostSelectionSetChanged(true);
}

void BbUIView::RunAfterRows() {
    if (awaitingRows_ || afterRows_.empty()) {
        return;
    }
    // One at each arrangement: a move scrolls, and the next finds its objects where that
    // scroll went. The first runs as at once (nothing waits while it runs); the others follow.
    std::vector<std::function<void()>> waiting = std::exchange(afterRows_, {});
    waiting.front()();
    waiting.erase(waiting.begin());
    // Actions queued by the one that just ran go behind those already waiting. With A and B
    // waiting and A adding C, the queue becomes B, C.
    std::move(afterRows_.begin(), afterRows_.end(), std::back_inserter(waiting));
    afterRows_ = std::move(waiting);
    // Actions that are left need another arrangement to run in, so one is requested.
    if (!afterRows_.empty()) {
        needsLayout_.store(true);
        Post(kBbUIViewContentsChanged, XpSharedPtr<XfObject>());
    }
}

bool BbUIView::IsAwaitingRows() const {
    XpSingleLock lock(&lock_);
    return awaitingRows_;
}

void BbUIView::FollowScroll(const XpRect& visible) {
    XpSingleLock lock(&lock_);
    BbUIStyle* style = ReadyStyle();
    if (style == nullptr || frozen_.load()) {
        return;
    }
    const XpRect& now = style->GetViewRect();
    // Only a change of the left or top edge counts as a scroll; a rectangle that differs just in
    // size is not passed on from here.
    if ((now.left != visible.left || now.top != visible.top) && style->SetViewRect(visible)) {
        settled_.store(false);
    }
}

void BbUIView::AddContents(const XpSharedPtr<BbContents>& contents, int32_t index) {
    XpSingleLock lock(&lock_);
    if (BbUIStyle* style = ReadyStyle()) {
        style->AddContents(contents, index);
    }
}

void BbUIView::RemoveContents(const XpSharedPtr<BbContents>& contents) {
    XpSingleLock lock(&lock_);
    if (BbUIStyle* style = ReadyStyle()) {
        // The cached selection holds references to contents, so it is read again once something
        // has been removed.
        if (style->RemoveContents(contents)) {
            selectionDirty_ = true;
        }
    }
}

void BbUIView::UpdateContents(const XpSharedPtr<BbContents>& contents) {
    XpSingleLock lock(&lock_);
    if (BbUIStyle* style = ReadyStyle()) {
        style->UpdateContents(contents);
    }
}

void BbUIView::UpdateContentsList(const BbContentsVector& contents) {
    XpSingleLock lock(&lock_);
    if (BbUIStyle* style = ReadyStyle()) {
        style->UpdateContentsList(contents);
    }
}

// With lock set, the view stays locked after the return, and EndUpdate must receive the record on
// the same thread to release it. Selection and count are saved only when the update is not
// reported in any case.
std::unique_ptr<BbUIViewUpdateRecord> BbUIView::BeginUpdate(bool lock, uint32_t flags) {
    if (lock) {
        Lock();
    }
    auto record = std::make_unique<BbUIViewUpdateRecord>();
    record->flags = flags;
    record->locked = lock;
    if ((flags & BbUIUpdateFlag::kAlwaysReport) == 0) {
        if ((flags & BbUIUpdateFlag::kSaveSelection) != 0) {
            (void)GetSelection(record->savedSelection);
        }
        if ((flags & BbUIUpdateFlag::kSaveCount) != 0) {
            record->savedCount = CountContents(0, true);
        }
    }
    return record;
}

void BbUIView::EndUpdate(std::unique_ptr<BbUIViewUpdateRecord> record) {
    if (!record) {
        return;
    }
    {
        // The block ends this inner lock before the outer one from BeginUpdate is released below.
        XpSingleLock lock(&lock_);
        bool changed = false;
        if ((record->flags & BbUIUpdateFlag::kAlwaysReport) != 0) {
            changed = true;
        } else {
            if ((record->flags & BbUIUpdateFlag::kSaveSelection) != 0) {
                // HasSelectionChanged compares with savedSelection_, so the state from before the
                // update has to be put there first.
                savedSelection_ = record->savedSelection;
                changed = HasSelectionChanged(false);
            }
            // A changed count is reported even when the selection is the same, for example when an
            // unselected item was removed and 12 contents became 11.
            if ((record->flags & BbUIUpdateFlag::kSaveCount) != 0 &&
                CountContents(0, true) != record->savedCount) {
                changed = true;
            }
        }
        if (changed) {
            NotifySelectionChanged();
            PostSelectionSetChanged(true);
        }
    }
    if (record->locked) {
        Unlock();
    }
}

// ---- queries ----

int32_t BbUIView::GetContentsList(BbContentsVector& out, int32_t scoped, bool includeFiltered,
                                  const BbContents* current) {
    XpSingleLock lock(&lock_);
    BbUIStyle* style = ReadyStyle();
    // -1 tells a caller that there was no ready style.
    return style != nullptr ? style->GetContentsList(out, scoped, includeFiltered, current) : -1;
}

int32_t BbUIView::CountContents(int32_t scoped, bool includeFiltered) {
    XpSingleLock lock(&lock_);
    BbUIStyle* style = ReadyStyle();
    return style != nullptr ? style->CountContents(scoped, includeFiltered) : 0;
}

bool BbUIView::HasVisibleContents(int32_t scoped) {
    XpSingleLock lock(&lock_);
    BbUIStyle* style = ReadyStyle();
    return style != nullptr && style->HasVisibleContents(scoped);
}

// The selection is read from the style only when it has been marked dirty, so a run of queries
// costs one pass. Whatever changes the selection must set selectionDirty_, or callers keep getting
// the old list. Without a ready style the list is empty.
void BbUIView::RefreshSelection() {
    lock_.AssertHeld();
    if (!selectionDirty_) {
        return;
    }
    selectionDirty_ = false;
    cachedSelection_.clear();
    if (BbUIStyle* style = ReadyStyle()) {
        (void)style->GetSelectedContents(cachedSelection_);
    }
}

// Returns whether anything is selected. SaveSelection passes savedSelection_ as the target; a
// caller passing the cache itself is spared the copy.
bool BbUIView::GetSelection(BbContentsVector& out) {
    XpSingleLock lock(&lock_);
    RefreshSelection();
    if (&out != &cachedSelection_) {
        out = cachedSelection_;
    }
    return !cachedSelection_.empty();
}

void BbUIView::VisitShownContents(const BbUIStyle::ShownContentsVisit& visit) {
    // The visitor runs with the view locked, so it should be short and must not wait for a thread
    // that needs this view.
    XpSingleLock lock(&lock_);
    if (BbUIStyle* style = ReadyStyle()) {
        style->VisitShownContents(visit);
    }
}

bool BbUIView::HasSelection() {
    XpSingleLock lock(&lock_);
    RefreshSelection();
    return !cachedSelection_.empty();
}

int32_t BbUIView::GetSelectionCount() {
    XpSingleLock lock(&lock_);
    RefreshSelection();
    return static_cast<int32_t>(cachedSelection_.size());
}

bool BbUIView::GetCheckedContents(BbUIObjectVector& out) {
    XpSingleLock lock(&lock_);
    out.clear();
    if (BbUIStyle* style = ReadyStyle()) {
        return style->GetSelectedObjects(out);
    }
    return false;
}

// Matches by the identity of the contents, not by their id. Layer 3 is searched before layer 1, so
// an object found there is returned even when it is no child of layer 1.
XpSharedPtr<BbUIObject> BbUIView::FindContentsObject(const XpSharedPtr<BbContents>& contents) {
    XpSingleLock lock(&lock_);
    BbUIStyle* style = current_.load();
    if (style == nullptr || !contents) {
        return XpSharedPtr<BbUIObject>();
    }
    for (const XpSharedPtr<BbUIObjectComposite>& layer : {style->GetLayer3(), style->GetLayer1()}) {
        if (!layer) {
            continue;
        }
        // A layer backed by a row table settles the search at once: the index comes from the table
        // and GetRowObject supplies the object, as a row need not have one yet.
        if (const BbUIRowTable* table = BbUIRowTable::Of(layer)) {
            const int64_t index = table->IndexOfContents(contents.get());
            return index >= 0 ? style->GetRowObject(static_cast<uint32_t>(index))
                              : XpSharedPtr<BbUIObject>();
        }
        for (const XpSharedPtr<BbUIObject>& child : layer->GetChildVector()) {
            const auto* object = dynamic_cast<const BbUIObjectContents*>(child.get());
            if (object != nullptr && object->GetContentsPointer() == contents.get()) {
                return child;
            }
        }
    }
    return XpSharedPtr<BbUIObject>();
}

// ---- selection ----

int32_t BbUIView::SetAllSelected(bool select) {
    // Takes no lock and marks nothing dirty; its callers hold lock_ and set the flags themselves.
    // The result is the number of objects and rows whose flags changed.
    BbUIStyle* style = current_.load();
    if (style == nullptr) {
        return 0;
    }
    const XpSharedPtr<BbUIObjectComposite> layer4 = style->GetLayer4();
    if (!layer4) {
        return 0;
    }
    // The three arguments are the flags to set, to clear and to toggle, so selecting fills the
    // first and deselecting the second.
    BbUIModifyFlagsVisitor visitor(select ? BbUIFlag::kSelected : 0,
                                   select ? 0 : BbUIFlag::kSelected, 0);
    layer4->Accept(visitor);
    int32_t changed = visitor.GetChangedCount();
    if (BbUIRowTable* table = BbUIRowTable::Of(style->GetLayer1())) {
        // The rows without objects, which layer 4 does not offer.
        for (uint32_t i = 0; i < table->GetRowCount(); ++i) {
            // Rows with an object are passed over here, as they are left to the visitor; this
            // keeps them from being counted a second time.
            if (table->GetObjectAt(i) == nullptr &&
                table->ModifyFlags(i, select ? BbUIFlag::kSelected : 0,
                                   select ? 0 : BbUIFlag::kSelected, 0)) {
                ++changed;
            }
        }
    }
    return changed;
}

void BbUIView::SetSelectedAt(int32_t index, bool select, bool scroll) {
    XpSingleLock lock(&lock_);
    BbUIStyle* style = current_.load();
    if (style == nullptr) {
        return;
    }
    const XpSharedPtr<BbUIObjectComposite> layer1 = style->GetLayer1();
    // The index refers to the children of layer 1. Values out of range and hidden objects are
    // ignored without a report.
    if (!layer1 || index < 0 || static_cast<uint32_t>(index) >= layer1->GetChildCount()) {
        return;
    }
    const XpSharedPtr<BbUIObject> object = style->GetRowObject(static_cast<uint32_t>(index));
    if (!object || !object->IsVisible()) {
        return;
    }
    int32_t cleared = 0;
    // With single selection the others are cleared first, and the focus moves along with the
    // selection. Deselecting clears nothing else.
    if (select && !IsMulti()) {
        cleared = SetAllSelected(false);
        (void)style->SetFocusObject(object, false);
    }
    // Read after the clearing, so an object that was just deselected counts as changed when it is
    // selected again.
    const bool wasSelected = object->IsSelected();
    object->SetSelected(select);
    if (object->IsSelected() != wasSelected || (wasSelected && cleared > 1)) {
        needsLayout_.store(true);
        selectionDirty_ = true;
    }
    if (scroll) {
        ScrollToObject(object.get());
    }
}

void BbUIView::SelectItem(int32_t index, bool select, bool makeCurrent) {
    XpSingleLock lock(&lock_);
    SetSelectedAt(index, select, false);
    BbUIStyle* style = current_.load();
    const XpSharedPtr<BbUIObjectComposite> layer1 = style != nullptr ? style->GetLayer1() : nullptr;
    // The index is checked again because SetSelectedAt rejects a bad one without telling.
    if (!makeCurrent || !layer1 || index < 0 ||
        static_cast<uint32_t>(index) >= layer1->GetChildCount()) {
        return;
    }
    const XpSharedPtr<BbUIObject> object = style->GetRowObject(static_cast<uint32_t>(index));
    // The focus moves only to a visible object that does not have it yet, which avoids a needless
    // frame.
    if (object && object->IsVisible() && style->GetFocusObject() != object) {
        (void)style->SetFocusObject(object, false);
        needsLayout_.store(true);
    }
}

void BbUIView::SelectContents(const XpSharedPtr<BbContents>& contents, bool select, bool scroll) {
    XpSingleLock lock(&lock_);
    const XpSharedPtr<BbUIObject> object = FindContentsObject(contents);
    BbUIStyle* style = current_.load();
    if (!object || style == nullptr || !style->GetLayer1()) {
        return;
    }
    const BbUIObjectVector& children = style->GetLayer1()->GetChildVector();
    // Turns the object into an index for SetSelectedAt. An object that was found only in layer 3
    // has no index here, so it is not selected.
    const auto found = std::find(children.begin(), children.end(), object);
    if (found != children.end()) {
        SetSelectedAt(static_cast<int32_t>(found - children.begin()), select, scroll);
    }
}

void BbUIView::ScrollToContents(const XpSharedPtr<BbContents>& contents) {
    XpSingleLock lock(&lock_);
    // Contents without an object give null, which ScrollToObject ignores.
    ScrollToObject(FindContentsObject(contents).get());
}

bool BbUIView::SelectContentsById(int32_t contentId, bool exclusive, bool deferred) {
    XpSingleLock lock(&lock_);
    BbUIStyle* style = ReadyStyle();
    if (style == nullptr) {
        return false;
    }
    // The request comes back through OnNotify, which passes it on to the UI. False therefore means
    // not selected yet, not that the id is unknown.
    if (deferred) {
        Post(kBbUIViewSelectById, XpSharedPtr<XfObject>(XpMakeShared<XfData<int32_t>>(contentId)));
        return false;
    }
    const XpSharedPtr<BbUIObjectComposite> layer1 = style->GetLayer1();
    if (!layer1) {
        return false;
    }
    if (const BbUIRowTable* table = BbUIRowTable::Of(layer1)) {
        // The row of the id gets its object first.
        for (uint32_t i = 0; i < table->GetRowCount(); ++i) {
            // The walk over the children below compares objects, so a row that has none could not
            // be found by it. Asking for the row's object fills that gap for the one row that
            // matters.
            const BbContents* contents = table->GetContentsPointer(i);
            if (contents != nullptr && contents->GetContentId() == contentId) {
                (void)style->GetRowObject(i);
                break;
            }
        }
    }
    for (const XpSharedPtr<BbUIObject>& child : layer1->GetChildVector()) {
        const auto* object = dynamic_cast<const BbUIObjectContents*>(child.get());
        // Null children give a null cast and are skipped along with other kinds of object. The
        // first match ends the search, so one object at most is selected.
        if (object == nullptr || object->GetContentsPointer() == nullptr ||
            object->GetContentsPointer()->GetContentId() != contentId) {
            continue;
        }
        if (exclusive || !IsMulti()) {
            SetAllSelected(false);
        }
        child->SetSelected(true);
        (void)style->SetFocusObject(child, true);
        ScrollToObject(child.get());
        selectionDirty_ = true;
        return true;
    }
    return false;
}

bool BbUIView::SelectByLocation(const XpStringT& location, bool exclusive) {
    XpSingleLock lock(&lock_);
    BbUIStyle* style = ReadyStyle();
    if (style == nullptr) {
        return false;
    }
    // The lookup may itself change the selection, as it does in the time navigator. The clearing
    // therefore follows it, and the object is selected again after that.
    BbUIObject* object = style->FindObjectForLocation(location);
    if (object == nullptr) {
        return false;
    }
    if (exclusive || !IsMulti()) {
        SetAllSelected(false);
    }
    object->SetSelected(true);
    (void)style->SetFocusObjectByPointer(object, true);
    ScrollToObject(object);
    selectionDirty_ = true;
    return true;
}

// Records the state that PostSelectionSetChanged(false) compares with, so it has to run before the
// selection is touched. Views that do not report the selection set skip the work.
void BbUIView::SaveSelection() {
    lock_.AssertHeld();
    if (TestViewKind(BbUIViewKind::kReportsSelectionSet) != 0) {
        (void)GetSelection(savedSelection_);
    }
}

void BbUIView::SelectRange(const XpSharedPtr<BbUIObjectGroup>& group, uint32_t flags) {
    XpSingleLock lock(&lock_);
    if (!group) {
        return;
    }
    SaveSelection();
    // Bit 0x100 asks for an empty selection first, and the low byte is the mode for
    // ModifyGroupSelection. Thus 0x101 selects this group alone, while 1 adds it to what is
    // selected.
    if ((flags & 0x100) != 0) {
        SetAllSelected(false);
    }
    ModifyGroupSelection(group, flags);
    PostSelectionSetChanged(false);
    needsLayout_.store(true);
    selectionDirty_ = true;
}

void BbUIView::ModifyGroupSelection(const XpSharedPtr<BbUIObjectGroup>& group, uint32_t flags) {
    XpSingleLock lock(&lock_);
    BbUIStyle* style = current_.load();
    if (style == nullptr || !group) {
        return;
    }
    const XpSharedPtr<BbUIObjectComposite> layer1 = style->GetLayer1();
    if (dynamic_cast<BbUIObjectCompositeWithGroups*>(layer1.get()) == nullptr) {
        return;
    }
    const int64_t first = group->GetFirstIndex();
    const int64_t count = group->GetCount();
    // A group that runs past the end of the layer is left out as a whole. One starting at 10 with
    // 5 rows needs at least 15 children.
    if (count <= 0 || first < 0 || layer1->GetChildCount() < first + count) {
        return;
    }
    // Mode 0 deselects, 1 selects and 2 toggles. Another value leaves the three masks at 0 and so
    // changes nothing.
    const uint32_t mode = flags & 0xFF;
    const uint32_t set = mode == 1 ? BbUIFlag::kSelected : 0;
    const uint32_t clear = mode == 0 ? BbUIFlag::kSelected : 0;
    const uint32_t toggle = mode == 2 ? BbUIFlag::kSelected : 0;
    BbUIRowTable* table = BbUIRowTable::Of(layer1);
    for (int64_t i = first; i < first + count; ++i) {
        const XpSharedPtr<BbUIObject> child = layer1->GetChild(static_cast<uint32_t>(i));
        // A row with an object is changed through the object, one without through the table.
        // Hidden rows are skipped in both cases, so they keep the state they had.
        if (child && child->IsVisible()) {
            child->ModifyFlags(set, clear, toggle);
        } else if (!child && table != nullptr && table->IsRowVisible(static_cast<uint32_t>(i))) {
            (void)table->ModifyFlags(static_cast<uint32_t>(i), set, clear, toggle);
        }
    }
}

void BbUIView::SelectGroups(uint32_t flags) {
    XpSingleLock lock(&lock_);
    BbUIStyle* style = current_.load();
    if (style == nullptr) {
        return;
    }
    const XpSharedPtr<BbUIObjectComposite> header(style->GetHeaderObject());
    if (!header) {
        return;
    }
    SaveSelection();
    // Done once before the loop. ModifyGroupSelection looks only at the low byte, so the bit does
    // not make a later group wipe out the ones before it.
    if ((flags & 0x100) != 0) {
        SetAllSelected(false);
    }
    for (const XpSharedPtr<BbUIObject>& child : header->GetChildVector()) {
        const XpSharedPtr<BbUIObjectGroup> group(child);
        // Header children that are not groups are skipped. The change is reported once after the
        // loop, not for each group.
        if (group) {
            ModifyGroupSelection(group, flags);
        }
    }
    PostSelectionSetChanged(false);
    needsLayout_.store(true);
    selectionDirty_ = true;
}

void BbUIView::SelectAll(int32_t mode) {
    XpSingleLock lock(&lock_);
    BbUIStyle* style = ReadyStyle();
    if (style == nullptr) {
        return;
    }
    // While rows are still to come, or earlier actions wait, the request joins the queue and keeps
    // its place in the order. RunAfterRows calls it again after an arrangement, and
    // EndAwaitingRows may discard it.
    if (awaitingRows_ || !afterRows_.empty()) {
        afterRows_.emplace_back([this, mode] { SelectAll(mode); });
        return;
    }
    SaveSelection();
    style->SelectAll(mode);
    PostSelectionSetChanged(false);
    needsLayout_.store(true);
    selectionDirty_ = true;
}

void BbUIView::SetSelectionDirty(bool dirty) {
    XpSingleLock lock(&lock_);
    selectionDirty_ = dirty;
}

void BbUIView::SetSortSpec(const BbSortSpec* sort, const BbSortSpec* group) {
    XpSingleLock lock(&lock_);
    if (BbUIStyle* style = ReadyStyle()) {
        style->SetSortSpec(sort, group);
        selectionDirty_ = true;
    }
}

// ---- arrangement, zoom, history ----

void BbUIView::Arrange(const XpRect& viewRect, const XpRect& clientRect, XpRect& outContents,
                       XpRect& outScroll, BbUIExtraInfo* option) {
    XpSingleLock lock(&lock_);
    BbUIStyle* style = ReadyStyle();
    // Both results are emptied and the view stays frozen, so ticks go on doing nothing until an
    // arrangement succeeds.
    if (clientRect.IsEmpty() || style == nullptr) {
        outContents.SetEmpty();
        outScroll.SetEmpty();
        return;
    }
    // Handed over before the arrangement, which is the point where a value stored by SetZoom
    // reaches the style.
    style->SetZoom(zoom_.load());
    const bool changed = style->Arrange(viewRect, clientRect, outContents, outScroll, option);
    // Runs after the style has placed its rows, so a queued action that scrolls finds them at
    // their new positions.
    RunAfterRows();
    needsLayout_.store(true);
    settled_.store(false);
    if (changed) {
        selectionDirty_ = true;
        PostSelectionSetChanged(true);
    }
    // Lifted last, when the style has been arranged and the flags ask the next tick for a frame.
    frozen_.store(false);
}

void BbUIView::SetArrangeType(int32_t type, bool /*flag*/) {
    XpSingleLock lock(&lock_);
    BbUIStyle* style = current_.load();
    if (style == nullptr) {
        return;
    }
    bool saved = false;
    // The old selection is saved before the style is asked to change, since afterwards it may no
    // longer be readable. Setting the same type again saves nothing.
    if (type != style->GetArrangeType() && TestViewKind(BbUIViewKind::kReportsSelectionSet) != 0) {
        (void)GetSelection(savedSelection_);
        saved = true;
    }
    // A refusal ends the call with the location and the input state untouched. The time navigator
    // takes this way each time.
    if (!style->SetArrangeType(type)) {
        return;
    }
    ClearInputState();
    SettleFocus(*style);
    selectionDirty_ = true;
    settled_.store(false);
    // Writes the new view state into the browser's location, so that the location describes what
    // is on show.
    if (const XpSharedPtr<IBbUIBrowser> browser = browser_.Lock()) {
        XpStringT location = browser->GetLocation();
        BbUrlSetQueryValue(location, u"viewdata", style->SaveViewState());
        browser->SetLocation(location);
    }
    Post(kBbUIViewArrangementChanged, XpSharedPtr<XfObject>());
    // The report compares with savedSelection_, which is current only if this call filled it.
    if (saved) {
        PostSelectionSetChanged(false);
    }
}

void BbUIView::SetZoom(double zoom) {
    // The exchange stores the value and yields the old one in a single step, so this works without
    // the lock, and setting the same zoom again posts nothing.
    if (zoom_.exchange(zoom) == zoom) {
        return;
    }
    Post(kBbUIViewContentsChanged, XpSharedPtr<XfObject>());
    Post(kBbUIViewZoomChanged, XpSharedPtr<XfObject>(XpMakeShared<XfData<double>>(zoom)));
}

void BbUIView::RecordHistory(bool replace) {
    XpSingleLock lock(&lock_);
    if (current_.load() == nullptr || TestViewKind(BbUIViewKind::kRecordsHistory) == 0) {
        return;
    }
    const XpSharedPtr<IBbUIBrowser> browser = browser_.Lock();
    if (!browser) {
        return;
    }
    // The history item pairs the location with the present selection, not only with the place.
    BbContentsVector selection;
    (void)GetSelection(selection);
    browser->GetBrowseHistory().AddItem(
        XpMakeShared<BbBrowseHistoryItem>(browser->GetLocation(), selection), !replace);
}

// ---- selection reports ----

void BbUIView::NotifySelectionChanged() {
    if (TestViewKind(BbUIViewKind::kNotifyEverySelection) != 0) {
        Post(kBbUIViewSelectionChanged, XpSharedPtr<XfObject>());
    }
    // The style is told even when the view kind asks for no notification.
    if (BbUIStyle* style = ReadyStyle()) {
        style->OnStateInherited();
    }
}

// Compares as sets of pointers, so order and repeats do not matter: x, y equals y, x, x. The early
// exit catches an item that only b has; the sizes at the end catch one that only a has, as with x,
// y against x.
bool BbUIView::SameContentsSet(const BbContentsVector& a, const BbContentsVector& b) const {
    std::unordered_set<const BbContents*> inA;
    for (const XpSharedPtr<BbContents>& contents : a) {
        inA.insert(contents.get());
    }
    std::unordered_set<const BbContents*> inB;
    for (const XpSharedPtr<BbContents>& contents : b) {
        if (inA.count(contents.get()) == 0) {
            return false;
        }
        inB.insert(contents.get());
    }
    return inA.size() == inB.size();
}

// Here force skips only the test of the view kind, and the selections are still compared. In
// PostSelectionSetChanged it is the other way round: force skips the comparison, while the kind is
// tested in any case.
bool BbUIView::HasSelectionChanged(bool force) {
    XpSingleLock lock(&lock_);
    if (!force && TestViewKind(BbUIViewKind::kNotifyEverySelection |
                               BbUIViewKind::kReportsSelectionSet) == 0) {
        return false;
    }
    // Marked dirty so that the comparison uses the style's present state and not a list cached
    // earlier.
    selectionDirty_ = true;
    RefreshSelection();
    return !SameContentsSet(cachedSelection_, savedSelection_);
}

void BbUIView::PostSelectionSetChanged(bool force) {
    XpSingleLock lock(&lock_);
    if (TestViewKind(BbUIViewKind::kReportsSelectionSet) == 0) {
        return;
    }
    if (!force) {
        selectionDirty_ = true;
        RefreshSelection();
        if (SameContentsSet(cachedSelection_, savedSelection_)) {
            return;
        }
    }
    Post(kBbUIViewSelectionSetChanged, XpSharedPtr<XfObject>());
    if (BbUIStyle* style = ReadyStyle()) {
        style->RefreshMetaSelection();
    }
}

// Does not scroll by itself but posts the wanted origin, which OnNotify passes to the UI. Null and
// fully transparent objects are ignored, as is an object that needs no movement.
void BbUIView::ScrollToObject(BbUIObject* object) {
    BbUIStyle* style = current_.load();
    if (object == nullptr || style == nullptr || object->GetOpacity() == 0) {
        return;
    }
    XpPoint delta;
    (void)style->GetScrollDelta(delta, object);
    if (delta.x == 0 && delta.y == 0) {
        return;
    }
    // The posted point is absolute: with the view's top at 300 and a delta of 120, the target is
    // 420.
    const XpRect& view = style->GetViewRect();
    Post(kBbUIViewScrollTo,
         XpSharedPtr<XfObject>(XpMakeShared<XfData<XpPointTemplate<int32_t>>>(
             XpPointTemplate<int32_t>(view.left + delta.x, view.top + delta.y))));
}

// ---- drawing ----

XpResult BbUIView::CreateScreen(int32_t width, int32_t height) {
    return screen_.Create(width, height);
}

bool BbUIView::IsRubberBandActive() const {
    XpSingleLock lock(&lock_);
    return !rubberBand_.GetRect().IsEmpty();
}

void BbUIView::SetActive(bool active) {
    XpSingleLock lock(&lock_);
    // The active state only selects the colours of a frame, so a new frame is needed just when it
    // really changes.
    if (active_.exchange(active) != active) {
        needsLayout_.store(true);
    }
}

void BbUIView::Lock() {
    (void)lock_.Lock();
}

void BbUIView::Unlock() {
    (void)lock_.Unlock();
}

void BbUIView::Invalidate(bool relayout) {
    // True has the next tick draw a new frame; false only asks for an update and leaves the
    // drawing state alone.
    if (relayout) {
        needsLayout_.store(true);
    }
    (void)RequestUpdate();
}

void BbUIView::OnTick(const XpRect& visible) {
    (void)lock_.Lock();
    BbUIStyle* style = current_.load();
    // The lock is taken by hand because it must be released before RequestUpdate. Each return
    // between the two therefore has to unlock for itself.
    if (frozen_.load() || style == nullptr) {
        (void)lock_.Unlock();
        return;
    }
    if (style->SetViewRect(visible)) {
        settled_.store(false);
    }
    // The counter advances only on ticks that get this far, so it stands still while the view is
    // frozen.
    if (style->Tick(tickCounter_++)) {
        settled_.store(false);
        needsLayout_.store(true);
    }
    bool moved = false;
    if (!settled_.load()) {
        moved = style->StepAnimation();
        // The step that finds nothing moving still asks for one more frame, so the resting state
        // is drawn before the ticks fall idle.
        if (!moved) {
            settled_.store(true);
            needsLayout_.store(true);
        }
    }
    if (!moved && settled_.load() && !needsLayout_.load()) {
        (void)lock_.Unlock();
        return;
    }
    // The last frame has not been shown yet, so this one is put off. The layout flag keeps the
    // need for it until a later tick.
    if (redrawPending_.load()) {
        needsLayout_.store(true);
        (void)lock_.Unlock();
        return;
    }
    // Both flags are set before the drawing starts, so a change flagged during it is kept for the
    // next frame and not wiped out afterwards.
    needsLayout_.store(false);
    redrawPending_.store(true);
    const SelectionColors& colors = active_.load() ? kActiveColors : kInactiveColors;
    screen_.SetSelectionColor(colors.selection);
    screen_.SetSelectionTextColor(colors.text);
    screen_.SetFrameColor(colors.frame);
    style->DrawArranger(&screen_);
    (void)lock_.Unlock();
    (void)RequestUpdate();
    (void)lock_.Lock();
    (void)lock_.Unlock();
}

// ---- notifications ----

int32_t BbUIView::OnNotify(XpSharedPtr<XfNotification> notification) {
    if (!notification) {
        return 0;
    }
    const int32_t id = notification->GetId();
    const XpSharedPtr<IBbUIBrowser> browser = GetBrowser();
    const XfDocument* document = notification->GetDocument().get();
    // Only notifications of this view's own browser are taken. The cast is needed to compare the
    // two, as the browser is known here by its interface and the notification by its document.
    if (current_.load() != nullptr && browser &&
        document == dynamic_cast<const XfDocument*>(browser.get())) {
        bool handled = false;
        {
            XpSingleLock lock(&lock_);
            // Read again under the lock, since the style may have changed after the first test.
            // The lock covers the style's handler but not SendToUI below.
            if (BbUIStyle* style = current_.load()) {
                handled =
                    style->OnNotification(id, notification->GetSender(), notification->GetData());
            }
        }
        if (handled) {
            notification->SetHandled(true);
        } else {
            // These three are passed on whoever sent them, which lets a style such as the time
            // navigator request an arrangement with itself as the sender.
            bool forward = id == kBbUIViewContentsChanged || id == kBbUIRequestArrangeType ||
                           id == kBbUIViewZoomChanged;
            // Views can share one browser, so a scroll or a selection by id is accepted only from
            // this view; otherwise one view's request would move another.
            if (id == kBbUIViewScrollTo || id == kBbUIViewSelectById) {
                const XpSharedPtr<XfPointer> sender(notification->GetSender());
                forward = sender && sender->GetPointer() == static_cast<void*>(this);
            }
            if (forward) {
                (void)SendToUI(notification);
                notification->SetHandled(true);
            }
        }
    }
    // Stands outside the document test, so a configuration change reaches the UI whichever
    // document it names, and even without a style or browser.
    if (id == kBbUIViewConfigurationChanged) {
        (void)SendToUI(notification);
        notification->SetHandled(true);
    }
    return 0;
}

void BbUIView::Post(int32_t id, XpSharedPtr<XfObject> data, void* sender) {
    XpSharedPtr<XfDocument> document(GetBrowser());
    // Without an explicit sender the view's own address is used, which is what OnNotify compares
    // for scrolling and selection by id.
    XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
        document,
        XpSharedPtr<XfObject>(
            XpMakeShared<XfPointer>(sender != nullptr ? sender : static_cast<void*>(this))),
        id, std::move(data), false, true)));
}

// The object must not be null. It is named as the sender instead of the view, so that a style can
// find the button that was pressed by its address.
void BbUIView::PostCommand(BbUIObject* object) {
    Post(object->GetCommandId(),
         XpSharedPtr<XfObject>(XpMakeShared<XfData<int32_t>>(object->GetCommandParam())), object);
}

// Called with the lock held when the style, the contents or the arrangement changes, so input
// begun on the old state is not carried into the new one.
void BbUIView::ClearInputState() {
    lock_.AssertHeld();
    deferred_.Reset();
    candidate_.Reset();
}
