/*
 * Keeps lists of files to delete or rename in the user's registry, carries them out, and clears
 * the application's registry tree. AddItem writes what GetItems returns and ProcessRenameAndDelete
 * consumes, with paths built on GetResetKeyPath. ResetSuiteRegistry hands a set of kept paths to
 * the recursive XfDeleteRegistryTreeExcept, which spares them through XfPathStartsWithAny. The
 * deleting functions go on after a failed step and return the first failure.
 */
#include "framework/XfResetList.h"

#include <algorithm>

#include "platform/XpFileOperations.h"
#include "platform/XpPath.h"

namespace {

constexpr char16_t kMaker[] = u"Kivo Corporation";

// The closing slash makes prefixes match whole path parts: "App/Kit/" does not start "App/Kit2/",
// while "App/Kit" would.
XpStringT WithSlash(const XpStringT& path) {
    return path.GetView().ends_with(u'/') ? path : path + u"/";
}

// True when `path` lies above a kept key: some kept path starts with it.
bool IsAncestorOfAny(const XpStringT& path, const std::vector<XpStringT>& kept) {
    for (const XpStringT& k : kept) {
        // The roles are swapped here: `path` is the prefix and the kept key the longer text, so
        // "App/Browser" matches a kept "App/Browser/1.0/Folders".
        if (XfPathStartsWithAny(k, {path})) {
            return true;
        }
    }
    return false;
}

XpResult DeleteValues(const XpStringT& path) {
    XpRegistry* key = XpRegistry::Open(path, kXpRegistryRootUser, kXpRegistryReadWrite);
    if (key == nullptr) {
        return kXpErrGeneral;
    }
    XpResult result = kXpOk;
    for (const XpStringT& name : key->EnumValues()) {
        const XpResult deleted = XpRegistry::DeleteValue(
            XpRegistry::ToNativePath(path) + u"\\" + name, kXpRegistryRootUser);
        if (result == kXpOk) {
            result = deleted;
        }
    }
    XpRegistry::Close(key);
    return result;
}

// The position of the extension's "." in the last path part, or the length when there is none.
int32_t ExtensionStart(const XpStringT& path) {
    const int32_t extension = XpPathGetExtension(path).GetLength();
    return path.GetLength() - extension;
}

}  // namespace

XpStringT XfResetList::GetAppKeyPath() const {
    XpStringT path;
    path.Format(u"Software/%s/%s", kMaker, applicationName_);
    return path;
}

XpStringT XfResetList::GetResetKeyPath() const {
    return GetAppKeyPath() + u"/ResetKit/1.0";
}

XpRegistry* XfResetList::OpenList(const XpStringT& list) const {
    return XpRegistry::Open(GetResetKeyPath() + u"/" + list, kXpRegistryRootUser,
                            kXpRegistryReadWrite);
}

XpResult XfResetList::AddItem(const XpStringT& list, const XpStringT& valueName,
                              const XpStringT& item) const {
    XpRegistry* key = OpenList(list);
    if (key == nullptr) {
        return kXpErrGeneral;
    }
    std::vector<XpStringT> items = key->GetStringList(valueName, {});
    XpResult result = kXpOk;
    if (std::find(items.begin(), items.end(), item) == items.end()) {
        items.push_back(item);
        result = key->SetStringList(valueName, items);
    }
    XpRegistry::Close(key);
    return result;
}

std::vector<XpStringT> XfResetList::GetItems(const XpStringT& list,
                                             const XpStringT& valueName) const {
    XpRegistry* key =
        XpRegistry::Open(GetResetKeyPath() + u"/" + list, kXpRegistryRootUser, kXpRegistryRead);
    if (key == nullptr) {
        return {};
    }
    std::vector<XpStringT> items = key->GetStringList(valueName, {});
    XpRegistry::Close(key);
    return items;
}

