// The tree over Qt's tree widget: items by handle (a number that stays valid until the item is
// deleted, never reused), each with a text, item data and a "has children" mark that shows the
// expand glyph before any child exists, so that children can be added when the item opens.
// The parent hears, as HostTreeNotification records: the selection about to change and
// changed (kSelChanging may refuse with a non-zero result; the action says whether the mouse,
// the keys or the program made it), an item about to open or close and opened or closed
// (kItemExpanding may refuse; its handler may add the children), clicks, double and right
// clicks; before each item paints, its colours (kCustomDraw, HostTreeCustomDraw: the handler may
// change them); and every item deleted, by DeleteItem, DeleteAllItems or the tree's end, with its
// data (kDeleteItem, children before their parent). Items show the image list's cells (another
// one while selected, an overlay by the state's overlay number). With kHasLines dotted lines join
// parents to their children; with kTrackSelect the item under the pointer is underlined in the
// link colour. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/ui/HostWindow.h"
#include "host/ui/HostWindowTypes.h"
#include "imaging/XpColor.h"

class HostImageList;

using HostTreeItem = uint64_t;

struct HostTreeNotification : HostNotification {
    int action = 0;            // HostTreeCtrl::kByMouse, ...; for expansion kCollapse or kExpand
    HostTreeItem itemOld = 0;  // also the deleted item
    HostTreeItem itemNew = 0;  // the item of an expansion or a click
    intptr_t dataOld = 0;
    intptr_t dataNew = 0;
    HostPoint point;
};

// An item about to paint: its colours (0x00BBGGRR), which the handler may change.
struct HostTreeCustomDraw : HostNotification {
    HostTreeItem item = 0;
    intptr_t data = 0;
    uint32_t state = 0;  // HostTreeCtrl::kSelectedState, ...
    XpColorRef textColor = 0;
    XpColorRef backColor = 0;
    HostRect rect;  // the item's row, client coordinates
};

// An item to insert with its cells, kept states and expand mark, all set before it joins the
// tree: what InsertItem followed by SetItemImage, SetItemState and SetHasChildren gives, without
// the view hearing of each field.
struct HostTreeInsertItem {
    std::u16string_view text;
    intptr_t data = 0;
    int image = 0;
    int selectedImage = 0;
    uint32_t state = 0;  // HostTreeCtrl::kDropHilited and the overlay; others are ignored
    bool hasChildren = false;
};

class HostTreeCtrl : public HostWindow {
  public:
    // Special handles.
    static constexpr HostTreeItem kRoot = 0xFFFF0000;
    static constexpr HostTreeItem kFirst = 0xFFFF0001;
    static constexpr HostTreeItem kLast = 0xFFFF0002;
    // Notification codes, with their conventional values.
    static constexpr int32_t kSelChanging = -450;
    static constexpr int32_t kSelChanged = -451;
    static constexpr int32_t kItemExpanding = -454;
    static constexpr int32_t kItemExpanded = -455;
    static constexpr int32_t kClick = -2;
    static constexpr int32_t kDoubleClick = -3;
    static constexpr int32_t kRightClick = -5;
    static constexpr int32_t kCustomDraw = -12;
    static constexpr int32_t kDeleteItem = -415;
    // Tree styles, with their conventional values.
    static constexpr uint32_t kHasButtons = 0x0001;     // the expand glyphs
    static constexpr uint32_t kHasLines = 0x0002;       // dotted lines from parents to children
    static constexpr uint32_t kLinesAtRoot = 0x0004;    // glyphs before the top items too
    static constexpr uint32_t kShowSelAlways = 0x0020;  // the selection shows without the focus
    static constexpr uint32_t kTrackSelect = 0x0200;    // the item under the pointer underlined
    static constexpr uint32_t kSingleExpand = 0x0400;   // a selected item opens, the last closes
    // Item states.
    static constexpr uint32_t kSelectedState = 0x0002;
    static constexpr uint32_t kDropHilited = 0x0008;  // drawn as the drop target
    static constexpr uint32_t kOverlayMask = 0x0F00;  // overlay n as n << 8
    // Hit-test flags.
    static constexpr uint32_t kHitNowhere = 0x0001;  // below the items
    static constexpr uint32_t kHitOnIcon = 0x0002;
    static constexpr uint32_t kHitOnLabel = 0x0004;
    static constexpr uint32_t kHitOnIndent = 0x0008;
    static constexpr uint32_t kHitOnButton = 0x0010;
    static constexpr uint32_t kHitOnRight = 0x0020;  // right of the label
    // Selection actions and expansion codes.
    static constexpr int kUnknown = 0;
    static constexpr int kByMouse = 1;
    static constexpr int kByKeyboard = 2;
    static constexpr int kCollapse = 1;
    static constexpr int kExpand = 2;
    static constexpr int kToggle = 3;

