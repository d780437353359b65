/*
 * Finds a row's arrow from a bare address and sets the order in which a visitor walks a row.
 * Addresses are compared with those of objects still in the tree, so the object behind the given
 * address is never read.
 */
#include "browser/view/BbUIObjectTreeNode.h"

#include "browser/view/BbUIObjectVisitor.h"
#include "framework/XfObject.h"

const void* BbUISenderAddress(const XpSharedPtr<XfObject>& sender) {
    // An XfPointer is tried first because it carries the address of the object meant; a sender of
    // neither type gives null.
    if (const auto pointer = XpDynamicPointerCast<XfPointer>(sender)) {
        return pointer->GetPointer();
    }
    return static_cast<const void*>(XpDynamicPointerCast<BbUIObject>(sender).get());
}

XpSharedPtr<BbUIObjectButtonTreeNodeExpand> BbUIFindExpandButton(const BbUIObjectTreeNode& node,
                                                                 const void* address,
                                                                 bool& isArrow) {
    for (const XpSharedPtr<BbUIObject>& child : node.GetChildVector()) {
        // The cast is unchecked: every child of a tree node must be a non-null BbUIObjectTreeNode.
        const auto& childNode = static_cast<const BbUIObjectTreeNode&>(*child);
        const XpSharedPtr<BbUIObjectButtonTreeNodeExpand>& expand = childNode.GetExpandButton();
        if (expand && static_cast<const void*>(expand.get()) == address) {
            isArrow = true;
            return expand;
        }
        if (childNode.GetButton() &&
            static_cast<const void*>(childNode.GetButton().get()) == address) {
            // `isArrow` is written only on a match, so it means something only when the returned
            // pointer is not empty.
            isArrow = false;
            return expand;
        }
        if (auto found = BbUIFindExpandButton(childNode, address, isArrow)) {
            return found;
        }
    }
    return XpSharedPtr<BbUIObjectButtonTreeNodeExpand>();
}

BbUIObjectTreeNode::~BbUIObjectTreeNode() = default;

void BbUIObjectTreeNode::Accept(BbUIObjectVisitor& visitor) {
    visitor.VisitTreeNode(this);
    // The local copies keep the button and the arrow alive through their Accept calls, even if the
    // visitor replaces them on the node.
    if (const XpSharedPtr<BbUIObject> button = button_) {
        button->Accept(visitor);
    }
    AcceptChildren(visitor);
    if (const XpSharedPtr<BbUIObjectButtonTreeNodeExpand> expand = expandButton_) {
        expand->Accept(visitor);
    }
}

BbUIObjectButtonTreeNodeExpand::BbUIObjectButtonTreeNodeExpand(
    const XpSharedPtr<BbUIObjectTreeNode>& node, const XpSharedPtr<XpPixmapBase>& collapsed,
    const XpSharedPtr<XpPixmapBase>& expanded)
    : node_(node), collapsed_(collapsed), expandedBitmap_(expanded) {
    SetFlagsWord(BbUIFlag::kCommandButton);
    SetCommand(kBbUICommandExpand, 0);
}

BbUIObjectButtonTreeNodeExpand::~BbUIObjectButtonTreeNodeExpand() = default;

void BbUIObjectButtonTreeNodeExpand::Accept(BbUIObjectVisitor& visitor) {
    visitor.VisitButtonTreeNodeExpand(this);
}

bool BbUIObjectButtonTreeNodeExpand::HasChildren() const {
    const XpSharedPtr<BbUIObjectTreeNode> node = node_.Lock();
    // A node that has gone also locks to empty, so its arrow then answers with the row flag, which
    // is false unless SetRowHasChildren set it.
    return node ? node->GetChildCount() > 0 : rowHasChildren_;
}
