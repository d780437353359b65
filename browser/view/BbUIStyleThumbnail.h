// The layout style of the contents pane (style type 1): each contents of the list becomes a row
// of layer 1 (a BbUIRowTable), and the rows in and near the view a BbUIObjectContentsWithMetas
// with one scene object per video thumbnail, shown as a grid of thumbnails (BbUIArrangerTile) or
// a detail list (BbUIArrangerDetail). Sorting, grouping,
// removals and the switch between the two keep an anchor object at its place on the screen.
// In list mode (the thumbnail-list view) the grid is one column as wide as the view.
//
// Threads: as BbUIStyle. Every override but GetStyleType, OnStateInherited, OnNotification,
// SaveViewState and RestoreViewState takes the style's lock for its whole run; the operations
// that are not virtual are called with it held. RestoreViewState and RequestArrangeType post
// their notification without the lock.
#pragma once

#include <cstdint>
#include <vector>

#include "browser/view/BbUIArrangerDetail.h"
#include "browser/view/BbUIArrangerTile.h"
#include "browser/view/BbUIGridGeometry.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIStyle.h"

class BbUIRowTable;

// Whether the grid is one column that follows the view's width.
enum class BbUIListMode { kGrid, kList };

class BbUIStyleThumbnail : public BbUIStyle {
  public:
    explicit BbUIStyleThumbnail(BbUIListMode mode);
    ~BbUIStyleThumbnail() override;

    int32_t GetStyleType() const override { return BbUIStyleType::kThumbnail; }
    void BuildTree(const XpSharedPtr<BbContentsVector>& contents) override;
    void Reset() override;
    // Clears the view-rect lock; type 1 makes the grid current, 2 the list; true when it
    // changed (the new arranger is prepared).
    [[nodiscard]] bool SetArrangeType(int32_t type) override;
    // Sorts (or groups) layer 1 keeping the first selected object at its place on the screen;
    // before the style is ready it only keeps the sort and group keys for later.
    void SetSortSpec(const BbSortSpec* sort, const BbSortSpec* group) override;
    void AddContentsList(const BbContentsVector& contents, int32_t position) override;
    // Rows for the contents at the end of the table (objects only as they come near the view),
    // sorted in with the others as the list is sorted; the row shown first keeps its place in
    // the view. False without a row table.
    bool AppendContentsRows(const BbContentsVector& contents);
    // The rows the grid is known to come to while only its first are in the table (0: the
    // table holds them all): the grid's extent is laid out for that many, so that its scroll
    // range covers them from the first frame. AppendContentsRows clears it.
    void SetAwaitedRowCount(uint32_t count) { awaitedRows_ = count; }
    uint32_t GetAwaitedRowCount() const { return awaitedRows_; }
    // While rows are awaited: whether a point (view at the top-left) lies after the last row
    // the table holds, where the rows still to come will be.
    bool IsPastRows(const XpPoint& point) const;
    void AddContents(XpSharedPtr<BbContents> contents, int32_t position) override;
    [[nodiscard]] bool RemoveContents(XpSharedPtr<BbContents> contents) override;
    void UpdateContentsList(const BbContentsVector& contents) override;
    void UpdateContents(XpSharedPtr<BbContents> contents) override;
    // Layer 3 and the visible groups from one view beyond each edge; the reads for that area
    // (none in the list arrangement).
    void UpdateVisible() override;
    // The objects outside layer 3 are first settled at their targets (where an animation of
    // every object would have them by now), then the base's arrangement.
    bool Arrange(const XpRect& view, const XpRect& layout, XpRect& content, XpRect& scroll,
                 BbUIExtraInfo* extra) override;
    // One animation step over what can be drawn: layer 3 (the view and a view beyond each edge)
    // and the group headers. An object outside is not drawn, so it is not moved; one that comes
    // in by a scroll starts where the scroll found it, as if it had been moved all along.
    bool StepAnimation() override;
    [[nodiscard]] bool GetSelectedContents(BbContentsVector& out) override;
    bool HoldsAsSelected(const BbUIObjectContents& object) const override;
    XpSharedPtr<BbUIObject> GetHeaderObject() override;
    void OnStateInherited() override;
    void RefreshMetaSelection() override;
    bool OnNotification(int32_t id, XpSharedPtr<XfObject> object,
                        XpSharedPtr<XfObject> data) override;
    // "1/1" in the grid, "1/2" in the list.
    XpStringT SaveViewState() override;
    // "1/<type>": asks for that arrangement (30009); false for any other text.
    [[nodiscard]] bool RestoreViewState(const XpStringT& state) override;

