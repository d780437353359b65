/*
 * Stacks the time navigator's tree as rows, one below another, and draws them. Arrange walks the
 * tree from the root through LayoutNode, which calls itself for the children and hands back the
 * bottom edge that becomes the content height. The scroll origin lives in the style: SetViewRect
 * writes it and Arrange reads it back, so a new arrangement keeps its place. Arrange and Draw
 * expect the style's lock to be held.
 */
#include "browser/view/BbUIArrangerTimeNavigator.h"

#include "browser/view/BbUIDrawVisitorTimeNavigator.h"
#include "browser/view/BbUIScreen.h"
#include "browser/view/BbUIStyleTimeNavigator.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"

BbUIArrangerTimeNavigator::BbUIArrangerTimeNavigator(BbUIStyleTimeNavigator* style)
    : BbUIArranger(style), navigator_(style) {}

BbUIArrangerTimeNavigator::~BbUIArrangerTimeNavigator() = default;

int32_t BbUIArrangerTimeNavigator::Arrange(const XpRect& view, const XpRect& layout,
                                           XpRect& content, XpRect& scroll, BbUIExtraInfo*) {
    AssertStyleLocked();
    const XpSharedPtr<BbUIObjectTreeNode> root = navigator_->GetRootNode();
    XpRect out;
    // The width depends on whether the content is higher than the view, which is known only after
    // a layout. The first pass judges by the height left from the previous call, the second by the
    // one just measured; row heights do not depend on the width, so two passes settle it.
    for (int pass = 0; pass < 2; ++pass) {
        const int32_t h = view.GetHeight();
        const int32_t w = content_.bottom > h ? layout.GetWidth() : view.GetWidth();
        const int32_t bottom = root ? LayoutNode(*root, XpRect(0, 0, w, h), true, 0) : 0;
        arranged_ = XpRect(0, 0, w, h);
        out = arranged_;
        content_ = XpRect(0, 0, w, bottom);
    }
    content = content_;
    out.Offset(navigator_->GetScrollOrigin());
    scroll = out;
    (void)BbUIArranger::SetViewRect(out);
    return 0;
}

int32_t BbUIArrangerTimeNavigator::LayoutNode(BbUIObjectTreeNode& node, XpRect rect, bool visible,
                                              int32_t depth) {
    // The root comes in with 0 and counts as 1, so depth 1 orders the years and depth 2 the
    // months.
    ++depth;
    const int32_t opacity = visible ? 255 : 0;
    const int32_t width = rect.GetWidth();
    XpRect row(rect.left, rect.top, rect.left + width, rect.top + kRowHeight);
    const XpSharedPtr<BbUIObjectButtonTreeNodeExpand>& expand = node.GetExpandButton();
    if (expand && expand->IsShown() && expand->HasChildren()) {
        XpRect arrow(0, 7, 14, 22);
        arrow.Offset(row.left + 4, row.top);
        expand->SetRect(arrow);
        expand->SetOpacity(opacity);
    }
    if (const XpSharedPtr<BbUIObject>& button = node.GetButton()) {
        button->SetRect(
            XpRect(row.left, row.top, row.left + width, row.top + (visible ? kRowHeight : 0)));
        button->SetOpacity(opacity);
        // Top now meets bottom, so children start below the button and those of a folded node get
        // an empty rectangle there: a year at 60 puts its folded months at 90 to 90 and returns
        // 90.
        row.top += kRowHeight;
    }
    const FfApplication* app = FfGetApplication();
    const FfConfiguration* configuration = app != nullptr ? app->GetConfiguration() : nullptr;
    const bool reversed =
        configuration != nullptr && ((depth == 1 && !configuration->IsAscendingOrderYear()) ||
                                     (depth == 2 && !configuration->IsAscendingOrderMonth()));
    const bool expanded = expand && expand->IsExpanded();
    const BbUIObjectVector& children = node.GetChildVector();
    const size_t n = children.size();
    for (size_t i = 0; i < n; ++i) {
        const XpSharedPtr<BbUIObject>& child = children[reversed ? n - 1 - i : i];
        auto* childNode = static_cast<BbUIObjectTreeNode*>(child.get());
        // Folded children are laid out too, so that their buttons get zero height and opacity, but
        // the bottom they return is dropped.
        const int32_t b = LayoutNode(*childNode, row, expanded, depth);
        if (expanded) {
            row.bottom = b;
        }
        child->SetRect(row);
        child->SetOpacity(expanded ? 255 : 0);
        row.top = row.bottom;
    }
    return row.bottom;
}

bool BbUIArrangerTimeNavigator::SetViewRect(const XpRect& rect) {
    navigator_->SetScrollOrigin(XpPoint(rect.left, rect.top));
    return BbUIArranger::SetViewRect(rect);
}

void BbUIArrangerTimeNavigator::Draw(BbUIScreen* target, const XpRect& clip, bool final) {
    AssertStyleLocked();
    if (target == nullptr || target->GetPixmap() == nullptr) {
        return;
    }
    BbUIDrawVisitorTimeNavigator visitor(navigator_->GetMaxMonthCount());
    visitor.SetResources(navigator_->GetDrawResources());
    visitor.SetScreen(target);
    visitor.SetSmoothScaling(final ? 1 : 0);
    visitor.SetClipRect(clip);
    visitor.ClearScreen();
    if (const XpSharedPtr<BbUIObjectComposite> layer0 = navigator_->GetLayer0()) {
        visitor.SetPass(0);
        layer0->Accept(visitor);
        visitor.SetPass(1);
        layer0->Accept(visitor);
    }
}
