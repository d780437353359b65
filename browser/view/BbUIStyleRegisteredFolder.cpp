/*
 * Shows registered folders in two arrangements, a flat list and a tree, with an all-contents
 * button above both. BuildTree turns the contents into list rows and, through temporary TreeData
 * records, into tree rows in parent-first order. Buttons are made only when a row comes near the
 * view or has to be returned; UpdateVisible drops the far ones and picks out those in the view.
 * The installed arranger decides the mode. Selection lives in the row and, while a button exists,
 * in the button too, so code that changes it has to keep both in step. Public methods take the
 * style's lock, and private helpers mostly rely on it being held.
 */
#include "browser/view/BbUIStyleRegisteredFolder.h"

#include <algorithm>

#include "browser/core/BbUrl.h"
#include "browser/view/BbBadgeManager.h"
#include "browser/view/BbTextManager.h"
#include "browser/view/BbUIObjectSorters.h"
#include "contentdb/HxContentScanner.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "platform/XpFileAvailableChecker.h"
#include "platform/XpMountTable.h"
#include "platform/XpPath.h"
#include "platform/XpPathFunctions.h"
#include "platform/XpSingleLock.h"

namespace {

constexpr uint32_t kFolderFlags =
    BbUIFlag::kMouseTarget | BbUIFlag::kCommandButton | BbUIFlag::kAnswersGesture;
constexpr char16_t kSeparator = u'/';

// Whether the path lies on a network file system, by the mount that holds it.
bool OnNetwork(const std::vector<XpMountEntry>& mounts, const XpStringT& path) {
    // A path that no mount entry covers, or an empty table after a failed read, counts as local.
    const XpMountEntry* mount = XpFindMountOfPath(mounts, XpToUtf8(path));
    return mount != nullptr && XpIsNetworkFileSystemType(mount->fileSystemType);
}

// Selects the buttons whose location equals the wanted one (without regard to case) and
// deselects everything else it visits; the last match is the found object.
class BbUISelectVisitor : public BbUIObjectVisitor {
  public:
    explicit BbUISelectVisitor(const XpStringT& location) : location_(location) {}
    void VisitButton(BbUIObjectButton* object) override {
        // A later match overwrites an earlier one, but both stay selected. The pointer is
        // borrowed: it lives only as long as the visited composite or another owner keeps the
        // button.
        const bool match = object->GetLocation().CompareNoCase(location_.GetCStr()) == 0;
        object->SetSelected(match);
        if (match) {
            found_ = object;
        }
    }
    void VisitObject(BbUIObject* object) override { object->SetSelected(false); }
    BbUIObject* GetFound() const { return found_; }

  private:
    XpStringT location_;
    BbUIObject* found_ = nullptr;
};

// The comparison respects case. BuildTree passes paths that end in a separator, so "/a/b/" is a
// prefix of "/a/b/c/" and of itself, but not of "/a/bc/".
bool StartsWith(const XpStringT& text, const XpStringT& prefix) {
    return text.GetLength() >= prefix.GetLength() &&
           text.Left(prefix.GetLength()).Compare(prefix.GetCStr()) == 0;
}

// The text after its first `start` code units; empty when none remain (Mid gives the whole text
// for a start at the end).
XpStringT Tail(const XpStringT& text, int32_t start) {
    return start >= text.GetLength() ? XpStringT() : text.Mid(start, text.GetLength());
}

// Null while there is no application object, so callers have to test the result before they use
// it.
FfConfiguration* Configuration() {
    FfApplication* app = FfGetApplication();
    return app != nullptr ? app->GetConfiguration() : nullptr;
}

}  // namespace

// Makes the separator sort before the other characters of a name, so that a folder is followed
// directly by everything below it. Compared as plain text, "/a-b" would fall between "/a" and
// "/a/b", because '-' is less than '/'; with U+0001 the order is "/a", "/a/b", "/a-b".
// InsertIntoTree depends on this grouping. The trailing separator goes first, so that it takes no
// part in the comparison.
void BbUIStyleRegisteredFolder::TreeData::UpdateSortKey() {
    sortKey = path;
    XpPathRemoveTrailingSeparator(sortKey);
    sortKey.Replace(u"/", u"\x01");
}

BbUIStyleRegisteredFolder::BbUIStyleRegisteredFolder(const BbSortSpec& groupSort)
    : listArranger_(this), treeArranger_(this) {
    // Both bits of the mask have to be set to start with the tree; 0x40000 or 0x1000 alone gives
    // the list. This only installs the arranger, as the layers do not exist until BuildTree.
    if ((groupSort.key & 0x41000) == 0x41000) {
        SetArranger(&treeArranger_);
    } else {
        SetArranger(&listArranger_);
    }
}

BbUIStyleRegisteredFolder::~BbUIStyleRegisteredFolder() = default;

// Gives a null pixmap when the draw resources have no badge manager, so buttons can be built
// without one and then simply carry no image.
XpSharedPtr<XpPixmapBase> BbUIStyleRegisteredFolder::Badge(uint32_t index) const {
    BbBadgeManager* badges = GetDrawResources().badges;
    return badges != nullptr ? badges->GetBadge(index) : XpSharedPtr<XpPixmapBase>();
}

// A network folder has one badge for both states; only a local folder changes between the closed
// and the open one.
XpSharedPtr<XpPixmapBase> BbUIStyleRegisteredFolder::GetFolderBitmap(bool network,
                                                                     bool selected) const {
    if (network) {
        return Badge(BbBadgeManager::kNetworkFolder);
    }
    return Badge(selected ? BbBadgeManager::kFolderOpen : BbBadgeManager::kFolder);
}

// Fills everything except the place and the selection, which GetListButton adds. The normal image
// is the closed folder and the custom image the open one. The flags and the network state come
// from the caller's row, so no mount table is read here.
XpSharedPtr<BbUIObjectButtonRegisteredFolder> BbUIStyleRegisteredFolder::MakeFolderButton(
    BbContents& contents, uint32_t flags, bool network) const {
    auto button = XpMakeShared<BbUIObjectButtonRegisteredFolder>();
    const XpStringT path = contents.GetFilePath();
    button->SetLocation(contents.GetLocation());
    button->SetLabel(contents.GetFileName());
    button->SetImage(GetFolderBitmap(network, false));
    button->SetCustomImage(GetFolderBitmap(network, true));
    button->SetPath(path);
    button->SetCreateDate(contents.GetCreatedDateTime());
    button->SetUpdateDate(contents.GetModifiedDateTime());
    button->SetFlagsWord(flags);
    button->SetCommand(kBbUICommandFolder, 0);
    return button;
}

// There is no separate mode flag: the installed arranger is the mode. SetArranger therefore has to
// run before FillLayer0, RefillLayer4 or anything else that branches on this.
bool BbUIStyleRegisteredFolder::IsTreeMode() const {
    return GetArranger() == &treeArranger_;
}

