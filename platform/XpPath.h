// Path names as texts: splitting into folder, title and extension, joining,
// the trailing separator, containment of folders and the test of file names.
// "/" is the only separator; a folder part always ends with "/", an extension
// always begins with ".". Apart from XpPathIsNetworkPath (which reads the mount
// table) nothing here touches the file system. Safe from any thread.
#pragma once

#include "platform/XpStringT.h"

// Results of XpPathCompareHierarchy.
constexpr int kXpPathSecondContainsFirst = 0;
constexpr int kXpPathFirstContainsSecond = 1;
constexpr int kXpPathEqual = 2;
constexpr int kXpPathUnrelated = 3;

// The text from the last "." after the last "/" (dot included); empty if none.
XpStringT XpPathGetExtension(const XpStringT& path);
// The last component; a trailing "/" is dropped first, so a folder path gives
// the folder's name. The whole text when it holds no "/".
XpStringT XpPathGetFileName(const XpStringT& path);
// Folder (with its "/"), title and extension (with its "."); a trailing "/" is
// dropped first. Every output may be null.
void XpPathSplit(const XpStringT& path, XpStringT* directory, XpStringT* title,
                 XpStringT* extension);
XpStringT XpPathGetDirectory(const XpStringT& path);
XpStringT XpPathGetTitle(const XpStringT& path);
// The folder and the name with exactly one "/" between them; an empty folder
// gives the name alone. The name is not checked: a name that comes from
// outside must pass XpPathIsValidFileName first.
XpStringT XpPathCombine(const XpStringT& directory, const XpStringT& name);
// Appends "/" unless the path ends with one (an empty path becomes "/").
void XpPathAddTrailingSeparator(XpStringT& path);
// Removes a trailing "/"; the root "/" stays as it is.
void XpPathRemoveTrailingSeparator(XpStringT& path);
// Compares two folders by their texts (case-sensitive, as path identity is):
// kXpPathEqual, kXpPathFirstContainsSecond (at any depth),
// kXpPathSecondContainsFirst or kXpPathUnrelated.
int XpPathCompareHierarchy(const XpStringT& first, const XpStringT& second);
// The characters no file name may hold: \ / : , ; * ? " < > |
XpStringT XpPathGetInvalidNameChars();
// Whether `name` can be used as one file name inside a folder: not empty, not
// "." or "..", and without the invalid characters or NUL, so that joining it
// to a folder never leads out of that folder.
bool XpPathIsValidFileName(const XpStringT& name);
// Whether the absolute path lies on a network file system (NFS, SMB, SSHFS,
// ...), by the mount that holds it. The path itself is not touched, so a dead
// server does not block the caller.
bool XpPathIsNetworkPath(const XpStringT& path);
// A copy without the white space at its start.
XpStringT XpStringTrimLeadingSpace(const XpStringT& text);
