// The reader factory: the reader object of the right class for a file-type code or a path (by
// its extension). Each call makes a new reader that belongs to the returned pointer; safe from
// any thread.
#pragma once

#include "imaging/XpFileType.h"
#include "imaging/XpImageIo.h"

class XpTiffTagManager;

// Empty when the kind has no reader here or the reader cannot be allocated.
XpSharedPtr<XpImageIo> XpImageIoCreateForType(XpFileType type);
// XpImageIoCreateForType of the path's kind by extension (a folder has no reader).
XpSharedPtr<XpImageIo> XpImageIoCreateForPath(const XpStringT& path);
// The EXIF tags of the file through the reader for its path; empty without a reader.
XpSharedPtr<XpTiffTagManager> XpImageIoReadExifTagsForPath(const XpStringT& path);
