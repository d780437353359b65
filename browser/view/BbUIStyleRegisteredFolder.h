// The registered-folder pane (style type 3): the All-contents row above either the flat list of
// the folders that hold contents, sorted and grouped by the folder sorter, or the tree of those
// folders below the registered roots, whose levels without contents of their own are dimmed
// rows. The tree is kept as light rows (BbUIFolderRows); UI objects are made only for the shown
// rows within a few screens of the view and for the selected row. Tree rows fold; the folded
// paths are saved in the configuration ("CollapsedFolders") on every reset, so they survive
// rebuilds and restarts. A click on a row posts 31008.
//
// Paths compare with regard to case (folder names that differ only by case are two folders);
// locations compare without.
//
// Threads: as BbUIStyle. Every virtual operation takes the style's lock; OnNotification runs on
// the notification dispatcher and only posts. BuildTree reads the registered roots from the
// settings and must run where the configuration may be written (the UI thread), since its reset
// saves the fold state.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "browser/view/BbUIArrangerRegisteredFolder.h"
#include "browser/view/BbUIFolderListRows.h"
#include "browser/view/BbUIFolderRows.h"
#include "browser/view/BbUIObjectButton.h"
#include "browser/view/BbUIObjectCompositeWithGroups.h"
#include "browser/view/BbUIObjectTreeNode.h"
#include "browser/view/BbUIStyle.h"

// The command of a folder row and of the All-contents row.
inline constexpr int32_t kBbUICommandFolder = 31008;

struct XpMountEntry;

class BbUIStyleRegisteredFolder : public BbUIStyle {
  public:
    // A folder of the tree while it is built.
    struct TreeData {
        XpStringT path;  // ends in "/"
        XpStringT name;
        XpStringT location;  // empty for a level without contents
        XpStringT sortKey;
        XpSharedPtr<BbContents> contents;  // the folder's node; null for a level
        std::vector<XpSharedPtr<TreeData>> children;

        void SetPath(const XpStringT& value) {
            path = value;
            UpdateSortKey();
        }
        // The path without its trailing "/", each "/" made 0x01: a folder sorts right before its
        // subfolders and before a sibling whose name extends its own.
        void UpdateSortKey();
    };

    // The folder group sort of the configuration: key 0x41001 starts with the tree.
    explicit BbUIStyleRegisteredFolder(const BbSortSpec& groupSort);
    ~BbUIStyleRegisteredFolder() override;

    int32_t GetStyleType() const override { return BbUIStyleType::kRegisteredFolder; }
    void BuildTree(const XpSharedPtr<BbContentsVector>& contents) override;
    void Reset() override;
    [[nodiscard]] bool SetArrangeType(int32_t type) override;
    void SetSortSpec(const BbSortSpec* sort, const BbSortSpec* group) override;
    void AddContentsList(const BbContentsVector& contents, int32_t position) override;
    void AddContents(XpSharedPtr<BbContents> contents, int32_t position) override;
    [[nodiscard]] bool RemoveContents(XpSharedPtr<BbContents> contents) override;
    void UpdateVisible() override;
    BbUIObject* FindObjectForLocation(const XpStringT& location) override;
    BbUIObject* SelectNeighbour(int32_t offset) override;
    BbUIObject* SelectByIndex(uint32_t index) override;
    bool OnNotification(int32_t id, XpSharedPtr<XfObject> object,
                        XpSharedPtr<XfObject> data) override;
    XpStringT SaveViewState() override { return XpStringT(); }
    [[nodiscard]] bool RestoreViewState(const XpStringT&) override { return false; }
    virtual XpSharedPtr<BbUIObjectCompositeWithGroups> GetListRoot() const;
    // The locations of the All-contents row and the list's folders, in the list's order.
    std::vector<XpStringT> GetFolderLocations() const;
    // The list's entries, one per folder with contents, with buttons only near the view.
    XpSharedPtr<BbUIFolderListRows> GetListRows() const;
    // The list arranger's pass: the places of the entries with buttons, by arithmetic over the
    // groups (headers of `headerHeight`), rows `width` wide with the view at the top-left; the
    // bottom of the last row.
    int32_t LayOutList(int32_t width, int32_t headerHeight);
    // The list entry's button, made from the entry when it has none.
    XpSharedPtr<BbUIObject> GetListButton(uint32_t index);
    virtual XpSharedPtr<BbUIObjectComposite> GetTopRow() const;
    virtual XpSharedPtr<BbUIObjectComposite> GetVisibleButtons() const;

