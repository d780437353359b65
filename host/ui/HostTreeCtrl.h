// The tree over Qt's tree widget: items by handle (a number that stays valid until the item is
// deleted, never reused), each with a text, item data and a "has children" mark that shows the
// expand glyph before any child exists, so that children can be added when the item opens.
// The parent hears, as HostTreeNotification records: the selection about to change and
// changed (kSelChanging may refuse with a non-zero result; the action says whether the mouse,
// the keys or the program made it), an item about to open or close and opened or closed
// (kItemExpanding may refuse; its handler may add the children), clicks, double and right
// clicks. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/ui/HostWindow.h"
#include "host/ui/HostWindowTypes.h"

using HostTreeItem = uint64_t;

struct HostTreeNotification : HostNotification {
    int action = 0;  // HostTreeCtrl::kByMouse, ...; for expansion kCollapse or kExpand
    HostTreeItem itemOld = 0;
    HostTreeItem itemNew = 0;  // the item of an expansion or a click
    intptr_t dataNew = 0;
    HostPoint point;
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
    // Selection actions and expansion codes.
    static constexpr int kUnknown = 0;
    static constexpr int kByMouse = 1;
    static constexpr int kByKeyboard = 2;
    static constexpr int kCollapse = 1;
    static constexpr int kExpand = 2;
    static constexpr int kToggle = 3;

    HostTreeCtrl();
    ~HostTreeCtrl() override;

    // Under `parent` (kRoot: at the top), after `after` (kFirst, kLast or a sibling); 0 on
    // failure.
    HostTreeItem InsertItem(std::u16string_view text, HostTreeItem parent = kRoot,
                            HostTreeItem after = kLast, intptr_t data = 0);
    // The item and everything under it.
    bool DeleteItem(HostTreeItem item);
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

    HostTreeItem GetSelectedItem() const;
    // Selects (0: none) with the notifications of the program's action; false when refused.
    bool SelectItem(HostTreeItem item);
    // kCollapse, kExpand or kToggle, with the notifications.
    bool Expand(HostTreeItem item, int code);
    bool IsExpanded(HostTreeItem item) const;
    bool EnsureVisible(HostTreeItem item);
    HostRect GetItemRect(HostTreeItem item) const;
    HostTreeItem HitTest(HostPoint point) const;
    int GetIndent() const;
    void SetIndent(int indent);

  protected:
    QWidget* OnCreateWidget(QWidget* parent) override;
    uint32_t WantedKeys() const override;

  private:
    struct Impl;
    friend struct Impl;

    std::unique_ptr<Impl> impl_;
};
