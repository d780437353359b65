/*
 * Paints folder rows and group headers straight onto the pane, leaving tree arrows, the background
 * of unselected rows and the icons to shared helpers. A row is built back to front within one
 * visit: fill, icon, label, then the line under it.
 */
#include "browser/view/BbUIDrawVisitorRegisteredFolder.h"

#include "browser/view/BbTextManager.h"
#include "browser/view/BbUIObjectButton.h"
#include "browser/view/BbUIObjectGroup.h"
#include "browser/view/BbUIObjectTreeNode.h"
#include "browser/view/BbUIScreen.h"
#include "browser/view/BbUIStyleRegisteredFolder.h"

BbUIDrawVisitorRegisteredFolder::BbUIDrawVisitorRegisteredFolder() = default;

BbUIDrawVisitorRegisteredFolder::~BbUIDrawVisitorRegisteredFolder() = default;

void BbUIDrawVisitorRegisteredFolder::VisitButtonTreeNodeExpand(
    BbUIObjectButtonTreeNodeExpand* object) {
    BbUIDrawTreeArrow(*this, *object);
}

void BbUIDrawVisitorRegisteredFolder::VisitButtonRegisteredFolder(
    BbUIObjectButtonRegisteredFolder* object) {
    if (GetPass() != 1 || !IsVisible(*object)) {
        return;
    }
    const XpRect r = object->GetDrawRect();
    const int32_t op = object->GetDrawOpacity();
    // A selected row without a location gets only a frame in the selection colour and keeps its
    // image and black text. With a location it is filled, and the image and the text colour change
    // with the fill.
    const bool located = !object->GetLocation().IsEmpty();
    const bool selected = object->IsSelected();
    XpSharedPtr<XpPixmapBase> image = object->GetImage();
    if (selected && !located) {
        FillFramedRect(r, BbUIFolderPaneColor::kHotRow, GetScreen()->GetSelectionColor());
    } else if (selected) {
        FillRect(r, GetScreen()->GetSelectionColor());
        image = object->GetDisplayImage();
    } else {
        (void)BbUIDrawRowBackground(*this, *object);
    }
    // The helper returns the icon's rectangle, from which the label takes its left edge.
    const XpRect icon = BbUIDrawRowIcon(*this, *object, image, r.left + 5);
    const XpColor t = Fade(selected && located ? GetScreen()->GetSelectionTextColor() : kBlack, op);
    DrawTextInRect(object->GetLabel(), XpRect(icon.right + 5, r.top, r.right, r.bottom),
                   BbUIDrawVisitorTimeNavigator::kTextSize,
                   BbTextFlag::kVCenter | BbTextFlag::kEndEllipsis, t);
    // Drawn last, on the row's own bottom pixel line, so the fill cannot cover it.
    if (object->GetLocation().Compare(BbUIStyleRegisteredFolder::kAllContents) == 0) {
        FillRect(XpRect(r.left, r.bottom - 1, r.right, r.bottom), BbUIFolderPaneColor::kSeparator);
    }
}

void BbUIDrawVisitorRegisteredFolder::VisitGroup(BbUIObjectGroup* object) {
    if (GetPass() != 1 || !IsVisible(*object)) {
        return;
    }
    const XpRect r = object->GetDrawRect();
    const int32_t op = object->GetDrawOpacity();
    const XpColor background = GetBackgroundColor();
    // This line lies one pixel above the group's rectangle. The gradient under it covers the top
    // third, 10 pixels of a header 30 high, and ends in the plain background.
    FillRect(XpRect(r.left, r.top - 1, r.right - 2, r.top), BbUIFolderPaneColor::kSeparator);
    FillGradientVertical(XpRect(r.left, r.top, r.right - 2, r.top + r.GetHeight() / 3),
                         BbUIFadeOver(background, BbUIFolderPaneColor::kSeparator, op, 9),
                         background);
    // The right inset of 10 is the 2 pixels left free by the line and gradient plus the same 8 as
    // on the left.
    DrawTextInRect(object->GetTitle(), XpRect(r.left + 8, r.top + 8, r.right - 10, r.bottom - 8),
                   BbUIDrawVisitorTimeNavigator::kTextSize,
                   BbTextFlag::kVCenter | BbTextFlag::kEndEllipsis, Fade(kBlack, op));
}