    XpSharedPtr<BbUIObjectComposite> GetVisibleTreeObjects() const;
    // The objects of the tree rows near the view (in layer 0 in the tree mode).
    XpSharedPtr<BbUIObjectComposite> GetTreeObjects() const;
    const XpPoint& GetScrollOrigin() const { return scrollOrigin_; }
    void SetScrollOrigin(const XpPoint& origin) { scrollOrigin_ = origin; }
    bool IsArrangeRequested() const { return arrangeRequested_.load(); }
    bool IsTreeMode() const;
    // The rows of the tree: every folder and level below the roots, folded or not.
    int64_t CountFolderRows() const;
    // The same rows without objects, in display order, with their folds.
    const BbUIFolderRows& GetFolderRows() const { return rows_; }
    // The button and the arrow of a tree row, made from the row when it has none; kept while the
    // row is near the view or selected.
    XpSharedPtr<BbUIObjectButtonRegisteredFolder> GetTreeButton(int32_t row);
    XpSharedPtr<BbUIObjectButtonTreeNodeExpand> GetTreeArrow(int32_t row);
    // Folds or unfolds a tree row, as its arrow does (without asking for an arrangement).
    void SetFolded(int32_t row, bool folded);
    // The tree rows that have objects now.
    int64_t CountTreeRowObjects() const;
    // The tree arranger's pass: the places of the rows with objects from their positions among
    // the shown rows, with the view at the top-left; the extent of every shown row.
    void LayOutTree(const XpRect& view, const XpRect& layout, XpRect& content);
    // The configuration's list of folded paths gets the folded nodes of the tree.
    void SaveCollapsedFolders();

    // The location of the All-contents row.
    static constexpr const char16_t* kAllContents = u"hxdb:///AllContents/";

  private:
    XpSharedPtr<XpPixmapBase> Badge(uint32_t index) const;
    XpSharedPtr<XpPixmapBase> GetFolderBitmap(bool network, bool selected) const;
    // A row's button; `mounts` is the mount table, read once for all the rows of a build, which
    // tells network folders.
    XpSharedPtr<BbUIObjectButtonRegisteredFolder> MakeFolderButton(BbContents& contents,
                                                                   uint32_t flags,
                                                                   bool network) const;
    // The list entry's top with the view at the top-left.
    int32_t ListRowTop(uint32_t index) const;
    void PlaceListRow(uint32_t index, BbUIObject& object, const XpPoint& origin, bool settle);
    // Buttons for the list entries within a few screens of the view and the selected ones.
    void RefreshListWindow();
    void FillLayer0();
    static void InsertIntoTree(TreeData& parent, XpStringT relative,
                               const XpSharedPtr<TreeData>& f);
    static void SortTreeChildren(TreeData& record);
    // The record's row below `parentRow`, then those of its children.
    void AppendRows(int32_t parentRow, const TreeData& record,
                    const std::vector<XpMountEntry>& mounts);
    // A tree row's objects.
    struct TreeRowObjects {
        XpSharedPtr<BbUIObjectButtonRegisteredFolder> button;
        XpSharedPtr<BbUIObjectButtonTreeNodeExpand> arrow;
    };
    TreeRowObjects& ObjectsOfRow(int32_t row);
    // The row's objects at their targets, with the view's top-left at `origin`; `settle` puts
    // their drawn places there too (an object made while the view scrolls).
    void PlaceTreeRow(int32_t row, TreeRowObjects& objects, const XpPoint& origin, bool settle);
    // Objects for the shown rows within a few screens of the view and the selected rows; the
    // others' objects go, their rows keeping whether they were selected.
    void RefreshTreeWindow();
    void DropTreeObjects();
    // Layer 4, where clicks and the browser find the pane's buttons: the All-contents row, then
    // the tree rows' buttons in the tree mode, the list's in the list mode.
    void RefillLayer4();
    bool IsTreeRowSelected(int32_t row) const;
    // The row whose button or arrow is at the address; -1 when none.
    int32_t TreeRowOfSender(const void* address, bool& isArrow) const;
    bool IsCollapsedFolder(const XpStringT& path) const;
    void AddFolderButton(const XpSharedPtr<BbContents>& contents, int32_t& position);
    void ReSort();

    XpSharedPtr<BbUIFolderListRows> list_;
    // The list's layout at the last arrangement: the groups' spans of entries with the top of
    // their first row, and the rows' width.
    struct ListSpan {
        int32_t first;
        int32_t end;
        int32_t top;
    };
    std::vector<ListSpan> listSpans_;
    int32_t listWidth_ = 0;
    XpSharedPtr<BbUIObjectComposite> topRow_;
    BbUIFolderRows rows_;
    std::map<int32_t, TreeRowObjects> treeObjects_;  // by row
    XpSharedPtr<BbUIObjectComposite> treeLayer_;     // their objects, in layer 0
    int32_t treeWidth_ = 0;                          // the tree's extent at the last arrangement
    XpSharedPtr<BbUIObjectComposite> visibleButtons_;
    XpSharedPtr<BbUIObjectComposite> visibleTree_;
    BbUIArrangerRegisteredFolder listArranger_;
    BbUIArrangerRegisteredFolderTree treeArranger_;
    XpPoint scrollOrigin_;
    bool hasSortSpec_ = false;
    std::atomic<bool> arrangeRequested_{false};
};
