// The two arrangers of the registered-folder pane: the flat folder list (arrangement type 6),
// rows and group headers of 28 pixels as wide as the view with the location-less rows of the
// tree's intermediate levels hidden, and the folder tree (type 8), rows of 24 pixels indented 12
// per level whose labels may widen every row. Both keep the scroll position in the style across
// rebuilds. Entered through their style with the style's lock held.
#pragma once

#include "browser/view/BbUIArranger.h"

class BbUIObject;
class BbUIStyleRegisteredFolder;

class BbUIArrangerRegisteredFolder : public BbUIArranger {
  public:
    static constexpr int32_t kRowHeight = 28;

    explicit BbUIArrangerRegisteredFolder(BbUIStyleRegisteredFolder* style);
    ~BbUIArrangerRegisteredFolder() override;

    int32_t GetArrangeType() const override { return 6; }
    void Prepare(bool) override {}
    [[nodiscard]] int32_t Arrange(const XpRect& view, const XpRect& layout, XpRect& content,
                                  XpRect& scroll, BbUIExtraInfo* extra) override;
    // Remembers the top-left as the style's scroll origin, then the base.
    bool SetViewRect(const XpRect& rect) override;
    void Draw(BbUIScreen* target, const XpRect& clip, bool final) override;

    // The target rectangle; a row never drawn yet starts as the target's vertical centre line.
    static void PlaceRow(BbUIObject& row, const XpRect& target);

  private:
    BbUIStyleRegisteredFolder* folders_;  // not owned: the owner
};

class BbUIArrangerRegisteredFolderTree : public BbUIArranger {
  public:
    static constexpr int32_t kRowHeight = 24;
    static constexpr int32_t kIndent = 12;

    explicit BbUIArrangerRegisteredFolderTree(BbUIStyleRegisteredFolder* style);
    ~BbUIArrangerRegisteredFolderTree() override;

    int32_t GetArrangeType() const override { return 8; }
    void Prepare(bool) override {}
    [[nodiscard]] int32_t Arrange(const XpRect& view, const XpRect& layout, XpRect& content,
                                  XpRect& scroll, BbUIExtraInfo* extra) override;
    bool SetViewRect(const XpRect& rect) override;
    void Draw(BbUIScreen* target, const XpRect& clip, bool final) override;

  private:
    BbUIStyleRegisteredFolder* folders_;  // not owned: the owner
};