    bool IsListMode() const { return listMode_ == BbUIListMode::kList; }
    XpSharedPtr<BbUIObjectContentsWithMetas> CreateContentsObject(
        const XpSharedPtr<BbContents>& contents) const;
    // Appended for a negative position, else inserted there and the position advanced.
    void InsertContents(const XpSharedPtr<BbContents>& contents, int32_t* position);
    [[nodiscard]] bool ReplaceContents(const XpSharedPtr<BbContents>& contents);
    void ReplaceObjectReferences(const BbUIObject* oldObject,
                                 const XpSharedPtr<BbUIObject>& newObject);
    // The object of the opaque row in view nearest the index: index, index + 1, index - 1, ...
    XpSharedPtr<BbUIObject> FindNearestVisible(int32_t index);
    // A row's object made by GetRowObject: layer 4 then offers it.
    void OnRowObjectMade(uint32_t index, const XpSharedPtr<BbUIObject>& object) override;
    // Layer 1 as its row table; null before a tree is built.
    BbUIRowTable* Table() const;
    // Bisection of source's children first..last into target by their extended rectangles.
    void CollectVisible(const XpRect& area, const BbUIObjectComposite& source, int64_t first,
                        int64_t last, BbUIObjectComposite& target) const;
    void SetAnchor(const XpSharedPtr<BbUIObject>& object, const XpPoint& point);
    const XpSharedPtr<BbUIObject>& GetAnchor() const { return anchor_; }
    const XpPoint& GetAnchorPoint() const { return anchorPoint_; }
    XpSharedPtr<BbUIObjectComposite> GetGroupsLayer() const { return groups_; }
    XpSharedPtr<BbUIObjectComposite> GetVisibleGroupsLayer() const { return visibleGroups_; }
    // Locks the view rectangle and posts 30009 with the type and flag.
    void RequestArrangeType(int32_t type, bool flag);
    BbUIArrangerTile& GetTileArranger() { return tile_; }
    BbUIArrangerDetail& GetDetailArranger() { return detail_; }

  private:
    // Sorts again when a sort key is stored, else prepares a new arrangement.
    void SortOrPrepare();
    // The first selected object in row order (a scene after its movie), made when its row has
    // none: the object a sort keeps in place.
    XpSharedPtr<BbUIObject> FirstSelectedObject();
    // Objects for the rows of the view and the margin around it (kObjectScreens views above and
    // below, one to each side) and for the first and last shown rows; the others are dropped
    // unless something else holds them. Layer 4 follows.
    void UpdateObjects(BbUIRowTable& table);

    static constexpr int32_t kObjectScreens = 3;

    XpPoint anchorPoint_{0, 0};
    uint32_t awaitedRows_ = 0;
    // The view's top-left at the last UpdateVisible, and whether an arrangement runs.
    XpPoint visibleOrigin_{0, 0};
    bool arranging_ = false;
    // During an arrangement: each row's target and opacity before it (or, where the rows had
    // their places from a grid geometry, that geometry), and the view's top-left.
    struct PlaceBefore {
        XpRect rect;
        uint8_t opacity = 0;
    };
    std::vector<PlaceBefore> arrangedFrom_;
    BbUIGridGeometry arrangedGeometry_;
    bool arrangedByGeometry_ = false;
    XpPoint arrangedOrigin_{0, 0};
    // Where the row stood before the arrangement that runs; false when that is not known.
    bool PlaceBeforeArrangement(const BbUIRowTable& table, uint32_t row, PlaceBefore& out) const;
    XpSharedPtr<BbUIObject> anchor_;
    XpSharedPtr<BbUIObjectComposite> groups_;
    XpSharedPtr<BbUIObjectComposite> visibleGroups_;
    BbUIArrangerTile tile_;
    BbUIArrangerDetail detail_;
    const BbUIListMode listMode_;
};
