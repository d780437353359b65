// The reset lists through which the program tells the suite's reset tool what to remove: under
// the user's key "Software/Kivo Corporation/<application>/ResetKit/1.0/<list>", string lists
// "Delete" or "Rename". The program only adds items; the reading side is kept for the tool.
// Each call opens and closes its own keys: safe from any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/XpRegistry.h"
#include "platform/XpResult.h"
#include "platform/XpStringT.h"

// The application whose reset lists the program writes.
inline constexpr char16_t kXfResetApplication[] = u"Orvanta";

class XfResetList {
  public:
    explicit XfResetList(const XpStringT& applicationName) : applicationName_(applicationName) {}

    // "Software/Kivo Corporation/<application>".
    XpStringT GetAppKeyPath() const;
    // That path with "ResetKit/1.0".
    XpStringT GetResetKeyPath() const;
    // The list's key, for reading and writing (created when missing); null on failure.
    XpRegistry* OpenList(const XpStringT& list) const;

    // Adds the item to the value's list unless an equal item (exact comparison) is there:
    // 0, or kXpErrGeneral when the list's key cannot be opened.
    [[nodiscard]] XpResult AddItem(const XpStringT& list, const XpStringT& valueName,
                                   const XpStringT& item) const;
    // The items of the value's list; empty when there are none.
    std::vector<XpStringT> GetItems(const XpStringT& list, const XpStringT& valueName) const;

    // For the reset tool: copies each file of the list's "Rename" items, from the last to the
    // first, to its name with "_<n>" before the extension (n from the item count down to 1),
    // deletes each file of its "Delete" items from the last to the first, then deletes the
    // list's key. Every step is tried; the result is the first failure or 0.
    [[nodiscard]] XpResult ProcessRenameAndDelete(const XpStringT& list) const;

    // Deletes every key and value under the application's key except the keys "ResetKit",
    // "TuneCarry" and "TerraLink" and, when keeping the user's data, the registered folders of
    // the browser and the destination folder of the camera importer.
    [[nodiscard]] XpResult ResetSuiteRegistry(bool keepUserData) const;

  private:
    XpStringT applicationName_;
};

// Deletes the tree below `path` (user hive, "/" separators) but for the keys whose paths start,
// without regard to case and at a "/" boundary, with one of the `kept` paths; the keys above a
// kept key stay, without their values.
[[nodiscard]] XpResult XfDeleteRegistryTreeExcept(const XpStringT& path,
                                                  const std::vector<XpStringT>& kept);
// Whether `path` followed by "/" starts, without regard to case, with one of the prefixes
// followed by "/".
bool XfPathStartsWithAny(const XpStringT& path, const std::vector<XpStringT>& prefixes);
// "name_<n>.ext" from "name.ext" (the number before the extension of the last path part).
XpStringT XfAppendNumberBeforeExtension(const XpStringT& path, int32_t number);
// The decimal number that ends right before the extension, 0 when there is none.
int32_t XfParseNumberBeforeExtension(const XpStringT& path);
