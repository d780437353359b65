/*
 * The steps of painting a row feed each other: the background helper returns the colour now under
 * the row, the text and the month bar are faded over that colour, and the icon's right edge places
 * the label and the bar. Text and bar are drawn in a colour mixed beforehand, while pictures are
 * given the opacity itself.
 */
#include "browser/view/BbUIDrawVisitorTimeNavigator.h"

#include <algorithm>

#include "browser/view/BbTextManager.h"
#include "browser/view/BbUIObjectButton.h"
#include "browser/view/BbUIObjectTreeNode.h"
#include "browser/view/BbUIScreen.h"

const XpColor BbUIFolderPaneColor::kHotRow(247, 247, 238, 255);
const XpColor BbUIFolderPaneColor::kMonthBar(100, 220, 110, 255);
const XpColor BbUIFolderPaneColor::kSeparator(166, 163, 152, 255);

// At the default shift of 8 an opacity of 256 gives `color` itself, 128 lands halfway and 0 gives
// `base`.
XpColor BbUIFadeOver(const XpColor& base, const XpColor& color, int32_t opacity, int32_t shift) {
    return base + (((color - base) * opacity) >> shift);
}

// Selection wins over hot and focus. A plain row is not filled; the screen's background colour is
// returned for it, so callers have a base to fade over in all three cases.
XpColor BbUIDrawRowBackground(BbUIDrawVisitor& visitor, const BbUIObject& row) {
    const BbUIScreen* screen = visitor.GetScreen();
    if (row.IsSelected()) {
        const XpColor c = screen->GetSelectionColor();
        visitor.FillRect(row.GetDrawRect(), c);
        return c;
    }
    if (row.TestFlags(BbUIFlag::kHot | BbUIFlag::kFocused)) {
        visitor.FillRect(row.GetDrawRect(), BbUIFolderPaneColor::kHotRow);
        return BbUIFolderPaneColor::kHotRow;
    }
    return screen->GetBackgroundColor();
}

XpRect BbUIDrawRowIcon(BbUIDrawVisitor& visitor, const BbUIObjectButton& row,
                       const XpSharedPtr<XpPixmapBase>& image, int32_t left) {
    const XpRect& r = row.GetDrawRect();
    if (!image) {
        return XpRect(r.right, r.top, r.right, r.top);
    }
    const int32_t w = image->GetWidth();
    const int32_t h = image->GetHeight();
    // A 16 pixel high icon in a 20 pixel high row starts 2 pixels below the row's top.
    const XpRect icon(left, r.top + (r.GetHeight() - h) / 2, left + w,
                      r.top + (r.GetHeight() - h) / 2 + h);
    visitor.DrawPixmapInRect(image, icon, row.GetDrawOpacity(), false);
    return icon;
}

void BbUIDrawTreeArrow(BbUIDrawVisitor& visitor, BbUIObjectButtonTreeNodeExpand& arrow) {
    if (visitor.GetPass() != 1 || !visitor.IsVisible(arrow) || !arrow.IsShown() ||
        !arrow.HasChildren()) {
        return;
    }
    visitor.DrawPixmapInRect(arrow.GetBitmap(), arrow.GetDrawRect(), arrow.GetDrawOpacity(), true);
}

// The count is a divisor in VisitButtonMonth, so 0 must not reach it.
BbUIDrawVisitorTimeNavigator::BbUIDrawVisitorTimeNavigator(int32_t maxMonthCount)
    : maxMonthCount_(std::max(maxMonthCount, 1)) {}

BbUIDrawVisitorTimeNavigator::~BbUIDrawVisitorTimeNavigator() = default;

void BbUIDrawVisitorTimeNavigator::VisitButtonTreeNodeExpand(
    BbUIObjectButtonTreeNodeExpand* object) {
    BbUIDrawTreeArrow(*this, *object);
}

void BbUIDrawVisitorTimeNavigator::VisitButtonYear(BbUIObjectButtonYear* object) {
    if (GetPass() != 0 || !IsVisible(*object)) {
        return;
    }
    const XpRect r = object->GetDrawRect();
    const int32_t op = object->GetDrawOpacity();
    const XpColor c = BbUIDrawRowBackground(*this, *object);
    const XpRect icon = BbUIDrawRowIcon(*this, *object, object->GetImage(), r.left + 25);
    const XpColor t =
        BbUIFadeOver(c, object->IsSelected() ? GetScreen()->GetSelectionTextColor() : kBlack, op);
    DrawTextInRect(object->GetLabel(), XpRect(icon.right + 5, r.top, r.right, r.bottom), kTextSize,
                   BbTextFlag::kVCenter, t);
    XpStringT count;
    count.Format(u"(%d)", object->GetCount());
    DrawTextInRect(count, XpRect(r.left, r.top, r.right - 5, r.bottom), kTextSize,
                   BbTextFlag::kRight | BbTextFlag::kVCenter, t);
}

void BbUIDrawVisitorTimeNavigator::VisitButtonMonth(BbUIObjectButtonMonth* object) {
    if (GetPass() != 0 || !IsVisible(*object)) {
        return;
    }
    const XpRect r = object->GetDrawRect();
    const int32_t op = object->GetDrawOpacity();
    const XpColor c = BbUIDrawRowBackground(*this, *object);
    const XpRect icon = BbUIDrawRowIcon(*this, *object, object->GetImage(), r.left + 50);
    // Multiplied before dividing, and in 64 bits so that a large count cannot overflow. With the
    // row's right edge at 200, the icon's at 66 and 30 items against a maximum of 120, 30 * 124 /
    // 120 gives 31 pixels; the largest month gets 124 and ends 2 pixels before the row's edge.
    const int64_t length =
        static_cast<int64_t>(object->GetCount()) * (r.right - icon.right - 10) / maxMonthCount_;
    XpRect bar(icon.right + 8, r.bottom - 7, icon.right + 8 + static_cast<int32_t>(length),
               r.bottom - 2);
    XpRect cut;
    if (cut.Intersect(bar, r)) {
        FillColumnStripes(cut, BbUIFadeOver(c, BbUIFolderPaneColor::kMonthBar, op), c);
    }
    const XpColor t =
        BbUIFadeOver(c, object->IsSelected() ? GetScreen()->GetSelectionTextColor() : kBlack, op);
    XpStringT count;
    count.Format(u"(%d)", object->GetCount());
    int32_t w = 0;
    // The count is measured so that the label can end before it and be cut with an ellipsis.
    // Without a text manager the width stays 0 and a long label may reach under the count.
    if (BbTextManager* text = GetResources().text) {
        w = text->GetTextSize(count, kTextSize).x;
    }
    DrawTextInRect(count, XpRect(r.left, r.top, r.right - 5, r.bottom), kTextSize,
                   BbTextFlag::kRight | BbTextFlag::kVCenter, t);
    DrawTextInRect(object->GetLabel(), XpRect(icon.right + 5, r.top, r.right - w - 5, r.bottom),
                   kTextSize, BbTextFlag::kVCenter | BbTextFlag::kEndEllipsis, t);
}
