// The folder tree of the folder-browsing panel: the pictures, home and desktop folders, then
// the mount points of the fixed and network volumes in mount-table order, each a ShellItem that
// the tree owns for as long as its item lives. Children are listed again at every expansion
// (with the wait cursor), so that folders made meanwhile appear; the panel's filter refuses
// some; a registered folder and everything below it carry overlay 1 (the registration mark);
// icons come from the icon worker (ShellIconManager) as posted answers. 200 ms after the
// selection settles the view (ShellView) shows the selected folder and the parent hears
// kMsgLocationChanged (wParam the control id) when the current location changed; a folder the
// view cannot show puts the selection back on the last shown item. In the friendly style
// (always: the window layer's theme is always there) the tree has no lines, tracks the pointer,
// opens the selected item alone and keeps a click from folding the branch it leaves unless the
// expand button or the Left key asks. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "host/ui/HostTreeCtrl.h"
#include "host/uicore/HostMessage.h"
#include "platform/XpStringT.h"
#include "platform/XpThreadChecker.h"
#include "ui/SfUxTheme.h"

class ShellIconManager;
struct ShellIconRequest;
class ShellItem;
class ShellItemFilter;
class ShellView;

class ShellTree : public HostTreeCtrl {
  public:
    static constexpr uint32_t kControlId = 101;
    static constexpr uint32_t kMsgLocationChanged = HostMsg::App(250);
    static constexpr uint32_t kTimerSelection = 350;
    static constexpr uint32_t kSelectionDelayMs = 200;
    static constexpr uint32_t kFriendlyStyle =
        kHasButtons | kLinesAtRoot | kShowSelAlways | kTrackSelect | kSingleExpand;

    // `view` may be null.
    explicit ShellTree(ShellView* view);
    ~ShellTree() override;

    bool Create(const HostRect& rect, HostWindow* parent, uint32_t id = kControlId);
    // The panel's filter (not owned; null: nothing refused) and the registered folders.
    void SetFilter(const ShellItemFilter* filter) { filter_ = filter; }
    void SetRegisteredFolders(std::vector<XpStringT> folders) {
        registeredFolders_ = std::move(folders);
    }

    virtual void Populate(ShellIconManager* icons);
    // Selects the item of the path (or its deepest shown ancestor that has no children) and
    // scrolls it into view; false when the tree does not hold it.
    virtual bool SelectPath(const XpStringT& path);
    // 0 also forgets the current path and the last shown item.
    virtual void SelectTreeItem(HostTreeItem item);
    virtual void SetCurrentPath(const XpStringT& path);
    virtual void SetCurrentItem(ShellItem* item);
    // The child folders the filter keeps, inserted under `treeItem`: their number, -1 when the
    // folder cannot be listed.
    virtual int AddChildItems(ShellItem* item, HostTreeItem treeItem);
    virtual HostTreeItem FindPath(const XpStringT& path, HostTreeItem first);
    virtual void AddTopFoldersWithProfile();
    virtual HostTreeItem InsertSpecialFolder(HostTreeItem parent, int32_t csidl);
    virtual HostTreeItem InsertItemWithIcons(HostTreeItem parent, std::unique_ptr<ShellItem> item,
                                             HostTreeItem after, int normal, int open);
    // With the default folder icons and an icon request.
    virtual HostTreeItem InsertItem(HostTreeItem parent, std::unique_ptr<ShellItem> item,
                                    HostTreeItem after);
    virtual HostTreeItem InsertTreeItem(HostTreeItem parent, std::unique_ptr<ShellItem> item,
                                        HostTreeItem after, const int icons[2]);
    virtual bool AllowCollapse(const HostTreeNotification& notification);
    virtual bool RefreshChildren(HostTreeItem item);

    XpStringT GetCurrentPath() const { return currentPath_; }
    ShellItem* GetCurrentItem() const;
    ShellItem* GetShellItem(HostTreeItem item) const;
    bool IsSelectedTopLevel() const;
    void RefreshSelectedParent();
    bool IsFriendlyStyle() const { return friendly_; }
    const std::vector<HostTreeItem>& GetDriveItems() const { return driveItems_; }

  protected:
    bool OnReflectedNotify(HostNotification& notification, intptr_t& result) override;
    intptr_t OnMessage(HostMessage& message) override;
    void OnTimer(uint32_t id) override;
    bool PreTranslateInput(HostInput& input) override;
    bool OnEraseBackground(HostCanvas& canvas) override;

  private:
    void OnSelectionChanged();
    void OnSelectionSettled();
    void OnItemPrePaint(HostTreeCustomDraw& draw);
    bool IsDriveItem(HostTreeItem item) const;
    bool IsRegisteredFolder(const XpStringT& path) const;

    XpThreadChecker thread_;
    ShellView* view_;
    ShellIconManager* icons_ = nullptr;
    // While AddChildItems lists a folder: where InsertItem leaves the icon requests.
    std::vector<ShellIconRequest>* pendingRequests_ = nullptr;
    const ShellItemFilter* filter_ = nullptr;
    SfUxTheme theme_;
    bool friendly_ = true;
    bool leftKeyPressed_ = false;
    bool childrenInOrder_ = false;      // AddChildItems inserted in CompareWith's order
    HostTreeItem hiliteSelection_ = 0;  // the selection hiliteDescendants_ was found for
    bool hiliteDescendants_ = false;    // its shown descendants are drawn highlighted
    HostPoint lastMouseScreen_;
    std::vector<HostTreeItem> driveItems_;  // sorted
    std::vector<XpStringT> registeredFolders_;
    XpStringT currentPath_;
    HostTreeItem lastShown_ = 0;
    std::unordered_map<HostTreeItem, std::unique_ptr<ShellItem>> items_;
};