// A null topRow_ stands for "no tree built" here and in the other methods; the count is then 0.
int64_t BbUIStyleRegisteredFolder::CountFolderRows() const {
    XpSingleLock lock(&GetLock());
    return topRow_ ? rows_.GetCount() : 0;
}

// Puts only the current mode's objects into layer 0. The composites of the other mode stay alive
// in their members, so a switch needs no rebuild. topRow_, list_ and treeLayer_ have to exist
// already, which is why BuildTree creates them before it calls this.
void BbUIStyleRegisteredFolder::FillLayer0() {
    const XpSharedPtr<BbUIObjectComposite> layer0 = GetLayer0();
    if (!layer0) {
        return;
    }
    layer0->RemoveAll();
    if (IsTreeMode()) {
        layer0->AddChild(topRow_);
        layer0->AddChild(treeLayer_);
    } else {
        layer0->AddChild(GetLayer1());
        layer0->AddChild(topRow_);
        layer0->AddChild(list_);
        layer0->AddChild(list_->GetGroups());
    }
}

void BbUIStyleRegisteredFolder::BuildTree(const XpSharedPtr<BbContentsVector>& contents) {
    // Reset, SaveCollapsedFolders and other methods called under this lock take it again, so it
    // has to be a lock that its owning thread can re-enter.
    XpSingleLock lock(&GetLock());
    if (IsReady()) {
        // Reset writes the current folds to the configuration, and AppendRows reads them back from
        // there below. That is how a rebuild keeps folders folded.
        Reset();
    }
    SetLayer(0, XpMakeShared<BbUIObjectComposite>());
    SetLayer(1, XpMakeShared<BbUIObjectComposite>());
    topRow_ = XpMakeShared<BbUIObjectComposite>();
    list_ = XpMakeShared<BbUIFolderListRows>(BbUIObjectSorters::MakeRegisteredFolderSorter());
    listSpans_.clear();
    treeObjects_.clear();
    treeLayer_ = XpMakeShared<BbUIObjectComposite>();
    rows_.Clear();
    FillLayer0();

    // This button has to stay child 0 of topRow_: SelectNeighbour and SelectByIndex take that
    // child as the all-contents row without looking at its location.
    auto all = XpMakeShared<BbUIObjectButtonRegisteredFolder>();
    all->SetLocation(XpStringT(kAllContents));
    all->SetLabel(XfGetString(XpStringT(u"Strings/AllContents")));
    all->SetImage(Badge(BbBadgeManager::kFolderAllImages));
    all->SetFlagsWord(kFolderFlags);
    all->SetCommand(kBbUICommandFolder, 0);
    topRow_->AddChild(all);

    // Whether a folder is on a network file system comes from the mount table, read once here
    // rather than once per folder.
    std::vector<XpMountEntry> mounts;
    (void)XpReadMountTable(&mounts);
    std::vector<XpSharedPtr<TreeData>> records;
    if (contents) {
        records.reserve(contents->size());
        for (const XpSharedPtr<BbContents>& item : *contents) {
            if (!item) {
                continue;
            }
            // Adds a row without a button; GetListButton makes one when it is needed. The position
            // -1 appends, so the list starts in the order of the contents.
            list_->AddRow({item, item->GetLocation(), kFolderFlags,
                           OnNetwork(mounts, item->GetFilePath()), false},
                          -1);
            auto record = XpMakeShared<TreeData>();
            // The trailing separator makes the prefix test against a root match whole path
            // components only.
            XpStringT path = item->GetFilePath();
            XpPathAddTrailingSeparator(path);
            record->SetPath(path);
            record->name = item->GetFileName();
            record->location = item->GetLocation();
            record->contents = item;
            records.push_back(record);
        }
    }
    // The walk over the roots and the shortcut in InsertIntoTree both need this order, so it has
    // to come before either of them.
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        return a->sortKey.Compare(b->sortKey.GetCStr()) < 0;
    });

    std::vector<XpStringT> roots;
    (void)HxContentScanner::LoadRegisteredFolders(roots);
    std::sort(roots.begin(), roots.end(),
              [](const XpStringT& a, const XpStringT& b) { return a.Compare(b.GetCStr()) < 0; });
    if (!roots.empty()) {
        TreeData top;
        size_t next = 0;
        // Opens the next root and consumes it, so callers have to know that next is still in
        // range. A root starts with a name and a path only; it gets its location and contents when
        // a folder with exactly its path arrives in InsertIntoTree.
        const auto newRoot = [&]() {
            auto g = XpMakeShared<TreeData>();
            XpStringT path = roots[next++];
            XpPathAddTrailingSeparator(path);
            g->SetPath(path);
            XpStringT bare = path;
            XpPathRemoveTrailingSeparator(bare);
            g->name = XpPathGetFileNameOfFullPath(bare);
            top.children.push_back(g);
            return g;
        };
        XpSharedPtr<TreeData> g = newRoot();
        // Goes through folders and roots together. Opening a new root leaves i alone, so the same
        // folder is tested again against that root. With roots /a/ and /c/ and folders /a/x/, /b/
        // and /c/y/: /a/x/ goes under /a/; /b/ sorts after /a/ and opens /c/; /b/ sorts before /c/
        // and is skipped; /c/y/ goes under /c/.
        for (size_t i = 0; i < records.size();) {
            const XpSharedPtr<TreeData>& f = records[i];
            if (StartsWith(f->path, g->path)) {
                InsertIntoTree(*g, Tail(f->path, g->path.GetLength()), f);
                ++i;
            } else if (f->sortKey.Compare(g->sortKey.GetCStr()) < 0) {
                // A folder under no root that sorts before this root stays out of the tree; the
                // roots after it keep their folders.
                ++i;
            } else if (next < roots.size()) {
                g = newRoot();
            } else {
                break;
            }
        }
        // Has to wait until all folders are inserted: InsertIntoTree looks at the last child and
        // expects code-unit order, which this replaces by display order. Sorting the temporary top
        // record puts the roots in display order too.
        SortTreeChildren(top);
        // The top record gets no row of its own; its children become the rows without a parent,
        // marked by -1.
        for (const XpSharedPtr<TreeData>& child : top.children) {
            AppendRows(-1, *child, mounts);
        }
    }

    auto layer2 = XpMakeShared<BbUIObjectComposite>();
    auto layer3 = XpMakeShared<BbUIObjectComposite>();
    visibleButtons_ = XpMakeShared<BbUIObjectComposite>();
    visibleTree_ = XpMakeShared<BbUIObjectComposite>();
    layer2->AddChild(layer3);
    layer2->AddChild(visibleButtons_);
    layer2->AddChild(visibleTree_);
    SetLayer(2, layer2);
    SetLayer(3, layer3);
    SetLayer(4, XpMakeShared<BbUIObjectComposite>());
    // RefillLayer4 does nothing while layer 4 or topRow_ is missing, so it can only follow the
    // SetLayer calls.
    RefillLayer4();
    SetReady(true);
}

