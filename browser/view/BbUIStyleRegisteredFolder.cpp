#include "browser/view/BbUIStyleRegisteredFolder.h"

#include <algorithm>

#include "browser/core/BbUrl.h"
#include "browser/view/BbBadgeManager.h"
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
    const XpMountEntry* mount = XpFindMountOfPath(mounts, XpToUtf8(path));
    return mount != nullptr && XpIsNetworkFileSystemType(mount->fileSystemType);
}

// Selects the buttons whose location equals the wanted one (without regard to case) and
// deselects everything else it visits; the last match is the found object.
class BbUISelectVisitor : public BbUIObjectVisitor {
  public:
    explicit BbUISelectVisitor(const XpStringT& location) : location_(location) {}
    void VisitButton(BbUIObjectButton* object) override {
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

BbUIObjectTreeNode& NodeOf(const XpSharedPtr<BbUIObject>& object) {
    return static_cast<BbUIObjectTreeNode&>(*object);
}

bool HasLocation(const XpSharedPtr<BbUIObject>& button) {
    const auto* b = dynamic_cast<const BbUIObjectButton*>(button.get());
    return b != nullptr && !b->GetLocation().IsEmpty();
}

bool StartsWith(const XpStringT& text, const XpStringT& prefix) {
    return text.GetLength() >= prefix.GetLength() &&
           text.Left(prefix.GetLength()).Compare(prefix.GetCStr()) == 0;
}

// The text after its first `start` code units; empty when none remain (Mid gives the whole text
// for a start at the end).
XpStringT Tail(const XpStringT& text, int32_t start) {
    return start >= text.GetLength() ? XpStringT() : text.Mid(start, text.GetLength());
}

FfConfiguration* Configuration() {
    FfApplication* app = FfGetApplication();
    return app != nullptr ? app->GetConfiguration() : nullptr;
}

}  // namespace

void BbUIStyleRegisteredFolder::TreeData::UpdateSortKey() {
    sortKey = path;
    XpPathRemoveTrailingSeparator(sortKey);
    sortKey.Replace(u"/", u"\x01");
}

BbUIStyleRegisteredFolder::BbUIStyleRegisteredFolder(const BbSortSpec& groupSort)
    : listArranger_(this), treeArranger_(this) {
    if ((groupSort.key & 0x41000) == 0x41000) {
        SetArranger(&treeArranger_);
    } else {
        SetArranger(&listArranger_);
    }
}

BbUIStyleRegisteredFolder::~BbUIStyleRegisteredFolder() = default;

XpSharedPtr<XpPixmapBase> BbUIStyleRegisteredFolder::Badge(uint32_t index) const {
    BbBadgeManager* badges = GetDrawResources().badges;
    return badges != nullptr ? badges->GetBadge(index) : XpSharedPtr<XpPixmapBase>();
}

XpSharedPtr<XpPixmapBase> BbUIStyleRegisteredFolder::GetFolderBitmap(bool network,
                                                                     bool selected) const {
    if (network) {
        return Badge(BbBadgeManager::kNetworkFolder);
    }
    return Badge(selected ? BbBadgeManager::kFolderOpen : BbBadgeManager::kFolder);
}

XpSharedPtr<BbUIObjectButtonRegisteredFolder> BbUIStyleRegisteredFolder::MakeFolderButton(
    BbContents& contents, uint32_t flags, const std::vector<XpMountEntry>& mounts) const {
    auto button = XpMakeShared<BbUIObjectButtonRegisteredFolder>();
    const XpStringT path = contents.GetFilePath();
    const bool network = OnNetwork(mounts, path);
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

bool BbUIStyleRegisteredFolder::IsTreeMode() const {
    return GetArranger() == &treeArranger_;
}

int64_t BbUIStyleRegisteredFolder::CountFolderRows() const {
    XpSingleLock lock(&GetLock());
    return treeRoot_ ? rows_.GetCount() : 0;
}

void BbUIStyleRegisteredFolder::FillLayer0() {
    const XpSharedPtr<BbUIObjectComposite> layer0 = GetLayer0();
    if (!layer0) {
        return;
    }
    layer0->RemoveAll();
    if (IsTreeMode()) {
        layer0->AddChild(topRow_);
        layer0->AddChild(treeRoot_);
    } else {
        layer0->AddChild(GetLayer1());
        layer0->AddChild(topRow_);
        layer0->AddChild(list_);
        layer0->AddChild(list_->GetGroups());
    }
}

void BbUIStyleRegisteredFolder::BuildTree(const XpSharedPtr<BbContentsVector>& contents) {
    XpSingleLock lock(&GetLock());
    if (IsReady()) {
        Reset();
    }
    SetLayer(0, XpMakeShared<BbUIObjectComposite>());
    SetLayer(1, XpMakeShared<BbUIObjectComposite>());
    topRow_ = XpMakeShared<BbUIObjectComposite>();
    list_ = XpMakeShared<BbUIObjectCompositeWithGroups>(
        BbUIObjectSorters::MakeRegisteredFolderSorter());
    treeRoot_ = XpMakeShared<BbUIObjectTreeNode>();
    rows_.Clear();
    FillLayer0();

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
            auto button = MakeFolderButton(*item, kFolderFlags, mounts);
            list_->AddChild(button);
            auto record = XpMakeShared<TreeData>();
            XpStringT path = item->GetFilePath();
            XpPathAddTrailingSeparator(path);
            record->SetPath(path);
            record->name = item->GetFileName();
            record->location = item->GetLocation();
            record->contents = item;
            record->button = button;
            records.push_back(record);
        }
    }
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
        CreateMissingButtons(top, Badge(BbBadgeManager::kFolder),
                             Badge(BbBadgeManager::kNetworkFolder), mounts);
        SortTreeChildren(top);
        auto expand = XpMakeShared<BbUIObjectButtonTreeNodeExpand>(
            treeRoot_, Badge(BbBadgeManager::kTreeCollapse), Badge(BbBadgeManager::kTreeExpand));
        expand->SetShown(false);
        expand->SetExpanded(true);
        treeRoot_->SetExpandButton(expand);
        for (const XpSharedPtr<TreeData>& child : top.children) {
            BuildTreeNodes(*treeRoot_, -1, *child, mounts);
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
    SetReady(true);
}

void BbUIStyleRegisteredFolder::InsertIntoTree(TreeData& parent, XpStringT relative,
                                               const XpSharedPtr<TreeData>& f) {
    if (relative.IsEmpty()) {
        parent.name = f->name;
        parent.SetPath(f->path);
        parent.location = f->location;
        parent.contents = f->contents;
        parent.button = f->button;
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
        if (!childNamed(relative)) {
            parent.children.push_back(f);
        }
        return;
    }
    const XpStringT first = relative.Left(slash);
    const XpStringT rest = Tail(relative, slash + 1);
    XpSharedPtr<TreeData> child = childNamed(first);
    if (!child) {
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

void BbUIStyleRegisteredFolder::CreateMissingButtons(TreeData& record,
                                                     const XpSharedPtr<XpPixmapBase>& normal,
                                                     const XpSharedPtr<XpPixmapBase>& network,
                                                     const std::vector<XpMountEntry>& mounts) {
    if (!record.button && !record.name.IsEmpty()) {
        auto button = XpMakeShared<BbUIObjectButtonRegisteredFolder>();
        button->SetPath(record.path);
        button->SetLabel(record.name);
        button->SetImage(OnNetwork(mounts, record.path) ? network : normal);
        button->SetFlagsWord(BbUIFlag::kMouseTarget);
        button->SetCommand(kBbUICommandFolder, 0);
        list_->AddChild(button);
        record.button = button;
    }
    for (const XpSharedPtr<TreeData>& child : record.children) {
        CreateMissingButtons(*child, normal, network, mounts);
    }
}

void BbUIStyleRegisteredFolder::SortTreeChildren(TreeData& record) {
    std::stable_sort(
        record.children.begin(), record.children.end(),
        [](const auto& a, const auto& b) { return XpStrCmpLogical(a->name, b->name) < 0; });
    for (const XpSharedPtr<TreeData>& child : record.children) {
        SortTreeChildren(*child);
    }
}

void BbUIStyleRegisteredFolder::BuildTreeNodes(BbUIObjectTreeNode& parent, int32_t parentRow,
                                               const TreeData& record,
                                               const std::vector<XpMountEntry>& mounts) {
    auto node = XpMakeShared<BbUIObjectTreeNode>();
    auto expand = XpMakeShared<BbUIObjectButtonTreeNodeExpand>(
        node, Badge(BbBadgeManager::kTreeCollapse), Badge(BbBadgeManager::kTreeExpand));
    expand->SetShown(!record.children.empty());
    expand->SetExpanded(!IsCollapsedFolder(record.path));
    node->SetExpandButton(expand);
    node->SetButton(record.button);
    parent.AddChild(node);
    BbUIFolderRow row;
    row.path = record.path;
    row.label = record.name;
    row.location = record.location;
    row.contents = record.contents;
    row.folded = !expand->IsExpanded();
    row.network = OnNetwork(mounts, record.path);
    const int32_t index = rows_.Add(parentRow, std::move(row));
    for (const XpSharedPtr<TreeData>& child : record.children) {
        BuildTreeNodes(*node, index, *child, mounts);
    }
}

void BbUIStyleRegisteredFolder::SyncFoldsFromTree() {
    int32_t next = 0;
    const auto walk = [&](auto& self, const BbUIObjectTreeNode& node) -> void {
        for (const XpSharedPtr<BbUIObject>& child : node.GetChildVector()) {
            const BbUIObjectTreeNode& childNode = NodeOf(child);
            if (next < rows_.GetCount() && childNode.GetExpandButton()) {
                rows_.SetFolded(next, !childNode.GetExpandButton()->IsExpanded());
            }
            ++next;
            self(self, childNode);
        }
    };
    if (treeRoot_) {
        walk(walk, *treeRoot_);
    }
}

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
    std::vector<XpStringT> folded;
    const auto walk = [&](auto& self, BbUIObjectTreeNode& node) -> void {
        const XpSharedPtr<BbUIObjectButtonTreeNodeExpand>& expand = node.GetExpandButton();
        const auto* button =
            dynamic_cast<BbUIObjectButtonRegisteredFolder*>(node.GetButton().get());
        if (expand && !expand->IsExpanded() && button != nullptr && !button->GetPath().IsEmpty()) {
            XpStringT path = button->GetPath();
            XpPathAddTrailingSeparator(path);
            folded.push_back(path);
        }
        for (const XpSharedPtr<BbUIObject>& child : node.GetChildVector()) {
            self(self, NodeOf(child));
        }
    };
    // Without a built tree there is no fold state to save: writing the empty list would lose
    // the saved one (a reset before the first build, a view destroyed unbuilt).
    if (!treeRoot_) {
        return;
    }
    walk(walk, *treeRoot_);
    if (FfConfiguration* configuration = Configuration()) {
        configuration->SetCollapsedFolders(folded);
    }
}

void BbUIStyleRegisteredFolder::Reset() {
    XpSingleLock lock(&GetLock());
    SaveCollapsedFolders();
    topRow_ = XpSharedPtr<BbUIObjectComposite>();
    list_ = XpSharedPtr<BbUIObjectCompositeWithGroups>();
    visibleButtons_ = XpSharedPtr<BbUIObjectComposite>();
    treeRoot_ = XpSharedPtr<BbUIObjectTreeNode>();
    rows_.Clear();
    visibleTree_ = XpSharedPtr<BbUIObjectComposite>();
    BbUIStyle::Reset();
}

bool BbUIStyleRegisteredFolder::SetArrangeType(int32_t type) {
    XpSingleLock lock(&GetLock());
    arrangeRequested_.store(false);
    if (GetArranger() != nullptr && GetArranger()->GetArrangeType() == type) {
        return false;
    }
    if (type == BbUIArrangeType::kRegisteredFolderList) {
        SetArranger(&listArranger_);
        if (list_) {
            FillLayer0();
        }
    } else if (type == BbUIArrangeType::kRegisteredFolderTree) {
        SetArranger(&treeArranger_);
        if (list_) {
            FillLayer0();
        }
    }
    GetArranger()->Prepare(false);
    return true;
}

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
        if (const XpSharedPtr<BbUIObjectComposite> layer4 = GetLayer4()) {
            layer4->RemoveAll();
            for (const XpSharedPtr<BbUIObject>& child : topRow_->GetChildVector()) {
                layer4->AddChild(child);
            }
            for (const XpSharedPtr<BbUIObject>& child : list_->GetChildVector()) {
                layer4->AddChild(child);
            }
        }
    }
    if (sort != nullptr) {
        hasSortSpec_ = true;
    }
    BbUIStyle::SetSortSpec(sort, group);
}

