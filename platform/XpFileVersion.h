// The version texts of a program file, read from its version resource. The program files here
// are ELF files, which carry no version resource: every query answers the empty text, and the
// callers take their fall-backs (the file's name, a "version.txt" beside it, a registry value).
// Safe from any thread.
#pragma once

#include "platform/XpStringT.h"

// The value of the resource's string table (for example "FileVersion"); empty when not found.
XpStringT XpGetFileVersionString(const XpStringT& path, const XpStringT& valueName);
// The values "FileVersion" and "FileDescription".
XpStringT XpGetFileVersion(const XpStringT& path);
XpStringT XpGetFileDescription(const XpStringT& path);
