/*
 * Keeps folders out of the tree by two independent tests: an exact lookup of the path in a set,
 * and a check of attribute bits against a mask. The Add methods and HideHiddenAndBrowsable fill
 * that state, and the queries only read it.
 */
#include "ui/ShellItemFilter.h"

#include <vector>

#include "platform/XpPath.h"
#include "ui/ShellItem.h"

ShellItemFilter::~ShellItemFilter() = default;

void ShellItemFilter::AddStandardExclusions() {
    const std::vector<XpStringT> home = ShellGetSpecialFolderPaths(kShellCsidlProfile);
    if (!home.empty()) {
        XpStringT parent = XpPathGetDirectory(home.front());
        // The set compares whole strings, so the parent is stored without a trailing separator: a
        // home of /home/user excludes /home.
        XpPathRemoveTrailingSeparator(parent);
        if (!parent.IsEmpty()) {
            AddExcludedPath(parent);
        }
    }
    AddExcludedSpecialFolder(nullptr, kShellCsidlProgramFiles);
    AddExcludedSpecialFolder(nullptr, kShellCsidlWindows);
}

void ShellItemFilter::HideHiddenAndBrowsable() {
    attributeMask_ = ShellAttr::kBrowsable | ShellAttr::kHidden;
}

bool ShellItemFilter::AddExcludedPath(const XpStringT& path) {
    return excluded_.insert(path).second;
}

bool ShellItemFilter::AddExcludedSpecialFolder(HostWindow*, int32_t csidl) {
    const std::vector<XpStringT> paths = ShellGetSpecialFolderPaths(csidl);
    for (const XpStringT& path : paths) {
        AddExcludedPath(path);
    }
    return !paths.empty();
}

bool ShellItemFilter::IsExcludedPath(const XpStringT& path) const {
    return excluded_.count(path) != 0;
}

bool ShellItemFilter::IsExcludedPidl(const ShellFolder& folder, const std::string& name) const {
    XpStringT path;
    if (folder.GetDisplayNameOf(name, ShellName::kForParsing, &path) != kShellOk) {
        return false;
    }
    return IsExcludedPath(path);
}

bool ShellItemFilter::IsRefusedByAttributes(uint32_t attributes) const {
    // An item without kFileSysAncestor is refused even while the mask is 0; the mask can only
    // refuse more.
    return !(attributes & ShellAttr::kFileSysAncestor) || (attributes & attributeMask_) != 0;
}

bool ShellItemFilter::IsRefused(ShellItem& item) const {
    // GetPath gives a link's target, so a link to an excluded folder is refused too.
    return IsExcludedPath(item.GetPath()) || IsRefusedByAttributes(item.GetAttributes());
}

bool ShellItemFilter::AcceptFolder(const ShellFolder&, const std::string&) const {
    return true;
}
