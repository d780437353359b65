// Which folders the folder tree and the folder view show: a set of excluded paths (compared
// exactly, as paths are) and a mask of attribute bits that refuse an item. The standard
// exclusions are the folder that holds the home folder, the installed programs' folders and the
// operating system's folders (ShellGetSpecialFolderPaths). Owned by the browsing panel; the
// tree and the view borrow it. UI thread only.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "platform/XpStringT.h"

class HostWindow;
class ShellFolder;
class ShellItem;

class ShellItemFilter {
  public:
    ShellItemFilter() = default;
    virtual ~ShellItemFilter();

    virtual void AddStandardExclusions();
    // Refuses hidden (and browsable) items.
    virtual void HideHiddenAndBrowsable();

    // True when the path was not excluded yet.
    bool AddExcludedPath(const XpStringT& path);
    // False when the special folder has no path; every path of the kind is excluded.
    bool AddExcludedSpecialFolder(HostWindow* owner, int32_t csidl);
    bool IsExcludedPath(const XpStringT& path) const;
    // The entry `name` of the folder by its full path; false when it has none.
    bool IsExcludedPidl(const ShellFolder& folder, const std::string& name) const;
    // True without kFileSysAncestor or with any bit of the mask.
    bool IsRefusedByAttributes(uint32_t attributes) const;
    bool IsRefused(ShellItem& item) const;
    bool AcceptFolder(const ShellFolder& folder, const std::string& name) const;

    uint32_t GetAttributeMask() const { return attributeMask_; }

  private:
    std::set<XpStringT> excluded_;
    uint32_t attributeMask_ = 0;
};
