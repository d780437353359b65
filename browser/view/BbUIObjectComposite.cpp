/*
 * Holds an ordered child list and passes visitors down it, the parent first and then the children.
 * Indexes are checked here, so one out of range changes nothing or gives an empty pointer. Adding
 * and inserting store the pointer as given, null included, and AcceptChildren skips such entries.
 */
#include "browser/view/BbUIObjectComposite.h"

#include "browser/view/BbUIObjectSorters.h"
#include "browser/view/BbUIObjectVisitor.h"

BbUIObjectComposite::~BbUIObjectComposite() = default;

void BbUIObjectComposite::Accept(BbUIObjectVisitor& visitor) {
    visitor.VisitComposite(this);
    AcceptChildren(visitor);
}

void BbUIObjectComposite::AcceptChildren(BbUIObjectVisitor& visitor) {
    // By index: a visitor may not change the list, but a copy of each child keeps it alive
    // for the length of its own visit.
    for (size_t i = 0; i < children_.size(); ++i) {
        const XpSharedPtr<BbUIObject> child = children_[i];
        if (child) {
            child->Accept(visitor);
        }
    }
}

void BbUIObjectComposite::AddChild(const XpSharedPtr<BbUIObject>& child) {
    children_.push_back(child);
}

void BbUIObjectComposite::InsertChild(const XpSharedPtr<BbUIObject>& child, int32_t index) {
    // With 3 children, index 3 appends and index 4 is ignored.
    if (index < 0 || static_cast<size_t>(index) > children_.size()) {
        return;
    }
    children_.insert(children_.begin() + index, child);
}

void BbUIObjectComposite::RemoveChildAt(uint32_t index) {
    if (index < children_.size()) {
        children_.erase(children_.begin() + index);
    }
}

void BbUIObjectComposite::RemoveChild(const XpSharedPtr<BbUIObject>& child) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        // Identity decides, not equal contents, and a child held twice loses its first entry only.
        // The return has to follow the erase, which leaves the iterator invalid.
        if (it->get() == child.get()) {
            children_.erase(it);
            return;
        }
    }
}

void BbUIObjectComposite::RemoveAll() {
    children_.clear();
}

void BbUIObjectComposite::SortChildren(const BbSortSpec* spec) {
    if (spec == nullptr) {
        return;
    }
    // When no sorter is made, the children keep their order.
    if (const std::unique_ptr<IBbUIObjectSorter> sorter = BbUIObjectSorters::MakeContentsSorter()) {
        (void)sorter->Sort(children_, *spec);
    }
}

XpSharedPtr<BbUIObject> BbUIObjectComposite::GetChild(uint32_t index) const {
    if (index < children_.size()) {
        return children_[index];
    }
    return XpSharedPtr<BbUIObject>();
}

void BbUIObjectComposite::ReserveChildren(uint32_t n) {
    if (children_.capacity() < n) {
        children_.reserve(n);
    }
}
