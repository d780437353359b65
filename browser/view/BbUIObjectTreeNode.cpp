#include "browser/view/BbUIObjectTreeNode.h"

#include "browser/view/BbUIObjectVisitor.h"

BbUIObjectTreeNode::~BbUIObjectTreeNode() = default;

void BbUIObjectTreeNode::Accept(BbUIObjectVisitor& visitor) {
    visitor.VisitTreeNode(this);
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
    return node && node->GetChildCount() > 0;
}