void BbUIStyleRegisteredFolder::ReSort() {
    if (hasSortSpec_) {
        const BbSortSpec sort = GetSortSpecRef();
        SetSortSpec(&sort, nullptr);
    }
}

void BbUIStyleRegisteredFolder::AddFolderButton(BbContents& contents, int32_t& position) {
    std::vector<XpMountEntry> mounts;
    (void)XpReadMountTable(&mounts);
    auto button =
        MakeFolderButton(contents, BbUIFlag::kMouseTarget | BbUIFlag::kCommandButton, mounts);
    if (position < 0 || static_cast<uint32_t>(position) > list_->GetChildCount()) {
        list_->AddChild(button);
    } else {
        list_->InsertChild(button, position++);
    }
}

void BbUIStyleRegisteredFolder::AddContents(XpSharedPtr<BbContents> contents, int32_t position) {
    XpSingleLock lock(&GetLock());
    if (!contents || !list_) {
        return;
    }
    AddFolderButton(*contents, position);
    ReSort();
    PrepareArrange(false);
}

void BbUIStyleRegisteredFolder::AddContentsList(const BbContentsVector& contents,
                                                int32_t position) {
    if (contents.empty()) {
        return;
    }
    XpSingleLock lock(&GetLock());
    if (!list_) {
        return;
    }
    for (const XpSharedPtr<BbContents>& item : contents) {
        if (item) {
            AddFolderButton(*item, position);
        }
    }
    ReSort();
    PrepareArrange(false);
}

