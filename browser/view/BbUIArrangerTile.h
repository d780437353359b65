// The grid arranger of the thumbnail style (arrangement type 1): cells of edge int(zoom x 112)
// in rows that wrap at the view's width, aligned to a grid or flowing freely and justified, a
// header above each group, the scenes of a movie beside it when scene browsing is on, and in
// list mode one column as wide as the view. It keeps the style's anchor object at its place on
// the screen and chooses a new anchor whenever the view moves. Called with the style's lock
// held (see BbUIArranger).
#pragma once

#include <cstdint>

#include "browser/view/BbUIArranger.h"

class BbContents;
class BbUIObjectCompositeWithGroups;
class BbUIObjectGroup;
class BbUIRowTable;
class BbUIStyleThumbnail;

class BbUIArrangerTile : public BbUIArranger {
  public:
    explicit BbUIArrangerTile(BbUIStyleThumbnail* style);
    ~BbUIArrangerTile() override;

    int32_t GetArrangeType() const override { return BbUIArrangeType::kTile; }
    void Prepare(bool resetAllFlags) override;
    [[nodiscard]] int32_t Arrange(const XpRect& view, const XpRect& layout, XpRect& content,
                                  XpRect& scroll, BbUIExtraInfo* extra) override;
    bool SetViewRect(const XpRect& rect) override;
    void Draw(BbUIScreen* target, const XpRect& clip, bool final) override;
    // Every arrangement walks every row, as where the rows are not uniform (for a test that
    // compares the arithmetic arrangement with the walk).
    void WalkEveryRowForTesting(bool walk) { walkForTesting_ = walk; }

    // ---- shared with the detail arranger ----
    // Layer 4 becomes every contents object of layer 1 and its scenes, each with its flags
    // cleared (all, or all but the selection bits), flag 0x100 and the click command 31001.
    // Rows without an object have their flags cleared the same way.
    static void PrepareObjects(BbUIStyleThumbnail& style, bool resetAllFlags);
    // Layer 4 becomes the objects layer 1 has now (with their scenes), in row order.
    static void RefreshTargets(BbUIStyleThumbnail& style);
    // The first selected or focused object of layer 3, else the one nearest the view's centre,
    // becomes the anchor at its target top.
    static void ChooseAnchor(BbUIStyleThumbnail& style, const XpRect& view);
    // The contents' picture size (4:3 without one, or for type bit 0x20000000) fitted into a
    // square of the edge, plus a 4-pixel border on every side.
    static XpPoint CellPictureSize(const BbContents* contents, int32_t edge);
    // What decides the height of a cell at any edge: 0 for a picture no wider than high, else
    // its width and height in lowest terms (4:3 as CellPictureSize takes it).
    static uint64_t CellShapeKey(const BbContents* contents);
    // Whether the style's filter manager has scene browsing on.
    static bool IsSceneBrowsing(const BbUIStyleThumbnail& style);
    // Moves `scroll` by the anchor's change of place and makes it the view rectangle.
    static void KeepAnchor(BbUIStyleThumbnail& style, BbUIArranger& arranger, XpRect& scroll);

    // The children [first, end) of layer 1 that a group holds, clamped to the child count.
    struct GroupSpan {
        int64_t first = 0;
        int64_t end = 0;
    };
    // Lays the group's header over [0, width) at y, `height` high with the given opacity and
    // the header flags, moves y below it and gives the group's children.
    static GroupSpan OpenGroup(BbUIObjectGroup& group, int64_t childCount, int32_t width,
                               int32_t height, int32_t opacity, int32_t& y);
    // After a group's children are placed: the group's shown count, or, with none shown, its
    // header made transparent and its height given back.
    static void CloseGroup(BbUIObjectGroup& group, int32_t shownInGroup, int32_t height,
                           int32_t& y);
    // Every group header of layer 1 reaches to `right`.
    static void SetGroupsRight(BbUIObjectCompositeWithGroups& layer1, int32_t right);

  private:
    // The grid's measures for a pass: the cell edge, the line pitch, the caption's base below a
    // line's top, the info line's height, the view's width, the group header's height and
    // opacity.
    struct UniformCells {
        int32_t edge = 0;
        int32_t linePitch = 0;
        int32_t captionBase = 0;
        int32_t info = 0;
        int32_t width = 0;
        int32_t headerHeight = 0;
        int32_t headerOpacity = 0;
        // The rows the grid will hold once the rest of them arrive, when more than it holds.
        uint32_t awaitedRows = 0;
        // List mode: one column, each cell at the top of its line.
        bool list = false;
    };
    // Where every row shown takes a slot of its own (in list mode: where every row's cell is as
    // high as every other's), the groups and the rows' arithmetic arrangement without a walk of
    // the rows, rows filtered out standing where a walk leaves them (the objects there are
    // placed); false, with nothing changed, where the rows are not uniform.
    static bool ArrangeUniform(BbUIRowTable& table, const UniformCells& cells, XpRect& content);

    BbUIStyleThumbnail* thumbnailStyle_;  // not owned: the owner
    bool walkForTesting_ = false;
};
