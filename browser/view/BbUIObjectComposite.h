// The composite UI object: a UI object that owns an ordered list of children through shared
// pointers (a child does not know its parent). Its Accept calls the visitor's VisitComposite and
// then each child's Accept in child order. No lock of its own: the owning style's lock or the
// view's thread serialises every change and pass.
#pragma once

#include <cstdint>

#include "browser/core/IBbUIObjectSorter.h"
#include "browser/view/BbUIObject.h"
#include "platform/XpSharedPtr.h"

class BbUIObjectComposite : public BbUIObject {
  public:
    BbUIObjectComposite() = default;
    ~BbUIObjectComposite() override;

    void Accept(BbUIObjectVisitor& visitor) override;

    virtual void AddChild(const XpSharedPtr<BbUIObject>& child);
    // Before position `index`; an index above the child count is ignored (equal appends).
    virtual void InsertChild(const XpSharedPtr<BbUIObject>& child, int32_t index);
    // Nothing for an index at or past the end.
    virtual void RemoveChildAt(uint32_t index);
    // The first child that is the same object; nothing when absent.
    virtual void RemoveChild(const XpSharedPtr<BbUIObject>& child);
    virtual void RemoveAll();
    // Sorts the children in place (stably) with the installed contents sorter
    // (BbUIObjectSorters.h); nothing without sort keys. Composites with groups use their own
    // sorter.
    virtual void SortChildren(const BbSortSpec* spec);

    uint32_t GetChildCount() const { return static_cast<uint32_t>(children_.size()); }
    // A shared copy of the child, or an empty pointer out of range.
    XpSharedPtr<BbUIObject> GetChild(uint32_t index) const;
    // Grows the capacity to n when it is smaller.
    void ReserveChildren(uint32_t n);
    // The child list itself, for sorters and for arrangers that walk it.
    BbUIObjectVector& GetChildVector() { return children_; }
    const BbUIObjectVector& GetChildVector() const { return children_; }

  protected:
    // Accept of every child in order.
    void AcceptChildren(BbUIObjectVisitor& visitor);

  private:
    BbUIObjectVector children_;
};