bool BbUIStyleRegisteredFolder::RemoveFromTree(BbUIObjectTreeNode& parent,
                                               const XpSharedPtr<BbUIObject>& nodeObject,
                                               const XpStringT& location) {
    BbUIObjectTreeNode& node = NodeOf(nodeObject);
    bool found = false;
    auto* button = dynamic_cast<BbUIObjectButton*>(node.GetButton().get());
    if (button != nullptr && !button->GetLocation().IsEmpty() &&
        button->GetLocation().CompareNoCase(location.GetCStr()) == 0) {
        if (node.GetChildCount() == 0) {
            parent.RemoveChild(nodeObject);
            return true;
        }
        button->SetLocation(XpStringT());
        button->SetFlagsWord(0);
        found = true;
    } else {
        const BbUIObjectVector children = node.GetChildVector();
        for (const XpSharedPtr<BbUIObject>& child : children) {
            if (RemoveFromTree(node, child, location)) {
                found = true;
                break;
            }
        }
    }
    if (found && !HasLocation(node.GetButton()) && node.GetChildCount() == 0) {
        parent.RemoveChild(nodeObject);
    }
    return found;
}

bool BbUIStyleRegisteredFolder::RemoveContents(XpSharedPtr<BbContents> contents) {
    XpSingleLock lock(&GetLock());
    if (!contents || !list_) {
        return false;
    }
    const XpStringT location = contents->GetLocation();
    for (const XpSharedPtr<BbUIObject>& child : list_->GetChildVector()) {
        const auto* button = dynamic_cast<const BbUIObjectButton*>(child.get());
        if (button == nullptr || button->GetLocation().IsEmpty() ||
            button->GetLocation().CompareNoCase(location.GetCStr()) != 0) {
            continue;
        }
        const XpSharedPtr<BbUIObject> keep = child;
        list_->RemoveChild(keep);
        if (const XpSharedPtr<BbUIObjectComposite> layer4 = GetLayer4()) {
            layer4->RemoveChild(keep);
        }
        const BbUIObjectVector roots = treeRoot_->GetChildVector();
        for (const XpSharedPtr<BbUIObject>& root : roots) {
            if (RemoveFromTree(*treeRoot_, root, location)) {
                break;
            }
        }
        (void)rows_.RemoveLocation(location);
        ReSort();
        return true;
    }
    return false;
}

