// A composite whose children a sorter splits into titled groups: it owns a clone of the sorter it
// was made with, the composite of its BbUIObjectGroup objects (which a visit does not enter), the
// group spec of the last grouping and whether the children are grouped now; any change of the
// child list ungroups them. Used under the owning style's lock or on the view's thread.
#pragma once

#include <cstdint>
#include <memory>

#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/BbUIObjectGroup.h"

class BbUIObjectCompositeWithGroups : public BbUIObjectComposite {
  public:
    // Keeps a clone of the sorter.
    explicit BbUIObjectCompositeWithGroups(const IBbUIObjectSorter& sorter);
    // Keeps the sorter; a null one neither sorts nor groups.
    explicit BbUIObjectCompositeWithGroups(std::unique_ptr<IBbUIObjectSorter> sorter);
    ~BbUIObjectCompositeWithGroups() override;

    // As the composite's, then not grouped.
    void AddChild(const XpSharedPtr<BbUIObject>& child) override;
    void InsertChild(const XpSharedPtr<BbUIObject>& child, int32_t index) override;
    void RemoveChildAt(uint32_t index) override;
    void RemoveChild(const XpSharedPtr<BbUIObject>& child) override;
    void RemoveAll() override;
    // With a group key stored: GroupChildren with the stored group spec; else the sorter's Sort.
    void SortChildren(const BbSortSpec* spec) override;
    // The sorter groups the children into the groups composite; grouped afterwards, the group
    // spec stored.
    virtual void GroupChildren(const BbSortSpec* spec, const BbSortSpec* groupSpec);

    bool IsGrouped() const { return grouped_; }
    bool IsGroupedByKey() const { return grouped_ && groupSpec_.key != 0; }
    // The number of groups when grouped, else 1.
    int32_t GetGroupCount() const;
    const XpSharedPtr<BbUIObjectComposite>& GetGroups() const { return groups_; }
    const BbSortSpec& GetGroupSpec() const { return groupSpec_; }
    // Grouped: the group at the index. Not grouped: index 0 gives a new group of every child
    // (made on each call), any other index an empty pointer.
    XpSharedPtr<BbUIObjectGroup> GetGroup(int32_t index) const;
    // The bounds of the group's visible members: from the first visible member's rectangle
    // (its extended one for an object with metas), raised to the right and bottom of the last
    // visible one. False when not grouped, the group is missing or empty, or the result is empty;
    // `out` keeps the caller's value when no member is visible.
    [[nodiscard]] bool GetGroupBounds(int32_t index, XpRect& out) const;

  protected:
    // For a subclass that orders its children itself: the sorter, and the state GroupChildren
    // leaves (grouped by that spec).
    IBbUIObjectSorter* GetSorter() const { return sorter_.get(); }
    void MarkGrouped(const BbSortSpec& groupSpec) {
        grouped_ = true;
        groupSpec_ = groupSpec;
    }

  private:
    std::unique_ptr<IBbUIObjectSorter> sorter_;
    XpSharedPtr<BbUIObjectComposite> groups_;
    BbSortSpec groupSpec_{0, true};
    bool grouped_ = false;
};
