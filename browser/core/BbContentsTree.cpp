/*
 * Keeps the contents nodes in a tree and finds them by matching node names piece by piece against
 * a location. InsertAt and Remove both start with FindByLocation and then change the parent's
 * children, holding the tree's lock across the two steps so that no other insertion or removal
 * comes between them. For missing parents InsertAt calls itself, climbing until a parent is found
 * and adding the nodes on the way back down.
 */
#include "browser/core/BbContentsTree.h"

#include "browser/core/BbContents.h"
#include "browser/core/BbResult.h"
#include "browser/core/BbUrl.h"
#include "platform/XpSingleLock.h"

// top_ is built with root_ as its parent, so root_ must stay declared before it.
BbContentsTree::BbContentsTree()
    : root_(new BbContentsComposite(XpStringT(), XpSharedPtr<BbContents>())),
      top_(new BbContentsComposite(XpStringT(), root_)) {
    (void)root_->AddChild(top_);
}

BbContentsTree::~BbContentsTree() = default;

XpSharedPtr<BbContents> BbContentsTree::Find(const XpStringT& location) {
    return FindByLocation(location);
}

XpSharedPtr<BbContents> BbContentsTree::FindByLocation(const XpStringT& location) {
    const XpStringT name = BbUrlGetPath(location);
    XpSharedPtr<BbContents> node = top_;
    XpStringT rest = location;
    for (;;) {
        if (node->GetName().CompareNoCase(name.GetCStr()) == 0 &&
            node->GetLocation().CompareNoCase(location.GetCStr()) == 0) {
            return node;
        }
        if (rest.IsEmpty()) {
            return XpSharedPtr<BbContents>();
        }
        // Into the first child whose name begins the rest, never a second one.
        const XpSharedPtr<BbContentsVector> children = node->GetChildren();
        if (!children) {
            return XpSharedPtr<BbContents>();
        }
        XpSharedPtr<BbContents> next;
        for (const XpSharedPtr<BbContents>& child : *children) {
            if (child->NameBegins(rest.GetView())) {
                next = child;
                break;
            }
        }
        if (!next) {
            return XpSharedPtr<BbContents>();
        }
        const int32_t used = next->GetName().GetLength();
        // With the rest "a/b.jpg" and a child "a/", used is 2 and "b.jpg" remains. A child that
        // covers the whole rest leaves it empty, and the next round makes the final comparison.
        rest = used < rest.GetLength() ? rest.Right(rest.GetLength() - used) : XpStringT();
        node = next;
    }
}

int32_t BbContentsTree::InsertAt(const XpStringT& name, const XpStringT& parentLocation) {
    // Taken again by the recursive call below, which relies on the lock being recursive.
    XpSingleLock lock(&lock_);
    XpSharedPtr<BbContents> parent = FindByLocation(parentLocation);
    if (!parent) {
        if (parentLocation.IsEmpty()) {
            return kBbNoSuchNode;
        }
        const int32_t made = InsertAt(BbUrlGetPath(parentLocation), BbUrlGetParent(parentLocation));
        // The new search decides, not the inner result: a parent that is found now is used even if
        // the inner call reported a failure.
        parent = FindByLocation(parentLocation);
        if (!parent) {
            return BbSucceeded(made) ? kBbNoSuchNode : made;
        }
    }
    XpSharedPtr<BbContents> node;
    if (BbUrlEndsWithSlash(name)) {
        node = XpSharedPtr<BbContents>(XpMakeShared<BbContentsComposite>(name, parent));
    } else {
        node = XpSharedPtr<BbContents>(XpMakeShared<BbContentsItem>(name, parent));
    }
    return parent->AddChild(node);
}

int32_t BbContentsTree::Remove(const XpStringT& location) {
    XpSingleLock lock(&lock_);
    const XpSharedPtr<BbContents> node = FindByLocation(location);
    if (!node) {
        return kBbFailed;
    }
    const XpSharedPtr<BbContents> parent = node->GetParent();
    if (!parent) {
        return kBbFailed;
    }
    (void)parent->RemoveChild(node);
    return kBbOk;
}