// Uses up one path component per call. For a parent /r/ and the folder /r/a/b/, relative is
// "a/b/": the child "a" is found or made, and the call for it gets "b", which has no separator
// left and so adds f itself. The recursion is as deep as the folder lies below its root.
void BbUIStyleRegisteredFolder::InsertIntoTree(TreeData& parent, XpStringT relative,
                                               const XpSharedPtr<TreeData>& f) {
    // Nothing left of the path means that the folder is the parent itself, as when a registered
    // root is also among the contents. The existing record takes over its data and keeps the
    // children it has.
    if (relative.IsEmpty()) {
        parent.name = f->name;
        parent.SetPath(f->path);
        parent.location = f->location;
        parent.contents = f->contents;
        return;
    }
    XpPathRemoveTrailingSeparator(relative);
    const int32_t slash = relative.FindChar(kSeparator);
    const auto childNamed = [&](const XpStringT& name) -> XpSharedPtr<TreeData> {
        // The folders come in sort-key order, which keeps every subtree together and adds a
        // level's children in ascending order of name: the child wanted is nearly always the one
        // added last, and a name after the last child's is a new child (no walk over thousands
        // of siblings for each new one).
        if (parent.children.empty()) {
            return XpSharedPtr<TreeData>();
        }
        const int32_t last = parent.children.back()->name.Compare(name.GetCStr());
        if (last == 0) {
            return parent.children.back();
        }
        if (last < 0) {
            return XpSharedPtr<TreeData>();
        }
        for (const XpSharedPtr<TreeData>& child : parent.children) {
            if (child->name.Compare(name.GetCStr()) == 0) {
                return child;
            }
        }
        return XpSharedPtr<TreeData>();
    };
    if (slash < 0) {
        // A child that already has this name stays and f is left out, so a folder that occurs
        // twice gives one tree row.
        if (!childNamed(relative)) {
            parent.children.push_back(f);
        }
        return;
    }
    const XpStringT first = relative.Left(slash);
    const XpStringT rest = Tail(relative, slash + 1);
    XpSharedPtr<TreeData> child = childNamed(first);
    if (!child) {
        // A level between a root and a folder that is not itself among the contents. It has no
        // contents and no location, which later makes its button dimmed and leaves it out when
        // SelectNeighbour looks for the selected row. Its path ends in a separator like the
        // others, because fold state is looked up by path.
        child = XpMakeShared<TreeData>();
        child->name = first;
        XpStringT path = parent.path;
        path += first;
        path += XpStringT(u"/");
        child->SetPath(path);
        parent.children.push_back(child);
    }
    InsertIntoTree(*child, rest, f);
}

// Being stable, the sort leaves names that compare equal in the order in which they were inserted.
void BbUIStyleRegisteredFolder::SortTreeChildren(TreeData& record) {
    std::stable_sort(
        record.children.begin(), record.children.end(),
        [](const auto& a, const auto& b) { return XpStrCmpLogical(a->name, b->name) < 0; });
    for (const XpSharedPtr<TreeData>& child : record.children) {
        SortTreeChildren(*child);
    }
}

// Adds a record before its children, so a parent's index is known when they need it and each
// subtree is one unbroken run of rows. A root with the children a (holding b) and c gives rows 0
// to 3 with the parents -1, 0, 1 and 0. These indices are the keys of treeObjects_.
void BbUIStyleRegisteredFolder::AppendRows(int32_t parentRow, const TreeData& record,
                                           const std::vector<XpMountEntry>& mounts) {
    BbUIFolderRow row;
    row.path = record.path;
    row.label = record.name;
    row.location = record.location;
    row.contents = record.contents;
    row.folded = IsCollapsedFolder(record.path);
    row.network = OnNetwork(mounts, record.path);
    const int32_t index = rows_.Add(parentRow, std::move(row));
    for (const XpSharedPtr<TreeData>& child : record.children) {
        AppendRows(index, *child, mounts);
    }
}

// An exact comparison that respects case and counts the trailing separator: an entry "/a" does not
// fold the row "/a/". Without a configuration each folder starts unfolded.
bool BbUIStyleRegisteredFolder::IsCollapsedFolder(const XpStringT& path) const {
    FfConfiguration* configuration = Configuration();
    if (configuration == nullptr) {
        return false;
    }
    const std::vector<XpStringT>& folded = configuration->GetCollapsedFolders();
    return std::any_of(folded.begin(), folded.end(),
                       [&](const XpStringT& entry) { return entry.Compare(path.GetCStr()) == 0; });
}

void BbUIStyleRegisteredFolder::SaveCollapsedFolders() {
    XpSingleLock lock(&GetLock());
    // Without a built tree there is no fold state to save: writing the empty list would lose
    // the saved one (a reset before the first build, a view destroyed unbuilt).
    if (!topRow_) {
        return;
    }
    if (FfConfiguration* configuration = Configuration()) {
        configuration->SetCollapsedFolders(rows_.GetFoldedPaths());
    }
}

void BbUIStyleRegisteredFolder::Reset() {
    XpSingleLock lock(&GetLock());
    // Has to come first: it reads rows_, and it returns without saving once topRow_ is null.
    SaveCollapsedFolders();
    topRow_ = XpSharedPtr<BbUIObjectComposite>();
    list_ = XpSharedPtr<BbUIFolderListRows>();
    visibleButtons_ = XpSharedPtr<BbUIObjectComposite>();
    treeObjects_.clear();
    treeLayer_ = XpSharedPtr<BbUIObjectComposite>();
    rows_.Clear();
    visibleTree_ = XpSharedPtr<BbUIObjectComposite>();
    BbUIStyle::Reset();
}

bool BbUIStyleRegisteredFolder::SetArrangeType(int32_t type) {
    XpSingleLock lock(&GetLock());
    // Cleared before the early return as well, so a request for the arrangement already in place
    // also ends the pending state.
    arrangeRequested_.store(false);
    if (GetArranger() != nullptr && GetArranger()->GetArrangeType() == type) {
        return false;
    }
    if (type == BbUIArrangeType::kRegisteredFolderList) {
        SetArranger(&listArranger_);
        // Runs after SetArranger, so the refill of layer 4 inside it already follows the list
        // branch. Selection is copied from the buttons to the tree rows on the way and is there
        // again when the tree comes back.
        DropTreeObjects();
        if (list_) {
            FillLayer0();
        }
    } else if (type == BbUIArrangeType::kRegisteredFolderTree) {
        SetArranger(&treeArranger_);
        if (list_) {
            // Only the buttons go; the rows stay, and GetListButton makes buttons from them again
            // when the list returns.
            for (uint32_t i = 0; i < list_->GetRowCount(); ++i) {
                list_->DropObject(i);
            }
            FillLayer0();
        }
    }
    RefillLayer4();
    GetArranger()->Prepare(false);
    return true;
}

