// The file-type codes (platform/XpFileTypeCodes.h) and the cheap classification by extension.
// Pure functions (the classification asks the file system only whether the path is a folder);
// safe from any thread.
#pragma once

#include <cstdint>

#include "platform/XpFileTypeCodes.h"
#include "platform/XpStringT.h"

// The format checks are free functions; the class exists only as a base.
class XpFormatChecker {
  public:
    virtual ~XpFormatChecker();
};

// True when the extension is ".jpg", ".jpeg", ".jpe" or ".thm", in any case.
bool XpFormatCheckerIsJpegExtension(const XpStringT& path);
// The coarse kind by extension, in any case; an existing folder is kXpFileTypeFolder whatever
// its name, and every other extension kXpFileTypeUnknown.
XpFileType XpFormatCheckerGetTypeByExtension(const XpStringT& path);
