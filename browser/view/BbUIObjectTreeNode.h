// The rows of the folder pane's trees: BbUIObjectTreeNode, a composite of further nodes with the
// row's button and its expand arrow, and BbUIObjectButtonTreeNodeExpand, the arrow itself (a
// command button that knows its node weakly, shown and expanded states and its two bitmaps).
// Used under the owning style's lock or on the view's thread.
#pragma once

#include "browser/view/BbUIObjectComposite.h"
#include "imaging/XpPixmap.h"
#include "platform/XpSharedPtr.h"

class BbUIObjectButtonTreeNodeExpand;
class BbUIObjectTreeNode;
class XfObject;

// The object a notification's sender stands for: the pointee of an XfPointer (how a view names
// the object that posted a command) or the sender itself. Only compared with the objects of a
// tree, never dereferenced, since the object may have left the tree since it was posted.
const void* BbUISenderAddress(const XpSharedPtr<XfObject>& sender);

// The tree below `node`, depth first: the expand button at `address` (`isArrow` true), or the
// expand button of the node whose button is at `address`; empty when neither is there.
XpSharedPtr<BbUIObjectButtonTreeNodeExpand> BbUIFindExpandButton(const BbUIObjectTreeNode& node,
                                                                 const void* address,
                                                                 bool& isArrow);

class BbUIObjectTreeNode : public BbUIObjectComposite {
  public:
    BbUIObjectTreeNode() = default;
    ~BbUIObjectTreeNode() override;

    // VisitTreeNode, then the button, then each child in order, then the expand button.
    void Accept(BbUIObjectVisitor& visitor) override;

    const XpSharedPtr<BbUIObject>& GetButton() const { return button_; }
    void SetButton(const XpSharedPtr<BbUIObject>& button) { button_ = button; }
    const XpSharedPtr<BbUIObjectButtonTreeNodeExpand>& GetExpandButton() const {
        return expandButton_;
    }
    void SetExpandButton(const XpSharedPtr<BbUIObjectButtonTreeNodeExpand>& button) {
        expandButton_ = button;
    }

  private:
    XpSharedPtr<BbUIObject> button_;
    XpSharedPtr<BbUIObjectButtonTreeNodeExpand> expandButton_;
};

class BbUIObjectButtonTreeNodeExpand : public BbUIObject {
  public:
    // A command button (flags 0x200) with the command (31011, 0); shown, not expanded.
    BbUIObjectButtonTreeNodeExpand(const XpSharedPtr<BbUIObjectTreeNode>& node,
                                   const XpSharedPtr<XpPixmapBase>& collapsed,
                                   const XpSharedPtr<XpPixmapBase>& expanded);
    ~BbUIObjectButtonTreeNodeExpand() override;

    void Accept(BbUIObjectVisitor& visitor) override;

    // The expanded bitmap when expanded, else the collapsed one.
    XpSharedPtr<XpPixmapBase> GetBitmap() const { return expanded_ ? expandedBitmap_ : collapsed_; }
    // The node still exists and has a child; for an arrow made without a node (a row of the
    // folder pane), whether SetRowHasChildren said its row has one.
    bool HasChildren() const;
    void SetRowHasChildren(bool children) { rowHasChildren_ = children; }
    void SetShown(bool shown) { shown_ = shown; }
    bool IsShown() const { return shown_; }
    void SetExpanded(bool expanded) { expanded_ = expanded; }
    bool IsExpanded() const { return expanded_; }
    XpSharedPtr<BbUIObjectTreeNode> GetNode() const { return node_.Lock(); }

  private:
    XpWeakPtr<BbUIObjectTreeNode> node_;
    bool shown_ = true;
    bool expanded_ = false;
    bool rowHasChildren_ = false;
    XpSharedPtr<XpPixmapBase> collapsed_;
    XpSharedPtr<XpPixmapBase> expandedBitmap_;
};