    explicit HostTreeCtrl(uint32_t treeStyle = kHasButtons | kHasLines | kLinesAtRoot |
                                               kShowSelAlways);
    ~HostTreeCtrl() override;

    uint32_t GetTreeStyle() const { return treeStyle_; }
    // The cells items show (null: none); kept while set.
    void SetImageList(std::shared_ptr<const HostImageList> list);
    const HostImageList* GetImageList() const;
    bool SetItemImage(HostTreeItem item, int image, int selectedImage);
    bool GetItemImage(HostTreeItem item, int* image, int* selectedImage) const;
    // The states of `mask` set to those of `state`.
    bool SetItemState(HostTreeItem item, uint32_t state, uint32_t mask);
    uint32_t GetItemState(HostTreeItem item, uint32_t mask) const;
    // The children of `item` (kRoot: the top items) ordered by `compare` of their data (< 0:
    // the first before the second); equal ones keep their order.
    bool SortChildren(HostTreeItem item, const std::function<int(intptr_t, intptr_t)>& compare);

    // Under `parent` (kRoot: at the top), after `after` (kFirst, kLast or a sibling); 0 on
    // failure.
    HostTreeItem InsertItem(std::u16string_view text, HostTreeItem parent = kRoot,
                            HostTreeItem after = kLast, intptr_t data = 0);
    HostTreeItem InsertItem(const HostTreeInsertItem& item, HostTreeItem parent = kRoot,
                            HostTreeItem after = kLast);
    // The item and everything under it.
    bool DeleteItem(HostTreeItem item);
    // Everything under `item`, as DeleteItem of each child in turn would, the children taken out
    // of the view at once.
    bool DeleteChildItems(HostTreeItem item);
    void DeleteAllItems();
    int GetCount() const;

    HostTreeItem GetRootItem() const;  // the first item at the top
    HostTreeItem GetParentItem(HostTreeItem item) const;
    HostTreeItem GetChildItem(HostTreeItem item) const;  // the first child (kRoot: GetRootItem)
    HostTreeItem GetNextSiblingItem(HostTreeItem item) const;
    HostTreeItem GetPrevSiblingItem(HostTreeItem item) const;

    bool SetItemText(HostTreeItem item, std::u16string_view text);
    std::u16string GetItemText(HostTreeItem item) const;
    bool SetItemData(HostTreeItem item, intptr_t data);
    intptr_t GetItemData(HostTreeItem item) const;
    // Shows the expand glyph whether or not children exist yet.
    bool SetHasChildren(HostTreeItem item, bool hasChildren);
    // Whether the item shows the expand glyph: it has children or the mark says so.
    bool HasExpandButton(HostTreeItem item) const;

    HostTreeItem GetSelectedItem() const;
    // Selects (0: none) with the notifications of the program's action; false when refused.
    bool SelectItem(HostTreeItem item);
    // kCollapse, kExpand or kToggle, with the notifications.
    bool Expand(HostTreeItem item, int code);
    bool IsExpanded(HostTreeItem item) const;
    bool EnsureVisible(HostTreeItem item);
    HostRect GetItemRect(HostTreeItem item) const;
    HostTreeItem HitTest(HostPoint point) const;
    // With the part of the row the point is on (kHitOnIcon, ...) in `flags`.
    HostTreeItem HitTest(HostPoint point, uint32_t* flags) const;
    int GetIndent() const;
    void SetIndent(int indent);

  protected:
    QWidget* OnCreateWidget(QWidget* parent) override;
    uint32_t WantedKeys() const override;
    // The parent hears kDeleteItem for every item left.
    void OnDestroy() override;

  private:
    struct Impl;
    friend struct Impl;

    uint32_t treeStyle_;
    std::unique_ptr<Impl> impl_;
};