void BbUIStyleRegisteredFolder::UpdateVisible() {
    XpSingleLock lock(&GetLock());
    const XpRect view = GetViewRect();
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
        for (const XpSharedPtr<BbUIObject>& child : list_->GetChildVector()) {
            if (meets(*child)) {
                visibleButtons_->AddChild(child);
            }
        }
    }
    visibleTree_->RemoveAll();
    if (IsTreeMode()) {
        for (const XpSharedPtr<BbUIObject>& child : treeRoot_->GetChildVector()) {
            CollectVisibleTree(NodeOf(child), area);
        }
    }
}

void BbUIStyleRegisteredFolder::CollectVisibleTree(BbUIObjectTreeNode& node, const XpRect& area) {
    XpRect meet;
    if (node.GetOpacity() > 0 && meet.Intersect(node.GetRect(), area)) {
        if (node.GetButton()) {
            visibleTree_->AddChild(node.GetButton());
        }
        if (node.GetExpandButton()) {
            visibleTree_->AddChild(node.GetExpandButton());
        }
    }
    for (const XpSharedPtr<BbUIObject>& child : node.GetChildVector()) {
        CollectVisibleTree(NodeOf(child), area);
    }
}

bool BbUIStyleRegisteredFolder::ExpandPathTo(BbUIObjectTreeNode& node, const BbUIObject* button) {
    for (const XpSharedPtr<BbUIObject>& child : node.GetChildVector()) {
        BbUIObjectTreeNode& childNode = NodeOf(child);
        if (childNode.GetButton().get() == button) {
            return true;
        }
        if (ExpandPathTo(childNode, button)) {
            if (childNode.GetExpandButton()) {
                childNode.GetExpandButton()->SetExpanded(true);
            }
            return true;
        }
    }
    return false;
}

