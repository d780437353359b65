// The drawing of the time navigator's rows: pass 0 paints the year and month rows (fill, icon,
// label, count and, for a month, a bar of its count against the largest month), pass 1 the
// arrows on top. With it the helpers the folder list's drawing shares: the row background and
// the arrow. A value of one repaint, used on the UI thread only.
#pragma once

#include <cstdint>

#include "browser/view/BbUIDrawVisitor.h"

class BbUIObjectButton;

// Fixed colours of the folder pane.
struct BbUIFolderPaneColor {
    static const XpColor kHotRow;     // (247, 247, 238)
    static const XpColor kMonthBar;   // (100, 220, 110)
    static const XpColor kSeparator;  // (166, 163, 152)
};

// `color` drawn at `opacity` over `base`: base + ((color - base) * opacity >> shift).
XpColor BbUIFadeOver(const XpColor& base, const XpColor& color, int32_t opacity, int32_t shift = 8);
// Fills the row as selected (selection colour) or hot or focused (the hot fill); the colour the
// row's pixels have now.
XpColor BbUIDrawRowBackground(BbUIDrawVisitor& visitor, const BbUIObject& row);
// The row's icon at its own size at `left`, centred vertically in the row; its rectangle, or an
// empty one ending at the row's right edge without an image.
XpRect BbUIDrawRowIcon(BbUIDrawVisitor& visitor, const BbUIObjectButton& row,
                       const XpSharedPtr<XpPixmapBase>& image, int32_t left);
// The arrow of a shown expand button with children (pass 1).
void BbUIDrawTreeArrow(BbUIDrawVisitor& visitor, BbUIObjectButtonTreeNodeExpand& arrow);

class BbUIDrawVisitorTimeNavigator : public BbUIDrawVisitor {
  public:
    static constexpr int32_t kTextSize = 12;

    // The largest month count, raised to 1.
    explicit BbUIDrawVisitorTimeNavigator(int32_t maxMonthCount);
    ~BbUIDrawVisitorTimeNavigator() override;

    void VisitButtonTreeNodeExpand(BbUIObjectButtonTreeNodeExpand* object) override;
    void VisitTreeNode(BbUIObjectTreeNode*) override {}
    void VisitButtonMonth(BbUIObjectButtonMonth* object) override;
    void VisitButtonYear(BbUIObjectButtonYear* object) override;

  private:
    int32_t maxMonthCount_;
};
