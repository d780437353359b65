#include "browser/view/BbUIArrangerRegisteredFolder.h"

#include <algorithm>

#include "browser/view/BbTextManager.h"
#include "browser/view/BbUIDrawVisitorRegisteredFolder.h"
#include "browser/view/BbUIScreen.h"
#include "browser/view/BbUIStyleRegisteredFolder.h"

namespace {

const XpSharedPtr<BbUIObject>* FirstOf(const XpSharedPtr<BbUIObjectComposite>& composite) {
    return composite && composite->GetChildCount() > 0 ? &composite->GetChildVector()[0] : nullptr;
}

}  // namespace

void BbUIArrangerRegisteredFolder::PlaceRow(BbUIObject& row, const XpRect& target) {
    if (row.GetDrawRect().IsEmpty()) {
        const int32_t middle = target.left + target.GetWidth() / 2;
        row.SetDrawRect(XpRect(middle, target.top, middle, target.bottom));
    }
    row.SetRect(target);
}

BbUIArrangerRegisteredFolder::BbUIArrangerRegisteredFolder(BbUIStyleRegisteredFolder* style)
    : BbUIArranger(style), folders_(style) {}

BbUIArrangerRegisteredFolder::~BbUIArrangerRegisteredFolder() = default;

int32_t BbUIArrangerRegisteredFolder::Arrange(const XpRect& view, const XpRect& layout,
                                              XpRect& content, XpRect& scroll, BbUIExtraInfo*) {
    AssertStyleLocked();
    const XpSharedPtr<BbUIObjectCompositeWithGroups> list = folders_->GetListRoot();
    const XpSharedPtr<BbUIObjectComposite> top = folders_->GetTopRow();
    const int32_t n = list ? static_cast<int32_t>(list->GetChildCount()) : 0;
    const int32_t h = view.GetHeight();
    const int32_t w = n * kRowHeight < h ? view.GetWidth() : layout.GetWidth();
    content = XpRect(0, 0, w, n * kRowHeight);
    XpRect out(0, 0, w, h);
    int32_t y = 0;
    if (const XpSharedPtr<BbUIObject>* all = FirstOf(top)) {
        PlaceRow(**all, XpRect(0, 0, w, kRowHeight));
        (*all)->SetOpacity(255);
        y = kRowHeight;
    }
    if (list) {
        bool headers = list->IsGroupedByKey();
        if (headers && list->GetGroupCount() == 1) {
            const XpSharedPtr<BbUIObjectGroup> only = list->GetGroup(0);
            headers = !(only && only->GetTitle().IsEmpty());
        }
        const int32_t headerHeight = headers ? kRowHeight : 0;
        const int32_t headerOpacity = headers ? 255 : 0;
        const BbUIObjectVector& children = list->GetChildVector();
        for (int32_t g = 0; g < list->GetGroupCount(); ++g) {
            const XpSharedPtr<BbUIObjectGroup> group = list->GetGroup(g);
            if (!group) {
                continue;
            }
            group->SetRect(XpRect(0, y, w, y + headerHeight));
            group->SetOpacity(headerOpacity);
            const int32_t groupTop = y;
            y += headerHeight;
            bool any = false;
            const int32_t end = std::min<int32_t>(group->GetFirstIndex() + group->GetCount(), n);
            for (int32_t i = std::max(group->GetFirstIndex(), 0); i < end; ++i) {
                BbUIObject& row = *children[i];
                const auto* button = dynamic_cast<const BbUIObjectButton*>(&row);
                if (button != nullptr && button->GetLocation().IsEmpty()) {
                    row.SetRect(XpRect(0, y, w, y));
                    row.SetOpacity(0);
                    continue;
                }
                PlaceRow(row, XpRect(0, y, w, y + kRowHeight));
                row.SetOpacity(255);
                y += kRowHeight;
                any = true;
            }
            if (!any) {
                group->SetRect(XpRect(0, groupTop, w, groupTop));
                group->SetOpacity(0);
                y -= headerHeight;
            }
        }
        for (int32_t i = n - 1; i >= 0; --i) {
            if (!children[i]->TestFlags(BbUIFlag::kFilteredOut)) {
                content.bottom = children[i]->GetRect().bottom;
                break;
            }
        }
    }
    out.Offset(folders_->GetScrollOrigin());
    scroll = out;
    (void)BbUIArranger::SetViewRect(out);
    return 0;
}

bool BbUIArrangerRegisteredFolder::SetViewRect(const XpRect& rect) {
    folders_->SetScrollOrigin(XpPoint(rect.left, rect.top));
    return BbUIArranger::SetViewRect(rect);
}

void BbUIArrangerRegisteredFolder::Draw(BbUIScreen* target, const XpRect& clip, bool final) {
    AssertStyleLocked();
    if (target == nullptr || target->GetPixmap() == nullptr) {
        return;
    }
    BbUIDrawVisitorRegisteredFolder visitor;
    PrepareDrawVisitor(visitor, target, clip, final);
    visitor.SetPass(1);
    if (const XpSharedPtr<BbUIObjectComposite> layer0 = folders_->GetLayer0()) {
        layer0->Accept(visitor);
    }
}

BbUIArrangerRegisteredFolderTree::BbUIArrangerRegisteredFolderTree(BbUIStyleRegisteredFolder* style)
    : BbUIArranger(style), folders_(style) {}