BbUIObject* BbUIStyleRegisteredFolder::FindObjectForLocation(const XpStringT& location) {
    XpSingleLock lock(&GetLock());
    if (!topRow_) {
        return nullptr;
    }
    BbUISelectVisitor visitor(BbUrlRemoveQuery(location));
    topRow_->Accept(visitor);
    if (visitor.GetFound() == nullptr) {
        list_->Accept(visitor);
    }
    BbUIObject* found = visitor.GetFound();
    if (found != nullptr && treeRoot_) {
        if (ExpandPathTo(*treeRoot_, found)) {
            SyncFoldsFromTree();
        }
    }
    return found;
}

void BbUIStyleRegisteredFolder::CollectTreeButtons(BbUIObjectTreeNode& node,
                                                   BbUIObjectVector& out) const {
    for (const XpSharedPtr<BbUIObject>& child : node.GetChildVector()) {
        BbUIObjectTreeNode& childNode = NodeOf(child);
        if (HasLocation(childNode.GetButton())) {
            out.push_back(childNode.GetButton());
        }
        CollectTreeButtons(childNode, out);
    }
}

BbUIObject* BbUIStyleRegisteredFolder::SelectNeighbour(int32_t offset) {
    XpSingleLock lock(&GetLock());
    BbUIObjectVector entries;
    if (IsTreeMode()) {
        if (treeRoot_) {
            CollectTreeButtons(*treeRoot_, entries);
        }
    } else if (const XpSharedPtr<BbUIObjectComposite> layer4 = GetLayer4()) {
        entries = layer4->GetChildVector();
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i]->IsSelected()) {
            continue;
        }
        const size_t target = i + static_cast<size_t>(static_cast<int64_t>(offset));
        if (target >= entries.size()) {
            return nullptr;
        }
        entries[i]->SetSelected(false);
        entries[target]->SetSelected(true);
        return entries[target].get();
    }
    return nullptr;
}

