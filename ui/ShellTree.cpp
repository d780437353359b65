/*
 * Shows folders as a tree that lists an item's children when it expands. Each tree item carries a
 * raw ShellItem pointer whose object items_ owns until the kDeleteItem notification erases it. New
 * items usually start with default icons, and the icon worker's answers arrive later in OnMessage.
 * A changed selection starts a timer; when it fires, OnSelectionSettled moves the view, and
 * lastShown_ records the item shown, which can differ from the selected one meanwhile.
 */
#include "ui/ShellTree.h"

#include <sys/stat.h>

#include <algorithm>

#include "host/ui/HostCursor.h"
#include "host/ui/HostImageList.h"
#include "host/uicore/HostMessageQueue.h"
#include "platform/XpDriveEnumerator.h"
#include "platform/XpMountTable.h"
#include "platform/XpPath.h"
#include "platform/XpVolume.h"
#include "ui/ShellIconManager.h"
#include "ui/ShellItem.h"
#include "ui/ShellItemFilter.h"
#include "ui/ShellView.h"

namespace {

// The overlay number of a tree item's state.
constexpr uint32_t kOverlayShift = 8;
constexpr uint32_t kRegisteredOverlay = 1;

bool IsDirectory(const XpStringT& path) {
    struct stat s {};
    // stat follows links, so a link to a folder counts as a folder.
    return !path.IsEmpty() && ::stat(XpToUtf8(path).c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

}  // namespace

ShellTree::ShellTree(ShellView* view) : HostTreeCtrl(kFriendlyStyle), view_(view) {}

ShellTree::~ShellTree() {
    // The window goes while this class's members and overrides still exist; from the base
    // destructor, notifications could no longer reach OnReflectedNotify.
    Destroy();
}

bool ShellTree::Create(const HostRect& rect, HostWindow* parent, uint32_t id) {
    XP_DCHECK_ON_THREAD(thread_);
    HostCreateParams params;
    params.parent = parent;
    params.rect = rect;
    params.style =
        HostStyle::kChild | HostStyle::kVisible | HostStyle::kTabStop | HostStyle::kClientEdge;
    params.controlId = id;
    if (!HostWindow::Create(params)) {
        return false;
    }
    // With a tree theme the Explorer look applies; the friendly style is built in.
    if (theme_.Open(this, u"TREEVIEW")) {
        friendly_ = true;
        // Two thirds in whole numbers: an indent of 19 becomes 38 / 3 = 12.
        SetIndent(static_cast<int>(static_cast<unsigned>(GetIndent()) * 2u / 3u));
        (void)theme_.SetWindowTheme(*this, u"explorer", u"");
    }
    return true;
}

void ShellTree::Populate(ShellIconManager* icons) {
    XP_DCHECK_ON_THREAD(thread_);
    icons_ = icons;
    if (icons_ != nullptr) {
        SetImageList(icons_->GetImageList());
    }
    DeleteAllItems();
    // The handles belong to the items just deleted; kept, they could make IsDriveItem answer true
    // for a later item.
    driveItems_.clear();
    AddTopFoldersWithProfile();
    std::vector<XpMountEntry> mounts;
    if (XpReadMountTable(&mounts) == kXpOk) {
        for (const XpStringT& root : XpGetLogicalDriveRoots(mounts)) {
            const XpMountEntry* mount = XpFindMountOfPath(mounts, XpToUtf8(root));
            if (mount == nullptr) {
                continue;
            }
            const int32_t kind = XpVolume(*mount).GetDriveType();
            if (kind != kXpDriveFixed && kind != kXpDriveRemote) {
                continue;
            }
            XpStringT path = root;
            XpPathRemoveTrailingSeparator(path);
            auto item = std::make_unique<ShellItem>(this, nullptr, path);
            if (!item->IsValid()) {
                continue;
            }
            if (const HostTreeItem inserted = InsertItem(kRoot, std::move(item), kLast)) {
                driveItems_.push_back(inserted);
            }
        }
    }
    // IsDriveItem uses a binary search, which needs the handles in ascending order.
    std::sort(driveItems_.begin(), driveItems_.end());
}

void ShellTree::AddTopFoldersWithProfile() {
    // The home folder is no child of the root here: it is made from its own path. There is
    // no public folder.
    const HostTreeItem pictures = InsertSpecialFolder(kRoot, kShellCsidlMyPictures);
    auto profile = std::make_unique<ShellItem>(this, nullptr, kShellCsidlProfile);
    if (profile->IsValid()) {
        // The order is pictures, home, desktop. Without a pictures folder the handle is 0 and
        // names no item to insert after, so the home folder is added at the end.
        InsertItem(kRoot, std::move(profile), pictures != 0 ? pictures : kLast);
    }
    InsertSpecialFolder(kRoot, kShellCsidlDesktopDirectory);
}

HostTreeItem ShellTree::InsertSpecialFolder(HostTreeItem parent, int32_t csidl) {
    auto item = std::make_unique<ShellItem>(this, nullptr, csidl);
    if (!item->IsValid() || !ShellPathExists(item->GetPath())) {
        return 0;
    }
    if (csidl == kShellCsidlDesktopDirectory) {
        // The desktop keeps its own icon, found here once, and asks the worker for nothing.
        const int icon = ShellGetSpecialFolderIconIndex(this, csidl, false);
        // No worker answer will follow for this item, so the picture for its index is brought into
        // the image list before the item is inserted.
        if (icons_ != nullptr && icons_->RefreshImageList(icon, icon)) {
            SetImageList(icons_->GetImageList());
        }
        return InsertItemWithIcons(parent, std::move(item), kLast, icon, icon);
    }
    return InsertItem(parent, std::move(item), kLast);
}

HostTreeItem ShellTree::InsertItemWithIcons(HostTreeItem parent, std::unique_ptr<ShellItem> item,
                                            HostTreeItem after, int normal, int open) {
    const int icons[2] = {normal, open};
    return InsertTreeItem(parent, std::move(item), after, icons);
}

HostTreeItem ShellTree::InsertItem(HostTreeItem parent, std::unique_ptr<ShellItem> item,
                                   HostTreeItem after) {
    int icons[2] = {0, 0};
    if (icons_ != nullptr) {
        icons[0] = icons_->GetDefaultFolderIcon();
        icons[1] = icons_->GetDefaultOpenFolderIcon();
    }
    // Copied before the item is moved away: the request needs identifiers of its own, since the
    // item may be deleted while the request is still queued.
    ShellPidlPtr pidl =
        item->GetAbsolutePidl() ? ShellPidlCopy(*item->GetAbsolutePidl()) : ShellPidlPtr();
    const HostTreeItem inserted = InsertTreeItem(parent, std::move(item), after, icons);
    if (inserted != 0 && icons_ != nullptr) {
        ShellIconRequest request{Handle(), inserted, std::move(pidl), XpStringT()};
        // Set only while AddChildItems runs, which then hands over all the requests at once; a
        // single insertion is queued directly.
        if (pendingRequests_ != nullptr) {
            pendingRequests_->push_back(std::move(request));
        } else {
            icons_->QueueRequest(std::move(request));
        }
    }
    return inserted;
}

HostTreeItem ShellTree::InsertTreeItem(HostTreeItem parent, std::unique_ptr<ShellItem> item,
                                       HostTreeItem after, const int icons[2]) {
    XP_DCHECK_ON_THREAD(thread_);
    uint32_t overlay = 0;
    // A child of a marked parent is marked without a look at its path, so the mark spreads down
    // from a registered folder. The overlay number sits above bit 8: number 1 is stored as 0x100,
    // and shifting it back by 8 gives 1 again.
    if (parent != kRoot && parent != 0 &&
        ((GetItemState(parent, kOverlayMask) >> kOverlayShift) & 1u)) {
        overlay = kRegisteredOverlay;
    } else if (IsRegisteredFolder(item->GetPath())) {
        overlay = kRegisteredOverlay;
    }
    ShellItem* raw = item.get();
    const XpStringT name = raw->GetDisplayName();
    HostTreeInsertItem fields;
    // The text is a view into `name`, which therefore has to live until the insertion is done.
    fields.text = name.GetView();
    fields.data = reinterpret_cast<intptr_t>(raw);
    fields.image = icons[0];
    fields.selectedImage = icons[1];
    fields.state = overlay << kOverlayShift;
    // Gives the item its expand button before any child has been listed; RefreshChildren corrects
    // it when the listing turns out empty.
    fields.hasChildren = (raw->GetAttributes() & ShellAttr::kHasSubfolder) != 0;
    const HostTreeItem inserted = HostTreeCtrl::InsertItem(fields, parent, after);
    // On failure `item` still owns the object and frees it on return. Ownership passes to items_
    // only under a valid handle.
    if (inserted == 0) {
        return 0;
    }
    items_[inserted] = std::move(item);
    return inserted;
}

bool ShellTree::RefreshChildren(HostTreeItem item) {
    XP_DCHECK_ON_THREAD(thread_);
    ShellItem* shellItem = GetShellItem(item);
    if (shellItem == nullptr) {
        return false;
    }
    // This has to come before DropRequests: the delete notifications erase the children from
    // items_, and the test below knows a dead request by its key missing there.
    DeleteChildItems(item);
    if (icons_ != nullptr) {
        // The icons still queued for the children just deleted would be answered to nobody.
        icons_->DropRequests(Handle(),
                             [this](uint64_t key) { return GetShellItem(key) == nullptr; });
    }
    const int count = AddChildItems(shellItem, item);
    // A negative count means the folder could not be read, while 0 means that no child was
    // inserted. Both remove the expand button, but only the first is reported as a failure.
    if (count < 0) {
        SetHasChildren(item, false);
        return false;
    }
    // An empty removable folder keeps its button, so that it can be expanded again later. The bits
    // are read afresh for this test.
    if (count == 0 && !(shellItem->QueryAttributes() & ShellAttr::kRemovable)) {
        SetHasChildren(item, false);
    }
    // One neighbouring pair out of order is enough to need the sort: the listing a, c, b clears
    // the flag at b.
    if (!childrenInOrder_) {
        SortChildren(item, [](intptr_t a, intptr_t b) {
            return reinterpret_cast<const ShellItem*>(a)->CompareWith(
                *reinterpret_cast<const ShellItem*>(b));
        });
    }
    return true;
}

int ShellTree::AddChildItems(ShellItem* item, HostTreeItem treeItem) {
    std::vector<std::unique_ptr<ShellItem>> children;
    if (!item->EnumChildFolders(GetParent(), &children)) {
        return -1;
    }
    int count = 0;
    HostTreeItem after = kFirst;
    // The listing comes in the items' own order; the sort that follows is needed only when
    // it did not.
    childrenInOrder_ = true;
    const ShellItem* previous = nullptr;
    // The children's icon requests go to the worker together once the listing is in.
    std::vector<ShellIconRequest> requests;
    requests.reserve(children.size());
    // Points to a local vector, so it must be set back to null before this method returns and
    // before the vector is moved away.
    pendingRequests_ = &requests;
    for (std::unique_ptr<ShellItem>& child : children) {
        if (filter_ != nullptr && filter_->IsRefused(*child)) {
            continue;
        }
        if (previous != nullptr && previous->CompareWith(*child) > 0) {
            childrenInOrder_ = false;
        }
        previous = child.get();
        // After the previous one: with no other children that is the end, which the tree
        // finds without searching for the previous item.
        if (InsertItem(treeItem, std::move(child), after) != 0) {
            after = kLast;
            ++count;
        }
    }
    pendingRequests_ = nullptr;
    if (icons_ != nullptr) {
        icons_->QueueRequests(std::move(requests));
    }
    return count;
}

// Decides whether an item may close in the friendly style, from the last pointer position, the
// selection and the Left key. Without that style every collapse is allowed.
bool ShellTree::AllowCollapse(const HostTreeNotification& notification) {
    if (!friendly_) {
        return true;
    }
    uint32_t flags = 0;
    const HostTreeItem hit = HitTest(ScreenToClient(lastMouseScreen_), &flags);
    const HostTreeItem collapsing = notification.itemNew;
    const HostTreeItem selected = GetSelectedItem();
    bool allow = false;
    if (flags & (kHitOnIcon | kHitOnLabel | kHitOnRight)) {
        // A hit on the row closes just the item shown last, once the selection has moved to one of
        // its siblings. With siblings A and B and A shown, selecting B lets A close, but B itself
        // may not.
        allow = selected != 0 && collapsing != selected && collapsing == lastShown_ &&
                GetParentItem(selected) == GetParentItem(lastShown_);
    } else {
        // Elsewhere only the item's own button closes it.
        allow = (flags & kHitOnButton) && hit == collapsing;
    }
    // The pointer position says nothing about a keyboard collapse, so the Left key overrides the
    // result above. The flag is used up by one collapse of the selected item.
    if (leftKeyPressed_ && collapsing == selected) {
        leftKeyPressed_ = false;
        return true;
    }
    return allow;
}

bool ShellTree::SelectPath(const XpStringT& path) {
    const HostTreeItem found = FindPath(path, GetRootItem());
    if (found == 0) {
        return false;
    }
    SelectTreeItem(found);
    EnsureVisible(found);
    return true;
}

void ShellTree::SelectTreeItem(HostTreeItem item) {
    SelectItem(item);
    // OnSelectionSettled returns early without an item and would leave the old path and shown item
    // in place, so they are cleared here.
    if (item == 0) {
        currentPath_ = XpStringT();
        lastShown_ = 0;
    }
}

void ShellTree::SetCurrentPath(const XpStringT& path) {
    if (path == currentPath_) {
        return;
    }
    currentPath_ = path;
    if (HostWindow* parent = GetParent()) {
        // Posted, not sent: OnSelectionSettled sets lastShown_ only after this call, and the
        // parent handles the message once that is done. An unchanged path posts nothing.
        HostMessageQueue::Instance().Post(parent->Handle(), kMsgLocationChanged, GetControlId(), 0);
    }
}

void ShellTree::SetCurrentItem(ShellItem* item) {
    if (item != nullptr) {
        // Stands in for the path of an item that has none; the caller uses it when GetPath is
        // empty.
        SetCurrentPath(item->GetDisplayName());
    }
}

// Searches depth first through `first` and its later siblings, expanding each item that contains
// the path. For /home/user/docs, the item /home/user contains it, is expanded, and the search goes
// on among its children. The first match wins: if the pictures folder lies in the home folder, a
// path inside it is found under the top-level pictures item, which comes earlier.
HostTreeItem ShellTree::FindPath(const XpStringT& path, HostTreeItem first) {
    for (HostTreeItem sibling = first; sibling != 0; sibling = GetNextSiblingItem(sibling)) {
        ShellItem* item = GetShellItem(sibling);
        if (item == nullptr) {
            continue;
        }
        int relation = kXpPathUnrelated;
        const XpStringT own = item->GetPath();
        if (!own.IsEmpty()) {
            relation = XpPathCompareHierarchy(own, path);
        } else {
            // An item without a path is compared by its identifiers instead. ShellPidlCompare
            // gives 2 for equal and 1 when the item's identifiers are a prefix of the wanted ones,
            // which match the two useful relations.
            const ShellPidlPtr wanted = ShellParsePath(this, path);
            if (!wanted || item->GetAbsolutePidl() == nullptr) {
                continue;
            }
            const int compared = ShellPidlCompare(*item->GetAbsolutePidl(), *wanted);
            relation = compared == 2   ? kXpPathEqual
                       : compared == 1 ? kXpPathFirstContainsSecond
                                       : kXpPathUnrelated;
        }
        if (relation == kXpPathEqual) {
            return sibling;
        }
        if (relation != kXpPathFirstContainsSecond) {
            continue;
        }
        // The expansion notification fills in the children, so GetChildItem can be asked right
        // after it.
        Expand(sibling, kExpand);
        const HostTreeItem child = GetChildItem(sibling);
        // With no children to search, the containing folder is the nearest answer. If there are
        // children but none leads to the path, the loop goes on with the next sibling and may end
        // with 0.
        if (child == 0) {
            return sibling;
        }
        if (const HostTreeItem found = FindPath(path, child)) {
            return found;
        }
    }
    return 0;
}

ShellItem* ShellTree::GetShellItem(HostTreeItem item) const {
    const auto it = items_.find(item);
    return it == items_.end() ? nullptr : it->second.get();
}

ShellItem* ShellTree::GetCurrentItem() const {
    // The item last shown, not the selected one: the two differ while the selection timer runs.
    return GetShellItem(lastShown_);
}

bool ShellTree::IsSelectedTopLevel() const {
    const HostTreeItem selected = GetSelectedItem();
    return selected != 0 && GetParentItem(selected) == 0;
}

void ShellTree::RefreshSelectedParent() {
    const HostTreeItem selected = GetSelectedItem();
    ShellItem* item = GetShellItem(selected);
    if (item == nullptr) {
        return;
    }
    // Taken before the refresh, which deletes the selected item together with its siblings;
    // afterwards the selection can only be found again by path. For a top-level item the parent
    // handle is 0, RefreshChildren returns false and nothing changes.
    const XpStringT path = item->GetPath();
    SetRedraw(false);
    if (RefreshChildren(GetParentItem(selected)) && !path.IsEmpty()) {
        SelectPath(path);
    }
    SetRedraw(true);
}

bool ShellTree::IsDriveItem(HostTreeItem item) const {
    return std::binary_search(driveItems_.begin(), driveItems_.end(), item);
}

bool ShellTree::IsRegisteredFolder(const XpStringT& path) const {
    return !path.IsEmpty() && std::find(registeredFolders_.begin(), registeredFolders_.end(),
                                        path) != registeredFolders_.end();
}

bool ShellTree::OnReflectedNotify(HostNotification& notification, intptr_t& result) {
    switch (notification.code) {
        case kItemExpanding: {
            auto& n = static_cast<HostTreeNotification&>(notification);
            HostWaitCursor wait;
            // A result of 1 refuses the collapse, and the children stay as they are.
            if (n.action == kCollapse && !AllowCollapse(n)) {
                result = 1;
                return true;
            }
            SetRedraw(false);
            // Reached for an expansion and for an allowed collapse alike; both delete the children
            // and list them again.
            RefreshChildren(n.itemNew);
            SetRedraw(true);
            result = 0;
            return true;
        }
        case kSelChanged:
            OnSelectionChanged();
            return false;
        case kCustomDraw:
            OnItemPrePaint(static_cast<HostTreeCustomDraw&>(notification));
            return false;
        case kDeleteItem: {
            const auto& n = static_cast<HostTreeNotification&>(notification);
            // Cleared together with the item, so that a later item given the same handle is not
            // taken for the one shown.
            if (n.itemOld == lastShown_) {
                lastShown_ = 0;
            }
            items_.erase(n.itemOld);
            return true;
        }
        default:
            return false;
    }
}

void ShellTree::OnSelectionChanged() {
    // Each change restarts the delay, so moving quickly through several items navigates the view
    // only to the last one.
    KillTimer(kTimerSelection);
    SetTimer(kTimerSelection, kSelectionDelayMs);
    // The highlight of the shown descendants follows the selection.
    Invalidate();
}

void ShellTree::OnTimer(uint32_t id) {
    if (id != kTimerSelection) {
        HostTreeCtrl::OnTimer(id);
        return;
    }
    // Stopped first, so that one settled selection leads to one navigation even if the timer
    // repeats.
    KillTimer(kTimerSelection);
    OnSelectionSettled();
}

void ShellTree::OnSelectionSettled() {
    const HostTreeItem selected = GetSelectedItem();
    ShellItem* item = GetShellItem(selected);
    if (item == nullptr) {
        return;
    }
    // When the view cannot go there, the selection returns to the item shown last. If there is
    // none, lastShown_ is 0 and SelectTreeItem clears the current path as well.
    if (view_ != nullptr && view_->NavigateToItem(item) < 0) {
        SelectTreeItem(lastShown_);
        return;
    }
    const XpStringT path = item->GetPath();
    if (!path.IsEmpty()) {
        SetCurrentPath(path);
        lastShown_ = selected;
    } else if (item->GetAttributes() & ShellAttr::kFileSysAncestor) {
        SetCurrentItem(item);
        lastShown_ = selected;
    }
}

void ShellTree::OnItemPrePaint(HostTreeCustomDraw& draw) {
    const HostTreeItem selected = GetSelectedItem();
    // Whether the selection is a plain folder is asked of the disk once per selection, not
    // once per painted row.
    if (selected != hiliteSelection_) {
        ShellItem* item = GetShellItem(selected);
        hiliteSelection_ = selected;
        // Drives are left out, so selecting one does not highlight everything below it.
        hiliteDescendants_ = selected != 0 && !IsDriveItem(selected) && item != nullptr &&
                             IsDirectory(item->GetPath());
    }
    bool hilite = false;
    if (draw.item != selected && hiliteDescendants_) {
        // Climbs from the painted row to the top: the row is highlighted when one of its ancestors
        // is selected. The selected row itself was ruled out above.
        for (HostTreeItem up = draw.item; up != 0; up = GetParentItem(up)) {
            if (GetItemState(up, kSelectedState) & kSelectedState) {
                hilite = true;
                break;
            }
        }
    }
    const bool now = (GetItemState(draw.item, kDropHilited) & kDropHilited) != 0;
    // Written only on a difference, because this runs while the row is being painted.
    if (hilite != now) {
        SetItemState(draw.item, hilite ? kDropHilited : 0, kDropHilited);
    }
}

intptr_t ShellTree::OnMessage(HostMessage& message) {
    if (message.id == ShellIconManager::kMsgIconAnswer) {
        // An answer can still arrive after the window is gone or when the tree has no icon
        // manager.
        if (!IsCreated() || icons_ == nullptr) {
            return 0;
        }
        int normal = 0;
        int open = 0;
        if (icons_->TakeAnswer(message.lParam, &normal, &open)) {
            // Set before the new indexes are given to the item, since they refer to this list.
            SetImageList(icons_->GetImageList());
        }
        const auto item = static_cast<HostTreeItem>(message.wParam);
        // The item may have been deleted since its request, so its rectangle is asked for only
        // once the image was accepted.
        if (SetItemImage(item, normal, open)) {
            const HostRect rect = GetItemRect(item);
            Invalidate(&rect, false);
        }
        return 0;
    }
    return HostTreeCtrl::OnMessage(message);
}

bool ShellTree::PreTranslateInput(HostInput& input) {
    // Input to a window inside the tree counts as the tree's own.
    if (input.target == this || (input.target != nullptr && input.target->IsDescendantOf(*this))) {
        if (input.kind == HostInput::Kind::KeyDown && input.key == HostKey::Left) {
            leftKeyPressed_ = true;
        } else if (input.kind != HostInput::Kind::KeyDown && input.kind != HostInput::Kind::KeyUp) {
            lastMouseScreen_ = input.screen;
        }
    }
    return HostTreeCtrl::PreTranslateInput(input);
}

bool ShellTree::OnEraseBackground(HostCanvas&) {
    return false;
}
