// The report list over Qt's tree widget: rows of items under column titles, each item with a
// text per column, item data and a state (selected, focused, and with kExCheckBoxes a check
// box: state image 1 unchecked, 2 checked). The parent hears, as HostListNotification records:
// every change of an item's state, text or data, whether the user or the program made it
// (kItemChanged, with the old and new state and what changed), clicks, double and right clicks
// on items, and clicks on column titles. Before an item is painted the parent may choose its
// text and background colours (kCustomDraw, a HostListCustomDraw record). Notifications that
// a handler causes while one is being told follow it, in order, never twice for one change.
// Items show the small image list's cells in the first column; the columns can be shown in
// another order than they were inserted in. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/ui/HostWindow.h"
#include "host/ui/HostWindowTypes.h"
#include "imaging/XpColor.h"

struct HostListNotification : HostNotification {
    int item = -1;
    int subItem = 0;
    uint32_t newState = 0;
    uint32_t oldState = 0;
    uint32_t changed = 0;  // HostListCtrl::kChanged...
    HostPoint point;       // client coordinates of clicks
    intptr_t data = 0;
};

// The colours of one item about to be painted; the parent changes them to its liking.
struct HostListCustomDraw : HostNotification {
    int item = -1;
    int subItem = 0;
    intptr_t data = 0;
    XpColorRef textColor = 0xFF000000;  // kDefaultColor: the list's own
    XpColorRef backColor = 0xFF000000;
};

class HostImageList;

class HostListCtrl : public HostWindow {
  public:
    // Which image list SetImageList sets.
    static constexpr int kNormalImages = 0;  // (kept: the report view shows the small ones)
    static constexpr int kSmallImages = 1;
    // Notification codes, with their conventional values.
    static constexpr int32_t kItemChanged = -101;
    static constexpr int32_t kColumnClick = -108;
    static constexpr int32_t kClick = -2;
    static constexpr int32_t kDoubleClick = -3;
    static constexpr int32_t kRightClick = -5;
    static constexpr int32_t kCustomDraw = -12;
    // Item states.
    static constexpr uint32_t kFocused = 0x0001;
    static constexpr uint32_t kSelected = 0x0002;
    static constexpr uint32_t kStateImageMask = 0xF000;
    static constexpr uint32_t kUnchecked = 0x1000;
    static constexpr uint32_t kChecked = 0x2000;
    // What a kItemChanged record reports.
    static constexpr uint32_t kChangedText = 0x1;
    static constexpr uint32_t kChangedData = 0x4;
    static constexpr uint32_t kChangedState = 0x8;
    // Styles of the list, and extended ones.
    static constexpr uint32_t kSingleSelection = 0x0004;
    static constexpr uint32_t kNoColumnHeader = 0x4000;
    static constexpr uint32_t kExGridLines = 0x0001;
    static constexpr uint32_t kExCheckBoxes = 0x0004;
    static constexpr uint32_t kExFullRowSelect = 0x0020;
    // GetNextItem's flags.
    static constexpr uint32_t kNextAll = 0x0;
    static constexpr uint32_t kNextFocused = 0x1;
    static constexpr uint32_t kNextSelected = 0x2;
    // SetColumnWidth's automatic widths.
    static constexpr int kAutoSize = -1;
    static constexpr int kAutoSizeUseHeader = -2;
    static constexpr XpColorRef kDefaultColor = 0xFF000000;

    explicit HostListCtrl(uint32_t listStyle = 0);
    ~HostListCtrl() override;

    int InsertColumn(int index, std::u16string_view title, int width, uint32_t format = 0);
    int GetColumnCount() const;
    bool SetColumnWidth(int column, int width);
    int GetColumnWidth(int column) const;
    // The width the columns share without a horizontal scroll bar: the window's inside its frame
    // and its shown vertical scroll bar (the client width of the rows).
    int GetRowsWidth() const;
    void SetExtendedStyle(uint32_t extendedStyle);
    uint32_t GetExtendedStyle() const { return extendedStyle_; }

    // Inserts before `index` (the count or more: at the end); the new index, -1 on failure.
    int InsertItem(int index, std::u16string_view text, intptr_t data = 0);
    bool DeleteItem(int index);
    void DeleteAllItems();
    int GetItemCount() const;
    bool SetItemText(int item, int subItem, std::u16string_view text);
    std::u16string GetItemText(int item, int subItem) const;
    bool SetItemData(int item, intptr_t data);
    intptr_t GetItemData(int item) const;
    // The bits of `state` under `mask` (kSelected, kFocused, kStateImageMask).
    bool SetItemState(int item, uint32_t state, uint32_t mask);
    uint32_t GetItemState(int item, uint32_t mask) const;
    bool SetCheck(int item, bool checked);
    bool GetCheck(int item) const;
    // The next item after `start` (-1: from the first) with the flags' states; -1 for none.
    int GetNextItem(int start, uint32_t flags) const;
    bool EnsureVisible(int item);
    // The item's row in client coordinates; empty when it is not laid out.
    HostRect GetItemRect(int item) const;
    int HitTest(HostPoint point) const;

    // The cells items show (null: none), kept while set.
    void SetImageList(std::shared_ptr<const HostImageList> list, int which);
    const HostImageList* GetImageList(int which) const;
    // -1: no picture.
    bool SetItemImage(int item, int image);
    int GetItemImage(int item) const;
    // The column shown at each place from the left, by insertion index; false unless every
    // column is named once.
    bool SetColumnOrderArray(const std::vector<int>& order);
    std::vector<int> GetColumnOrderArray() const;

  protected:
    QWidget* OnCreateWidget(QWidget* parent) override;
    uint32_t WantedKeys() const override;

  private:
    struct Impl;
    friend struct Impl;
    bool Valid(int item) const { return item >= 0 && item < GetItemCount(); }
    uint32_t StateOf(int item) const;
    // Tells the parent of every state that differs from the last one told.
    void Sync();
    void Resnapshot();

    uint32_t listStyle_;
    uint32_t extendedStyle_ = 0;
    int columns_ = 0;
    std::vector<uint32_t> told_;  // the state of each item as the parent last heard it
    std::unique_ptr<Impl> impl_;
};
