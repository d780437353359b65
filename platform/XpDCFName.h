// Names and numbers of the camera-media (DCF) layout: the root folder of each layout, numbered
// folders ("100ABCDE", folder numbers 100 to 999) and numbered files ("DSC00001", file numbers
// 1 to 9999). Pure functions except XpDCFHasRoot, which looks at the volume; safe from any
// thread.
#pragma once

#include <cstdint>

#include "platform/XpStringT.h"

// Layout codes.
constexpr int32_t kXpDCFLayoutDcim = 0;    // "DCIM"
constexpr int32_t kXpDCFLayoutMpRoot = 1;  // "MP_ROOT"
constexpr int32_t kXpDCFLayoutZuvoda = 2;  // "ZUVODA", the maker's memory-card root

// Every character is "0"-"9", "A"-"Z", "a"-"z" or "_" (true for the empty text).
bool XpDCFIsNameChars(const XpStringT& text);
// The decimal value of the first three characters, and of characters 5 to 8 of a title. The
// characters are not checked (test the name first); missing ones count as nothing.
int XpDCFGetFolderNumber(const XpStringT& name);
int XpDCFGetFileNumber(const XpStringT& title);
// 8 name characters, the first three digits and the first of them not "0".
bool XpDCFIsFolderName(const XpStringT& name);
// A title (name without extension) of 8 name characters whose last four are digits, not all "0".
bool XpDCFIsFileName(const XpStringT& title);

// "DCIM", "MP_ROOT", "ZUVODA"; empty for another layout.
XpStringT XpDCFGetRootName(int32_t layout);
// The volume path joined with the layout's root name.
XpStringT XpDCFGetRootPath(const XpStringT& volumePath, int32_t layout);
// The volume holds a folder "DCIM", "MP_ROOT" or "ZUVODA" (in any case, as FAT names compare).
bool XpDCFHasRoot(const XpStringT& volumePath);

// The entry of `folder` whose name equals `name` without regard to case, the exact name first;
// empty when there is none. Camera media are FAT volumes, whose names Linux may show in either
// case.
XpStringT XpDCFFindNameNoCase(const XpStringT& folder, const XpStringT& name);