BbUIArrangerRegisteredFolderTree::~BbUIArrangerRegisteredFolderTree() = default;

int32_t BbUIArrangerRegisteredFolderTree::Arrange(const XpRect& view, const XpRect& layout,
                                                  XpRect& content, XpRect& scroll, BbUIExtraInfo*) {
    AssertStyleLocked();
    const XpSharedPtr<BbUIObjectComposite> top = folders_->GetTopRow();
    const XpSharedPtr<BbUIObjectTreeNode> root = folders_->GetTreeRoot();
    const int32_t h = view.GetHeight();
    int32_t widest = layout.GetWidth();
    int32_t y = 0;
    const XpSharedPtr<BbUIObject>* all = FirstOf(top);
    if (all != nullptr) {
        BbUIArrangerRegisteredFolder::PlaceRow(
            **all, XpRect(0, 0, layout.GetWidth(), BbUIArrangerRegisteredFolder::kRowHeight));
        (*all)->SetOpacity(255);
        y = BbUIArrangerRegisteredFolder::kRowHeight;
    }
    if (root) {
        for (const XpSharedPtr<BbUIObject>& child : root->GetChildVector()) {
            LayoutTreeNode(static_cast<BbUIObjectTreeNode&>(*child), y, widest, 0, true);
        }
    }
    const int32_t w = h < y ? layout.GetWidth() : view.GetWidth();
    widest = std::max(widest, w);
    content = XpRect(0, 0, widest, y);
    if (all != nullptr) {
        (*all)->GetRect().right = widest;
    }
    if (root) {
        for (const XpSharedPtr<BbUIObject>& child : root->GetChildVector()) {
            SetRightEdge(static_cast<BbUIObjectTreeNode&>(*child), widest);
        }
    }
    XpRect out(0, 0, widest, h);
    out.Offset(folders_->GetScrollOrigin());
    scroll = out;
    (void)BbUIArranger::SetViewRect(out);
    return 0;
}

void BbUIArrangerRegisteredFolderTree::LayoutTreeNode(BbUIObjectTreeNode& node, int32_t& y,
                                                      int32_t& widest, int32_t depth,
                                                      bool visible) {
    const bool shown =
        visible && (!node.TestFlags(BbUIFlag::kFilteredOut) || node.GetChildCount() > 0);
    const int32_t height = shown ? kRowHeight : 0;
    const int32_t opacity = shown ? 255 : 0;
    const int32_t x = depth * kIndent;
    const int32_t rowTop = y;
    node.SetRect(XpRect(x, y, x, y + height));
    node.SetOpacity(opacity);
    y += height;
    const XpSharedPtr<BbUIObjectButtonTreeNodeExpand>& expand = node.GetExpandButton();
    if (expand && expand->IsShown() && expand->HasChildren()) {
        const int32_t top = rowTop + (height - 15) / 2;
        expand->SetRect(XpRect(x + 3, top, x + 17, top + 15));
        expand->SetOpacity(opacity);
    }
    if (const XpSharedPtr<BbUIObject>& button = node.GetButton()) {
        const auto* folder = dynamic_cast<const BbUIObjectButton*>(button.get());
        int32_t textWidth = 0;
        if (BbTextManager* text = folders_->GetDrawResources().text; text != nullptr && folder) {
            textWidth = text->GetTextSize(folder->GetLabel(), 12).x;
        }
        const int32_t right = x + 20 + textWidth + 56;
        button->SetRect(XpRect(x + 20, rowTop, right, rowTop + height));
        if (shown && right > widest) {
            widest = right;
        }
        const bool dimmed = folder != nullptr && folder->GetLocation().IsEmpty();
        button->SetOpacity(dimmed ? opacity / 4 : opacity);
    }
    const bool open = visible && expand && expand->IsExpanded();
    for (const XpSharedPtr<BbUIObject>& child : node.GetChildVector()) {
        LayoutTreeNode(static_cast<BbUIObjectTreeNode&>(*child), y, widest, depth + 1, open);
    }
}

void BbUIArrangerRegisteredFolderTree::SetRightEdge(BbUIObjectTreeNode& node, int32_t right) {
    node.GetRect().right = right;
    if (const XpSharedPtr<BbUIObject>& button = node.GetButton()) {
        button->GetRect().right = right;
    }
    for (const XpSharedPtr<BbUIObject>& child : node.GetChildVector()) {
        SetRightEdge(static_cast<BbUIObjectTreeNode&>(*child), right);
    }
}

bool BbUIArrangerRegisteredFolderTree::SetViewRect(const XpRect& rect) {
    folders_->SetScrollOrigin(XpPoint(rect.left, rect.top));
    return BbUIArranger::SetViewRect(rect);
}

void BbUIArrangerRegisteredFolderTree::Draw(BbUIScreen* target, const XpRect& clip, bool final) {
    AssertStyleLocked();
    if (target == nullptr || target->GetPixmap() == nullptr) {
        return;
    }
    BbUIDrawVisitorRegisteredFolder visitor;
    PrepareDrawVisitor(visitor, target, clip, final);
    visitor.SetPass(1);
    if (const XpSharedPtr<BbUIObjectComposite> top = folders_->GetTopRow()) {
        top->Accept(visitor);
    }
    if (const XpSharedPtr<BbUIObjectTreeNode> root = folders_->GetTreeRoot()) {
        root->Accept(visitor);
    }
}