// Reorders the list only in list mode; in tree mode the specs are just handed on to the base
// class. A group spec selects GroupChildren, with a sort spec that may be null, and otherwise the
// rows are only sorted. Layer 4 is refilled because it follows the order of the list's buttons.
void BbUIStyleRegisteredFolder::SetSortSpec(const BbSortSpec* sort, const BbSortSpec* group) {
    XpSingleLock lock(&GetLock());
    if (IsReady() && list_) {
        if (!IsTreeMode()) {
            if (group != nullptr) {
                list_->GroupChildren(sort, group);
            } else {
                list_->SortChildren(sort);
            }
        }
        RefillLayer4();
    }
    if (sort != nullptr) {
        hasSortSpec_ = true;
    }
    BbUIStyle::SetSortSpec(sort, group);
}

// Applies the last sort again after rows were added or removed. Until a sort spec has been set it
// does nothing, and new rows stay where they were inserted. The spec is copied first, so the
// argument does not depend on the stored one that the call replaces.
void BbUIStyleRegisteredFolder::ReSort() {
    if (hasSortSpec_) {
        const BbSortSpec sort = GetSortSpecRef();
        SetSortSpec(&sort, nullptr);
    }
}

void BbUIStyleRegisteredFolder::AddFolderButton(const XpSharedPtr<BbContents>& contents,
                                                int32_t& position) {
    std::vector<XpMountEntry> mounts;
    (void)XpReadMountTable(&mounts);
    BbUIFolderListRow row{contents, contents->GetLocation(),
                          BbUIFlag::kMouseTarget | BbUIFlag::kCommandButton,
                          OnNetwork(mounts, contents->GetFilePath()), false};
    // A position outside the list appends and is left as it is; one inside advances, which keeps
    // several folders in their given order. Three folders added at position 2 land at 2, 3 and 4.
    // A position equal to the row count is still valid and means the end.
    if (position < 0 || static_cast<uint32_t>(position) > list_->GetRowCount()) {
        list_->AddRow(std::move(row), -1);
    } else {
        list_->AddRow(std::move(row), position++);
    }
}

void BbUIStyleRegisteredFolder::AddContents(XpSharedPtr<BbContents> contents, int32_t position) {
    XpSingleLock lock(&GetLock());
    if (!contents || !list_) {
        return;
    }
    AddFolderButton(contents, position);
    // Sorting comes before PrepareArrange, so that the layout is asked for with the rows in their
    // final order.
    ReSort();
    PrepareArrange(false);
}

void BbUIStyleRegisteredFolder::AddContentsList(const BbContentsVector& contents,
                                                int32_t position) {
    // Tested before the lock is taken, so an empty list costs nothing and triggers no sort or
    // layout.
    if (contents.empty()) {
        return;
    }
    XpSingleLock lock(&GetLock());
    if (!list_) {
        return;
    }
    for (const XpSharedPtr<BbContents>& item : contents) {
        if (item) {
            AddFolderButton(item, position);
        }
    }
    ReSort();
    PrepareArrange(false);
}

bool BbUIStyleRegisteredFolder::RemoveContents(XpSharedPtr<BbContents> contents) {
    XpSingleLock lock(&GetLock());
    if (!contents || !list_) {
        return false;
    }
    const XpStringT location = contents->GetLocation();
    // The folder is found by its location, not by object identity, so another contents object with
    // the same location also removes the row.
    const int64_t entry = list_->IndexOfLocation(location);
    if (entry < 0) {
        return false;
    }
    // Has to come before the rows change: treeObjects_ is keyed by row index, and dropping writes
    // each button's selection to its row while the index still names the right one.
    DropTreeObjects();
    list_->RemoveRowAt(static_cast<uint32_t>(entry));
    // The rows after it move up: their objects, dropped above, are made again.
    if (rows_.RemoveLocation(location)) {
        RefreshTreeWindow();
    }
    RefillLayer4();
    ReSort();
    return true;
}

void BbUIStyleRegisteredFolder::UpdateVisible() {
    XpSingleLock lock(&GetLock());
    const XpRect view = GetViewRect();
    // Object rectangles are compared relative to the view, so the area starts at 0, 0: a view from
    // 300 to 900 gives an area from 0 to 600. An opacity of 0 also excludes an object below, which
    // keeps out rows hidden by a fold.
    const XpRect area(0, 0, view.GetWidth(), view.GetHeight());
    CollectVisible(area);
    if (!visibleButtons_ || !visibleTree_) {
        return;
    }
    const auto meets = [&](const BbUIObject& object) {
        XpRect meet;
        return object.GetOpacity() > 0 && meet.Intersect(object.GetRect(), area);
    };
    visibleButtons_->RemoveAll();
    for (const XpSharedPtr<BbUIObject>& child : topRow_->GetChildVector()) {
        if (meets(*child)) {
            visibleButtons_->AddChild(child);
        }
    }
    if (!IsTreeMode()) {
        // Makes the missing buttons before the loop looks for them. The list has one child slot
        // per row, null where the row has no button, hence the test in the loop.
        RefreshListWindow();
        for (const XpSharedPtr<BbUIObject>& child : list_->GetChildVector()) {
            if (child && meets(*child)) {
                visibleButtons_->AddChild(child);
            }
        }
    }
    visibleTree_->RemoveAll();
    if (IsTreeMode()) {
        RefreshTreeWindow();
        for (const XpSharedPtr<BbUIObject>& object : treeLayer_->GetChildVector()) {
            if (meets(*object)) {
                visibleTree_->AddChild(object);
            }
        }
    }
}

