// The arranger of the time navigator (arrangement type 7): year and month rows of 30 pixels over
// the pane's whole width, the months of a folded year at zero height and opacity 0, years and
// months in the configured order; the scroll position is kept in the style across rebuilds.
// Entered through its style with the style's lock held.
#pragma once

#include "browser/view/BbUIArranger.h"

class BbUIObjectTreeNode;
class BbUIStyleTimeNavigator;

class BbUIArrangerTimeNavigator : public BbUIArranger {
  public:
    static constexpr int32_t kRowHeight = 30;

    explicit BbUIArrangerTimeNavigator(BbUIStyleTimeNavigator* style);
    ~BbUIArrangerTimeNavigator() override;

    int32_t GetArrangeType() const override { return 7; }
    void Prepare(bool) override {}
    [[nodiscard]] int32_t Arrange(const XpRect& view, const XpRect& layout, XpRect& content,
                                  XpRect& scroll, BbUIExtraInfo* extra) override;
    // Remembers the top-left as the style's scroll origin, then the base.
    bool SetViewRect(const XpRect& rect) override;
    void Draw(BbUIScreen* target, const XpRect& clip, bool final) override;

    // Lays out the node's row, arrow and children inside `rect`; the bottom of what it took.
    int32_t LayoutNode(BbUIObjectTreeNode& node, XpRect rect, bool visible, int32_t depth);

  private:
    BbUIStyleTimeNavigator* navigator_;  // not owned: the owner
    XpRect arranged_;
    XpRect content_;
};
