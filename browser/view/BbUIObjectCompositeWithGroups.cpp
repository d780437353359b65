/*
 * Adds groups over the child list: the sorter is given groups_ to hold them, and grouped_ tells
 * whether they still stand for the children. The add, insert and remove methods drop the flag but
 * keep the group spec, so the next SortChildren groups by it again. While the flag is down, the
 * whole list counts as one group. GetGroupBounds needs a grouped list whose members already have
 * their target rectangles.
 */
#include "browser/view/BbUIObjectCompositeWithGroups.h"

#include <algorithm>

#include "browser/view/BbUIObjectContents.h"

namespace {

// The rectangle a member takes in its group: with its scenes for an object with metas.
XpRect MemberRect(const BbUIObject& object) {
    if (const auto* withMetas = dynamic_cast<const BbUIObjectContentsWithMetas*>(&object)) {
        return withMetas->GetExtendedRect();
    }
    return object.GetRect();
}

}  // namespace

// The caller keeps its own sorter; this object works on a clone.
BbUIObjectCompositeWithGroups::BbUIObjectCompositeWithGroups(const IBbUIObjectSorter& sorter)
    : BbUIObjectCompositeWithGroups(sorter.Clone()) {}

BbUIObjectCompositeWithGroups::BbUIObjectCompositeWithGroups(
    std::unique_ptr<IBbUIObjectSorter> sorter)
    : sorter_(std::move(sorter)), groups_(new BbUIObjectComposite()) {}

BbUIObjectCompositeWithGroups::~BbUIObjectCompositeWithGroups() = default;

void BbUIObjectCompositeWithGroups::AddChild(const XpSharedPtr<BbUIObject>& child) {
    BbUIObjectComposite::AddChild(child);
    // The old groups stay in groups_ but go unread until GroupChildren sets the flag again. Edits
    // made straight on GetChildVector do not pass through here.
    grouped_ = false;
}

void BbUIObjectCompositeWithGroups::InsertChild(const XpSharedPtr<BbUIObject>& child,
                                                int32_t index) {
    BbUIObjectComposite::InsertChild(child, index);
    grouped_ = false;
}

void BbUIObjectCompositeWithGroups::RemoveChildAt(uint32_t index) {
    BbUIObjectComposite::RemoveChildAt(index);
    grouped_ = false;
}

void BbUIObjectCompositeWithGroups::RemoveChild(const XpSharedPtr<BbUIObject>& child) {
    BbUIObjectComposite::RemoveChild(child);
    grouped_ = false;
}

void BbUIObjectCompositeWithGroups::RemoveAll() {
    BbUIObjectComposite::RemoveAll();
    grouped_ = false;
}

void BbUIObjectCompositeWithGroups::SortChildren(const BbSortSpec* spec) {
    if (spec == nullptr || !sorter_) {
        return;
    }
    if (groupSpec_.key != 0) {
        // A copy, since GroupChildren writes groupSpec_ itself and would otherwise be handed its
        // own target as input.
        const BbSortSpec groupSpec = groupSpec_;
        GroupChildren(spec, &groupSpec);
        return;
    }
    (void)sorter_->Sort(GetChildVector(), *spec);
}

void BbUIObjectCompositeWithGroups::GroupChildren(const BbSortSpec* spec,
                                                  const BbSortSpec* groupSpec) {
    if (spec == nullptr || groupSpec == nullptr || !sorter_) {
        return;
    }
    sorter_->Group(GetChildVector(), *spec, groups_->GetChildVector(), *groupSpec);
    grouped_ = true;
    groupSpec_ = *groupSpec;
}

int32_t BbUIObjectCompositeWithGroups::GetGroupCount() const {
    // An ungrouped list answers 1 even when it has no children.
    return grouped_ ? static_cast<int32_t>(groups_->GetChildCount()) : 1;
}

XpSharedPtr<BbUIObjectGroup> BbUIObjectCompositeWithGroups::GetGroup(int32_t index) const {
    if (grouped_) {
        if (index < 0) {
            return XpSharedPtr<BbUIObjectGroup>();
        }
        return XpSharedPtr<BbUIObjectGroup>(groups_->GetChild(static_cast<uint32_t>(index)));
    }
    if (index != 0) {
        return XpSharedPtr<BbUIObjectGroup>();
    }
    // Made anew on each call, so changes to it are not kept; with 8 children it has first index 0
    // and count 8.
    XpSharedPtr<BbUIObjectGroup> all = XpMakeShared<BbUIObjectGroup>();
    all->SetFirstIndex(0);
    all->SetCount(static_cast<int32_t>(GetChildCount()));
    return all;
}

bool BbUIObjectCompositeWithGroups::GetGroupBounds(int32_t index, XpRect& out) const {
    if (!grouped_) {
        return false;
    }
    const XpSharedPtr<BbUIObjectGroup> group = GetGroup(index);
    if (!group || group->GetCount() <= 0) {
        return false;
    }
    const BbUIObjectVector& children = GetChildVector();
    // The run is clipped to the child list: first index 2 and count 5 over 6 children visit 2 to
    // 5. The sum is made in 64 bits so that it cannot overflow.
    const int64_t first = std::max(0, group->GetFirstIndex());
    const int64_t end = std::min<int64_t>(int64_t{group->GetFirstIndex()} + group->GetCount(),
                                          static_cast<int64_t>(children.size()));
    for (int64_t i = first; i < end; ++i) {
        if (children[static_cast<size_t>(i)] && children[static_cast<size_t>(i)]->IsVisible()) {
            out = MemberRect(*children[static_cast<size_t>(i)]);
            break;
        }
    }
    // The first visible member gave left and top; the last visible one can only push right and
    // bottom outward: (10, 20, 110, 80) and then (120, 90, 220, 150) give (10, 20, 220, 150).
    // Members between the two are not measured.
    for (int64_t i = end - 1; i >= first; --i) {
        const XpSharedPtr<BbUIObject>& child = children[static_cast<size_t>(i)];
        if (child && child->IsVisible()) {
            const XpRect r = MemberRect(*child);
            out.right = std::max(out.right, r.right);
            out.bottom = std::max(out.bottom, r.bottom);
            break;
        }
    }
    return !out.IsEmpty();
}