// More than a lookup: it moves the selection to the location and deselects everything else, also
// when nothing is found. The list row and the tree row are both marked, whichever mode is shown,
// so the selection survives a switch. In tree mode the tree's button is returned if the location
// has a row there, otherwise the button found before it.
BbUIObject* BbUIStyleRegisteredFolder::FindObjectForLocation(const XpStringT& location) {
    XpSingleLock lock(&GetLock());
    if (!topRow_) {
        return nullptr;
    }
    const XpStringT bare = BbUrlRemoveQuery(location);
    BbUISelectVisitor visitor(bare);
    topRow_->Accept(visitor);
    BbUIObject* found = visitor.GetFound();
    // The list's entries: the one of the location selected.
    for (uint32_t i = 0; i < list_->GetRowCount(); ++i) {
        list_->SetRowSelected(i, false);
    }
    // The list is searched only if the top row had no match. GetListButton makes a button if the
    // row has none, so there is an object to return even for a row far from the view.
    if (const int64_t entry = found == nullptr ? list_->IndexOfLocation(bare) : -1; entry >= 0) {
        list_->SetRowSelected(static_cast<uint32_t>(entry), true);
        found = GetListButton(static_cast<uint32_t>(entry)).get();
    }
    // The tree's rows: the one of the location selected, its ancestors unfolded.
    for (int32_t i = 0; i < rows_.GetCount(); ++i) {
        rows_.GetMutable(i).selected = false;
    }
    // Clearing the rows alone would not do, because IsTreeRowSelected believes the button where
    // there is one.
    for (auto& [row, objects] : treeObjects_) {
        objects.button->SetSelected(false);
    }
    const int32_t row = rows_.IndexOfLocation(bare);
    if (row < 0) {
        return found;
    }
    // The arrows keep their own expanded state, so those that already exist have to be told.
    // Arrows made later take it from the row.
    if (rows_.UnfoldAncestors(row)) {
        for (auto& [index, objects] : treeObjects_) {
            if (objects.arrow) {
                objects.arrow->SetExpanded(!rows_.Get(index).folded);
            }
        }
    }
    rows_.GetMutable(row).selected = true;
    if (!IsTreeMode()) {
        return found;
    }
    // A new button takes its selection from the row set above; one that already existed needs the
    // call below.
    BbUIObjectButtonRegisteredFolder& button = *ObjectsOfRow(row).button;
    button.SetSelected(true);
    return &button;
}

// Moves the selection by offset and returns the newly selected object. It returns null, with the
// selection unchanged, when nothing is selected or the step leaves the range. In tree mode only
// rows with a location count as a start, and the all-contents button is not reached.
BbUIObject* BbUIStyleRegisteredFolder::SelectNeighbour(int32_t offset) {
    XpSingleLock lock(&GetLock());
    if (IsTreeMode()) {
        for (int32_t i = 0; i < rows_.GetCount(); ++i) {
            if (rows_.Get(i).location.IsEmpty() || !IsTreeRowSelected(i)) {
                continue;
            }
            const int32_t target = rows_.StepWithLocation(i, offset);
            if (target < 0) {
                return nullptr;
            }
            rows_.GetMutable(i).selected = false;
            if (const auto it = treeObjects_.find(i); it != treeObjects_.end()) {
                it->second.button->SetSelected(false);
            }
            rows_.GetMutable(target).selected = true;
            BbUIObjectButtonRegisteredFolder& button = *ObjectsOfRow(target).button;
            button.SetSelected(true);
            return &button;
        }
        return nullptr;
    }
    // The All-contents row, then the list's entries.
    if (!topRow_ || topRow_->GetChildCount() == 0) {
        return nullptr;
    }
    BbUIObject& all = *topRow_->GetChild(0);
    // Position 0 is the all-contents button and position k is list row k - 1. With list row 0
    // selected (k = 1), an offset of -1 selects the all-contents button, and another -1 gives
    // null.
    const int64_t count = 1 + list_->GetRowCount();
    const auto selected = [&](int64_t k) {
        return k == 0 ? all.IsSelected() : list_->IsRowSelected(static_cast<uint32_t>(k - 1));
    };
    const auto select = [&](int64_t k, bool on) -> BbUIObject* {
        if (k == 0) {
            all.SetSelected(on);
            return &all;
        }
        list_->SetRowSelected(static_cast<uint32_t>(k - 1), on);
        // Deselecting makes no button; only the row that is returned needs one.
        return on ? GetListButton(static_cast<uint32_t>(k - 1)).get() : nullptr;
    };
    for (int64_t k = 0; k < count; ++k) {
        if (!selected(k)) {
            continue;
        }
        const int64_t target = k + offset;
        if (target < 0 || target >= count) {
            return nullptr;
        }
        (void)select(k, false);
        return select(target, true);
    }
    return nullptr;
}

// Uses the numbering of GetFolderLocations: 0 is the all-contents button and 3 is list row 2. An
// index equal to the row count is the last row, and a larger one changes nothing and gives null.
// Tree selection is cleared in the rows and in the buttons.
BbUIObject* BbUIStyleRegisteredFolder::SelectByIndex(uint32_t index) {
    XpSingleLock lock(&GetLock());
    // The All-contents row, then the list's entries in its order.
    if (!topRow_ || topRow_->GetChildCount() == 0 || index > list_->GetRowCount()) {
        return nullptr;
    }
    BbUIObject& all = *topRow_->GetChild(0);
    all.SetSelected(index == 0);
    for (uint32_t i = 0; i < list_->GetRowCount(); ++i) {
        list_->SetRowSelected(i, i + 1 == index);
    }
    for (auto& [row, objects] : treeObjects_) {
        objects.button->SetSelected(false);
    }
    for (int32_t i = 0; i < rows_.GetCount(); ++i) {
        rows_.GetMutable(i).selected = false;
    }
    return index == 0 ? &all : GetListButton(index - 1).get();
}

bool BbUIStyleRegisteredFolder::OnNotification(int32_t id, XpSharedPtr<XfObject> object,
                                               XpSharedPtr<XfObject> data) {
    if (id != kBbUICommandExpand) {
        return false;
    }
    XpSingleLock lock(&GetLock());
    if (!IsTreeMode() || !topRow_) {
        return false;
    }
    bool isArrow = false;
    if (const int32_t row = TreeRowOfSender(BbUISenderAddress(object), isArrow); row >= 0) {
        const auto value = XpDynamicPointerCast<XfData<bool>>(data);
        // A click on the arrow reverses the row's fold. A tree button may send a bool that means
        // "expanded", so it is negated to get "folded"; without such a value the fold is reversed
        // as well.
        SetFolded(row, !isArrow && value ? !value->value : !rows_.Get(row).folded);
    }
    // Reached also when the sender belongs to no tree row. SetArrangeType takes the flag back.
    arrangeRequested_.store(true);
    XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
        XpSharedPtr<XfDocument>(GetBrowser()), XpSharedPtr<XfObject>(XpMakeShared<XfPointer>(this)),
        kBbUIRequestArrangeType,
        XpSharedPtr<XfObject>(XpMakeShared<XfData<BbUIUpdateArrangerData>>(
            BbUIUpdateArrangerData{BbUIArrangeType::kRegisteredFolderTree, false})),
        false, true)));
    return false;
}

// The caller gets a shared pointer, so the list outlives a Reset in its hands. It is null before
// the first BuildTree and after a Reset; the getters below work the same way.
XpSharedPtr<BbUIObjectCompositeWithGroups> BbUIStyleRegisteredFolder::GetListRoot() const {
    XpSingleLock lock(&GetLock());
    return list_;
}

