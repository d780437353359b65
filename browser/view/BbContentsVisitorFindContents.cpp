/*
 * Searches a tree by recursion through Accept: Visit compares the node itself, then hands leaf
 * children back to itself and enters one composite child. A path is spelled out by composite
 * names, so each level consumes the front of rest_.
 */
#include "browser/view/BbContentsVisitorFindContents.h"

#include "browser/core/BbUrl.h"

BbContentsVisitorFindContents::BbContentsVisitorFindContents(const XpStringT& location)
    : location_(location), path_(BbUrlGetPath(location)), rest_(location) {}

void BbContentsVisitorFindContents::Visit(const XpSharedPtr<BbContents>& node) {
    if (!node || found_) {
        return;
    }
    if (node->GetName().CompareNoCase(path_.GetCStr()) == 0 &&
        node->GetLocation().CompareNoCase(location_.GetCStr()) == 0) {
        found_ = node;
        return;
    }
    const XpSharedPtr<BbContentsVector> children = node->GetChildren();
    if (!children) {
        return;
    }
    // A copy of the list: entering a child must not hold the node's list.
    const BbContentsVector list = *children;
    for (const XpSharedPtr<BbContents>& child : list) {
        if (!child || found_) {
            continue;
        }
        if (!child->GetChildren()) {
            child->Accept(*this);
            continue;
        }
        const XpStringT name = child->GetName();
        if (!name.IsEmpty() && rest_.GetLength() >= name.GetLength() &&
            rest_.Left(name.GetLength()) == name) {
            // With rest_ "ABCD" and a child named "AB", Right(4 - 2) leaves "CD" for the child's
            // own children to match.
            rest_ = rest_.Right(rest_.GetLength() - name.GetLength());
            child->Accept(*this);
            return;
        }
    }
}
