#include "platform/XpFileVersion.h"

XpStringT XpGetFileVersionString(const XpStringT& /*path*/, const XpStringT& /*valueName*/) {
    return XpStringT();  // no version resource in an ELF file
}

XpStringT XpGetFileVersion(const XpStringT& path) {
    return XpGetFileVersionString(path, u"FileVersion");
}

XpStringT XpGetFileDescription(const XpStringT& path) {
    return XpGetFileVersionString(path, u"FileDescription");
}
