// The column header control over Qt's header view: items with a title, a width, item data, an
// alignment and a sort mark (one item shows it: the first whose format has a sort bit), in an
// order the user may change by dragging (kDragDrop). The parent hears, as HostHeaderNotification
// records: a click on an item (kItemClick, on release), a double click on a divider
// (kDividerDblClick, for the item left of it), a right click (kRightClick), a moved item
// (kEndDrag, after the order changed: a non-zero result puts it back), and every change of an
// item's width, whether the user drags a divider or the program sets it: first kItemChanging
// with the new width, which the parent may adjust (the adjusted width is applied at once) or
// refuse with a non-zero result (the old width comes back), then kItemChanged with the width
// in force. A width change that a handler makes while a change is being notified is applied
// without notifications of its own, so the notifications never nest. A click does not move the
// sort mark by itself; the parent sets it. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/ui/HostWindow.h"
#include "host/ui/HostWindowTypes.h"

struct HostHeaderItem {
    std::u16string text;
    int width = 0;
    intptr_t data = 0;
    uint32_t format = 0;  // HostHeaderCtrl::kFormat...
};

struct HostHeaderNotification : HostNotification {
    static constexpr uint32_t kWidth = 0x1;
    int item = -1;
    int button = 0;     // 0 left, 1 right, 2 middle
    uint32_t mask = 0;  // kWidth: `width` holds the item's (new) width
    int width = 0;
};

class HostHeaderCtrl : public HostWindow {
  public:
    // Notification codes, with their conventional values.
    static constexpr int32_t kItemChanging = -320;
    static constexpr int32_t kItemChanged = -321;
    static constexpr int32_t kItemClick = -322;
    static constexpr int32_t kDividerDblClick = -325;
    static constexpr int32_t kEndDrag = -311;
    static constexpr int32_t kRightClick = -5;

    // Item formats.
    static constexpr uint32_t kFormatLeft = 0x0;
    static constexpr uint32_t kFormatRight = 0x1;
    static constexpr uint32_t kFormatCenter = 0x2;
    static constexpr uint32_t kFormatAlignMask = 0x3;
    static constexpr uint32_t kSortDown = 0x0200;
    static constexpr uint32_t kSortUp = 0x0400;

    // Control styles.
    static constexpr uint32_t kButtons = 0x0002;   // items are clicked like buttons
    static constexpr uint32_t kDragDrop = 0x0040;  // the user reorders the items
    static constexpr uint32_t kFullDrag = 0x0080;  // widths change while the divider moves

    explicit HostHeaderCtrl(uint32_t headerStyle = kButtons | kFullDrag);
    ~HostHeaderCtrl() override;

    // Inserts before `index` (the count or more: at the end); the new index, -1 on failure.
    // Inserting notifies nothing.
    int InsertItem(int index, const HostHeaderItem& item);
    bool DeleteItem(int index);
    void DeleteAllItems();
    int GetItemCount() const;
    bool GetItem(int index, HostHeaderItem* item) const;
    // Sets every field; a different width goes through the change notifications.
    bool SetItem(int index, const HostHeaderItem& item);
    bool SetItemText(int index, std::u16string_view text);
    // The width through the change notifications; false for no such item or a refusal.
    bool SetItemWidth(int index, int width);
    int GetItemWidth(int index) const;
    bool SetItemFormat(int index, uint32_t format);
    uint32_t GetItemFormat(int index) const;
    intptr_t GetItemData(int index) const;

    // The item at each display position.
    std::vector<int> GetOrderArray() const;
    bool SetOrderArray(const std::vector<int>& order);
    // The item's rectangle in client coordinates (by its display position).
    HostRect GetItemRect(int index) const;
    // The item under the point; -1 for none.
    int HitTest(HostPoint point) const;
    // The height the header wants (its layout in a parent's area).
    int GetPreferredHeight() const;

  protected:
    QWidget* OnCreateWidget(QWidget* parent) override;

  private:
    struct Impl;
    friend struct Impl;
    bool ChangeWidth(int index, int width, int before);
    void ApplySortMark();
    bool Valid(int index) const { return index >= 0 && index < GetItemCount(); }

    uint32_t headerStyle_;
    std::vector<HostHeaderItem> items_;
    std::unique_ptr<Impl> impl_;
};