XpResult XfResetList::ProcessRenameAndDelete(const XpStringT& list) const {
    XpResult result = kXpOk;
    auto keep = [&result](XpResult step) {
        if (result == kXpOk) {
            result = step;
        }
    };
    const std::vector<XpStringT> renamed = GetItems(list, u"Rename");
    // Visits the last index down to 0 and skips an empty list. Three items get the numbers 3, 2
    // and 1, each its index plus one.
    for (size_t i = renamed.size(); i-- > 0;) {
        const XpStringT target =
            XfAppendNumberBeforeExtension(renamed[i], static_cast<int32_t>(i + 1));
        XpResult copied = XpFileCopy(renamed[i], target, nullptr);
        // A failed copy is tried once more after deleting whatever stands at the target; only the
        // second result counts.
        if (copied != kXpOk) {
            (void)XpFileDeletePermanently(target);
            copied = XpFileCopy(renamed[i], target, nullptr);
        }
        keep(copied);
    }
    const std::vector<XpStringT> deleted = GetItems(list, u"Delete");
    for (size_t i = deleted.size(); i-- > 0;) {
        keep(XpFileDeletePermanently(deleted[i]));
    }
    keep(XpRegistry::DeleteKey(XpRegistry::ToNativePath(GetResetKeyPath() + u"/" + list),
                               kXpRegistryRootUser));
    return result;
}

XpResult XfResetList::ResetSuiteRegistry(bool keepUserData) const {
    const XpStringT root = GetAppKeyPath();
    // "ResetKit" holds the reset lists themselves, so they outlive a registry reset.
    std::vector<XpStringT> kept = {root + u"/ResetKit", root + u"/TuneCarry", root + u"/TerraLink"};
    if (keepUserData) {
        kept.push_back(root + u"/Browser/1.0/RegisteredFolders");
        kept.push_back(root + u"/Importer/DCF/1.0/DestDir");
    }
    return XfDeleteRegistryTreeExcept(root, kept);
}

// Deletes the values of `path`, then handles each child: spared, entered when a kept key lies
// below it, or deleted whole. `path` itself is not compared with `kept`, so a caller that passes a
// kept key here loses its values.
XpResult XfDeleteRegistryTreeExcept(const XpStringT& path, const std::vector<XpStringT>& kept) {
    XpRegistry* key = XpRegistry::Open(path, kXpRegistryRootUser, kXpRegistryRead);
    if (key == nullptr) {
        return kXpErrGeneral;
    }
    const std::vector<XpStringT> subkeys = key->EnumSubKeys();
    XpRegistry::Close(key);
    XpResult result = DeleteValues(path);
    for (const XpStringT& name : subkeys) {
        const XpStringT child = path + u"/" + name;
        XpResult step = kXpOk;
        if (XfPathStartsWithAny(child, kept)) {
            continue;
        }
        // A kept child also counts as its own ancestor, so the test above must come first;
        // otherwise the child would be entered and its values deleted.
        if (IsAncestorOfAny(child, kept)) {
            step = XfDeleteRegistryTreeExcept(child, kept);
        } else {
            step = XpRegistry::DeleteKey(XpRegistry::ToNativePath(child), kXpRegistryRootUser);
        }
        if (result == kXpOk) {
            result = step;
        }
    }
    return result;
}

bool XfPathStartsWithAny(const XpStringT& path, const std::vector<XpStringT>& prefixes) {
    const XpStringT whole = WithSlash(path);
    for (const XpStringT& prefix : prefixes) {
        const XpStringT start = WithSlash(prefix);
        if (start.GetLength() <= whole.GetLength() &&
            whole.Left(start.GetLength()).CompareNoCase(start.GetCStr()) == 0) {
            return true;
        }
    }
    return false;
}

XpStringT XfAppendNumberBeforeExtension(const XpStringT& path, int32_t number) {
    // For "a/b.txt" and 2, `dot` is 3 and the parts "a/b", "_2" and ".txt" are joined; without an
    // extension the number goes at the end.
    const int32_t dot = ExtensionStart(path);
    XpStringT result;
    result.Format(u"%s_%d%s", path.Left(dot), number, path.Right(path.GetLength() - dot));
    return result;
}

int32_t XfParseNumberBeforeExtension(const XpStringT& path) {
    const int32_t end = ExtensionStart(path);
    int32_t start = end;
    while (start > 0 && *path.GetAt(start - 1) >= u'0' && *path.GetAt(start - 1) <= u'9') {
        --start;
    }
    int64_t number = 0;
    // The 64-bit sum and the limit in the loop test keep a long run of digits from overflowing:
    // the loop ends once the value passes 0x7FFFFFFF, and the result is then 0. For "img_12.jpg",
    // `start` is 4, `end` is 6 and the result 12.
    for (int32_t i = start; i < end && number <= 0x7FFFFFFF; ++i) {
        number = number * 10 + (*path.GetAt(i) - u'0');
    }
    return number > 0x7FFFFFFF ? 0 : static_cast<int32_t>(number);
}