std::vector<XpStringT> BbUIStyleRegisteredFolder::GetFolderLocations() const {
    XpSingleLock lock(&GetLock());
    std::vector<XpStringT> locations;
    if (!topRow_ || !list_) {
        return locations;
    }
    for (const XpSharedPtr<BbUIObject>& child : topRow_->GetChildVector()) {
        const auto* button = dynamic_cast<const BbUIObjectButton*>(child.get());
        // A child that is no button still takes a place, with an empty text, so that the positions
        // after it keep matching the children.
        locations.push_back(button != nullptr ? button->GetLocation() : XpStringT());
    }
    for (uint32_t i = 0; i < list_->GetRowCount(); ++i) {
        locations.push_back(list_->GetRow(i).location);
    }
    return locations;
}

XpSharedPtr<BbUIFolderListRows> BbUIStyleRegisteredFolder::GetListRows() const {
    XpSingleLock lock(&GetLock());
    return list_;
}

XpSharedPtr<BbUIObjectComposite> BbUIStyleRegisteredFolder::GetTopRow() const {
    XpSingleLock lock(&GetLock());
    return topRow_;
}

XpSharedPtr<BbUIObjectComposite> BbUIStyleRegisteredFolder::GetVisibleButtons() const {
    XpSingleLock lock(&GetLock());
    return visibleButtons_;
}

XpSharedPtr<BbUIObjectComposite> BbUIStyleRegisteredFolder::GetTreeObjects() const {
    XpSingleLock lock(&GetLock());
    return treeLayer_;
}

XpSharedPtr<BbUIObjectComposite> BbUIStyleRegisteredFolder::GetVisibleTreeObjects() const {
    XpSingleLock lock(&GetLock());
    return visibleTree_;
}

// The button has the say while it exists, since its selection can change without the row being
// told; the row's flag counts only for rows without one. The caller holds the lock.
bool BbUIStyleRegisteredFolder::IsTreeRowSelected(int32_t row) const {
    const auto it = treeObjects_.find(row);
    return it != treeObjects_.end() ? it->second.button->IsSelected() : rows_.Get(row).selected;
}

// Returns the row's objects, making them on first use and adding them to the tree layer and, in
// tree mode, the button to layer 4. The reference points into treeObjects_, so it must not be kept
// across RefreshTreeWindow or DropTreeObjects, which erase entries. The row has to be a valid
// index.
BbUIStyleRegisteredFolder::TreeRowObjects& BbUIStyleRegisteredFolder::ObjectsOfRow(int32_t row) {
    if (const auto it = treeObjects_.find(row); it != treeObjects_.end()) {
        return it->second;
    }
    const BbUIFolderRow& record = rows_.Get(row);
    TreeRowObjects objects;
    objects.button = XpMakeShared<BbUIObjectButtonRegisteredFolder>();
    BbUIObjectButtonRegisteredFolder& button = *objects.button;
    button.SetLabel(record.label);
    button.SetImage(GetFolderBitmap(record.network, false));
    button.SetCommand(kBbUICommandFolder, 0);
    if (record.contents) {
        button.SetLocation(record.location);
        button.SetCustomImage(GetFolderBitmap(record.network, true));
        button.SetPath(record.contents->GetFilePath());
        button.SetCreateDate(record.contents->GetCreatedDateTime());
        button.SetUpdateDate(record.contents->GetModifiedDateTime());
        button.SetFlagsWord(kFolderFlags);
    } else {
        // A level without contents has no location to open, so it is a mouse target but not a
        // command button.
        button.SetPath(record.path);
        button.SetFlagsWord(BbUIFlag::kMouseTarget);
    }
    button.SetSelected(record.selected);
    // Rows without children get no arrow, so the arrow pointer may be null wherever these objects
    // are used.
    if (rows_.HasChildren(row)) {
        objects.arrow = XpMakeShared<BbUIObjectButtonTreeNodeExpand>(
            XpSharedPtr<BbUIObjectTreeNode>(), Badge(BbBadgeManager::kTreeCollapse),
            Badge(BbBadgeManager::kTreeExpand));
        objects.arrow->SetRowHasChildren(true);
        objects.arrow->SetExpanded(!record.folded);
    }
    const XpRect& view = GetViewRect();
    // Settled at once: the drawn rectangle and opacity equal the target, so a new object appears
    // in its place. The view's origin is subtracted because the rows are laid out in content
    // coordinates.
    PlaceTreeRow(row, objects, XpPoint(view.left, view.top), true);
    if (treeLayer_) {
        treeLayer_->AddChild(objects.button);
        if (objects.arrow) {
            treeLayer_->AddChild(objects.arrow);
        }
    }
    if (const XpSharedPtr<BbUIObjectComposite> layer4 = GetLayer4(); layer4 && IsTreeMode()) {
        layer4->AddChild(objects.button);
    }
    return treeObjects_.emplace(row, std::move(objects)).first->second;
}

void BbUIStyleRegisteredFolder::PlaceTreeRow(int32_t row, TreeRowObjects& objects,
                                             const XpPoint& origin, bool settle) {
    constexpr int32_t kRow = BbUIArrangerRegisteredFolderTree::kRowHeight;
    const std::vector<int32_t>& shown = rows_.GetShown();
    // The search needs the shown rows in ascending order. With rows 0, 1 and 4 shown, row 2 finds
    // the entry 4 at position 2: it is not visible, and it gets the top of row 4 with a height of
    // 0.
    const auto at = std::lower_bound(shown.begin(), shown.end(), row);
    const bool visible = at != shown.end() && *at == row;
    // A row a fold hides lies, without height, where the next shown row starts.
    const auto position = static_cast<int32_t>(at - shown.begin());
    const int32_t height = visible ? kRow : 0;
    const int32_t opacity = visible ? 255 : 0;
    const int32_t top = BbUIArrangerRegisteredFolder::kRowHeight + position * kRow - origin.y;
    const int32_t x = rows_.Get(row).depth * BbUIArrangerRegisteredFolderTree::kIndent - origin.x;
    const auto place = [&](BbUIObject& object, const XpRect& rect, int32_t alpha) {
        object.SetRect(rect);
        object.SetOpacity(alpha);
        if (settle) {
            object.SetDrawRect(rect);
            object.SetDrawOpacity(alpha);
        }
    };
    if (objects.arrow) {
        // Centres the arrow, which is 15 high: in a row 25 high it starts 5 below the top. A
        // hidden row gives -7 and an arrow of full height, which its opacity of 0 keeps from
        // showing.
        const int32_t arrowTop = top + (height - 15) / 2;
        place(*objects.arrow, XpRect(x + 3, arrowTop, x + 17, arrowTop + 15), opacity);
    }
    // Rows without a location are drawn at a quarter of the opacity, 255 / 4 = 63.
    const bool dimmed = rows_.Get(row).location.IsEmpty();
    place(*objects.button, XpRect(x + 20, top, treeWidth_ - origin.x, top + height),
          dimmed ? opacity / 4 : opacity);
}

