/*
 * Lays out and draws the two forms of a folder pane, a flat list and a tree, both headed by one
 * top row. The style holds the rows and places those of the list and the tree; the arrangers
 * choose the widths, place the top row and report the content and scroll rectangles. Both store
 * the scroll origin in the style when their view is set, and the next Arrange starts from that
 * origin.
 */
#include "browser/view/BbUIArrangerRegisteredFolder.h"

#include <algorithm>

#include "browser/view/BbTextManager.h"
#include "browser/view/BbUIDrawVisitorRegisteredFolder.h"
#include "browser/view/BbUIScreen.h"
#include "browser/view/BbUIStyleRegisteredFolder.h"

namespace {

// The pointer leads into the composite's own vector, so it holds only while the composite lives
// and its children are unchanged; both Arrange methods keep the shared pointer in a local for
// that. Null for a missing or empty composite.
const XpSharedPtr<BbUIObject>* FirstOf(const XpSharedPtr<BbUIObjectComposite>& composite) {
    return composite && composite->GetChildCount() > 0 ? &composite->GetChildVector()[0] : nullptr;
}

}  // namespace

void BbUIArrangerRegisteredFolder::PlaceRow(BbUIObject& row, const XpRect& target) {
    if (row.GetDrawRect().IsEmpty()) {
        // A target from 0 to 200 gives a line at x = 100, as high as the row.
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
    // The objects are placed with the view at the top-left, then moved with it to its place.
    GetViewRectRef() = XpRect(0, 0, layout.GetWidth(), view.GetHeight());
    const XpSharedPtr<BbUIFolderListRows> list = folders_->GetListRows();
    const XpSharedPtr<BbUIObjectComposite> top = folders_->GetTopRow();
    const int32_t n = list ? static_cast<int32_t>(list->GetRowCount()) : 0;
    const int32_t h = view.GetHeight();
    // Rows that fit get the view's width, others the layout's. Ten rows take 280 pixels: they fit
    // a height of 300, but not one of 280, as the comparison is strict.
    const int32_t w = n * kRowHeight < h ? view.GetWidth() : layout.GetWidth();
    content = XpRect(0, 0, w, n * kRowHeight);
    XpRect out(0, 0, w, h);
    if (const XpSharedPtr<BbUIObject>* all = FirstOf(top)) {
        PlaceRow(**all, XpRect(0, 0, w, kRowHeight));
        (*all)->SetOpacity(255);
    }
    if (list) {
        bool headers = list->IsGroupedByKey();
        // A lone group with an empty title gets no header; the style is then given a header height
        // of 0.
        if (headers && list->GetGroupCount() == 1) {
            const XpSharedPtr<BbUIObjectGroup> only = list->GetGroup(0);
            headers = !(only && only->GetTitle().IsEmpty());
        }
        const int32_t bottom = folders_->LayOutList(w, headers ? kRowHeight : 0);
        // The estimate from the row count knows nothing of headers, so the bottom found by the
        // style replaces it unless the list is empty.
        if (n > 0) {
            content.bottom = bottom;
        }
    }
    // Returns to the place kept by the last SetViewRect. The base is called directly below, so the
    // stored origin is not written again from here.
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
    // The objects are placed with the view at the top-left, then moved with it to its place.
    GetViewRectRef() = XpRect(0, 0, layout.GetWidth(), view.GetHeight());
    const XpSharedPtr<BbUIObjectComposite> top = folders_->GetTopRow();
    const XpSharedPtr<BbUIObject>* all = FirstOf(top);
    if (all != nullptr) {
        BbUIArrangerRegisteredFolder::PlaceRow(
            **all, XpRect(0, 0, layout.GetWidth(), BbUIArrangerRegisteredFolder::kRowHeight));
        (*all)->SetOpacity(255);
    }
    // Fills in content, whose right edge the top row and the scroll rectangle need, so both wait
    // for this call.
    folders_->LayOutTree(view, layout, content);
    // The tree may come out wider than the layout; the top row is stretched to the same right edge
    // and keeps the list's height of 28.
    if (all != nullptr) {
        (*all)->GetRect().right = content.right;
    }
    XpRect out(0, 0, content.right, view.GetHeight());
    out.Offset(folders_->GetScrollOrigin());
    scroll = out;
    (void)BbUIArranger::SetViewRect(out);
    return 0;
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
    // The top row has its own composite and is drawn before the tree's rows.
    if (const XpSharedPtr<BbUIObjectComposite> top = folders_->GetTopRow()) {
        top->Accept(visitor);
    }
    if (const XpSharedPtr<BbUIObjectComposite> rows = folders_->GetTreeObjects()) {
        rows->Accept(visitor);
    }
}
