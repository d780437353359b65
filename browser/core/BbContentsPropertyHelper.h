// Display texts of the properties of a contents, including the display names of file types from
// the string tables. Stateless apart from a per-run cache of the texts looked up, which is filled
// on first use under its own lock: safe from any thread.
#pragma once

#include <cstdint>

#include "browser/core/BbContents.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class BbContentsPropertyHelper {
  public:
    virtual ~BbContentsPropertyHelper() = default;

    // The file name for 0x10001, the file-type name for 0x10002, else the text of the property
    // (empty when the contents has none).
    static XpStringT GetPropertyText(const XpSharedPtr<BbContents>& contents, int32_t id);
    // The name of a file type: the string table's name of the known kinds, else that of
    // GetOtherFileTypeName.
    static XpStringT GetFileTypeName(XpFileType type, const XpStringT& path);
    // "<name> file" for other kinds: movies (and one raw kind) by their entry in the common
    // table's "FileType" folder, everything else by the path's extension.
    static XpStringT GetOtherFileTypeName(XpFileType type, const XpStringT& path);

    // Forgets the texts looked up so far (for tests that load other tables).
    static void ClearCacheForTesting();
};