void BbUIStyleRegisteredFolder::LayOutTree(const XpRect& view, const XpRect& layout,
                                           XpRect& content) {
    XpSingleLock lock(&GetLock());
    int32_t widest = layout.GetWidth();
    BbTextManager* text = GetDrawResources().text;
    const std::vector<int32_t>& shown = rows_.GetShown();
    for (const int32_t row : shown) {
        BbUIFolderRow& record = rows_.GetMutable(row);
        // A negative width means "not measured yet", so each label is measured once. Without a
        // text manager it stays negative, counts as 0 below and is measured in a later layout.
        if (record.labelWidth < 0 && text != nullptr) {
            record.labelWidth = text->GetTextSize(record.label, 12).x;
        }
        const int32_t right = record.depth * BbUIArrangerRegisteredFolderTree::kIndent + 20 +
                              std::max(record.labelWidth, 0) + 56;
        widest = std::max(widest, right);
    }
    const int32_t bottom =
        BbUIArrangerRegisteredFolder::kRowHeight +
        static_cast<int32_t>(shown.size()) * BbUIArrangerRegisteredFolderTree::kRowHeight;
    // Content taller than the view is at least as wide as the layout rectangle, other content at
    // least as wide as the view. With a view 500 high, a bottom of 800 takes the layout's width
    // and a bottom of 300 the view's.
    widest = std::max(widest, view.GetHeight() < bottom ? layout.GetWidth() : view.GetWidth());
    // Stored before the loop below, because PlaceTreeRow takes the right edge of each button from
    // it.
    treeWidth_ = widest;
    content = XpRect(0, 0, widest, bottom);
    for (auto& [row, objects] : treeObjects_) {
        PlaceTreeRow(row, objects, XpPoint(0, 0), false);
    }
}

// Keeps objects for the shown rows near the view and for selected ones. It drops first and makes
// the missing ones afterwards; ObjectsOfRow adds those to the layers itself, so only the dropping
// needs a refill.
void BbUIStyleRegisteredFolder::RefreshTreeWindow() {
    if (!IsTreeMode() || !treeLayer_) {
        return;
    }
    constexpr int32_t kRow = BbUIArrangerRegisteredFolderTree::kRowHeight;
    const XpRect& view = GetViewRect();
    const std::vector<int32_t>& shown = rows_.GetShown();
    // Two screens above and below the view.
    const int32_t margin = 2 * (view.GetHeight() / kRow + 1);
    const int32_t first =
        std::max(0, (view.top - BbUIArrangerRegisteredFolder::kRowHeight) / kRow - margin);
    const int32_t last =
        std::min(static_cast<int32_t>(shown.size()) - 1,
                 (view.bottom - BbUIArrangerRegisteredFolder::kRowHeight) / kRow + margin);
    bool dropped = false;
    for (auto it = treeObjects_.begin(); it != treeObjects_.end();) {
        const int32_t position = rows_.ShownPosition(it->first);
        const bool selected = it->second.button->IsSelected();
        if (selected || (position >= first && position <= last)) {
            ++it;
            continue;
        }
        // The value is false here, as selected buttons were kept above. Writing it clears a flag
        // that the row may still carry from before its button was deselected, and that a button
        // made later would take over.
        rows_.GetMutable(it->first).selected = selected;
        it = treeObjects_.erase(it);
        dropped = true;
    }
    if (dropped) {
        treeLayer_->RemoveAll();
        for (const auto& [row, objects] : treeObjects_) {
            treeLayer_->AddChild(objects.button);
            if (objects.arrow) {
                treeLayer_->AddChild(objects.arrow);
            }
        }
        RefillLayer4();
    }
    for (int32_t position = first; position <= last; ++position) {
        (void)ObjectsOfRow(shown[static_cast<size_t>(position)]);
    }
}

void BbUIStyleRegisteredFolder::DropTreeObjects() {
    // Copies the selection into the rows before the buttons go, as ObjectsOfRow reads it from
    // there. The visible composite is emptied too, or it would keep the dropped objects alive.
    for (const auto& [row, objects] : treeObjects_) {
        rows_.GetMutable(row).selected = objects.button->IsSelected();
    }
    treeObjects_.clear();
    if (treeLayer_) {
        treeLayer_->RemoveAll();
    }
    if (visibleTree_) {
        visibleTree_->RemoveAll();
    }
    RefillLayer4();
}

// Rebuilds the layer from the top row and the buttons that exist in the current mode; arrows are
// left out. ObjectsOfRow and GetListButton append single buttons at the end, and this puts the
// list's buttons back in row order.
void BbUIStyleRegisteredFolder::RefillLayer4() {
    const XpSharedPtr<BbUIObjectComposite> layer4 = GetLayer4();
    if (!layer4 || !topRow_) {
        return;
    }
    layer4->RemoveAll();
    for (const XpSharedPtr<BbUIObject>& child : topRow_->GetChildVector()) {
        layer4->AddChild(child);
    }
    if (IsTreeMode()) {
        for (const auto& [row, objects] : treeObjects_) {
            layer4->AddChild(objects.button);
        }
        return;
    }
    for (const XpSharedPtr<BbUIObject>& child : list_->GetChildVector()) {
        if (child) {
            layer4->AddChild(child);
        }
    }
}

int32_t BbUIStyleRegisteredFolder::TreeRowOfSender(const void* address, bool& isArrow) const {
    for (const auto& [row, objects] : treeObjects_) {
        // Only addresses are compared, and the sender is never dereferenced. The arrow has to
        // exist, or a null address would match the first row without one. When nothing matches,
        // isArrow keeps the caller's value.
        if (static_cast<const void*>(objects.arrow.get()) == address && objects.arrow) {
            isArrow = true;
            return row;
        }
        if (static_cast<const void*>(objects.button.get()) == address) {
            isArrow = false;
            return row;
        }
    }
    return -1;
}

// Makes the row's objects if there are none, so even a row far from the view gets a button; the
// next RefreshTreeWindow may drop it again.
XpSharedPtr<BbUIObjectButtonRegisteredFolder> BbUIStyleRegisteredFolder::GetTreeButton(
    int32_t row) {
    XpSingleLock lock(&GetLock());
    return ObjectsOfRow(row).button;
}

XpSharedPtr<BbUIObjectButtonTreeNodeExpand> BbUIStyleRegisteredFolder::GetTreeArrow(int32_t row) {
    XpSingleLock lock(&GetLock());
    return ObjectsOfRow(row).arrow;
}

// Changes the fold and the arrow but places nothing; the rows move at the next layout, which
// OnNotification asks for.
void BbUIStyleRegisteredFolder::SetFolded(int32_t row, bool folded) {
    XpSingleLock lock(&GetLock());
    rows_.SetFolded(row, folded);
    if (const auto it = treeObjects_.find(row); it != treeObjects_.end() && it->second.arrow) {
        it->second.arrow->SetExpanded(!folded);
    }
}

