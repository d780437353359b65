/*
 * Names are judged by position: a folder name has its number in the first three of eight
 * characters, a file title in the last four. The two number functions do not check their input, so
 * the name tests come first. The root functions map a layout to its folder name and look for it on
 * a volume in any letter case.
 */
#include "platform/XpDCFName.h"

#include <dirent.h>

#include "platform/XpFileOperations.h"
#include "platform/XpPath.h"

namespace {

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Expects digits in the range and stops at the end of the text. For "100ABCDE" from 0, count 3,
// the value goes 1, 10, 100.
int DecimalValue(const XpStringT& text, int32_t start, int32_t count) {
    int value = 0;
    for (int32_t i = start; i < start + count && i < text.GetLength(); ++i) {
        value = value * 10 + (text.GetCStr()[i] - u'0');
    }
    return value;
}

}  // namespace

// Empty text passes; the callers below test the length first.
bool XpDCFIsNameChars(const XpStringT& text) {
    for (const char16_t c : text.GetView()) {
        if (!IsDigit(c) && !(c >= u'A' && c <= u'Z') && !(c >= u'a' && c <= u'z') && c != u'_') {
            return false;
        }
    }
    return true;
}

int XpDCFGetFolderNumber(const XpStringT& name) {
    return DecimalValue(name, 0, 3);
}

int XpDCFGetFileNumber(const XpStringT& title) {
    return DecimalValue(title, 4, 4);
}

bool XpDCFIsFolderName(const XpStringT& name) {
    if (name.GetLength() != 8 || !XpDCFIsNameChars(name)) {
        return false;
    }
    const char16_t* c = name.GetCStr();
    // The first digit is not 0, so folder numbers run from 100 to 999.
    return c[0] >= u'1' && c[0] <= u'9' && IsDigit(c[1]) && IsDigit(c[2]);
}

bool XpDCFIsFileName(const XpStringT& title) {
    if (title.GetLength() != 8 || !XpDCFIsNameChars(title)) {
        return false;
    }
    const char16_t* c = title.GetCStr();
    for (int i = 4; i < 8; ++i) {
        if (!IsDigit(c[i])) {
            return false;
        }
    }
    // The number 0 is refused: "DSC_0001" is a file name, "DSC_0000" is not.
    return XpDCFGetFileNumber(title) != 0;
}

XpStringT XpDCFGetRootName(int32_t layout) {
    switch (layout) {
        case kXpDCFLayoutDcim:
            return XpStringT(u"DCIM");
        case kXpDCFLayoutMpRoot:
            return XpStringT(u"MP_ROOT");
        case kXpDCFLayoutZuvoda:
            return XpStringT(u"ZUVODA");
        default:
            return XpStringT();
    }
}

XpStringT XpDCFGetRootPath(const XpStringT& volumePath, int32_t layout) {
    return XpPathCombine(volumePath, XpDCFGetRootName(layout));
}

bool XpDCFHasRoot(const XpStringT& volumePath) {
    for (const int32_t layout : {kXpDCFLayoutDcim, kXpDCFLayoutMpRoot, kXpDCFLayoutZuvoda}) {
        // Gets the spelling used on the volume, as "dcim" and "DCIM" may be different names there;
        // a plain file of that name does not count.
        const XpStringT name = XpDCFFindNameNoCase(volumePath, XpDCFGetRootName(layout));
        if (!name.IsEmpty() && XpDirectoryExists(XpPathCombine(volumePath, name))) {
            return true;
        }
    }
    return false;
}

XpStringT XpDCFFindNameNoCase(const XpStringT& folder, const XpStringT& name) {
    DIR* dir = ::opendir(XpToUtf8(folder).c_str());
    if (dir == nullptr) {
        // A folder that cannot be opened looks the same to the caller as one without a match.
        return XpStringT();
    }
    XpStringT found;
    while (const dirent* entry = ::readdir(dir)) {
        const XpStringT entryName = XpFromUtf8(entry->d_name);
        // An exact match wins and ends the search, even after another spelling was found: with
        // "dcim" read before "DCIM", a search for "DCIM" returns "DCIM". Without one, the first
        // match in reading order stays.
        if (entryName == name) {
            found = entryName;
            break;
        }
        if (found.IsEmpty() && entryName.CompareNoCase(name.GetCStr()) == 0) {
            found = entryName;
        }
    }
    ::closedir(dir);
    return found;
}