BbUIObject* BbUIStyleRegisteredFolder::SelectByIndex(uint32_t index) {
    XpSingleLock lock(&GetLock());
    const XpSharedPtr<BbUIObjectComposite> layer4 = GetLayer4();
    if (!layer4 || index >= layer4->GetChildCount()) {
        return nullptr;
    }
    for (const XpSharedPtr<BbUIObject>& child : layer4->GetChildVector()) {
        child->SetSelected(false);
    }
    BbUIObject* object = layer4->GetChildVector()[index].get();
    object->SetSelected(true);
    return object;
}

bool BbUIStyleRegisteredFolder::OnNotification(int32_t id, XpSharedPtr<XfObject> object,
                                               XpSharedPtr<XfObject> data) {
    if (id != kBbUICommandExpand) {
        return false;
    }
    XpSingleLock lock(&GetLock());
    if (!IsTreeMode() || !treeRoot_) {
        return false;
    }
    bool isArrow = false;
    if (const auto found = BbUIFindExpandButton(*treeRoot_, BbUISenderAddress(object), isArrow)) {
        const auto value = XpDynamicPointerCast<XfData<bool>>(data);
        found->SetExpanded(!isArrow && value ? value->value : !found->IsExpanded());
        SyncFoldsFromTree();
    }
    arrangeRequested_.store(true);
    XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
        XpSharedPtr<XfDocument>(GetBrowser()), XpSharedPtr<XfObject>(XpMakeShared<XfPointer>(this)),
        kBbUIRequestArrangeType,
        XpSharedPtr<XfObject>(XpMakeShared<XfData<BbUIUpdateArrangerData>>(
            BbUIUpdateArrangerData{BbUIArrangeType::kRegisteredFolderTree, false})),
        false, true)));
    return false;
}

XpSharedPtr<BbUIObjectCompositeWithGroups> BbUIStyleRegisteredFolder::GetListRoot() const {
    XpSingleLock lock(&GetLock());
    return list_;
}

XpSharedPtr<BbUIObjectComposite> BbUIStyleRegisteredFolder::GetTopRow() const {
    XpSingleLock lock(&GetLock());
    return topRow_;
}

XpSharedPtr<BbUIObjectTreeNode> BbUIStyleRegisteredFolder::GetTreeRoot() const {
    XpSingleLock lock(&GetLock());
    return treeRoot_;
}

XpSharedPtr<BbUIObjectComposite> BbUIStyleRegisteredFolder::GetVisibleButtons() const {
    XpSingleLock lock(&GetLock());
    return visibleButtons_;
}

XpSharedPtr<BbUIObjectComposite> BbUIStyleRegisteredFolder::GetVisibleTreeObjects() const {
    XpSingleLock lock(&GetLock());
    return visibleTree_;
}