int64_t BbUIStyleRegisteredFolder::CountTreeRowObjects() const {
    XpSingleLock lock(&GetLock());
    return static_cast<int64_t>(treeObjects_.size());
}

int32_t BbUIStyleRegisteredFolder::ListRowTop(uint32_t index) const {
    constexpr int32_t kRow = BbUIArrangerRegisteredFolder::kRowHeight;
    const auto at = static_cast<int32_t>(index);
    // Rows are found by the span of their group, whose top already includes the headers above. A
    // row in no span, as before the first layout, falls back to plain stacking below the
    // all-contents row: with rows 25 high, row 4 starts at 25 + 4 * 25 = 125.
    for (const ListSpan& span : listSpans_) {
        if (at >= span.first && at < span.end) {
            return span.top + (at - span.first) * kRow;
        }
    }
    return kRow + at * kRow;
}

void BbUIStyleRegisteredFolder::PlaceListRow(uint32_t index, BbUIObject& object,
                                             const XpPoint& origin, bool settle) {
    const int32_t top = ListRowTop(index) - origin.y;
    const XpRect rect(-origin.x, top, listWidth_ - origin.x,
                      top + BbUIArrangerRegisteredFolder::kRowHeight);
    // A settled row gets its target and its drawn place together, as a new button needs; otherwise
    // the arranger's PlaceRow takes the object to its new place.
    if (settle) {
        object.SetRect(rect);
        object.SetDrawRect(rect);
        object.SetDrawOpacity(255);
    } else {
        BbUIArrangerRegisteredFolder::PlaceRow(object, rect);
    }
    object.SetOpacity(255);
}

// Places group headers and rows from top to bottom and returns where the last one ends. With rows
// 25 high, headers 20 high and groups of 3 and 2 rows, the spans start at 45 and 140, so row 4
// starts at 165, and the result is 190. The width and the spans are stored before the rows are
// placed, because PlaceListRow reads both.
int32_t BbUIStyleRegisteredFolder::LayOutList(int32_t width, int32_t headerHeight) {
    XpSingleLock lock(&GetLock());
    constexpr int32_t kRow = BbUIArrangerRegisteredFolder::kRowHeight;
    listWidth_ = width;
    listSpans_.clear();
    const auto n = static_cast<int32_t>(list_->GetRowCount());
    int32_t y = kRow;
    for (int32_t g = 0; g < list_->GetGroupCount(); ++g) {
        const XpSharedPtr<BbUIObjectGroup> group = list_->GetGroup(g);
        if (!group) {
            continue;
        }
        // A group's range is cut to the rows that exist. If none remain, the header gets no height
        // and no opacity, and the groups after it close up.
        const int32_t first = std::max(group->GetFirstIndex(), 0);
        const int32_t end = std::min<int32_t>(group->GetFirstIndex() + group->GetCount(), n);
        if (end <= first) {
            group->SetRect(XpRect(0, y, width, y));
            group->SetOpacity(0);
            continue;
        }
        group->SetRect(XpRect(0, y, width, y + headerHeight));
        group->SetOpacity(headerHeight > 0 ? 255 : 0);
        y += headerHeight;
        listSpans_.push_back({first, end, y});
        y += (end - first) * kRow;
    }
    for (uint32_t i = 0; i < list_->GetRowCount(); ++i) {
        if (BbUIObject* object = list_->GetObjectAt(i)) {
            PlaceListRow(i, *object, XpPoint(0, 0), false);
        }
    }
    return y;
}

// Gives the row's button, making it on first use with the row's flags, network state and
// selection. The index has to be below the row count, and the row needs contents, which the
// methods that add rows ensure by skipping null items.
XpSharedPtr<BbUIObject> BbUIStyleRegisteredFolder::GetListButton(uint32_t index) {
    XpSingleLock lock(&GetLock());
    if (list_->GetObjectAt(index) != nullptr) {
        return list_->GetChildVector()[index];
    }
    const BbUIFolderListRow& row = list_->GetRow(index);
    auto button = MakeFolderButton(*row.contents, row.flags, row.network);
    button->SetSelected(row.selected);
    const XpRect& view = GetViewRect();
    PlaceListRow(index, *button, XpPoint(view.left, view.top), true);
    list_->SetObject(index, button);
    if (const XpSharedPtr<BbUIObjectComposite> layer4 = GetLayer4(); layer4 && !IsTreeMode()) {
        layer4->AddChild(button);
    }
    return button;
}

void BbUIStyleRegisteredFolder::RefreshListWindow() {
    if (IsTreeMode() || !list_) {
        return;
    }
    constexpr int32_t kRow = BbUIArrangerRegisteredFolder::kRowHeight;
    const XpRect& view = GetViewRect();
    // Two screens above and below the view.
    const int32_t margin = 2 * (view.GetHeight() / kRow + 1) * kRow;
    const int32_t lo = view.top - margin;
    const int32_t hi = view.bottom + margin;
    std::vector<std::pair<int32_t, int32_t>> wanted;
    const auto n = static_cast<int32_t>(list_->GetRowCount());
    // Without spans the whole list counts as one, starting below the all-contents row; this
    // matches the fallback in ListRowTop, so both agree on where a row lies.
    const std::vector<ListSpan> spans =
        listSpans_.empty() ? std::vector<ListSpan>{{0, n, kRow}} : listSpans_;
    for (const ListSpan& span : spans) {
        const int32_t bottom = span.top + (span.end - span.first) * kRow;
        if (span.end <= span.first || bottom < lo || span.top > hi) {
            continue;
        }
        // Turns the pixel range into row indices within the span. With rows 25 high, a span from
        // row 10 at top 500 and lo at 600 starts at 10 + 100 / 25 = row 14. The limits keep the
        // range inside the span.
        const int32_t a = span.first + std::max(0, (lo - span.top) / kRow);
        const int32_t b = std::min(span.end - 1, span.first + (hi - span.top) / kRow);
        if (a <= b) {
            wanted.emplace_back(a, b);
        }
    }
    const auto isWanted = [&](int32_t i) {
        return std::any_of(wanted.begin(), wanted.end(), [&](const auto& range) {
            return i >= range.first && i <= range.second;
        });
    };
    bool dropped = false;
    for (int32_t i = 0; i < n; ++i) {
        const BbUIObject* object = list_->GetObjectAt(static_cast<uint32_t>(i));
        // A selected button stays however far away it is. The far ones are dropped before new ones
        // are made, and GetListButton returns those that already exist, so the loop at the end
        // only fills gaps.
        if (object != nullptr && !object->IsSelected() && !isWanted(i)) {
            list_->DropObject(static_cast<uint32_t>(i));
            dropped = true;
        }
    }
    if (dropped) {
        RefillLayer4();
    }
    for (const auto& [a, b] : wanted) {
        for (int32_t i = a; i <= b; ++i) {
            (void)GetListButton(static_cast<uint32_t>(i));
        }
    }
}
